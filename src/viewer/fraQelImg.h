#pragma once

// The frame every board view embeds: the viewer's image and, below it, a one-line status bar
// (view mode, unit, cursor position, board size, boards of a panel, occupancy or selection, two
// panels the host fills) with the view and unit menus. It owns the viewer and passes the image's
// events to it, or to the handlers the host installs instead.

#include "geometry/QelBase.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QAction;
class QMouseEvent;
class QWheelEvent;
class TQelImage;
class TQelViewer;

// A status panel: a label that opens its menu when clicked.
class TStatusPanel final : public QLabel {
public:
  explicit TStatusPanel(QWidget* parent);
  std::function<void()> onClick;
  int Tag = 0;  // the widest width an extra panel had

protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TfraQelImg final : public QWidget {
public:
  explicit TfraQelImg(QWidget* AOwner = nullptr);
  ~TfraQelImg() override;

  void ShowBound();
  void ShowViewMode();
  void ClearBound();
  void ClearPos();
  void HideBoundAndPos();
  void SetBoardBound(const TQelBox& Value);
  void SetCursorPos(TQelPoint Value);
  QString ExtraText(int n) const { return GetExtra(n, false); }
  QString ExtraHint(int n) const { return GetExtra(n, true); }
  void SetExtra(int n, bool Hint, const QString& Value);
  QString GetExtra(int n, bool Hint) const;

  TQelViewer* Viewer() const { return FViewer.get(); }
  TQelImage* img = nullptr;
  bool DisableMeasure() const { return FDisableMeasure; }
  void SetDisableMeasure(bool V) { FDisableMeasure = V; }
  bool DisableMouse() const { return FDisableMouse; }
  void SetDisableMouse(bool V) { FDisableMouse = V; }
  bool MouseOver() const { return FMouseOver; }
  QWidget* Sidebar() const { return FSidebar; }
  void SetSidebar(QWidget* S) { FSidebar = S; }

  std::function<void(QMouseEvent*)> OnImgMouseDown, OnImgMouseMove, OnImgMouseUp;
  std::function<void()> OnImgMouseEnter, OnImgMouseLeave, OnMirror;
  std::function<void(QDropEvent*)> OnImgDragDrop;
  std::function<void(QDragMoveEvent*)> OnImgDragOver;

  // The widest pointer position the status line shows; its field is sized to it.
  static inline const QString PositionTextRoom = QStringLiteral("dx: -9999.999999   dy: -9999.999999");

  QWidget* pnlBottom;
  TStatusPanel* pnlView;
  TStatusPanel* pnlUnit;
  TStatusPanel* pnlPos;
  TStatusPanel* pnlBound;
  TStatusPanel* pnlCount;
  TStatusPanel* pnlOccupancy;
  TStatusPanel* pnlExtra1;
  TStatusPanel* pnlExtra2;
  QMenu* popView;
  QMenu* popUnit;
  QAction* mnuRotateCCW;
  QAction* mnuRotateCW;
  QAction* mnuMirror;
  QAction* mnuLine;
  QAction* mnuRing;
  QAction* mnuEdge;
  QAction* mnuOutline;
  QAction* mnuUnit;

  void mnuRotateClick(bool CW);
  void mnuMirrorClick();
  void mnuOutlineClick(int Tag);
  void mnuUnitClick();
  void FrameMouseWheel(QWheelEvent* event);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void fitStatusLine();
  void imgMouseDown(QMouseEvent* e);
  void imgMouseMove(QMouseEvent* e);
  void imgMouseUp(QMouseEvent* e);
  void imgMouseEnter();
  void imgMouseLeave();
  // Runs a handler body; what it raises is shown, never passed on into Qt.
  template <class F>
  void guarded(F&& body);

  bool FDisableMeasure = false;
  bool FDisableMouse = false;
  bool FMouseOver = false;
  bool fCloseAfterDraw = false;
  QPoint fLastMouse;
  QWidget* FSidebar = nullptr;  // refreshed after a mirror; not owned
  std::unique_ptr<TQelViewer> FViewer;
};
