#!/usr/bin/env bash
# The Windows installer end to end, under Wine on the X server in $DISPLAY, in
# a Wine prefix of its own, as one user's story, checked at each step: the
# installer's window speaks Chinese; a silent install into the default folder
# puts the files, the Start-menu shortcut and the uninstall entry (what
# Settings -> Apps shows) in place; a second one into a folder whose path
# holds a space and Chinese characters replaces it, and its shortcut starts
# the installed milmm.exe, which shows its window; the entry's uninstall
# string, run silently, removes the files, the shortcut and the entry, and
# leaves a file of the user's where it was. While milmm runs, neither the
# installer nor the uninstaller changes anything: each asks to close it
# (重试/取消), and silently ends with status 2; a reinstall keeps the desktop
# shortcut the user had chosen.
#
# Usage: installer.sh SETUP_EXE ZIP PREFIX_DIR   (PREFIX_DIR is made anew,
# and removed again when every check passes)
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
svg=$(realpath "$(dirname "$0")/../../packaging/windows/milmm.svg")
work=$(mktemp -d)
export WINEPREFIX=$(realpath -m "$3") WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko dialogs, and no menu entries for Linux desktops in $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver --kill >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
title='mil / mm 单位转换工具'
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\milmm'
unset TCL_LIBRARY TK_LIBRARY TCLLIBPATH WINEPATH
source "$(dirname "$0")/checks.sh"
check() {  # WHAT COMMAND...: passes or fails WHAT by COMMAND's status
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# A shortcut keeps its target in the ANSI code page too, which under an
# English locale has no Chinese: Wine runs as on a Chinese Windows.
mkdir "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8"
export LOCPATH=$work/locale
export LC_ALL=zh_CN.UTF-8 2>/dev/null  # bash itself cannot see LOCPATH: a warning only

rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
# A new prefix's Desktop, Documents... lead to the real home: empty folders
# instead, so that nothing lands there and a desktop shortcut would show.
profile=$(winepath -u 'C:\users' | sed 's:/$::')/$(wine cmd /c echo '%USERNAME%' | tr -d '\r')
find "$profile" -maxdepth 1 -type l | while read -r link; do rm "$link" && mkdir "$link"; done
programs=$(winepath -u "$(wine cmd /c echo '%APPDATA%' | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
shortcut=$programs/'mil ∕ mm 单位转换工具.lnk'

unix() { winepath -u "$1" | sed 's:/$::'; }
default_dir=$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')'\Programs\milmm'
chosen='C:\用户 文件\新 程序\milmm'
mkdir -p "$(unix 'C:\下载')"
cp "$setup" "$(unix 'C:\下载')/milmm-setup.exe"
# run_setup [/D=DIR]: a silent install. /D= must come last and unquoted; cmd
# waits for the installer to end. Says how it ended if not well.
run_setup() {
  local status=0
  wine cmd /c "C:\\下载\\milmm-setup.exe /S $*" >/dev/null 2>&1 || status=$?
  ((status == 0)) || echo "installer.sh: milmm-setup.exe /S $* ended with status $status" >&2
  return "$status"
}

unzip -q "$zip" -d "$work/zip"
package=$(echo "$work"/zip/milmm-*-win64)
version=${package##*/milmm-}; version=${version%-win64}

# installed DIR: DIR holds the package's files, unchanged, and the uninstaller.
installed() {
  local dir; dir=$(unix "$1")
  diff -r -x uninstall.exe "$package" "$dir" && [[ -f $dir/uninstall.exe ]]
}
# The one shortcut anywhere in the profile is the Start menu's.
shortcuts() { find "$profile" -name '*.lnk' | sort; }
# The uninstall entry as `reg export` writes it (UTF-16), in UTF-8.
entry() {
  rm -f "$work/entry.reg"
  wine reg export "$key" 'C:\entry.reg' >/dev/null 2>&1 &&
    mv "$(unix 'C:\entry.reg')" "$work/entry.reg" &&
    iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r' | grep '^"'
}
# What the entry must hold for an installation in DIR: EstimatedSize counts
# each file in KiB, rounded up, as the installer does.
expected_entry() {  # DIR [DESKTOP_SHORTCUT]
  local kib esc=${1//\\/\\\\}
  kib=$(find "$package" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
  cat <<REG
"DesktopShortcut"=dword:0000000${2:-0}
"DisplayIcon"="$esc\\\\milmm.exe"
"DisplayName"="$title"
"DisplayVersion"="$version"
"EstimatedSize"=dword:$(printf %08x "$kib")
"InstallLocation"="$esc"
"NoModify"=dword:00000001
"NoRepair"=dword:00000001
"Publisher"="milmm换算站 example.com"
"QuietUninstallString"="\\"$esc\\\\uninstall.exe\\" /S"
"UninstallString"="\\"$esc\\\\uninstall.exe\\""
REG
}
entry_for() { diff <(expected_entry "$@") <(entry); }

# The program behind the window: Wine names a process by its Windows path.
program_of_window() {
  local pid
  pid=$(xprop -id "$(window_of "$title")" _NET_WM_PID | sed 's/.* = //')
  tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1
}
gone() { [[ ! -e $(unix "$1") ]]; }
# The 32-pixel image of the installed exe's icon is the SVG's, drawn at 32.
icon_is_ours() {
  wrestool -x -t 14 "$(unix "$default_dir")/milmm.exe" >"$work/exe.ico" &&
    icotool -x -w 32 -o "$work/exe-32.png" "$work/exe.ico" &&
    rsvg-convert -w 32 -h 32 -o "$work/svg-32.png" "$svg" &&
    [[ $(compare -metric AE "$work/exe-32.png" "$work/svg-32.png" null: 2>&1) == 0 ]]
}

# --- The installer's own window, in Chinese ("安装": Setup) -----------------
wine 'C:\下载\milmm-setup.exe' >/dev/null 2>&1 &
if wait_for "the installer's window" eval 'xdotool search --name "^$title 安装" >/dev/null'; then
  pass "the installer's window is titled \"$title 安装\""
else
  fail "no installer window titled \"$title 安装\""
fi
wine taskkill /f /im milmm-setup.exe >/dev/null 2>&1 || true
wait

# --- Install into the default folder ----------------------------------------
# Once more if the first ends badly: right after the killed installer, Wine
# failed it once on a loaded machine (its status is printed).
run_setup || run_setup || fail "the silent install ended badly twice"
check "a silent install puts the package and an uninstaller into $default_dir" installed "$default_dir"
check "the installed milmm.exe carries milmm.svg as its icon" icon_is_ours
check "one shortcut, in the Start menu, and none on the desktop" \
  [ "$(shortcuts)" == "$shortcut" ]
check "the uninstall entry names $default_dir" entry_for "$default_dir"

# --- Installing again, into a folder of the user's, replaces it ------------
echo 'the user’s own' >"$(unix "$default_dir")/笔记.txt"
run_setup "/D=$chosen"
check "a second install puts the package into $chosen" installed "$chosen"
check "and removes the first, but for the user's file" \
  [ "$(cd "$(unix "$default_dir")" && find . | sort | tr '\n' ' ')" == ". ./笔记.txt " ]
check "one Start-menu shortcut still" [ "$(shortcuts)" == "$shortcut" ]
check "the uninstall entry names $chosen" entry_for "$chosen"

# Opened as the Start menu opens it.
wine start "$(winepath -w "$shortcut" | tr -d '\r')" >/dev/null 2>&1
if wait_for "the milmm window" has_window "$title"; then
  check "the shortcut starts $chosen\\milmm.exe, which shows its window" \
    [ "$(program_of_window)" == "$chosen\\milmm.exe" ]
  wine taskkill /im milmm.exe >/dev/null 2>&1
  wait_for "milmm to end" eval '! has_window "$title"' || fail "milmm.exe did not end"
else
  fail "the shortcut opened no milmm window"
fi

# --- While milmm runs, nothing changes -------------------------------------
# What an (un)installer could change: every file under DIR with its hash and
# its time of change (a file written again with the same bytes is a change
# too), the shortcuts anywhere in the profile, and the uninstall entry.
state() {
  (cd "$(unix "$1")" && find . -type f -exec sha256sum {} + | sort -k 2 &&
     find . -type f -printf '%p %T@\n' | sort)
  shortcuts
  entry
}
unchanged() { diff "$work/before" <(state "$chosen"); }
# The message box of the (un)installer whose window title is TITLE: with
# no page open yet, the only window of that title. Taken when it shows:
# xdotool's search can miss it while another program's windows go.
box_of() { window_of "$1"; }
# press KEY WINDOW: focuses WINDOW and sends it KEY (Return: 重试, the
# default button; Escape: 取消).
press() {
  xdotool mousemove --window "$2" 5 5 click 1 >/dev/null 2>&1 || true
  xdotool windowfocus "$2" >/dev/null 2>&1 || true
  sleep 0.3
  xdotool key "$1"
}

wine "$(winepath -w "$(unix "$chosen")/milmm.exe" | tr -d '\r')" >/dev/null 2>&1 &
milmm_pid=$!
if wait_for "milmm to start" has_window "$title"; then
  state "$chosen" >"$work/before"

  status=0; run_setup "/D=$chosen" || status=$?
  check "a silent install while milmm runs ends with status 2 ($status)" [ "$status" == 2 ]
  check "and changes nothing" unchanged

  # Its status shows only when it runs in place (_?=, last and unquoted);
  # cmd cannot take a program path with blanks unquoted, so the uninstaller
  # runs from a copy, for the installation in $chosen all the same.
  cp "$(unix "$chosen")/uninstall.exe" "$(unix 'C:\下载')/uninstall.exe"
  status=0
  wine cmd /c "C:\\下载\\uninstall.exe /S _?=$chosen" >/dev/null 2>&1 || status=$?
  check "a silent uninstall while milmm runs ends with status 2 ($status)" [ "$status" == 2 ]
  check "and changes nothing" unchanged

  # The entry's UninstallString, as Settings -> Apps runs it.
  uninstall=$(entry | sed -n 's/^"UninstallString"="\(.*\)"$/\1/p' | sed 's/\\\(.\)/\1/g') || true
  uninstall=${uninstall#\"} uninstall=${uninstall%\"}
  wine "$uninstall" >/dev/null 2>&1 &
  uninstall_pid=$!
  if wait_for "the uninstaller's message box" has_window "$title 卸载"; then
    box=$(box_of "$title 卸载")
    pass "uninstalling while milmm runs asks to close it first"
    check "while it asks, nothing has changed" unchanged
    press Escape "$box" || fail "could not press 取消"
    wait_for "the uninstaller to end" eval '! has_window "$title 卸载"' &&
      pass "取消 ends the uninstaller" || fail "the uninstaller is still there after 取消"
    check "and nothing has changed, the entry kept" unchanged
  else
    fail "no message box of the uninstaller while milmm runs"
  fi
  wait "$uninstall_pid" 2>/dev/null || true

  wine 'C:\下载\milmm-setup.exe' >/dev/null 2>&1 &
  setup_pid=$!
  if wait_for "the installer's message box" has_window "$title 安装"; then
    box=$(box_of "$title 安装")
    pass "installing while milmm runs asks to close it first"
    check "while it asks, nothing has changed" unchanged
    wine taskkill /im milmm.exe >/dev/null 2>&1 || true
    wait_for "milmm to end" eval '! has_window "$title"' || fail "milmm.exe did not end"
    press Return "$box" || fail "could not press 重试"
    # Then the pages, each taken with its default button: the folder (the
    # one installed), the components, and the finish page, which starts milmm.
    for _ in $(seq 40); do
      kill -0 "$setup_pid" 2>/dev/null || break
      # A page's window title ends in a blank, the box's does not.
      w=$(xdotool search --name "^$title 安装 " 2>/dev/null | tail -n 1) || true
      [[ -z $w ]] || press Return "$w" || true
      sleep 1
    done
    wait "$setup_pid" 2>/dev/null || true
    check "after milmm is closed and 重试, the install completes" installed "$chosen"
    check "with its entry" entry_for "$chosen"
    wine taskkill /im milmm.exe >/dev/null 2>&1 || true  # started by the finish page
    wait_for "milmm to end" eval '! has_window "$title"' || true
  else
    fail "no message box of the installer while milmm runs"
    wine taskkill /f /im milmm-setup.exe >/dev/null 2>&1 || true
  fi
  wine taskkill /im milmm.exe >/dev/null 2>&1 || true
  wait "$setup_pid" "$milmm_pid" 2>/dev/null || true
else
  fail "$chosen\\milmm.exe shows no window"
fi

# --- A reinstall keeps the desktop shortcut ---------------------------------
# As an install where the user ticked it leaves the entry; the next silent
# install must make the shortcut and record the choice again for the one after.
desktop_shortcut=$(winepath -u "$(wine cmd /c echo '%USERPROFILE%' | tr -d '\r')\\Desktop")/'mil ∕ mm 单位转换工具.lnk'
wine reg add "$key" /v DesktopShortcut /t REG_DWORD /d 1 /f >/dev/null 2>&1
run_setup "/D=$chosen"
run_setup "/D=$chosen"
check "two reinstalls later, the desktop shortcut chosen is there" [ -f "$desktop_shortcut" ]
check "and the entry still records it" entry_for "$chosen" 1

# --- Uninstall, by the entry's QuietUninstallString -------------------------
# "PROGRAM" ARGS, run as Windows runs it; the uninstaller copies itself to
# %TEMP% and returns at once.
quiet=$(entry | sed -n 's/^"QuietUninstallString"="\(.*\)"$/\1/p' | sed 's/\\\(.\)/\1/g')
program=${quiet#\"} program=${program%%\"*}
read -ra args <<<"${quiet#\"*\" }"
wine "$program" "${args[@]}" >/dev/null 2>&1 || fail "$quiet failed"
if wait_for "the uninstaller" gone "$chosen"; then
  pass "a silent uninstall removes $chosen"
else
  fail "$chosen is still there: $(cd "$(unix "$chosen")" && find . | tr '\n' ' ')"
fi
wait_for "the uninstall entry to go" eval '! wine reg query "$key" >/dev/null 2>&1' &&
  pass "and the uninstall entry" || fail "the uninstall entry is still there: $(entry)"
check "and the shortcut" [ -z "$(shortcuts)" ]
check "the user's file stays" [ -f "$(unix "$default_dir")/笔记.txt" ]

echo "installer: $passed passed, $failed failed"
((failed == 0)) || exit 1
# A passing run leaves no second Wine prefix (about 700 MB) behind; a
# failing one keeps it to look into.
wineserver --kill >/dev/null 2>&1 || true
wineserver --wait >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
