#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class QLocale;

// The user's number and date formats, for texts that people read on screen and on paper (prices
// in a grid, dates in an order summary). Files and the server's texts never use these: they go
// through the invariant format of NumberFormat.h. Date and time patterns use the run-time
// library's letters: d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (months,
// or minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm, "/" for the
// date separator, ":" for the time separator and quoted literal text.
struct UserFormatSettings {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';
  QString ShortDateFormat = QStringLiteral("m/d/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
  QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
  QString LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
};

// The settings of a Qt locale, turned into the run-time library's letters.
UserFormatSettings userFormatFromLocale(const QLocale& locale);

// The user's settings: those of the system locale, unless a test fixed others.
const UserFormatSettings& userFormat();
// Tests fix the user's settings; an empty optional returns to the system locale's.
void setUserFormatForTesting(std::optional<UserFormatSettings> settings);

// FormatFloat with the pattern's decimal point and grouping commas written with the user's
// separators. Literal text of the pattern before the first and after the last digit is kept as
// written ("0.0#%" gives "12,5%" with a decimal comma).
QString FormatFloat(const QString& pattern, double v, const UserFormatSettings& settings);

// StrToFloat in the user's format: the user's decimal separator and nothing else (no grouping, no
// invariant point where the user writes a comma); blanks around the number are allowed. False
// when the text is no number.
bool TryUserStrToFloat(const QString& s, double& v, const UserFormatSettings& settings);

// FormatDateTime of the run-time library with the letters above.
QString FormatDateTime(const QString& pattern, const QDateTime& dt, const UserFormatSettings& settings);
// DateToStr: the short date format.
QString DateToStr(const QDate& d, const UserFormatSettings& settings);
// DateTimeToStr: short date and long time, the time left off at midnight.
QString DateTimeToStr(const QDateTime& dt, const UserFormatSettings& settings);
// The short date format without its year: every "y" or "Y" removed, then one leading and one
// trailing "/" (a day and month such as "d/m" stay readable in lists of holidays).
QString shortDateFormatWithoutYear(const UserFormatSettings& settings);
