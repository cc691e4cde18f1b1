/*
 * Turns the text of ODB++ files into what their readers work with: stripped lines, fields,
 * nanometres and angles. A caller strips the lines, finds the unit in them and hands it to the
 * number conversions, which share one range check; nothing is kept between calls.
 */
#include "cadreaders/QelODBCommon.h"

#include "cadreaders/CadText.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <limits>

void odbFail(const QString& what) { throw EODBException(QStringLiteral("Unable to create ODB++ job: ") + what); }

QStringList odbStripComments(const QStringList& lines) {
  QStringList out;
  out.reserve(lines.size());
  for (const QString& line : lines) {
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    QString s = cadTrim(hash < 0 ? QStringView(line) : QStringView(line).left(hash));
    if (!s.isEmpty()) out << s;
  }
  return out;
}

bool odbIsMetric(const QStringList& lines) {
  for (const QString& line : lines)
    if (line.compare(QLatin1String("U MM"), Qt::CaseInsensitive) == 0 ||
        line.compare(QLatin1String("UNITS=MM"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The range is tested on the double, since casting one outside int32_t is undefined; isfinite also
// catches NaN, for which both comparisons are false.
int32_t odbToNm(double value, double factor, const QString& text) {
  const double nm = value * factor;
  if (!std::isfinite(nm) || nm > std::numeric_limits<int32_t>::max() || nm < std::numeric_limits<int32_t>::min())
    throw ERangeError(QStringLiteral("Value out of range: ") + text);
  return static_cast<int32_t>(Round(nm));
}

int32_t odbCoord(const QString& text, bool metric) {
  return odbToNm(StrToFloat(text), metric ? 1e6 : 25.4e6, text);
}

int32_t odbSymbolSize(const QString& text, bool metric) {
  return odbToNm(StrToFloat(text), metric ? 1e3 : 25.4e3, text);
}

QStringList odbFields(const QString& record, QStringList* attributes) {
  const qsizetype semi = record.indexOf(QLatin1Char(';'));
  if (attributes) {
    attributes->clear();
    if (semi >= 0) {
      QString rest = record.mid(semi + 1);
      // Both separators become line ends: "P 1 2 0 P 0 0;1=0,2" gives the attributes "1=0" and
      // "2".
      rest.replace(QLatin1Char(','), QLatin1Char('\n')).replace(QLatin1Char(' '), QLatin1Char('\n'));
      *attributes = rest.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
  }
  return (semi < 0 ? record : record.left(semi)).split(QLatin1Char(' '));
}

QString odbRecordType(const QString& line) {
  qsizetype end = 0;
  while (end < line.size() && line[end] != QLatin1Char(' ') && line[end] != QLatin1Char(';')) ++end;
  return line.left(end);
}

// 90 gives 270 and -90 gives 90; 0 gives 360, not 0.
double odbAngle(double a) { return a < 0 ? -a : 360 - a; }
