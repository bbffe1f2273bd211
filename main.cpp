// milmm: converts lengths between mil and millimetre while the user types.
#include "window/app.hpp"

#include <cstdio>
#include <exception>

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

// Held while milmm runs, so that its installer and uninstaller can tell and
// wait instead of replacing or removing files in use. Local\: one per
// session, as the per-user install is. Closed (released) when main returns.
class RunningMutex {
 public:
  RunningMutex() : handle_(CreateMutexW(nullptr, FALSE, L"Local\\milmm-running")) {}
  ~RunningMutex() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  RunningMutex(const RunningMutex&) = delete;
  RunningMutex& operator=(const RunningMutex&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace
#endif

int main() {
#ifdef _WIN32
  const RunningMutex running;
#endif
  try {
    App app;
    app.run();
    return 0;
  } catch (const std::exception& e) {
    // Tk could not start, most likely for want of a display: say why.
    // (stdio, not iostream: iostream's start-up work would run on every start)
    std::fprintf(stderr, "%s\n", e.what());
#ifdef _WIN32
    show_error(e.what());
#endif
    return 1;
  }
}
