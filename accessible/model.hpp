// The one way between Tk and a screen-reader bridge. Every read a bridge
// makes (names, texts, the caret, the selection, where a widget is), every
// write (text, caret, selection, focus, the button's action) goes through
// here, checked: an offset a reader sends that is out of range changes
// nothing. The model keeps what it last told of each widget and alone
// decides what changed, so that each change is told once, in the order a
// sighted user sees it: an entry's new text, its caret, then its result.
//
// Offsets and lengths count characters (code points), as ATK and UI
// Automation do; Tcl 8.6 counts UTF-16 units. Texts travel as Tcl objects
// read from the widgets, never through a script.
#pragma once

#include "accessible/accessible.hpp"
#include "accessible/characters.hpp"
#include "tcl/tcl.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct Tk_Window_;  // Tk's window (model.cpp, watch.hpp)
struct _XDisplay;   // the window's display

namespace tcl {
class IdleCall;
class EventHandler;
class GenericHandler;
}  // namespace tcl

namespace accessible {

// What a bridge is told, as it happens. Each names its element.
namespace event {
// Characters `text` (`length` of them) came into the text at `at`...
struct TextInserted {
  const Element* element;
  int at;
  int length;
  std::string text;
};
// ...or went from it.
struct TextRemoved {
  const Element* element;
  int at;
  int length;
  std::string text;
};
struct CaretMoved {
  const Element* element;
  int offset;
};
// start == end: nothing is selected any more.
struct SelectionChanged {
  const Element* element;
  int start;
  int end;
};
struct FocusChanged {
  const Element* element;
  bool focused;
};
// The window got the keyboard focus, or lost it, whether or not one of its
// elements has it: told before the element's own FocusChanged when the
// focus comes in, after it when the focus goes.
struct WindowFocusChanged {
  bool focused;
};
// A result's new value, as it is to be said ("0.3048 mm"; for the
// placeholder, its spoken form). Told once per real change.
struct Announced {
  const Element* element;
  std::string text;
};
// The widget is going: ask nothing more of it.
struct Destroyed {
  const Element* element;
};
// The root window is going.
struct WindowDestroyed {};
}  // namespace event

using Event = std::variant<event::TextInserted, event::TextRemoved, event::CaretMoved, event::SelectionChanged,
                           event::FocusChanged, event::WindowFocusChanged, event::Announced, event::Destroyed,
                           event::WindowDestroyed>;

// A key pressed or released in the window, as the display told it.
struct Key {
  bool press = true;  // else released
  unsigned long keysym = 0;  // with Control left out, as the key types
  unsigned keycode = 0;      // 0: an input method's commit, no key pressed
  unsigned state = 0;        // the modifiers and buttons held, as X gives them
  // The character the key types with Control left out (UTF-8), or empty.
  std::string text;
  // The key's name ("BackSpace"), looked up when asked: Xlib keeps no
  // name of a keysym outside its table, and makes one that is never freed.
  std::string name() const;
  unsigned long time = 0;  // the display's, in milliseconds
  // Which event it was: the same key seen again has the same of all three.
  unsigned long serial = 0;
  std::uintptr_t window = 0;
  static constexpr unsigned control = 1u << 2;  // Control in `state`
};

// A range of characters; start == end is none.
struct Range {
  int start = 0;
  int end = 0;
  bool operator==(const Range&) const = default;
};

// A colour, each channel 0 to 65535, as X gives them.
struct Colour {
  int red = 0, green = 0, blue = 0;
};

// How a widget's text is drawn: the font's family, its size in points and
// its weight (400 normal, 700 bold), and the colours of the text and of
// what is behind it, where Tk names them.
struct TextStyle {
  std::string family;
  int points = 0;
  int weight = 400;
  std::optional<Colour> foreground;
  std::optional<Colour> background;
};

// Where a widget is on the screen, in pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

class Model {
 public:
  // Watches the widgets of `elements` through Tk's event handlers (not
  // bindings: Tcl's view of the window stays as it was). Nothing is told
  // until `listen` is called.
  Model(tcl::Interp& interp, std::vector<Element> elements);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  void listen(std::function<void(const Event&)> listener) { listener_ = std::move(listener); }

  // What may have changed in `path`'s text: looked at once Tcl is idle.
  void changed(const std::string& path);

  const std::vector<Element>& elements() const noexcept { return elements_; }
  // The element of Tk path `path`, or nullptr.
  const Element* find(const std::string& path) const;
  // An entry's result, or nullptr.
  const Element* result_of(const Element& entry) const { return find(entry.result); }

  // The running Tk's version ("8.6.13"), not that of the headers milmm was
  // built with.
  std::string toolkit_version() const;

  // --- Reads: a widget that is gone answers empty, 0 or false -------------
  // The root window's title: the application's name for a reader.
  std::string title() const;
  // What a reader calls the element: an entry its prompt's text, a result
  // its announcement ("0.3048 mm", the placeholder's spoken form), every
  // other element its own text.
  std::string name(const Element& element) const;
  // The text the element shows (UTF-8): an entry's contents, a label's or
  // the button's text.
  std::string text(const Element& element) const;
  // How a result's value is said: its text and unit, or the spoken form of
  // the placeholder; other elements' text as it is.
  std::string announcement(const Element& element) const;
  // Characters in the element's text.
  int length(const Element& element) const;
  // An entry's insert cursor in characters from the start; 0 for others.
  int caret(const Element& element) const;
  // An entry's selection; an empty range if none.
  Range selection(const Element& element) const;
  // How the element's text is drawn; nothing for the button, or once the
  // widget is gone.
  std::optional<TextStyle> text_style(const Element& element) const;
  // Whether the element has the keyboard focus.
  bool focused(const Element& element) const;
  // Whether the window has the keyboard focus (on one of its elements, or
  // on none of them).
  bool window_focused() const;
  // The element that has the keyboard focus, or nullptr.
  const Element* focused_element() const;
  // Whether the element, or with nullptr the root window, still exists.
  bool exists(const Element& element) const;
  bool window_exists() const noexcept { return root_ != nullptr; }
  // Whether the element (nullptr: the root window) is mapped.
  bool showing(const Element* element) const;
  // The element's (nullptr: the root window's) box on the screen.
  std::optional<Box> screen_box(const Element* element) const;

  // --- The platform's windows, for a bridge that works with them ----------
  // The platform's handle of the element's (nullptr: the root window's)
  // window, as `winfo id` gives it (an HWND on Windows); 0 while Tk has not
  // made it, or once it is gone. Never makes the window.
  std::uintptr_t native_window(const Element* element) const;
  // The windows Tk has made inside `path` (toplevels left out), in the
  // order Tk made them (`winfo children`), each with its path.
  struct Child {
    std::string path;
    std::uintptr_t native;
  };
  std::vector<Child> children(const std::string& path) const;
  // Calls `shown` with each element (nullptr: the root window) whenever its
  // window is mapped or moved, from then on: Tk may have made its native
  // window anew (it makes the root's frame anew on `wm overrideredirect`).
  void follow_native_windows(std::function<void(const Element*)> shown);

  // --- The display's input, on X11 (x11.cpp) -------------------------------
  // From then on, hands every key the window gets to `listener` before Tk
  // sees it; a key the listener returns true for (consumed) goes no
  // further: no binding sees it, nothing is typed.
  void listen_keys(std::function<bool(const Key&)> listener);
  // The descriptor of the display's connection: readable when input comes.
  int input_fd() const;
  // Whether input has been read from the connection already and waits.
  bool input_pending() const;

  // --- Writes, as a user's typing would; each false if it changed nothing --
  // Puts `text` into an entry at character `at`; an `at` past the end (or
  // negative) is the end, as GTK's entries take it.
  bool insert_text(const Element& element, int at, const tcl::Obj& text);
  // Deletes characters [start, end) of an entry; an end past the text is
  // its end, and a negative or reversed range deletes nothing.
  bool delete_text(const Element& element, int start, int end);
  // Replaces all of an entry's text with `text`.
  bool set_text(const Element& element, const tcl::Obj& text);
  // Moves an entry's caret to character `offset` (0 to the length).
  bool set_caret(const Element& element, int offset);
  // Selects characters [start, end) of an entry (0 <= start <= end <= the
  // length); an empty range selects nothing.
  bool set_selection(const Element& element, Range range);
  // Gives the keyboard focus to an entry or the button; nothing else takes it.
  bool focus(const Element& element);
  // The button's action, exactly what a click does (`invoke`).
  bool press(const Element& element);

  // --- An entry's characters, for a reader that reads them one by one ---
  // The box of an entry's character `at` (in characters), in pixels from
  // the widget's top left corner; at the end of its text, a box of width 0
  // just after the last character.
  Box character_box(const Element& element, int at) const;

 private:
  struct Watch;  // one widget's handler and what was last told of it
  struct Events;  // what Tk's handlers tell (changes.cpp)
  Watch* watch_of(const Element& element) const;
  // Tk's window of the element (nullptr: the root's), nullptr once it is gone.
  Tk_Window_* window_of(const Element* element) const;
  void look();
  void look_at(Watch& watch);
  void tell(const Event& event) const;
  void tell_text(Watch& watch, const std::string& now);

  tcl::Interp& interp_;
  std::vector<Element> elements_;
  std::vector<std::unique_ptr<Watch>> watches_;
  Tk_Window_* root_ = nullptr;  // nullptr once the window is gone
  _XDisplay* display_ = nullptr;  // open as long as Tk is
  std::function<void(const Event&)> listener_;
  std::unique_ptr<tcl::IdleCall> look_later_;
  std::unique_ptr<tcl::GenericHandler> destroy_handler_;  // before any widget's own handler
  std::unique_ptr<tcl::EventHandler> root_focus_;
  std::vector<std::unique_ptr<tcl::EventHandler>> native_windows_;
  std::unique_ptr<tcl::GenericHandler> keys_;
};

}  // namespace accessible
