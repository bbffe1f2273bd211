# Keys typed fast, the moment the window is up, arrive in order, in milmm as
# in plain Tk. Each case starts milmm and the same window as a wish script
# (bench/window.tcl) in turns, STARTS times each: once the window is shown
# (at once, or 2 s later) it clicks the mil entry and, without waiting,
# types "1234567890" at 1 ms a key, and counts the starts whose entry then holds exactly that.
# With fcitx running, in its default state and with its engine on; and with
# no input method server, a dead key composing (dead_acute e gives é) at
# once. What a barcode scanner or a password manager's auto-type does.
# milmm passes a case if its count is at least wish's minus 4: fcitx itself
# reorders a burst now and then when the machine is busy, in both.
#   tclsh key_order.tcl MILMM XWIN WINDOW_TCL LOCALE_DIR [STARTS]
lassign $argv milmm xwin window_tcl locale_dir starts
if {$starts eq ""} { set starts 20 }
source [file join [file dirname [info script]] drive.tcl]

set programs [dict create milmm [list $milmm] wish [list wish8.6 -encoding utf-8 $window_tcl]]
set allowance 4

if {![file exists [file join $locale_dir zh_CN.UTF-8 LC_CTYPE]]} {
    file mkdir $locale_dir
    exec localedef -i zh_CN -f UTF-8 [file join $locale_dir zh_CN.UTF-8]
}
close [file tempfile probe]
set work [file join [file dirname $probe] milmm-key-order-[pid]]
file delete $probe
exec $xwin keymap dead_acute
set drive::xwin $xwin

# Starts `command` and waits until its window is mapped; makes it the
# application drive::ask and drive::close_window talk to.
proc start {command} {
    set drive::app [open |[list {*}$command 2>@stderr] r]
    fconfigure $drive::app -blocking 0
    set child [pid $drive::app]
    # Tk's send waits for as long as its target lives: a program stuck in
    # a call to the input method server would hold the whole test. After
    # 30 s it is killed, send fails, and the start counts as keys lost.
    set ::watchdog [exec sh -c "sleep 30; kill -9 $child" >/dev/null 2>@1 &]
    set ::started [clock milliseconds]
    for {set tries 0} {$tries < 1000} {incr tries} {
        read $drive::app
        if {[eof $drive::app]} {
            catch {close $drive::app} message
            set drive::app ""
            error "$command ended without showing its window: $message"
        }
        foreach candidate [winfo interps] {
            if {![catch {send $candidate pid} p] && $p == $child
                    && ![catch {send $candidate winfo ismapped .} mapped] && $mapped} {
                set drive::name $candidate
                return
            }
        }
        after 10
    }
    error "$command did not show its window"
}

# The mil entry's text once it has `length` characters, or has stopped
# changing for 1 s.
proc entry_text {length} {
    set text ""
    for {set still 0} {$still < 20} {incr still} {
        set now [drive::ask .card1.entry get]
        if {$now ne $text} { set text $now; set still 0 }
        if {[string length $text] >= $length} break
        after 50
    }
    return $text
}

# One start: the keys `keys` (xdotool key names) into the mil entry after
# `wait` ms; whether the entry then holds `wanted`, and what it holds.
proc trial {command wait keys wanted} {
    try {
        start $command
        if {$wait} { after $wait }
        # The click and the keys in one go, as a scanner's burst follows
        # the click that chose the entry: the X server queues them in order.
        lassign [drive::box .card1.entry] x y w h
        set x [expr {[drive::ask winfo rootx .] + $x + $w / 2}]
        set y [expr {[drive::ask winfo rooty .] + $y + $h / 2}]
        exec xdotool mousemove 0 0 mousemove --sync $x $y click 1 key --delay 1 {*}$keys
        set text [entry_text [string length $wanted]]
    } on error {message} {
        if {[clock milliseconds] - $::started >= 30000} {
            if {$drive::app ne ""} { catch {close $drive::app}; set drive::app "" }
            return [list 0 "(stuck, killed after 30 s)"]
        }
        return -code error $message
    } finally {
        set closed [expr {$drive::app eq "" || [drive::close_window] eq "0"}]
        catch {exec kill $::watchdog}
        if {!$closed} { error "$command did not end cleanly" }
    }
    return [list [expr {$text eq $wanted}] $text]
}

set fcitx ""
proc start_fcitx {engine_on} {
    global fcitx work xwin env
    file delete -force $work
    file mkdir [file join $work .config fcitx]
    if {$engine_on} {
        set f [open [file join $work .config fcitx config] w]
        puts $f "\[Program\]\nDefaultInputMethodState=Active"
        close $f
    }
    array set env [list HOME $work LANG zh_CN.UTF-8 LOCPATH $::locale_dir XMODIFIERS @im=fcitx]
    set fcitx [open |[list fcitx -D -s0 2> [file join $work fcitx.log]] r]
    if {[catch {exec $xwin xim fcitx}]} { error "fcitx did not start its input method server" }
}
proc stop_fcitx {} {
    global fcitx env
    if {$fcitx ne ""} {
        catch {exec kill [pid $fcitx]}
        catch {close $fcitx}
        set fcitx ""
    }
    unset -nocomplain env(XMODIFIERS)
    set env(LANG) C.UTF-8
}

set digits {1 2 3 4 5 6 7 8 9 0}
# name, fcitx (none, default, engine on), wait ms, keys, wanted text
set cases [list \
    [list "fcitx default, at once" default 0 $digits 1234567890] \
    [list "fcitx default, 2 s later" default 2000 $digits 1234567890] \
    [list "fcitx engine on, at once" on 0 $digits 1234567890] \
    [list "fcitx engine on, 2 s later" on 2000 $digits 1234567890] \
    [list "dead keys, no server, at once" none 0 {dead_acute e} \u00e9] \
]

set failed 0
set wish_intact 0

# One series of a case: `starts` starts of each program, taking turns.
# Gives the line that reports it and the count of intact results of each.
proc series {name wait keys wanted} {
    global programs starts failed
    set intact [dict create milmm 0 wish 0]
    set wrong [dict create milmm {} wish {}]
    set order [dict keys $programs]
    for {set i 0} {$i < $starts} {incr i} {
        foreach program [expr {$i % 2 ? [lreverse $order] : $order}] {
            if {[catch {trial [dict get $programs $program] $wait $keys $wanted} result]} {
                puts stderr "FAIL $name: $program: $result"
                drive::kill
                set result [list 0 "(error)"]
                incr failed
            }
            lassign $result ok text
            if {$ok} { dict incr intact $program } else { dict lappend wrong $program $text }
        }
    }
    set line [format "%-30s milmm %2d of %d, wish %2d of %d" $name [dict get $intact milmm] \
        $starts [dict get $intact wish] $starts]
    foreach program {milmm wish} {
        if {[dict get $wrong $program] ne ""} {
            append line "; $program got [join [lrange [dict get $wrong $program] 0 4] {, }]"
        }
    }
    return [list $line $intact]
}

foreach case $cases {
    lassign $case name server wait keys wanted
    stop_fcitx
    if {$server ne "none"} { start_fcitx [expr {$server eq "on"}] }
    # On a busy machine fcitx reorders bursts of both programs, a different
    # number each series: a case that misses is run once more, and only a
    # second miss fails it.
    for {set attempt 1} {$attempt <= 2} {incr attempt} {
        lassign [series $name $wait $keys $wanted] line intact
        puts $line
        set short [expr {[dict get $intact milmm] < [dict get $intact wish] - $allowance}]
        if {!$short} break
        if {$attempt == 1} { puts "  (milmm short of wish less $allowance: the case once more)" }
    }
    incr wish_intact [dict get $intact wish]
    if {$short} {
        puts stderr "FAIL $name: milmm kept the keys in order in fewer starts than wish, less $allowance"
        incr failed
    }
}
stop_fcitx
file delete -force $work
# A set-up that loses the keys for both (no input method, no typing) must
# not pass as "as good as wish". (fcitx on a busy machine reorders many of
# wish's bursts too, so the floor is over all cases.)
if {$wish_intact < [llength $cases] * $starts / 2} {
    puts stderr "FAIL wish itself kept the keys in $wish_intact of [expr {[llength $cases] * $starts}] starts, fewer than half"
    incr failed
}
if {$failed} { puts "key_order: $failed checks failed"; exit 1 }
puts "key_order: all cases passed"
exit 0
