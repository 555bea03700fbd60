#!/usr/bin/env python3
"""Checks that scripts/sign wrote SHA256SUMS and the zip anew for the signed
files: the sums list the five deliverables and match them, each PE file's
sum differs from the unsigned build's (so the sums are not the old ones), and
the one zip holds exactly those files with the signed bytes.

usage: check_sums_and_zip.py SIGNED_DIST UNSIGNED_DIST
"""
import glob
import hashlib
import os
import sys
import zipfile

FILES = ["Lorvex.exe", "Kelbrin.dll", "Kelbrin64.dll", "Ostrel64.dll", "diagnostic_readme.txt"]


def main():
    dist, unsigned = sys.argv[1:]
    problems = []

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
        print(f"SHA256SUMS and {os.path.basename(zips[0])} match the signed files")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
