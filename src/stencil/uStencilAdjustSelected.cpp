// Applying the graphic mode to the openings on the selection layer: the selective adjustment,
// the fiducial modes and the text marks move each box's openings into their target, one box at a
// time and each box whole or not at all.
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "stencil/uStencilDesigner.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

constexpr int32_t kRefCopperTop = 291, kRefCopperBottom = 292;
constexpr int32_t kRefPasteTop = 294, kRefPasteBottom = 295;
constexpr int32_t kCopperTop = 1280, kCopperBottom = 1281;
constexpr int32_t kSelection = 4097;
const QString kOpeningSet = QStringLiteral("SolderPasteTop");

bool isFiducialMode(TGraphicsMode m) {
  return m == gmSelectFiducials || m == gmShowPossFiducialsTop || m == gmShowPossFiducialsBottom;
}

// What a box may change on a layer, kept so that a failure inside the box puts it back: every
// feature the box touches, as a copy at its place, and the sets as they were.
class BoxSnapshot {
public:
  BoxSnapshot(TQelLayerItem& layer, const TQelBox& box) : fLayer(layer), fBox(box) {
    fSetCount = layer.SetCount();
    for (qsizetype s = 0; s < fSetCount; ++s) {
      const TQelListFeature& fs = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i)
        if (fs.GetItem(i)->IntersectsWith(box))
          fSaved.push_back({s, i, fs.GetItem(i)->Clone(TQelPoint(0, 0), 0, false)});
    }
  }
  void restore() {
    while (fLayer.SetCount() > fSetCount) fLayer.FSets.Delete(fLayer.SetCount() - 1);
    for (qsizetype s = 0; s < fLayer.SetCount(); ++s) {
      TQelListFeature& fs = fLayer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = fs.Count() - 1; i >= 0; --i)
        if (fs.GetItem(i)->IntersectsWith(fBox)) fs.Delete(i);
    }
    // Ascending indexes put each copy back where it stood.
    for (Saved& k : fSaved) {
      k.feature->CalculateBoundingBox();
      fLayer.FSets.GetItem(k.set)->InsertFeature(k.index, std::move(k.feature));
    }
  }

private:
  struct Saved {
    qsizetype set, index;
    std::unique_ptr<TQelFeature> feature;
  };
  TQelLayerItem& fLayer;
  TQelBox fBox;
  qsizetype fSetCount = 0;
  std::vector<Saved> fSaved;
};

// The box of a reduced opening grown back so it surrounds the opening before the reduction.
TQelBox grownByArea(const TQelBox& b, int percent) {
  const double f = std::sqrt(std::max(0.0, 1.0 + percent / 100.0));
  const double cx = (double(b.W) + b.E) / 2, cy = (double(b.S) + b.N) / 2;
  const double hw = (double(b.E) - b.W) / 2 * f, hh = (double(b.N) - b.S) / 2 * f;
  return TQelBox(int32_t(std::floor(cx - hw)), int32_t(std::floor(cy - hh)), int32_t(std::ceil(cx + hw)),
                 int32_t(std::ceil(cy + hh)));
}

// The reference features near a box, as a small layer of copies: the area change looks each
// opening's reference up in the layer it is given, and indexing the whole reference layer once
// per box made a thousand boxes take a minute.
class NearReferences {
public:
  explicit NearReferences(const TQelLayerItem* ref) {
    if (!ref) return;
    for (qsizetype s = 0; s < ref->SetCount(); ++s) {
      const TQelListFeature& fs = ref->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        const TQelFeature* f = fs.GetItem(i);
        fByW.push_back(f);
        fMaxWidth = std::max<int64_t>(fMaxWidth, int64_t(f->BoundBox.E) - f->BoundBox.W);
      }
    }
    std::sort(fByW.begin(), fByW.end(), [](const TQelFeature* a, const TQelFeature* b) { return a->BoundBox.W < b->BoundBox.W; });
    fLayerId = ref->LayerID();
    fValid = true;
  }
  // Copies of the references whose boxes meet Box; they share the reference layer's apertures.
  std::unique_ptr<TQelLayerItem> near(const TQelBox& box) const {
    if (!fValid) return nullptr;
    auto layer = std::make_unique<TQelLayerItem>(fLayerId);
    layer->AddSetItem(0);
    const int64_t from = int64_t(box.W) - fMaxWidth;
    auto it = std::lower_bound(fByW.begin(), fByW.end(), from,
                               [](const TQelFeature* f, int64_t w) { return int64_t(f->BoundBox.W) < w; });
    for (; it != fByW.end() && (*it)->BoundBox.W <= box.E; ++it)
      if ((*it)->BoundBox.InterSectsWith(box)) {
        std::unique_ptr<TQelFeature> copy = (*it)->Clone(TQelPoint(0, 0), 0, false);
        copy->BoundBox = (*it)->BoundBox;
        layer->LastSet()->AddFeature(std::move(copy));
      }
    layer->CalculateBoundingBox(true);
    return layer;
  }

private:
  std::vector<const TQelFeature*> fByW;
  int64_t fMaxWidth = 0;
  int32_t fLayerId = 0;
  bool fValid = false;
};

// One box of the selective adjustment or a text mark: the openings the box touches leave their
// sets for a scratch layer, where those inside it change their area against the nearby
// references; then the moved ones join the target set and the target set's own take their places
// again. One pass over the layer finds them, so the work per box follows its hits, and a failure
// before the end puts the taken openings back unchanged. Returns the target set's index.
qsizetype adjustBox(TQelLayerItem& paste, const TQelBox& box, qsizetype target, int32_t v, TQelLayerItem* nearRef) {
  const bool newSet = target < 0 || target >= paste.SetCount();
  if (newSet) {
    paste.AddSetItem(0);
    target = paste.SetCount() - 1;
  }
  struct Taken {
    qsizetype set, index;
    std::unique_ptr<TQelFeature> saved;  // as it was, for a failure
    TQelFeature* feature = nullptr;      // in the scratch layer
  };
  std::vector<Taken> taken;
  for (qsizetype s = 0; s < paste.SetCount(); ++s) {
    const TQelListFeature& fs = paste.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* f = fs.GetItem(i);
      // The plain box test first, inline: it rejects nearly every opening of a big layer.
      const TQelBox& b = f->BoundBox;
      if (b.E < box.W || box.E < b.W || b.N < box.S || box.N < b.S || !f->IntersectsWith(box)) continue;
      const TQelBoxCheckResult r = f->BoundBox.Check(box);
      const bool within = r == crSurroundedBy || r == crIdentical;
      if (s == target && !within) continue;  // stays where it is, unchanged
      taken.push_back({s, i, f->Clone(TQelPoint(0, 0), 0, false)});
    }
  }
  TQelLayerItem work(paste.LayerID());
  work.AddSetItem(0);
  // Out of their sets, from the back so the indexes hold.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    std::unique_ptr<TQelObject> o = paste.FSets.GetItem(it->set)->FFeatures.ExtractAt(it->index);
    it->feature = static_cast<TQelFeature*>(o.get());
    work.LastSet()->InsertFeature(0, std::unique_ptr<TQelFeature>(static_cast<TQelFeature*>(o.release())));
  }
  try {
    work.CalculateBoundingBox(true);
    work.ChangeAreaSelectedObjects(box, v, nearRef);
  } catch (...) {
    for (Taken& t : taken) {
      t.saved->CalculateBoundingBox();
      paste.FSets.GetItem(t.set)->InsertFeature(t.index, std::move(t.saved));
    }
    if (newSet) paste.FSets.Delete(target);
    throw;
  }
  // Apertures the change made live in the scratch layer's table: the paste layer takes an equal
  // one of its own.
  QHash<const TQelShape*, TQelShape*> homed;
  for (qsizetype i = 0; i < work.FShapes.Count(); ++i)
    homed.insert(work.FShapes.GetItem(i), paste.FShapes.GetOrAddShape(work.FShapes.GetItem(i)->Clone(0, false)));
  TQelListFeature& changed = work.LastSet()->FFeatures;
  std::vector<std::unique_ptr<TQelFeature>> back;
  while (changed.Count() > 0) {
    std::unique_ptr<TQelObject> o = changed.ExtractAt(0);
    auto* f = static_cast<TQelFeature*>(o.release());
    if (f->Shape() && homed.contains(f->Shape())) f->SetShape(homed.value(f->Shape()));
    f->CalculateBoundingBox();
    back.emplace_back(f);
  }
  TQelSetItem& dest = *paste.FSets.GetItem(target);
  for (size_t k = 0; k < taken.size(); ++k)
    if (taken[k].set == target) dest.InsertFeature(taken[k].index, std::move(back[k]));
  for (size_t k = 0; k < taken.size(); ++k)
    if (back[k]) dest.AddFeature(std::move(back[k]));
  return target;
}

}  // namespace

void StencilDesigner::SetSelectedAsGMode(TQelStepItem* Step) {
  if (!Step || FSelectMode == smNone) return;
  switch (FGMode) {
    case gmSelctiveAdjust:
    case gmSelectFiducials:
    case gmShowPossFiducialsTop:
    case gmShowPossFiducialsBottom:
    case gmMarkAsText:
    case gmUnmarkText:
      break;
    default:
      return;
  }
  TQelLayerItem* selection = Step->FLayers.GetFirstItemWithLayerID(kSelection);
  if (!selection || selection->FeatureCount() == 0) return;

  std::vector<TQelBox> boxes;
  for (qsizetype s = 0; s < selection->SetCount(); ++s) {
    const TQelListFeature& fs = selection->FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f) boxes.push_back(fs.GetItem(f)->BoundBox);
  }

  const bool fiducials = isFiducialMode(FGMode);
  // The side the mouse selected on: the edit never lands on the other one.
  const int32_t sideLayer = ModeSideLayer();
  const bool top = sideLayer == StLayerPasteTop || sideLayer == kCopperTop;
  const bool fromCopper = sideLayer == kCopperTop || sideLayer == kCopperBottom;
  int32_t v = 0;
  if (FGMode == gmSelctiveAdjust) v = controls.adjustValue;
  if (FGMode == gmUnmarkText) v = fGlobalAdjust;
  const int32_t pasteId = top ? StLayerPasteTop : StLayerPasteBottom;
  TQelLayerItem* paste = Step->FLayers.GetFirstItemWithLayerID(pasteId);
  TQelLayerItem* source =
      fromCopper ? Step->FLayers.GetFirstItemWithLayerID(top ? kCopperTop : kCopperBottom) : paste;
  if (!source) return;
  TQelLayerItem* target = paste;
  if (fiducials) {
    const int32_t fidId = top ? StLayerFiducialsTop : StLayerFiducialsBottom;
    target = Step->FLayers.GetFirstItemWithLayerID(fidId);
    if (!target) {
      Step->AddLayerItem(std::make_unique<TQelLayerItem>(fidId), QString());
      target = Step->LastLayer();
    }
  }
  if (!target) return;
  TQelLayerItem* ref = nullptr;
  if (controls.copperAsReference)
    ref = Step->FLayers.GetFirstItemWithLayerID(top ? kRefCopperTop : kRefCopperBottom);
  if (!ref) ref = Step->FLayers.GetFirstItemWithLayerID(top ? kRefPasteTop : kRefPasteBottom);

  const QString textSet = top ? QStringLiteral("TextTop") : QStringLiteral("TextBot");
  qsizetype targetSet = -1;
  if (!fiducials)
    for (qsizetype s = paste->SetCount() - 1; s >= 0 && targetSet < 0; --s) {
      const TQelSetItem* set = paste->FSets.GetItem(s);
      const bool match = FGMode == gmSelctiveAdjust ? set->Name() == kOpeningSet && set->Tag() == v
                         : FGMode == gmMarkAsText   ? set->Name() == textSet
                                                    : set->Name() == kOpeningSet;
      if (match) targetSet = s;
    }

  static const TQelBoxCheckResults kInside{crSurrounds, crIdentical};
  const NearReferences references(fromCopper ? nullptr : ref);
  try {
    for (TQelBox box : boxes) {
      // The box's openings move whole or not at all: a failure half-way puts back what the box
      // had changed on both layers before the message.
      if (!fiducials) {
        std::unique_ptr<TQelLayerItem> nearBox = references.near(box);
        targetSet = adjustBox(*paste, box, targetSet, v, nearBox.get());
        TQelSetItem* set = paste->FSets.GetItem(targetSet);
        QString logType;
        if (FGMode == gmSelctiveAdjust) {
          set->SetTag(v);
          set->SetName(kOpeningSet);
          logType = QStringLiteral("Reduction");
        } else if (FGMode == gmMarkAsText) {
          set->SetName(textSet);
          logType = QStringLiteral("MarkAsText");
        } else {
          logType = QStringLiteral("Unmark Text");
        }
        if (fSelectList)
          fSelectList->Add(std::make_unique<TStencilSelection>(box, paste->Name(), v, FSelectMode, logType));
        fIsProductChange = true;
        continue;
      }
      TQelBox reach = box;
      reach.Union(grownByArea(box, 2 - fGlobalAdjust));
      BoxSnapshot sourceBefore(*source, reach);
      std::unique_ptr<BoxSnapshot> targetBefore;
      if (target != source) targetBefore = std::make_unique<BoxSnapshot>(*target, reach);
      try {
        // Copper pads are only copied from, never changed.
        if (!fromCopper) {
          std::unique_ptr<TQelLayerItem> nearBox = references.near(box);
          source->ChangeAreaSelectedObjects(box, v, nearBox.get());
        }
        {
          if (fGlobalAdjust != 0) box = grownByArea(box, 2 - fGlobalAdjust);
          const TQelPoint centre((box.W + box.E) / 2, (box.S + box.N) / 2);
          if (FGMode == gmSelectFiducials) {
            fPosFidList.SetPositionAsSelected(top, centre);
            fPanelFidList.SetPositionAsSelected(top, centre);
          }
          source->MoveToLayerBySelection(box, *target, fromCopper, kInside, false);
          if (fSelectList)
            fSelectList->Add(std::make_unique<TStencilSelection>(box, source->Name(), 0, FSelectMode,
                                                                 QStringLiteral("FiducialTop")));
          (top ? fFidTopCnt : fFidBotCnt) = int(target->FeatureCount());
          UpdateFiducialCaptions();
        }
        fIsProductChange = true;
      } catch (...) {
        sourceBefore.restore();
        if (targetBefore) targetBefore->restore();
        throw;
      }
    }
  } catch (const Exception& e) {
    if (questions.inform)
      questions.inform(QStringLiteral("Error in SetSelectedAsGMode-loop\r\n") + e.Message());
  } catch (const std::exception& e) {
    if (questions.inform)
      questions.inform(QStringLiteral("Error in SetSelectedAsGMode-loop\r\n") +
                       QString::fromUtf8(e.what()));
  }

  // Identical fiducials share one aperture.
  if (fiducials && target->FeatureCount() > 1)
    for (qsizetype s = 0; s < target->SetCount(); ++s) {
      TQelListFeature& fs = target->FSets.GetItem(s)->FFeatures;
      if (fs.Count() == 0 || !fs.GetItem(0)->Shape()) continue;
      TQelShape* first = fs.GetItem(0)->Shape();
      for (qsizetype i = 1; i < fs.Count(); ++i)
        if (TQelShape* sh = fs.GetItem(i)->Shape(); sh && sh != first && sh->SameProperties(*first))
          fs.GetItem(i)->SetShape(first);
    }
  FillAdjustmentTree();
}
