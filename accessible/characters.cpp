#include "accessible/characters.hpp"

namespace accessible {

namespace {

bool is_high_surrogate(Tcl_UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(Tcl_UniChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t c = extra ? byte & (0x3F >> extra) : byte;
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int characters_in(const tcl::Obj& text, int units) {
  int length = 0;
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(text.get(), &length);
  if (units > length) units = length;
  int characters = 0;
  for (int i = 0; i < units; ++i) {
    // A pair counts once; a lone surrogate is a character of its own.
    if (is_high_surrogate(chars[i]) && i + 1 < units && is_low_surrogate(chars[i + 1])) ++i;
    ++characters;
  }
  return characters;
}

int units_in(const tcl::Obj& text, int characters) {
  int length = 0;
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(text.get(), &length);
  int units = 0;
  for (int c = 0; c < characters && units < length; ++c)
    units += is_high_surrogate(chars[units]) && units + 1 < length && is_low_surrogate(chars[units + 1]) ? 2 : 1;
  return units;
}

}  // namespace accessible
