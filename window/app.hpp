// The converter window: Tk's root window with a mil card and a mm card that
// convert their entry's text live on every edit, a Clear button, a hint line
// and a footer credit. The conversion rules themselves live in conversion/;
// this class only reads the entries and shows the results.
#pragma once

#include "accessible/accessible.hpp"
#include "tcl/tcl.hpp"
#include "window/scale.hpp"

#include <memory>
#include <optional>
#include <vector>

struct DesignFont;

class App {
 public:
  // Starts Tk and builds the whole window. Throws tcl::Error with Tk's
  // message if Tk cannot start, e.g. with no display to open.
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop until the window is closed.
  void run();

  // Shows the mil entry's text converted to mm in the mil card.
  void convert_mil();
  // Shows the mm entry's text converted to mils in the mm card.
  void convert_mm();
  // Empties both entries and resets both results to the placeholder.
  void clear();
  // Takes the scale the desktop's new resolution `dpi` asks for, by the
  // rules of the start, unless its factor is the one the window has.
  void follow_dpi(double dpi);

 private:
  friend struct AppProbe;  // the window tests' way in to the interpreter

  // Returns an interpreter with Tcl and Tk started, with tk_startup's
  // shortcuts; where Tk is not what they rely on, started again the
  // ordinary way, with one line on stderr (unless tk_startup::strict(),
  // when the mismatch is thrown as the error it is). Throws tcl::Error if
  // Tk cannot start.
  static tcl::Interp _start_tk();
  void _build_style();
  void _build_ui();
  void _build_card(const char* card, const char* prompt, const char* var_name, const char* unit,
                   tcl::Var& var, tcl::Widget& entry, tcl::Widget& result);
  // What each element of the window means to a screen reader.
  static std::vector<accessible::Element> _accessible_elements();
  void _build_accessible();
  // Tells a screen reader, if one listens, that `widget`'s text changed.
  void announce(const tcl::Widget& widget);
  // A distance of the design, in pixels of a 96-DPI display, on this one.
  int px(int pixels) const;
  // The font `design` at the window's scale.
  tcl::Obj font(const DesignFont& design) const;
  // The window's size at its scale, as wm geometry takes it.
  tcl::Obj _geometry() const;
  // Sets Tk's scaling to Xft's resolution where fonts are given in pixels.
  void _match_tk_scaling();
  // Gives every scaled distance, font and the window's size anew.
  void _apply_scale();
  // Makes `font` the default of the widget at `path`, created next, so that
  // Tk does not open its class's default only to drop it.
  void _font_before_default(const std::string& path, const tcl::Obj& font);

  // Declared first so that it is destroyed last, after what refers to it.
  tcl::Interp interp;
  // The resolution Xft draws point sizes at, the display's, read once at
  // start (Xft reads it once).
  const double xft_dpi;
  // The scale factor (window/scale.hpp): as large as the desktop's
  // resolution asks and the screen's work area allows; at start, then
  // after each change of the resolution.
  double scale_factor;
  // The resolution the fonts are drawn at: the desktop's, unless the work
  // area allowed less than it asks, when the fonts shrink with the window
  // (96 times the factor). Fonts are in points where it is Xft's, else in
  // pixels.
  double font_dpi;
  // How many changes of the desktop's resolution changed the scale.
  int scale_changes = 0;

  tcl::Var mil_var;
  tcl::Widget mil_entry;
  tcl::Widget mil_result;
  tcl::Var mm_var;
  tcl::Widget mm_entry;
  tcl::Widget mm_result;

  std::optional<tcl::Command> clear_command;
  std::optional<tcl::WriteTrace> mil_trace;
  std::optional<tcl::WriteTrace> mm_trace;
  // After the widgets and traces, so that it is disconnected first.
  std::unique_ptr<accessible::Bridge> accessibility;
  // Last, so that no change is followed while the window is taken down.
  std::optional<scale::DpiWatch> dpi_watch;
};
