// parse(): a hand-written scanner decides the syntax, because no library
// accepts exactly our number forms (Unicode digits, "_" separators, no hex,
// no NaN payloads); std::from_chars then does the correctly rounded decimal
// to binary conversion on a plain ASCII number.
#include "conversion/conversion.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <charconv>
#include <cstdint>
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

// Wider than Unicode's White_Space: the bidi classes also take in the
// information separators U+001C..U+001F.
bool is_white_space(UChar32 c) {
  if (c < 0) return false;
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
  return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
}

void skip_white_space(Reader& in) {
  while (is_white_space(in.current())) in.advance();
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

// "inf", "infinity" or "nan" in any mix of ASCII case.
std::optional<double> read_special(Reader& in) {
  std::array<char, 9> word{};
  size_t length = 0;
  for (UChar32 c = in.current(); is_ascii_letter(c); c = in.current()) {
    if (length == word.size()) return std::nullopt;
    word[length++] = static_cast<char>(c | 0x20);
    in.advance();
  }
  const std::string_view name(word.data(), length);
  if (name == "inf" || name == "infinity") return std::numeric_limits<double>::infinity();
  if (name == "nan") return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

// The digits of a decimal number as 0.DDD... x 10^exponent with the first D
// non-zero. Only the first MAX_DIGITS significant digits are kept: no double
// or halfway point between two doubles needs more than 767, so the rest only
// tell, as a sticky digit, whether the value lies above the kept digits.
class Significand {
 public:
  static constexpr size_t MAX_DIGITS = 800;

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
    // 0.D... x 10^e lies in [10^(e-1), 10^e): past these bounds it rounds to
    // infinity or to zero, whatever the digits.
    if (exponent_ > 309) return std::numeric_limits<double>::infinity();
    if (exponent_ < -323) return 0.0;

    std::array<char, MAX_DIGITS + 32> text{};
    char* out = text.data();
    *out++ = '.';
    for (size_t i = 0; i < kept_; ++i) *out++ = digits_[i];
    if (sticky_) *out++ = '1';
    *out++ = 'e';
    out = std::to_chars(out, text.data() + text.size(), exponent_).ptr;

    double result = 0.0;
    const auto [end, error] = std::from_chars(text.data(), out, result);
    if (error == std::errc::result_out_of_range) {
      // from_chars leaves the value alone; the exponent says which way.
      return exponent_ > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return result;
  }

 private:
  void keep(int d) {
    if (kept_ < MAX_DIGITS) {
      digits_[kept_++] = static_cast<char>('0' + d);
    } else if (d != 0) {
      sticky_ = true;
    }
  }

  std::array<char, MAX_DIGITS> digits_{};
  size_t kept_ = 0;
  bool sticky_ = false;
  int64_t exponent_ = 0;
};

// An exponent of any length: past this bound the value is infinite or zero
// for every text that fits in memory, so larger exponents saturate here.
constexpr int64_t EXPONENT_LIMIT = 100'000'000'000'000'000;  // 1e17

// mantissa ("1", "1.", "1.5", ".5") and optional exponent ("e-3")
std::optional<double> read_decimal(Reader& in) {
  Significand significand;
  const int64_t integer_digits = read_digits(in, [&](int d) { significand.integer_digit(d); });
  if (integer_digits < 0) return std::nullopt;
  int64_t fraction_digits = 0;
  if (in.current() == '.') {
    in.advance();
    fraction_digits = read_digits(in, [&](int d) { significand.fraction_digit(d); });
    if (fraction_digits < 0) return std::nullopt;
  }
  if (integer_digits + fraction_digits == 0) return std::nullopt;

  if (in.current() == 'e' || in.current() == 'E') {
    in.advance();
    bool negative = false;
    if (in.current() == '+' || in.current() == '-') {
      negative = in.current() == '-';
      in.advance();
    }
    int64_t exponent = 0;
    const int64_t exponent_digits = read_digits(in, [&](int d) {
      if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + d;
    });
    if (exponent_digits <= 0) return std::nullopt;
    significand.scale(negative ? -exponent : exponent);
  }
  return significand.value();
}

}  // namespace

std::optional<double> parse(std::string_view text) noexcept {
  Reader in(text);
  skip_white_space(in);
  bool negative = false;
  if (in.current() == '+' || in.current() == '-') {
    negative = in.current() == '-';
    in.advance();
  }
  const std::optional<double> magnitude =
      is_ascii_letter(in.current()) ? read_special(in) : read_decimal(in);
  if (!magnitude) return std::nullopt;
  skip_white_space(in);
  if (!in.at_end()) return std::nullopt;
  // Negation flips the sign bit alone: "-0" is negative zero, "-nan" a NaN
  // with its sign bit set.
  return negative ? -*magnitude : *magnitude;
}

}  // namespace conversion
