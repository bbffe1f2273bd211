# What the Windows end-to-end tests (smoke.sh, installer.sh) share: counted
# checks, waiting, and finding a window by its title. Sourced, not run.
passed=0 failed=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }

# wait_for WHAT COMMAND...: runs COMMAND until it succeeds; gives up after
# 30 s (a hang, not a measurement).
wait_for() {
  local what=$1; shift
  for _ in $(seq 150); do "$@" && return 0; sleep 0.2; done
  echo "gave up waiting for $what" >&2
  return 1
}

# window_of TITLE: the X window of that title, if there is one.
window_of() { xdotool search --name "^$1\$" 2>/dev/null | tail -n 1; }
has_window() { [[ -n $(window_of "$1") ]]; }
