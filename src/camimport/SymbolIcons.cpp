#include "camimport/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

constexpr int kSize = 20;
const QColor kInk(30, 30, 30);

QPen ink(qreal w = 1.4) { return QPen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void letters(QPainter& p, const QRectF& r, const QString& text, int pixels) {
  QFont f = p.font();
  f.setPixelSize(pixels);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ink());
  p.drawText(r, Qt::AlignCenter, text);
}

// A wheeled bin, crossed out.
void wheeledBin(QPainter& p) {
  p.setPen(ink());
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(QPolygonF({QPointF(6, 5), QPointF(14, 5), QPointF(13, 15), QPointF(7, 15)}));
  p.drawLine(QPointF(5, 4), QPointF(15, 4));
  p.drawEllipse(QPointF(8, 17), 1.2, 1.2);
  p.drawLine(QPointF(3, 2), QPointF(17, 18));
  p.drawLine(QPointF(17, 2), QPointF(3, 18));
}

// Three arrows chasing each other round a triangle.
void recycle(QPainter& p) {
  p.setPen(ink(1.8));
  const QPointF corner[3] = {QPointF(10, 2.5), QPointF(18, 16.5), QPointF(2, 16.5)};
  for (int i = 0; i < 3; ++i) {
    const QPointF a = corner[i], b = corner[(i + 1) % 3];
    const QPointF from = a + (b - a) * 0.2, to = a + (b - a) * 0.75;
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 3 + n * 2);
    p.drawLine(to, to - d * 3 - n * 2);
  }
}

// A hand in a warning triangle, struck through.
void esd(QPainter& p) {
  p.setPen(ink());
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(QPolygonF({QPointF(10, 2), QPointF(18.5, 17.5), QPointF(1.5, 17.5)}));
  p.setBrush(kInk);
  p.drawRoundedRect(QRectF(8, 9, 4, 6), 1.5, 1.5);
  p.drawLine(QPointF(9, 9), QPointF(9, 7));
  p.drawLine(QPointF(3.5, 16), QPointF(16.5, 6));
}

// Bars of differing widths over a line of text.
void barCode(QPainter& p) {
  const qreal widths[] = {1, 2, 1, 1, 3, 1, 2, 1, 1, 2};
  qreal x = 2;
  for (int i = 0; i < 10; ++i) {
    if (i % 2 == 0) p.fillRect(QRectF(x, 3, widths[i], 11), kInk);
    x += widths[i] + 0.6;
  }
  p.fillRect(QRectF(4, 16, 12, 1.2), kInk);
}

// A square of modules with its solid L-shaped finder and the dotted clock edges.
void dataMatrix(QPainter& p) {
  constexpr qreal m = 2;
  constexpr int n = 8;
  const qreal o = (kSize - n * m) / 2;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      bool dark = c == 0 || r == n - 1;                          // the finder
      if (r == 0) dark = c % 2 == 0;                              // the clock edges
      else if (c == n - 1) dark = r % 2 == 1;
      else if (!dark) dark = (r * 5 + c * 3) % 7 < 3;            // data
      if (dark) p.fillRect(QRectF(o + c * m, o + r * m, m, m), kInk);
    }
}

void draw(QPainter& p, int index) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all(0, 0, kSize, kSize);
  switch (index) {
    case 0:  // UL mark: the letters in a circle
      p.setPen(ink());
      p.drawEllipse(all.adjusted(1.5, 1.5, -1.5, -1.5));
      letters(p, all, QStringLiteral("UL"), 9);
      break;
    case 1:  // lead-free: "Pb" in a circle, struck through
      p.setPen(ink());
      p.drawEllipse(all.adjusted(1.5, 1.5, -1.5, -1.5));
      letters(p, all, QStringLiteral("Pb"), 9);
      p.setPen(ink(1.6));
      p.drawLine(QPointF(4.5, 15.5), QPointF(15.5, 4.5));
      break;
    case 2:
      letters(p, all, QStringLiteral("CE"), 12);
      break;
    case 3:
      wheeledBin(p);
      break;
    case 4:
      recycle(p);
      break;
    case 5:
      esd(p);
      break;
    case 6:  // RoHS: the word over a tick
      letters(p, QRectF(0, 1, kSize, 11), QStringLiteral("RoHS"), 7);
      p.setPen(ink(1.8));
      p.drawPolyline(QPolygonF({QPointF(6, 14), QPointF(9, 17), QPointF(15, 11)}));
      break;
    case 7:  // annotation field: a filled block to write on
      p.setPen(ink(1));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(2.5, 6.5, 15, 7));
      break;
    case 8:
      barCode(p);
      break;
    case 9:
      dataMatrix(p);
      break;
    case 10:
      letters(p, all, QStringLiteral("Ab"), 12);
      break;
  }
}

}  // namespace

QIcon SymbolChooserIcon(int index) {
  if (index < 0 || index > 10) return {};
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  draw(p, index);
  p.end();
  return QIcon(picture);
}
