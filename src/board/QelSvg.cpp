#include "board/QelSvg.h"

#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

QString svgLength(double nanometres) {
  return FormatFloat(QStringLiteral("0.0##"), double(float(nanometres)) / 1000000.0);
}

// ---------------------------------------------------------------------------------------------
// SvgElement

SvgElement::SvgElement(const QString& name) : fText(QLatin1Char('<') + name) {}

SvgElement& SvgElement::attr(const QString& name, const QString& value) {
  fText +=
      QLatin1Char(' ') + name + QStringLiteral("=\"") + value.toHtmlEscaped() + QLatin1Char('"');
  return *this;
}

SvgElement& SvgElement::raw(const QString& text) {
  fText += text;
  return *this;
}

QString SvgElement::text() const {
  return fText + QStringLiteral(" />");
}

// ---------------------------------------------------------------------------------------------
// Outlines

namespace {

TQelPoint moved(TQelPoint p, int32_t dx, int32_t dy) {
  return {checkedAdd(p.X, dx), checkedAdd(p.Y, dy)};
}

// "X Y" in millimetres as TQelPoint::AsTextX and AsTextY write them, appended in place: paths
// have a point per step.
void appendPoint(std::string& out, TQelPoint p, char separator) {
  appendScaledDecimal(out, p.X, 6, 1, 3);
  out += separator;
  appendScaledDecimal(out, p.Y, 6, 1, 3);
}

QString pointText(TQelPoint p, char separator) {
  std::string text;
  appendPoint(text, p, separator);
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// "X,Y X,Y ..." for the points attribute of a polygon.
QString pointsText(std::initializer_list<TQelPoint> points) {
  QStringList texts;
  for (TQelPoint p : points) texts.append(pointText(p, ','));
  return texts.join(QLatin1Char(' '));
}

}  // namespace

void svgPathLines(QStringList& AStrings,
                  const QString& AHead,
                  TQelPoint AStart,
                  const TQelListPolyStep& ASteps,
                  TQelPoint AOffset) {
  // Built apart and appended whole: a coordinate out of range leaves no half-written path. The
  // path's lines go into one element, joined by line breaks as the caller joins its elements,
  // so a contour of many steps costs one string, not one per step. The steps are plain ASCII,
  // written as bytes and widened once.
  std::string steps;
  steps.reserve(size_t(24 + ASteps.Count() * 32));
  steps += "\n      d=\"M ";
  appendPoint(steps, moved(AStart, AOffset.X, AOffset.Y), ' ');
  for (qsizetype i = 0; i < ASteps.Count(); ++i) {
    const TQelPolyStepItem& step = *ASteps.GetItem(i);
    steps += "\n         ";
    if (step.IsArc()) {
      const std::string r = svgLength(step.Radius()).toStdString();
      // The drawing turns Y upwards, so the sweep flag 1 runs counter-clockwise on the board.
      steps += "A ";
      steps += r;
      steps += ' ';
      steps += r;
      steps += step.PolyStepType() == psCCWArc ? " 0 0 1 " : " 0 0 0 ";
    } else {
      steps += "L ";
    }
    appendPoint(steps, moved(step.EndLocation, AOffset.X, AOffset.Y), ' ');
  }
  steps += "\n\" />";
  QString path;
  path.reserve(AHead.size() + qsizetype(steps.size()));
  path += AHead;
  path += QLatin1String(steps.data(), qsizetype(steps.size()));
  AStrings.append(path);
}

// ---------------------------------------------------------------------------------------------
// Apertures

void WriteShapeToSvg(QStringList& AStrings, const TQelShape& AShape, TQelPoint APoint) {
  const auto* primitive = dynamic_cast<const TQelShPrimitive*>(&AShape);
  const QString x = APoint.AsTextX();
  const QString y = APoint.AsTextY();

  // Smaller turns are not worth an attribute; the group's flipped Y turns rotate()
  // counter-clockwise.
  QString rotation;
  if (primitive && std::fabs(primitive->Rotation()) > 1.0f)
    rotation = QStringLiteral(" transform=\"rotate(") +
               FormatFloat(QStringLiteral("0.0##"), primitive->Rotation()) + QStringLiteral(", ") +
               x + QStringLiteral(", ") + y + QStringLiteral(")\"");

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
  const int32_t hw = w / 2;
  const int32_t hh = h / 2;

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
      rectElement(svgLength(std::min(hw, hh)));
      return;
    case ShsRect:
    case ShsSquare:
      rectElement(QStringLiteral("0"));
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
        svgPathLines(AStrings, QStringLiteral("<path stroke-width=\"0\""), outer.Start,
                     outer.Segments(), APoint);
        return;
      }
      break;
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
  circleElement();
}
