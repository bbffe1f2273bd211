// The window tests' and benchmarks' way in to an App's interpreter, which
// App keeps private and names this type its friend.
#pragma once

#include "window/app.hpp"

struct AppProbe {
  static tcl::Interp& interp(App& app) { return app.interp; }
  static std::vector<accessible::Element> accessible_elements() { return App::_accessible_elements(); }
  // How many changes of the desktop's resolution changed the window's scale.
  static int scale_changes(const App& app) { return app.scale_changes; }
  // Puts `bridge` where the window tells its changes.
  static void connect(App& app, std::unique_ptr<accessible::Bridge> bridge) { app.accessibility = std::move(bridge); }
};
