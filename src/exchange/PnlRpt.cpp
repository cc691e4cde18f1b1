/*
 * Reads a panel report into a TPnlRpt record, with lengths held as whole nanometres. A stream is
 * decoded to text, the text is split into lines, and the line reader picks a field or a small
 * record by the keyword of the line. When the lines are through, analyseArray works out the grid
 * and may fill in missing board sizes. Only then does collectUniqueTabs run, since it compares
 * tabs with the corners of placed boards. The box and offset queries at the end work on the
 * finished record.
 */
#include "exchange/PnlRpt.h"

#include "platform/Checked.h"
#include "platform/Codec1252.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// Blanks and control characters off both ends, as the run-time library's Trim does.
QString trimControl(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= ' ') ++b;
  while (e > b && s.at(e - 1).unicode() <= ' ') --e;
  return s.mid(b, e - b);
}

// The negated range test catches NaN as well, for which both comparisons are false. The cast cuts
// off fractions, so callers round first.
int32_t fit32(double v) {
  if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
    throw ERangeError();
  return static_cast<int32_t>(v);
}

int32_t fit32(int64_t v) { return checkedNarrow<int32_t>(v); }

bool isInteger(const QString& s) {
  int32_t v;
  return TryStrToInt(s, v);
}

// Two blanks in a row give an empty token. Readers that go by keyword pass over it, but the frame
// edges and the marks of a placement go by position and count it.
QStringList tokens(const QString& s) { return s.split(QLatin1Char(' ')); }

QString nameOf(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.left(eq);
}

// The split is at the first equals sign, so later ones stay part of the value; a line without one
// has neither name nor value.
QString valueOf(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.mid(eq + 1);
}

bool endsYes(const QString& line) { return line.endsWith(QLatin1String("YES"), CI); }

// Counts or millimetres after the first character of each token; no unit removal and no rule
// for large numbers, as the engine writes these values plainly.
TQelPoint parseXY(const QString& value, bool counts) {
  // The pair of -1 stands for a panel that is expressly no array, and analyseArray leaves it
  // untouched.
  if (value.trimmed().compare(QLatin1String("NOT ARRANGED AS ARRAY"), CI) == 0) return {-1, -1};
  TQelPoint r;
  for (const QString& t : tokens(value)) {
    if (t.isEmpty()) continue;
    // The axis letter is dropped by position: "X3 Y2" as counts gives 3 and 2, while "X2.5" as a
    // length gives 2500000 nm.
    const QString rest = t.mid(1);
    int32_t v = 0;
    if (counts) {
      v = StrToIntDef(rest, 0);
    } else {
      double d;
      if (TryStrToFloat(rest, d)) v = fit32(double(Round(d * 1000000.0)));
    }
    if (t.startsWith(QLatin1Char('X'), CI))
      r.X = v;
    else if (t.startsWith(QLatin1Char('Y'), CI))
      r.Y = v;
  }
  return r;
}

// The cell of a 1 mm grid; tabs closer than that in both axes share a cell or touch one.
qint64 cellKey(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); }
int64_t cellOf(int32_t v) {
  // Rounds down for negative values too: -1 falls in cell -1 and -1000001 in cell -2. Plain
  // division would put both sides of zero in cell 0 and make it twice as wide. Widening before the
  // minus sign keeps the smallest int32_t from overflowing.
  return v >= 0 ? v / 1000000 : -((-int64_t(v) + 999999) / 1000000);
}

}  // namespace

// Reads a length in millimetres, with comma or point, into nanometres: "1,5" gives 1500000. The
// unit word is removed wherever it stands, which lets callers pass tokens such as X12.5 with "X".
// Text that is no number gives 0.
int32_t TextToNm(const QString& text, const QString& unitWord) {
  QString s = text;
  if (!unitWord.isEmpty()) s.remove(unitWord, CI);
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  double d = 0;
  if (!TryStrToFloat(s.trimmed(), d) || !std::isfinite(d)) d = 0;
  // The millimetre reading must fit before a number above 1000 is taken as nanometres: a panel
  // of 2500 mm would otherwise come out 2500 nm wide without a word.
  const int32_t nm = fit32(std::nearbyint(d * 1000000.0));
  // More than 1000 mm is taken to be a figure already in nanometres: "2000" gives 2000 nm. "2500"
  // does not reach this line, as its millimetre reading exceeds 32 bits and fit32 throws.
  return nm > 1000000000 ? fit32(std::nearbyint(nm / 1000000.0)) : nm;
}

// The equals sign goes before the colon even if the colon comes first in the line; without either,
// the whole line is the value.
QString ReportValue(const QString& line) {
  qsizetype i = line.indexOf(QLatin1Char('='));
  if (i < 0) i = line.indexOf(QLatin1Char(':'));
  return trimControl(i < 0 ? line : line.mid(i + 1));
}

int32_t ReportLength(const QString& line) {
  const QString v = ReportValue(line);
  int64_t n;
  // A whole number above 1000 counts units of 100 nm: 25000 gives 2500000 nm, the same as "2.5"
  // read as millimetres below. Exactly 1000 is still read as millimetres.
  if (TryStrToInt64(v, n) && n > 1000) return fit32(checkedMul<int64_t>(n, 100));
  return TextToNm(v, QString());
}

// Takes the width line and the height line of one board. The name comes from the width line, after
// its first dash: "WIDTH-Main=50" gives Main and 50000000 nm. Without a dash, all that stands
// before the equals sign is the name.
void TPnlRptEmbedded::Create(const QString& sw, const QString& sh) {
  Clear();
  const QString part = sw.left(sw.indexOf(QLatin1Char('=')) < 0 ? sw.size() : sw.indexOf(QLatin1Char('=')));
  const qsizetype dash = part.indexOf(QLatin1Char('-'));
  Name = dash < 0 ? part : part.mid(dash + 1);
  Size.X = TextToNm(valueOf(sw), QString());
  Size.Y = TextToNm(valueOf(sh), QString());
}

void TPnlRptMark::Create(const QString& s1, const QString& s2) {
  Clear();
  // The code is read from fixed places: "D50X12.5" gives code 50, and the number starts at the
  // fifth character, after the axis letter. The second text supplies Y in the same way.
  QString code = s1.left(3);
  code.remove(QLatin1Char('D'), CI);
  DCode = StrToIntDef(code, 0);
  // A code that cannot be read leaves the mark as Clear made it, without a location.
  if (DCode != 0) {
    Location.X = TextToNm(s1.mid(4, 40), QString());
    Location.Y = TextToNm(s2.mid(4, 40), QString());
  }
}

// Reads a placement such as "INST.1 Main=X10 Y20 ROT90", with marks perhaps following. Only a
// blank before the equals sign parts off a board name; if the first blank comes later, the name
// stays as cleared.
void TPnlRptInstance::Create(const QString& s) {
  Clear();
  const qsizetype eq = s.indexOf(QLatin1Char('='));
  const QString part = eq < 0 ? s : s.left(eq);
  const qsizetype blank = s.indexOf(QLatin1Char(' '));
  if (blank < 0)
    Name = part;
  else if (eq < 0 || blank < eq)
    Name = part.mid(blank + 1);
  QString value = eq < 0 ? QString() : s.mid(eq + 1);
  QString marks;
  // The marks are cut off before the value is read. The search includes the blank, so the list
  // begins at its D once that blank is skipped.
  const qsizetype d5 = value.indexOf(QLatin1String(" D5"), 0, CI);
  if (d5 >= 0) {
    marks = value.mid(d5 + 1);
    value = value.left(d5);
  }
  for (const QString& t : tokens(value)) {
    if (t.startsWith(QLatin1String("ROT"), CI)) {
      QString n = t.mid(3);
      n.replace(QLatin1Char(','), QLatin1Char('.'));
      double d;
      // The turn is rounded to whole degrees; a number that cannot be read leaves it as cleared.
      if (TryStrToFloat(n, d)) Rotation = fit32(double(Round(d)));
    } else if (t.startsWith(QLatin1String("MIR"), CI)) {
      Mirrored = true;
    } else if (t.startsWith(QLatin1Char('X'), CI)) {
      Location.X = TextToNm(t, QStringLiteral("X"));
    } else if (t.startsWith(QLatin1Char('Y'), CI)) {
      Location.Y = TextToNm(t, QStringLiteral("Y"));
    }
  }
  if (marks.isEmpty()) return;
  const QStringList m = tokens(marks);
  // Two neighbouring tokens make one mark, the first with X and the second with Y. A single token
  // left at the end is ignored.
  for (qsizetype i = 0; i + 1 < m.size(); i += 2) {
    TPnlRptMark mark;
    mark.Create(m.at(i), m.at(i + 1));
    Marks.push_back(mark);
  }
}

// Reads a corner and the distances from it, as in "(SW X5 Y5)". The brackets go first, since they
// would otherwise cling to the first and last word and hide them from the comparisons.
void TPnlRptDist::Create(const QString& s) {
  Clear();
  QString t = s;
  t.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
  for (const QString& w : tokens(t)) {
    if (w.compare(QLatin1String("SW"), CI) == 0)
      Anchor = asSW;
    else if (w.compare(QLatin1String("SE"), CI) == 0)
      Anchor = asSE;
    else if (w.compare(QLatin1String("NE"), CI) == 0)
      Anchor = asNE;
    else if (w.compare(QLatin1String("NW"), CI) == 0)
      Anchor = asNW;
    else if (w.startsWith(QLatin1Char('X'), CI))
      Distance.X = TextToNm(w, QStringLiteral("X"));
    else if (w.startsWith(QLatin1Char('Y'), CI))
      Distance.Y = TextToNm(w, QStringLiteral("Y"));
  }
}

void TPnlRptTab::Create(const QString& s) {
  Clear();
  for (const QString& t : tokens(s)) {
    if (t.startsWith(QLatin1String("INST"), CI)) {
      QString n = t;
      n.remove(QLatin1String("INST."), CI);
      // The number counts placements from 1, as collectUniqueTabs subtracts 1 from it; 0 stands
      // for no placement.
      InstIdx = StrToIntDef(n, 0);
    } else if (t.compare(QLatin1String("MANUAL"), CI) == 0) {
      Style = tsManual;
    } else if (t.compare(QLatin1String("AUTO"), CI) == 0) {
      Style = tsAuto;
    } else if (t.endsWith(QLatin1String("CENTER"), CI)) {
      // Matching the end lets a longer word pass, as long as it closes with CENTER, and the same
      // goes for CORNER below.
      Style = tsCenter;
    } else if (t.endsWith(QLatin1String("CORNER"), CI)) {
      Style = tsCorner;
    } else if (t.startsWith(QLatin1Char('X'), CI)) {
      Location.X = TextToNm(t, QStringLiteral("X"));
    } else if (t.startsWith(QLatin1Char('Y'), CI)) {
      Location.Y = TextToNm(t, QStringLiteral("Y"));
    }
  }
}

namespace {
// The value without its anchor part: the blank before the "(" and everything from it removed.
QString withoutAnchor(const QString& value, qsizetype paren) {
  QString v = value.left(paren);
  if (v.endsWith(QLatin1Char(' '))) v.chop(1);
  return v;
}
}  // namespace

// The name before the equals sign gives the kind of hole and whether it is a slot; the value gives
// diameter, length and position.
void TPnlRptHole::Create(const QString& s) {
  Clear();
  const QString name = nameOf(s);
  QString value = valueOf(s);
  Slot = name.endsWith(QLatin1String("SLOT"), CI);
  if (name.startsWith(QLatin1String("TOOLING"), CI))
    Style = hsTool;
  else if (name.startsWith(QLatin1String("BREAKOFF"), CI))
    Style = hsBreakoff;
  else if (name.startsWith(QLatin1String("COUPON"), CI))
    Style = hsCoupon;
  const qsizetype paren = value.indexOf(QLatin1Char('('));
  // Without a bracket the whole value is read for the distance, so X and Y then serve as both
  // distance and location.
  Distance.Create(paren < 0 ? value : value.mid(paren));
  // The bracket has to go before the tokens are read, or its X and Y would overwrite the location
  // of the hole.
  if (paren >= 0) value = withoutAnchor(value, paren);
  for (const QString& t : tokens(value)) {
    if (t.startsWith(QLatin1String("DIA"), CI))
      Dia = TextToNm(t, QStringLiteral("DIA"));
    else if (t.startsWith(QLatin1String("LENGHT"), CI))
      Len = TextToNm(t, QStringLiteral("LENGHT"));
    else if (t.startsWith(QLatin1Char('X'), CI))
      Location.X = TextToNm(t, QStringLiteral("X"));
    else if (t.startsWith(QLatin1Char('Y'), CI))
      Location.Y = TextToNm(t, QStringLiteral("Y"));
  }
}

void TPnlRpt::Create(const QString& s) {
  // Blank text returns before anything is cleared, so a record filled earlier keeps its contents
  // here; the stream overload clears it in that case.
  if (s.trimmed().isEmpty()) return;
  static const QRegularExpression eol(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = s.split(eol);
  // A final line break leaves an empty string behind the last line, which is removed.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  Create(&lines);
}

void TPnlRpt::Create(QIODevice* s) {
  if (!s) return;
  const QByteArray bytes = s->readAll();
  QString text;
  // A byte order mark decides the encoding; without one the bytes are read as Windows-1252.
  if (auto enc = QStringConverter::encodingForData(bytes)) {
    QStringDecoder dec(*enc);  // the mark itself is dropped
    text = dec.decode(bytes);
  } else {
    text = Codec1252::decode(bytes);
  }
  if (text.trimmed().isEmpty()) {
    // The stream was there: its (empty) text is parsed into a cleared record.
    Clear();
    return;
  }
  Create(text);
}

// Gets the full line for FID and BAD pads but just the value for ANNOT. In the second case there
// is normally no equals sign, the name is empty, and the words of the text alone describe the pad.
void TPnlRptPad::Create(const QString& s) {
  Clear();
  const QString name = nameOf(s);
  Bad = name.compare(QLatin1String("BAD"), CI) == 0;
  Bottom = name.endsWith(QLatin1String("BOTTOM"), CI);
  const qsizetype paren = s.indexOf(QLatin1Char('('));
  Distance.Create(paren < 0 ? s : s.mid(paren));
  const qsizetype eq = s.indexOf(QLatin1Char('='));
  QString value = paren < 0 ? s : withoutAnchor(s, paren);
  // If the first equals sign stands inside the bracket that was cut off, nothing is left in front
  // of it to read, so the value is empty.
  if (eq >= 0) value = eq < value.size() ? value.mid(eq + 1) : QString();
  for (const QString& t : tokens(value)) {
    if (t.compare(QLatin1String("SQUARE"), CI) == 0)
      Shape = 1;
    else if (t.compare(QLatin1String("CROSS"), CI) == 0)
      Shape = 2;
    else if (t.compare(QLatin1String("BOTTOM"), CI) == 0)
      Bottom = true;
    else if (t.compare(QLatin1String("PANEL"), CI) == 0)
      Panel = true;
    else if (t.startsWith(QLatin1String("SIZE"), CI))
      Size = TextToNm(t, QStringLiteral("SIZE"));
    else if (t.startsWith(QLatin1Char('X'), CI))
      Location.X = TextToNm(t, QStringLiteral("X"));
    else if (t.startsWith(QLatin1Char('Y'), CI))
      Location.Y = TextToNm(t, QStringLiteral("Y"));
  }
}

// Rebuilds the record from the lines. Without lines it stays cleared and Active is not set. Lines
// that match no keyword are passed over.
void TPnlRpt::Create(const QStringList* ts) {
  Clear();
  if (!ts || ts->isEmpty()) return;
  const QStringList& lines = *ts;
  auto starts = [](const QString& l, const char* w) { return l.startsWith(QLatin1String(w), CI); };
  auto is = [](const QString& n, const char* w) { return n.compare(QLatin1String(w), CI) == 0; };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (starts(line, "Publish") || starts(line, "Application")) {
      // A header block: up to and including its dash line. The panel engine writes its header
      // lines without one; then only the header line itself is passed over, not the report.
      qsizetype end = i;
      while (end < lines.size() && !lines.at(end).startsWith(QLatin1String("--------"))) ++end;
      // With a dash line the loop goes on behind it. Without one `end` has run past the last line,
      // and jumping there would lose the report.
      if (end < lines.size()) i = end;
      continue;
    }
    const QString name = nameOf(line);
    const QString value = valueOf(line);
    if (is(name, "WIDTH") || is(name, "PANEL WIDTH")) {
      Size.X = TextToNm(value, QString());
    } else if (is(name, "HEIGHT") || is(name, "PANEL HEIGHT")) {
      Size.Y = TextToNm(value, QString());
    } else if (is(name, "ROUT WIDTH")) {
      RoutDia = TextToNm(value, QString());
    } else if (starts(name, "HEIGHT-") || starts(name, "EMBEDDED HEIGHT")) {
      // A height line on the first line has no width line before it: an unnamed board of width 0.
      TPnlRptEmbedded e;
      e.Create(i > 0 ? lines.at(i - 1) : QString(), line);
      Embeddeds.push_back(e);
    } else if (starts(line, "FRAME SIZE")) {
      const QStringList p = tokens(ReportValue(line));
      // The values stand in the order west, south, east, north; if fewer than four are given, the
      // remaining edges keep 0 or whatever Clear sets.
      int32_t* edges[4] = {&Frame.W, &Frame.S, &Frame.E, &Frame.N};
      for (qsizetype k = 0; k < 4 && k < p.size(); ++k) *edges[k] = TextToNm(p.at(k), QString());
    } else if (starts(line, "CORNER STYLE")) {
      const QString v = ReportValue(line);
      if (is(v, "NORMAL"))
        Corner = PCSNormal;
      else if (is(v, "ROUNDED"))
        Corner = PCSRounded;
      else if (is(v, "CHAMFEREDTOP"))
        Corner = PCSChamferedTop;
      else if (is(v, "CHAMFEREDSIDE"))
        Corner = PCSChamferedSide;
    } else if (starts(line, "COPPER FILL")) {
      const QString v = ReportValue(line);
      // Outer fill counts 1 and inner fill 2, so a line that names both gives 3.
      if (v.contains(QLatin1String("OUTER"), CI)) CuFill += 1;
      if (v.contains(QLatin1String("INNER"), CI)) CuFill += 2;
    } else if (starts(line, "REGISTRATION CONTROL COUPON")) {
      Coupon = endsYes(line);
    } else if (is(name, "DELIVERAS")) {
      DeliverAsBrds = is(value, "BOARDS");
    } else if (is(name, "INSTANCE ARRAY")) {
      InstCnt = parseXY(value, true);
    } else if (is(name, "INSTANCE SPACING")) {
      // The same reader as for the counts, but with numbers in millimetres.
      InstSpace = parseXY(value, false);
    } else if (starts(name, "INST.") || (!name.isEmpty() && isInteger(name))) {
      // A placement line starts with INST. or has a bare number for its name, as in "3=X10 Y20".
      TPnlRptInstance inst;
      inst.Create(line);
      Instances.push_back(std::move(inst));
    } else if (starts(line, "TAB COUNT")) {
      TabCnt = StrToIntDef(ReportValue(line), 0);
    } else if (starts(line, "TAB WIDTH")) {
      TabWidth = ReportLength(line);
    } else if (starts(line, "TAB HOLE DIAMETER")) {
      TabDia = ReportLength(line);
    } else if (starts(line, "TAB HOLE SPACING")) {
      TabSpace = ReportLength(line);
    } else if (starts(line, "TAB HOLE OFFSET")) {
      TabOffset = ReportLength(line);
    } else if (is(name, "TAB")) {
      TPnlRptTab tab;
      tab.Create(value);
      Tabs.push_back(tab);
    } else if (name.endsWith(QLatin1String("HOLE"), CI) || name.endsWith(QLatin1String("SLOT"), CI)) {
      TPnlRptHole hole;
      hole.Create(line);
      Holes.push_back(hole);
    } else if (starts(name, "FID") || is(name, "BAD")) {
      TPnlRptPad pad;
      pad.Create(line);
      Pads.push_back(pad);
    } else if (is(name, "ANNOT")) {
      TPnlRptPad pad;
      pad.Create(value);
      Pads.push_back(pad);
    } else if (starts(line, "SCORINGX")) {
      VCutX = endsYes(line);
    } else if (starts(line, "SCORINGPROTECTIONX")) {
      VLockX = endsYes(line);
    } else if (starts(line, "SCORINGY")) {
      VCutY = endsYes(line);
    } else if (starts(line, "SCORINGPROTECTIONY")) {
      VLockY = endsYes(line);
    }
  }
  // The order matters: analyseArray may add boards and derive their size, and InstanceBox needs
  // both when collectUniqueTabs looks for corner tabs.
  analyseArray();
  // The number of tab lines read replaces the count that the report stated.
  TabCnt = int32_t(Tabs.size());
  collectUniqueTabs();
  bool panelMark = false;
  for (const TPnlRptPad& p : Pads) panelMark = panelMark || (p.Bad && p.Panel);
  // When no bad-board mark is tied to the panel, the first one in the report is taken as the
  // panel's, and later ones stay as they are.
  if (!panelMark)
    for (TPnlRptPad& p : Pads)
      if (p.Bad) {
        p.Panel = true;
        break;
      }
  Active = true;
}

// Settles the array count, the spacing and the step. Stated counts need just the step. Missing
// counts are worked out from the placements if these form a full grid, and -1 in both axes says
// that they do not.
void TPnlRpt::analyseArray() {
  if (InstCnt.X < 0 || InstCnt.Y < 0) return;
  // Reports with an array line but no board or no placement lines do not come from the engine;
  // a missing board counts as size 0 and a missing placement as unturned.
  const TQelPoint board = Embeddeds.empty() ? TQelPoint{} : Embeddeds.front().Size;
  if (InstCnt.X > 0 && InstCnt.Y > 0) {
    const int32_t rot = Instances.empty() ? 0 : Instances.front().Rotation;
    const bool upright = rot == 0 || rot == 180 || rot == -180;
    // A board turned by a quarter swaps its sides: 50 by 30 mm at 90 degrees with 2 mm spacing
    // gives a step of 32 by 52 mm.
    const int64_t w = upright ? board.X : board.Y, h = upright ? board.Y : board.X;
    Step = {fit32(w + InstSpace.X), fit32(h + InstSpace.Y)};
    return;
  }
  // One placement cannot show a step, so there is no array. Its name still yields a board entry if
  // the report had none, though without a size.
  if (Instances.size() < 2) {
    InstCnt = {-1, -1};
    if (Embeddeds.empty() && !Instances.empty()) {
      TPnlRptEmbedded e;
      e.Name = Instances.front().Name;
      Embeddeds.push_back(e);
    }
    return;
  }
  // Distinct values in order of first appearance, found by hashing: reports of ten thousand
  // placements must not take quadratic time.
  QStringList names;
  QSet<QString> nameSet;
  std::vector<int32_t> xs, ys;
  QSet<int32_t> xSet, ySet, rotSet;
  QSet<bool> mirSet;
  for (const TPnlRptInstance& inst : Instances) {
    if (!nameSet.contains(inst.Name)) {
      nameSet.insert(inst.Name);
      names << inst.Name;
    }
    if (!xSet.contains(inst.Location.X)) {
      xSet.insert(inst.Location.X);
      xs.push_back(inst.Location.X);
    }
    if (!ySet.contains(inst.Location.Y)) {
      ySet.insert(inst.Location.Y);
      ys.push_back(inst.Location.Y);
    }
    rotSet.insert(inst.Rotation);
    mirSet.insert(inst.Mirrored);
  }
  if (Embeddeds.empty())
    for (const QString& n : names) {
      TPnlRptEmbedded e;
      e.Name = n;
      Embeddeds.push_back(e);
    }
  const int32_t rot = Instances.front().Rotation;
  const int64_t absRot = std::llabs(int64_t(rot));
  const bool quarter = absRot == 0 || absRot == 90 || absRot == 180 || absRot == 270;
  // The grid needs one board, one turn in quarters and one side up. The placements must also fill
  // it: three different X and two different Y call for six placements.
  if (names.size() != 1 || rotSet.size() > 1 || mirSet.size() > 1 ||
      int64_t(xs.size()) * int64_t(ys.size()) != int64_t(Instances.size()) || !quarter) {
    InstCnt = {-1, -1};
    return;
  }
  InstCnt = {int32_t(xs.size()), int32_t(ys.size())};
  // Nothing in the placements shows the gap between boards, so the rout width is assumed, or 1 mm
  // if that is missing too. The assumed value stays in RoutDia.
  if (RoutDia == 0) RoutDia = 1000000;
  InstSpace = {RoutDia, RoutDia};
  // Compares neighbours in order of first appearance, not sorted. A single value has no neighbour
  // and gives 0, which marks one column or one row.
  auto smallestStep = [](const std::vector<int32_t>& v) {
    int64_t best = 0;
    for (size_t k = 1; k < v.size(); ++k) {
      const int64_t d = std::llabs(int64_t(v[k]) - int64_t(v[k - 1]));
      if (k == 1 || d < best) best = d;
    }
    return best;
  };
  const int64_t dx = smallestStep(xs), dy = smallestStep(ys);
  Step = {fit32(dx), fit32(dy)};
  TPnlRptEmbedded& e = Embeddeds.front();
  // A step of 52 mm less 2 mm spacing leaves a board of 50 mm. With a single column there is no
  // step, and the board is what the frame leaves of the panel.
  const int64_t spanX = dx != 0 ? dx - InstSpace.X : int64_t(Size.X) - Frame.E - Frame.W;
  const int64_t spanY = dy != 0 ? dy - InstSpace.Y : int64_t(Size.Y) - Frame.N - Frame.S;
  const bool upright = absRot == 0 || absRot == 180;
  // A size stated in the report stands; just a missing one is filled in, with the spans swapped
  // for a board turned by a quarter.
  if (e.Size.X == 0) e.Size.X = fit32(upright ? spanX : spanY);
  if (e.Size.Y == 0) e.Size.Y = fit32(upright ? spanY : spanX);
}

// Fills UniqTabs with the first tab of each spot, leaving out those within 1 mm of one already
// kept in both axes. The grid spares a comparison of each tab with all kept ones.
void TPnlRpt::collectUniqueTabs() {
  UniqTabs.clear();
  QHash<qint64, std::vector<size_t>> grid;  // 1 mm cells -> indexes into UniqTabs
  for (const TPnlRptTab& tab : Tabs) {
    const int64_t cx = cellOf(tab.Location.X), cy = cellOf(tab.Location.Y);
    bool near = false;
    // Cells are 1 mm wide, so a tab that near can lie just in the same cell or one of the eight
    // around it.
    for (int64_t gx = cx - 1; gx <= cx + 1 && !near; ++gx)
      for (int64_t gy = cy - 1; gy <= cy + 1 && !near; ++gy) {
        const auto it = grid.constFind(cellKey(gx, gy));
        if (it == grid.constEnd()) continue;
        for (size_t k : *it) {
          const TPnlRptTab& u = UniqTabs[k];
          if (std::llabs(int64_t(u.Location.X) - tab.Location.X) <= 1000000 &&
              std::llabs(int64_t(u.Location.Y) - tab.Location.Y) <= 1000000) {
            near = true;
            break;
          }
        }
      }
    if (near) continue;
    TPnlRptTab copy = tab;
    // A tab that the report itself calls centre or corner keeps that style; the others become
    // corner tabs if they lie within 2 mm of a corner of their board in both axes.
    if (copy.Style == tsUnspecified || copy.Style == tsManual || copy.Style == tsAuto) {
      const TQelBox b = tab.InstIdx > 0 ? InstanceBox(tab.InstIdx - 1) : TQelBox{0, 0, 0, 0};
      const TQelPoint corners[4] = {{b.W, b.S}, {b.W, b.N}, {b.E, b.N}, {b.E, b.S}};
      // A tab of a placement the report does not hold has no box and so no corners: the empty
      // box's corners all lie at (0, 0), and a tab near the origin is no corner tab for that.
      if (!(b == TQelBox{0, 0, 0, 0}))
        for (const TQelPoint& c : corners)
          if (std::llabs(int64_t(c.X) - tab.Location.X) <= 2000000 &&
              std::llabs(int64_t(c.Y) - tab.Location.Y) <= 2000000) {
            copy.Style = tsCorner;
            break;
          }
    }
    // The size before the push is the index that the copy is about to get, so this line must stay
    // ahead of push_back.
    grid[cellKey(cx, cy)].push_back(UniqTabs.size());
    UniqTabs.push_back(copy);
  }
  UniqTabCnt = int32_t(UniqTabs.size());
}

bool TPnlRpt::IsArray() const {
  // A single row or column has a step of 0 in one axis, so one step above 0 is enough.
  return Embeddeds.size() == 1 && InstCnt.X >= 1 && InstCnt.Y >= 1 && (Step.X >= 1 || Step.Y >= 1);
}

// The name must match exactly, case included, and the first match counts. An unknown name gives an
// empty board, whose missing size makes InstanceBox return the empty box.
TPnlRptEmbedded TPnlRpt::EmbeddedByName(const QString& name) const {
  for (const TPnlRptEmbedded& e : Embeddeds)
    if (e.Name == name) return e;
  return {};
}

namespace {
// The area of a board of size (w, h) placed at p with the given turn, grown by 0.2 mm; the empty
// box for a turn that is not a quarter.
TQelBox placedBox(TQelPoint p, int64_t w, int64_t h, int32_t rot) {
  // The sums are done in 64 bits, so a board near the limit of the coordinates is caught by fit32
  // at the end and does not wrap around unseen.
  int64_t W, S, E, N;
  const int64_t x = p.X, y = p.Y;
  if (rot == 0 || rot == 360) {
    W = x, S = y, E = x + w, N = y + h;
  } else if (rot == 90 || rot == -270) {
    // The board turns about its placement point: 50 by 30 mm at (100, 100) turned by 90 degrees
    // covers X from 70 to 100 and Y from 100 to 150, before the margin is added.
    W = x - h, S = y, E = x, N = y + w;
  } else if (rot == 180 || rot == -180) {
    W = x - w, S = y - h, E = x, N = y;
  } else if (rot == 270 || rot == -90) {
    W = x, S = y - w, E = x + h, N = y;
  } else {
    return {0, 0, 0, 0};
  }
  constexpr int64_t grow = 200000;
  return {fit32(W - grow), fit32(S - grow), fit32(E + grow), fit32(N + grow)};
}
}  // namespace

// The index starts at 0. The empty box stands for an index out of range, an unknown board, a board
// without size and a turn that is not a quarter.
TQelBox TPnlRpt::InstanceBox(int i) const {
  if (i < 0 || size_t(i) >= Instances.size()) return {0, 0, 0, 0};
  const TPnlRptInstance& inst = Instances[size_t(i)];
  const TPnlRptEmbedded e = EmbeddedByName(inst.Name);
  if (e.Size.X <= 0 || e.Size.Y <= 0) return {0, 0, 0, 0};
  return placedBox(inst.Location, e.Size.X, e.Size.Y, inst.Rotation);
}

// The distance is taken between the box centres of placement i and placement 0, so a differing
// turn does not shift it. The first placement and an index out of range give (0, 0).
TQelPoint TPnlRpt::InstanceOffset(int i) const {
  if (i <= 0 || size_t(i) >= Instances.size()) return {0, 0};
  const TQelPoint a = InstanceBox(i).GetCenter(), b = InstanceBox(0).GetCenter();
  return {fit32(int64_t(a.X) - b.X), fit32(int64_t(a.Y) - b.Y)};
}

TQelBox TPnlRpt::FirstInstanceBox() const {
  if (Instances.size() < 2) return {0, 0, 0, 0};
  size_t best = 0;
  // A placement takes over when it lies no further right and no higher than the best so far, so of
  // two at the same point the later one wins. One that is lower but further right does not.
  for (size_t k = 1; k < Instances.size(); ++k)
    if (Instances[k].Location.X <= Instances[best].Location.X &&
        Instances[k].Location.Y <= Instances[best].Location.Y)
      best = k;
  const TPnlRptInstance& inst = Instances[best];
  const TQelPoint size = Embeddeds.empty() ? TQelPoint{10000000, 10000000}
                                           : EmbeddedByName(inst.Name).Size;
  if (size.X < 1 || size.Y < 1) return {0, 0, 0, 0};
  return placedBox(inst.Location, size.X, size.Y, inst.Rotation);
}
