#include "readers/QelInParserCoord.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "readers/QelInParser.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// The powers of ten a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool allDigits(QStringView s) {
  if (s.isEmpty()) return false;
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The oversize message shows its numbers in the user's number format, unlike every number read
// from a file.
QString userLocaleNumber(double v) {
  return FormatFloat(QStringLiteral("0.0##"), v, userFormat());
}

// Whether the text reads as a number of magnitude below 1e-12. A sign and digits are the usual
// case: zero exactly when every digit is.
bool isZero(QStringView text) {
  QStringView digits = text;
  if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
    digits = digits.mid(1);
  if (allDigits(digits)) {
    for (const QChar c : digits)
      if (c != QLatin1Char('0')) return false;
    return true;
  }
  double value = 0;
  return TryStrToFloat(text, value) && std::fabs(value) < 1e-12;
}

// The value of the decimal whose digits are `digits` followed by `trailingZeros` zeros, with the
// last fracDigits of them after the point, without text conversion where that is exact: the
// digits form an integer below 2^53 and the divisor is a power of ten that a double holds
// exactly, so one correctly rounded division gives the same double as reading the text.
// Answers false where it cannot say.
bool exactDecimal(QStringView digits, qsizetype trailingZeros, qsizetype fracDigits,
                  double& value) {
  if (digits.size() + trailingZeros > 15 || fracDigits > 22) return false;
  uint64_t mantissa = 0;
  for (const QChar c : digits) mantissa = mantissa * 10 + (c.unicode() - u'0');
  for (qsizetype i = 0; i < trailingZeros; ++i) mantissa *= 10;
  value = double(mantissa) / kPow10[fracDigits];
  return true;
}

[[noreturn]] void raiseImage(const QString& message) {
  throw EParserImageException(message);
}

}  // namespace

int32_t TCoord::Digits() const {
  return checkedAdd(Dig, Dec);
}

QString TCoord::FsCmd() const {
  const QString digits = QString::number(Dig) + QString::number(Dec);
  return QStringLiteral("%FS") + (Zeros ? QLatin1Char('T') : QLatin1Char('L')) +
         (Incr ? QStringLiteral("IX") : QStringLiteral("AX")) + digits + QLatin1Char('Y') + digits +
         QStringLiteral("*%");
}

void TCoord::ApplyCommand(const QString& statement) {
  QString text = statement;
  if (text.endsWith(QLatin1Char('*'))) text.chop(1);

  if (text.startsWith(QLatin1String("MO"))) {
    const QString forbidden =
        QStringLiteral("Use of MO command forbidden after unit of measure has been defined");
    if (text.contains(QLatin1String("IN"))) {
      if (UoM == ipuMM || UoM == ipuMil || UoM == ipuUM) raiseImage(forbidden);
      UoM = ipuInch;
    } else if (text.contains(QLatin1String("MM"))) {
      if (UoM != ipuUndef && UoM != ipuMM) raiseImage(forbidden);
      UoM = ipuMM;
    } else {
      raiseImage(QStringLiteral("Invalid MO command: %") + text + QStringLiteral("*%"));
    }
    return;
  }

  if (text.startsWith(QLatin1String("FS"))) {
    const QString own = QLatin1Char('%') + text + QStringLiteral("*%");
    if ((Dig > 0 || Dec > 0) && FsCmd() != own)
      raiseImage(
          QStringLiteral("Use of FS command forbidden after number format has been defined"));
    QString message = QStringLiteral("Invalid FS command: ") + own;
    Zeros = text.contains(QLatin1Char('T'));
    Incr = text.contains(QLatin1Char('I'));
    const qsizetype y = text.indexOf(QLatin1Char('Y'));
    auto digitAt = [&](qsizetype i) {
      if (i < 0 || i >= text.size()) raiseImage(message);
      const int d = text.at(i).unicode() - '0';
      if (d < 1 || d > 6) raiseImage(message);
      return d;
    };
    if (y < 0) raiseImage(message);
    const int yDig = digitAt(y + 1);
    const int yDec = digitAt(y + 2);
    const QString head = text.left(y);
    message += QStringLiteral(" due to mismatch between X and Y formats");
    const qsizetype x = head.indexOf(QLatin1Char('X'));
    if (x < 0 || head.mid(x + 1, 2) != text.mid(y + 1, 2)) raiseImage(message);
    Dig = yDig;
    Dec = yDec;
    return;
  }

  if (text.startsWith(QLatin1String("%%"))) {
    int32_t n = 0;
    if (text.size() < 4 || !TryStrToInt(text.right(4), n))
      raiseImage(QStringLiteral("Unable to parse Format Statement: ") + text);
    Fmt = n >= 3000 ? n / 1000 : 1;
    struct Row {
      TUoM uom;
      bool zeros;
      int dig;
      int dec;
    };
    // clang-format off
    static constexpr Row kRows[] = {
        {ipuMM, false, 4, 3}, {ipuMM, false, 4, 2}, {ipuMM, false, 4, 3}, {ipuMM, true, 3, 2},
        {ipuMM, true, 4, 2},  {ipuMM, true, 3, 3},  {ipuMM, true, 4, 3},  {ipuInch, false, 2, 3},
        {ipuInch, false, 2, 4}, {ipuInch, true, 2, 3}, {ipuInch, true, 2, 4},
    };
    // clang-format on
    const int c = n % 1000;
    const Row& row = (c >= 0 && c <= 10) ? kRows[c] : kRows[7];
    UoM = row.uom;
    if (row.zeros) Zeros = true;  // never cleared here
    Dig = row.dig;
    Dec = (c == 0 && Fmt == 1) ? 2 : row.dec;
  }
}

// The digits as one integer over the decimals' power of ten, exactly as the general reading
// computes it; the value is in the file's unit.
template <typename Char>
bool TCoord::plainValue(const Char* p, qsizetype size, double& value) const {
  if (IsApt || UoM == ipuUndef || Dig <= 0 || Dec <= 0) return false;
  qsizetype i = 0;
  bool negative = false;
  if (size > 0 && (p[0] == '+' || p[0] == '-')) negative = p[i++] == '-';
  const qsizetype length = size - i;
  const int32_t digits = Digits();
  if (length <= 0 || length > digits || digits > 15) return false;
  uint64_t mantissa = 0;
  for (; i < size; ++i) {
    const unsigned digit = unsigned(std::make_unsigned_t<Char>(p[i])) - '0';
    if (digit > 9) return false;
    mantissa = mantissa * 10 + digit;
  }
  if (mantissa == 0) {
    value = 0;
    return true;
  }
  if (Zeros)
    for (qsizetype k = length; k < digits; ++k) mantissa *= 10;
  value = double(mantissa) / kPow10[Dec];
  if (negative) value = -value;
  return true;
}

// Called for every coordinate of a file: the digits are rearranged on the stack and read by the
// same number reader as any other text, so the value is the one "integer.fraction" gives.
double TCoord::GetMMVal(QStringView text, bool drillData) {
  double value = 0;
  if (plainValue(text.utf16(), text.size(), value)) return value == 0 ? 0 : toMillimetres(value);
  if (isZero(text)) return 0;
  if (UoM == ipuUndef) raiseImage(QStringLiteral("Unit of measure not defined"));
  const auto raiseInvalid = [&] {
    raiseImage(QStringLiteral("Invalid coordinate string: ") + text.toString());
  };

  if (IsApt || text.contains(QLatin1Char('.'))) {
    if (!TryStrToFloat(text, value) || !std::isfinite(value)) raiseInvalid();
  } else {
    if (Dig == 0 || Dec == 0) raiseImage(QStringLiteral("Coordinate format not defined"));
    QStringView digits = text;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+'))) {
      digits = digits.mid(1);
    } else if (digits.startsWith(QLatin1Char('-'))) {
      digits = digits.mid(1);
      negative = true;
    }
    if (!allDigits(digits)) raiseInvalid();
    const qsizetype length = digits.size();
    qsizetype extra = 0;
    if (length > Digits()) {
      if (drillData)
        extra = length - Digits();
      else if (!Zeros && UoM == ipuMM)
        Dig = checkedNarrow<int32_t>(length - Dec);  // widened for the rest of the file
      else
        raiseImage(QStringLiteral("Coordinate string too long for format (") + FsCmd() +
                   QStringLiteral("): ") + text.toString());
    }
    // The digits padded to the format's width with zeros (on the right when trailing zeros are
    // left out, else on the left), then split after the integer digits; the surplus digits of a
    // drill coordinate go to the fraction when trailing zeros are left out, to the integer part
    // otherwise.
    const qsizetype n = std::max<qsizetype>(Digits() + extra, length);
    const qsizetype pad = n - length;
    const qsizetype intTake = std::min<qsizetype>(Zeros ? Dig : Dig + extra, n);
    const qsizetype fracTake = std::min<qsizetype>(Zeros ? Dec + extra : Dec, n);
    if (intTake + fracTake != n || !exactDecimal(digits, Zeros ? pad : 0, fracTake, value)) {
      QVarLengthArray<char16_t, 40> padded(n);
      for (qsizetype i = 0; i < n; ++i) {
        const qsizetype from = Zeros ? i : i - pad;
        padded[i] = (from >= 0 && from < length) ? digits[from].unicode() : u'0';
      }
      QVarLengthArray<char16_t, 40> number(intTake + 1 + fracTake);
      for (qsizetype i = 0; i < intTake; ++i) number[i] = padded[i];
      number[intTake] = u'.';
      for (qsizetype i = 0; i < fracTake; ++i) number[intTake + 1 + i] = padded[n - fracTake + i];
      if (!TryStrToFloat(QStringView(number.constData(), number.size()), value) ||
          !std::isfinite(value))
        raiseInvalid();
    }
    if (negative) value = -value;
  }

  return toMillimetres(value);
}

double TCoord::toMillimetres(double value) const {
  switch (UoM) {
    case ipuInch:
      value *= 25.4;
      break;
    case ipuMil:
      value *= 0.0254;
      break;
    case ipuUM:
      value /= 1000;
      break;
    case ipuMM:
    case ipuUndef:
      break;
  }
  if (std::fabs(value) > 2147)
    raiseImage(QStringLiteral("Coordinate found at ") + userLocaleNumber(value / 1000) +
               QStringLiteral(" meters.\r\nThe largest supported coordinate size is ") +
               userLocaleNumber(2.147483648) + QStringLiteral(" meters.\r\n"));
  return value;
}

int32_t TCoord::GetQelVal(QStringView text) {
  return roundToNm(GetMMVal(text, false) * 1000000);
}

int32_t TCoord::GetCoordinate(QStringView word, TQelPoint reference, bool drillData) {
  if (word.isEmpty()) throw ERangeError();
  return toCoordinate(word.at(0), GetMMVal(word.mid(1), drillData), reference);
}

int32_t TCoord::GetCoordinate(QLatin1String word, TQelPoint reference, bool drillData) {
  double value = 0;
  if (word.size() > 1 && plainValue(word.data() + 1, word.size() - 1, value))
    return toCoordinate(word.at(0), value == 0 ? 0 : toMillimetres(value), reference);
  const QString text(word);
  return GetCoordinate(QStringView(text), reference, drillData);
}

int32_t TCoord::toCoordinate(QChar letter, double millimetres, TQelPoint reference) const {
  int32_t value = roundToNm(millimetres * 1000000);
  if (Incr) {
    if (letter == QLatin1Char('X'))
      value = checkedAdd(value, reference.X);
    else if (letter == QLatin1Char('Y'))
      value = checkedAdd(value, reference.Y);
  }
  return value;
}
