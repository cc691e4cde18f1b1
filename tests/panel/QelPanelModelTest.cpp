// The panel model: the one instance transform, boards moved to the origin, arrays and frames,
// mirroring, purging, names and the stream.

#include "PanelTestKit.h"
#include "board/QelFeText.h"
#include "board/QelFeTab.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(QelPanelTransform, GlobalAfterLocalIsTheIdentity) {
  auto step = makeBoard(QStringLiteral("A"), 100, 60);
  const TQelPoint points[] = {mmPoint(0, 0), mmPoint(100, 60), mmPoint(37.123456, 12.000001),
                              mmPoint(-3, 250)};
  // clang-format off
  const struct { float rotation; int32_t tolerance; } cases[] = {
      {0, 0}, {90, 0}, {180, 0}, {270, 0},
      {33.3f, 1},  // rounded once each way: at most a nanometre
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    TQelInstanceItem inst(step.get(), mmPoint(41.5, -7.25), c.rotation, false);
    for (TQelPoint p : points) {
      const TQelPoint back = inst.GlobalToLocalPoint(inst.LocalToGlobalPoint(p));
      EXPECT_LE(std::abs(back.X - p.X), c.tolerance);
      EXPECT_LE(std::abs(back.Y - p.Y), c.tolerance);
    }
    // Boxes and the instance's own box follow the same transform.
    const TQelBox b = inst.LocalToGlobalBox(step->BoundBox());
    EXPECT_EQ(b, inst.BoundBox());
    EXPECT_TRUE(b.PointInside(inst.LocalToGlobalPoint(mmPoint(100, 60))));
    // Turning the step about its centre and moving it by L - RotationOffset lands the same.
    const TQelPoint centre = step->BoundBox().GetCenter();
    TQelPoint viaCentre = qelTurnPoint(TQelPoint(mm(100) - centre.X, mm(0) - centre.Y), c.rotation);
    viaCentre.AddPoint(centre);
    viaCentre.AddPoint(inst.Location());
    viaCentre.SubstractPoint(inst.RotationOffset());
    const TQelPoint direct = inst.LocalToGlobalPoint(mmPoint(100, 0));
    EXPECT_LE(std::abs(viaCentre.X - direct.X), 2);
    EXPECT_LE(std::abs(viaCentre.Y - direct.Y), 2);
  }
}

TEST(QelPanelTransform, QuarterTurnPivotsOnTheStepOrigin) {
  auto step = makeBoard(QStringLiteral("A"), 10, 5);
  TQelInstanceItem inst(step.get(), TQelPoint(), 90, false);
  EXPECT_EQ(inst.BoundBox(), mmBox(-5, 0, 0, 10));
  EXPECT_EQ(inst.LocalToGlobalPoint(mmPoint(10, 0)), mmPoint(0, 10));
  // Route and keep-out boxes are placed by the same transform: the rout lies 2.4 mm around.
  EXPECT_EQ(inst.RouteBox(), mmBox(-7.4, -2.4, 2.4, 12.4));
  EXPECT_EQ(inst.KeepOutBox(), inst.RouteBox());
  // The copy constructor leaves the tabs to the panel's Clone.
  TQelShTab shape(mm(2), 0, 0, 0, 0, 0);
  inst.FTabs.Add(std::make_unique<TQelFeTabItem>(mmPoint(1, 0), &shape, mm(2.4), 0.0f, false, true,
                                                 false, TlCenter, 0, 0, false));
  const TQelInstanceItem copy(inst);
  EXPECT_EQ(copy.TabCount(), 0);
  EXPECT_EQ(copy.BoundBox(), inst.BoundBox());
}

TEST(QelPanelTransform, AnOffsetBoardLandsWhereOneAtTheOriginLands) {
  const TQelBox frame = mmBox(5, 5, 5, 5);
  auto atOrigin = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 2, frame, mmPoint(2, 2));
  auto offset =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5, 2.4, 50, -30), 3, 2, frame, mmPoint(2, 2));
  TQelStepContainer& a = panelOf(*atOrigin);
  TQelStepContainer& b = panelOf(*offset);
  EXPECT_EQ(b.BoundBox(), a.BoundBox());
  EXPECT_EQ(b.BoundBox().SW(), TQelPoint());
  ASSERT_EQ(b.FInstances.Count(), 6);
  for (qsizetype i = 0; i < 6; ++i) {
    EXPECT_EQ(b.FInstances.GetItem(i)->BoundBox(), a.FInstances.GetItem(i)->BoundBox());
    EXPECT_EQ(b.FInstances.GetItem(i)->RouteBox(), a.FInstances.GetItem(i)->RouteBox());
  }
  // The board moved with all it holds: its pad and its contours.
  const TQelStepItem& moved = *b.FEmbeddeds.First();
  EXPECT_EQ(moved.BoundBox(), mmBox(0, 0, 10, 5));
  EXPECT_EQ(moved.FProfile.BoundBox(), mmBox(0, 0, 10, 5));
  EXPECT_EQ(moved.FLayers.GetFirstItemWithLayerID(1280)->LastFeature()->Location(),
            mmPoint(5, 2.5));
}

TEST(QelPanelFrame, ArraysComeColumnByColumn) {
  // clang-format off
  const struct { const char* name; bool rotate90; std::vector<TQelPoint> locations; } cases[] = {
      {"Upright", false, {mmPoint(5, 5), mmPoint(5, 12), mmPoint(17, 5), mmPoint(17, 12),
                          mmPoint(29, 5), mmPoint(29, 12)}},
      // A quarter turn about the origin reaches west: the location is the footprint's east edge.
      {"Turned", true, {mmPoint(10, 5), mmPoint(10, 17), mmPoint(17, 5), mmPoint(17, 17),
                        mmPoint(24, 5), mmPoint(24, 17)}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc =
        makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelStepContainer& panel = panelOf(*doc);
    panel.SetInstanceArray(3, 2, mmBox(5, 5, 5, 5), mmPoint(2, 2), c.rotate90);
    ASSERT_EQ(panel.FInstances.Count(), 6);
    for (qsizetype i = 0; i < 6; ++i)
      EXPECT_EQ(panel.FInstances.GetItem(i)->Location(), c.locations[static_cast<size_t>(i)]);
    EXPECT_EQ(panel.GetFrame(), mmBox(5, 5, 5, 5));
    EXPECT_EQ(panel.BoundBox(), c.rotate90 ? mmBox(0, 0, 29, 32) : mmBox(0, 0, 44, 22));
  }
}

TEST(QelPanelFrame, MarginsReadBackAsSetAndRedrawTheOutline) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 2, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  TQelStepContainer& panel = panelOf(*doc);
  panel.FCorners.SetStyle(PCSRounded);
  const TQelBox margins = mmBox(12, 7, 30, 9);
  panel.SetFrame(margins);
  EXPECT_EQ(panel.GetFrame(), margins);
  EXPECT_EQ(panel.FInstances.BoundBox().SW(), mmPoint(12, 7));
  EXPECT_EQ(doc->BoundBox(), panel.BoundBox());
  // Margins 12, 7, 30, 9: 7 is dropped, 9 mm / 4. The outline already has the new corners.
  EXPECT_EQ(panel.FCorners.Size, mm(2.25));
  TQelListPolyStep expected;
  expected.AddBoundBox(panel.BoundBox(), panel.FCorners);
  ASSERT_EQ(panel.FProfile.Count(), expected.Count());
  for (qsizetype i = 0; i < expected.Count(); ++i)
    EXPECT_EQ(panel.FProfile.GetItem(i)->EndLocation, expected.GetItem(i)->EndLocation);
  const TQelFeature* outer = panel.FLayers.GetFirstItemWithLayerID(256)->LastFeature();
  EXPECT_EQ(outer->Name(), QStringLiteral("Outer"));
  EXPECT_EQ(outer->BoundBox, panel.BoundBox());

  // Without boards there is nothing to measure margins from: nothing changes.
  panel.FInstances.Clear();
  const TQelBox before = panel.BoundBox();
  EXPECT_NO_THROW(panel.SetFrame(mmBox(1, 1, 1, 1)));
  EXPECT_EQ(panel.BoundBox(), before);
  EXPECT_EQ(panel.GetFrame(), TQelBox(0, 0, 0, 0));
}

TEST(QelPanelFrame, RulesForCornersAndFrameObjects) {
  // clang-format off
  const struct { TQelBox frame; double size; } corners[] = {
      {mmBox(10, 5, 10, 5), 1.25}, {mmBox(10, 0, 10, 0), 2.5}, {mmBox(0, 0, 0, 0), 5},
      {mmBox(30, 30, 30, 30), 5},  {mmBox(8, 8, 8, 8), 2},
  };
  // clang-format on
  for (const auto& c : corners)
    EXPECT_EQ(TQelStepContainer::GetRoundedCornersSize(c.frame), mm(c.size))
        << c.frame.AsText().toStdString();

  const TQelBox box = mmBox(0, 0, 100, 50);
  const TQelPoint d = mmPoint(5, 3);
  // clang-format off
  const struct { TQelFramePlacementRefPoint ref; int corner; TQelPoint at; } objects[] = {
      {FPRPPanelXCornerYCorner, 0, mmPoint(5, 3)},    {FPRPPanelXCornerYCorner, 2, mmPoint(95, 47)},
      {FPRPPanelXCornerYCenter, 1, mmPoint(95, 22)},  {FPRPPanelXCenterYCorner, 3, mmPoint(45, 47)},
      {FPRPPanelXCenterYCenter, 2, mmPoint(55, 28)},  {FPRPBoardsXCornerYCorner, 0, mmPoint(-5, -3)},
      {FPRPBoardsXCornerYCenter, 2, mmPoint(105, 28)}, {FPRPBoardsXCenterYCorner, 3, mmPoint(45, 53)},
  };
  // clang-format on
  for (const auto& o : objects)
    EXPECT_EQ(TQelStepContainer::FrameObjectLocation(box, o.ref, d, o.corner), o.at)
        << int(o.ref) << " corner " << o.corner;
}

TEST(QelPanelModel, MirroringSwitchesToFlippedStepsAndPurges) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();
  inst.SetRotation(90);
  const TQelBox placed = inst.BoundBox();
  panel.FlipInstance(&inst, true, true);
  EXPECT_FLOAT_EQ(inst.Rotation(), 270);
  EXPECT_EQ(inst.BoundBox(), placed);  // mirrored where it stands
  EXPECT_EQ(inst.Step()->Name(), QStringLiteral("AFlipped"));
  ASSERT_EQ(panel.FEmbeddeds.Count(), 1);  // the board's own step is purged
  panel.FlipInstance(&inst, true, true);
  EXPECT_FLOAT_EQ(inst.Rotation(), 90);
  EXPECT_EQ(inst.Step()->Name(), QStringLiteral("A"));
  ASSERT_EQ(panel.FEmbeddeds.Count(), 1);
  // Mirrored twice the board is the board again, at the origin.
  EXPECT_EQ(inst.Step()->BoundBox(), mmBox(0, 0, 10, 5));
  EXPECT_EQ(inst.Step()->FLayers.GetFirstItemWithLayerID(1280)->LastFeature()->Location(),
            mmPoint(5, 2.5));
}

TEST(QelPanelModel, MirroringThePanelMirrorsEveryBoardAboutItsCentre) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(4, 5, 9, 5), mmPoint(3, 0));
  TQelStepContainer& panel = panelOf(*doc);
  const TQelBox p = panel.BoundBox();
  std::vector<TQelBox> expected;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    TQelBox b = panel.FInstances.GetItem(i)->BoundBox();
    expected.push_back(TQelBox(p.E - (b.E - p.W), b.S, p.E - (b.W - p.W), b.N));
  }
  panel.Flip(true, true);
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    EXPECT_EQ(panel.FInstances.GetItem(i)->BoundBox(), expected[size_t(i)]) << i;
  EXPECT_EQ(panel.FInstances.First()->Step()->Name(), QStringLiteral("AFlipped"));
  EXPECT_EQ(panel.GetFrame(), mmBox(9, 5, 4, 5));
}

TEST(QelPanelModel, NamesAreaQuartersAndLayers) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  TQelStepContainer& panel = panelOf(*doc);
  EXPECT_EQ(panel.Name(), QStringLiteral("A-Panelized"));
  auto boardB = makeBoard(QStringLiteral("B"), 8, 4);
  TQelLayerItem& strayLayer = *boardB->FLayers.GetFirstItemWithLayerID(1280);
  strayLayer.AddFeature(
      std::make_unique<TQelFePadItem>(mmPoint(100, 100), strayLayer.FShapes.GetItem(0)));
  strayLayer.CalculateBoundingBox(true);
  boardB->CalculateBoundingBox(true);  // the outline keeps the board's box
  const qsizetype b = panel.AddStepItem(std::move(boardB));
  // Embedding drops what lies outside the board's box.
  EXPECT_EQ(panel.FEmbeddeds.GetItem(b)->FLayers.GetFirstItemWithLayerID(1280)->FeatureCount(), 1);
  panel.AddInstance(panel.FEmbeddeds.GetItem(b), mmPoint(40, 5), 0, false);
  panel.CalculateBoundingBox(true);
  EXPECT_EQ(panel.FInstances.StepNameCount(QStringLiteral("A")), 2);
  EXPECT_EQ(panel.FInstances.IndexOfStepName(QStringLiteral("A"), 1), 1);
  EXPECT_EQ(panel.FInstances.IndexOfStepName(QStringLiteral("A"), 2), -1);
  EXPECT_EQ(panel.FInstances.GetItemByStepName(QStringLiteral("B")), panel.FInstances.Last());
  EXPECT_EQ(panel.FInstances.GetItemByStepName(QStringLiteral("a")), nullptr);  // case counts
  panel.UpdateMultiPanelName();
  EXPECT_EQ(panel.Name(), QStringLiteral("A-B-Panelized"));
  EXPECT_TRUE(panel.FLayers.GetFirstItemWithLayerID(256)->Name().startsWith(
      QStringLiteral("A-B-Panelized")));
  panel.SetName(QStringLiteral("X"));
  panel.UpdateMultiPanelName();
  EXPECT_EQ(panel.Name(), QStringLiteral("X"));

  // A box over one board asks that board's rout box; the whole panel asks the largest board.
  const int64_t a = (int64_t(mm(14.8)) * mm(9.8));
  EXPECT_EQ(panel.GetLargestEmbeddedArea(TQelBox(0, 0, 0, 0)), a);
  EXPECT_EQ(panel.GetLargestEmbeddedArea(mmBox(41, 6, 42, 7)), int64_t(mm(12.8)) * mm(8.8));
  EXPECT_EQ(panel.GetLargestEmbeddedArea(mmBox(500, 500, 600, 600)), 0);

  const TQelBox p = panel.BoundBox();
  EXPECT_EQ(panel.GetCornerQuadrant(p.SW()), 0);
  EXPECT_EQ(panel.GetCornerQuadrant(TQelPoint(p.E, p.S)), 1);
  EXPECT_EQ(panel.GetCornerQuadrant(p.NE()), 2);
  EXPECT_EQ(panel.GetCornerQuadrant(TQelPoint(p.W, p.N)), 3);
  EXPECT_EQ(panel.GetCornerQuadrant(TQelPoint(p.E + 1, p.N)), -1);
  EXPECT_EQ(panel.GetCornerOffset(TQelPoint(p.E - 7, p.N - 3)), TQelPoint(7, 3));

  // One board's copper makes the layer non-empty, though the panel's own layer is empty.
  EXPECT_TRUE(panel.FLayers.GetFirstItemWithLayerID(1280)->HasNoFeatures());
  EXPECT_FALSE(panel.LayerIsEmpty(1280));
  EXPECT_TRUE(panel.LayerIsEmpty(1282));
  EXPECT_THROW(panel.AddInstance(nullptr, TQelPoint(), 0, false), EAssertionFailed);

  // A board placed twice counts twice; visibility goes down to the boards' layers of that ID.
  const TQelStepItem& a0 = *panel.FEmbeddeds.First();
  const TQelStepItem& b0 = *panel.FEmbeddeds.GetItem(b);
  EXPECT_EQ(panel.FeatureArea(1280), 2 * a0.FeatureArea(1280) + b0.FeatureArea(1280));
  TQelLayerItem& top = *panel.FLayers.GetFirstItemWithLayerID(1280);
  a0.FLayers.GetFirstItemWithLayerID(1281)->FLayerID.Visible = true;
  top.FLayerID.Visible = false;
  panel.CopyLayerVisibilityToEmbeddeds(top);
  EXPECT_FALSE(a0.FLayers.GetFirstItemWithLayerID(1280)->FLayerID.Visible);
  EXPECT_FALSE(b0.FLayers.GetFirstItemWithLayerID(1280)->FLayerID.Visible);
  EXPECT_TRUE(a0.FLayers.GetFirstItemWithLayerID(1281)->FLayerID.Visible);
}

// The product number goes into every board that carries its text, even when another board has
// none; the panel answers true only when every board took it, and its own layers are left alone.
TEST(QelPanelModel, ProductNumberTextGoesIntoEveryBoardThatCarriesIt) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4));  // B has no product-number text
  TQelStepItem& a = *panel.FEmbeddeds.First();
  a.AddBVNumberToLayer({0, 0}, 56, QString());  // A's text on its bottom legend
  const auto textOf = [](const TQelStepItem& step) {
    const TQelLayerItem* legend = step.FLayers.GetFirstItemWithLayerID(1025);
    const TQelSetItem* set = legend ? legend->FSets.GetItemByName(QStringLiteral("BV/UL")) : nullptr;
    for (qsizetype f = 0; set && f < set->FFeatures.Count(); ++f)
      if (auto* t = dynamic_cast<const TQelFeTextItem*>(set->FFeatures.GetItem(f))) return t->Text();
    return QString();
  };
  ASSERT_FALSE(textOf(a).isEmpty());
  // B is asked first and refuses: A is still asked and takes the number.
  panel.FEmbeddeds.Add(panel.FEmbeddeds.ExtractAt(0));
  EXPECT_FALSE(panel.ReplaceBVText(QStringLiteral("0123456.89ABC")));
  EXPECT_EQ(textOf(a), QStringLiteral("0123456A9ABC"));
  // A panel of boards that all carry it answers true.
  panel.FEmbeddeds.Delete(0);  // B
  EXPECT_TRUE(panel.ReplaceBVText(QStringLiteral("7654321.9ABC")));  // the length of the text now
  EXPECT_EQ(textOf(a), QStringLiteral("7654321A9ABC"));
}

TEST(QelPanelModel, PanelsRoundTripTheStreamAfterEachOperation) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 2, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  TQelStepContainer& panel = panelOf(*doc);
  const auto roundTrips = [&](const char* after) {
    SCOPED_TRACE(after);
    const QByteArray first = streamBytes(*doc);
    const QByteArray second = streamBytes(*readBack(first));
    EXPECT_EQ(first.toHex().toStdString(), second.toHex().toStdString());
  };
  roundTrips("embedding");
  panel.SetInstanceArray(2, 3, mmBox(7, 6, 5, 4), mmPoint(3, 1), true);
  roundTrips("array");
  panel.FlipInstance(panel.FInstances.GetItem(1), false, true);
  roundTrips("mirroring");
  panel.Flip(true, false);
  roundTrips("mirroring the panel");
  // A panel read back keeps its box as stored: no outline is drawn by the reader.
  const auto copy = readBack(streamBytes(*doc));
  EXPECT_EQ(copy->Step()->BoundBox(), panel.BoundBox());
}

// A panel of panels (the stencil's two stacked copies): each nested panel has the box, route box
// and keep-out box its nesting gave it, read back too, and calculating the boxes again, as opening
// a file does, moves none of them. Before, the reader left the route box empty and every
// calculation grew the boxes again by the nested panel's west edge.
TEST(QelPanelModel, NestedPanelsKeepTheirBoxesReadBackAndRecalculated) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 0));
  std::unique_ptr<TQelStepItem> single = doc->SetStep(nullptr);
  doc->SetStep(TQelStepContainer::MakeTopAndBottomStencilPanel(
      std::unique_ptr<TQelStepContainer>(static_cast<TQelStepContainer*>(single.release()))));
  TQelStepContainer& outer = panelOf(*doc);
  ASSERT_EQ(outer.FEmbeddeds.Count(), 2);
  const auto boxesOf = [](const TQelStepContainer& p) {
    std::vector<TQelBox> boxes;
    for (qsizetype e = 0; e < p.FEmbeddeds.Count(); ++e) {
      const TQelStepItem& nested = *p.FEmbeddeds.GetItem(e);
      boxes.insert(boxes.end(), {nested.BoundBox(), nested.RouteBox(), nested.KeepOutBox()});
    }
    return boxes;
  };
  const std::vector<TQelBox> live = boxesOf(outer);

  const std::unique_ptr<TQelBoard> back = readBack(streamBytes(*doc));
  EXPECT_EQ(boxesOf(panelOf(*back)), live);
  for (TQelBoard* d : {doc.get(), back.get()}) {
    SCOPED_TRACE(d == doc.get() ? "live" : "read back");
    d->CalculateBoundingBox(true);
    d->CalculateBoundingBox(true);
    EXPECT_EQ(boxesOf(panelOf(*d)), live);
  }
}

}  // namespace

namespace {

TEST(QelPanelModel, TurningKeepsTheCentreAndNestedPanelsReachTheirBoards) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 0));
  TQelStepContainer& inner = panelOf(*doc);
  TQelInstanceItem& first = *inner.FInstances.First();
  const TQelPoint centre = first.BoundBox().GetCenter();
  first.SetRotation(90);
  EXPECT_LE(std::abs(first.BoundBox().GetCenter().X - centre.X), 1);
  EXPECT_LE(std::abs(first.BoundBox().GetCenter().Y - centre.Y), 1);
  EXPECT_EQ(first.BoundBox().GetWidth(), mm(5));
  first.Rotate(-90, first.BoundBox().GetCenter());
  EXPECT_FLOAT_EQ(first.Rotation(), 0);
  EXPECT_EQ(first.BoundBox(), mmBox(5, 5, 15, 10));

  // The panel placed twice on an outer panel: a board of the inner panel is reached through the
  // outer instances that show the inner panel.
  std::unique_ptr<TQelStepItem> taken = doc->SetStep(nullptr);
  TQelStepContainer outer(nullptr);
  const TQelBox innerBox = taken->BoundBox();
  TQelStepItem* nested = outer.FEmbeddeds.Add(std::move(taken));
  nested->SetParent(&outer);
  outer.AddInstance(nested, mmPoint(0, 0), 0, false);
  outer.AddInstance(nested, TQelPoint(0, innerBox.GetHeight() + mm(3)), 0, false);
  outer.CalculateBoundingBox(true);
  TQelBox both = outer.FInstances.GetItem(0)->AbsoluteBoundBox();
  both.Union(outer.FInstances.GetItem(1)->AbsoluteBoundBox());
  EXPECT_EQ(first.AbsoluteRouteBox(), both);
  EXPECT_EQ(outer.BoundBox().GetHeight(), 2 * innerBox.GetHeight() + mm(3));

  // An edit drawn over the upper copy of the inner panel reaches the board's pad under it, through
  // both placements.
  TQelLayerItem& top = *inner.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(1280);
  const TQelFeature* pad = top.FSets.Last()->FFeatures.GetItem(0);
  ASSERT_EQ(pad->BoundBox.GetWidth(), mm(1));
  const TQelPoint padOnOuter =
      outer.FInstances.GetItem(1)->LocalToGlobalPoint(first.LocalToGlobalPoint(mmPoint(5, 2.5)));
  const TQelBox around = TQelBox::CreateCentered(mm(2), padOnOuter);
  ASSERT_FALSE(around.PointInside(first.LocalToGlobalPoint(mmPoint(5, 2.5))));
  outer.ChangeAreaSelectedObjects(around, 50, 1280, 0);
  top.CalculateBoundingBox(true);
  EXPECT_GT(pad->BoundBox.GetWidth(), mm(1));
}

// An edit drawn over a placed board reaches the board through the board's place and turn, and so
// every copy of it; a layer the edit makes in a board gets an empty panel layer of that ID.
TEST(QelPanelModel, EditsOverABoardReachItThroughItsPlaceAndTurn) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(5, 5, 5, 5), mmPoint(3, 0));
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& turned = *panel.FInstances.GetItem(1);
  turned.SetRotation(90);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  TQelLayerItem& top = *board.FLayers.GetFirstItemWithLayerID(1280);
  // A second pad off the board's centre, so that place and turn both matter.
  top.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(4, 2), top.FShapes.GetItem(0)));
  top.CalculateBoundingBox(true);
  const TQelFeature* offCentre = top.LastFeature();
  const TQelFeature* centre = top.FSets.Last()->FFeatures.GetItem(0);
  const int32_t before = offCentre->BoundBox.GetWidth();
  const TQelBox around = TQelBox::CreateCentered(mm(2), turned.LocalToGlobalPoint(mmPoint(4, 2)));
  ASSERT_FALSE(around.PointInside(mmPoint(4, 2)));  // not where the pad stands in the board

  panel.ChangeAreaSelectedObjects(around, 50, 1280, 0);  // half as much area again
  top.CalculateBoundingBox(true);
  EXPECT_GT(offCentre->BoundBox.GetWidth(), before);
  EXPECT_EQ(centre->BoundBox.GetWidth(), mm(1));

  ASSERT_EQ(panel.FLayers.GetFirstItemWithLayerID(1282), nullptr);
  panel.MoveToLayerBySelection(around, 1280, 1282, false, {crSurrounds}, false);
  const TQelLayerItem* inner = board.FLayers.GetFirstItemWithLayerID(1282);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->FeatureCount(), 1);
  EXPECT_EQ(inner->LastFeature()->Location(), mmPoint(4, 2));
  EXPECT_EQ(top.FeatureCount(), 1);
  const TQelLayerItem* panelInner = panel.FLayers.GetFirstItemWithLayerID(1282);
  ASSERT_NE(panelInner, nullptr);
  EXPECT_EQ(panelInner->FeatureCount(), 0);
}

// Moving every board keeps their boxes with them.
TEST(QelPanelModel, MovingAllBoards) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 0));
  TQelStepContainer& panel = panelOf(*doc);
  panel.MoveAllInstances(mmPoint(3, -1));
  EXPECT_EQ(panel.FInstances.GetItem(0)->Location(), mmPoint(8, 4));
  EXPECT_EQ(panel.FInstances.GetItem(1)->BoundBox(), mmBox(20, 4, 30, 9));
}

// A second board brings its own layers into the panel's frame, named after the panel, and the
// product-number layers. Purged back to one board, the board left loses its product number, and
// the panel every frame layer that no board left has; two boards keep theirs.
TEST(QelPanelModel, PurgingDropsTheProductNumberAndTheLayersOfTheBoardsGone) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  std::unique_ptr<TQelStepItem> second = makeBoard(QStringLiteral("B"), 10, 5);
  for (const auto& [id, name] : {std::pair{1282, "job-inner1.gbr"}, std::pair{1283, "inner2"}}) {
    auto inner = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = inner->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    inner->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(5, 2.5), pad));
    second->AddLayerItem(std::move(inner), QString::fromLatin1(name));
  }
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(std::move(second)));
  panel.AddInstance(b, mmPoint(20, 5), 0, false);
  panel.AddFrameLayers();
  // The panel's name without "-Panelized", then the board layer's name from its first "-".
  const auto frameLayerName = [&](int32_t id) {
    const TQelLayerItem* l = panel.FLayers.GetFirstItemWithLayerID(id);
    return l ? l->Name() : QStringLiteral("(none)");
  };
  EXPECT_EQ(frameLayerName(1282), QStringLiteral("A-inner1.gbr"));
  EXPECT_EQ(frameLayerName(1283), QStringLiteral("inner2"));
  ASSERT_NE(panel.FLayers.GetFirstItemWithLayerID(4128), nullptr);
  for (qsizetype e = 0; e < 2; ++e)
    ASSERT_NE(panel.FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(4128), nullptr) << e;

  EXPECT_EQ(panel.PurgeEmbeddeds(), 0);
  for (int32_t id : {4128, 1282, 1283})
    EXPECT_NE(panel.FLayers.GetFirstItemWithLayerID(id), nullptr) << id;
  for (qsizetype e = 0; e < 2; ++e)
    EXPECT_NE(panel.FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(4128), nullptr) << e;

  panel.FInstances.Delete(1);
  EXPECT_EQ(panel.PurgeEmbeddeds(), 1);
  ASSERT_EQ(panel.FEmbeddeds.Count(), 1);
  EXPECT_EQ(panel.FEmbeddeds.First()->Name(), QStringLiteral("A"));
  EXPECT_EQ(panel.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(4128), nullptr);
  for (int32_t id : {4128, 1282, 1283})
    EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(id), nullptr) << id;
  for (int32_t id : {256, 260, 1280, 1281, 768})
    EXPECT_NE(panel.FLayers.GetFirstItemWithLayerID(id), nullptr) << id;
}

// Moving a board: the only board of a panel whose frame is not static is placed by the new
// margins, not by the movement; with a static frame the board moves by the movement, the panel
// keeps its box and the copper-fill opening is drawn again around the board where it stands now.
TEST(QelPanelFrame, MovingABoardAndTheFrameThatPlacesIt) {
  {
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelStepContainer& panel = panelOf(*doc);
    TQelInstanceItem& only = *panel.FInstances.First();
    panel.MoveInstance(&only, mmPoint(7, 3), mmBox(2, 4, 6, 8), false);
    EXPECT_EQ(only.Location(), mmPoint(2, 4));
    EXPECT_EQ(panel.BoundBox(), mmBox(0, 0, 18, 17));
    EXPECT_EQ(panel.GetFrame(), mmBox(2, 4, 6, 8));
  }
  {
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelStepContainer& panel = panelOf(*doc);
    panel.AddCopperFill(true, false, false, mm(0.3));
    TQelInstanceItem& only = *panel.FInstances.First();
    panel.MoveInstance(&only, mmPoint(3, -2), mmBox(2, 4, 6, 8), true);
    EXPECT_EQ(only.Location(), mmPoint(8, 3));
    EXPECT_EQ(only.BoundBox(), mmBox(8, 3, 18, 8));
    EXPECT_EQ(panel.BoundBox(), mmBox(0, 0, 20, 15));
    const TQelFePolygonItem* fill = panel.GetCopperFillPolygon(1280);
    ASSERT_NE(fill, nullptr);
    ASSERT_EQ(fill->Polygon().CutOuts().Count(), 1);
    EXPECT_EQ(fill->Polygon().CutOuts().GetItem(0)->CalculateBoundingBox().Check(only.BoundBox()), crSurrounds);
    EXPECT_NE(fill->Polygon().CutOuts().GetItem(0)->CalculateBoundingBox().Check(mmBox(5, 5, 15, 10)),
              crSurrounds);
  }
  {
    // With two boards the moved one moves, then the frame is set again around both.
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2.4, 0));
    TQelStepContainer& panel = panelOf(*doc);
    TQelInstanceItem& right = *panel.FInstances.GetItem(1);
    panel.MoveInstance(&right, mmPoint(3, 6), mmBox(5, 5, 5, 5), false);
    EXPECT_EQ(right.Location(), mmPoint(20.4, 11));
    EXPECT_EQ(panel.FInstances.First()->Location(), mmPoint(5, 5));
    EXPECT_EQ(panel.BoundBox(), mmBox(0, 0, 35.4, 21));
  }
}

// After a move the tabs of the moved board and of its neighbours are set again: partners on the
// shared channel meet half-way where the boards now stand, and a tab that has no partner on a
// channel it shares is removed, also from a neighbour that did not move.
TEST(QelPanelFrame, MovingABoardSetsTheTabsOfItsNeighbours) {
  TQelShTab shape(mm(2), 0, 0, 0, 0, 0);
  const auto twoBoards = [] {
    return makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2.4, 0));
  };
  {
    auto doc = twoBoards();
    TQelStepContainer& panel = panelOf(*doc);
    TQelInstanceItem& left = *panel.FInstances.GetItem(0);
    TQelInstanceItem& right = *panel.FInstances.GetItem(1);
    ASSERT_TRUE(left.AddTab(mmPoint(11.2, 2.5), &shape, mm(2.4), 90, false, true, true, TlCenter, 0, 0, false));
    ASSERT_TRUE(right.AddTab(mmPoint(-1.2, 3), &shape, mm(2.4), 90, false, true, true, TlCenter, 0, 0, false));
    // The right board goes up 0.4 mm: its tab stands at y 8.4 mm, the left one's at 7.5 mm.
    panel.MoveInstance(&right, mmPoint(0, 0.4), panel.GetFrame(), true);
    EXPECT_EQ(left.FTabs.First()->Location(), mmPoint(11.2, 2.95));
    EXPECT_EQ(right.FTabs.First()->Location(), mmPoint(-1.2, 2.55));
  }
  // clang-format off
  const struct { const char* what; TQelPoint movement; int leftTabs; } cases[] = {
      {"still on the shared channel", mmPoint(0, 0.4), 0},
      {"far away: no channel shared", mmPoint(30, 0), 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = twoBoards();
    TQelStepContainer& panel = panelOf(*doc);
    TQelInstanceItem& left = *panel.FInstances.GetItem(0);
    TQelInstanceItem& right = *panel.FInstances.GetItem(1);
    ASSERT_TRUE(left.AddTab(mmPoint(11.2, 2.5), &shape, mm(2.4), 90, false, true, true, TlCenter, 0, 0, false));
    panel.MoveInstance(&right, c.movement, panel.GetFrame(), true);
    EXPECT_EQ(left.TabCount(), c.leftTabs);
  }
}

// A board turned on a filled panel takes its copper-fill opening along: the opening that stood
// around it goes and one around it where it stands now comes, also when the turn makes the frame
// move every board.
TEST(QelPanelModel, ATurnedBoardTakesItsFillOpeningAlong) {
  // Boards (10, 10)-(30, 20) and (35, 10)-(55, 20); the second turned stands from y 5 to 25, so
  // the frame moves both up by 5 mm.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(5, 0));
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  const TQelFePolygonItem* fill = panel.GetCopperFillPolygon(1280);
  ASSERT_NE(fill, nullptr);
  ASSERT_EQ(fill->Polygon().CutOuts().Count(), 2);
  TQelInstanceItem& turned = *panel.FInstances.GetItem(1);
  panel.RotateInstance(&turned, 90, mmBox(10, 10, 10, 10));
  ASSERT_EQ(turned.BoundBox(), mmBox(40, 10, 50, 30));
  ASSERT_EQ(fill->Polygon().CutOuts().Count(), 2);
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelBox board = panel.FInstances.GetItem(i)->BoundBox();
    int around = 0;
    for (qsizetype c = 0; c < 2; ++c)
      around += fill->Polygon().CutOuts().GetItem(c)->CalculateBoundingBox().Check(board) ==
                        crSurrounds
                    ? 1
                    : 0;
    EXPECT_EQ(around, 1) << i;
  }
}

}  // namespace

namespace {

// A turn by an angle about a point adds the angle, brought back into [0, 360) once, and swings
// the location about the point; an angle within 0.0001 degrees of zero changes nothing.
TEST(QelPanelModel, TurningAboutAPointWrapsTheAngleOnce) {
  // clang-format off
  const struct { float start; float by; float rotation; TQelPoint location; } cases[] = {
      {0,   90,       90,  mmPoint(-10, 20)},  // (20, 10) a quarter turn about the origin
      {270, 180,      90,  mmPoint(-20, -10)},
      {0,   -90,      270, mmPoint(10, -20)},
      {90,  270,      0,   mmPoint(10, -20)},
      {90,  0.00005f, 90,  mmPoint(20, 10)},   // as good as no turn
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.by);
    auto doc =
        makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelInstanceItem& inst = *panelOf(*doc).FInstances.First();
    inst.FRotation = c.start;
    inst.SetLocation(mmPoint(20, 10));
    inst.Rotate(c.by, TQelPoint());
    EXPECT_FLOAT_EQ(inst.Rotation(), c.rotation);
    EXPECT_LE(std::abs(inst.Location().X - c.location.X), 1);
    EXPECT_LE(std::abs(inst.Location().Y - c.location.Y), 1);
  }
}

// The box of one layer of a placed board bounds that layer's features where the instance puts
// them: a layer off the board's centre on a turned board too.
TEST(QelPanelModel, ALayerBoxIsWhereTheLayersFeaturesLand) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(20, 10, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  auto legend = std::make_unique<TQelLayerItem>(769);
  TQelShape* dot = legend->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  legend->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(8, 1), dot));  // near the SE corner
  legend->CalculateBoundingBox(true);
  board.AddLayerItem(std::move(legend), QStringLiteral("A-legend"));
  TQelInstanceItem& inst = *panel.FInstances.First();
  ASSERT_EQ(inst.Location(), mmPoint(20, 10));
  EXPECT_EQ(inst.CalculateBoundindBox(769), mmBox(27.5, 10.5, 28.5, 11.5));
  inst.FRotation = 90;
  inst.CalculateBoundingBox(true);
  // (8, 1) turned a quarter about the board's origin is (-1, 8); at (20, 10) that is (19, 18).
  ASSERT_EQ(inst.LocalToGlobalPoint(mmPoint(8, 1)), mmPoint(19, 18));
  EXPECT_EQ(inst.CalculateBoundindBox(769), mmBox(18.5, 17.5, 19.5, 18.5));
  EXPECT_EQ(panel.CalculateBoundingBox(769), mmBox(18.5, 17.5, 19.5, 18.5));
  EXPECT_EQ(inst.CalculateBoundindBox(1282), TQelBox::Cleared());  // no such layer
}

// Renamed after its boards, a panel gives every layer the new name and the layer's file suffix.
TEST(QelPanelModel, RenamedPanelLayersTakeTheNameAndTheirSuffix) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4)));
  panel.AddInstance(b, mmPoint(20, 5), 0, false);
  panel.SetName(QStringLiteral("X-panelized"));  // the marker is found in any letter case
  panel.UpdateMultiPanelName();
  EXPECT_EQ(panel.Name(), QStringLiteral("A-B-Panelized"));
  // clang-format off
  const struct { int32_t id; const char* name; } layers[] = {
      {256,  "A-B-Panelized---.gbr"},
      {260,  "A-B-Panelized-xb.gbr"},
      {768,  "A-B-Panelized-01.gbr"},
  };
  // clang-format on
  for (const auto& l : layers) {
    const TQelLayerItem* layer = panel.FLayers.GetFirstItemWithLayerID(l.id);
    ASSERT_NE(layer, nullptr) << l.id;
    EXPECT_EQ(layer->Name(), QString::fromLatin1(l.name)) << l.id;
  }
}

// Layers without a catalogue ID are matched by their bare file name, folders of either kind and
// the extension taken off, also on the boards of a panel nested in the panel; a board layer
// without a name matches nothing.
TEST(QelPanelModel, VisibilityOfUncataloguedLayersGoesByFileName) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  const auto addLayer = [](TQelStepItem& step, const char* name) {
    TQelLayerItem* l = step.FLayers.Add(std::make_unique<TQelLayerItem>(0));
    l->SetName(QString::fromLatin1(name));
    l->FLayerID.Visible = true;
    return l;
  };
  TQelLayerItem* notes = addLayer(board, "/imports/job/notes.gbr");
  TQelLayerItem* oldNotes = addLayer(board, "C:\\jobs\\notes.art");
  TQelLayerItem* drawing = addLayer(board, "/imports/job/drawing.gbr");
  TQelLayerItem* unnamed = addLayer(board, "");
  TQelLayerItem* copper = board.FLayers.GetFirstItemWithLayerID(1280);
  copper->FLayerID.Visible = true;
  // The panel itself placed inside an outer panel: the call goes on down to its boards.
  std::unique_ptr<TQelStepItem> taken = doc->SetStep(nullptr);
  TQelStepContainer outer(nullptr);
  outer.FEmbeddeds.Add(std::move(taken))->SetParent(&outer);

  TQelLayerItem shown(0);
  shown.SetName(QStringLiteral("A-Panelized-notes.gbr"));
  shown.FLayerID.Visible = false;
  outer.CopyLayerVisibilityToEmbeddeds(shown);
  EXPECT_FALSE(notes->FLayerID.Visible);
  EXPECT_FALSE(oldNotes->FLayerID.Visible);
  EXPECT_TRUE(drawing->FLayerID.Visible);
  EXPECT_TRUE(unnamed->FLayerID.Visible);
  EXPECT_TRUE(copper->FLayerID.Visible);  // another layer ID

  TQelLayerItem top(1280);
  top.FLayerID.Visible = false;
  outer.CopyLayerVisibilityToEmbeddeds(top);
  EXPECT_FALSE(copper->FLayerID.Visible);
  EXPECT_TRUE(drawing->FLayerID.Visible);
}

}  // namespace
