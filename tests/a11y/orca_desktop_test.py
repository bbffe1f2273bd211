#!/usr/bin/python3
"""Orca and milmm as a blind user meets them on a desktop: a window manager
(openbox) gives milmm the focus as it opens, Orca (started first) names
it, and then, with its own keys only:
- the first key typed lands in the mil entry and is echoed;
- Alt+Tab to another window and back names the window again;
- Space on 清空 is followed by what it did ("无结果"), once;
- ctrl+a is echoed as "a", as GTK's entries have it;
- Orca+F reads the entry's font;
- a selection left behind by Tab is not told after the new focus
  ("Text unselected.").
Then, with no window manager, the window focused again by another client
(xdotool windowfocus) after another window had the focus is named too.
Run inside tests/a11y/atspi-session, under an X server of its own.
Last, fcitx with its pinyin engine on between the keys and milmm: each key
reaches Orca once, and the entry.
  orca_desktop_test.py MILMM XWIN LOCALE_DIR
(LOCALE_DIR holds zh_CN.UTF-8: the locale_zh_CN test makes it first.)
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_test import Orca, TITLE, end_session, expect, milmm_frame, orca_43, run_sessions  # noqa: E402

MILMM, XWIN, LOCALE_DIR = sys.argv[1:4]
# Another program's window to go to and come back from: GTK's.
GTK_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_peer.py")


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "300", *names], check=True)
    time.sleep(0.5)


def window_of(pattern, seconds=10, by="--name"):
    """The X window whose name (or class) matches `pattern`."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", by, pattern],
                           capture_output=True, text=True, timeout=seconds)
    return found.stdout.split()[0]


def milmm_window():
    # By class: xdotool reads the title as WM_NAME, which X holds in
    # another encoding than UTF-8 for these characters.
    return window_of("^Milmm$", by="--class")


def spoken_since(orca, mark):
    return orca.speech()[mark:]


def desktop(log):
    print("-- with openbox")
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    orca = milmm = other = None
    try:
        orca = Orca(log)
        expect("Orca is on", orca.heard("Screen reader on", 30))
        time.sleep(1)
        milmm = subprocess.Popen([MILMM])
        frame = milmm_frame()
        expect("milmm on the AT-SPI desktop", frame is not None)
        if not frame:
            return
        expect("the window named as it opens", orca.heard(f"^{re.escape(TITLE)} frame"))
        entry = frame[2]
        # No click, no Tab: the first key goes where a new window puts it.
        mark = len(orca.speech())
        key("1")
        end = time.monotonic() + 10
        while (text := entry.queryText().getText(0, -1)) != "1" and time.monotonic() < end:
            time.sleep(0.05)
        expect("the first key lands in the mil entry", text == "1", repr(text))
        expect("the first key echoed", orca.heard(r"^1 ?$", since=mark))
        key("2")
        expect("the result of 12", orca.heard(r"0\.3048"))

        mark = len(orca.speech())
        other = subprocess.Popen(["/usr/bin/python3", GTK_PEER, "other"])
        # Orca names a window it finds as it opens by its title, with its role
        # or (when it comes to it through the window's focus) without.
        expect("the other window named as it opens", orca.heard(r"^other( frame|$)", since=mark))
        time.sleep(1)
        # Back and forth twice. On a slow machine Orca now and then says only
        # the focused entry of a window Alt+Tab comes to, without the
        # window's name, for the GTK window as for milmm: milmm has to be
        # named on one of its two returns at least, and its entry on each.
        named = []
        for turn in ("Alt+Tab", "Alt+Tab back"):
            mark = len(orca.speech())
            key("alt+Tab")
            expect(f"{turn}: then the mil entry", orca.heard(r"^输入 mil： entry", since=mark))
            named.append(orca.heard(f"^{re.escape(TITLE)} frame", seconds=1, since=mark))
            if turn == "Alt+Tab":
                mark = len(orca.speech())
                key("alt+Tab")
                expect("Alt+Tab: the other window's entry", orca.heard(r"^输入 mil： text", since=mark))
        expect("Alt+Tab back: milmm named", any(named), repr(named))

        mark = len(orca.speech())
        key("ctrl+a")
        expect("ctrl+a echoed", orca.heard(r"^a ?$", since=mark))

        mark = len(orca.speech())
        key("Insert+f")
        expect("Orca+F: the font", orca.heard(r"family name: ", since=mark))

        # Tab selects all of the entry it comes to: the mil entry's "12",
        # then the mm entry's "5", which takes the selection from it.
        mark = len(orca.speech())
        key("Tab")
        expect("Tab: the mm entry", orca.heard(r"^输入 mm： entry", since=mark))
        key("5")
        key("shift+Tab")
        expect("shift+Tab: the mil entry, selected", orca.heard(r"^输入 mil： entry 12 selected", since=mark))
        mark = len(orca.speech())
        key("Tab")
        expect("Tab: the mm entry, selected", orca.heard(r"^输入 mm： entry 5 selected", since=mark))
        time.sleep(1)
        after = spoken_since(orca, mark)
        expect("no selection told after the new focus", "Text unselected." not in after, repr(after))

        key("Tab")
        expect("Tab: the button", orca.heard(r"^清空 ", since=mark))
        mark = len(orca.speech())
        key("space")
        expect("Space on 清空: what it did", orca.heard(r"^无结果$", since=mark))
        time.sleep(1)
        said = spoken_since(orca, mark)
        expect("...once", said.count("无结果") == 1, repr(said))
        expect("no selection told of an entry the focus had left", "Text unselected." not in orca.speech())
    finally:
        end_session(orca, milmm, other)
        wm.terminate()
        wm.wait()


def no_window_manager(log):
    print("-- with no window manager")
    orca = milmm = other = None
    try:
        orca = Orca(log)
        expect("Orca is on", orca.heard("Screen reader on", 30))
        time.sleep(1)
        milmm = subprocess.Popen([MILMM])
        expect("milmm on the AT-SPI desktop", milmm_frame() is not None)
        milmm_id = milmm_window()
        other = subprocess.Popen(["/usr/bin/python3", GTK_PEER, "other"])
        other_window = window_of("^other$")
        time.sleep(1)
        for attempt in range(2):
            mark = len(orca.speech())
            subprocess.run(["xdotool", "windowfocus", "--sync", other_window], check=True)
            expect(f"focused by another client ({attempt + 1}): the other window named",
                   orca.heard(r"^other frame", since=mark))
            mark = len(orca.speech())
            subprocess.run(["xdotool", "windowfocus", "--sync", milmm_id], check=True)
            expect(f"focused again ({attempt + 1}): milmm named",
                   orca.heard(f"^{re.escape(TITLE)} frame", since=mark))
            expect(f"focused again ({attempt + 1}): then the mil entry",
                   orca.heard(r"^输入 mil： entry", since=mark))
    finally:
        end_session(orca, milmm, other)


def input_method(log):
    """fcitx between the keys and milmm, its pinyin engine on: digits still
    reach the entry, and Orca hears each key once."""
    print("-- with fcitx")
    home = tempfile.mkdtemp()
    os.makedirs(os.path.join(home, ".config", "fcitx"))
    with open(os.path.join(home, ".config", "fcitx", "config"), "w") as config:
        config.write("[Program]\nDefaultInputMethodState=Active\n")
    env = dict(os.environ, LANG="zh_CN.UTF-8", LOCPATH=LOCALE_DIR, XMODIFIERS="@im=fcitx", HOME=home)
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    orca = milmm = fcitx = None
    try:
        fcitx = subprocess.Popen(["fcitx", "-D", "-s0"], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        expect("fcitx's input method server", subprocess.run([XWIN, "xim", "fcitx"]).returncode == 0)
        orca = Orca(log)
        expect("Orca is on", orca.heard("Screen reader on", 30))
        milmm = subprocess.Popen([MILMM], env=env)
        frame = milmm_frame()
        expect("milmm on the AT-SPI desktop", frame is not None)
        if not frame:
            return
        subprocess.run(["xdotool", "windowfocus", "--sync", milmm_window()], check=True)
        expect("the mil entry named", orca.heard(r"^输入 mil： entry"))
        subprocess.run(["xdotool", "type", "--delay", "200", "12"], check=True)
        expect("the result of 12", orca.heard(r"0\.3048"))
        text = frame[2].queryText().getText(0, -1)
        expect("12 in the mil entry", text == "12", repr(text))
        echoes = [line.strip() for line in orca.speech()]
        expect("each key echoed once", (echoes.count("1"), echoes.count("2")) == (1, 1), repr(echoes))
        if orca_43("each key told to Orca once"):
            presses = re.findall(
                r"^KEYBOARD_EVENT:  type=ATSPI_KEY_PRESSED_EVENT\n(?:.*\n){3}\s*event_string=\((.*)\)",
                orca.text(), re.M)
            expect("each key told to Orca once", presses == ["1", "2"], repr(presses))
    finally:
        end_session(orca, milmm, fcitx)


def main():
    # (The zh_CN locale in LOCALE_DIR is made before by the locale_zh_CN test.)
    with tempfile.TemporaryDirectory() as logs:
        run_sessions([(session.__name__, session) for session in (desktop, no_window_manager, input_method)],
                     os.environ.get("ORCA_LOGS", logs))


if __name__ == "__main__":
    main()
