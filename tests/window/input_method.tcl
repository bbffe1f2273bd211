# Chinese input through a real input method server, end to end: Debian's
# fcitx with its pinyin engine, in a zh_CN.UTF-8 locale built here (no root
# needed: localedef into LOCALE_DIR, found through LOCPATH) and a HOME of
# its own whose configuration turns the engine on for every new input
# context. "yi" then space commits 一 into the mil entry, and digits typed
# with the engine on reach the entry and are converted; both whether fcitx
# starts before milmm or after its window is up.
#   tclsh input_method.tcl MILMM XWIN LOCALE_DIR
lassign $argv milmm xwin locale_dir
source [file join [file dirname [info script]] drive.tcl]
namespace import drive::expect

if {![file exists [file join $locale_dir zh_CN.UTF-8 LC_CTYPE]]} {
    file mkdir $locale_dir
    exec localedef -i zh_CN -f UTF-8 [file join $locale_dir zh_CN.UTF-8]
}
close [file tempfile probe]
set home [file join [file dirname $probe] milmm-im-[pid]]
file delete $probe
file mkdir [file join $home .config fcitx]
set config [open [file join $home .config fcitx config] w]
puts $config "\[Program\]\nDefaultInputMethodState=Active"
close $config

array set env [list LANG zh_CN.UTF-8 LOCPATH $locale_dir HOME $home XMODIFIERS @im=fcitx]
unset -nocomplain env(LC_ALL) env(LC_CTYPE)

set fcitx ""
proc start_fcitx {} {
    global fcitx home xwin
    set fcitx [open |[list fcitx -D -s0 2> [file join $home fcitx.log]] r]
    if {[catch {exec $xwin xim fcitx}]} { error "fcitx did not start its input method server" }
}
proc stop_fcitx {} {
    global fcitx
    if {$fcitx ne ""} {
        catch {exec kill [pid $fcitx]}
        catch {close $fcitx}
        set fcitx ""
    }
}

# Types pinyin and digits into the mil entry and checks what arrives.
proc type_chinese {order} {
    # A server that starts after the window is heard of a moment later: until
    # then "yi" arrives as plain letters, so the round is tried again, up to
    # ten times.
    for {set round 0} {$round < 10} {incr round} {
        # Away first: xdotool's synchronous move waits for a move that never
        # comes when the pointer is already on the entry from the last round.
        exec xdotool mousemove 0 0
        drive::click .card1.entry
        drive::type yi
        exec xdotool key space
        for {set tries 0} {$tries < 30 && [drive::ask .card1.entry get] eq ""} {incr tries} { after 100 }
        if {[drive::ask .card1.entry get] eq "\u4e00"} break
        drive::click .btns.clear
        after 500
    }
    expect "$order: yi and space commit 一" [drive::ask .card1.entry get] \u4e00
    drive::click .btns.clear
    drive::click .card1.entry
    drive::type 25
    expect "$order: digits with the engine on" [drive::text_when .card1.result 0.635] 0.635
    expect "$order: mil entry" [drive::ask .card1.entry get] 25
}

proc run {order} {
    global milmm xwin
    if {$order eq "fcitx first"} {
        start_fcitx
        drive::start $milmm $xwin
    } else {
        drive::start $milmm $xwin
        start_fcitx
    }
    type_chinese $order
    expect "$order: exit status" [drive::close_window] 0
}

foreach order {"fcitx first" "window first"} {
    if {[catch {run $order} message]} {
        puts stderr "FAIL $order: $message"
        incr drive::failures
        drive::kill
    }
    stop_fcitx
}
file delete -force $home
if {$drive::failures} { puts "input_method: $drive::failures checks failed"; exit 1 }
puts "input_method: all checks passed"
exit 0
