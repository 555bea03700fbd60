#!/usr/bin/env python3
"""The SBOM in DIST validates against the official CycloneDX 1.6 JSON schema
(with its SPDX and JSF parts, resolved offline from the schema package that
scripts/setup installed), and the check can fail: each of a table of
documents with one wrong field fails it. The SPDX and JSF rows fail only
because those schemas were reached: an unresolved reference would stop the
validator with an error instead.

usage: check_schema.py DIST
"""
import copy
import glob
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

import validation  # noqa: E402


def first(bom, kind):
    return next(c for c in bom["components"] if ("hashes" in c) == (kind == "file"))


# (what is wrong, a change that makes it so)
WRONG = [
    ("an unknown field in a component",
     lambda b: first(b, "file").update(checksum="0")),
    ("a hash algorithm CycloneDX does not name",
     lambda b: first(b, "file")["hashes"][0].update(alg="SHA256")),
    ("a component type CycloneDX does not name",
     lambda b: first(b, "file").update(type="executable")),
    ("a serial number that is no UUID URN",
     lambda b: b.update(serialNumber="urn:uuid:0")),
    ("a BOM format other than CycloneDX",
     lambda b: b.update(bomFormat="SPDX")),
    ("a licence id that is not on the SPDX list (SPDX schema)",
     lambda b: first(b, "linked").update(licenses=[{"license": {"id": "Not-A-Licence-1.0"}}])),
    ("a signature without its value (JSF schema)",
     lambda b: b.update(signature={"algorithm": "ES256"})),
    ("a dependency whose dependsOn is not a list",
     lambda b: b["dependencies"][0].update(dependsOn="file:Lorvex.exe")),
]


def main():
    dist, = sys.argv[1:]
    sboms = glob.glob(os.path.join(dist, "*.cdx.json"))
    if len(sboms) != 1:
        print(f"expected one SBOM in {dist}, found {sboms}")
        return 1
    with open(sboms[0], encoding="utf-8") as f:
        bom = json.load(f)
    failures = 0
    problems = validation.problems(bom)
    if problems:
        print(f"{os.path.basename(sboms[0])} is not valid CycloneDX {validation.SPEC_VERSION}:")
        print("\n".join("  " + p for p in problems))
        failures += 1
    else:
        print(f"{os.path.basename(sboms[0])}: valid CycloneDX {validation.SPEC_VERSION} "
              f"({validation.SCHEMA_DIR})")
    for what, change in WRONG:
        wrong = copy.deepcopy(bom)
        change(wrong)
        # Only a problem the valid document lacked counts.
        found = [p for p in validation.problems(wrong) if p not in problems]
        if found:
            print(f"ok: {what} fails: {found[0]}")
        else:
            print(f"FAILED: {what} passes the validation")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
