#include "board/PadWidthIndex.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

namespace {

// How far from the hole a pad's location may lie, and how much wider than the drill it must be.
constexpr int64_t kMargin = 10000;

}  // namespace

PadWidthIndex::PadWidthIndex(const TQelLayerItem& layer) {
  const bool neg = layer.FLayerID.IsCopperNeg();
  std::unordered_map<const TQelShape*, int32_t> widths;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
    const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i) {
      const TQelFeature& f = *fl.GetItem(i);
      const TQelShape* shape = f.Shape();
      // The pad class is final: its type alone tells it, cheaper than a cast of every feature.
      if (!shape || typeid(f) != typeid(TQelFePadItem)) continue;
      auto [it, fresh] = widths.try_emplace(shape, 0);
      if (fresh) it->second = shape->MinPadWidth(neg);
      fPads.push_back({f.Location().X, f.Location().Y, it->second});
    }
  }
  std::sort(fPads.begin(), fPads.end(), [](const Pad& a, const Pad& b) { return a.x < b.x; });
}

int32_t PadWidthIndex::MaxPadWidthAt(TQelPoint at, int32_t drill) const {
  const int64_t lowX = int64_t(at.X) - kMargin;
  const int64_t highX = int64_t(at.X) + kMargin;
  const int64_t minWidth = int64_t(drill) + kMargin;
  auto it = std::lower_bound(fPads.begin(), fPads.end(), lowX,
                             [](const Pad& p, int64_t x) { return int64_t(p.x) < x; });
  int32_t best = 0;
  for (; it != fPads.end() && it->x <= highX; ++it) {
    if (std::llabs(int64_t(it->y) - at.Y) > kMargin || it->width <= minWidth) continue;
    best = std::max(best, it->width);
  }
  return best <= 0 ? QelMaxInt : best;
}
