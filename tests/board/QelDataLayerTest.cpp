// The layer list moving a selection from one layer ID to another.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <gtest/gtest.h>

#include <memory>

namespace datalayer {

constexpr int32_t kMm = 1000000;

// A copper layer with round pads at the given x positions (mm) on y = 0, its box calculated.
TQelLayerItem* padLayer(TQelListLayer& layers, int32_t id, std::initializer_list<int32_t> xs) {
  TQelLayerItem* l = layers.Add(std::make_unique<TQelLayerItem>(id));
  auto s = std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f);
  s->CalculateBoundingBox();
  TQelShape* shape = l->FShapes.Add(std::move(s));
  for (const int32_t x : xs) l->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(x * kMm, 0), shape));
  l->CalculateBoundingBox(true);
  return l;
}

const TQelBoxCheckResults kSurrounded{crSurrounds};  // the selection surrounds the feature

// The source is the last layer with the source ID; the destination the last layer with its ID,
// or a new one appended, which goes again when nothing came into it. A box beside the source's
// box changes nothing at all.
TEST(QelListLayer, MoveToLayerBySelection) {
  // clang-format off
  const struct { const char* name; TQelBox box; bool destExists; qsizetype layers; qsizetype moved; } kCases[] = {
      {"BesideTheSource",       TQelBox(20 * kMm, -kMm, 21 * kMm, kMm), false, 2, -1},
      {"NothingSelected",       TQelBox(2 * kMm, -kMm, 3 * kMm, kMm),   false, 2, -1},
      {"IntoANewLayer",         TQelBox(-kMm, -kMm, kMm, kMm),          false, 3, 1},
      {"IntoTheExistingLayer",  TQelBox(-kMm, -kMm, kMm, kMm),          true,  3, 2},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelListLayer layers;
    TQelLayerItem* first = padLayer(layers, 1280, {0, 5});
    TQelLayerItem* source = padLayer(layers, 1280, {0, 5});
    if (c.destExists) padLayer(layers, 1281, {10});
    const qsizetype before = layers.Count();
    layers.MoveToLayerBySelection(c.box, 1280, 1281, false, kSurrounded, false);
    EXPECT_EQ(layers.Count(), c.layers);
    EXPECT_EQ(first->FeatureCount(), 2);  // an earlier layer of the same ID is never the source
    TQelLayerItem* dest = layers.GetFirstItemWithLayerID(1281);
    if (c.moved < 0) {
      EXPECT_EQ(layers.Count(), before);
      EXPECT_EQ(dest, nullptr);
      EXPECT_EQ(source->FeatureCount(), 2);
      continue;
    }
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(layers.Last(), dest);
    EXPECT_EQ(dest->FeatureCount(), c.moved);
    EXPECT_EQ(source->FeatureCount(), 1);
    const auto* moved = dynamic_cast<const TQelFePadItem*>(dest->LastSet()->FFeatures.Last());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Location(), TQelPoint(0, 0));
    EXPECT_GE(dest->FShapes.IndexOf(moved->Shape()), 0);  // drawn with the destination's own aperture
  }
}

}  // namespace datalayer
