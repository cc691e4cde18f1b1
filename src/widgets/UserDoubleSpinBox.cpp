/*
 * Translates between the box's value and text in the user's number format. Qt asks validate while
 * the user types, valueFromText to take the text over and textFromValue to show a value; the two
 * that read text drop prefix and suffix through number() first.
 */
#include "widgets/UserDoubleSpinBox.h"

#include "platform/UserFormat.h"

#include <QRegularExpression>

QString UserDoubleSpinBox::number(const QString& text) const {
  QString s = text;
  if (!prefix().isEmpty() && s.startsWith(prefix())) s.remove(0, prefix().size());
  if (!suffix().isEmpty() && s.endsWith(suffix())) s.chop(suffix().size());
  return s.trimmed();
}

QString UserDoubleSpinBox::textFromValue(double value) const {
  const int places = decimals();
  // Two decimals give the format "0.00"; none gives "0", with no separator.
  return FormatFloat(QStringLiteral("0") + (places > 0 ? QStringLiteral(".") + QString(places, u'0') : QString()),
                     value, userFormat());
}

double UserDoubleSpinBox::valueFromText(const QString& text) const {
  double v = 0;
  // Text that does not parse keeps the present value instead of becoming 0.
  return TryUserStrToFloat(number(text), v, userFormat()) ? v : value();
}

QValidator::State UserDoubleSpinBox::validate(QString& input, int&) const {
  const QString s = number(input);
  const QChar point = userFormat().DecimalSeparator;
  // Digits with at most the box's decimals after the user's separator, a sign where the range
  // has negative values; anything shorter may still become one.
  const QString sign = minimum() < 0 ? QStringLiteral("-?") : QString();
  const QRegularExpression partial(QStringLiteral("^%1\\d*(%2\\d{0,%3})?$")
                                       .arg(sign, QRegularExpression::escape(QString(point)))
                                       .arg(decimals()));
  if (!partial.match(s).hasMatch()) return QValidator::Invalid;
  double v = 0;
  if (!TryUserStrToFloat(s, v, userFormat())) return QValidator::Intermediate;
  // Out of range is not Invalid, which would block the key: with a minimum of 10, the 1 of 15 must
  // pass.
  return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}
