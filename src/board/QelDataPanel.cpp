// The panel: its embedded steps, frame layers, box, mirroring and the operations it passes on to
// its boards. Frames, arrays, placement checks and scoring are the panel engine's (src/panel).

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Checked.h"
#include "platform/Exception.h"


#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A box with its west edge beyond its east, or its south beyond its north, holds nothing. It comes
// back unchanged, because adding a distance to such marker edges would give it a meaningless
// position.
TQelBox movedBox(TQelBox b, TQelPoint d) {
  if (b.W <= b.E && b.S <= b.N) b.MoveBy(d);
  return b;
}

}  // namespace

// Shifts the whole step so that the lower left corner of its box lands on (0, 0), and returns the
// shift so that a caller can move related things by the same amount. A box from (200, -50) gives
// the shift (-200, 50). An empty box, or one already at the origin, gives a zero shift and nothing
// is touched.
TQelPoint TQelStepItem::moveToOrigin() {
  if (FBoundBox.ZeroExtent()) return {};
  const TQelPoint d(checkedNeg(FBoundBox.W), checkedNeg(FBoundBox.S));
  if (d == TQelPoint()) return d;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    // The contents move first, then the stored boxes of the sets and of the layer follow by the
    // same distance. Nothing is recalculated here, so a box left out of this list would stay at
    // the old place.
    layer.Offset(d);
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      TQelSetItem& set = *layer.FSets.GetItem(s);
      set.FBoundBox = movedBox(set.FBoundBox, d);
    }
    layer.FBoundBox = movedBox(layer.FBoundBox, d);
  }
  FProfile.Offset(d);
  FProfileRoute.Offset(d);
  FProfileKeepOut.Offset(d);
  FAnchorRef.AddPoint(d);
  FBoundBox = movedBox(FBoundBox, d);
  FRouteBox = movedBox(FRouteBox, d);
  FKeepOutBox = movedBox(FKeepOutBox, d);
  return d;
}

// ---------------------------------------------------------------------------------------------
// Contents

TQelStepContainer::TQelStepContainer(TQelCollection* AParent) : TQelStepItem(AParent) {}

// Instances point into the embedded steps: free them first.
TQelStepContainer::~TQelStepContainer() {
  FInstances.Clear();
}

// Takes ownership of the step, which must not be null, and returns its index. The parent is set
// before the step enters the list, and the trimming to its box is done on the stored step.
qsizetype TQelStepContainer::AddStepItem(std::unique_ptr<TQelStepItem> AStepItem) {
  AStepItem->SetParent(this);
  TQelStepItem* step = FEmbeddeds.Add(std::move(AStepItem));
  step->DeleteOutsideBoundBox();
  return FEmbeddeds.Count() - 1;
}

// An instance may come without a step, but a step it does point to must already be one of this
// panel's embedded steps, compared by pointer. Otherwise it throws and the instance is freed, with
// the list unchanged.
qsizetype TQelStepContainer::AddInstance(std::unique_ptr<TQelInstanceItem> AInstance) {
  if (AInstance->FStep && FEmbeddeds.IndexOf(AInstance->FStep) < 0) throw EAssertionFailed();
  FInstances.Add(std::move(AInstance));
  return FInstances.Count() - 1;
}

// Stricter than the overload it calls: here a null step is refused instead of making an instance
// without one.
qsizetype TQelStepContainer::AddInstance(TQelStepItem* Astep,
                                         TQelPoint ALocation,
                                         float ARotation,
                                         bool Mirrored) {
  if (!Astep) throw EAssertionFailed();
  return AddInstance(std::make_unique<TQelInstanceItem>(Astep, ALocation, ARotation, Mirrored));
}

// isNested and the box handling read the kind of parent from this pointer, so the steps must point
// to the panel that now holds them.
void TQelStepContainer::SetEmbeddedsParent() {
  for (qsizetype i = 0; i < FEmbeddeds.Count(); ++i) FEmbeddeds.GetItem(i)->SetParent(this);
}

// Deletes the embedded steps that no instance points to, then the frame layers that no remaining
// step needs, and returns the number of steps deleted. Pointers to unused steps are dangling
// afterwards, so a new step must be given to an instance before this runs.
int TQelStepContainer::PurgeEmbeddeds() {
  int removed = 0;
  // Runs from the end so that a deletion does not shift the indexes still to be visited.
  for (qsizetype e = FEmbeddeds.Count() - 1; e >= 0; --e) {
    const TQelStepItem* step = FEmbeddeds.GetItem(e);
    bool used = false;
    for (qsizetype i = 0; i < FInstances.Count() && !used; ++i)
      used = FInstances.GetItem(i)->FStep == step;
    if (used) continue;
    FEmbeddeds.Delete(e);
    ++removed;
  }
  // Stands before the early return on purpose: a single remaining board loses its layer 4128 even
  // when this call deleted no step.
  if (FEmbeddeds.Count() == 1) FEmbeddeds.First()->FLayers.DeleteByLayerID(4128);
  if (removed == 0) return 0;
  // A frame layer stays only while some embedded step has a layer of the same ID. When the last
  // step is gone, this empties the panel's layer list.
  for (qsizetype l = FLayers.Count() - 1; l >= 0; --l) {
    const int32_t id = FLayers.GetItem(l)->LayerID();
    bool needed = false;
    for (qsizetype e = 0; e < FEmbeddeds.Count() && !needed; ++e)
      needed = FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(id) != nullptr;
    if (!needed) FLayers.Delete(l);
  }
  return removed;
}

bool TQelStepContainer::HasEmbeddedStepContainer() const {
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    if (dynamic_cast<const TQelStepContainer*>(FEmbeddeds.GetItem(e))) return true;
  return false;
}

// Rebuilds the name from the boards in list order, so boards A and B give "A-B-Panelized", and
// names the frame layers after it with their own file suffix. A panel whose name lacks
// "-Panelized" in any letter case keeps its name, as does one without boards.
void TQelStepContainer::UpdateMultiPanelName() {
  if (!Name().contains(QLatin1String("-Panelized"), Qt::CaseInsensitive) || FEmbeddeds.IsEmpty())
    return;
  QString name;
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    name += FEmbeddeds.GetItem(e)->Name() + QLatin1Char('-');
  name += QLatin1String("Panelized");
  SetName(name);
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    layer.SetName(name + layer.FLayerID.FileSuffix(false));
  }
}

// Gives the panel a layer for each layer ID found in its boards. It can be called again after
// boards change: IDs the panel already has are skipped, so only new ones are added. Without boards
// or without a box there is nothing to frame.
void TQelStepContainer::AddFrameLayers() {
  if (FEmbeddeds.IsEmpty() || FBoundBox.ZeroExtent()) return;
  // Read before any layer is added, because the loop below fills the list and the answer would
  // change halfway.
  const bool first = FLayers.IsEmpty();
  const bool single = FEmbeddeds.Count() == 1;
  QString base = Name();
  base.remove(QStringLiteral("-Panelized"), Qt::CaseSensitive);
  // Several boards on one panel each carry their product number on a layer of their own.
  if (!single) AddLnProductNumber();
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    TQelStepItem& step = *FEmbeddeds.GetItem(e);
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
      const TQelLayerItem& source = *step.FLayers.GetItem(l);
      const int32_t id = source.LayerID();
      if (FLayers.GetFirstItemWithLayerID(id) && !(first && single)) continue;
      auto layer = std::make_unique<TQelLayerItem>(source.FLayerID);
      // On these two layers the frame starts with a slot around the panel's box. Other methods
      // find it again by its marks: restoreNestingRout looks up the tool by tag 90, and
      // SetOuterSlot looks for the feature named "Outer". Changing either here breaks them.
      if (id == 256 || id == 260) {
        auto tool = std::make_unique<TQelShDrillTool>(100000, false);
        tool->SetTag(90);
        TQelShape* shape = layer->FShapes.Add(std::move(tool));
        auto outer = std::make_unique<TQelFeSlotItem>(FBoundBox, shape, FCorners, false, 0);
        outer->SetName(QStringLiteral("Outer"));
        layer->AddFeature(std::move(outer));
        layer->CalculateBoundingBox(true);
      }
      const QString& sourceName = source.Name();
      // The part of the source name from its first dash on is kept and the board's name before it
      // is replaced. With the base "P1", "Main-top.gbr" becomes "P1-top.gbr". A name without a
      // dash is taken over whole.
      const qsizetype dash = sourceName.indexOf(QLatin1Char('-'));
      const QString name = dash >= 0 ? base + sourceName.mid(dash) : sourceName;
      if (first && single) {
        // Every layer of the one board gets its frame layer, repeated IDs included.
        layer->SetName(name);
        FLayers.Add(std::move(layer));
      } else {
        AddLayerItem(std::move(layer), name);
      }
    }
    if (!single) step.AddLnProductNumber();
  }
  // New layers were added in the order of the boards' lists, so the drawing order is set once at
  // the end.
  SortLayersForDrawing(false);
}

// Fits the frame slot made by AddFrameLayers to the current box and corners. FBoundBox must
// therefore be set before the call. The first slot named "Outer" is changed and the search ends;
// without one, the layer is left alone.
void TQelStepContainer::SetOuterSlot(int32_t ALayerID) {
  TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(ALayerID);
  if (!layer || layer->FSets.IsEmpty()) return;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    TQelListFeature& fl = layer->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i) {
      auto* slot = dynamic_cast<TQelFeSlotItem*>(fl.GetItem(i));
      if (!slot || slot->Name() != QLatin1String("Outer")) continue;
      slot->AddBoundBox(FBoundBox, FCorners);
      layer->CalculateBoundingBox(true);
      return;
    }
  }
}

// Sets the box and the outlines that are derived from it, without touching the stored profile or
// the frame slots. The result is true only for a panel with a real box directly on a board, which
// tells SetBoundBox to carry on with those. A nested panel gets its route and keep-out boxes from
// its rout tool instead.
bool TQelStepContainer::RestoreBoundBox(const TQelBox& ABox) {
  TQelStepItem::SetBoundBox(ABox);
  if (ABox.ZeroExtent()) return false;
  if (isNested()) {
    restoreNestingRout();
    return false;
  }
  if (!dynamic_cast<TQelBoard*>(FParent)) return false;
  FRouteBox = ABox;
  FProfileKeepOut.AddBoundBox(ABox, FCorners);  // never saved: drawn from the box
  return true;
}

// A panel without a parent, or with a board as its parent, is not nested: the cast gives null in
// both cases.
bool TQelStepContainer::isNested() const {
  return dynamic_cast<const TQelStepContainer*>(FParent) != nullptr;
}

void TQelStepContainer::restoreNestingRout() {
  // Nesting grew the route box by half the rout tool (tag 90) on every side and the keep-out box
  // by half a tool more; the saved box and tool give both back.
  int32_t half = 0;
  // Without this layer or without the tool, half stays 0 and the route and keep-out boxes both
  // equal the panel's box.
  if (const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256))
    if (const TQelShDrillTool* tool = rout->FShapes.GetDrillToolByTag(90)) half = tool->Width() / 2;
  TQelBox route = FBoundBox;
  // The same box is grown twice, so the order of the steps matters. With a tool 100000 wide, a
  // west edge at 0 gives a route edge at -50000 and a keep-out edge at -100000.
  route.Expand(half);
  FRouteBox = route;
  FProfileKeepOut.AddBoundBox(route, FCorners);  // never saved: drawn from the route box
  route.Expand(half);
  FKeepOutBox = route;
}

// Changes the panel's size and lets everything that depends on it follow: first the box, then the
// frame objects, then, for a panel directly on a board, the outer slots and both profile outlines.
void TQelStepContainer::SetBoundBox(const TQelBox& ABox) {
  // Kept before the setters overwrite it, since the frame objects are placed by comparing the old
  // box with the new one.
  const TQelBox old = FBoundBox;
  // A nested panel's route box was set by its nesting: a new box leaves it.
  const bool nested = isNested();
  if (nested) TQelStepItem::SetBoundBox(ABox);
  // For a nested panel the && skips RestoreBoundBox, which would work out its route box anew from
  // the rout tool.
  const bool onBoard = !nested && RestoreBoundBox(ABox);
  AdjustFrameObjectLocations(old);  // the frame objects follow the box's edges
  if (!onBoard) return;
  SetOuterSlot(256);
  SetOuterSlot(260);
  FProfile.AddBoundBox(ABox, FCorners);
  FProfileRoute.AddBoundBox(ABox, FCorners);
}

// Writes the locations directly and recalculates the boxes once at the end, instead of once for
// each instance.
void TQelStepContainer::MoveAllInstances(TQelPoint AMovement) {
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    TQelPoint l = inst.FLocation;
    l.AddPoint(AMovement);
    inst.FLocation = l;
  }
  CalculateBoundingBox(true);
}

// ---------------------------------------------------------------------------------------------
// Mirroring

void TQelStepContainer::FlipInstance(TQelInstanceItem* AInstance, bool MirrorOnly, bool XFlip) {
  // The step is read, copied and replaced below, so an instance without one cannot be flipped.
  if (!AInstance || !AInstance->FStep) throw EAssertionFailed();
  // The flipped board is shared by name. The first flipped instance makes the copy and adds it to
  // the embedded steps; further instances of the same board find it there and are only pointed to
  // it.
  const QString flipName = AInstance->FStep->GetFlipName();
  TQelStepItem* target = FEmbeddeds.GetItemByName(flipName);
  if (!target) {
    std::unique_ptr<TQelStepItem> copy = AInstance->FStep->Clone();
    copy->Flip(MirrorOnly, XFlip);
    copy->SetName(flipName);
    // A copied panel starts with the parent of its original, and a copied step must belong to this
    // panel before it is stored here.
    copy->SetParent(this);
    target = FEmbeddeds.Add(std::move(copy));
  }
  // This must come before the purge. Until an instance points to it, the new copy counts as unused
  // and would be deleted; afterwards the purge can drop the unflipped board if nobody else uses
  // it.
  AInstance->FStep = target;
  PurgeEmbeddeds();
  // The flipped board may have layer IDs that the panel lacks, and the purge may have removed
  // others, so the frame layers are brought up to date here.
  AddFrameLayers();
  const float r = AInstance->FRotation;
  const bool turned = !qelRotationIsZero(r);
  AInstance->CalculateBoundingBox(true);
  // The tabs are mirrored in the unturned position, so a turned instance is first turned back to
  // zero. The second turn by -r, after the mirroring, leaves it at -r: an instance at 90 degrees
  // ends at -90, as a mirror image does.
  if (turned) AInstance->Rotate(-r, AInstance->BoundBox().GetCenter());
  // Unturned, the tabs sit over the board's box from (0, 0): mirror them about its middle.
  const TQelBox b = AInstance->BoundBox();
  // Half the width or height is the mirror line. On a board 400 wide the line is at 200, so a tab
  // at 50 moves to 350.
  AInstance->FTabs.Flip(XFlip ? b.GetWidth() / 2 : b.GetHeight() / 2, XFlip);
  for (qsizetype t = 0; t < AInstance->FTabs.Count(); ++t)
    AInstance->FTabs.GetItem(t)->CalculateBoundingBox();
  AdjustOverlappingTabs();
  RemoveSingleMutualTabs();
  if (turned) AInstance->Rotate(-r, AInstance->BoundBox().GetCenter());
  AddCopperFill(false, false, false, 300000);
}

// Flips the panel's own layers, then each instance, and moves the instances to the mirrored places
// on the panel.
void TQelStepContainer::Flip(bool MirrorOnly, bool XFlip) {
  TQelStepItem::Flip(MirrorOnly, XFlip);
  // Read once before the loop, so that all instances are mirrored about the same line whatever the
  // flips do to the panel's box.
  const TQelPoint panelCentre = FBoundBox.GetCenter();
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    FlipInstance(&inst, MirrorOnly, XFlip);
    const TQelPoint c = inst.BoundBox().GetCenter();
    TQelPoint l = inst.FLocation;
    // Two mirrorings in a row make a plain shift by twice the distance between the centres, which
    // keeps the location's place relative to the board. With the location at 100, the board's
    // centre at 200 and the panel's at 500, the location goes to 300 and then to 700. The board's
    // centre moves by the same 600, from 200 to 800.
    l.Mirror(XFlip ? c.X : c.Y, XFlip);
    l.Mirror(XFlip ? panelCentre.X : panelCentre.Y, XFlip);
    inst.SetLocation(l);
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

int64_t TQelStepContainer::GetLargestEmbeddedArea(const TQelBox& ABox) const {
  // The relation of the box to the panel decides how much work is needed. A box that covers the
  // panel, or an empty one, asks for the largest embedded step, and positions do not matter. A box
  // beside the panel gives 0. Otherwise the route boxes of the instances are tested one by one at
  // their places on the panel.
  const TQelBoxCheckResult c = ABox.Check(FBoundBox);
  int64_t best = 0;
  if (ABox.ZeroExtent() || c == crSurrounds || c == crIdentical) {
    for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
      const TQelBox r = FEmbeddeds.GetItem(e)->RouteBox();
      if (!r.ZeroExtent()) best = std::max(best, r.GetArea());
    }
    return best;
  }
  if (c == crSeparate) return 0;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelBox r = FInstances.GetItem(i)->AbsoluteRouteBox();
    if (r.InterSectsWith(ABox) && !r.ZeroExtent()) best = std::max(best, r.GetArea());
  }
  return best;
}

// Quarters are numbered from the south-west: 0 south-west, 1 south-east, 2 north-east, 3
// north-west, and -1 outside the box. In a box from (0, 0) to (1000, 800), the point (900, 250) is
// in quarter 1. They are tested in that order, so a point that falls in two of them gets the lower
// number.
int16_t TQelStepContainer::GetCornerQuadrant(TQelPoint APoint) const {
  const TQelBox& b = FBoundBox;
  if (!b.PointInside(APoint)) return -1;
  const TQelPoint c = b.GetCenter();
  if (TQelBox(b.W, b.S, c.X, c.Y).PointInside(APoint)) return 0;
  if (TQelBox(c.X, b.S, b.E, c.Y).PointInside(APoint)) return 1;
  if (TQelBox(c.X, c.Y, b.E, b.N).PointInside(APoint)) return 2;
  return 3;
}

// Measures the point from the corner of its own quarter, inwards along both axes. In a box from
// (0, 0) to (1000, 800), the point (900, 250) gives (100, 250) from the south-east corner. Points
// inside give no negative values, so (-1, -1) clearly means outside.
TQelPoint TQelStepContainer::GetCornerOffset(TQelPoint APoint) const {
  const TQelBox& b = FBoundBox;
  switch (GetCornerQuadrant(APoint)) {
    case 0:
      return {checkedSub(APoint.X, b.W), checkedSub(APoint.Y, b.S)};
    case 1:
      return {checkedSub(b.E, APoint.X), checkedSub(APoint.Y, b.S)};
    case 2:
      return {checkedSub(b.E, APoint.X), checkedSub(b.N, APoint.Y)};
    case 3:
      return {checkedSub(APoint.X, b.W), checkedSub(b.N, APoint.Y)};
    default:
      return {-1, -1};
  }
}

namespace {

// Whether APanelName holds the bare file name (no folder, no extension) of ALayerName. Names read
// from older documents keep the folders with backslashes, so both separators end a folder. A layer
// without a file name matches none: an empty text would otherwise be found in every name.
bool nameHoldsFileOf(const QString& APanelName, const QString& ALayerName) {
  // With no separator both searches give -1, so the text is taken from position 0, the whole name.
  // Only the last extension is cut: "old\top.v2.gbr" becomes "top.v2".
  const qsizetype folder =
      std::max(ALayerName.lastIndexOf(QLatin1Char('/')), ALayerName.lastIndexOf(QLatin1Char('\\')));
  QString bare = ALayerName.mid(folder + 1);
  if (const qsizetype dot = bare.lastIndexOf(QLatin1Char('.')); dot >= 0) bare.truncate(dot);
  return !bare.isEmpty() && APanelName.contains(bare);
}

}  // namespace

// Brings the visibility of one panel layer to the boards, through nested panels at any depth. The
// search does not stop at the first match, because a step can hold several layers with the same
// ID.
void TQelStepContainer::CopyLayerVisibilityToEmbeddeds(const TQelLayerItem& ALayer) {
  const int32_t id = ALayer.LayerID();
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    TQelStepItem& step = *FEmbeddeds.GetItem(e);
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
      TQelLayerItem& layer = *step.FLayers.GetItem(l);
      if (layer.LayerID() != id) continue;
      // Layers without a catalogue ID are told apart by their file names.
      if (id <= 0 && !nameHoldsFileOf(ALayer.Name(), layer.Name())) continue;
      layer.FLayerID.Visible = ALayer.FLayerID.Visible;
    }
    if (auto* nested = dynamic_cast<TQelStepContainer*>(&step))
      nested->CopyLayerVisibilityToEmbeddeds(ALayer);
  }
}

namespace {

// The reference layer is looked up in the step being changed, so each board is measured against
// its own; it is null when the step has none.
void changeAreaAll(TQelStepItem& step, int32_t APercentage, int32_t ALayerID, int32_t ARefLayerID) {
  TQelLayerItem* ref = step.FLayers.GetFirstItemWithLayerID(ARefLayerID);
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l)
    if (step.FLayers.GetItem(l)->LayerID() == ALayerID)
      step.FLayers.GetItem(l)->ChangeAreaAllObjects(APercentage, ref);
}

}  // namespace

// Goes through the embedded steps and not the instances, so a board placed many times is changed
// once. A nested panel handles its own frame and boards.
void TQelStepContainer::ChangeAreaAllObjects(int32_t APercentage,
                                             int32_t ALayerID,
                                             int32_t ARefLayerID) {
  changeAreaAll(*this, APercentage, ALayerID, ARefLayerID);
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    TQelStepItem& step = *FEmbeddeds.GetItem(e);
    if (auto* nested = dynamic_cast<TQelStepContainer*>(&step))
      nested->ChangeAreaAllObjects(APercentage, ALayerID, ARefLayerID);
    else
      changeAreaAll(step, APercentage, ALayerID, ARefLayerID);
  }
}

// Unlike ChangeAreaAllObjects this goes through the instances, because a selection is a place on
// the panel. The change is made in the board that the instance points to, so it also shows in the
// other instances of that board. Each instance the selection touches must have a step.
void TQelStepContainer::ChangeAreaSelectedObjects(const TQelBox& ASelection,
                                                  int32_t APercentage,
                                                  int32_t ALayerID,
                                                  int32_t ARefLayerID) {
  auto change = [&](TQelStepItem& step, const TQelBox& selection) {
    TQelLayerItem* ref = step.FLayers.GetFirstItemWithLayerID(ARefLayerID);
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l)
      if (step.FLayers.GetItem(l)->LayerID() == ALayerID)
        step.FLayers.GetItem(l)->ChangeAreaSelectedObjects(selection, APercentage, ref);
  };
  change(*this, ASelection);
  if (!ASelection.InterSectsWith(FInstances.BoundBox())) return;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *FInstances.GetItem(i);
    if (!inst.BoundBox().InterSectsWith(ASelection)) continue;
    // The board's features lie in its own coordinates, so the selection is turned and shifted into
    // them before use.
    const TQelBox local = inst.GlobalToLocalBox(ASelection);
    if (auto* nested = dynamic_cast<TQelStepContainer*>(inst.FStep))
      nested->ChangeAreaSelectedObjects(local, APercentage, ALayerID, ARefLayerID);
    else
      change(*inst.FStep, local);
  }
}

void TQelStepContainer::MakeInstanceNeighbourLists() {
  // The same lists as every instance's MakeNeighbourList over the panel, found by sweeping the
  // route boxes from west to east instead of testing every pair: arrays hold thousands of boards.
  const qsizetype n = FInstances.Count();
  std::vector<TQelBox> routes(static_cast<size_t>(n));
  std::vector<qsizetype> byWest(static_cast<size_t>(n));
  for (qsizetype i = 0; i < n; ++i) {
    routes[size_t(i)] = FInstances.GetItem(i)->RouteBox();
    byWest[size_t(i)] = i;
  }
  std::sort(byWest.begin(), byWest.end(),
            [&](qsizetype a, qsizetype b) { return routes[size_t(a)].W < routes[size_t(b)].W; });
  std::vector<std::vector<qsizetype>> found(static_cast<size_t>(n));
  for (size_t k = 0; k < byWest.size(); ++k) {
    const qsizetype i = byWest[k];
    // The order by west edge lets the scan stop early: once a box starts east of this one's east
    // edge, those after it do too. For a box from 0 to 100, one starting at 90 is tested and one
    // at 120 ends the scan. Equal edges are still tested.
    for (size_t m = k + 1; m < byWest.size() && routes[size_t(byWest[m])].W <= routes[size_t(i)].E;
         ++m) {
      const qsizetype j = byWest[m];
      if (!routes[size_t(i)].InterSectsWith(routes[size_t(j)])) continue;
      // Each pair comes up once in the sweep, so it is entered on both sides here.
      found[size_t(i)].push_back(j);
      found[size_t(j)].push_back(i);
    }
  }
  for (qsizetype i = 0; i < n; ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    std::vector<qsizetype>& mine = found[size_t(i)];
    std::sort(mine.begin(), mine.end());  // in list order, as the plain pass finds them
    inst.FNeighbours.clear();
    // Starts from the instance's own route box, so an instance without neighbours still gets a
    // usable box.
    inst.FNeighbourBoundbox = routes[size_t(i)];
    for (qsizetype j : mine) {
      inst.FNeighbours.push_back(FInstances.GetItem(j));
      inst.FNeighbourBoundbox.Union(FInstances.GetItem(j)->BoundBox());
    }
  }
}

// The share of the panel's box covered by board contours: two boards of 3000 on a panel of 10000
// give 0.6. The absolute value is taken because a contour's area can be negative. An empty panel
// gives 0, which also avoids the division. Each instance must have a step.
double TQelStepContainer::Occupancy() const {
  if (FBoundBox.ZeroExtent()) return 0;
  double sum = 0;
  for (qsizetype i = 0; i < FInstances.Count(); ++i)
    sum += std::fabs(static_cast<double>(FInstances.GetItem(i)->FStep->FProfile.Area()));
  return sum / static_cast<double>(FBoundBox.GetArea());
}

// Adds up the boards' bounding boxes, not their contours as Occupancy does, so a round board
// counts with its full rectangle. The sum is checked against overflow.
int64_t TQelStepContainer::OccupiedArea() const {
  int64_t sum = 0;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelBox b = FInstances.GetItem(i)->FStep->BoundBox();
    if (!b.ZeroExtent()) sum = checkedAdd(sum, b.GetArea());
  }
  return sum;
}

// Tests in order of cost: the bounding boxes first, then the keep-out contour in the board's own
// coordinates. A true answer with CheckBoundBoxOnly therefore means only that the boxes meet.
bool TQelStepContainer::BoxIntersectsWithInstance(qsizetype AInstanceIndex,
                                                  const TQelBox& ABox,
                                                  bool CheckBoundBoxOnly) const {
  const TQelInstanceItem& inst = *FInstances.GetItem(AInstanceIndex);
  if (!ABox.InterSectsWith(inst.AbsoluteBoundBox())) return false;
  if (CheckBoundBoxOnly) return true;
  const TQelBox local = inst.GlobalToLocalBox(ABox);
  const TQelListPolyStep& contour = inst.keepOutContour();
  // The second test is needed for a box that lies wholly within the contour and so crosses none of
  // its edges.
  return contour.BoxIntersects(local) || contour.BoxInsidePolygon(local);
}

bool TQelStepContainer::BoxIntersectsWithAnyInstance(const TQelBox& ABox,
                                                     bool CheckBoundBoxOnly) const {
  for (qsizetype i = 0; i < FInstances.Count(); ++i)
    if (BoxIntersectsWithInstance(i, ABox, CheckBoundBoxOnly)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Tabs as the viewer and the reports read them

bool TQelStepContainer::HasTabSldRemoval() const {
  for (int32_t id : {768, 1024}) {
    const TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(id);
    if (!layer) continue;
    // Both the set and a feature in it must carry the name; a set that no longer holds the feature
    // does not count.
    const TQelSetItem* set = layer->FSets.GetItemByName(QStringLiteral("SldMskRemovalTabs"));
    if (set && set->FFeatures.GetItemByName(QStringLiteral("SldMskRemovalTabs"))) return true;
  }
  return false;
}

int TQelStepContainer::GetTabCount() const {
  int n = 0;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) n += FInstances.GetItem(i)->GetTabCount();
  return n;
}

// Without instances the result is QelMaxInt, not 0, so callers must check for that before showing
// it.
int TQelStepContainer::GetMinTabCount() const {
  int n = QelMaxInt;
  for (qsizetype i = 0; i < FInstances.Count(); ++i)
    n = std::min(n, FInstances.GetItem(i)->GetTabCount());
  return n;
}

int TQelStepContainer::GetTabHoleCount() const {
  int n = 0;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) n += FInstances.GetItem(i)->GetTabHoleCount();
  return n;
}

// Holes below 20000 are passed over: diameters of 15000, 30000 and 50000 give 30000. If no shape
// qualifies, the result is QelMaxInt.
int32_t TQelStepContainer::GetMinimumTabHoleDiameter() const {
  int32_t best = QelMaxInt;
  for (qsizetype i = 0; i < FTabShapes.Count(); ++i)
    if (auto* s = dynamic_cast<const TQelShTab*>(FTabShapes.GetItem(i)))
      if (s->HoleDia() >= 20000) best = std::min(best, s->HoleDia());
  return best;
}

// ---------------------------------------------------------------------------------------------
// The step's virtual operations

void TQelStepContainer::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelStepContainer(*this);
}

TQelBox TQelStepContainer::CalculateBoundingBox(bool IncludeShapeSizes) {
  // The frame layers' own box is not the panel's: the panel is its route box and its boards.
  const TQelBox route = FRouteBox;
  const TQelBox box = FBoundBox;
  TQelStepItem::CalculateBoundingBox(true);
  FRouteBox = route;
  FBoundBox = FRouteBox;
  const bool empty = FRouteBox.ZeroExtent();
  if (empty) FBoundBox.Clear();
  // A nested panel's box is made once, from its boards, when it has no route box yet; from then
  // on its box and route box stand (its nesting set them around its frame) and only its boards
  // are recalculated: grown again by its west edge, it would change on every calculation.
  const bool nested = isNested();
  // True when a nested panel already has both boxes, so its saved box is put back below and the
  // growing at the end is skipped.
  const bool settled = nested && !empty && !box.ZeroExtent();
  if (settled) FBoundBox = box;
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    FEmbeddeds.GetItem(e)->CalculateBoundingBox(IncludeShapeSizes);
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    inst.CalculateBoundingBox(IncludeShapeSizes);
    // The union is taken after each instance has been recalculated, so it does not use outdated
    // boxes.
    FBoundBox.Union(empty ? inst.BoundBox() : inst.AbsoluteBoundBox());
  }
  // The qualified call picks the collection's own version and bypasses any override in the board,
  // which could otherwise react to the new box.
  if (auto* board = dynamic_cast<TQelBoard*>(FParent))
    board->TQelCollection::SetBoundBox(FBoundBox);
  if (empty) FRouteBox = FBoundBox;
  // Taken before the nested adjustment below, so the caller gets the box around the boards and not
  // the grown one.
  const TQelBox result = FBoundBox;
  // The west edge serves as the margin around the boards. With boards from 5000 to 95000 on both
  // axes, the route box shrinks to 10000 to 90000 and the panel's box grows to 0 to 100000.
  if (nested && !settled && !FBoundBox.ZeroExtent()) {
    const int32_t w = FBoundBox.W;
    FRouteBox.Expand(checkedNeg(w));
    FBoundBox.Expand(w);
  }
  return result;
}

// Embedded steps that no instance places do not count as content.
bool TQelStepContainer::GetIsEmpty() const {
  return FLayers.IsEmpty() && FInstances.IsEmpty();
}

// Recalculates the whole panel first, then collects the boxes for one layer from the frame and the
// instances. If none has anything on that layer, the result stays a cleared box, which callers can
// tell by its west edge lying beyond its east.
TQelBox TQelStepContainer::CalculateBoundingBox(int32_t ALayerID) {
  CalculateBoundingBox(true);
  TQelBox b = TQelBox::Cleared();
  if (TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(ALayerID)) b = l->BoundBox();
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelBox ib = FInstances.GetItem(i)->CalculateBoundindBox(ALayerID);
    // A cleared box from an instance is left out, so that its marker edges do not enter the union.
    if (ib.W <= ib.E) b.Union(ib);
  }
  return b;
}

TQelPoint TQelStepContainer::ClosestPointTo(TQelPoint APoint,
                                            int64_t& SqrDist,
                                            TQelFeature*& ClosestFeature,
                                            const TQelClassIDs& ObjectTypes) const {
  TQelPoint result = TQelStepItem::ClosestPointTo(APoint, SqrDist, ClosestFeature, ObjectTypes);
  int64_t d = 0;
  TQelFeature* f = nullptr;
  const TQelPoint p = FInstances.ClosestPointTo(APoint, d, f, ObjectTypes);
  // The comparison is strict, so at equal distance the panel's own feature wins over one on a
  // board.
  if (d < SqrDist) SqrDist = d, ClosestFeature = f, result = p;
  return result;
}

// Counts a board's area once for each instance: a frame area of 10 and a board of 40 placed three
// times give 130. The sum is checked for overflow, and each instance must have a step.
int64_t TQelStepContainer::FeatureArea(int32_t ALayerID) const {
  int64_t sum = TQelStepItem::FeatureArea(ALayerID);
  for (qsizetype i = 0; i < FInstances.Count(); ++i)
    sum = checkedAdd(sum, FInstances.GetItem(i)->FStep->FeatureArea(ALayerID));
  return sum;
}

bool TQelStepContainer::LayerIsEmpty(int32_t ALayerID) const {
  // Here a missing layer counts as empty: the panel asks whether anything would be drawn.
  auto empty = [ALayerID](const TQelStepItem& step) {
    // A nested panel answers through this same method, so a missing layer counts as empty at every
    // depth.
    if (auto* nested = dynamic_cast<const TQelStepContainer*>(&step))
      return nested->LayerIsEmpty(ALayerID);
    const TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(ALayerID);
    return !l || l->HasNoFeatures();
  };
  const TQelLayerItem* own = FLayers.GetFirstItemWithLayerID(ALayerID);
  if (own && !own->HasNoFeatures()) return false;
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    if (!empty(*FEmbeddeds.GetItem(e))) return false;
  return true;
}

void TQelStepContainer::ClearHighlight() {
  TQelStepItem::ClearHighlight();
  for (qsizetype i = 0; i < FEmbeddeds.Count(); ++i) FEmbeddeds.GetItem(i)->ClearHighlight();
}

void TQelStepContainer::MarkNPHolesUnplated() {
  TQelStepItem::MarkNPHolesUnplated();
  for (qsizetype i = 0; i < FEmbeddeds.Count(); ++i) FEmbeddeds.GetItem(i)->MarkNPHolesUnplated();
}

// Moves the panel's own features first, then those of the boards under the selection, each with
// the selection in its own coordinates. The boards are shared, so the result shows in all
// instances of a changed board.
void TQelStepContainer::MoveToLayerBySelection(const TQelBox& ASelectionBox,
                                               int32_t ASourceLayerID,
                                               int32_t ADestLayerID,
                                               bool KeepSource,
                                               const TQelBoxCheckResults& SelectCriteria,
                                               bool IncludeSameShapes) {
  TQelStepItem::MoveToLayerBySelection(ASelectionBox, ASourceLayerID, ADestLayerID, KeepSource,
                                       SelectCriteria, IncludeSameShapes);
  if (!ASelectionBox.InterSectsWith(FInstances.BoundBox())) return;
  bool destMade = false;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *FInstances.GetItem(i);
    if (!inst.BoundBox().InterSectsWith(ASelectionBox)) continue;
    inst.FStep->MoveToLayerBySelection(inst.GlobalToLocalBox(ASelectionBox), ASourceLayerID,
                                       ADestLayerID, KeepSource, SelectCriteria, IncludeSameShapes);
    // Asks whether the board has the destination layer after the move, whether or not this move
    // created it.
    destMade = destMade || inst.FStep->FLayers.GetFirstItemWithLayerID(ADestLayerID);
  }
  // A board layer needs a frame layer with the same ID on the panel, so an empty one is added and
  // the drawing order is set again.
  if (destMade && !FLayers.GetFirstItemWithLayerID(ADestLayerID)) {
    FLayers.Add(std::make_unique<TQelLayerItem>(ADestLayerID));
    SortLayersForDrawing(false);
  }
}

void TQelStepContainer::SetsideVisible(bool ViewTop, bool Stencil, bool Comps) {
  TQelStepItem::SetsideVisible(ViewTop, Stencil, Comps);
  for (qsizetype i = 0; i < FEmbeddeds.Count(); ++i)
    FEmbeddeds.GetItem(i)->SetsideVisible(ViewTop, Stencil, Comps);
}

// Passed to the boards only; the panel's own keep-out outline is drawn from its box in
// RestoreBoundBox.
void TQelStepContainer::AddProfileKeepOut(int32_t AKeepOutDistance) {
  for (qsizetype i = 0; i < FEmbeddeds.Count(); ++i)
    FEmbeddeds.GetItem(i)->AddProfileKeepOut(AKeepOutDistance);
}

// The first board answers for the whole panel, and a panel without boards is not rectangular.
bool TQelStepContainer::GetIsRectangular() const {
  return !FEmbeddeds.IsEmpty() && FEmbeddeds.First()->GetIsRectangular();
}

// Makes a deep copy whose instances and tabs point into the copy. The steps and tab shapes are
// copied first, because the instances find theirs by position in those lists. The copy keeps the
// original's parent until the caller sets another.
std::unique_ptr<TQelStepItem> TQelStepContainer::Clone() const {
  auto c = std::make_unique<TQelStepContainer>(FParent);
  cloneInto(*c);
  for (qsizetype i = 0; i < FEmbeddeds.Count(); ++i) {
    std::unique_ptr<TQelStepItem> step = FEmbeddeds.GetItem(i)->Clone();
    step->SetParent(c.get());
    c->FEmbeddeds.Add(std::move(step));  // boards stay as stored
  }
  for (qsizetype i = 0; i < FTabShapes.Count(); ++i) {
    std::unique_ptr<TQelShape> s = FTabShapes.GetItem(i)->Clone(0, false);
    // Tag and name are carried over by hand, so that lookups by either work on the copy as well.
    s->SetTag(FTabShapes.GetItem(i)->Tag());
    s->SetName(FTabShapes.GetItem(i)->Name());
    c->FTabShapes.Add(std::move(s));
  }
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelInstanceItem& src = *FInstances.GetItem(i);
    auto inst = std::make_unique<TQelInstanceItem>(src);
    // These pointers lead to the original panel's instances and would dangle once it is freed.
    // MakeInstanceNeighbourLists fills the list for the copy.
    inst->FNeighbours.clear();
    // Both lists have the same order, so an index translates the pointer: the step at index 2 here
    // is the one at index 2 in the copy. A step that is not in the list becomes null.
    const qsizetype stepIndex = FEmbeddeds.IndexOf(src.FStep);
    inst->FStep = stepIndex >= 0 ? c->FEmbeddeds.GetItem(stepIndex) : nullptr;
    // The copy constructor leaves tabs out; a panel copy takes them, on the copy's shapes.
    for (qsizetype t = 0; t < src.FTabs.Count(); ++t) {
      TQelFeature* tab = inst->FTabs.Add(src.FTabs.GetItem(t)->Clone(TQelPoint(0, 0), 0, false));
      // Translated in the same way as the step; a tab whose shape is not among the panel's tab
      // shapes ends up without one.
      const qsizetype shapeIndex = tab->Shape() ? FTabShapes.IndexOf(tab->Shape()) : -1;
      tab->SetShape(shapeIndex >= 0 ? c->FTabShapes.GetItem(shapeIndex) : nullptr);
    }
    // Done once the step and the tabs are in place, since the box is worked out from what the
    // instance holds.
    if (inst->FStep) inst->CalculateBoundingBox(true);
    c->FInstances.Add(std::move(inst));
  }
  c->FCorners = FCorners;
  return c;
}
