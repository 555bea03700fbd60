"""Reads a map that GNU ld wrote for one link (-Wl,-Map=FILE): which input
files it loaded, which archive members it took, and the input sections each
member brought. No tool is run here: text in, facts out.

An archive member counts as an import stub when any of its input sections is
one of the import table's (.idata$N): dlltool makes such members for each
function of a system DLL, and they carry no code of the archive's authors
beyond a jump through the import table. Every other member, and every object
file loaded whole, contributes object code.
"""
import os
import re
from dataclasses import dataclass, field

_MEMBER = re.compile(r"^(\S.*?\.a)\(([^()]+)\)(?:\s|$)")
_INPUT_ONE_LINE = re.compile(r"^ (\S+)\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+ (\S.*)$")
_INPUT_ADDRESS = re.compile(r"^\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+ (\S.*)$")
_SECTION_ALONE = re.compile(r"^ (\.\S+)$")
_INPUT_FILE = re.compile(r"^(.*?\.a)\(([^()]+)\)$")


@dataclass
class LinkMap:
    # Every file on a LOAD line, in order, as the linker named it.
    loaded: list = field(default_factory=list)
    # (archive, member) for every member the linker took, in order.
    members: list = field(default_factory=list)
    # (archive, member) or a file name -> the names of its input sections.
    sections: dict = field(default_factory=dict)

    def is_import_stub(self, archive, member):
        return any(s.startswith(".idata$") for s in self.sections.get((archive, member), ()))

    def code_members(self):
        """The members that brought code, in the linker's order."""
        return [m for m in self.members if not self.is_import_stub(*m)]

    def stub_members(self):
        return [m for m in self.members if self.is_import_stub(*m)]

    def whole_objects(self):
        """The object files loaded whole (not archives)."""
        return [f for f in self.loaded if not f.endswith(".a")]


def _input_key(name):
    m = _INPUT_FILE.match(name)
    return (m.group(1), m.group(2)) if m else name


def parse(text):
    result = LinkMap()
    part = None
    pending_section = None
    seen_members = set()
    for line in text.splitlines():
        if line.startswith("Archive member included"):
            part = "members"; continue
        if line.startswith(("Discarded input sections", "Memory Configuration",
                            "Allocating common symbols")):
            part = None; continue
        if line.startswith("Linker script and memory map"):
            part = "memory"; continue
        if part == "members":
            m = _MEMBER.match(line)
            if m and (m.group(1), m.group(2)) not in seen_members:
                seen_members.add((m.group(1), m.group(2)))
                result.members.append((m.group(1), m.group(2)))
        elif part == "memory":
            if line.startswith("LOAD "):
                result.loaded.append(line[5:].strip()); continue
            m = _INPUT_ONE_LINE.match(line)
            if m:
                section, name = m.group(1), m.group(2)
                pending_section = None
            else:
                if pending_section:
                    m = _INPUT_ADDRESS.match(line)
                    section, name = pending_section, (m.group(1) if m else None)
                    pending_section = None
                    if not m:
                        continue
                else:
                    m = _SECTION_ALONE.match(line)
                    pending_section = m.group(1) if m else None
                    continue
            result.sections.setdefault(_input_key(name.strip()), set()).add(section)
    return result


def canonical(path, link_dir):
    """The file the linker read, as an absolute path without '..'."""
    return os.path.normpath(os.path.join(link_dir, path))
