/*
 * Writes aperture shapes, polygon outlines and swept rectangles as SVG text, appending lines to a
 * caller's list. Coordinates stay in integer nanometres until they are printed. WriteShapeToSvg
 * chooses the element by shape style and falls back to a circle; composites go through
 * WriteUserShapeToSvg, which calls it for each primitive and cuts the clear ones out with masks.
 * The elements are meant for a group whose Y axis is flipped, so positive rotations and sweep flag
 * 1 run counter-clockwise on the board.
 */
#include "qel/QelSvg.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "qel/QelBasePolygon.h"
#include "qel/QelShapes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

// Prints millimetres with one to three decimals: 1000000 gives "1.0", 250000 gives "0.25" and
// 1234567 gives "1.235".
QString svgLength(double nanometres) {
  return FormatFloat(QStringLiteral("0.0##"), double(float(nanometres)) / 1000000.0);
}

// ---------------------------------------------------------------------------------------------
// SvgElement

SvgElement::SvgElement(const QString& name) : fText(QLatin1Char('<') + name) {}

// The value is escaped, the name is not, so names must be plain literals. Returning the element
// lets calls be chained in the order the attributes are to appear.
SvgElement& SvgElement::attr(const QString& name, const QString& value) {
  fText +=
      QLatin1Char(' ') + name + QStringLiteral("=\"") + value.toHtmlEscaped() + QLatin1Char('"');
  return *this;
}

// Adds text unescaped and without a space in front. It suits rotationText, which brings its own
// leading space, and an empty text leaves the element unchanged.
SvgElement& SvgElement::raw(const QString& text) {
  fText += text;
  return *this;
}

// Closes a copy of the text, so the element itself stays open and may be extended afterwards.
QString SvgElement::text() const {
  return fText + QStringLiteral(" />");
}

// ---------------------------------------------------------------------------------------------
// Outlines

namespace {

// The sums are checked because a shape near the edge of the 32-bit range could otherwise wrap
// round to the far side of the drawing.
TQelPoint moved(TQelPoint p, int32_t dx, int32_t dy) {
  return {checkedAdd(p.X, dx), checkedAdd(p.Y, dy)};
}

// Polygon points are joined with a comma here, path coordinates with a space.
QString pointText(TQelPoint p, QChar separator) {
  return p.AsTextX() + separator + p.AsTextY();
}

// "X,Y X,Y ..." for the points attribute of a polygon.
QString pointsText(std::initializer_list<TQelPoint> points) {
  QStringList texts;
  for (TQelPoint p : points) texts.append(pointText(p, QLatin1Char(',')));
  return texts.join(QLatin1Char(' '));
}

}  // namespace

// AHead is an opening tag without its closing bracket, such as a path with its stroke width; the d
// attribute and the end of the tag are added here. AOffset moves the start and each end point,
// while radii need no offset.
void svgPathLines(QStringList& AStrings,
                  const QString& AHead,
                  TQelPoint AStart,
                  const TQelListPolyStep& ASteps,
                  TQelPoint AOffset) {
  // Built apart and appended whole: a coordinate out of range leaves no half-written path.
  QStringList lines;
  lines.append(AHead);
  lines.append(QStringLiteral("      d=\"M ") +
               pointText(moved(AStart, AOffset.X, AOffset.Y), QLatin1Char(' ')));
  for (qsizetype i = 0; i < ASteps.Count(); ++i) {
    const TQelPolyStepItem& step = *ASteps.GetItem(i);
    QString command = QStringLiteral("L ");
    // An SVG arc lists two radii, the axis rotation, the large-arc flag and the sweep flag before
    // its end point. The large-arc flag is 0 in both directions, so only the sweep depends on the
    // step type.
    if (step.IsArc()) {
      const QString r = svgLength(step.Radius());
      // The drawing turns Y upwards, so the sweep flag 1 runs counter-clockwise on the board.
      command =
          QStringLiteral("A ") + r + QLatin1Char(' ') + r +
          (step.PolyStepType() == psCCWArc ? QStringLiteral(" 0 0 1 ") : QStringLiteral(" 0 0 0 "));
    }
    lines.append(QStringLiteral("         ") + command +
                 pointText(moved(step.EndLocation, AOffset.X, AOffset.Y), QLatin1Char(' ')));
  }
  lines.append(QStringLiteral("\" />"));
  AStrings.append(lines);
}

// ---------------------------------------------------------------------------------------------
// Apertures

namespace {

// Starts with a space because it is appended through raw(). The turn is about the shape's own
// centre; without the centre, SVG would turn the shape about the origin and move it away.
QString rotationText(float degrees, TQelPoint centre) {
  return QStringLiteral(" transform=\"rotate(") + FormatFloat(QStringLiteral("0.0##"), degrees) +
         QStringLiteral(", ") + centre.AsTextX() + QStringLiteral(", ") + centre.AsTextY() +
         QStringLiteral(")\"");
}

// The point (x, y) of the shape's own frame, turned by the shape's rotation and placed at centre.
TQelPoint placed(double x, double y, double degrees, TQelPoint centre) {
  // Turning (100, 0) by 90 degrees at centre (10, 20) gives (10, 120). Rounding comes last, on the
  // final sum, so that only one rounding error enters each coordinate.
  const double a = degrees * M_PI / 180.0;
  return {checkedNarrow<int32_t>(std::llround(centre.X + x * std::cos(a) - y * std::sin(a))),
          checkedNarrow<int32_t>(std::llround(centre.Y + x * std::sin(a) + y * std::cos(a)))};
}

// A round ring cut by two bars of the spoke width across its centre, along the axes: four pieces,
// each between two cuts, with straight sides parallel to the cut.
void writeThermal(QStringList& AStrings, const TQelShThermal& AShape, TQelPoint APoint) {
  const double R = AShape.Width() / 2.0;
  const double r = AShape.Inner() / 2.0;
  const double g = AShape.SpokeWidth() / 2.0;
  // Nothing is left to draw if the bars are as wide as the ring's outer diameter, or if the inner
  // circle is as large as the outer one. This also keeps the square root below from going
  // negative.
  if (g >= R || r >= R) return;
  // xo is where the outer circle meets the edge of a bar. A width of 78 and a spoke width of 30
  // give R = 39 and g = 15, so xo = sqrt(1521 - 225) = 36.
  const double xo = std::sqrt(R * R - g * g);
  const QString outer = svgLength(R);
  const QString inner = svgLength(r);
  QString d;
  // Each piece is worked out in the first quadrant and turned by a further 90 degrees, with the
  // shape's rotation included. The points are thus final, and the path needs no transform.
  for (int k = 0; k < 4; ++k) {
    const double a = AShape.Rotation() + 90.0 * k;
    const auto at = [&](double x, double y) {
      return pointText(placed(x, y, a, APoint), QLatin1Char(' '));
    };
    if (r > g) {
      // Continuing with an inner diameter of 50, r = 25 and xi = 20. The piece runs from (20, 15)
      // to (36, 15), along the outer arc to (15, 36), down to (15, 20) and back along the inner
      // arc, which therefore has the opposite sweep.
      const double xi = std::sqrt(r * r - g * g);
      d += QStringLiteral("M ") + at(xi, g) + QStringLiteral(" L ") + at(xo, g) +
           QStringLiteral(" A ") + outer + QLatin1Char(' ') + outer + QStringLiteral(" 0 0 1 ") +
           at(g, xo) + QStringLiteral(" L ") + at(g, xi) + QStringLiteral(" A ") + inner +
           QLatin1Char(' ') + inner + QStringLiteral(" 0 0 0 ") + at(xi, g) + QStringLiteral(" Z ");
    } else {
      // The inner circle lies wholly within the bars here, so it leaves no edge of its own and the
      // piece starts at the corner (g, g) where the two cuts meet.
      d += QStringLiteral("M ") + at(g, g) + QStringLiteral(" L ") + at(xo, g) +
           QStringLiteral(" A ") + outer + QLatin1Char(' ') + outer + QStringLiteral(" 0 0 1 ") +
           at(g, xo) + QStringLiteral(" Z ");
    }
  }
  AStrings.append(SvgElement(QStringLiteral("path"))
                      .attr(QStringLiteral("d"), d.trimmed())
                      .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                      .text());
}

// Rings from the outside in, each RingWidth wide and RingGap apart, at most RingCount of them (a
// ring that reaches the centre is a disc and the last one), and a cross of two bars over them.
void writeMoire(QStringList& AStrings, const TQelShMoire& AShape, TQelPoint APoint) {
  const double t = AShape.RingWidth();
  double outer = AShape.Width() / 2.0;
  // With width 100, ring width 10 and gap 5, the rings span radii 40 to 50, 25 to 35 and 10 to 20;
  // the outer radius is then 5 and a disc ends the series. A smaller RingCount stops it sooner.
  for (int ring = 0; ring < AShape.RingCount() && outer > 0; ++ring) {
    if (outer <= t) {
      AStrings.append(SvgElement(QStringLiteral("circle"))
                          .attr(QStringLiteral("cx"), APoint.AsTextX())
                          .attr(QStringLiteral("cy"), APoint.AsTextY())
                          .attr(QStringLiteral("r"), svgLength(outer))
                          .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                          .text());
      break;
    }
    // A stroke lies half on either side of its circle, so the radius is pulled in by half the ring
    // width to keep the outer edge at outer.
    AStrings.append(SvgElement(QStringLiteral("circle"))
                        .attr(QStringLiteral("cx"), APoint.AsTextX())
                        .attr(QStringLiteral("cy"), APoint.AsTextY())
                        .attr(QStringLiteral("r"), svgLength(outer - t / 2))
                        .attr(QStringLiteral("fill"), QStringLiteral("none"))
                        .attr(QStringLiteral("stroke-width"), svgLength(t))
                        .text());
    outer -= t + AShape.RingGap();
  }
  // Only the bars receive the rotation, since turning a ring about its centre changes nothing.
  const QString rotation =
      std::fabs(AShape.Rotation()) > 0.001f ? rotationText(AShape.Rotation(), APoint) : QString();
  const auto bar = [&](int32_t w, int32_t h) {
    const TQelPoint sw = moved(APoint, checkedNeg(w / 2), checkedNeg(h / 2));
    AStrings.append(SvgElement(QStringLiteral("rect"))
                        .attr(QStringLiteral("x"), sw.AsTextX())
                        .attr(QStringLiteral("y"), sw.AsTextY())
                        .attr(QStringLiteral("width"), svgLength(w))
                        .attr(QStringLiteral("height"), svgLength(h))
                        .raw(rotation)
                        .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                        .text());
  };
  // The cross is drawn only if it has both a width and a length; the second bar is the first with
  // its sides swapped.
  if (AShape.SpokeWidth() > 0 && AShape.SpokeLength() > 0) {
    bar(AShape.SpokeLength(), AShape.SpokeWidth());
    bar(AShape.SpokeWidth(), AShape.SpokeLength());
  }
}

}  // namespace

void WriteSweptRectangleToSvg(
    QStringList& AStrings, TQelPoint AFrom, TQelPoint AEnd, int32_t w, int32_t h, float rotationDeg) {
  // The convex hull of the rectangle's corners at both ends (monotone chain).
  std::vector<TQelPoint> corners;
  // Four corners at each end make eight points. If both ends coincide, the hull drops the
  // duplicates and the plain rectangle remains.
  for (TQelPoint end : {AFrom, AEnd})
    for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      corners.push_back(placed(sx * w / 2.0, sy * h / 2.0, rotationDeg, end));
  // The chain needs the points ordered by X and then by Y, so that the first and last corners are
  // certain to lie on the hull.
  std::sort(corners.begin(), corners.end(), [](TQelPoint a, TQelPoint b) {
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
  });
  // Positive if o, a, b turn left. The products are formed in double because differences of 32-bit
  // coordinates multiplied together do not fit in 32 bits.
  const auto cross = [](TQelPoint o, TQelPoint a, TQelPoint b) {
    return (double(a.X) - o.X) * (double(b.Y) - o.Y) - (double(a.Y) - o.Y) * (double(b.X) - o.X);
  };
  // Each of the two passes adds a corner at most once, so twice the number of corners is room
  // enough.
  std::vector<TQelPoint> hull(2 * corners.size());
  std::size_t k = 0;
  // First the lower side, from left to right. A point that makes no left turn is dropped,
  // including duplicates and points on a straight edge. A 20 by 10 rectangle swept from (0, 0) to
  // (100, 0) ends up with just four corners, from (-10, -5) to (110, 5).
  for (std::size_t i = 0; i < corners.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], corners[i]) <= 0) --k;
    hull[k++] = corners[i];
  }
  // Then the upper side, back from right to left. It starts at the last corner but one, as the
  // last is already stored, and the limit lower keeps this pass from removing points of the first.
  for (std::size_t i = corners.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], corners[i]) <= 0) --k;
    hull[k++] = corners[i];
  }
  hull.resize(k > 0 ? k - 1 : 0);  // the last point repeats the first
  QStringList points;
  for (TQelPoint p : hull) points << pointText(p, QLatin1Char(','));
  AStrings.append(SvgElement(QStringLiteral("polygon"))
                      .attr(QStringLiteral("points"), points.join(QLatin1Char(' ')))
                      .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                      .text());
}

// AMaskId must be unique within the whole SVG document, because the masks are found by id; two
// shapes with the same prefix could pick up each other's masks.
void WriteUserShapeToSvg(QStringList& AStrings,
                         const TQelShUserShape& AShape,
                         TQelPoint APoint,
                         const QString& AMaskId) {
  const TQelListShape& prims = AShape.Prims();
  // The mask's light rect covers the aperture with a margin of its own size, so rounding of the
  // primitives' extents never leaves a sliver unmasked.
  const TQelBox box = AShape.BoundBox;
  // The fixed 1000 nm keep a margin even if the bounding box is empty.
  const double margin = std::max(box.GetWidth(), box.GetHeight()) + 1000.0;
  const QString maskRect =
      SvgElement(QStringLiteral("rect"))
          .attr(QStringLiteral("x"), svgLength(double(APoint.X) + box.W - margin))
          .attr(QStringLiteral("y"), svgLength(double(APoint.Y) + box.S - margin))
          .attr(QStringLiteral("width"), svgLength(double(box.GetWidth()) + 2 * margin))
          .attr(QStringLiteral("height"), svgLength(double(box.GetHeight()) + 2 * margin))
          .attr(QStringLiteral("fill"), QStringLiteral("white"))
          .text();
  QStringList drawn;  // what the primitives so far show, each clear one wrapping it in its mask
  QStringList masks;
  // A primitive without a location is not drawn; the loop ends with the shorter of the two lists.
  for (qsizetype i = 0; i < prims.Count() && i < AShape.Locs().Count(); ++i) {
    const TQelPoint offset = AShape.Locs().GetPoint(i);
    const TQelPoint at{checkedAdd(APoint.X, offset.X), checkedAdd(APoint.Y, offset.Y)};
    // A primitive without an exposure entry counts as clear.
    const bool dark = std::size_t(i) < AShape.Exps().size() && AShape.Exps()[std::size_t(i)];
    if (dark) {
      WriteShapeToSvg(drawn, *prims.GetItem(i), at);
      continue;
    }
    if (drawn.isEmpty()) continue;  // nothing to take away from
    // The primitive's index keeps the masks of one shape apart, as in "id_1" and "id_3".
    const QString id = AMaskId + QLatin1Char('_') + QString::number(i);
    // White parts of an SVG mask let the drawing through and black parts hide it. The white rect
    // keeps everything, and the clear primitive in black removes its own area.
    masks << QStringLiteral("<mask id=\"") + id.toHtmlEscaped() + QStringLiteral("\">") << maskRect
          << QStringLiteral("<g fill=\"black\" stroke=\"black\">");
    WriteShapeToSvg(masks, *prims.GetItem(i), at);
    masks << QStringLiteral("</g>") << QStringLiteral("</mask>");
    // The group encloses all that has been drawn so far, including earlier masked groups.
    // Primitives that follow land outside it, so with dark, clear, dark the hole cuts the first
    // shape but not the third.
    drawn.prepend(QStringLiteral("<g mask=\"url(#") + id.toHtmlEscaped() + QStringLiteral(")\">"));
    drawn.append(QStringLiteral("</g>"));
  }
  AStrings.append(masks + drawn);
}

// Draws one shape centred at APoint. Styles that have an element of their own return from the
// switch; all others, composites included, reach the circle at the end, so a composite that should
// show its primitives has to go through WriteUserShapeToSvg.
void WriteShapeToSvg(QStringList& AStrings, const TQelShape& AShape, TQelPoint APoint) {
  const auto* primitive = dynamic_cast<const TQelShPrimitive*>(&AShape);
  const QString x = APoint.AsTextX();
  const QString y = APoint.AsTextY();

  // Smaller turns are not worth an attribute; the group's flipped Y turns rotate()
  // counter-clockwise.
  QString rotation;
  if (primitive && std::fabs(primitive->Rotation()) > 1.0f)
    rotation = rotationText(primitive->Rotation(), APoint);

  int32_t w = 0;
  int32_t h = 0;
  // Only a rectangle type has a height of its own; other primitives are as high as they are wide.
  // Shapes that are no primitives take their size from the bounding box and get no rotation.
  if (primitive) {
    w = primitive->Width();
    const auto* rect = dynamic_cast<const TQelShRect*>(primitive);
    h = rect ? rect->Height() : w;
  } else {
    w = AShape.BoundBox.GetWidth();
    h = AShape.BoundBox.GetHeight();
  }
  // Integer halves, so an odd size loses half a nanometre in the position while the printed width
  // stays whole.
  const int32_t hw = w / 2;
  const int32_t hh = h / 2;

  // Serves squares, rectangles, ovals and rounded shapes alike; they differ only in the corner
  // radius c. An SVG rect starts at its lowest X and Y, hence the step back from the centre by
  // half the size.
  const auto rectElement = [&](const QString& c) {
    const TQelPoint sw = moved(APoint, checkedNeg(hw), checkedNeg(hh));
    AStrings.append(SvgElement(QStringLiteral("rect"))
                        .attr(QStringLiteral("x"), sw.AsTextX())
                        .attr(QStringLiteral("y"), sw.AsTextY())
                        .attr(QStringLiteral("rx"), c)
                        .attr(QStringLiteral("ry"), c)
                        .attr(QStringLiteral("width"), svgLength(w))
                        .attr(QStringLiteral("height"), svgLength(h))
                        .raw(rotation)
                        .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                        .text());
  };
  const auto polygonElement = [&](const QString& points) {
    AStrings.append(SvgElement(QStringLiteral("polygon"))
                        .attr(QStringLiteral("points"), points)
                        .raw(rotation)
                        .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                        .text());
  };
  const auto circleElement = [&]() {
    AStrings.append(SvgElement(QStringLiteral("circle"))
                        .attr(QStringLiteral("cx"), x)
                        .attr(QStringLiteral("cy"), y)
                        .attr(QStringLiteral("r"), svgLength(hw))
                        .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                        .text());
  };

  switch (AShape.ShapeStyle()) {
    case ShsChamfer:
    case ShsRoundedRect: {
      const auto* rounded = dynamic_cast<const TQelShRounded*>(&AShape);
      // Chamfered corners are drawn as round ones with the cut as their radius.
      rectElement(svgLength(rounded ? rounded->Cut() : 0));
      return;
    }
    case ShsDiamond:
      polygonElement(pointsText({moved(APoint, 0, checkedNeg(hh)), moved(APoint, checkedNeg(hw), 0),
                                 moved(APoint, 0, hh), moved(APoint, hw, 0)}));
      return;
    case ShsEllipse:
      AStrings.append(SvgElement(QStringLiteral("ellipse"))
                          .attr(QStringLiteral("cx"), x)
                          .attr(QStringLiteral("cy"), y)
                          .attr(QStringLiteral("rx"), svgLength(hw))
                          .attr(QStringLiteral("ry"), svgLength(hh))
                          .raw(rotation)
                          .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                          .text());
      return;
    case ShsOval:
    case ShsOval90:
      // A corner radius of half the shorter side makes the ends full semicircles: 100 by 60 gets a
      // radius of 30.
      rectElement(svgLength(std::min(hw, hh)));
      return;
    case ShsRect:
    case ShsSquare:
      rectElement(QStringLiteral("0"));
      return;
    case ShsTriangle:
      // The base lies at the lower Y and the tip at the upper, which the flipped axis shows
      // pointing upwards.
      polygonElement(pointsText({moved(APoint, checkedNeg(hw), checkedNeg(hh)),
                                 moved(APoint, 0, hh), moved(APoint, hw, checkedNeg(hh))}));
      return;
    case ShsDonut:
      if (const auto* donut = dynamic_cast<const TQelShDonut*>(&AShape)) {
        // The stroke is centred on the circle: half the ring's width either side of its middle,
        // so the ring covers exactly Inner / 2 to Width / 2.
        const int32_t t = checkedSub(donut->Width(), donut->Inner()) / 2;
        // Width 100 and inner 60 give a stroke of 20 on a circle of radius 40, which covers radii
        // 30 to 50.
        const int32_t rr = checkedSub(donut->Width(), t) / 2;
        AStrings.append(SvgElement(QStringLiteral("circle"))
                            .attr(QStringLiteral("cx"), x)
                            .attr(QStringLiteral("cy"), y)
                            .attr(QStringLiteral("r"), svgLength(rr))
                            .attr(QStringLiteral("fill"), QStringLiteral("none"))
                            .attr(QStringLiteral("stroke-width"), svgLength(t))
                            .text());
        return;
      }
      break;
    case ShsPolygonShape:
      if (const auto* polygon = dynamic_cast<const TQelShPolygonShape*>(&AShape)) {
        const TQelPolygon& outer = polygon->Polygon().Outer();
        // The contour's points are relative to the shape's centre, so the flash point is passed as
        // the offset. The head is left open for svgPathLines to finish.
        svgPathLines(AStrings, QStringLiteral("<path stroke-width=\"0\""), outer.Start,
                     outer.Segments(), APoint);
        return;
      }
      break;
    case ShsThermal:
      // writeThermal can only cut a round ring with two crossing bars, which leaves four spokes.
      // Other thermals take the circle below.
      if (const auto* thermal = dynamic_cast<const TQelShThermal*>(&AShape);
          thermal && thermal->Style() == ShRound && thermal->SpokeCount() == 4) {
        writeThermal(AStrings, *thermal, APoint);
        return;
      }
      break;
    case ShsMoire:
      if (const auto* moire = dynamic_cast<const TQelShMoire*>(&AShape)) {
        writeMoire(AStrings, *moire, APoint);
        return;
      }
      break;
    case ShsHexagon:
    case ShsOctagon:
      if (primitive) {
        // Corner to corner across the width; a hexagon's first corner lies 30 degrees further on.
        const int sides = AShape.ShapeStyle() == ShsHexagon ? 6 : 8;
        // The primitive's rotation enters the corner angles here directly, at any size, without
        // the one-degree threshold used for the transform.
        const double first = primitive->Rotation() + (sides == 6 ? 30.0 : 0.0);
        QStringList corners;
        for (int k = 0; k < sides; ++k) {
          const double a = (first + k * 360.0 / sides) * M_PI / 180.0;
          // The half width is the radius of the corner circle. A hexagon of width 100 at rotation
          // 0 has its first corner at 30 degrees, (43, 25) from the centre. The turn passed to
          // placed is 0, so that call only adds the centre and rounds.
          corners << pointText(placed(hw * std::cos(a), hw * std::sin(a), 0, APoint),
                               QLatin1Char(','));
        }
        // The corners are turned already: no transform.
        AStrings.append(SvgElement(QStringLiteral("polygon"))
                            .attr(QStringLiteral("points"), corners.join(QLatin1Char(' ')))
                            .attr(QStringLiteral("stroke-width"), QStringLiteral("0"))
                            .text());
        return;
      }
      break;
    // These styles are listed instead of using a default, so a compiler that checks switches can
    // point out a style added later.
    case ShsShape:
    case ShsRound:
    case ShsPnp:
    case ShsVirtual:
    case ShsBrush:
    case ShsButterfly:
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
  circleElement();
}
