#pragma once

// The interactive 2-D view of one board document: renders the board through the drawing visitor
// into a picture it owns, inverts the overlays into that picture (a second identical draw
// erases them), and carries the key and mouse tables, the measuring, snapping
// and cursor locks, the minimum-feature highlights, picture export and the reports at a point.
// Every handler that calls the model catches what it raises, puts the cursor, progress form and
// overlays right again and shows the text with ShowMsg.

#include "viewer/QelCommonViewer.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/ViewerInput.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QCursor;
class QMimeData;
class TQelDrawVisitor;
class TQelImage;
class TQelListInstance;
class TQelStepContainer;

enum TQelCursorPosMethod : uint8_t { pmAbsolute, pmRelZero, pmCursor };

// The MIME type of the product chooser's drag (a product number): the only drag the view takes.
inline constexpr char QelProductNumberMime[] = "application/x-tarnis-product-number";

class TQelViewer final : public TQelCommonViewer {
public:
  explicit TQelViewer(TQelImage* AImage);
  ~TQelViewer() override;

  bool CanZoomIn() override;
  QSize GetViewSize() override;
  void DrawLine(QPoint P1, QPoint P2) override;
  void DrawPanPreview(int X, int Y) override;
  void DrawRectangle(const QRect& ARect) override;
  void RemoveOldZoomBox() override;
  void SetBoard(TQelBoard* Value) override;
  TQelPoint ScreenToStepCoordinates(QPoint P) override;
  TQelBox ScreenToStepCoordinates(const QRect& R);

  void DrawStepItem(bool RedrawEmbeddeds);
  void Refresh();
  QString ViewMode() const;
  void SetCrossCursor();
  void RotateView(bool Force, bool CW);
  void MirrorView(bool Force);
  bool ZoomInCentered(float AFactor);
  // The matching zoom-out step: each side grows by AFactor of the size, when zooming out is allowed.
  bool ZoomOutCentered(float AFactor);

  void KeyDown(uint16_t& Key, TShiftState Shift, bool Force);
  void KeyUp(uint16_t& Key, TShiftState Shift);
  void MouseDown(TMouseButton Button, TShiftState Shift, QPoint MousePos);
  void MouseMove(TShiftState Shift, QPoint MousePos);
  void MouseUp(TMouseButton Button, TShiftState Shift, QPoint MousePos);
  void MouseWheel(int WheelDelta, TShiftState Shift, QPoint MousePos);
  void MouseEnter();
  void MouseLeave();
  void DragOver(const QMimeData* Source, QPoint P, bool& Accept);

  // Drawing helpers for module windows, all with the inverting pen.
  void DrawFilledRectangle(const QRect& R);
  void DrawCircle(QRect R);
  void DrawMovingCircle(int X, int Y, int32_t Diameter, bool DeleteLast);
  void DrawMovingRectangle(int X, int Y, TQelPoint Dimensions, bool DeleteLast, bool BarCode,
                           bool VertBarCode);
  void DrawCrossHair(int X, int Y);
  // Text at the mouse-down position plus one pixel, over an info-coloured background.
  void ShowTextBox(const QString& AText);

  // Measuring and snapping.
  void SnapToClosestObject();
  void ToggleRelZero();
  // Toggles the locks for P; a coordinate of QelNoLock asks for no lock on that axis.
  void LockCursor(TQelPoint P);
  void ShowMoveCursorDialog();
  void DrawMeasurement(QPoint P);
  QString MeasurementText(QPoint P) const;

  // Panel editing through the panel engine's facade (QelViewerPanel.cpp).
  // Places a new copy of embedded step AEmbeddedIndex under (X, Y) and starts moving it.
  void InsertNewInstance(int AEmbeddedIndex, int X, int Y);
  // The scrap mark of the instance nearest ALocation, on the picture.
  void DrawScrapMark(TQelPoint ALocation);
  // Where the test coupon goes for the mouse point, as a screen point.
  QPoint GetVldCouponLoc(QPoint MousePos);
  const QImage& BmpOfSlctdInst() const { return FBmpOfSlctdInst; }
  TMovementValues MovementValues() const { return FMovementValues; }
  TQelPoint GrabLocation() const { return FGrabLocation; }
  TQelPoint LastValidSnapMovement() const { return FLastValidSnapMovement; }
  QRect PrevSnapLine1() const { return FPrevSnapLine1; }
  QRect PrevSnapLine2() const { return FPrevSnapLine2; }

  // Reports at a point.
  void ShowPadstackReport(QPoint P);
  void ShowObjectReport(QPoint P);
  void SavePicture();
  void CopyPicture();

  const QImage& ScreenShot() const { return FScreenShot; }
  const QImage& Picture() const { return fPicture; }
  TQelDrawVisitor* Visitor() const { return FVisitor.get(); }
  TQelImage* Image() const { return FImage; }
  QString XPoint() const { return FXPoint; }
  void SetXPoint(const QString& V) { FXPoint = V; }
  TQelCursorPosMethod CursorPosMethod() const { return FCursorPosMethod; }
  // The image cursor: a zoom mode's slot 1..5, QelCrossCursor, or 0 for none (cross-hair).
  int ImageCursor() const { return fImageCursor; }
  bool Drawing() const { return fDrawing; }
  // Called once a draw that ran events has finished (the frame closes late through it).
  std::function<void()> onDrawFinished;

  // The drawn cursors of the zoom gestures, by slot 1..5 (ZOOMIN, ZOOMOUT, PAN, ZOOMFIT, ZOOMSTEP).
  static const QCursor& ZoomCursor(int slot);

private:
  // Figures with the inverting pen: curves and fills through the painter's raster operation,
  // lines and rectangles pixel by pixel (the same inversion, without the painter's slow path).
  template <class F>
  void invert(F&& paint);
  void invertLines(std::initializer_list<QLine> Lines);
  void invertRect(const QRect& ARect);
  void setImageCursor(int cursor);
  void drawOverlays();
  void afterKey(uint16_t Key, bool EscCancelled);
  void toggleHighlight(uint16_t Key);
  void highlightZoom();
  void twoLayerToggle();
  void panKey(uint16_t Key);
  void drawStep(bool RedrawEmbeddeds);
  void drawUpdate();
  void mapToZoomBox();
  QPoint mouseInImage() const;
  // The keys and the view commands they run belong to the picture while the pointer is over it.
  // A click clears the recorded pointer point, so the pointer itself is asked when there is none.
  bool pointerOverPicture() const;
  QString pointText(TQelPoint P) const;
  void showError(const std::exception& e);

  // Panel editing (QelViewerPanel.cpp).
  TQelStepContainer* panel() const;
  void selectInstances(TShiftState Shift, QPoint P);
  void setUpdateBoxToSelection();
  void startMoveDisplay(TQelPoint ARefPoint);
  void drawSelection(TQelListInstance& sel);
  void renderSelectionPicture();
  void calculateMovementValues();
  bool moveFollow(TShiftState Shift, QPoint P);
  void drawMovingSelection(QPoint P);
  void drawSelectionAt(QPoint P);
  void drawSnapLines(TQelPoint P1, TQelPoint P2, QPoint Display);
  bool dropSelection(TShiftState Shift);
  void cancelMove(QPoint P);
  void spaceKey(TShiftState Shift);
  void deleteKey();
  void escCancel();
  void drawInstanceOverlays();
  void invertSnapLine(const QRect& Line);

  std::unique_ptr<TQelDrawVisitor> FVisitor;
  TQelImage* FImage;  // owned by the image frame
  QImage fPicture;    // what the image shows: the rendered board and the overlays
  QImage FScreenShot;
  QString FXPoint;
  TQelCursorPosMethod FCursorPosMethod = pmAbsolute;
  // The visitor converts coordinates on this one-pixel canvas, so that no painter is ever opened
  // on a bitmap that is shown or still being drawn.
  QImage fMapImage{1, 1, QImage::Format_RGB32};
  TQelCanvas fMapCanvas{fMapImage};
  int fImageCursor = QelCrossCursor;
  bool fDrawing = false;
  // A draw asked for while one runs events, with or without the embedded boards: done once the
  // running draw ends.
  std::optional<bool> fDrawAfterDraw;
  bool fEscCancelled = false;
  // The selection's picture while it moves: transparent where nothing was drawn.
  QImage FBmpOfSlctdInst;
  // Where the moving picture was last drawn (empty: not drawn since the last render), so that
  // exactly those pixels are put back.
  QRect fMovingRect;
  // The boards marked as scrap on the panel shown, by location: their marks are redrawn with
  // every picture.
  const TQelStepContainer* fScrapPanel = nullptr;
  std::vector<TQelPoint> fScrapMarks;
  // The facade's answers for the moving selection as it stands: the six tries of a move ask
  // the same places again (a try whose snap distance is the default one, the last place), and
  // snapping against every board of a big panel is the cost of a move. Emptied whenever the
  // selection changes (a new move display, a turn).
  struct SnapAnswer {
    TQelPoint Movement, Dist, Result, P1, P2;
    bool Valid = false;
  };
  std::vector<SnapAnswer> fSnapAnswers;
  const SnapAnswer& snapAndCheck(TQelPoint Movement, TQelPoint Dist);
  // A delete left the panel's size and copper fill alone: the key's redraw is a Refresh.
  bool fDeleteRefreshOnly = false;
  // A drop that found no valid place keeps the mouse positions.
  bool fKeepPositions = false;
};
