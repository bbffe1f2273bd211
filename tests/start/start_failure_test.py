#!/usr/bin/env python3
"""milmm ends cleanly when Tk cannot start: a message that names the cause on
stderr, a non-zero exit status, no signal and no core file. Tk's scripts
changed so that milmm's faster start no longer fits them count as such.

Usage: start_failure_test.py MILMM TK_LIBRARY display|tk-changed|tk-scripts
  TK_LIBRARY   the helper that prints the script folder of the Tk milmm
               links (tests/start/tk_library.cpp)
  display      no display, and a display that does not exist
  tk-changed   Tk's scripts not those milmm's start was made for, in the
               tests' strict mode (MILMM_STRICT_STARTUP=1)
  tk-scripts   Tk's scripts missing; needs a mount namespace, and exits with
               SKIP (77) where none can be made
Needs a working X display in DISPLAY (the test suite runs under Xvfb), so
that each case fails for its own reason alone.
"""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test


def tk_scripts(tk_library):
    """The folder where the Tk that milmm links finds tk.tcl, as that Tk
    itself says: another Tk than the system's has its scripts elsewhere."""
    env = {k: v for k, v in os.environ.items() if k != "TK_LIBRARY"}
    run = subprocess.run([tk_library], env=env, capture_output=True, text=True, timeout=30)
    if run.returncode != 0 or not os.path.isfile(os.path.join(run.stdout.strip(), "tk.tcl")):
        sys.exit(f"cannot tell Tk's script folder: {run.stdout.strip()!r} {run.stderr.strip()!r}")
    return run.stdout.strip()


def hide_tk_scripts(empty, scripts):
    """A command prefix that runs the program in a mount namespace where Tk's
    installed scripts are an empty folder. Tk falls back on them when
    TK_LIBRARY is unusable, so both must go for its scripts to be missing."""
    return ["unshare", "--mount", "sh", "-c",
            f'mount --bind "{empty}" "{scripts}" && exec "$0"']


def can_hide_tk_scripts(empty, scripts):
    return subprocess.run(hide_tk_scripts(empty, scripts) + ["true"], capture_output=True).returncode == 0


def main():
    milmm = os.path.abspath(sys.argv[1])
    tk_library = os.path.abspath(sys.argv[2])
    group = sys.argv[3]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        no_display = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        # name, command prefix, environment, what stderr must say
        if group == "display":
            cases = [
                ("no display", [], no_display, "no display name"),
                ("display that does not exist", [], dict(os.environ, DISPLAY=":4242"),
                 'couldn\'t connect to display ":4242"'),
            ]
        elif group == "tk-changed":
            # Tk's library as a newer Tk might have it: tk.tcl no longer
            # sources the Text bindings that milmm's start puts off.
            changed = os.path.join(work, "tk-changed")
            shutil.copytree(tk_scripts(tk_library), changed)
            tk_tcl = os.path.join(changed, "tk.tcl")
            with open(tk_tcl, encoding="utf-8") as f:
                script = f.read()
            assert "\tSourceLibFile text\n" in script
            with open(tk_tcl, "w", encoding="utf-8") as f:
                f.write(script.replace("\tSourceLibFile text\n", ""))
            # Strict, as under the tests: without it milmm starts Tk the
            # ordinary way instead (tests/window/changed_tk.tcl).
            cases = [("Tk scripts not as expected", [],
                      dict(os.environ, TK_LIBRARY=changed, MILMM_STRICT_STARTUP="1"),
                      "Tk's start-up scripts are not those milmm was made for: text.tcl not sourced")]
        elif group != "tk-scripts":
            sys.exit(f"unknown group {group!r}")
        elif can_hide_tk_scripts(empty, scripts := tk_scripts(tk_library)):
            cases = [("Tk scripts missing", hide_tk_scripts(empty, scripts),
                      dict(os.environ, TK_LIBRARY=empty), "Can't find a usable tk.tcl")]
        else:
            print("SKIP Tk scripts missing: cannot make a mount namespace here")
            sys.exit(SKIP)
        for name, prefix, env, message in cases:
            # A folder of its own, so that a core file would show up there.
            cwd = os.path.join(work, name.replace(" ", "-"))
            os.mkdir(cwd)
            try:
                run = subprocess.run(prefix + [milmm], env=env, cwd=cwd, capture_output=True,
                                     text=True, errors="replace", timeout=30)
            except subprocess.TimeoutExpired:
                failures.append(f"{name}: still running after 30 s")
                continue
            problems = []
            if run.returncode <= 0 or run.returncode >= 128:
                problems.append(f"exit status {run.returncode}, wanted 1..127")
            if message not in run.stderr:
                problems.append(f"stderr lacks {message!r}")
            if "sanitizer" in run.stderr.lower() or "core dumped" in run.stderr:
                problems.append("a crash report")
            if os.listdir(cwd):
                problems.append(f"left files: {os.listdir(cwd)}")
            print(f"{'FAIL' if problems else 'ok'} {name}: status {run.returncode}, "
                  f"stderr {run.stderr.strip()[:120]!r}")
            failures += [f"{name}: {p}" for p in problems]
    for failure in failures:
        print("FAIL", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
