/*
 * Turns the text of one aperture or drill tool definition into a shape. The constructor splits the
 * text into Code, Template and Modifiers; GetShape then picks a builder by Template and tags the
 * result with Code. The circle, rectangle, oval and polygon builders work on modifiers converted
 * to nanometres, while any other template name is taken as a macro whose body must be in Macro
 * before GetShape is called. A macro is evaluated to plain numbers first, then built primitive by
 * primitive into a composite. GetShape changes Style, Modifiers and Template on the way. Text that
 * cannot be split throws EParserImageException, bad modifiers or primitives EParserShapeException.
 */
#include "readers/QelInParserApertures.h"

#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "readers/Calculate.h"
#include "readers/MacroExposure.h"
#include "readers/MacroOutline.h"
#include "readers/QelInParser.h"

#include <cmath>
#include <vector>

namespace {

// A hole in an aperture: square when both sides agree, else a rectangle; one size is a circle.
std::unique_ptr<TQelShape> holeShape(const std::vector<int32_t>& m, size_t first) {
  // first is the index of the hole's first size: 1 for circles, 2 for rectangles and ovals, 3 for
  // polygons. Callers return earlier when there is no hole, so m[first] exists.
  if (m.size() == first + 1) return std::make_unique<TQelShBasic>(m[first], ShRound, 0);
  if (m[first] == m[first + 1]) return std::make_unique<TQelShBasic>(m[first], ShSquare, 0);
  return std::make_unique<TQelShRect>(m[first], m[first + 1], ShRect, 0);
}

// The composite takes both shapes over. The outer shape goes in first as exposed and the hole
// after it as clear, the same flag that macroShape passes for a primitive's exposure.
std::unique_ptr<TQelShape> withHole(std::unique_ptr<TQelShape> outer,
                                    std::unique_ptr<TQelShape> hole) {
  auto composite = std::make_unique<TQelShUserShape>();
  composite->AddShape(std::move(outer), 0, 0, true);
  composite->AddShape(std::move(hole), 0, 0, false);
  return composite;
}

}  // namespace

TApertureDef::TApertureDef(const QString& text, const TCoord& format, bool isMech)
    : Coord(format), IsMech(isMech) {
  // Coord is this definition's own copy, so the reader's format keeps its setting.
  Coord.IsApt = true;
  // "ADD10C,0.5X0.2" gives code 10, template "C" and the modifiers "0.5" and "0.2". Without a
  // comma Modifiers stays empty.
  if (text.startsWith(QLatin1String("ADD"))) {
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString head = comma < 0 ? text : text.left(comma);
    if (comma >= 0) Modifiers = text.mid(comma + 1).split(QLatin1Char('X'));
    const QString rest = head.mid(3);
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i).isDigit() && rest.at(i).unicode() < 128) ++i;
    Template = rest.mid(i);
    int32_t code = 0;
    int32_t dummy = 0;
    // Codes below 10 are refused because Gerber keeps them for operations such as D01 to D03. A
    // missing template name is refused too, as is one that reads as a whole number and has no X in
    // it.
    const bool codeOk = i > 0 && TryStrToInt(rest.left(i), code);
    if (Template.isEmpty() ||
        (TryStrToInt(Template, dummy) && !Template.contains(QLatin1Char('X'))) || !codeOk ||
        code < 10)
      throw EParserImageException(QStringLiteral("Invalid aperture definition: ") + text);
    Code = code;
    return;
  }
  if (!text.startsWith(QLatin1Char('T')))
    throw EParserImageException(QStringLiteral("Unrecognized command: ") + text);
  // A tool such as "T01C0.8" gives code 1 and the modifier "0.8". What stands between T and the
  // first C must be a whole number from 1 to 999, and everything after that C becomes the diameter
  // text.
  const qsizetype c = text.indexOf(QLatin1Char('C'));
  const QString invalid = QStringLiteral("Invalid tool definition: ") + text;
  if (c < 0) throw EParserImageException(invalid);
  Modifiers = QStringList{text.mid(c + 1)};
  // Tools share the circle template, so GetShape needs no case of its own for them.
  Template = QStringLiteral("C");
  int32_t code = 0;
  if (!TryStrToInt(text.mid(1, c - 1), code) || code < 1 || code > 999)
    throw EParserImageException(invalid);
  Code = code;
}

// The caller owns the result. Its tag is the D-code or tool number, by which the reader looks
// shapes up. Template names are compared exactly, so a lower-case "c" counts as a macro name.
std::unique_ptr<TQelShape> TApertureDef::GetShape() {
  if (Template == QLatin1String("C"))
    Style = asCircle;
  else if (Template == QLatin1String("R"))
    Style = asRectangle;
  else if (Template == QLatin1String("O"))
    Style = asOval;
  else if (Template == QLatin1String("P"))
    Style = asPolygon;
  else
    Style = asMacro;
  // Macros leave before the conversion below: their modifiers are values for $1, $2 and so on,
  // which may be angles or counts as well as lengths.
  if (Style == asMacro) {
    std::unique_ptr<TQelShape> shape = macroShape();
    shape->SetTag(Code);
    return shape;
  }

  // A polygon's vertex count and rotation are plain numbers: read as lengths, a rotation of 90 in
  // an inch file would be 2.3 metres and refused. Only whether they are 0 matters here.
  std::vector<int32_t> m;
  m.reserve(Modifiers.size());
  for (qsizetype i = 0; i < Modifiers.size(); ++i) {
    if (Style == asPolygon && (i == 1 || i == 2))
      m.push_back(StrToFloatDef(Modifiers.at(i), 1) == 0 ? 0 : 1);
    else
      m.push_back(Coord.GetQelVal(Modifiers.at(i)));
  }
  // Trailing zeros are dropped until keep + 1 values remain. A polygon "1X6X0X0X0" shrinks from
  // five values to three, so its zero hole sizes vanish and the rotation stays. Modifiers shrinks
  // in step, because polygonShape reads its count and rotation from there by the same indexes.
  const size_t keep = Style == asCircle ? 1 : 2;
  while (m.size() > keep + 1 && m.back() == 0) {
    m.pop_back();
    Modifiers.removeLast();
  }

  std::unique_ptr<TQelShape> shape;
  switch (Style) {
    case asCircle:
      shape = circleShape(m);
      break;
    case asRectangle:
    case asOval:
      shape = rectangleShape(m);
      break;
    case asPolygon:
      shape = polygonShape(m);
      break;
    case asMacro:
      break;
  }
  // Macros have returned above, so one of the builders has set shape by now.
  shape->SetTag(Code);
  return shape;
}

// One value is a plain disc, two add a round hole, and three add a square or rectangular hole,
// which needs a composite.
std::unique_ptr<TQelShape> TApertureDef::circleShape(const std::vector<int32_t>& m) {
  if (m.empty() || m.size() > 3)
    throw EParserShapeException(QStringLiteral("Invalid modifier count for Circle aperture"));
  const int32_t d = m[0];
  // On a mechanical layer the diameter alone counts and hole sizes are ignored. The flag is true
  // for this round tool and false for the square one in rectangleShape.
  if (IsMech) return std::make_unique<TQelShDrillTool>(d, true);
  if (m.size() == 1) return std::make_unique<TQelShBasic>(d, ShRound, 0);
  if (m.size() == 2) return std::make_unique<TQelShDonut>(d, m[1], ShRound, 0);
  return withHole(std::make_unique<TQelShBasic>(d, ShRound, 0), holeShape(m, 1));
}

// Serves rectangles and ovals: width and height, then one or two optional hole sizes.
std::unique_ptr<TQelShape> TApertureDef::rectangleShape(const std::vector<int32_t>& m) {
  if (m.size() < 2 || m.size() > 4)
    throw EParserShapeException(QStringLiteral("Invalid modifier count for Rectangle aperture"));
  const int32_t w = m[0];
  const int32_t h = m[1];
  const bool oval = Style == asOval;
  if (IsMech && !oval && w == h) return std::make_unique<TQelShDrillTool>(w, false);
  // A square with a square hole fits the donut primitive; other holes go through withHole.
  if (!oval && w == h && m.size() == 4 && m[2] == m[3])
    return std::make_unique<TQelShDonut>(w, m[2], ShSquare, 0);
  std::unique_ptr<TQelShape> outer;
  // An oval with equal sides is a circle. A tall oval is stored lying down and turned: 0.2 by 0.5
  // becomes 0.5 by 0.2 at 90 degrees.
  if (w == h)
    outer = std::make_unique<TQelShBasic>(w, oval ? ShRound : ShSquare, 0);
  else if (oval && w < h)
    outer = std::make_unique<TQelShRect>(h, w, ShOval, 90);
  else
    outer = std::make_unique<TQelShRect>(w, h, oval ? ShOval : ShRect, 0);
  if (m.size() == 2) return outer;
  return withHole(std::move(outer), holeShape(m, 2));
}

// The modifiers are the diameter across the corners, the vertex count, the rotation and up to two
// hole sizes. Count and rotation come from Modifiers, since m holds just 0 or 1 in their places.
std::unique_ptr<TQelShape> TApertureDef::polygonShape(const std::vector<int32_t>& m) {
  if (m.size() < 2 || m.size() > 5)
    throw EParserShapeException(QStringLiteral("Invalid modifier count for Polygon aperture"));
  const int32_t d = m[0];
  int32_t n = 0;
  if (!TryStrToInt(Modifiers.at(1), n) || n < 3 || n > 12)
    throw EParserShapeException(QStringLiteral("Invalid vertex count for Polygon aperture"));
  double rotation = 0;
  if (m.size() > 2 && !TryStrToFloat(Modifiers.at(2), rotation))
    throw EParserShapeException(QStringLiteral("Invalid rotation for Polygon aperture"));
  std::unique_ptr<TQelShape> outer;
  // Four corners on a circle of diameter d make a square of side d / sqrt(2), so 10 gives 7.07.
  // The first corner lies at 0 degrees while a plain square has flat sides, hence the extra 45.
  if (n == 4)
    outer = std::make_unique<TQelShBasic>(roundToNm(d / std::sqrt(2.0)), ShSquare,
                                          float(rotation + 45));
  else if (n == 6)
    outer = std::make_unique<TQelShBasic>(d, ShHexagon, float(rotation + 30));
  else if (n == 8)
    outer = std::make_unique<TQelShBasic>(d, ShOctagon, float(rotation));
  else
    outer = TQelShPolygonShape::CreateOuterRegularPolygon(d / 2.0, n, rotation);
  // Three values end with the rotation; a hole starts at index 3.
  if (m.size() <= 3) return outer;
  return withHole(std::move(outer), holeShape(m, 3));
}

// ---------------------------------------------------------------------------------------------
// Aperture macros.

namespace {

// Calculated values go back into the fields as text, so this pattern sets the precision they keep:
// up to nine decimals.
const QString kMacroNumber = QStringLiteral("0.#########");

// Does not wrap at a full turn: 359.95 is not near 0. Callers therefore list the equivalent angles
// themselves.
bool nearAngle(double angle, double target) {
  return std::fabs(angle - target) < 0.1;
}

// Turned about the macro origin; single precision, as the files' own rotations are.
TQelPoint rotated(TQelPoint p, float rotation) {
  // Points that are not turned are returned exactly. The float arithmetic below cannot hold every
  // nanometre beyond 16,777,216, about 16.8 mm.
  if (nearAngle(rotation, 0)) return p;
  const float distance = std::hypot(float(p.X), float(p.Y));
  const float direction = std::atan2(float(p.Y), float(p.X)) + rotation * float(M_PI) / 180.0f;
  return {roundToNm(distance * std::cos(direction)), roundToNm(distance * std::sin(direction))};
}

// The result lies between -180 and 180. Converting to double before subtracting keeps far-apart
// points from overflowing int32_t.
double directionDeg(TQelPoint from, TQelPoint to) {
  return std::atan2(double(to.Y) - from.Y, double(to.X) - from.X) * 180.0 / M_PI;
}

double distance(TQelPoint a, TQelPoint b) {
  return std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
}

std::unique_ptr<TQelShape> squareOrRect(int32_t w, int32_t h, float rotation) {
  if (w == h) return std::make_unique<TQelShBasic>(w, ShSquare, rotation);
  return std::make_unique<TQelShRect>(w, h, ShRect, rotation);
}

// An outline that is a plain rectangle becomes the rectangle primitive at its centre.
std::unique_ptr<TQelShape> rectangleOfOutline(TQelShPolygonShape& outline, TQelPoint& offset) {
  const TQelPolygon& outer = outline.Polygon().Outer();
  const TQelListPolyStep& steps = outer.Segments();
  // On null the offset is untouched and the caller keeps the polygon at its own coordinates.
  if (steps.Count() < 2 || !steps.GetIsRectangular()) return nullptr;
  const TQelBox box = outer.CalculateBoundingBox();
  const TQelPoint first = steps.GetItem(0)->EndLocation;
  const TQelPoint second = steps.GetItem(1)->EndLocation;
  const double angle = directionDeg(outer.Start, first);
  offset = box.GetCenter();
  // With sides along the axes the bounding box gives width and height whichever corner the outline
  // starts from, so no rotation is needed.
  for (double quarter : {0.0, 90.0, -90.0, 180.0, -180.0, 270.0, -270.0})
    if (nearAngle(angle, quarter)) return squareOrRect(box.GetWidth(), box.GetHeight(), 0);
  // A tilted rectangle takes its first edge as width and direction and its second as height. The
  // centre of the bounding box is still its centre, by symmetry.
  return squareOrRect(roundToNm(distance(outer.Start, first)), roundToNm(distance(first, second)),
                      float(angle));
}

}  // namespace

// Returns the primitives with variables and arithmetic replaced by numbers. Modifiers "0.5X0.2"
// are stored as "$1=0.5" and "$2=0.2". Lines are worked through in file order because an
// assignment must come before the lines that use its variable; assignments themselves are left out
// of the result.
QStringList TApertureDef::evaluateMacro(const QStringList& lines) const {
  Tcalculate calc;
  QStringList memory;
  for (qsizetype i = 0; i < Modifiers.size(); ++i)
    memory << QLatin1Char('$') + QString::number(i + 1) + QLatin1Char('=') + Modifiers.at(i);
  calc.setMemory(memory);
  auto arithmetic = [](QString text) {
    return text.replace(QLatin1Char('X'), QLatin1Char('*'))
        .replace(QLatin1Char('x'), QLatin1Char('*'));
  };
  QStringList result;
  for (const QString& line : lines) {
    if (line.contains(QLatin1Char('='))) {
      calc.GetCustom(arithmetic(line), kMacroNumber);  // assigns the variable
      continue;
    }
    QStringList fields = line.split(QLatin1Char(','));
    for (QString& field : fields) {
      field = arithmetic(field);
      // The search for operators starts at the second character, so a leading sign does not make
      // an expression: "-$1" is substituted as text, "$1/2" is calculated.
      bool plain = true;
      for (qsizetype i = 1; i < field.size() && plain; ++i)
        plain = !QStringLiteral("+-*/=").contains(field.at(i));
      if (!plain) {
        field = calc.GetCustom(field, kMacroNumber);
      } else if (field.contains(QLatin1Char('$'))) {
        const bool signed_ =
            field.startsWith(QLatin1Char('+')) || field.startsWith(QLatin1Char('-'));
        const QString sign = signed_ ? field.left(1) : QString();
        // The "=" in the prefix keeps $1 from matching $10. A variable with no stored value leaves
        // the field empty apart from its sign.
        const QString prefix = field.mid(signed_ ? 1 : 0) + QLatin1Char('=');
        QString value;
        for (const QString& stored : calc.memory())
          if (stored.startsWith(prefix)) {
            value = stored.mid(prefix.size());
            break;
          }
        field = sign + value;
      }
    }
    result << fields.join(QLatin1Char(','));
  }
  return result;
}

std::unique_ptr<TQelShape> TApertureDef::macroShape() {
  QStringList lines;
  // Statements starting with 0 are comments. They go before evaluation, where a "=" or "$" in
  // their text would be taken for macro code.
  for (QString line : Macro.split(QLatin1Char('*'), Qt::SkipEmptyParts)) {
    line.remove(QLatin1Char(' '));
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('0'))) lines << line;
  }
  if (lines.isEmpty())
    throw EParserShapeException(QStringLiteral("Aperture macro contains no valid primitives: ") +
                                QStringLiteral("\r\n") + Template + QLatin1Char('*') + Macro);
  if (!Modifiers.isEmpty()) Template += QString::number(Code);  // each instance is its own macro
  // Evaluated without modifiers too: a macro may do arithmetic on constants alone.
  lines = evaluateMacro(lines);

  auto composite = std::make_unique<TQelShUserShape>();
  std::unique_ptr<TQelShape> single;  // the one primitive of a one-line macro, at the origin
  // Carries over from one primitive to the next, as toggling needs the previous state: the
  // exposures 1, 2, 2 give on, off, on.
  bool exposure = true;
  for (QString line : lines) {
    // A circle whose last field came out empty, for instance from an unset variable, gets 0 there
    // so that the number checks below pass.
    if (line.startsWith(QLatin1String("1,")) && line.endsWith(QLatin1Char(',')))
      line += QLatin1Char('0');
    const QStringList f = line.split(QLatin1Char(','));
    const qsizetype count = f.size();
    const QString invalid = QStringLiteral("Invalid aperture primitive definition: ") +
                            QStringLiteral("\r\n") + Template + QStringLiteral(": ") + line;
    int32_t code = 0;
    if (!TryStrToInt(f.at(0), code)) throw EParserShapeException(invalid);
    auto integer = [&](qsizetype index) {
      int32_t v = 0;
      if (index >= count || !TryStrToInt(f.at(index), v)) throw EParserShapeException(invalid);
      return v;
    };
    // A circle may leave its rotation out, and then its fifth field is the Y of the centre.
    // Otherwise the last field is taken as a rotation and kept out of the length conversion.
    const bool plainCircle = code == 1 && count == 5;
    const qsizetype last = plainCircle ? count : count - 1;
    int32_t P[9] = {};
    // P has the same indexes as f and holds nanometres. An outline's vertex count is skipped: 5000
    // read as millimetres would be 5 m, beyond the 2.147 m that int32_t can hold. Counts are read
    // through integer() instead.
    for (qsizetype i = 1; i <= 8 && i < last; ++i)
      if (!(code == 4 && i == 2)) P[i] = Coord.GetQelVal(f.at(i));
    if (code == 1 || code == 2 || code == 4 || code == 5 || code == 20 || code == 21 ||
        code == 22) {
      // Off is 0 and toggle 2; any other number, such as 0.1 from a macro's arithmetic, is on.
      // The file reads as an integer field; a worked-out value would refuse a file that other
      // readers draw.
      const std::optional<double> e = count < 2 ? std::nullopt : MacroExposureValue(f.at(1));
      if (!e) throw EParserShapeException(invalid);
      exposure = *e == 0 ? false : *e == 2 ? !exposure : true;
    }
    double rotationValue = 0;
    if (!plainCircle && !TryStrToFloat(f.last(), rotationValue))
      throw EParserShapeException(invalid);
    const float rotation = float(rotationValue);

    std::unique_ptr<TQelShape> shape;
    TQelPoint offset;
    // Moire and thermal have no exposure field and set this copy to true. The running exposure
    // stays as it was for a later toggle.
    bool exposed = exposure;
    switch (code) {
      case 0:
      case 3:
        continue;
      case 1:
        if (count != 5 && count != 6) throw EParserShapeException(invalid);
        // Turning a circle about the macro origin moves its centre and leaves the shape alone.
        offset = rotated({P[3], P[4]}, rotation);
        shape = std::make_unique<TQelShBasic>(P[2], ShRound, 0);
        break;
      case 2:
      case 20: {
        if (count != 8) throw EParserShapeException(invalid);
        const TQelPoint start = rotated({P[3], P[4]}, rotation);
        const TQelPoint end = rotated({P[5], P[6]}, rotation);
        // Both ends are already turned, so the angle between them includes the rotation, which
        // must not be added again.
        int32_t length = roundToNm(distance(start, end));
        int32_t width = P[2];
        double angle = directionDeg(start, end);
        if (nearAngle(angle, 0) || nearAngle(angle, 180) || nearAngle(angle, -180)) {
          angle = 0;
        } else if (nearAngle(angle, 90) || nearAngle(angle, -90) || nearAngle(angle, 270) ||
                   nearAngle(angle, -270)) {
          // A vertical line becomes an upright rectangle without rotation: width 0.2 and length 1
          // turn into 0.2 wide and 1 high.
          angle = 0;
          std::swap(length, width);
        }
        // The rectangle is placed by its centre, the middle of the line. The sum is formed in
        // double because two int32_t coordinates could overflow.
        offset = {roundToNm((double(start.X) + end.X) / 2),
                  roundToNm((double(start.Y) + end.Y) / 2)};
        shape = std::make_unique<TQelShRect>(length, width, ShRect, float(angle));
        break;
      }
      case 4: {
        const int32_t n = integer(2);
        if (n < 3)
          throw EParserShapeException(
              QStringLiteral("Outline macro primitive has less than 3 vertices in macro: ") +
              Template);
        if (n > 5000)
          throw EParserShapeException(
              QStringLiteral("Outline macro primitive has more than 5000 vertices in macro: ") +
              Template);
        const std::optional<MacroOutlineForm> form = MacroOutlineFormOf(f);
        if (!form) throw EParserShapeException(invalid);
        // When the outline gives no rotation, the last field parsed above is not an angle and must
        // not turn the points.
        const float turn = form->rotationGiven ? rotation : 0.0f;
        auto outline = std::make_unique<TQelShPolygonShape>(
            rotated({Coord.GetQelVal(f.at(3)), Coord.GetQelVal(f.at(4))}, turn));
        // The start point is in fields 3 and 4 and the n further points follow from field 5, so n
        // = 4 ends at field 12.
        for (qsizetype i = 1; i <= n; ++i)
          outline->AddSegmentToOuter(
              rotated({Coord.GetQelVal(f.at(2 * i + 3)), Coord.GetQelVal(f.at(2 * i + 4))}, turn));
        shape = rectangleOfOutline(*outline, offset);
        if (!shape) shape = std::move(outline);
        break;
      }
      case 5: {
        if (count != 7) throw EParserShapeException(invalid);
        const int32_t n = integer(2);
        if (n < 3 || n > 12) throw EParserShapeException(invalid);
        const TQelPoint centre = rotated({P[3], P[4]}, rotation);
        const double radius = P[5] / 2.0;
        // Vertex 0 lies in the direction of the rotation, the others at steps of 360 / n. The
        // vertices already contain the centre, so offset stays 0.
        auto vertex = [&](int k) {
          const double a = (k * 360.0 / n + rotation) * M_PI / 180.0;
          return TQelPoint(roundToNm(centre.X + radius * std::cos(a)),
                           roundToNm(centre.Y + radius * std::sin(a)));
        };
        auto polygon = std::make_unique<TQelShPolygonShape>(vertex(0));
        // Runs to n inclusive: the last step returns to vertex 0 and closes the outline.
        for (int k = 1; k <= n; ++k) polygon->AddSegmentToOuter(vertex(k));
        shape = std::move(polygon);
        break;
      }
      case 6: {
        if (count != 10) throw EParserShapeException(invalid);
        const int32_t rings = integer(6);
        if (rings < 1) throw EParserShapeException(invalid);
        offset = rotated({P[1], P[2]}, rotation);
        shape = std::make_unique<TQelShMoire>(P[3], P[4], P[5], rings, P[7], P[8], rotation);
        exposed = true;
        break;
      }
      case 7:
        if (count != 7) throw EParserShapeException(invalid);
        offset = rotated({P[1], P[2]}, rotation);
        shape = std::make_unique<TQelShThermal>(P[3], P[4], P[5], 4, ShRound, rotation);
        exposed = true;
        break;
      case 21:
      case 22: {
        if (count != 7) throw EParserShapeException(invalid);
        // Code 21 gives the centre, code 22 the lower left corner. A 4 by 2 rectangle with its
        // corner at (1, 1) has its centre at (3, 2). Turning that centre about the origin and the
        // rectangle by the same angle turns the whole about the macro origin.
        const TQelPoint centre = code == 21 ? TQelPoint(P[4], P[5])
                                            : TQelPoint(checkedAdd(P[4], P[2] / 2),
                                                        checkedAdd(P[5], P[3] / 2));
        offset = rotated(centre, rotation);
        shape = squareOrRect(P[2], P[3], rotation);
        break;
      }
      default:
        throw EParserShapeException(invalid);
    }
    // A lone clear primitive stays in the composite: taken out, it would print dark.
    if (lines.size() == 1 && offset.X == 0 && offset.Y == 0 && exposed) {
      // Returned without a composite, a lone primitive has nowhere to keep an offset, hence the
      // test for 0. Assignments are already gone from lines, so a macro with variables and one
      // primitive qualifies too.
      single = std::move(shape);
      break;
    }
    // Primitives are added in file order, so a clear one follows the dark ones it is meant to cut.
    composite->AddShape(std::move(shape), offset.X, offset.Y, exposed);
  }
  if (single) return single;
  return composite;
}
