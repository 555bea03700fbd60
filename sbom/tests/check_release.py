#!/usr/bin/env python3
"""Checks the SBOM that scripts/build wrote into DIST against the facts, for
the deliverables that this build tree links. It reads the link maps and
archives on its own (a regular expression over the map and objdump -h on
each member, not the generator's parser), so a fault of the generator shows:

- the SBOM is listed in SHA256SUMS and packed into the release zip; every
  file's SHA-256 in it equals SHA256SUMS, and every file of SHA256SUMS is in it;
- each deliverable depends on exactly the third-party archives and object
  files that its link map shows contributing code (an archive whose members
  were all import stubs of Windows DLLs contributes none), and each of those
  names as evidence every member that went in;
- every third-party component is linked into some deliverable;
- each purl names the package that installed the file (dpkg -S), with its
  installed version and architecture (dpkg-query), and each has a licence;
- the word size, subsystem and Windows imports are those objdump reads.

usage: check_release.py DIST TREE OBJDUMP DELIVERABLE...
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse
import zipfile

MEMBER = re.compile(r"^(/\S+\.a)\(([^()]+)\)", re.M)
LOADED_OBJECT = re.compile(r"^LOAD (/usr/\S+\.o)$", re.M)
PURL = re.compile(r"^pkg:deb/debian/([^@?#]+)@([^?#]+)\?([^#]+)$")
SUBSYSTEMS = {"Windows GUI": "windows-gui", "Windows CUI": "windows-console"}


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def code_inputs(map_text, objdump):
    """{third-party file: set of members that brought code (None: the object
    file itself)} of one link map."""
    members_part = map_text.split("Archive member included", 1)[-1]
    members_part = re.split(r"^(?:Discarded input sections|Memory Configuration)", members_part,
                            maxsplit=1, flags=re.M)[0]
    found = {}
    ar = objdump[:-len("objdump")] + "ar"
    with tempfile.TemporaryDirectory() as scratch:
        for archive, member in sorted(set(MEMBER.findall(members_part))):
            subprocess.run([ar, "x", archive, member], cwd=scratch, check=True)
            headers = subprocess.run([objdump, "-h", os.path.join(scratch, member)],
                                     capture_output=True, text=True, check=True).stdout
            os.remove(os.path.join(scratch, member))
            if ".idata$" not in headers:
                found.setdefault(os.path.normpath(archive), set()).add(member)
    for path in LOADED_OBJECT.findall(map_text):
        found.setdefault(os.path.normpath(path), set()).add(None)
    return found


def installed(path):
    owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True).stdout
    owner = owner.split(": ", 1)[0].split(":")[0]
    fields = subprocess.run(["dpkg-query", "-W", "-f=${Version} ${Architecture}", owner],
                            capture_output=True, text=True).stdout.split()
    return owner, *fields


def main():
    dist, tree, objdump, *deliverables = sys.argv[1:]
    problems = []
    sboms = glob.glob(os.path.join(dist, "*.cdx.json"))
    if len(sboms) != 1:
        print(f"expected one SBOM in {dist}, found {sboms}")
        return 1
    sbom_path = sboms[0]
    sbom_name = os.path.basename(sbom_path)
    with open(sbom_path, encoding="utf-8") as f:
        bom = json.load(f)

    # The sums, the zip, and the hashes in the SBOM.
    with open(os.path.join(dist, "SHA256SUMS"), encoding="ascii") as f:
        sums = {name: digest for digest, name in (line.rstrip("\n").split("  ", 1) for line in f)}
    if sums.get(sbom_name) != sha256(sbom_path):
        problems.append(f"SHA256SUMS does not list {sbom_name} with its SHA-256")
    zips = glob.glob(os.path.join(dist, "Zantiq-Native-[0-9]*.zip"))
    if len(zips) != 1:
        problems.append(f"expected one release zip, found {zips}")
    else:
        with zipfile.ZipFile(zips[0]) as z, open(sbom_path, "rb") as f:
            if sbom_name not in z.namelist() or z.read(sbom_name) != f.read():
                problems.append(f"{os.path.basename(zips[0])} does not hold {sbom_name}")
    components = bom["components"]
    by_ref = {c["bom-ref"]: c for c in components}
    hashed = {c["name"]: h["content"] for c in components for h in c.get("hashes", []) if h["alg"] == "SHA-256"}
    for name, digest in sums.items():
        if name != sbom_name and hashed.get(name) != digest:
            problems.append(f"{name}: SHA-256 in the SBOM {hashed.get(name)}, in SHA256SUMS {digest}")
    for name in hashed:
        if name not in sums:
            problems.append(f"{name}: in the SBOM, not in SHA256SUMS")

    depends = {d["ref"]: d.get("dependsOn", []) for d in bom.get("dependencies", [])}
    deliverable_refs = {c["name"]: c["bom-ref"] for c in components if "hashes" in c}
    third_party = [c for c in components if "hashes" not in c]
    linked_anywhere = {ref for name, ref in deliverable_refs.items() for ref in depends.get(ref, [])}
    for c in third_party:
        if c["bom-ref"] not in linked_anywhere:
            problems.append(f"{c['name']} ({c['bom-ref']}) is linked into no deliverable")

    def path_of(component):
        return next((p["value"] for p in component.get("properties", []) if p["name"] == "zantiq:path"), None)

    for deliverable in deliverables:
        ref = deliverable_refs.get(deliverable)
        if ref is None:
            problems.append(f"{deliverable}: not in the SBOM"); continue
        with open(os.path.join(tree, "link-maps", deliverable + ".map"), encoding="utf-8", errors="replace") as f:
            expected = code_inputs(f.read(), objdump)
        listed = {path_of(by_ref[r]): by_ref[r] for r in depends.get(ref, []) if r in by_ref}
        for path in sorted(set(expected) - set(listed)):
            problems.append(f"{deliverable}: its link map shows code from {path}, the SBOM does not list it")
        for path in sorted(set(listed) - set(expected)):
            problems.append(f"{deliverable}: the SBOM lists {path}, which gave it no code in its link map")
        for path in sorted(set(expected) & set(listed)):
            component = listed[path]
            contexts = [o.get("additionalContext", "") for o in component.get("evidence", {}).get("occurrences", [])
                        if o.get("location") == deliverable]
            for member in expected[path]:
                wanted = "object file linked whole" if member is None else f"archive member {member}"
                if not any(c == wanted or c.startswith(wanted + ",") for c in contexts):
                    problems.append(f"{deliverable}: no evidence of {path} {wanted}")
            if len(contexts) != len(expected[path]):
                problems.append(f"{deliverable}: {len(contexts)} pieces of evidence for {path}, "
                                f"{len(expected[path])} members went in")
            m = PURL.match(component.get("purl", ""))
            owner, version, arch = installed(path)
            if not m:
                problems.append(f"{path}: purl {component.get('purl')} is no Debian purl"); continue
            qualifiers = dict(q.split("=", 1) for q in m.group(3).split("&"))
            got = (urllib.parse.unquote(m.group(1)), urllib.parse.unquote(m.group(2)),
                   urllib.parse.unquote(qualifiers.get("arch", "")))
            if got != (owner, version, arch) or component.get("version") != version:
                problems.append(f"{path}: purl {component['purl']} (version {component.get('version')}), "
                                f"but installed is {owner} {version} {arch}")
            expressions = [l.get("expression") for l in component.get("licenses", [])]
            if not any(expressions):
                problems.append(f"{path}: no licence")

        # What objdump reads of the file itself.
        dump = subprocess.run([objdump, "-p", os.path.join(dist, deliverable)],
                              capture_output=True, text=True, check=True).stdout
        word_size = "64" if "pei-x86-64" in dump else "32"
        subsystem = re.search(r"^Subsystem\s+\S+\s+\((.*)\)", dump, re.M).group(1)
        imports = re.findall(r"^\s*DLL Name: (\S+)", dump, re.M)
        properties = [(p["name"], p["value"]) for p in by_ref[ref].get("properties", [])]
        wanted = ([("zantiq:word-size", word_size), ("zantiq:subsystem", SUBSYSTEMS.get(subsystem, subsystem))]
                  + [("zantiq:windows-import", dll) for dll in imports])
        if properties != wanted:
            problems.append(f"{deliverable}: properties {properties}, objdump reads {wanted}")

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{sbom_name}: the sums, the zip and the link maps of {', '.join(deliverables)} agree with it")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
