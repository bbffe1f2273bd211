#!/usr/bin/env python3
"""milmm.exe declares itself system DPI-aware in its manifest, so that
Windows hands it the real system DPI and does not stretch its window.
Wine treats every program as DPI-aware whatever its manifest says, so no
run under Wine can show this: the manifest is read out of the exe itself.

Usage: manifest_test.py PATH_TO_MILMM_EXE
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

SETTINGS = {
    # element: (namespace, value)
    "dpiAware": ("http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true"),
    "dpiAwareness": ("http://schemas.microsoft.com/SMI/2016/WindowsSettings", "system"),
}
# Windows' GDI scaling of DPI-unaware programs: no longer for milmm.
GDI_SCALING = "{http://schemas.microsoft.com/SMI/2017/WindowsSettings}gdiScaling"


def main():
    # The manifest is resource type 24, name 1.
    manifest = subprocess.run(["wrestool", "-x", "--raw", "-t", "24", "-n", "1", sys.argv[1]],
                              capture_output=True, check=True).stdout
    if not manifest:
        print("FAIL: milmm.exe has no manifest")
        return 1
    root = ET.fromstring(manifest)
    failures = []
    for name, (namespace, expected) in SETTINGS.items():
        found = [e.text.strip() for e in root.iter(f"{{{namespace}}}{name}")]
        if found != [expected]:
            failures.append(f"{name}: {found}, expected ['{expected}']")
        else:
            print(f"ok: {name} is {expected}")
    if list(root.iter(GDI_SCALING)):
        failures.append("gdiScaling is declared")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
