/*
 * Paints a pointer tool's outline on a child widget that covers the image and lets mouse events
 * through to it. SetOutline stores the new figure and requests a repaint, paintEvent draws
 * whatever is stored, and the event filter keeps the overlay as large as the image.
 */
#include "paneleditor/ToolOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

TToolOverlay::TToolOverlay(QWidget* image) : QWidget(image) {
  setObjectName(QStringLiteral("ToolOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(image->rect());
  image->installEventFilter(this);
  show();
  raise();
}

QRect TToolOverlay::Outline::Bounds() const {
  QRect r = Circle;
  for (const QRect& x : Rects) r |= x;
  for (const QLine& l : Lines) r |= QRect(l.p1(), l.p2()).normalized();
  // The margin leaves room for the 3 pixel pen, which reaches beyond the figure's own coordinates.
  return r.adjusted(-2, -2, 2, 2);
}

void TToolOverlay::SetOutline(const Outline& o) {
  // The old figure's area is included so that it is erased; the new area alone would leave traces
  // behind.
  const QRect dirty = fOutline.Bounds() | o.Bounds();
  fOutline = o;
  update(dirty);
}

TToolOverlay::Outline TToolOverlay::Rectangle(int x, int y, int w, int h, bool centered) {
  Outline o;
  // A negative extent grows the other way from the point, as the facade's signs say.
  o.Rects.push_back(centered ? QRect(x - w / 2, y - h / 2, w, h)
                             : QRect(QPoint(x, y), QPoint(x + w, y + h)).normalized());
  return o;
}

TToolOverlay::Outline TToolOverlay::CircleIn(QRect r) {
  r = r.normalized();
  // A 40 by 20 rectangle gives a circle of diameter 40, reaching beyond the short sides.
  const int side = std::max(r.width(), r.height());
  const QPoint c = r.center();
  Outline o;
  o.Circle = QRect(c.x() - side / 2, c.y() - side / 2, side, side);
  return o;
}

void TToolOverlay::paintEvent(QPaintEvent*) {
  if (fOutline.IsEmpty()) return;
  QPainter p(this);
  // Two pens, dark under light, so the outline shows on any layer colour.
  for (const QPen& pen : {QPen(Qt::black, 3), QPen(Qt::white, 1)}) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const QRect& r : fOutline.Rects) p.drawRect(r);
    for (const QLine& l : fOutline.Lines) p.drawLine(l);
    if (!fOutline.Circle.isNull()) p.drawEllipse(fOutline.Circle);
  }
}

bool TToolOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}
