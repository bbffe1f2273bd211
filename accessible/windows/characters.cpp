/*
 * Decodes an entry's UTF-8 text into code points once, then answers moves and ranges by index into
 * them. Both next and previous step through is_boundary, and utf16 turns a range back into Windows
 * text.
 */
#include "accessible/windows/characters.hpp"

#include "accessible/windows/com.hpp"

#include <cwctype>

namespace accessible::win {

namespace {

bool is_space(char32_t c) { return c < 0x10000 && std::iswspace(static_cast<wint_t>(c)); }

}  // namespace

Characters::Characters(const std::string& utf8) {
  const std::wstring wide = win::utf16(utf8);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = wide[i];
    // A surrogate pair becomes one character: D835 DFCE gives 0x10000 + 0xD400 + 0x3CE = 0x1D7CE.
    // An unpaired half is kept as it is.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      text_ += 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else {
      text_ += unit;
    }
  }
}

// In "12 + 3" words begin at 0, 3 and 5, and the end, 6, also counts.
bool Characters::is_boundary(TextUnit unit, int at) const {
  if (at <= 0 || at >= length()) return true;
  switch (unit) {
    case TextUnit::character: return true;
    // A word runs to the start of the next, its spaces with it.
    case TextUnit::word: return is_space(text_[at - 1]) && !is_space(text_[at]);
    default: return false;
  }
}

int Characters::next(TextUnit unit, int at) const {
  if (at < 0) at = 0;
  // Steps before testing, so a position already on a boundary still moves on.
  do ++at;
  while (at < length() && !is_boundary(unit, at));
  return at < length() ? at : length();
}

int Characters::previous(TextUnit unit, int at) const {
  if (at > length()) at = length();
  do --at;
  while (at > 0 && !is_boundary(unit, at));
  return at > 0 ? at : 0;
}

std::wstring Characters::utf16(int first, int last) const {
  std::wstring out;
  for (int i = first < 0 ? 0 : first; i < last && i < length(); ++i) {
    const char32_t c = text_[i];
    if (c < 0x10000) {
      out += static_cast<wchar_t>(c);
    } else {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace accessible::win
