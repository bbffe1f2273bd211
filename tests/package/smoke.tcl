# Smoke test of an installed milmm: its window shows with its title, a
# number typed into the mil card is converted, and closing the window ends
# the program cleanly. Uses the end-to-end test's driver.
#   tclsh smoke.tcl MILMM XWIN
lassign $argv milmm xwin
source [file join [file dirname [info script]] .. window drive.tcl]

proc expect {what actual expected} {
    if {$actual ne $expected} {
        error "$what: got \"$actual\", expected \"$expected\""
    }
}

if {[catch {
    drive::start $milmm $xwin
    # The title as the X server holds it for a window manager. xdotool
    # matches names in Latin-1, so find the window by the ASCII start of
    # its title, then compare the whole title as UTF-8.
    set windows [exec xdotool search --name {^mil / mm }]
    expect "windows titled mil / mm" [llength $windows] 1
    expect "window title" [exec xdotool getwindowname $windows] \
        "mil / mm \u5355\u4f4d\u8f6c\u6362\u5de5\u5177"
    drive::click .card1.entry
    drive::type 2
    expect "mil result of 2" [drive::text_when .card1.result 0.0508] 0.0508
    expect "exit status" [drive::close_window] 0
} message]} {
    puts stderr "FAIL $message"
    drive::kill
    exit 1
}
puts "installed milmm: window shown, 2 mil gives 0.0508 mm, closed cleanly"
exit 0
