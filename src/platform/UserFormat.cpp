/*
 * Turns numbers, dates and times into text in the user's regional format and reads decimal numbers
 * back. The settings come from the system locale, whose Qt patterns are first rewritten into the
 * letters formatInto understands, or from an override set for tests. Dates run through formatInto,
 * which walks a pattern and calls itself for letters that stand for a whole stored pattern.
 * Numbers go through the locale-independent routines of NumberFormat.h, with only the separators
 * exchanged.
 */
#include "platform/UserFormat.h"

#include "platform/NumberFormat.h"

#include <QLocale>


namespace {

// Holds the one override that setUserFormatForTesting writes and userFormat reads; the returned
// reference lets both work on the same object.
std::optional<UserFormatSettings>& testSettings() {
  static std::optional<UserFormatSettings> settings;
  return settings;
}

// A Qt date or time pattern in the run-time library's letters: M becomes m, minutes become n,
// H becomes h, "AP"/"ap" become AMPM, the first separator between fields becomes "/" (dates)
// or ":" (times), and quoted text stays quoted.
QString fromQtPattern(const QString& qt, QChar separator, QChar placeholder) {
  QString out;
  for (qsizetype i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    // Qt quotes with single quotes, the result with double ones; without a closing quote the rest
    // of the text counts as quoted.
    if (c == u'\'') {
      const qsizetype close = qt.indexOf(u'\'', i + 1);
      const qsizetype end = close < 0 ? qt.size() : close;
      out += u'"' + qt.mid(i + 1, end - i - 1) + u'"';
      i = end;
    } else if (c == u'M') {
      out += u'm';
    } else if (c == u'm') {
      // Written as n, a minute can't be taken for a month: "HH:mm" becomes "hh:nn", while
      // "dd.MM.yyyy" becomes "dd/mm/yyyy".
      out += u'n';
    } else if (c == u'H') {
      out += u'h';
    } else if ((c == u'A' || c == u'a') && i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p')) {
      out += QStringLiteral("AMPM");
      ++i;
    } else if (c == u't') {
      // The time zone has no letter of its own there: left out.
    } else if (!separator.isNull() && c == separator) {
      out += placeholder;
    } else {
      out += c;
    }
  }
  return out.trimmed();
}

// Skips quoted text, letters and blanks, so "dd.MM.yyyy" gives '.'; a pattern with nothing else in
// it gives '/'.
QChar firstSeparator(const QString& qt) {
  bool quoted = false;
  for (QChar c : qt) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && !c.isLetter() && c != u'\'' && c != u' ') return c;
  }
  return u'/';
}

QString twoDigits(int v) {
  return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// The run-time library's English day and month names.
const char* const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

void formatInto(QString& out, const QString& pattern, const QDateTime& dt, const UserFormatSettings& s,
                int depth);

bool startsWithCi(const QString& s, qsizetype i, const char* word) {
  return s.mid(i, qsizetype(qstrlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

void formatInto(QString& out, const QString& pattern, const QDateTime& dt, const UserFormatSettings& s,
                int depth) {
  // Stops a stored pattern that refers to itself, such as a ShortDateFormat of "ddddd": depths 0
  // to 2 run, the call at 3 adds nothing.
  if (depth > 2) return;  // "c" and "ddddd" refer to other patterns; they never nest deeper
  const QDate d = dt.date();
  const QTime t = dt.time();
  // Decides whether m means minutes or months: in "hh:mm" it follows an hour and prints minutes,
  // in "dd/mm" the month.
  bool lastWasHour = false;
  // Whether a clock pattern of this text asks for 12-hour display.
  const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                          pattern.contains(QLatin1String("ampm"), Qt::CaseInsensitive) ||
                          pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
  const qsizetype n = pattern.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    // Length of the run of one letter, in either case; the branches below lower it when they use
    // fewer characters, so that i moves on by what was used.
    qsizetype run = 1;
    while (i + run < n && pattern[i + run].toLower() == lc) ++run;
    if (c == u'"' || c == u'\'') {
      const qsizetype close = pattern.indexOf(c, i + 1);
      const qsizetype end = close < 0 ? n : close;
      out += pattern.mid(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    // The forms with a slash take their case from the pattern's first letter, while ampm prints
    // the strings of the settings; an a that starts none of these is copied.
    if (lc == u'a') {
      const int hour = t.hour();
      if (startsWithCi(pattern, i, "am/pm")) {
        out += hour < 12 ? (pattern[i] == u'A' ? QStringLiteral("AM") : QStringLiteral("am"))
                         : (pattern[i] == u'A' ? QStringLiteral("PM") : QStringLiteral("pm"));
        i += 5;
        continue;
      }
      if (startsWithCi(pattern, i, "ampm")) {
        out += hour < 12 ? s.TimeAMString : s.TimePMString;
        i += 4;
        continue;
      }
      if (startsWithCi(pattern, i, "a/p")) {
        out += hour < 12 ? (pattern[i] == u'A' ? QStringLiteral("A") : QStringLiteral("a"))
                         : (pattern[i] == u'A' ? QStringLiteral("P") : QStringLiteral("p"));
        i += 3;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    switch (lc.unicode()) {
      case u'c':
        formatInto(out, s.ShortDateFormat, dt, s, depth + 1);
        // Exactly midnight counts as no time of day, so the date stands alone.
        if (t != QTime(0, 0)) {
          out += u' ';
          formatInto(out, s.LongTimeFormat, dt, s, depth + 1);
        }
        run = 1;
        break;
      case u'd':
        if (run == 1) out += QString::number(d.day());
        else if (run == 2) out += twoDigits(d.day());
        else if (run == 3) out += QLatin1String(kShortDays[d.dayOfWeek() - 1]);
        else if (run == 4) out += QLatin1String(kLongDays[d.dayOfWeek() - 1]);
        else if (run == 5) formatInto(out, s.ShortDateFormat, dt, s, depth + 1);
        else {
          formatInto(out, s.LongDateFormat, dt, s, depth + 1);
          run = std::min<qsizetype>(run, 6);
        }
        break;
      case u'm':
        if (lastWasHour && run <= 2) {
          out += run == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
        } else {
          run = std::min<qsizetype>(run, 4);
          if (run == 1) out += QString::number(d.month());
          else if (run == 2) out += twoDigits(d.month());
          else if (run == 3) out += QLatin1String(kShortMonths[d.month() - 1]);
          else out += QLatin1String(kLongMonths[d.month() - 1]);
        }
        break;
      case u'y':
        out += run <= 2 ? twoDigits(d.year() % 100) : QString::number(d.year()).rightJustified(4, u'0');
        break;
      case u'h': {
        int hour = t.hour();
        if (twelveHour) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        out += run == 1 ? QString::number(hour) : twoDigits(hour);
        // A third h is read as a field of its own: at 9 o'clock "hhh" prints "099".
        run = std::min<qsizetype>(run, 2);
        break;
      }
      case u'n':
        out += run == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
        run = std::min<qsizetype>(run, 2);
        break;
      case u's':
        out += run == 1 ? QString::number(t.second()) : twoDigits(t.second());
        run = std::min<qsizetype>(run, 2);
        break;
      case u'z':
        out += run < 3 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
        // Below three letters each z prints the unpadded number by itself, so 7 ms give "7" for z,
        // "77" for zz and "007" for zzz.
        run = run < 3 ? 1 : 3;
        break;
      case u't':
        formatInto(out, run == 1 ? s.ShortTimeFormat : s.LongTimeFormat, dt, s, depth + 1);
        run = std::min<qsizetype>(run, 2);
        break;
      case u'/':
        out += s.DateSeparator;
        run = 1;
        break;
      case u':':
        out += s.TimeSeparator;
        run = 1;
        break;
      default:
        out += c;
        run = 1;
        break;
    }
    // Blanks and colons keep the mark, as do quoted text and the am/pm forms, which skip this
    // step; other characters clear it, so "hh.mm" prints a month.
    if (lc == u'h') lastWasHour = true;
    else if (lc != u' ' && lc != u':') lastWasHour = false;
    i += run;
  }
}

}  // namespace

// The separators must be found before the patterns are converted, since fromQtPattern needs them
// to put in '/' and ':'.
UserFormatSettings userFormatFromLocale(const QLocale& locale) {
  UserFormatSettings s;
  const QString point = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  s.DecimalSeparator = point.isEmpty() ? QChar(u'.') : point[0];
  s.ThousandSeparator = group.isEmpty() ? QChar(u',') : group[0];
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  const QString longDate = locale.dateFormat(QLocale::LongFormat);
  const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
  const QString longTime = locale.timeFormat(QLocale::LongFormat);
  s.DateSeparator = firstSeparator(shortDate);
  s.TimeSeparator = firstSeparator(shortTime);
  s.ShortDateFormat = fromQtPattern(shortDate, s.DateSeparator, u'/');
  // A null separator turns the replacement off, so the points and commas of a long date stay
  // literal.
  s.LongDateFormat = fromQtPattern(longDate, QChar(), QChar());
  s.ShortTimeFormat = fromQtPattern(shortTime, s.TimeSeparator, u':');
  s.LongTimeFormat = fromQtPattern(longTime, s.TimeSeparator, u':');
  if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText();
  if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText();
  return s;
}

// The override is looked up on each call, so it works even after the system settings were read and
// cached. A reference taken while an override is set points into it and must not be kept past the
// next change.
const UserFormatSettings& userFormat() {
  if (testSettings()) return *testSettings();
  static const UserFormatSettings system = userFormatFromLocale(QLocale::system());
  return system;
}

void setUserFormatForTesting(std::optional<UserFormatSettings> settings) {
  testSettings() = std::move(settings);
}

QString FormatFloat(const QString& pattern, double v, const UserFormatSettings& settings) {
  QString text = FormatFloat(pattern, v);
  qsizetype first = -1;
  qsizetype last = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isDigit()) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // Each character is looked at once, so swapped separators don't collide: "1,234.50" becomes
  // "1.234,50". Literal text before the first and after the last digit is spared; with no digit,
  // as in "NAN", first is -1 and nothing runs.
  for (qsizetype i = first; i >= 0 && i <= last; ++i) {
    if (text[i] == u'.') text[i] = settings.DecimalSeparator;
    else if (text[i] == u',') text[i] = settings.ThousandSeparator;
  }
  return text;
}

bool TryUserStrToFloat(const QString& s, double& v, const UserFormatSettings& settings) {
  QString text = s.trimmed();
  const QChar point = settings.DecimalSeparator;
  if (point != u'.') {
    // With a decimal comma "1,5" reads as 1.5, but a typed "1.5" is refused rather than guessed
    // at.
    if (text.contains(u'.')) return false;
    text.replace(point, u'.');
  }
  return TryStrToFloat(text, v);
}

QString FormatDateTime(const QString& pattern, const QDateTime& dt, const UserFormatSettings& settings) {
  QString out;
  formatInto(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, dt, settings, 0);
  return out;
}

QString DateToStr(const QDate& d, const UserFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, QDateTime(d, QTime(0, 0)), settings);
}

QString DateTimeToStr(const QDateTime& dt, const UserFormatSettings& settings) {
  return FormatDateTime(QStringLiteral("c"), dt, settings);
}

// Works on the '/' placeholder, whatever separator the user sees: "dd/mm/yyyy" shrinks to "dd/mm/"
// and then "dd/mm", "yyyy/mm/dd" to "mm/dd". The result is a pattern for FormatDateTime.
QString shortDateFormatWithoutYear(const UserFormatSettings& settings) {
  QString f = settings.ShortDateFormat;
  f.remove(QChar(u'y'), Qt::CaseInsensitive);
  if (f.startsWith(u'/')) f.remove(0, 1);
  if (f.endsWith(u'/')) f.chop(1);
  return f;
}
