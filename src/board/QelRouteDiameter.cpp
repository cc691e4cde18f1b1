#include "board/QelRouteDiameter.h"

#include "geometry/QelBase.h"  // roundToNm

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Entries in file order; the lenient rules of the file's readers: digits of the name make the
// code, text after the number is cut off, a comma counts as the decimal point, "cut" lines are
// no entries.
std::vector<std::pair<int32_t, int32_t>> readEntries(const QString& AText) {
  std::vector<std::pair<int32_t, int32_t>> result;
  const QStringList lines = AText.split(QLatin1Char('\n'));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty() || line == QStringLiteral("PK\x03\x04")) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq >= 0 ? line.left(eq) : line;
    QString value = eq >= 0 ? line.mid(eq + 1) : QString();
    QString digits;
    for (QChar c : name)
      if (c.isDigit() && c.unicode() < 128) digits += c;
    bool ok = false;
    int32_t code = digits.toInt(&ok);
    if (!ok) code = 0;
    if (value.contains(QLatin1String("cut"), Qt::CaseInsensitive)) continue;
    for (qsizetype i = 0; i < value.size(); ++i) {
      const QChar c = value.at(i);
      if (!(c == QLatin1Char(',') || c == QLatin1Char('.') || (c >= u'0' && c <= u'9'))) {
        value.truncate(i);
        break;
      }
    }
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    const double mm = value.toDouble(&ok);
    int32_t dia = 0;
    if (ok && mm * 1e6 < 2147483647.0) dia = roundToNm(mm * 1e6);
    result.emplace_back(code, dia);
  }
  return result;
}

}  // namespace

int32_t GetFresedimRouteDiameter(const QString& AText, int32_t ACode) {
  if (ACode == 60 || ACode == 70 || ACode == 80 || ACode == 90) return StdRoutDiameters[0];
  int32_t result = -1;
  for (const auto& [code, dia] : readEntries(AText))
    if (code == ACode) result = dia;
  if (result >= 0 && ACode >= 80 && ACode <= 94) result = std::min(result, StdRoutDiameters[0]);
  return result;
}

int32_t lowerToStdRoutDiameter(int32_t ADiameter) {
  for (int32_t d : StdRoutDiameters)
    if (d <= ADiameter) return d;
  return ADiameter;
}
