#include "specs/ConnDrawing.h"

#include <QPainter>

namespace {

constexpr int kCell = 24;
constexpr int kMargin = 16;

}  // namespace

QImage DrawConnContacts(const ConnContacts& c) {
  if (c.rows < 1 || c.perRow < 1) return {};
  QImage image(c.perRow * kCell + 2 * kMargin, c.rows * kCell + 2 * kMargin, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  const QRect body(kMargin, kMargin, c.perRow * kCell, c.rows * kCell);
  p.setBrush(c.poles ? QColor(0x1e, 0x8c, 0x3c) : QColor(0x1a, 0x1a, 0x1a));
  p.drawRect(body);
  p.setRenderHint(QPainter::Antialiasing, c.poles);
  for (int r = 0; r < c.rows; ++r) {
    for (int k = 0; k < c.perRow; ++k) {
      const QPoint centre(body.left() + k * kCell + kCell / 2, body.top() + r * kCell + kCell / 2);
      if (c.poles) {
        p.setBrush(QColor(0x9a, 0x9a, 0x9a));
        p.drawEllipse(centre, 8, 8);
      } else {
        p.setBrush(QColor(0xd4, 0xa0, 0x17));
        p.drawRect(centre.x() - 4, centre.y() - 4, 8, 8);
      }
    }
  }
  return image;
}
