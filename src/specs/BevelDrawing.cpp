#include "specs/BevelDrawing.h"

#include "platform/NumberFormat.h"
#include "specs/BevelGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QImage DrawBevelSection(const TBevelGeometry& g) {
  constexpr int kW = 450;
  constexpr int kH = 150;
  QImage img(kW + 1, kH + 1, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(QColor(0, 128, 0));
  p.drawRect(0, 0, kW, kH);

  const double t = g.Thick();
  const int x0 = static_cast<int>(Round(kW - g.Width() * 150 * 1000 / t));
  QPainterPath path(QPointF(0, 0));
  path.lineTo(x0, 0);
  if (g.End() > 0) {
    const int u = static_cast<int>(Round(g.End() * 150 * 500 / t));
    path.lineTo(kW, 75 - u);
    path.lineTo(kW, 75 + u);
  } else {
    const double a = g.Angle() * M_PI / 180;
    path.lineTo(static_cast<int>(Round(x0 + 75 / std::tan(a))), 75);
  }
  path.lineTo(x0, kH);
  path.lineTo(0, kH);
  path.closeSubpath();
  // The outline is filled as a path: a flood fill from (5, 5) leaked wherever the outline was
  // not closed pixel-tight.
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawPath(path);
  if (x0 < 420) {
    p.setBrush(Qt::NoBrush);
    // Qt counts angles counter-clockwise with y pointing down, in 1/16 degree: a negative span
    // sweeps clockwise on screen.
    p.drawArc(QRect(x0 - 30, -30, 60, 60), 0, -g.Angle() * 16);
  }
  return img;
}
