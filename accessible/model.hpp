// What every accessibility bridge asks of the window, answered from Tk
// itself at the moment it is asked: an element's name, its text and an
// entry's caret, the button's action, and when the focus or a caret moves
// or a widget goes. Texts travel as Tcl objects read from the widgets, never
// through a script. Offsets count characters (code points), as both ATK and
// UI Automation do, whereas Tcl 8.6 counts UTF-16 units.
#pragma once

#include "accessible/accessible.hpp"
#include "tcl/tcl.hpp"

#include <tk.h>

#include <functional>
#include <string>
#include <vector>

namespace accessible {

// What a bridge is told as it happens. Each callback may be left empty.
struct Listener {
  std::function<void(const Element&, bool focused)> focus_changed;
  std::function<void(const Element&)> caret_moved;  // an entry's insert cursor, after a key or click
  std::function<void(const Element&)> destroyed;    // the widget is going; do not ask it again
  std::function<void()> window_destroyed;           // the root window is going
};

class Model {
 public:
  // Watches the widgets of `elements` through Tk's event handlers (not
  // bindings: Tcl's view of the window stays as it was). Until `listen` is
  // called nothing is reported.
  Model(tcl::Interp& interp, std::vector<Element> elements);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  void listen(Listener listener) { listener_ = std::move(listener); }

  const std::vector<Element>& elements() const noexcept { return elements_; }
  // The element of Tk path `path`, or nullptr.
  const Element* find(const std::string& path) const;

  // The root window's title: the application's name for a reader.
  std::string title() const;
  // What a reader calls the element: an entry its prompt's text, every
  // other element its own text.
  std::string name(const Element& element) const;
  // The text the element shows (UTF-8): an entry's contents, a label's or
  // the button's text.
  std::string text(const Element& element) const;
  // An entry's insert cursor in characters from the start; 0 for others.
  int caret(const Element& element) const;
  // Whether the element has the keyboard focus.
  bool focused(const Element& element) const;
  // Whether the widget still exists.
  bool exists(const Element& element) const;
  // The button's action, exactly what a click does (`invoke`).
  void press(const Element& element);
  // Replaces all of an entry's text with `text`, as typing would.
  void set_text(const Element& element, const tcl::Obj& text);
  // Tk's window of the element, or nullptr once it is gone.
  Tk_Window tk_window(const Element& element) const;

 private:
  struct Watch;  // one widget's event handler and what it last saw
  static void on_event(ClientData watch, XEvent* event);
  static void check_caret(ClientData watch);
  static void on_root_event(ClientData model, XEvent* event);

  tcl::Interp& interp_;
  std::vector<Element> elements_;
  std::vector<std::unique_ptr<Watch>> watches_;
  Tk_Window root_ = nullptr;
  Listener listener_;
};

// Characters (code points) in the first `units` UTF-16 units of `text`.
int characters_in(const tcl::Obj& text, int units);

}  // namespace accessible
