#!/usr/bin/python3
"""What Orca says of milmm: Orca 43, headless, writes what it would speak to
its debug file ("SPEECH OUTPUT: '...'"). Twice, Orca started before milmm
and after it: a click on the mil entry (where AT-SPI says it is), "12"
typed, then Tab to the Clear button. Orca must name the window, the entry
as an entry, the result of 12 (0.3048) and the button as a push button (in
the words of the AT-SPI library at hand: "push button" up to at-spi2-core
2.46, "button" from 2.56 on). With Orca first, also Orca's own keys: the keys typed reach Orca before
the window (its debug file shows each key event once, and it echoes them),
KP_Enter says where the user is (the entry's name, text and result),
KP_Add and KP_Subtract are Orca's and type nothing, every key press
interrupts what Orca was saying, and the entry's text is read when it gets
the focus back.
Run inside tests/a11y/atspi-session, under an X server of its own, in a
PID namespace of its own (tests/a11y/own-pids), where Orca finds no other
Orca to give way to.
  own-pids atspi-session orca_test.py MILMM
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi

MILMM = sys.argv[1]
TITLE = "mil / mm 单位转换工具"
# What Orca calls a push button: libatspi's name for the role.
PUSH_BUTTON = Atspi.role_get_name(Atspi.Role.PUSH_BUTTON)

# Orca writes its debug file through a buffer, so a reader of the file sees
# nothing until Orca quits: this runs Orca with that one file line-buffered.
ORCA = """
import builtins, runpy, sys
log = sys.argv[1]
real_open = builtins.open
def line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode:
        buffering = 1
    return real_open(file, mode, buffering, *args, **kwargs)
builtins.open = line_buffered
sys.argv = ["orca", "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""
failures = []


def expect(what, ok, detail=""):
    print(f"{'ok  ' if ok else 'FAIL'} {what}{': ' + detail if detail and not ok else ''}")
    if not ok:
        failures.append(what)


# What Orca would say, from its debug file: 'text' then, by version, the
# voice ({...}, [{...}], or after a space). The one place that reads it.
SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(?:[\[{].*)?$", re.M)


def spoken(log_text):
    return SPEECH_LINE.findall(log_text)


class Orca:
    def __init__(self, log):
        self.log = log
        self.process = subprocess.Popen(["/usr/bin/python3", "-c", ORCA, log],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def speech(self):
        return spoken(self.text())

    def heard(self, pattern, seconds=10, since=0):
        """Waits until Orca has said something matching `pattern` (after
        its first `since` utterances)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any(re.search(pattern, line) for line in self.speech()[since:]):
                return True
            time.sleep(0.1)
        return False

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def milmm_frame(seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "milmm" and app.childCount:
                return app[0]
        time.sleep(0.1)
    return None


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)
    time.sleep(0.3)


# Orca 48 (Debian 13) differs here in more than words: it echoes "." for
# period, writes its key events in another form, and takes its own keys
# with an X key grab on the focused window, which fails under an Xvfb with
# no window manager: it acts on KP_Enter, KP_Add and KP_Subtract while they
# also reach the window (as in a GTK 3 entry there). Those checks are Orca
# 43's; the others hold for both.
# ("43.1" from Orca 43; "Orca version 48.1, AT-SPI2 version: 2.56.2" from 48.)
ORCA_43_KEYS = int(re.search(r"(\d+)\.\d+", subprocess.run(
    ["/usr/bin/orca", "--version"], capture_output=True, text=True).stdout).group(1)) < 48


def orca_43(what):
    if not ORCA_43_KEYS:
        print(f"skip {what}: Orca 43's (see ORCA_43_KEYS)")
    return ORCA_43_KEYS


def orca_keys(orca, entry):
    """With "12" in the mil entry: keys Orca must hear first, and its own."""
    mark = len(orca.speech())
    for name in ("period", "5", "BackSpace"):
        key(name)
    if orca_43("keys echoed"):
        expect("keys echoed", orca.heard(r"^dot ", since=mark) and orca.heard(r"^5 ", since=mark)
               and orca.heard(r"^backspace ", since=mark))
    expect("the deleted character echoed", orca.heard(r"^5$", since=mark))
    mark = len(orca.speech())
    key("KP_Enter")
    expect("KP_Enter: where am I", orca.heard(r"^输入 mil： entry 12\.", since=mark))
    # Where Orca 48's keys reach the window too, KP_Enter changes the result
    # as Orca reads it.
    if orca_43("KP_Enter: the result where I am"):
        expect("KP_Enter: the result where I am", orca.heard(r"^0\.3048 mm", since=mark))
    for name in ("KP_Add", "KP_Subtract", "KP_Subtract"):
        key(name)
    time.sleep(1)
    if orca_43("Orca's keys typed nothing"):
        expect("Orca's keys typed nothing", entry.queryText().getText(0, -1) == "12.",
               repr(entry.queryText().getText(0, -1)))
    log = orca.text()
    presses = re.findall(r"^KEYBOARD_EVENT:  type=ATSPI_KEY_PRESSED_EVENT\n(?:.*\n){3}\s*event_string=\((.*)\)",
                         log, re.M)
    # "12" typed before, then the keys here, each told once.
    if orca_43("each key press told once"):
        expect("each key press told once",
               presses[-9:] == ["1", "2", ".", "5", "BackSpace", "KP_Enter", "+", "-", "-"], repr(presses))
    handled = re.findall(r"^vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT.*\n((?:(?!\^\^\^\^\^).*\n)*)", log, re.M)
    expect("every key press interrupts speech",
           len(handled) >= 9 and all("Interrupting presentation" in block for block in handled[-9:]))


def session(name, orca_first, log):
    print(f"-- Orca started {name} milmm")
    orca = milmm = None
    try:
        if orca_first:
            orca = Orca(log)
            expect("Orca is on", orca.heard("Screen reader on", 30))
        milmm = subprocess.Popen([MILMM])
        frame = milmm_frame()
        expect("milmm on the AT-SPI desktop", frame is not None)
        if not frame:
            return
        if not orca_first:
            orca = Orca(log)
            expect("Orca is on", orca.heard("Screen reader on", 30))
            # Orca looks for the active window once it is on; a focus that
            # moves while it looks is taken as found, not told. It has found
            # it once it names it (on a loaded machine, later than at once).
            orca.heard(f"^{re.escape(TITLE)} frame", 20)
            time.sleep(1)
        x, y, w, h = frame[2].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2),
                        "click", "1"], check=True)
        # Keys before the entry has the focus would be lost (as in drive.tcl).
        end = time.monotonic() + 5
        while not frame[2].getState().contains(pyatspi.STATE_FOCUSED) and time.monotonic() < end:
            time.sleep(0.05)
        expect("the mil entry named as an entry", orca.heard(r"^输入 mil： entry"))
        subprocess.run(["xdotool", "type", "--delay", "100", "12"], check=True)
        expect("the result of 12", orca.heard(r"0\.3048"))
        if orca_first:
            orca_keys(orca, frame[2])
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        expect("the mm entry after Tab", orca.heard(r"^输入 mm： entry"))
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        expect("the button as a push button", orca.heard(f"^清空 {re.escape(PUSH_BUTTON)}\\b"))
        if orca_first:
            mark = len(orca.speech())
            subprocess.run(["xdotool", "key", "--delay", "300", "shift+Tab", "shift+Tab"], check=True)
            expect("the mil entry's text read as it gets the focus",
                   orca.heard(r"^输入 mil： entry 12\.", since=mark))
        expect("the window by its title", orca.heard(f"^{re.escape(TITLE)} frame", 1))
    finally:
        end_session(orca, milmm)


def end_session(orca, *processes):
    """Ends a session's programs (any of them None if never started), then
    Orca, and prints what Orca said."""
    for process in processes:
        if process:
            process.terminate()
            process.wait()
    if orca:
        orca.stop()
        for line in orca.speech():
            print(f"     SPEECH OUTPUT: {line!r}")


def run_sessions(sessions, logs):
    """Runs each (name, session) as session(log), a log file in `logs` for
    each try, and exits with the result. Orca's own timing on a loaded
    machine drops an utterance now and then (it speaks a focus only once it
    has settled on the active window): a session that misses one is tried
    once more, and fails the test only if it misses again."""
    for name, session in sessions:
        for attempt in (1, 2):
            del failures[:]
            session(os.path.join(logs, f"{name}-{attempt}.log"))
            if not failures:
                break
            if attempt == 1:
                print(f"-- missed: {', '.join(failures)}; once more")
        if failures:
            break
    print("PASS" if not failures else f"FAILED: {len(failures)}: {', '.join(failures)}")
    sys.exit(1 if failures else 0)


def main():
    with tempfile.TemporaryDirectory() as logs:
        logs = os.environ.get("ORCA_LOGS", logs)  # to keep them
        run_sessions([(name, lambda log, name=name, orca_first=orca_first: session(name, orca_first, log))
                      for name, orca_first in (("before", True), ("after", False))], logs)


if __name__ == "__main__":
    main()
