"""The licence of linked code, as an SPDX expression, from the Debian
copyright file of the package that shipped it. Text in, expression out.

Two kinds of copyright file occur:

- Machine-readable (DEP-5, a "Format:" line first): paragraphs of "Files:"
  patterns with a "License:" short name; the last paragraph whose pattern
  matches a source file decides its licence. The archive members of such a
  package name their source file in their debug information (for example
  "mingw-w64-crt/misc/strnlen.c"), so each member gets the licence of its own
  source file, and an archive the licences of the members that were linked.
- GCC's free-form file, which names its runtime libraries under "GPL v3 or
  later with version 3.1 of the GCC Runtime Library Exception". A piece of
  GCC's runtime is matched to the library that the file lists by the table
  GCC_RUNTIME_PIECES.

Debian's short names are turned into SPDX identifiers by DEBIAN_TO_SPDX and
the "-N+" rule of the GNU licences; a name SPDX does not know becomes
"LicenseRef-<name>", the licence the copyright file gives under that name.
"""
import re

DEBIAN_TO_SPDX = {
    "apache-2.0": "Apache-2.0",
    "bsd-2-clause": "BSD-2-Clause",
    "bsd-3-clause": "BSD-3-Clause",
    "expat": "MIT",
    "isc": "ISC",
    "mit": "MIT",
    "public-domain": "LicenseRef-public-domain",
    "zlib": "Zlib",
    "zpl-2.1": "ZPL-2.1",
}
_GNU = re.compile(r"^(A?GPL|LGPL|GFDL)-(\d+(?:\.\d+)?)(\+?)$", re.I)
# GCC's runtime pieces that a deliverable may link, and the runtime library
# of GCC's copyright file that each belongs to (crtbegin.o and crtend.o are
# gcc/crtstuff.c, which the file lists under libgcc).
GCC_RUNTIME_PIECES = {
    "libgcc.a": "libgcc", "libgcc_eh.a": "libgcc", "libgcc_s.a": "libgcc",
    "crtbegin.o": "libgcc", "crtend.o": "libgcc", "crtfastmath.o": "libgcc",
    "libstdc++.a": "libstdc++-v3", "libsupc++.a": "libstdc++-v3",
    "libstdc++fs.a": "libstdc++-v3", "libssp.a": "libssp",
    "libssp_nonshared.a": "libssp", "libatomic.a": "libatomic",
    "libgomp.a": "libgomp", "libquadmath.a": None,
}
_GCC_EXCEPTION = re.compile(
    r"\s+".join(re.escape(w) for w in (
        "The following runtime libraries are licensed under the terms of the "
        "GNU General Public License (v3 or later) with version 3.1 of the "
        "GCC Runtime Library Exception").split())
    + r"[^\n]*\n[ \t]*\n((?:[ \t]+-[^\n]*\n(?:[ \t]+[^-\s][^\n]*\n)*)+)")
GCC_EXCEPTION_EXPRESSION = "GPL-3.0-or-later WITH GCC-exception-3.1"


def spdx_identifier(name):
    """One Debian short name (no "and"/"or") as an SPDX identifier."""
    name = name.strip()
    known = DEBIAN_TO_SPDX.get(name.lower())
    if known:
        return known
    gnu = _GNU.match(name)
    if gnu:
        family, number, later = gnu.groups()
        number = number if "." in number else number + ".0"
        return f"{family.upper()}-{number}-{'or-later' if later else 'only'}"
    return "LicenseRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", name.replace("+", "-plus"))


def spdx_expression(debian):
    """A DEP-5 "License:" first line ("GPL-2+ or Artistic-1.0",
    "BSD-2-clause-NetBSD and ISC", "GPL-3+ with GCC-exception-3.1 exception")
    in SPDX. An exception other than GCC's makes its whole licence a
    LicenseRef."""
    out = []
    for part in re.split(r"\s+(and|or)\s+", debian.strip(), flags=re.I):
        if part.lower() in ("and", "or"):
            out.append(part.upper())
            continue
        name, exception = _split_with(part)
        if not exception:
            out.append(spdx_identifier(name))
        elif re.fullmatch(r"GCC-exception-\d+(\.\d+)?", exception, re.I):
            out.append(f"{spdx_identifier(name)} WITH GCC-exception-{exception.split('-')[-1]}")
        else:
            out.append(spdx_identifier(f"{name}-with-{exception}-exception"))
    return " ".join(out)


def _split_with(part):
    """ "GPL-2+ with OpenSSL exception" -> ("GPL-2+", "OpenSSL")."""
    m = re.fullmatch(r"(\S+)\s+with\s+(\S+?)(?:\s+exception)?", part.strip(), re.I)
    return (m.group(1), m.group(2)) if m else (part.strip(), "")


def conjunction(expressions):
    """Several expressions that all apply, as one: "A AND (B OR C)"."""
    parts = sorted(set(expressions))
    if len(parts) == 1:
        return parts[0]
    return " AND ".join(f"({p})" if " OR " in p or " AND " in p else p for p in parts)


def _paragraphs(text):
    """The paragraphs of a DEP-5 file: [{field (lower case): value}]."""
    result = []
    for block in re.split(r"\n[ \t]*\n", text.replace("\r\n", "\n")):
        fields, last = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t") and last:
                fields[last] += "\n" + line.strip()
            elif ":" in line and line[:1] not in ("#",):
                last, value = line.split(":", 1)
                last = last.strip().lower()
                fields[last] = value.strip()
        if fields:
            result.append(fields)
    return result


def is_machine_readable(text):
    return text.lstrip().startswith("Format:")


def _pattern(glob):
    """A DEP-5 "Files:" pattern as a regex: * is any text (slashes too), ? one
    character, \\ escapes the next."""
    out, i = [], 0
    while i < len(glob):
        c = glob[i]
        if c == "\\" and i + 1 < len(glob):
            out.append(re.escape(glob[i + 1])); i += 2; continue
        out.append(".*" if c == "*" else "." if c == "?" else re.escape(c))
        i += 1
    return re.compile("".join(out) + r"\Z", re.S)


class Dep5:
    """A machine-readable copyright file, asked for the licence of one source
    file."""

    def __init__(self, text):
        self.rules = []  # (patterns, SPDX expression), in the file's order
        for p in _paragraphs(text):
            if "files" in p and "license" in p:
                short = p["license"].split("\n", 1)[0]
                self.rules.append(([_pattern(g) for g in p["files"].split()], spdx_expression(short)))

    def licence_of(self, source):
        found = None
        for patterns, expression in self.rules:
            if any(pattern.match(source) for pattern in patterns):
                found = expression
        return found


def gcc_runtime_licence(text, file_name):
    """The expression for a piece of GCC's runtime from GCC's copyright file,
    or None when the file does not list its library under the exception."""
    library = GCC_RUNTIME_PIECES.get(file_name)
    statement = _GCC_EXCEPTION.search(text)
    if not library or not statement:
        return None
    listed = re.findall(r"^[ \t]+-[ \t]+(\S+)", statement.group(1), re.M)
    return GCC_EXCEPTION_EXPRESSION if library in listed else None


def licence(text, file_name, sources):
    """The SPDX expression for the code a deliverable took from one archive
    or object file: `text` is its package's copyright file, `sources` the
    source file of each linked member (None where the member names none).
    Returns (expression or None, why not)."""
    if is_machine_readable(text):
        dep5 = Dep5(text)
        found = {s: dep5.licence_of(s) if s else None for s in sources}
        unknown = sorted(str(s) for s, e in found.items() if e is None)
        if unknown:
            return None, f"no licence in the copyright file for the sources {unknown}"
        return conjunction(found.values()), None
    expression = gcc_runtime_licence(text, file_name)
    if expression:
        return expression, None
    return None, "its copyright file is not machine-readable and names no runtime licence for it"
