#!/usr/bin/env python3
"""Runs run-tests.cmd under Wine's cmd in a kit folder of its own whose path
holds blanks, "&", "!" and parentheses, with the runner and empty lists of
test programs, and a stand-in for java\\java-checks.cmd that records how it
was called: the runtimes given with --java (in order), else JAVA_HOME's, else
one SKIP line that says how to give one; KIT_DIR, KIT_LOG and KIT_RESULTS as
the Java checks get them; the closing count and the exit code, which is 1
also when the runner failed without writing a FAIL line (a stand-in runner,
the kit's crasher, shows it).

usage: check_run_tests.py RUN-TESTS.cmd KIT_RUNNER.exe KIT_CRASHER.exe
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

WINE = "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else "wine64"

STAND_IN = r"""@echo off
>>"%KIT_LOG%" echo stand-in got "%~1" dir "%KIT_DIR%"
>>"%KIT_RESULTS%" echo %JAVA_CHECKS_RESULT% java-checks 1s stand-in
"""


def windows(path):
    return "Z:" + path.replace("/", "\\")


def run(kit, arguments, java_home=None, stand_in=True, result="PASS", runner_mode=None):
    java = os.path.join(kit, "java")
    shutil.rmtree(java, ignore_errors=True)
    if stand_in:
        os.makedirs(java)
        with open(os.path.join(java, "java-checks.cmd"), "w", newline="\r\n") as f:
            f.write(STAND_IN)
    env = {k: v for k, v in os.environ.items() if k != "JAVA_HOME"}
    env["JAVA_CHECKS_RESULT"] = result
    if runner_mode is not None:
        env["KIT_CRASHER_MODE"] = runner_mode
    if java_home is not None:
        env["JAVA_HOME"] = java_home
    # The script by its plain name from its own folder: cmd /c takes a first
    # word in quotes apart by rules of its own.
    done = subprocess.run([WINE, "cmd", "/c", "run-tests.cmd"] + arguments, cwd=kit, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
    out = done.stdout.decode("latin-1").replace("\r\n", "\n")
    log_path = os.path.join(kit, "run-tests.log")
    log = open(log_path, encoding="latin-1").read().replace("\r\n", "\n") if os.path.exists(log_path) else ""
    return done.returncode, out, log


def main():
    script, runner, crasher = sys.argv[1:]
    base = tempfile.mkdtemp(prefix="kit cmd & (check) !")
    kit = os.path.join(base, "Zantiq Native tests")
    try:
        os.makedirs(kit)
        shutil.copy(script, kit)
        for folder in ("win32", "win64"):
            os.makedirs(os.path.join(kit, folder))
            shutil.copy(runner, os.path.join(kit, folder, "kit_runner.exe"))
            open(os.path.join(kit, folder, "tests.list"), "w").close()
        kit_dir = windows(kit) + "\\"
        cases = [
            ("no runtime: one SKIP line that says how to give one", [], None, True, "PASS", 0,
             ["0 passed, 0 failed, 1 skipped"],
             [r"^SKIP java-checks 0\.0s no Java runtime given: run-tests\.cmd --java C:\\path\\to\\jre "
              r"\(repeatable\), or set JAVA_HOME$"], []),
            ("each --java in order", ["--java", r"C:\a b", "--java", r"D:\jre (x86)"], r"C:\ignored", True,
             "PASS", 0, ["2 passed, 0 failed, 0 skipped"], [],
             [r'stand-in got "C:\a b" dir "%s"' % kit_dir, r'stand-in got "D:\jre (x86)" dir "%s"' % kit_dir]),
            ("JAVA_HOME without --java", [], r'"C:\Program Files\Java\jre"', True, "PASS", 0,
             ["1 passed, 0 failed, 0 skipped"], [], [r'stand-in got "C:\Program Files\Java\jre"']),
            ("a failing check fails the run", ["--java", r"C:\j"], None, True, "FAIL", 1,
             ["0 passed, 1 failed, 0 skipped"], [], []),
            ("a runtime but no Java checks in the kit", ["--java", r"C:\j"], None, False, "PASS", 1,
             ["0 passed, 1 failed, 0 skipped"],
             [r"^FAIL java-checks 0\.0s this kit has no java\\java-checks\.cmd"], []),
            ("an unknown argument", ["--jvm"], None, True, "PASS", 2, ["unknown argument: --jvm", "usage:"], [], []),
            ("a runner that fails without a FAIL line fails the run", [], None, True, "PASS", 1,
             ["0 passed, 1 failed, 1 skipped"],
             [r"^FAIL kit_runner 0\.0s the runner of win(32|64) ended with exit code 1 and wrote no FAIL line: "
              r"see run-tests\.log$"], [], "fail"),
        ]
        failures = 0
        for what, arguments, java_home, stand_in, result, code, out_has, out_matches, log_has, *mode in cases:
            runner_mode = mode[0] if mode else None
            for folder in ("win32", "win64"):
                shutil.copy(crasher if runner_mode else runner, os.path.join(kit, folder, "kit_runner.exe"))
            got_code, out, log = run(kit, arguments, java_home, stand_in, result, runner_mode)
            problems = []
            if got_code != code:
                problems.append(f"exit code {got_code}, not {code}")
            problems += [f"no {text!r} in the output" for text in out_has if text not in out]
            problems += [f"no line {pattern!r} in the output" for pattern in out_matches
                         if not re.search(pattern, out, re.M)]
            problems += [f"no {text!r} in the log" for text in log_has if text not in log]
            if log_has and log.find(log_has[0]) > log.find(log_has[-1]):
                problems.append("the runtimes were checked out of order")
            if code != 2 and out.strip().splitlines()[-1:] != [l for l in out_has if "passed" in l]:
                problems.append("the output does not end with the closing line")
            print(f"{'ok' if not problems else 'FAILED'}: {what}")
            for problem in problems:
                print(f"    {problem}")
            if problems:
                print("    output:\n" + "".join(f"      {l}\n" for l in out.splitlines()))
                print("    log:\n" + "".join(f"      {l}\n" for l in log.splitlines()))
            failures += bool(problems)
        return 1 if failures else 0
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
