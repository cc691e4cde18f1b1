// The designer's viewer side without widgets: its work layers, the selection by a drawn box and
// the view refresh.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "stencil/uStencilTypes.h"
#include "stencil/uStencilDesigner.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t kSelection = 4097;
constexpr int32_t kHitScratch = 2050;
constexpr int32_t kInstanceHighlight = 4129;
constexpr int32_t kZoomMargin = 5000000;  // nm around every zoomed box

TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) {
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

// The features the copy of a drawn box would take, counted as the copy tests them on the boxes
// of the source's features gathered once (the features themselves lie all over the heap), except
// for the all-zero box of a click, whose meaning only the copy itself knows.
class HitCounter {
public:
  HitCounter(TQelLayerItem& source, TQelLayerItem& scratch) : fSource(source), fScratch(scratch) {
    fBoxes.reserve(size_t(source.FeatureCount()));
    for (qsizetype s = 0; s < source.SetCount(); ++s) {
      const TQelListFeature& features = source.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count(); ++i) {
        fBoxes.push_back(features.GetItem(i)->BoundBox);
        fFeatures.push_back(features.GetItem(i));
      }
    }
  }
  qsizetype count(const TQelBox& box, const TQelBoxCheckResults& criteria) const {
    if (box == TQelBox(0, 0, 0, 0)) {
      fScratch.Clear();
      fSource.MoveToLayerBySelection(box, fScratch, true, criteria, false);
      return fScratch.FeatureCount();
    }
    if (!box.InterSectsWith(fSource.BoundBox())) return 0;
    return std::count_if(fBoxes.begin(), fBoxes.end(),
                         [&](const TQelBox& b) { return criteria.Contains(box.Check(b)); });
  }
  // The hit features in the order the copy visits them: set by set, each set in its order.
  template <class F>
  void forEachHit(const TQelBox& box, const TQelBoxCheckResults& criteria, F&& visit) const {
    for (size_t i = 0; i < fBoxes.size(); ++i)
      if (criteria.Contains(box.Check(fBoxes[i]))) visit(*fFeatures[i]);
  }

private:
  TQelLayerItem& fSource;
  TQelLayerItem& fScratch;
  std::vector<TQelBox> fBoxes;
  std::vector<const TQelFeature*> fFeatures;
};

// The copies of a replicated selection. The board's copy scans the whole source layer, clones
// its whole shape table and re-measures the growing selection layer for every box; over a large
// array that is most of the time. The first copy is the board's own, so the selection layer gets
// its set and shapes exactly as before; every later box clones its hits straight into that set,
// onto the shapes the first copy made for their apertures, and the layer is measured once.
class ReplicatedCopy {
public:
  ReplicatedCopy(TQelLayerItem& source, TQelLayerItem& selection, const HitCounter& counter)
      : fSource(source), fSelection(selection), fCounter(counter) {}
  void copy(const TQelBox& box, const TQelBoxCheckResults& criteria) {
    if (!box.InterSectsWith(fSource.BoundBox())) return;
    if (!fPrepared) {
      const qsizetype before = fSelection.FShapes.Count();
      fSource.MoveToLayerBySelection(box, fSelection, true, criteria, false);
      // The board's copy appends the source's shape table in its order.
      for (qsizetype i = 0; i < fSource.FShapes.Count() && before + i < fSelection.FShapes.Count(); ++i)
        fShapes.emplace(fSource.FShapes.GetItem(i), fSelection.FShapes.GetItem(before + i));
      fPrepared = true;
      return;
    }
    if (fSelection.FSets.IsEmpty()) fSelection.AddSetItem(0);
    TQelListFeature& dest = fSelection.LastSet()->FFeatures;
    fCounter.forEachHit(box, criteria, [&](const TQelFeature& f) {
      std::unique_ptr<TQelFeature> c = f.Clone(TQelPoint(0, 0), 0.0f, false);
      c->SetTag(f.ID());
      if (const TQelShape* shape = f.Shape()) c->SetShape(shapeFor(*shape));
      dest.Add(std::move(c));
      fAdded = true;
    });
  }
  void finish() {
    if (fAdded) fSelection.CalculateBoundingBox(true);
  }

private:
  TQelShape* shapeFor(const TQelShape& shape) {
    if (auto it = fShapes.find(&shape); it != fShapes.end()) return it->second;
    std::unique_ptr<TQelShape> clone = shape.Clone(0, false);
    clone->SetTag(shape.ID());
    TQelShape* added = fSelection.FShapes.Add(std::move(clone));
    fShapes.emplace(&shape, added);
    return added;
  }

  TQelLayerItem& fSource;
  TQelLayerItem& fSelection;
  const HitCounter& fCounter;
  std::unordered_map<const TQelShape*, TQelShape*> fShapes;
  bool fPrepared = false, fAdded = false;
};

// Whether the feature's drawing comes within reach of p: tracks, arcs and slots by their
// distance, regions by their outline, pads and holes by their box.
bool covers(const TQelFeature& f, TQelPoint p, int32_t reach) {
  const TQelBox at(p.X - reach, p.Y - reach, p.X + reach, p.Y + reach);
  if (!at.InterSectsWith(f.BoundBox)) return false;
  if (dynamic_cast<const TQelFeSegment*>(&f) || dynamic_cast<const TQelFeSlotItem*>(&f)) {
    double distance = 0;
    f.ShortestDistanceTo(p, distance);
    return distance <= reach;
  }
  if (const auto* region = dynamic_cast<const TQelFePolygonItem*>(&f))
    return region->Polygon().Outer().Segments().PointInPolygon(p) || region->IntersectsWith(at);
  return true;
}

// The feature a click at p picks on the layer: one under the point, else one within the slack;
// pads, regions and holes before tracks and arcs (a track runs onto the pad it ends on), and of
// those the smallest (a pad on a larger one is what was aimed at). Null when none is there.
const TQelFeature* clickedFeature(const TQelLayerItem& layer, TQelPoint p, int32_t slack) {
  for (const int32_t reach : {1, slack}) {
    if (reach < 1) break;
    const TQelFeature* best = nullptr;
    std::pair<bool, int64_t> bestRank{true, 0};
    for (qsizetype s = 0; s < layer.SetCount(); ++s) {
      const TQelListFeature& features = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < features.Count(); ++i) {
        const TQelFeature* f = features.GetItem(i);
        if (!covers(*f, p, reach)) continue;
        const std::pair<bool, int64_t> rank{dynamic_cast<const TQelFeSegment*>(f) != nullptr,
                                            f->BoundBox.GetArea()};
        if (!best || rank < bestRank) best = f, bestRank = rank;
      }
    }
    if (best) return best;
  }
  return nullptr;
}

TQelBox grown(TQelBox b) {
  b.Expand(kZoomMargin);
  return b;
}

}  // namespace

void StencilDesigner::EnsureWorkLayers() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  if (!layerOf(step, kSelection))
    step->AddLayerItem(std::make_unique<TQelLayerItem>(kSelection), QString());
  for (int32_t id = 2048; id <= 2064; ++id)
    if (!layerOf(step, id)) step->FLayers.Add(std::make_unique<TQelLayerItem>(id));
}

bool StencilDesigner::instanceHighlightVisible() const {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  const TQelLayerItem* instance = layerOf(step, kInstanceHighlight);
  return fPanelReport.IsArray() && instance && instance->FLayerID.Visible;
}

TQelBox StencilDesigner::DrawnBox() {
  TQelPoint& down = fPMouseDown;
  TQelPoint& up = fPMouseUp;
  if (down.X == up.X || down.Y == up.Y) return TQelBox(0, 0, 0, 0);
  if (down.X < up.X) {
    if (down.Y > up.Y) std::swap(down.Y, up.Y);
    return TQelBox(down, up);
  }
  if (down.Y < up.Y) std::swap(down.Y, up.Y);
  return TQelBox(up, down);
}

int StencilDesigner::SelectInBox(const TQelBox& Box, int32_t LayerID, bool InsideOnly) {
  fSelectBox = TQelBox(0, 0, 0, 0);
  fPickedBox = Box;
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (LayerID < 0 || !step) return 0;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  TQelLayerItem* scratch = layerOf(step, kHitScratch);
  TQelLayerItem* source = layerOf(step, LayerID);
  const auto selected = [&] { return int(selection->FeatureCount()); };
  if (FSelectMode == smSelect || FSelectMode == smSelectOne || FSelectMode == smSelectSimilar ||
      (FSelectMode == smSelectAdd && FGMode == gmSelectFiducials))
    selection->Clear();
  if (FSelectMode == smNone || !source) return FSelectMode == smNone ? 0 : selected();
  scratch->Clear();
  // The copy skips a layer whose stored box misses the drawn one: editing may have left it stale.
  source->CalculateBoundingBox(true);
  TQelBoxCheckResults criteria;
  criteria.Include(crSurrounds);
  if (!InsideOnly) {
    criteria.Include(crOverlap);
    criteria.Include(crIdentical);
  }
  TQelBox drawn = Box;
  // A click has no box of its own: the zero box would take the whole layer when the board lies
  // round the origin and nothing elsewhere. It takes the feature under the point instead, by
  // that feature's box, and only what has exactly that box (not the tracks leaving a pad).
  if (Box == TQelBox(0, 0, 0, 0) && fPMouseDown == fPMouseUp) {
    const TQelFeature* hit = clickedFeature(*source, fPMouseUp, fClickSlack);
    if (!hit) {
      guidanceText = UpdateGuidance(guidanceInputs());
      return selected();
    }
    drawn = fPickedBox = hit->BoundBox;
    criteria = TQelBoxCheckResults{crIdentical};
    if (instanceHighlightVisible())
      fInsideInstanceOne = fPanelReport.FirstInstanceBox().Check(drawn) == crSurrounds;
  }

  const bool replicate = instanceHighlightVisible() && fInsideInstanceOne;
  const int columns = replicate ? std::max(1, fPanelReport.InstCnt.X) : 1;
  const int rows = replicate ? std::max(1, fPanelReport.InstCnt.Y) : 1;
  const HitCounter counter(*source, *scratch);
  // Similar-object copies take every feature of the hit apertures: those stay the board's.
  const bool fastCopies = replicate && FSelectMode != smSelectSimilar;
  ReplicatedCopy copies(*source, *selection, counter);
  bool first = true;
  // The hits of every application so far, counted without copying them: a scratch copy that
  // kept growing would make a large array quadratic.
  qsizetype hits = 0;
  for (int i = 0; i < columns; ++i) {
    TQelBox box = drawn;
    if (replicate) box.MoveBy(i * fPanelReport.Step.X, 0);
    for (int j = 0; j < rows; ++j) {
      if (j > 0) box.MoveBy(0, fPanelReport.Step.Y);
      hits += counter.count(box, criteria);
      fSelectBox = box;
      const bool firstApplication = first;
      first = false;
      if (hits == 0) {
        if (FSelectMode == smSelectSimilar) {
          guidanceText = UpdateGuidance(guidanceInputs());
          scratch->Clear();
          return selected();
        }
        break;
      }
      if (firstApplication && FSelectMode == smSelectSimilar && hits != 1) {
        if (questions.inform)
          questions.inform(QStringLiteral("Only mark 1 object to select similar objects."));
        break;
      }
      if (FSelectMode == smSelectSub) {
        selection->DeleteInsideSelection(box, TQelClassIDs::FromBits(~uint64_t(0)), QString());
        break;
      }
      if (fastCopies)
        copies.copy(box, criteria);
      else
        source->MoveToLayerBySelection(box, *selection, true, criteria,
                                       FSelectMode == smSelectSimilar);
      // One purge per application of a single box; a replicated selection purges once at the end.
      if (!replicate) PurgeUnusedShapes(*selection);
    }
  }
  copies.finish();
  if (replicate) PurgeUnusedShapes(*selection);
  if (replicate) selection->MergeSimilarShapes();
  scratch->Clear();
  return selected();
}

void StencilDesigner::SetLayersVisibility(TQelStepItem* Step,
                                          const QList<int32_t>& LayerIDs,
                                          int Mode) {
  if (fDisableClick || ScriptDisableUpdate || !Step) return;
  TQelListLayer& layers = Step->FLayers;
  switch (Mode) {
    case 0:
      layers.SetLayerVisibility(std::vector<int32_t>(LayerIDs.begin(), LayerIDs.end()));
      break;
    case 1:
    case 2:
      for (const int32_t id : LayerIDs) {
        const qsizetype i = layers.GetIndexOfFirstItemWithLayerID(id);
        if (i >= 0) layers.GetItem(i)->FLayerID.SetVisible(Mode == 1);
      }
      break;
    default:
      for (qsizetype i = 0; i < layers.Count(); ++i) {
        TQelLayerID& id = layers.GetItem(i)->FLayerID;
        id.SetVisible(Mode == 4 || (Mode == 5 && !id.Visible));
      }
  }
}

void StencilDesigner::ShowSideWorkLayers() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  bool top = false, bottom = false;
  for (qsizetype i = 0; i < step->FLayers.Count() && !(top && bottom); ++i) {
    const TQelLayerID& id = step->FLayers.GetItem(i)->FLayerID;
    if (!id.Visible) continue;
    if (id.IsTop())
      top = true;
    else if (id.IsBottom())
      bottom = true;
  }
  if (!top && !bottom) return;
  // clang-format off
  const struct { int32_t shown, topCopy, bottomCopy; } kDisplays[] = {
      {StLayerDrillThrough, 2058, 2059}, {StLayerContour, 2054, 2055}, {260, 2056, 2057}};
  // clang-format on
  for (const auto& d : kDisplays) {
    TQelLayerItem* shown = layerOf(step, d.shown);
    if (!shown) continue;
    shown->Clear();
    const auto copy = [&](int32_t id) {
      if (TQelLayerItem* from = layerOf(step, id))
        from->CopyLayerTo(*shown, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
    };
    if (individualLocation && top && bottom) {
      copy(d.bottomCopy);
      copy(d.topCopy);
    } else {
      copy(top ? d.topCopy : d.bottomCopy);
    }
  }
}

void StencilDesigner::ShowLayers(const QList<int32_t>& LayerIDs,
                                 int Mode,
                                 bool ZoomAll,
                                 int32_t ZoomLayerID) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (fDisableClick || !step || step->FLayers.Count() == 0) return;
  if (!LayerIDs.isEmpty()) SetLayersVisibility(step, LayerIDs, Mode);
  ShowSideWorkLayers();
  // An empty box (a product without outline data has an empty contour layer) would zoom the
  // viewer to nothing and leave it black: only a box with an extent replaces the zoom.
  const auto zoomTo = [this](const TQelBox& box) {
    if (!box.ZeroExtent()) zoomBox = grown(box);
  };
  zoomBox = TQelBox::Cleared();
  if (ZoomAll) zoomTo(step->CalculateGlobalBoundingBox());
  if (ZoomLayerID != -1)
    if (TQelLayerItem* layer = layerOf(step, ZoomLayerID)) zoomTo(layer->CalculateBoundingBox(true));
  if (onRedraw) onRedraw(zoomBox);
}

int StencilDesigner::ReleaseSelection(const TQelBox& Box) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return 0;
  const int32_t layer = ModeSideLayer();
  int count = 0;
  switch (FGMode) {
    case gmSelectFiducials: {
      const bool top = layer == StLayerPasteTop || layer == StLayerCopperTop;
      count = SelectInBox(Box, layer, true);
      if (FSelectMode == smSelectSimilar && count > 0 && questions.ask) {
        ShowLayers({kSelection}, 1, false, -1);
        const QString text = QStringLiteral("There has been found ") + QString::number(count) +
                             QStringLiteral(" of the same type. Select them all as fiducials?");
        if (questions.ask(QStringLiteral("Confirm"), text, {QStringLiteral("&Yes"), QStringLiteral("&No")}) != 100) {
          ShowSelectedFiducials(top);
          return -1;
        }
      }
      // Each selection of a fiducial is applied at once and the side's fiducials shown.
      if (count > 0) SetSelectedAsGMode(step);
      ShowSelectedFiducials(top);
      break;
    }
    case gmSelctiveAdjust:
      count = SelectInBox(Box, layer, false);
      controls.applyEnabled = count > 0;
      break;
    case gmDeleteObjects:
      count = SelectInBox(Box, layer, false);
      // Every release is logged; a click names the opening it took, not its zero box.
      if (const TQelLayerItem* paste = layerOf(step, layer))
        LogSelection(fPickedBox, paste->FLayerID.FileSuffix(false), QStringLiteral("Delete"));
      modeControls.deleteSelectedEnabled = count > 0;
      break;
    case gmSplitFeatures: {
      count = SelectInBox(Box, layer, false);
      // One dialog designs one kind of opening.
      std::unordered_set<const TQelShape*> shapes;
      TQelLayerItem* selection = layerOf(step, kSelection);
      for (qsizetype s = 0; s < selection->SetCount(); ++s)
        for (qsizetype i = 0; i < selection->FSets.GetItem(s)->FeatureCount(); ++i)
          shapes.insert(selection->FSets.GetItem(s)->FFeatures.GetItem(i)->Shape());
      if (shapes.size() > 1) {
        questions.tellError(QStringLiteral(
            "The selected feature(s) has more than one shape. That is not allowed."));
        modeControls.splitOpeningsEnabled = false;
        return -1;
      }
      modeControls.splitOpeningsEnabled = count > 0;
      break;
    }
    case gmShowPossFiducialsTop:
    case gmShowPossFiducialsBottom:
      count = SelectInBox(Box, layer, false);
      break;
    case gmEditWidthHeight:
      count = SelectInBox(Box, layer, true);
      widthHeightApplyEnabled = count > 0;
      break;
    default:
      break;
  }
  return count;
}

std::vector<const TQelLayerItem*> StencilDesigner::SourceLayers(bool Transfer) const {
  std::vector<const TQelLayerItem*> out;
  const TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  for (qsizetype i = 0; step && i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = step->FLayers.GetItem(i);
    const int32_t n = l->LayerID();
    if (!l->FLayerID.Visible || n == 4160 || n == 4161 || (n >= 4099 && n <= 4116) ||
        (n >= 1536 && n <= 1565) || n == kSelection || n == StLayerFrame ||
        (n >= 2048 && n <= 2069) || (Transfer && (n == StLayerPasteTop || n == StLayerPasteBottom)))
      continue;
    out.push_back(l);
  }
  return out;
}
