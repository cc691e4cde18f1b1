/*
 * Checks the list of layers that TtrnProdLayers derives from a product in its constructor. The
 * items of the buildup text give the plating, copper and dielectric in the middle, and the fields
 * of the record add legend, mask, finish, gold, peel-off, covers and the like around or between
 * them. Lays runs from the top of the board to the bottom, so the tests compare positions as well
 * as contents. AttrID depends on the style: a colour or finish id, or for copper its number
 * counted from the top.
 */
#include "product/trnProdLayers.h"

#include "platform/Clock.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>
#include <vector>

namespace {

// The bottom legend id is 2, which stands for none, so boards from here have a top legend only
// unless a test changes it. Inner and outer rules all differ, so a layer that takes the wrong pair
// shows.
std::unique_ptr<TtrnProduct> board(const char* buildup, int32_t layers) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(1);
  p->SetLayers(layers);
  p->SetBuildup(QString::fromLatin1(buildup));
  p->SetLegendTopID(5);
  p->SetLegendBotID(2);
  p->SetSolderTopID(6);
  p->SetSolderBotID(6);
  p->SetFinishID(6);
  p->SetTrackO(150);
  p->SetClearO(160);
  p->SetTrackI(100);
  p->SetClearI(110);
  return p;
}

struct Expected {
  TtrnProdLayerStyle style;
  bool bottom;
};

void expectOrder(const TtrnProdLayers& l, const std::vector<Expected>& expected) {
  // ASSERT_EQ returns from this helper only: a wrong length skips the comparison here, but the
  // calling test goes on.
  ASSERT_EQ(l.Lays.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.Lays[i].Style, expected[i].style);
    EXPECT_EQ(l.Lays[i].IsBottom, expected[i].bottom);
  }
}

TEST(TtrnProdLayers, TwoLayerBoardTopToBottom) {
  const auto p = board("1550=P 18 x 18 P", 2);
  const TtrnProdLayers l(*p);
  // Legend, mask and finish come from the record, the rest from "P 18 x 18 P", then finish and
  // mask again in mirrored order. Both platings have IsBottom false, also the one below the bottom
  // copper.
  expectOrder(l, {{plsLegend, false},
                  {plsSolder, false},
                  {plsFinish, false},
                  {plsPlating, false},
                  {plsCond, false},
                  {plsDiel, false},
                  {plsCond, true},
                  {plsPlating, false},
                  {plsFinish, true},
                  {plsSolder, true}});
  EXPECT_EQ(l.Lays[0].AttrID, 5);
  EXPECT_EQ(l.Lays[2].AttrID, 6);
  EXPECT_EQ(l.Lays[2].MatlName(), "b1_lfhasl");
  EXPECT_EQ(l.Lays[4].AttrID, 1);
  EXPECT_EQ(l.Lays[4].Track, 150);
  EXPECT_EQ(l.Lays[4].Space, 160);
  EXPECT_EQ(l.Lays[6].AttrID, 2);
  // A plain "x" names no material and reads as FR4.
  EXPECT_EQ(l.Lays[5].MatlName(), "FR4");
  EXPECT_EQ(l.Lays[0].Thick, 0);
  // The plating thickness without an IPC class set; class 3 gives 25 in a test below.
  EXPECT_EQ(l.Lays[3].Thick, 20);
  QSet<QString> ids;
  for (const TtrnProdLayer& lay : l.Lays) {
    EXPECT_TRUE(lay.UUID.startsWith(u'{') && lay.UUID.endsWith(u'}'));
    ids.insert(lay.UUID);
    // A board without a flexible part has no substacks to list.
    EXPECT_TRUE(lay.Substacks.empty());
  }
  EXPECT_EQ(ids.size(), qsizetype(l.Lays.size()));
}

TEST(TtrnProdLayers, BuildEndingInCopperAndMaskItemsInTheBuild) {
  const auto bare = board("1550=18 x 18", 2);
  const TtrnProdLayers l(*bare);
  // The size is unsigned, so without this check a list shorter than two would make size() - 2 wrap
  // to a huge index.
  ASSERT_GE(l.Lays.size(), 2u);
  // The build has no plating after its last copper, yet the bottom finish still comes, just before
  // the bottom mask.
  EXPECT_EQ(l.Lays[l.Lays.size() - 2].Style, plsFinish);  // from the end rule
  EXPECT_TRUE(l.Lays[l.Lays.size() - 2].IsBottom);

  // SM stands only at the bottom of this build, so the top mask still has to come from the record.
  const auto masked = board("1600=P 18 x 18 P SM", 2);
  const TtrnProdLayers m(*masked);
  int32_t masks = 0;
  for (const TtrnProdLayer& lay : m.Lays) masks += lay.Style == plsSolder ? 1 : 0;
  EXPECT_EQ(masks, 2);  // the build's own mask, and no second one at the bottom
  EXPECT_EQ(m.Lays.back().Style, plsSolder);
  EXPECT_TRUE(m.Lays.back().IsBottom);
}

// A mask item of the build takes the colour of its side: the top one before the copper, the
// bottom one after it.
TEST(TtrnProdLayers, MaskItemsTakeTheirSidesColour) {
  // The two colours differ, so a mask that took the other side's id would show. The legend stays
  // outermost, which puts the top mask at index 1.
  auto p = board("1600=SM P 18 x 18 P SM", 2);
  p->SetSolderTopID(6);
  p->SetSolderBotID(7);
  const TtrnProdLayers l(*p);
  ASSERT_GE(l.Lays.size(), 3u);
  EXPECT_EQ(l.Lays[1].Style, plsSolder);
  EXPECT_FALSE(l.Lays[1].IsBottom);
  EXPECT_EQ(l.Lays[1].AttrID, 6);
  EXPECT_EQ(l.Lays.back().Style, plsSolder);
  EXPECT_TRUE(l.Lays.back().IsBottom);
  EXPECT_EQ(l.Lays.back().AttrID, 7);
}

// Legend and mask ids 1 and 2 stand for none: only ids above 2 give a layer.
TEST(TtrnProdLayers, LegendAndMaskLayersOnlyAboveTheNoneIds) {
  const struct {
    int32_t id;
    bool layer;
  } cases[] = {{1, false}, {2, false}, {3, true}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto p = board("1550=P 18 x 18 P", 2);
    p->SetLegendTopID(c.id);
    p->SetLegendBotID(c.id);
    p->SetSolderTopID(c.id);
    p->SetSolderBotID(c.id);
    const TtrnProdLayers l(*p);
    int32_t legends = 0, masks = 0;
    for (const TtrnProdLayer& lay : l.Lays) {
      legends += lay.Style == plsLegend ? 1 : 0;
      masks += lay.Style == plsSolder ? 1 : 0;
      if (lay.Style == plsLegend || lay.Style == plsSolder) {
        EXPECT_EQ(lay.AttrID, c.id);
      }
    }
    // Both sides get the same id, so a real one gives two layers and a none id gives no layer.
    EXPECT_EQ(legends, c.layer ? 2 : 0);
    EXPECT_EQ(masks, c.layer ? 2 : 0);
  }
}

TEST(TtrnProdLayers, ClassThreePlatingAndInnerRules) {
  // The copper is numbered 18, 35, 35, 18 from the top, so 2 and 3 are inner and 4 is the bottom.
  // Only the ends have a P, hence two platings.
  auto p = board("1600=P 18 1x7628 35 1000-c 35 1x7628 18 P", 4);
  p->SetIPCClass(3);
  const TtrnProdLayers l(*p);
  int32_t platings = 0;
  for (const TtrnProdLayer& lay : l.Lays) {
    if (lay.Style == plsPlating) {
      ++platings;
      EXPECT_EQ(lay.Thick, 25);
    }
    if (lay.Style == plsCond && (lay.AttrID == 2 || lay.AttrID == 3)) {
      EXPECT_EQ(lay.Track, 100);
    }
    if (lay.Style == plsCond && lay.AttrID == 4) {
      EXPECT_TRUE(lay.IsBottom);
    }
  }
  EXPECT_EQ(platings, 2);
}

// Bottom hard gold follows the bottom finish, inside the build when an item follows the bottom
// copper's plating, after it otherwise.
TEST(TtrnProdLayers, BottomGoldAfterTheBottomFinish) {
  for (const char* build : {"1600=P 18 x 18 P SM", "1550=P 18 x 18 P"}) {
    SCOPED_TRACE(build);
    auto p = board(build, 2);
    p->SetGoldAreaBot(2);
    const TtrnProdLayers l(*p);
    expectOrder(l, {{plsLegend, false},
                    {plsSolder, false},
                    {plsFinish, false},
                    {plsPlating, false},
                    {plsCond, false},
                    {plsDiel, false},
                    {plsCond, true},
                    {plsPlating, false},
                    {plsFinish, true},
                    {plsGold, true},
                    {plsSolder, true}});
  }
}

TEST(TtrnProdLayers, InnerLayersTakeTheInnerRulesAndAirGapsNoLayer) {
  // The builds differ only in the "x-g" item, so equal lists show that the gap adds nothing and
  // does not disturb the copper numbers after it.
  const auto p = board("1600=P 18 1x7628 35 1000-c x-g 35 1x7628 18 P", 4);
  const TtrnProdLayers l(*p);
  const auto plain = board("1600=P 18 1x7628 35 1000-c 35 1x7628 18 P", 4);
  const TtrnProdLayers m(*plain);
  ASSERT_EQ(l.Lays.size(), m.Lays.size());
  int32_t conductors = 0;
  for (size_t i = 0; i < l.Lays.size(); ++i) {
    const TtrnProdLayer& lay = l.Lays[i];
    EXPECT_EQ(lay.Style, m.Lays[i].Style) << i;
    if (lay.Style != plsCond) continue;
    ++conductors;
    const bool inner = lay.AttrID == 2 || lay.AttrID == 3;
    // Copper 1 and 4 take the outer rules 150 and 160, copper 2 and 3 the inner rules 100 and 110.
    EXPECT_EQ(lay.Track, inner ? 100 : 150) << lay.AttrID;
    EXPECT_EQ(lay.Space, inner ? 110 : 160) << lay.AttrID;
  }
  EXPECT_EQ(conductors, 4);
}

TEST(TtrnProdLayers, OptionLayersAtTheEnds) {
  auto p = board("1550=P 18 x 18 P", 2);
  p->SetPeelOffTop(true);
  p->SetPeelOffBot(true);
  p->SetGoldAreaTop(2);
  p->SetKapton(true);
  p->SetCarbon(true);
  const TtrnProdLayers l(*p);
  EXPECT_EQ(l.Lays.front().Style, plsPeel);
  // Seen from the top, gold comes before the finish because it lies outside it; at the bottom the
  // same rule puts it after the finish.
  EXPECT_EQ(l.Lays[3].Style, plsGold);
  EXPECT_EQ(l.Lays[4].Style, plsFinish);
  const size_t n = l.Lays.size();
  // The bottom options close the list in a fixed order: peel-off, tape, carbon.
  EXPECT_EQ(l.Lays[n - 3].Style, plsPeel);
  EXPECT_EQ(l.Lays[n - 2].Style, plsTape);
  EXPECT_EQ(l.Lays[n - 1].Style, plsCarbon);
}

TEST(TtrnProdLayers, RigidFlexSubstacks) {
  // The "-f" items are the flexible part. It runs through both substacks, while the rigid items
  // belong to the first one alone.
  auto p = board("1200=P 18 1x1080 18-f 50-f 18-f 1x1080 18 P", 4);
  p->SetProdTypeID(9);
  p->SetCoverLayerTop(3);
  p->SetCoverLayerBot(3);
  const TtrnProdLayers l(*p);
  int32_t flexCopper = 0, rigidCopper = 0, covers = 0;
  for (const TtrnProdLayer& lay : l.Lays) {
    if (lay.Style == plsCover) {
      ++covers;
      EXPECT_EQ(lay.Substacks, (std::vector<int32_t>{1, 2}));
    }
    if (lay.Style != plsCond) continue;
    if (lay.IsFlex) {
      ++flexCopper;
      EXPECT_EQ(lay.Substacks, (std::vector<int32_t>{1, 2}));
    } else {
      ++rigidCopper;
      EXPECT_EQ(lay.Substacks, (std::vector<int32_t>{1}));
    }
  }
  EXPECT_EQ(flexCopper, 2);
  EXPECT_EQ(rigidCopper, 2);
  EXPECT_EQ(covers, 2);
}

// Cover layers and stiffeners the record asks for: the top ones right before the first flexible
// item, the bottom ones right after the first rigid item below the flexible part. A build item's
// material reaches its layer; bottom hard gold follows the bottom finish.
TEST(TtrnProdLayers, CoversAndStiffenersAroundTheFlexiblePart) {
  auto p = board("1200=P 18 1x1080 18-f 50-f 18-f 1x1080 18 P", 4);
  p->SetProdTypeID(9);
  p->SetCoverLayerTop(3);
  p->SetCoverLayerBot(3);
  p->SetStiffenerTop(true);
  p->SetStiffenerBot(true);
  p->SetGoldAreaBot(1);
  const TtrnProdLayers l(*p);
  // The two sides mirror each other: going outward from the flexible part, the cover comes first
  // and the stiffener after it. Only the covers count as flexible.
  expectOrder(l, {{plsLegend, false},
                  {plsSolder, false},
                  {plsFinish, false},
                  {plsPlating, false},
                  {plsCond, false},
                  {plsDiel, false},
                  {plsStiff, false},
                  {plsCover, false},
                  {plsCond, false},
                  {plsDiel, false},
                  {plsCond, false},
                  {plsDiel, false},
                  {plsCover, true},
                  {plsStiff, true},
                  {plsCond, true},
                  {plsPlating, false},
                  {plsFinish, true},
                  {plsGold, true},
                  {plsSolder, true}});
  EXPECT_TRUE(l.Lays[7].IsFlex);   // the top cover
  EXPECT_TRUE(l.Lays[12].IsFlex);  // the bottom cover
  EXPECT_FALSE(l.Lays[6].IsFlex);
  // Flexible copper has no numbering of its own: it goes on from the rigid copper above it.
  EXPECT_EQ(l.Lays[8].AttrID, 2);
  EXPECT_TRUE(l.Lays[8].IsFlex);
  EXPECT_EQ(l.Lays[8].Track, 100);  // an inner layer's rules

  // The quoted material holds fields separated by ^, and the layer's name is the first of them.
  // Index 5 is the dielectric, after legend, mask, finish, plating and copper.
  const auto rogers = board("1550=P 18 1500}[\"RO4003C^4103/10^280^N^Rogers\"] 18 P", 2);
  const TtrnProdLayers r(*rogers);
  ASSERT_EQ(r.Lays[5].Style, plsDiel);
  EXPECT_EQ(r.Lays[5].MatlName(), "RO4003C");
  EXPECT_EQ(r.Lays[4].Matl.Name, "Copper");
}

TEST(TtrnProdLayers, MaterialNames) {
  struct Case {
    int32_t finish;
    const char* name;
  };
  const Case cases[] = {{2, "c_bare_copper"}, {3, "enig"},    {6, "b1_lfhasl"},
                        {10, "s_hasl"},       {12, "enepig"}, {13, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finish);
    // Finish names depend on the id alone, and an id without a name, such as 13, gives an empty
    // text.
    EXPECT_EQ(TtrnProdLayer(plsFinish, c.finish, 0, false, false).MatlName(), c.name);
  }
  EXPECT_EQ(TtrnProdLayer(plsLegend, 6, 0, false, false).MatlName(), "");
  TtrnProdLayer diel(plsDiel, 0, 100, false, false);
  diel.Matl = TCBDMatl(QStringLiteral("[\"Rogers 4003C\"]"), clsCore);
  // A dielectric takes its name from its material, not from an id.
  EXPECT_EQ(diel.MatlName(), diel.Matl.Name);
  EXPECT_FALSE(diel.MatlName().isEmpty());
  const QString uuid = diel.UUID;
  // Clear resets the style and the material but keeps the UUID, so the layer can still be
  // recognised by it.
  diel.Clear();
  EXPECT_EQ(diel.Style, plsNone);
  EXPECT_EQ(diel.UUID, uuid);
  EXPECT_EQ(diel.MatlName(), "");
}

}  // namespace
