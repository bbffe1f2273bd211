# The table of card_results.txt end to end: each input typed with real keys
# into the built milmm's mil card and mm card, after a real click on Clear,
# and the texts both cards then show read back from the window.
#   tclsh card_results.tcl MILMM XWIN CARD_RESULTS.TXT
lassign $argv milmm xwin table
source [file join [file dirname [info script]] drive.tcl]
namespace import drive::expect

set rows {}
set file [open $table r]
fconfigure $file -encoding utf-8
foreach line [split [read $file] \n] {
    if {$line eq "" || [string index $line 0] eq "#"} continue
    set fields [split $line \t]
    if {[llength $fields] != 3} { error "card_results.txt: not INPUT<TAB>MIL<TAB>MM: $line" }
    lappend rows $fields
}
close $file

# Waits until `entry` holds `text`, for at most 5 s: the keys are then all
# handled, and the card's result is the one for the whole text.
proc typed {entry text} {
    for {set tries 0} {$tries < 50 && [drive::ask $entry get] ne $text} {incr tries} { after 100 }
    return [drive::ask $entry get]
}

drive::start $milmm $xwin

proc steps {} {
    global rows
    expect "rows in the table" [expr {[llength $rows] >= 20}] 1
    foreach row $rows {
        lassign $row input mil mm
        drive::click .btns.clear
        foreach {card expected} [list .card1 $mil .card2 $mm] {
            drive::click $card.entry
            drive::type $input
            expect "$card entry, typed $input" [typed $card.entry $input] $input
            expect "$card result, typed $input" [drive::ask $card.result cget -text] $expected
        }
    }
    expect "exit status" [drive::close_window] 0
}

exit [drive::run steps]
