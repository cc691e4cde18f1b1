// Frame objects: the placement test with and without the edge allowance, tooling holes and
// slots, fiducials, bad marks, texts and bar codes, and how they follow the panel's box.

#include "PanelTestKit.h"
#include "board/QelFeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// 2 x 1 boards of 20 x 10 mm, 3 mm apart, a 10 mm frame, with the layers frame objects need.
std::unique_ptr<TQelBoard> framePanel() {
  // mmBox takes the frame widths as west, south, east, north. The panel is 10 + 20 + 3 + 20 + 10 =
  // 63 mm wide and 10 + 10 + 10 = 30 mm high, with boards at X 10 to 30 and 33 to 53, Y 10 to 20.
  // The coordinates in the tests below rest on these numbers.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  // Layer 256 is not in this list because makePanel already provides it: the slot test
  // dereferences it before anything is placed.
  for (int32_t id : {766, 769, 1024, 4160}) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  return doc;
}

// Null means that either the layer or the set is missing. Callers that dereference the result at
// once rely on an earlier placement having made both.
const TQelSetItem* setOf(const TQelStepContainer& panel, int32_t id, const QString& name) {
  const TQelLayerItem* L = panel.FLayers.GetFirstItemWithLayerID(id);
  return L ? L->FSets.GetItemByName(name) : nullptr;
}

}  // namespace

TEST(QelPanelFrameObjects, ToolingHolesMayReachOverTheEdgeFiducialsMayNot) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  // A 3 mm object 1 mm from the corner reaches 0.5 mm over both edges.
  EXPECT_TRUE(panel.ValidPlacementOfFrameObjects(mm(1), mm(1), mm(3), mm(3), true, true, true,
                                                 true, FPRPPanelXCornerYCorner, true));
  // The same object is refused once the last argument, the edge allowance, is off. The four flags
  // after the sizes choose the corners in the order SW, SE, NE, NW, so one corner is enough for a
  // refusal.
  EXPECT_FALSE(panel.ValidPlacementOfFrameObjects(mm(1), mm(1), mm(3), mm(3), true, false, false,
                                                  false, FPRPPanelXCornerYCorner, false));
  // On a board: refused either way.
  EXPECT_FALSE(panel.ValidPlacementOfFrameObjects(mm(15), mm(15), mm(1), mm(1), true, false,
                                                  false, false, FPRPPanelXCornerYCorner, true));
  ASSERT_TRUE(panel.PlaceFrameDrills(mm(1), mm(1), mm(3), true, true, true, true, false,
                                     FPRPPanelXCornerYCorner));
  // Repeating the identical request still returns true, so the result does not tell whether a hole
  // was added; only the feature counts below do.
  ASSERT_TRUE(panel.PlaceFrameDrills(mm(1), mm(1), mm(3), true, true, true, true, false,
                                     FPRPPanelXCornerYCorner));
  const TQelSetItem* tool = setOf(panel, 766, QStringLiteral("TOOL"));
  // ASSERT leaves the test here on a null set, before the lines below dereference it.
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->FeatureCount(), 4);  // a hole already at a corner is not placed twice
  EXPECT_EQ(tool->FFeatures.First()->Name(), QStringLiteral("SW"));
  // Eight features are two for each of the four corners: the check that keeps a hole from being
  // doubled on layer 766 does not hold back the openings on 1024.
  EXPECT_EQ(setOf(panel, 1024, QStringLiteral("TOOL"))->FeatureCount(), 8);  // openings twice
  // Position and size are those of the drill accepted above, but a fiducial gets no edge
  // allowance: 1 mm minus the 1.5 mm radius ends 0.5 mm outside the panel.
  EXPECT_FALSE(panel.PlaceFrameFiducials(mm(1), mm(1), mm(3), mm(3), mm(4), ShRound, ShRound, true,
                                         false, false, false, true, false, false,
                                         FPRPPanelXCornerYCorner));
}

TEST(QelPanelFrameObjects, SlotsByTheirLongerSide) {
  // clang-format off
  const struct { double w, h; TQelPoint start, end; } cases[] = {
      {3, 1.5, mmPoint(5 - 0.75, 5), mmPoint(5 + 0.75, 5)},
      {1.5, 3, mmPoint(5, 5 - 0.75), mmPoint(5, 5 + 0.75)},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Each case gets its own panel, so First() is the slot just placed and the tool numbering
    // starts afresh.
    auto doc = framePanel();
    TQelStepContainer& panel = panelOf(*doc);
    ASSERT_TRUE(panel.PlaceFrameSlots(mm(5), mm(5), mm(c.w), mm(c.h), true, false, false, false,
                                      false, FPRPPanelXCornerYCorner));
    // A feature of another class makes the cast give null, which the next assertion catches.
    const auto* slot = dynamic_cast<const TQelFeSlotItem*>(
        setOf(panel, 256, QStringLiteral("TOOL"))->FFeatures.First());
    ASSERT_TRUE(slot);
    // A slot is stored as the centre line of its cutter. The shorter side is the cutter width and
    // the line covers the rest: (3 - 1.5) / 2 = 0.75 mm to each side of the centre at 5 mm.
    EXPECT_EQ(slot->Location(), c.start);
    EXPECT_EQ(slot->GetEndLocation(), c.end);
    EXPECT_EQ(slot->RouteWidth(), mm(1.5));
    // With no drill tools on the layer yet, the first one made gets tag 71.
    EXPECT_EQ(slot->Shape()->Tag(), 71);
  }
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& rout = *panel.FLayers.GetFirstItemWithLayerID(256);
  // Fill tags 71 to 79 with tools of 7.1 to 7.9 mm. None has the slot's 1.5 mm width, so the
  // placement below needs a tool of its own and has to number it past 79.
  for (int32_t t = 71; t <= 79; ++t) {
    auto tool = std::make_unique<TQelShDrillTool>(mm(0.1) * t, false);
    tool->SetTag(t);
    rout.FShapes.Add(std::move(tool));
  }
  ASSERT_TRUE(panel.PlaceFrameSlots(mm(5), mm(5), mm(3), mm(1.5), true, false, false, false, false,
                                    FPRPPanelXCornerYCorner));
  EXPECT_EQ(setOf(panel, 256, QStringLiteral("TOOL"))->FFeatures.First()->Shape()->Tag(), 80);
  // Equal sides leave no longer side to give the slot a direction. This is treated as a caller's
  // error and throws, unlike a bad position, which returns false.
  EXPECT_THROW(panel.PlaceFrameSlots(mm(5), mm(5), mm(2), mm(2), true, false, false, false, false,
                                     FPRPPanelXCornerYCorner),
               EAssertionFailed);
}

TEST(QelPanelFrameObjects, RectangleFiducialIsACrossAndPickAndPlaceGetsItsMarker) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.PlaceFrameFiducials(mm(5), mm(5), mm(1), mm(2), mm(3), ShRect, ShRound, true,
                                        false, false, false, true, false, false,
                                        FPRPPanelXCornerYCorner));
  const TQelSetItem* fid = setOf(panel, 1280, QStringLiteral("FID"));
  ASSERT_TRUE(fid);
  // ShRect yields two crossing bars, hence two features for the single corner requested.
  ASSERT_EQ(fid->FeatureCount(), 2);
  const auto* a = dynamic_cast<const TQelShRect*>(fid->FFeatures.GetItem(0)->Shape());
  const auto* b = dynamic_cast<const TQelShRect*>(fid->FFeatures.GetItem(1)->Shape());
  ASSERT_TRUE(a && b);
  // Each bar is as long as the 1 mm copper size and a quarter of it wide; the second is the first
  // turned by 90 degrees.
  EXPECT_EQ(std::pair(a->Width(), a->Height()), std::pair(mm(1), mm(0.25)));
  EXPECT_EQ(std::pair(b->Width(), b->Height()), std::pair(mm(0.25), mm(1)));
  const TQelSetItem* pnp = setOf(panel, 4160, QStringLiteral("FID"));
  ASSERT_TRUE(pnp);
  ASSERT_EQ(pnp->FeatureCount(), 1);
  // The marker name joins the set name, the corner and a description, whereas the copper features
  // carry just the corner.
  EXPECT_EQ(pnp->FFeatures.First()->Name(), QStringLiteral("FIDSW::Fiducial at SW corner"));
  // The marker takes its width from the fourth argument, 2 mm, not from the 1 mm copper size.
  EXPECT_EQ(static_cast<const TQelShPrimitive*>(pnp->FFeatures.First()->Shape())->Width(), mm(2));
}

// Measured from the boards, one request gives an object at each chosen corner of every placed
// copy, its mask opening with it; when any copy's object would land on a board, nothing is placed.
TEST(QelPanelFrameObjects, BoardReferencePointsMarkEveryCopy) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.FInstances.Count(), 2);
  // 1 mm beside each board's middle, 2 mm below and above it.
  ASSERT_TRUE(panel.PlaceFrameFiducials(mm(1), mm(2), mm(1), mm(1.5), mm(2), ShRound, ShRound, true,
                                        false, true, false, true, false, false,
                                        FPRPBoardsXCenterYCorner));
  // The expected places are worked out from the instance boxes. The first board, X 10 to 30 and Y
  // 10 to 20, gives SW at (19, 8) and NE at (21, 22); the second gives (42, 8) and (44, 22).
  std::vector<std::pair<QString, TQelPoint>> expected;
  for (qsizetype i = 0; i < 2; ++i) {
    const TQelBox b = panel.FInstances.GetItem(i)->BoundBox();
    // Coordinates are 32-bit with a million units to the millimetre, so each side is halved before
    // adding to keep the sum from overflowing.
    const int32_t cx = b.W / 2 + b.E / 2;
    expected.push_back({QStringLiteral("SW"), TQelPoint(cx - mm(1), b.S - mm(2))});
    expected.push_back({QStringLiteral("NE"), TQelPoint(cx + mm(1), b.N + mm(2))});
  }
  // The order in which the copies are served is not part of what is tested, so both lists are
  // sorted first. Taking the vector by value leaves the caller's list as it was.
  const auto sorted = [](std::vector<std::pair<QString, TQelPoint>> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      // Both copies use the same corner names, so the name alone does not fix the order; X and
      // then Y break the tie.
      return std::tie(a.first, a.second.X, a.second.Y) < std::tie(b.first, b.second.X, b.second.Y);
    });
    return v;
  };
  // The copper on 1280 and its mask opening on 768 must agree in both names and positions.
  for (int32_t id : {1280, 768}) {
    SCOPED_TRACE(id);
    const TQelSetItem* fid = setOf(panel, id, QStringLiteral("FID"));
    ASSERT_TRUE(fid);
    std::vector<std::pair<QString, TQelPoint>> got;
    for (qsizetype f = 0; f < fid->FeatureCount(); ++f)
      got.push_back({fid->FFeatures.GetItem(f)->Name(), fid->FFeatures.GetItem(f)->Location()});
    EXPECT_EQ(sorted(got), sorted(expected));
  }

  // 5 mm west of each board: in the frame for the first, on the first board for the second.
  auto other = framePanel();
  TQelStepContainer& refused = panelOf(*other);
  // The first board starts at X 10, so its object sits at 5, in the frame. The second starts at X
  // 33, which puts its object at 28, inside the first board's 10 to 30.
  EXPECT_FALSE(refused.ValidPlacementOfFrameObjects(mm(5), 0, mm(1), mm(1), true, false, false,
                                                    false, FPRPBoardsXCornerYCenter, false));
  EXPECT_FALSE(refused.PlaceFrameFiducials(mm(5), 0, mm(1), mm(1), mm(2), ShRound, ShRound, true,
                                           false, false, false, true, false, false,
                                           FPRPBoardsXCornerYCenter));
  // The first copy's place was free, so finding nothing here shows that the request is checked for
  // all copies before any is placed. A missing set and an empty one both count as nothing.
  for (int32_t id : {1280, 768}) {
    const TQelSetItem* fid = setOf(refused, id, QStringLiteral("FID"));
    EXPECT_TRUE(!fid || fid->FeatureCount() == 0) << id;
  }
}

TEST(QelPanelFrameObjects, FrameObjectsFollowTheGrowingBox) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  // A fill opening that lies on a board once carried along goes.
  panel.AddCopperFill(true, false, false, mm(0.3));
  panel.PlaceFillOpening(mmPoint(20, 15), mmPoint(2, 2), ShRound, 1280, QStringLiteral("TOOL SW"),
                         0);
  // Make sure the opening exists now; otherwise its absence at the end would prove nothing.
  ASSERT_TRUE(panel.GetCopperFillPolygon(1280)->Polygon().CutOuts().GetItemByName(
      QStringLiteral("TOOL SW")));
  ASSERT_TRUE(panel.PlaceFrameFiducials(mm(3), mm(3), mm(1), mm(2), mm(3), ShRound, ShRound, true,
                                        true, true, false, true, false, false,
                                        FPRPPanelXCornerYCorner));
  // A point of QelMaxInt stands for no mark of that kind: here the panel marks are wanted and the
  // board marks are not.
  panel.PlaceBadMarks(mmPoint(2, 2), TQelPoint(QelMaxInt, QelMaxInt), mm(1), ShRound, 0, 0, true,
                      false, false);
  ASSERT_TRUE(setOf(panel, 1280, QStringLiteral("BAD")));
  const TQelBox old = panel.BoundBox();
  // The set is looked up anew on each call, so the same lambda reads positions both before and
  // after the box changes. A name that is not found gives (-1, -1).
  const auto where = [&](const QString& name) {
    const TQelSetItem* fid = setOf(panel, 1280, QStringLiteral("FID"));
    for (qsizetype f = 0; f < fid->FeatureCount(); ++f)
      if (fid->FFeatures.GetItem(f)->Name() == name) return fid->FFeatures.GetItem(f)->Location();
    return TQelPoint(-1, -1);
  };
  const TQelPoint sw = where(QStringLiteral("SW")), se = where(QStringLiteral("SE")),
                  ne = where(QStringLiteral("NE"));
  // Texts keep their place to the nearer edge: one south-west of the middle, one north-east.
  TQelLayerItem& legend = *panel.FLayers.GetFirstItemWithLayerID(769);
  // The layer's shape list owns the dot, and both text pads below share it through the returned
  // pointer.
  TQelShape* dot = legend.FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  dot->CalculateBoundingBox();
  // The old box is 63 x 30 mm with its middle at (31.5, 15), so (5, 3) belongs to the south-west
  // and (58, 27) to the north-east.
  for (TQelPoint at : {mmPoint(5, 3), TQelPoint(old.E - mm(5), old.N - mm(3))}) {
    auto text = std::make_unique<TQelFePadItem>(at, dot);
    text->SetName(QStringLiteral("Text"));
    legend.GetOrCreateSet(QStringLiteral("TEXT"))->AddFeature(std::move(text));
  }
  TQelBox grown = old;
  // Only the east and north sides move, which lets each corner show its own shift: none for SW, X
  // alone for SE, both for NE.
  grown.E += mm(10);
  grown.N += mm(5);
  panel.SetBoundBox(grown);  // the box setter carries the frame objects along
  EXPECT_EQ(where(QStringLiteral("SW")), sw);
  EXPECT_EQ(where(QStringLiteral("SE")), TQelPoint(se.X + mm(10), se.Y));
  EXPECT_EQ(where(QStringLiteral("NE")), TQelPoint(ne.X + mm(10), ne.Y + mm(5)));
  // Bad marks are removed when the box changes, not moved with it, so they have to be placed again
  // afterwards.
  EXPECT_FALSE(setOf(panel, 1280, QStringLiteral("BAD")));
  const TQelSetItem& texts = *setOf(panel, 769, QStringLiteral("TEXT"));
  ASSERT_EQ(texts.FeatureCount(), 2);
  EXPECT_EQ(texts.FFeatures.GetItem(0)->Location(), mmPoint(5, 3));
  // The text keeps its 5 mm and 3 mm to the new edges: old.E - 5 + 10 is old.E + 5, and old.N - 3
  // + 5 is old.N + 2.
  EXPECT_EQ(texts.FFeatures.GetItem(1)->Location(), TQelPoint(old.E + mm(5), old.N + mm(2)));
  // Fetch the polygon again after the resize instead of keeping a pointer from before it. The fill
  // itself must still be there, without the opening.
  const TQelFePolygonItem* after = panel.GetCopperFillPolygon(1280);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->Polygon().CutOuts().GetItemByName(QStringLiteral("TOOL SW")));
}

TEST(QelPanelFrameObjects, BadMarksTextsAndCornerOffsets) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  const TQelPoint none(QelMaxInt, QelMaxInt);
  // Asking for neither kind of mark is a success that places nothing.
  EXPECT_TRUE(panel.PlaceBadMarks(none, none, mm(1), ShRound, 0, 0, true, true, false));
  EXPECT_FALSE(setOf(panel, 1280, QStringLiteral("BAD")) &&
               setOf(panel, 1280, QStringLiteral("BAD"))->FeatureCount() > 0);
  // A board mark inside its board is placed but reported.
  EXPECT_FALSE(panel.PlaceBadMarks(none, mmPoint(2, -2), mm(1), ShRound, 0, 0, true, false, false));
  // One mark for each of the two copies. Here false is a warning and the marks stay, unlike the
  // fiducials, where false means nothing was placed.
  EXPECT_EQ(setOf(panel, 1280, QStringLiteral("BAD"))->FeatureCount(), 2);

  // The two text calls differ by one unit around a limit: 1748299 is refused even in the free
  // frame, while 1748300 is accepted although it lies on a board.
  EXPECT_FALSE(panel.PlaceText(TQelLayerID(769), mmPoint(2, 2), QStringLiteral("AB"), 1748299, 0,
                               false, false));
  // On the legend a text may overlap the boards.
  EXPECT_TRUE(panel.PlaceText(TQelLayerID(769), mmPoint(12, 12), QStringLiteral("AB"), 1748300, 0,
                              false, false));

  const TQelBox b = panel.BoundBox();
  // The middle is equally far from all four corners, so this fixes the tie: SW wins.
  const TQelPoint centre((b.W + b.E) / 2, (b.S + b.N) / 2);
  const QString text = panel.CornerOffsetText(centre);
  EXPECT_TRUE(text.startsWith(QStringLiteral("SW X"))) << text.toStdString();
  // Offsets are written in millimetres with one decimal.
  EXPECT_EQ(panel.CornerOffsetText(mmPoint(5, 12.5)), QStringLiteral("SW X5.0 Y12.5"));
  // One unit beyond the east edge is already outside the panel and gives an empty text.
  EXPECT_EQ(panel.CornerOffsetText(TQelPoint(b.E + 1, 0)), QString());
}

TEST(QelPanelFrameObjects, BarCodeSaysWhatBecameOfIt) {
  using P = TQelStepContainer::BarCodePlacement;
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  const TQelPoint free = mmPoint(1, 1);
  EXPECT_EQ(panel.PlaceBarCode(TQelLayerID(769), free, QStringLiteral("12"), false, false).Outcome,
            P::Placed);
  // Unlike a text, a bar code may not overlap a board, even on the legend layer.
  EXPECT_EQ(panel.PlaceBarCode(TQelLayerID(769), mmPoint(15, 15), QStringLiteral("12"), false, false)
                .Outcome,
            P::Refused);
  // framePanel adds no layer 1025. Position and content are the ones accepted above, so the
  // missing layer alone decides.
  EXPECT_EQ(panel.PlaceBarCode(TQelLayerID(1025), free, QStringLiteral("12"), false, false).Outcome,
            P::NoLayer);
  // The accented letter is the only change from the accepted call, and this outcome comes with a
  // message for the user.
  const auto bad = panel.PlaceBarCode(TQelLayerID(769), free, QStringLiteral("\u00e9"), false, false);
  EXPECT_EQ(bad.Outcome, P::NotPrintable);
  EXPECT_FALSE(bad.Message.isEmpty());
}

TEST(QelPanelFrameObjects, ULMarkerInTheFirstFreeStrip) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.PlaceULMarkPosition());
  const TQelLayerItem& rout = *panel.FLayers.GetFirstItemWithLayerID(256);
  const TQelSetItem* set = rout.FSets.GetItemByName(QString());
  ASSERT_TRUE(set);
  // The set may already hold the panel's own rout, so the marker is taken from the end, where it
  // was just added.
  const TQelFeature& marker = *set->FFeatures.Last();
  const TQelBox b = panel.BoundBox();
  // The strip is centred along the south edge and starts 0.5 mm inside it. With the middle at 31.5
  // mm, X comes to 24.68215 mm.
  EXPECT_EQ(marker.Location(), TQelPoint((b.W + b.E) / 2 - 6817850, b.S + 500000));
  EXPECT_EQ(marker.Shape()->Tag(), 50);  // a horizontal strip with the top legend
  EXPECT_EQ(marker.Shape()->Name(), QStringLiteral("50"));
  // Without a legend layer there is nothing to mark.
  auto bare = makePanel(makeBoard(QStringLiteral("B"), 20, 10), 1, 1, mmBox(10, 10, 10, 10),
                        mmPoint(3, 3));
  // The panel straight from makePanel has a rout layer but neither 769 nor 1025.
  EXPECT_FALSE(panelOf(*bare).PlaceULMarkPosition());

  // A frame too narrow for a strip passes to the next: south, north, west, east. The tag tells a
  // lying strip from an upright one, and the top legend from the bottom one.
  // clang-format off
  const struct { const char* name; TQelBox frame; int32_t legend; bool placed; int strip; int tag; } cases[] = {
      {"SouthFreeBottomLegend", mmBox(10, 10, 10, 10),      1025, true,  1, 52},
      {"SouthTooNarrow",        mmBox(10, 0.5, 10, 10),     769,  true,  2, 50},
      {"OnlyTheWestFree",       mmBox(10, 0.5, 10, 0.5),    769,  true,  3, 51},
      {"OnlyTheEastFree",       mmBox(0.5, 0.5, 10, 0.5),   1025, true,  4, 53},
      {"NoneFree",              mmBox(0.5, 0.5, 0.5, 0.5),  769,  false, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A board taller than a strip is long, so that the upright strips fit beside it.
    auto d = makePanel(makeBoard(QStringLiteral("U"), 20, 30), 1, 1, c.frame, TQelPoint());
    TQelStepContainer& p = panelOf(*d);
    // The legend layer sets the tag's base: 769 gives 50 and 1025 gives 52. An upright strip adds
    // one, which makes 51 and 53.
    p.FLayers.Add(std::make_unique<TQelLayerItem>(c.legend));
    const TQelLayerItem& contour = *p.FLayers.GetFirstItemWithLayerID(256);
    const qsizetype before = contour.FeatureCount();  // the panel's own rout is there already
    ASSERT_EQ(p.PlaceULMarkPosition(), c.placed);
    // Comparing with the count taken beforehand shows that a refusal adds nothing and a success
    // adds exactly one feature.
    ASSERT_EQ(contour.FeatureCount(), before + (c.placed ? 1 : 0));
    // NoneFree has strip 0, which would index before the start of the expected array below.
    if (!c.placed) continue;
    const TQelSetItem* strips = contour.FSets.GetItemByName(QString());
    ASSERT_TRUE(strips);
    const TQelBox pb = p.BoundBox();
    const int32_t cx = pb.W / 2 + pb.E / 2, cy = pb.S / 2 + pb.N / 2;
    // The entries follow the search order south, north, west, east, and the case's strip number
    // counts from 1.
    const TQelPoint expected[] = {{cx - 6817850, pb.S + 500000},
                                  {cx - 6817850, pb.N - 1500000},
                                  {pb.W + 500000, cy - 6817850},
                                  {pb.E - 1500000, cy - 6817850}};
    const TQelFeature& pad = *strips->FFeatures.Last();
    EXPECT_EQ(pad.Location(), expected[c.strip - 1]);
    EXPECT_EQ(pad.Shape()->Tag(), c.tag);
    EXPECT_EQ(pad.Shape()->Name(), QString::number(c.tag));
  }
}

TEST(QelPanelFrameObjects, SlotPreparationLeavesOneUnplatedLayer) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.PrepareSlotsForManufacture();
  // The second run must find the layer made by the first and not add another.
  panel.PrepareSlotsForManufacture();
  int unplated = 0;
  for (qsizetype l = 0; l < panel.FLayers.Count(); ++l)
    unplated += panel.FLayers.GetItem(l)->LayerID() == 765;
  EXPECT_EQ(unplated, 1);
}

namespace {

// Every copy of a board goes by the board's name, and the board with them; other boards stay.
TEST(QelPanelFrameObjects, DeletingEveryCopyOfABoardByName) {
  auto doc = framePanel();
  TQelStepContainer& panel = panelOf(*doc);
  const qsizetype b = panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4));
  // This pointer is for adding the instances; do not use it after the deletion below, which takes
  // the board out of FEmbeddeds.
  TQelStepItem* boardB = panel.FEmbeddeds.GetItem(b);
  panel.AddInstance(boardB, mmPoint(12, 1), 0, false);
  panel.AddInstance(boardB, mmPoint(40, 1), 0, false);
  ASSERT_EQ(panel.FInstances.Count(), 4);

  // Zero comes back both for an unknown name and for a successful deletion, so it is not a count
  // of what was removed. The instance counts have to show the effect.
  EXPECT_EQ(panel.DeleteAllInstancesByStepName(QStringLiteral("C")), 0);  // no such board
  EXPECT_EQ(panel.FInstances.Count(), 4);
  EXPECT_EQ(panel.DeleteAllInstancesByStepName(QStringLiteral("B")), 0);
  ASSERT_EQ(panel.FInstances.Count(), 2);
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    EXPECT_EQ(panel.FInstances.GetItem(i)->Step()->Name(), QStringLiteral("A"));
  // The board definition goes as well as its copies, leaving A as the one embedded board.
  ASSERT_EQ(panel.FEmbeddeds.Count(), 1);
  EXPECT_EQ(panel.FEmbeddeds.First()->Name(), QStringLiteral("A"));
}

}  // namespace
