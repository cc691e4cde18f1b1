/*
 * Checks what a user enters for a route and turns it into nanometres, or into a message saying
 * what is wrong. CheckAddRoute decides by mode which entries count and leaves the diameter to
 * ParseCutterDia; both read numbers through readUserNumber. The other functions turn stored values
 * back into list entries and text, read a mode from text, and filter a list of layer IDs.
 */
#include "RouteRules.h"

#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <cmath>

// CutterDiaItem returns positions in this list, so the order of both must agree.
const QStringList kCutterDiaItems{QStringLiteral("2.4mm"), QStringLiteral("2.0mm"), QStringLiteral("1.6mm"),
                                  QStringLiteral("1.0mm"), QStringLiteral("0.8mm"), QStringLiteral("Laser")};

namespace {
// Point and comma both become the user's separator, so "1.3" and "1,3" read alike.
bool readUserNumber(QString text, double& v) {
  const QChar sep = userFormat().DecimalSeparator;
  text.replace(u'.', sep).replace(u',', sep);
  return TryUserStrToFloat(text.trimmed(), v, userFormat());
}
// Millimetres in a message, as the user writes them.
QString mm(double v) {
  return FormatFloat(QStringLiteral("0.0"), v, userFormat());
}
}  // namespace

int32_t ParseCutterDia(const QString& text, bool plated, bool through, QString& error) {
  error.clear();
  if (text.trimmed().compare(QStringLiteral("Laser"), Qt::CaseInsensitive) == 0) return 100000;
  QString s = text;
  double factor = 1.0;
  // The longest unit is tried first: "inch" contains "in", and removing that would leave "ch" in
  // the number. Text without an "i" counts as millimetres.
  if (s.contains(QStringLiteral("inch"))) {
    s.remove(QStringLiteral("inch"));
    factor = 25.4;
  } else if (s.contains(QStringLiteral("in"))) {
    s.remove(QStringLiteral("in"));
    factor = 25.4;
  } else if (!s.contains(u'i')) {
    s.remove(QStringLiteral("mm"));
  } else {
    s.remove(u'i');
    factor = 25.4;
  }
  double v = 0;
  if (!readUserNumber(s, v) || !std::isfinite(v) || std::abs(v) > 1e6) {
    error = text + QStringLiteral(" is not a valid diameter. Enter a diameter with format:   1.3mm   or   0.05in");
    return 0;
  }
  // Whole tenths of a millimetre: "0.05in" is 12.7, so 13, and returns 1300000 nm. The limits
  // below apply after rounding, so an unplated 0.57 mm passes as 0.6.
  const int64_t n = Round(v * factor * 10.0);
  if (plated) {
    if (n < 5 || n > 31) {
      error = QStringLiteral("The cutter diameter for plated tracks must be between ") + mm(0.5) +
              QStringLiteral("mm and ") + mm(3.1) + QStringLiteral("mm");
      return 0;
    }
  } else {
    const int64_t max = through ? 32 : 100;
    if (n < 6 || n > max) {
      error = QStringLiteral("The cutter diameter for unplated tracks must be between ") + mm(0.6) +
              QStringLiteral("mm and ") + mm(max / 10.0) + QStringLiteral("mm");
      return 0;
    }
  }
  return int32_t(n * 100000);
}

int CutterDiaItem(int32_t nm, QString& text) {
  static const int32_t standard[] = {2400000, 2000000, 1600000, 1000000, 800000};
  text.clear();
  // A size within 0.03 mm of a standard one counts as that: 1587500 nm gives item 2, "1.6mm".
  // 1300000 nm fits none and gives -1 with the text "1.3mm". The 64-bit difference can't overflow.
  for (int i : {2, 1, 0, 3, 4})
    if (std::abs(int64_t(nm) - standard[i]) <= 30000) return i;
  if (nm == 100000) return 5;
  text = FormatFloat(QStringLiteral("0.0"), nm / 1e6, userFormat()) + QStringLiteral("mm");
  return -1;
}

TRouteRequest CheckAddRoute(int mode, const QString& diaText, bool plated, TRouteDepth depthMode, const QString& depthText) {
  TRouteRequest r;
  double depthMm = 0;
  if ((mode == rmInner || mode == rmTrack) && depthMode != TRouteDepth::Through) {
    // Written as a negation so that NaN fails too. The upper limit keeps the depth in nanometres
    // within 32 bits.
    if (!readUserNumber(depthText, depthMm) || !(depthMm >= 0.1) || depthMm > 1000) {
      r.error = QStringLiteral("The routing depth must be at least ") + mm(0.1) + QStringLiteral(" mm");
      return r;
    }
  }
  if (diaText.trimmed().compare(QStringLiteral("Laser"), Qt::CaseInsensitive) == 0) {
    if (mode == rmTrack) {
      r.error = QStringLiteral("Laser cutting is not valid for track routing");
      return r;
    }
    if (plated) {
      r.error = QStringLiteral("Laser cutting is not valid for plated edges");
      return r;
    }
    r.ok = true;
    r.dia = 100000;
    return r;
  }
  if (plated && (mode == rmOuter || mode == rmScoring)) {
    r.error = QStringLiteral("Outer contours and scoring may not be plated");
    return r;
  }
  if (mode == rmScoring) {
    r.dia = 200000;
  } else {
    r.dia = ParseCutterDia(diaText, plated, depthMode == TRouteDepth::Through, r.error);
    if (!r.error.isEmpty()) return r;
  }
  if (mode == rmOuter) {
    // Outer contours go down to a standard cutter, or up to 1.0 mm when smaller: 1.9 mm becomes
    // 1.6 and 0.8 becomes 1.0.
    r.dia = r.dia < 1595000 ? 1000000 : r.dia < 1995000 ? 1600000 : r.dia < 2395000 ? 2000000 : 2400000;
  } else if (mode == rmInner || mode == rmTrack) {
    // The sign carries the side: 0.5 mm from the bottom is stored as -500000, from the top as
    // 500000, and 0 means through.
    const int32_t d = depthMode == TRouteDepth::Through ? 0 : int32_t(Round(depthMm * 1e6));
    r.depth = depthMode == TRouteDepth::FromBottom ? -d : d;
  }
  r.ok = true;
  return r;
}

QString RouteTypeText(int mode, int32_t depth) {
  static const char* names[] = {"Outer", "Inner", "Track", "Scoring"};
  QString s = mode >= 0 && mode <= 3 ? QString::fromLatin1(names[mode]) : QStringLiteral("Unknown");
  if ((mode == rmInner || mode == rmTrack) && depth != 0)
    s += u' ' + FormatFloat(QStringLiteral("0.0#"), depth / 1e6, userFormat()) + QStringLiteral(" from ") +
         (depth < 0 ? QStringLiteral("bottom") : QStringLiteral("top"));
  return s;
}

// Three letters suffice, in either case, so "Inner 1.25 from top" gives rmInner; the depth is not
// read. Empty or unknown text gives -1.
int RouteStrToMode(const QString& s) {
  const QString k = s.left(3).toUpper();
  if (k == QStringLiteral("OUT")) return rmOuter;
  if (k == QStringLiteral("INN")) return rmInner;
  if (k == QStringLiteral("TRA")) return rmTrack;
  if (k == QStringLiteral("SCO")) return rmScoring;
  return -1;
}

// Entries that are no numbers are skipped, as are the layer kinds tested below. The order and any
// repeated IDs are kept.
std::vector<int32_t> RouteActiveLayers(const QString& csv) {
  std::vector<int32_t> ids;
  for (const QString& part : csv.split(u',', Qt::SkipEmptyParts)) {
    int32_t id = 0;
    if (!TryStrToInt(part.trimmed(), id)) continue;
    const TQelLayerID l(id);
    if (l.IsPnP() || l.IsComponent() || l.IsSymbol() || id == 256 || l.IsDrill() || l.IsCopperNeg()) continue;
    ids.push_back(id);
  }
  return ids;
}
