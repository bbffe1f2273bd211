# Where no screen reader can be reached, milmm starts as it always has: with
# no session bus (MODE no-bus: no bus address, an empty XDG_RUNTIME_DIR, no
# AT_SPI_BUS on the root window), or in a session with a bus but
# NO_AT_BRIDGE=1 (MODE no-at-bridge, run inside atspi-session). Either way
# it converts, the AT-SPI module is not loaded, and no process is started
# (no dbus-launch, no bus daemon, no bus launcher): no process joins this
# test's own ones but milmm itself. Run under own-pids, whose PID namespace
# holds only this test's processes and those they start, a daemon that
# leaves its parent included.
#   own-pids tclsh no_bridge.tcl MILMM XWIN MODE
lassign $argv milmm xwin mode
source [file join [file dirname [info script]] .. window drive.tcl]
namespace import drive::expect

switch -- $mode {
    no-bus {
        unset -nocomplain ::env(DBUS_SESSION_BUS_ADDRESS) ::env(AT_SPI_BUS_ADDRESS)
        close [file tempfile tmp]
        file delete $tmp
        set ::env(XDG_RUNTIME_DIR) [file join [file dirname $tmp] milmm-no-bus-[pid]]
        file mkdir $::env(XDG_RUNTIME_DIR)
    }
    no-at-bridge { set ::env(NO_AT_BRIDGE) 1 }
    default { error "no mode $mode" }
}

if {![info exists ::env(MILMM_OWN_PIDS)]} { error "run under tests/a11y/own-pids" }

# This test's processes: the first process of its PID namespace and its
# descendants, by the parent each names in /proc/PID/stat.
proc ours {} {
    set children [dict create]
    foreach dir [glob -nocomplain /proc/\[0-9\]*] {
        if {[catch {open $dir/stat} file]} continue  ;# gone meanwhile
        set stat [read $file]
        close $file
        # pid (name) state ppid ...: the name may hold blanks and parentheses.
        set parent [lindex [string range $stat [string last ) $stat]+2 end] 1]
        dict lappend children $parent [file tail $dir]
    }
    set found {}
    set next 1
    while {[llength $next]} {
        lappend found {*}$next
        set after {}
        foreach process $next {
            if {[dict exists $children $process]} { lappend after {*}[dict get $children $process] }
        }
        set next $after
    }
    return $found
}

proc steps {} {
    set before [ours]
    drive::start $::milmm $::xwin
    drive::click .card1.entry
    expect "the mil entry's focus" [drive::ask focus] .card1.entry
    drive::type 12
    expect "mil result of 12" [drive::text_when .card1.result 0.3048] 0.3048
    # The module would be loaded by now: it comes a moment after the paint.
    after 500
    set pid [drive::ask pid]
    set file [open /proc/$pid/maps]
    set maps [read $file]
    close $file
    expect "the AT-SPI module loaded" [string match *milmm-atk* $maps] 0
    set new {}
    foreach process [ours] {
        if {$process ni $before && $process != $pid && $process != [pid]} {
            set file [open /proc/$process/cmdline rb]
            lappend new [string map {\0 " "} [read $file]]
            close $file
        }
    }
    expect "processes started" $new {}
    expect "exit status" [drive::close_window] 0
}

set status [drive::run steps]
if {$mode eq "no-bus"} { file delete -force $::env(XDG_RUNTIME_DIR) }
exit $status
