#include "fileset/LayerNameCodes.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {

bool has(const QString& s, const char* w) {
  return s.contains(QLatin1String(w));
}

void removeFirst(QString& s, const QString& piece) {
  if (piece.isEmpty()) return;
  const qsizetype at = s.indexOf(piece, 0, Qt::CaseInsensitive);
  if (at >= 0) s.remove(at, piece.size());
}

QString firstDigits(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && !(s[i] >= u'0' && s[i] <= u'9')) ++i;
  qsizetype j = i;
  while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
  return s.mid(i, j - i);
}

bool sideless(TLayerStyle st) {
  return st == lyNone || st == lyDrill || st == lyPltDrill || st == lyNPDrill || st == lyRoute ||
         st == lyPlatedRoute || st == lyUser || st == lyInternal || st == lyHoleFill ||
         st == lyDrawing;
}

}  // namespace

ProtelExtReading ReadProtelExt(QString s, int32_t AStart, bool ADrillProgram) {
  ProtelExtReading r;
  r.LayerNumber = AStart;
  if (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  const QString num = firstDigits(s);
  const auto done = [&] {
    r.Rest = s;
    return r;
  };
  if (num.size() == 1 &&
      s.compare(QLatin1Char('G') + num + QLatin1Char('L'), Qt::CaseInsensitive) == 0) {
    r.LayerNumber = num.toInt() - 1;
    r.Side = lsInner;
    r.Style = lyInner;
    s.clear();
    return done();
  }
  if ((num.size() == 1 || num.size() == 2) && num.toInt() < 30) {
    r.LayerNumber = num.toInt();
    removeFirst(s, num);
  }
  if (has(s, "GT")) {
    r.Side = lsTop;
    removeFirst(s, QStringLiteral("GT"));
  }
  if (has(s, "GB")) {
    r.Side = lsBottom;
    removeFirst(s, QStringLiteral("GB"));
  }
  // Drill drawings (".GD1", ".GDD") and drill guides (".GG1") are drawings, not layers.
  if (s == QLatin1String("GD") || s == QLatin1String("GG") || s == QLatin1String("GDD")) {
    r.Style = lyDrawing;
    r.Side = lsNone;
    r.Rules = 1;
    s.clear();
    return done();
  }
  if (r.LayerNumber >= 0 && (has(s, "GP") || s == QLatin1String("G"))) {
    r.Side = lsInner;
    r.Style = has(s, "P") ? lyInnerNeg : lyInner;
    removeFirst(s, QStringLiteral("G"));
    removeFirst(s, QStringLiteral("P"));
  }
  if (s.isEmpty()) return done();
  if (has(s, "GM") && r.LayerNumber >= 0) {
    r.Style = lyMech;
    removeFirst(s, QStringLiteral("GM"));
  }
  if (has(s, "L")) {
    r.Style = lyOuter;
    r.Rules = 1;
  }
  if (s.isEmpty()) return done();
  const auto set = [&](TLayerStyle st) {
    r.Style = st;
    ++r.Rules;
  };
  if (has(s, "S")) set(lySolder);
  if (has(s, "O")) set(lyNotation);
  if (has(s, "P") && !has(s, "GPT") && !has(s, "GPB")) set(lyPaste);
  if (has(s, "GKO") || has(s, "GML") || has(s, "EDGE_CUTS")) set(lyRoute);
  if (has(s, "NC") && !s.contains(QLatin1String("stencil"), Qt::CaseInsensitive))
    set(has(s, "NON") || has(s, "NP") ? lyNPDrill : lyDrill);
  if (sideless(r.Style)) r.Side = lsNone;
  if (ADrillProgram) r.Style = has(s, "NON") || has(s, "NP") ? lyNPDrill : lyDrill;
  r.SpanWanted = ADrillProgram || r.Style == lyDrill || r.Style == lyDrillDepth;
  return done();
}

TLayerSide TakeKicadSide(QString& s) {
  // The layer words KiCad gives a side to; a lone "F_" or "B_" says nothing.
  static const QRegularExpression kicad(
      QStringLiteral("(?:^|[^A-Z0-9])([FB])[._](?:CU|MASK|SILKS|SILKSCREEN|PASTE|FAB|CRTYD|"
                     "COURTYARD|ADHES|ADHESIVE)(?![A-Z])"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = kicad.match(s);
  if (!m.hasMatch()) return lsNone;
  const TLayerSide side =
      m.captured(1).compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 ? lsTop : lsBottom;
  s.remove(m.capturedStart(1), 2);
  return side;
}

int32_t KicadInnerLayer(const QString& s) {
  static const QRegularExpression inner(QStringLiteral("(?:^|[^A-Z0-9])IN(\\d{1,2})[._]CU(?![A-Z])"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = inner.match(s);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}
