"""The release's CycloneDX 1.6 document, from the facts that facts.py
gathered: pure, so that the same facts always give the same bytes.

- metadata.component is the release; each file of the release is a component
  with its SHA-256 (PE files also with their word size, subsystem and the
  Windows DLLs they import, as properties: those DLLs belong to the
  operating system and are not shipped, so they are no components).
- Each third-party archive or object file that gave a deliverable code is a
  component with the Debian package's version, a purl, the licence and, as
  evidence, each member that went into each deliverable.
- dependencies: the release depends on its files, each deliverable on what it
  links statically.
- No clock and no randomness: the time stamp comes from SOURCE_DATE_EPOCH
  when given (else there is none), and the serial number is a name-based UUID
  of the document's own content.
"""
import datetime
import hashlib
import json
import urllib.parse
import uuid

SPEC_VERSION = "1.6"
SCHEMA = "http://cyclonedx.org/schema/bom-1.6.schema.json"


def file_name(name, version):
    return f"{name}-{version}.cdx.json"


def _quote(text):
    return urllib.parse.quote(text, safe="")


def purl(package, distro):
    """pkg:deb/<vendor>/<name>@<version>?arch=..&distro=..[&upstream=..], with
    the qualifiers sorted and the values percent-encoded (a "+" of a Debian
    version becomes %2B). upstream names the source package (and its version
    where it differs), as vulnerability databases of Debian are keyed by it."""
    vendor = distro.split("-", 1)[0]
    qualifiers = {"arch": package.arch, "distro": distro}
    if package.source and (package.source != package.name or package.source_version != package.version):
        upstream = package.source
        if package.source_version and package.source_version != package.version:
            upstream += "@" + package.source_version
        qualifiers["upstream"] = upstream
    query = "&".join(f"{k}={_quote(v)}" for k, v in sorted(qualifiers.items()))
    return f"pkg:deb/{vendor}/{_quote(package.name)}@{_quote(package.version)}?{query}"


def deliverable_ref(name):
    return "file:" + name


def linked_ref(entry):
    return f"deb:{entry.package.name}:{entry.path}"


def _deliverable(item, version, supplier):
    if item.pe is None:
        kind = "file"
    else:
        kind = "library" if item.pe.is_dll else "application"
    component = {
        "type": kind,
        "bom-ref": deliverable_ref(item.name),
        "supplier": {"name": supplier},
        "name": item.name,
        "version": version,
        "hashes": [{"alg": "SHA-256", "content": item.sha256}],
    }
    if item.pe is not None:
        component["properties"] = (
            [{"name": "zantiq:word-size", "value": str(item.pe.word_size)},
             {"name": "zantiq:subsystem", "value": item.pe.subsystem}]
            + [{"name": "zantiq:windows-import", "value": dll} for dll in item.pe.imports])
    return component


def _occurrence(deliverable, member, source):
    if member is None:
        context = "object file linked whole"
    else:
        context = f"archive member {member}"
    if source:
        context += f", compiled from {source}"
    return {"location": deliverable, "additionalContext": context}


def _linked(entry, distro, distributor):
    kind = "static archive" if entry.path.endswith(".a") else "object file"
    component = {
        "type": "library",
        "bom-ref": linked_ref(entry),
        "supplier": distributor,
        "name": entry.path.rsplit("/", 1)[-1],
        "version": entry.package.version,
        "description": f"{kind} {entry.path} of the {distributor['name']} package {entry.package.name}",
    }
    if entry.licence:
        component["licenses"] = [{"expression": entry.licence}]
    component["purl"] = purl(entry.package, distro)
    component["properties"] = [{"name": "zantiq:path", "value": entry.path}]
    component["evidence"] = {"occurrences": [_occurrence(*use) for use in entry.uses]}
    return component


def serial_number(document):
    """A UUID named by the SHA-256 of the document without its serial number:
    the same content always gets the same serial number, other content
    another."""
    content = dict(document)
    content.pop("serialNumber", None)
    digest = hashlib.sha256(to_bytes(content)).hexdigest()
    return "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL, "urn:sha256:" + digest))


def build(name, version, supplier, deliverables, linked, distro, distributor, source_date_epoch=None):
    """The document as a dict. deliverables: facts.Deliverable in release
    order; linked: {path: facts.Linked}; distributor: {"name":, "url": [..]}
    of the distribution whose packages supplied the linked files."""
    metadata = {}
    if source_date_epoch is not None:
        moment = datetime.datetime.fromtimestamp(int(source_date_epoch), datetime.timezone.utc)
        metadata["timestamp"] = moment.strftime("%Y-%m-%dT%H:%M:%SZ")
    metadata["lifecycles"] = [{"phase": "build"}]
    metadata["component"] = {
        "type": "application",
        "bom-ref": "release",
        "supplier": {"name": supplier},
        "name": name,
        "version": version,
    }
    ordered = [linked[path] for path in sorted(linked)]
    document = {
        "$schema": SCHEMA,
        "bomFormat": "CycloneDX",
        "specVersion": SPEC_VERSION,
        "serialNumber": None,
        "version": 1,
        "metadata": metadata,
        "components": [_deliverable(d, version, supplier) for d in deliverables]
                      + [_linked(e, distro, distributor) for e in ordered],
        "dependencies": (
            [{"ref": "release", "dependsOn": [deliverable_ref(d.name) for d in deliverables]}]
            + [{"ref": deliverable_ref(d.name), "dependsOn": sorted(linked_ref(linked[p]) for p in d.links)}
               for d in deliverables]
            + [{"ref": linked_ref(e), "dependsOn": []} for e in ordered]),
    }
    document["serialNumber"] = serial_number(document)
    return document


def to_bytes(document):
    return (json.dumps(document, indent=2, ensure_ascii=False) + "\n").encode("utf-8")


def rehash(document, sha256_of):
    """The document for files whose bytes changed (signed): each file
    component's SHA-256 anew from sha256_of(name) (None: left as it is), the
    version one up, the serial number kept, as CycloneDX asks of a changed
    BOM. Returns the names whose hash changed."""
    changed = []
    for component in document.get("components", []):
        if "hashes" not in component:
            continue
        digest = sha256_of(component["name"])
        if digest is None:
            continue
        for entry in component["hashes"]:
            if entry["alg"] == "SHA-256" and entry["content"] != digest:
                entry["content"] = digest
                changed.append(component["name"])
    if changed:
        document["version"] = document.get("version", 1) + 1
    return changed
