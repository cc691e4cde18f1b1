/*
 * Reads and rewrites the header and price texts of a quotation grid with functions that keep no
 * data between calls.
 */
#include "orders/RfqGrid.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QRegularExpression>

bool HasMinLeadTimeHeaders(const QStringList& headers) {
  for (const QString& h : headers)
    if (h.contains(QLatin1String("MLT+"), Qt::CaseInsensitive)) return true;
  return false;
}

QStringList ApplyMinLeadTime(const QStringList& headers, int32_t minLeadTime) {
  static const QRegularExpression kMarks(QStringLiteral("MLT\\+| days"), QRegularExpression::CaseInsensitiveOption);
  QStringList result = headers;
  for (QString& h : result) {
    if (!h.contains(QLatin1String("MLT+"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    // "MLT+5 days" leaves 5, which with a minimum of 10 becomes "15 days"; a rest that is no
    // integer keeps the header.
    const int32_t n = QString(h).remove(kMarks).trimmed().toInt(&ok);
    if (ok) h = QString::number(int64_t(minLeadTime) + n) + QStringLiteral(" days");
  }
  return result;
}

int32_t LeadTimeOfHeader(const QString& header) {
  QString s = header;
  // "15 days" gives 15, but "MLT+5 days" is cut to "MLT+5" and gives 1, so ApplyMinLeadTime has to
  // run first.
  const qsizetype blank = s.indexOf(u' ');
  if (blank >= 0) s = s.left(blank);
  bool ok = false;
  const int32_t v = s.toInt(&ok);
  return ok ? v : 1;
}

QString PricePerAreaHint(const QString& cell, double areaDm2, const QString& qty) {
  const QString text = cell.trimmed();
  if (text.isEmpty()) return {};
  double value = 0;
  if (!TryUserStrToFloat(text, value, userFormat())) return {};
  // Written as a negation so that NaN is refused too.
  if (!(value > 0)) return {};
  bool ok = false;
  const double quantity = qty.trimmed().toDouble(&ok);
  const double divisor = areaDm2 * quantity;
  if (!ok || !(divisor > 0)) return {};  // no board area or no quantity: nothing to divide by
  // A cell of 1000 with 2.5 dm² and quantity 2 is divided by 5, giving 200.
  return FormatFloat(QStringLiteral("0.00"), value / divisor, userFormat()) + QStringLiteral("/dm²");
}
