#include "accessible/windows/characters.hpp"

#include "accessible/characters.hpp"

#include <algorithm>
#include <cwctype>

namespace accessible::win {

namespace {

bool is_space(char32_t c) { return c < 0x10000 && std::iswspace(static_cast<wint_t>(c)); }

}  // namespace

Characters::Characters(const std::string& utf8) : text_(code_points(utf8)) {}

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
  first = std::clamp(first, 0, length());
  last = std::clamp(last, first, length());
  const std::u16string units = utf16_of(std::u32string_view(text_).substr(first, last - first));
  return std::wstring(units.begin(), units.end());
}

}  // namespace accessible::win
