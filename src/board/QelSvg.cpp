/*
 * Turns board geometry in nanometres into SVG text appended to a byte buffer. WriteShapeToSvg
 * picks an element by the aperture's style and writes it through SvgElement, or hands a polygon
 * shape to svgPathLines, which formats the whole outline apart before appending it. Integer
 * coordinates go straight to appendScaledDecimal, while lengths pass through appendSvgLength and
 * its single-precision step. An SvgElement writes into the buffer from its constructor on, so a
 * chain of attributes has to finish with end(). Points are moved with checked arithmetic, so that
 * an overflow stops the drawing instead of wrapping.
 */
#include "board/QelSvg.h"

#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

void appendSvgLength(QByteArray& AOut, double nanometres) {
  // A float holds 24 significant bits, so whole nanometres above 16,777,216 (about 16.8 mm) may
  // shift here: 16,777,217 becomes 16,777,216.
  const double value = double(float(nanometres));
  // Whole nanometres (every length a board has) are formatted as integers, exactly as the
  // pattern rounds them; anything else takes the pattern itself.
  if (std::fabs(value) < 1e15 && value == std::trunc(value))
    appendScaledDecimal(AOut, int64_t(value), 6, 1, 3);
  else
    AOut += FormatFloat(QStringLiteral("0.0##"), value / 1000000.0).toLatin1();
}

QString svgLength(double nanometres) {
  QByteArray text;
  appendSvgLength(text, nanometres);
  return QString::fromLatin1(text);
}

// Copies in runs: plain marks the first byte not yet written, and a special character first
// flushes the run before it, then adds its entity. For a<b the loop writes "a" and the entity and
// sets plain to 2; the append after the loop adds "b".
void appendSvgEscaped(QByteArray& AOut, QByteArrayView text) {
  // UTF-8 continuation bytes are never ASCII, so escaping byte by byte is safe.
  qsizetype plain = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '&': entity = "&amp;"; break;
      case '"': entity = "&quot;"; break;
      // This continues the for loop, not the switch, so an ordinary byte skips the flush and
      // merely lengthens the run.
      default: continue;
    }
    AOut.append(text.data() + plain, i - plain);
    AOut.append(entity);
    plain = i + 1;
  }
  AOut.append(text.data() + plain, text.size() - plain);
}

// ---------------------------------------------------------------------------------------------
// SvgElement

SvgElement::SvgElement(const char* name) : SvgElement(fOwn, name) {}

// fStart is a position and not a pointer, so it stays right when the buffer reallocates. In the
// standalone form AOut is fOwn itself, which the class declares before fStart; it is therefore
// constructed by the time its size is read here.
SvgElement::SvgElement(QByteArray& AOut, const char* name) : fOut(AOut), fStart(AOut.size()) {
  fOut += '<';
  fOut += name;
}

// Also runs while an exception unwinds. Truncating drops everything from fStart on, so nothing
// else may be appended to the same buffer while an element is open. A standalone element is
// exempt, as its buffer goes with it.
SvgElement::~SvgElement() {
  if (!fEnded && &fOut != &fOwn) fOut.truncate(fStart);
}

void SvgElement::startValue(const char* name) {
  fOut += ' ';
  fOut += name;
  fOut += "=\"";
}

SvgElement& SvgElement::attr(const char* name, QByteArrayView value) {
  startValue(name);
  appendSvgEscaped(fOut, value);
  fOut += '"';
  return *this;
}

SvgElement& SvgElement::attr(const char* name, QStringView value) {
  // The converted bytes are a temporary that lives until this full expression ends, long enough
  // for the view passed to the inner call.
  return attr(name, QByteArrayView(value.toUtf8()));
}

SvgElement& SvgElement::length(const char* name, double nanometres) {
  startValue(name);
  appendSvgLength(fOut, nanometres);
  fOut += '"';
  return *this;
}

// Takes the integer without the float step of length(), so a position keeps its exact nanometres
// up to the rounding to three decimals.
SvgElement& SvgElement::coordinate(const char* name, int32_t nanometres) {
  startValue(name);
  appendScaledDecimal(fOut, nanometres, 6, 1, 3);
  fOut += '"';
  return *this;
}

SvgElement& SvgElement::raw(QByteArrayView text) {
  fOut.append(text);
  return *this;
}

void SvgElement::end() {
  fOut += " />\n";
  fEnded = true;
}

// Adds the closing to a copy and leaves the buffer open. It is meant for an element without end(),
// which writes a closing of its own.
QString SvgElement::text() const {
  return QString::fromUtf8(fOut.mid(fStart) + " />");
}

void appendSvgPoint(QByteArray& AOut, TQelPoint p, char separator) {
  // Six places of scale with one to three decimals: 1,500,000 is written as 1.5 and 2,000,000 as
  // 2.0.
  appendScaledDecimal(AOut, p.X, 6, 1, 3);
  AOut += separator;
  appendScaledDecimal(AOut, p.Y, 6, 1, 3);
}

// ---------------------------------------------------------------------------------------------
// Outlines

namespace {

TQelPoint moved(TQelPoint p, int32_t dx, int32_t dy) {
  return {checkedAdd(p.X, dx), checkedAdd(p.Y, dy)};
}

// "X,Y X,Y ..." for the points attribute of a polygon.
QByteArray pointsText(std::initializer_list<TQelPoint> points) {
  QByteArray text;
  for (TQelPoint p : points) {
    if (!text.isEmpty()) text += ' ';
    appendSvgPoint(text, p, ',');
  }
  return text;
}

}  // namespace

void svgPathLines(QByteArray& AOut,
                  QByteArrayView AHead,
                  TQelPoint AStart,
                  const TQelListPolyStep& ASteps,
                  TQelPoint AOffset) {
  // Built apart and appended whole: a coordinate out of range leaves no half-written path, and a
  // contour of many steps costs one append to the picture, not several per step.
  std::string path(AHead.data(), size_t(AHead.size()));
  // An estimate that saves reallocations. A line step takes about 27 bytes (break, nine blanks, "L
  // " and two coordinates like 123.456); an arc takes more, and the string then simply grows.
  path.reserve(size_t(AHead.size() + 24 + ASteps.Count() * 32));
  const auto point = [&path](TQelPoint p) {
    appendScaledDecimal(path, p.X, 6, 1, 3);
    path += ' ';
    appendScaledDecimal(path, p.Y, 6, 1, 3);
  };
  path += "\n      d=\"M ";
  point(moved(AStart, AOffset.X, AOffset.Y));
  for (qsizetype i = 0; i < ASteps.Count(); ++i) {
    const TQelPolyStepItem& step = *ASteps.GetItem(i);
    path += "\n         ";
    if (step.IsArc()) {
      // Formatted once and written twice, since the arc command takes an x and a y radius.
      QByteArray r;
      appendSvgLength(r, step.Radius());
      // The drawing turns Y upwards, so the sweep flag 1 runs counter-clockwise on the board.
      path += "A ";
      path.append(r.constData(), size_t(r.size()));
      path += ' ';
      path.append(r.constData(), size_t(r.size()));
      path += step.PolyStepType() == psCCWArc ? " 0 0 1 " : " 0 0 0 ";
    } else {
      path += "L ";
    }
    point(moved(step.EndLocation, AOffset.X, AOffset.Y));
  }
  path += "\n\" />\n";
  AOut.append(path.data(), qsizetype(path.size()));
}

// ---------------------------------------------------------------------------------------------
// Apertures

void WriteShapeToSvg(QByteArray& AOut, const TQelShape& AShape, TQelPoint APoint) {
  // Null is a normal case: such a shape takes its size from its bounding box and gets no rotation.
  const auto* primitive = dynamic_cast<const TQelShPrimitive*>(&AShape);

  // Smaller turns are not worth an attribute; the group's flipped Y turns rotate()
  // counter-clockwise.
  QByteArray rotation;
  if (primitive && std::fabs(primitive->Rotation()) > 1.0f) {
    // The flash point is given as the centre, because rotate() with an angle alone would turn the
    // shape about the origin and move it away.
    rotation = " transform=\"rotate(" +
               FormatFloat(QStringLiteral("0.0##"), primitive->Rotation()).toLatin1() + ", ";
    appendScaledDecimal(rotation, APoint.X, 6, 1, 3);
    rotation += ", ";
    appendScaledDecimal(rotation, APoint.Y, 6, 1, 3);
    rotation += ")\"";
  }

  int32_t w = 0;
  int32_t h = 0;
  if (primitive) {
    w = primitive->Width();
    const auto* rect = dynamic_cast<const TQelShRect*>(primitive);
    h = rect ? rect->Height() : w;
  } else {
    w = AShape.BoundBox.GetWidth();
    h = AShape.BoundBox.GetHeight();
  }
  // Integer halves drop an odd nanometre: w = 5 gives hw = 2. Rectangles still receive the full w
  // and h; only their corner rests on the halves.
  const int32_t hw = w / 2;
  const int32_t hh = h / 2;

  // Square corners are written "0", rounded ones as lengths.
  const auto rectElement = [&](bool rounded, double corner) {
    // SVG places a rect by its smallest x and y, which is the south-west corner in board
    // coordinates.
    const TQelPoint sw = moved(APoint, checkedNeg(hw), checkedNeg(hh));
    SvgElement rect(AOut, "rect");
    rect.coordinate("x", sw.X).coordinate("y", sw.Y);
    if (rounded)
      rect.length("rx", corner).length("ry", corner);
    else
      rect.attr("rx", "0").attr("ry", "0");
    rect.length("width", w).length("height", h).raw(rotation).attr("stroke-width", "0").end();
  };
  const auto polygonElement = [&](const QByteArray& points) {
    SvgElement(AOut, "polygon")
        .attr("points", points)
        .raw(rotation)
        .attr("stroke-width", "0")
        .end();
  };
  const auto circleElement = [&]() {
    SvgElement(AOut, "circle")
        .coordinate("cx", APoint.X)
        .coordinate("cy", APoint.Y)
        .length("r", hw)
        .attr("stroke-width", "0")
        .end();
  };

  switch (AShape.ShapeStyle()) {
    case ShsChamfer:
    case ShsRoundedRect: {
      // Both styles become a rect with curved corners of radius Cut(). If the object is not of the
      // rounded class, the radius is 0.
      const auto* rounded = dynamic_cast<const TQelShRounded*>(&AShape);
      rectElement(true, rounded ? rounded->Cut() : 0);
      return;
    }
    case ShsDiamond:
      polygonElement(pointsText({moved(APoint, 0, checkedNeg(hh)), moved(APoint, checkedNeg(hw), 0),
                                 moved(APoint, 0, hh), moved(APoint, hw, 0)}));
      return;
    case ShsEllipse:
      SvgElement(AOut, "ellipse")
          .coordinate("cx", APoint.X)
          .coordinate("cy", APoint.Y)
          .length("rx", hw)
          .length("ry", hh)
          .raw(rotation)
          .attr("stroke-width", "0")
          .end();
      return;
    case ShsOval:
    case ShsOval90:
      // Half the shorter side as radius makes the short ends full semicircles: 2 mm by 1 mm gets
      // 0.5 mm.
      rectElement(true, std::min(hw, hh));
      return;
    case ShsRect:
    case ShsSquare:
      rectElement(false, 0);
      return;
    case ShsTriangle:
      polygonElement(pointsText({moved(APoint, checkedNeg(hw), checkedNeg(hh)),
                                 moved(APoint, 0, hh), moved(APoint, hw, checkedNeg(hh))}));
      return;
    case ShsDonut:
      if (const auto* donut = dynamic_cast<const TQelShDonut*>(&AShape)) {
        // The stroke is centred on the circle: half the ring's width either side of its middle,
        // so the ring covers exactly Inner / 2 to Width / 2.
        const int32_t t = checkedSub(donut->Width(), donut->Inner()) / 2;
        // With Width 1000 and Inner 600, t is 200 and rr is 400, so the stroke covers radii 300 to
        // 500.
        const int32_t rr = checkedSub(donut->Width(), t) / 2;
        SvgElement(AOut, "circle")
            .coordinate("cx", APoint.X)
            .coordinate("cy", APoint.Y)
            .length("r", rr)
            .attr("fill", "none")
            .length("stroke-width", t)
            .end();
        return;
      }
      break;
    case ShsPolygonShape:
      if (const auto* polygon = dynamic_cast<const TQelShPolygonShape*>(&AShape)) {
        const TQelPolygon& outer = polygon->Polygon().Outer();
        svgPathLines(AOut, "<path stroke-width=\"0\"", outer.Start,
                     outer.Segments(), APoint);
        return;
      }
      break;
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // style added later.
    case ShsShape:
    case ShsRound:
    case ShsHexagon:
    case ShsMoire:
    case ShsOctagon:
    case ShsPnp:
    case ShsVirtual:
    case ShsBrush:
    case ShsButterfly:
    case ShsThermal:
    case ShsDrillTool:
    case ShsUserShape:
    case ShsFont:
    case ShsTab:
    case ShsBowTie:
    case ShsHomePlate:
    case ShsSplitArray:
    case ShsSplitCross:
      break;
  }
  // Reached by the styles without an element of their own and by a donut or polygon style whose
  // cast failed. The circle is as wide as the shape; rotation is left out because a turn about its
  // centre changes nothing.
  circleElement();
}
