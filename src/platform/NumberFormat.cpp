#include "platform/NumberFormat.h"

#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Every conversion here goes through std::to_chars / std::from_chars, which never look at the C
// locale, and builds its text by hand, so a German LC_NUMERIC or QLocale default changes nothing.

namespace {

// A non-negative value as decimal digits: value = 0.digits x 10^exp. The digits carry no leading
// or trailing zeros; zero has no digits.
struct Decimal {
  std::string digits;
  int exp = 0;
  bool isZero() const { return digits.empty(); }
};

void stripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exp = 0;
}

// `significant` digits (1..17) correctly rounded from the binary value; 0 asks for the shortest
// digits that read back as the same double.
Decimal decimalOf(double a, int significant) {
  Decimal d;
  if (a == 0) return d;
  char buf[64];
  const auto r =
      significant > 0
          ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, significant - 1)
          : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  const char* e = std::find(buf, r.ptr, 'e');
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') d.digits += *p;
  int x = 0;
  const char* xs = e + 1;
  if (xs < r.ptr && *xs == '+') ++xs;
  std::from_chars(xs, r.ptr, x);
  d.exp = x + 1;
  stripTrailingZeros(d);
  return d;
}

// The decimal a double stands for when it is rounded for display. Doubles here come from decimal
// texts or from integer nanometres divided by powers of ten, so the value meant is the one shown
// with 15 significant digits, as FloatToStr shows it: 1.005 is 1.00500000000000 (the binary value
// is 1.00499999999999989...), and so is 2.675. Rounding that decimal half away from zero gives
// FormatFloat("0.00", 1.005) == "1.01", the text users of the old program got, instead of the
// "1.00" that rounding the exact binary value would give. The price: a value within 15 digits of
// a half (0.1249999999999999) counts as the half. Past 15 integer digits no half can occur and
// the shortest round-trip digits keep the integer part exact.
Decimal displayDigits(double a) {
  Decimal d = decimalOf(a, 15);
  if (d.exp > 15) d = decimalOf(a, 0);
  return d;
}

// Keeps the first `keep` digits, rounding the rest half away from zero.
void roundKeep(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    d.exp = 0;
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
      d.digits[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    } else {
      ++d.digits[static_cast<size_t>(i)];
    }
  }
  stripTrailingZeros(d);
}

QString nonFinite(double v) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

QString exponentText(int x, bool plusSign, int minDigits) {
  QString s = QString::number(std::abs(x));
  if (s.size() < minDigits) s.prepend(QString(minDigits - s.size(), QLatin1Char('0')));
  if (x < 0) return QLatin1Char('-') + s;
  return plusSign ? QLatin1Char('+') + s : s;
}

// ffGeneral: fixed form while the integer part fits into `precision` digits and the value is at
// least 0.0001 (four leading zeros after the point go scientific), trailing zeros dropped.
QString generalFormat(double v, int precision, int minExpDigits) {
  if (!std::isfinite(v)) return nonFinite(v);
  precision = std::clamp(precision, 1, 17);
  Decimal d = precision > 15 ? decimalOf(std::fabs(v), precision) : decimalOf(std::fabs(v), 15);
  roundKeep(d, precision);
  if (d.isZero()) return QStringLiteral("0");
  const QString digits =
      QString::fromLatin1(d.digits.data(), static_cast<qsizetype>(d.digits.size()));
  QString s;
  if (d.exp > precision || d.exp < -3) {
    s = digits.left(1);
    if (digits.size() > 1) s += QLatin1Char('.') + digits.mid(1);
    s += QLatin1Char('E') + exponentText(d.exp - 1, false, minExpDigits);
  } else if (d.exp <= 0) {
    s = QStringLiteral("0.") + QString(-d.exp, QLatin1Char('0')) + digits;
  } else if (digits.size() <= d.exp) {
    s = digits + QString(d.exp - digits.size(), QLatin1Char('0'));
  } else {
    s = digits.left(d.exp) + QLatin1Char('.') + digits.mid(d.exp);
  }
  return v < 0 ? QLatin1Char('-') + s : s;
}

// One section of a FormatFloat pattern, split into what the formatter walks over.
struct FloatPattern {
  enum class Kind { Digit, Point, Text, Exponent };
  struct Token {
    Kind kind;
    QString text;  // Text: the characters; Digit: "0" or "#"
  };
  std::vector<Token> tokens;
  int digitCount = 0;
  int intPlaces = 0;  // digit placeholders before the decimal point
  int firstZero = -1;
  int lastZero = -1;
  bool grouping = false;
  bool scientific = false;
  QChar expChar;
  bool expPlus = false;
  int expDigits = 0;

  explicit FloatPattern(QStringView s) {
    bool pointSeen = false;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
      const QChar c = s[i];
      if ((c == u'0' || c == u'#') && !scientific) {
        if (c == u'0') {
          if (firstZero < 0) firstZero = digitCount;
          lastZero = digitCount;
        }
        tokens.push_back({Kind::Digit, QString(c)});
        ++digitCount;
      } else if (c == u'.' && !scientific) {
        if (!pointSeen) {  // a second point is dropped, as the run-time library does
          pointSeen = true;
          intPlaces = digitCount;
          tokens.push_back({Kind::Point, {}});
        }
      } else if (c == u',') {
        grouping = true;
      } else if (c == u'"' || c == u'\'') {
        qsizetype close = s.indexOf(c, i + 1);
        if (close < 0) close = n;
        addText(s.mid(i + 1, close - i - 1));
        i = close;
      } else if ((c == u'E' || c == u'e') && i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-') &&
                 !scientific) {
        scientific = true;
        expChar = c;
        expPlus = s[i + 1] == u'+';
        i += 2;
        while (i < n && s[i] == u'0' && expDigits < 4) {
          ++expDigits;
          ++i;
        }
        tokens.push_back({Kind::Exponent, {}});
        continue;
      } else {
        addText(s.mid(i, 1));
      }
      ++i;
    }
    if (!pointSeen) intPlaces = digitCount;
  }

  void addText(QStringView t) {
    if (!tokens.empty() && tokens.back().kind == Kind::Text)
      tokens.back().text += t;
    else
      tokens.push_back({Kind::Text, t.toString()});
  }

  int placeOf(int digitIndex) const { return intPlaces - 1 - digitIndex; }

  // Writes d (already rounded for this pattern; in scientific form its exp is the mantissa's).
  QString render(const Decimal& d, int shownExp) const {
    const int size = static_cast<int>(d.digits.size());
    const int intDigits = std::max(d.exp, 0);
    const int sigFrac = std::max(0, size - d.exp);
    const auto digitAt = [&](int place) {
      const int idx = d.exp - 1 - place;
      return idx >= 0 && idx < size ? QLatin1Char(d.digits[static_cast<size_t>(idx)])
                                    : QLatin1Char('0');
    };
    // Every place between the first and the last '0' is written, even under a '#'.
    const auto forced = [&](int place) {
      return firstZero >= 0 && place <= placeOf(firstZero) && place >= placeOf(lastZero);
    };
    const bool pointShown = sigFrac > 0 || (lastZero >= 0 && placeOf(lastZero) < 0);

    QString out;
    const auto putInt = [&](int place) {
      out += digitAt(place);
      if (grouping && place > 0 && place % 3 == 0) out += QLatin1Char(',');
    };
    // Integer digits beyond the placeholders all go where the first placeholder stands.
    bool highDone = false;
    const auto flushHigh = [&] {
      if (highDone) return;
      highDone = true;
      for (int q = intDigits - 1; q >= intPlaces; --q) putInt(q);
    };
    int di = 0;
    for (const Token& t : tokens) {
      switch (t.kind) {
        case Kind::Digit: {
          flushHigh();
          const int place = placeOf(di++);
          if (place >= 0) {
            if (place < intDigits || forced(place)) putInt(place);
          } else if (-place <= sigFrac || forced(place)) {
            out += digitAt(place);
          }
          break;
        }
        case Kind::Point:
          flushHigh();
          if (pointShown) out += QLatin1Char('.');
          break;
        case Kind::Text:
          out += t.text;
          break;
        case Kind::Exponent:
          flushHigh();
          out += expChar;
          out += exponentText(shownExp, expPlus, expDigits);
          break;
      }
    }
    return out;
  }
};

// Splits at ';' outside quotes; only the first three sections count.
std::vector<QStringView> splitSections(QStringView pattern) {
  std::vector<QStringView> sections;
  qsizetype start = 0;
  QChar quote;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      sections.push_back(pattern.mid(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.mid(start));
  if (sections.size() > 3) sections.resize(3);
  return sections;
}

// Rounds the digits of a value for one pattern; returns the exponent to print in scientific form.
int roundFor(const FloatPattern& p, Decimal& d) {
  if (!p.scientific) {
    roundKeep(d, d.exp + (p.digitCount - p.intPlaces));
    return 0;
  }
  roundKeep(d, std::max(p.digitCount, 1));
  if (d.isZero()) return 0;
  const int shownExp = d.exp - p.intPlaces;
  d.exp = p.intPlaces;
  return shownExp;
}

// Writers format millions of coordinates with one pattern: parse it once per thread.
struct ParsedPattern {
  QString text;
  std::vector<FloatPattern> sections;
};
const ParsedPattern& parsedPattern(const QString& pattern) {
  thread_local ParsedPattern cache;
  if (cache.sections.empty() || cache.text != pattern) {
    cache.sections.clear();
    for (QStringView section : splitSections(pattern)) cache.sections.emplace_back(section);
    cache.text = pattern;
  }
  return cache;
}

QString fixedFormat(double v, int decimals, bool grouping) {
  QString pattern = grouping ? QStringLiteral("#,##0") : QStringLiteral("0");
  decimals = std::clamp(decimals, 0, 18);
  if (decimals > 0) pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
  return FormatFloat(pattern, v);
}

QString exponentFormat(double v, int precision) {
  precision = std::clamp(precision, 1, 18);
  QString pattern = QStringLiteral("0");
  if (precision > 1) pattern += QLatin1Char('.') + QString(precision - 1, QLatin1Char('0'));
  return FormatFloat(pattern + QStringLiteral("E+000"), v);
}

// [+-] digits [. digits] [e [+-] digits], or with the digits only after the point.
// Readers call this once per coordinate: short texts are converted on the stack.
bool parseFloat(QStringView s, double& v) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  char stackBuffer[64];
  std::string heapBuffer;
  char* data = stackBuffer;
  const auto n = static_cast<size_t>(e - b);
  if (n > sizeof stackBuffer) {
    heapBuffer.resize(n);
    data = heapBuffer.data();
  }
  for (qsizetype i = b; i < e; ++i) {
    const char16_t c = s[i].unicode();
    if (c > 0x7f) return false;
    data[i - b] = static_cast<char>(c);
  }
  const std::string_view t(data, n);
  const auto isDigit = [&](size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const size_t mantissa = i;
  int intDigits = 0;  // without leading zeros
  int leadingFracZeros = 0;
  bool nonZero = false;
  size_t digitCount = 0;
  for (; isDigit(i); ++i, ++digitCount) {
    if (t[i] != '0') nonZero = true;
    if (nonZero) ++intDigits;
  }
  if (i < t.size() && t[i] == '.') ++i;
  for (; isDigit(i); ++i, ++digitCount) {
    if (t[i] != '0') nonZero = true;
    if (!nonZero) ++leadingFracZeros;
  }
  if (digitCount == 0) return false;
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negExp = t[i++] == '-';
    if (!isDigit(i)) return false;
    for (; isDigit(i); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000LL);
    if (negExp) exponent = -exponent;
  }
  if (i != t.size()) return false;

  double r = 0;
  const auto res = std::from_chars(t.data() + mantissa, t.data() + t.size(), r);
  if (res.ptr != t.data() + t.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is not a value.
    const long long magnitude = (intDigits > 0 ? intDigits : -leadingFracZeros) + exponent;
    if (magnitude > 0) return false;
    r = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  v = negative ? -r : r;
  return true;
}

// Leading blanks, a sign, then decimal digits or "$", "x", "0x" and hexadecimal digits. Decimal
// values must fit; hexadecimal ones may use every bit and wrap into the negative range, so
// "$FFFFFFFF" is -1, as the run-time library reads it.
template <typename T>
bool parseInt(QStringView s, T& v) {
  using U = std::make_unsigned_t<T>;
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n && s[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  bool hex = false;
  if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  U acc = 0;
  constexpr U maxU = std::numeric_limits<U>::max();
  for (; i < n; ++i) {
    const char16_t c = s[i].unicode();
    unsigned digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return false;
    const unsigned base = hex ? 16 : 10;
    if (acc > (maxU - digit) / base) return false;
    acc = static_cast<U>(acc * base + digit);
  }
  if (hex) {
    v = static_cast<T>(negative ? static_cast<U>(U(0) - acc) : acc);
    return true;
  }
  constexpr U maxT = static_cast<U>(std::numeric_limits<T>::max());
  if (negative) {
    if (acc > maxT + 1) return false;
    v = static_cast<T>(static_cast<U>(U(0) - acc));
  } else {
    if (acc > maxT) return false;
    v = static_cast<T>(acc);
  }
  return true;
}

[[noreturn]] void raiseNotFloat(const QString& s) {
  throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}
[[noreturn]] void raiseNotInteger(const QString& s) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}

}  // namespace

int64_t Round(double v) {
  if (std::isnan(v)) throw EInvalidOp();
  return checkedFromDouble<int64_t>(std::nearbyint(v));  // the default rounding mode: ties to even
}

int64_t Trunc(double v) {
  if (std::isnan(v)) throw EInvalidOp();
  return checkedFromDouble<int64_t>(std::trunc(v));
}

// A result that rounds to zero is written without a minus sign: "-0.00" says nothing the reader
// of a file or a label can use.
QString FormatFloat(const QString& pattern, double v) {
  if (pattern.isEmpty()) return FloatToStr(v);
  if (!std::isfinite(v)) return nonFinite(v);
  const std::vector<FloatPattern>& sections = parsedPattern(pattern).sections;
  const bool negative = v < 0;
  size_t sec = 0;
  if (negative && sections.size() > 1 && !sections[1].tokens.empty()) sec = 1;  // has its own sign
  Decimal d = displayDigits(std::fabs(v));
  if (!sections[sec].scientific && d.exp > 18) return FloatToStr(v);
  int shownExp = roundFor(sections[sec], d);
  if (d.isZero() && sections.size() > 2 && !sections[2].tokens.empty()) {
    sec = 2;
    shownExp = 0;
  }
  QString out = sections[sec].render(d, shownExp);
  if (sec == 0 && negative && !d.isZero()) out.prepend(QLatin1Char('-'));
  return out;
}

namespace {

constexpr uint64_t kScaledPow10[] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL};

// The text of value / 10^scale as appendScaledDecimal writes it, in the characters before `end`
// (48 of them are enough): its first character, or nullptr where FormatFloat has to write it.
const char* scaledDecimalChars(char* end, int64_t value, int scale, int minDecimals,
                               int maxDecimals) {
  Q_ASSERT(scale >= 0 && scale <= 18 && minDecimals >= 0 && minDecimals <= maxDecimals &&
           maxDecimals <= 18);
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
  // Past 15 digits the double FormatFloat sees is no longer exact.
  if (magnitude >= kScaledPow10[15] || maxDecimals - scale > 3) return nullptr;
  // The value in units of the last decimal shown.
  uint64_t q = magnitude;
  if (maxDecimals < scale) {
    const uint64_t divisor = kScaledPow10[scale - maxDecimals];
    const uint64_t rest = q % divisor;
    q /= divisor;
    if (rest >= divisor - rest) ++q;  // half away from zero
  } else {
    q *= kScaledPow10[maxDecimals - scale];
  }
  const uint64_t unit = kScaledPow10[maxDecimals];
  uint64_t integer = q / unit;
  uint64_t fraction = q % unit;
  int decimals = maxDecimals;
  while (decimals > minDecimals && fraction % 10 == 0) {
    fraction /= 10;
    --decimals;
  }
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = char('0' + fraction % 10);
    fraction /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = char('0' + integer % 10);
    integer /= 10;
  } while (integer > 0);
  if (negative && q != 0) *--p = '-';
  return p;
}

QString scaledDecimalByPattern(int64_t value, int scale, int minDecimals, int maxDecimals) {
  QString pattern = QStringLiteral("0");
  if (maxDecimals > 0)
    pattern += QLatin1Char('.') + QString(minDecimals, QLatin1Char('0')) +
               QString(maxDecimals - minDecimals, QLatin1Char('#'));
  return FormatFloat(pattern, double(value) / double(kScaledPow10[scale]));
}

}  // namespace

void appendScaledDecimal(QString& out, int64_t value, int scale, int minDecimals,
                         int maxDecimals) {
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  if (const char* p = scaledDecimalChars(end, value, scale, minDecimals, maxDecimals))
    out.append(QLatin1String(p, end - p));
  else
    out += scaledDecimalByPattern(value, scale, minDecimals, maxDecimals);
}

void appendScaledDecimal(std::string& out, int64_t value, int scale, int minDecimals,
                         int maxDecimals) {
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  if (const char* p = scaledDecimalChars(end, value, scale, minDecimals, maxDecimals))
    out.append(p, size_t(end - p));
  else
    out += scaledDecimalByPattern(value, scale, minDecimals, maxDecimals).toStdString();
}

void appendScaledDecimal(QByteArray& out, int64_t value, int scale, int minDecimals,
                         int maxDecimals) {
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  if (const char* p = scaledDecimalChars(end, value, scale, minDecimals, maxDecimals))
    out.append(p, end - p);
  else
    out += scaledDecimalByPattern(value, scale, minDecimals, maxDecimals).toLatin1();
}

QString Format(const QString& format, std::initializer_list<FormatArg> args) {
  const auto invalid = [&]() -> EConvertError {
    return EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
  };
  const FormatArg* argv = args.begin();
  const size_t argc = args.size();
  size_t next = 0;
  const auto takeArg = [&]() -> const FormatArg& {
    if (next >= argc)
      throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
    return argv[next++];
  };

  QString out;
  const qsizetype n = format.size();
  qsizetype i = 0;
  const auto readNumber = [&](int& value) {
    if (i < n && format[i] == u'*') {
      ++i;
      const FormatArg& a = takeArg();
      if (a.kind() != FormatArg::Kind::Int) throw invalid();
      value = static_cast<int>(std::clamp<int64_t>(a.toInt(), INT_MIN, INT_MAX));
      return true;
    }
    if (i >= n || !format[i].isDigit()) return false;
    int64_t x = 0;
    while (i < n && format[i] >= u'0' && format[i] <= u'9')
      x = std::min<int64_t>(x * 10 + (format[i++].unicode() - u'0'), INT_MAX);
    value = static_cast<int>(x);
    return true;
  };

  while (i < n) {
    const QChar c = format[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i >= n) throw invalid();
    if (format[i] == u'%') {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // An argument index "n:" moves the position from which the following arguments are taken.
    qsizetype j = i;
    while (j < n && format[j] >= u'0' && format[j] <= u'9') ++j;
    if (j > i && j < n && format[j] == u':') {
      next = static_cast<size_t>(format.mid(i, j - i).toULongLong());
      i = j + 1;
    }
    bool left = false;
    if (i < n && format[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1;
    readNumber(width);
    int precision = -1;
    if (i < n && format[i] == u'.') {
      ++i;
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= n) throw invalid();
    const char16_t type = format[i++].toLower().unicode();
    const FormatArg& arg = takeArg();
    const bool isInt = arg.kind() == FormatArg::Kind::Int;
    const bool isNumber = isInt || arg.kind() == FormatArg::Kind::Float;
    const double asFloat = isInt ? static_cast<double>(arg.toInt()) : arg.toFloat();
    QString text;
    switch (type) {
      case u'd': {
        if (!isInt) throw invalid();
        const int64_t x = arg.toInt();
        const uint64_t magnitude =
            x < 0 ? uint64_t(0) - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
        text = QString::number(magnitude);
        if (precision > text.size())
          text.prepend(QString(precision - text.size(), QLatin1Char('0')));
        if (x < 0) text.prepend(QLatin1Char('-'));
        break;
      }
      case u'x': {
        if (!isInt) throw invalid();
        // An argument in the 32-bit range is a 32-bit value, so -1 is "FFFFFFFF".
        const int64_t x = arg.toInt();
        const uint64_t bits = std::in_range<int32_t>(x)
                                  ? static_cast<uint32_t>(static_cast<int32_t>(x))
                                  : static_cast<uint64_t>(x);
        text = QString::number(bits, 16).toUpper();
        if (precision > text.size())
          text.prepend(QString(precision - text.size(), QLatin1Char('0')));
        break;
      }
      case u'f':
        if (!isNumber) throw invalid();
        text = fixedFormat(asFloat, precision < 0 ? 2 : precision, false);
        break;
      case u'n':
        if (!isNumber) throw invalid();
        text = fixedFormat(asFloat, precision < 0 ? 2 : precision, true);
        break;
      case u'e':
        if (!isNumber) throw invalid();
        text = exponentFormat(asFloat, precision < 0 ? 15 : precision);
        break;
      case u'g':
        if (!isNumber) throw invalid();
        text = generalFormat(asFloat, precision < 0 ? 15 : precision, 3);
        break;
      case u's':
        if (arg.kind() != FormatArg::Kind::String) throw invalid();
        text = precision >= 0 ? arg.toString().left(precision) : arg.toString();
        break;
      default:
        throw invalid();
    }
    if (width > text.size()) {
      const QString pad(width - text.size(), QLatin1Char(' '));
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

QString FloatToStr(double v) {
  return generalFormat(v, 15, 0);
}

double StrToFloat(const QString& s) {
  double v = 0;
  if (!parseFloat(s, v)) raiseNotFloat(s);
  return v;
}

double StrToFloatDef(const QString& s, double def) {
  double v = 0;
  return parseFloat(s, v) ? v : def;
}

bool TryStrToFloat(const QString& s, double& v) {
  return TryStrToFloat(QStringView(s), v);
}

bool TryStrToFloat(QStringView s, double& v) {
  double r = 0;
  if (!parseFloat(s, r)) return false;
  v = r;
  return true;
}

int32_t StrToInt(const QString& s) {
  int32_t v = 0;
  if (!parseInt(s, v)) raiseNotInteger(s);
  return v;
}

int32_t StrToIntDef(const QString& s, int32_t def) {
  int32_t v = 0;
  return parseInt(s, v) ? v : def;
}

bool TryStrToInt(const QString& s, int32_t& v) {
  return TryStrToInt(QStringView(s), v);
}

bool TryStrToInt(QStringView s, int32_t& v) {
  int32_t r = 0;
  if (!parseInt(s, r)) return false;
  v = r;
  return true;
}

int64_t StrToInt64(const QString& s) {
  int64_t v = 0;
  if (!parseInt(s, v)) raiseNotInteger(s);
  return v;
}

int64_t StrToInt64Def(const QString& s, int64_t def) {
  int64_t v = 0;
  return parseInt(s, v) ? v : def;
}

bool TryStrToInt64(const QString& s, int64_t& v) {
  int64_t r = 0;
  if (!parseInt(s, r)) return false;
  v = r;
  return true;
}

QString IntToStr(int64_t v) {
  return QString::number(v);
}
