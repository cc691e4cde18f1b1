/*
 * Walks a step's objects as a visitor and turns them into pen settings and drawing primitives.
 * Control runs from the step through its layers and sets to features and their shapes, and what
 * one level leaves in members steers the next: the layer its ID and pen mode, the set its colour,
 * the feature its location and whether it is in view. A shape is drawn at FFeatureLocation, so the
 * feature's visit has to come before the shape's. The contour layer is visited in several passes,
 * told apart by flags, which share its slots out.
 */
#include "viewer/QelCommonDrawVisitor.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/NumberFormat.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelFeatureGrid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <typeinfo>

namespace {

constexpr int32_t kContourLayer = 256;
constexpr int32_t kDrillLayer = 766;
constexpr int32_t kStdRouteDiameter = 2400000;  // nm: the router most panels are cut with
// The tool width in nanometres at which an inner slot is drawn along a compensated path with the
// tool's original width.
constexpr int32_t kInnerCompensatedTool = 100000;
constexpr double kChevronPitch = 20000000;  // nm between route-direction marks

bool isNegativeCopper(int32_t id) {
  return id >= 1536 && id <= 1565;
}
// The negative copper range lies inside this one, so those layers take part in the copper
// highlights too.
bool isCopper(int32_t id) {
  return id >= 1280 && id <= 1565;
}
// These layers are held back from the main loop of VisitQelListLayer and drawn in its last one.
bool isTopOverlay(int32_t id) {
  return id == 4128 || id == 260 || id == 264;
}

// Gives 0 without a shape, and also for a cleared bounding box, whose W lies beyond E and would
// give a negative width.
int32_t shapeWidth(const TQelShape* shape) {
  if (!shape) return 0;
  if (auto* p = dynamic_cast<const TQelShPrimitive*>(shape)) return p->Width();
  if (auto* t = dynamic_cast<const TQelShDrillTool*>(shape)) return t->Width();
  const TQelBox b = shape->BoundBox;
  return b.W <= b.E ? b.GetWidth() : 0;
}

// The box through the four corners of B turned about Origin: quarter turns give the turned box.
TQelBox turnedBox(const TQelBox& B, double ARotation, TQelPoint Origin) {
  // At other angles the result encloses the turned box and is larger: 10 × 10 turned by 45 degrees
  // gives about 14 × 14.
  TQelBox r = TQelBox::Cleared();
  for (int i = 0; i < 4; ++i) {
    TQelPoint p = B.GetCornerByIndex(i);
    p.Rotate(static_cast<float>(ARotation), Origin);
    r.Union(p);
  }
  return r;
}

// Angles count from the X axis towards Y: length 10 at 90 degrees from (0, 0) gives (0, 10).
TQelPoint pointAt(TQelPoint P, double Length, double AngleDeg) {
  const double a = AngleDeg * std::numbers::pi / 180;
  return TQelPoint::CreateFloat(P.X + Length * std::cos(a), P.Y + Length * std::sin(a));
}

}  // namespace

TQelCommonDrawVisitor::TQelCommonDrawVisitor()
    : FBmpsOfStepItems(std::make_unique<OwningList<TBmpOfStepItem>>()),
      FLayerColorsOrg(std::make_unique<TQelLayerColors>()),
      fGrids(std::make_shared<FeatureGridCache>()) {
  FLayerColors = FLayerColorsOrg.get();
}

TQelCommonDrawVisitor::~TQelCommonDrawVisitor() = default;

// ORs together the colours of the visible solder, coating and negative copper layers: 0x0000FF and
// 0x00FF00 give 0x00FFFF. A result of 0 becomes dark grey if the contour is visible or the step
// has such a layer, even a hidden one. VisitQelSetItem paints or masks clear sets with this
// colour.
void TQelCommonDrawVisitor::CalculateTransparentColor(const TQelStepItem& AStep) {
  FTransparentColor = 0;
  bool contourVisible = false;
  int considered = 0;
  for (qsizetype i = 0; i < AStep.FLayers.Count(); ++i) {
    const TQelLayerItem& l = *AStep.FLayers.GetItem(i);
    if (l.LayerID() == kContourLayer && l.FLayerID.Visible) contourVisible = true;
    const TLayerStyle style = l.FLayerID.LayerStyle();
    if (style != lySolder && style != lyCoatingNonCond && !isNegativeCopper(l.LayerID())) continue;
    ++considered;
    if (l.FLayerID.Visible) FTransparentColor |= FLayerColors->GetItem(l.LayerID());
  }
  if (FTransparentColor == 0 && (contourVisible || considered > 0)) FTransparentColor = QelDarkGrey;
}

// Pen mode, width, colour and position are saved and put back, so this can be called in the middle
// of other drawing.
void TQelCommonDrawVisitor::DrawBoundBox(const TQelBox& BoundBox, int32_t APenWidith) {
  const int mode = GetPenMode();
  const int32_t width = GetPenWidth();
  const TColor color = GetPenColor();
  const TQelPoint pos = GetPenPos();
  SetPenMode(QelPenCopy);
  SetPenWidth(FDisplayMode == DMOutlined ? 0 : APenWidith);
  SetColor(QelSkyBlue);
  TQelBox b = BoundBox;
  // With multiple bitmaps, and neither tabs nor highlights being drawn, the box stays in step
  // coordinates; otherwise it moves to the place of the instance.
  if (!FUseMultipleBmps || FDrawTabs || FDrawHighLightOnly) b.MoveBy(FInstanceLocation);
  MoveTo(b.SW());
  LineTo(b.SE());
  LineTo(b.NE());
  LineTo(b.NW());
  LineTo(b.SW());
  SetColor(color);
  SetPenWidth(width);
  SetPenMode(mode);
  MoveTo(pos);
}

// ---------------------------------------------------------------------------------------------
// Steps, layers, sets and lists

void TQelCommonDrawVisitor::VisitQelStepItem(TQelStepItem& AObject) {
  FStepItem = &AObject;
  FStepRouteBox = AObject.RouteBox();
  if (FUseMultipleBmps && !FDrawHighLightOnly) PrepareStepBitmap(AObject);
  // Mirroring swaps the sides: about X = 100, a draw box from 20 to 50 becomes one from 150 to
  // 180. The old E therefore yields the new W.
  if (dynamic_cast<TQelBoard*>(AObject.Parent()) && (FViewRot != 0 || FViewMir) &&
      FRedrawEmbeddeds) {
    // The draw box is a screen rectangle: in step coordinates it is turned back.
    if (FViewMir)
      FDrawBox = TQelBox::CreateLimited(2 * int64_t(FViewRotPoint.X) - FDrawBox.E, FDrawBox.S,
                                        2 * int64_t(FViewRotPoint.X) - FDrawBox.W, FDrawBox.N);
    // A mirrored view turns in the opposite sense, hence the sign. At oblique angles the enclosing
    // box is larger than the screen area, so some features outside the screen pass the in-view
    // test, but none inside it are lost.
    FDrawBox = turnedBox(FDrawBox, FViewMir ? FViewRot : -FViewRot, FViewRotPoint);
  }
  // The draw box is turned above only when FRedrawEmbeddeds is set, and then the comparison of the
  // boxes is not reached. Both boxes are thus compared as they came in.
  if (FRedrawEmbeddeds || FDrawHighLightOnly || FUpdateBox == FDrawBox)
    AObject.FLayers.AcceptQelObjectVisitor(*this);
  else
    RedrawUpdateBox(AObject);
}

void TQelCommonDrawVisitor::VisitQelListLayer(TQelListLayer& AObject) {
  FDrillLayerVisible = false;
  FContourLayerVisible = false;
  FSolderMaskVisible = false;
  TQelLayerItem* contour = nullptr;
  // The visibility flags fill up while the loop runs, so a layer visited here sees them set only
  // for itself and the layers before it in the list.
  for (qsizetype i = 0; i < AObject.Count(); ++i) {
    TQelLayerItem& l = *AObject.GetItem(i);
    if (!l.FLayerID.Visible || isTopOverlay(l.LayerID())) continue;
    if (l.LayerID() == kContourLayer) {
      FContourLayerVisible = true;
      contour = &l;
    }
    if (l.LayerID() == kDrillLayer) FDrillLayerVisible = true;
    if (l.FLayerID.LayerStyle() == lySolder) FSolderMaskVisible = true;
    if (!FDrawHighLightOnly) l.AcceptQelObjectVisitor(*this);
  }
  if (contour) {
    // The loop above visited the contour with this flag off, which lets the outer slots through in
    // layer order; this visit takes the other slots over the finished layers. With highlights
    // only, the loop visited nothing, and the flag stays off so that the outer slots come through
    // here.
    FDontDrawOuterSlots = !FDrawHighLightOnly;
    contour->AcceptQelObjectVisitor(*this);
    FDontDrawOuterSlots = false;
    if (FHighlightMinNPClearance) {
      // One more visit puts the slots marked for clearance on top of what the two earlier visits
      // drew.
      FHighlightMinNPClearanceSlot = true;
      contour->AcceptQelObjectVisitor(*this);
      FHighlightMinNPClearanceSlot = false;
    }
  }
  if (FDrawHighLightOnly || (FMainStepIsStepContainer && !FDrawingEmbeddeds)) return;
  // Layers 4129 and 4136 were already drawn in the first loop and are repeated here over the
  // contour, while the top overlays are drawn only now.
  for (qsizetype i = 0; i < AObject.Count(); ++i) {
    TQelLayerItem& l = *AObject.GetItem(i);
    const int32_t id = l.LayerID();
    if (l.FLayerID.Visible && (isTopOverlay(id) || id == 4129 || id == 4136))
      l.AcceptQelObjectVisitor(*this);
  }
}

void TQelCommonDrawVisitor::VisitQelLayerItem(TQelLayerItem& AObject) {
  FSetCount = AObject.SetCount();
  FCurrentLayerID = AObject.LayerID();
  FCurrentLayer = &AObject;
  if (!FMainStepIsStepContainer || FDrawingEmbeddeds) {
    TQelStepItem* step = FDrawingEmbeddeds && FStepContainer ? FStepContainer : FStepItem;
    // Band workers leave the load stage alone. The mapping is checked after the report, since a
    // painter opened anew has lost it and the sets would be drawn at the wrong scale.
    if (step && !fBandWorker && step->LoadStage() == LSDrawing) {
      step->SetLoadStageInfo(AObject.FLayerID.LayerName());
      if (CanvasNeedsMapping()) SetCanvasZoomFactor();
    }
  }
  // A negative tag leaves out the sets, but the current layer members are already set by then.
  if (AObject.Tag() < 0) return;
  const TLayerStyle style = AObject.FLayerID.LayerStyle();
  const int32_t id = AObject.LayerID();
  const bool drill = AObject.FLayerID.IsDrill();
  TColor color = FLayerColors->GetItem(id);
  if (drill) FDrillColor = color;
  // Copy mode covers what lies below, while merge mode mixes the colour bits of overlapping
  // layers: 0x0000FF on 0x00FF00 shows as 0x00FFFF. Negative copper instead takes its own colour
  // bits out of the picture.
  if (isNegativeCopper(id)) {
    SetPenMode(QelPenMaskNotPen);
  } else if (style == lySolder || style == lyCoatingNonCond || id == 272 || id == 280 ||
             id == 259 || id == 262 || drill) {
    SetPenMode(QelPenCopy);
    if (style == lySolder || style == lyCoatingNonCond) color = QelDarkGrey;
  } else {
    SetPenMode(QelPenMerge);
  }
  SetColor(color);
  // VisitQelFeature compares aperture widths with this minimum, so it has to be known before the
  // sets are visited.
  if (FHighlightMinShapeWidth && isCopper(id))
    FLayerMinFeatureWidth = AObject.FShapes.MinimumWidth();
  AObject.FSets.AcceptQelObjectVisitor(*this);
}

void TQelCommonDrawVisitor::VisitQelSetItem(TQelSetItem& AObject) {
  // Any colour other than 0 is clear, as the writers read sets.
  const bool clear = AObject.FColor != 0;
  const TColor c = GetPenColor();
  if (clear) {
    TogglePolarity();
    const bool maskLike = (FCurrentLayer && FCurrentLayer->FLayerID.LayerStyle() == lySolder) ||
                          isNegativeCopper(FCurrentLayerID);
    // On solder and negative copper layers a clear set is painted in the transparent colour.
    // Elsewhere it keeps the layer colour less those bits: 0x00FFFF with a transparent colour of
    // 0x0000FF leaves 0x00FF00.
    SetColor(maskLike ? FTransparentColor : (c & ~FTransparentColor));
  }
  FCurrentSetColor = GetPenColor();
  visitFeaturesInView(AObject.FFeatures);
  // A highlighted feature at the end of the set can leave its own colour in the pen.
  if (GetPenColor() != FCurrentSetColor) SetColor(FCurrentSetColor);
  if (clear) {
    TogglePolarity();
    SetColor(c);
  }
}

// A set's features, those clear of the draw box passed over before their visit, whose in-view
// test they would fail anyway: zoomed into a large board, most of them, which the set's grid
// then finds without a look at each.
void TQelCommonDrawVisitor::visitFeaturesInView(TQelListFeature& AList) {
  // With the whole main step in view, or a container drawn through bitmaps, the box tests are
  // skipped and the features count as in view.
  const bool all = FEntireMainStepInView || (FMainStepIsStepContainer && FUseMultipleBmps);
  const bool moved = drawingDirectly() && FInstanceLocation != TQelPoint(0, 0);
  const TQelBox view = FDrawBox;
  auto visit = [&](qsizetype i) {
    auto* f = static_cast<TQelFeature*>(AList.Items(i));
    bool inView = all;
    if (!inView) {
      TQelBox b = f->BoundBox;
      if (moved) b.MoveBy(FInstanceLocation);  // checked, as the feature's own visit moves it
      // The comparisons are strict, so a feature that only touches the edge of the view is still
      // visited.
      inView = !(view.E < b.W || b.E < view.W || view.N < b.S || b.N < view.S);
    }
    if (inView) {
      if (fBandBox) {
        const TQelBox& b = f->BoundBox;  // boards only: never moved
        const std::type_info& kind = typeid(*f);
        // A feature clear of the band is still visited, with fDry set. The exact type decides
        // which band box applies, so a class derived from the pad, line or arc gets fBandBox. A
        // cleared box, with S above N, is not treated as dry.
        const TQelBox& band = kind == typeid(TQelFePadItem) || kind == typeid(TQelFeLine) ||
                                      kind == typeid(TQelFeArc)
                                  ? *fPlainBandBox
                                  : *fBandBox;
        fDry = b.S <= b.N && (band.N < b.S || b.N < band.S);
      }
      f->AcceptQelObjectVisitor(*this);
    }
  };
  // A progress report every million features, whether visited or passed over.
  constexpr qsizetype kReportEvery = 1000000;
  const bool reports = !FMainStepIsStepContainer;
  const qsizetype n = AList.Count();
  // The grid is not used for a moved instance, whose features lie elsewhere than their stored
  // boxes say. It is also not used when everything is in view and there is no band, as nothing
  // would be passed over.
  const FeatureGrid* grid =
      moved || (all && !fBandBox) ? nullptr : fGrids->grid(AList, fDrawSerial, fDeferGridChecks);
  if (!grid) {
    for (qsizetype i = 0; i < n; ++i) {
      visit(i);
      if (reports && (i + 1) % kReportEvery == 0) ReportDrawProgress();
    }
  } else {
    std::vector<uint32_t> hits = std::move(fGridHits);  // a visit may draw another set
    // A band asks only for its own rows.
    TQelBox wanted = all ? TQelBox(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX) : view;
    if (fBandBox) {
      // Only the rows are narrowed. A view from 0 to 100 and a band from 40 to 60 ask for 40 to 60
      // over the full width of the view.
      wanted.S = std::max(wanted.S, fBandBox->S);
      wanted.N = std::min(wanted.N, fBandBox->N);
    }
    grid->candidates(AList, wanted, fGridMarks, hits);
    qsizetype nextReport = kReportEvery;
    for (const uint32_t i : hits) {
      // Reports due for passed-over features are caught up here: going from index 900,000 to
      // 2,500,000 reports twice.
      for (; reports && i >= nextReport; nextReport += kReportEvery) ReportDrawProgress();
      visit(i);
    }
    // Covers the features after the last hit, so the number of reports is the same as without a
    // grid.
    for (; reports && n >= nextReport; nextReport += kReportEvery) ReportDrawProgress();
    // Gives the vector back with its memory for the next set, replacing one that a nested set may
    // have left.
    fGridHits = std::move(hits);
  }
  // Cleared so that a dry last feature does not affect what is drawn after this set.
  fDry = false;
}

void TQelCommonDrawVisitor::VisitQelList(TQelList& AObject) {
  // Other lists pass through here as well. The exposure flag, once raised further down, stays up
  // until control is back at the list of sets, where the whole set is repeated before the next one
  // starts.
  const bool setList = dynamic_cast<TQelListSet*>(&AObject) != nullptr;
  for (qsizetype i = 0; i < AObject.Count(); ++i) {
    TQelObject* item = AObject.GetItem(i);
    item->AcceptQelObjectVisitor(*this);
    if (setList && FHasUserShapeWithExposureOff) {
      // Exposure-off primitives cut holes into everything under them; the set's other features
      // are drawn again over the holes.
      FDontDrawUserShapes = true;
      item->AcceptQelObjectVisitor(*this);
      FDontDrawUserShapes = false;
      FHasUserShapeWithExposureOff = false;
    }
    if (!FMainStepIsStepContainer && (i + 1) % 1000000 == 0) ReportDrawProgress();
  }
}

void TQelCommonDrawVisitor::VisitQelObject(TQelObject&) {}

// ---------------------------------------------------------------------------------------------
// Features

void TQelCommonDrawVisitor::VisitQelFeature(TQelFeature& AObject) {
  // The first step of the feature visits: it chooses the colour, resets the pen width and leaves
  // FFeatureLocation and FFeatureInView for the caller to use.
  if (FHighlightMinNPClearance ||
      ((FHighlightMinShapeWidth || FHighlightMinRing) && isCopper(FCurrentLayerID))) {
    bool highlighted = false;
    const auto* prim = dynamic_cast<const TQelShPrimitive*>(AObject.Shape());
    if (FHighlightMinShapeWidth && prim && prim->Width() == FLayerMinFeatureWidth)
      highlighted = true;
    else if ((FHighlightMinRing || FHighlightMinNPClearance) &&
             AObject.TempStr() == QLatin1String("HIGHLIGHTME!"))
      highlighted = true;
    // Set for plain features too, because the one before may have left the highlight colour in the
    // pen.
    SetColor(highlighted ? QelNavajoWhite : FCurrentSetColor);
  }
  FFeatureLocation = AObject.Location();
  // Pads and holes go on with this zero width; segments and slots set their own afterwards.
  SetPenWidth(0);
  if (drawingDirectly()) FFeatureLocation.AddPoint(FInstanceLocation);
  if (FEntireMainStepInView || (FMainStepIsStepContainer && FUseMultipleBmps)) {
    FFeatureInView = true;
  } else {
    TQelBox b = AObject.BoundBox;
    if (drawingDirectly()) b.MoveBy(FInstanceLocation);
    FFeatureInView = b.InterSectsWith(FDrawBox);
  }
}

void TQelCommonDrawVisitor::VisitQelFeSegment(TQelFeSegment& AObject) {
  VisitQelFeature(AObject);
  if (!FFeatureInView) return;
  MoveTo(FFeatureLocation);
  // The pen keeps its zero width here, so outlined segments show only their centre line.
  if (FDisplayMode == DMOutlined) return;
  TQelShape* shape = AObject.Shape();
  SetPenWidth(shapeWidth(shape));
  const auto* prim = dynamic_cast<const TQelShPrimitive*>(shape);
  const auto* rect = dynamic_cast<const TQelShRect*>(shape);
  // A rectangle-family aperture is a rectangle even when its style is ShRound (rounded corners): a
  // round pen as wide as its width would draw a track of the width whatever way it runs.
  if (prim && prim->Style() == ShRound && !rect) {
    SetCapStyle(QelCapRound);
  } else if (rect && GetPenWidth() != rect->Height()) {
    // A rectangle swept along the segment: the stroke is as wide as the rectangle is across it.
    const double a = AObject.Angle() * std::numbers::pi / 180;
    // For a rectangle 300 wide and 100 high the stroke is 100 wide at 0 degrees, 300 at 90 and 283
    // at 45.
    SetPenWidth(
        Round(rect->Width() * std::fabs(std::sin(a)) + rect->Height() * std::fabs(std::cos(a))));
    SetCapStyle(QelCapFlat);
  } else {
    // Square caps run half a pen width past the ends, as a square aperture does along an axis.
    SetCapStyle(QelCapSquare);
  }
}

void TQelCommonDrawVisitor::VisitQelFeLine(TQelFeLine& AObject) {
  VisitQelFeSegment(AObject);
  if (!FFeatureInView) return;
  TQelPoint e = AObject.EndLocation();
  if (drawingDirectly()) e.AddPoint(FInstanceLocation);
  const TQelPoint s = FFeatureLocation;
  TQelShape* shape = AObject.Shape();
  // Shapes draw at FFeatureLocation, so the member is moved to the end point for the second one
  // and then put back. The pen width and cap are restored as well, because a shape's visit may
  // change them.
  auto apertureAtEnds = [&] {
    const int32_t width = GetPenWidth();
    const int cap = FCapStyle;
    SetPenWidth(0);
    if (shape) {
      shape->AcceptQelObjectVisitor(*this);
      FFeatureLocation = e;
      shape->AcceptQelObjectVisitor(*this);
      FFeatureLocation = s;
    }
    SetPenWidth(width);
    SetCapStyle(cap);
  };
  // With a pen of 1,000,000 nm, ends up to 200,000 nm apart in both X and Y count as a dot. In
  // outlined mode even such a short line is drawn as a line.
  const int64_t fifth = GetPenWidth() / 5;
  if (FDisplayMode == DMFilled && std::llabs(int64_t(e.X) - s.X) <= fifth &&
      std::llabs(int64_t(e.Y) - s.Y) <= fifth) {
    apertureAtEnds();  // the line is a dot
    return;
  }
  LineTo(e);
  // A flat-capped stroke leaves out the rectangle's ends.
  if (FDisplayMode == DMFilled && IsFlatCapStyle()) apertureAtEnds();
}

void TQelCommonDrawVisitor::VisitQelFeArc(TQelFeArc& AObject) {
  VisitQelFeSegment(AObject);
  if (!FFeatureInView) return;
  TQelPoint e = AObject.EndLocation();
  TQelPoint c = AObject.Center();
  if (drawingDirectly()) {
    e.AddPoint(FInstanceLocation);
    c.AddPoint(FInstanceLocation);
  }
  // The radius is measured from the end point to the centre, not from the start.
  DrawArcTo(FFeatureLocation, c, e, roundToNm(e.DistanceBetween(c)), AObject.ClockWise());
}

void TQelCommonDrawVisitor::VisitQelFePadItem(TQelFePadItem& AObject) {
  VisitQelFeature(AObject);
  if (FFeatureInView && AObject.Shape()) AObject.Shape()->AcceptQelObjectVisitor(*this);
}

void TQelCommonDrawVisitor::VisitQelFeHoleItem(TQelFeHoleItem& AObject) {
  VisitQelFeature(AObject);
  // A negative tag on the tool hides the holes that use it.
  if (!FFeatureInView || !AObject.Shape() || AObject.Shape()->Tag() < 0) return;
  AObject.Shape()->AcceptQelObjectVisitor(*this);
  if (!AObject.Plating()) DrawNonPlatedMark(FFeatureLocation, shapeWidth(AObject.Shape()) / 2);
}

void TQelCommonDrawVisitor::DrawNonPlatedMark(TQelPoint ACenter, int32_t ARadius) {
  const TColor color = GetPenColor();
  const int sum = (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF);
  // The mark is white on dark colours and black on light ones: 0x00FF00 sums to 255 and gets
  // white, 0x00FFFF sums to 510 and gets black.
  SetColor(sum <= 384 ? 0xFFFFFF : 0);
  const TQelDisplayMode mode = FDisplayMode;
  FDisplayMode = DMOutlined;
  DrawCircle(ACenter, ARadius);
  FDisplayMode = mode;
  // Dividing by the root of 2 ends the cross on the circle: a radius of 1000 gives 707 on both
  // axes.
  const int32_t d = Round(ARadius / std::numbers::sqrt2);
  MoveTo({ACenter.X - d, ACenter.Y - d});
  LineTo({ACenter.X + d, ACenter.Y + d});
  MoveTo({ACenter.X + d, ACenter.Y - d});
  LineTo({ACenter.X - d, ACenter.Y + d});
  SetColor(color);
}

void TQelCommonDrawVisitor::VisitQelFeSlotItem(TQelFeSlotItem& AObject) {
  VisitQelFeature(AObject);
  if (!FFeatureInView) return;
  const QString& name = AObject.Name();
  const bool isOuter = name.startsWith(QLatin1String("Outer"), Qt::CaseInsensitive);
  const bool isHighlight = name == QLatin1String("HIGHLIGHT");
  const bool isPreview = name == QLatin1String("PREVIEW");
  const bool isInner = name.startsWith(QLatin1String("Inner"));
  const bool npHit = FHighlightMinNPClearance && GetPenColor() == QelNavajoWhite;
  // The passes over the contour layer share its slots out between them. Slots of other layers
  // (drilled slots of a drill layer) are drawn once, in their layer's colour and pen mode:
  // sharing them out too would leave every one of them undrawn.
  const bool contourLayer = FCurrentLayerID == kContourLayer;
  if (contourLayer) {
    // The flag selects either the outer slots or the rest. Slots named HIGHLIGHT or PREVIEW pass
    // in both cases, and so does everything when highlights are drawn with route directions.
    if (FDontDrawOuterSlots == isOuter && !isHighlight && !isPreview &&
        !(FDrawHighLightOnly && FShowRouteDirections) && !FHighlightMinNPClearanceSlot)
      return;
    if (FHighlightMinNPClearanceSlot && !npHit) return;
    // A marked slot that is not outer waits for the clearance visit. A marked outer slot is drawn
    // now and then stroked again in that visit.
    if (npHit && !isOuter && !FHighlightMinNPClearanceSlot) return;
  }

  const TColor color = GetPenColor();
  const int mode = GetPenMode();
  if (contourLayer) SetPenMode(QelPenCopy);
  // Outside highlight drawing, inner slots become black like the empty bitmap, and outer ones get
  // the transparent colour. In the clearance visit of a step that is not embedded, the highlight
  // colour set by VisitQelFeature stays.
  if (!contourLayer)
    ;  // the set's colour stays
  else if (isPreview)
    SetColor(0xFFFFFF);
  else if (FDrawHighLightOnly)
    SetColor(FHighLightColor);
  else if ((!isOuter && !FHighlightMinNPClearanceSlot) || FDrawingEmbeddeds || isHighlight)
    SetColor(0);
  else if (!FHighlightMinNPClearanceSlot)
    SetColor(FTransparentColor);

  auto* tool = dynamic_cast<TQelShDrillTool*>(AObject.Shape());
  const int32_t toolWidth = shapeWidth(AObject.Shape());
  SetPenWidth(toolWidth);
  TQelFeSlotItem* slot = &AObject;
  // The real tool is a copy: the board stays untouched while it is drawn, so that boards can be
  // drawn in bands on several threads at once.
  std::optional<TQelShDrillTool> realTool;
  // Declared after realTool and so destroyed before it, since the clone's shape points to that
  // local copy.
  std::unique_ptr<TQelFeature> clone;
  if (isInner && tool && tool->Width() == kInnerCompensatedTool &&
      tool->Width() < tool->OrigWidth()) {
    // A cut-out routed with the real tool: its path is the compensated clone.
    SetPenWidth(tool->OrigWidth());
    realTool.emplace(*tool);
    realTool->SetWidth(tool->OrigWidth());
    clone = AObject.Clone(TQelPoint(0, 0), 0, false);
    slot = static_cast<TQelFeSlotItem*>(clone.get());
    slot->SetShape(&*realTool);
    slot->Compensate(true);
    // The path now starts where the compensated clone starts, so the location is read again and
    // moved to the instance again.
    FFeatureLocation = slot->Location();
    if (drawingDirectly()) FFeatureLocation.AddPoint(FInstanceLocation);
  }
  // A path that is no valid polygon has no inside to fill and is stroked with the tool instead.
  const bool slotNamed = (FDrawingEmbeddeds && GetPenWidth() > 0) || !slot->IsValidPolygon(0, 0) ||
                         name.startsWith(QLatin1String("Slot"));
  const bool stroked = slotNamed || name.startsWith(QLatin1String("Scoring")) || isInner ||
                       isHighlight || isPreview || FDrawHighLightOnly ||
                       FHighlightMinNPClearanceSlot;
  // An inner slot is stroked and then filled, so both the tool's track and the piece inside it
  // disappear. A closed outer slot is normally just filled.
  if (stroked) {
    DrawPolySteps(FFeatureLocation, slot->Segments());
    if (isInner && !FMainStepIsStepContainer && FDisplayMode == DMFilled)
      FillPolySteps(FFeatureLocation, slot->Segments());
  } else if (!FDrawingEmbeddeds) {
    FillPolySteps(FFeatureLocation, slot->Segments());
  }
  if (FShowRouteDirections) {
    SetColor(QelRouteDirColor);
    if (!FMainStepIsStepContainer || toolWidth == kInnerCompensatedTool) {
      SetPenWidth(0);
      DrawPolySteps(FFeatureLocation, slot->Segments());
    }
    const int32_t orig = tool ? tool->OrigWidth() : 0;
    // The pen width only carries the tool diameter to DrawRouteDirections, which halves it and
    // draws with a width of 0.
    SetPenWidth(orig == 0 ? kStdRouteDiameter : orig);
    DrawRouteDirections(FFeatureLocation, slot->Segments());
  }
  SetPenWidth(0);
  SetPenMode(mode);
  SetColor(color);
}

// Puts a chevron at the middle of a step and further ones outwards at a fixed pitch, then marks
// the ends of the route. The pen width on entry is the tool diameter that sizes the marks.
void TQelCommonDrawVisitor::DrawRouteDirections(TQelPoint AStart, const TQelListPolyStep& ASteps) {
  const double h = GetPenWidth() / 2.0;
  SetPenWidth(0);
  TQelPoint p0 = AStart;
  double lastAngle = 0;
  for (qsizetype i = 0; i < ASteps.Count(); ++i) {
    const TQelPolyStepItem& step = *ASteps.GetItem(i);
    TQelPoint p = step.EndLocation;
    TQelPoint c = step.Center;
    if (drawingDirectly()) {
      p.AddPoint(FInstanceLocation);
      c.AddPoint(FInstanceLocation);
    }
    const bool arc = step.IsArc();
    const bool cw = step.PolyStepType() == psCWArc;
    double length = p0.DistanceBetween(p);
    double radius = 0;
    double a0 = 0;
    double sweep = 0;  // degrees, along the arc's direction
    if (arc) {
      radius = p0.DistanceBetween(c);
      a0 = c.AngleTo(p0);
      double a1 = c.AngleTo(p);
      // An anticlockwise arc from 350 to 10 degrees gives -340 and, after the correction below,
      // 20. Equal start and end angles become 360, a full circle.
      sweep = cw ? a0 - a1 : a1 - a0;
      while (sweep <= 0) sweep += 360;
      length = radius * sweep * std::numbers::pi / 180;
    }
    auto chevron = [&](double at) {
      TQelPoint q;
      double theta;
      if (arc) {
        const double delta = at / radius * 180 / std::numbers::pi;
        const double a = cw ? a0 - delta : a0 + delta;
        q = pointAt(c, radius, a);
        // Theta lies 90 degrees clockwise of the direction of travel. For a line running along X
        // it is -90, so the strokes leave the tip at -135 and 135 degrees, both pointing back.
        theta = cw ? a + 180 : a;
      } else {
        q = pointAt(p0, at, p0.AngleTo(p));
        theta = p0.AngleTo(p) - 90;
      }
      // On a step shorter than the tool radius the strokes shrink to the length of the step.
      const double l = std::min(length, h);
      MoveTo(q);
      LineTo(pointAt(q, l, theta - 45));
      MoveTo(q);
      LineTo(pointAt(q, l, theta - 135));
      lastAngle = theta;
    };
    const double half = length / 2;
    chevron(half);
    // With a 2.4 mm tool, a step of 100 mm gets marks at 10, 30, 50, 70 and 90 mm. The limit keeps
    // them at least a tool radius away from the ends.
    for (int k = 1; k * kChevronPitch <= half - h; ++k) {
      chevron(half + k * kChevronPitch);
      chevron(half - k * kChevronPitch);
    }
    const TQelDisplayMode mode = FDisplayMode;
    FDisplayMode = DMOutlined;
    // The start gets a circle and the end a square turned with the last chevron; a route of one
    // step has only the circle.
    if (i == 0) {
      DrawCircle(p0, Round(h / 4));
    } else if (i == ASteps.Count() - 1) {
      DrawRect(p, Round(h / 2), Round(h / 2), lastAngle);
    }
    FDisplayMode = mode;
    p0 = p;
  }
}

// ---------------------------------------------------------------------------------------------
// Apertures the device-independent half draws

void TQelCommonDrawVisitor::VisitQelShBasic(TQelShBasic& AObject) {
  // The round, hexagon, octagon and pick-and-place calls take half the width, while DrawRect takes
  // full sides.
  const int32_t w = AObject.Width();
  const double rot = AObject.Rotation();
  switch (AObject.Style()) {
    case ShRound:
      DrawCircle(FFeatureLocation, w / 2);
      break;
    case ShHexagon:
      DrawHexagon(FFeatureLocation, w / 2, rot);
      break;
    case ShOctagon:
      DrawOctagon(FFeatureLocation, w / 2, rot);
      break;
    case ShSquare:
      DrawRect(FFeatureLocation, w, w, rot);
      break;
    case ShPnp:
      DrawPnpMark(FFeatureLocation, w / 2, rot);
      break;
    case ShChamfer:
    case ShDiamond:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShRect:
    case ShTriangle:
    case ShVirtual:
      break;
  }
}

void TQelCommonDrawVisitor::VisitQelShRect(TQelShRect& AObject) {
  const int32_t w = AObject.Width();
  const int32_t h = AObject.Height();
  const double rot = AObject.Rotation();
  switch (AObject.Style()) {
    // ShRound shares the rectangle branch here, matching VisitQelFeSegment, which also treats such
    // an aperture as a rectangle.
    case ShRound:
    case ShRect:
      DrawRect(FFeatureLocation, w, h, rot);
      break;
    case ShOval:
      DrawOblong(FFeatureLocation, w, h, rot);
      break;
    case ShTriangle:
      DrawTriangle(FFeatureLocation, w, h, rot);
      break;
    case ShChamfer:
    case ShDiamond:
    case ShEllipse:
    case ShHexagon:
    case ShMoire:
    case ShOctagon:
    case ShSquare:
    case ShPnp:
    case ShVirtual:
      break;
  }
}

void TQelCommonDrawVisitor::VisitQelShDrillTool(TQelShDrillTool& AObject) {
  DrawCircle(FFeatureLocation, AObject.Width() / 2);
}

// What the canvas half draws; nothing here.
void TQelCommonDrawVisitor::VisitQelFeComponent(TQelFeComponent&) {}
void TQelCommonDrawVisitor::VisitQelFePolygonItem(TQelFePolygonItem&) {}
void TQelCommonDrawVisitor::VisitQelFeTabItem(TQelFeTabItem&) {}
void TQelCommonDrawVisitor::VisitQelFeTextItem(TQelFeTextItem&) {}
void TQelCommonDrawVisitor::VisitQelInstanceItem(TQelInstanceItem&) {}
void TQelCommonDrawVisitor::VisitQelPolygon(TQelPolygon&) {}
void TQelCommonDrawVisitor::VisitQelPolygonAdv(TQelPolygonAdv&) {}
void TQelCommonDrawVisitor::VisitQelShape(TQelShape&) {}
// A pad hands its shape on without looking at its kind, so one with such a shape leaves no mark
// unless a derived class overrides the visit.
void TQelCommonDrawVisitor::VisitQelShDonut(TQelShDonut&) {}
void TQelCommonDrawVisitor::VisitQelShMoire(TQelShMoire&) {}
void TQelCommonDrawVisitor::VisitQelShPolygonShape(TQelShPolygonShape&) {}
void TQelCommonDrawVisitor::VisitQelShRounded(TQelShRounded&) {}
void TQelCommonDrawVisitor::VisitQelShTab(TQelShTab&) {}
void TQelCommonDrawVisitor::VisitQelShThermal(TQelShThermal&) {}
void TQelCommonDrawVisitor::VisitQelShUserShape(TQelShUserShape&) {}
void TQelCommonDrawVisitor::VisitQelStepContainer(TQelStepContainer&) {}
