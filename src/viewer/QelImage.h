#pragma once

// The image control the viewer draws into: a widget that shows a picture the viewer owns and
// hands its mouse, wheel, drag and size events to whoever installed a handler (the image frame).
// Overlays are drawn into the picture with raster operations, which only work on images: the
// widget itself is only ever blitted.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEnterEvent;
class QMouseEvent;
class QWheelEvent;

class TQelImage final : public QWidget {
public:
  explicit TQelImage(QWidget* parent = nullptr);

  // The picture shown; owned by the viewer, null shows black.
  void setPicture(const QImage* picture);
  const QImage* picture() const { return fPicture; }

  std::function<void(QMouseEvent*)> onMouseDown, onMouseMove, onMouseUp;
  std::function<void()> onMouseEnter, onMouseLeave, onResize;
  std::function<void(QDragMoveEvent*)> onDragOver;
  std::function<void(QDropEvent*)> onDragDrop;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  const QImage* fPicture = nullptr;
};

// Where the system pointer is and moving it: the real pointer under X11, a recorder in tests
// (the offscreen platform has no pointer to move).
class ViewerPointer {
public:
  virtual ~ViewerPointer() = default;
  virtual QPoint pos() const = 0;
  virtual void setPos(QPoint global) = 0;
};
// The pointer the viewers use; tests install their own and get the previous one back.
ViewerPointer& viewerPointer();
ViewerPointer* setViewerPointer(ViewerPointer* pointer);
