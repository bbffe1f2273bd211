// What the model keeps of one widget (model.cpp, changes.cpp).
#pragma once

#include "accessible/model.hpp"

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

// The roles whose text changes, and is told when it does.
inline bool has_text_told(Role role) { return role == Role::entry || role == Role::result; }

}  // namespace accessible
