#!/usr/bin/env python3
"""Packs the compiled classes into one jar, byte-identical for identical
classes: the manifest first, then the class files in sorted order, every
entry with the same fixed time (javac's class files are deterministic; the
jar tool would stamp the current time).

usage: make_jar.py CLASSES-DIR JAR MAIN-CLASS
"""
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def entry(name):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    return info


def main():
    classes, jar, main_class = sys.argv[1:]
    names = []
    for folder, _, files in os.walk(classes):
        for file in files:
            path = os.path.join(folder, file)
            names.append(os.path.relpath(path, classes).replace(os.sep, "/"))
    manifest = f"Manifest-Version: 1.0\r\nMain-Class: {main_class}\r\n\r\n"
    with zipfile.ZipFile(jar + ".tmp", "w") as z:
        z.writestr(entry("META-INF/MANIFEST.MF"), manifest.encode("ascii"))
        for name in sorted(names):
            with open(os.path.join(classes, name), "rb") as f:
                z.writestr(entry(name), f.read())
    os.replace(jar + ".tmp", jar)


if __name__ == "__main__":
    main()
