"""Validation of a CycloneDX 1.6 JSON document against the official schema,
offline: the schema files come from the npm package
@cyclonedx/cyclonedx-library that scripts/setup unpacks (res/schema/), and
the validator is jsonschema (Debian's python3-jsonschema).

The BOM schema refers to the SPDX licence list and the JSON signature format
(JSF) by relative references ("spdx.SNAPSHOT.schema.json",
"jsf-0.82.SNAPSHOT.schema.json#/..."), which resolve against its $id to
http://cyclonedx.org/schema/...; each of those schemas also names itself by
its $id. Both names are served from the package's files, and any other
reference fails instead of being fetched, so that a check never depends on
the network nor passes because a part of the schema was skipped.
"""
import glob
import json
import os
import urllib.parse

SPEC_VERSION = "1.6"
PACKAGE = "cyclonedx-library-10.3.0"
SCHEMA_DIR = f"/usr/local/share/zantiq/{PACKAGE}/res/schema"
BOM_SCHEMA = "bom-1.6.SNAPSHOT.schema.json"


class SchemaMissing(Exception):
    pass


def _schemas(schema_dir):
    """{every URI the BOM schema may reach a schema file by: its contents}."""
    main_path = os.path.join(schema_dir, BOM_SCHEMA)
    if not os.path.isfile(main_path):
        raise SchemaMissing(f"no {main_path}: run scripts/setup")
    with open(main_path, encoding="utf-8") as f:
        main = json.load(f)
    base = main["$id"]
    store = {}
    for path in sorted(glob.glob(os.path.join(schema_dir, "*.schema.json"))):
        with open(path, encoding="utf-8") as f:
            schema = json.load(f)
        store[urllib.parse.urljoin(base, os.path.basename(path))] = schema
        if "$id" in schema:
            store[schema["$id"].rstrip("#")] = schema
    return main, store


def _refuse(uri):
    raise LookupError(f"{uri} is not part of the schema package (no download)")


def validator(schema_dir=None):
    import jsonschema
    main, store = _schemas(schema_dir or SCHEMA_DIR)
    checker = getattr(jsonschema.Draft7Validator, "FORMAT_CHECKER", None) \
        or jsonschema.draft7_format_checker
    try:
        # jsonschema 4.18 and later resolve through a registry; without a
        # retrieve function it never fetches.
        from referencing import Registry
        from referencing.jsonschema import DRAFT7
        registry = Registry().with_resources(
            (uri, DRAFT7.create_resource(schema))
            for uri, schema in store.items())
        return jsonschema.Draft7Validator(main, registry=registry, format_checker=checker)
    except ImportError:
        # Debian 12's jsonschema 4.10: a resolver with the files as its store
        # and every scheme refused.
        resolver = jsonschema.RefResolver(main["$id"], main, store=store,
                                          handlers={s: _refuse for s in ("http", "https", "file", "urn")})
        return jsonschema.Draft7Validator(main, resolver=resolver, format_checker=checker)


def problems(document, schema_dir=None):
    """Every schema violation of a document (a parsed JSON value), as
    "path: message", sorted; empty when it is valid."""
    found = []
    for error in validator(schema_dir).iter_errors(document):
        where = "/".join(str(p) for p in error.absolute_path) or "(document)"
        found.append(f"{where}: {error.message}")
    return sorted(found)


def validate_file(path, schema_dir=None):
    with open(path, encoding="utf-8") as f:
        try:
            document = json.load(f)
        except json.JSONDecodeError as e:
            return [f"not JSON: {e}"]
    return problems(document, schema_dir)
