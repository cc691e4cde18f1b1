/*
 * Reads layer style, side and number from file names, in several competing ways. AnalyzeTrnFile
 * turns one name into a TtrnAttemptFile according to a mode, which says which part of the name is
 * looked at. TtrnLinkAttempt::Process then judges all files of one mode together: it drops
 * implausible readings, fills in missing sides, numbers the copper layers and finally turns style,
 * side and number into layer IDs. It scores the result in Perf and Kept, by which the mapper
 * compares the attempts. Process needs every file added before it runs, because its rules rest on
 * counts over the whole set.
 */
#include "fileset/trnNameAnalysis.h"

#include "fileset/FileNames.h"
#include "fileset/LayerNameCodes.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

using Words = std::initializer_list<const char*>;

bool has(const QString& s, const char* w) {
  return s.contains(QLatin1String(w), Qt::CaseInsensitive);
}
bool hasAny(const QString& s, Words ws) {
  return std::any_of(ws.begin(), ws.end(), [&](const char* w) { return has(s, w); });
}
bool is(const QString& s, const char* w) {
  return s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isAny(const QString& s, Words ws) {
  return std::any_of(ws.begin(), ws.end(), [&](const char* w) { return is(s, w); });
}
void removeAll(QString& s, const QString& piece) {
  if (!piece.isEmpty()) s.remove(piece, Qt::CaseInsensitive);
}

bool isCopperStyle(TLayerStyle st) {
  return st == lyCopper || st == lyOuter || st == lyInner || st == lyInnerNeg;
}
// Relies on the order of the enumeration: the drill styles must stay together, from lyDrill to
// lyDrillDepth.
bool isDrillStyle(TLayerStyle st) {
  return st >= lyDrill && st <= lyDrillDepth;
}
bool isAsciiAlnum(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
bool isDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The runs of decimal digits of a text, as written.
QStringList digitRuns(const QString& s) {
  QStringList runs;
  qsizetype i = 0;
  while (i < s.size()) {
    if (!isDigit(s[i])) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    runs << s.mid(start, i - start);
  }
  return runs;
}

// A run of digits as a number; runs too long for 32 bits give the largest value, so that a name
// with a thousand digits reads as "a very large number" rather than failing.
int32_t runValue(const QString& run, QString& decimal) {
  // Leading zeros go, but one digit always stays: "007" gives "7" and "000" gives "0". The caller
  // gets this text back in decimal.
  qsizetype z = 0;
  while (z + 1 < run.size() && run[z] == QLatin1Char('0')) ++z;
  decimal = run.mid(z);
  // Nine digits always fit in 32 bits; from ten on the value is capped without trying, so toInt
  // cannot fail.
  if (decimal.size() > 9) return INT32_MAX;
  return decimal.toInt();
}

bool isInt32(const QString& s) {
  bool ok = false;
  s.toInt(&ok);
  return ok;
}

// Strips what is no ASCII letter or digit from both ends and folds runs of one such character.
QString cleaned(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && !isAsciiAlnum(s[b])) ++b;
  while (e > b && !isAsciiAlnum(s[e - 1])) --e;
  QString out;
  for (qsizetype i = b; i < e; ++i) {
    if (!isAsciiAlnum(s[i]) && !out.isEmpty() && out.back() == s[i]) continue;
    out += s[i];
  }
  return out;
}

// A side word, tried against the text as a substring. It does not count when the text also
// contains unless, which mostly gives way to a bottom word. Longer words must stand before their
// own beginnings: with "BOT" ahead of "BOTTOM", "TOM" would be left in the text and disturb the
// style tests.
struct SideWord {
  const char* word;
  const char* unless;
  TLayerSide side;
};

// Side words after the "SIDE A"/"SIDE B" pair, in the order they are tried.
constexpr SideWord kSideWords[] = {
    {"FRONT", "BOT", lsTop},     {"OBEN", "BOT", lsTop},       {"PRIMARY", nullptr, lsTop},
    {"PRI", nullptr, lsTop},     {"TOP", "BOT", lsTop},        {"COMPONENT", nullptr, lsTop},
    {"COMP", "BOT", lsTop},      {"CMP", "BOT", lsTop},        {"BOTTOM", nullptr, lsBottom},
    {"BACK", nullptr, lsBottom}, {"UNTEN", nullptr, lsBottom}, {"SECONDARY", nullptr, lsBottom},
    {"SEC", nullptr, lsBottom},  {"BOT", nullptr, lsBottom},   {"SOLDER", nullptr, lsBottom},
    {"SOLD", nullptr, lsBottom}, {"SLD", nullptr, lsBottom},
};

// On a match every occurrence of the word is taken out of s, so that the style tables later see
// only what is left: "topcopper" becomes "copper".
bool sideTest(QString& s, const char* w, const char* unless) {
  if (!has(s, w) || (unless && has(s, unless))) return false;
  s.remove(QLatin1String(w), Qt::CaseInsensitive);
  return true;
}

TLayerSide readSide(QString& s) {
  if (const TLayerSide kicad = TakeKicadSide(s); kicad != lsNone) return kicad;
  if (sideTest(s, "SIDE A", "BOT")) return lsTop;
  if (sideTest(s, "SIDE B", nullptr)) return lsBottom;
  // The bare word is dropped whether or not a side is found, as it says nothing by itself.
  // "topside_cu" is thus shortened to "top_cu", and the word table then takes out "top".
  s.remove(QLatin1String("SIDE"), Qt::CaseInsensitive);
  for (const SideWord& w : kSideWords)
    if (sideTest(s, w.word, w.unless)) return w.side;
  return lsNone;
}

// For texts of one or two characters. The first match wins, so pairs must be tested before the
// single letters they contain: "SS" is a legend, but the "S" further down would make it a solder
// mask, and "NP" is a drill although it contains both "N" and "P".
TLayerStyle shortStyle(const QString& s) {
  if (has(s, "DD") || is(s, "D")) return lyDrawing;
  if (hasAny(s, {"GT", "GB"})) return lyGold;
  if (hasAny(s, {"NC", "NP"})) return lyDrill;
  if (hasAny(s, {"KO", "OL", "BD"})) return lyRoute;
  if (hasAny(s, {"PM", "P"})) return lyPaste;
  // "IN" contains an "N" but is no legend; it falls through all the tests and stays unread.
  if (hasAny(s, {"SS", "NO", "N", "KT"}) && !is(s, "IN")) return lyNotation;
  if (hasAny(s, {"SM", "S", "M"})) return lySolder;
  if (hasAny(s, {"CU", "LY", "L", "G", "A"})) return lyCopper;
  return lyNone;
}

// For texts of three or four characters, again with the first match winning. "SMD" has to meet the
// paste words before "SM" makes it a solder mask. "NPTH" is a drill by its "NP".
TLayerStyle mediumStyle(const QString& s, int32_t layNo) {
  if (hasAny(s, {"BLUE", "PEEL"})) return lyPeelOff;
  if (hasAny(s, {"ASSY", "ASS"})) return lyAssembly;
  if (has(s, "PNP")) return lyComponent;
  if (hasAny(s, {"FAB", "DTD", "DRD", "DIM", "DD"})) return lyDrawing;
  if (has(s, "GOLD")) return lyGold;
  if (hasAny(s, {"DRL", "PLT", "HOLE", "UNP", "TAP", "NP"})) return lyDrill;
  if (hasAny(s, {"VCUT", "CUT"})) return lyScoring;
  if (has(s, "MECH")) return lyMech;
  if (hasAny(s, {"KON", "ROUT", "ROU", "BRD", "CON", "CNT", "OUT"}) || is(s, "GEN")) return lyRoute;
  if (hasAny(s, {"PAST", "PST", "PM", "TM", "SP", "SMD", "CRC", "CRS"}) || is(s, "MSK"))
    return lyPaste;
  if (hasAny(s, {"SILK", "SLK", "NOT", "NO", "SS", "SL"}) || isAny(s, {"PLC", "PLS", "ADT"}))
    return lyNotation;
  if (hasAny(s, {"MASK", "STOP", "MSK", "MS", "SM", "SR"}) || isAny(s, {"STC", "STS"}))
    return lySolder;
  if (hasAny(s, {"SOL", "SEC"}) || is(s, "BOT")) return lyOuter;
  if (hasAny(s, {"COMP", "CMP", "COM", "PRMY"}) || is(s, "TOP")) return lyOuter;
  // A lone "L" or "G" is too weak by itself and counts only beside a number: "lay2" is copper,
  // "lay" alone is not read. layNo is -1 when there is no number or the file is no Gerber file.
  if (layNo >= 0 && hasAny(s, {"L", "G"})) return lyCopper;
  if (hasAny(s, {"ELEC", "CU", "ART", "COP", "LY"})) return lyCopper;
  if (hasAny(s, {"GND", "INN", "INT", "IN", "PWR", "VCC", "+5V"})) return lyInner;
  return lyNone;
}

// For texts of five characters or more. The copper and inner words only set a provisional answer
// in st; each more specific word after them returns at once and overrides it. So "drill_layer" is
// first copper by "LAYER" and then a drill by "DRILL". The provisional answer is used only when
// nothing else matches.
TLayerStyle longStyle(const QString& s, TLayerSide side, int32_t layNo, int32_t mode) {
  TLayerStyle st = lyNone;
  if (!has(s, "MASK") && hasAny(s, {"COPPER", "ROUT", "ELEC", "SIGNAL", "SIGN", "METAL", "SUPPLY",
                                    "LAGE", "CU", "LAYER", "ART", "LY", "LAY"}))
    st = lyCopper;
  if (hasAny(s, {"INNER", "INNEN", "POWER", "VCC", "GROUND", "PLANE", "GND", "INTERNAL"}))
    st = lyInner;
  if (has(s, "OUTER") && (side != lsNone || layNo >= 0)) {
    st = lyCopper;
  } else if (side == lsNone && hasAny(s, {"COMP", "SOLDER", "TOP", "BOTTOM"}) &&
             !hasAny(s, {"PAST", "MASK", "RESIST", "SILK"})) {
    // In mode 5 readSide is not called, so words like "TOP" are still in the text and mark copper
    // here, unless a paste, mask or silk word stands beside them.
    st = lyCopper;
  }

  if (hasAny(s, {"ASSEMBLY", "ASS"})) return lyAssembly;
  if (has(s, "PNP")) return lyComponent;
  if (hasAny(s, {"FABDRAWING", "DRAWING", "DIMENSION", "GUIDE", "RIGID", "FLEX", "CHART", "CUTOUT",
                 "LEGEND", "DRW", "DOCUMENT", "DRILLMAP"}))
    return lyDrawing;
  if (hasAny(s, {"BLUE", "PEEL"})) return lyPeelOff;
  if (has(s, "GLUE")) return lyGlue;
  if (has(s, "GOLD")) return lyGold;
  if (hasAny(s, {"BLIND", "BURIED"})) return lyDrillDepth;
  if (hasAny(s, {"DRILL", "HOLE", "PLATED", "PLT", "THROUGH", "DRL", "UNP", "NP"})) return lyDrill;
  if (has(s, "MECH")) return lyMech;
  // KiCad writes its outline as "Edge.Cuts" too; without that spelling the "CUT" below made it a
  // scoring layer.
  if (hasAny(s, {"BOARD", "CONTOUR", "GEN", "OUTLINE", "KEEP-OUT", "EDGE_CUTS", "EDGE.CUTS",
                 "PROFILE"}) &&
      !has(s, "COMPONENT"))
    return lyRoute;
  if (hasAny(s, {"V-CUT", "VCUT", "SCORING", "CUT"}) && !has(s, "OUT")) return lyScoring;
  if (hasAny(s, {"PASTE", "PASTA", "PAST", "STENCIL", "CREAM", "PAS", "SMD", "PM"})) return lyPaste;
  if (hasAny(s, {"SILKSCREEN", "NOTATION", "SCREEN", "OVERLAY", "SILK", "MARKING", "SLK", "BAUT",
                 "NO", "SS", "ADT"}))
    return lyNotation;
  // Mode 10 is the second reading that Process asks for when masks outnumber the copper. It passes
  // over the solder words, so that the provisional copper or inner style can come through.
  if (mode != 10 &&
      hasAny(s, {"SOLDERMASK", "STOP", "MASK", "SOLDER", "SOL", "RESIST", "LOET", "SM"}))
    return lySolder;
  return st;
}

// Runs after the style is known and fills the side from words whose meaning depends on the style.
// A side that readSide already found is kept, except that inner copper is always lsInner. It may
// also turn a drill into an unplated one.
void sideByStyle(TtrnAttemptFile& f, const QString& s) {
  TLayerStyle& st = f.Style;
  TLayerSide& side = f.Side;
  const auto pick = [&](const char* top, const char* bottom) {
    if (side != lsNone) return;
    if (is(s, top))
      side = lsTop;
    else if (is(s, bottom))
      side = lsBottom;
  };
  switch (st) {
    case lyCopper:
    case lyOuter:
      // The words that made a short name outer copper tell its side too: Eagle's ".sol" is
      // the bottom, as ".cmp" is the top. Without them a real Eagle archive's ".sol" had no
      // side and stayed unused.
      if (side != lsNone) break;
      if (hasAny(s, {"COMP", "TOP", "CMP", "PRMY"}))
        side = lsTop;
      else if (hasAny(s, {"SOLDER", "BOTTOM", "BOT", "SOL", "SEC"}))
        side = lsBottom;
      break;
    case lyInner:
    case lyInnerNeg:
      side = lsInner;
      break;
    case lySolder:
      pick("STC", "STS");
      break;
    case lyNotation:
      pick("PLC", "PLS");
      break;
    case lyPaste:
      pick("CRC", "CRS");
      break;
    case lyGold:
      pick("GT", "GB");
      break;
    case lyDrill:
      if (hasAny(s, {"NON", "UNP", "NP"})) st = lyNPDrill;
      break;
    default:
      break;
  }
  // Last resort for a missing side. Core, prepreg and the styles from lyDrill to lyProbe have none
  // by nature; inner, component and unread files stay open. For the others a single letter "T" or
  // "B" decides, with "T" tried first.
  if (side != lsNone) return;
  if (st == lyCore || st == lyPrepreg || (st >= lyDrill && st <= lyProbe))
    side = lsNA;
  else if (st == lyNone || st == lyInner || st == lyInnerNeg || st == lyComponent)
    ;
  else if (s.contains(QLatin1Char('T'), Qt::CaseInsensitive))
    side = lsTop;
  else if (s.contains(QLatin1Char('B'), Qt::CaseInsensitive))
    side = lsBottom;
}

// Protel's letter extension of a Gerber file; false for the extensions every CAD program uses
// for Gerber files, which say nothing of the layer.
bool readProtelExt(const QString& AName, TtrnAttemptFile& a) {
  // The dot is cut off and the rest made upper case, so ".gtl" is looked up as "GTL".
  const QString ext = filenames::ExtPart(AName).mid(1).toUpper();
  if (!ext.startsWith(QLatin1Char('G')) ||
      isAny(ext, {"GBR", "GBX", "GER", "GERBER", "GB", "G"}))
    return false;
  const ProtelExtReading r = ReadProtelExt(ext, -1, false);
  a.Text = ext;
  a.Style = r.Style;
  a.Side = r.Side;
  // Protel numbers inner layers from the first below the top: ".G1" is copper layer 2.
  if (r.Style == lyInner || r.Style == lyInnerNeg) a.LayNo = r.LayerNumber + 1;
  if (r.Style == lyMech) a.LayNo = r.LayerNumber;
  return true;
}

bool isGerberType(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt;
}
bool isDrillFormatType(TFileType t) {
  return t == ftSiebMeyer || t == ftDrill || t == ftExcellon;
}

}  // namespace

bool TtrnAttemptFile::IsGerber() const {
  return isGerberType(FileType);
}
bool TtrnAttemptFile::IsDrillFormat() const {
  return isDrillFormatType(FileType);
}
bool TtrnAttemptFile::IsLayerFile() const {
  return IsGerber() || IsDrillFormat();
}

int32_t RoundHalfEvenRatio(int64_t ANum, int64_t ADen) {
  int64_t q = ANum / ADen;
  const int64_t r2 = 2 * (ANum % ADen);
  if (r2 > ADen || (r2 == ADen && (q & 1))) ++q;
  return static_cast<int32_t>(q);
}

// The mode picks the text that is read. Mode 0 cuts a leading number off Gerber names, 1 removes
// the part common to the set, 2 also the separators, 3 also the extension, 4 keeps only the
// extension, 5 removes the common part but looks for no side word, and kProtelMode reads the
// letter extension. Mode 10 is only used for the second look at masks. The length of what remains
// then chooses the style table.
TtrnAttemptFile AnalyzeTrnFile(const TtrnFile& AFile,
                               int32_t AIdx,
                               int32_t AMode,
                               const TtrnAnalysisContext& AContext) {
  TtrnAttemptFile a;
  a.Idx = AIdx;
  a.FileName = AFile.Name;
  a.FileType = AFile.FileType;
  a.LayerID = AFile.LayerID;
  a.Linked = AFile.LayerID > 0;
  // A linked file is not read again. Its style, side and number come from its layer, so that the
  // counts in Process include it.
  if (a.Linked) {
    const TQelLayerID layer(AFile.LayerID);
    a.Style = layer.LayerStyle();
    a.Side = layer.LayerSide();
    if (layer.IsCopperInner()) a.LayNo = layer.InnerLayerNo() + 1;
    return a;
  }
  if (AMode == 0 && !AContext.GbrNumeric) return a;

  const bool gerber = AFile.IsGerber();
  if (AMode == kProtelMode) {
    if (gerber && readProtelExt(AFile.Name, a)) return a;
    // Other Gerber files as the reading of extensions has them (Eagle's ".cmp"), drill files as
    // their names without the common part have them ("-NPTH").
    AMode = gerber ? 4 : 1;
  }
  QString s = AFile.Name;
  // An extension shared by all Gerber files tells none of them apart, and its letters would only
  // feed the style tests.
  if (AContext.GbrExtEqual && gerber) removeAll(s, AContext.CommonGbrExt);
  // The common part of a single Gerber file is all of its name, which would leave nothing to
  // read: "top-cop.gbx" alone was read as an unnamed layer and put on the bottom.
  if ((AMode == 1 || AMode == 2 || AMode == 3 || AMode == 5) && !(gerber && AContext.SingleGbr))
    removeAll(s, gerber ? AContext.CommonGbrPart : AContext.CommonDrillPart);
  switch (AMode) {
    case 2:
      s.remove(QLatin1Char('-'));
      s.remove(QLatin1Char('_'));
      break;
    case 3:
      removeAll(s, filenames::ExtPart(AFile.Name));
      break;
    case 4:
      s = filenames::ExtPart(s);
      break;
    case 0:
      if (gerber) {
        qsizetype n = 0;
        while (n < s.size() && isDigit(s[n])) ++n;
        s.remove(0, n);
      }
      break;
    default:
      break;
  }
  // The extension comes with its dot. Without this, ".cmp" would count four characters at this
  // point instead of three.
  if (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  a.Text = s;
  // A text that is nothing but a number returns with neither style nor layer number, so a purely
  // numeric name is never taken for a copper layer.
  if (isInt32(s)) return a;
  if (const int32_t inner = NamedInnerLayer(s); gerber && inner >= 1) {
    a.Style = lyInner;
    a.Side = lsInner;
    a.LayNo = inner + 1;  // "In1_Cu" is the copper layer below the top
    return a;
  }

  const QStringList runs = digitRuns(s);
  QString decimal;
  const int32_t n = runs.isEmpty() ? -1 : runValue(runs.first(), decimal);
  // Only the first run of digits counts, and only for Gerber files: "layer03" gives 3, while a
  // drill file keeps its number unset.
  if (gerber && n >= 0) a.LayNo = n;
  // Digits count towards the length that picks the style table. Numbers of eight digits or more
  // are therefore taken out of the text, and in mode 10 any number is.
  if ((AMode == 10 || n > 9999999) && n >= 0) s.remove(decimal);

  if (AMode != 5 && !s.isEmpty()) {
    const TLayerSide side = readSide(s);
    if (a.Side == lsNone) a.Side = side;
  }
  s = cleaned(s);
  // Nothing but a side word, or nothing at all, was left: "top.gbr" without its extension is outer
  // copper on the top. None of the tables below applies to an empty text, so this style stands.
  if (s.isEmpty()) a.Style = lyOuter;

  if (s.size() == 1 || s.size() == 2)
    a.Style = shortStyle(s);
  else if (s.size() == 3 || s.size() == 4)
    a.Style = mediumStyle(s, a.LayNo);
  else if (s.size() >= 5)
    a.Style = longStyle(s, a.Side, a.LayNo, AMode);

  sideByStyle(a, s);

  // The file type outranks the words: a drill file whose name suggests copper or a mask is still a
  // drill. Only styles from lyDrill to lyScoring are accepted from the name.
  if (AFile.IsDrill() && !(a.Style >= lyDrill && a.Style <= lyScoring)) a.Style = lyDrill;
  if (isDrillStyle(a.Style)) {
    const QStringList spans = digitRuns(s);
    // Exactly two numbers from 1 to 60 are taken as the layers a drill runs between, in either
    // order: "drill_4-1" gives start 1 and end 4. With any other count or range the span stays
    // unset.
    if (spans.size() == 2) {
      QString d;
      const int32_t x = runValue(spans[0], d), y = runValue(spans[1], d);
      if (x >= 1 && x <= 60 && y >= 1 && y <= 60) {
        a.DrillStart = std::min(x, y);
        a.DrillEnd = std::max(x, y);
      }
    }
  }

  // A text that is just a number of up to 20 with at most one more character, such as "x3", is
  // taken for copper: outer if a side is known, otherwise still to be placed by number.
  if (a.Style == lyNone && a.LayNo >= 0 && a.LayNo <= 20) {
    QString rest = s;
    rest.remove(QString::number(a.LayNo));
    for (QChar c : {QLatin1Char('-'), QLatin1Char('_'), QLatin1Char('('), QLatin1Char(')')})
      rest.remove(c);
    if (rest.size() <= 1) a.Style = a.Side != lsNone ? lyOuter : lyCopper;
  }
  return a;
}

// ---------------------------------------------------------------------------------------------

const TtrnAttemptFile& TtrnLinkAttempt::GetFile(int Index) const {
  if (Index < 0 || Index >= GetCount()) RaiseTrnFileIndexError(Index);
  return FFiles[Index];
}

namespace {
// lyCopper and lyDrill stand for their whole groups here, so CountOf(lyCopper) includes outer and
// inner layers. The other styles match only themselves. Where Process needs plain lyOuter or
// lyNone it uses exactCount.
bool styleMatches(TLayerStyle test, TLayerStyle st) {
  if (test == lyCopper) return isCopperStyle(st);
  if (test == lyDrill) return isDrillStyle(st);
  return st == test;
}
}  // namespace

// lsNone as side means any side, so this cannot look for files without one. Files that are no
// layer files are passed over.
int TtrnLinkAttempt::IndexOf(TLayerStyle AStyle, TLayerSide ASide) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TtrnAttemptFile& f = FFiles[i];
    if (f.IsLayerFile() && styleMatches(AStyle, f.Style) && (ASide == lsNone || f.Side == ASide))
      return i;
  }
  return -1;
}

int TtrnLinkAttempt::CountOf(TLayerStyle AStyle, TLayerSide ASide) const {
  int n = 0;
  for (const TtrnAttemptFile& f : FFiles)
    n += f.IsLayerFile() && styleMatches(AStyle, f.Style) && (ASide == lsNone || f.Side == ASide);
  return n;
}

// Gives the attempt up: with Perf at 0 the mapper will not choose it. Linked files keep what their
// layer told.
void TtrnLinkAttempt::resetUnlinked() {
  for (TtrnAttemptFile& f : FFiles)
    if (!f.Linked) {
      f.Style = lyNone;
      f.Side = lsNone;
    }
  Perf = 0;
}

// The order of the stages matters: doubtful readings are dropped first, then the outline and the
// masks are settled, then copper gets sides and numbers, then the masks get their missing sides,
// and only then are IDs given and scored. An early return leaves both scores at 0.
void TtrnLinkAttempt::Process(const std::vector<TtrnFile>& AFiles,
                              const TtrnAnalysisContext& AContext) {
  Perf = 0;
  Kept = 0;
  const auto layerFiles = [&] {
    int n = 0;
    for (const TtrnAttemptFile& f : FFiles) n += f.IsLayerFile();
    return n;
  };
  const auto exactCount = [&](TLayerStyle st, TLayerSide side) {
    int n = 0;
    for (const TtrnAttemptFile& f : FFiles)
      n += f.IsLayerFile() && f.Style == st && (side == lsNone || f.Side == side);
    return n;
  };

  // Only masks and legends named, and one unnamed file on each side: those are the copper.
  if (CountOf(lyCopper) == 0 && (CountOf(lySolder) > 0 || CountOf(lyNotation) > 0) &&
      exactCount(lyNone, lsTop) == 1 && exactCount(lyNone, lsBottom) == 1)
    for (TtrnAttemptFile& f : FFiles)
      if (f.IsLayerFile() && f.Style == lyNone && (f.Side == lsTop || f.Side == lsBottom))
        f.Style = lyCopper;

  // Basic Gerber files of one set are read in one way: a reading that differs among them is
  // dropped.
  int gerbers = 0;
  for (const TtrnAttemptFile& f : FFiles) gerbers += f.IsGerber();
  // All Gerber types count towards the number, but only ftGerber and ftXGbrNoApt are compared, so
  // a set made up of ftXGerber alone is never dropped here.
  if (gerbers > 3) {
    bool haveRef = false;
    TLayerStyle ref = lyNone;
    for (const TtrnAttemptFile& f : FFiles) {
      if (f.FileType != ftGerber && f.FileType != ftXGbrNoApt) continue;
      if (!haveRef) {
        if (f.Style != lyNone) {
          haveRef = true;
          ref = f.Style;
        }
        continue;
      }
      if (f.Style != ref) {
        resetUnlinked();
        return;
      }
    }
  }

  // The outline: a single mechanical layer or a single dimension drawing stands for it.
  if (CountOf(lyRoute) == 0) {
    if (CountOf(lyDrawing) == 0 && CountOf(lyMech) == 1)
      FFiles[IndexOf(lyMech)].Style = lyRoute;
    else if (CountOf(lyDrawing) == 1 && CountOf(lyMech) == 0 &&
             DrawingIsOutline(FFiles[IndexOf(lyDrawing)].Text))
      FFiles[IndexOf(lyDrawing)].Style = lyRoute;
  }
  // Of several mechanical layers the first by number is the outline, as CAD programs number
  // them ("Mechanical 1"). Real archives hold the outline so (a board outline as mechanical layer
  // 1 beside a dimension layer 2, no route file). Left unlinked, such a sound archive cannot
  // become a product: publishing and the server's seeding stop with "no board outline was found",
  // a refusal of good data, which this rule mends.
  if (CountOf(lyRoute) == 0 && CountOf(lyMech) > 1) {
    int first = -1;
    bool unique = true;
    for (int i = 0; i < GetCount(); ++i) {
      const TtrnAttemptFile& f = FFiles[i];
      if (!f.IsLayerFile() || f.Style != lyMech || f.LayNo < 1) continue;
      if (first < 0 || f.LayNo < FFiles[first].LayNo) {
        first = i;
        unique = true;
      } else if (f.LayNo == FFiles[first].LayNo) {
        // Two layers sharing the lowest number leave the choice open, and no outline is made. A
        // smaller number found later sets unique again: 2, 2, 1 picks the 1.
        unique = false;
      }
    }
    if (first >= 0 && unique) FFiles[first].Style = lyRoute;
  }

  // More masks than copper: the mask words were probably part of every name.
  if (CountOf(lySolder) > 2 && CountOf(lyCopper) < CountOf(lySolder)) {
    for (TtrnAttemptFile& f : FFiles)
      if (f.IsLayerFile() && f.Style == lySolder && f.Side != lsNone && f.Idx >= 0 &&
          f.Idx < static_cast<int32_t>(AFiles.size()))
        f = AnalyzeTrnFile(AFiles[f.Idx], f.Idx, 10, AContext);
  }
  // With exactly two masks, maskSides can work out a missing side from the other one. With any
  // other number, a mask without a side loses its style.
  if (const int solder = CountOf(lySolder); solder != 0 && solder != 2)
    for (TtrnAttemptFile& f : FFiles)
      if (f.IsLayerFile() && f.Style == lySolder && f.Side == lsNone) f.Style = lyNone;

  const int all = layerFiles();
  // Nearly everything being copper points to a word in every name. Seven copper files among nine
  // layer files drop the reading (7 > 6); seven among ten are accepted (7 is not above 7).
  if (CountOf(lyCopper) > 6 && CountOf(lyCopper) > all - 3) {
    resetUnlinked();
    return;
  }
  // An emptied text reads as outer copper without a side. Seven or more of those mean that this
  // mode stripped away what told the files apart.
  if (exactCount(lyOuter, lsNone) >= 7) {
    resetUnlinked();
    return;
  }

  const int C = CountOf(lyCopper);
  if (C > 0) {
    const auto topOrBottom = [](const TtrnAttemptFile& f) {
      return f.Side == lsTop || f.Side == lsBottom;
    };
    // A lone outer layer without a side goes where most of the other files are: with a top mask
    // and a top paste and nothing on the bottom it becomes the top. A tie gives the bottom.
    const auto single = [&](TtrnAttemptFile& f) {
      if (topOrBottom(f)) return;
      f.Style = lyOuter;
      f.LayNo = 1;
      int top = 0, bottom = 0;
      for (const TtrnAttemptFile& g : FFiles)
        if (g.IsLayerFile()) {
          top += g.Side == lsTop;
          bottom += g.Side == lsBottom;
        }
      f.Side = top > bottom ? lsTop : lsBottom;
    };
    // Of two numbered layers the lower one is the top: 3 and 8 become top with number 1 and bottom
    // with number 2. Nothing happens when one top and one bottom are already known, or when either
    // number is missing or 0.
    const auto pair = [&](TtrnAttemptFile& a, TtrnAttemptFile& b) {
      if (exactCount(lyOuter, lsTop) == 1 && exactCount(lyOuter, lsBottom) == 1) return;
      if (a.LayNo <= 0 || b.LayNo <= 0) return;
      TtrnAttemptFile& top = b.LayNo < a.LayNo ? b : a;
      TtrnAttemptFile& bottom = &top == &a ? b : a;
      top.Style = lyOuter;
      top.Side = lsTop;
      top.LayNo = 1;
      bottom.Style = lyOuter;
      bottom.Side = lsBottom;
      bottom.LayNo = 2;
    };
    std::vector<int> outer;
    for (int i = 0; i < GetCount(); ++i)
      if (FFiles[i].IsLayerFile() && FFiles[i].Style == lyOuter) outer.push_back(i);
    // Files already read as outer are preferred as candidates. Only when there are none does plain
    // copper stand in, and then only in a set of one or two copper layers; larger sets are left to
    // innerNumbering.
    if (outer.empty()) {
      const int first = IndexOf(lyCopper);
      if (C == 1) {
        single(FFiles[first]);
      } else if (C == 2) {
        int last = -1;
        for (int i = first + 1; i < GetCount(); ++i)
          if (FFiles[i].IsLayerFile() && FFiles[i].Style == lyCopper) last = i;
        if (last > first) pair(FFiles[first], FFiles[last]);
      }
    } else if (outer.size() == 1) {
      single(FFiles[outer[0]]);
    } else if (outer.size() == 2) {
      pair(FFiles[outer[0]], FFiles[outer[1]]);
    }
  }

  // innerNumbering changes numbers and sides even when it returns false, so a second call goes on
  // from its partial result. It is tried only if no mask, legend or paste has a number, since
  // otherwise the numbers in the names do not count copper alone.
  if (C > 2 && !innerNumbering()) {
    bool numberedMasks = false;
    for (const TtrnAttemptFile& f : FFiles)
      if (f.IsLayerFile() && (f.Style == lySolder || f.Style == lyNotation || f.Style == lyPaste) &&
          f.LayNo > 0)
        numberedMasks = true;
    if (!numberedMasks) innerNumbering();
  }

  // Must come after the copper sides, because a single solder mask is placed by whether there is
  // top copper, and before giveLayerIDs, which leaves a mask without a side unlinked.
  maskSides(lySolder);
  maskSides(lyNotation);
  maskSides(lyPaste);
  giveLayerIDs();

  const int layers = layerFiles();
  if (layers > 0) {
    int linked = 0;
    for (const TtrnAttemptFile& f : FFiles) linked += f.IsLayerFile() && f.LayerID > 0;
    // Both scores are percentages of the layer files: 5 of 8 is 62.5 and gives 62. Files linked by
    // earlier steps count too. Without layer files both stay 0.
    Perf = RoundHalfEvenRatio(int64_t{linked} * 100, layers);
    Kept = RoundHalfEvenRatio(int64_t{keptLayerFiles()} * 100, layers);
  }
}

// The mapper gives each layer to one file: of two files this reading puts on one layer, the second
// moves on to a further layer of the kind (drills, user layers) or is left unused. Files linked
// before keep theirs first.
int TtrnLinkAttempt::keptLayerFiles() const {
  QSet<int32_t> held;
  int kept = 0;
  for (const TtrnAttemptFile& f : FFiles)
    if (f.Linked && f.LayerID > 0 && (f.IsLayerFile() || f.FileType == ftXYR)) {
      held.insert(f.LayerID);
      kept += f.IsLayerFile();
    }
  for (const TtrnAttemptFile& f : FFiles) {
    if (f.Linked || !f.IsLayerFile() || f.LayerID <= 0) continue;
    // Mirrors what shareOutLayers will do later: three files on 1280 count once, as top copper has
    // no further layer, while three drills on 512 count three times, by way of 513 and 514.
    int32_t id = f.LayerID;
    if (held.contains(id))
      id = NextFreeLayerOfKind(id, [&](int32_t taken) { return held.contains(taken); });
    if (id <= 0) continue;
    held.insert(id);
    ++kept;
  }
  return kept;
}

// Numbers the copper layers 1 to N from top to bottom and returns true only if all N got a place.
// It does nothing for two layers or fewer.
bool TtrnLinkAttempt::innerNumbering() {
  const int N = CountOf(lyCopper);
  if (N <= 2) return false;
  for (TtrnAttemptFile& f : FFiles) {
    if (!f.IsLayerFile() || (f.Style != lyCopper && f.Style != lyOuter)) continue;
    // A known side fixes the end of the stack. The top gets 1 if it has no number; the bottom gets
    // N if its number is missing or at least N, so a bottom layer numbered 10 in a set of six
    // becomes 6.
    if (f.Side == lsTop) {
      if (f.LayNo < 0) f.LayNo = 1;
      f.Style = lyOuter;
    } else if (f.Side == lsBottom) {
      if (f.LayNo < 0 || f.LayNo >= N) f.LayNo = N;
      f.Style = lyOuter;
    }
  }
  // There can be only one top and one bottom. The first in the list keeps its place; the others go
  // back to plain copper without a side and are placed by number.
  if (CountOf(lyOuter, lsTop) > 1 || CountOf(lyOuter, lsBottom) > 1) {
    bool firstTop = true, firstBottom = true;
    for (TtrnAttemptFile& f : FFiles) {
      if (!f.IsLayerFile() || f.Style != lyOuter) continue;
      bool& first = f.Side == lsTop ? firstTop : firstBottom;
      if (f.Side != lsTop && f.Side != lsBottom) continue;
      if (first) {
        first = false;
        continue;
      }
      f.Style = lyCopper;
      f.Side = lsNone;
    }
  }
  int outer = 0;
  for (const TtrnAttemptFile& f : FFiles) outer += f.IsLayerFile() && f.Style == lyOuter;
  if (outer == 2)
    for (TtrnAttemptFile& f : FFiles)
      if (f.IsLayerFile() && (f.Style == lyCopper || f.Style == lyInner || f.Style == lyInnerNeg))
        f.Side = lsInner;

  // One copper layer without a number makes the order unknowable, so the numbering stops here.
  for (const TtrnAttemptFile& f : FFiles)
    if (f.IsLayerFile() && isCopperStyle(f.Style) && f.LayNo < 1) return false;
  int given = 0;
  // Closes the gaps while keeping the order: each place P takes the smallest number not below P.
  // For N = 4, the numbers 1, 3, 5, 8 become 1, 2, 3, 4. Place 1 becomes the top and place N the
  // bottom. Numbers of 1000 and more are not considered.
  for (int P = 1; P <= N + 1; ++P) {
    int32_t smallest = 1000;
    for (const TtrnAttemptFile& f : FFiles)
      if (f.IsLayerFile() && f.Style <= lyInnerNeg && f.LayNo >= P && f.LayNo < smallest)
        smallest = f.LayNo;
    if (smallest >= 1000) continue;
    for (TtrnAttemptFile& f : FFiles) {
      if (!f.IsLayerFile() || f.Style > lyInnerNeg || f.LayNo != smallest) continue;
      f.LayNo = P;
      if (P == 1) {
        f.Side = lsTop;
        f.Style = lyOuter;
      } else if (P == N) {
        f.Side = lsBottom;
        f.Style = lyOuter;
      } else {
        f.Side = lsInner;
        if (f.Style != lyInnerNeg) f.Style = lyInner;
      }
      ++given;
      break;
    }
  }
  // Files sharing a number make this false: of 1, 2, 2, 4 only one of the twos gets place 2, the 4
  // moves to 3, and place 4 stays empty.
  return given == N;
}

// Fills in sides only when the set has one or two files of the style; sides already known are not
// changed. A single file goes to the top, except a solder mask in a set without top copper, which
// goes to the bottom.
void TtrnLinkAttempt::maskSides(TLayerStyle AStyle) {
  const auto neither = [](const TtrnAttemptFile& f) {
    return f.Side != lsTop && f.Side != lsBottom;
  };
  std::vector<int> idx;
  for (int i = 0; i < GetCount(); ++i)
    if (FFiles[i].IsLayerFile() && FFiles[i].Style == AStyle) idx.push_back(i);
  if (idx.size() == 1) {
    TtrnAttemptFile& f = FFiles[idx[0]];
    if (neither(f)) f.Side = AStyle == lySolder && CountOf(lyCopper, lsTop) == 0 ? lsBottom : lsTop;
  } else if (idx.size() == 2) {
    TtrnAttemptFile& a = FFiles[idx[0]];
    TtrnAttemptFile& b = FFiles[idx[1]];
    if (neither(a)) {
      if (b.Side == lsBottom)
        a.Side = lsTop;
      else if (b.Side == lsTop)
        a.Side = lsBottom;
      else
        a.Side = b.LayNo >= a.LayNo ? lsTop : lsBottom;
    }
    if (neither(b)) b.Side = a.Side == lsTop ? lsBottom : lsTop;
  }
}

void TtrnLinkAttempt::giveLayerIDs() {
  const int C = CountOf(lyCopper);
  const auto count = [&](TLayerStyle st) {
    int n = 0;
    for (const TtrnAttemptFile& f : FFiles) n += f.IsLayerFile() && f.Style == st;
    return n;
  };
  for (TtrnAttemptFile& f : FFiles) {
    if (f.Linked || !f.IsLayerFile()) continue;
    const bool drillStyle = isDrillStyle(f.Style);
    // A drill style needs a drill format file and every other style a Gerber file. So a Gerber
    // picture of the drills does not take a drill layer, and a drill file does not take a copper
    // one.
    if (drillStyle ? !f.IsDrillFormat() : !f.IsGerber()) continue;
    f.LayerID = 0;
    // More files of a style than most means that the word does not tell layers apart, so none of
    // them is linked.
    const auto sided = [&](int32_t top, int32_t bottom, int most) {
      if (count(f.Style) > most) return;
      if (f.Side == lsTop)
        f.LayerID = top;
      else if (f.Side == lsBottom)
        f.LayerID = bottom;
    };
    switch (f.Style) {
      case lyCopper:
      case lyOuter:
        if (f.Side == lsTop)
          f.LayerID = 1280;
        else if (f.Side == lsBottom)
          f.LayerID = 1281;
        else if (f.Side == lsInner && f.LayNo >= 2 && f.LayNo <= C - 1)
          f.LayerID = 1280 + f.LayNo;
        break;
      case lyInner:
        if (f.LayNo >= 2 && f.LayNo <= C - 1) f.LayerID = 1280 + f.LayNo;
        break;
      case lyInnerNeg:
        if (f.LayNo >= 2 && f.LayNo <= C - 1) f.LayerID = 1536 + f.LayNo;
        break;
      case lySolder:
        sided(768, 1024, 2);
        break;
      case lyNotation:
        sided(769, 1025, 2);
        break;
      case lyPaste:
        sided(775, 1031, 2);
        break;
      case lyGlue:
        sided(773, 1029, 2);
        break;
      case lyCarbon:
        sided(770, 1026, 2);
        break;
      case lyGold:
        sided(771, 1027, 2);
        break;
      case lyPeelOff:
        sided(772, 1028, 2);
        break;
      case lyAssembly:
        sided(150, 151, 2);
        break;
      case lyProbe:
        sided(4168, 4169, 2);
        break;
      case lyComponent:
        sided(4240, 4241, 2);
        break;
      case lyDrill:
      case lyPltDrill:
      case lyDrillDepth: {
        // A drill without a usable span, one through all layers, or one in a board of at most two
        // copper layers is the through drill, 512. With six copper layers, 1-3 gives 734 + 3 =
        // 737, 4-6 gives 719 + 6 - 4 = 721, and 2-4 is looked up by the name "-d2-4.gbr". A span
        // that ends below the last copper layer is left unlinked.
        const int32_t s = f.DrillStart, e = f.DrillEnd;
        if (f.LayNo == 0 || C <= 2 || s <= 0 || e <= 0 || (s == 1 && e == C))
          f.LayerID = 512;
        else if (e <= C) {
          if (s == 1)
            f.LayerID = 734 + e;
          else if (e == C)
            f.LayerID = 719 + C - s;
          else
            f.LayerID = TQelLayerID(QStringLiteral("-d%1-%2.gbr").arg(s).arg(e)).ID;
        }
        // Brings the style in line with the layer just given, so a span that turned out to be the
        // through drill no longer counts as a depth drill.
        if (f.LayerID == 512)
          f.Style = lyDrill;
        else if (f.LayerID > 0)
          f.Style = lyDrillDepth;
        break;
      }
      case lyNPDrill:
        f.LayerID = 528;
        break;
      case lyRoute:
        // Up to three outline files all get 260. That layer has no further one of its kind, so the
        // mapper later keeps one of them and Kept counts one.
        if (count(lyRoute) <= 3) f.LayerID = 260;
        break;
      case lyScoring:
      case lyUser:
      case lyDrawing:
        // All of these start on the first user layer; NextFreeLayerOfKind spreads further ones
        // over the IDs up to 1799.
        f.LayerID = 1792;
        break;
      default:
        break;
    }
  }
}
