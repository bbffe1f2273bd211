#include "conversion/conversion.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using conversion::fmt;
using conversion::MIL_TO_MM;
using conversion::parse;
using conversion::PLACEHOLDER;

constexpr double INF = std::numeric_limits<double>::infinity();

// What each card shows for an entry text.
std::string mil_card(std::string_view text) {
  auto v = parse(text);
  return v ? fmt(*v * MIL_TO_MM) : std::string(PLACEHOLDER);
}
std::string mm_card(std::string_view text) {
  auto v = parse(text);
  return v ? fmt(*v / MIL_TO_MM) : std::string(PLACEHOLDER);
}

std::string utf8(UChar32 c) {
  char buffer[4];
  size_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  return std::string(buffer, length);
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Same double, bit for bit: tells -0 from 0 and keeps the sign of NaN.
testing::AssertionResult same_bits(std::optional<double> actual, double expected) {
  if (!actual) return testing::AssertionFailure() << "no value";
  if (std::bit_cast<uint64_t>(*actual) == std::bit_cast<uint64_t>(expected)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << std::hexfloat << *actual << " != " << expected;
}

struct CardCase {
  std::string text, mil, mm;
};

// The two cards side by side: both formulas, fmt's rounding and its
// trailing-zero rule, on the values users type.
TEST(Cards, ShowConvertedValues) {
  const std::string big_run(400, '1');
  const std::vector<CardCase> cases = {
      {"1", "0.0254", "39.370079"},
      {"1000", "25.4", "39370.07874"},
      {"25.4", "0.64516", "1000"},
      {"0.1", "0.00254", "3.937008"},
      {"-1", "-0.0254", "-39.370079"},
      {"0", "0", "0"},
      {"-0", "-0", "-0"},
      {"0.00001", "0", "0.000394"},
      {"-0.00001", "-0", "-0.000394"},
      {"0.00002", "0.000001", "0.000787"},
      {"1e3", "25.4", "39370.07874"},
      {"1E3", "25.4", "39370.07874"},
      {"1_000", "25.4", "39370.07874"},
      {"\uFF11\uFF10\uFF10\uFF10", "25.4", "39370.07874"},
      {"  12  ", "0.3048", "472.440945"},
      {"\u300012\u3000", "0.3048", "472.440945"},
      {".5", "0.0127", "19.685039"},
      {"5.", "0.127", "196.850394"},
      {"+5", "0.127", "196.850394"},
      {"1e4", "254", "393700.787402"},
      {"1e23", "2539999999999999475712", "3937007874015748100718592"},
      {"inf", "inf", "inf"},
      {"INFINITY", "inf", "inf"},
      {"+Inf", "inf", "inf"},
      {"1e400", "inf", "inf"},
      {"-inf", "-inf", "-inf"},
      {"-1e400", "-inf", "-inf"},
      {"nan", "nan", "nan"},
      {"-nan", "nan", "nan"},
      {"NaN", "nan", "nan"},
      {"5e-324", "0", "0"},
      {"1e99999999999999999999", "inf", "inf"},
      {big_run, "inf", "inf"},
      {"1e-99999999999999999999", "0", "0"},
      {"0e99999999999999999999", "0", "0"},
      {"-0e999999999999", "-0", "-0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mil_card(c.text), c.mil) << "mil card, text \"" << c.text << '"';
    EXPECT_EQ(mm_card(c.text), c.mm) << "mm card, text \"" << c.text << '"';
  }
}

// "1e308" needs all 307 digits of its product, and overflows when divided.
TEST(Cards, LargeResultsAreWrittenInFull) {
  const std::string mil = mil_card("1e308");
  EXPECT_EQ(mil.size(), 307u);
  EXPECT_EQ(mil.substr(0, 20), "25399999999999998846");
  EXPECT_EQ(mil.substr(mil.size() - 12), "394744954880");
  EXPECT_EQ(mm_card("1e308"), "inf");
}

// Near misses of the number syntax: each is one rule broken.
TEST(Parse, RejectsWhatIsNotANumber) {
  for (const char* text : {
           "", "   ", "abc", "12,5", "\uFF11\uFF12\uFF0E\uFF15", "0x10", "1 2", "- 5", "1__000",
           "_1", "1_", "1_.5", "1._5", "1_e5", "1e_5", "1e5_", "+_1", "12e", "1.5E+", "e5",
           "--1", "+-1", "1e+-5", "+", "-", ".", "+.", ".e5", "1.2.3", "nan(1)", "nan()",
           "infinit", "infinityy", "na", "-in", "1inf", "inf1", "\uFF0B5", "\uFF0D5",
           "1\u066B5",           // Arabic decimal separator
           "\uFF49\uFF4E\uFF46",  // fullwidth "inf"
           "\u00B2", "\u2163", "\u00BD", "1\u00B2",  // numbers that are not Nd digits
           "\u200B1", "1\uFEFF", "\u180E1",          // not white space
           "12e+", "\uFF19\uFF1A", "\u3000",         // no exponent digits; fullwidth colon; all blank
       }) {
    EXPECT_EQ(parse(text), std::nullopt) << '"' << text << '"';
  }
}

// White space is Zs plus the bidi classes WS, B and S: the full code space
// must give exactly these 29 characters, which includes U+001C..U+001F
// (not White_Space) and excludes U+200B, U+FEFF and U+180E.
TEST(Parse, StripsExactlyTheTwentyNineWhiteSpaceCharacters) {
  const std::vector<UChar32> expected = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,
      0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
      0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::vector<UChar32> stripped;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (U_IS_SURROGATE(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER) continue;
    const std::string ws = utf8(c);
    if (parse(ws + "7" + ws)) stripped.push_back(c);
  }
  EXPECT_EQ(stripped, expected);

  std::string all;
  for (UChar32 c : expected) all += utf8(c);
  EXPECT_TRUE(same_bits(parse(all + "-2.5" + all), -2.5));
  EXPECT_EQ(parse("1" + utf8(0x3000) + "2"), std::nullopt) << "white space inside";
  EXPECT_EQ(parse(all), std::nullopt) << "all blank";
}

// Any Nd character counts as its value, in any mix of scripts, also outside
// the Basic Multilingual Plane and in the exponent.
TEST(Parse, ReadsDigitsOfEveryScript) {
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"\u0663\u0662", 32},                // Arabic-Indic
           {"\u096A.\u0966\u0967", 4.01},       // Devanagari
           {"\U0001D7D9", 1},                   // MATHEMATICAL DOUBLE-STRUCK DIGIT ONE
           {"1\u0662\u0969\uFF14\U0001D7DD", 12345},  // mixed scripts
           {"\uFF11e\uFF12", 100},              // fullwidth exponent digits
           {"\u0E51_\u0E50\u0E50\u0E50", 1000},  // Thai, with separator
           // ASCII runs, taken in bulk, next to digits taken one by one
           {"1\uFF11", 11},
           {"1_\uFF10", 10},
           {"\uFF11_0", 10},
           {"1e\u0661", 10},
           {"12\uFF13.4\uFF15e1", 1234.5},
       }) {
    EXPECT_TRUE(same_bits(parse(c.text), c.value)) << c.text;
  }
}

// "_" stands only between two digits, in any digit run.
TEST(Parse, AcceptsSingleUnderscoresBetweenDigits) {
  EXPECT_TRUE(same_bits(parse("1_000"), 1000));
  EXPECT_TRUE(same_bits(parse("0_0"), 0));
  EXPECT_TRUE(same_bits(parse("1e1_0"), 1e10));
  EXPECT_TRUE(same_bits(parse("1_2.3_4e-0_1"), 1.234));
  EXPECT_TRUE(same_bits(parse("007"), 7));
}

// The edges of the double range: the sign survives overflow to infinity and
// underflow to zero, and the halfway points round to even.
TEST(Parse, RoundsCorrectlyAtTheEdgesOfTheRange) {
  struct Case {
    std::string text;
    double value;
  };
  const double max = std::numeric_limits<double>::max();
  const double min_subnormal = std::numeric_limits<double>::denorm_min();
  const std::vector<Case> cases = {
      {"1e400", INF},
      {"-1e400", -INF},
      {"-1e-400", -0.0},
      {"1.7976931348623157e308", max},
      {"1.7976931348623158e308", max},   // below DBL_MAX + ulp/2
      {"1.7976931348623159e308", INF},   // above it
      {"-1.7976931348623159e308", -INF},
      {"5e-324", min_subnormal},
      {"2.4703282292062327e-324", 0.0},  // below half the smallest subnormal
      {"2.4703282292062328e-324", min_subnormal},
      {"-2e-324", -0.0},
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},  // largest subnormal
      {"2e-324", 0.0},
      {"3e-324", min_subnormal},
      {"0." + std::string(399, '0') + "1e400", 1.0},
      {"0." + std::string(400, '0') + "1e92", 1e-309},  // leading zeros past the 800 kept digits
      {"0." + std::string(400, '0') + "1e-92", 0.0},
      {std::string(310, '0') + "1" + std::string(308, '0'), 1e308},
      {"1" + std::string(308, '0') + ".", 1e308},
      {"." + std::string(330, '0') + "1", 0.0},
      // a zero stays zero, whatever its exponent
      {"0.0e-99999999999999999999", 0.0},
      {"00.000e400", 0.0},
      {std::string(400, '9') + "e-400", 1.0},
      {"1" + std::string(400, '0') + "e-400", 1.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(same_bits(parse(c.text), c.value)) << c.text;
}

// A number has two ways to its value: plain ASCII goes to from_chars where
// it stands, other digits through the Significand, which keeps at most 800
// digits and settles the far ends of the range itself. Each text written
// with fullwidth digits (and ideographic spaces) takes the second way, so it
// must read as its ASCII twin bit for bit, above all where from_chars gives
// up (out of range, zero mantissas with huge exponents) and on where a near
// miss stops being a number.
TEST(Parse, FullwidthTwinsReadAsTheirAsciiText) {
  std::vector<std::string> texts = {
      "0", "-0", "+0", "5.", ".5", "1.e5", "-.5e-3", "007", "1e400", "-1e400", "1e-400",
      "-1e-400", "0e99999999999999999999", "-0e999999999999", "0.0e-99999999999999999999",
      "00.000e400", "1e99999999999999999999", "1e-99999999999999999999", "2e-324", "3e-324",
      "1.7976931348623159e308", "0." + std::string(400, '0') + "1e92", "0." + std::string(400, '0') + "1e-92",
      std::string(400, '1'), std::string(310, '0') + "1" + std::string(308, '0'),
      "1" + std::string(308, '0') + ".", "." + std::string(330, '0') + "1", " \t12\r\n",
      "", " ", "+", ".", "e5", "12e", "12e+", "1 2", "12 ", "1.2.3", "--1", "12,5", "1_0", "1e1_0", "_1", "1e",
  };
  std::mt19937_64 rng(20261218);
  const auto digits = [&](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += static_cast<char>('0' + rng() % 10);
    return out;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = rng() % 4 == 0 ? "-" : "";
    text += digits(rng() % 30) + (rng() % 2 ? "." : "") + std::string(rng() % 3 ? 0 : rng() % 400, '0') +
            digits(rng() % 25);
    // Appended piece by piece: GCC 12 at -O3 takes `"e" + std::string(...)`,
    // an insert at the front, for an overlapping copy (-Wrestrict), and
    // the order of the two draws is then fixed, not the compiler's choice.
    if (rng() % 2) {
      text += rng() % 2 ? "e-" : "e";
      text += std::to_string(rng() % 700);
    }
    texts.push_back(text);
  }
  const std::string near_misses = "0123456789.eE+-_ ,xin\t";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (size_t n = rng() % 8; n > 0; --n) text += near_misses[rng() % near_misses.size()];
    texts.push_back(text);
  }
  const auto fullwidth = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        out += utf8(0xFF10 + (c - '0'));
      } else {
        out += c == ' ' ? "\u3000" : std::string(1, c);
      }
    }
    return out;
  };
  for (const std::string& ascii : texts) {
    const std::optional<double> plain = parse(ascii);
    const std::optional<double> twin = parse(fullwidth(ascii));
    ASSERT_EQ(twin.has_value(), plain.has_value()) << ascii;
    if (plain) {
      EXPECT_TRUE(same_bits(twin, *plain)) << ascii;
    }
  }
}

// A tie between two doubles is broken by digits far past where most parsers
// stop looking: 1 + 2^-53 is exactly halfway between 1 and its successor.
TEST(Parse, LongMantissasRoundOnTheirLastDigit) {
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_TRUE(same_bits(parse(halfway), 1.0)) << "tie goes to even";
  EXPECT_TRUE(same_bits(parse(halfway + std::string(5000, '0') + "1"), 0x1.0000000000001p0));
  EXPECT_TRUE(same_bits(parse(halfway + std::string(5000, '0')), 1.0));
  EXPECT_TRUE(same_bits(parse(halfway + std::string(5000, '0') + "1e0"), 0x1.0000000000001p0));
}

TEST(Parse, SignsOfZeroInfinityAndNaN) {
  EXPECT_TRUE(same_bits(parse("-0"), -0.0));
  EXPECT_TRUE(same_bits(parse("+0"), 0.0));
  EXPECT_TRUE(same_bits(parse("-0e999999999999"), -0.0));
  EXPECT_TRUE(same_bits(parse("-iNfInItY"), -INF));
  EXPECT_TRUE(same_bits(parse("\u3000-inf "), -INF));
  for (const char* text : {"nan", "+NAN", "-nAn"}) {
    auto v = parse(text);
    ASSERT_TRUE(v && std::isnan(*v)) << text;
    EXPECT_EQ(std::signbit(*v), text[0] == '-') << text;
  }
}

// Bytes that are not UTF-8 can reach parse from outside; none of them may
// pass for a digit or for white space.
TEST(Parse, RejectsTextThatIsNotUtf8) {
  using namespace std::string_literals;
  for (const std::string& text : {
           "\x80"s, "1\x80"s,                      // stray continuation byte
           "1\xEF\xBC"s, "\xF0\x9D\x9F"s,          // truncated sequences
           "\xEF\xBC"s, "\xE3\x80"s, "1\xE3\x80"s,
           "\xC0\xB1"s, "1\xC0\x80"s,              // overlong forms ("1", NUL)
           "\xE0\x80\xB1"s, "\xF0\x80\x80\xB1"s,   // overlong three and four bytes
           "\xED\xA0\x80"s, "1\xED\xB0\x80"s,      // encoded surrogates
           "\xED\xA0\xB5\xED\xBF\x99"s,            // CESU-8 pair for U+1D7D9
           "\xF4\x90\x80\x80"s, "\xF8\x88\x80\x80\x80"s,  // past U+10FFFF
           "1\0"s, "\x00"s "1"s,                    // NUL
       }) {
    EXPECT_EQ(parse(text), std::nullopt) << testing::PrintToString(text);
  }
}

// Ryu's fixed-precision phenomena: exact ties go to the even digit,
// rounding carries through nines, tiny values round to a signed zero.
TEST(Fmt, RoundsFromTheExactValue) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0.0078125, "0.007812"},  // exact tie: 2 is even
           {0.0234375, "0.023438"},  // exact tie: 8 is even
           {0.0000005, "0"},         // the double lies just below the tie
           {0.0000015, "0.000002"},  // and this one just above
           {9.9999996, "10"},        // carries into a new digit
           {-0.9999999, "-1"},
           {-1e-7, "-0"},
           {-0.0, "-0"},
           {0.0, "0"},
           {100, "100"},  // zeros before the point stay
           {1000, "1000"},
           {0.5, "0.5"},
           {1e23, "99999999999999991611392"},
           {0x1p-1074, "0"},
           {INF, "inf"},
           {-INF, "-inf"},
           {std::numeric_limits<double>::quiet_NaN(), "nan"},
           {-std::numeric_limits<double>::quiet_NaN(), "nan"},
           {INF * 0.0, "nan"},
       }) {
    EXPECT_EQ(fmt(c.value), c.text) << std::hexfloat << c.value;
  }
}

TEST(Fmt, WritesTheLongestValueInFull) {
  const std::string text = fmt(-std::numeric_limits<double>::max());
  EXPECT_EQ(text.size(), 310u);
  EXPECT_EQ(text.substr(0, 12), "-17976931348");
  EXPECT_EQ(text.substr(text.size() - 6), "858368");
}

// What fmt writes, parse reads back to a value within half a unit of the
// sixth decimal (plus the rounding of that decimal to a double), and fmt
// writes that value the same way again: on edge values and on seeded random
// doubles of every magnitude, amounts users type, and exact ties at the
// seventh decimal.
TEST(Fmt, ReadsBackThroughParse) {
  std::vector<double> values = {
      0.0, -0.0, 0x1p-1074, -0x1p-1074, 0.0000005, 0.0000015, -0.0000005, 0.0078125, 9.9999995,
      0.0254, 39.370079, -1234.5, 1e15, 0.000001, 1e23, std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(), INF, -INF, std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::bit_cast<double>(rng()));
    values.push_back(std::round(unit(rng) * 1e4 * 1e6) / 1e6);
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % (1 << 21)) - (1 << 20)) /
                     std::ldexp(1.0, static_cast<int>(1 + rng() % 30)));
    values.push_back(unit(rng) * std::pow(10.0, static_cast<int>(rng() % 41) - 10));
  }
  for (double x : values) {
    const std::string text = fmt(x);
    const std::optional<double> back = parse(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(fmt(*back), text) << std::hexfloat << x;
    if (std::isfinite(x)) {
      const double ulp = std::nextafter(std::fabs(*back), INF) - std::fabs(*back);
      EXPECT_LE(std::fabs(*back - x), 0.5e-6 + ulp) << std::hexfloat << x << " as " << text;
      EXPECT_EQ(std::signbit(*back), std::signbit(x)) << text;
    } else {
      EXPECT_TRUE(std::isnan(x) ? std::isnan(*back) : *back == x) << text;
    }
  }
}

// Texts far longer than any entry holds are read to their last character:
// digits past the 800 kept ones still count, for overflow and as the
// sticky digit that breaks a tie, and a stray character at the very end
// still rejects the whole text.
TEST(Parse, ReadsHugeTextsToTheirLastCharacter) {
  const std::string ten_megabytes(10 << 20, '7');
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_TRUE(same_bits(parse(halfway + std::string(10 << 20, '0') + "1"), 0x1.0000000000001p0));
  EXPECT_TRUE(same_bits(parse(ten_megabytes), INF));
  EXPECT_TRUE(same_bits(parse("0." + ten_megabytes), 0.7777777777777778));
  EXPECT_EQ(parse(ten_megabytes + "x"), std::nullopt);
  EXPECT_TRUE(same_bits(parse("1" + repeat("_0", 1 << 20) + "e-1048576"), 1.0));
}

}  // namespace
