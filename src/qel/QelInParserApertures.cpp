/*
 * Turns the text of one aperture or drill tool definition into a shape. The constructor splits the
 * text into code, template and modifiers and throws if the frame is malformed; GetShape then
 * converts the modifiers to lengths and passes them to the builder for the template's style. The
 * builders check the modifier count before indexing, and those with a hole combine two shapes into
 * a composite. GetShape writes Style, which the rectangle builder reads to tell ovals from
 * rectangles, so the builders depend on being called through it.
 */
#include "qel/QelInParserApertures.h"

#include "platform/NumberFormat.h"
#include "qel/QelBasePolygon.h"
#include "qel/QelInParser.h"
#include "qel/QelShapes.h"

#include <cmath>
#include <vector>

namespace {

// A hole in an aperture: square when both sides agree, else a rectangle; one size is a circle.
std::unique_ptr<TQelShape> holeShape(const std::vector<int32_t>& m, size_t first) {
  // The hole sizes start at index first and run to the end of m. Callers guarantee at least one; a
  // second is read only when the size check has shown it is there.
  if (m.size() == first + 1) return std::make_unique<TQelShBasic>(m[first], ShRound, 0);
  if (m[first] == m[first + 1]) return std::make_unique<TQelShBasic>(m[first], ShSquare, 0);
  return std::make_unique<TQelShRect>(m[first], m[first + 1], ShRect, 0);
}

// The outer shape must go in before the hole, since a clear primitive can only take away from what
// was drawn before it.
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
  // The flag is set on this object's own copy of the format, so the caller's format stays as it
  // was.
  Coord.IsApt = true;
  if (text.startsWith(QLatin1String("ADD"))) {
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString head = comma < 0 ? text : text.left(comma);
    // "ADD10C,0.5X0.25" gives code 10, template "C" and the modifiers "0.5" and "0.25". Without a
    // comma the modifier list stays empty.
    if (comma >= 0) Modifiers = text.mid(comma + 1).split(QLatin1Char('X'));
    const QString rest = head.mid(3);
    // Only ASCII digits belong to the code; isDigit alone would also accept digits of other
    // scripts.
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i).isDigit() && rest.at(i).unicode() < 128) ++i;
    Template = rest.mid(i);
    int32_t code = 0;
    int32_t dummy = 0;
    const bool codeOk = i > 0 && TryStrToInt(rest.left(i), code);
    // The template must not be empty or a bare number, and codes below 10 are refused.
    if (Template.isEmpty() ||
        (TryStrToInt(Template, dummy) && !Template.contains(QLatin1Char('X'))) || !codeOk ||
        code < 10)
      throw EParserImageException(QStringLiteral("Invalid aperture definition: ") + text);
    Code = code;
    return;
  }
  if (!text.startsWith(QLatin1Char('T')))
    throw EParserImageException(QStringLiteral("Unrecognized command: ") + text);
  const qsizetype c = text.indexOf(QLatin1Char('C'));
  const QString invalid = QStringLiteral("Invalid tool definition: ") + text;
  if (c < 0) throw EParserImageException(invalid);
  // Everything after the first C is one modifier, so "T01C0.8" becomes tool 1 with template "C"
  // and the size "0.8". With nothing between T and C the number fails to parse and the definition
  // is refused.
  Modifiers = QStringList{text.mid(c + 1)};
  Template = QStringLiteral("C");
  int32_t code = 0;
  if (!TryStrToInt(text.mid(1, c - 1), code) || code < 1 || code > 999)
    throw EParserImageException(invalid);
  Code = code;
}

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
  if (Style == asMacro) return nullptr;

  std::vector<int32_t> m;
  m.reserve(Modifiers.size());
  // Every modifier is converted as a length, even a polygon's vertex count and rotation. Those two
  // entries of m only hold their places; polygonShape reads their values from the text.
  for (const QString& modifier : Modifiers) m.push_back(Coord.GetQelVal(modifier));
  const size_t keep = Style == asCircle ? 1 : 2;
  // Trailing zeros are dropped from m and Modifiers together, because polygonShape uses the same
  // indexes in both.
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
  // The tag carries the code from the definition, which ties the shape to its aperture or tool
  // number.
  shape->SetTag(Code);
  return shape;
}

std::unique_ptr<TQelShape> TApertureDef::circleShape(const std::vector<int32_t>& m) {
  if (m.empty() || m.size() > 3)
    throw EParserShapeException(QStringLiteral("Invalid modifier count for Circle aperture"));
  const int32_t d = m[0];
  // A mechanical layer takes just the diameter; further modifiers are accepted but not used.
  if (IsMech) return std::make_unique<TQelShDrillTool>(d, true);
  if (m.size() == 1) return std::make_unique<TQelShBasic>(d, ShRound, 0);
  if (m.size() == 2) return std::make_unique<TQelShDonut>(d, m[1], ShRound, 0);
  return withHole(std::make_unique<TQelShBasic>(d, ShRound, 0), holeShape(m, 1));
}

std::unique_ptr<TQelShape> TApertureDef::rectangleShape(const std::vector<int32_t>& m) {
  if (m.size() < 2 || m.size() > 4)
    throw EParserShapeException(QStringLiteral("Invalid modifier count for Rectangle aperture"));
  const int32_t w = m[0];
  const int32_t h = m[1];
  const bool oval = Style == asOval;
  if (IsMech && !oval && w == h) return std::make_unique<TQelShDrillTool>(w, false);
  // A square with a centred square hole fits in a single donut, so it needs no composite.
  if (!oval && w == h && m.size() == 4 && m[2] == m[3])
    return std::make_unique<TQelShDonut>(w, m[2], ShSquare, 0);
  std::unique_ptr<TQelShape> outer;
  if (w == h)
    outer = std::make_unique<TQelShBasic>(w, oval ? ShRound : ShSquare, 0);
  else if (oval && w < h)
    outer = std::make_unique<TQelShRect>(h, w, ShOval, 90);
  else
    outer = std::make_unique<TQelShRect>(w, h, oval ? ShOval : ShRect, 0);
  if (m.size() == 2) return outer;
  return withHole(std::move(outer), holeShape(m, 2));
}

std::unique_ptr<TQelShape> TApertureDef::polygonShape(const std::vector<int32_t>& m) {
  if (m.size() < 2 || m.size() > 5)
    throw EParserShapeException(QStringLiteral("Invalid modifier count for Polygon aperture"));
  const int32_t d = m[0];
  int32_t n = 0;
  // The count comes from the text, since m[1] holds it converted as a length.
  if (!TryStrToInt(Modifiers.at(1), n) || n < 3 || n > 12)
    throw EParserShapeException(QStringLiteral("Invalid vertex count for Polygon aperture"));
  double rotation = 0;
  if (m.size() > 2 && !TryStrToFloat(Modifiers.at(2), rotation))
    throw EParserShapeException(QStringLiteral("Invalid rotation for Polygon aperture"));
  std::unique_ptr<TQelShape> outer;
  if (n == 4)
    outer = std::make_unique<TQelShBasic>(roundToNm(d / std::sqrt(2.0)), ShSquare,
                                          float(rotation + 45));
  else if (n == 6)
    outer = std::make_unique<TQelShBasic>(d, ShHexagon, float(rotation + 30));
  else if (n == 8)
    outer = std::make_unique<TQelShBasic>(d, ShOctagon, float(rotation));
  else
    outer = TQelShPolygonShape::CreateOuterRegularPolygon(d / 2.0, n, rotation);
  // Modifiers 0 to 2 are diameter, vertex count and rotation; a hole can only start at index 3.
  if (m.size() <= 3) return outer;
  return withHole(std::move(outer), holeShape(m, 3));
}
