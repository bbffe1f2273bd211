# End to end: the built milmm under the test X server, typed into with real
# key events, cleared with a real click, and closed through the window
# manager's delete request. Fails on any wrong text, colour or exit status.
#   tclsh end_to_end.tcl MILMM XWIN
lassign $argv milmm xwin
source [file join [file dirname [info script]] drive.tcl]
namespace import drive::expect

# Keys for the fullwidth digits and for U+1D7D9 MATHEMATICAL DOUBLE-STRUCK
# DIGIT ONE, which no ordinary keymap has.
drive::keymap $xwin UFF10 UFF11 UFF12 U1D7D9
drive::start $milmm $xwin

proc steps {} {
    set dash \u2014
    expect "mil result at start" [drive::ask .card1.result cget -text] $dash
    expect "mm result at start" [drive::ask .card2.result cget -text] $dash

    drive::click .card1.entry
    drive::type "2"
    expect "mil result of 2" [drive::text_when .card1.result 0.0508] 0.0508
    exec xdotool key BackSpace
    expect "mil result of nothing" [drive::text_when .card1.result $dash] $dash
    drive::type "１２"
    expect "mil entry" [drive::ask .card1.entry get] "１２"
    expect "mil result of fullwidth 12" [drive::text_when .card1.result 0.3048] 0.3048

    drive::click .card2.entry
    # U+1D7D9 then "000": one thousand, with a digit from beyond the BMP (by its
    # keysym, as Tcl 8.6 cannot hold that character in a script's string).
    exec xdotool key U1D7D9
    drive::type 000
    expect "mm result of 1000" [drive::text_when .card2.result 39370.07874] 39370.07874
    expect "mil result after typing in mm" [drive::ask .card1.result cget -text] 0.3048

    # What the screen shows: the root's grey, the card's white, and the result
    # drawn in its blue.
    close [file tempfile tmp]
    set png [file join [file dirname $tmp] milmm-end-to-end-[pid].png]
    file delete $tmp
    drive::screenshot $png
    expect "root background" [drive::pixel $png 5 5] "#F5F6F8"
    lassign [drive::box .card1] x y
    expect "card background" [drive::pixel $png [expr {$x + 5}] [expr {$y + 5}]] "#FFFFFF"
    lassign [drive::box .card1.result] x y w h
    set pixels [exec convert $png -crop ${w}x${h}+$x+$y -depth 8 txt:-]
    expect "result drawn in #1A6FB5" [string match -nocase "*#1A6FB5*" $pixels] 1
    file delete $png

    drive::click .btns.clear
    foreach card {.card1 .card2} {
        expect "$card result after Clear" [drive::text_when $card.result $dash] $dash
        expect "$card entry after Clear" [drive::ask $card.entry get] ""
    }

    expect "exit status" [drive::close_window] 0
}

exit [drive::run steps]
