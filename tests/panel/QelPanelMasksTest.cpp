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

namespace {

struct PadOnMask {
  TQelPoint at;
  int32_t width;
  int32_t height;
};

std::vector<PadOnMask> padsOn(const TQelStepContainer& panel, int32_t id) {
  std::vector<PadOnMask> pads;
  const TQelLayerItem* L = panel.FLayers.GetFirstItemWithLayerID(id);
  for (qsizetype s = 0; L && s < L->SetCount(); ++s)
    for (qsizetype f = 0; f < L->FSets.GetItem(s)->FeatureCount(); ++f) {
      const TQelFeature& pad = *L->FSets.GetItem(s)->FFeatures.GetItem(f);
      pads.push_back({pad.Location(), pad.Shape()->BoundBox.GetWidth(),
                      pad.Shape()->BoundBox.GetHeight()});
    }
  return pads;
}

// 2 x 2 boards of 20 x 10 mm, 5 mm apart in a 10 mm frame: boards at (10, 10), (35, 10),
// (10, 25) and (35, 25) on a 65 x 45 mm panel.
std::unique_ptr<TQelBoard> fourBoards() {
  return makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 2, mmBox(10, 10, 10, 10),
                   mmPoint(5, 5));
}

}  // namespace

// A rectangle in the frame is one pad of exactly the drawn area, on a new layer named after the
// panel's boards and the layer's file; a layer of an unusual mask ID needs no board for it.
TEST(QelPanelMasks, ARectangleInTheFrameIsOnePadOfTheArea) {
  auto doc = fourBoards();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.BoundBox(), mmBox(0, 0, 65, 45));
  ASSERT_TRUE(panel.PlaceMask(772, mmBox(2, 2, 8, 6), true));
  const TQelLayerItem* peel = panel.FLayers.GetFirstItemWithLayerID(772);
  ASSERT_NE(peel, nullptr);
  EXPECT_EQ(peel->Name(), QStringLiteral("A-bt.gbr"));
  EXPECT_TRUE(peel->FLayerID.Visible);
  const std::vector<PadOnMask> pads = padsOn(panel, 772);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0].at, mmPoint(5, 4));
  EXPECT_EQ(pads[0].width, mm(6));
  EXPECT_EQ(pads[0].height, mm(4));
  EXPECT_TRUE(panel.PlaceMask(800, mmBox(2, 2, 8, 6), true));
}

// A rectangle inside a board is placed on every copy of that board, at the same place on the
// board: upright on the copies turned as the first one or half a turn from it, on its side on
// those turned a quarter.
TEST(QelPanelMasks, ARectangleInsideABoardRepeatsOnEveryCopy) {
  auto doc = fourBoards();
  TQelStepContainer& panel = panelOf(*doc);
  const float turns[4] = {0, 90, 180, 270};
  for (qsizetype i = 1; i < 4; ++i) {
    TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    inst.Rotate(turns[i], inst.BoundBox().GetCenter());
  }
  // 4 x 2 mm about (4, 2) on the first board.
  ASSERT_TRUE(panel.PlaceMask(775, mmBox(12, 11, 16, 13), true));
  const std::vector<PadOnMask> pads = padsOn(panel, 775);
  ASSERT_EQ(pads.size(), 4u);
  for (qsizetype i = 0; i < 4; ++i) {
    SCOPED_TRACE(turns[i]);
    const TQelPoint expected = panel.FInstances.GetItem(i)->LocalToGlobalPoint(mmPoint(4, 2));
    EXPECT_LE(std::abs(pads[size_t(i)].at.X - expected.X), 1);
    EXPECT_LE(std::abs(pads[size_t(i)].at.Y - expected.Y), 1);
    const bool upright = i % 2 == 0;
    EXPECT_EQ(pads[size_t(i)].width, upright ? mm(4) : mm(2));
    EXPECT_EQ(pads[size_t(i)].height, upright ? mm(2) : mm(4));
  }
  EXPECT_EQ(pads[0].at, mmPoint(14, 12));
}

// Refused masks change nothing. A board involved without a solder mask on the mask's side refuses
// the whole mask before anything is placed, so no copy is left half done on the boards before it.
TEST(QelPanelMasks, RefusedMasksLeaveThePanelAsItWas) {
  auto doc = fourBoards();
  TQelStepContainer& panel = panelOf(*doc);
  auto bare = makeBoard(QStringLiteral("B"), 20, 10);
  bare->FLayers.DeleteByLayerID(768);
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(std::move(bare)));
  panel.FInstances.Delete(3);
  panel.AddInstance(b, mmPoint(35, 25), 0, false);  // B in the fourth place
  panel.CalculateBoundingBox(true);
  const qsizetype layers = panel.FLayers.Count();
  // clang-format off
  const struct { const char* name; int32_t id; TQelBox area; bool rectangle; } cases[] = {
      {"NotAMaskLayer",         1280, mmBox(2, 2, 8, 6),      true},
      {"NoArea",                772,  mmBox(2, 2, 2, 6),      true},
      {"PastThePanel",          772,  mmBox(60, 2, 70, 6),    true},
      {"NoSourceForTheLayerID", 800,  mmBox(12, 11, 16, 13),  true},
      {"BoardWithoutMask",      772,  mmBox(37, 27, 41, 29),  true},
      // Over the first board's copy above it and the bare board beside that: A comes first.
      {"DuplicateOverBoth",     775,  mmBox(28, 26, 37, 30),  false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(panel.PlaceMask(c.id, c.area, c.rectangle));
    EXPECT_EQ(panel.FLayers.Count(), layers);
    EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(c.id == 1280 ? 772 : c.id), nullptr);
  }
}

// "Duplicate pads" inside one board copies that board's openings under the drawn area onto every
// copy of it, each at the same place on its board and turned with it; an area that holds no
// opening leaves no mask layer behind.
TEST(QelPanelMasks, DuplicatePadsInsideABoardRepeatOnEveryCopy) {
  auto doc = fourBoards();
  TQelStepContainer& panel = panelOf(*doc);
  const float turns[4] = {0, 90, 180, 270};
  for (qsizetype i = 1; i < 4; ++i) {
    TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    inst.Rotate(turns[i], inst.BoundBox().GetCenter());
  }
  // A 1 x 0.5 mm opening at (4, 2) on the board, besides the kit's round one in its middle.
  TQelLayerItem& solder = *panel.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(768);
  TQelShape* bar = solder.FShapes.Add(std::make_unique<TQelShRect>(mm(1), mm(0.5), ShRect, 0.0f));
  bar->CalculateBoundingBox();
  solder.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(4, 2), bar));

  const TQelPoint at = panel.FInstances.First()->LocalToGlobalPoint(mmPoint(4, 2));
  ASSERT_TRUE(panel.PlaceMask(
      775, TQelBox(at.X - mm(1.5), at.Y - mm(1), at.X + mm(1.5), at.Y + mm(1)), false));
  std::vector<PadOnMask> pads = padsOn(panel, 775);
  ASSERT_EQ(pads.size(), 4u);
  for (qsizetype i = 0; i < 4; ++i) {
    SCOPED_TRACE(turns[i]);
    const TQelPoint expected = panel.FInstances.GetItem(i)->LocalToGlobalPoint(mmPoint(4, 2));
    const auto pad = std::find_if(pads.begin(), pads.end(), [&](const PadOnMask& p) {
      return std::abs(p.at.X - expected.X) <= 1 && std::abs(p.at.Y - expected.Y) <= 1;
    });
    ASSERT_NE(pad, pads.end());
    const bool upright = i % 2 == 0;
    EXPECT_EQ(pad->width, upright ? mm(1) : mm(0.5));
    EXPECT_EQ(pad->height, upright ? mm(0.5) : mm(1));
  }

  // Nothing under the area (the board's upper right, on the first copy): refused, no layer.
  const TQelPoint empty = panel.FInstances.First()->LocalToGlobalPoint(mmPoint(16, 8));
  auto bare = fourBoards();
  TQelStepContainer& other = panelOf(*bare);
  EXPECT_FALSE(other.PlaceMask(
      775, TQelBox(empty.X - mm(1), empty.Y - mm(1), empty.X + mm(1), empty.Y + mm(1)), false));
  EXPECT_EQ(other.FLayers.GetFirstItemWithLayerID(775), nullptr);
}
