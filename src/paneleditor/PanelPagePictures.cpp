#include "paneleditor/PanelPagePictures.h"

#include <QPainter>

namespace {
const QColor kPicLaminate(0x2e, 0x8b, 0x3a);   // laminate green
const QColor kPicCopper(0xc8, 0x75, 0x33);
const QColor kPicFrame(0x60, 0x60, 0x60);
const QColor kPicMark(0xd0, 0x20, 0x20);
const QColor kPicMask(0x30, 0x60, 0xd0, 0xb0);

void panelPicture(QPainter& p) {
  p.setPen(kPicFrame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, 15, 15);
  for (int x : {2, 9})
    for (int y : {2, 9}) p.fillRect(x, y, 5, 5, kPicLaminate);
}

void tabsPicture(QPainter& p) {
  p.fillRect(0, 2, 6, 12, kPicLaminate);
  p.fillRect(10, 2, 6, 12, kPicLaminate);
  p.fillRect(6, 7, 4, 2, kPicLaminate);  // the tab between the two boards
  p.setPen(Qt::black);
  for (int y : {6, 9}) p.drawPoint(8, y);  // mousebite holes
}

void fiducialPicture(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kPicLaminate);
  p.drawRect(0, 0, 16, 16);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);  // the clear zone
  p.setBrush(kPicCopper);
  p.drawEllipse(QPointF(8, 8), 3, 3);
}

void holesPicture(QPainter& p) {
  p.fillRect(0, 0, 16, 16, kPicLaminate);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  for (int x : {3, 12})
    for (int y : {3, 12}) p.drawEllipse(QPointF(x + 0.5, y + 0.5), 2, 2);
}

void textPicture(QPainter& p) {
  p.fillRect(2, 2, 12, 3, Qt::black);  // a "T" of two bars, free of the fonts at hand
  p.fillRect(6, 5, 4, 10, Qt::black);
}

void badMarkPicture(QPainter& p) {
  p.fillRect(0, 0, 16, 16, kPicLaminate);
  p.setPen(QPen(kPicMark, 2.5));
  p.drawLine(3, 3, 12, 12);
  p.drawLine(12, 3, 3, 12);
}

void maskPicture(QPainter& p) {
  p.fillRect(0, 0, 16, 16, kPicLaminate);
  p.fillRect(3, 3, 10, 10, kPicMask);
}

void couponPicture(QPainter& p) {
  p.fillRect(0, 4, 16, 8, kPicLaminate);
  for (int y : {6, 9}) p.fillRect(1, y, 14, 1, kPicCopper);
}

void remarkPicture(QPainter& p) {
  p.setPen(QPen(kPicMark, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(6, 8), 5, 5);
  p.setPen(Qt::black);
  for (int y : {4, 8, 12}) p.drawLine(12, y, 15, y);  // the remark's lines beside the circle
}
}  // namespace

QImage PanelPagePicture(int index) {
  using Painter = void (*)(QPainter&);
  static const Painter kPagePainters[9] = {panelPicture,    tabsPicture, fiducialPicture,
                                       holesPicture,    textPicture, badMarkPicture,
                                       maskPicture,     couponPicture, remarkPicture};
  if (index < 1 || index > 9) return {};
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  kPagePainters[index - 1](p);
  p.end();
  return image;
}
