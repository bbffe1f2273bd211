// milmm: converts lengths between mil and millimetre while the user types.
#include "window/app.hpp"

#include <exception>
#include <iostream>

int main() {
  try {
    App app;
    app.run();
    return 0;
  } catch (const std::exception& e) {
    // Tk could not start, most likely for want of a display: say why.
    std::cerr << e.what() << '\n';
    return 1;
  }
}
