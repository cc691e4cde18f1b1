/*
 * Checks the conversions between numbers and text, which must give the same result whatever locale
 * is active: rounding, pattern and printf-like formatting, and strict parsing. The expected
 * results sit in tables at the top, and a helper runs through each table. The plain tests call
 * these helpers once, and the German locale test calls them again after switching both the C
 * library and Qt. A last test holds the integer-based appendScaledDecimal against FormatFloat over
 * many values.
 */
#include "platform/NumberFormat.h"

#include "platform/Exception.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QScopeGuard>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// clang-format off
const struct { const char* pattern; double value; const char* expected; } kFormatFloatCases[] = {
    // halves go away from zero, judged on the value's 15-digit decimal
    {"0.00",        0.125,            "0.13"},
    {"0.00",       -0.125,            "-0.13"},
    {"0.00",        1.005,            "1.01"},   // binary 1.00499999999999989...
    {"0.00",        2.675,            "2.68"},
    {"0",           2.5,              "3"},      // not to even, unlike Round
    {"0",           0.5,              "1"},
    {"0",          -2.5,              "-3"},
    {"0",           0.49999,          "0"},
    {"0.0",         0.15 * 3,         "0.5"},    // 0.44999999999999996 is 0.45 to 15 digits
    {"0.0",         0.05,             "0.1"},
    {"0.00",        999.995,          "1000.00"},  // carry through every digit
    // a result of zero carries no sign
    {"0.00",       -0.001,            "0.00"},
    {"0.00",       -0.0,              "0.00"},
    {"0.0##",      -0.0004,           "0.0"},
    // required and optional digits
    {"0.0##",       1,                "1.0"},
    {"0.0##",       1.5,              "1.5"},
    {"0.0##",       1.02,             "1.02"},
    {"0.0##",       1.2345,           "1.235"},
    {"0.0##",       1.2344,           "1.234"},
    {"0.0##",       0.0005,           "0.001"},
    {"0.0##",       12.0001,          "12.0"},
    {"0.0##",       static_cast<double>(1.2345f) , "1.235"},  // single-precision fields pass through double
    {"0.0#####",    0.1234567,        "0.123457"},
    {"0.0#####",    2,                "2.0"},
    {"0.0#####",    1e-7,             "0.0"},
    {"0.######",    12,               "12"},
    {"0.######",    0.1,              "0.1"},
    {"0.#########", 0.1 + 0.2,        "0.3"},
    {"0.##",        1,                "1"},      // no digits after the point: no point
    {"#.##",        0.5,              ".5"},
    {"#",           0,                ""},
    {"#",           7,                "7"},
    {"00",          5,                "05"},
    {"0000",        12,               "0012"},
    {"0",           123456,           "123456"},  // more digits than placeholders
    {"0.#0",        1.5,              "1.50"},   // every place up to the last '0' is required
    // thousands separators: ',' anywhere switches them on
    {"#,##0.00",    1234567.891,      "1,234,567.89"},
    {"#,##0.00",   -1234.5,           "-1,234.50"},
    {"#,##0.00",    999.999,          "1,000.00"},
    {"#,##0.00",    0.5,              "0.50"},
    {"#,##0",       100,              "100"},
    {"0,",          1234567,          "1,234,567"},
    {"0,000",       5,                "0,005"},
    // '%' is a plain character, the value is not scaled
    {"0.00%",       12.5,             "12.50%"},
    {"0.0%",        99.95,            "100.0%"},
    // literals and sections
    {"0.0 'mm'",    1.5,              "1.5 mm"},
    {"\"D\"00",     7,                "D07"},
    {"0.00;(0.00);'zero'", 5,         "5.00"},
    {"0.00;(0.00);'zero'", -5,        "(5.00)"},
    {"0.00;(0.00);'zero'", 0.001,     "zero"},
    {"0.00;(0.00);'zero'", -0.001,    "zero"},
    {"0.00;;'zero'",      -5,         "-5.00"},  // an empty negative section falls back to the first
    {"'a;b'0",      3,                "a;b3"},
    // scientific
    {"0.000E+00",   12345,            "1.235E+04"},
    {"0.000E+00",   0.00012345,       "1.235E-04"},
    {"0.000E+00",  -12345,            "-1.235E+04"},
    {"0.000E+00",   0,                "0.000E+00"},
    {"0.000E+00",   9.9996,           "1.000E+01"},
    {"0.0E-0",      1500,             "1.5E3"},
    {"0.0E-0",      0.0015,           "1.5E-3"},
    {"0.##E+00",    1000,             "1E+03"},
    // large and special values
    {"0",           123456789012345678.0, "123456789012345680"},
    {"0.00",        1e20,             "1E20"},
    {"0.00",       -1e20,             "-1E20"},
    {"0.00",        kNaN,             "NAN"},
    {"0.00",        kInf,             "INF"},
    {"0.00",       -kInf,             "-INF"},
    {"",            2.5,              "2.5"},
};

// At most 15 significant digits, trailing zeros dropped. The plain form ends at 15 integer digits,
// so 123456789012345 is written out while 1e15 becomes 1E15; downward, 0.0001 is still plain and
// 0.00001 becomes 1E-5. The exponent has neither a plus sign nor padding.
const struct { double value; const char* expected; } kFloatToStrCases[] = {
    {0,              "0"},
    {-0.0,           "0"},
    {1,              "1"},
    {-2.5,           "-2.5"},
    {0.1,            "0.1"},
    {0.1 + 0.2,      "0.3"},
    {1.0 / 3,        "0.333333333333333"},
    {2.0 / 3,        "0.666666666666667"},
    {100,            "100"},
    {123456789012345.0, "123456789012345"},
    {1e15,           "1E15"},
    {123456789012345678.0, "1.23456789012346E17"},
    {1e20,           "1E20"},
    {0.0001,         "0.0001"},
    {0.00001,        "1E-5"},
    {1.5e-7,         "1.5E-7"},
    {-1.5e-7,        "-1.5E-7"},
    {1.7976931348623157e308, "1.79769313486232E308"},
    {5e-324,         "4.94065645841247E-324"},
    {kNaN,           "NAN"},
    {kInf,           "INF"},
    {-kInf,          "-INF"},
};
// clang-format on

struct FormatCase {
  const char* format;
  // An initializer_list does not own its elements. It works as a member here because the tables
  // are initialised with braces directly, which keeps the element arrays alive as long as the
  // table; a copy assigned from a temporary list would dangle.
  std::initializer_list<FormatArg> args;
  const char* expected;
};
// Without a precision %f and %n write two decimals. A star takes its number from the arguments, so
// {1, 123.45, 2, 7.005} serves two conversions. An index such as %0:s also moves the position for
// what follows, which is why the last %s in that row gives b, argument 1. %x follows the width of
// the argument: -1 as an int gives eight digits, an int64_t sixteen. Exponents have at least three
// digits, with a plus sign in %e but not in %g.
const FormatCase kFormatCases[] = {
    {"%f", {1.0}, "1.00"},
    {"%f", {5}, "5.00"},  // an integer where a float is wanted is taken as its value
    {"%f", {-0.001}, "0.00"},
    {"%.3f", {2.0 / 3}, "0.667"},
    {"%.0f", {2.5}, "3"},
    {"%.2f", {1.005}, "1.01"},
    {"%8.2f|", {3.14159}, "    3.14|"},
    {"%-8.2f|", {3.14159}, "3.14    |"},
    {"Occupancy: %f", {45.678}, "Occupancy: 45.68"},
    {"%.*f*%.*f mm", {1, 123.45, 2, 7.005}, "123.5*7.01 mm"},
    {"%d", {42}, "42"},
    {"%5d|", {-42}, "  -42|"},
    {"%.4d", {-42}, "-0042"},
    {"%d", {int64_t{-9223372036854775807LL - 1}}, "-9223372036854775808"},
    {"%x", {255}, "FF"},
    {"%.4x", {255}, "00FF"},
    {"%x", {-1}, "FFFFFFFF"},
    {"%x", {int64_t{-4294967296LL}}, "FFFFFFFF00000000"},
    {"%s", {"abc"}, "abc"},
    {"%.2s", {"abc"}, "ab"},
    {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
    {"%s", {QStringLiteral("Größe")}, "Größe"},
    {"%g", {12.5}, "12.5"},
    {"%g ,Y%g)", {12.5, -3.25}, "12.5 ,Y-3.25)"},
    {"%g", {1e20}, "1E020"},
    {"%g", {0.00001}, "1E-005"},
    {"%.3g", {1234.0}, "1.23E003"},
    {"%e", {1000.0}, "1.00000000000000E+003"},
    {"%.3e", {-0.00012345}, "-1.23E-004"},
    {"%n", {1234567.891}, "1,234,567.89"},
    {"%.0n", {1234.5}, "1,235"},
    {"100%% %d", {7}, "100% 7"},
    {"%1:s %0:s %s", {"a", "b"}, "b a b"},
    {"no conversions", {}, "no conversions"},
};

// Table runs are functions, not test bodies, so that the German locale test can repeat them
// unchanged.
void expectFormatFloatTable() {
  for (const auto& c : kFormatFloatCases) {
    // std::to_string follows the C locale and shows six decimals, which is good enough for a
    // label; the result under test does not pass through it.
    SCOPED_TRACE(std::string(c.pattern) + " / " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(), c.expected);
  }
}

void expectFloatToStrTable() {
  for (const auto& c : kFloatToStrCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FloatToStr(c.value).toStdString(), c.expected);
  }
}

void expectFormatTable() {
  for (const auto& c : kFormatCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args).toStdString(), c.expected);
  }
}

// clang-format off
const struct { const char* text; double value; } kFloatTexts[] = {
    {"1.5",     1.5},
    {" 1.5 ",   1.5},
    {"-0.25",  -0.25},
    {"+3",      3},
    {"1e3",     1000},
    {"1E-3",    0.001},
    {"2.5e+2",  250},
    {"5.",      5},
    {".5",      0.5},
    {"0.1",     0.1},
    {"007",     7},
    {"1e-400",  0},        // below the smallest double: zero
    {"123456789012345678901234567890", 1.2345678901234568e29},
};
// The limits are not symmetric: 1e400 is refused as too large, while 1e-400 is read as zero.
// Blanks around a number are fine but a tab is not, and the texts INF and NAN that FloatToStr
// writes are not read back.
const char* const kNotFloats[] = {
    "", " ", "1,5", "1.5x", "abc", "1e", "e5", ".", "-", "+", "1e400", "1 5", "\t1", "1.2.3",
    "inf", "NAN", "0x10", "١", "1e+", "--1", "1e5.5",
};
// clang-format on

void expectStrToFloatTable() {
  for (const auto& c : kFloatTexts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToFloat(QString::fromUtf8(c.text)), c.value);
  }
  for (const char* t : kNotFloats) {
    SCOPED_TRACE(t);
    // A marker value: a failed attempt must leave the caller's variable as it was.
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(t), v));
    EXPECT_EQ(v, 42);
    EXPECT_THROW(StrToFloat(QString::fromUtf8(t)), EConvertError);
  }
}

}  // namespace

TEST(NumberFormat, RoundTiesToEven) {
  // clang-format off
  const struct { double v; int64_t expected; } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-1.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.5, 0},
      {0.49999999999999994, 0}, {1e18, 1000000000000000000LL}, {-9223372036854775808.0, INT64_MIN},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(Round(c.v), c.expected);
  }
  EXPECT_THROW(Round(kNaN), EInvalidOp);
  // This is 2 to the power of 63, one more than INT64_MAX and the first double that does not fit.
  // Its negative counterpart does fit and stands in the table. NaN raises a different error from
  // values out of range.
  EXPECT_THROW(Round(9223372036854775808.0), EIntOverflow);
  EXPECT_THROW(Round(kInf), EIntOverflow);
  EXPECT_THROW(Round(-kInf), EIntOverflow);
}

TEST(NumberFormat, TruncGoesTowardZero) {
  EXPECT_EQ(Trunc(1.9999), 1);
  EXPECT_EQ(Trunc(-1.7), -1);
  EXPECT_EQ(Trunc(-0.5), 0);
  // Beyond 32 bits but still exact in a double, so no digit may be lost.
  EXPECT_EQ(Trunc(4.5e15), 4500000000000000LL);
  EXPECT_THROW(Trunc(kNaN), EInvalidOp);
  EXPECT_THROW(Trunc(1e19), EIntOverflow);
}

// The value is rounded before its sign and section are settled. With "0.00;(0.00);'zero'" the
// value -0.001 rounds to 0.00 and so takes the third section, not the one for negative numbers; -5
// takes the second. For the same reason -0.001 with "0.00" shows no minus.
TEST(NumberFormat, FormatFloatPatterns) {
  expectFormatFloatTable();
}

TEST(NumberFormat, FloatToStrShortestFifteenDigits) {
  expectFloatToStrTable();
}

// Compares texts, not doubles, because 15 digits do not identify every double: 1.0 / 3 is written
// as 0.333333333333333, which reads back as a slightly different number but is written the same
// way again.
TEST(NumberFormat, FloatToStrReadsBack) {
  // Fifteen digits always survive the trip back through StrToFloat.
  for (double v : {0.1, 1.0 / 3, 123.456, -9.87654321e-12, 6.02214076e23, 1e15})
    EXPECT_EQ(FloatToStr(StrToFloat(FloatToStr(v))), FloatToStr(v));
}

TEST(NumberFormat, FormatConversions) {
  expectFormatTable();
}

// Two kinds of error: an argument of the wrong type or a bad conversion, and too few arguments. An
// integer is accepted for %f, but a float is refused for %d. With "%.*f" and {2} the star uses up
// the 2, so the value itself is missing. The message quotes the whole format string, not just the
// conversion at fault.
TEST(NumberFormat, FormatRejectsMissingAndMistypedArguments) {
  // clang-format off
  const struct { const char* format; std::initializer_list<FormatArg> args; const char* message; } cases[] = {
      {"%d",    {1.5},   "Format '%d' invalid or incompatible with argument"},
      {"%x",    {1.5},   "Format '%x' invalid or incompatible with argument"},
      {"%s",    {1},     "Format '%s' invalid or incompatible with argument"},
      {"%f",    {"1.5"}, "Format '%f' invalid or incompatible with argument"},
      {"%q",    {1},     "Format '%q' invalid or incompatible with argument"},
      {"50%",   {},      "Format '50%' invalid or incompatible with argument"},
      {"%.*f",  {"x", 1.0}, "Format '%.*f' invalid or incompatible with argument"},
      {"%d %d", {1},     "No argument for format '%d %d'"},
      {"%s",    {},      "No argument for format '%s'"},
      {"%.*f",  {2},     "No argument for format '%.*f'"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    try {
      Format(QString::fromUtf8(c.format), c.args);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message().toStdString(), c.message);
    }
  }
}

TEST(NumberFormat, StrToFloatAcceptsOnlyTheInvariantForm) {
  expectStrToFloatTable();
}

TEST(NumberFormat, StrToFloatMessagesAndDefaults) {
  try {
    StrToFloat(QStringLiteral("1,5"));
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'1,5' is not a valid floating point value"));
  }
  // The default replaces the error and comes back unchanged; a readable text ignores it.
  EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), -1.25), -1.25);
  EXPECT_EQ(StrToFloatDef(QStringLiteral("2.5"), -1.25), 2.5);
}

// Hexadecimal input is taken as a 32-bit pattern, so $FFFFFFFF gives -1 and $80000000 gives
// INT32_MIN, whereas the decimal 2147483648 is refused. A minus in front negates the hexadecimal
// value: -$10 is -16.
TEST(NumberFormat, StrToIntAndStrToInt64) {
  // clang-format off
  const struct { const char* text; int32_t value; } ints[] = {
      {"42", 42}, {"  42", 42}, {"-42", -42}, {"+7", 7}, {"007", 7}, {"$1F", 31}, {"0x1F", 31},
      {"0X1f", 31}, {"x1f", 31}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN}, {"-$10", -16},
  };
  // Leading blanks are accepted but a trailing one is not, unlike in StrToFloat, which takes " 1.5
  // ". Digits outside ASCII are refused.
  const char* const notInts[] = {
      "", " ", "42 ", "4 2", "2147483648", "-2147483649", "1.0", "$", "0x", "-", "$1FFFFFFFF",
      "abc", "1e3", "٤٢", "$G", "99999999999999999999",
  };
  // $FFFFFFFF is positive here, 4294967295, since 64 bits have room for it; it takes sixteen
  // digits to reach the sign bit and give -1.
  const struct { const char* text; int64_t value; } int64s[] = {
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"2147483648", 2147483648LL}, {"$FFFFFFFFFFFFFFFF", -1}, {"$FFFFFFFF", 4294967295LL},
  };
  const char* const notInt64s[] = {"9223372036854775808", "-9223372036854775809", "$10000000000000000", ""};
  // clang-format on
  for (const auto& c : ints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value);
  }
  for (const char* t : notInts) {
    SCOPED_TRACE(t);
    // Must still be 9 after the failed attempt. The same text then has to give the default and
    // raise in the throwing form, so the three variants agree on what is valid.
    int32_t v = 9;
    EXPECT_FALSE(TryStrToInt(QString::fromUtf8(t), v));
    EXPECT_EQ(v, 9);
    EXPECT_EQ(StrToIntDef(QString::fromUtf8(t), -3), -3);
    EXPECT_THROW(StrToInt(QString::fromUtf8(t)), EConvertError);
  }
  for (const auto& c : int64s) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt64(QString::fromUtf8(c.text)), c.value);
  }
  for (const char* t : notInt64s) {
    SCOPED_TRACE(t);
    int64_t v = 9;
    EXPECT_FALSE(TryStrToInt64(QString::fromUtf8(t), v));
    EXPECT_EQ(v, 9);
    EXPECT_EQ(StrToInt64Def(QString::fromUtf8(t), -3), -3);
  }
  try {
    StrToInt64(QStringLiteral("12 "));
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'12 ' is not a valid integer value"));
  }
  // The smallest value has no positive counterpart in int64_t, so code that negates first and then
  // writes digits would overflow here.
  EXPECT_EQ(IntToStr(INT64_MIN), QStringLiteral("-9223372036854775808"));
}

// The C library and Qt both follow a German locale once asked to; our texts must not.
TEST(NumberFormat, SameResultsUnderGermanLocale) {
  // With a null argument setlocale only reports the current setting. The text is copied because a
  // later call may overwrite the buffer it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QEL_PEER_MISSING("de_DE.UTF-8");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Set up before the first ASSERT, which returns from the test on failure. Without the guard, the
  // tests that run afterwards would inherit the decimal comma.
  const auto restore = qScopeGuard([&] {
    std::setlocale(LC_ALL, previous.c_str());
    QLocale::setDefault(QLocale::c());
  });
  // Proof that the switch took: the C library and Qt's default locale now write a comma.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  ASSERT_STREQ(buf, "1,5");
  ASSERT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));

  // The same tables with the same expected texts: any conversion that went through the locale
  // would now show a comma or fail to read a point.
  expectFormatFloatTable();
  expectFloatToStrTable();
  expectFormatTable();
  expectStrToFloatTable();
  EXPECT_EQ(StrToInt(QStringLiteral("$1F")), 31);
}

// The integer form must write exactly what FormatFloat writes for the same value: halves,
// carries into the integer part, negative values that round to zero, every decimal count.
TEST(NumberFormatScaled, WritesWhatFormatFloatWrites) {
  // Values close to a change of result. With scale 6 and three decimals 499 is 0.000499 and rounds
  // to 0.0, 500 rounds up to 0.001, 999500 carries into 1.0, and -1 becomes 0.0 without a sign.
  // The largest ones have more than 15 digits.
  const int64_t fixed[] = {0,       1,        -1,       499,       500,        -500,
                           999499,  999500,   -999500,  1234500,   -1234500,   2147483647,
                           -2147483648LL, 999999999999999LL, -999999999999999LL, 1005000, 2675000,
                           1000000000000000LL, -1234567890123456789LL};
  // The fixed seed repeats the same numbers on every run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  std::vector<int64_t> values(std::begin(fixed), std::end(fixed));
  for (int i = 0; i < 20000; ++i) {
    // The shift by 0 to 49 bits spreads the sizes. Without it nearly every number would have 14 or
    // 15 digits, and short ones, where leading zeros matter, would hardly occur.
    const int64_t magnitude = int64_t(random() % 1000000000000000ULL) >> (random() % 50);
    values.push_back(random() % 2 ? -magnitude : magnitude);
  }
  struct Form {
    // The number stands for v divided by 10 to the power of scale. minDecimals matches the zeros
    // after the point in the pattern, maxDecimals the zeros and # signs together; the two
    // descriptions have to agree in each row.
    int scale, minDecimals, maxDecimals;
    const char* pattern;
  };
  // The last form asks for more decimals than the scale supplies, so zeros have to be added: 1
  // with scale 2 is 0.01 and is written 0.010.
  const Form forms[] = {{6, 1, 3, "0.0##"},  {6, 1, 6, "0.0#####"}, {3, 0, 2, "0.##"},
                        {4, 2, 4, "0.00##"}, {0, 0, 0, "0"},        {2, 3, 5, "0.000##"}};
  for (const Form& form : forms) {
    for (const int64_t v : values) {
      QString text;
      appendScaledDecimal(text, v, form.scale, form.minDecimals, form.maxDecimals);
      // The quotient is often not an exact half in binary. FormatFloat judges halves on the
      // 15-digit decimal, which is why it can agree with arithmetic on the integer.
      const double asDouble = double(v) / std::pow(10.0, form.scale);
      // Stops at the first difference, because one wrong rule could otherwise produce thousands of
      // failures.
      ASSERT_EQ(text, FormatFloat(QString::fromLatin1(form.pattern), asDouble))
          << v << " scale " << form.scale << " pattern " << form.pattern;
      std::string bytes = "<";  // appended to, as the text is
      // The overload for std::string has to write the same characters, and the leading < shows
      // that existing content is kept.
      appendScaledDecimal(bytes, v, form.scale, form.minDecimals, form.maxDecimals);
      ASSERT_EQ(bytes, "<" + text.toStdString()) << v << " scale " << form.scale;
    }
  }
}
