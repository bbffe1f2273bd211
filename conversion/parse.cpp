// parse(): a hand-written scanner decides the syntax, because no library
// accepts exactly our number forms (Unicode digits, "_" separators, no hex,
// no NaN payloads); std::from_chars then does the correctly rounded decimal
// to binary conversion on a plain ASCII number. Text that already is such a
// number, the common case, is checked in place and given to from_chars as it
// stands; everything else goes through the full Unicode scanner.
#include "conversion/conversion.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace conversion {
namespace {

// Code points of a UTF-8 text, one at a time. current() is negative at the
// end of the text and at an ill-formed sequence, which no rule accepts.
class Reader {
 public:
  static constexpr UChar32 END = -2;

  explicit Reader(std::string_view text) : text_(text) { decode(); }

  UChar32 current() const { return current_; }
  bool at_end() const { return current_ == END; }
  void advance() {
    pos_ = next_;
    decode();
  }

 private:
  void decode() {
    if (pos_ == text_.size()) {
      current_ = END;
      return;
    }
    next_ = pos_;
    // U8_NEXT rejects overlong forms, surrogates, code points past U+10FFFF
    // and truncated sequences, giving a negative code point for them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
    U8_NEXT(bytes, next_, text_.size(), current_);
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t next_ = 0;
  UChar32 current_ = END;
};

// What Chinese input methods type most, the ideographic space and the
// fullwidth forms U+FF01..U+FF5E (among them the digits U+FF10..U+FF19), is
// answered here without asking ICU: these properties are stable.
constexpr UChar32 IDEOGRAPHIC_SPACE = 0x3000;
constexpr UChar32 FULLWIDTH_FIRST = 0xFF01, FULLWIDTH_ZERO = 0xFF10, FULLWIDTH_NINE = 0xFF19,
                  FULLWIDTH_LAST = 0xFF5E;

// The ASCII characters among our white space: tab to carriage return,
// U+001C..U+001F and the space.
bool is_ascii_white_space(UChar32 c) { return (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= ' '); }

// Wider than Unicode's White_Space: the bidi classes also take in the
// information separators U+001C..U+001F.
bool is_white_space(UChar32 c) {
  if (c < 0) return false;
  if (c < 0x80) return is_ascii_white_space(c);
  if (c == IDEOGRAPHIC_SPACE) return true;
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

// The decimal value of a character of general category Nd, or -1.
int digit_value(UChar32 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c < 0x80) return -1;  // no other ASCII character is a digit
  if (c >= FULLWIDTH_ZERO && c <= FULLWIDTH_NINE) return c - FULLWIDTH_ZERO;
  return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
}

void skip_white_space(Reader& in) {
  while (is_white_space(in.current())) in.advance();
}

// An optional "+" or "-": whether it was "-".
bool read_sign(Reader& in) {
  const bool negative = in.current() == '-';
  if (negative || in.current() == '+') in.advance();
  return negative;
}

// Reads a run of digits with single "_" between digits, passing each digit's
// value to on_digit. Returns how many digits it read, or -1 for a misplaced
// "_", which no other rule accepts.
template <class OnDigit>
int64_t read_digits(Reader& in, OnDigit on_digit) {
  int64_t count = 0;
  for (;;) {
    if (int d = digit_value(in.current()); d >= 0) {
      on_digit(d);
      ++count;
      in.advance();
    } else if (in.current() == '_') {
      in.advance();
      if (count == 0 || digit_value(in.current()) < 0) return -1;
    } else {
      return count;
    }
  }
}

bool is_ascii_letter(UChar32 c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Whether `letters` (ASCII letters) spell "inf", "infinity" or "nan" in any
// mix of case, and if so their value. (Not an optional<double>: GCC returns
// that through memory with a stall on reading it back.)
bool special_value(std::string_view letters, double& value) {
  const auto spells = [letters](std::string_view word) {
    if (letters.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if ((letters[i] | 0x20) != word[i]) return false;
    }
    return true;
  };
  if (spells("inf") || spells("infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (spells("nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    return false;
  }
  return true;
}

// "inf", "infinity" or "nan" in any mix of ASCII case, setting `value`.
bool read_special(Reader& in, double& value) {
  std::array<char, 9> word;
  size_t length = 0;
  for (UChar32 c = in.current(); is_ascii_letter(c); c = in.current()) {
    if (length == word.size()) return false;
    word[length++] = static_cast<char>(c);
    in.advance();
  }
  return special_value(std::string_view(word.data(), length), value);
}

// Only the first MAX_DIGITS significant digits of a number are kept: no
// double or halfway point between two doubles needs more than 767, so the
// rest only tell, as a sticky digit, whether the value lies above the kept
// digits.
constexpr size_t MAX_DIGITS = 800;

constexpr double INFINITE = std::numeric_limits<double>::infinity();

// The double nearest to the ASCII number [first, last), whose first
// significant digit stands at 10^(position - 1).
double nearest_double(const char* first, const char* last, int64_t position) {
  // The number lies in [10^(position-1), 10^position): past these bounds it
  // rounds to infinity or to zero, whatever its digits.
  if (position > 309) return INFINITE;
  if (position < -323) return 0.0;
  double result = 0.0;
  if (std::from_chars(first, last, result).ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; the position says which way.
    return position > 0 ? INFINITE : 0.0;
  }
  return result;
}

// The double nearest to 0.D... x 10^position, where D are `digits` (at most
// MAX_DIGITS, the first non-zero), followed by a 1 if `sticky`.
double nearest_double(std::string_view digits, bool sticky, int64_t position) {
  std::array<char, MAX_DIGITS + 32> text;  // not cleared: only what is written is read
  char* out = text.data();
  *out++ = '.';
  out = std::copy(digits.begin(), digits.end(), out);
  if (sticky) *out++ = '1';
  *out++ = 'e';
  out = std::to_chars(out, text.data() + text.size(), position).ptr;
  return nearest_double(text.data(), out, position);
}

// The digits of a decimal number as 0.DDD... x 10^exponent with the first D
// non-zero, as many as MAX_DIGITS of them, and a sticky digit for the rest.
class Significand {
 public:

  void integer_digit(int d) {
    if (d != 0 || kept_ != 0) {
      keep(d);
      ++exponent_;
    }
  }
  void fraction_digit(int d) {
    if (d == 0 && kept_ == 0) {
      --exponent_;
    } else {
      keep(d);
    }
  }
  void scale(int64_t decimal_exponent) { exponent_ += decimal_exponent; }

  double value() const {
    if (kept_ == 0) return 0.0;
    return nearest_double(std::string_view(digits_.data(), kept_), sticky_, exponent_);
  }

 private:
  void keep(int d) {
    if (kept_ < MAX_DIGITS) {
      digits_[kept_++] = static_cast<char>('0' + d);
    } else if (d != 0) {
      sticky_ = true;
    }
  }

  std::array<char, MAX_DIGITS> digits_;  // the first kept_ are set
  size_t kept_ = 0;
  bool sticky_ = false;
  int64_t exponent_ = 0;
};

// An exponent of any length: past this bound the value is infinite or zero
// for every text that fits in memory, so larger exponents saturate here.
constexpr int64_t EXPONENT_LIMIT = 100'000'000'000'000'000;  // 1e17

// mantissa ("1", "1.", "1.5", ".5") and optional exponent ("e-3")
bool read_decimal(Reader& in, double& value) {
  Significand significand;
  const int64_t integer_digits = read_digits(in, [&](int d) { significand.integer_digit(d); });
  if (integer_digits < 0) return false;
  int64_t fraction_digits = 0;
  if (in.current() == '.') {
    in.advance();
    fraction_digits = read_digits(in, [&](int d) { significand.fraction_digit(d); });
    if (fraction_digits < 0) return false;
  }
  if (integer_digits + fraction_digits == 0) return false;

  if (in.current() == 'e' || in.current() == 'E') {
    in.advance();
    const bool negative = read_sign(in);
    int64_t exponent = 0;
    const int64_t exponent_digits = read_digits(in, [&](int d) {
      if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + d;
    });
    if (exponent_digits <= 0) return false;
    significand.scale(negative ? -exponent : exponent);
  }
  value = significand.value();
  return true;
}

// The fast path: plain ASCII text such as " -12.5e3 ", read in place.

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the 8 bytes at p are all ASCII digits: each byte's high nibble
// must be 3, before and after adding 6 (which lifts ':'..'?' out of it).
bool eight_digits(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  constexpr uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, SIX = 0x0606060606060606;
  return ((v & HIGH) | (((v + SIX) & HIGH) >> 4)) == 0x3333333333333333;
}

// Texts of a megabyte are read 64 bytes at a time: these loops have no
// early exit, so that the compiler checks the bytes in vector registers.
constexpr ptrdiff_t BLOCK = 64;

bool block_of_digits(const char* p) {
  unsigned char worst = 0;
  for (ptrdiff_t i = 0; i < BLOCK; ++i) worst = std::max(worst, static_cast<unsigned char>(p[i] - '0'));
  return worst <= 9;
}

// Whether [p, end), digits and at most one ".", holds a digit other than 0.
bool any_non_zero_digit(const char* p, const char* end) {
  for (; end - p >= BLOCK; p += BLOCK) {
    bool found = false;
    for (ptrdiff_t i = 0; i < BLOCK; ++i) found |= p[i] > '0';  // "." lies below "0"
    if (found) return true;
  }
  for (; p != end; ++p) {
    if (*p > '0') return true;
  }
  return false;
}

// The end of the run of ASCII digits that starts at p.
const char* skip_digits(const char* p, const char* end) {
  while (end - p >= BLOCK && block_of_digits(p)) p += BLOCK;
  while (end - p >= 8 && eight_digits(p)) p += 8;
  while (p != end && is_ascii_digit(*p)) ++p;
  return p;
}

// The exponent [exponent, end): an optional sign and ASCII digits,
// saturating at EXPONENT_LIMIT as read_decimal does.
int64_t read_exponent(const char* exponent, const char* end) {
  bool negative = false;
  if (exponent != end && (*exponent == '+' || *exponent == '-')) negative = *exponent++ == '-';
  int64_t value = 0;
  for (; exponent != end && value < EXPONENT_LIMIT; ++exponent) value = value * 10 + (*exponent - '0');
  return negative ? -value : value;
}

// The double nearest to a well-formed unsigned ASCII number [number, end):
// mantissa digits (with a "." at integer_end if integer_end < mantissa_end),
// then the exponent [exponent, end), empty if there is none. Rounds exactly
// as Significand does, cutting the digits at the same place.
double decimal_value(const char* number, const char* integer_end, const char* mantissa_end,
                     const char* exponent, const char* end) {
  const char* first = number;  // the first significant digit
  while (first != mantissa_end && (*first == '0' || *first == '.')) ++first;
  if (first == mantissa_end) return 0.0;
  // The value is 0.D... x 10^position with D the digits from `first` on.
  const bool point_follows = first < integer_end && integer_end < mantissa_end;
  const int64_t position = (first < integer_end ? integer_end - first : integer_end + 1 - first) +
                           read_exponent(exponent, end);
  const size_t digits = static_cast<size_t>(mantissa_end - first) - (point_follows ? 1 : 0);
  if (digits <= MAX_DIGITS) return nearest_double(number, end, position);

  // Keep the first MAX_DIGITS and a sticky 1 for any non-zero digit after
  // them, as Significand does.
  std::array<char, MAX_DIGITS> kept;  // all set below
  const char* in = first;
  for (size_t n = 0; n < MAX_DIGITS; ++in) {
    if (*in != '.') kept[n++] = *in;
  }
  const bool sticky = any_non_zero_digit(in, mantissa_end);
  return nearest_double(std::string_view(kept.data(), kept.size()), sticky, position);
}

enum class Plain { number, not_a_number, other };

// Reads `text` if it is white space (ASCII only), an optional sign and
// either "inf", "infinity" or "nan" or a decimal number in ASCII digits
// without "_", setting `value`. Says not_a_number where the full scanner
// would stop at the same character, and other where it could read on: a
// character that is not ASCII, a letter ("inf", "e" twice), "_" or white
// space before more text.
Plain read_plain(std::string_view text, double& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && is_ascii_white_space(*p)) ++p;
  while (end != p && is_ascii_white_space(end[-1])) --end;
  const auto stopped_at = [end](const char* at) {
    if (at == end) return Plain::not_a_number;
    const char c = *at;
    const bool could_read_on =
        (c & 0x80) != 0 || is_ascii_letter(c) || c == '_' || is_ascii_white_space(c);
    return could_read_on ? Plain::other : Plain::not_a_number;
  };
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  const char* const number = p;
  if (p != end && is_ascii_letter(*p)) {
    while (p != end && is_ascii_letter(*p)) ++p;
    double special = 0.0;
    if (!special_value(std::string_view(number, p - number), special)) {
      return Plain::not_a_number;  // no more letters would make it one
    }
    if (p != end) return stopped_at(p);
    value = negative ? -special : special;
    return Plain::number;
  }
  const char* const integer_end = p = skip_digits(p, end);
  if (p != end && *p == '.') p = skip_digits(p + 1, end);
  const char* const mantissa_end = p;
  if (p == number || (p == number + 1 && *number == '.')) return stopped_at(p);  // no digit
  const char* exponent = end;
  if (p != end && (*p == 'e' || *p == 'E')) {
    exponent = ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* const digits = p;
    p = skip_digits(p, end);
    if (p == digits) return stopped_at(p);
  }
  if (p != end) return stopped_at(p);

  const double magnitude = decimal_value(number, integer_end, mantissa_end, exponent, end);
  value = negative ? -magnitude : magnitude;
  return Plain::number;
}

// A short text typed with a Chinese input method, with fullwidth digits and
// ideographic spaces, written with ASCII digits and spaces: it has the same
// value, or none, as those are digits and white space alike. Returns false
// for any other character beyond ASCII, and for longer texts.
bool to_ascii(std::string_view text, std::array<char, 64>& buffer, std::string_view& ascii) {
  if (text.size() > buffer.size()) return false;
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = [&](size_t j) { return static_cast<unsigned char>(text[j]); };
    if (byte(i) < 0x80) {
      buffer[length++] = text[i];
    } else if (i + 2 < text.size() && byte(i) == 0xEF && byte(i + 1) == 0xBC && byte(i + 2) >= 0x90 &&
               byte(i + 2) <= 0x99) {  // U+FF10..U+FF19
      buffer[length++] = static_cast<char>('0' + (byte(i + 2) - 0x90));
      i += 2;
    } else if (i + 2 < text.size() && byte(i) == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) {
      buffer[length++] = ' ';  // U+3000
      i += 2;
    } else {
      return false;
    }
  }
  ascii = std::string_view(buffer.data(), length);
  return true;
}

}  // namespace

std::optional<double> parse(std::string_view text) noexcept {
  double value = 0.0;
  Plain plain = read_plain(text, value);
  std::array<char, 64> buffer;
  if (std::string_view ascii; plain == Plain::other && to_ascii(text, buffer, ascii)) {
    plain = read_plain(ascii, value);
  }
  switch (plain) {
    case Plain::number:
      return value;
    case Plain::not_a_number:
      return std::nullopt;
    case Plain::other:
      break;
  }
  Reader in(text);
  skip_white_space(in);
  const bool negative = read_sign(in);
  double magnitude = 0.0;
  const bool read =
      is_ascii_letter(in.current()) ? read_special(in, magnitude) : read_decimal(in, magnitude);
  if (!read) return std::nullopt;
  skip_white_space(in);
  if (!in.at_end()) return std::nullopt;
  // Negation flips the sign bit alone: "-0" is negative zero, "-nan" a NaN
  // with its sign bit set.
  return negative ? -magnitude : magnitude;
}

}  // namespace conversion
