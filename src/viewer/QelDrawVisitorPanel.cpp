// The panel side of the drawing visitor: the entry point of every repaint, the cache of step
// bitmaps, panels with their instances (stamped from the cache or drawn directly under rotation),
// tabs with their holes, scrap marks, tab-hole conflicts and colour coverage.

#include "board/QelData.h"
#include "board/QelFeTab.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelFeatureGrid.h"
#include "viewer/QelPanelGeometry.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// Looks at the step's parent, not the step itself. A panel that fails this test is handled below
// as nested inside another panel.
bool isBoardStep(const TQelStepItem& S) {
  return dynamic_cast<const TQelBoard*>(S.Parent()) != nullptr;
}

// A zero rotation returns the point exactly as it came; any other angle is narrowed to float
// first.
TQelPoint turned(TQelPoint P, double Rotation, TQelPoint Origin) {
  if (Rotation != 0) P.Rotate(static_cast<float>(Rotation), Origin);
  return P;
}

// Reflects across the vertical line X = OriginX: with OriginX 100, a point at 30 lands at 170. The
// doubling is done in 64 bits because it can exceed 32, and the result is narrowed with a check.
TQelPoint mirroredX(TQelPoint P, int32_t OriginX) {
  return {checkedNarrow<int32_t>(2 * int64_t(OriginX) - P.X), P.Y};
}

TQelPoint plus(TQelPoint A, TQelPoint B) {
  A.AddPoint(B);
  return A;
}
TQelPoint minus(TQelPoint A, TQelPoint B) {
  A.SubstractPoint(B);
  return A;
}

// Gives the upright box around the four turned corners, so it can be larger than the turned box
// itself: a 100 by 100 square turned 45 degrees yields about 141 by 141. That suits visibility
// tests, which may keep too much but must not lose anything.
TQelBox boxTurned(const TQelBox& B, double Rotation, TQelPoint Origin) {
  TQelBox r = TQelBox::Cleared();
  for (int i = 0; i < 4; ++i) r.Union(turned(B.GetCornerByIndex(i), Rotation, Origin));
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The entry point and the cache

TBmpOfStepItem* TQelDrawVisitor::DrawStepItem(
    TQelStepItem& AStepItem, int Width, int Height, const TQelBox& DrawArea, bool RedrawEmbeddeds) {
  // The previous zoom is kept for the test below: bitmaps rendered at another scale cannot be
  // reused.
  const int32_t old = FZoomFactor;
  FZoomFactor = CalculateCanvasZoomFactor(DrawArea, Width, Height);
  // Has to come before the IsEmpty test below. Purging empties the cache for a plain board or for
  // a step other than the one last shown, and that in turn forces a rebuild.
  PurgeBmpsOfStepItems(AStepItem);
  // The board cannot change during the draw: its grids are checked once, the long lists' after
  // the walk. Drawings outside one (a highlight pass after an edit) check them at every use.
  if (!fBandWorker) fDrawSerial = ++fDrawCount;
  // A destructor, so that it runs on return, on a throw and after the repeated draw alike. Bands
  // leave the grids alone because they share the main visitor's. At draw 20 the grids last used
  // before draw 4 go; up to draw 16 the limit is 0.
  struct EndOfDraw {
    TQelDrawVisitor& v;
    ~EndOfDraw() {
      if (v.fBandWorker) return;
      v.fGrids->dropUnusedBefore(v.fDrawSerial > kGridDraws ? v.fDrawSerial - kGridDraws : 0);
      v.fDrawSerial = 0;
    }
  } endOfDraw{*this};
  // If the last draw put its instances straight on the main bitmap, there are no step bitmaps to
  // stamp from, so that case rebuilds too.
  FRedrawEmbeddeds =
      RedrawEmbeddeds || !FUseMultipleBmps || FZoomFactor != old || FBmpsOfStepItems->IsEmpty();
  CalculateTransparentColor(AStepItem);
  if (FRedrawEmbeddeds) {
    // Assumed for now; PrepareStepBitmap withdraws it once the sizes of a panel's bitmaps are
    // known.
    FUseMultipleBmps = true;
    clearBitmaps();
    FMainStepIsStepContainer = dynamic_cast<TQelStepContainer*>(&AStepItem) != nullptr;
    FDrillLayerVisible = AStepItem.LayerVisible(766);
    FDrawBox = CalculateDrawBox(Width, Height, DrawArea.GetCenter());
    // When the whole step is in view, VisitQelInstanceItem skips its box test for each instance.
    FEntireMainStepInView = FDrawBox.Check(AStepItem.BoundBox()) == crSurrounds;
  }
  try {
    const int bands = bandsFor(AStepItem, Width, Height);
    // Threads drawing at once wait on the raster engine's lock (see PendingRasterOp); one alone
    // does better drawing small features in their raster operation straight onto the canvas than
    // passing the whole picture through the scratch picture for each colour.
    fDeferRasterOps = bands > 1 || fBandWorker;
    fDeferGridChecks = true;
    if (bands > 1)
      drawInBands(AStepItem, Width, Height, DrawArea, bands);
    else
      AStepItem.AcceptQelObjectVisitor(*this);
    // Must happen while the canvas is still current: the coverage measurement below reads pixels,
    // and drawings still waiting in the scratch picture would be missed.
    flushRasterOps();
    fDeferRasterOps = false;
    fDeferGridChecks = false;
  } catch (...) {
    // Dropped, not applied, since the picture is being given up, and done before the bitmaps that
    // own the waiting canvas are freed.
    dropRasterOps();
    fDeferRasterOps = false;
    fDeferGridChecks = false;
    // The grids are shared with the bands, so the main visitor alone abandons their checks.
    if (!fBandWorker) fGrids->abandonChecks();
    fBandRows.reset();
    fBandBox.reset();
    fPlainBandBox.reset();
    fDry = false;
    // The walk stopped half-way: no transform, clip, path or instance state may outlive it.
    fPath.reset();
    // Goes through every cached bitmap, because the throw may have come while an embedded step was
    // being rendered. The main one also matters: clearBitmaps keeps it for a later draw.
    for (qsizetype i = 0; i < FBmpsOfStepItems->Count(); ++i) {
      TQelCanvas& c = FBmpsOfStepItems->Items(i)->Canvas();
      c.World = QTransform();
      c.Advanced = false;
      c.SetClip(std::nullopt);
      c.Release();
    }
    FinstRot = 0;
    FInstanceLocation = {};
    FDrawingEmbeddeds = false;
    FDrawTabs = false;
    clearBitmaps();  // half-drawn bitmaps must not be stamped later
    // It may point into a bitmap that was just freed.
    FCanvas = nullptr;
    throw;
  }
  // A grid checked after the walk proved wrong, the board having changed since it was built:
  // the picture may lack features, and is drawn again over grids built afresh.
  if (!fBandWorker && !fGrids->settled(fDrawSerial))
    return DrawStepItem(AStepItem, Width, Height, DrawArea, true);
  // Runs after the walk, on the finished picture; bandsFor keeps such a draw on one thread.
  if (FColCvrCol >= 0) measureCoverage(AStepItem);
  TBmpOfStepItem* result = GetMainBmp();
  // The next draw without a rebuild repaints the whole view unless a smaller update box is set
  // before it.
  FUpdateBox = FDrawBox;
  return result;
}

// Compares steps by address. The main bitmap, at index 0, is searched as well; null means the step
// has not been rendered yet.
TBmpOfStepItem* TQelDrawVisitor::GetBmpOfStepItem(const TQelStepItem* AStep) const {
  for (qsizetype i = 0; i < FBmpsOfStepItems->Count(); ++i)
    if (FBmpsOfStepItems->Items(i)->StepItem() == AStep) return FBmpsOfStepItems->Items(i);
  return nullptr;
}

// The main bitmap is whichever was added first. Waiting raster operations are applied and the
// canvas released before it is handed out, so the caller sees the finished picture. An empty cache
// or a bitmap without pixels gives null.
TBmpOfStepItem* TQelDrawVisitor::GetMainBmp() {
  if (FBmpsOfStepItems->IsEmpty()) return nullptr;
  flushRasterOps();
  TBmpOfStepItem* main = FBmpsOfStepItems->Items(0);
  if (main->Width() == 0 || main->Height() == 0) return nullptr;
  main->Canvas().Release();
  return main;
}

// Keeps the cache only for a panel that has embedded steps and is the one the main bitmap shows;
// then just the bitmaps of steps no longer embedded in it are removed. Otherwise everything goes.
// Returns how many bitmaps were dropped.
int TQelDrawVisitor::PurgeBmpsOfStepItems(TQelStepItem& AStepItem) {
  if (FBmpsOfStepItems->IsEmpty()) return 0;
  // The waiting operation holds a pointer to a canvas that may be deleted below.
  flushRasterOps();
  auto* panel = dynamic_cast<TQelStepContainer*>(&AStepItem);
  if (!panel || panel->FEmbeddeds.IsEmpty() ||
      FBmpsOfStepItems->Items(0)->StepItem() != &AStepItem) {
    const int n = int(FBmpsOfStepItems->Count());
    clearBitmaps();
    FCanvas = nullptr;
    return n;
  }
  int removed = 0;
  // Runs backwards so that a deletion does not shift entries still to be looked at, and stops at 1
  // to spare the main bitmap.
  for (qsizetype i = FBmpsOfStepItems->Count() - 1; i >= 1; --i) {
    if (panel->FEmbeddeds.IndexOf(FBmpsOfStepItems->Items(i)->StepItem()) < 0) {
      FBmpsOfStepItems->Delete(i);
      ++removed;
    }
  }
  return removed;
}

// Takes the main bitmap out by putting an empty pointer in its slot, then destroys the rest. Any
// raster operation still waiting must be applied or dropped beforehand, as its canvas may be among
// those freed.
void TQelDrawVisitor::clearBitmaps() {
  if (!FBmpsOfStepItems->IsEmpty())
    fSpareBitmap = FBmpsOfStepItems->Put(0, std::unique_ptr<TBmpOfStepItem>());
  FBmpsOfStepItems->Clear();
}

// The spare leaves the member either way: one of the right size is handed out again, one of
// another size is freed here. Negative sizes are compared as zero.
std::unique_ptr<TBmpOfStepItem> TQelDrawVisitor::takeSpareBitmap(int AWidth, int AHeight) {
  std::unique_ptr<TBmpOfStepItem> bmp = std::move(fSpareBitmap);
  if (bmp && bmp->Width() == std::max(AWidth, 0) && bmp->Height() == std::max(AHeight, 0)) {
    bmp->Reuse();
    return bmp;
  }
  return std::make_unique<TBmpOfStepItem>(AWidth, AHeight);
}

// Sums over the embedded steps, not the instances, since one bitmap serves all instances of a
// step. A route box of 1,000,000 by 500,000 at zoom 1000 counts as 1001 x 501 x 8 = 4,012,008
// bytes.
int64_t TQelDrawVisitor::panelBitmapBytes(TQelStepContainer& APanel) const {
  int64_t bytes = 0;
  for (qsizetype i = 0; i < APanel.FEmbeddeds.Count(); ++i) {
    const TQelBox r = APanel.FEmbeddeds.GetItem(i)->RouteBox();
    // A box whose west lies beyond its east is empty and needs no bitmap.
    if (r.W > r.E) continue;
    // The picture and its stamp, four bytes a pixel each.
    bytes += int64_t(std::llround((double(r.E) - r.W) / FZoomFactor) + 1) *
             (std::llround((double(r.N) - r.S) / FZoomFactor) + 1) * 8;
  }
  return bytes;
}

// Chooses the bitmap the step is drawn on and paints its background, leaving FCanvas and FOffset
// on it. In a rebuild the first call makes the main bitmap, sized to the draw box, and later calls
// make embedded ones, sized to the step's route box. Without a rebuild the main bitmap is used
// again. Pen mode, colour and display mode come back unchanged.
void TQelDrawVisitor::PrepareStepBitmap(TQelStepItem& AStep) {
  TBmpOfStepItem* bmp = nullptr;
  // Owns a new bitmap until it joins the cache at the end; the raw pointer stays valid across that
  // move.
  std::unique_ptr<TBmpOfStepItem> fresh;
  if (FRedrawEmbeddeds) {
    ++fStepRenders;
    if (FBmpsOfStepItems->IsEmpty()) {
      FDrawingEmbeddeds = false;
      // Converted to double before subtracting, as the difference of two 32-bit coordinates can
      // overflow. A box 1,600,000 wide at zoom 1000 gives 1600 pixels.
      const int w = int(std::llround((double(FDrawBox.E) - FDrawBox.W) / FZoomFactor));
      const int h = int(std::llround((double(FDrawBox.N) - FDrawBox.S) / FZoomFactor));
      fresh = takeSpareBitmap(w, h);
      FOffset = CalculateCanvasOffset(FDrawBox, h);
      if (auto* panel = dynamic_cast<TQelStepContainer*>(&AStep)) {
        double area = viewerpanel::GetLargestEmbeddedArea(*panel, FDrawBox);
        // With no embedded step in view, the largest one anywhere on the panel decides instead.
        if (area == 0) area = viewerpanel::GetLargestEmbeddedArea(*panel, panel->BoundBox());
        // Turns the area into pixels. A step of 2,000,000 by 1,000,000 covers 2,000,000 pixels at
        // zoom 1000 and is cached on a 1920 x 1080 screen (2,073,600 pixels). At zoom 900 it
        // covers about 2,469,136, and the instances are drawn directly.
        area /= double(FZoomFactor) * FZoomFactor;
        FUseMultipleBmps = area <= double(fScreenSize.width()) * fScreenSize.height() &&
                           panelBitmapBytes(*panel) <= kBitmapCacheCap;
      }
    } else {
      const TQelBox r = AStep.RouteBox();
      const int w = int(std::llround((double(r.E) - r.W) / FZoomFactor));
      const int h = int(std::llround((double(r.N) - r.S) / FZoomFactor));
      fresh = std::make_unique<TBmpOfStepItem>(w, h);
      FOffset = CalculateCanvasOffset(r, h);
    }
    bmp = fresh.get();
  } else {
    bmp = FBmpsOfStepItems->Items(0);
  }
  bmp->SetStepItem(&AStep);
  bmp->SetOffset(FOffset);
  FCanvas = &bmp->Canvas();
  SetCanvasZoomFactor();
  // The bands' boxes are worked out from FOffset, so they can be set only once this bitmap's
  // offset is known.
  if (fBandRows) {
    fBandBox = bandBox(*fBandRows, false);
    fPlainBandBox = bandBox(*fBandRows, true);
  }
  // The background fills below change all three settings; the step's own drawing must find them as
  // they were.
  const int mode = GetPenMode();
  const TColor color = GetPenColor();
  const TQelDisplayMode display = FDisplayMode;
  FDisplayMode = DMFilled;
  // A reused picture still holds the last draw inside the update box, which is blanked before the
  // layers are drawn again.
  if (!FRedrawEmbeddeds) {
    SetPenMode(0);  // black
    QPainterPath p;
    p.addRect(QRectF(FUpdateBox.W, FUpdateBox.S, double(FUpdateBox.E) - FUpdateBox.W,
                     double(FUpdateBox.N) - FUpdateBox.S));
    fillPath(p, false);
  }
  // Without a rebuild the picture outside the update box stays: the background goes in there only.
  std::optional<QRect> clip;
  if (!FRedrawEmbeddeds) {
    // Screen rows run downwards, so the south-west corner supplies the left and bottom edges and
    // the north-east corner the right and top. Normalizing puts the edges in order should the
    // mapping swap them.
    const QPoint sw = StepToScreenCoordinates(FUpdateBox.SW());
    const QPoint ne = StepToScreenCoordinates(FUpdateBox.NE());
    clip = QRect(QPoint(sw.x(), ne.y()), QPoint(ne.x(), sw.y())).normalized();
  }
  FCanvas->SetClip(clip);
  if ((FMainStepIsStepContainer && FDrawingEmbeddeds) || !AStep.LayerVisible(256)) {
    SetPenMode(QelPenCopy);
    SetColor(FTransparentColor);
    if (FDrawingEmbeddeds && FDisplayPanelAsIndividualBoards) {
      // The profile is a closed contour, so the end of its last step is also its start; the count
      // is tested because an empty list has no last step.
      if (AStep.FProfile.Count() > 0)
        FillPolySteps(AStep.FProfile.Last()->EndLocation, AStep.FProfile);
    } else if (FDrawingEmbeddeds) {
      TQelBox r = AStep.RouteBox();
      // One pixel more on each side, so that rounding leaves no uncovered edge.
      r.Expand(FZoomFactor);
      DrawRect(r.GetCenter(), r.GetWidth(), r.GetHeight(), 0);
    } else if (!FDisplayPanelAsIndividualBoards && AStep.RouteBox().W < AStep.RouteBox().E) {
      const TQelBox r = AStep.RouteBox();
      DrawRect(r.GetCenter(), r.GetWidth(), r.GetHeight(), 0);
    }
  }
  FCanvas->SetClip(std::nullopt);
  FDisplayMode = display;
  SetPenMode(mode);
  SetColor(color);
  if (fresh) {
    // Where boards are shown individually the key is 0 and not the colour the profile was filled
    // with.
    fresh->SetKeyColor(FDisplayPanelAsIndividualBoards ? 0 : FTransparentColor);
    // Added in order of preparation, which is what puts the main bitmap at index 0.
    FBmpsOfStepItems->Add(std::move(fresh));
  }
}

// Visits the step's layers alone, clipped to the update box, so pixels outside it stay. If a layer
// throws, DrawStepItem's handler removes the clip.
void TQelDrawVisitor::RedrawUpdateBox(TQelStepItem& AStep) {
  const QPoint sw = StepToScreenCoordinates(FUpdateBox.SW());
  const QPoint ne = StepToScreenCoordinates(FUpdateBox.NE());
  canvas().SetClip(QRect(QPoint(sw.x(), ne.y()), QPoint(ne.x(), sw.y())).normalized());
  AStep.FLayers.AcceptQelObjectVisitor(*this);
  canvas().SetClip(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Panels and instances

void TQelDrawVisitor::VisitQelStepContainer(TQelStepContainer& AObject) {
  // Remembered for the instance and tab visits, which ask whether this panel is nested and search
  // its instances.
  FStepContainer = &AObject;
  const bool own = isBoardStep(AObject);
  const bool individual = FDisplayPanelAsIndividualBoards;
  const TColor transparent = FTransparentColor;
  // The colour is replaced just while the panel's own step is visited and is put back before any
  // instance is drawn.
  if (individual && own) FTransparentColor = 0;
  VisitQelStepItem(AObject);
  FTransparentColor = transparent;
  // The tab pass goes by the panel's own layers. Rendering a board's bitmap on the way visits
  // the board's layer list, which would otherwise decide it, and only on a draw that builds the
  // cache: tabs would come and go with a pan.
  const bool contourVisible = FContourLayerVisible;
  const bool drillVisible = FDrillLayerVisible;
  const bool maskVisible = FSolderMaskVisible;
  // A panel directly under a board starts its instances at the origin and supplies the box that
  // tab contours are cut to. A nested one keeps the location summed up so far, and its contents
  // are not shown as individual boards.
  if (own) {
    FStepContainerBoundBox = AObject.BoundBox();
    FInstanceLocation = {};
  } else {
    FDisplayPanelAsIndividualBoards = false;
  }
  FDrawingEmbeddeds = true;
  // Instances are walked twice, boards first and tabs second. In a single pass, a neighbouring
  // board drawn later could cover a tab already drawn.
  FDrawTabs = false;
  AObject.FInstances.AcceptQelObjectVisitor(*this);
  FDrawTabs = true;
  FContourLayerVisible = contourVisible;
  FDrillLayerVisible = drillVisible;
  FSolderMaskVisible = maskVisible;
  FHasTabSldRemoval = viewerpanel::HasTabSldRemoval(AObject);
  AObject.FInstances.AcceptQelObjectVisitor(*this);
  FDrawTabs = false;
  // A nested panel leaves the flag set, because the panel around it is still going through its
  // instances.
  if (own) FDrawingEmbeddeds = false;
  // These layers come after the instances so that the boards do not cover them.
  for (qsizetype i = 0; i < AObject.FLayers.Count(); ++i) {
    TQelLayerItem& l = *AObject.FLayers.GetItem(i);
    const int32_t id = l.LayerID();
    if (l.FLayerID.Visible && ((id >= 769 && id <= 775) || (id >= 1025 && id <= 1031) ||
                               l.FLayerID.IsDrill() || id == 4096 || id == 262))
      l.AcceptQelObjectVisitor(*this);
  }
  FDisplayPanelAsIndividualBoards = individual;
  // Leaves the offset matching the main bitmap, whichever bitmap was prepared last.
  if (!FBmpsOfStepItems->IsEmpty()) FOffset = FBmpsOfStepItems->Items(0)->Offset();
}

// Being selected outranks the other states: an instance both selected and locked matches the two
// selection colours but not the one for locked. With route directions shown, their colour matches
// every instance.
bool TQelDrawVisitor::InstanceMatchesHighlight(const TQelInstanceItem& AInstance) const {
  const TQelInstPlacementStatus& s = AInstance.FPlacementStatus;
  if (FShowRouteDirections && FHighLightColor == QelRouteDirColor) return true;
  if (s.Selected) return FHighLightColor == 0x00FFFF || FHighLightColor == 0xE0FFFF;
  return (s.TempLoc && FHighLightColor == 0x0000FF) ||
         (s.Locked && FHighLightColor == 0xFF0000) ||
         (s.LockGroupID != 0 && FHighLightColor == 0xF0CAA6);
}

// Handles one instance in one of three ways: its tabs in the tab pass, otherwise a stamp from the
// cache or a direct drawing. FInstanceLocation sums the locations through nested panels, so each
// way out after the addition puts the parent's value back for the next sibling.
void TQelDrawVisitor::VisitQelInstanceItem(TQelInstanceItem& AObject) {
  TQelStepItem* S = AObject.FStep;
  if (!S) return;
  if (FDrawHighLightOnly && !InstanceMatchesHighlight(AObject)) return;
  if (FDrawTabs && AObject.FTabs.IsEmpty()) return;
  const TQelPoint parent = FInstanceLocation;
  if (!FEntireMainStepInView &&
      !viewerpanel::AbsoluteRouteBox(AObject, parent).InterSectsWith(FDrawBox))
    return;
  const TQelPoint L = AObject.FLocation;
  FInstanceLocation.AddPoint(L);
  // Drawing the instance's step overwrites both of these; they are restored at the end.
  TQelStepItem* stepItem = FStepItem;
  const TQelBox routeBox = FStepRouteBox;
  const double rho = AObject.FRotation;
  const bool own = FStepContainer && isBoardStep(*FStepContainer);

  if (FDrawTabs) {
    const TColor transparent = FTransparentColor;
    if (FHasTabSldRemoval) FTransparentColor = QelDarkGrey;
    SetPenMode(QelPenMerge);
    SetColor(FTransparentColor);
    const TQelPoint keep = FInstanceLocation;
    // With step bitmaps in use, just the instance's own location counts here, without those of the
    // panels around it.
    if (FUseMultipleBmps) FInstanceLocation = L;
    // Tab positions are taken relative to the south-west corner of the step's bounding box.
    FInstanceLocation.AddPoint(S->BoundBox().SW());
    AObject.FTabs.AcceptQelObjectVisitor(*this);
    FTransparentColor = transparent;
    if (FShowTabHoleCprConflicts) DisplayTabHoleCprConflicts(AObject);
    FInstanceLocation = keep;
    FInstanceLocation = parent;
    FinstRot = 0;
    return;
  }

  // A highlight pass draws directly even when bitmaps are cached, since a stamp would bring back
  // the ordinary picture.
  const bool stamping = FUseMultipleBmps && !FDrawHighLightOnly;
  TBmpOfStepItem* bmp = nullptr;
  if (stamping) {
    bmp = GetBmpOfStepItem(S);
    // The first instance of a step renders its bitmap and later ones find it. The rendering moves
    // the canvas and offset to the new bitmap, hence the values saved around it.
    if (!bmp) {
      TQelCanvas* keepCanvas = FCanvas;
      const TQelPoint keepOffset = FOffset;
      const bool keepRedraw = FRedrawEmbeddeds;
      TQelStepContainer* keepContainer = FStepContainer;
      // Makes PrepareStepBitmap create a bitmap instead of drawing over the main one.
      FRedrawEmbeddeds = true;
      S->AcceptQelObjectVisitor(*this);  // prepares and fills a new embedded bitmap
      FCanvas = keepCanvas;
      FOffset = keepOffset;
      FRedrawEmbeddeds = keepRedraw;
      FStepContainer = keepContainer;
      // A board's bitmap is the last one added. A nested panel's is followed by those of its own
      // embedded steps, so it has to be looked up.
      bmp = dynamic_cast<TQelStepContainer*>(S)
                ? GetBmpOfStepItem(S)
                : FBmpsOfStepItems->Items(FBmpsOfStepItems->Count() - 1);
      if (CanvasNeedsMapping()) {
        const bool drawing = FDrawingEmbeddeds;
        FDrawingEmbeddeds = false;
        SetCanvasZoomFactor();
        FDrawingEmbeddeds = drawing;
      }
    }
  }

  // Stays zero for an unrotated instance, so the placement sums below hold for both cases.
  TQelPoint R;
  bool oldAdvanced = false;
  QTransform oldWorld;
  if (rho != 0) {
    R = viewerpanel::RotationOffset(AObject);
    // Carries a panel point through the view: mirror first, then turn. drawInstanceDirect undoes
    // this in the opposite order.
    auto viewed = [&](TQelPoint P) {
      if (FViewMir) P = mirroredX(P, FViewRotPoint.X);
      return turned(P, FViewRot, FViewRotPoint);
    };
    if (stamping) {
      FInstRotPoint = viewerpanel::AbsoluteBoundBox(AObject, parent).GetCenter();
      if (own) FInstRotPoint = viewed(FInstRotPoint);
    } else {
      // The pivot is the centre of the step's bounding box at its place on the panel; inside a
      // nested panel it is also turned along with that panel.
      FInstRotPoint = viewed(plus(minus(FInstanceLocation, R), S->BoundBox().GetCenter()));
      if (own) {
        // Clears what an earlier nested panel left behind.
        FParentRotLoc = {};
        FParentRot = 0;
      } else {
        FInstRotPoint = turned(FInstRotPoint, FViewMir ? -FParentRot : FParentRot, FParentRotLoc);
      }
    }
    // A mirrored view reverses the sense of rotation: 90 degrees becomes -90.
    FinstRot = static_cast<float>(FViewMir ? -rho : rho);
    RotateCanvas(canvas(), FInstRotPoint, FinstRot, false, false, oldAdvanced, oldWorld);
  }

  if (stamping) {
    // An empty bitmap has nothing to stamp, and its size is a divisor below.
    if (bmp && bmp->Width() > 0 && bmp->Height() > 0) {
      const TQelBox r = S->RouteBox();
      // Where the south-west corner of the route box lands before the turn.
      const TQelPoint P = plus(minus(viewerpanel::AbsoluteLocation(AObject, parent), R), r.SW());
      // The waiting drawings may belong to the very bitmap about to be read.
      flushRasterOps();
      const QImage& stamp = bmp->Stamp();
      QPainter& p = painter(kStampKind);
      // Scales stamp pixels to step units and flips them. For a 200 x 100 stamp of a 200,000 x
      // 100,000 box, a pixel is 1000 units, row 0 lies at P.Y + 100,000 and the bottom edge at
      // P.Y.
      const double w = double(r.E) - r.W, h = double(r.N) - r.S;
      // Image rows run from north to south; logical Y runs up.
      const QTransform local(w / stamp.width(), 0, 0, -h / stamp.height(), P.X, P.Y + h);
      p.setTransform(local * canvas().World * canvas().Mapping);
      p.drawImage(QPointF(0, 0), stamp);
      // Replaces the stamp's transform with the canvas's own for whatever is drawn next.
      canvas().ApplyTransform();
    }
  } else {
    drawInstanceDirect(AObject, *S, rho, R);
  }

  if (rho != 0) RestoreRotatedCanvas(canvas(), oldAdvanced, oldWorld);
  FInstanceLocation = parent;
  FinstRot = 0;
  FStepItem = stepItem;
  FStepRouteBox = routeBox;
}

// Draws the step on the current canvas, which the caller has already turned. The draw box is
// turned the opposite way meanwhile, so that visibility tests made in the step's unturned
// coordinates still fit the view.
void TQelDrawVisitor::drawInstanceDirect(TQelInstanceItem& AInstance,
                                         TQelStepItem& AStep,
                                         double Rho,
                                         TQelPoint R) {
  // The instances inside a nested panel need its angle and pivot to find their own pivots.
  if (dynamic_cast<TQelStepContainer*>(&AStep)) {
    FParentRot = static_cast<float>(Rho);
    FParentRotLoc = FInstRotPoint;
  }
  FInstanceLocation.SubstractPoint(R);
  // Takes the pivot back to panel coordinates, where the draw box lives, by undoing the parent's
  // turn, the view's turn and the mirror, last applied first.
  TQelPoint Q = FInstRotPoint;
  Q = turned(Q, -(FViewMir ? -FParentRot : FParentRot), FParentRotLoc);
  Q = turned(Q, -FViewRot, FViewRotPoint);
  if (FViewMir) Q = mirroredX(Q, FViewRotPoint.X);
  const TQelBox drawBox = FDrawBox;
  if (Rho != 0) FDrawBox = boxTurned(FDrawBox, -Rho, Q);
  // The board's area is filled before its features; in a highlight pass this would wipe out the
  // picture underneath.
  if (FDisplayPanelAsIndividualBoards && !FDrawHighLightOnly && AStep.FProfile.Count() > 0) {
    const int mode = GetPenMode();
    const TColor color = GetPenColor();
    const TQelDisplayMode display = FDisplayMode;
    FDisplayMode = DMFilled;
    SetPenMode(QelPenCopy);
    SetColor(FTransparentColor);
    TQelPoint start = AStep.FProfile.Last()->EndLocation;
    start.AddPoint(FInstanceLocation);
    FillPolySteps(start, AStep.FProfile);
    FDisplayMode = display;
    SetPenMode(mode);
    SetColor(color);
  }
  // Visiting a nested panel makes that panel the current one, so the outer one is put back.
  const TQelStepContainer* container = FStepContainer;
  AStep.AcceptQelObjectVisitor(*this);
  FStepContainer = const_cast<TQelStepContainer*>(container);
  FDrawBox = drawBox;
  FInstanceLocation.AddPoint(R);
  (void)AInstance;
}

// ---------------------------------------------------------------------------------------------
// Tabs

void TQelDrawVisitor::VisitQelFeTabItem(TQelFeTabItem& AObject) {
  VisitQelFeature(AObject);
  if (!FFeatureInView) return;
  // With step bitmaps the feature's location does not yet include the instance's, so it is added
  // here.
  if (FUseMultipleBmps && !drawingDirectly()) FFeatureLocation.AddPoint(FInstanceLocation);
  // Tells VisitQelShTab which tab it is drawing; outside this visit the pointer is null and that
  // method does nothing.
  FCurrentTab = &AObject;
  if (AObject.Shape()) AObject.Shape()->AcceptQelObjectVisitor(*this);
  FCurrentTab = nullptr;
}

// Fills the tab's outline in the pen mode and colour the caller set, then draws its holes. The
// outline is built in coordinates along (u) and across (v) the slot. Slot width 2,000,000, tab
// width 3,000,000 and zoom 1000 give hs = 1,001,000 and e = 2,501,000. The end arcs of radius hs
// about (±e, 0) curve inwards to ±tw/2, so the tab keeps its exact width on the centre line.
void TQelDrawVisitor::VisitQelShTab(TQelShTab& AObject) {
  TQelFeTabItem* T = FCurrentTab;
  if (!T) return;
  const TQelPoint L = FFeatureLocation;
  const int32_t px = FZoomFactor;
  const double hs = T->SlotWidth() / 2.0 + px;
  const double tw = AObject.Width();
  const double e = tw / 2 + hs;
  const int32_t HD = AObject.HoleDia();
  auto pixelIsTransparent = [&](TQelPoint P) {
    // Pixels are read next, so drawings still waiting must reach the canvas first.
    flushRasterOps();
    const QPoint d = StepToScreenCoordinates(P);
    const QImage& img = canvas().Image();
    return img.valid(d) && img.pixel(d) == qelPixel(FTransparentColor);
  };
  // A tab with holes gets its outline only if the pixel at its centre does not already have the
  // transparent colour; one without holes is not tested.
  if (FContourLayerVisible && (HD <= 0 || !pixelIsTransparent(L))) {
    beginPath();
    // An arc centre of (0, 0) stands for a straight slot.
    const bool arcSlot = T->SlotArcCenter() != TQelPoint(0, 0);
    if (!arcSlot) {
      const double a = T->SlotAngle() * std::numbers::pi / 180, ca = std::cos(a), sa = std::sin(a);
      auto at = [&](double u, double v) {
        return TQelPoint::CreateFloat(L.X + u * ca - v * sa, L.Y + u * sa + v * ca);
      };
      const TQelBox& panelBox = FStepContainerBoundBox;
      // The inner max keeps the upper limit from falling below the lower one when the box is
      // empty, which std::clamp does not allow.
      auto clamped = [&](TQelPoint P) {
        return TQelPoint(std::clamp(P.X, panelBox.W, std::max(panelBox.W, panelBox.E)),
                         std::clamp(P.Y, panelBox.S, std::max(panelBox.S, panelBox.N)));
      };
      const int32_t ihs = Round(hs);
      const double sw = T->SlotWidth();
      const bool endTab = T->SlotLocation() == TlStart || T->SlotLocation() == TlEnd;
      if (endTab && tw < sw && panelBox.PointInside(L)) {
        // A tab narrower than the slot at a slot's end: the slot's round ends bite into both
        // long sides; the far side only where a board lies behind it.
        const double f = hs * std::sqrt(1 - (tw / sw) * (tw / sw));
        auto insideInstance = [&](TQelPoint P) {
          if (!FStepContainer) return false;
          for (qsizetype i = 0; i < FStepContainer->FInstances.Count(); ++i)
            if (viewerpanel::AbsoluteRouteBox(*FStepContainer->FInstances.GetItem(i), {})
                    .PointInside(P))
              return true;
          return false;
        };
        MoveTo(at(-e, -hs));
        LineTo(at(-f, -hs));
        DrawArcTo(at(-f, -hs), at(0, -e), at(f, -hs), ihs, true);
        LineTo(at(e, -hs));
        DrawArcTo(at(e, -hs), at(e, 0), at(e, hs), ihs, true);
        LineTo(at(f, hs));
        if (insideInstance(at(f, hs)) || insideInstance(at(-f, hs)))
          DrawArcTo(at(f, hs), at(0, e), at(-f, hs), ihs, true);
        else
          LineTo(at(-f, hs));
        LineTo(at(-e, hs));
        DrawArcTo(at(-e, hs), at(-e, 0), at(-e, -hs), ihs, true);
      } else {
        MoveTo(at(-e, -hs));
        // At the slot's end the outline stops at the tab's centre with a half circle bulging
        // outwards, or, where that point lies off the panel, with a straight edge cut to the
        // panel's box. The start is treated the same way on the opposite side.
        if (T->SlotLocation() == TlEnd) {
          if (panelBox.PointInside(at(0, -hs))) {
            LineTo(at(0, -hs));
            DrawArcTo(at(0, -hs), at(0, 0), at(0, hs), ihs, false);
          } else {
            LineTo(clamped(at(0, -hs)));
            LineTo(clamped(at(0, hs)));
          }
        } else {
          LineTo(at(e, -hs));
          DrawArcTo(at(e, -hs), at(e, 0), at(e, hs), ihs, true);
        }
        if (T->SlotLocation() == TlStart) {
          if (panelBox.PointInside(at(0, hs))) {
            LineTo(at(0, hs));
            DrawArcTo(at(0, hs), at(0, 0), at(0, -hs), ihs, false);
          } else {
            LineTo(clamped(at(0, hs)));
            LineTo(clamped(at(0, -hs)));
          }
        } else {
          LineTo(at(-e, hs));
          DrawArcTo(at(-e, hs), at(-e, 0), at(-e, -hs), ihs, true);
        }
      }
    } else {
      TQelPoint C = T->SlotArcCenter();
      // The stored centre is relative to the instance, while L already includes its location.
      C.AddPoint(FInstanceLocation);
      const double r = std::round(L.DistanceBetween(C));
      const double alpha = C.AngleTo(L);
      // The angle in degrees whose arc has length e at radius rr: 2,501,000 at radius 50,000,000
      // gives about 2.87. Each edge uses its own radius, so the outer and inner edges come out
      // equally long.
      auto delta = [&](double rr) { return e * 180 / (std::numbers::pi * rr); };
      auto on = [&](double rr, double ang) {
        const double t = ang * std::numbers::pi / 180;
        return TQelPoint::CreateFloat(C.X + rr * std::cos(t), C.Y + rr * std::sin(t));
      };
      const TQelPoint Om = on(r + hs, alpha - delta(r + hs)),
                      Op = on(r + hs, alpha + delta(r + hs));
      const TQelPoint Im = on(r - hs, alpha - delta(r - hs)),
                      Ip = on(r - hs, alpha + delta(r - hs));
      const TQelPoint Em = on(r, alpha - delta(r)), Ep = on(r, alpha + delta(r));
      const int32_t ihs = Round(hs);
      // Runs along the outer edge, round one end, back along the inner edge and round the other
      // end.
      MoveTo(Om);
      DrawArcTo(Om, C, Op, Round(r + hs), false);
      DrawArcTo(Op, Ep, Ip, ihs, true);
      DrawArcTo(Ip, C, Im, Round(r - hs), true);
      DrawArcTo(Im, Em, Om, ihs, true);
    }
    QPainterPath path = endPath();
    path.closeSubpath();
    fillPath(path, false);
  }
  if (FDrillLayerVisible || FSolderMaskVisible) {
    // Holes replace the pixels beneath them. The merge mode and transparent colour set again at
    // the end are what the next tab's outline expects.
    SetPenMode(QelPenCopy);
    const TQelDisplayMode display = FDisplayMode;
    FDisplayMode = DMFilled;
    if (HD > 0) {
      for (const TQelPoint& h : T->GetTabHoleLocations(FInstanceLocation)) {
        // A wider grey disc goes down first, leaving a ring of 100,000 around the hole.
        if (!FHasTabSldRemoval && FSolderMaskVisible) {
          SetColor(QelDarkGrey);
          DrawCircle(h, HD / 2 + 100000);
        }
        if (FDrillLayerVisible) {
          SetColor(FDrillColor);
          DrawCircle(h, HD / 2);
          DrawNonPlatedMark(h, HD / 2);
        }
      }
    }
    if (T->AddSlotHoles()) {
      SetColor(0xFFFFFF);
      // Takes off the extra pixel in hs, leaving half the slot's width.
      const int32_t radius = Round(hs) - px;
      // A tab at one end of the slot has a slot hole just on the side where the slot continues.
      if (T->SlotLocation() != TlEnd)
        DrawNonPlatedMark(T->GetSlotHoleLocation(FInstanceLocation, true), radius);
      if (T->SlotLocation() != TlStart)
        DrawNonPlatedMark(T->GetSlotHoleLocation(FInstanceLocation, false), radius);
    }
    FDisplayMode = display;
    SetPenMode(QelPenMerge);
    SetColor(FTransparentColor);
  }
}

// Marks each conflict with a thin circle and, inside it, a thicker ring in the layer's colour,
// whose radius shrinks with the layer number so that rings of several layers at one hole stay
// apart. For D = 1,000,000 the circle has radius 650,000, layer 1280 gets 600,000 and layer 1281
// gets 550,000.
void TQelDrawVisitor::DisplayTabHoleCprConflicts(TQelInstanceItem& AInstance) {
  const auto conflicts = viewerpanel::GetTabHoleCprConflictsAsPoints(AInstance);
  const int32_t D = viewerpanel::GetTabHoleDia(AInstance);
  if (conflicts.empty() || D == 0) return;
  const int32_t width = GetPenWidth();
  const TQelDisplayMode display = FDisplayMode;
  const TColor color = GetPenColor();
  FDisplayMode = DMOutlined;
  const int32_t R = D / 2 + 150000;
  for (const auto& c : conflicts) {
    SetPenWidth(0);
    SetColor(0x00FFFF);
    DrawCircle(c.Location, R);
    SetColor(FLayerColors->GetItem(c.LayerID));
    SetPenWidth(std::max(FZoomFactor, D / 30));
    DrawCircle(c.Location, R - (D / 20) * (c.LayerID - 1279));
  }
  SetPenWidth(width);
  FDisplayMode = display;
  SetColor(color);
}

// Crosses out the instance's box with two diagonals, inset by a tenth of the shorter side:
// 3,000,000 for a box of 50,000,000 by 30,000,000. The narrower second cross leaves a white border
// of 480,000 on each side of the first.
void TQelDrawVisitor::DrawScrapMark(TQelInstanceItem& AInstance) {
  const TQelBox b = AInstance.BoundBox();
  if (b.W > b.E) return;
  const int32_t d = std::min(b.GetWidth(), b.GetHeight()) / 10;
  const TColor color = GetPenColor();
  const int32_t width = GetPenWidth();
  const int mode = GetPenMode();
  SetPenMode(QelPenCopy);
  auto cross = [&] {
    MoveTo({b.W + d, b.S + d});
    LineTo({b.E - d, b.N - d});
    MoveTo({b.W + d, b.N - d});
    LineTo({b.E - d, b.S + d});
  };
  SetColor(0xFFFFFF);
  SetPenWidth(4800000);
  cross();
  SetColor(0x0000FF);
  SetPenWidth(4800000 * 8 / 10);
  cross();
  SetColor(color);
  SetPenWidth(width);
  SetPenMode(mode);
}

// ---------------------------------------------------------------------------------------------
// Colour coverage, read a scan line at a time

void TQelDrawVisitor::measureCoverage(TQelStepItem& AStep) {
  const TQelBox b = AStep.BoundBox();
  if (b.W >= b.E || b.S >= b.N || !FCanvas) {
    FColCvr = 0;
    return;
  }
  const double px = FZoomFactor;
  // Samples lie at least one pixel and at least 100,000 units apart: at zoom 50,000 every second
  // pixel is read, at zoom 300,000 every one.
  const double spacing = std::max<double>(FZoomFactor, 100000);
  const double x0 = b.W + px, y0 = b.S + px, x1 = b.E - px, y1 = b.N - px;
  const QImage& img = FCanvas->Image();
  const QTransform t = FCanvas->World * FCanvas->Mapping;
  const uint32_t wanted = qelPixel(FColCvrCol);
  // Without a world transform a sample's column depends on x alone and its row on y alone, so
  // whole rows can be read directly.
  const bool plain = FCanvas->World.isIdentity();
  // The pixel columns of the sample grid, worked out once.
  std::vector<int> columns;
  for (double x = x0; x <= x1; x += spacing) columns.push_back(int(std::floor(x / px + FOffset.X)));
  int64_t samples = 0, hits = 0;
  for (double y = y0; y <= y1; y += spacing) {
    if (plain) {
      // Rows count down from the offset: with an offset of 1000 and zoom 1000, y = 250,500 falls
      // in row 749.
      const int row = int(std::floor(FOffset.Y - y / px));
      // Samples outside the picture count as misses, so the percentage refers to the whole box and
      // not to the part in view.
      samples += int64_t(columns.size());
      if (row < 0 || row >= img.height()) continue;
      const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(row));
      for (int c : columns)
        if (c >= 0 && c < img.width() && line[c] == wanted) ++hits;
    } else {
      for (double x = x0; x <= x1; x += spacing) {
        ++samples;
        const QPointF d = t.map(QPointF(x, y));
        const QPoint p(int(std::floor(d.x())), int(std::floor(d.y())));
        // The alpha is forced to opaque so that the colour alone decides.
        if (img.valid(p) && (uint32_t(img.pixel(p)) | 0xFF000000u) == wanted) ++hits;
      }
    }
  }
  // A box less than two pixels wide or high yields no samples, and dividing by zero must be
  // avoided.
  if (samples == 0) return;
  FColCvr = float(100.0 * double(hits) / double(samples));
  // Ends the request: later draws do not measure again and may be split into bands.
  FColCvrCol = -1;
}
