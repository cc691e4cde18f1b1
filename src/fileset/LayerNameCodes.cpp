/*
 * Reads CAD-specific layer codes out of a piece of a file name, mostly by matching a code and
 * cutting it out so that later tests see only the rest. The order of the tests in ReadProtelExt is
 * therefore part of its result. Its letter tests are case-sensitive and need upper-case text,
 * while the KiCad, inner-layer and outline readers accept any case. Nothing is kept between calls
 * except the compiled patterns.
 */
#include "fileset/LayerNameCodes.h"

#include "fileset/FileGridText.h"  // FirstNumber

#include <QRegularExpression>

namespace {

bool codeHas(const QString& s, const char* w) {
  return s.contains(QLatin1String(w));
}

void removeFirstCode(QString& s, const QString& piece) {
  if (piece.isEmpty()) return;
  const qsizetype at = s.indexOf(piece, 0, Qt::CaseInsensitive);
  if (at >= 0) s.remove(at, piece.size());
}

// Styles for which ReadProtelExt drops a side it has already read. lyNone is among them, so "GTX",
// a top code with no style letter behind it, ends with lsNone.
bool sidelessCode(TLayerStyle st) {
  return st == lyNone || st == lyDrill || st == lyPltDrill || st == lyNPDrill || st == lyRoute ||
         st == lyPlatedRoute || st == lyUser || st == lyInternal || st == lyHoleFill ||
         st == lyDrawing;
}

}  // namespace

ProtelExtReading ReadProtelExt(QString s, int32_t AStart, bool ADrillProgram) {
  ProtelExtReading r;
  r.LayerNumber = AStart;
  if (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  const QString num = FirstNumber(s);
  const auto done = [&] {
    r.Rest = s;
    return r;
  };
  // Must run before the number is cut out: "G2L" would become "GL" and its "L" would make it outer
  // copper.
  if (num.size() == 1 &&
      s.compare(QLatin1Char('G') + num + QLatin1Char('L'), Qt::CaseInsensitive) == 0) {
    r.LayerNumber = num.toInt() - 1;
    r.Side = lsInner;
    r.Style = lyInner;
    s.clear();
    return done();
  }
  // The size test keeps out a missing number, which toInt would turn into 0. "GP1" goes on as "GP"
  // with number 1; "G30" keeps its digits, and LayerNumber stays AStart.
  if ((num.size() == 1 || num.size() == 2) && num.toInt() < 30) {
    r.LayerNumber = num.toInt();
    removeFirstCode(s, num);
  }
  if (codeHas(s, "GT")) {
    r.Side = lsTop;
    removeFirstCode(s, QStringLiteral("GT"));
  }
  if (codeHas(s, "GB")) {
    r.Side = lsBottom;
    removeFirstCode(s, QStringLiteral("GB"));
  }
  // Drill drawings (".GD1", ".GDD") and drill guides (".GG1") are drawings, not layers. Real
  // archives hold them beside the letter-coded layers; read as nothing they stayed unused and
  // dropped out of the order unless the engineer linked each by hand.
  if (s == QLatin1String("GD") || s == QLatin1String("GG") || s == QLatin1String("GDD")) {
    r.Style = lyDrawing;
    r.Side = lsNone;
    r.Rules = 1;
    s.clear();
    return done();
  }
  // ".G1" arrives here as "G" with number 1 and leaves as lyInner with no text left, so it returns
  // just below with Rules still 0.
  if (r.LayerNumber >= 0 && (codeHas(s, "GP") || s == QLatin1String("G"))) {
    r.Side = lsInner;
    r.Style = codeHas(s, "P") ? lyInnerNeg : lyInner;
    removeFirstCode(s, QStringLiteral("G"));
    removeFirstCode(s, QStringLiteral("P"));
  }
  if (s.isEmpty()) return done();
  if (codeHas(s, "GM") && r.LayerNumber >= 0) {
    r.Style = lyMech;
    removeFirstCode(s, QStringLiteral("GM"));
  }
  if (codeHas(s, "L")) {
    r.Style = lyOuter;
    r.Rules = 1;
  }
  if (s.isEmpty()) return done();
  // The last match wins and each one counts: "GKO" becomes lyNotation through its "O", then
  // lyRoute, and ends with Rules 2.
  const auto set = [&](TLayerStyle st) {
    r.Style = st;
    ++r.Rules;
  };
  if (codeHas(s, "S")) set(lySolder);
  if (codeHas(s, "O")) set(lyNotation);
  if (codeHas(s, "P") && !codeHas(s, "GPT") && !codeHas(s, "GPB")) set(lyPaste);
  if (codeHas(s, "GKO") || codeHas(s, "GML") || codeHas(s, "EDGE_CUTS")) set(lyRoute);
  if (codeHas(s, "NC") && !s.contains(QLatin1String("stencil"), Qt::CaseInsensitive))
    set(codeHas(s, "NON") || codeHas(s, "NP") ? lyNPDrill : lyDrill);
  if (sidelessCode(r.Style)) r.Side = lsNone;
  if (ADrillProgram) r.Style = codeHas(s, "NON") || codeHas(s, "NP") ? lyNPDrill : lyDrill;
  r.SpanWanted = ADrillProgram || r.Style == lyDrill || r.Style == lyDrillDepth;
  return done();
}

// The side letter must not follow a letter or digit, and no letter may follow the layer word, so
// "REF_CU" and "F_CUTOUT" do not match.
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
  // Takes the letter and its separator only: "BOARD-F_CU" becomes "BOARD-CU", with the layer word
  // still there to be read.
  s.remove(m.capturedStart(1), 2);
  return side;
}

// At most two digits count: "GROUP12" gives 12, but "GROUP123" gives -1 because a further digit is
// refused. Only one of the two groups captures, and its length tells which.
int32_t NamedInnerLayer(const QString& s) {
  static const QRegularExpression inner(
      QStringLiteral("(?:^|[^A-Z0-9])(?:IN(\\d{1,2})[._]CU(?![A-Z])|GROUP(\\d{1,2})(?![0-9]))"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = inner.match(s);
  if (!m.hasMatch()) return -1;
  return (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).toInt();
}

bool DrawingIsOutline(const QString& s) {
  return s.contains(QLatin1String("DIM"), Qt::CaseInsensitive) ||
         s.contains(QLatin1String("CUTOUT"), Qt::CaseInsensitive);
}
