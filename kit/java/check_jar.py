#!/usr/bin/env python3
"""What can be checked of the Java checks without a Windows Java runtime,
with this machine's java:

- the jar holds the classes that java-checks.cmd and portable.properties
  name, the natives' declarations, and a manifest; every class is compiled
  for Java 8 (class file version 52);
- RunVerdict judges a table of runs as it should, the JVM's complaints in
  the form HotSpot prints them among them;
- the check program fails, and never passes, when the bridge doesn't load
  (here no Windows DLL loads), and its verdict says so.

usage: check_jar.py JAVA JAR BRIDGE-DLL
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

REQUIRED = [
    "com/mervalon/nativechecks/NativeChecks.class",
    "com/mervalon/nativechecks/LauncherProbe.class",
    "com/mervalon/nativechecks/RunVerdict.class",
    "com/mervalon/nativechecks/FrameChecks.class",
    "com/mervalon/util/win32/RegistryKey.class",
    "com/mervalon/util/win32/WindowsHandling.class",
    "com/mervalon/brokerage/quessel/gui/winterface/WInterface.class",
    "com/mervalon/module/updater/data/core/Ostrel.class",
]

CLEAN = "PASS registry.create\nSKIP window.frame: no AWT\njava-checks: 20 passed, 0 failed, 1 skipped (3.4 s)\n"
OURS_WARNED = (
    "PASS registry.setValue\n"
    "WARNING: JNI local refs: zu, exceeds capacity: zu\n"
    "\tat com.mervalon.util.win32.RegistryKey.getValuesNames(Native Method)\n"
    "\tat com.mervalon.nativechecks.RegistryChecks.listValues(RegistryChecks.java:90)\n"
    "PASS registry.getValuesNames\n"
    "java-checks: 20 passed, 0 failed, 0 skipped (2.0 s)\n")
# The JDK's own complaint while our code runs: not ours.
JDK_WARNED = (
    "WARNING: JNI local refs: zu, exceeds capacity: zu\n"
    "\tat java.lang.System.initProperties(Native Method)\n"
    "\tat java.lang.System.initializeSystemClass(Unknown Source)\n"
    "WARNING in native method: JNI call made without checking exceptions when required to from CallVoidMethod\n"
    "\tat sun.awt.windows.WFramePeer.setTitle(Native Method)\n"
    "\tat java.awt.Frame.setTitle(Frame.java:1)\n"
    "\tat com.mervalon.util.win32.WindowsHandling.setDisableMaximize(Native Method)\n"
    + CLEAN)
FATAL = (
    "PASS window.no-window\n"
    "FATAL ERROR in native method: JNI call made with exception pending\n"
    "\tat com.mervalon.util.win32.WindowsHandling.setDisableMaximize(Native Method)\n"
    "\tat com.mervalon.nativechecks.WindowChecks.run(WindowChecks.java:70)\n")

# (case, output or None for a missing file, exit code, seconds, expected result line)
CASES = [
    ("clean run", CLEAN, "0", "3.5", "PASS n 3.5s"),
    ("our native warned", OURS_WARNED, "0", "2.1",
     "FAIL n 2.1s 1 JNI complaint(s) about com.mervalon.util.win32.RegistryKey.getValuesNames;"
     " first: WARNING: JNI local refs: zu, exceeds capacity: zu"),
    ("the JDK warned", JDK_WARNED, "0", "1.0", "PASS n 1.0s"),
    ("fatal error in our native", FATAL, "1", "0.7",
     "FAIL n 0.7s 1 JNI complaint(s) about com.mervalon.util.win32.WindowsHandling.setDisableMaximize;"
     " first: FATAL ERROR in native method: JNI call made with exception pending"),
    ("a failed check", "FAIL registry.getValue: expected \"a<b>&c\", got null\njava-checks: 1 passed, 1 failed,"
     " 0 skipped (1.0 s)\n", "1", "1.0",
     "FAIL n 1.0s exit code 1, first: registry.getValue: expected \"a<b>&c\", got null"),
    ("failures with exit code 0", "FAIL x: y\nc: 1 passed, 1 failed, 0 skipped\n", "0", "1.0",
     "FAIL n 1.0s 1 of 2 checks failed, first: x: y"),
    ("ended early", "PASS bridge.load\n", "0", "1.0", "FAIL n 1.0s no closing count in the output: the program ended early"),
    ("a crash", "PASS bridge.load\n", "-1073741819", "1.0", "FAIL n 1.0s exit code -1073741819"),
    ("everything skipped", "SKIP ostrel: 32-bit\nc: 0 passed, 0 failed, 1 skipped\n", "0", "0.2",
     "SKIP n 0.2s ostrel: 32-bit"),
    ("nothing ran", "c: 0 passed, 0 failed, 0 skipped\n", "0", "0.2", "FAIL n 0.2s no check ran"),
    ("no clock: the program's own seconds", CLEAN, "0", "?", "PASS n 3.4s"),
    ("no output file", None, "0", "1.0", None),
]


def java_run(java, jar, main_class, *args, options=()):
    return subprocess.run([java, *options, "-cp", jar, main_class, *args], capture_output=True, text=True,
                          timeout=120)


def check_entries(jar):
    problems = []
    with zipfile.ZipFile(jar) as z:
        names = z.namelist()
        if names[:1] != ["META-INF/MANIFEST.MF"]:
            problems.append("the manifest is not the first entry")
        elif b"Main-Class: com.mervalon.nativechecks.NativeChecks" not in z.read(names[0]):
            problems.append("the manifest names no main class")
        problems += [f"missing {name}" for name in REQUIRED if name not in names]
        for name in names:
            if name.endswith(".class"):
                major = int.from_bytes(z.read(name)[6:8], "big")
                if major != 52:
                    problems.append(f"{name} has class file version {major}, not 52 (Java 8)")
    return problems


def check_verdicts(java, jar, work):
    problems = []
    for case, output, code, seconds, expected in CASES:
        path = os.path.join(work, "output.txt")
        if output is None:
            path = os.path.join(work, "missing.txt")
        else:
            with open(path, "w", newline="\r\n") as f:
                f.write(output)
        run = java_run(java, jar, "com.mervalon.nativechecks.RunVerdict", "n", path, code, seconds)
        got = run.stdout.rstrip("\r\n")
        if expected is None:
            ok = run.returncode == 0 and got.startswith("FAIL n 1.0s cannot read the output")
        else:
            ok = run.returncode == 0 and got == expected
        if not ok:
            problems.append(f"verdict, {case}: got {got!r} (exit code {run.returncode}{run.stderr}),"
                            f" expected {expected!r}")
    return problems


def check_unloadable_bridge(java, jar, bridge, work):
    """On this machine no Windows DLL loads: every part of the checks must fail."""
    win64 = os.path.join(work, "win64")
    os.makedirs(win64)
    for name in ["Kelbrin64.dll", "Ostrel64.dll"]:
        shutil.copy(bridge, os.path.join(win64, name))
    run = java_run(java, jar, "com.mervalon.nativechecks.NativeChecks",
                   options=[f"-Dchecks.win32={work}", f"-Dchecks.win64={win64}"])
    problems = []
    lines = run.stdout.splitlines()
    for wanted in ["FAIL bridge.load: java.lang.UnsatisfiedLinkError", "FAIL registry: not run",
                   "FAIL window: not run", "FAIL ostrel.load: java.lang.UnsatisfiedLinkError"]:
        if not any(line.startswith(wanted) for line in lines):
            problems.append(f"unloadable bridge: no line {wanted!r} in:\n{run.stdout}{run.stderr}")
    if run.returncode != 1 or not lines or not lines[-1].startswith("java-checks: 0 passed, 5 failed"):
        problems.append(f"unloadable bridge: exit code {run.returncode}, last line {lines[-1:]}")
    output = os.path.join(work, "unloadable.txt")
    with open(output, "w") as f:
        f.write(run.stdout)
    verdict = java_run(java, jar, "com.mervalon.nativechecks.RunVerdict", "java-checks-64", output,
                       str(run.returncode), "1.0").stdout
    if not verdict.startswith("FAIL java-checks-64 1.0s exit code 1, first: bridge.load: "):
        problems.append(f"unloadable bridge: verdict {verdict!r}")
    return problems


def main():
    java, jar, bridge = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        problems = check_entries(jar) + check_verdicts(java, jar, work)
        problems += check_unloadable_bridge(java, jar, bridge, work)
    for problem in problems:
        print(problem)
    print(f"java checks jar: {len(problems)} problem(s) in {len(CASES)} verdict cases, the entries and"
          " the run with a bridge that doesn't load")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
