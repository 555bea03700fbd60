"""The pure rules of the SBOM: reading a link map, licences from copyright
files, purls, the serial number and the rewrite after signing."""
import copy
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import document  # noqa: E402
import licences  # noqa: E402
import link_map  # noqa: E402
from facts import Deliverable, Linked, Package  # noqa: E402

# A link map cut down to what the rules read: a code member, an import stub
# (.idata$ sections, one of them with its name on a line of its own), a
# member named twice, a long section name wrapped onto the next line, and
# the LOAD lines of an object file, an archive and the linker's own input.
MAP = """\
Archive member included to satisfy reference by file (symbol)

/usr/lib/libcode.a(code.o)
                              main.obj (helper)
/usr/lib/libkernel32.a(stub01.o)
                              main.obj (__imp_Sleep)
/usr/lib/libcode.a(code.o)
                              other.obj (helper2)
/usr/lib/libwrapped.a(wrapped.o)
                              main.obj (wrapped)

Discarded input sections

 .text          0x0000000000000000        0x0 /usr/lib/libcode.a(code.o)

Memory Configuration

Linker script and memory map

LOAD /usr/lib/crt2.o
LOAD main.obj
LOAD /usr/lib/libcode.a
LOAD dll stuff
 .text          0x0000000140001000       0x40 /usr/lib/crt2.o
 .text          0x0000000140001040       0x20 /usr/lib/libcode.a(code.o)
                0x0000000140001040                helper
 .text          0x0000000140001060        0x8 /usr/lib/libkernel32.a(stub01.o)
 .idata$5       0x0000000140009000        0x8 /usr/lib/libkernel32.a(stub01.o)
 .idata$4
                0x0000000140009100        0x8 /usr/lib/libkernel32.a(stub01.o)
 .text.unlikely.a_rather_long_name
                0x0000000140001070       0x10 /usr/lib/libwrapped.a(wrapped.o)
 *(.idata$6)
"""


class LinkMapTest(unittest.TestCase):
    def test_members_stubs_and_objects(self):
        parsed = link_map.parse(MAP)
        self.assertEqual(parsed.members, [("/usr/lib/libcode.a", "code.o"),
                                          ("/usr/lib/libkernel32.a", "stub01.o"),
                                          ("/usr/lib/libwrapped.a", "wrapped.o")])
        self.assertEqual(parsed.code_members(), [("/usr/lib/libcode.a", "code.o"),
                                                 ("/usr/lib/libwrapped.a", "wrapped.o")])
        self.assertEqual(parsed.stub_members(), [("/usr/lib/libkernel32.a", "stub01.o")])
        self.assertEqual(parsed.sections[("/usr/lib/libwrapped.a", "wrapped.o")],
                         {".text.unlikely.a_rather_long_name"})
        self.assertEqual(parsed.whole_objects(), ["/usr/lib/crt2.o", "main.obj", "dll stuff"])

    def test_discarded_sections_make_no_member_a_stub(self):
        # Only the memory map counts: a discarded .idata$ section of a code
        # member (listed before the map) must not hide its code.
        text = MAP.replace(" .text          0x0000000000000000        0x0 /usr/lib/libcode.a(code.o)",
                           " .idata$7       0x0000000000000000        0x0 /usr/lib/libcode.a(code.o)")
        self.assertIn(("/usr/lib/libcode.a", "code.o"), link_map.parse(text).code_members())

    def test_canonical_paths(self):
        self.assertEqual(link_map.canonical("/usr/lib/gcc/x/12/../../../../x/lib/libm.a", "/b"),
                         "/usr/x/lib/libm.a")
        self.assertEqual(link_map.canonical("dir/a.obj", "/build/win64"), "/build/win64/dir/a.obj")


DEP5 = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: example

Files: *
Copyright: 2009 someone
License: ZPL-2.1
 The licence's text.
 .
 More of it.

Files: crt/*
       misc/strnlen.c
\tmisc/str?cpy.c
Copyright: public-domain
License: public-domain

Files: misc/getopt.c
Copyright: 2000 The NetBSD Foundation
License: BSD-2-clause-NetBSD and ISC

Files: lib/a\\*b.c
Copyright: 2001 x
License: expat

Files: gpl/*
Copyright: 2001 y
License: GPL-2+ or LGPL-2.1+
"""

GCC = """\
GCC is free software; you can redistribute it and/or modify it under
the terms of the GNU General Public License.

The following runtime libraries are licensed under the terms of the
GNU General Public License (v3 or later) with version 3.1 of the GCC
Runtime Library Exception (included in this file):

 - libgcc (libgcc/, gcc/libgcc2.[ch], gcc/unwind*, gcc/gthr*,
   gcc/coretypes.h, gcc/crtstuff.c, gcc/defaults.h).
 - libatomic
 - libstdc++-v3

The libbacktrace library is licensed under the following terms:
"""


class LicenceTest(unittest.TestCase):
    def test_last_matching_paragraph_decides(self):
        dep5 = licences.Dep5(DEP5)
        cases = [
            ("misc/other.c", "ZPL-2.1"),
            ("crt/crtexe.c", "LicenseRef-public-domain"),
            ("crt/sub/dir.c", "LicenseRef-public-domain"),      # * crosses slashes
            ("misc/strnlen.c", "LicenseRef-public-domain"),     # a continuation line
            ("misc/strncpy.c", "LicenseRef-public-domain"),     # ? after a tab
            ("misc/strnncpy.c", "ZPL-2.1"),                     # ? is one character
            ("misc/getopt.c", "LicenseRef-BSD-2-clause-NetBSD AND ISC"),
            ("lib/a*b.c", "MIT"),                               # \\* is a star
            ("lib/axb.c", "ZPL-2.1"),
            ("gpl/x.c", "GPL-2.0-or-later OR LGPL-2.1-or-later"),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(dep5.licence_of(source), expected)

    def test_debian_names_in_spdx(self):
        cases = [
            ("Expat", "MIT"), ("BSD-3-clause", "BSD-3-Clause"), ("GPL-3+", "GPL-3.0-or-later"),
            ("GPL-2", "GPL-2.0-only"), ("LGPL-2.1+", "LGPL-2.1-or-later"),
            ("GPL-3+ with GCC-exception-3.1 exception", "GPL-3.0-or-later WITH GCC-exception-3.1"),
            ("GPL-2+ with OpenSSL exception", "LicenseRef-GPL-2-plus-with-OpenSSL-exception"),
            ("Lucent", "LicenseRef-Lucent"),
        ]
        for debian, spdx in cases:
            with self.subTest(debian=debian):
                self.assertEqual(licences.spdx_expression(debian), spdx)

    def test_an_archive_gets_the_licences_of_its_linked_members(self):
        self.assertEqual(licences.licence(DEP5, "libx.a", {"crt/a.c", "misc/b.c", "crt/c.c"}),
                         ("LicenseRef-public-domain AND ZPL-2.1", None))
        self.assertEqual(licences.licence(DEP5, "libx.a", {"gpl/a.c", "misc/b.c"}),
                         ("(GPL-2.0-or-later OR LGPL-2.1-or-later) AND ZPL-2.1", None))
        # A member that names no source file leaves the licence unknown.
        expression, why = licences.licence(DEP5, "libx.a", {"crt/a.c", None})
        self.assertIsNone(expression)
        self.assertIn("None", why)

    def test_gcc_runtime_pieces(self):
        cases = [("libgcc.a", licences.GCC_EXCEPTION_EXPRESSION),
                 ("crtbegin.o", licences.GCC_EXCEPTION_EXPRESSION),
                 ("libstdc++.a", licences.GCC_EXCEPTION_EXPRESSION),
                 ("libssp.a", None),          # not listed in this file
                 ("libunknown.a", None)]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(licences.licence(GCC, name, {None})[0], expected)
        # Without the statement nothing is claimed.
        self.assertIsNone(licences.licence(GCC.replace("version 3.1", "version 3.0"), "libgcc.a", {None})[0])


GCC_PACKAGE = Package("gcc-mingw-w64-x86-64-posix", "12.2.0-14+deb12u1+25.2+b1", "amd64",
                      "gcc-mingw-w64", "25.2")


def sample_facts():
    linked = Linked("/usr/lib/gcc/x/libgcc.a", GCC_PACKAGE, licences.GCC_EXCEPTION_EXPRESSION, None,
                    [("Ostrel64.dll", "_chkstk_ms.o", None)])
    deliverable = Deliverable("Ostrel64.dll", "ab" * 32, None, [linked.path])
    readme = Deliverable("readme.txt", "cd" * 32)
    return [deliverable, readme], {linked.path: linked}


class DocumentTest(unittest.TestCase):
    def test_purl(self):
        cases = [
            (GCC_PACKAGE, "pkg:deb/debian/gcc-mingw-w64-x86-64-posix@12.2.0-14%2Bdeb12u1%2B25.2%2Bb1"
                          "?arch=amd64&distro=debian-12&upstream=gcc-mingw-w64%4025.2"),
            (Package("mingw-w64-x86-64-dev", "10.0.0-3", "all", "mingw-w64", "10.0.0-3"),
             "pkg:deb/debian/mingw-w64-x86-64-dev@10.0.0-3?arch=all&distro=debian-12&upstream=mingw-w64"),
            (Package("libfoo", "1:2.0", "amd64", "libfoo", "1:2.0"),
             "pkg:deb/debian/libfoo@1%3A2.0?arch=amd64&distro=debian-12"),
        ]
        for package, expected in cases:
            with self.subTest(package=package.name):
                self.assertEqual(document.purl(package, "debian-12"), expected)

    def test_same_facts_same_bytes_and_serial(self):
        one = document.build("R", "1.0.0", "S", *sample_facts(), "debian-12", {"name": "Debian"}, "1700000000")
        two = document.build("R", "1.0.0", "S", *sample_facts(), "debian-12", {"name": "Debian"}, "1700000000")
        self.assertEqual(document.to_bytes(one), document.to_bytes(two))
        self.assertEqual(one["metadata"]["timestamp"], "2023-11-14T22:13:20Z")
        other = document.build("R", "1.0.1", "S", *sample_facts(), "debian-12", {"name": "Debian"}, "1700000000")
        self.assertNotEqual(one["serialNumber"], other["serialNumber"])
        undated = document.build("R", "1.0.0", "S", *sample_facts(), "debian-12", {"name": "Debian"})
        self.assertNotIn("timestamp", undated["metadata"])

    def test_rehash_after_signing(self):
        bom = document.build("R", "1.0.0", "S", *sample_facts(), "debian-12", {"name": "Debian"})
        before = copy.deepcopy(bom)
        signed = {"Ostrel64.dll": "ef" * 32}
        self.assertEqual(document.rehash(bom, signed.get), ["Ostrel64.dll"])
        self.assertEqual(bom["version"], 2)
        self.assertEqual(bom["serialNumber"], before["serialNumber"])
        self.assertEqual(bom["components"][0]["hashes"][0]["content"], "ef" * 32)
        self.assertEqual(bom["components"][1], before["components"][1])   # readme unchanged
        # The same bytes once more: nothing changes, the version stays.
        self.assertEqual(document.rehash(bom, signed.get), [])
        self.assertEqual(bom["version"], 2)


if __name__ == "__main__":
    unittest.main()
