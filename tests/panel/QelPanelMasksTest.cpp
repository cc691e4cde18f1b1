// Removing assembly-mask features: an area inside one board is removed on every copy of it,
// turned ones included, and a mask layer no board has goes with its last feature.

#include "PanelTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

TEST(QelPanelMasks, RemovalInsideABoardRepeatsOnEveryCopy) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 2, mmBox(10, 10, 10, 10),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  panel.FInstances.GetItem(3)->Rotate(90, panel.FInstances.GetItem(3)->BoundBox().GetCenter());
  auto mask = std::make_unique<TQelLayerItem>(772);
  TQelShape* pad = mask->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  // A pad 3 mm right of and 2 mm above each board's origin, and one in the frame.
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    mask->AddFeature(std::make_unique<TQelFePadItem>(inst.LocalToGlobalPoint(mmPoint(3, 2)), pad));
  }
  mask->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(3, 3), pad));
  panel.FLayers.Add(std::move(mask));
  const TQelInstanceItem& first = *panel.FInstances.First();
  const TQelPoint at = first.LocalToGlobalPoint(mmPoint(3, 2));
  const TQelBox area(at.X - mm(1), at.Y - mm(1), at.X + mm(1), at.Y + mm(1));
  EXPECT_EQ(panel.RemoveFrameFeatures(772, area), 4);
  ASSERT_TRUE(panel.FLayers.GetFirstItemWithLayerID(772));
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(772)->FeatureCount(), 1);
  // The last one, in the frame: the layer, which no board has, goes too.
  EXPECT_EQ(panel.RemoveFrameFeatures(772, mmBox(2, 2, 4, 4)), 1);
  EXPECT_FALSE(panel.FLayers.GetFirstItemWithLayerID(772));
  EXPECT_EQ(panel.RemoveFrameFeatures(772, mmBox(2, 2, 4, 4)), 0);
}

// A pad drawn over a placed board goes into the board itself, in its own coordinates, so every
// copy shows it; a turned copy receives it turned back. Outside every board nothing is placed.
TEST(QelPanelMasks, APadOverABoardGoesIntoTheBoard) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& turned = *panel.FInstances.GetItem(1);
  turned.Rotate(90, turned.BoundBox().GetCenter());
  TQelStepItem& board = *panel.FEmbeddeds.First();
  // 4 x 2 mm about the point 3 mm right of and 2 mm above the turned copy's origin.
  const TQelPoint at = turned.LocalToGlobalPoint(mmPoint(3, 2));
  const TQelBox area(at.X - mm(2), at.Y - mm(1), at.X + mm(2), at.Y + mm(1));
  ASSERT_TRUE(panel.PlacePadOnEmbeddedFromBox(TQelLayerID(772), area, QStringLiteral("MASK")));
  const TQelLayerItem* mask = board.FLayers.GetFirstItemWithLayerID(772);
  ASSERT_NE(mask, nullptr);
  const TQelSetItem* set = mask->FSets.GetItemByName(QStringLiteral("MASK"));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->FeatureCount(), 1);
  const TQelFeature& pad = *set->FFeatures.GetItem(0);
  EXPECT_LE(std::abs(pad.Location().X - mm(3)), 1);
  EXPECT_LE(std::abs(pad.Location().Y - mm(2)), 1);
  // Drawn 4 mm wide on the panel across a copy turned 90 degrees: 2 mm wide in the board.
  EXPECT_EQ(pad.Shape()->BoundBox.GetWidth(), mm(2));
  EXPECT_EQ(pad.Shape()->BoundBox.GetHeight(), mm(4));
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(772), nullptr);  // nothing on the frame

  EXPECT_FALSE(panel.PlacePadOnEmbeddedFromBox(TQelLayerID(772), mmBox(2, 2, 4, 4), QStringLiteral("MASK")));
  EXPECT_EQ(set->FeatureCount(), 1);
}

// "Duplicate pads" over the channel between two different boards copies, from each board the
// rectangle meets, the solder-mask openings its own part of the rectangle holds, each at its place
// on the panel and with its own size; the boards' other openings stay out.
TEST(QelPanelMasks, DuplicatePadsOverTwoDifferentBoards) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(10, 10, 10, 10), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  const auto addOpenings = [](TQelStepItem& board, double size,
                              std::initializer_list<TQelPoint> at) {
    TQelLayerItem& mask = *board.FLayers.GetFirstItemWithLayerID(768);
    TQelShape* pad = mask.FShapes.Add(std::make_unique<TQelShBasic>(mm(size), ShRound, 0.0f));
    pad->CalculateBoundingBox();
    for (TQelPoint p : at) mask.AddFeature(std::make_unique<TQelFePadItem>(p, pad));
  };
  // Board A (at 10, 10): openings near its east edge besides the kit's one in its middle.
  addOpenings(*panel.FEmbeddeds.First(), 1, {mmPoint(18, 5), mmPoint(18, 2)});
  // Board B, another board, 4 mm to the right: openings near its west edge, 0.6 mm ones.
  auto boardB = makeBoard(QStringLiteral("B"), 20, 10);
  addOpenings(*boardB, 0.6, {mmPoint(2, 5), mmPoint(2, 8)});
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(std::move(boardB)));
  panel.AddInstance(b, mmPoint(34, 10), 0, false);
  panel.SetBoundBox(mmBox(0, 0, 64, 30));
  ASSERT_EQ(panel.FInstances.Count(), 2);

  ASSERT_TRUE(panel.PlaceMask(775, mmBox(26, 11, 38, 17), false));
  const TQelLayerItem* paste = panel.FLayers.GetFirstItemWithLayerID(775);
  ASSERT_NE(paste, nullptr);
  std::vector<std::pair<TQelPoint, int32_t>> copied;
  for (qsizetype s = 0; s < paste->SetCount(); ++s)
    for (qsizetype f = 0; f < paste->FSets.GetItem(s)->FeatureCount(); ++f) {
      const TQelFeature& pad = *paste->FSets.GetItem(s)->FFeatures.GetItem(f);
      copied.push_back({pad.Location(), pad.Shape()->BoundBox.GetWidth()});
    }
  std::sort(copied.begin(), copied.end(), [](const auto& x, const auto& y) {
    return x.first.X != y.first.X ? x.first.X < y.first.X : x.first.Y < y.first.Y;
  });
  const std::vector<std::pair<TQelPoint, int32_t>> expected = {
      {mmPoint(28, 12), mm(1)}, {mmPoint(28, 15), mm(1)}, {mmPoint(36, 15), mm(0.6)}};
  EXPECT_EQ(copied, expected);
}
