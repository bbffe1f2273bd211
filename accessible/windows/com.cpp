/*
 * Converts text between UTF-8, UTF-16 and BSTR, calling each Windows conversion twice: once to
 * measure, once to fill.
 */
#include "accessible/windows/com.hpp"

namespace accessible::win {

std::wstring utf16(const std::string& utf8) {
  // The explicit length keeps embedded NULs and adds no terminator.
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string utf8(const wchar_t* utf16) {
  if (!utf16) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
  // The measured size includes the NUL, so 1 is an empty string and 0 a failed conversion.
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

BSTR bstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }
BSTR bstr(const std::string& text) { return bstr(utf16(text)); }

}  // namespace accessible::win
