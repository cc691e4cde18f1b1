#pragma once

// The drawing visitor the viewer uses: the primitives and the mapping on a QImage canvas drawn
// with QPainter (antialiasing off, pen modes as raster operations), the apertures and features
// whose geometry needs the canvas, and the panel side: the cache of step bitmaps, instances
// stamped from them or drawn directly under rotation, tabs, scrap marks and colour coverage.

#include "viewer/QelCommonDrawVisitor.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TQelCanvas;
class TQelPolygon;

class TQelDrawVisitor : public TQelCommonDrawVisitor {
public:
  TQelDrawVisitor();
  ~TQelDrawVisitor() override;

  // The canvas drawn on outside a draw (highlight passes, overlays); not owned.
  void SetCanvas(TQelCanvas* ACanvas) { FCanvas = ACanvas; }
  TQelCanvas* Canvas() const { return FCanvas; }
  TBmpOfStepItem* MainBmp() { return GetMainBmp(); }
  TQelPoint Offset() const { return FOffset; }
  void SetOffset(TQelPoint P) { FOffset = P; }
  int32_t ZoomFactor() const { return FZoomFactor; }
  void SetZoomFactor(int32_t Z) { FZoomFactor = std::max<int32_t>(Z, 2); }

  // Mapping operations.
  static int32_t CalculateCanvasZoomFactor(const TQelBox& BoundBox, int ViewWidth, int ViewHeight);
  TQelPoint CalculateCanvasOffset(const TQelBox& BoundBox, int ViewHeight) const;
  void CalculateAndSetCanvasZoomFactor(const TQelBox& BoundBox,
                                       int ViewWidth,
                                       int ViewHeight) override;
  void CalculateAndSetCanvasOffset(const TQelBox& BoundBox, int ViewHeight) override;
  TQelBox CalculateDrawBox(int ImageWidth, int ImageHeight, TQelPoint ACenter) override;
  TQelPoint ScreenToStepCoordinates(QPoint P);
  TQelPoint ScreenToStepCoordinatesZ(QPoint P) override;
  QPoint StepToScreenCoordinates(TQelPoint P) override;
  void SetCanvasZoomFactor() override;
  // Appends a turn about P (after an X or Y mirror) to the canvas's world transform; the
  // transform in force before is handed back for RestoreRotatedCanvas.
  void RotateCanvas(TQelCanvas& ACanvas,
                    TQelPoint P,
                    double Rotation,
                    bool MirrorX,
                    bool MirrorY,
                    bool& OldAdvanced,
                    QTransform& OldXForm);
  void RestoreRotatedCanvas(TQelCanvas& ACanvas, bool OrigAdvanced, const QTransform& OrigXForm);

  // Primitives.
  bool CanvasNeedsMapping() const override;
  TColor GetPenColor() const override;
  int GetPenMode() const override;
  TQelPoint GetPenPos() const override;
  int32_t GetPenWidth() const override;
  bool IsFlatCapStyle() const override { return FCapStyle == QelCapFlat; }
  void DrawArcTo(TQelPoint AStart,
                 TQelPoint ACenter,
                 TQelPoint AEnd,
                 int32_t ARadius,
                 bool AClockwise) override;
  void DrawCircle(TQelPoint ACenter, int32_t ARadius) override;
  void DrawHexagon(TQelPoint ACenter, int32_t ARadius, double ARotation) override;
  void LineTo(TQelPoint APoint) override;
  void DrawOctagon(TQelPoint ACenter, int32_t ARadius, double ARotation) override;
  void DrawOblong(TQelPoint ACenter, int32_t AWidth, int32_t AHeight, double ARotation) override;
  void DrawPnpMark(TQelPoint ACenter, int32_t ARadius, double ARotation) override;
  void DrawPolySteps(TQelPoint AStart, const TQelListPolyStep& ASteps) override;
  void FillPolySteps(TQelPoint AStart, const TQelListPolyStep& ASteps) override;
  void DrawRect(TQelPoint ACenter, int32_t AWidth, int32_t AHeight, double ARotation) override;
  void DrawTriangle(TQelPoint ACenter, int32_t AWidth, int32_t AHeight, double ARotation) override;
  void ReportDrawProgress() override;
  void RedrawUpdateBox(TQelStepItem& AStep) override;
  void PrepareStepBitmap(TQelStepItem& AStep) override;
  void TogglePolarity() override;
  void MoveTo(TQelPoint APoint) override;
  void SetCapStyle(int ACapStyle) override;
  void SetColor(TColor AColor) override;
  void SetPenWidth(int32_t AWidth) override;
  void SetPenMode(int AMode) override;

  // Visits that need the canvas.
  void VisitQelFeComponent(TQelFeComponent& AObject) override;
  void VisitQelFePolygonItem(TQelFePolygonItem& AObject) override;
  void VisitQelFeTabItem(TQelFeTabItem& AObject) override;
  void VisitQelFeTextItem(TQelFeTextItem& AObject) override;
  void VisitQelInstanceItem(TQelInstanceItem& AObject) override;
  void VisitQelPolygon(TQelPolygon& AObject) override;
  void VisitQelPolygonAdv(TQelPolygonAdv& AObject) override;
  void VisitQelShape(TQelShape& AObject) override;
  void VisitQelShDonut(TQelShDonut& AObject) override;
  void VisitQelShDrillTool(TQelShDrillTool& AObject) override;
  void VisitQelShMoire(TQelShMoire& AObject) override;
  void VisitQelShPolygonShape(TQelShPolygonShape& AObject) override;
  void VisitQelShRounded(TQelShRounded& AObject) override;
  void VisitQelShTab(TQelShTab& AObject) override;
  void VisitQelShThermal(TQelShThermal& AObject) override;
  void VisitQelShUserShape(TQelShUserShape& AObject) override;
  void VisitQelStepContainer(TQelStepContainer& AObject) override;

  // The panel side.
  // Draws a step (a board or a panel) into the main bitmap of Width x Height pixels showing
  // DrawArea; null when there is nothing to show. The bitmap stays owned by the cache.
  TBmpOfStepItem* DrawStepItem(TQelStepItem& AStepItem,
                               int Width,
                               int Height,
                               const TQelBox& DrawArea,
                               bool RedrawEmbeddeds);
  TBmpOfStepItem* GetBmpOfStepItem(const TQelStepItem* AStep) const;
  TBmpOfStepItem* GetMainBmp();
  int PurgeBmpsOfStepItems(TQelStepItem& AStepItem);
  void DrawScrapMark(TQelInstanceItem& AInstance);
  void DisplayTabHoleCprConflicts(TQelInstanceItem& AInstance);
  // In a highlight pass, whether the instance belongs to the class the highlight colour names.
  bool InstanceMatchesHighlight(const TQelInstanceItem& AInstance) const;

  // The screen whose pixel count decides whether a panel's boards are cached (tests set it).
  void setScreenSize(QSize ASize) { fScreenSize = ASize; }
  // How many horizontal bands a board is drawn in, each on a thread of its own; 0 (the default)
  // picks one a core, 1 draws on the calling thread alone. The picture is the same either way.
  // Bands win once their drawings in raster operations stop waiting on one another (see
  // PendingRasterOp) and their pictures are kept between draws: hellboard at 1600 x 1000 on
  // 8 cores takes about 22 ms in bands against 45 ms on one thread.
  void setBandCount(int ACount) { fBandCount = std::max(ACount, 0); }
  // How many step bitmaps were rendered since construction: the cache's work, for tests and
  // benchmarks.
  int stepRenderCount() const { return fStepRenders; }
  // Above this many bytes of step bitmaps, a panel's instances are drawn directly: the picture is
  // the same, and a panel of many large boards zoomed in would otherwise take gigabytes of bitmaps
  // and end the program when the memory runs out.
  static constexpr int64_t kBitmapCacheCap = 512LL * 1024 * 1024;

private:
  enum PaintKind { kStroke, kFill, kFillOutline, kStampKind };
  TQelCanvas& canvas() const;
  // The canvas's painter with the pen for a drawing of this kind, the drawings waiting in the
  // scratch picture applied first.
  QPainter& painter(int kind);
  // The canvas's painter, its mapping set, for questions about the mapping; draws nothing.
  QPainter& mappedPainter();
  QPen penOf(int kind, const QColor& AColor) const;
  // The pen's width on the device: one pixel or less is the device's thinnest line (0).
  double penWidth() const;
  // The pen one pixel wide.
  int32_t onePixel() const { return FZoomFactor; }
  template <class Draw>
  void paint(int kind, const QRectF& ALogical, int64_t ASpansPerRow, Draw ADraw);
  void paintThroughScratch(int kind,
                           const QRect& ADevice,
                           const std::optional<QRect>& ABandClip,
                           const std::function<void(QPainter&)>& ADraw);
  QPainter& scratchPainter(int kind, const std::optional<QRect>& AClip);
  // Applies the raster operation waiting in the scratch picture to its canvas.
  void flushRasterOps();
  // Forgets it, clearing the scratch picture, when its canvas is given up half-drawn.
  void dropRasterOps();
  void clearScratchRows(int ATop, int ABottom, int ALeft, int AWidth);
  void strokePath(const QPainterPath& APath);
  void fillPath(const QPainterPath& APath, bool AOutline);
  bool outOfDeviceRange(const QRectF& ALogical) const;
  void drawPolygonPoints(const QPolygonF& APoints);
  void thickLine(TQelPoint C, int64_t L, int K, double Theta, int64_t W);
  void drawRegularPolygon(TQelPoint ACenter, int32_t ARadius, double ARotation, int n);
  void barCross(TQelPoint C, int32_t L, int32_t W, bool Flat, double Theta);
  void beginPath();
  QPainterPath endPath();
  TQelPoint contourStart(const TQelPolygon& APolygon) const;
  void measureCoverage(TQelStepItem& AStep);
  void drawInstanceDirect(TQelInstanceItem& AInstance,
                          TQelStepItem& AStep,
                          double Rho,
                          TQelPoint R);
  int64_t panelBitmapBytes(TQelStepContainer& APanel) const;
  int bandsFor(const TQelStepItem& AStep, int Width, int Height) const;
  // The rows' box in step coordinates, grown by what any feature (or, APlain, a pad, line or arc)
  // may draw beyond its box.
  TQelBox bandBox(std::pair<int, int> ARows, bool APlain) const;
  void drawInBands(TQelStepItem& AStep, int Width, int Height, const TQelBox& DrawArea, int Bands);
  // Empties the cache, keeping the main bitmap for the next draw to reuse.
  void clearBitmaps();
  std::unique_ptr<TBmpOfStepItem> takeSpareBitmap(int AWidth, int AHeight);

  TQelCanvas* FCanvas = nullptr;  // a step bitmap's during a draw, else the caller's
  int32_t FZoomFactor = 2;
  TQelPoint FOffset;
  std::optional<QPainterPath> fPath;  // a path being built between beginPath and endPath
  // Large drawings in a raster operation are painted here first (see paintThroughScratch): a
  // picture of the canvas's size, zero wherever nothing is being drawn, with its painter.
  QImage fScratch;
  std::unique_ptr<QPainter> fScratchPainter;
  // The scratch painter's state, set again only when the drawing needs another.
  // A pen or brush of a colour is allocated when made: the few the scratch painter needs are made
  // when they change, not for every drawing.
  struct ScratchState {
    bool set = false;  // the painter's pen and brush are still its own
    QBrush white{Qt::white};
    bool pen = false;
    double penWidth = 0;
    int cap = -1;
    bool brush = false;
    std::optional<QRect> clip;
    QTransform transform;
  };
  std::optional<ScratchState> fScratchState;
  // The raster operation waiting in the scratch picture: during a draw, drawings in one operation
  // and colour gather there and meet the canvas at once, when anything else is to be drawn on it
  // or read from it. Qt's raster engine takes a process-wide lock to ask for its thread pool as it
  // fills the spans of a raster operation, far more often than in copy mode; a board drawn in
  // bands waited on that lock more than it drew. The operations are idempotent, so applying them
  // once over the union of the drawings gives the pixels one by one would.
  struct PendingRasterOp {
    TQelCanvas* canvas = nullptr;
    uint32_t color = 0;
    bool merge = false;
    std::optional<std::pair<int, int>> bandRows;
    QRect rect;        // device pixels the drawings may have covered
    int64_t area = 0;  // the sum of their own rectangles' areas
  };
  std::optional<PendingRasterOp> fPending;
  bool fDeferRasterOps = false;  // while DrawStepItem draws
  QSize fScreenSize;
  int fStepRenders = 0;
  int fBandCount = 0;
  // While a board is drawn in bands: the first and last device row this visitor answers for;
  // drawings wholly above or below them are passed over.
  std::optional<std::pair<int, int>> fBandRows;
  // The bands' visitors, kept from draw to draw with their pictures.
  std::vector<std::unique_ptr<TQelDrawVisitor>> fBandWorkers;
  std::unique_ptr<TBmpOfStepItem> fSpareBitmap;  // the last draw's main bitmap
  uint64_t fDrawCount = 0;  // draws begun, numbering them for the grids' checks
  // A list's grid is kept while one of this many last draws used it.
  static constexpr uint64_t kGridDraws = 16;
};
