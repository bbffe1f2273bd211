// The window tests' and benchmarks' way in to an App's interpreter, which
// App keeps private and names this type its friend.
#pragma once

#include "window/app.hpp"

struct AppProbe {
  static tcl::Interp& interp(App& app) { return app.interp; }
};
