/*
 * Tests formatting and parsing of numbers and dates under explicit user settings. Most tests pass
 * a UserFormatSettings straight to the function, either the defaults, one derived from a fixed
 * QLocale or one with fields set by hand, so the machine's own locale does not decide the result.
 * The last test instead goes through the settings that userFormat() returns without an argument,
 * and must put them back.
 */
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

UserFormatSettings german() {
  return userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany));
}

TEST(UserFormat, NumbersUseTheUsersSeparators) {
  const UserFormatSettings en;  // the defaults: decimal point, comma grouping
  const UserFormatSettings de = german();
  EXPECT_EQ(de.DecimalSeparator, u',');
  EXPECT_EQ(de.ThousandSeparator, u'.');
  // clang-format off
  const struct { const char* pattern; double v; const char* en; const char* de; } kCases[] = {
      {"0.0######", 0.1,        "0.1",          "0,1"},
      {",0",        1234567.4,  "1,234,567",    "1.234.567"},
      {",0.00",     -1234.5,    "-1,234.50",    "-1.234,50"},
      {"0.0#%",     12.5,       "12.5%",        "12,5%"},
      {"0",         2.5,        "3",            "3"},       // digits round halves away from zero
      {"\"v.\"0.0", 1.25,       "v.1.3",        "v.1,3"},   // literal text before the digits stays
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    // Patterns are written with a point for decimals and a comma for grouping whatever the user's
    // settings; only the output takes the user's separators. A percent sign is plain text here:
    // 12.5 gives 12.5%, not 1250%.
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.v, en), QString::fromUtf8(c.en));
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.v, de), QString::fromUtf8(c.de));
  }
}

TEST(UserFormat, NumbersAreReadInTheUsersFormatOnly) {
  const UserFormatSettings en;
  const UserFormatSettings de = german();
  // clang-format off
  const struct { const char* text; bool enOk; double enValue; bool deOk; double deValue; } kCases[] = {
      {" 12.6 ", true,  12.6, false, 0},     // a point is no decimal separator in German
      {"12,6",   false, 0,    true,  12.6},  // nor is a comma in English: no grouping either
      {"-3",     true,  -3,   true,  -3},
      {"",       false, 0,    false, 0},
      {"1,2,3",  false, 0,    false, 0},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    EXPECT_EQ(TryUserStrToFloat(QString::fromUtf8(c.text), v, en), c.enOk);
    // Both calls share v, so it is compared only after a successful read; its value after a
    // refusal is left open.
    if (c.enOk) {
      EXPECT_DOUBLE_EQ(v, c.enValue);
    }
    EXPECT_EQ(TryUserStrToFloat(QString::fromUtf8(c.text), v, de), c.deOk);
    if (c.deOk) {
      EXPECT_DOUBLE_EQ(v, c.deValue);
    }
  }
}

TEST(UserFormat, DatesFollowTheRunTimeLibraryLetters) {
  UserFormatSettings s;
  s.ShortDateFormat = "dd/mm/yyyy";
  // The slash in a pattern stands for this separator, so dd/mm/yyyy prints 03.02.2026.
  s.DateSeparator = u'.';
  s.LongTimeFormat = "hh:nn:ss";
  const QDateTime dt(QDate(2026, 2, 3), QTime(14, 5, 9));
  EXPECT_EQ(DateToStr(dt.date(), s), "03.02.2026");
  EXPECT_EQ(DateTimeToStr(dt, s), "03.02.2026 14:05:09");
  EXPECT_EQ(DateTimeToStr(QDateTime(dt.date(), QTime(0, 0)), s), "03.02.2026");  // midnight: no time
  EXPECT_EQ(FormatDateTime("ddd d mmm yy, h:mm", dt, s), "Tue 3 Feb 26, 14:05");  // m after h is minutes
  // Six d's select the whole long date pattern. The expected text is built from the settings, so
  // the default pattern may change without breaking this.
  EXPECT_EQ(FormatDateTime("dddddd", dt, s), FormatDateTime(s.LongDateFormat, dt, s));
  // With am/pm in the pattern, h counts on the 12-hour clock, turning 14 into 2, and quoted text
  // is copied without its quotes.
  EXPECT_EQ(FormatDateTime("h:nn am/pm \"at\" yyyy", dt, s), "2:05 pm at 2026");
}

TEST(UserFormat, ShortDateWithoutYear) {
  // clang-format off
  const struct { const char* format; const char* withoutYear; } kCases[] = {
      {"m/d/yyyy",   "m/d"},
      {"yyyy/mm/dd", "mm/dd"},
      {"dd/mm/yy",   "dd/mm"},
      {"d/m/Y",      "d/m"},
      {"dd.mm.yyyy", "dd.mm."},  // only a "/" is trimmed
  };
  // clang-format on
  for (const auto& c : kCases) {
    UserFormatSettings s;
    s.ShortDateFormat = c.format;
    // The year goes together with the slash that joined it, whether it stood first or last:
    // yyyy/mm/dd leaves mm/dd.
    EXPECT_EQ(shortDateFormatWithoutYear(s), QString::fromUtf8(c.withoutYear)) << c.format;
  }
}

TEST(UserFormat, LocalesBecomeRunTimeLibraryPatterns) {
  const UserFormatSettings de = german();
  EXPECT_EQ(de.DateSeparator, u'.');
  const QDate d(2026, 12, 24);
  // Whatever the locale's field order, the date reads back with Qt's own formatting.
  const QLocale l(QLocale::German, QLocale::Germany);
  // The expected text comes from Qt rather than a literal, so the test holds when Qt's locale data
  // changes its short date.
  EXPECT_EQ(DateToStr(d, de), l.toString(d, QLocale::ShortFormat));
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(DateToStr(d, userFormatFromLocale(us)), us.toString(d, QLocale::ShortFormat));
}

TEST(UserFormat, TestsCanFixTheSettings) {
  UserFormatSettings s;
  // An exclamation mark is no ordinary decimal separator, so reading it back shows that the
  // override was used and not the system locale.
  s.DecimalSeparator = u'!';
  setUserFormatForTesting(s);
  EXPECT_EQ(userFormat().DecimalSeparator, u'!');
  // Passing nullopt drops the override, which would otherwise outlast this test and reach later
  // ones in the same process.
  setUserFormatForTesting(std::nullopt);
  EXPECT_EQ(userFormat().DecimalSeparator, userFormatFromLocale(QLocale::system()).DecimalSeparator);
}

}  // namespace
