/*
 * Turns ODB++ symbol definitions into shapes, from two sources that feed each other.
 * odbParseSymbol takes one symbol-table line, looks its name up among the user symbols read so far
 * and otherwise builds a standard shape from the name's prefix and its x-separated sizes.
 * odbReadUserSymbol parses a symbol's own features text into primitives, sends its pads back
 * through odbParseSymbol and registers the result in the same list. A user symbol that uses
 * another one as a pad therefore needs that one registered first. Definitions that cannot be
 * represented end in odbFail; a replaced font or an ignored contour only adds a warning.
 */
#include "cadreaders/QelODBSymbols.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "board/QelFeText.h"
#include "cadreaders/CadText.h"
#include "cadreaders/QelODBCommon.h"
#include "cadreaders/QelODBFeatures.h"
#include "geometry/QelBasePolygon.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <numbers>

namespace {

struct Unsupported {
  const char* prefix;
  const char* text;
};

// Standard names this reader has no shape for, with the text of their failure. Checked in the
// table's place among the supported names, since several share a beginning ("s_" before "s").
[[noreturn]] void unsupported(const char* text, const QString& line) {
  odbFail(QString::fromLatin1(text) + QStringLiteral(": ") + line);
}

// Parses one table line such as "$12 rect20x60 M": tag, name and an optional unit word. The tag is
// left to odbParseSymbol.
class SymbolParser {
public:
  SymbolParser(const QString& line, bool metric, bool mechanical)
      : fLine(line), fMechanical(mechanical) {
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    fName = f.size() > 1 ? f[1] : QString();
    // A unit word on the line decides alone: "M" is metric and any other word is not. The caller's
    // unit counts only when the word is absent.
    fMetric = f.size() > 2 ? f[2].compare(QLatin1String("M"), Qt::CaseInsensitive) == 0 : metric;
    fLower = fName.toLower();
  }

  const QString& name() const { return fName; }
  std::unique_ptr<TQelShape> parse();

private:
  // Compares with the lower-cased name, so prefixes must be given in lower case.
  bool starts(const char* prefix) const { return fLower.startsWith(QLatin1String(prefix)); }
  // The name without every occurrence of prefix, split at "x".
  QStringList params(const char* prefix) const {
    // For "rect20x60xr5" and the prefix "rect" this leaves "20", "60" and "r5". Empty parts are
    // kept so that each parameter stays at its own index.
    QString rest = fName;
    rest.remove(QLatin1String(prefix), Qt::CaseInsensitive);
    return rest.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
  }
  // Only too few parameters are refused; surplus ones reach the caller, which may give them a
  // meaning as rect() does.
  QStringList needParams(const char* prefix, qsizetype count) const {
    QStringList p = params(prefix);
    if (p.size() < count) unsupported("Unrecognized symbol definition", fLine);
    return p;
  }
  int32_t size(const QString& s) const { return odbSymbolSize(s, fMetric); }
  std::unique_ptr<TQelShape> rect();
  std::unique_ptr<TQelShape> roundedThermal();

  QString fLine;
  QString fName;
  QString fLower;
  bool fMetric = false;
  bool fMechanical = false;
};

// Takes width, height, an optional corner style with its size, and optional corner digits.
// "rect20x60xr5x13" gives a 20 by 60 rectangle whose corners are rounded by 5 at 1 (north-east)
// and 3 (south-west) only.
std::unique_ptr<TQelShape> SymbolParser::rect() {
  const QStringList p = needParams("rect", 2);
  const int32_t w = size(p[0]), h = size(p[1]);
  if (p.size() == 2) return std::make_unique<TQelShRect>(w, h, ShRect, 0.0F);
  const QString& c = p[2];
  if (c.isEmpty()) unsupported("Unrecognized symbol definition", fLine);
  const TQelShapeEnum style = c.startsWith(QLatin1Char('c'), Qt::CaseInsensitive) ? ShChamfer : ShRound;
  const int32_t cut = size(c.mid(1));
  // Without a digit field the cut applies to all four corners. The digits run counter-clockwise
  // from north-east, whereas the constructor below takes the corners in the order sw, se, ne, nw.
  bool ne = true, nw = true, sw = true, se = true;
  if (p.size() > 3) {
    ne = p[3].contains(QLatin1Char('1'));
    nw = p[3].contains(QLatin1Char('2'));
    sw = p[3].contains(QLatin1Char('3'));
    se = p[3].contains(QLatin1Char('4'));
  }
  return std::make_unique<TQelShRounded>(w, h, cut, style, 0.0F, sw, se, ne, nw);
}

// A thermal with rounded ring ends: the thermal itself, its spokes widened by the ring width, and
// rows of round pads of the ring width beside each spoke opening.
std::unique_ptr<TQelShape> SymbolParser::roundedThermal() {
  const QStringList p = needParams("thr", 5);
  const int32_t od = size(p[0]), id = size(p[1]), gap = size(p[4]);
  const float a0 = static_cast<float>(StrToFloat(p[2]));
  bool ok = false;
  int n = p[3].toInt(&ok);
  // The count divides 360 further down, so zero, negative or unreadable values become 4.
  if (!ok || n <= 0) n = 4;
  const int32_t w = (od - id) / 2;
  auto user = std::make_unique<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShThermal>(od, id, gap + w, n, ShRound, a0), 0, 0, true);
  // Radius of the ring's centre line, half the inner diameter plus half the ring width: od 80 and
  // id 60 give w = 10 and rm = 35.
  const int32_t rm = (id + w) / 2;
  // Without a ring width or a centre radius there is nothing to round, and u below would make the
  // divisions meaningless; the plain thermal is returned.
  if (w <= 0 || rm <= 0) return user;
  // Arc length of one degree on the centre line. Dividing a length by it gives degrees, which is
  // how h, a1 and a2 are formed; h is half the ring width as an angle.
  const float u = 2.0F * std::numbers::pi_v<float> * static_cast<float>(rm) / 360.0F;
  const float h = (static_cast<float>(w) / 2.0F) / u;
  const float s = 0.4F * h;
  // Pad centres run from a1 to a2 degrees away from the spoke's middle. With od 80, id 60 and gap
  // 10, h is about 8.2, a1 about 16.7 and a2 about 24.6; steps of about 3.3 place three pads on
  // each side. The first pad's edge reaches back to about where the unwidened gap ends, which
  // gives the ring its round end.
  const float a1 = (static_cast<float>(gap) / 2.0F) / u + h + (static_cast<float>(w) / static_cast<float>(rm) / 8.0F) * h;
  const float a2 = (static_cast<float>(gap) / 2.0F) / u + 2.0F * h;
  for (int k = 0; k < n; ++k) {
    const float ak = a0 + static_cast<float>(k) * 360.0F / static_cast<float>(n);
    // The test of s keeps the loop from running forever, since a step of zero would never pass a2.
    for (float a = a1; a <= a2 && s > 0; a += s) {
      for (const float dir : {ak - a, ak + a}) {
        TQelPoint at(0, 0);
        at.Move(rm, dir);
        user->AddShape(std::make_unique<TQelShBasic>(w, ShRound, 0.0F), at.X, at.Y, true);
      }
    }
  }
  return user;
}

// Tests prefixes in order, so a longer one must stand before any shorter one it begins with:
// "rect" and "rc" before "r", "donut_rc" before "donut_r", "thr" before "th". A new prefix placed
// too late would be swallowed by the shorter test. Every path either returns a shape or fails.
std::unique_ptr<TQelShape> SymbolParser::parse() {
  if (starts("rect")) return rect();
  if (starts("rc")) unsupported("Rect thermal shape not yet supported", fLine);
  if (starts("r")) {
    const int32_t d = size(fName.mid(1));
    // Only round symbols become drill tools on mechanical layers; the flag changes no other shape.
    if (fMechanical) return std::make_unique<TQelShDrillTool>(d, false);
    return std::make_unique<TQelShBasic>(d, ShRound, 0.0F);
  }
  if (starts("s_")) unsupported("Square thermal shape not yet supported", fLine);
  if (starts("sr")) unsupported("SR thermal shape not yet supported", fLine);
  if (starts("smd")) unsupported("smd shape not yet supported", fLine);
  if (starts("s")) return std::make_unique<TQelShBasic>(size(fName.mid(1)), ShSquare, 0.0F);
  if (starts("oval_h")) unsupported("Half oval shape not yet supported", fLine);
  if (starts("oval")) {
    const QStringList p = needParams("oval", 2);
    const int32_t w = size(p[0]), h = size(p[1]);
    // The longer side is passed as the width, so "oval20x60" becomes a 60 by 20 oval turned by 90
    // degrees.
    if (w < h) return std::make_unique<TQelShRect>(h, w, ShOval, 90.0F);
    return std::make_unique<TQelShRect>(w, h, ShOval, 0.0F);
  }
  if (starts("di")) {
    const QStringList p = needParams("di", 2);
    return std::make_unique<TQelShRect>(size(p[0]), size(p[1]), ShDiamond, 0.0F);
  }
  if (starts("oct")) {
    const QStringList p = needParams("oct", 3);
    return std::make_unique<TQelShRounded>(size(p[0]), size(p[1]), size(p[2]), ShChamfer, 0.0F, true, true, true, true);
  }
  if (starts("donut_rc")) unsupported("Rectangle donut shape not yet supported", fLine);
  if (starts("donut_r")) {
    const QStringList p = needParams("donut_r", 2);
    return std::make_unique<TQelShDonut>(size(p[0]), size(p[1]), ShRound, 0.0F);
  }
  if (starts("donut_sr")) unsupported("Square/round donut shape not yet supported", fLine);
  if (starts("donut_s")) {
    const QStringList p = needParams("donut_s", 2);
    if (p.size() > 2) unsupported("Rounded square donut shape not yet supported", fLine);
    return std::make_unique<TQelShDonut>(size(p[0]), size(p[1]), ShSquare, 0.0F);
  }
  if (starts("donut_o")) unsupported("Complex donut shape not yet supported", fLine);
  if (starts("hex")) unsupported("Hexagon shape not yet supported", fLine);
  if (starts("bf")) unsupported("Butterfly shape not yet supported", fLine);
  if (starts("tri")) {
    const QStringList p = needParams("tri", 2);
    return std::make_unique<TQelShRect>(size(p[0]), size(p[1]), ShTriangle, 0.0F);
  }
  if (starts("ths")) {
    const QStringList p = needParams("ths", 5);
    bool ok = false;
    int n = p[3].toInt(&ok);
    if (!ok) n = 4;
    return std::make_unique<TQelShThermal>(size(p[0]), size(p[1]), size(p[4]), n, ShRound,
                                           static_cast<float>(StrToFloat(p[2])));
  }
  if (starts("thr")) return roundedThermal();
  if (starts("th")) unsupported("Round thermal shape not yet supported", fLine);
  if (starts("o_")) unsupported("Oval thermal shape not yet supported", fLine);
  if (starts("el")) {
    const QStringList p = needParams("el", 2);
    return std::make_unique<TQelShRect>(size(p[0]), size(p[1]), ShEllipse, 0.0F);
  }
  if (starts("moire")) unsupported("Moire shape not yet supported", fLine);
  if (starts("hole")) unsupported("Hole shape not yet supported", fLine);
  if (starts("null")) unsupported("Null shape not yet supported", fLine);
  unsupported("Unrecognized symbol definition", fLine);
}

}  // namespace

// Returns a shape of the caller's own, tagged with the number after "$": "$12 r50" gives tag 12.
// The line is checked before any lookup, so a bad tag or a missing name fails even if a user
// symbol would match.
std::unique_ptr<TQelShape> odbParseSymbol(const QString& line, bool metric, bool mechanical, const TQelListShape* userSymbols) {
  SymbolParser parser(line, metric, mechanical);
  const QString tagText = line.section(QLatin1Char(' '), 0, 0).mid(1);
  bool ok = false;
  const int32_t tag = tagText.toInt(&ok);
  if (!line.startsWith(QLatin1Char('$')) || !ok || parser.name().isEmpty())
    unsupported("Unrecognized symbol definition", line);
  std::unique_ptr<TQelShape> shape;
  if (userSymbols) {
    // User symbols win over standard names, and units and the mechanical flag then play no part.
    // The entry is cloned because the tag set below belongs to this one table line, not to the
    // shared symbol.
    if (const TQelShape* user = userSymbols->GetItemByName(parser.name().toLower())) {
      shape = user->Clone(0.0F, false);
      shape->SetName(user->Name());
    }
  }
  if (!shape) shape = parser.parse();
  shape->SetTag(tag);
  return shape;
}

// Extracts the symbol's name from a member path, or returns an empty string when the path is not a
// symbol's features file: "job/symbols/Star/features.Z" gives "star". One kind of separator must
// be used around the name, and each kind is tried in turn.
QString odbUserSymbolName(const QString& memberPath) {
  const QString lower = memberPath.toLower();
  for (const QChar delim : {QLatin1Char('/'), QLatin1Char('\\')}) {
    const QString head = QStringLiteral("symbols") + delim;
    const QString tail = delim + QStringLiteral("features");
    const qsizetype at = lower.lastIndexOf(head);
    // "symbols" has to be a whole folder name, so "mysymbols/" does not count.
    if (at < 0 || (at > 0 && lower[at - 1] != delim)) continue;
    const qsizetype start = at + head.size();
    const qsizetype end = lower.indexOf(tail, start);
    // Covers both a missing features part (-1) and an empty symbol name.
    if (end <= start) continue;
    const QString after = lower.mid(end + tail.size());
    // Only the plain file or its ".z" form qualifies; any other ending after "features" is another
    // file.
    if (!after.isEmpty() && after != QLatin1String(".z")) continue;
    // Cut from the lower-cased path, so upper-case folders give the same names as lower-case ones.
    return lower.mid(start, end - start);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// User symbols

namespace {

// Builds one user symbol. read() collects table lines in fTable and hands each record to pad,
// line, text or surface, which append to fUser. fTable is not cleared between reads, so each
// symbol needs a reader of its own.
class UserSymbolReader {
public:
  UserSymbolReader(const QString& name, TQelListShape& symbols, QStringList& warnings)
      : fName(name), fSymbols(symbols), fWarnings(warnings) {}

  void read(const QByteArray& text);

private:
  // The symbol-table line naming sym ("$" + sym + " "), or empty.
  QString tableLine(const QString& sym) const {
    // The "$" and the closing space delimit the number: looking for 1 must not find "$12 ".
    const QString key = QLatin1Char('$') + sym + QLatin1Char(' ');
    for (const QString& l : fTable)
      if (l.contains(key, Qt::CaseInsensitive)) return l;
    return {};
  }
  void add(std::unique_ptr<TQelShape> s, TQelPoint at, bool exposed) {
    fUser->AddShape(std::move(s), at.X, at.Y, exposed);
  }
  void pad(const QStringList& f);
  void line(const QStringList& f);
  void text(const QStringList& f);
  void surface(const QStringList& lines);

  QString fName;
  TQelListShape& fSymbols;
  QStringList& fWarnings;
  QStringList fTable;
  bool fMetric = false;
  std::unique_ptr<TQelShUserShape> fUser;
};

QString fieldLines(const QStringList& f) { return f.join(QLatin1Char('\n')); }

// Reads fields i and i + 1 as X and Y, failing when the record ends before the second.
TQelPoint coordPair(const QStringList& f, qsizetype i, bool metric, const QString& name) {
  if (i + 1 >= f.size()) odbFail(QStringLiteral("Record too short in user symbol %1: %2").arg(name, f.join(QLatin1Char(' '))));
  return {odbCoord(f[i], metric), odbCoord(f[i + 1], metric)};
}

void UserSymbolReader::pad(const QStringList& f) {
  if (f.size() < 4) odbFail(QStringLiteral("Record too short in user symbol %1: %2").arg(fName, f.join(QLatin1Char(' '))));
  if (f[3].contains(QLatin1Char('-')))
    odbFail(QStringLiteral("Resized pad not yet supported: %1: %2").arg(fName, fieldLines(f)));
  const TQelPoint at = coordPair(f, 1, fMetric, fName);
  const QString sym = tableLine(f[3]);
  if (sym.isEmpty())
    odbFail(QStringLiteral("Unknown pad symbol: %1: %2\n%3").arg(fName, fTable.join(QLatin1Char('\n')), fieldLines(f)));
  // Passing fSymbols lets a pad be a user symbol itself. One not registered yet is taken for a
  // standard name instead.
  auto shape = odbParseSymbol(sym, fMetric, false, &fSymbols);
  if (auto* prim = dynamic_cast<TQelShPrimitive*>(shape.get())) {
    // A missing orientation field reads as 0, which means no turn.
    const int o = f.value(6).toInt();
    double turn = 0;
    // The turn is the negative of the record's rotation: one quarter becomes 270, and an explicit
    // angle of 30 becomes -30.
    if (o == 1 || o == 5) turn = 270;
    else if (o == 2 || o == 6) turn = 180;
    else if (o == 3 || o == 7) turn = 90;
    else if (o == 8 || o == 9) turn = -StrToFloatDef(f.value(7), 0);
    // A mirrored orientation mirrors the symbol before it turns, as a pad of a layer does; turning
    // first would turn a mirrored pad the wrong way round.
    if ((o >= 4 && o <= 7) || o == 9) prim->Mirror(true);
    if (turn != 0) prim->Rotate(turn);
  }
  // Everything but "N" counts as positive, a missing polarity field included.
  add(std::move(shape), at, f.value(4) != QLatin1String("N"));
}

// Replaces the stroke by a single shape centred between its ends: an oval for a round brush, a
// rectangle for a square one. Other brushes fail, as does a number without a table line, which
// leaves the brush empty.
void UserSymbolReader::line(const QStringList& f) {
  const TQelPoint s = coordPair(f, 1, fMetric, fName), e = coordPair(f, 3, fMetric, fName);
  const QString sym = f.value(5);
  QString brush = tableLine(sym);
  brush.remove(QLatin1Char('$') + sym + QLatin1Char(' '), Qt::CaseInsensitive);
  // The brush's own unit word ("M" microns, anything else mils) wins over the file's units.
  const QStringList brushFields = brush.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  brush = brushFields.value(0);
  const bool metricBrush = brushFields.size() > 1 ? brushFields[1].compare(QLatin1String("M"), Qt::CaseInsensitive) == 0 : fMetric;
  const QString fail = QStringLiteral("Unsupported line symbol: %1: %2: %3").arg(fName, fieldLines(f), brush);
  TQelShapeEnum style;
  if (brush.startsWith(QLatin1Char('r'))) style = ShOval;
  else if (brush.startsWith(QLatin1Char('s'))) style = ShRect;
  else odbFail(fail);
  double b = 0;
  // Also rejects names that merely start with the right letter: "rect20x40" leaves "ect20x40",
  // which is no number.
  if (!TryStrToFloat(brush.mid(1), b)) odbFail(fail);
  // Nanometres per micron or per mil: "r10" is 254000 nm wide in mils and 10000 nm in microns.
  const int32_t width = odbToNm(b, metricBrush ? 1e3 : 25.4e3, brush);
  // Half a brush width sticks out at each end, so a stroke of 1000000 nm with a 254000 nm brush is
  // 1254000 nm long. A stroke of no length still yields a dot.
  const int32_t length = odbToNm(s.DistanceBetween(e) + width, 1, brush);
  // Summed in 64 bits, since two 32-bit coordinates can overflow before they are halved.
  const TQelPoint centre(static_cast<int32_t>((int64_t{s.X} + e.X) / 2), static_cast<int32_t>((int64_t{s.Y} + e.Y) / 2));
  add(std::make_unique<TQelShRect>(length, width, style, static_cast<float>(s.AngleTo(e))), centre,
      f.value(6) != QLatin1String("N"));
}

void UserSymbolReader::text(const QStringList& f) {
  const TQelPoint at = coordPair(f, 1, fMetric, fName);
  if (f.value(3) != QLatin1String("standard"))
    fWarnings << QStringLiteral("Unsupported text font name: %1 in symbol %2 replaced with standard font").arg(f.value(3), fName);
  const int o = f.value(5).toInt();
  // Orientations 8 and 9 carry an angle in field 6, which moves the character size one field on.
  const qsizetype q = (o == 8 || o == 9) ? 7 : 6;
  const TQelPoint size = coordPair(f, q, fMetric, fName);
  // The height is limited to 5/3 of the character width: a size of 600000 by 1200000 gives
  // 1000000.
  auto font = std::make_unique<TQelShFont>(std::min<int32_t>(size.Y, static_cast<int32_t>(int64_t{size.X} * 5 / 3)), FSNormal);
  font->Attr = fieldLines(f);
  add(std::move(font), at, f.value(4) != QLatin1String("N"));
}

// Expects the lines from "S" up to but not including "SE". A lone contour that is a circle or a
// rectangle becomes a simple pad; everything else becomes polygons with cutouts.
void UserSymbolReader::surface(const QStringList& lines) {
  const bool exposed = !lines[0].startsWith(QLatin1String("S N"));
  std::vector<QStringList> contours;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (odbRecordType(lines[i]) != QLatin1String("OB")) continue;
    QStringList c;
    for (; i < lines.size() && lines[i] != QLatin1String("OE"); ++i) c << lines[i];
    contours.push_back(c);
  }
  const QString where = QStringLiteral("in user symbol %1").arg(fName);
  if (contours.size() == 1) {
    const QStringList& c = contours[0];
    // A round pad drawn as one closing arc, or a rectangle from one of its corners.
    if (lines.size() == 4 && odbRecordType(lines[2]) == QLatin1String("OC")) {
      const QStringList ob = odbFields(lines[1]), oc = odbFields(lines[2]);
      const TQelPoint start = coordPair(ob, 1, fMetric, fName), end = coordPair(oc, 1, fMetric, fName),
                      centre = coordPair(oc, 3, fMetric, fName);
      if (start == end) {
        auto pad = std::make_unique<TQelShBasic>(odbToNm(2 * centre.DistanceBetween(end), 1, fName), ShRound, 0.0F);
        pad->SetName(fName);
        add(std::move(pad), centre, exposed);
        return;
      }
    }
    auto poly = odbReadContour(c, fMetric, where);
    const TQelBox b = poly->CalculateBoundingBox();
    // The start must lie on a vertical and a horizontal edge of the box at once. A rectangle begun
    // midway along a side stays a polygon.
    const bool atCorner = (poly->Start.X == b.W || poly->Start.X == b.E) && (poly->Start.Y == b.S || poly->Start.Y == b.N);
    if (poly->Segments().GetIsRectangular() && atCorner) {
      std::unique_ptr<TQelShape> pad;
      if (b.IsSquare()) pad = std::make_unique<TQelShBasic>(b.GetWidth(), ShSquare, 0.0F);
      else pad = std::make_unique<TQelShRect>(b.GetWidth(), b.GetHeight(), ShRect, 0.0F);
      pad->SetName(fName);
      add(std::move(pad), {static_cast<int32_t>((int64_t{b.W} + b.E) / 2), static_cast<int32_t>((int64_t{b.S} + b.N) / 2)}, exposed);
      return;
    }
  }
  // The latest island, to which following "H" contours are added as cutouts. This happens after
  // the shape was handed to fUser, so the pointer relies on that object staying alive there. A
  // hole before any island is skipped with a warning.
  TQelShPolygonShape* island = nullptr;
  for (const QStringList& c : contours) {
    auto poly = odbReadContour(c, fMetric, where);
    const QString type = odbFields(c[0]).value(3);
    if (type == QLatin1String("I")) {
      auto shape = std::make_unique<TQelShPolygonShape>(std::move(poly));
      island = shape.get();
      add(std::move(shape), {0, 0}, exposed);
    } else if (type == QLatin1String("H") && island) {
      island->Polygon().CutOuts().Add(std::move(poly));
    } else {
      QString w = QStringLiteral("Unable to create surface polygon object. Polygon ignored in %1\n:").arg(fName);
      for (const QString& l : c) w += l + QLatin1Char('\n');
      fWarnings << w;
    }
  }
}

// Registers the symbol only at the very end, so a failing record leaves no partial entry in
// fSymbols. Records are handled in file order, and a table line must therefore precede the pads
// and lines that use it.
void UserSymbolReader::read(const QByteArray& bytes) {
  const QStringList lines = odbStripComments(cadTextLines(bytes));
  if (lines.isEmpty()) return;
  fMetric = odbIsMetric(lines);
  fUser = std::make_unique<TQelShUserShape>();
  fUser->SetName(fName);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l.startsWith(QLatin1Char('$'))) {
      fTable << l;
      continue;
    }
    const QString type = odbRecordType(l);
    const QStringList f = odbFields(l);
    if (type == QLatin1String("P")) pad(f);
    else if (type == QLatin1String("L")) line(f);
    else if (type == QLatin1String("T")) text(f);
    else if (type == QLatin1String("S")) {
      QStringList s;
      // Stops on "SE", which the outer loop's increment then steps over; without one the surface
      // takes all remaining lines.
      for (; i < lines.size() && lines[i] != QLatin1String("SE"); ++i) s << lines[i];
      surface(s);
    } else if (type == QLatin1String("A"))
      odbFail(QStringLiteral("Arc object in user symbol %1 not yet supported: %2").arg(fName, l));
    else if (type == QLatin1String("B"))
      odbFail(QStringLiteral("Bar code object in user symbol %1 not yet supported: %2").arg(fName, l));
  }
  const qsizetype n = fUser->Prims().Count();
  // A symbol without primitives is not registered, so a table line naming it is tried as a
  // standard name.
  if (n == 0) return;
  // A single primitive is registered directly under the symbol's name, without the user-shape
  // wrapper.
  if (n == 1) {
    auto only = fUser->Prims().GetItem(0)->Clone(0.0F, false);
    only->SetName(fName);
    fSymbols.Add(std::move(only));
    return;
  }
  fSymbols.Add(std::move(fUser));
}

}  // namespace

// The name should be in lower case, as odbUserSymbolName returns it, because odbParseSymbol looks
// it up that way.
void odbReadUserSymbol(const QString& name, const QByteArray& text, TQelListShape& userSymbols, QStringList& warnings) {
  UserSymbolReader(name, userSymbols, warnings).read(text);
}
