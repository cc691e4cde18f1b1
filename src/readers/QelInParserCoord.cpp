#include "readers/QelInParserCoord.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "readers/QelInParser.h"

#include <QLocale>

#include <cmath>

namespace {

bool allDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The oversize message shows its numbers the way the user writes them, unlike every number read
// from a file.
QString userLocaleNumber(double v) {
  QString s = FormatFloat(QStringLiteral("0.0##"), v);
  return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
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

double TCoord::GetMMVal(const QString& text, bool drillData) {
  double value = 0;
  if (TryStrToFloat(text, value) && std::fabs(value) < 1e-12) return 0;
  if (UoM == ipuUndef) raiseImage(QStringLiteral("Unit of measure not defined"));
  const QString invalid = QStringLiteral("Invalid coordinate string: ") + text;

  if (IsApt || text.contains(QLatin1Char('.'))) {
    if (!TryStrToFloat(text, value) || !std::isfinite(value)) raiseImage(invalid);
  } else {
    if (Dig == 0 || Dec == 0) raiseImage(QStringLiteral("Coordinate format not defined"));
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+'))) {
      digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1Char('-'))) {
      digits.remove(0, 1);
      negative = true;
    }
    if (!allDigits(digits)) raiseImage(invalid);
    const qsizetype length = digits.size();
    qsizetype extra = 0;
    if (length > Digits()) {
      if (drillData)
        extra = length - Digits();
      else if (!Zeros && UoM == ipuMM)
        Dig = checkedNarrow<int32_t>(length - Dec);  // widened for the rest of the file
      else
        raiseImage(QStringLiteral("Coordinate string too long for format (") + FsCmd() +
                   QStringLiteral("): ") + text);
    }
    const qsizetype n = Digits() + extra;
    QString integer;
    QString fraction;
    if (Zeros) {
      digits = digits.leftJustified(n, QLatin1Char('0'));
      integer = digits.left(Dig);
      fraction = digits.right(Dec + extra);
    } else {
      digits = digits.rightJustified(n, QLatin1Char('0'));
      integer = digits.left(Dig + extra);
      fraction = digits.right(Dec);
    }
    if (!TryStrToFloat(integer + QLatin1Char('.') + fraction, value) || !std::isfinite(value))
      raiseImage(invalid);
    if (negative) value = -value;
  }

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

int32_t TCoord::GetQelVal(const QString& text) {
  return roundToNm(GetMMVal(text, false) * 1000000);
}

int32_t TCoord::GetCoordinate(const QString& word, TQelPoint reference, bool drillData) {
  if (word.isEmpty()) throw ERangeError();
  const QChar letter = word.at(0);
  int32_t value = roundToNm(GetMMVal(word.mid(1), drillData) * 1000000);
  if (Incr) {
    if (letter == QLatin1Char('X'))
      value = checkedAdd(value, reference.X);
    else if (letter == QLatin1Char('Y'))
      value = checkedAdd(value, reference.Y);
  }
  return value;
}
