# Hostile use of the built milmm, end to end under the test X server: huge
# and strange pastes through real X selections, a storm of key presses in
# both entries, and Tcl's special characters typed and pasted everywhere.
# After each step the window must answer, show what the conversion oracle
# computes for the text its entry holds, keep its size, and have written
# nothing to stderr.
#   tclsh hostile.tcl MILMM XWIN ORACLE [STEP...]
set steps {strange_pastes tcl_characters key_storm huge_pastes}
lassign $argv milmm xwin oracle_path
if {[llength $argv] > 3} { set steps [lrange $argv 3 end] }
source [file join [file dirname [info script]] drive.tcl]
namespace import drive::expect

# What each card shows for the UTF-8 bytes `bytes`: the oracle answers
# "BITS MIL MM" with parse() and fmt() from the conversion library.
set oracle [open |[list $oracle_path] r+]
fconfigure $oracle -translation binary -buffering line
proc cards {bytes} {
    puts $::oracle "P [binary encode hex $bytes]"
    lassign [split [gets $::oracle] " "] bits mil mm
    return [list [encoding convertfrom utf-8 $mil] [encoding convertfrom utf-8 $mm]]
}

proc utf8 {text} { encoding convertto utf-8 $text }

# Waits (at most `seconds`) until the script `query` run in milmm gives
# `expected`, and gives what it then gives.
proc until {query expected {seconds 5}} {
    for {set tries 0} {$tries < $seconds * 10} {incr tries} {
        set answer [drive::ask $query]
        if {$answer eq $expected} break
        after 100
    }
    return $answer
}

# milmm's stderr, in the temporary folder beside a throwaway file.
close [file tempfile tmp]
set errors [file join [file dirname $tmp] milmm-hostile-[pid].err]
file delete $tmp

# After a step that left the text `bytes` (UTF-8) in the entry of `card`:
# the entry holds exactly that, both cards show what the oracle says for
# their texts, the window keeps its size and stderr stays empty.
proc check {what card bytes} {
    set length [string length [encoding convertfrom utf-8 $bytes]]
    expect "$what: entry length" [until "string length \[$card.entry get\]" $length 60] $length
    if {[string length $bytes] <= 65536} {
        expect "$what: entry text" \
            [drive::ask "binary encode hex \[encoding convertto utf-8 \[$card.entry get\]\]"] \
            [binary encode hex $bytes]
    }
    lassign [cards $bytes] mil mm
    set shown [expr {$card eq ".card1" ? $mil : $mm}]
    expect "$what: $card result" [until "$card.result cget -text" $shown] $shown
    expect "$what: window size" [drive::ask {list [winfo width .] [winfo height .]}] {520 330}
    expect "$what: geometry" [regexp {^520x330[+-]} [drive::ask wm geometry .]] 1
    expect "$what: stderr" [read [set f [open $::errors]]][close $f] ""
}

# Empties both entries with the Clear button, as a user would.
proc clear {} {
    drive::click .btns.clear
    expect "after Clear" [until {list [.card1.entry get] [.card2.entry get]} {{} {}}] {{} {}}
}

# Pastes `bytes` into the empty entry of `card` and checks the outcome.
proc paste_case {what card bytes {selection CLIPBOARD}} {
    clear
    drive::paste $card.entry $bytes $selection
    # Tk's X selection code ends a pasted text at its first NUL.
    set nul [string first \0 $bytes]
    if {$nul >= 0} { set bytes [string range $bytes 0 $nul-1] }
    check $what $card $bytes
}

# The 29 characters that parse() takes for white space.
set white_space {}
foreach c {0009 000A 000B 000C 000D 001C 001D 001E 001F 0020 0085 00A0 1680 2000 2001
           2002 2003 2004 2005 2006 2007 2008 2009 200A 2028 2029 202F 205F 3000} {
    lappend white_space [format %c 0x$c]
}

proc huge_pastes {} {
    set size [expr {10 << 20}]
    paste_case "10 MB of digits" .card1 0.[string repeat 7 [expr {$size - 2}]]
    # Seeded noise from many scripts, digits, signs, Tcl's special characters,
    # white space and control characters. It is well-formed UTF-8: Tk gives up
    # on a large paste that is not ("selection owner didn't respond").
    expr {srand(20261218)}
    set pool [split "09.e_-+\[\]\$\{\}\\\";x \t\n\x01\x1F\u00E9\u0663\u0967\u0416\u05D0\u0627\u200B\u200F\u0301\u3000\u4E2D\uFF11\uFF0E\uFFFD" ""]
    set noise {}
    for {set i 0} {$i < 65536} {incr i} { append noise [lindex $pool [expr {int(rand() * [llength $pool])}]] }
    set noise [utf8 $noise]
    paste_case "10 MB of garbage" .card2 [string repeat $noise [expr {$size / [string length $noise]}]]
}

proc strange_pastes {} {
    set ws [join $::white_space ""]
    set cases [list \
        "NUL inside"            [utf8 "1\0002"] \
        "NUL first"             [utf8 "\00012"] \
        "lone high surrogate"   [binary format a*H*a* 1 eda080 2] \
        "lone low surrogate"    [binary format a*H* 12 edb080] \
        "reversed surrogates"   [binary format H*H*a* edb080 eda080 7] \
        "right-to-left marks"   [utf8 "\u200F12\u200E"] \
        "right-to-left override" [utf8 "\u202E-12\u202C"] \
        "Arabic digits, RTL mark" [utf8 "\u200F\u0661\u0662"] \
        "combining accent"      [utf8 "12\u0301"] \
        "combining first"       [utf8 "\u030312"] \
        "astral digits"         [binary format H*H* f09d9f99 f09d9f9a] \
        "all white space"       [utf8 "$ws-2.5$ws"] \
        "only white space"      [utf8 $ws] \
    ]
    set card .card1
    foreach {what bytes} $cases {
        paste_case $what $card $bytes
        set card [expr {$card eq ".card1" ? ".card2" : ".card1"}]
    }
    foreach c $::white_space {
        paste_case [format "white space U+%04X" [scan $c %c]] $card [utf8 "${c}12$c"]
        set card [expr {$card eq ".card1" ? ".card2" : ".card1"}]
    }
    # The middle button pastes PRIMARY.
    paste_case "PRIMARY with blanks" .card1 [utf8 " 12 "] PRIMARY
    paste_case "PRIMARY astral digits" .card2 [binary format H*a* f09d9f99 e3] PRIMARY
}

# Tcl's special characters at the start, inside and at the end, typed with
# real keys and pasted; then whole commands, which must stay plain text.
proc tcl_characters {} {
    foreach m {[ ] $ \{ \} \\ \" ;} {
        foreach text [list "${m}12" "1${m}2" "12${m}"] {
            clear
            drive::click .card1.entry
            drive::type $text
            check "typed $text" .card1 [utf8 $text]
        }
    }
    foreach text {{[exit 3]} {$argv0} {$::tcl_platform(os)} {{*}{exit 4}} {[puts stderr boom]}
                  {1;exit 5} {"[exit 6]"} {\[exit\]} {1[set x 2]} {$} {[} "\\\n"} {
        paste_case "pasted $text" .card2 [utf8 $text]
    }
}

# 1,000 key presses as fast as xdotool sends them, into both entries in
# turn: Tab moves from the mil entry to the mm entry and Shift-Tab back, and
# each move selects the entry's text, which the next key then replaces.
proc key_storm {} {
    clear
    drive::click .card1.entry
    set keys {1 2 5 0 period e minus plus underscore BackSpace x bracketleft dollar semicolon}
    set chars {1 2 5 0 . e - + _ {} x [ $ ;}
    expr {srand(7)}
    set texts {{} {}}
    set side 0
    set presses {}
    while {[llength $presses] < 1000} {
        set text ""
        for {set i 0} {$i < 4} {incr i} {
            set k [expr {int(rand() * [llength $keys])}]
            lappend presses [lindex $keys $k]
            if {[lindex $keys $k] eq "BackSpace"} {
                # The first key after a move deletes the selected text.
                set text [expr {$i == 0 ? "" : [string range $text 0 end-1]}]
            } else {
                append text [lindex $chars $k]
            }
        }
        lset texts $side $text
        lappend presses [expr {$side == 0 ? "Tab" : "shift+Tab"}]
        set side [expr {1 - $side}]
    }
    exec xdotool key --delay 0 {*}$presses
    check "key storm, mil entry" .card1 [utf8 [lindex $texts 0]]
    check "key storm, mm entry" .card2 [utf8 [lindex $texts 1]]
}

proc steps {} {
    drive::start $::milmm $::xwin $::errors
    foreach step $::steps {
        set started [clock milliseconds]
        $step
        puts "$step: [expr {[clock milliseconds] - $started}] ms"
    }
    expect "exit status" [drive::close_window] 0
    expect "stderr at the end" [read [set f [open $::errors]]][close $f] ""
}

# Whatever goes wrong, milmm does not outlive the test.
set code [catch steps]
if {$code} { puts stderr $::errorInfo }
drive::kill
file delete $errors
exit [expr {$code || $drive::failures > 0}]
