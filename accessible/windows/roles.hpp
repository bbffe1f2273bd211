// What each element is to MSAA and to UI Automation: the one place a role
// is mapped on Windows.
#pragma once

#include "accessible/accessible.hpp"
#include "accessible/windows/uia.hpp"

#include <oleacc.h>

namespace accessible::win {

struct Kind {
  long msaa_role;
  int control_type;   // UI Automation's
  bool focusable;
  bool read_only;     // MSAA's state: a label, not the window itself
};

// `element` is nullptr for the application's window.
inline Kind kind_of(const Element* element) {
  if (!element) return {ROLE_SYSTEM_CLIENT, uia::WINDOW, false, false};
  switch (element->role) {
    case Role::entry: return {ROLE_SYSTEM_TEXT, uia::EDIT, true, false};
    case Role::button: return {ROLE_SYSTEM_PUSHBUTTON, uia::BUTTON, true, false};
    case Role::text:
    case Role::result: break;
  }
  return {ROLE_SYSTEM_STATICTEXT, uia::TEXT, false, true};
}

}  // namespace accessible::win
