// The footprint and split tools: component openings by designator, pads by size, the row icons
// and filter of the component list, and applying the split dialog's result.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilSplitFunctions.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// HighlightComponents and HighlightPadsBySize copy openings onto this layer; ApplySplit later
// reads from it the boxes where the split goes.
constexpr int32_t kSelection = 4097;
// ApplySplit takes the new openings from kSplit and measures distances from the centre of kRef.
// kDiscard receives the replaced paste openings just before it is cleared.
constexpr int32_t kRef = 2051, kSplit = 2052, kDiscard = 2053;

TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) {
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

// The clone must point at a shape in the target layer's own table, not at the source layer's.
// GetOrAddShape looks after that, and the bounding box is computed only once the shape is set.
void addCopy(TQelLayerItem& to, const TQelFeature& f) {
  if (to.SetCount() == 0) to.AddSetItem(0);
  std::unique_ptr<TQelFeature> c = f.Clone(TQelPoint(0, 0), 0, false);
  if (f.Shape()) c->SetShape(to.FShapes.GetOrAddShape(f.Shape()->Clone(0, false)));
  c->CalculateBoundingBox();
  to.LastSet()->AddFeature(std::move(c));
}

}  // namespace

// The order of the tests is the priority: inactive beats split, split beats the pad count, and the
// BGA flag beats any count above zero.
int FootprintRowIcon(TStPnpItem& c) {
  if (!c.fActive) return 1;
  if (c.FSplitted) {
    switch (c.fLUserShList.GetSplitType()) {
      case sstArray: return 16;
      case sstRect: return 2;
      case sstRound: return 4;
      case sstObround: return 3;
      case sstHomePlate: return 5;
      case sstBowTie: return 6;
      default: return 15;
    }
  }
  const qsizetype pads = c.fLPadLoc.Count();
  if (pads == 0) return -1;
  if (c.fIsBGA) return 17;
  if (pads == 1) return c.fLPadLoc.Items(0)->FOrgShapeStyle == ShsRound ? 18 : -1;
  // The earlier returns rule out 0 and 1 pads, so the index cannot go negative: 2 pads read entry
  // 0 (icon 8), 6 pads entry 4 (icon 7).
  static const int kBySize[] = {8, 9, 11, 12, 7};  // 2 .. 6 pads
  if (pads <= 6) return kBySize[pads - 2];
  return c.fLPadLoc.CountDirections(false) == 4 ? 14 : 13;
}

// Works in passes: each row is judged by its own text, then each row that has children takes over
// their result. With rows 1 and 2 in group 0 and a match only in row 2, row 0 shows as well; a
// match only in row 0 hides all three. A group must be an index into Rows, or negative for none.
void FilterFootprintRows(std::vector<FootprintFilterRow>& Rows, const QString& Filter, bool HideEdited) {
  static const QRegularExpression kSeparators(QStringLiteral("[,\\s]+"));
  // "R1, 0402" becomes "r1" and "0402", and a row must contain both. Empty parts are dropped, so a
  // filter of blanks and commas counts as no filter.
  const QStringList words = Filter.toLower().split(kSeparators, Qt::SkipEmptyParts);
  std::vector<bool> hasChildren(Rows.size(), false);
  for (FootprintFilterRow& r : Rows) {
    if (r.group >= 0) hasChildren[size_t(r.group)] = true;
    if (!words.isEmpty()) {
      const QString text = r.text.toLower();
      r.visible = std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); });
      if (HideEdited && r.hasStatusIcon) r.visible = false;
    } else {
      r.visible = !(HideEdited && r.edited);
    }
  }
  std::vector<bool> anyVisible(Rows.size(), false);
  for (const FootprintFilterRow& r : Rows)
    if (r.group >= 0 && r.visible) anyVisible[size_t(r.group)] = true;
  // Parents are overwritten only now, when the children's results are all collected.
  for (size_t i = 0; i < Rows.size(); ++i)
    if (hasChildren[i]) Rows[i].visible = anyVisible[i];
}

bool StencilDesigner::CanEditFootprintGroup(const TStFootprintSettings& s) {
  return s.SamePitch && s.SamePinNu && s.SameProperties;
}

// Clears the layer first, so the number returned is that of this component alone.
int StencilDesigner::HighlightComponentPads(const TStPnpItem& Component) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return 0;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  selection->Clear();
  HighlightComponents({&Component});
  return int(selection->FeatureCount());
}

// Adds to what the selection layer already holds and returns the layer's total. Only the last set
// of each paste layer is searched. A component with a designator gets all openings of that name;
// one without is found only if it has exactly one pad.
int StencilDesigner::HighlightComponents(const std::vector<const TStPnpItem*>& Components) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return 0;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  for (const TStPnpItem* c : Components) {
    TQelLayerItem* paste = layerOf(step, c->fTopSide ? StLayerPasteTop : StLayerPasteBottom);
    if (!paste || paste->SetCount() == 0) continue;
    const TQelSetItem* last = paste->LastSet();
    if (!c->Designator().isEmpty()) {
      // One pass over the set per change instead of one per component: "Highlight all" over
      // thousands of components would otherwise scan the layer thousands of times.
      DesignatorIndex& index = fDesIndex[c->fTopSide ? 0 : 1];
      // The index holds plain pointers into the set. Its address and feature count are the two
      // signs of change tested here.
      if (index.set != last || index.count != last->FeatureCount()) {
        index.byDes.clear();
        for (qsizetype i = 0; i < last->FeatureCount(); ++i) {
          const TQelFeature* f = last->FFeatures.GetItem(i);
          if (!f->Des().isEmpty()) index.byDes[f->Des()].push_back(f);
        }
        index.set = last;
        index.count = last->FeatureCount();
      }
      const auto it = index.byDes.constFind(c->Designator());
      if (it != index.byDes.constEnd())
        for (const TQelFeature* f : *it) addCopy(*selection, *f);
    } else if (c->fLPadLoc.Count() == 1) {
      // The location must match exactly, and the search stops at the first opening found there.
      const TQelPoint at = c->fLPadLoc.Items(0)->Location();
      for (qsizetype i = 0; i < last->FeatureCount(); ++i)
        if (last->FFeatures.GetItem(i)->Location() == at) {
          addCopy(*selection, *last->FFeatures.GetItem(i));
          break;
        }
    }
  }
  selection->CalculateBoundingBox(true);
  return int(selection->FeatureCount());
}

// Returns how many pads meet the limit, which itself counts as a match in both directions. With
// Highlight off they are only counted, and the selection layer keeps its features.
int StencilDesigner::HighlightPadsBySize(bool Top, bool Highlight, bool Large, double SizeMm) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return 0;
  // Millimetres to nanometres, rounded: 0.3 gives 300000. The result must fit 32 bits, so SizeMm
  // has to stay below about 2147.
  const int32_t s = int32_t(std::nearbyint(SizeMm * 1000000.0));
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  if (Highlight) selection->Clear();
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  if (!paste) return 0;
  // With unused shapes gone, an empty accepted set below really means that no opening fits.
  PurgeUnusedShapes(*paste);
  QSet<const TQelShape*> accepted;
  for (qsizetype i = 0; i < paste->FShapes.Count(); ++i) {
    const TQelShape* sh = paste->FShapes.GetItem(i);
    // Shapes are measured once each and features then looked up by shape pointer. A shape that
    // keeps -1 has no size to compare and is left out.
    int32_t size = -1;
    if (const auto* rounded = dynamic_cast<const TQelShRounded*>(sh)) {
      // The smaller side decides: 0.3 x 1.2 mm counts as 0.3 mm.
      size = std::min(rounded->Width(), rounded->Height());
    } else if (const auto* rect = dynamic_cast<const TQelShRect*>(sh)) {
      if (rect->Style() == ShOval || rect->Style() == ShRect || rect->Style() == ShSquare)
        size = rect->Style() == ShSquare ? rect->Width() : std::min(rect->Width(), rect->Height());
    } else if (const auto* prim = dynamic_cast<const TQelShPrimitive*>(sh)) {
      if (prim->Style() == ShSquare) size = prim->Width();
    }
    if (size >= 0 && (Large ? size >= s : size <= s)) accepted.insert(sh);
  }
  if (accepted.isEmpty()) return 0;
  int n = 0;
  for (qsizetype set = 0; set < paste->SetCount(); ++set) {
    const TQelListFeature& fs = paste->FSets.GetItem(set)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* f = fs.GetItem(i);
      if (!dynamic_cast<const TQelFePadItem*>(f) || !accepted.contains(f->Shape())) continue;
      ++n;
      if (Highlight) addCopy(*selection, *f);
    }
  }
  selection->CalculateBoundingBox(true);
  return n;
}

// By component, the openings inside the selected boxes make way for the whole split layer as it
// lies. Otherwise the first feature of the split layer is repeated at the centre of every selected
// box. Nothing happens unless both the reference and the split layer hold features.
void StencilDesigner::ApplySplit(const QString& Description, bool ByComponent, bool Top, TStPnpItem* Focused) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* ref = layerOf(step, kRef);
  TQelLayerItem* split = layerOf(step, kSplit);
  TQelLayerItem* selection = layerOf(step, kSelection);
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  if (!ref || !split || !selection || !paste || ref->FeatureCount() == 0 || split->FeatureCount() == 0) return;
  // Openings that merely overlap a selected box are not in this set and stay on the paste layer.
  static const TQelBoxCheckResults kInside{crSurrounds, crIdentical};
  TQelLayerItem* discard = layerOf(step, kDiscard);
  if (ByComponent) {
    for (qsizetype s = 0; s < selection->SetCount(); ++s) {
      const TQelListFeature& fs = selection->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        paste->CalculateBoundingBox(true);
        paste->MoveToLayerBySelection(fs.GetItem(i)->BoundBox, *discard, false, kInside, false);
      }
    }
    discard->Clear();
    split->CalculateBoundingBox(true);
    // Accepting every result of the box check moves the entire split layer.
    static const TQelBoxCheckResults kAll{crSurrounds, crOverlap, crSeparate, crIdentical};
    split->MoveToLayerBySelection(split->BoundBox(), *paste, false, kAll, false);
    selection->Clear();
    if (Focused) Focused->FSplitted = true;
  } else {
    TQelFeature* model = split->SetCount() > 0 && split->FSets.GetItem(0)->FeatureCount() > 0
                             ? split->FSets.GetItem(0)->FFeatures.GetItem(0)
                             : nullptr;
    if (!model) return;
    // One shape in the paste layer's table serves all the copies made below.
    TQelShape* shape = model->Shape() ? paste->FShapes.Add(model->Shape()->Clone(0, false)) : nullptr;
    if (shape) shape->CalculateBoundingBox();
    if (paste->SetCount() == 0) paste->AddSetItem(0);
    const TQelBox refBox = ref->CalculateBoundingBox(true);
    const TQelPoint refCentre = refBox.GetCenter();
    std::vector<TQelBox> boxes;
    for (qsizetype s = 0; s < selection->SetCount(); ++s)
      for (qsizetype i = 0; i < selection->FSets.GetItem(s)->FeatureCount(); ++i)
        boxes.push_back(selection->FSets.GetItem(s)->FFeatures.GetItem(i)->BoundBox);
    // The total shift so far, since reference and split layer really travel from box to box. With
    // the reference centre at 0 and boxes at 10 and 25, the steps are 10 and 15, and moved ends at
    // 25.
    TQelPoint moved(0, 0);
    for (const TQelBox& b : boxes) {
      const TQelPoint c = b.GetCenter();
      const TQelPoint by(c.X - refCentre.X - moved.X, c.Y - refCentre.Y - moved.Y);
      ref->Offset(by);
      split->Offset(by);
      moved = TQelPoint(moved.X + by.X, moved.Y + by.Y);
      paste->CalculateBoundingBox(true);
      // The old openings must go before the copy is added, as the copy could lie inside the same
      // box and be taken away with them.
      paste->MoveToLayerBySelection(b, *discard, false, kInside, false);
      // No offset is needed: the model sits on the split layer, which has just been moved to this
      // box.
      std::unique_ptr<TQelFeature> copy = model->Clone(TQelPoint(0, 0), 0, false);
      copy->SetShape(shape);
      copy->CalculateBoundingBox();
      paste->LastSet()->AddFeature(std::move(copy));
      if (fSelectList)
        fSelectList->Add(std::make_unique<TStencilSelection>(b, Description, paste->Name(), 0, FSelectMode,
                                                             QStringLiteral("Split")));
    }
    discard->Clear();
    selection->Clear();
    ref->Clear();
    split->Clear();
  }
  paste->CalculateBoundingBox(true);
  fIsProductChange = true;
}

// Gives all components the split of Model, one board side at a time. Model gets its pads only if
// it is itself among Components.
void StencilDesigner::ApplyGroupEdit(const std::vector<TStPnpItem*>& Components, TStPnpItem& Model) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  for (const bool top : {true, false}) {
    TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom);
    std::vector<TStPnpItem*> side;
    for (TStPnpItem* c : Components)
      if (c->fTopSide == top) side.push_back(c);
    if (!paste || side.empty()) continue;
    // All old openings of the side are detached before the first new pad is added, so this step
    // does not meet pads made in the loop below.
    DetachReplacedOpenings(*paste, side);
    for (TStPnpItem* c : side) {
      if (c != &Model) {
        c->CopyUserShList(Model);
        c->SetUserShapeChanged();
      }
      AddSplitPads(*paste, *c, -1, false);
    }
    PurgeUnusedShapes(*paste);
    paste->CalculateBoundingBox(true);
  }
  fIsProductChange = true;
}
