/*
 * Google Test cases for whether one TtrnProduct can take in another, what the receiver holds
 * afterwards, and how a product reports itself empty, reads order comments and lists its
 * checklist. Most merge cases start from board(), which builds compatible products, and then
 * change a few fields so that a result can be traced to them. IsConflictStackup compares the build
 * alone, while IsConflict adds colours, finish and class and can show its findings as a warning.
 * Merge changes the object it is called on: with a false last argument the receiver becomes a mix
 * of type 14, with true it stays the panel it was. Several tests merge repeatedly into one object,
 * so their steps depend on the order.
 */
#include "product/trnProduct.h"

#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Returns a type 1 board owned by the caller. The layer count comes from integer division of the
// style id, so 2001 gives 2, 4066 gives 4 and a bare id such as 3 gives 0. Colours, finish and
// build-up are the same for each board made here, so two of them differ only in number, name,
// style and layers until a test changes more. The non-zero fProdID lets a test see that a merge
// resets it.
std::unique_ptr<TtrnProduct> board(const char* nr, int32_t styleId) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(1);
  p->SetProdNr(QString::fromUtf8(nr));
  p->SetName(QStringLiteral("Board ") + QString::fromUtf8(nr));
  p->fProdID = 10;
  p->fStyleID = styleId;
  p->fLayers = styleId / 1000;
  p->fSolderTopID = p->fSolderBotID = 6;
  p->fLegendTopID = p->fLegendBotID = 5;
  p->fFinishID = 6;
  p->SetBuildup(QStringLiteral("1550=P 18 x 18 P"));
  return p;
}

// The receiver is the side that has to accept the other. Style 2001 accepts 1001, but 1001 does
// not accept 2001, so swapping the operands changes the answer.
TEST(TtrnProductMerge, StackupCompatibilityIsOneWay) {
  auto a = board("A", 2001);
  auto b = board("B", 1001);
  EXPECT_FALSE(a->IsConflictStackup(*b));
  EXPECT_TRUE(b->IsConflictStackup(*a));
  // Two boards of style 2021 are compared by build-up: equal strings pass, and changing 18 to 35
  // is enough for a conflict.
  auto custom1 = board("C1", 2021);
  auto custom2 = board("C2", 2021);
  EXPECT_FALSE(custom1->IsConflictStackup(*custom2));
  custom2->SetBuildup(QStringLiteral("1550=P 35 x 35 P"));
  EXPECT_TRUE(custom1->IsConflictStackup(*custom2));
  // Both boards have style 2001 here, so the conflict comes from the build-up of the receiver and
  // not from the style table.
  auto metal = board("M", 2001);
  metal->SetBuildup(QStringLiteral("1600=P 18 x 18 P x x-t"));
  EXPECT_TRUE(metal->IsConflictStackup(*a));
  EXPECT_FALSE(a->IsConflictStackup(*metal));  // a plain board does not ask
  // An additional build-up in slot 1 of the other board is a conflict even for a plain receiver,
  // unlike the metal build-up just above.
  auto regions = board("R", 2001);
  regions->SetBuildups(1, QStringLiteral("100=x"));
  EXPECT_TRUE(a->IsConflictStackup(*regions));
}

// The compatibility table as published: each own id accepts exactly its listed ids.
TEST(TtrnProductMerge, EveryRowOfTheCompatibilityTable) {
  // clang-format off
  const struct { std::vector<int32_t> own, accepted; } rows[] = {
      {{1001, 1006}, {1}},       {{1003, 2126}, {3}},       {{1004}, {4}},             {{1005}, {5}},
      {{1008, 1016}, {8}},       {{1009, 1010}, {9}},       {{1020}, {20}},            {{1022}, {22}},
      {{1101, 2001}, {1, 1001}}, {{2002}, {3, 1003}},       {{2004}, {4, 1004}},       {{2005}, {5, 1005}},
      {{2008}, {8, 1008}},       {{2009}, {9, 1009}},       {{2015}, {1, 1006}},       {{2019}, {20, 1020}},
      {{2033}, {9, 1010}},       {{2034}, {8, 1016}},       {{2101}, {1, 1001, 2001, 2201}},
      {{2104}, {4, 1004, 2004}}, {{2201}, {1, 1001, 2001}}, {{4001, 4066}, {1, 1001, 2001}},
      {{4003}, {3, 1003, 2002}}, {{4004}, {4, 1004, 2004}}, {{4006}, {1, 1006, 2015}},
      {{4007}, {1, 2007}},       {{4008, 4064}, {8, 1008, 2008}},                      {{4009}, {9, 1009, 2009}},
      {{4014}, {9, 1010, 2033}}, {{4022}, {2022}},          {{4024}, {5, 1005, 2005}}, {{4032}, {8, 1016, 2034}},
      {{4101}, {1, 1001, 2001, 2101, 4001, 4201}},          {{4164}, {8, 1008, 2008, 4064}},
      {{4166}, {1, 1001, 2001, 2101, 4066}},                {{4201}, {1, 1001, 2001, 2201, 4001}},
      {{6101}, {6001}},
  };
  // clang-format on
  std::vector<int32_t> every;
  // Collects the accepted ids of all rows as the candidates to try against each own id. Duplicates
  // stay in and merely repeat a check. An id that no row accepts, such as 6101, is not among the
  // candidates.
  for (const auto& row : rows) every.insert(every.end(), row.accepted.begin(), row.accepted.end());
  for (const auto& row : rows) {
    for (const int32_t own : row.own) {
      auto a = board("A", own);
      for (const int32_t other : every) {
        // Equal ids follow a different rule from the table, so they are left out here. This
        // happens for 1001 and 2001, for example, which have a row of their own and are also
        // accepted by others.
        if (other == own) continue;
        auto b = board("B", other);
        const bool accepted = std::find(row.accepted.begin(), row.accepted.end(), other) != row.accepted.end();
        // The build-ups are identical, so the style ids decide. Row 2101 accepts 2201, but row
        // 2201 does not list 2101, so that pair must conflict in the second direction.
        EXPECT_EQ(a->IsConflictStackup(*b), !accepted) << own << " with " << other;
      }
    }
  }
  // An id without a row accepts no other id.
  EXPECT_TRUE(board("A", 6001)->IsConflictStackup(*board("B", 6101)));
}

TEST(TtrnProductMerge, MetalBaseAndRigidFlexBuildsMustMatch) {
  // Builds a metal board of style 2021 that differs from its siblings only in thermal
  // conductivity, so the build-up comparison cannot cause the conflict.
  auto metal = [](float tcond) {
    auto p = board("M", 2021);
    p->SetBuildup(QStringLiteral("1600=P 18 x 18 P x x-t"));
    p->fMinTCond = tcond;
    return p;
  };
  // The receiver conflicts when its own conductivity is above the other's: 2.0 refuses 1.0, while
  // 1.0 accepts 2.0 and equal values pass.
  EXPECT_TRUE(metal(2.0f)->IsConflictStackup(*metal(1.0f)));
  EXPECT_FALSE(metal(1.0f)->IsConflictStackup(*metal(2.0f)));
  EXPECT_FALSE(metal(2.0f)->IsConflictStackup(*metal(2.0f)));
  auto rigidFlex = [](int32_t flexLayers) {
    auto p = board("F", 2021);
    p->SetBuildup(QStringLiteral("1550=P 18-f x 18 P"));
    p->fFlexLayers = flexLayers;
    return p;
  };
  // Makes sure that the -f mark in the build-up is recognised. Without that, the checks below
  // would not be exercising the rigid-flex rule.
  ASSERT_TRUE(rigidFlex(1)->IsRigidFlex());
  // Flex layer counts have to be equal, so 1 against 2 conflicts in both directions, in contrast
  // to the one-way conductivity rule.
  EXPECT_TRUE(rigidFlex(1)->IsConflictStackup(*rigidFlex(2)));
  EXPECT_TRUE(rigidFlex(2)->IsConflictStackup(*rigidFlex(1)));
  EXPECT_FALSE(rigidFlex(2)->IsConflictStackup(*rigidFlex(2)));
}

// Merged boards keep the most demanding flex layer count and thermal conductivity; a board
// without a thermal conductivity takes the other's.
TEST(TtrnProductMerge, MergeKeepsTheLargerFlexLayersAndThermalConductivity) {
  // The third value of each group is the expected result, the larger of the two before it. The
  // rows put the larger value on either side, so a merge that simply copied one operand would
  // fail.
  const struct {
    int32_t flexThis, flexOther, flex;
    float tcondThis, tcondOther, tcond;
  } cases[] = {
      {1, 2, 2, 0.0f, 2.0f, 2.0f},
      {2, 1, 2, 2.0f, 0.0f, 2.0f},
      {0, 0, 0, 1.0f, 2.0f, 2.0f},
      {3, 0, 3, 3.0f, 2.0f, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flexThis) + "+" + std::to_string(c.flexOther));
    auto a = board("A", 2001);
    auto b = board("B", 2001);
    a->fFlexLayers = c.flexThis;
    b->fFlexLayers = c.flexOther;
    a->fMinTCond = c.tcondThis;
    b->fMinTCond = c.tcondOther;
    // The receiver is modified by the merge, which is why both boards are built anew for each row.
    ASSERT_TRUE(a->Merge(*b, true, true));
    EXPECT_EQ(a->fFlexLayers, c.flex);
    EXPECT_FLOAT_EQ(a->fMinTCond, c.tcond);
  }
}

TEST(TtrnProductMerge, SmallerRulesOfConflictsMergeAndComments) {
  auto a = board("A", 2001);
  auto b = board("B", 2001);
  b->fLegendBotID = 8;
  EXPECT_TRUE(a->IsConflict(*b, true));  // the bottom legend alone
  b->fLegendBotID = 5;
  EXPECT_FALSE(a->IsConflict(*b, true));

  // Only the receiver has a publisher. After the merge both the id and the name must be cleared,
  // because the result no longer belongs to that one publisher.
  a->fPublisherID = 3;
  a->fPublisherName = QStringLiteral("Publisher");
  // The bevel is set on the other board only, so its angle and backoff must be carried over to the
  // receiver.
  b->fBevel = true;
  b->fBevelAngle = 30;
  b->fBevelBackoff = 500;
  ASSERT_TRUE(a->Merge(*b, true, false));
  EXPECT_EQ(a->fPublisherID, 0);
  EXPECT_EQ(a->fPublisherName, "");
  EXPECT_EQ(a->fBevelAngle, 30);
  EXPECT_EQ(a->fBevelBackoff, 500);

  // The two sides start from different values, 5 and 6, so finding 2 on both shows that
  // ClearForMerge resets each of them.
  auto c = board("C", 2001);
  c->fCoverLayerTop = 5;
  c->fCoverLayerBot = 6;
  c->ClearForMerge();
  EXPECT_EQ(c->fCoverLayerTop, 2);
  EXPECT_EQ(c->fCoverLayerBot, 2);

  c->ApplyComment(QStringLiteral("@OC: BURIEDDEPTHS=3\r\n"));
  EXPECT_EQ(c->fBuriedDepths, 3);
}

// A depanel fixture counts as specified once its depth, dust or hose value is set.
TEST(TtrnProductMerge, DepanelFixtureIsEmptyUntilItsValuesAreSet) {
  // For product type 26 these hole fields hold the fixture's values. Each pass uses a new product
  // and sets a single field, which proves that any one of the three is enough to make it
  // non-empty.
  for (int32_t which = 0; which < 3; ++which) {
    TtrnProduct p;
    p.SetProdTypeID(26);
    EXPECT_TRUE(p.IsEmpty());
    (which == 0 ? p.fHolesBB : which == 1 ? p.fHolesNP : p.fHolesPT) = 1;
    EXPECT_FALSE(p.IsEmpty()) << which;
  }
}

TEST(TtrnProductMerge, ChecklistOfAStencil) {
  TtrnProduct p;
  p.SetProdTypeID(2);
  p.fStyleName = QStringLiteral("120");
  // Each checklist line is a category number, an equals sign, the text and a CRLF. The style name
  // is inserted as it stands, so no unit appears unless the name contains one.
  EXPECT_EQ(p.Checklist(), "0=Stencil thickness is 120\r\n");
  p.fSteps = 1;
  p.fCoated = true;
  p.fPolish = true;
  p.fFidSide = true;
  // The order of the lines is part of the expectation. The fiducial line takes its side from
  // FidSideStr(), so this checks the sentence around it and not the wording for the side.
  EXPECT_EQ(p.Checklist(), "0=Stencil thickness is 120\r\n"
                           "30=Stencil has stepped (etched thickness) regions\r\n"
                           "30=Stencil must be coated\r\n"
                           "30=Stencil must have polished aperture edges\r\n"
                           "30=Fiducials to be etched on " + p.FidSideStr() + "\r\n");
}

TEST(TtrnProductMerge, ConflictReasonsAreShown) {
  // Legend ids are applied to the top side and mask ids to the bottom. Legends 3 and 13 count as
  // the same colour, and 1 matches 5, but 1 does not match 15. A mask id of 0 or 2 raises no
  // conflict against 8, whereas 8 against 6 does.
  const struct {
    const char* name;
    int32_t legendA, legendB, maskA, maskB;
    bool conflict;
  } cases[] = {
      {"HiResVariant", 3, 13, 6, 6, false}, {"OneMeansWhite", 1, 5, 6, 6, false},
      {"OneAgainstHiResWhite", 1, 15, 6, 6, true}, {"NoMask", 5, 5, 2, 8, false},
      {"UnsetMask", 5, 5, 0, 8, false}, {"RedAgainstGreen", 5, 5, 8, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = board("A", 2001);
    auto b = board("B", 2001);
    a->fLegendTopID = c.legendA;
    b->fLegendTopID = c.legendB;
    a->fSolderBotID = c.maskA;
    b->fSolderBotID = c.maskB;
    EXPECT_EQ(a->IsConflict(*b, true), c.conflict);
  }
  // The call is made on b because style 1001 refuses 2001. With the legend, finish and class
  // changed too, four reasons must appear together in one message.
  auto a = board("A", 2001);
  auto b = board("B", 1001);
  b->fLegendTopID = 3;
  b->fIPCClass = 3;
  b->fFinishID = 3;
  // Has to exist before the first call that may show a message, since the counts below include
  // each request from here on.
  ScriptedMessages messages;
  EXPECT_TRUE(b->IsConflict(*a, false));
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Warning);
  // The heading names the other product, A, while the colour pair starts with the receiver's:
  // Black is id 3 on b and White is id 5 on a.
  EXPECT_EQ(messages.texts()[0],
            "There are conflicts with product A:\r\n"
            "Stackup is not compatible\r\n"
            "Legend top color is not compatible (Black and White)\r\n"
            "Surface finish is not compatible\r\n"
            "IPC Class is not compatible\r\n");
  // Merge runs the conflict check again, which accounts for the second request. The refusal leaves
  // the receiver at type 1 instead of turning it into a mix of type 14.
  EXPECT_FALSE(b->Merge(*a, false, false));  // refused after the warning
  EXPECT_EQ(messages.requests().size(), 2u);
  EXPECT_EQ(b->fProdTypeID, 1);
}

TEST(TtrnProductMerge, MergingIntoAMix) {
  auto mix = board("P1", 2001);
  mix->SetCmtPopup(QStringLiteral("first comment"));
  mix->fMinThru = 150;
  mix->fHolesPT = 100;
  mix->fOwnerID = 4;
  auto other = board("P2", 2001);
  other->fBrdsOnPanel = 6;
  other->fMinThru = 200;
  other->fHolesPT = 50;
  other->fViaFilling = 3;
  other->SetCmtPopup(QStringLiteral("second"));
  other->fBevel = true;
  other->fBevelAngle = 30;
  ASSERT_TRUE(mix->Merge(*other, true, false));
  EXPECT_EQ(mix->fProdTypeID, 14);
  // On its first merge the receiver lists its own number before the other's. Its popup comment
  // likewise gets a product header, so both texts can still be told apart.
  EXPECT_EQ(mix->BasedOn(), "P1,P2");
  EXPECT_EQ(mix->CmtPopup(), "@Product P1:\r\nfirst comment\r\n@Product P2:\r\nsecond");
  EXPECT_EQ(mix->CmtStatus(), 2);
  EXPECT_EQ(mix->fProdsOnPanel, 2);
  EXPECT_EQ(mix->fBrdsOnPanel, 7);  // itself, then the other panel's six
  EXPECT_EQ(mix->ProdNr(), "");
  EXPECT_EQ(mix->Name(), "");
  // The smaller hole limit wins, 150 out of 150 and 200, whereas the hole counts are added: 100 +
  // 50 = 150.
  EXPECT_EQ(mix->fMinThru, 150);
  EXPECT_EQ(mix->fHolesPT, 150);
  EXPECT_EQ(mix->fViaFilling, 3);
  EXPECT_EQ(mix->fOwnerID, 0);
  EXPECT_EQ(mix->fProdID, 0);
  EXPECT_TRUE(mix->fAllowOrder);
  EXPECT_TRUE(mix->fBevel);
  EXPECT_EQ(mix->fBevelAngle, 30);

  // The receiver is already a mix, so only P3 is appended to the list. A fMinThru of 0 means that
  // no value is set and must not win the minimum, so 150 stays. The board count goes from 7 to 8.
  auto third = board("P3", 2001);
  third->fMinThru = 0;
  ASSERT_TRUE(mix->Merge(*third, true, false));
  EXPECT_EQ(mix->BasedOn(), "P1,P2,P3");
  EXPECT_EQ(mix->fProdsOnPanel, 3);
  EXPECT_EQ(mix->fBrdsOnPanel, 8);
  EXPECT_EQ(mix->fMinThru, 150);
}

// A mix being built up from nothing: no header line and no "1" for itself, the boards' own
// numbers in turn; inner rules come only from boards that have inner layers.
TEST(TtrnProductMerge, FreshMixAccumulatesItsBoards) {
  // The accumulator has the boards' stack-up and colours, but no ID, number or name yet.
  auto accumulator = board("", 2001);
  // board() sets a product id and a name, which an accumulator does not have yet, so both are
  // cleared by hand.
  accumulator->fProdID = 0;
  accumulator->SetName(QString());
  TtrnProduct& mix = *accumulator;
  auto a = board("P1", 2001);
  a->fBrdsOnPanel = 0;  // counts as one board
  a->fTrackI = 50;      // a two-layer board's inner rule is not the mix's
  a->fTrackO = 120;
  a->SetCmtPopup(QStringLiteral("note one"));
  ASSERT_TRUE(mix.Merge(*a, true, false));
  // The accumulator's empty number still takes the first place in the list, hence the leading
  // comma. It also counts as a product, which makes fProdsOnPanel 2 after one real board.
  EXPECT_EQ(mix.BasedOn(), ",P1");
  EXPECT_EQ(mix.fProdsOnPanel, 2);
  EXPECT_EQ(mix.fBrdsOnPanel, 1);  // 0 of its own stays 0, the board adds 1
  EXPECT_EQ(mix.CmtPopup(), "@Product P1:\r\nnote one");
  EXPECT_EQ(mix.fTrackI, 0);
  EXPECT_EQ(mix.fTrackO, 120);
  // Only the layer count is raised to 4; the style stays 2001. The inner track rule of 90 now
  // applies and replaces the unset 0, and the board count becomes 1 + 3 = 4.
  auto b = board("P2", 2001);
  b->fLayers = 4;
  b->fBrdsOnPanel = 3;
  b->fTrackI = 90;
  ASSERT_TRUE(mix.Merge(*b, true, false));
  EXPECT_EQ(mix.BasedOn(), ",P1,P2");
  EXPECT_EQ(mix.fBrdsOnPanel, 4);
  EXPECT_EQ(mix.fTrackI, 90);
  EXPECT_EQ(mix.fProdTypeID, 14);
}

TEST(TtrnProductMerge, PanelMergeKeepsIdentity) {
  auto panel = board("PNL", 2001);
  // Clears the number, hole plating and cover layers but keeps the style. The number therefore has
  // to be set again before the merge, so that the later check can show that Merge itself preserves
  // it.
  panel->ClearForMerge();
  EXPECT_EQ(panel->ProdNr(), "");
  EXPECT_EQ(panel->fHolePlating, 0);
  EXPECT_EQ(panel->fCoverLayerTop, 2);
  EXPECT_EQ(panel->fStyleID, 2001);
  panel->SetProdNr(QStringLiteral("PNL"));
  panel->fSizeX = 200;
  auto b = board("B", 4001);  // a conflicting stack-up does not matter here
  b->fMinThru = 200;
  b->fLayers = 4;
  b->fTrackI = 90;
  // Owner, publisher and product id get non-zero values so that their reset to 0 is visible after
  // the merge.
  panel->fOwnerID = 4;
  panel->fPublisherID = 9;
  panel->fProdID = 33;
  panel->fBoardArea = 1.5f;
  panel->fGoldAreaTop = 0.5f;
  panel->fRoutLength = 0.25f;
  panel->fWeight = 10;
  b->fBoardArea = 0.5f;
  b->fGoldAreaTop = 1.0f;
  b->fRoutLength = 0.5f;
  b->fWeight = 5;
  b->fHolesNP = 7;
  b->fCarbon = true;
  b->fScoring = true;
  ASSERT_TRUE(panel->Merge(*b, true, true));
  EXPECT_EQ(panel->fProdTypeID, 1);
  EXPECT_EQ(panel->fOwnerID, 0);
  EXPECT_EQ(panel->fPublisherID, 0);
  EXPECT_EQ(panel->fProdID, 0);
  // Areas, rout length and weight are totals of both operands: 1.5 + 0.5 = 2.0, 0.5 + 1.0 = 1.5,
  // 0.25 + 0.5 = 0.75 and 10 + 5 = 15.
  EXPECT_FLOAT_EQ(panel->fBoardArea, 2.0f);
  EXPECT_FLOAT_EQ(panel->fGoldAreaTop, 1.5f);
  EXPECT_FLOAT_EQ(panel->fRoutLength, 0.75f);
  EXPECT_EQ(panel->fWeight, 15);
  EXPECT_EQ(panel->fHolesNP, 7);
  EXPECT_TRUE(panel->fCarbon);
  EXPECT_TRUE(panel->fScoring);
  EXPECT_EQ(panel->BasedOn(), "");  // no mix: no list of boards
  EXPECT_EQ(panel->ProdNr(), "PNL");
  EXPECT_EQ(panel->fSizeX, 200.0f);
  EXPECT_EQ(panel->fBrdsOnPanel, 1);
  EXPECT_EQ(panel->fMinThru, 200);
  EXPECT_EQ(panel->fTrackI, 90);
  // A default-constructed product is refused even with the same flags that let the conflicting
  // stack-up through.
  EXPECT_FALSE(panel->Merge(TtrnProduct(), true, true));  // not a board
}

TEST(TtrnProductMerge, EmptyProducts) {
  // What counts as empty depends on the type. For a stencil either a style or a stored id is
  // enough, but a board without colours is empty even with style 2001 and id 12.
  const struct {
    const char* name;
    int32_t type, styleId, prodId;
    bool empty;
  } cases[] = {{"StencilWithoutStyle", 2, 0, 0, true}, {"StoredStencil", 2, 0, 12, false},
               {"StencilWithStyle", 2, 30120, 0, false}, {"BoardWithoutColours", 1, 2001, 12, true},
               {"Nothing", 0, 0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.SetProdTypeID(c.type);
    p.fStyleID = c.styleId;
    p.fProdID = c.prodId;
    EXPECT_EQ(p.IsEmpty(), c.empty);
  }
  // Type 33 has neither style nor id here; its text alone makes it non-empty.
  TtrnProduct ots;
  ots.SetProdTypeID(33);
  ots.SetOTSText(QStringLiteral("Wrist strap"));
  EXPECT_FALSE(ots.IsEmpty());
}

TEST(TtrnProductMerge, OrderCommentOptions) {
  // Key and value are matched without regard to case. The word covered alone is not enough:
  // "nothing covered" leaves 0, while plugged together with covered gives 4.
  const struct {
    const char* comment;
    int32_t via;
  } cases[] = {{"@OC: VIAPROT=filled and covered", 6}, {"@oc: viaprot=Tented", 1},
               {"@OC: VIAPROT=metal capped", 7},      {"@OC: VIAPROT=nothing covered", 0},
               {"@OC: VIAPROT=PLUGGED, COVERED", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    TtrnProduct p;
    p.ApplyComment(QString::fromUtf8(c.comment));
    EXPECT_EQ(p.fViaFilling, c.via);
  }
  TtrnProduct p;
  // One comment can carry several options separated by CRLF, including full sentences without the
  // @OC: prefix. The last value is not a number and must leave fBuriedDepths at 0.
  p.ApplyComment(QStringLiteral("@OC: IPC=3\r\n@OC: NOELTEST\r\nno x-out of boards in customer panel\r\n"
                                "Non UL-certified fabricator is acceptable\r\n@OC: IMPCTL=1\r\n"
                                "@OC: BURIEDDEPTHS=x"));
  EXPECT_EQ(p.fIPCClass, 3);
  EXPECT_FALSE(p.fEltest);
  EXPECT_TRUE(p.fNoXOut);
  EXPECT_FALSE(p.fULCert);
  EXPECT_TRUE(p.fImpCtl);
  EXPECT_EQ(p.fBuriedDepths, 0);
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  // For type 18 the class can be given as a word; high is stored as 4, the value a board's
  // checklist prints as Performance Class 2+.
  assy.ApplyComment(QStringLiteral("@OC: IPC=high"));
  EXPECT_EQ(assy.fIPCClass, 4);
}

TEST(TtrnProductMerge, ChecklistOfAStandardBoard) {
  auto b = board("A", 2001);
  b->SetBuildup(QStringLiteral("1600=P 18 x 18 P"));
  // The number before the equals sign in the build-up is the thickness in micrometres, so 1600
  // prints as 1.6mm. Equal colours on top and bottom are joined into one line for both sides.
  EXPECT_EQ(b->Checklist(),
            "0=Board thickness is 1.6mm (excl. outer copper)\r\n"
            "0=Surface finish is Lead-free HASL [2-40um]\r\n"
            "0=Solder mask color on both sides is Green\r\n"
            "0=Notation color on both sides is White\r\n");
}

TEST(TtrnProductMerge, ChecklistOfSpecialBoards) {
  auto b = board("A", 2001);
  // A thickness of 1.0mm moves the line from category 0 to 30, while 1.5mm and 1.6mm in the other
  // cases stay in 0.
  b->SetBuildup(QStringLiteral("1000=P 18 x 18 P"));
  b->fFinishID = 11;
  b->fMatlCmt = QStringLiteral("Gold flash");
  // Id 2 stands for no colour on that side. A missing mask gets a line of its own in category 30,
  // but the missing bottom legend set below yields no line.
  b->fSolderBotID = 2;
  b->fLegendTopID = 3;
  b->fLegendBotID = 2;
  b->fGoldAreaTop = 1.5f;
  b->fHolesBB = 4;
  b->fPeelOffTop = b->fPeelOffBot = true;
  b->fViaFilling = 7;
  b->fIPCClass = 4;
  b->fHolePlating = 25;
  b->fEltest = false;
  EXPECT_EQ(b->Checklist(),
            "30=Board thickness is 1.0mm (excl. outer copper)\r\n"
            "30=Surface finish is Other: Gold flash\r\n"
            "0=Solder mask color on top side is Green\r\n"
            "30=No solder mask on bottom side\r\n"
            "30=Notation color on top side is Black\r\n"
            "1=Hard gold on top side: 1.5 cm²\r\n"
            "34=Blind vias on bottom side\r\n"
            "2=Peel-off on both sides\r\n"
            "7=Filled and metal-capped vias\r\n"
            "11=Eltest is not required\r\n"
            "24=Manufacture and test as Performance Class 2+\r\n"
            "22=Minimum hole wall Cu thickness is 25µm\r\n");
  TtrnProduct stencil;
  stencil.SetProdTypeID(2);
  stencil.fStyleName = QStringLiteral("120 µm");
  stencil.fCoated = true;
  EXPECT_EQ(stencil.Checklist(), "0=Stencil thickness is 120 µm\r\n30=Stencil must be coated\r\n");
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetAssyCoating(QStringLiteral("Acrylic"));
  EXPECT_EQ(assy.Checklist(),
            "0=All components in accordance with BOM\r\n30=Conformal coating: Acrylic\r\n");
  TtrnProduct film;
  film.SetProdTypeID(21);
  EXPECT_EQ(film.Checklist(), "");

  // A flex board: depth routing, cover layers by name or "Other", the class and the options
  // that each have their category.
  auto flex = board("F", 2001);
  // fMatlCmt supplies the text after "Other:" for cover layer 6 here, just as it did for finish 11
  // above. Class 1 is listed under category 14, where class 4 used 24 and class 3 below uses 13.
  flex->SetProdTypeID(5);
  flex->SetBuildup(QStringLiteral("1600=P 18 x 18 P"));
  flex->fDepthRoutT = true;
  flex->fCoverLayerTop = 4;
  flex->fCoverTopName = QStringLiteral("Polyimide 25um");
  flex->fCoverLayerBot = 6;
  flex->fMatlCmt = QStringLiteral("PET film");
  flex->fIPCClass = 1;
  flex->fImpCtl = flex->fNoXOut = flex->fMeasureHoleCu = flex->fMeasureSolder = true;
  flex->fPkg1601 = true;
  EXPECT_EQ(flex->Checklist(),
            "0=Board thickness is 1.6mm (excl. outer copper)\r\n"
            "0=Surface finish is Lead-free HASL [2-40um]\r\n"
            "0=Solder mask color on both sides is Green\r\n"
            "0=Notation color on both sides is White\r\n"
            "8=Depth routing on top side\r\n"
            "30=Polyimide 25um cover layer on top side\r\n"
            "30=Other: PET film cover layer on bottom side\r\n"
            "14=Manufacture and test as Performance Class 1\r\n"
            "15=Impedance control is required\r\n"
            "16=No X-out of boards in customer panel\r\n"
            "22=Measure hole wall Cu thickness\r\n"
            "23=Measure solder mask thickness over copper\r\n"
            "21=Shipment must be packed in accordance with IPC-1602\r\n");
  // Giving the bottom cover layer the same id and name as the top joins the two lines into one for
  // both sides.
  flex->fCoverLayerBot = 4;
  flex->fCoverBotName = QStringLiteral("Polyimide 25um");
  flex->fDepthRoutB = true;
  flex->fIPCClass = 3;
  const QString both = flex->Checklist();
  // The CRLF on either side of the text ensures that a whole line matches and not just part of a
  // longer one.
  EXPECT_TRUE(both.contains("\r\n8=Depth routing on both sides\r\n")) << both.toStdString();
  EXPECT_TRUE(both.contains("\r\n30=Polyimide 25um cover layer on both sides\r\n"));
  EXPECT_TRUE(both.contains("\r\n13=Manufacture and test as Performance Class 3\r\n"));

  auto mbb = board("M", 1001);
  mbb->SetProdTypeID(13);
  mbb->SetBuildup(QStringLiteral("1500=P 35 x P"));
  EXPECT_TRUE(mbb->Checklist().startsWith(
      "0=Board thickness is 1.5mm (excl. outer copper)\r\n30=Metal-Based Board\r\n"))
      << mbb->Checklist().toStdString();

  TtrnProduct jig;
  jig.SetProdTypeID(24);
  // For type 24 this field holds the thickness in thousandths of a millimetre, so 8000 prints as
  // 8.0 mm.
  jig.fReduction = 8000;
  jig.fStyleName = QStringLiteral("Black bakelite");
  EXPECT_EQ(jig.Checklist(),
            "0=Fixture thickness is 8.0 mm\r\n0=Material type is Black bakelite\r\n");
}

}  // namespace
