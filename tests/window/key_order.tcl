# Keys typed fast, the moment the window is up, arrive in order, in milmm as
# in plain Tk. Each case starts milmm and the same window as a wish script
# (bench/window.tcl) in turns, STARTS times each: once the mil entry is shown
# (at once, or 2 s later) it clicks the entry and, without waiting, types
# "1234567890" at 1 ms a key, and notes whether the entry then holds exactly
# that. With fcitx running, in its default state and with its engine on; and
# with no input method server, a dead key composing (dead_acute e gives é) at
# once. What a barcode scanner or a password manager's auto-type does.
# fcitx itself reorders a burst now and then, in both programs alike, so the
# rule is a paired one over all cases: the k-th start of milmm against the
# k-th of wish, which ran next to it. Pairs in which only one of the two kept
# the keys are counted; milmm fails if it is the one that lost them so often
# that a fair coin would do so with a probability below 1 in 100 (an exact
# one-sided sign test). A machine under load makes fcitx reorder more, and
# unevenly over a few minutes: where the first round of all cases falls
# below that, a second round is run and the sign test is taken over the
# pairs of both. A false alarm then needs both to fall below it, while a
# real shortfall only grows clearer with twice the pairs.
#   tclsh key_order.tcl MILMM XWIN WINDOW_TCL LOCALE_DIR [STARTS]
lassign $argv milmm xwin window_tcl locale_dir starts
if {$starts eq ""} { set starts 20 }
source [file join [file dirname [info script]] drive.tcl]

set programs [dict create milmm [list $milmm] wish [list wish8.6 -encoding utf-8 $window_tcl]]
set significance 0.01

if {![file exists [file join $locale_dir zh_CN.UTF-8 LC_CTYPE]]} {
    file mkdir $locale_dir
    exec localedef -i zh_CN -f UTF-8 [file join $locale_dir zh_CN.UTF-8]
}
close [file tempfile probe]
set work [file join [file dirname $probe] milmm-key-order-[pid]]
file delete $probe
exec $xwin keymap dead_acute
set drive::xwin $xwin

# Starts `command` and waits until the mil entry is shown (it and every
# window above it mapped); makes it the application drive::ask and
# drive::close_window talk to.
proc start {command} {
    set drive::name ""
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
                    && ![catch {send $candidate winfo viewable .card1.entry} shown] && $shown} {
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
        # Where the entry is shown, as a user aims: Tk may still move the
        # widgets a little as their fonts come in, so the box is read again
        # until two reads agree.
        set box [drive::box .card1.entry]
        while {[set again [drive::box .card1.entry]] ne $box} { set box $again }
        lassign $box x y w h
        set x [expr {[drive::ask winfo rootx .] + $x + $w / 2}]
        set y [expr {[drive::ask winfo rooty .] + $y + $h / 2}]
        exec xdotool mousemove 0 0 mousemove --sync $x $y click 1 key --delay 1 {*}$keys
        set text [entry_text [string length $wanted]]
    } on error {message} {
        set failing 1
        if {[clock milliseconds] - $::started >= 30000} {
            if {$drive::app ne ""} { catch {close $drive::app}; set drive::app "" }
            return [list 0 "(stuck, killed after 30 s)"]
        }
        return -code error $message
    } finally {
        # (A close that fails must not hide why the trial failed.)
        set closed [expr {$drive::app eq "" || (![catch drive::close_window status] && $status eq "0")}]
        catch {exec kill $::watchdog}
        if {!$closed && ![info exists failing]} { error "$command did not end cleanly" }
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

# One series of a case: `starts` starts of each program, taking turns.
# Gives the line that reports it and, for each program, the list of its
# starts' results (1 if the keys came out intact).
proc series {name wait keys wanted} {
    global programs starts failed
    set kept [dict create milmm {} wish {}]
    set wrong [dict create milmm {} wish {}]
    set order [dict keys $programs]
    for {set i 0} {$i < $starts} {incr i} {
        foreach program [expr {$i % 2 ? [lreverse $order] : $order}] {
            if {[catch {trial [dict get $programs $program] $wait $keys $wanted} result]} {
                drive::kill
                # The baseline's own trouble (plain wish slow to show its
                # window on a loaded machine) is no fault of milmm's: it
                # counts as keys wish lost.
                if {$program eq "wish"} {
                    puts stderr "$name: wish: $result (counted as keys lost)"
                } else {
                    puts stderr "FAIL $name: $program: $result"
                    incr failed
                }
                set result [list 0 "(error)"]
            }
            lassign $result ok text
            dict lappend kept $program $ok
            if {!$ok} { dict lappend wrong $program $text }
        }
    }
    set line [format "%-30s milmm %2d of %d, wish %2d of %d" $name \
        [tcl::mathop::+ {*}[dict get $kept milmm]] $starts [tcl::mathop::+ {*}[dict get $kept wish]] $starts]
    foreach program {milmm wish} {
        if {[dict get $wrong $program] ne ""} {
            append line "; $program got [join [lrange [dict get $wrong $program] 0 4] {, }]"
        }
    }
    return [list $line $kept]
}

# The probability that a fair coin tossed `n` times comes up heads `k` or
# more times.
proc at_least {k n} {
    set sum 0.0
    for {set i $k} {$i <= $n} {incr i} {
        # n choose i, as a double
        set ways 1.0
        for {set j 1} {$j <= $i} {incr j} { set ways [expr {$ways * ($n - $i + $j) / $j}] }
        set sum [expr {$sum + $ways}]
    }
    return [expr {$sum / 2.0 ** $n}]
}

set milmm_only 0  ;# pairs in which only milmm kept the keys
set wish_only 0   ;# ... only wish
set wish_kept 0
set trials 0
# Runs every case once, adding its pairs to the counts above.
proc round {} {
    global cases milmm_only wish_only wish_kept trials starts
    foreach case $cases {
        lassign $case name server wait keys wanted
        stop_fcitx
        if {$server ne "none"} { start_fcitx [expr {$server eq "on"}] }
        lassign [series $name $wait $keys $wanted] line kept
        puts $line
        foreach m [dict get $kept milmm] w [dict get $kept wish] {
            if {$m && !$w} { incr milmm_only }
            if {$w && !$m} { incr wish_only }
            incr wish_kept $w
        }
        incr trials $starts
    }
    stop_fcitx
}
# The probability of so many pairs or more going to wish, were either
# program as likely as the other to be the one that lost the keys.
proc odds {} {
    global milmm_only wish_only
    return [at_least $wish_only [expr {$milmm_only + $wish_only}]]
}
proc report {} {
    global milmm_only wish_only
    puts [format "paired over all cases: only milmm kept the keys in %d starts, only wish in %d (a fair coin: %.3f)" \
        $milmm_only $wish_only [odds]]
}
proc short {} {
    global milmm_only wish_only significance
    return [expr {$wish_only > $milmm_only && [odds] < $significance}]
}

round
report
if {[short]} {
    puts "below $significance in one round: every case once more, judged over the pairs of both"
    round
    report
}
file delete -force $work
if {[short]} {
    puts stderr "FAIL milmm lost the keys where wish kept them more often than chance allows ($wish_only against $milmm_only, p = [format %.4f [odds]])"
    incr failed
}
# A set-up that loses the keys for both (no input method, no typing) must
# not pass as "as good as wish".
if {$wish_kept < $trials / 2} {
    puts stderr "FAIL wish itself kept the keys in $wish_kept of $trials starts, fewer than half"
    incr failed
}
if {$failed} { puts "key_order: $failed checks failed"; exit 1 }
puts "key_order: all cases passed"
exit 0
