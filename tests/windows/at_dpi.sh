#!/usr/bin/env bash
# Runs COMMAND with Wine's display at DPI dots per inch (144 is 150 %):
# LogPixels in the Wine prefix's HKCU\Control Panel\Desktop, which Wine
# reads as each program starts. Afterwards the value is deleted again, so
# that the prefix is back at its 96 DPI for the tests that expect 100 %.
#
# Usage: at_dpi.sh DPI COMMAND...   (WINEPREFIX set)
set -euo pipefail
dpi=$1; shift
key='HKCU\Control Panel\Desktop'
reset() { wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true; }
trap reset EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$@"
