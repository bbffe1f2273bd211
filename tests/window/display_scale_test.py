#!/usr/bin/env python3
"""The window at each display scale, each case on an X server of its own:
a server resolution (Xvfb -dpi), or a 96-DPI server whose resource
database sets Xft.dpi, as GNOME, KDE and Xfce do for scaling. Each case
runs scaled_layout_test with the scale factor that display must give.

Usage: display_scale_test.py PATH_TO_SCALED_LAYOUT_TEST
"""
import os
import subprocess
import sys

# name, Xvfb's -dpi, Xft.dpi merged into the resource database (or None),
# the scale factor: DPI / 96 to the nearest quarter, never below 1.
CASES = [
    ("96 DPI", 96, None, "1"),
    ("120 DPI", 120, None, "1.25"),
    ("144 DPI", 144, None, "1.5"),
    ("192 DPI", 192, None, "2"),
    ("Xft.dpi 144 on a 96-DPI server", 96, 144, "1.5"),
    ("Xft.dpi 192 on a 96-DPI server", 96, 192, "2"),
]


def run_case(test, dpi, xft_dpi, factor):
    """Runs the layout test on a new Xvfb; gives its exit status and output."""
    # -displayfd: the server picks a free display itself and says which.
    read_end, write_end = os.pipe()
    # -noreset: the resource database outlives xrdb, the last client until then.
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
         "-dpi", str(dpi), "-noreset", "-nolisten", "tcp"],
        pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            return 1, "Xvfb did not start"
        env = dict(os.environ, DISPLAY=":" + number)
        if xft_dpi is not None:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {xft_dpi}\n",
                           text=True, env=env, check=True)
        run = subprocess.run([test, factor], env=env, capture_output=True, text=True,
                             timeout=60)
        return run.returncode, run.stdout + run.stderr
    finally:
        server.terminate()
        server.wait()


def main():
    test = os.path.abspath(sys.argv[1])
    failed = []
    for name, dpi, xft_dpi, factor in CASES:
        status, output = run_case(test, dpi, xft_dpi, factor)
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
