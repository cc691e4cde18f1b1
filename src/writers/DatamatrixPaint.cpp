#include "writers/Datamatrix.h"

#include <QColor>
#include <QPainter>
#include <QPolygon>

namespace {

QColor windowsColor(uint32_t bgr) {  // 0x00BBGGRR
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QPolygon box(int left, int top, int right, int bottom) {
  return QPolygon(
      {QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)});
}

}  // namespace

void TDatamatrix::paintBarcode(QPainter* canvas) {
  if (FreBuild) doCode();
  if (!canvas) return;
  const QColor back = windowsColor(FBackColor), bar = windowsColor(FBarColor);
  // Sharp one-pixel outlines: each square covers one pixel more to the right and below, which the
  // next module paints over, so only the last row and column leave a one-pixel seam.
  canvas->setRenderHint(QPainter::Antialiasing, false);
  const QRect clip =
      canvas->hasClipping() ? canvas->clipBoundingRect().toAlignedRect() : canvas->window();
  canvas->setPen(QPen(back, 1));
  canvas->setBrush(back);
  canvas->drawPolygon(
      box(clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const QColor& c = FBitmap[size_t(j)][size_t(i)] ? bar : back;
      canvas->setPen(QPen(c, 1));
      canvas->setBrush(c);
      const int x = FMargin + j * FPixelsDot, y = FMargin + i * FPixelsDot;
      canvas->drawPolygon(box(x, y, x + FPixelsDot, y + FPixelsDot));
    }
  FCurrentX = FPixelsDot * cols + FMargin;
  FCurrentY = FPixelsDot * rows + FMargin;
  canvas->setBrush(back);
  canvas->setPen(QPen(Qt::red, 1));
}
