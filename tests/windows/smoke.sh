#!/usr/bin/env bash
# End to end on the Windows package, under Wine on the X server in $DISPLAY:
# unzips it into an empty folder, starts milmm.exe there with no other Tcl/Tk
# to be found, types into both entries, clicks Clear and closes the window.
# After each step the window's pixels must equal those of the same window
# shown by reference.exe (the App itself, given the same text and checked to
# show the right results), with the entries masked out where the keyboard
# focus and the blinking cursor may differ. Last, a package with a script
# missing must report Tk's error in a message box and exit with status 1.
#
# Usage: smoke.sh ZIP REFERENCE_EXE KEEP_DIR   (WINEPREFIX set, wineboot done)
# On failure the pictures are kept in KEEP_DIR.
set -euo pipefail
zip=$(realpath "$1")
reference_exe=$(realpath "$2")
keep=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
title='mil / mm 单位转换工具'
# Nothing from the build or the machine may stand in for the package.
unset TCL_LIBRARY TK_LIBRARY TCLLIBPATH WINEPATH
source "$(dirname "$0")/checks.sh"

# start NAME DIR EXE ARGS...: runs EXE in DIR in the background; its output
# goes to $work/NAME.out and its exit status to $work/NAME.status.
start() {
  local name=$1 dir=$2 exe=$3; shift 3
  rm -f "$work/$name.status"
  (
    cd "$dir"
    status=0
    wine "$exe" "$@" >"$work/$name.out" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
  ) &
}
exited() { [[ -f $work/$1.status ]]; }

# close NAME EXE: closes the program's window as the window manager would
# and waits for it to end.
close() {
  wine taskkill /im "$2" >/dev/null 2>&1
  wait_for "$1 to exit" exited "$1"
}

# Masks: "-draw rectangle" arguments for the named rectangles of geometry.txt.
masks() {
  local name
  for name in "$@"; do
    read -r _ x y w h < <(grep "^$name " "$work/geometry.txt")
    printf -- '-draw\nrectangle %d,%d %d,%d\n' "$x" "$y" $((x + w - 1)) $((y + h - 1))
  done
}

# masked IN OUT MASKS...: picture IN with the named rectangles black.
masked() {
  local in=$1 out=$2; shift 2
  local args
  mapfile -t args < <(masks "$@")
  convert "$in" -fill black "${args[@]}" "$out"
}
shot() { import -window "$window" "$1"; }
# The window's icon, as Wine hands it to X: ARGB pixels.
icon() { xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON; }
same() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]; }
# shows NAME MASKS...: the window looks like the reference NAME, but for the
# masked rectangles; the shot is kept as $work/milmm-NAME.png.
shows() {
  local name=$1; shift
  shot "$work/milmm-$name.png" &&
    masked "$work/milmm-$name.png" "$work/now.png" "$@" &&
    masked "$work/$name.png" "$work/then.png" "$@" &&
    same "$work/now.png" "$work/then.png"
}

# changed NAME: the named rectangle no longer looks as it did at start (an
# entry that took the focus shows its frame and cursor).
changed() {
  read -r _ x y w h < <(grep "^$1 " "$work/geometry.txt")
  shot "$work/focus.png"
  convert "$work/focus.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/a.png"
  convert "$work/start.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/b.png"
  ! same "$work/a.png" "$work/b.png"
}

# alike A B: the rectangles named A and B look the same now (two entries,
# both empty and unfocused).
alike() {
  local x y w h
  shot "$work/alike.png"
  read -r _ x y w h < <(grep "^$1 " "$work/geometry.txt")
  convert "$work/alike.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/a.png"
  read -r _ x y w h < <(grep "^$2 " "$work/geometry.txt")
  convert "$work/alike.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/b.png"
  same "$work/a.png" "$work/b.png"
}

# click NAME: a click in the middle of the named rectangle; the pointer then
# rests in a corner of the window, away from anything that lights up under it.
click() {
  read -r _ x y w h < <(grep "^$1 " "$work/geometry.txt")
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
  xdotool mousemove --window "$window" 2 2
}

unzip -q "$zip" -d "$work/app"
app=$(echo "$work"/app/milmm-*-win64)
cp -r "$app" "$work/ref"
cp "$reference_exe" "$work/ref/reference.exe"

# --- References: the window as it starts, and after the input below -------
mil_text=25.4 mil_result=0.64516   # 25.4 mil = 0.64516 mm
mm_text=1 mm_result=39.370079      # 1 mm = 39.3700787... mil
steady() {  # FILE: a new shot equals FILE; else FILE becomes the new shot
  shot "$work/again.png"
  same "$work/again.png" "$1" || { mv "$work/again.png" "$1"; return 1; }
}
reference() {  # NAME ARGS...: $work/NAME.png, the whole window
  start "$1" "$work/ref" reference.exe "${@:2}"
  wait_for "reference.exe to be ready" grep -q '^ready' "$work/$1.out" ||
    { cat "$work/$1.out" >&2; exit 1; }
  tr -d '\r' <"$work/$1.out" | grep -v '^ready' >"$work/geometry.txt"
  window=$(window_of "$title")
  icon >"$work/$1.icon"
  xdotool mousemove --window "$window" 2 2
  # Drawn once two shots in a row agree.
  shot "$work/$1.png"
  wait_for "reference.exe to be drawn" steady "$work/$1.png"
  close "$1" reference.exe
}
reference start
reference typed "$mil_text" "$mm_text" "$mil_result" "$mm_result"

# --- milmm.exe from the unzipped folder ------------------------------------
start milmm "$app" milmm.exe
wait_for "the milmm window" has_window "$title"
window=$(window_of "$title")
xdotool mousemove --window "$window" 2 2
# The window starts in the mil entry, whose insert cursor blinks: the rest
# must look as the reference does, and the first keys go there.
if wait_for "the window as it starts" shows start mil_entry; then
  pass "the window as it starts"
else
  fail "the window as it starts differs from the reference"
fi
# reference.exe has no icon resource; milmm.exe's is for Explorer and the
# Start menu, while its window keeps Tk's own, which tk86.dll holds.
if grep -Eq '= [0-9]+, [0-9]+, ' "$work/start.icon" && icon | cmp -s - "$work/start.icon"; then
  pass "the window has Tk's own icon"
else
  fail "the window's icon is not Tk's own: $(icon | head -c 80)"
fi

# Keys go where the focus is: the mil entry has it from the start (its
# focus border and cursor drawn), and the mm entry must have taken it from
# a click.
wait_for "the focus in the mil entry" changed mil_entry || fail "milmm did not start with the focus in the mil entry"
xdotool type --delay 20 "$mil_text"
click mm_entry
wait_for "the focus in the mm entry" changed mm_entry || fail "a click gave the mm entry no focus"
xdotool type --delay 20 "$mm_text"
if wait_for "the results" shows typed mil_entry mm_entry; then
  pass "typed $mil_text mil and $mm_text mm: $mil_result mm and $mm_result mil"
else
  fail "after typing $mil_text mil and $mm_text mm the window differs from the reference"
fi

# The click gives the button the keyboard focus, so the window must look
# as it did at start but for the mil entry, which had the focus then, and
# the two entries alike: empty and unfocused.
click clear
if wait_for "the cleared window" shows start clear mil_entry && alike mil_entry mm_entry; then
  pass "Clear empties both entries and both results"
else
  fail "after Clear the window differs from the one at start"
fi

if ! close milmm milmm.exe; then
  fail "milmm.exe did not end when its window was closed"
elif [[ $(<"$work/milmm.status") == 0 ]]; then
  pass "closing the window ends milmm.exe with status 0"
else
  fail "milmm.exe exited with status $(<"$work/milmm.status")"
fi

# --- A start-up failure shows Tk's error in a message box ----------------
cp -r "$app" "$work/broken"
rm "$work/broken/lib/tk8.6/tk.tcl"
start broken "$work/broken" milmm.exe
dismiss_box() {  # closes the message box, as its title bar's X would; true once it ended
  wine taskkill /im milmm.exe >/dev/null 2>&1
  exited broken
}
if wait_for "the message box" has_window milmm; then
  has_window "$title" && fail "the main window opened although tk.tcl is missing"
  if ! wait_for "milmm.exe to exit" dismiss_box; then
    fail "milmm.exe did not end when its message box was dismissed"
  elif [[ $(<"$work/broken.status") == 1 ]] && grep -q "usable tk.tcl" "$work/broken.out"; then
    # Wine hands stderr on, so the message is seen here too.
    pass "a missing tk.tcl is reported in a message box, status 1"
  else
    fail "broken package: status $(<"$work/broken.status") (expected 1), output: $(<"$work/broken.out")"
  fi
else
  fail "no message box for a missing tk.tcl"
  wine taskkill /f /im milmm.exe >/dev/null 2>&1 || true
fi

echo "smoke: $passed passed, $failed failed"
if ((failed)); then
  mkdir -p "$keep"
  cp "$work"/*.png "$work"/*.out "$keep/" 2>/dev/null || true
  echo "pictures and output kept in $keep" >&2
  exit 1
fi
