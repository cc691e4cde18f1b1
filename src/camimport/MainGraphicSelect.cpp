// Route selection into the highlight layer, the two-pick alignment of drill, pick-and-place and
// test-point data with the copper, and the highlight of chosen routes.

#include "camimport/MainGraphic.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"

#include <algorithm>

namespace {

constexpr int32_t kOutlineBrush = 100000;  // polygons taken as outlines are drawn with it
// Only the line and arc search in smSelectChain mode passes this to SelectFeatures; the other
// searches pass -1.
constexpr int32_t kChainGap = 100000;
// Added to a tool's width to get the highlight brush, so an 800000 wide tool is shown 830000 wide.
constexpr int32_t kRouteHighlightExtra = 30000;

// Pads whose shape a route can be made from.
bool routablePad(const TQelFeature& f) {
  // A feature can lack a shape, and the switch below would then dereference null.
  if (!f.Shape()) return false;
  switch (f.Shape()->ShapeStyle()) {
    case ShsRound: case ShsOval: case ShsOval90: case ShsRect: case ShsSquare: case ShsRoundedRect:
    case ShsBowTie: case ShsHomePlate: case ShsSplitArray: case ShsSplitCross:
      return true;
    default:
      return false;
  }
}

// One line or arc per step of a contour, from its start, in the contour's direction.
void addPathSegments(TQelLayerItem& l, TQelPoint start, const TQelListPolyStep& steps, TQelShape* brush,
                     int32_t tag, const QString& name) {
  // A step stores only where it ends, so the end of one step has to be carried along as the start
  // of the next. With no steps, nothing is added.
  TQelPoint from = start;
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    const TQelPolyStepItem& s = *steps.GetItem(i);
    std::unique_ptr<TQelFeature> f;
    if (s.IsArc())
      f = std::make_unique<TQelFeArc>(from, s, brush);
    else
      f = std::make_unique<TQelFeLine>(from, s.EndLocation, brush);
    f->SetTag(tag);
    if (!name.isEmpty()) f->SetName(name);
    l.AddFeature(std::move(f));
    from = s.EndLocation;
  }
}

// Returns a brush owned by the layer's shape list, reusing an identical one if it is already
// there. Callers hold a plain pointer, so the shape must stay alive as long as the features drawn
// with it.
TQelShape* roundShape(TQelLayerItem& l, int32_t width, int32_t tag) {
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->SetTag(tag);
  const qsizetype same = l.IdenticalShapeIndex(*s);
  if (same >= 0) return l.FShapes.GetItem(same);
  return l.FShapes.Add(std::move(s));
}

// The pointers are borrowed from the layer's sets and become invalid once a feature is deleted
// there.
std::vector<TQelFeature*> featuresIn(TQelLayerItem& l) {
  std::vector<TQelFeature*> r;
  for (qsizetype s = 0; s < l.SetCount(); ++s)
    for (qsizetype i = 0; i < l.FSets.GetItem(s)->FeatureCount(); ++i)
      r.push_back(l.FSets.GetItem(s)->Features().GetItem(i));
  return r;
}

}  // namespace

void TMainGraphic::SelectInRect(const TQelBox& box, bool padsOnly) {
  // These two modes replace the highlight. Other modes keep it, which gives smSelectSub something
  // to remove from and lets further picks add up.
  if (FSelectMode == smSelect || FSelectMode == smSelectChain) ClearSelection();
  TQelLayerItem* source = FActiveLayer ? FFiles.LayerByID(FActiveLayer) : nullptr;
  if (!source) source = FFiles.LayerByID(256);
  if (!source) return;

  // Picks are gathered in a scratch layer first, so they can be filtered or compared before the
  // highlight changes.
  TQelLayerItem selection(0);
  const int32_t chains = FSelectMode == smSelectChain ? kChainGap : -1;
  if (padsOnly) {
    source->SelectFeatures(box, selection, -1, {CTQelFePadItem});
    if (selection.SetCount()) {
      TQelListFeature& fs = selection.LastSet()->Features();
      // Runs backwards because Delete shifts the later items down, which would make a forward loop
      // skip the pad after each deleted one.
      for (qsizetype i = fs.Count() - 1; i >= 0; --i)
        if (!routablePad(*fs.GetItem(i))) fs.Delete(i);
    }
  } else {
    source->SelectFeatures(box, selection, chains, {CTQelFeLine, CTQelFeArc});
    // Polygons are tried only when no line or arc was found. Just the outer contour is turned into
    // segments; holes add nothing.
    if (selection.FeatureCount() == 0) {
      TQelLayerItem polygons(0);
      source->SelectFeatures(box, polygons, -1, {CTQelFePolygonItem});
      for (TQelFeature* f : featuresIn(polygons)) {
        auto* p = dynamic_cast<TQelFePolygonItem*>(f);
        if (!p) continue;
        const TQelPolygon& outer = p->Polygon().Outer();
        // Each piece takes the polygon's tag, and that shared tag lets a later smSelectSub pick
        // remove the outline as a whole.
        addPathSegments(selection, outer.Start, outer.Segments(),
                        roundShape(selection, kOutlineBrush, 0), p->Tag(), QString());
      }
    }
  }

  // In the adding branch only the emptiness of this list is used, since the features it points to
  // are then moved out or destroyed.
  const std::vector<TQelFeature*> picked = featuresIn(selection);
  if (FSelectMode == smSelectSub && FLayHighlight->SetCount() > 0) {
    // By tag first: every piece of a polygon outline goes with any piece under the box.
    TQelListFeature& hl = FLayHighlight->LastSet()->Features();
    for (qsizetype i = hl.Count() - 1; i >= 0; --i) {
      const TQelFeature& h = *hl.GetItem(i);
      if (std::any_of(picked.begin(), picked.end(), [&](const TQelFeature* f) { return SameTag(*f, h); }) ||
          box.Check(h.BoundBox) != crSeparate)
        hl.Delete(i);
    }
  } else if (!picked.empty()) {
    while (selection.ShapeCount()) FLayHighlight->FShapes.Add(selection.FShapes.ExtractAt(0));
    // Taken last first: the highlight lists the selection in reverse order.
    for (qsizetype s = selection.SetCount() - 1; s >= 0; --s) {
      TQelListFeature& fs = selection.FSets.GetItem(s)->Features();
      while (fs.Count()) {
        std::unique_ptr<TQelObject> o = fs.ExtractAt(fs.Count() - 1);
        auto* f = static_cast<TQelFeature*>(o.get());
        // Segments already made routes are not offered again.
        if (std::find(FContourIDs.begin(), FContourIDs.end(), f->Tag()) != FContourIDs.end()) continue;
        // Gives up ownership so the highlight can take it over. For a segment skipped above, the
        // holder still owns the feature and destroys it at the end of the pass.
        o.release();
        FLayHighlight->AddFeature(std::unique_ptr<TQelFeature>(f));
      }
    }
    FLayHighlight->CalculateBoundingBox(true);
  }
  Redraw();
}

// Finds the smallest box side among the shapes used in the last highlight set. Shapes of 200000 by
// 300000 and 150000 by 150000 give 150000.
int32_t TMainGraphic::SelectionSize() const {
  constexpr int32_t kNone = 10000000;
  int32_t size = kNone;
  if (FLayHighlight->SetCount()) {
    const TQelListFeature& fs = FLayHighlight->LastSet()->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelShape* s = fs.GetItem(i)->Shape();
      // Endpoint markers are left out so that their own size cannot decide the result.
      if (!s || s->Name().startsWith(QLatin1String(kEndpointPrefix))) continue;
      // A pad counts by its full width, as a stroke does: the smaller side of its box.
      size = std::min({size, s->BoundBox.GetWidth(), s->BoundBox.GetHeight()});
    }
  }
  // The start value still being there means nothing was measured, so a default is returned.
  return size == kNone ? 100000 : size;
}

// --- alignment ---------------------------------------------------------------------------------

void TMainGraphic::OffsetAlignedLayers(TQelPoint offset) {
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem& l = *layers.GetItem(i);
    const TQelLayerID& id = l.FLayerID;
    // The current graphic mode decides which layers move, so it must still be set when this is
    // called. In any other mode no layer moves.
    const bool moves = (FGraphicMode == gmDrillAlign && id.IsDrill()) ||
                       (FGraphicMode == gmPnPAlign && id.IsComponent() && id.Visible) ||
                       (FGraphicMode == gm356Align && (id.ID == 4168 || id.ID == 4169));
    if (!moves) continue;
    l.Offset(offset);
    l.CalculateBoundingBox(true);
  }
  // Sums up the shifts over repeated calls, so it holds the total drill displacement and not just
  // the latest one.
  if (FGraphicMode == gmDrillAlign)
    FDrillOffset = TQelPoint(checkedAdd(FDrillOffset.X, offset.X), checkedAdd(FDrillOffset.Y, offset.Y));
  FBoard->CalculateGlobalBoundingBox();
  if (View.showBoard) View.showBoard(FBoard.get());
}

// Brings drills that lie wholly apart from the copper onto it by matching the west and south edges
// of their boxes. The shift goes through OffsetAlignedLayers, so drills move only in gmDrillAlign
// mode.
void TMainGraphic::OffsetDrillsToCopper() {
  TQelListLayer& layers = FBoard->Step()->Layers();
  TQelBox drill = TQelBox::Cleared(), copper = TQelBox::Cleared();
  bool haveDrill = false, haveCopper = false;
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem& l = *layers.GetItem(i);
    // Empty layers carry no position. An empty first drill file (say an unplated one without
    // hits) would otherwise stop the alignment, leaving the real drills far from the copper,
    // so the drills are aligned by the first drill layer that has holes.
    if (l.HasNoFeatures()) continue;
    const TQelBox b = l.CalculateBoundingBox(true);
    if (l.FLayerID.IsDrill() && !haveDrill) {
      drill = b;
      haveDrill = true;
    } else if (l.FLayerID.IsCopper() || l.LayerID() == 260) {
      // Copper layers and layer 260 are merged into one box, whereas the drill box comes from a
      // single layer.
      copper.Union(b);
      haveCopper = true;
    }
  }
  // Overlapping boxes are taken as already aligned, and without both boxes there is nothing to
  // compare.
  if (!haveDrill || !haveCopper || drill.InterSectsWith(copper)) return;
  // With the drill corner at (5000000, 0) and the copper corner at (100000, 200000), the shift is
  // (-4900000, 200000). It applies to all drill layers alike, which keeps their positions relative
  // to each other.
  OffsetAlignedLayers(TQelPoint(checkedSub(copper.W, drill.W), checkedSub(copper.S, drill.S)));
}

// Drops a half-finished alignment, so the next AlignPick counts as the first pick again.
void TMainGraphic::ResetAlignment() {
  FPadMode = pmNone;
  FAlignAnchored = false;
  FDrillFromPt = TQelPoint(0, 0);
}

// Handles both picks of an alignment. The first stores its point and returns a nonzero code that
// depends on what was hit; the second moves the layers and returns 0, as does a pick that finds
// nothing.
int TMainGraphic::AlignPick(const TQelBox& box) {
  if (!FAlignAnchored) {
    // The mode goes in as what to look for and comes back as what was found, with pmNone for no
    // hit. The switch then replaces it with the counterpart the second pick must find.
    FPadMode = pmBoth;
    GetReferencePoint(box, FPadMode, FDrillFromPt);
    FAlignAnchored = FPadMode != pmNone;
    switch (FPadMode) {
      case pmDrill: FPadMode = pmPad; return 2301;
      case pmPad:
        // In this mode a pad is paired with a test point instead of a drill.
        if (FGraphicMode == gm356Align) {
          FPadMode = pm356;
          return 2312;
        }
        FPadMode = pmDrill;
        return 2302;
      case pmPnP: FPadMode = pmPads; return 2701;
      case pmPads: FPadMode = pmPnP; return 2702;
      case pm356: FPadMode = pmPad; return 2311;
      default: FPadMode = pmNone; return 0;
    }
  }
  if (FPadMode == pmNone) return 0;
  // Kept because the search overwrites the mode, and a miss must leave the same kind expected for
  // the next try.
  const TPadMode expected = FPadMode;
  TQelPoint found;
  GetReferencePoint(box, FPadMode, found);
  if (FPadMode == pmNone) {  // nothing of the kind: the user picks again
    FPadMode = expected;
    return 0;
  }
  // The first pick was the fixed pad when the second is the object to move, and vice versa.
  const bool foundMoves = FPadMode == pmDrill || FPadMode == pmPnP || FPadMode == pm356;
  // Either way the result is the fixed point minus the moving one. A pad at (1000, 2000) and a
  // drill at (1300, 1900) give (-300, 100), whichever was picked first.
  const TQelPoint offset = foundMoves ? TQelPoint(checkedSub(FDrillFromPt.X, found.X), checkedSub(FDrillFromPt.Y, found.Y))
                                      : TQelPoint(checkedSub(found.X, FDrillFromPt.X), checkedSub(found.Y, FDrillFromPt.Y));
  OffsetAlignedLayers(offset);
  // Must follow the shift, because OffsetAlignedLayers reads the graphic mode to choose its
  // layers.
  SetGraphicMode(gmNone);
  return 0;
}

// --- routes shown ------------------------------------------------------------------------------

void TMainGraphic::HighlightRoutes(const QString& ids) {
  // Without contour features the call ends before the current selection is touched.
  if (!FLayContour || FLayContour->SetCount() == 0 || FLayContour->LastSet()->FeatureCount() == 0) return;
  ClearSelection();
  FRouteHighlight = true;
  // Empty parts are dropped, so "5,,7" asks for routes 5 and 7. An empty list still clears the
  // selection and sets the flag above.
  const QStringList list = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (list.isEmpty()) return;
  const TQelListFeature& fs = FLayContour->LastSet()->Features();
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    auto* slot = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i));
    // Tags are compared as whole text, so "12" does not match route 1, and an entry with a space
    // in it matches nothing.
    if (!slot || !list.contains(QString::number(slot->Tag()))) continue;
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(slot->Shape());
    const int32_t toolTag = slot->Shape() ? slot->Shape()->Tag() : 0;
    // Brushes are looked up by the tool's tag, so routes cut with the same tool share one. A shape
    // that is not a drill tool counts as width 0 and gets a brush of 30000.
    TQelShape* brush = FLayHighlight->FShapes.GetItemByTag(toolTag);
    if (!brush) {
      auto b = std::make_unique<TQelShBasic>(checkedAdd(tool ? tool->Width() : 0, kRouteHighlightExtra), ShRound, 0.0f);
      b->SetTag(toolTag);
      brush = FLayHighlight->FShapes.Add(std::move(b));
    }
    // The segments carry the route's own tag, which keeps them traceable to the slot they were
    // drawn from.
    addPathSegments(*FLayHighlight, slot->Location(), slot->Segments(), brush, slot->Tag(),
                    QStringLiteral("HIGHLIGHT"));
  }
  FLayHighlight->CalculateBoundingBox(true);
  if (View.showBoard) View.showBoard(FBoard.get());
}
