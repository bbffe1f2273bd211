// What the tests that read milmm.exe as a screen reader does share: the
// window they look for, a COM reference, MSAA's own child id, Windows' text
// as UTF-8, and the "ok: ..." / "FAIL: ..." lines of the reader programs.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <utility>

namespace reader {

inline const wchar_t* const TITLE = L"mil / mm 单位转换工具";
// Where the keyboard is before the user does anything: milmm starts in the
// mil entry, so that the first keys typed land there.
inline const std::string FOCUS_AT_START = "输入 mil：";

// What a result is named while it shows "—": what a reader says for it.
inline const std::string NO_RESULT = "无结果";

// A COM reference, released when it goes.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* owned) : p(owned) {}
  Ref(Ref&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  // Where a function writes the reference; as void** for those that take any interface.
  T** out() { return &p; }
  void** out_any() { return reinterpret_cast<void**>(&p); }
};

// The child id an MSAA call gives for the object itself.
inline VARIANT self() {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

inline std::string utf8(const wchar_t* text) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// The checks a reader program made so far.
inline int passed = 0, failed = 0;
inline void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
inline void check(bool ok, const std::string& what) {
  say(std::string(ok ? "ok" : "FAIL") + ": " + what);
  (ok ? passed : failed)++;
}

}  // namespace reader
