/*
 * Shows a picture owned by someone else and passes the widget's input events to handlers that may
 * or may not be installed. An event without a handler is dropped, so the widget needs no frame to
 * run. Painting blits the picture at its own size from the top-left corner. The file also holds
 * the pointer object behind viewerPointer, which can be swapped while the program runs.
 */
#include "viewer/QelImage.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

TQelImage::TQelImage(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the background for such a widget, so paintEvent has to cover the whole rect
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setAcceptDrops(true);
  setCursor(Qt::CrossCursor);
  // A click in the picture takes the keys from the list or pane that had them; the picture
  // handles none itself, so they reach the frame around it (zoom, pan, mirror, rotate).
  setFocusPolicy(Qt::ClickFocus);
}

void TQelImage::setPicture(const QImage* picture) {
  // Just the address is kept: the picture must outlive its use here, and changed pixels need
  // another update() to appear.
  fPicture = picture;
  update();
}

void TQelImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (fPicture && !fPicture->isNull()) p.drawImage(0, 0, *fPicture);
}

void TQelImage::mousePressEvent(QMouseEvent* e) {
  if (onMouseDown) onMouseDown(e);
}
void TQelImage::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove(e);
}
void TQelImage::mouseReleaseEvent(QMouseEvent* e) {
  if (onMouseUp) onMouseUp(e);
}
void TQelImage::enterEvent(QEnterEvent*) {
  if (onMouseEnter) onMouseEnter();
}
void TQelImage::leaveEvent(QEvent*) {
  if (onMouseLeave) onMouseLeave();
}
void TQelImage::resizeEvent(QResizeEvent*) {
  if (onResize) onResize();
}
void TQelImage::dragEnterEvent(QDragEnterEvent* e) {
  if (onDragOver) onDragOver(e);
}
void TQelImage::dragMoveEvent(QDragMoveEvent* e) {
  if (onDragOver) onDragOver(e);
}
void TQelImage::dropEvent(QDropEvent* e) {
  if (onDragDrop) onDragDrop(e);
}

namespace {
class SystemPointer final : public ViewerPointer {
public:
  QPoint pos() const override { return QCursor::pos(); }
  void setPos(QPoint global) override { QCursor::setPos(global); }
};
SystemPointer gSystemPointer;
ViewerPointer* gPointer = &gSystemPointer;
}  // namespace

ViewerPointer& viewerPointer() {
  return *gPointer;
}

ViewerPointer* setViewerPointer(ViewerPointer* pointer) {
  ViewerPointer* old = gPointer;
  // Null goes back to the system pointer, so viewerPointer always has an object to return.
  gPointer = pointer ? pointer : &gSystemPointer;
  return old;
}
