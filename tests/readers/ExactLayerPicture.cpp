#include "readers/ExactLayerPicture.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "board/QelSvg.h"
#include "board/SvgTextLines.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace exactpicture {
namespace {

QString pointText(TQelPoint p, QChar separator) {
  return p.AsTextX() + separator + p.AsTextY();
}

QString rotationText(float degrees, TQelPoint centre) {
  return QStringLiteral(" transform=\"rotate(") + FormatFloat(QStringLiteral("0.0##"), degrees) +
         QStringLiteral(", ") + centre.AsTextX() + QStringLiteral(", ") + centre.AsTextY() +
         QStringLiteral(")\"");
}

// The point (x, y) of the shape's own frame, turned by the given angle and placed at centre.
TQelPoint placed(double x, double y, double degrees, TQelPoint centre) {
  const double a = degrees * M_PI / 180.0;
  return {checkedNarrow<int32_t>(std::llround(centre.X + x * std::cos(a) - y * std::sin(a))),
          checkedNarrow<int32_t>(std::llround(centre.Y + x * std::sin(a) + y * std::cos(a)))};
}

QString polygonElement(const std::vector<TQelPoint>& corners) {
  QStringList points;
  for (TQelPoint p : corners) points << pointText(p, QLatin1Char(','));
  return SvgElement("polygon")
      .attr("points", points.join(QLatin1Char(' ')))
      .attr("stroke-width", QStringLiteral("0"))
      .text();
}

// A round ring cut by two bars of the spoke width across its centre, along its turned axes: four
// pieces, each between two cuts, with straight sides parallel to the cut.
void writeThermal(QStringList& lines, const TQelShThermal& shape, TQelPoint at) {
  const double R = shape.Width() / 2.0;
  const double r = shape.Inner() / 2.0;
  const double g = shape.SpokeWidth() / 2.0;
  if (g >= R || r >= R) return;
  const double xo = std::sqrt(R * R - g * g);
  const QString outer = svgLength(R);
  const QString inner = svgLength(r);
  QString d;
  for (int k = 0; k < 4; ++k) {
    const double a = shape.Rotation() + 90.0 * k;
    const auto p = [&](double x, double y) {
      return pointText(placed(x, y, a, at), QLatin1Char(' '));
    };
    if (r > g) {
      const double xi = std::sqrt(r * r - g * g);
      d += QStringLiteral("M ") + p(xi, g) + QStringLiteral(" L ") + p(xo, g) +
           QStringLiteral(" A ") + outer + QLatin1Char(' ') + outer + QStringLiteral(" 0 0 1 ") +
           p(g, xo) + QStringLiteral(" L ") + p(g, xi) + QStringLiteral(" A ") + inner +
           QLatin1Char(' ') + inner + QStringLiteral(" 0 0 0 ") + p(xi, g) + QStringLiteral(" Z ");
    } else {
      d += QStringLiteral("M ") + p(g, g) + QStringLiteral(" L ") + p(xo, g) +
           QStringLiteral(" A ") + outer + QLatin1Char(' ') + outer + QStringLiteral(" 0 0 1 ") +
           p(g, xo) + QStringLiteral(" Z ");
    }
  }
  lines << SvgElement("path")
               .attr("d", d.trimmed())
               .attr("stroke-width", QStringLiteral("0"))
               .text();
}

// Rings from the outside in, each RingWidth wide and RingGap apart, at most RingCount of them (a
// ring that reaches the centre is a disc and the last one), and a cross of two bars over them.
void writeMoire(QStringList& lines, const TQelShMoire& shape, TQelPoint at) {
  const double t = shape.RingWidth();
  double outer = shape.Width() / 2.0;
  for (int ring = 0; ring < shape.RingCount() && outer > 0; ++ring) {
    SvgElement circle("circle");
    circle.attr("cx", at.AsTextX()).attr("cy", at.AsTextY());
    if (outer <= t) {  // the innermost ring closes into a disc
      lines << circle.attr("r", svgLength(outer))
                   .attr("stroke-width", QStringLiteral("0"))
                   .text();
      break;
    }
    lines << circle.attr("r", svgLength(outer - t / 2))
                 .attr("fill", QStringLiteral("none"))
                 .attr("stroke-width", svgLength(t))
                 .text();
    outer -= t + shape.RingGap();
  }
  if (shape.SpokeWidth() <= 0 || shape.SpokeLength() <= 0) return;
  const QString rotation =
      std::fabs(shape.Rotation()) > 0.001f ? rotationText(shape.Rotation(), at) : QString();
  const auto bar = [&](int32_t w, int32_t h) {
    const TQelPoint sw{checkedSub(at.X, w / 2), checkedSub(at.Y, h / 2)};
    lines << SvgElement("rect")
                 .attr("x", sw.AsTextX())
                 .attr("y", sw.AsTextY())
                 .attr("width", svgLength(w))
                 .attr("height", svgLength(h))
                 .raw(rotation.toUtf8())
                 .attr("stroke-width", QStringLiteral("0"))
                 .text();
  };
  bar(shape.SpokeLength(), shape.SpokeWidth());
  bar(shape.SpokeWidth(), shape.SpokeLength());
}

// Corner to corner across the width; a hexagon's first corner lies 30 degrees further on.
void writeCornered(QStringList& lines, const TQelShPrimitive& shape, int sides, TQelPoint at) {
  const double first = shape.Rotation() + (sides == 6 ? 30.0 : 0.0);
  std::vector<TQelPoint> corners;
  for (int k = 0; k < sides; ++k)
    corners.push_back(placed(shape.Width() / 2.0, 0, first + k * 360.0 / sides, at));
  lines << polygonElement(corners);
}

void writeShape(QStringList& lines, const TQelShape& shape, TQelPoint at) {
  const auto* primitive = dynamic_cast<const TQelShPrimitive*>(&shape);
  switch (shape.ShapeStyle()) {
    case ShsThermal:
      if (const auto* thermal = dynamic_cast<const TQelShThermal*>(&shape);
          thermal && thermal->Style() == ShRound && thermal->SpokeCount() == 4) {
        writeThermal(lines, *thermal, at);
        return;
      }
      break;
    case ShsMoire:
      if (const auto* moire = dynamic_cast<const TQelShMoire*>(&shape)) {
        writeMoire(lines, *moire, at);
        return;
      }
      break;
    case ShsHexagon:
    case ShsOctagon:
      if (primitive) {
        writeCornered(lines, *primitive, shape.ShapeStyle() == ShsHexagon ? 6 : 8, at);
        return;
      }
      break;
    default:
      break;
  }
  QByteArray svg;
  WriteShapeToSvg(svg, shape, at);
  lines << svgTextLines(svg);
}

// A clear primitive masks what the aperture drew before it and nothing else: what lies under the
// pad shows through. Mask names carry the pad's object ID, unique in the picture.
void writeUserShape(QStringList& lines,
                    const TQelShUserShape& shape,
                    TQelPoint at,
                    const QString& maskId) {
  const TQelListShape& prims = shape.Prims();
  // The mask's light rect covers the aperture with a margin of its own size, so rounding of the
  // primitives' extents never leaves a sliver unmasked.
  const TQelBox box = shape.BoundBox;
  const double margin = std::max(box.GetWidth(), box.GetHeight()) + 1000.0;
  const QString maskRect =
      SvgElement("rect")
          .attr("x", svgLength(double(at.X) + box.W - margin))
          .attr("y", svgLength(double(at.Y) + box.S - margin))
          .attr("width", svgLength(double(box.GetWidth()) + 2 * margin))
          .attr("height", svgLength(double(box.GetHeight()) + 2 * margin))
          .attr("fill", QStringLiteral("white"))
          .text();
  QStringList drawn;  // what the primitives so far show, each clear one wrapping it in its mask
  QStringList masks;
  for (qsizetype i = 0; i < prims.Count() && i < shape.Locs().Count(); ++i) {
    const TQelPoint offset = shape.Locs().GetPoint(i);
    const TQelPoint p{checkedAdd(at.X, offset.X), checkedAdd(at.Y, offset.Y)};
    const bool dark = std::size_t(i) < shape.Exps().size() && shape.Exps()[std::size_t(i)];
    if (dark) {
      writeShape(drawn, *prims.GetItem(i), p);
      continue;
    }
    if (drawn.isEmpty()) continue;  // nothing to take away from
    const QString id = maskId + QLatin1Char('_') + QString::number(i);
    masks << QStringLiteral("<mask id=\"") + id + QStringLiteral("\">") << maskRect
          << QStringLiteral("<g fill=\"black\" stroke=\"black\">");
    writeShape(masks, *prims.GetItem(i), p);
    masks << QStringLiteral("</g>") << QStringLiteral("</mask>");
    drawn.prepend(QStringLiteral("<g mask=\"url(#") + id + QStringLiteral(")\">"));
    drawn.append(QStringLiteral("</g>"));
  }
  lines << masks << drawn;
}

// The places a rectangle of w x h covers on its way from one end to the other: the convex hull of
// its corners at both ends (monotone chain).
void writeSweptRectangle(
    QStringList& lines, TQelPoint from, TQelPoint to, int32_t w, int32_t h, float degrees) {
  std::vector<TQelPoint> corners;
  for (TQelPoint end : {from, to})
    for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      corners.push_back(placed(sx * w / 2.0, sy * h / 2.0, degrees, end));
  std::sort(corners.begin(), corners.end(), [](TQelPoint a, TQelPoint b) {
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
  });
  const auto cross = [](TQelPoint o, TQelPoint a, TQelPoint b) {
    return (double(a.X) - o.X) * (double(b.Y) - o.Y) - (double(a.Y) - o.Y) * (double(b.X) - o.X);
  };
  std::vector<TQelPoint> hull(2 * corners.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], corners[i]) <= 0) --k;
    hull[k++] = corners[i];
  }
  for (std::size_t i = corners.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], corners[i]) <= 0) --k;
    hull[k++] = corners[i];
  }
  hull.resize(k > 0 ? k - 1 : 0);  // the last point repeats the first
  lines << polygonElement(hull);
}

// A round stroke as gerbv draws it on the grid.
QString snappedStroke(const TQelFeLine& line, int32_t width, const PixelGrid& grid) {
  const double pixels = std::max(1.0, std::floor(width / grid.size + 0.5));
  const double centre = std::fmod(pixels, 2.0) == 1.0 ? 0.5 : 0.0;
  auto x = [&](int32_t v) {
    const double onGrid = std::floor((v - grid.left) / grid.size + 0.5) + centre;
    return QString::number((grid.left + onGrid * grid.size) / 1e6, 'f', 6);
  };
  auto y = [&](int32_t v) {  // the grid counts downwards from the top
    const double onGrid = std::floor((grid.top - v) / grid.size + 0.5) + centre;
    return QString::number((grid.top - onGrid * grid.size) / 1e6, 'f', 6);
  };
  const TQelPoint a = line.Location(), b = line.EndLocation();
  return SvgElement("path")
      .attr("d",
            QStringLiteral("M %1 %2 L %3 %4").arg(x(a.X), y(a.Y), x(b.X), y(b.Y)))
      .attr("stroke-width", QString::number(pixels * grid.size / 1e6, 'f', 6))
      .attr("fill", QStringLiteral("none"))
      .attr("stroke-linecap", QStringLiteral("round"))
      .text();
}

void writeFeature(QStringList& lines, const TQelFeature& feature, const PixelGrid* grid) {
  if (const auto* pad = dynamic_cast<const TQelFePadItem*>(&feature); pad && pad->Shape()) {
    if (const auto* user = dynamic_cast<const TQelShUserShape*>(pad->Shape())) {
      writeUserShape(lines, *user, pad->Location(),
                     QStringLiteral("Clear") + QString::number(pad->ID()));
      return;
    }
    if (dynamic_cast<const TQelShPrimitive*>(pad->Shape())) {
      writeShape(lines, *pad->Shape(), pad->Location());
      return;
    }
  }
  if (const auto* line = dynamic_cast<const TQelFeLine*>(&feature)) {
    const auto* primitive = dynamic_cast<const TQelShPrimitive*>(line->Shape());
    if (primitive && (primitive->Style() == ShSquare || primitive->Style() == ShRect)) {
      const auto* rect = dynamic_cast<const TQelShRect*>(primitive);
      writeSweptRectangle(lines, line->Location(), line->EndLocation(), primitive->Width(),
                          rect ? rect->Height() : primitive->Width(), primitive->Rotation());
      return;
    }
    if (grid && primitive && primitive->Style() == ShRound &&
        !dynamic_cast<const TQelShRect*>(primitive)) {  // a circle, not a rounded rectangle
      lines << snappedStroke(*line, primitive->Width(), *grid);
      return;
    }
  }
  QByteArray svg;
  feature.WriteToSvg(svg);
  QStringList own = svgTextLines(svg);
  // A round tool rounds the corners of its path as well as its ends.
  if (dynamic_cast<const TQelFeSlotItem*>(&feature) && !own.isEmpty())
    own[0].replace(QStringLiteral("stroke-linecap=\"round\""),
                   QStringLiteral("stroke-linecap=\"round\" stroke-linejoin=\"round\""));
  lines << own;
}

}  // namespace

void writeLayer(const TQelLayerItem& layer,
                QStringList& lines,
                const QString& dark,
                const QString& clear,
                const PixelGrid* gerbvGrid) {
  for (qsizetype i = 0; i < layer.FSets.Count(); ++i) {
    const TQelSetItem& set = *layer.FSets.GetItem(i);
    const QString c = set.FColor > 0 ? clear : dark;
    lines << QStringLiteral("<g stroke=\"%1\" fill=\"%1\">").arg(c);
    for (qsizetype j = 0; j < set.FFeatures.Count(); ++j)
      writeFeature(lines, *set.FFeatures.GetItem(j), gerbvGrid);
    lines << QStringLiteral("</g>");
  }
}

}  // namespace exactpicture
