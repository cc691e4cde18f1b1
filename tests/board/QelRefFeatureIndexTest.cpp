#include "board/QelRefFeatureIndex.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// A dense reference layer of pads and lines in two sets: clusters of features a few µm apart
// (so several candidates compete), duplicates at one point, tiny features whose boxes end west
// of a neighbour's, rounded apertures whose cuts the lookup copies, and negative coordinates.
std::unique_ptr<TQelLayerItem> referenceLayer(uint32_t seed) {
  std::mt19937 rnd(seed);
  auto layer = std::make_unique<TQelLayerItem>(291);
  std::vector<TQelShape*> shapes;
  auto shape = [&](std::unique_ptr<TQelShape> s) {
    s->CalculateBoundingBox();
    shapes.push_back(layer->FShapes.Add(std::move(s)));
  };
  shape(std::make_unique<TQelShRect>(900000, 1200000, ShRect, 0.0f));
  shape(std::make_unique<TQelShRect>(1000000, 1300000, ShRect, 0.0f));
  shape(std::make_unique<TQelShBasic>(400000, ShRound, 0.0f));
  shape(std::make_unique<TQelShBasic>(10000, ShRound, 0.0f));  // narrower than the match distance
  shape(
      std::make_unique<TQelShRounded>(800000, 600000, 50000, ShRect, 0.0f, true, true, true, true));
  shape(
      std::make_unique<TQelShRounded>(800000, 600000, 90000, ShRect, 0.0f, true, true, true, true));
  layer->AddSetItem(0);
  layer->AddSetItem(0);
  std::uniform_int_distribution<int32_t> pos(-20000000, 20000000), jitter(-25000, 25000);
  for (int cluster = 0; cluster < 1500; ++cluster) {
    const TQelPoint c(pos(rnd), pos(rnd));
    const int members = 1 + int(rnd() % 4);
    for (int m = 0; m < members; ++m) {
      const TQelPoint p = rnd() % 3 == 0 ? c : TQelPoint(c.X + jitter(rnd), c.Y + jitter(rnd));
      std::unique_ptr<TQelFeature> f;
      if (rnd() % 6 == 0)
        f = std::make_unique<TQelFeLine>(p, TQelPoint(p.X + 300000, p.Y), shapes[2]);
      else
        f = std::make_unique<TQelFePadItem>(p, shapes[rnd() % shapes.size()]);
      f->CalculateBoundingBox();
      layer->FSets.GetItem(rnd() % 2)->AddFeature(std::move(f));
    }
  }
  for (qsizetype s = 0; s < layer->SetCount(); ++s)
    layer->FSets.GetItem(s)->FFeatures.SortByEBoundBox();
  return layer;
}

// Where a found feature sits in its layer, so results of two equal layers can be compared.
std::pair<qsizetype, qsizetype> placeOf(const TQelLayerItem& layer, const TQelFeature* f) {
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    const qsizetype i = layer.FSets.GetItem(s)->FFeatures.IndexOf(f);
    if (i >= 0) return {s, i};
  }
  return {-1, -1};
}

TEST(RefFeatureIndex, FindsWhatTheListScanFinds) {
  for (const uint32_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    std::unique_ptr<TQelLayerItem> scanned = referenceLayer(seed);
    std::unique_ptr<TQelLayerItem> indexed = referenceLayer(seed);
    const RefFeatureIndex index(indexed->FSets);
    // Queries: openings of the paste layer's kind at and around the reference locations, and
    // some far from any.
    auto query = std::make_unique<TQelLayerItem>(775);
    TQelShape* rect =
        query->FShapes.Add(std::make_unique<TQelShRect>(900000, 1200000, ShRect, 0.0f));
    TQelShape* tiny = query->FShapes.Add(std::make_unique<TQelShBasic>(8000, ShRound, 0.0f));
    TQelShape* rounded = query->FShapes.Add(std::make_unique<TQelShRounded>(
        800000, 600000, 70000, ShRect, 0.0f, true, true, true, true));
    for (qsizetype i = 0; i < query->FShapes.Count(); ++i)
      query->FShapes.GetItem(i)->CalculateBoundingBox();
    std::mt19937 rnd(seed + 1000);
    std::uniform_int_distribution<int32_t> jitter(-30000, 30000), far(-21000000, 21000000);
    int found = 0, missed = 0;
    const TQelListFeature& source = scanned->FSets.GetItem(0)->FFeatures;
    for (int q = 0; q < 3000; ++q) {
      TQelPoint p = rnd() % 5 == 0 ? TQelPoint(far(rnd), far(rnd))
                                   : source.GetItem(qsizetype(rnd() % source.Count()))->Location();
      if (rnd() % 2) p = TQelPoint(p.X + jitter(rnd), p.Y + jitter(rnd));
      TQelShape* s = q % 3 == 0 ? rect : (q % 3 == 1 ? tiny : rounded);
      std::unique_ptr<TQelFeature> R;
      if (q % 7 == 0)
        R = std::make_unique<TQelFeLine>(p, TQelPoint(p.X + 300000, p.Y), s);
      else
        R = std::make_unique<TQelFePadItem>(p, s);
      R->CalculateBoundingBox();
      const TQelFeature* a = scanned->FSets.GetFeatureByRefFeature(*R);
      const TQelFeature* b = index.find(*R);
      ASSERT_EQ(placeOf(*scanned, a), placeOf(*indexed, b)) << "query " << q;
      (a ? found : missed) += 1;
    }
    EXPECT_GT(found, 1000) << "most queries lie on a reference";
    EXPECT_GT(missed, 100) << "and some do not";
    // The lookup hands the opening's corner cut to the rounded references it passes: the same
    // ones on both layers.
    for (qsizetype i = 0; i < scanned->FShapes.Count(); ++i)
      if (const auto* r = dynamic_cast<const TQelShRounded*>(scanned->FShapes.GetItem(i))) {
        EXPECT_EQ(r->Cut(), static_cast<const TQelShRounded*>(indexed->FShapes.GetItem(i))->Cut());
      }
  }
}

}  // namespace
