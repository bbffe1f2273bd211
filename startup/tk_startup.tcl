# Tk's start for the converter window: Tk's own scripts as Tk runs them,
# with what the window never uses put off until first needed. Built into
# milmm (startup/CMakeLists.txt) and run by startup/tk_startup.cpp before
# Tk_Init, which then calls the `tkInit` defined here, Tk's hook for an
# application's own start.
#
# While tk.tcl and ttk.tcl run:
# - `source` leaves out the class bindings of widgets the window never
#   creates, classic and themed (`skipped` below), and keeps each such call.
#   The first time any of those widgets is created (each widget command is
#   stood in for until then), all the kept files are sourced at global
#   level in their original order, as tk.tcl and ttk.tcl would have, and
#   the widget commands are themselves again. The window's own classes
#   (TEntry, TButton, TLabel, TFrame, Label, the root) and `all` are bound
#   at start exactly as before; menu.tcl binds `all` and stays.
# - `package require msgcat` is refused once, in tk.tcl, which then defines
#   its own ::tk::msgcat::mc and mcmax; these are replaced by commands that
#   load msgcat and Tk's message catalogue (as tk.tcl would) on first use,
#   which only Tk's dialogs make, then pass the call on with the caller's
#   namespace, which is where msgcat looks for the messages.
# Procedures of the classic files are in Tk's tclIndex and load by
# themselves, as ever; those of the themed ones serve only their own
# widgets. What differs is seen only by introspection before first use: the
# stand-ins are procedures, `bind Text` is empty, msgcat is not yet loaded.
# The proper fix is in Tk: load class bindings per class on first use.
#
# At the end `check` makes sure Tk did what this relies on (every skipped
# file seen, msgcat asked for once, tk.tcl's own mc defined); if not, it
# sets ::milmm::startup::mismatch and fails Tk_Init with a message, and
# milmm starts Tk again the ordinary way (window/app.cpp).
namespace eval ::milmm::startup {
    variable skipped {
        button.tcl entry.tcl listbox.tcl panedwindow.tcl scale.tcl scrlbar.tcl
        spinbox.tcl text.tcl
        ttk/menubutton.tcl ttk/scrollbar.tcl ttk/scale.tcl ttk/progress.tcl
        ttk/notebook.tcl ttk/panedwindow.tcl ttk/combobox.tcl ttk/spinbox.tcl
        ttk/treeview.tcl ttk/sizegrip.tcl
    }
    variable triggers {
        ::button ::checkbutton ::radiobutton ::entry ::listbox ::panedwindow
        ::scale ::scrollbar ::spinbox ::text
        ::ttk::menubutton ::ttk::scrollbar ::ttk::scale ::ttk::progressbar
        ::ttk::notebook ::ttk::panedwindow ::ttk::combobox ::ttk::spinbox
        ::ttk::treeview ::ttk::sizegrip
    }
    variable kept {}          ;# the skipped `source` calls, in order
    variable msgcat_asked 0

    # Returns the name `skipped` knows `file` by: "text.tcl" for Tk's
    # library/text.tcl, "ttk/entry.tcl" for library/ttk/entry.tcl. Changes nothing.
    proc library_name {file} {
        set name [file tail $file]
        if {[file tail [file dirname $file]] eq "ttk"} { set name ttk/$name }
        return $name
    }
    # These two stand in for `source` and `package` while Tk's scripts run
    # (so they run in the global namespace, and name everything of theirs in
    # full).
    # Returns what `source` returns; a skipped file returns "" unread, its
    # call appended to `kept`.
    proc filter_source {args} {
        namespace upvar ::milmm::startup skipped skipped kept kept
        if {[::milmm::startup::library_name [lindex $args end]] in $skipped} {
            lappend kept [list ::source {*}$args]
            return
        }
        tailcall ::milmm::startup::real_source {*}$args
    }
    # Returns what `package` returns; `package require msgcat` (exactly)
    # fails instead, counted in `msgcat_asked`.
    proc filter_package {args} {
        namespace upvar ::milmm::startup msgcat_asked msgcat_asked
        if {$args eq {require msgcat}} {
            incr msgcat_asked
            return -code error "msgcat loads on first use"
        }
        tailcall ::milmm::startup::real_package {*}$args
    }

    # Sources the kept files at global level, in order, and makes the
    # widget commands themselves again; run once, by the first stand-in
    # called. Returns nothing; empties `kept`.
    proc load_kept {} {
        variable triggers; variable kept
        foreach command $triggers {
            rename $command {}
            rename ::milmm::startup::widget$command $command
        }
        foreach call $kept { uplevel #0 $call }
        set kept {}
    }
    # Replaces each widget command of `triggers` by a procedure that runs
    # load_kept, then the widget command. Returns nothing.
    proc stand_in {} {
        variable triggers
        foreach command $triggers {
            rename $command ::milmm::startup::widget$command
            proc $command {args} "::milmm::startup::load_kept; tailcall $command {*}\$args"
        }
    }

    # Loads msgcat and Tk's message catalogue, as tk.tcl would have, and
    # makes ::tk::msgcat::mc and mcmax msgcat's (or, without msgcat, tk.tcl's
    # own again). Returns nothing.
    proc load_msgcat {} {
        if {[catch {package require msgcat}]} {
            # Without msgcat, tk.tcl's own mc and mcmax, as Tk would have kept.
            foreach command {mc mcmax} {
                rename ::tk::msgcat::$command {}
                rename ::milmm::startup::tk_$command ::tk::msgcat::$command
            }
            return
        }
        proc ::tk::msgcat::mc {args} {tailcall ::msgcat::mc {*}$args}
        proc ::tk::msgcat::mcmax {args} {tailcall ::msgcat::mcmax {*}$args}
        namespace eval ::tk::msgcat {::msgcat::mcload [file join $::tk_library msgs]}
    }
    # Keeps tk.tcl's own mc and mcmax aside and puts in their place
    # procedures that run load_msgcat, then the real one. Returns nothing.
    proc defer_msgcat {} {
        foreach command {mc mcmax} {
            rename ::tk::msgcat::$command ::milmm::startup::tk_$command
            proc ::tk::msgcat::$command {args} \
                "::milmm::startup::load_msgcat; tailcall ::tk::msgcat::$command {*}\$args"
        }
    }

    # Returns nothing if Tk's scripts did what the cuts rely on; otherwise
    # sets `mismatch` and raises an error saying what differed.
    proc check {} {
        variable skipped; variable kept; variable msgcat_asked
        set seen {}
        foreach call $kept { lappend seen [library_name [lindex $call end]] }
        foreach name $skipped {
            if {$name ni $seen} { lappend missing "$name not sourced" }
        }
        if {$msgcat_asked != 1} { lappend missing "msgcat asked for $msgcat_asked times" }
        foreach command {mc mcmax} {
            if {[info procs ::tk::msgcat::$command] eq ""} {
                lappend missing "no ::tk::msgcat::$command"
            }
        }
        if {[info exists missing]} {
            variable mismatch 1
            error "Tk's start-up scripts are not those milmm was made for: [join $missing {, }]"
        }
    }
}

# Tk's hook, called by Tk_Init: runs Tk's library (tk.tcl, which sources
# ttk.tcl) with `source` and `package` filtered, then checks and puts the
# stand-ins in place. Returns nothing; deletes itself. Raises the error of
# Tk's scripts, or check's.
proc tkInit {} {
    global tk_library tk_version tk_patchLevel
    rename tkInit {}
    rename ::source ::milmm::startup::real_source
    rename ::package ::milmm::startup::real_package
    rename ::milmm::startup::filter_source ::source
    rename ::milmm::startup::filter_package ::package
    try {
        tcl_findLibrary tk $tk_version $tk_patchLevel tk.tcl TK_LIBRARY tk_library
    } finally {
        rename ::source {}
        rename ::package {}
        rename ::milmm::startup::real_source ::source
        rename ::milmm::startup::real_package ::package
    }
    ::milmm::startup::check
    ::milmm::startup::stand_in
    ::milmm::startup::defer_msgcat
}
