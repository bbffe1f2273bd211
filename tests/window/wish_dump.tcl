# Builds the converter window with plain wish (bench/window.tcl), then
# prints tk_dump and exits.   wish8.6 -encoding utf-8 wish_dump.tcl WINDOW_TCL
source -encoding utf-8 [lindex $argv 0]
source [file join [file dirname [info script]] tk_dump.tcl]
update
fconfigure stdout -encoding utf-8
puts [tk_dump]
exit
