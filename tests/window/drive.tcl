# Drives a running milmm from outside, as a user would: real X key and button
# events through xdotool, the close request a window manager sends, and Tk's
# `send` to read back what the window shows. Needs Tk itself for `send`.
package require Tk
wm withdraw .

namespace eval drive {
    namespace export expect
    variable failures 0  ;# checks that failed so far, for the exit status
    variable app ""      ;# the milmm process's pipe
    variable name ""     ;# its Tk application name, for send
    variable xwin ""     ;# the X helper (xwin.cpp)
    variable owner ""    ;# the helper holding a selection, while it does
}

# Checks that `actual` is `expected`: if not, says so on stderr (a long
# text cut short) and counts a failure.
proc drive::expect {what actual expected} {
    variable failures
    if {$actual ne $expected} {
        if {[string length $actual] > 200} { set actual "[string range $actual 0 200]..." }
        puts stderr "FAIL $what: got \"$actual\", expected \"$expected\""
        incr failures
    }
}

# Starts `milmm` and waits until its window is on screen, up to 30 s (a
# loaded machine has taken more than 10). Its stderr goes to ours, or to the
# file `errors`.
proc drive::start {milmm xwin_helper {errors ""}} {
    variable app; variable name; variable xwin
    set xwin $xwin_helper
    set redirect [expr {$errors eq "" ? [list 2>@stderr] : [list 2> $errors]}]
    set app [open |[list $milmm {*}$redirect] r]
    fconfigure $app -blocking 0
    set child [pid $app]
    for {set tries 0} {$tries < 300} {incr tries} {
        foreach candidate [winfo interps] {
            if {![catch {send $candidate pid} p] && $p == $child
                    && [send $candidate winfo ismapped .]} {
                set name $candidate
                return
            }
        }
        read $app
        if {[eof $app]} break
        after 100
    }
    # What it said, if its stderr went to a file, so that the failure shows why.
    set said ""
    if {$errors ne "" && [file exists $errors]} {
        set f [open $errors]; set said [string trim [read $f]]; close $f
        if {$said ne ""} { set said ": $said" }
    }
    if {[eof $app]} { error "milmm ended before it showed its window$said" }
    error "milmm did not show its window$said"
}

# Evaluates a query of our own in milmm and gives its result.
proc drive::ask {args} {
    variable name
    return [send $name {*}$args]
}

# The box of widget `path` within the window: x y width height.
proc drive::box {path} {
    return [list [expr {[ask winfo rootx $path] - [ask winfo rootx .]}] \
                [expr {[ask winfo rooty $path] - [ask winfo rooty .]}] \
                [ask winfo width $path] [ask winfo height $path]]
}

# Clicks the middle of the widget `path` with mouse button `button`. A
# click on an entry returns once the entry has the keyboard focus: Tk drops
# keys that come before, which a busy machine makes likely.
proc drive::click {path {button 1}} {
    set entry [expr {[ask winfo class $path] eq "TEntry"}]
    # On an entry, a left click that did not give it the focus in 5 s is
    # made again (the place asked afresh), up to three times, as a user
    # would; another button's (a paste) only once.
    for {set clicks 0} {$clicks < [expr {$entry && $button == 1 ? 3 : 1}]} {incr clicks} {
        lassign [box $path] x y w h
        set x [expr {[ask winfo rootx .] + $x + $w / 2}]
        set y [expr {[ask winfo rooty .] + $y + $h / 2}]
        exec xdotool mousemove --sync $x $y click $button
        if {!$entry} return
        for {set tries 0} {$tries < 100 && [ask focus] ne $path} {incr tries} { after 50 }
        if {[ask focus] eq $path || $button != 1} return
        puts stderr "drive: a click at $x,$y did not give $path the focus ([ask focus] has it)"
    }
}

# Pastes the bytes `bytes` into the entry `path`, as a copy in another
# program and a paste here would: they become the X selection `selection`,
# then Control-v (CLIPBOARD) or a middle click (PRIMARY) pastes them.
proc drive::paste {path bytes {selection CLIPBOARD}} {
    variable xwin; variable owner
    set file [file tempfile tmp]
    fconfigure $file -translation binary
    puts -nonewline $file $bytes
    close $file
    unown
    set owner [open |[list $xwin own $selection $tmp] r]
    gets $owner   ;# "owned"
    file delete $tmp
    if {$selection eq "PRIMARY"} {
        click $path 2
    } else {
        click $path
        exec xdotool key ctrl+v
    }
}

# Ends the helper that holds a selection, if any.
proc drive::unown {} {
    variable owner
    if {$owner ne ""} {
        catch {exec kill [pid $owner]}
        catch {close $owner}
        set owner ""
    }
}

# Types `text` as key presses. Keys for characters the keymap lacks must
# have been bound with keymap first.
proc drive::type {text} {
    exec xdotool type --delay 30 -- $text  ;# "--": a text may start with "-"
}

# Binds keys for the given keysyms (e.g. UFF11), before milmm starts.
proc drive::keymap {xwin_helper args} {
    exec $xwin_helper keymap {*}$args
}

# Waits until the text of label `path` is `expected`, for at most 10 s, and
# gives the text it then has.
proc drive::text_when {path expected} {
    for {set tries 0} {$tries < 100} {incr tries} {
        set text [ask $path cget -text]
        if {$text eq $expected} break
        after 100
    }
    return $text
}

# The colour at window pixel x, y of a screenshot of the window, as #RRGGBB.
proc drive::pixel {png x y} {
    set line [exec convert $png -crop 1x1+$x+$y -depth 8 txt:-]
    regexp {#[0-9A-Fa-f]{6}} $line colour
    return [string toupper $colour]
}

# The X id of milmm's own top-level window: under a window manager not the
# frame around it, whose title bar is no part of the window, and which some
# (mutter 43) cannot take a close request for.
proc drive::client_window {} {
    variable xwin
    return [exec $xwin client [ask winfo id .]]
}

# Saves a picture of the window to `png`.
proc drive::screenshot {png} {
    exec import -window [client_window] $png
}

# Runs the test's script `steps` (a command) and gives the test's exit
# status: 1 if a check failed or the script stopped with an error, which is
# printed; whatever goes wrong, milmm does not outlive the test.
proc drive::run {steps} {
    variable failures
    if {[catch {uplevel #0 $steps}]} {
        puts stderr $::errorInfo
        kill
        incr failures
    }
    return [expr {$failures > 0}]
}

# Ends milmm at once, if it still runs; for when a test has failed.
proc drive::kill {} {
    variable app
    unown
    if {$app ne ""} { catch {exec kill [pid $app]} }
}

# Asks the window to close, as a window manager does, and waits (at most
# 10 s) for milmm to end. Gives its exit status, or "running".
proc drive::close_window {} {
    variable app; variable xwin
    exec $xwin close [client_window]
    for {set tries 0} {$tries < 100} {incr tries} {
        read $app
        if {[eof $app]} break
        after 100
    }
    if {![eof $app]} {
        exec kill [pid $app]
        return running
    }
    fconfigure $app -blocking 1
    if {[catch {close $app} message options]} {
        set code [dict get $options -errorcode]
        if {[lindex $code 0] eq "CHILDSTATUS"} { return [lindex $code 2] }
        return $code
    }
    return 0
}
