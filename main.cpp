// milmm: converts lengths between mil and millimetre while the user types.
#include "window/app.hpp"

#include <exception>
#include <iostream>

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>

namespace {

// A GUI program's stderr goes nowhere on Windows: shows `message` (UTF-8)
// in a message box instead.
void show_error(std::string_view message) {
  const int size = static_cast<int>(message.size());
  std::wstring text(MultiByteToWideChar(CP_UTF8, 0, message.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, message.data(), size, text.data(), static_cast<int>(text.size()));
  MessageBoxW(nullptr, text.c_str(), L"milmm", MB_OK | MB_ICONERROR);
}

}  // namespace
#endif

int main() {
  try {
    App app;
    app.run();
    return 0;
  } catch (const std::exception& e) {
    // Tk could not start, most likely for want of a display: say why.
    std::cerr << e.what() << '\n';
#ifdef _WIN32
    show_error(e.what());
#endif
    return 1;
  }
}
