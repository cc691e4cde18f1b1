/*
 * Paints the small pictures for panel pages, scripts and pad shapes in code, so no image files are
 * needed. Each public function checks its index, picks a painter from a table and hands it to
 * paint, which supplies a transparent 16 x 16 image and returns it. An index outside the table
 * gives a null image. The table order is the contract with the callers, and some painters serve
 * both pages and scripts.
 */
#include "paneleditor/PanelPagePictures.h"

#include <QPainter>

namespace {
const QColor kPicLaminate(0x2e, 0x8b, 0x3a);   // laminate green
const QColor kPicCopper(0xc8, 0x75, 0x33);
const QColor kPicFrame(0x60, 0x60, 0x60);
const QColor kPicMark(0xd0, 0x20, 0x20);
// The fourth value is the opacity, 176 of 255, so the laminate shows through the mask.
const QColor kPicMask(0x30, 0x60, 0xd0, 0xb0);

void panelPicture(QPainter& p) {
  p.setPen(kPicFrame);
  p.setBrush(Qt::NoBrush);
  // A pen line runs along the right and bottom edge of the rectangle, so 15 rather than 16 keeps
  // the outline inside the image.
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
  // Without a pen the rectangle covers just its own size, so 16 fills the whole picture here.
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

// --- script pictures
void boardsInFrame(QPainter& p, int columns, int rows) {
  p.setPen(kPicFrame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, 15, 15);
  // The 12 pixels inside the frame are divided into cells, and each board leaves one pixel of its
  // cell free. Three columns and two rows give cells of 4 x 6 and boards of 3 x 5, at x = 2, 6, 10
  // and y = 2, 8. Both counts must be from 1 to 6: zero would divide by zero, and above 6 a board
  // has no width or height left.
  const int w = 12 / columns, h = 12 / rows;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) p.fillRect(2 + c * w, 2 + r * h, w - 1, h - 1, kPicLaminate);
}

void bestFitPicture(QPainter& p) {  // as many boards as suit the size aimed at
  boardsInFrame(p, 3, 2);
  p.setPen(QPen(kPicMark, 1.5));
  p.drawLine(QPointF(10, 13.5), QPointF(15, 13.5));  // an arrow: the frame grows to fit
  p.drawLine(QPointF(12.5, 11.5), QPointF(15, 13.5));
}

void fixedSizePicture(QPainter& p) {  // a panel of given outer size: a dimension line above it
  p.setPen(kPicFrame);
  p.drawRect(0, 4, 15, 11);
  p.fillRect(2, 6, 5, 7, kPicLaminate);
  p.fillRect(9, 6, 5, 7, kPicLaminate);
  p.setPen(kPicMark);
  p.drawLine(0, 1, 15, 1);
  p.drawLine(0, 0, 0, 2);
  p.drawLine(15, 0, 15, 2);
}

void frameObjectsPicture(QPainter& p) {  // only marks in the frame of a panel already made
  p.setPen(kPicFrame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, 15, 15);
  p.drawRect(3, 3, 9, 9);
  p.setPen(Qt::NoPen);
  p.setBrush(kPicCopper);
  // The dots span 0.5 to 3 and 12.5 to 15, which puts them in the corners between the outer and
  // inner outline.
  for (int x : {1, 13})
    for (int y : {1, 13}) p.drawEllipse(QRectF(x - 0.5, y - 0.5, 2.5, 2.5));
}

void breakOffPicture(QPainter& p) {  // holes along a board's edge
  p.fillRect(0, 0, 16, 9, kPicLaminate);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (int x : {2, 6, 10, 14}) p.drawEllipse(QPointF(x, 11), 1.3, 1.3);
}

void annotationPicture(QPainter& p) {
  p.fillRect(0, 0, 16, 16, kPicLaminate);
  p.fillRect(2, 5, 12, 7, Qt::white);
  p.setPen(Qt::black);
  p.drawLine(4, 8, 11, 8);
}

void barCodePicture(QPainter& p) {
  p.fillRect(0, 2, 16, 12, Qt::white);
  int x = 1;
  for (int w : {1, 2, 1, 1, 3, 1, 2}) {
    p.fillRect(x, 3, w, 10, Qt::black);
    x += w + 1;
  }
}

void newScriptPicture(QPainter& p) {  // a sheet with a plus: a script not yet saved
  p.setPen(kPicFrame);
  p.setBrush(Qt::white);
  p.drawRect(2, 0, 11, 15);
  p.setPen(QPen(kPicMark, 2));
  // The sheet runs from 2 to 13 and from 0 to 15, so its middle, where both strokes cross, is at
  // 7.5, 7.5.
  p.drawLine(QPointF(7.5, 4), QPointF(7.5, 11));
  p.drawLine(QPointF(4, 7.5), QPointF(11, 7.5));
}

using Painter = void (*)(QPainter&);

QImage paint(Painter painter) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and most painters leave parts of it bare, so it has to be
  // cleared first.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  painter(p);
  // The painter has to let go of the image before it is returned.
  p.end();
  return image;
}
}  // namespace

QImage PanelScriptPicture(int index) {
  // Eleven entries for index 0 to 10. A new script picture needs its place here, the array size
  // and the check below changed together.
  static const Painter kScriptPainters[11] = {
      bestFitPicture,  fixedSizePicture, frameObjectsPicture, fiducialPicture,
      holesPicture,    breakOffPicture,  badMarkPicture,      annotationPicture,
      textPicture,     barCodePicture,   newScriptPicture};
  if (index < 0 || index > 10) return {};
  return paint(kScriptPainters[index]);
}

QImage PadShapePicture(int shape) {
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer
  // Painter. In order they draw a disc 12 across, a 12 x 12 square and a 14 x 8 rectangle.
  static const Painter kShapePainters[3] = {
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kPicCopper);
        p.drawEllipse(QPointF(8, 8), 6, 6);
      },
      [](QPainter& p) { p.fillRect(2, 2, 12, 12, kPicCopper); },
      [](QPainter& p) { p.fillRect(1, 4, 14, 8, kPicCopper); }};
  if (shape < 0 || shape > 2) return {};
  return paint(kShapePainters[shape]);
}

QImage PanelPagePicture(int index) {
  static const Painter kPagePainters[9] = {panelPicture,    tabsPicture, fiducialPicture,
                                       holesPicture,    textPicture, badMarkPicture,
                                       maskPicture,     couponPicture, remarkPicture};
  // Pages count from 1, unlike scripts and shapes, so page 3 takes entry 2, the fiducial.
  if (index < 1 || index > 9) return {};
  return paint(kPagePainters[index - 1]);
}
