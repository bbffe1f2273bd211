// What the model keeps of one widget (model.cpp, changes.cpp).
#pragma once

#include "accessible/model.hpp"
#include "tcl/handles.hpp"

#include <memory>
#include <string>

namespace accessible {

struct Model::Watch {
  const Element* element;
  Tk_Window window;  // nullptr once the widget is gone
  std::unique_ptr<tcl::EventHandler> handler;
  // What was last told: an entry's and a result's text, an entry's caret
  // and selection, a result's announcement.
  std::u32string text;
  int caret = 0;
  Range selection;
  std::string announcement;
};

// What Tk's handlers tell the model (changes.cpp).
struct Model::Events {
  static void on_widget(Model& model, Watch& watch, const XEvent& event);
  // Sees every event first; true ends it there.
  static bool on_any(Model& model, const XEvent& event);
};

// The roles whose text changes, and is told when it does.
inline bool has_text_told(Role role) { return role == Role::entry || role == Role::result; }

}  // namespace accessible
