#include "conversion/scanner.hpp"

#include <unicode/uchar.h>

namespace conversion::detail {
namespace {

// The fullwidth forms, which Chinese input methods type often, are none of
// them white space.
constexpr UChar32 FULLWIDTH_FIRST = 0xFF01, FULLWIDTH_LAST = 0xFF5E;

}  // namespace

// Wider than Unicode's White_Space: the bidi classes also take in the
// information separators U+001C..U+001F.
bool is_white_space_beyond_ascii(UChar32 c) {
  if (c < 0) return false;  // an ill-formed sequence
  if (c >= FULLWIDTH_FIRST && c <= FULLWIDTH_LAST) return false;
  if (u_charType(c) == U_SPACE_SEPARATOR) return true;
  switch (u_charDirection(c)) {
    case U_WHITE_SPACE_NEUTRAL:
    case U_BLOCK_SEPARATOR:
    case U_SEGMENT_SEPARATOR:
      return true;
    default:
      return false;
  }
}

int digit_value_beyond_ascii(UChar32 c) {
  return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
}

}  // namespace conversion::detail
