# tk_dump: what Tk has set up for the converter window's own widgets and
# classes, as text: bindtags and bindings of every widget, the bindings of
# the root's class, `all` and the classes in use, the virtual events, the
# styles and layouts in use, and the fonts. The root's class (the program's
# name) is written ROOT, so that milmm and a wish script compare.
proc tk_dump {} {
    set root [winfo class .]
    set widgets {}
    set queue .
    while {[llength $queue]} {
        set queue [lassign $queue w]
        lappend widgets $w
        lappend queue {*}[lsort [winfo children $w]]
    }
    set lines {}
    foreach w $widgets {
        lappend lines "bindtags $w [lmap t [bindtags $w] {expr {$t eq $root ? {ROOT} : $t}}]"
        foreach seq [lsort [bind $w]] { lappend lines "bind $w $seq {[bind $w $seq]}" }
        if {![catch {$w cget -font} font]} { lappend lines "font of $w $font" }
    }
    foreach tag [list $root all TEntry TButton TLabel TFrame Label] {
        set name [expr {$tag eq $root ? "ROOT" : $tag}]
        foreach seq [lsort [bind $tag]] { lappend lines "bind $name $seq {[bind $tag $seq]}" }
    }
    foreach event [lsort [event info]] { lappend lines "event $event [event info $event]" }
    lappend lines "theme [ttk::style theme use]"
    foreach style {. TEntry TButton TLabel TFrame Card.TFrame} {
        lappend lines "style $style configure [ttk::style configure $style]"
        lappend lines "style $style map [ttk::style map $style]"
        if {$style ne "."} { lappend lines "style $style layout [ttk::style layout $style]" }
    }
    foreach font [lsort [font names]] { lappend lines "font $font [font configure $font]" }
    return [join $lines \n]
}
