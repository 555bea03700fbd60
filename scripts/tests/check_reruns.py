#!/usr/bin/env python3
"""Checks the rerun rule of scripts/wine-run and scripts/run-kit with a probe
program that counts its runs in a file: a program (or the kit's run) that
fails while Wine reports a fault of its own (a process it could not set up,
its X11 driver losing a window) runs twice and the second result stands; any
other failure, a skip, a pass and a second failure stand at once. Each case
also checks what the script says. run-kit gets a kit of its own whose
run-tests.cmd runs the probe. Runs inside a Wine session (WINEPREFIX from the
environment).

usage: check_reruns.py SCRIPTS-DIR PROBE.exe
"""
import os
import subprocess
import sys
import tempfile
import zipfile

# modes per run, wine-run's exit code, the number of runs, texts its stderr
# must hold, texts it must not hold
WINE_RUN_CASES = [
    ("a pass runs once", ["pass"], 0, 1, [], ["once more"]),
    ("a failure of the program's own runs once and stands", ["fail", "pass"], 1, 1, [], ["once more"]),
    ("a skip runs once", ["skip", "pass"], 77, 1, [], ["once more"]),
    ("a fault line without a failure runs once", ["noise", "fail"], 0, 1, [], ["once more"]),
    ("a failure while Wine could not set up a process runs again; the second result stands",
     ["fault-teb", "pass"], 0, 2,
     ["rerun_probe.exe failed (exit code 1) while Wine failed itself:",
      "wine-run:   0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data",
      "wine-run: running it once more"], []),
    ("a failure while Wine lost a window runs again", ["fault-x11", "pass"], 0, 2,
     ["(X_UnmapWindow)", "wine-run: running it once more"], []),
    ("a second failure stands, with or without a fault", ["fault-teb", "fault-teb", "pass"], 1, 2,
     ["running it once more"], []),
    ("a failure after a rerun stands", ["fault-x11", "fail", "pass"], 1, 2, ["running it once more"], []),
]


# modes per run, run-kit's exit code, the number of runs, texts its output
# must hold, texts it must not hold
RUN_KIT_CASES = [
    ("a passing kit runs once", ["pass"], 0, 1, ["run-kit: passed"], ["once more"]),
    ("a failing kit runs once and fails", ["fail", "pass"], 1, 1, ["run-kit: FAILED"], ["once more"]),
    ("a kit that failed while Wine could not set up a process runs again", ["fault-teb", "pass"], 0, 2,
     ["run-kit: the run failed while Wine failed itself:", "run-kit: running the kit once more",
      "run-kit: passed"], []),
    ("a second failure of the kit stands", ["fault-x11", "fault-x11", "pass"], 1, 2,
     ["running the kit once more", "run-kit: FAILED"], []),
]

# Stands in for the kit's run-tests.cmd: the probe decides the run's result.
FAKE_RUN_TESTS = r"""@echo off
>"%~dp0run-tests.log" echo fake kit
"%RERUN_PROBE%" "%RERUN_COUNT%" %RERUN_MODES%
if errorlevel 1 goto failed
echo 1 passed, 0 failed, 0 skipped
exit /b 0
:failed
echo 0 passed, 1 failed, 0 skipped
exit /b 1
"""


def windows(path):
    return "Z:" + path.replace("/", "\\")


def report(what, problems, output):
    print(f"{'ok' if not problems else 'FAILED'}: {what}")
    for problem in problems:
        print(f"    {problem}")
    if problems:
        print("    output:\n" + "".join(f"      {line}\n" for line in output.splitlines()))
    return bool(problems)


def check(what, done, count, code, runs, has, lacks):
    output = done.stderr.decode("utf-8", "replace") + done.stdout.decode("utf-8", "replace")
    got_runs = open(count).read().count("\n") if os.path.exists(count) else 0
    problems = []
    if done.returncode != code:
        problems.append(f"exit code {done.returncode}, not {code}")
    if got_runs != runs:
        problems.append(f"{got_runs} runs, not {runs}")
    problems += [f"no {text!r} in the output" for text in has if text not in output]
    problems += [f"{text!r} in the output" for text in lacks + ["cannot open"] if text in output]
    return report(what, problems, output)


def main():
    scripts, probe = sys.argv[1:]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="rerun check ") as scratch:
        for number, (what, modes, code, runs, has, lacks) in enumerate(WINE_RUN_CASES):
            count = os.path.join(scratch, f"count{number}")
            done = subprocess.run([os.path.join(scripts, "wine-run"), probe, windows(count)] + modes,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            failures += check("wine-run: " + what, done, count, code, runs, has, lacks)

        dist = os.path.join(scratch, "dist")
        os.makedirs(dist)
        with zipfile.ZipFile(os.path.join(dist, "Zantiq-Native-tests-0.zip"), "w") as z:
            z.writestr("Zantiq-Native-tests-0/run-tests.cmd", FAKE_RUN_TESTS.replace("\n", "\r\n"))
        for number, (what, modes, code, runs, has, lacks) in enumerate(RUN_KIT_CASES):
            count = os.path.join(scratch, f"kit count{number}")
            env = dict(os.environ, DIST_DIR=dist, BUILD_DIR=scratch, RERUN_PROBE=windows(probe),
                       RERUN_COUNT=windows(count), RERUN_MODES=" ".join(modes))
            done = subprocess.run([os.path.join(scripts, "run-kit")], env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=300)
            failures += check("run-kit: " + what, done, count, code, runs, has, lacks)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
