# milmm's faster start changes nothing a user or the window sees:
# - the bindings, bindtags, virtual events, styles, layouts and fonts of the
#   window's widgets and classes are those of the same window built by
#   plain wish (bench/window.tcl), and the work left for later really is
#   left (no Text bindings, no msgcat yet), and widgets made later get
#   Tk's default fonts;
# - without an input method server, a dead key still composes (dead_acute e);
# - Tk's error dialog still appears, translated (zh_CN), with its details
#   text widget, whose bindings load with it;
# - the atoms milmm interns in one batch as Tk starts are atoms plain Tk
#   creates too: once the wish script has shown its window, milmm's start
#   adds none to the X server but the two of its own display scale;
# - with the cuts switched off (MILMM_NO_STARTUP_CUTS=1) the window starts,
#   as plain Tk does (Text's bindings loaded), and every pixel of it is
#   what it is with them.
#   tclsh startup.tcl MILMM XWIN WINDOW_TCL
lassign $argv milmm xwin window_tcl
set here [file dirname [info script]]
source [file join $here drive.tcl]
source [file join $here tk_dump.tcl]
namespace import drive::expect

drive::keymap $xwin dead_acute
set env(LANG) C.UTF-8
unset -nocomplain env(XMODIFIERS) env(LC_ALL) env(LC_MESSAGES)

# The names of the atoms the X server has, as a Tk client of its own lists
# them (Tk keeps every answer to `winfo atomname`, a missing atom's too).
proc server_atoms {} {
    return [exec wish8.6 << {
        wm withdraw .
        set names {}
        for {set id 1} {![catch {winfo atomname $id} name]} {incr id} { lappend names $name }
        puts $names
        exit
    }]
}

# The wish script shown, then closed, on this server: its atoms stay.
proc wish_shown {} {
    global window_tcl
    set wish [open |[list wish8.6 -encoding utf-8 $window_tcl 2>@stderr] r]
    set child [pid $wish]
    for {set tries 0} {$tries < 100} {incr tries} {
        foreach candidate [winfo interps] {
            if {![catch {send $candidate pid} p] && $p == $child
                    && ![catch {send $candidate winfo ismapped .} mapped] && $mapped} {
                catch {send $candidate exit}
                catch {close $wish}
                return
            }
        }
        after 100
    }
    catch {exec kill $child}
    error "the wish script did not show its window"
}
wish_shown
set plain_tk_atoms [server_atoms]
drive::start $milmm $xwin
set added {}
foreach name [server_atoms] {
    if {$name ni $plain_tk_atoms && $name ni {_NET_WORKAREA _NET_CURRENT_DESKTOP}} {
        lappend added $name
    }
}
expect "atoms milmm's start adds to those of plain Tk" $added ""
expect "atoms listed" [expr {[llength $plain_tk_atoms] > 68}] 1

# The window as first shown, painted, in a picture.
close [file tempfile shots]
file delete $shots
file mkdir $shots
# The window starts in the mil entry, whose focus border and blinking
# cursor come and go with the X focus and the blink: both shots leave the
# entry's box out, and every other pixel must be the same.
proc shown {png} {
    drive::ask update
    set shot [file join $::shots $png]
    drive::screenshot $shot
    lassign [drive::box .card1.entry] x y w h
    exec convert $shot -fill black -draw "rectangle $x,$y [expr {$x + $w - 1}],[expr {$y + $h - 1}]" $shot
}
shown cuts.png

proc lines_differ {a b} {
    set out {}
    foreach x [split $a \n] y [split $b \n] {
        if {$x ne $y} { lappend out "milmm: $x" "wish:  $y" }
    }
    return [join [lrange $out 0 19] \n]
}

proc looks_and_bindings {} {
    global window_tcl here
    drive::ask [list proc tk_dump {} [info body tk_dump]]
    set ours [drive::ask tk_dump]
    set wish [exec wish8.6 -encoding utf-8 [file join $here wish_dump.tcl] $window_tcl]
    expect "dump of bindings and styles, milmm against wish" [lines_differ $ours $wish] ""
    expect "dump is not empty" [expr {[llength [split $ours \n]] > 100}] 1
    expect "input methods in use" [drive::ask tk useinputmethods] 1
    # The window's own fonts are named before Tk's defaults for its widgets
    # only: new ones get Tk's defaults, as in plain Tk.
    expect "a new entry made" [drive::ask ttk::entry .probe_entry] .probe_entry
    expect "a new entry's font" [drive::ask .probe_entry cget -font] TkTextFont
    drive::ask label .card1.probe_label
    expect "a new label's font" [drive::ask .card1.probe_label cget -font] TkDefaultFont
    drive::ask destroy .probe_entry .card1.probe_label
    expect "Text bindings not loaded yet" [drive::ask bind Text] ""
    expect "msgcat not loaded yet" [drive::ask [list catch {package present msgcat}]] 1
}

proc dead_key {} {
    drive::click .card1.entry
    exec xdotool key dead_acute e
    for {set tries 0} {$tries < 30 && [drive::ask .card1.entry get] eq ""} {incr tries} { after 100 }
    expect "dead_acute e" [drive::ask .card1.entry get] \u00e9
}

if {[catch {looks_and_bindings; dead_key} message]} {
    puts stderr "FAIL $message"
    incr drive::failures
}
expect "exit status" [drive::close_window] 0

# The cuts switched off.
proc switched_off {} {
    set ::env(MILMM_NO_STARTUP_CUTS) 1
    drive::start $::milmm $::xwin
    unset ::env(MILMM_NO_STARTUP_CUTS)
    expect "switched off: Text bindings loaded at start" [expr {[drive::ask bind Text] ne ""}] 1
    shown plain.png
    catch {exec compare -metric AE [file join $::shots cuts.png] [file join $::shots plain.png] null:} differ
    expect "switched off: pixels that differ" $differ 0
    expect "switched off: exit status" [drive::close_window] 0
}
if {[catch switched_off message]} {
    puts stderr "FAIL $message"
    incr drive::failures
    drive::kill
}
file delete -force $shots

# Tk's error dialog, in Chinese.
set env(LANG) zh_CN.UTF-8
drive::start $milmm $xwin
proc error_dialog {} {
    drive::ask after 0 {error boom}
    for {set tries 0} {$tries < 50} {incr tries} {
        if {[drive::ask winfo exists .bgerrorDialog] && [drive::ask winfo ismapped .bgerrorDialog]} break
        after 100
    }
    expect "error message, translated" [drive::ask .bgerrorDialog.msg cget -text] "\u9519\u8bef\uff1a boom\n"
    expect "details button, translated" [drive::ask .bgerrorDialog.function cget -text] \
        "\u8be6\u7ec6\u4fe1\u606f >>"
    expect "details text widget" [drive::ask winfo class .bgerrorDialog.top.info.text] Text
    expect "Text bindings loaded with it" [expr {[drive::ask bind Text] ne ""}] 1
    drive::ask .bgerrorDialog.ok invoke
}
if {[catch error_dialog message]} {
    puts stderr "FAIL $message"
    incr drive::failures
}
expect "exit status after the dialog" [drive::close_window] 0

if {$drive::failures} { puts "startup: $drive::failures checks failed"; exit 1 }
puts "startup: all checks passed"
exit 0
