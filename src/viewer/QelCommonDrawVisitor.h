#pragma once

// The device-independent half of the board renderer: it walks a step from its layer list down to
// every feature and aperture and decides what is drawn, in which colour, pen mode, width, cap and
// polarity. Every pixel goes through the abstract primitives below; the mapping between step
// coordinates (nanometres, Y up) and pixels through the six mapping operations.

#include "geometry/QelBase.h"
#include "geometry/QelLayers.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/OwningList.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class FeatureGridCache;
class TBmpOfStepItem;
class TQelFeSlotItem;
class TQelListFeature;
class TQelListPolyStep;

// Colours are platform colour values $00BBGGRR.
using TColor = int32_t;

enum TQelDisplayMode : uint8_t { DMFilled, DMOutlined };

// The visitor's fixed colours.
inline constexpr TColor QelDarkGrey = 0x202020;       // masks and clear features
inline constexpr TColor QelNavajoWhite = 0xADDEFF;    // features marked by the checks
inline constexpr TColor QelRouteDirColor = 0x0045FF;  // route directions
inline constexpr TColor QelSkyBlue = 0xEBCE87;        // bound-box frames

// The raster operations of the pen, numbered as the platform numbers them.
inline constexpr int QelPenCopy = 4;
inline constexpr int QelPenMaskNotPen = 9;  // destination AND NOT pen
inline constexpr int QelPenMerge = 10;      // destination OR pen

// End caps of the pen.
inline constexpr int QelCapRound = 0;
inline constexpr int QelCapSquare = 256;
inline constexpr int QelCapFlat = 512;

class TQelCommonDrawVisitor : public TQelObjectVisitor {
public:
  TQelCommonDrawVisitor();
  ~TQelCommonDrawVisitor() override;

  // The published properties.
  const OwningList<TBmpOfStepItem>& BmpsOfStepItems() const { return *FBmpsOfStepItems; }
  TQelBox DrawBox() const { return FDrawBox; }
  void SetDrawBox(const TQelBox& B) { FDrawBox = B; }
  TQelBox UpdateBox() const { return FUpdateBox; }
  void SetUpdateBox(const TQelBox& B) { FUpdateBox = B; }
  bool RedrawEmbeddeds() const { return FRedrawEmbeddeds; }
  void SetRedrawEmbeddeds(bool V) { FRedrawEmbeddeds = V; }
  bool DrawTabs() const { return FDrawTabs; }
  void SetDrawTabs(bool V) { FDrawTabs = V; }
  // Assigning another table makes the visitor draw with it; it still owns only its own.
  TQelLayerColors* LayerColors() const { return FLayerColors; }
  void SetLayerColors(TQelLayerColors* AColors) {
    FLayerColors = AColors ? AColors : FLayerColorsOrg.get();
  }
  bool DrawingEmbeddeds() const { return FDrawingEmbeddeds; }
  void SetDrawingEmbeddeds(bool V) { FDrawingEmbeddeds = V; }
  TColor TransparentColor() const { return FTransparentColor; }
  bool UseMultipleBmps() const { return FUseMultipleBmps; }
  void SetUseMultipleBmps(bool V) { FUseMultipleBmps = V; }
  bool DrawHighLightOnly() const { return FDrawHighLightOnly; }
  void SetDrawHighLightOnly(bool V) { FDrawHighLightOnly = V; }
  TColor HighLightColor() const { return FHighLightColor; }
  void SetHighLightColor(TColor C) { FHighLightColor = C; }
  int16_t ViewRot() const { return FViewRot; }
  void SetViewRot(int16_t R) { FViewRot = R; }
  bool ViewMir() const { return FViewMir; }
  void SetViewMir(bool M) { FViewMir = M; }
  TQelPoint ViewRotPoint() const { return FViewRotPoint; }
  void SetViewRotPoint(TQelPoint P) { FViewRotPoint = P; }
  float ColCvrPercent() const { return FColCvr; }
  TColor ColCvrCol() const { return FColCvrCol; }
  void SetColCvrCol(TColor C) { FColCvrCol = C; }
  bool ShowRouteDirections() const { return FShowRouteDirections; }
  void SetShowRouteDirections(bool V) { FShowRouteDirections = V; }
  bool HighlightMinShapeWidth() const { return FHighlightMinShapeWidth; }
  void SetHighlightMinShapeWidth(bool V) { FHighlightMinShapeWidth = V; }
  bool HighlightMinRing() const { return FHighlightMinRing; }
  void SetHighlightMinRing(bool V) { FHighlightMinRing = V; }
  bool HighlightMinNPClearance() const { return FHighlightMinNPClearance; }
  void SetHighlightMinNPClearance(bool V) { FHighlightMinNPClearance = V; }
  TQelDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TQelDisplayMode M) { FDisplayMode = M; }
  bool DisplayPanelAsIndividualBoards() const { return FDisplayPanelAsIndividualBoards; }
  void SetDisplayPanelAsIndividualBoards(bool V) { FDisplayPanelAsIndividualBoards = V; }
  bool ShowTabHoleCprConflicts() const { return FShowTabHoleCprConflicts; }
  void SetShowTabHoleCprConflicts(bool V) { FShowTabHoleCprConflicts = V; }

  // Outlines a box in sky blue with the given pen width (0 in outlined mode).
  void DrawBoundBox(const TQelBox& BoundBox, int32_t APenWidith);
  // The transparent colour of a step for the visible layers and the colour table in use.
  void CalculateTransparentColor(const TQelStepItem& AStep);

  void VisitQelFeArc(TQelFeArc& AObject) override;
  void VisitQelFeature(TQelFeature& AObject) override;
  void VisitQelFeComponent(TQelFeComponent& AObject) override;
  void VisitQelFeHoleItem(TQelFeHoleItem& AObject) override;
  void VisitQelFeLine(TQelFeLine& AObject) override;
  void VisitQelFePadItem(TQelFePadItem& AObject) override;
  void VisitQelFePolygonItem(TQelFePolygonItem& AObject) override;
  void VisitQelFeSegment(TQelFeSegment& AObject) override;
  void VisitQelFeSlotItem(TQelFeSlotItem& AObject) override;
  void VisitQelFeTabItem(TQelFeTabItem& AObject) override;
  void VisitQelFeTextItem(TQelFeTextItem& AObject) override;
  void VisitQelInstanceItem(TQelInstanceItem& AObject) override;
  void VisitQelLayerItem(TQelLayerItem& AObject) override;
  void VisitQelList(TQelList& AObject) override;
  void VisitQelListLayer(TQelListLayer& AObject) override;
  void VisitQelObject(TQelObject& AObject) override;
  void VisitQelPolygon(TQelPolygon& AObject) override;
  void VisitQelPolygonAdv(TQelPolygonAdv& AObject) override;
  void VisitQelSetItem(TQelSetItem& AObject) override;
  void VisitQelShape(TQelShape& AObject) override;
  void VisitQelShBasic(TQelShBasic& AObject) override;
  void VisitQelShDonut(TQelShDonut& AObject) override;
  void VisitQelShDrillTool(TQelShDrillTool& AObject) override;
  void VisitQelShMoire(TQelShMoire& AObject) override;
  void VisitQelShPolygonShape(TQelShPolygonShape& AObject) override;
  void VisitQelShRect(TQelShRect& AObject) override;
  void VisitQelShRounded(TQelShRounded& AObject) override;
  void VisitQelShTab(TQelShTab& AObject) override;
  void VisitQelShThermal(TQelShThermal& AObject) override;
  void VisitQelShUserShape(TQelShUserShape& AObject) override;
  void VisitQelStepContainer(TQelStepContainer& AObject) override;
  void VisitQelStepItem(TQelStepItem& AObject) override;

  // The drawing primitives. Coordinates and widths are step nanometres.
  virtual bool CanvasNeedsMapping() const = 0;
  virtual TColor GetPenColor() const = 0;
  virtual int GetPenMode() const = 0;
  virtual TQelPoint GetPenPos() const = 0;
  virtual int32_t GetPenWidth() const = 0;
  virtual bool IsFlatCapStyle() const = 0;
  virtual void DrawArcTo(
      TQelPoint AStart, TQelPoint ACenter, TQelPoint AEnd, int32_t ARadius, bool AClockwise) = 0;
  virtual void DrawCircle(TQelPoint ACenter, int32_t ARadius) = 0;
  virtual void DrawHexagon(TQelPoint ACenter, int32_t ARadius, double ARotation) = 0;
  virtual void LineTo(TQelPoint APoint) = 0;
  virtual void DrawOctagon(TQelPoint ACenter, int32_t ARadius, double ARotation) = 0;
  virtual void DrawOblong(TQelPoint ACenter, int32_t AWidth, int32_t AHeight, double ARotation) = 0;
  virtual void DrawPnpMark(TQelPoint ACenter, int32_t ARadius, double ARotation) = 0;
  virtual void DrawPolySteps(TQelPoint AStart, const TQelListPolyStep& ASteps) = 0;
  virtual void FillPolySteps(TQelPoint AStart, const TQelListPolyStep& ASteps) = 0;
  virtual void DrawRect(TQelPoint ACenter, int32_t AWidth, int32_t AHeight, double ARotation) = 0;
  virtual void DrawTriangle(TQelPoint ACenter,
                            int32_t AWidth,
                            int32_t AHeight,
                            double ARotation) = 0;
  virtual void ReportDrawProgress() = 0;
  virtual void RedrawUpdateBox(TQelStepItem& AStep) = 0;
  virtual void PrepareStepBitmap(TQelStepItem& AStep) = 0;
  virtual void TogglePolarity() = 0;
  virtual void MoveTo(TQelPoint APoint) = 0;
  virtual void SetCapStyle(int ACapStyle) = 0;
  virtual void SetColor(TColor AColor) = 0;
  virtual void SetPenWidth(int32_t AWidth) = 0;
  virtual void SetPenMode(int AMode) = 0;

  // The mapping between step coordinates and screen pixels.
  virtual void CalculateAndSetCanvasZoomFactor(const TQelBox& BoundBox,
                                               int ViewWidth,
                                               int ViewHeight) = 0;
  virtual void CalculateAndSetCanvasOffset(const TQelBox& BoundBox, int ViewHeight) = 0;
  virtual TQelBox CalculateDrawBox(int ImageWidth, int ImageHeight, TQelPoint ACenter) = 0;
  virtual TQelPoint ScreenToStepCoordinatesZ(QPoint P) = 0;
  virtual QPoint StepToScreenCoordinates(TQelPoint P) = 0;
  virtual void SetCanvasZoomFactor() = 0;

protected:
  // White or black, whichever stands out against the pen colour: an outlined circle with its
  // two diagonals marks an unplated hole.
  void DrawNonPlatedMark(TQelPoint ACenter, int32_t ARadius);
  // Chevrons along a routed path, a circle at its start and a square at its end.
  void DrawRouteDirections(TQelPoint AStart, const TQelListPolyStep& ASteps);
  // Bitmaps in use outside a highlight pass: instances are stamped, so features stay in their
  // step's own coordinates.
  bool drawingDirectly() const { return !FUseMultipleBmps || FDrawHighLightOnly; }
  void visitFeaturesInView(TQelListFeature& AList);

  TColor FTransparentColor = 0;
  TColor FHighLightColor = 0;
  TColor FColCvrCol = -1;
  TColor FCurrentSetColor = 0;
  std::unique_ptr<OwningList<TBmpOfStepItem>> FBmpsOfStepItems;
  bool FContourLayerVisible = false;
  bool FDontDrawOuterSlots = false;
  TQelBox FDrawBox;
  bool FDrawHighLightOnly = false;
  bool FDrawingEmbeddeds = false;
  bool FDrillLayerVisible = false;
  bool FSolderMaskVisible = false;
  bool FMainStepIsStepContainer = false;
  TQelPoint FFeatureLocation;
  TQelPoint FInstanceLocation;
  int FCapStyle = QelCapRound;
  TQelBox FStepRouteBox;
  TQelBox FStepContainerBoundBox;
  TQelFeTabItem* FCurrentTab = nullptr;  // owned by its instance
  bool FDrawTabs = false;
  bool FUseMultipleBmps = false;
  TQelLayerColors* FLayerColors = nullptr;  // FLayerColorsOrg or the caller's table
  std::unique_ptr<TQelLayerColors> FLayerColorsOrg;
  int32_t FCurrentLayerID = 0;
  bool FRedrawEmbeddeds = false;
  bool FFeatureInView = false;
  bool FEntireMainStepInView = false;
  TQelBox FUpdateBox;
  TQelPoint FParentRotLoc;
  float FParentRot = 0;
  int16_t FViewRot = 0;
  TQelPoint FViewRotPoint;
  bool FViewMir = false;
  float FColCvr = 0;
  bool FShowRouteDirections = false;
  TQelDisplayMode FDisplayMode = DMFilled;
  int32_t FLayerMinFeatureWidth = 0;
  bool FHighlightMinNPClearance = false;
  bool FHighlightMinNPClearanceSlot = false;
  TQelStepContainer* FStepContainer = nullptr;  // owned by the board
  TQelStepItem* FStepItem = nullptr;            // owned by the board or its panel
  bool FDisplayPanelAsIndividualBoards = false;
  bool FHighlightMinShapeWidth = false;
  bool FHighlightMinRing = false;
  bool FShowTabHoleCprConflicts = false;
  qsizetype FSetCount = 0;
  TQelPoint FInstRotPoint;
  float FinstRot = 0;
  bool FHasTabSldRemoval = false;
  bool FHasUserShapeWithExposureOff = false;
  bool FDontDrawUserShapes = false;
  // Set while a polygon aperture's contours are drawn relative to the feature location.
  bool FIsPolygonShape = false;
  TColor FDrillColor = 0;
  TQelLayerItem* FCurrentLayer = nullptr;  // the layer being drawn; owned by its step
  // A visitor drawing a band of a board on a thread of its own (see TQelDrawVisitor::drawInBands):
  // it leaves the board's progress reports and load stage to the visitor on the calling thread.
  bool fBandWorker = false;
  // While a board is drawn in bands: the band's rows in step coordinates, grown by a margin no
  // feature draws beyond its box. A set with a grid offers the band only the features near its
  // rows; in a set without one, a feature whose box misses them is walked dry (fDry): the pen,
  // cap and position change as they would, but no path is built and nothing is painted.
  std::optional<TQelBox> fBandBox;
  // The band's rows grown by the little a pad, line or arc draws beyond its box: one of those
  // clear of them is walked dry even when the grid offers it.
  std::optional<TQelBox> fPlainBandBox;
  bool fDry = false;
  // The feature lists' grids, shared with the band visitors; checked once in each draw, counted
  // here (0 before the first: checked at every use).
  std::shared_ptr<FeatureGridCache> fGrids;
  uint64_t fDrawSerial = 0;
  // Set while DrawStepItem draws: long lists' grids are checked after the walk, and the draw
  // is done again should one prove wrong (FeatureGridCache::settled).
  bool fDeferGridChecks = false;
  std::vector<uint64_t> fGridMarks;  // scratch of the grid's queries
  std::vector<uint32_t> fGridHits;
};
