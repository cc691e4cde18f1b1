// Step layers and the regions on them.
#include "stencil/uStencilSteps.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "exchange/PnlRpt.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"

#include <QHash>

#include <cstdlib>

namespace {

// A rectangle region over Box on every board of the array. A box reaching past the step's edge
// would be refused whole by the step and the region lost: it stops at the edge instead. True when
// at least one region was placed.
bool placeRegionPerBoard(TQelStepItem& step, int32_t layerId, const TQelBox& box, const TPnlRpt* array) {
  const TQelBox within = step.BoundBox();
  bool placed = false;
  for (const TQelPoint& o : StencilInstanceOffsets(array)) {
    TQelBox b = box;
    b.MoveBy(o);
    // The call stands before the || so that it runs for every board; the other way round the first
    // success would skip the rest.
    placed = step.PlacePadFromBox(TQelLayerID(layerId), TQelBox::CreateOverlap(b, within), QString()) || placed;
  }
  return placed;
}

// Finds the layer or makes it, named after the step plus the suffix of its layer ID. The pointer
// from Add is kept because sorting may put the layer elsewhere in the list.
TQelLayerItem& stepLayer(TQelStepItem& step, int32_t id) {
  if (TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id)) return *l;
  auto l = std::make_unique<TQelLayerItem>(id);
  l->SetName(step.Name() + l->FLayerID.FileSuffix(false));
  TQelLayerItem* made = step.FLayers.Add(std::move(l));
  step.SortLayersForDrawing(false);
  return *made;
}

}  // namespace

int32_t StepLayerID(bool Top, bool PcbSide, int t) {
  // The catalogue rounds a name's thickness to 10 µm; a region must not land on a neighbour.
  if (t < 50 || t > 250 || t % 10 != 0) return -1;
  // The ID comes from parsing a file name: top, PCB side and 80 give -ptp080.gbr. It counts only
  // when it reads back as a paste etch layer of the same thickness.
  const char* family = Top ? (PcbSide ? "-ptp" : "-pts") : (PcbSide ? "-pbp" : "-pbs");
  const TQelLayerID id(QString::fromLatin1(family) + QStringLiteral("%1.gbr").arg(t, 3, 10, QLatin1Char('0')));
  return id.IsPasteEtch() && id.PasteEtchThickness() == t ? id.ID : -1;
}

int StepLayerCount(const TQelStepItem& Step) {
  int n = 0;
  for (qsizetype i = 0; i < Step.FLayers.Count(); ++i) {
    const TQelLayerItem* l = Step.FLayers.GetItem(i);
    if (l->FLayerID.IsPasteEtch() && l->FeatureCount() > 0) ++n;
  }
  return n;
}

int DeleteEmptyStepLayers(TQelStepItem& Step) {
  int n = 0;
  // Backwards, so that a deletion doesn't shift the layers still to be checked.
  for (qsizetype i = Step.FLayers.Count() - 1; i >= 0; --i) {
    const TQelLayerItem* l = Step.FLayers.GetItem(i);
    if (l->FLayerID.IsPasteEtch() && l->FeatureCount() == 0) {
      Step.FLayers.Delete(i);
      ++n;
    }
  }
  return n;
}

// Empty step layers count here, unlike in StepLayerCount: a thick one without regions raises the
// result until DeleteEmptyStepLayers has run.
int MaxStepThickness(const TQelStepItem& Step) {
  int t = 0;
  for (qsizetype i = 0; i < Step.FLayers.Count(); ++i)
    if (const TQelLayerItem* l = Step.FLayers.GetItem(i); l->FLayerID.IsPasteEtch())
      t = std::max<int>(t, l->FLayerID.PasteEtchThickness());
  return t;
}

std::vector<std::pair<QString, int>> StepThicknessEntries(int Stencil, bool& Valid) {
  std::vector<std::pair<QString, int>> out{{QStringLiteral("Choose thickness of etch area."), -1}};
  Valid = Stencil % 5 == 0;
  if (!Valid) return out;
  // A thickness ending in 5 starts at the ten below: 125 lists 120, 110 and so on down to 50. 120
  // starts at itself, which the test leaves out, so 110 comes first.
  for (int t = Stencil % 10 == 5 ? Stencil - 5 : Stencil; t >= 50; t -= 10)
    if (t != Stencil) out.emplace_back(QString::number(t), t);
  return out;
}

std::vector<TQelPoint> StencilInstanceOffsets(const TPnlRpt* Array) {
  if (!Array || !Array->IsArray()) return {TQelPoint(0, 0)};
  std::vector<TQelPoint> out;
  // Row by row, X running fastest: 2 x 2 boards with a step of (50, 40) give (0, 0), (50, 0), (0,
  // 40), (50, 40).
  for (int32_t j = 0; j < Array->InstCnt.Y; ++j)
    for (int32_t i = 0; i < Array->InstCnt.X; ++i)
      out.emplace_back(checkedMul(i, Array->Step.X), checkedMul(j, Array->Step.Y));
  return out;
}

bool AddEtchRectangles(TQelStepItem& Step, int32_t LayerID, const TQelBox& Box, const TPnlRpt* Array) {
  // The first test also stops the -1 that StepLayerID returns for a thickness without a layer.
  if (LayerID < 0 || !TQelLayerID(LayerID).IsPasteEtch() || Box.ZeroExtent()) return false;
  return placeRegionPerBoard(Step, LayerID, Box, Array);
}

bool AddRegionByBoundBox(TQelStepItem& Step, int32_t SourceLayerID, int32_t LayerID, int32_t Oversize, const TPnlRpt* Array) {
  TQelLayerItem* source = Step.FLayers.GetFirstItemWithLayerID(SourceLayerID);
  if (!source || source->FeatureCount() == 0) return false;
  if (LayerID < 0 || !TQelLayerID(LayerID).IsPasteEtch()) return false;
  TQelBox box = source->CalculateBoundingBox(true);
  // The box grows once, before it is repeated; the cut at the step's edge is then made for each
  // board, so boards at the rim may get a smaller region.
  box.Expand(Oversize);
  // Objects near the step's edge carry the grown box past it.
  return placeRegionPerBoard(Step, LayerID, box, Array);
}

bool AddRegionByObjects(TQelStepItem& Step, int32_t SourceLayerID, int32_t LayerID, int32_t Oversize, const TPnlRpt* Array) {
  TQelLayerItem* source = Step.FLayers.GetFirstItemWithLayerID(SourceLayerID);
  // All refusals come before stepLayer, so a refused call doesn't leave a new empty step layer
  // behind.
  if (!source || source->FeatureCount() == 0 || LayerID < 0 || !TQelLayerID(LayerID).IsPasteEtch()) return false;
  TQelLayerItem& layer = stepLayer(Step, LayerID);
  if (layer.SetCount() == 0) layer.AddSetItem(0);
  TQelSetItem* set = layer.LastSet();
  // One grown aperture per source aperture: thousands of openings share a few apertures.
  QHash<const TQelShape*, TQelShape*> grown;
  // The growth applies to the full size: an Oversize of 100000 nm adds 200000, which is 100000 on
  // each side.
  const int32_t add = checkedMul<int32_t>(2, Oversize);
  const std::vector<TQelPoint> offsets = StencilInstanceOffsets(Array);
  for (qsizetype s = 0; s < source->FSets.Count(); ++s) {
    const TQelListFeature& fs = source->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* f = fs.GetItem(i);
      TQelShape* target = nullptr;
      const TQelShape* shape = f->Shape();
      // While the layer's last aperture is no primitive, or there is none yet, a drill tool goes
      // to the next branch and is copied like other apertures.
      if (dynamic_cast<const TQelShDrillTool*>(shape) && layer.FShapes.Count() > 0 &&
          dynamic_cast<TQelShPrimitive*>(layer.FShapes.Last())) {
        // A drill tool has no outline to grow: the hole takes the last grown aperture, that of
        // the openings it sits among.
        target = layer.FShapes.Last();
      } else if (shape) {
        auto it = grown.find(shape);
        if (it == grown.end()) {
          std::unique_ptr<TQelShape> copy = shape->Clone(0, false);
          // Apertures that aren't primitives are copied at their own size. The map keeps what
          // GetOrAddShape returns, since that may be an aperture the layer already had.
          if (dynamic_cast<TQelShPrimitive*>(copy.get())) copy->Compensate(add);
          copy->CalculateBoundingBox();
          it = grown.insert(shape, layer.FShapes.GetOrAddShape(std::move(copy)));
        }
        target = *it;
      }
      // Whole objects are copied to every board with no cut at the step's edge, unlike the
      // rectangle regions.
      for (const TQelPoint& o : offsets) {
        std::unique_ptr<TQelFeature> c = f->Clone(o, 0.0f, false);
        if (target) c->SetShape(target);
        c->CalculateBoundingBox();
        set->AddFeature(std::move(c));
      }
    }
  }
  layer.CalculateBoundingBox(true);
  return true;
}

bool SelectedContourClosed(const TQelLayerItem& Layer) {
  const TQelSetItem* last = Layer.SetCount() > 0 ? Layer.LastSet() : nullptr;
  if (!last || last->FeatureCount() == 0) return false;
  const auto* first = dynamic_cast<const TQelFeSegment*>(last->FFeatures.GetItem(0));
  if (!first) return false;
  // Chain a copy: the selection keeps its order and tags.
  TQelListFeature chain;
  // A single feature that is no segment, such as a pad, rejects the contour; the static casts
  // after the sort rely on this.
  for (qsizetype i = 0; i < last->FeatureCount(); ++i) {
    const TQelFeature* f = last->FFeatures.GetItem(i);
    if (!dynamic_cast<const TQelFeSegment*>(f)) return false;
    chain.Add(f->Clone(TQelPoint(0, 0), 0.0f, false));
  }
  TQelListShape shapes;
  chain.PolygonSort(10000, false, &shapes, false);
  // One chain: every segment starts where the one before ends.
  for (qsizetype i = 1; i < chain.Count(); ++i) {
    const auto* p = static_cast<const TQelFeSegment*>(chain.GetItem(i - 1));
    if (!p->EndLocation().Colocated(chain.GetItem(i)->Location(), 10000, 10000)) return false;
  }
  const auto* a = static_cast<const TQelFeSegment*>(chain.GetItem(0));
  const auto* b = static_cast<const TQelFeSegment*>(chain.GetItem(chain.Count() - 1));
  // The path's ends may lie 100000 nm (0.1 mm) apart on each axis, ten times the 10000 used
  // between neighbours. A lone segment passes when its own two ends are that close. The 64-bit
  // differences can't overflow for ends far apart.
  return std::abs(int64_t(a->Location().X) - b->EndLocation().X) <= 100000 &&
         std::abs(int64_t(a->Location().Y) - b->EndLocation().Y) <= 100000;
}

bool SelectedContourSizeValid(const TQelLayerItem& Layer, double& WidthMm, double& HeightMm) {
  TQelSetItem* last = Layer.SetCount() > 0 ? Layer.LastSet() : nullptr;
  if (!last || last->FeatureCount() == 0) return false;
  const TQelBox b = last->CalculateBoundingBox(false);
  const double w = b.GetWidth() / 1000000.0, h = b.GetHeight() / 1000000.0;
  // A side of exactly 50 mm fails. The outputs are written only after this test, so on false the
  // caller's values stay as they were.
  if (!(w > 50.0 && h > 50.0)) return false;
  WidthMm = w;
  HeightMm = h;
  return true;
}
