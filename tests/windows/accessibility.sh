#!/usr/bin/env bash
# A screen reader's view of the Windows package, under Wine on the X server
# in $DISPLAY: starts milmm.exe from the unzipped package and runs
# accessibility_client.exe beside it, which reads the window through MSAA
# and UI Automation and listens to its WinEvents; this script clicks and
# types for it when it asks, closes the window when it says so, and checks
# that milmm.exe then ends with status 0 although the client still held its
# objects.
#
# Usage: accessibility.sh ZIP CLIENT_EXE   (WINEPREFIX set, wineboot done)
set -euo pipefail
zip=$(realpath "$1")
client=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
title='mil / mm 单位转换工具'
unset TCL_LIBRARY TK_LIBRARY TCLLIBPATH WINEPATH
source "$(dirname "$0")/checks.sh"

unzip -q "$zip" -d "$work/app"
app=$(echo "$work"/app/milmm-*-win64)
(
  cd "$app"
  status=0
  wine milmm.exe >"$work/milmm.out" 2>&1 || status=$?
  echo "$status" >"$work/milmm.status"
) &
wait_for "the milmm window" has_window "$title"
milmm_ended() { [[ -f $work/milmm.status ]]; }

client_status=0 closed=0
mkfifo "$work/client.out"
wine "$client" >"$work/client.out" 2>&1 &
client_pid=$!
while IFS= read -r line; do
  line=${line%$'\r'}
  case $line in
    "click "*)
      read -r _ x y <<<"$line"
      xdotool mousemove "$x" "$y" click 1 </dev/null
      ;;
    "type "*) xdotool type --delay 50 "${line#type }" </dev/null ;;
    "key "*) xdotool key "${line#key }" </dev/null ;;
    close)
      closed=1
      wine taskkill /im milmm.exe </dev/null >/dev/null 2>&1
      ;;
    *) echo "$line" ;;
  esac
done <"$work/client.out"
wait "$client_pid" || client_status=$?
# A client that gave up early never asked: close the window for it.
((closed)) || wine taskkill /im milmm.exe </dev/null >/dev/null 2>&1 || true

if ! wait_for "milmm.exe to exit" milmm_ended; then
  fail "milmm.exe did not end when its window was closed"
  wine taskkill /f /im milmm.exe >/dev/null 2>&1 || true
elif [[ $(<"$work/milmm.status") == 0 ]]; then
  pass "milmm.exe ends with status 0 while a client holds its objects"
else
  fail "milmm.exe exited with status $(<"$work/milmm.status"): $(<"$work/milmm.out")"
fi
((client_status == 0)) || fail "the client exited with status $client_status"
echo "accessibility: $passed passed, $failed failed (besides the client's)"
((failed == 0))
