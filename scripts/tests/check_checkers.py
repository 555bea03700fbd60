#!/usr/bin/env python3
"""The checkers of the built files fail on the fault each exists for: every
checker passes on the file as built and fails, naming the fault, on a copy
with that one fault planted (a byte patch of the same length, a wrong
expectation, a stale workflow). A checker that a mistake has made pass
everything fails here.

usage: check_checkers.py SCRIPTS-DIR OBJDUMP OSTREL64.dll LORVEX.exe README SUPPORT-EMAIL
"""
import os
import subprocess
import sys
import tempfile

OSTREL = "Java_com_mervalon_module_updater_data_core_Ostrel_"
OSTREL_EXPORTS = [OSTREL + name for name in ("startAsAdmin", "getTZ", "isDayLight")]


def patched(scratch, source, name, old, new):
    """A copy of source named name, with the bytes old replaced by new."""
    data = open(source, "rb").read()
    if old is not None:
        assert len(old) == len(new), "a patch keeps the file's layout"
        assert old in data, f"{old!r} is not in {source}"
        data = data.replace(old, new)
    path = os.path.join(scratch, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def utf16(text):
    return text.encode("utf-16-le")


def main():
    scripts, objdump, ostrel, lorvex, readme, email = sys.argv[1:]
    root = os.path.dirname(scripts)
    check_pe = [sys.executable, os.path.join(scripts, "check-pe"), objdump]
    check_version = [sys.executable, os.path.join(scripts, "check-version")]
    check_resources = [sys.executable, os.path.join(root, "Lorvex-DiagnosticMode", "check_resources.py")]
    check_readme = [sys.executable, os.path.join(root, "Lorvex-DiagnosticMode", "check_readme.py")]
    check_workflow = [sys.executable, os.path.join(scripts, "check-workflow")]
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        def copy(name, old=None, new=None, source=None):
            return patched(scratch, source or ostrel, name, old, new)

        workflow = os.path.join(scratch, "ci.yml")
        with open(workflow, "w") as f:
            f.write("jobs:\n  linux:\n    runs-on: ubuntu-latest\n    steps:\n"
                    "      - run: ./scripts/no-such-script\n")
        readme_text = open(readme, "rb").read()
        # what, command, exit code, text its output must hold
        cases = [
            ("check-pe passes the file as built", check_pe + [ostrel] + OSTREL_EXPORTS, 0, "Ostrel64.dll exports"),
            ("check-pe refuses an import that Windows does not ship",
             check_pe + [copy("Ostrel64.dll", b"SHELL32.dll", b"SHELL33.dll")] + OSTREL_EXPORTS, 1,
             "imports DLLs that do not ship with Windows: ['SHELL33.dll']"),
            ("check-pe refuses an export more than listed", check_pe + [ostrel] + OSTREL_EXPORTS[:2], 1,
             "unexpected exports: ['" + OSTREL_EXPORTS[2] + "']"),
            ("check-pe refuses a listed export that is missing", check_pe + [ostrel] + OSTREL_EXPORTS + ["Extra"], 1,
             "missing exports: ['Extra']"),
            ("check-pe refuses an export directory of another name",
             check_pe + [copy("Other64.dll")] + OSTREL_EXPORTS, 1,
             "export directory name is Ostrel64.dll, not Other64.dll"),
            ("check-version passes the file as built", check_version + [ostrel, "OriginalFilename=Ostrel64.dll"], 0,
             "OriginalFilename: Ostrel64.dll"),
            ("check-version refuses a string that differs", check_version + [ostrel, "OriginalFilename=Ostrel.dll"],
             1, "FAIL: OriginalFilename is 'Ostrel64.dll', expected 'Ostrel.dll'"),
            ("check-version refuses a string that is missing", check_version + [ostrel, "Comments=x"], 1,
             "FAIL: Comments is None"),
            ("check_resources passes the launcher as built", check_resources + [lorvex], 0, ""),
            ("check_resources refuses an icon group of another name",
             check_resources + [copy("a.exe", utf16("ID_LORVEX"), utf16("ID_LORVEY"), lorvex)], 1,
             'no icon group named "ID_LORVEX"'),
            ("check_resources refuses another execution level",
             check_resources + [copy("b.exe", b'level="asInvoker"', b'level="highestAv"', lorvex)], 1,
             "the manifest does not ask for asInvoker"),
            ("check_readme passes the readme as built", check_readme + [readme, email], 0, ""),
            ("check_readme refuses a line end of LF alone",
             check_readme + [copy("c.txt", readme_text[-40:], readme_text[-40:].replace(b"\r\n", b"\n\n"), readme),
                             email], 1, "has a line end other than CR LF"),
            ("check_readme refuses UTF-8", check_readme + [copy("d.txt", b"f\xfcr", b"f\xc3\xbc", readme), email], 1,
             "holds UTF-8 sequences"),
            ("check_readme refuses another address", check_readme + [readme, "other@example.com"], 1,
             "does not name other@example.com"),
            ("check-workflow refuses a script the project lacks", check_workflow + [workflow], 1,
             "scripts/no-such-script"),
        ]
        for what, command, code, text in cases:
            done = subprocess.run(command, capture_output=True, text=True, errors="replace")
            output = done.stdout + done.stderr
            problems = []
            if done.returncode != code:
                problems.append(f"exit code {done.returncode}, not {code}")
            if text not in output:
                problems.append(f"no {text!r} in the output")
            print(f"{'ok' if not problems else 'FAILED'}: {what}")
            for problem in problems:
                print(f"    {problem}")
            if problems:
                print("    output:\n" + "".join(f"      {line}\n" for line in output.splitlines()))
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
