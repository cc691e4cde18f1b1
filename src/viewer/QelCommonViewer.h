#pragma once

// The viewport of the board viewer: which board is shown and which part of it (the zoom box), the
// drag gestures that zoom and pan, zooming about a point, the view rotation and mirror (kept in
// the drawing visitor) and the panel frame. It draws nothing: the rubber band and the view size
// come from the interactive viewer, and every step-to-screen conversion goes through the visitor.
//
// The zoom box lives in the view's frame: the step turned about the visitor's rotation point, so
// its width is always what the screen shows across.

#include "geometry/QelBase.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>

class TQelBoard;
class TQelDrawVisitor;
class TQelLayerItem;
class TQelManipulator;  // the panel engine's editing facade

enum TZoomMode : uint8_t { ZMUndefined, ZMZoomIn, ZMZoomOut, ZMPan, ZMZoomToFit, ZMZoomToStep };

// The cross cursor DrawZoomBox returns when no gesture applies.
inline constexpr int QelCrossCursor = -3;
// A cursor-lock coordinate with this value is not locked.
inline constexpr int32_t QelNoLock = 2147483647;

struct TMovementValues {
  TQelPoint InstanceSize;
  TQelPoint Offset;
  TQelPoint ClipMargin;
};

class TQelCommonViewer {
public:
  using TNotifyEvent = std::function<void(TQelCommonViewer* Sender)>;
  using TShowLayerEvent = std::function<void(TQelLayerItem* Layer)>;

  TQelCommonViewer();
  virtual ~TQelCommonViewer();
  TQelCommonViewer(const TQelCommonViewer&) = delete;
  TQelCommonViewer& operator=(const TQelCommonViewer&) = delete;

  virtual bool CanZoomIn() = 0;
  virtual QSize GetViewSize() = 0;
  virtual void DrawLine(QPoint P1, QPoint P2) = 0;
  virtual void DrawPanPreview(int X, int Y) = 0;
  virtual void DrawRectangle(const QRect& ARect) = 0;
  virtual void RemoveOldZoomBox() = 0;
  virtual void SetBoard(TQelBoard* Value);
  // The gesture for a drag to (X, Y); the zoom mode's number as a cursor, or QelCrossCursor.
  virtual int DrawZoomBox(int X, int Y);
  virtual TQelPoint ScreenToStepCoordinates(QPoint P) = 0;

  void Initialize(bool IncludeInstancesOutsideFrameInZoom);
  bool IsZoomed() const;
  bool Zoom(int X, int Y);
  void Pan(int X, int Y);
  bool ZoomAtPoint(QPoint APoint, double AFactor);
  void ZoomToStep();
  bool CanZoomOut() const;
  QPoint StepToScreenCoordinates(TQelPoint P);
  bool InstanceIsMoving() const;

  TQelBoard* Board() const { return FBoard; }
  bool UseCrossHair() const { return FUseCrossHair; }
  void SetUseCrossHair(bool V) { FUseCrossHair = V; }
  // Editing needs the panel engine's facade as well as the request.
  bool EditMode() const { return FEditMode && FQelManipulator; }
  void SetEditMode(bool V) { FEditMode = V; }
  TQelManipulator* QelManipulator() const { return FQelManipulator; }
  void SetQelManipulator(TQelManipulator* M) { FQelManipulator = M; }
  QPoint MouseDownPos() const { return FMouseDownPos; }
  void SetMouseDownPos(QPoint P) { FMouseDownPos = P; }
  QPoint MouseMovePos() const { return FMouseMovePos; }
  void SetMouseMovePos(QPoint P) { FMouseMovePos = P; }
  TNotifyEvent OnDrawPanelFrame;
  TShowLayerEvent OnShowLayer;
  TQelBox PanelFrame() const { return FPanelFrame; }
  void SetPanelFrame(const TQelBox& Value);
  TQelBox SnapEdge() const { return FSnapEdge; }
  bool ShowComps() const { return FShowComps; }
  void SetShowComps(bool V) { FShowComps = V; }
  TQelBox ZoomBox() const { return FZoomBox; }
  void SetZoomBox(const TQelBox& Value);
  TZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TZoomMode M) { FZoomMode = M; }
  int32_t ZoomMargin() const { return FZoomMargin; }
  bool ChckFrmObj() const { return FChckFrmObj; }
  void SetChckFrmObj(bool V) { FChckFrmObj = V; }
  bool ScrapMode() const { return FScrapMode && FQelManipulator; }
  void SetScrapMode(bool V) { FScrapMode = V; }
  int16_t ViewRot() const;
  bool ViewMir() const;
  bool StencilMode() const { return FStencilMode; }
  void SetStencilMode(bool V) { FStencilMode = V; }
  TQelPoint ClosestFeatureLoc() const { return FClosestFeatureLoc; }
  void SetClosestFeatureLoc(TQelPoint P) { FClosestFeatureLoc = P; }
  TQelPoint LockCursorPos() const { return FLockCursorPos; }
  TQelPoint RelZeroPoint() const { return FRelZeroPoint; }
  void SetRelZeroPoint(TQelPoint P) { FRelZeroPoint = P; }
  bool SupressUpdate() const { return FSupressUpdate; }
  void SetSupressUpdate(bool V) { FSupressUpdate = V; }
  bool MM() const { return FMM; }
  void SetMM(bool V) { FMM = V; }

protected:
  // What the whole view shows: the rout box and every layer that has something on it (a
  // flex tail or text beyond the outline stays in view).
  TQelBox homeBox() const;
  // A box of the step as the turned or mirrored view holds it (the frame of the zoom box).
  TQelBox viewBox(const TQelBox& AStepBox) const;
  // The zoom-out figure's inner and outer rectangles for a drag to (X, Y).
  void zoomOutRects(int X, int Y, QRect& Inner, QRect& Outer);
  void drawZoomOutFigure(int X, int Y);
  // Maps the visitor to the zoom box for the view size: zoom factor, draw box and offset.
  void mapVisitor(bool ApplyMapping);

  bool FEditMode = false;
  TQelBox FPanelFrame;
  TQelBox FSnapEdge;
  bool FMM = true;
  QPoint FMouseDownPos;
  QPoint FMouseMovePos;
  TQelPoint FGrabLocation;
  TQelManipulator* FQelManipulator = nullptr;  // owned by the panel editor
  TZoomMode FZoomMode = ZMUndefined;
  TQelBox FZoomBox;
  TMovementValues FMovementValues;
  bool FChckFrmObj = true;
  TQelBoard* FBoard = nullptr;  // owned by the frame that shows it
  QRect FPrevSnapLine1;
  QRect FPrevSnapLine2;
  bool FScrapMode = false;
  TQelPoint FLastValidSnapMovement;
  bool FUseCrossHair = false;
  bool FStencilMode = false;
  TQelPoint FClosestFeatureLoc;
  TQelPoint FPrevClosestFeatureLoc;
  TQelPoint FRelZeroPoint;
  TQelPoint FLockCursorPos{QelNoLock, QelNoLock};
  int32_t FZoomMargin = 0;
  bool FSupressUpdate = false;
  bool FShowComps = false;
  bool FHasSoldermaskRemovalTabs = false;
  TQelDrawVisitor* FCommonVisitor = nullptr;  // created and owned by the subclass
};
