/*
 * Reads, writes and applies panel scripts: text with a header line, Name=Value settings and a
 * block per frame object. The TPanelScript constructor loads a file or a text and passes its lines
 * to readLines, which hands each object block to TPanelObject::FromBlock; Write goes the other
 * way. Lengths are held as int32 nanometres, 1000000 to the millimetre, and the panel size
 * calculations widen them to 64 bits. The free functions further down give display names, board
 * counts and frames, anchor shifts for texts and bar codes, and the rules for script files.
 */
#include "panel/PanelScript.h"

#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The cast only truncates, so half a unit is added away from zero first; otherwise a product a
// hair under the whole number would lose a nanometre. An int32 ends at about 2147 mm.
constexpr int32_t mm(double v) { return int32_t(v * 1000000 + (v >= 0 ? 0.5 : -0.5)); }

// A length of a script line. Version 1 counts units of 100 nm, version 2 millimetres. What is no
// number reads as 0; a value beyond 32 bits, or a negative one where only sizes belong, keeps the
// field as it was (its default) instead of overflowing.
void readLength(const QString& value, bool v1, bool allowNegative, int32_t& field) {
  int64_t result = 0;
  if (v1) {
    int64_t units = 0;
    if (!TryStrToInt64(value.trimmed(), units)) {
      field = 0;
      return;
    }
    // Tested before multiplying: 21474836 units is the largest value whose nanometres still fit.
    // 30000 units become 3000000, or 3 mm.
    if (units > INT32_MAX / 100 || units < INT32_MIN / 100) return;
    result = units * 100;
  } else {
    double v = 0;
    if (!TryStrToFloat(value, v) || !std::isfinite(v)) {
      field = 0;
      return;
    }
    const double n = std::nearbyint(v * 1000000.0);
    // The test is made on the double, because casting one that is outside the integer range is
    // undefined.
    if (n > double(INT32_MAX) || n < double(-INT32_MAX)) return;
    result = int64_t(n);
  }
  if (result < 0 && !allowNegative) return;
  field = int32_t(result);
}

int32_t readInt(const QString& value, int32_t def) { return StrToIntDef(value.trimmed(), def); }

// Six decimals reach down to one nanometre, so a written length loses nothing; 1600000 gives
// "1.6". This one is for script text, while sizeText serves the titles and follows the user's
// format.
QString lengthText(int32_t v) { return FormatFloat(QStringLiteral("0.0#####"), v / 1000000.0); }
QString boolText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

QString sizeText(int32_t v) { return FormatFloat(QStringLiteral("0.0#"), v / 1000000.0, userFormat()); }

bool startsWithCI(const QString& s, const char* prefix) {
  return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Accepts "\n" and "\r\n". A final line break leaves one empty entry, which is dropped, so
// "a\r\nb\r\n" gives two lines.
QStringList splitLines(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Indexed by the numeric value of TPanelObjStyle in FromBlock and Write, so the order must follow
// the enumeration. The names are part of the file format.
const char* const kStyleNames[] = {"", "Fiducial", "Tooling", "BreakOff", "BadMark",
                                   "AnnotFld", "Text", "BarCode"};

}  // namespace

// --- TPanelObject -------------------------------------------------------------------------------

TPanelObject::TPanelObject(TPanelObjStyle AStyle) : Style(AStyle) {
  // FromBlock builds the object here and then lays the block's lines over it, so these values
  // remain where a line is missing or its length is out of range.
  switch (AStyle) {
    case posFid:
      Pos = {mm(5), mm(5)};
      Size = {mm(3), mm(1)};
      Space = mm(3);
      break;
    case posTool:
      Pos = {mm(5), mm(5)};
      Size = {mm(3), mm(3)};
      break;
    case posBreak:
      Size.X = mm(0.5);
      Space = mm(0.4);
      break;
    case posBad:
      Pos = {mm(5), mm(5)};
      Size.X = mm(3);
      Layer = 1;
      // For a bad mark RefPt is a position in nanometres, read from PnlXPos and PnlYPos. Fiducials
      // and tooling holes keep the plain integers of RefPointX and RefPointY in it.
      RefPt = {mm(5), mm(5)};
      break;
    case posAnnot:
    case posBar:
      Pos = {mm(12), mm(2)};
      Size = {mm(15), mm(5)};
      Layer = 769;
      break;
    case posText:
      Pos = {mm(12), mm(2)};
      Size.X = mm(3);
      Layer = 769;
      break;
    case posEmpty:
      break;
  }
}

// The block's first line is its opening tag, which alone decides the unit: a plain FrameObj tag
// means version 1, any other millimetres. An unknown style, or a text or bar code without text,
// gives an empty object.
TPanelObject TPanelObject::FromBlock(const QStringList& block) {
  if (block.isEmpty()) return {};
  const bool v1 = block.first().trimmed().compare(QLatin1String("<FrameObj>"), Qt::CaseInsensitive) == 0;
  // The style is looked up ahead of the other lines, wherever it stands, because the constructor
  // needs it to set the defaults.
  const QString style = NameValue::Value(block, QStringLiteral("Style"));
  TPanelObjStyle s = posEmpty;
  for (int i = 1; i <= 7; ++i)
    if (style == QLatin1String(kStyleNames[i])) s = TPanelObjStyle(i);
  if (s == posEmpty) return {};
  TPanelObject o(s);
  for (qsizetype i = 1; i < block.size(); ++i) {
    const QString& line = block[i];
    if (!line.contains(QLatin1Char('='))) continue;
    const QString name = NameValue::NameOf(line).trimmed();
    const QString value = NameValue::ValueOf(line);
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // Several names lead to one field because the styles use different words for it: Size.X is
    // "SMSize" in a fiducial, "XSize" in a tooling hole and "Size" in a bad mark. Lines are
    // applied in order, so a later one overrides an earlier one.
    if (is("XPos") || is("BrdXPos")) readLength(value, v1, true, o.Pos.X);
    else if (is("YPos") || is("BrdYPos")) readLength(value, v1, true, o.Pos.Y);
    else if (is("Size") || is("XSize") || is("SMSize")) readLength(value, v1, false, o.Size.X);
    else if (is("YSize") || is("CuSize")) readLength(value, v1, false, o.Size.Y);
    else if (is("Sides") || is("Rot")) o.Sides = readInt(value, 0);
    else if (is("Layer") || is("SMShape")) o.Layer = readInt(value, 0);
    else if (is("Shape") || is("CuShape"))
      o.Shape = value.trimmed().compare(QLatin1String("Slot"), Qt::CaseInsensitive) == 0 ? 1 : readInt(value, 0);
    else if (is("Space") || is("ClearZone")) readLength(value, v1, false, o.Space);
    else if (startsWithCI(name, "Corner") || startsWithCI(name, "BrdCorner")) o.Corners = readInt(value, 0);
    else if (is("PosRelTo") || is("PnlCorner")) o.RefTo = readInt(value, 0);
    else if (is("RefPointX")) o.RefPt.X = readInt(value, 0);
    else if (is("RefPointY")) o.RefPt.Y = readInt(value, 0);
    else if (is("PnlXPos")) readLength(value, v1, true, o.RefPt.X);
    else if (is("PnlYPos")) readLength(value, v1, true, o.RefPt.Y);
    else if (is("PnlMark")) o.MarkPnl = value.trimmed() == QLatin1String("1");
    else if (is("BoardMark")) o.MarkBrd = value.trimmed() == QLatin1String("1");
    else if (is("Text")) o.Text = value;
  }
  if ((s == posText || s == posBar) && o.Text.trimmed().isEmpty()) return {};
  return o;
}

void TPanelObject::Write(QStringList& lines) const {
  if (Style == posEmpty) return;
  // Tested before the first line is added, so a throw leaves the list untouched. A break inside
  // the text would make its remainder a separate line of the script.
  if (Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n')))
    throw Exception(QStringLiteral("The text of a frame object may not contain line breaks"));
  const auto add = [&](const char* name, const QString& value) {
    lines << QLatin1String(name) + QLatin1Char('=') + value;
  };
  const auto len = [&](const char* name, int32_t v) { add(name, lengthText(v)); };
  const auto num = [&](const char* name, int32_t v) { add(name, QString::number(v)); };
  add("Style", QLatin1String(kStyleNames[Style]));
  // Each name written here must be one that FromBlock maps back to the same field.
  switch (Style) {
    case posFid:
      len("XPos", Pos.X), len("YPos", Pos.Y), len("SMSize", Size.X), len("CuSize", Size.Y);
      num("Sides", Sides), num("SMShape", Layer), num("CuShape", Shape), len("ClearZone", Space);
      num("Corners", Corners), num("PosRelTo", RefTo), num("RefPointX", RefPt.X), num("RefPointY", RefPt.Y);
      break;
    case posTool:
      len("XPos", Pos.X), len("YPos", Pos.Y), len("XSize", Size.X), len("YSize", Size.Y);
      num("Shape", Shape), num("Corners", Corners), num("PosRelTo", RefTo);
      num("RefPointX", RefPt.X), num("RefPointY", RefPt.Y);
      break;
    case posBreak:
      len("Size", Size.X), len("Space", Space), num("Corners", Corners);
      break;
    case posBad:
      len("BrdXPos", Pos.X), len("BrdYPos", Pos.Y), len("Size", Size.X), num("Sides", Sides);
      num("Layer", Layer), num("Shape", Shape), num("BrdCorner", Corners), num("PnlCorner", RefTo);
      len("PnlXPos", RefPt.X), len("PnlYPos", RefPt.Y);
      add("BoardMark", boolText(MarkBrd)), add("PnlMark", boolText(MarkPnl));
      break;
    case posAnnot:
      len("XSize", Size.X), len("YSize", Size.Y), len("XPos", Pos.X), len("YPos", Pos.Y);
      num("Layer", Layer), num("Corner", Corners);
      break;
    case posText:
      len("Size", Size.X), len("XPos", Pos.X), len("YPos", Pos.Y), num("Layer", Layer);
      // Sides holds the rotation of a text; FromBlock reads "Rot" back into it.
      num("Corner", Corners), add("Text", Text), num("Rot", Sides);
      break;
    case posBar:
      num("Shape", Shape), len("XPos", Pos.X), len("YPos", Pos.Y), num("Layer", Layer);
      num("Corner", Corners), add("Text", Text), num("Rot", Sides);
      break;
    case posEmpty:
      break;
  }
}

QString TPanelObject::Title() const {
  switch (Style) {
    case posFid:
      // Sides 7 with Corners 5 reads "Both+P nw/sw".
      return FidSideName(Sides) + QLatin1Char(' ') + CornerSetName(Corners);
    case posTool:
      if (Shape == 0) return QStringLiteral("Hole ") + sizeText(Size.X) + QLatin1Char(' ') + CornerSetName(Corners);
      return QStringLiteral("Slot ") + sizeText(Size.X) + QLatin1Char('x') + sizeText(Size.Y) + CornerSetName(Corners);
    case posText:
    case posBar:
      return AnchorName(Corners) + QStringLiteral(": ") + Text;
    case posAnnot:
      return AnchorName(Corners);
    case posBreak:
    case posBad:
    case posEmpty:
      return {};
  }
  return {};
}

// Turns anchor and offset into a point in box B, whose Y grows northward. Pos counts inward from
// the anchored edge; on an axis where the anchor is centred it is a signed shift from the middle.
// For styles other than posAnnot, P2 equals the result.
TQelPoint TPanelObject::PlaceAt(const TQelBox& B, TQelPoint& P2) const {
  // Summed in 64 bits, as two large edges could overflow before the halving.
  const int32_t cx = int32_t((int64_t(B.W) + B.E) / 2);
  const int32_t cy = int32_t((int64_t(B.S) + B.N) / 2);
  TQelPoint a;
  switch (Corners) {
    case 1: a = {B.W + Pos.X, B.S + Pos.Y}; break;
    case 2: a = {B.E - Pos.X, B.N - Pos.Y}; break;
    case 3: a = {B.E - Pos.X, B.S + Pos.Y}; break;
    case 4: a = {cx + Pos.X, B.N - Pos.Y}; break;
    case 5: a = {B.W + Pos.X, cy + Pos.Y}; break;
    case 6: a = {cx + Pos.X, B.S + Pos.Y}; break;
    case 7: a = {B.E - Pos.X, cy + Pos.Y}; break;
    default: a = {B.W + Pos.X, B.N - Pos.Y}; break;
  }
  P2 = a;
  if (Style != posAnnot) return a;
  // An annotation field needs two opposite corners. With a corner anchor P2 stays on the anchor
  // and the result is the far corner, so their order varies: for ne the result lies south-west of
  // P2.
  switch (Corners) {
    case 1: return {a.X + Size.X, a.Y + Size.Y};
    case 2: return {a.X - Size.X, a.Y - Size.Y};
    case 3: return {a.X - Size.X, a.Y + Size.Y};
    // The side anchors centre the field, with P2 as its lower left corner and the upper right one
    // as result. In a 100 x 100 mm box starting at 0, Pos {0, 2} and Size {15, 5} give a = {50,
    // 98}, P2 = {42.5, 93} and the result {57.5, 98}.
    case 4: P2 = {a.X - Size.X / 2, a.Y - Size.Y}; break;
    case 5: P2 = {a.X, a.Y - Size.Y / 2}; break;
    case 6: P2 = {a.X - Size.X / 2, a.Y}; break;
    case 7: P2 = {a.X - Size.X, a.Y - Size.Y / 2}; break;
    default: return {a.X + Size.X, a.Y - Size.Y};
  }
  return {P2.X + Size.X, P2.Y + Size.Y};
}

// --- TPanelScript -------------------------------------------------------------------------------

TPanelScript::TPanelScript(const QString& AText) {
  // The ending tells a path from script text. What Write produces ends in a line break, so it is
  // not taken for a path.
  if (AText.endsWith(QLatin1String(".tps"), Qt::CaseInsensitive)) {
    QFile f(AText);
    // A file that cannot be opened leaves the defaults and sets no Error.
    if (!f.open(QIODevice::ReadOnly)) return;
    if (f.size() > MaxPanelScriptBytes) {
      Error = QFileInfo(AText).fileName() + QStringLiteral(" is larger than 1 MiB: not a panel script");
      return;
    }
    // The read is capped as well, so a file that grows after the size test is still not loaded
    // whole.
    const QByteArray bytes = f.read(MaxPanelScriptBytes + 1);
    QString text = QString::fromUtf8(bytes);
    // Scripts of the old program were written in the Windows code page.
    if (text.contains(QChar::ReplacementCharacter)) text = Codec1252::decode(bytes);
    readLines(splitLines(text));
    return;
  }
  // size() counts UTF-16 units here, whereas the file branch counts bytes.
  if (AText.size() > MaxPanelScriptBytes) {
    Error = QStringLiteral("The panel script is larger than 1 MiB");
    return;
  }
  readLines(splitLines(AText));
}

// A text without the header, or with fewer than two lines, is passed over without an Error.
// Settings are recognised anywhere outside an object block, as the Settings tags themselves are
// not looked at.
void TPanelScript::readLines(const QStringList& lines) {
  if (lines.size() < 2 || !lines.first().startsWith(QLatin1String("<TarnisPanelScript"))) return;
  // Sets the unit of the settings lines only; an object block goes by its own opening tag.
  const bool v1 = lines.first().trimmed().compare(QLatin1String("<TarnisPanelScript>"), Qt::CaseInsensitive) == 0;
  TPanelScript read;  // the defaults; kept unless the whole text is accepted
  QStringList block;
  bool inBlock = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (!inBlock && startsWithCI(line, "<FrameObj")) {
      inBlock = true;
      block = QStringList{line};
      continue;
    }
    if (inBlock) {
      // Up to the closing tag every line belongs to the object, even one with a setting's name. A
      // block that is not closed by the end of the text is dropped.
      if (!startsWithCI(line, "</FrameObj")) {
        block << line;
        continue;
      }
      inBlock = false;
      // Tested before adding, so exactly MaxPanelScriptObjects blocks are accepted. One more ends
      // the reading, and only Error changes in this script.
      if (read.Count() >= MaxPanelScriptObjects) {
        Error = QStringLiteral("The panel script holds more than %1 frame objects").arg(MaxPanelScriptObjects);
        return;
      }
      // A block that gave an empty object is kept too: it takes an index and counts towards the
      // limit, though Write leaves it out.
      read.fObjects.push_back(TPanelObject::FromBlock(block));
    }
    if (!line.contains(QLatin1Char('='))) continue;
    const QString name = NameValue::NameOf(line).trimmed();
    const QString value = NameValue::ValueOf(line);
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // Any value but "0" is true, an empty one included. The marks in FromBlock are stricter and
    // take only "1".
    const auto flag = [&] { return value.trimmed() != QLatin1String("0"); };
    // Of the lengths only TabOffset may be negative. Unreadable whole numbers become 0, except
    // RoutDia, which becomes 2.
    if (is("Mode")) read.Mode = readInt(value, 0);
    else if (is("MinLong")) readLength(value, v1, false, read.MinSize.X);
    else if (is("MinShort")) readLength(value, v1, false, read.MinSize.Y);
    else if (is("BestLong")) readLength(value, v1, false, read.Best.X);
    else if (is("BestShort")) readLength(value, v1, false, read.Best.Y);
    else if (is("MaxLong")) readLength(value, v1, false, read.MaxSize.X);
    else if (is("MaxShort")) readLength(value, v1, false, read.MaxSize.Y);
    else if (is("FrameW")) readLength(value, v1, false, read.Frame.W);
    else if (is("FrameN")) readLength(value, v1, false, read.Frame.N);
    else if (is("FrameE")) readLength(value, v1, false, read.Frame.E);
    else if (is("FrameS")) readLength(value, v1, false, read.Frame.S);
    else if (is("SpaceX")) readLength(value, v1, false, read.Spacing.X);
    else if (is("SpaceY")) readLength(value, v1, false, read.Spacing.Y);
    else if (is("TabLength")) readLength(value, v1, false, read.TabLength);
    else if (is("TabHole")) readLength(value, v1, false, read.TabHoleDia);
    else if (is("TabSpace")) readLength(value, v1, false, read.TabHoleSpace);
    else if (is("TabOffset")) readLength(value, v1, true, read.TabHoleOff);
    else if (is("RoutDia")) read.RoutDia = readInt(value, 2);
    else if (is("Corners")) read.Corners = readInt(value, 0);
    else if (is("NoRotate")) read.NoRotate = flag();
    else if (is("ScoreX")) read.ScoreX = flag();
    else if (is("ScoreY")) read.ScoreY = flag();
    else if (is("FillOut")) read.FillOuter = flag();
    else if (is("FillIn")) read.FillInner = flag();
    else if (is("Coupon")) read.Coupon = flag();
    else if (is("TabCenter")) read.TabCenter = flag();
    else if (is("TabCorner")) read.TabCorner = flag();
    else if (is("RemoveSM")) read.RemoveSM = flag();
  }
  // A version 1 script gets mode 1 even when it holds a Mode line.
  if (v1) read.Mode = 1;
  *this = std::move(read);
}

// Writes version 2 in millimetres whatever version was read, so saving a version 1 script converts
// it.
QString TPanelScript::Write() const {
  QStringList l;
  const auto add = [&](const char* name, const QString& value) {
    l << QLatin1String(name) + QLatin1Char('=') + value;
  };
  const auto len = [&](const char* name, int32_t v) { add(name, lengthText(v)); };
  l << QStringLiteral("<TarnisPanelScript2>") << QStringLiteral("<Settings>");
  add("Mode", QString::number(Mode));
  len("MinLong", MinSize.X), len("MinShort", MinSize.Y), len("BestLong", Best.X);
  len("BestShort", Best.Y), len("MaxLong", MaxSize.X), len("MaxShort", MaxSize.Y);
  add("NoRotate", boolText(NoRotate));
  len("FrameW", Frame.W), len("FrameN", Frame.N), len("FrameE", Frame.E), len("FrameS", Frame.S);
  len("SpaceX", Spacing.X), len("SpaceY", Spacing.Y);
  add("RoutDia", QString::number(RoutDia));
  add("ScoreX", boolText(ScoreX)), add("ScoreY", boolText(ScoreY));
  add("FillOut", boolText(FillOuter)), add("FillIn", boolText(FillInner));
  add("Coupon", boolText(Coupon));
  add("Corners", QString::number(Corners));
  len("TabLength", TabLength), len("TabHole", TabHoleDia), len("TabSpace", TabHoleSpace);
  len("TabOffset", TabHoleOff);
  add("TabCenter", boolText(TabCenter)), add("TabCorner", boolText(TabCorner));
  add("RemoveSM", boolText(RemoveSM));
  l << QStringLiteral("</Settings>");
  for (const TPanelObject& o : fObjects) {
    // The object's own Write would add nothing for this style, and an empty pair of tags would
    // remain.
    if (o.Style == posEmpty) continue;
    l << QStringLiteral("<FrameObj2>");
    o.Write(l);
    l << QStringLiteral("</FrameObj2>");
  }
  l << QStringLiteral("</TarnisPanelScript2>");
  return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TPanelScript::Remove(int AIndex) {
  if (AIndex >= 0 && AIndex < Count()) fObjects.erase(fObjects.begin() + AIndex);
}

// Returns a copy, so changing it does not alter the script. An index out of range gives an empty
// object.
TPanelObject TPanelScript::Object(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? fObjects[size_t(AIndex)] : TPanelObject();
}

TPanelScript TPanelScript::Demo() {
  TPanelScript s;
  s.Mode = 1;
  s.Spacing = {mm(1.6), mm(1.6)};
  s.FillOuter = s.FillInner = s.Coupon = true;
  s.Corners = 1;
  s.TabHoleDia = mm(0.5);
  TPanelObject f1(posFid);
  // Corners is a bit set as in CornerSetName: 5 is nw and sw, 8 in the next fiducial is se, and 15
  // in the tooling hole is all four. Size.Y keeps the constructor's 1 mm.
  f1.Sides = 7, f1.Size.X = mm(2.4), f1.Corners = 5, f1.Pos = {mm(25), mm(5)};
  TPanelObject f2(posFid);
  f2.Sides = 7, f2.Size.X = mm(2.4), f2.Corners = 8, f2.Pos = {mm(20), mm(5)};
  TPanelObject t(posTool);
  t.Corners = 15, t.Size = {mm(3.05), mm(3.05)}, t.Pos = {mm(5), mm(5)};
  s.Add(f1), s.Add(f2), s.Add(t);
  return s;
}

bool TPanelScript::MakeDemo(const QString& AFolder) {
  // Any script already in the folder stops the demo from being written, so it cannot replace one.
  if (!PanelScriptFiles(AFolder).isEmpty()) return false;
  // If the folder cannot be made, opening the file below fails and the result is false.
  QDir().mkpath(AFolder);
  QFile f(QDir(AFolder).filePath(QStringLiteral("TarnisDemo.tps")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(Demo().Write().toUtf8()) >= 0;
}

// --- display texts ------------------------------------------------------------------------------

QString CornerSetName(int32_t value) {
  // The index is a bit set of 1 nw, 2 ne, 4 sw and 8 se, so 9 gives "nw/se".
  static const char* const names[16] = {"None",     "nw",       "ne",       "nw/ne",
                                        "sw",       "nw/sw",    "sw/ne",    "nw/sw/ne",
                                        "se",       "nw/se",    "ne/se",    "nw/ne/se",
                                        "sw/se",    "nw/sw/se", "sw/ne/se", "All"};
  return QLatin1String(value >= 0 && value < 16 ? names[value] : "None");
}

QString AnchorName(int32_t value) {
  // An anchor is a single position and not a bit set: 3 is se here but "nw/ne" in CornerSetName.
  // PlaceAt and the shift functions below use this numbering.
  static const char* const names[8] = {"nw", "sw", "ne", "se", "top", "left", "bot", "right"};
  if (value >= 0 && value < 8) return QLatin1String(names[value]);
  if (value >= 8 && value < 16) return CornerSetName(value);
  return QStringLiteral("nw");
}

QString FidSideName(int32_t value) {
  // Again a bit set, of 1 top, 2 bottom and 4 paste, so 6 gives "Bot+P".
  static const char* const names[8] = {"None", "Top", "Bottom", "Both", "Paste", "Top+P", "Bot+P", "Both+P"};
  return QLatin1String(value >= 1 && value < 8 ? names[value] : "None");
}

QStringList PanelScriptFiles(const QString& folder) {
  const QDir dir(folder);
  // The empty name has to be caught, as QDir takes it for the current directory.
  if (folder.isEmpty() || !dir.exists()) return {};
  QStringList names = dir.entryList({QStringLiteral("*.tps")}, QDir::Files | QDir::Hidden);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList paths;
  for (const QString& n : names) paths << dir.filePath(n);
  return paths;
}

// --- applying -----------------------------------------------------------------------------------

int FitCount(const TPanelScript& S, int32_t extent, bool alongX) {
  // The count starts as the one nearest the best size and is then corrected against the maximum
  // and, in mode 1, the minimum. F is what the frame takes on this axis.
  const int64_t F = alongX ? int64_t(S.Frame.W) + S.Frame.E : int64_t(S.Frame.N) + S.Frame.S;
  const int64_t space = alongX ? S.Spacing.X : S.Spacing.Y;
  const int64_t best = alongX ? S.Best.X : S.Best.Y;
  const int64_t minimum = alongX ? S.MinSize.X : S.MinSize.Y;
  const int64_t maximum = alongX ? S.MaxSize.X : S.MaxSize.Y;
  const int64_t pitch = extent + space;
  if (extent <= 0 || pitch <= 0) return 0;
  // n boards have only n - 1 gaps between them; adding one gap lets the space be divided into
  // whole pitches.
  const int64_t avail = best - F + space;
  int64_t n = avail / pitch;
  // Takes n + 1 when it is as near as n or nearer. With best 200, frame 20, spacing 2 and boards
  // of 50 mm, avail is 182 and the pitch 52; 3 boards miss by 26 and so do 4, so count is 4.
  int64_t count = std::llabs(avail - pitch * (n + 1)) <= std::llabs(avail - pitch * n) ? n + 1 : n;
  if (count <= 0) count = 1;
  const auto length = [&](int64_t c) { return F + c * extent + (c - 1) * space; };
  // Those 4 boards need 20 + 200 + 6 = 226 mm, so a maximum of 220 brings them down to 3, or 174
  // mm. A single board that is too long gives 0.
  if (length(count) > maximum) --count;
  // One board more is tried to reach the minimum, but the maximum has the last word: with a
  // minimum of 180 the 3 boards become 4 and go back to 3.
  if (S.Mode == 1 && count >= 0 && length(count) < minimum) {
    ++count;
    if (length(count) > maximum) --count;
  }
  return int(std::clamp<int64_t>(count, 0, 9999));
}

// Shares what the boards and their gaps leave of the best size equally between opposite sides.
// Three boards of 50 mm with gaps of 2 use 154 of 200, so both sides get 23. When a share comes
// out negative the result is false and frame stays as it was.
bool FrameForBestSize(const TPanelScript& S, int nX, int nY, int32_t sizeX, int32_t sizeY,
                      TQelBox& frame) {
  const int64_t usedX = int64_t(nX) * sizeX + int64_t(nX - 1) * S.Spacing.X;
  const int64_t usedY = int64_t(nY) * sizeY + int64_t(nY - 1) * S.Spacing.Y;
  const int64_t fx = (int64_t(S.Best.X) - usedX) / 2;
  const int64_t fy = (int64_t(S.Best.Y) - usedY) / 2;
  if (fx < 0 || fy < 0) return false;
  frame = TQelBox(int32_t(fx), int32_t(fy), int32_t(fx), int32_t(fy));
  return true;
}

QString ReplaceScriptPlaceholders(QString text, const QString& prodNr, const QString& name,
                                  const QString& art, const QString& descr, const QDate& today) {
  // The replacements run one after another, so a value that itself contains a later placeholder
  // has that replaced too.
  text.replace(QStringLiteral("%%PRODNO%%"), prodNr);
  text.replace(QStringLiteral("%%PRODNAME%%"), name);
  text.replace(QStringLiteral("%%PRODART%%"), art);
  text.replace(QStringLiteral("%%PRODDESCR%%"), descr);
  text.replace(QStringLiteral("%%DATE%%"), today.toString(QStringLiteral("yyyy-MM-dd")));
  return text;
}

namespace {
// These take the numbers of AnchorName. Each value from 0 to 7 is one of north, south and middle
// and one of east, west and centre; any other value is none of them and causes no shift.
bool isNorth(int a) { return a == 0 || a == 2 || a == 4; }
bool isSouth(int a) { return a == 1 || a == 3 || a == 6; }
bool isMiddle(int a) { return a == 5 || a == 7; }
bool isEast(int a) { return a == 2 || a == 3 || a == 7; }
bool isWest(int a) { return a == 0 || a == 1 || a == 5; }
bool isCentre(int a) { return a == 4 || a == 6; }
}  // namespace

// Moves the start point so that the text's box, w long and h high, meets P with the side or corner
// the anchor names. The box turns around its start point, so the sides that need a shift change
// with the rotation.
TQelPoint ShiftTextAtAnchor(TQelPoint P, int a, int rotation, int32_t w, int32_t h) {
  if (rotation == 1) rotation = 90;
  switch (rotation) {
    case 90:
      // The text runs upward and its height extends to the left. With anchor ne, w 10 and h 3, P
      // {100, 80} becomes {100, 70}, and the box spans 97 to 100 by 70 to 80.
      if (isNorth(a)) P.Y -= w;
      else if (isMiddle(a)) P.Y -= w / 2;
      if (isWest(a)) P.X += h;
      else if (isCentre(a)) P.X += h / 2;
      break;
    case 180:
      // The box lies left of and below the start point, so south and west need the full shift.
      if (isSouth(a)) P.Y += h;
      else if (isMiddle(a)) P.Y += h / 2;
      if (isWest(a)) P.X += w;
      else if (isCentre(a)) P.X += w / 2;
      break;
    case 270:
      // The text runs downward and its height extends to the right, so south and east need the
      // full shift.
      if (isSouth(a)) P.Y += w;
      else if (isMiddle(a)) P.Y += w / 2;
      if (isEast(a)) P.X -= h;
      else if (isCentre(a)) P.X -= h / 2;
      break;
    default:
      // The box lies right of and above the start point. Angles without a case of their own are
      // treated as unrotated.
      if (isNorth(a)) P.Y -= h;
      else if (isMiddle(a)) P.Y -= h / 2;
      if (isEast(a)) P.X -= w;
      else if (isCentre(a)) P.X -= w / 2;
      break;
  }
  return P;
}

// Unlike a turned text, the bar code's box is taken to lie right of and above its point either
// way, so vertical only swaps width and height. With anchor ne, w 20 and h 5, a vertical code at
// {100, 80} moves to {95, 60}.
TQelPoint ShiftBarCodeAtAnchor(TQelPoint P, int a, bool vertical, int32_t w, int32_t h) {
  const int32_t dy = vertical ? w : h;
  const int32_t dx = vertical ? h : w;
  if (isNorth(a)) P.Y -= dy;
  else if (isMiddle(a)) P.Y -= dy / 2;
  if (isEast(a)) P.X -= dx;
  else if (isCentre(a)) P.X -= dx / 2;
  return P;
}

// --- the manager's rules ------------------------------------------------------------------------

QString ForbiddenScriptNameChars() { return QStringLiteral("?[]/\\=+<>.,:;'*\""); }

bool IsForbiddenScriptName(const QString& name) {
  // An empty name would make the hidden file ".tps".
  if (name.trimmed().isEmpty()) return true;
  // The dot is among these characters, so a name that passes carries no extension of its own.
  const QString bad = ForbiddenScriptNameChars();
  return std::any_of(name.begin(), name.end(), [&](QChar c) { return bad.contains(c); });
}

QString ScriptNameFooter() {
  // Test and message draw on the same string, so the two cannot disagree.
  return QStringLiteral("The script name may not contain any of the following characters: ") +
         ForbiddenScriptNameChars();
}

// Counts up to a free name: with Frame.tps and Frame1.tps present the result is Frame2.tps.
// Nothing is created, so the name stays free only until a file takes it.
QString ImportScriptPath(const QString& folder, const QString& baseName) {
  const QDir dir(folder);
  QString path = dir.filePath(baseName + QStringLiteral(".tps"));
  for (int i = 1; QFileInfo::exists(path); ++i)
    path = dir.filePath(baseName + QString::number(i) + QStringLiteral(".tps"));
  return path;
}

QString ExportScriptPath(const QString& chosen) {
  return chosen.contains(QLatin1Char('.')) ? chosen : chosen + QStringLiteral(".tps");
}

std::vector<TPanelObjStyle> AddableObjectStyles(const TPanelScript& S) {
  const auto has = [&](TPanelObjStyle st) {
    return std::any_of(S.fObjects.begin(), S.fObjects.end(), [&](const TPanelObject& o) { return o.Style == st; });
  };
  // Fiducials and tooling holes can be added repeatedly, as can the three styles at the end;
  // break-off tabs and bad marks are offered only while the script has none.
  std::vector<TPanelObjStyle> r{posFid, posTool};
  if (!has(posBreak)) r.push_back(posBreak);
  if (!has(posBad)) r.push_back(posBad);
  r.insert(r.end(), {posAnnot, posText, posBar});
  return r;
}

RoutWidthRule ApplyRoutWidthRule(double w, bool scoreX, bool scoreY) {
  // Scoring takes away the routed gap across one axis: scoreX makes SpacingY 0 and scoreY makes
  // SpacingX 0.
  const double a = scoreX ? 0 : w;
  const double b = scoreY ? 0 : w;
  RoutWidthRule r;
  r.SpacingX = b;
  r.SpacingY = a;
  // With w 2.4 and at most one direction scored this is 0.75 x 2.4 = 1.8. The floor of 0.5 holds
  // when both are scored or w is small.
  r.MaxHoleDia = std::max(0.5, 0.75 * std::max(a, b));
  // Uses w itself, so scoring does not change it; 2.4 gives 1.0.
  r.MinTabLength = w * 5 / 12;
  return r;
}
