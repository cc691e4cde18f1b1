// What a file's name says about its layer: side words, style words by the length of the prepared
// name, Protel's and Altium's layer extensions, layer numbers and drill spans. The rule tables are
// in the order in which they are tried: a later rule overwrites what an earlier one found.

#include "fileset/FileGrid.h"

#include "fileset/FileGridText.h"
#include "fileset/LayerNameCodes.h"

#include <initializer_list>

namespace {

using Words = std::initializer_list<const char*>;

// Case-sensitive, unlike is() below, so the rules that search inside a text need it in capitals.
bool has(const QString& s, const char* w) {
  return s.contains(QLatin1String(w));
}
bool hasAny(const QString& s, Words ws) {
  for (const char* w : ws)
    if (has(s, w)) return true;
  return false;
}
bool is(const QString& s, const char* w) {
  return s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isAny(const QString& s, Words ws) {
  for (const char* w : ws)
    if (is(s, w)) return true;
  return false;
}
void removeFirst(QString& s, const QString& piece, Qt::CaseSensitivity cs = Qt::CaseInsensitive) {
  if (piece.isEmpty()) return;
  const qsizetype at = s.indexOf(piece, 0, cs);
  if (at >= 0) s.remove(at, piece.size());
}
void removeFirst(QString& s, const char* piece) {
  removeFirst(s, QLatin1String(piece));
}

bool isDrillProgram(TFileType t) {
  return t == ftSiebMeyer || t == ftDrill || t == ftExcellon;
}

// The range test relies on the order of the enum: a style inserted between lyRoute and lyDrawing
// becomes sideless too.
bool sideless(TLayerStyle st) {
  return st == lyDrill || st == lyPltDrill || st == lyNPDrill || (st >= lyRoute && st <= lyDrawing);
}

// The side word rules, in order: the first that holds sets the side and leaves the text without
// its word.
struct SideWord {
  const char* word;
  // Passes the word over when "BOT" is in the text as well. In "TOPBOT" the TOP rule is skipped
  // and BOT sets the bottom side.
  bool unlessBot;
  TLayerSide side;
};
// clang-format off
constexpr SideWord kSideWords[] = {
    {"BOTTOM", false, lsBottom}, {"OBEN", true, lsTop},        {"FRONT", true, lsTop},
    {"BACK", false, lsBottom},   {"UNTEN", false, lsBottom},   {"PRIMARY", false, lsTop},
    {"PRI", false, lsTop},       {"SECONDARY", false, lsBottom}, {"SEC", false, lsBottom},
    {"TOP", true, lsTop},        {"BOT", false, lsBottom},     {"COMPONENT", false, lsTop},
    {"COMP", true, lsTop},       {"CMP", true, lsTop},         {"SOLDER", false, lsBottom},
    {"SOLD", false, lsBottom},   {"SLD", false, lsBottom},
};
// clang-format on

QString findSide(QString s, TImportFile& f) {
  if (const TLayerSide kicad = TakeKicadSide(s); kicad != lsNone) {
    f.Side = kicad;
  } else if (has(s, "SIDE A") && !has(s, "BOT")) {
    f.Side = lsTop;
    removeFirst(s, "SIDE A");
  } else if (has(s, "SIDE B")) {
    f.Side = lsBottom;
    removeFirst(s, "SIDE B");
  } else {
    // Taken out before the table is tried, so that "TOP SIDE" leaves nothing behind and counts as
    // a mere side word.
    removeFirst(s, "SIDE");
    // Only the first hit counts, so longer words must stand before their beginnings: with BOT
    // ahead of BOTTOM, "BOTTOM" would leave "TOM" as text for the style rules.
    for (const SideWord& w : kSideWords) {
      if (!has(s, w.word) || (w.unlessBot && has(s, "BOT"))) continue;
      f.Side = w.side;
      removeFirst(s, w.word);
      break;
    }
  }
  // Clears the separator left by the side word: "TOP_MASK" has become "_MASK" and is now "MASK".
  s = TrimSymbols(s);
  // A name that is only a side word is outer copper.
  if (s.isEmpty()) f.Style = lyOuter;
  return s;
}

void longRules(const QString& s, TImportFile& f, bool maskReanalysis, int32_t& count) {
  // Each hit overwrites the style and raises count, so count is the number of rules that held, not
  // of styles kept. "SOLDERPASTE" is set to lySolder, then to lyPaste, and counts 2.
  const auto set = [&](TLayerStyle st) {
    f.Style = st;
    ++count;
  };
  if (hasAny(s, {"COPPER", "ROUT", "ELEC", "SIGNAL", "SIGN", "METAL", "SUPPLY", "LAGE", "CU",
                 "LAYER", "ART", "LY", "LAY"}) &&
      !has(s, "MASK"))
    set(lyCopper);
  if (hasAny(s, {"INNER", "INNEN", "POWER", "VCC", "GROUND", "PLANE", "GND", "INTERNAL"})) {
    set(lyInner);
    f.Side = lsInner;
  }
  if ((has(s, "OUTER") && (f.Side != lsNone || f.LayerNumber >= 0)) ||
      (f.Side == lsNone && isAny(s, {"COMP", "SOLDER", "TOP", "BOTTOM"}) &&
       !hasAny(s, {"PAST", "MASK", "RESIST", "SILK"}))) {
    set(lyOuter);
    if (is(s, "COMP") || is(s, "TOP")) f.Side = lsTop;
    if (is(s, "SOLDER") || is(s, "BOTTOM")) f.Side = lsBottom;
  }
  // A bare "SOLDER" without a side was made bottom outer copper just above. This rule turns it
  // into solder mask and keeps the side; with maskReanalysis it is skipped and the copper reading
  // stands.
  if (!maskReanalysis &&
      hasAny(s, {"SOLDERMASK", "STOP", "MASK", "SOLDER", "SOL", "RESIST", "LOET", "SM"}))
    set(lySolder);
  if (hasAny(s, {"SILKSCREEN", "NOTATION", "SCREEN", "OVERLAY", "SILK", "MARKING", "SLK", "BAUT",
                 "NO", "SS", "ADT"}))
    set(lyNotation);
  if (hasAny(s, {"PASTE", "PASTA", "PAST", "STENCIL", "CREAM", "PAS", "SMD", "PM"})) set(lyPaste);
  // The "OUT" test keeps "CUTOUT" from becoming a scoring layer; the drawing rule further down
  // takes it.
  if (hasAny(s, {"V-CUT", "VCUT", "SCORING", "CUT"}) && !has(s, "OUT")) set(lyScoring);
  // KiCad writes its outline as "Edge.Cuts" too; without that spelling the "CUT" above made it a
  // scoring layer.
  if (hasAny(s, {"BOARD", "CONTOUR", "GEN", "OUTLINE", "KEEP-OUT", "EDGE_CUTS", "EDGE.CUTS",
                 "PROFILE"}) &&
      !has(s, "COMPONENT"))
    set(lyRoute);
  if (has(s, "MECH")) set(lyMech);
  // Runs after the notation rule on purpose of order: "NON-PLATED" hits "NO" there first and is
  // corrected here, where "PLATED" opens the rule and "NON" picks the unplated style.
  if (hasAny(s, {"DRILL", "HOLE", "PLATED", "PLT", "THROUGH", "DRL", "UNP", "NP"}))
    set(hasAny(s, {"NON", "UNPLT", "UNP", "NP", "NPTH"}) ? lyNPDrill : lyDrill);
  if (hasAny(s, {"BLIND", "BURIED"})) set(lyDrillDepth);
  if (has(s, "GOLD")) set(lyGold);
  if (has(s, "GLUE")) set(lyGlue);
  if (hasAny(s, {"BLUE", "PEEL"})) set(lyPeelOff);
  if (hasAny(s, {"FABDRAWING", "DRAWING", "DIMENSION", "GUIDE", "RIGID", "FLEX", "CHART", "CUTOUT",
                 "LEGEND", "DRW", "DOCUMENT", "DRILLMAP"}))
    set(lyDrawing);
  if (hasAny(s, {"ASSEMBLY", "ASS"})) set(lyAssembly);
}

void mediumRules(const QString& s, TImportFile& f, int32_t& count) {
  const auto set = [&](TLayerStyle st) {
    f.Style = st;
    ++count;
  };
  // A single L or G is weak evidence for copper in a text this short and counts only together with
  // a layer number.
  const bool numbered = f.LayerNumber >= 0;
  if (hasAny(s, {"ELEC", "CU", "ART", "COP", "LY"}) || (hasAny(s, {"L", "G"}) && numbered))
    set(lyCopper);
  if ((hasAny(s, {"COMP", "CMP", "COM", "PRMY"}) || is(s, "TOP")) &&
      !hasAny(s, {"MASK", "SILK", "PAST"})) {
    set(lyOuter);
    f.Side = lsTop;
  }
  if ((hasAny(s, {"SOL", "SEC"}) || is(s, "BOT")) && !isAny(s, {"MASK", "SILK", "PAST"})) {
    set(lyOuter);
    f.Side = lsBottom;
  }
  if (hasAny(s, {"MASK", "STOP", "MSK", "MS", "SM", "SR"}) || isAny(s, {"STC", "STS"})) {
    set(lySolder);
    // The three-letter codes carry the side in their last letter, C for top and S for bottom; the
    // PLC/PLS and CRC/CRS rules below work the same way.
    if (is(s, "STC")) f.Side = lsTop;
    if (is(s, "STS")) f.Side = lsBottom;
  }
  if (hasAny(s, {"SILK", "SLK", "NOT", "NO", "SS", "SL"}) || isAny(s, {"PLC", "PLS", "ADT"})) {
    set(lyNotation);
    if (is(s, "PLC")) f.Side = lsTop;
    if (is(s, "PLS")) f.Side = lsBottom;
  }
  if (hasAny(s, {"PAST", "PST", "PM", "TM", "SP", "SMD", "CRC", "CRS"}) && !has(s, "MSK")) {
    set(lyPaste);
    if (is(s, "CRC")) f.Side = lsTop;
    if (is(s, "CRS")) f.Side = lsBottom;
  }
  // Outline words count only while no copper style has been found, because pieces as short as
  // "CON" or "OUT" also occur in copper names. An exact "GEN" overrides even copper.
  if (f.Style != lyCopper && f.Style != lyOuter && f.Style != lyInner) {
    if (hasAny(s, {"KON", "ROUT", "ROU", "BRD", "CON", "CNT", "OUT"})) set(lyRoute);
  } else if (is(s, "GEN")) {
    set(lyRoute);
  }
  if (has(s, "MECH")) set(lyMech);
  if (hasAny(s, {"VCUT", "CUT"}) && !has(s, "OUT")) set(lyScoring);
  if (hasAny(s, {"DRL", "PLT", "HOLE", "UNP", "TAP", "NP"}))
    set(hasAny(s, {"NON", "UNP", "NP"}) ? lyNPDrill : lyDrill);
  if (has(s, "GOLD")) set(lyGold);
  if (hasAny(s, {"FAB", "DTD", "DRD", "DIM", "DD"})) set(lyDrawing);
  if (hasAny(s, {"ASSY", "ASS"})) set(lyAssembly);
  if (hasAny(s, {"BLUE", "PEEL"})) set(lyPeelOff);
}

void shortRules(const QString& s, TImportFile& f, bool maskReanalysis, int32_t& count) {
  const auto set = [&](TLayerStyle st) {
    f.Style = st;
    ++count;
  };
  // "GT" and "GB" are kept out of the G rule so that they reach the gold rule below with no style
  // set. sideLetters then reads their second letter: "GT" ends as gold on top.
  if (hasAny(s, {"CU", "LY", "L", "G", "A"}) && !isAny(s, {"GT", "GB"})) set(lyCopper);
  if (!maskReanalysis && hasAny(s, {"SM", "S", "M"})) set(lySolder);
  // "SS" has already hit the single S as solder mask; this later rule makes it notation.
  if (hasAny(s, {"SS", "NO", "N", "KT"}) && !has(s, "IN")) set(lyNotation);
  if (hasAny(s, {"PM", "P"})) set(lyPaste);
  if (hasAny(s, {"KO", "OL", "BD"})) set(lyRoute);
  if (hasAny(s, {"NC", "NP"})) set(has(s, "NP") ? lyNPDrill : lyDrill);
  if (isAny(s, {"GT", "GB"}) && f.Style == lyNone) set(lyGold);
  if (has(s, "DD") || is(s, "D")) set(lyDrawing);
}

void sideLetters(const QString& s, TImportFile& f, bool withCopper) {
  if (f.Side != lsNone) return;
  const TLayerStyle st = f.Style;
  const bool takes = st == lySolder || st == lyNotation || st == lyPaste || st == lyGold ||
                     st == lyPeelOff || (withCopper && (st == lyCopper || st == lyOuter));
  if (!takes) return;
  // A side found earlier is never replaced here. With both letters in the text B wins, since it is
  // tested last.
  if (has(s, "T")) f.Side = lsTop;
  if (has(s, "B")) f.Side = lsBottom;
}

}  // namespace

QString FirstNumber(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && !(s[i] >= u'0' && s[i] <= u'9')) ++i;
  qsizetype j = i;
  while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
  return s.mid(i, j - i);
}

QStringList NumberGroups(const QString& s) {
  QStringList runs;
  for (qsizetype i = 0; i < s.size();) {
    if (!(s[i] >= u'0' && s[i] <= u'9')) {
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
    runs << s.mid(i, j - i);
    i = j;
  }
  return runs;
}

// Accepts a name only if exactly two of its numbers lie between 1 and 60; otherwise f stays
// untouched. "DRILL_4-1_2023" drops 2023 and gives start 1 and end 4, while "1-2-8" has three
// candidates and gives false. Runs of more than five digits are skipped before conversion, so
// toInt cannot overflow.
bool FindDrillSpan(const QString& s, TImportFile& f) {
  std::vector<int32_t> values;
  for (const QString& run : NumberGroups(s)) {
    if (run.size() > 5) continue;
    const int32_t v = run.toInt();
    if (v >= 1 && v <= 60) values.push_back(v);
  }
  if (values.size() != 2) return false;
  f.DrillStart = std::min(values[0], values[1]);
  f.DrillEnd = std::max(values[0], values[1]);
  return true;
}

// Lower-case letters count as symbols here, so the text has to be in capitals already.
QString TrimSymbols(const QString& s) {
  const auto keep = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); };
  qsizetype from = 0, to = s.size();
  while (from < to && !keep(s[from])) ++from;
  while (to > from && !keep(s[to - 1])) --to;
  const QString t = s.mid(from, to - from);
  QString out;
  out.reserve(t.size());
  for (qsizetype i = 0; i < t.size();) {
    qsizetype j = i + 1;
    while (j < t.size() && t[j] == t[i]) ++j;
    // Inside the text a run of two or more equal symbols is dropped, while a single symbol and
    // repeated letters or digits stay: "__TOP--A_1__" becomes "TOPA_1".
    if (keep(t[i]) || j - i < 2) out += t.mid(i, j - i);
    i = j;
  }
  return out;
}

QString StripReadMeNoise(const QString& text) {
  QString s = text;
  // Each word is removed once, in this order. XGERBER stands before GERBER because the shorter
  // word would leave an "X" behind.
  for (const char* w : {"XGERBER", "X-GERBER", "GERBER", "FILE", "DATA", "ASCII", "FOR", "RS274X",
                        "RS-272X", "POS", "NEG", ":", "="})
    removeFirst(s, w);
  s = TrimSymbols(s);
  // Removes leading long numbers such as dates and stops at the first number of one or two digits,
  // which may be a layer. "2023 L2" loses 2023; "L2 2023" stays as it is. Each round removes a
  // run, so the loop ends.
  for (QString run = FirstNumber(s); run.size() >= 3; run = FirstNumber(s)) removeFirst(s, run);
  return s;
}

// Reads the number first, then the side word, then the style from what is left, and last the drill
// span. Each step works on the text the step before has shortened. The result goes into f, which
// is not reset here, so findings already in f influence the rules. Returns how many style rules
// held; some branches set a style without counting.
int32_t TFileGrid::GuessLayerFromKeywords(QString s,
                                          TImportFile& f,
                                          bool sideWords,
                                          bool removeNumber,
                                          bool maskReanalysis) {
  int32_t count = 0;
  // KiCad and gEDA count their inner layers from 1 below the top: "In1_Cu" and "group1" are copper
  // layer 2.
  if (const int32_t inner = NamedInnerLayer(s); inner >= 1) {
    f.LayerNumber = inner + 1;
    f.Style = lyInner;
    f.Side = lsInner;
    return 1;
  }
  const QString num = FirstNumber(s);
  // Up to seven digits always fit an int32_t. In a ftDrill file the number stays in the text,
  // because it may be one half of a span such as "1-4".
  if (!num.isEmpty() && num.size() <= 7) {
    f.LayerNumber = num.toInt();
    if (removeNumber && f.FileType() != ftDrill) removeFirst(s, num, Qt::CaseSensitive);
  } else if (num.size() >= 8) {
    removeFirst(s, num, Qt::CaseSensitive);  // too long for a layer: a date or an order number
  }
  if (sideWords) s = findSide(s, f);

  // Measured after number and side word are gone, since the length picks the rule table.
  // "TOP_MASK" arrives as "MASK", four characters, so the medium rules run and give lySolder.
  const qsizetype len = s.size();
  if (len > 4) {
    longRules(s, f, maskReanalysis, count);
  } else if (len > 0) {
    // Sets a starting style that the rules below may still overwrite, and does not raise count: a
    // plain "GND" without a number ends as lyInner with count 0.
    if (hasAny(s, {"GND", "INN", "INT", "IN", "PWR", "VCC", "+5V"})) {
      f.Style = lyInner;
      f.Side = lsInner;
    }
    if (len >= 3)
      mediumRules(s, f, count);
    else
      shortRules(s, f, maskReanalysis, count);
    // In texts of up to four characters a T or B also gives copper its side. The call further down
    // leaves copper out and is the only one that longer texts get.
    sideLetters(s, f, true);
  }
  sideLetters(s, f, false);

  // A drill program ends with a drill style whatever its words said. The span is sought in the
  // remaining text first and then in the full name, as digits may have been removed from the text.
  if (isDrillProgram(f.FileType()) || f.Style == lyDrill || f.Style == lyDrillDepth) {
    if (isDrillProgram(f.FileType()) && f.Style != lyDrill && f.Style != lyPltDrill &&
        f.Style != lyNPDrill && f.Style != lyDrillDepth)
      f.Style = lyDrill;
    if (!FindDrillSpan(s, f)) FindDrillSpan(f.Name(), f);
  }
  // A last resort for names that consist of little but a number. "TOP_3" leaves "3" once the side
  // word is taken; without the number nothing remains, so it becomes outer copper because its side
  // is known. Without a side it would be plain copper.
  if (f.Style == lyNone && f.LayerNumber >= 0 && f.LayerNumber < 20) {
    removeFirst(s, QString::number(f.LayerNumber), Qt::CaseSensitive);
    for (const char* c : {"-", "_", "(", ")"}) removeFirst(s, c);
    if (s.size() <= 1) f.Style = f.Side != lsNone ? lyOuter : lyCopper;
  }
  // Comes last, because side words and the rules above may have given a side to a drill, outline
  // or drawing file.
  if (sideless(f.Style)) f.Side = lsNone;
  return count;
}

int32_t TFileGrid::GuessLayerFromProtelExt(QString s, TImportFile& f) {
  // The number found so far goes into the reading and is replaced by what comes back. The return
  // value is the reading's rule count, the counterpart of count in GuessLayerFromKeywords.
  const ProtelExtReading r = ReadProtelExt(s, f.LayerNumber, isDrillProgram(f.FileType()));
  f.LayerNumber = r.LayerNumber;
  // Called on a file whose analysis was reset: side and style start out as none.
  f.Side = r.Side;
  f.Style = r.Style;
  if (r.SpanWanted) FindDrillSpan(r.Rest, f);
  return r.Rules;
}
