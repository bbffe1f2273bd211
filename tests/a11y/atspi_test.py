#!/usr/bin/python3
"""milmm as an AT-SPI client sees it, end to end: the tree (roles, names,
relations), a click where AT-SPI says the mil entry is, keys typed with
xdotool, the text, caret and result read back and the events heard, Tab,
and Clear pressed through its action. Run inside tests/a11y/atspi-session,
under an X server of its own.
  atspi_test.py MILMM XWIN [RUNNER...]
RUNNER, if given, is a command milmm runs under (valgrind, for instance);
milmm must then end with status 0 when its window is closed.
(/usr/bin/python3: pyatspi is Debian's package, for Debian's Python.)
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

MILMM, XWIN = sys.argv[1:3]
RUNNER = sys.argv[3:]
TITLE = "mil / mm 单位转换工具"
DASH = "\u2014"
# What a result is named while it shows the dash: what is said for it.
NO_RESULT = "无结果"
# libatspi's name for the role: "push button" up to at-spi2-core 2.46,
# "button" from 2.56 on.
PUSH_BUTTON = Atspi.role_get_name(Atspi.Role.PUSH_BUTTON)
# What milmm prints on stderr: nothing, but for at-spi2-core 2.56's own
# warning when milmm shuts the bridge down (atk_bridge_adaptor_cleanup;
# fixed in 2.59), known by its exact text and only on the releases with it.
AT_SPI_WARNING = re.compile(r"\n?\(milmm:\d+\): GLib-GObject-CRITICAL \*\*: \d\d:\d\d:\d\d\.\d\d\d: "
                            r"g_object_weak_unref: assertion 'G_IS_OBJECT \(object\)' failed\n")


def unexpected_stderr(text):
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "at-spi2-core"],
                             capture_output=True, text=True).stdout
    if (2, 56) <= tuple(int(n) for n in re.findall(r"\d+", version)[:2]) < (2, 59):
        text = AT_SPI_WARNING.sub("", text)
    return text


failures = []
heard = []  # (type, source name, source role, detail1, any_data, source's index)


def expect(what, actual, expected):
    if actual != expected:
        failures.append(what)
        print(f"FAIL {what}: {actual!r}, expected {expected!r}")
    else:
        print(f"ok   {what}: {actual!r}")


def on_event(event):
    try:
        if os.environ.get("ATSPI_TEST_VERBOSE"):
            print("     event", event.type, event.source.name, event.detail1, repr(event.any_data))
        heard.append((event.type, event.source.name, event.source.getRoleName(), event.detail1,
                      event.any_data, event.source.getIndexInParent()))
    except Exception:  # the source went as the event came
        pass


def pump(seconds=0.0):
    """Lets the events in for `seconds`."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, check, seconds=10):
    """Pumps events until check() is true; gives its last value."""
    end = time.monotonic() + seconds
    while True:
        pump()
        value = check()
        if value or time.monotonic() >= end:
            if not value:
                print(f"     (waited {seconds} s for {what})")
            return value
        time.sleep(0.05)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "milmm":
            return app
    return None


def dump(node, depth=0):
    relations = ", ".join(
        f"{pyatspi.relationToString(r.getRelationType())} '{r.getTarget(0).name}'"
        for r in node.getRelationSet())
    description = f" description '{node.description}'" if node.description else ""
    print(f"{'  ' * depth}{node.getRoleName()} '{node.name}'{description}"
          f"{' [' + relations + ']' if relations else ''}")
    for child in node:
        dump(child, depth + 1)


def replay(text, events):
    """The text that `events` (text-changed) make of `text`."""
    for kind, _, _, at, data, _ in events:
        if kind.endswith(":insert"):
            text = text[:at] + data + text[at:]
        elif text[at:at + len(data)] == data:
            text = text[:at] + text[at + len(data):]
        else:
            return f"{text!r} has no {data!r} at {at}"
    return text


def states(node):
    return node.getState()


def heard_since(mark, kind, name=None, role=None):
    return [e for e in heard[mark:] if e[0].startswith(kind) and (name is None or e[1] == name)
            and (role is None or e[2] == role)]


def told(mark, entry, result):
    """What milmm told since `mark` of one card: the entry's insertions and
    deletions, the name changes of the result (by its index in the frame),
    the entry's description changes."""
    return (len(heard_since(mark, "object:text-changed:insert", entry, "entry")),
            len(heard_since(mark, "object:text-changed:delete", entry, "entry")),
            len([e for e in heard_since(mark, "object:property-change:accessible-name", role="label")
                 if e[5] == result]),
            len(heard_since(mark, "object:property-change:accessible-description", entry)))


def tk_patchlevel():
    """The version of the Tk installed, as Tk itself says it."""
    return subprocess.run(["tclsh8.6"], input="package require Tk; puts $tk_patchLevel; exit\n",
                          capture_output=True, text=True, check=True).stdout.strip()


def main():
    # A digit beyond the BMP (U+1D7CF, U+1D7CE) needs keys of its own.
    subprocess.run([XWIN, "keymap", "U1D7CF", "U1D7CE"], check=True)
    for kind in ("object:text-changed", "object:property-change:accessible-name",
                 "object:property-change:accessible-description", "object:state-changed:focused",
                 "object:text-caret-moved", "focus:", "window:activate"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    # (valgrind's report goes to stderr too: its exit status tells.)
    errors = tempfile.TemporaryFile("w+", encoding="utf-8", errors="replace")
    milmm = subprocess.Popen([*RUNNER, MILMM], stderr=None if RUNNER else errors)
    try:
        app = wait_for("milmm on the AT-SPI desktop", find_app, 120 if RUNNER else 10)
        if not app:
            expect("milmm on the AT-SPI desktop", None, "milmm")
            return
        print("tree:")
        dump(app)
        expect("application role", app.getRole(), pyatspi.ROLE_APPLICATION)
        expect("toolkit", (app.toolkitName, app.toolkitVersion), ("Tk", tk_patchlevel()))
        expect("frames", [(f.getRoleName(), f.name) for f in app], [("frame", TITLE)])
        frame = app[0]
        # A reader asks again, on every event, for the attributes of an
        # object that has none; GTK's name their toolkit.
        expect("every object names its toolkit",
               {str(node.getAttributes()) for node in [app, frame, *frame]}, {"['toolkit:Tk']"})
        by_name = {}
        for child in frame:
            by_name.setdefault(child.name, []).append(child)
        expect("elements", [(c.getRoleName(), c.name) for c in frame], [
            ("label", "mil ⇄ mm 英制 / 公制转换"),
            ("label", "输入 mil："), ("entry", "输入 mil："), ("label", "= "), ("label", NO_RESULT),
            ("label", "mm"),
            ("label", "输入 mm："), ("entry", "输入 mm："), ("label", "= "), ("label", NO_RESULT),
            ("label", "mil"),
            (PUSH_BUTTON, "清空"),
            ("label", "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸）"),
            ("label", "milmm换算站 example.com"),
        ])
        mil_prompt, mil_entry, mil_result = frame[1], frame[2], frame[4]
        mm_entry, mm_result, clear = frame[7], frame[9], frame[11]

        def relation(node, kind):
            return [(r.getTarget(0).getRoleName(), r.getTarget(0).name)
                    for r in node.getRelationSet() if r.getRelationType() == kind]

        for entry, prompt in ((mil_entry, "输入 mil："), (mm_entry, "输入 mm：")):
            expect(f"{prompt} entry labelled by", relation(entry, pyatspi.RELATION_LABELLED_BY),
                   [("label", prompt)])
            expect(f"{prompt} entry editable",
                   states(entry).contains(pyatspi.STATE_EDITABLE), True)
        expect("mil prompt label for", relation(mil_prompt, pyatspi.RELATION_LABEL_FOR),
               [("entry", "输入 mil：")])
        expect("heading text", frame[0].queryText().getText(0, -1), "mil ⇄ mm 英制 / 公制转换")

        # A click where AT-SPI says the entry is.
        x, y, w, h = mil_entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2),
                        "click", "1"], check=True)
        expect("mil entry focused after the click",
               wait_for("focus", lambda: states(mil_entry).contains(pyatspi.STATE_FOCUSED)), True)
        # milmm starts in the mil entry: a window manager that gives the
        # window the focus as it maps it has it told before the click.
        expect("focus event on the mil entry", bool(wait_for("the focus event", lambda: heard_since(
            0, "object:state-changed:focused", "输入 mil：", "entry"))), True)
        expect("frame active", states(frame).contains(pyatspi.STATE_ACTIVE), True)

        mark = len(heard)
        # Each edit told once: its insertion, its result, its description.
        for digit, result in (("1", "0.0254 mm"), ("2", "0.3048 mm")):
            step = len(heard)
            subprocess.run(["xdotool", "type", digit], check=True)
            wait_for(result, lambda: mil_result.name == result)
            pump(2 if RUNNER else 0.3)
            expect(f"'{digit}' told (insert, delete, result, description)", told(step, "输入 mil：", 4),
                   (1, 0, 1, 1))
        text = mil_entry.queryText()
        expect("mil entry text", text.getText(0, -1), "12")
        expect("mil entry caret", text.caretOffset, 2)
        # The label's name is what is said; its text is what it shows.
        expect("mil result name", mil_result.name, "0.3048 mm")
        expect("mil result text", mil_result.queryText().getText(0, -1), "0.3048")
        expect("mil entry description", mil_entry.description, "0.3048 mm")
        pump(2 if RUNNER else 0.3)
        expect("entry text from its events", replay("", heard_since(
            mark, "object:text-changed", "输入 mil：", "entry")), "12")
        expect("last result name heard", [e[4] for e in heard_since(
            mark, "object:property-change:accessible-name", role="label")][-1:], ["0.3048 mm"])
        expect("result text from its events", replay(DASH, heard_since(
            mark, "object:text-changed", role="label")), "0.3048")
        expect("last entry description heard", [e[4] for e in heard_since(
            mark, "object:property-change:accessible-description", "输入 mil：")][-1:],
            ["0.3048 mm"])
        expect("last caret move heard", [e[3] for e in heard_since(
            mark, "object:text-caret-moved", "输入 mil：")][-1:], [2])
        # "12." shows what "12" showed: the entry changed, its result did not.
        for keys, text, expected in (("period", "12.", (1, 0, 0, 0)), ("BackSpace", "12", (0, 1, 0, 0))):
            mark = len(heard)
            subprocess.run(["xdotool", "key", keys], check=True)
            wait_for(text, lambda: mil_entry.queryText().getText(0, -1) == text)
            pump(2 if RUNNER else 0.5)
            expect(f"{keys} told (insert, delete, result, description)", told(mark, "输入 mil：", 4), expected)
        text = mil_entry.queryText()
        expect("one run of attributes over the text", text.getAttributeRun(0, False)[1:], [0, 2])
        expect("run attributes at the end", text.getAttributeRun(2, False)[1:], [0, 2])
        # As GTK gives them: the font (Consolas 12, or what fontconfig draws
        # for it), its weight, and the colours in 16-bit channels.
        font = subprocess.run(["fc-match", "-f", "%{family[0]}", "Consolas"], capture_output=True,
                              text=True).stdout
        attributes = dict(pair.split(":", 1) for pair in text.getAttributeRun(0, False)[0])
        expect("the text's attributes", {name: attributes.get(name) for name in (
            "family-name", "size", "weight", "fg-color", "bg-color", "direction")}, {
            "family-name": font, "size": "12", "weight": "400", "fg-color": "0,0,0",
            "bg-color": "65535,65535,65535", "direction": "ltr"})

        # Characters, not UTF-16 units: "12𝟏𝟎" is four.
        subprocess.run(["xdotool", "key", "U1D7CF", "U1D7CE"], check=True)
        wait_for("1210", lambda: mil_entry.queryText().characterCount == 4)
        text = mil_entry.queryText()
        expect("mil entry text beyond the BMP", text.getText(0, -1), "12𝟏𝟎")
        expect("characters", text.characterCount, 4)
        expect("caret after 12𝟏𝟎", text.caretOffset, 4)
        expect("third character", text.getText(2, 3), "𝟏")
        expect("mil result of 12𝟏𝟎", wait_for("30.734", lambda: mil_result.name == "30.734 mm"), True)
        # The caret and the selection set in characters land where the keys
        # then show them: a key typed at the caret, Delete on the selection.
        for caret, typed in ((3, "12𝟏5𝟎"), (4, "12𝟏𝟎5")):
            expect(f"caret to {caret} of 12𝟏𝟎", (text.setCaretOffset(caret), text.caretOffset), (True, caret))
            subprocess.run(["xdotool", "key", "5"], check=True)
            expect(f"a key typed at the caret {caret}", wait_for(typed, lambda: text.getText(0, -1) == typed), True)
            subprocess.run(["xdotool", "key", "BackSpace"], check=True)
            wait_for("12𝟏𝟎", lambda: text.getText(0, -1) == "12𝟏𝟎")
        expect("selection 3 to 4 of 12𝟏𝟎", (text.addSelection(3, 4), text.getSelection(0)), (True, (3, 4)))
        subprocess.run(["xdotool", "key", "Delete"], check=True)
        expect("Delete on the selection", wait_for("12𝟏", lambda: text.getText(0, -1) == "12𝟏"), True)
        subprocess.run(["xdotool", "key", "U1D7CE"], check=True)
        wait_for("12𝟏𝟎", lambda: text.getText(0, -1) == "12𝟏𝟎")

        mark = len(heard)
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        expect("mm entry focused after Tab",
               wait_for("focus", lambda: states(mm_entry).contains(pyatspi.STATE_FOCUSED)), True)
        expect("mil entry no longer focused", states(mil_entry).contains(pyatspi.STATE_FOCUSED), False)
        pump(2 if RUNNER else 0.3)
        expect("focus moves heard", [(e[1], e[3]) for e in heard_since(
            mark, "object:state-changed:focused")], [("输入 mil：", 0), ("输入 mm：", 1)])

        subprocess.run(["xdotool", "type", "--delay", "30", "5"], check=True)
        wait_for("mm result", lambda: mm_result.name == "196.850394 mil")
        expect("mm result of 5", mm_result.name, "196.850394 mil")
        pump(2 if RUNNER else 0.3)

        mark = len(heard)
        action = clear.queryAction()
        expect("Clear's action", (action.nActions, action.getName(0)), (1, "click"))
        action.doAction(0)
        wait_for("cleared", lambda: mil_result.name == NO_RESULT)
        expect("mil entry after Clear", mil_entry.queryText().getText(0, -1), "")
        expect("mil result after Clear", mil_result.name, NO_RESULT)
        expect("mil result text after Clear", mil_result.queryText().getText(0, -1), DASH)
        expect("mm result after Clear", mm_result.name, NO_RESULT)
        pump(2 if RUNNER else 0.3)
        expect("Clear's text removal heard", [e[4] for e in heard_since(
            mark, "object:text-changed:delete", "输入 mil：")], ["12𝟏𝟎"])
        # Clear tells each card once: its entry's deletion, its result's
        # name, its entry's description.
        expect("Clear told, mil card", told(mark, "输入 mil：", 4), (0, 1, 1, 1))
        expect("Clear told, mm card", told(mark, "输入 mm：", 9), (0, 1, 1, 1))
        expect("mil entry description after Clear", mil_entry.description, "无结果")

        # What a client sends is checked: offsets out of range change
        # nothing (or clamp, as GTK's entries do), and never lose text.
        editable = mil_entry.queryEditableText()
        editable.setTextContents("12")
        wait_for("12", lambda: mil_entry.queryText().getText(0, -1) == "12")
        for what, call, text_after in (
                ("insertText(-1) appends", lambda: editable.insertText(-1, "5", 1), "125"),
                ("insertText past the end appends", lambda: editable.insertText(99, "6", 1), "1256"),
                ("deleteText from -1", lambda: editable.deleteText(-1, 2), "1256"),
                ("deleteText to -1", lambda: editable.deleteText(0, -1), "1256"),
                ("deleteText reversed", lambda: editable.deleteText(3, 1), "1256"),
                ("deleteText past the end", lambda: editable.deleteText(2, 99), "12")):
            call()
            pump(0.1)
            expect(what, mil_entry.queryText().getText(0, -1), text_after)
        text = mil_entry.queryText()
        expect("getText(0, 99)", text.getText(0, 99), "12")
        expect("getText(1, -1)", text.getText(1, -1), "2")
        expect("caret to -1", text.setCaretOffset(-1), False)
        expect("caret past the end", text.setCaretOffset(3), False)
        expect("caret to 1", (text.setCaretOffset(1), text.caretOffset), (True, 1))
        expect("no selection", text.getNSelections(), 0)
        expect("selection added", (text.addSelection(0, 2), text.getNSelections(), text.getSelection(0)),
               (True, 1, (0, 2)))
        expect("a second selection", text.addSelection(0, 1), False)
        expect("selection set", (text.setSelection(0, 1, 2), text.getSelection(0)), (True, (1, 2)))
        expect("selection past the end", (text.setSelection(0, 1, 9), text.getSelection(0)), (False, (1, 2)))
        expect("selection -1", text.setSelection(0, -1, 1), False)
        expect("selection 1 of one", text.setSelection(1, 0, 1), False)
        expect("selection removed", (text.removeSelection(0), text.getNSelections()), (True, 0))
        expect("no selection to remove", text.removeSelection(0), False)
        expect("grabFocus on a label", frame[12].queryComponent().grabFocus(), False)
        expect("grabFocus on the mm entry", (mm_entry.queryComponent().grabFocus(), wait_for(
            "focus", lambda: states(mm_entry).contains(pyatspi.STATE_FOCUSED))), (True, True))
        # atk-bridge answers before it acts: what counts is that no Clear ran.
        action.doAction(1)
        pump(0.5)
        expect("a second action does nothing", mil_entry.queryText().getText(0, -1), "12")

        # Closed as a window manager closes it: the bridge goes before Tcl.
        window = subprocess.run(["xdotool", "search", "--class", "^Milmm$"], check=True,
                                capture_output=True, text=True).stdout.split()[0]
        subprocess.run([XWIN, "close", window], check=True)
        expect("exit status", milmm.wait(60), 0)
        if not RUNNER:
            errors.seek(0)
            expect("milmm's stderr", unexpected_stderr(errors.read()), "")
    finally:
        if milmm.poll() is None:
            milmm.terminate()
            milmm.wait()
    print("PASS" if not failures else f"FAILED: {len(failures)}: {', '.join(failures)}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
