#!/usr/bin/env python3
"""Checks that scripts/sign wrote the SBOM, SHA256SUMS and the zip anew for
the signed files: the sums list the five deliverables and the SBOM and match
them, each PE file's sum differs from the unsigned build's (so the sums are
not the old ones), the SBOM gives each file the signed bytes' SHA-256 and is
the unsigned build's SBOM otherwise (its serial number kept, its version one
up), and the one zip holds exactly those files with the signed bytes.

usage: check_sums_and_zip.py SIGNED_DIST UNSIGNED_DIST
"""
import glob
import hashlib
import json
import os
import sys
import zipfile

DELIVERABLES = ["Lorvex.exe", "Kelbrin.dll", "Kelbrin64.dll", "Ostrel64.dll", "diagnostic_readme.txt"]


def sbom_problems(dist, unsigned, sbom_name):
    """The signed SBOM against the files and against the unsigned SBOM."""
    problems = []
    with open(os.path.join(dist, sbom_name), encoding="utf-8") as f:
        signed = json.load(f)
    with open(os.path.join(unsigned, sbom_name), encoding="utf-8") as f:
        before = json.load(f)
    for component in signed["components"]:
        for entry in component.get("hashes", []):
            with open(os.path.join(dist, component["name"]), "rb") as f:
                if entry["content"] != hashlib.sha256(f.read()).hexdigest():
                    problems.append(f"{sbom_name}: {component['name']} is not listed with the signed bytes' SHA-256")
    if signed["serialNumber"] != before["serialNumber"] or signed["version"] != before["version"] + 1:
        problems.append(f"{sbom_name}: serial number {signed['serialNumber']} version {signed['version']}, "
                        f"not {before['serialNumber']} version {before['version'] + 1}")
    # Beyond the hashes and the version, nothing may change.
    for bom in (signed, before):
        bom.pop("version")
        for component in bom["components"]:
            component.pop("hashes", None)
    if signed != before:
        problems.append(f"{sbom_name}: changed beyond the hashes and its version")
    return problems


def main():
    dist, unsigned = sys.argv[1:]
    problems = []
    sboms = sorted(os.path.basename(p) for p in glob.glob(os.path.join(unsigned, "*.cdx.json")))
    FILES = DELIVERABLES + sboms
    if len(sboms) != 1:
        problems.append(f"expected one SBOM in {unsigned}, found {sboms}")
    else:
        problems += sbom_problems(dist, unsigned, sboms[0])

    def read(name):
        with open(os.path.join(dist, name), "rb") as f:
            return f.read()

    with open(os.path.join(dist, "SHA256SUMS"), encoding="ascii") as f:
        sums = [line.rstrip("\n").split("  ", 1) for line in f]
    if [name for _, name in sums] != FILES:
        problems.append(f"SHA256SUMS lists {[name for _, name in sums]}, not {FILES}")
    for digest, name in sums:
        if name in FILES and hashlib.sha256(read(name)).hexdigest() != digest:
            problems.append(f"SHA256SUMS: {name} does not match")

    with open(os.path.join(unsigned, "SHA256SUMS"), encoding="ascii") as f:
        unsigned_sums = dict(line.rstrip("\n").split("  ", 1)[::-1] for line in f)
    for digest, name in sums:
        if name.endswith((".exe", ".dll")) and unsigned_sums.get(name) == digest:
            problems.append(f"SHA256SUMS: {name} has the unsigned file's sum")

    # The release zip, not the test kit's Zantiq-Native-tests-<version>.zip.
    zips = glob.glob(os.path.join(dist, "Zantiq-Native-[0-9]*.zip"))
    if len(zips) != 1:
        problems.append(f"expected one zip, found {zips}")
    else:
        with zipfile.ZipFile(zips[0]) as z:
            if z.namelist() != FILES:
                problems.append(f"{os.path.basename(zips[0])} holds {z.namelist()}, not {FILES}")
            for name in FILES:
                if name in z.namelist() and z.read(name) != read(name):
                    problems.append(f"{os.path.basename(zips[0])}: {name} is not the signed file")

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{', '.join(sboms)}, SHA256SUMS and {os.path.basename(zips[0])} match the signed files")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
