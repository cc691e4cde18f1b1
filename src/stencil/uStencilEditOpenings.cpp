// Editing openings: deleting with a store per side, width and height, transferring objects of any
// layer into a paste layer, and the panel's tooling holes.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilSplitFunctions.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Work layer holding the current pick. SelectInBox fills it, and the apply methods read it and
// then clear it, so it must stay filled until the removal or transfer that depends on it has run.
constexpr int32_t kSelection = 4097;
// Deleted openings wait in one store per side, so Undelete can offer back the top or the bottom
// alone.
constexpr int32_t kStoreTop = 2048, kStoreBottom = 2049;
constexpr int32_t kStaging = 2051;
// Outside gmDeleteObjects, removed features pass through this layer and are cleared at once, so
// Undelete cannot bring them back.
constexpr int32_t kDiscard = 2053;
// The two names tell accepted transfers from automatic tooling holes on the same paste layer. Each
// undo deletes by its own name and leaves the other kind alone.
const QString kMoved = QStringLiteral("MovedFeat");
const QString kAutoMoved = QStringLiteral("AutoMovedFeat");

// Accepts a null step, so callers can look up a layer first and test only the result.
TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) {
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

// kNormal also takes features that merely overlap the box, while kInside wants them enclosed by it
// or identical to it. Neither accepts separate boxes.
const TQelBoxCheckResults kNormal{crSurrounds, crOverlap, crIdentical};
const TQelBoxCheckResults kInside{crSurrounds, crIdentical};

// Deletes every feature of that name, sets and features from the last to the first.
int deleteNamed(TQelLayerItem* layer, const QString& name) {
  if (!layer) return 0;
  int n = 0;
  for (qsizetype s = layer->SetCount() - 1; s >= 0; --s) {
    TQelListFeature& fs = layer->FSets.GetItem(s)->FFeatures;
    // Going down keeps the unvisited indexes valid: deleting index 3 of 5 shifts the old 4 down to
    // 3, and that one has already been checked.
    for (qsizetype i = fs.Count() - 1; i >= 0; --i)
      if (fs.GetItem(i)->Name() == name) {
        fs.Delete(i);
        ++n;
      }
  }
  layer->CalculateBoundingBox(true);
  return n;
}

// The layer takes ownership of the new shape. Callers must use the returned pointer, which may be
// an aperture the layer already had.
TQelShape* roundAperture(TQelLayerItem& layer, int32_t width) {
  auto shape = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  shape->CalculateBoundingBox();
  return layer.FShapes.GetOrAddShape(std::move(shape));
}

}  // namespace

// Moves, or with KeepSource copies, the features of LayerID that match the selection. The match is
// made on bounding boxes, not on identity, because the selection layer holds features of its own.
// It returns 1 on every path, also when nothing was done, so the result says nothing about
// success.
int StencilDesigner::RemoveSelectedFeatures(int32_t LayerID,
                                            bool KeepSource,
                                            const TQelBoxCheckResults& Criteria) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* source = layerOf(step, LayerID);
  if (LayerID == -1 || !source) return 1;
  // The selection and destination layers are used below without a null test, so they have to exist
  // from here on.
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  if (selection->FeatureCount() == 0) return 1;
  const bool deleting = FGMode == gmDeleteObjects;
  const bool deletingTop = controls.deleteSide.pasteLayer() == StLayerPasteTop;
  // The store follows the delete side control rather than LayerID. DeleteSelected passes that same
  // side's paste layer, which keeps the two in step.
  const int32_t destId = !deleting ? kDiscard : deletingTop ? kStoreTop : kStoreBottom;
  TQelLayerItem* dest = layerOf(step, destId);

  std::vector<std::pair<TQelBox, TQelBoxCheckResults>> boxes;
  // A single pick is tested with the select box itself and kNormal, and Criteria is ignored.
  // Otherwise each selected feature contributes its own bounding box, tested with Criteria.
  if (FSelectMode == smSelectOne || (FSelectMode == smSelect && !fInsideInstanceOne)) {
    boxes.push_back({fSelectBox, kNormal});
  } else {
    for (qsizetype s = 0; s < selection->SetCount(); ++s) {
      const TQelListFeature& fs = selection->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i) boxes.push_back({fs.GetItem(i)->BoundBox, Criteria});
    }
  }
  // Every box's hits are gathered through one index of the source, then moved in one pass in
  // their order: the same openings as box after box, without a scan of the layer per box.
  std::vector<const TQelFeature*> byW;
  // Widest feature on the layer. It bounds how far left of a box a feature can start and still
  // reach it.
  int64_t maxWidth = 0;
  for (qsizetype s = 0; s < source->SetCount(); ++s) {
    const TQelListFeature& fs = source->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      byW.push_back(fs.GetItem(i));
      maxWidth = std::max<int64_t>(maxWidth, int64_t(fs.GetItem(i)->BoundBox.E) - fs.GetItem(i)->BoundBox.W);
    }
  }
  std::sort(byW.begin(), byW.end(), [](const TQelFeature* a, const TQelFeature* b) { return a->BoundBox.W < b->BoundBox.W; });
  // A set, because several boxes may hit the same feature and it must be moved only once.
  std::unordered_set<const TQelFeature*> hits;
  for (const auto& [box, criteria] : boxes) {
    // With box.W 100 and maxWidth 30 the search starts at W 70, since a feature starting at 69
    // ends at 99 at the latest. The 64-bit arithmetic keeps the subtraction from overflowing near
    // the coordinate limits.
    auto it = std::lower_bound(byW.begin(), byW.end(), int64_t(box.W) - maxWidth,
                               [](const TQelFeature* f, int64_t w) { return int64_t(f->BoundBox.W) < w; });
    // Features are sorted by W, so the first one starting beyond box.E ends the scan. Those
    // outside this window are never checked, so criteria that accept separate boxes would not be
    // served by it.
    for (; it != byW.end() && (*it)->BoundBox.W <= box.E; ++it)
      if (criteria.Contains(box.Check((*it)->BoundBox))) hits.insert(*it);
  }
  if (!hits.empty()) {
    if (dest->SetCount() == 0) dest->AddSetItem(0);
    QHash<const TQelShape*, TQelShape*> shapes;  // source aperture -> the destination's copy
    // Gives the destination its own copy of each aperture, cloned once per source aperture however
    // many features use it. Features without an aperture, such as polygons, stay without one.
    const auto destShape = [&](const TQelShape* sh) -> TQelShape* {
      if (!sh) return nullptr;
      auto found = shapes.constFind(sh);
      if (found != shapes.constEnd()) return *found;
      return shapes[sh] = dest->FShapes.GetOrAddShape(sh->Clone(0, false));
    };
    for (qsizetype s = 0; s < source->SetCount(); ++s) {
      TQelListFeature& fs = source->FSets.GetItem(s)->FFeatures;
      // The index advances only when the feature stays in the source. Extracting index 2 brings
      // the old 3 to 2, and a step forward would skip it.
      for (qsizetype i = 0; i < fs.Count();) {
        TQelFeature* f = fs.GetItem(i);
        if (!hits.count(f)) {
          ++i;
          continue;
        }
        const TQelShape* aperture = f->Shape();
        std::unique_ptr<TQelFeature> moved;
        if (KeepSource) {
          moved = f->Clone(TQelPoint(0, 0), 0, false);
          ++i;
        } else {
          moved.reset(static_cast<TQelFeature*>(fs.ExtractAt(i).release()));
        }
        // Until this call the feature still refers to the source layer's aperture; on its new
        // layer it must use one that the layer owns.
        moved->SetShape(destShape(aperture));
        // Everything goes to the destination's last set, so the division into sets on the source
        // layer is not kept.
        dest->LastSet()->AddFeature(std::move(moved));
      }
    }
    dest->CalculateBoundingBox(true);
  }
  source->CalculateBoundingBox(true);
  if (deleting) {
    deletingTop ? SetIsDeletedTop(true) : SetIsDeletedBottom(true);
  } else {
    dest->Clear();
  }
  fIsProductChange = true;
  return 1;
}

// Both sides write the same undeleteEnabled, so it follows whichever of the two setters ran last.
void StencilDesigner::SetIsDeletedTop(bool Value) {
  fIsDeletedTop = Value;
  modeControls.undeleteEnabled = Value;
}
void StencilDesigner::SetIsDeletedBottom(bool Value) {
  fIsDeletedBottom = Value;
  modeControls.undeleteEnabled = Value;
}
// undoTransfersEnabled is shared in the same way, while the flag itself is kept per side.
void StencilDesigner::SetIsTransferedTop(bool Value) {
  fIsTransferedTop = Value;
  modeControls.undoTransfersEnabled = Value;
}
void StencilDesigner::SetIsTransferedBottom(bool Value) {
  fIsTransferedBottom = Value;
  modeControls.undoTransfersEnabled = Value;
}

void StencilDesigner::DeleteSelected() {
  if (fDisableClick) return;
  // The removed openings reach a store only while FGMode is gmDeleteObjects. kInside keeps
  // neighbours that merely overlap a selected opening.
  RemoveSelectedFeatures(controls.deleteSide.pasteLayer(), false, kInside);
  UpdateRatios();
  // Cleared only now, because the removal takes its boxes from this layer.
  if (TQelLayerItem* selection = layerOf(StencilBoard ? StencilBoard->Step() : nullptr, kSelection))
    selection->Clear();
  modeControls.deleteSelectedEnabled = false;
  ShowLayers({}, 1, false, -1);
}

// Shows the side's stored openings on the selection layer, asks, and moves them to the paste layer
// on a yes. Any earlier pick is dropped first, so it cannot travel along.
void StencilDesigner::Undelete() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  selection->Clear();
  const bool top = controls.deleteSide.pasteLayer() == StLayerPasteTop;
  TQelLayerItem* store = layerOf(step, top ? kStoreTop : kStoreBottom);
  const TQelBox all = step->CalculateGlobalBoundingBox();
  store->CalculateBoundingBox(true);
  store->MoveToLayerBySelection(all, *selection, true, kNormal, false);
  ShowLayers({kSelection}, 1, false, -1);
  // Without a question callback the answer counts as no, and nothing goes back to the paste layer.
  const int answer = questions.ask ? questions.ask(QStringLiteral("Confirm"),
                                                   QStringLiteral("Do you want to transfer all selected objects back to stencil ") +
                                                       (top ? QStringLiteral("top side?") : QStringLiteral("bottom side?")),
                                                   {QStringLiteral("&Yes"), QStringLiteral("&No")})
                                   : 101;
  // 100 stands for the first button, Yes. Any other answer leaves the deleted flag raised and only
  // clears the preview.
  if (answer == 100) {
    if (TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom)) {
      selection->CalculateBoundingBox(true);
      selection->MoveToLayerBySelection(all, *paste, false, kNormal, false);
      paste->CalculateBoundingBox(true);
    }
    // What went back is no longer deleted: a second undelete must not bring it again.
    store->Clear();
    top ? SetIsDeletedTop(false) : SetIsDeletedBottom(false);
    fIsProductChange = true;
    UpdateRatios();
  }
  selection->Clear();
  ShowLayers({}, 1, false, -1);
}

// Replaces the selected openings by ones rebuilt at the given percentages. The item is filled from
// the selection's last set before anything is removed.
void StencilDesigner::EditWidthHeightApply(double WidthPercent, double HeightPercent) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || FGMode != gmEditWidthHeight) return;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  TQelLayerItem* paste =
      layerOf(step, controls.widthHeightSide.pasteLayer());
  if (!paste || selection->SetCount() == 0 || selection->FeatureCount() == 0) return;
  TStPnpItem item;
  item.FillDummyPnpItemFromSet(*selection->LastSet());
  // Height comes first in this call, the reverse of the method's own parameters. The percentages
  // become whole numbers: 92.4 gives 92.
  item.SetNewShapeReduction(int32_t(std::nearbyint(HeightPercent)), int32_t(std::nearbyint(WidthPercent)));
  item.SetUserShapeChanged();
  // The old openings must go before the new ones arrive. A 90 percent opening lies inside the box
  // of the one it replaces and would be removed with it.
  RemoveSelectedFeatures(paste->LayerID(), false, kInside);
  AddSplitPads(*paste, item, -1);
  paste->CalculateBoundingBox(true);
  selection->Clear();
  UpdateRatios();
  fIsProductChange = true;
  widthHeightApplyEnabled = false;
  FillAdjustmentTree();
  ShowLayers({}, 1, false, -1);
}

// Keeps the mode in line with the controls: transfer needs a destination side, a select mode and a
// source layer above 0. SetGMode is called only on a real change, and other modes are left alone
// while the transfer is not ready.
void StencilDesigner::UpdateTransferMode() {
  const bool dest = controls.transferSide.checked.top || controls.transferSide.checked.bottom;
  const bool ready = dest && FSelectMode != smNone && fSelectedLayerID > 0;
  if (FGMode != gmTransfereObjects && ready)
    SetGMode(gmTransfereObjects);
  else if (FGMode == gmTransfereObjects && !ready)
    SetGMode(gmNone);
  modeControls.transferRowVisible = dest;
  guidanceText = UpdateGuidance(guidanceInputs());
}

// Picks features of the source layer inside Box and turns them into openings on the selection
// layer, ready for AcceptTransfer. Returns the number of features then on the selection, earlier
// picks included.
int StencilDesigner::TransferSelect(const TQelBox& Box) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* source = layerOf(step, fSelectedLayerID);
  if (!step || !source || fSelectedLayerID <= 0) return 0;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  transferWarnings.clear();
  // Taking features out of the selection needs no conversion, since what remains was converted
  // when it was added.
  if (FSelectMode == smSelectSub) {
    SelectInBox(Box, fSelectedLayerID, false);
    return int(selection->FeatureCount());
  }
  // Features already on the selection were converted when they came: they wait aside while this
  // box's hits are converted, or "Selection Add" would grow the earlier ones again.
  std::unique_ptr<TQelLayerItem> earlier;
  if (FSelectMode == smSelectAdd && selection->FeatureCount() > 0) {
    earlier = selection->Clone(0, 0, 0, false);
    selection->Clear();
  }
  SelectInBox(Box, fSelectedLayerID, false);
  const auto restoreEarlier = [&] {
    if (!earlier) return;
    earlier->CopyLayerTo(*selection, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
    selection->CalculateBoundingBox(true);
  };
  // A box that hits nothing costs an adding user nothing: the earlier features come back and are
  // counted. With no earlier ones, accepting is switched off.
  if (selection->FeatureCount() == 0) {
    if (earlier) {
      restoreEarlier();
      return int(selection->FeatureCount());
    }
    acceptTransferEnabled = false;
    selection->Clear();
    ShowLayers({}, 1, false, -1);
    return 0;
  }

  // Lengths are integers at 1,000,000 per millimetre, so an oversize of 0.05 mm becomes 50000.
  const int32_t oversize = transfer.oversize ? int32_t(std::lround(transfer.oversizeMm * 1000000.0)) : 0;
  // The oversize is added once to the whole width, not per side: 300000 with 50000 gives 350000. A
  // scale factor of 1.1 gives 330000 instead.
  const auto adjusted = [&](int32_t width) -> int32_t {
    if (transfer.oversize) return width + oversize;
    if (transfer.scale) return int32_t(std::lround(width * transfer.scaleFactor));
    return width;
  };
  const bool drill = source->FLayerID.IsDrill();
  const bool contour = fSelectedLayerID == StLayerContour;
  for (qsizetype s = 0; s < selection->SetCount(); ++s) {
    TQelSetItem& set = *selection->FSets.GetItem(s);
    // Runs downward because items are deleted and inserted at i. A slot at 4 that becomes three
    // segments fills 4 to 6, and the loop goes on at 3, so the new segments are not converted
    // again.
    for (qsizetype i = set.FeatureCount() - 1; i >= 0; --i) {
      TQelFeature* f = set.FFeatures.GetItem(i);
      if (drill || contour) {
        if (auto* slot = contour ? dynamic_cast<TQelFeSlotItem*>(f) : nullptr) {
          const auto* tool = dynamic_cast<const TQelShDrillTool*>(slot->Shape());
          // The drill tool's width decides if the slot has one, otherwise its route width. The
          // oversize or scale is already in the brush, so the segments need no further growth.
          TQelShape* brush = roundAperture(*selection, adjusted(tool ? tool->Width() : slot->RouteWidth()));
          // The segments must be made before the next line, which destroys the slot.
          std::vector<std::unique_ptr<TQelFeature>> steps = slot->SegmentFeatures(brush);
          set.FFeatures.Delete(i);
          qsizetype at = i;
          for (auto& step1 : steps) {
            step1->CalculateBoundingBox();
            set.InsertFeature(at++, std::move(step1));
          }
          continue;
        }
        const auto* tool = drill && dynamic_cast<TQelFeHoleItem*>(f) ? dynamic_cast<const TQelShDrillTool*>(f->Shape()) : nullptr;
        if (tool) {
          // The hole becomes a round pad at the same location, with the adjusted tool diameter.
          auto pad = std::make_unique<TQelFePadItem>(f->Location(), roundAperture(*selection, adjusted(tool->Width())));
          pad->CalculateBoundingBox();
          set.ReplaceFeature(std::move(pad), i);
        } else {
          // Only a drill layer's holes and a contour's rout slots become openings; its other
          // features (the board's outline lines, a drawing's texts) are no openings.
          set.FFeatures.Delete(i);
        }
        continue;
      }
      // With neither option set, features of other layers are taken over at their own size.
      if (!transfer.oversize && !transfer.scale) continue;
      TQelShape* shape = f->Shape();
      if (!shape) {
        if (auto* region = dynamic_cast<TQelFePolygonItem*>(f)) {
          const TQelBox b = region->CalculateBoundingBox();
          const double w = double(b.E) - b.W;
          // A polygon has no aperture to widen, so the oversize is turned into a ratio of its
          // width: 2000000 plus 100000 gives 1.05. The height grows by the same 5 percent, not by
          // the same length. A width of 0 keeps factor 1 and avoids the division.
          const double factor = transfer.scale ? transfer.scaleFactor : w > 0 ? (w + oversize) / w : 1.0;
          const TQelPoint c((b.W + b.E) / 2, (b.S + b.N) / 2);
          // Scaling works about the origin, so the centre is moved there and back again; otherwise
          // the polygon would drift from its place.
          region->Offset(TQelPoint(-c.X, -c.Y));
          region->Scale(factor, factor);
          region->Offset(c);
          region->CalculateBoundingBox();
        } else {
          transferWarnings << QStringLiteral("No shape");
        }
        continue;
      }
      const bool resizable = dynamic_cast<const TQelShPrimitive*>(shape) || dynamic_cast<const TQelShUserShape*>(shape);
      if (!resizable) {
        // The feature stays in the selection at its original size, and only the warning tells of
        // it.
        transferWarnings << shape->StyleDescr();
        continue;
      }
      // A copy of the aperture: earlier hits may share it.
      std::unique_ptr<TQelShape> grown = shape->Clone(0, false);
      const int32_t width = dynamic_cast<const TQelShPrimitive*>(shape)
                                ? static_cast<const TQelShPrimitive*>(shape)->Width()
                                : shape->CalculateBoundingBox().GetWidth();
      // Compensate gets the change in width, not the new width: scaling 300000 by 1.1 passes
      // 30000.
      grown->Compensate(transfer.oversize ? oversize : adjusted(width) - width);
      grown->CalculateBoundingBox();
      f->SetShape(selection->FShapes.GetOrAddShape(std::move(grown)));
      f->CalculateBoundingBox();
    }
  }
  // Replaced and deleted features leave apertures behind that nothing on the layer uses any more.
  PurgeUnusedShapes(*selection);
  // Every hit may have been dropped as no opening, for instance when a contour box holds only
  // outline lines. That ends like an empty pick.
  if (selection->FeatureCount() == 0 && !earlier) {
    acceptTransferEnabled = false;
    selection->Clear();
    ShowLayers({}, 1, false, -1);
    return 0;
  }
  restoreEarlier();
  selection->CalculateBoundingBox(true);
  TQelLayerItem* staging = layerOf(step, kStaging);
  // Staging is rebuilt from the whole selection each time, so it holds the earlier features as
  // well and no leftovers.
  staging->Clear();
  selection->CopyLayerTo(*staging, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  acceptTransferEnabled = selection->FeatureCount() > 0;
  fIsProductChange = true;
  if (fSelectList)
    fSelectList->Add(
        std::make_unique<TStencilSelection>(fPickedBox, source->FLayerID.FileSuffix(false), 0,
                                            FSelectMode, QStringLiteral("TransferObjects")));
  ShowLayers({kSelection}, 1, false, -1);
  guidanceText = UpdateGuidance(guidanceInputs());
  return int(selection->FeatureCount());
}

// Moves the converted selection into the paste layer. With both sides checked, top is the
// destination.
void StencilDesigner::AcceptTransfer() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* selection = layerOf(step, kSelection);
  const bool top = controls.transferSide.checked.top;
  TQelLayerItem* dest = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom);
  if (!selection || !dest || selection->FeatureCount() == 0) return;
  // The name has to be set before the move, because UndoTransfers finds these openings on the
  // paste layer by nothing else.
  for (qsizetype s = 0; s < selection->SetCount(); ++s)
    for (qsizetype i = 0; i < selection->FSets.GetItem(s)->FeatureCount(); ++i)
      selection->FSets.GetItem(s)->FFeatures.GetItem(i)->SetName(kMoved);
  if (controls.transferSide.checked.top) SetIsTransferedTop(true);
  if (controls.transferSide.checked.bottom) SetIsTransferedBottom(true);
  // With every check result accepted, no selected feature can be left behind by the box test.
  static const TQelBoxCheckResults kAll{crSurrounds, crOverlap, crSeparate, crIdentical};
  const TQelBox box = selection->CalculateBoundingBox(true);
  selection->MoveToLayerBySelection(box, *dest, false, kAll, false);
  dest->CalculateBoundingBox(true);
  selection->Clear();
  acceptTransferEnabled = false;
  fIsProductChange = true;
  RefreshDataStatus();
  // The transferred openings are data the frame goes around, as Place says.
  PlaceFrame();
  PlaceDataIndicators(0, 0);
  ShowLayers({kSelection}, 2, false, -1);
  guidanceText = UpdateGuidance(guidanceInputs());
}

// Removes all openings named as moved from the side now checked, from every accepted transfer and
// not just the last.
void StencilDesigner::UndoTransfers() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* dest = layerOf(step, controls.transferSide.checked.top ? StLayerPasteTop : StLayerPasteBottom);
  if (!dest) return;
  deleteNamed(dest, kMoved);
  modeControls.undoTransfersEnabled = false;
  RefreshDataStatus();
  // The frame was placed around the transferred openings, so it has to be placed again without
  // them.
  PlaceFrame();
  PlaceDataIndicators(0, 0);
  ShowLayers({kSelection}, 2, false, -1);
}

// Maps a point to the bottom side: mirror first, then the mirror's shift, then the total move. For
// (10, 5) with mirXaxis, a shift of (100, 0) and a total move of (0, 20), X goes from -10 to 90
// and Y to 25. Shifting before mirroring would flip the shift too.
TQelPoint StencilDesigner::BottomPlacementPoint(TQelPoint P) const {
  if (fMirrorBottom != mirNone) {
    if (fMirrorBottom == mirXaxis || fMirrorBottom == mirBoth) P.X = -P.X;
    if (fMirrorBottom == mirYaxis || fMirrorBottom == mirBoth) P.Y = -P.Y;
    P.X += fMirrorBottomMove.X;
    P.Y += fMirrorBottomMove.Y;
  }
  if (!(fTotMoveB == TQelPoint(0, 0))) {
    P.X += fTotMoveB.X;
    P.Y += fTotMoveB.Y;
  }
  return P;
}

// Adds a round pad for each reported panel hole to the paste layers whose side flag is set.
void StencilDesigner::TransferToolingHoles() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || fPanelReport.Holes.empty() || fDisableClick) return;
  for (const bool top : {true, false}) {
    if (!(top ? fisPT : fisPB)) continue;
    TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom);
    if (!paste) continue;
    // LastSet below needs at least one set, which an empty paste layer lacks.
    if (paste->SetCount() == 0) paste->AddSetItem(0);
    for (const TPnlRptHole& hole : fPanelReport.Holes) {
      // Holes of one diameter that follow each other share the aperture.
      const auto* last = paste->ShapeCount() > 0 ? dynamic_cast<const TQelShBasic*>(paste->LastShape()) : nullptr;
      // Only the last aperture is compared, so diameters 3, 3, 2, 3 on an empty layer add three
      // apertures. The pad then takes LastShape, which fits in either case.
      if (!last || last->Style() != ShRound || last->Width() != hole.Dia) {
        auto shape = std::make_unique<TQelShBasic>(hole.Dia, ShRound, 0.0f);
        shape->CalculateBoundingBox();
        paste->AddShape(std::move(shape));
      }
      // Hole locations are used as they are on the top, while the bottom needs them mirrored and
      // moved like its other data.
      auto pad = std::make_unique<TQelFePadItem>(top ? hole.Location : BottomPlacementPoint(hole.Location),
                                                 paste->LastShape());
      pad->SetName(kAutoMoved);
      pad->CalculateBoundingBox();
      paste->LastSet()->AddFeature(std::move(pad));
    }
    paste->CalculateBoundingBox(true);
  }
  // The flags swap so that undo is offered in place of a second transfer, which would put another
  // pad on every hole.
  toolingHolesEnabled = false;
  undoToolingHolesEnabled = true;
  RefreshDataStatus();
  fIsProductChange = true;
  ShowLayers({StLayerPasteTop}, 1, false, -1);
}

// Cleans both paste layers whatever the side flags say now, as they may have changed since the
// transfer. A missing board or layer is simply passed over by deleteNamed.
void StencilDesigner::UndoToolingHoles() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  deleteNamed(layerOf(step, StLayerPasteTop), kAutoMoved);
  deleteNamed(layerOf(step, StLayerPasteBottom), kAutoMoved);
  toolingHolesEnabled = true;
  undoToolingHolesEnabled = false;
  RefreshDataStatus();
  ShowLayers({kSelection}, 2, false, -1);
}
