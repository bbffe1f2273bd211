// The characters of parse()'s number text: a Scanner that walks a UTF-8
// text one code point at a time, the character classes of the grammar (white
// space, digits, ASCII letters), and the bulk loop over runs of ASCII digits.
// ASCII, the common case, is taken byte by byte without decoding; ICU answers
// for the rest.
#pragma once

#include <unicode/umachine.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace conversion::detail {

// Code points of a UTF-8 text, one at a time. current() is negative at the
// end of the text and at an ill-formed sequence, which no rule accepts.
class Scanner {
 public:
  static constexpr UChar32 END = -2;

  explicit Scanner(std::string_view text) : end_(text.data() + text.size()) {
    decode(text.data());
  }

  UChar32 current() const { return current_; }
  bool at_end() const { return current_ == END; }
  // Where current() starts, and where the text ends.
  const char* position() const { return position_; }
  const char* end() const { return end_; }

  void advance() { decode(next_); }
  // Moves on to `p`, which must start a code point at or after position().
  void skip_to(const char* p) { decode(p); }

 private:
  void decode(const char* p) {
    position_ = p;
    if (p == end_) {
      current_ = END;
      return;
    }
    if (static_cast<unsigned char>(*p) < 0x80) {
      current_ = static_cast<unsigned char>(*p);
      next_ = p + 1;
      return;
    }
    // U8_NEXT rejects overlong forms, surrogates, code points past U+10FFFF
    // and truncated sequences, giving a negative code point for them.
    ptrdiff_t length = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(p), length, end_ - p, current_);
    next_ = p + length;
  }

  const char* position_ = nullptr;
  const char* next_ = nullptr;
  const char* end_;
  UChar32 current_ = END;
};

// What Chinese input methods type most, the ideographic space and the
// fullwidth digits, is answered here without asking ICU: these properties
// are stable. ICU answers the other cases beyond ASCII, out of line, so that
// the ASCII loops stay small.
inline constexpr UChar32 IDEOGRAPHIC_SPACE = 0x3000, FULLWIDTH_ZERO = 0xFF10, FULLWIDTH_NINE = 0xFF19;
bool is_white_space_beyond_ascii(UChar32 c);
int digit_value_beyond_ascii(UChar32 c);

// Every character of general category Zs or of bidi class WS, B or S.
inline bool is_white_space(UChar32 c) {
  if (c < 0x80) return (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= ' ');  // also false at END
  return c == IDEOGRAPHIC_SPACE || is_white_space_beyond_ascii(c);
}

inline bool is_ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }

inline bool is_ascii_letter(UChar32 c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The decimal value of a character of general category Nd, or -1.
inline int digit_value(UChar32 c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c < 0x80) return -1;  // no other ASCII character is a digit, nor END
  if (c >= FULLWIDTH_ZERO && c <= FULLWIDTH_NINE) return c - FULLWIDTH_ZERO;
  return digit_value_beyond_ascii(c);
}

// Whether the 8 bytes at p are all ASCII digits: each byte's high nibble
// must be 3, before and after adding 6 (which lifts ':'..'?' out of it).
inline bool all_digits_8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  constexpr uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, SIX = 0x0606060606060606;
  return ((v & HIGH) | (((v + SIX) & HIGH) >> 4)) == 0x3333333333333333;
}

// Texts of a megabyte are read 64 bytes at a time: these loops have no
// early exit, so that the compiler checks the bytes in vector registers.
inline constexpr ptrdiff_t BLOCK = 64;

inline bool all_digits_64(const char* p) {
  unsigned char worst = 0;
  for (ptrdiff_t i = 0; i < BLOCK; ++i) {
    worst = std::max(worst, static_cast<unsigned char>(p[i] - '0'));
  }
  return worst <= 9;
}

// The end of the run of ASCII digits that starts at p.
inline const char* skip_digits(const char* p, const char* end) {
  while (end - p >= BLOCK && all_digits_64(p)) p += BLOCK;
  while (end - p >= 8 && all_digits_8(p)) p += 8;
  while (p != end && is_ascii_digit(*p)) ++p;
  return p;
}

// Whether the ASCII digits [p, end) hold one other than 0.
inline bool any_non_zero_digit(const char* p, const char* end) {
  for (; end - p >= BLOCK; p += BLOCK) {
    bool found = false;
    for (ptrdiff_t i = 0; i < BLOCK; ++i) found |= p[i] != '0';
    if (found) return true;
  }
  for (; p != end; ++p) {
    if (*p != '0') return true;
  }
  return false;
}

}  // namespace conversion::detail
