# Run by scripts/screenshot: tclsh screenshot.tcl MILMM XWIN PNG
lassign $argv milmm xwin png
source [file join [file dirname [info script]] .. tests window drive.tcl]

drive::start $milmm $xwin
drive::click .card1.entry
drive::type 1000
drive::click .card2.entry
drive::type 25.4
drive::text_when .card2.result 1000
# Park the pointer outside the window, so that nothing shows as hovered.
exec xdotool mousemove 1000 900
after 200
drive::screenshot $png
exit [expr {[drive::close_window] != 0}]
