"""The steps that ask the machine: the link maps and the files they name,
dpkg for the package that installed each file and its version, the
packages' copyright files, and the debug information of linked archive
members (the cross binutils' ar and objdump). Everything else is in the
pure modules beside this one."""
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field

import licences
import link_map
import pe_file

# Inputs that the linker makes itself and names on a LOAD line.
LINKER_INPUTS = {"dll stuff", "linker stubs"}
CROSS_PREFIXES = ("x86_64-w64-mingw32-", "i686-w64-mingw32-")


class SbomError(Exception):
    pass


@dataclass
class Package:
    name: str
    version: str
    arch: str
    source: str
    source_version: str


@dataclass
class Linked:
    """One third-party archive or object file and what the deliverables took
    from it."""
    path: str
    package: Package = None
    licence: str = None
    licence_problem: str = None
    # (deliverable, member or None for an object file linked whole, its source file or None)
    uses: list = field(default_factory=list)


@dataclass
class Deliverable:
    name: str
    sha256: str
    pe: object = None          # pe_file.PeFacts, or None for other files
    links: list = field(default_factory=list)   # paths of the Linked it took code from


def _tool(name):
    for prefix in CROSS_PREFIXES:
        found = shutil.which(prefix + name)
        if found:
            return found
    raise SbomError(f"no {CROSS_PREFIXES[0]}{name}: run scripts/setup (binutils-mingw-w64)")


def _inside(path, roots):
    return any(os.path.commonpath([path, root]) == root for root in roots)


def code_inputs(map_path, link_dir, own_roots):
    """The third-party files that gave a link code: {canonical path: [member
    or None]}, in the linker's order. Own inputs (under own_roots) are left
    out; an input that is neither own nor an existing file is an error."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        parsed = link_map.parse(f.read())
    found = {}
    for name in parsed.whole_objects():
        if name in LINKER_INPUTS:
            continue
        found.setdefault(link_map.canonical(name, link_dir), []).append(None)
    for archive, member in parsed.code_members():
        found.setdefault(link_map.canonical(archive, link_dir), []).append(member)
    roots = [os.path.realpath(r) for r in own_roots]
    third_party = {}
    for path, members in found.items():
        if not os.path.isfile(path):
            raise SbomError(f"{map_path}: the linker read {path}, which does not exist")
        if _inside(os.path.realpath(path), roots):
            continue
        third_party[path] = members
    return third_party


def owning_packages(paths):
    """{path: package name} from dpkg -S; a path that no package installed is
    an error (the code in a release comes from this project or a package)."""
    if not paths:
        return {}
    # dpkg knows a file by the path its package gave it; where the linker
    # reached it through a symbolic link, by the path without links.
    asked = {p: p for p in paths}
    asked.update({os.path.realpath(p): p for p in paths if os.path.realpath(p) != p})
    run = subprocess.run(["dpkg", "-S", *asked], capture_output=True, text=True)
    owners = {}
    for line in run.stdout.splitlines():
        if line.startswith("diversion by "):
            continue
        names, _, path = line.partition(": ")
        if path in asked:
            packages = [p.strip() for p in names.split(",")]
            if len(packages) != 1:
                raise SbomError(f"{path} belongs to several packages: {packages}")
            owners[asked[path]] = packages[0]
    missing = [p for p in paths if p not in owners]
    if missing:
        raise SbomError("no Debian package installed these files: " + ", ".join(missing))
    return owners


def package(name):
    fields = ["Package", "Version", "Architecture", "source:Package", "source:Version"]
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=" + "\t".join("${%s}" % f for f in fields) + "\n", name],
        capture_output=True, text=True)
    lines = out.stdout.strip().splitlines()
    if out.returncode != 0 or len(lines) != 1:
        raise SbomError(f"dpkg-query knows no installed package {name}: {out.stderr.strip()}")
    return Package(*lines[0].split("\t"))


def copyright_text(package_name):
    path = f"/usr/share/doc/{package_name.split(':')[0]}/copyright"
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError as e:
        raise SbomError(f"no copyright file for {package_name}: {e}") from e


def _compile_unit_source(objdump, object_file):
    """The source file that an object was compiled from, relative to the
    source tree, from its first DWARF compile unit; None without debug
    information."""
    out = subprocess.run([objdump, "--dwarf=info", "--dwarf-depth=1", object_file],
                         capture_output=True, text=True).stdout
    values = {}
    for key in ("DW_AT_name", "DW_AT_comp_dir"):
        m = re.search(key + r"\s*:\s*(?:\([^)]*\):\s*)?(.+)$", out, re.M)
        if m:
            values[key] = m.group(1).strip()
    name = values.get("DW_AT_name")
    if not name:
        return None
    comp_dir = values.get("DW_AT_comp_dir", "")
    if os.path.isabs(name) and comp_dir and name.startswith(comp_dir.rstrip("/") + "/"):
        name = name[len(comp_dir.rstrip("/")) + 1:]
    return os.path.normpath(name)


def member_sources(archive, members):
    """{member: source file or None} for members of one archive (an object
    file linked whole is given as the member None)."""
    objdump, ar = _tool("objdump"), _tool("ar")
    sources = {}
    if None in members:
        sources[None] = _compile_unit_source(objdump, archive)
    names = [m for m in members if m is not None]
    if not names:
        return sources
    listing = subprocess.run([ar, "t", archive], capture_output=True, text=True, check=True).stdout.split()
    with tempfile.TemporaryDirectory() as scratch:
        for member in names:
            found = set()
            # A member name may occur more than once in an archive; the map
            # doesn't say which one was taken, so all must agree.
            for count in range(1, listing.count(member) + 1):
                subprocess.run([ar, "xN", str(count), archive, member], cwd=scratch,
                               capture_output=True, check=True)
                path = os.path.join(scratch, member)
                found.add(_compile_unit_source(objdump, path))
                os.remove(path)
            sources[member] = found.pop() if len(found) == 1 else None
    return sources


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def _os_release():
    values = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            values[key] = value.strip('"')
    return values


def distro():
    """"debian-12" from /etc/os-release, for the purls' distro qualifier."""
    values = _os_release()
    return f"{values.get('ID', 'debian')}-{values.get('VERSION_ID', '')}".rstrip("-")


def distributor():
    """The distribution that supplied the packages: {"name": "Debian", "url": [...]}."""
    values = _os_release()
    result = {"name": values.get("NAME", "Debian").split(" ")[0]}
    if values.get("HOME_URL"):
        result["url"] = [values["HOME_URL"]]
    return result


def collect(files, own_roots):
    """The facts of a release. files: [(name, path, map path or None, link
    dir)] in release order. Returns (deliverables, {path: Linked})."""
    deliverables, linked = [], {}
    for name, path, map_path, link_dir in files:
        with open(path, "rb") as f:
            data = f.read()
        item = Deliverable(name, hashlib.sha256(data).hexdigest())
        if map_path:
            item.pe = pe_file.read(data)
            for input_path, members in code_inputs(map_path, link_dir, own_roots).items():
                entry = linked.setdefault(input_path, Linked(input_path))
                for member in members:
                    entry.uses.append((name, member, None))
                item.links.append(input_path)
        deliverables.append(item)

    owners = owning_packages(sorted(linked))
    packages, texts = {}, {}
    for path, entry in linked.items():
        owner = owners[path]
        if owner not in packages:
            packages[owner] = package(owner)
            texts[owner] = copyright_text(owner)
        entry.package = packages[owner]
        sources = member_sources(path, {m for _, m, _ in entry.uses})
        entry.uses = [(d, m, sources.get(m)) for d, m, _ in entry.uses]
        entry.licence, entry.licence_problem = licences.licence(
            texts[owner], os.path.basename(path), {s for _, _, s in entry.uses})
    return deliverables, linked
