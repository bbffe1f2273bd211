#!/usr/bin/env python3
"""The window at each display scale, each case on an X server of its own:
a server resolution (Xvfb -dpi), or a 96-DPI server whose resource
database sets Xft.dpi, as GNOME, KDE and Xfce do for scaling. Each case
runs scaled_layout_test with the scale factor that display must give.

Usage: display_scale_test.py PATH_TO_SCALED_LAYOUT_TEST PATH_TO_XWIN
"""
import os
import subprocess
import sys

# name, Xvfb's -dpi, Xft.dpi merged into the resource database (or None),
# the screen, the scale factor: DPI / 96 to the nearest quarter, never below
# 1, lowered by quarters until 520 x 330 at it fits the screen; an Xft.dpi
# that is not a sane resolution is left for the server's. Where the screen
# (or the window manager's work area, given after it) allowed less than the
# resolution asks, the fonts shrink too: the label's and result's pixels. (Xft.dpi 1e9 is
# in scale_test only: Xft itself then finds no usable font, for wish too.)
BIG = "1280x1024"
CASES = [
    ("96 DPI", 96, None, BIG, "1"),
    ("120 DPI", 120, None, BIG, "1.25"),
    ("144 DPI", 144, None, BIG, "1.5"),
    ("192 DPI", 192, None, BIG, "2"),
    ("Xft.dpi 144 on a 96-DPI server", 96, 144, BIG, "1.5"),
    ("Xft.dpi 192 on a 96-DPI server", 96, 192, BIG, "2"),
    # 11 and 13 points of a 96-DPI display are 14.67 and 17.33 pixels.
    ("192 DPI on an 800x600 screen", 192, None, "800x600", "1.5 22 26"),
    ("192 DPI, a work area of 1024x740", 192, None, BIG + " 1024x740", "1.75 26 30"),
    ("Xft.dpi 0x90 (144) on a 96-DPI server", 96, "0x90", BIG, "1.5"),
    ("Xft.dpi abc on a 120-DPI server", 120, "abc", BIG, "1.25"),
]


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WITH_X = os.path.join(ROOT, "scripts", "with-x")
# On the case's own server: Xft.dpi merged into its resource database where
# the case has one ($1), then the layout test ($2) at the factor ($3).
CASE_SCRIPT = ('if [ -n "$1" ]; then echo "Xft.dpi: $1" | xrdb -nocpp -merge || exit 1; fi; '
               'if [ -n "$4" ]; then "$5" workarea $4 || exit 1; fi; exec "$2" $3')


def run_case(test, xwin, dpi, xft_dpi, screen, factor):
    """Runs the layout test on an X server of its own (scripts/with-x); gives
    its exit status and output."""
    # -noreset: the resource database outlives xrdb, the last client until then.
    size, _, work_area = screen.partition(" ")
    server = f"-screen 0 {size}x24 -dpi {dpi} -noreset"
    run = subprocess.run([WITH_X, "-s", server, "sh", "-c", CASE_SCRIPT, "case",
                          "" if xft_dpi is None else str(xft_dpi), test, factor, work_area, xwin],
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


def main():
    test, xwin = (os.path.abspath(arg) for arg in sys.argv[1:3])
    failed = []
    for name, dpi, xft_dpi, screen, factor in CASES:
        status, output = run_case(test, xwin, dpi, xft_dpi, screen, factor)
        size = next((line for line in output.splitlines() if line.startswith("window ")), "")
        print(f"{'ok' if status == 0 else 'FAIL'}: {name}: {size}")
        if status != 0:
            print(output)
            failed.append(name)
    if failed:
        print(f"{len(failed)} of {len(CASES)} cases failed: {', '.join(failed)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
