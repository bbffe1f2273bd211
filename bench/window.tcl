# The converter window written as a wish script: the Tk baseline against
# which milmm's start-up is measured. It builds the same widgets, with the
# same options, in the same order as window/app.cpp. Its conversion is a
# plain Tcl approximation (string is double, format %.6f): only start-up is
# measured here.
# Usage: wish8.6 -encoding utf-8 bench/window.tcl

set BACKGROUND #f5f6f8
set UI_FONT "Microsoft YaHei UI"
set NUMBER_FONT Consolas

wm title . "mil / mm 单位转换工具"
wm geometry . 520x330
wm resizable . 0 0
. configure -background $BACKGROUND

ttk::style theme use clam
ttk::style configure TLabel -background $BACKGROUND -foreground #333333 -font [list $UI_FONT 11]
ttk::style configure TButton -font [list $UI_FONT 10]
ttk::style configure TEntry -fieldbackground #ffffff -foreground #000000
ttk::style configure Card.TFrame -background #ffffff -relief solid -borderwidth 1

ttk::label .title -text "mil ⇄ mm 英制 / 公制转换" -font [list $UI_FONT 14 bold]
pack .title -pady {16 12}

proc build_card {card prompt var unit} {
    ttk::frame $card -style Card.TFrame -padding 14
    pack $card -fill x -padx 24 -pady 6
    ttk::label $card.prompt -text $prompt
    grid $card.prompt -row 0 -column 0 -sticky w
    set ::$var ""
    ttk::entry $card.entry -textvariable $var -width 18 -font [list $::NUMBER_FONT 12]
    grid $card.entry -row 0 -column 1 -padx 8
    ttk::label $card.equals -text "= "
    grid $card.equals -row 0 -column 2
    ttk::label $card.result -text "—" -font [list $::NUMBER_FONT 13 bold] -foreground #1a6fb5
    grid $card.result -row 0 -column 3 -padx {4 0}
    ttk::label $card.unit -text $unit
    grid $card.unit -row 0 -column 4
}
build_card .card1 "输入 mil：" mil_var mm
build_card .card2 "输入 mm：" mm_var mil

ttk::frame .btns
pack .btns -pady 14
ttk::button .btns.clear -text "清空" -command clear
pack .btns.clear -side left -padx 8

ttk::label .tip -text "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸）" -foreground #888888 \
    -font [list $UI_FONT 9]
pack .tip

label .footer -text "milmm换算站 example.com" -background $BACKGROUND -foreground #aaaaaa \
    -font [list $UI_FONT 9]
place .footer -relx 1.0 -rely 1.0 -x -10 -y -8 -anchor se

proc result_text {text op} {
    set text [string trim $text]
    if {![string is double -strict $text]} { return "—" }
    set value [expr {$op eq "*" ? double($text) * 0.0254 : double($text) / 0.0254}]
    return [string trimright [string trimright [format %.6f $value] 0] .]
}
proc convert_mil {args} { .card1.result configure -text [result_text $::mil_var *] }
proc convert_mm {args} { .card2.result configure -text [result_text $::mm_var /] }
proc clear {} {
    set ::mil_var ""
    set ::mm_var ""
    .card1.result configure -text "—"
    .card2.result configure -text "—"
}
focus .card1.entry
trace add variable mil_var write convert_mil
trace add variable mm_var write convert_mm
