// Standard marks placed into a dragged box with its minimum size, and removed by their mode.

#include "GraphicFixture.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaceSymbol, MinimumBoxesAndRemoval) {
  // Most kinds are tried once at their limit and once just below it on one side. A long side does
  // not make up for a short one: 1.24 x 5 is refused. For gmPlaceWEEE the direction counts, 2 x
  // 2.7 fits but 2.7 x 2 does not, while gmPlaceRoHS takes its box either way round.
  const struct {
    TGraphicMode mode;
    double w, h;
    bool placed;
  } cases[] = {
      {gmPlaceCE, 1.25, 1.25, true},  {gmPlaceCE, 1.24, 5, false},
      {gmPlacePB, 2.5, 2.5, true},    {gmPlacePB, 2.49, 3, false},
      {gmPlaceWEEE, 2, 2.7, true},    {gmPlaceWEEE, 2.7, 2, false},
      {gmPlaceRecycle, 3, 3, true},   {gmPlaceRecycle, 2.99, 9, false},
      {gmPlaceESD, 1.25, 1.25, true}, {gmPlaceESD, 9, 1.2, false},
      {gmPlaceRoHS, 1.26, 4.2, true}, {gmPlaceRoHS, 1.25, 4.2, false},  // both sides strictly over
      {gmPlaceRoHS, 4.2, 1.26, true}, {gmPlaceRoHS, 9, 4.16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << ": " << c.w << " x " << c.h);
    TMainGraphic g;
    auto legend = brushLayer(769);
    addLine(*legend, mm(0, 0), mm(5, 0), 1);  // the customer's own legend stays
    // The editor takes over the layer below, so a plain pointer is kept to look at it afterwards.
    TQelLayerItem* l = legend.get();
    g.LoadImage(1, 769, std::move(legend));
    g.SetGraphicMode(c.mode);
    ScriptedMessages messages;
    EXPECT_EQ(g.PlaceSymbol(l, TQelBox(mm(10, 10), mm(10 + c.w, 10 + c.h)), true), c.placed);
    EXPECT_EQ(messages.texts().size(), c.placed ? 0 : 1);
    EXPECT_EQ(l->FeatureCount() > 1, c.placed);
    // Removal goes by the current mode, and must also be harmless after a refused placement.
    g.RemoveModeSymbols();
    EXPECT_EQ(l->FeatureCount(), 1);
  }
  // Another mode's removal leaves the marks alone.
  TMainGraphic g;
  auto legend = brushLayer(769);
  TQelLayerItem* l = legend.get();
  g.LoadImage(1, 769, std::move(legend));
  g.SetGraphicMode(gmPlaceCE);
  ASSERT_TRUE(g.PlaceSymbol(l, TQelBox(mm(0, 0), mm(10, 10)), false));
  const qsizetype n = l->FeatureCount();
  g.SetGraphicMode(gmPlaceText);
  g.RemoveModeSymbols();
  EXPECT_EQ(l->FeatureCount(), n);
}

TEST(RemoveModeSymbols, RemarkBlocksLeaveTheirSurroundings) {
  TMainGraphic g;
  // A block runs from its heading, in upper or lower case, to the blank line after it. Of the two
  // line breaks that end a block one goes and one stays, so the two before the first block and one
  // from each block make the four in the result.
  g.SetMessageToCAM(QStringLiteral("Please check.\r\n\r\nGraphic remark in -rm.gbr at X=1, Y=2:\r\nfirst\r\nsecond\r\n\r\n"
                                   "GRAPHIC REMARK IN -RM.GBR AT X=3, Y=4:\r\nthird\r\n\r\nEnd"));
  g.SetGraphicMode(gmRemark);
  g.RemoveModeSymbols();
  EXPECT_EQ(g.MessageToCAM(), QStringLiteral("Please check.\r\n\r\n\r\n\r\nEnd"));
}

}  // namespace
