# Sourced by scripts/test and scripts/ensure-packages.
#
# lines SECONDS ON_LINE ON_SILENCE: reads standard input line by line and
# calls ON_LINE with each line, and ON_SILENCE after each SECONDS without
# one, until the input ends. A line cut by the time-out goes on and is
# passed whole; a last line without a newline is passed too. The callbacks
# see the caller's local variables.
lines() {
  local seconds=$1 on_line=$2 on_silence=$3 line part='' status
  while true; do
    if IFS= read -r -t "$seconds" line; then
      "$on_line" "$part$line"
      part=
    else
      status=$?
      part+=$line
      if ((status <= 128)); then  # the end of the input
        [[ -z $part ]] || "$on_line" "$part"
        return 0
      fi
      "$on_silence"
    fi
  done
}
