#include "stencil/uStencilStrokedPads.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "stencil/uStencilTypes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t kMaxPadSize = 25400000;  // nm; a larger run is a fill
constexpr double kEndTolerance = 1000.0;   // nm the strokes of one pad may differ at their ends

// One stroke in the frame of its direction: along it from A to B, across it at P.
struct Stroke {
  TQelFeLine* line = nullptr;
  int32_t width = 0;
  int64_t direction = 0;  // millidegrees, 0 .. 179999
  double a = 0, b = 0, p = 0;
};

// The frame of a direction; exact for the axis-parallel strokes the exports draw.
void unitOf(int64_t Direction, double& ux, double& uy) {
  if (Direction == 0) {
    ux = 1, uy = 0;
  } else if (Direction == 90000) {
    ux = 0, uy = 1;
  } else {
    const double r = double(Direction) / 1000.0 * std::numbers::pi / 180.0;
    ux = std::cos(r), uy = std::sin(r);
  }
}

bool strokeOf(TQelFeature* f, Stroke& s) {
  auto* line = dynamic_cast<TQelFeLine*>(f);
  const auto* brush = line ? dynamic_cast<const TQelShPrimitive*>(line->Shape()) : nullptr;
  if (!brush || brush->Style() != ShRound || brush->Width() <= 0) return false;
  const TQelPoint from = line->Location(), to = line->EndLocation();
  if (from == to) return false;
  double angle =
      std::atan2(double(to.Y) - from.Y, double(to.X) - from.X) * 180.0 / std::numbers::pi;
  if (angle < 0) angle += 180.0;
  s.direction = std::llround(angle * 1000.0) % 180000;
  double ux = 0, uy = 0;
  unitOf(s.direction, ux, uy);
  const double a0 = from.X * ux + from.Y * uy, a1 = to.X * ux + to.Y * uy;
  s.line = line;
  s.width = brush->Width();
  s.a = std::min(a0, a1);
  s.b = std::max(a0, a1);
  s.p = ((to.Y + double(from.Y)) * ux - (to.X + double(from.X)) * uy) / 2.0;
  return true;
}

int32_t nm(double v) {
  return checkedNarrow<int32_t>(std::llround(v));
}

// The pad a run of touching strokes fills, or null for a run too large to be one.
std::unique_ptr<TQelFePadItem> padOf(TQelLayerItem& layer, const std::vector<const Stroke*>& run) {
  const Stroke& first = *run.front();
  double a = first.a, b = first.b, p0 = first.p, p1 = first.p;
  for (const Stroke* s : run) {
    a = std::min(a, s->a);
    b = std::max(b, s->b);
    p0 = std::min(p0, s->p);
    p1 = std::max(p1, s->p);
  }
  const double along = b - a + first.width, across = p1 - p0 + first.width;
  if (along > kMaxPadSize || across > kMaxPadSize) return nullptr;
  double ux = 0, uy = 0;
  unitOf(first.direction, ux, uy);
  const double ca = (a + b) / 2.0, cp = (p0 + p1) / 2.0;
  const TQelPoint centre(nm(ca * ux - cp * uy), nm(ca * uy + cp * ux));
  // Upright strokes make an upright pad; others a pad turned by their direction.
  const bool upright = first.direction == 90000;
  const int32_t w = nm(upright ? across : along), h = nm(upright ? along : across);
  const float rotation =
      first.direction == 0 || upright ? 0.0f : float(double(first.direction) / 1000.0);
  auto made = std::make_unique<TQelShRounded>(w, h, first.width / 2, ShRound, rotation, true, true,
                                              true, true);
  made->CalculateBoundingBox();
  TQelShape* shape = layer.FShapes.GetOrAddShape(std::move(made));
  auto pad = std::make_unique<TQelFePadItem>(centre, shape);
  pad->SetDes(first.line->Des());
  pad->SetPinNr(first.line->PinNr());
  pad->SetNetName(first.line->NetName());
  pad->CalculateBoundingBox();
  return pad;
}

int joinSet(TQelLayerItem& layer, TQelSetItem& set) {
  // Strokes of one aperture, direction and stretch along it: the candidates for one pad.
  using Key = std::tuple<int32_t, int64_t, int64_t, int64_t>;
  std::map<Key, std::vector<Stroke>> groups;
  for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
    Stroke s;
    if (!strokeOf(set.FFeatures.GetItem(i), s)) continue;
    groups[{s.width, s.direction, std::llround(s.a / kEndTolerance),
            std::llround(s.b / kEndTolerance)}]
        .push_back(s);
  }
  std::unordered_set<const TQelFeature*> joined;
  std::vector<std::unique_ptr<TQelFePadItem>> pads;
  for (auto& [key, strokes] : groups) {
    if (strokes.size() < 2) continue;
    std::sort(strokes.begin(), strokes.end(),
              [](const Stroke& l, const Stroke& r) { return l.p < r.p; });
    // A run goes on while each stroke touches the one before: together they fill the pad.
    size_t begin = 0;
    for (size_t k = 1; k <= strokes.size(); ++k) {
      if (k < strokes.size() && strokes[k].p - strokes[k - 1].p <= strokes[k].width) continue;
      if (k - begin >= 2) {
        std::vector<const Stroke*> run;
        for (size_t r = begin; r < k; ++r) run.push_back(&strokes[r]);
        if (std::unique_ptr<TQelFePadItem> pad = padOf(layer, run)) {
          for (const Stroke* s : run) joined.insert(s->line);
          pads.push_back(std::move(pad));
        }
      }
      begin = k;
    }
  }
  if (pads.empty()) return 0;
  // The strokes leave in one pass; the pads follow the set's other features.
  set.FFeatures.Sort([&](const TQelObject* l, const TQelObject* r) {
    return !joined.count(static_cast<const TQelFeature*>(l)) &&
           joined.count(static_cast<const TQelFeature*>(r));
  });
  for (size_t n = joined.size(); n > 0; --n) set.FFeatures.Delete(set.FFeatures.Count() - 1);
  const int made = int(pads.size());
  for (std::unique_ptr<TQelFePadItem>& pad : pads) set.AddFeature(std::move(pad));
  return made;
}

}  // namespace

int JoinStrokedPads(TQelLayerItem& Layer) {
  int made = 0;
  for (qsizetype s = 0; s < Layer.SetCount(); ++s) made += joinSet(Layer, *Layer.FSets.GetItem(s));
  if (made > 0) {
    Layer.PurgeShapes();  // the strokes' aperture, when nothing else draws with it
    Layer.CalculateBoundingBox(true);
  }
  return made;
}

int JoinStrokedPads(TQelStepItem& Step) {
  int made = 0;
  for (const int32_t id :
       {StLayerPasteTop, StLayerPasteBottom, StLayerCopperTop, StLayerCopperBottom})
    if (TQelLayerItem* layer = Step.FLayers.GetFirstItemWithLayerID(id))
      made += JoinStrokedPads(*layer);
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&Step))
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
      made += JoinStrokedPads(*panel->FEmbeddeds.GetItem(e));
  return made;
}
