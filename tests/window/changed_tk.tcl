# A Tk that milmm's faster start does not fit, as a distribution's patch
# could make it: a copy of Tk's library whose tk.tcl asks for msgcat 1.6
# (where Tk asks for any msgcat). Started the ordinary way, milmm still
# shows its window and converts, having said so in one line on stderr, and
# has Tk's scripts and msgcat loaded as plain Tk has; under the tests'
# strict mode (MILMM_STRICT_STARTUP=1) the mismatch is an error: milmm
# exits non-zero with the message.
#   tclsh changed_tk.tcl MILMM XWIN
lassign $argv milmm xwin
source [file join [file dirname [info script]] drive.tcl]
namespace import drive::expect

close [file tempfile probe]
set work [file join [file dirname $probe] milmm-changed-tk-[pid]]
file delete $probe
file mkdir $work
set changed [file join $work tk8.6]
file copy $tk_library $changed  ;# drive.tcl has loaded Tk
set tk_tcl [file join $changed tk.tcl]
set f [open $tk_tcl]; set script [read $f]; close $f
set asked {catch {package require msgcat}}
if {[string first $asked $script] < 0} { error "tk.tcl no longer has \"$asked\"" }
set f [open $tk_tcl w]
puts -nonewline $f [string map [list $asked {catch {package require msgcat 1.6}}] $script]
close $f

set message "Tk's start-up scripts are not those milmm was made for: msgcat asked for 0 times"
set env(TK_LIBRARY) $changed
set env(LANG) C.UTF-8
unset -nocomplain env(XMODIFIERS)

# Tolerant, as milmm runs for its users.
proc tolerant {} {
    global milmm xwin work message
    unset -nocomplain ::env(MILMM_STRICT_STARTUP)
    set errors [file join $work stderr]
    drive::start $milmm $xwin $errors
    expect "Tk's library in use" [drive::ask set tk_library] $::changed
    drive::click .card1.entry
    drive::type 25
    expect "converts" [drive::text_when .card1.result 0.635] 0.635
    expect "msgcat loaded at start, as Tk does" [drive::ask [list catch {package present msgcat}]] 0
    expect "Text bindings loaded at start, as Tk does" [expr {[drive::ask bind Text] ne ""}] 1
    expect "exit status" [drive::close_window] 0
    set f [open $errors]; set lines [split [string trimright [read $f] \n] \n]; close $f
    expect "one line on stderr" [llength $lines] 1
    expect "it names the mismatch" [string match "*$message*" [lindex $lines 0]] 1
}

# Strict, as the tests run it: the message and a non-zero status, at once.
proc strict {} {
    global milmm message
    set ::env(MILMM_STRICT_STARTUP) 1
    set pipe [open |[list $milmm 2>@1] r]
    fconfigure $pipe -blocking 0
    set output ""
    for {set tries 0} {$tries < 100 && ![eof $pipe]} {incr tries} {
        append output [read $pipe]
        after 100
    }
    if {![eof $pipe]} {
        catch {exec kill [pid $pipe]}
        error "strict: milmm still runs after 10 s"
    }
    fconfigure $pipe -blocking 1
    set status [expr {[catch {close $pipe}] ? "non-zero" : 0}]
    expect "strict: exit status" $status non-zero
    expect "strict: the message" [string match "*$message*" $output] 1
    expect "strict: no restart" [string match "*without the shortcuts*" $output] 0
}

foreach step {tolerant strict} {
    if {[catch $step result]} {
        puts stderr "FAIL $step: $result"
        incr drive::failures
        drive::kill
    }
}
file delete -force $work
if {$drive::failures} { puts "changed_tk: $drive::failures checks failed"; exit 1 }
puts "changed_tk: all checks passed"
exit 0
