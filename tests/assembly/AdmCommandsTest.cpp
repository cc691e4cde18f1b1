// Remarks, the test-point merge, the component list's commands, part links, the price request and
// the RFQ check of the assembly data manager, without a window.
#include "AdmFixture.h"

#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "geometry/QelBasePolygon.h"

using namespace adm;

namespace {

// Reads just the last set of the remark layer, so after two remarks it would return the features
// of the second. A missing layer or a layer without sets gives an empty vector, which is why the
// caller asserts the size before it indexes. The pointers refer to features held by the board and
// must not outlive it.
std::vector<TQelFeature*> remarkFeatures(AdmBoard& b) {
  std::vector<TQelFeature*> out;
  TQelLayerItem* lay = b.adm.Layer(LayRemark);
  if (!lay || lay->SetCount() == 0) return out;
  for (qsizetype i = 0; i < lay->LastSet()->FFeatures.Count(); ++i) out.push_back(lay->LastSet()->FFeatures.GetItem(i));
  return out;
}

}  // namespace

// --- remarks --------------------------------------------------------------------------------------

TEST(AdmRemarks, TwoLinesInATenBySixBox) {
  AdmBoard b;
  // The box is 10 by 6 mm with its centre at (25, 33). The circle takes the longer side as its
  // diameter, so it reaches from y = 28 to y = 38 and sticks out 2 mm below and above the box.
  ASSERT_TRUE(b.adm.PlaceRemark(TQelBox(mm(20), mm(30), mm(30), mm(36)), QStringLiteral("Check via\r\nNo paste")));
  const auto fs = remarkFeatures(b);
  // Four quarter arcs come first, then one text item for each of the two lines. The loop and the
  // casts below depend on this order.
  ASSERT_EQ(fs.size(), 6u);
  // Starts from a cleared box so that the union holds the extents of the arcs and nothing else.
  TQelBox circle = TQelBox::Cleared();
  for (int i = 0; i < 4; ++i) {
    auto* arc = dynamic_cast<TQelFeArc*>(fs[size_t(i)]);
    ASSERT_TRUE(arc);
    EXPECT_TRUE(arc->ClockWise());
    EXPECT_EQ(arc->Center(), mmPt(25, 33));
    circle.Union(arc->Location());
  }
  EXPECT_EQ(circle, TQelBox(mm(20), mm(28), mm(30), mm(38)));  // 10 mm across
  auto* first = dynamic_cast<TQelFeTextItem*>(fs[4]);
  auto* second = dynamic_cast<TQelFeTextItem*>(fs[5]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Text(), QStringLiteral("Check via"));
  // The text hangs on the right edge of the circle, x = 30. Line n lies n times the 2 mm cell
  // height below the top at 38 and 10000 units lower still, so the two lines get 36 and 34 mm less
  // that offset.
  EXPECT_EQ(first->Location(), TQelPoint(mm(30), mm(38 - 2) - 10000));
  EXPECT_EQ(second->Location(), TQelPoint(mm(30), mm(38 - 4) - 10000));
  EXPECT_EQ(first->Font()->CellHeight(), 2000000);
  EXPECT_TRUE(b.adm.FModRemark);
  EXPECT_TRUE(b.adm.LayerShown(LayRemark));
  // A second remark reuses the brush and the font.
  ASSERT_TRUE(b.adm.PlaceRemark(TQelBox(mm(50), mm(50), mm(52), mm(52)), QStringLiteral("x")));
  // Two shapes in total, one brush and one font. Two remarks that each brought their own would
  // leave four.
  EXPECT_EQ(b.adm.Layer(LayRemark)->ShapeCount(), 2);
  // Text of blanks alone counts as empty and is refused.
  EXPECT_FALSE(b.adm.PlaceRemark(TQelBox(0, 0, 10, 10), QStringLiteral("  ")));
}

TEST(AdmRemarks, EditOnlyOneTextOfThisSession) {
  AdmBoard b;
  b.adm.PlaceRemark(TQelBox(mm(0), mm(0), mm(10), mm(10)), QStringLiteral("one\ntwo"));
  QString message;
  // For a 10 by 10 mm box at the origin the two lines are placed just under y = 8 and y = 6. This
  // box spans 5 to 8.5 and so meets both, while the later one, 7.5 to 7.8, lies between the two
  // positions and meets a single line.
  const TQelBox overBoth(mm(10), mm(5), mm(14), mm(8.5));
  // A refusal is a null result plus a reason in message, which the editor can show as it stands.
  EXPECT_FALSE(b.adm.RemarkTextAt(overBoth, message));
  EXPECT_EQ(message, QStringLiteral("Please select only one line of text at a time."));
  TQelFeature* t = b.adm.RemarkTextAt(TQelBox(mm(10.5), mm(7.5), mm(11), mm(7.8)), message);
  ASSERT_TRUE(t);
  EXPECT_TRUE(b.adm.SetRemarkText(t, QStringLiteral("ONE")));
  EXPECT_EQ(static_cast<TQelFeTextItem*>(t)->Text(), QStringLiteral("ONE"));
  // An older remark read back from its Gerber member has strokes only.
  AdmBoard old;
  // The stroke is put into the layer directly, without PlaceRemark, so the layer holds a line and
  // no text item.
  TQelLayerItem& rm = shownLayer(old.step(), LayRemark);
  TQelShape* brush = rm.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  rm.AddFeature(std::make_unique<TQelFeLine>(mmPt(0, 0), mmPt(1, 0), brush));
  // The box lies across the middle of the stroke, which runs from x = 0 to 1 at y = 0. The refusal
  // therefore comes from the kind of feature found and not from a miss.
  EXPECT_FALSE(old.adm.RemarkTextAt(TQelBox(mm(0.4), mm(-0.1), mm(0.6), mm(0.1)), message));
  EXPECT_TRUE(message.startsWith(QStringLiteral("You may only edit text in remarks that have been created during this session.\r\n")));
}

TEST(AdmRemarks, DeleteTakesTheHitStrokesAndThoseTouchingThem) {
  AdmBoard b;
  TQelLayerItem& rm = shownLayer(b.step(), LayRemark);
  TQelShape* brush = rm.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  // A stroked "L" and, apart from it, a "-" of an older remark's text.
  TQelSetItem& set = *rm.FSets.Add(std::make_unique<TQelSetItem>(0, QString()));
  // This upright stroke is the one that the search box crosses, at y = 1.5 to 1.6. The stroke
  // after it starts 150 nm to the right and 100 nm up from this one's lower end, about 180 nm
  // away, so the two count as touching.
  set.AddFeature(std::make_unique<TQelFeLine>(mmPt(0, 0), mmPt(0, 2), brush));
  set.AddFeature(std::make_unique<TQelFeLine>(mmPt(0.00015, 0.0001), mmPt(1, 0), brush));  // meets within 200 nm
  set.AddFeature(std::make_unique<TQelFeLine>(mmPt(1, 0), mmPt(1.5, 0.5), brush));  // two steps away from the hit
  set.AddFeature(std::make_unique<TQelFeLine>(mmPt(3, 1), mmPt(4, 1), brush));
  // The search takes the strokes under the box and then adds those touching them, once. It does
  // not go on from the added strokes, or the third one, which touches the second at (1, 0), would
  // come along too.
  const auto hit = b.adm.RemarksAt(TQelBox(mm(-0.1), mm(1.5), mm(0.1), mm(1.6)));
  ASSERT_EQ(hit.size(), 2u);
  EXPECT_EQ(b.adm.DeleteRemarks(hit), 2);
  ASSERT_EQ(set.FFeatures.Count(), 2);
  // The survivors keep their order, so the first is now the stroke that starts at (1, 0). The set
  // itself stays in the layer, which keeps the reference to it usable here.
  EXPECT_EQ(set.FFeatures.GetItem(0)->Location(), mmPt(1, 0));
  EXPECT_TRUE(b.adm.FModRemark);
  EXPECT_TRUE(b.adm.RemarksAt(TQelBox(mm(10), mm(10), mm(11), mm(11))).empty());
}

// --- test-point merge --------------------------------------------------------------------------------

TEST(AdmMerge, PinsKeysAndFootprints) {
  AdmBoard b;
  TQelFeComponent& r1 = addComp(b.top(), {"R1", 10, 10});
  TQelFeComponent& d1 = addComp(b.top(), {"D1", 20, 10});
  TQelFeComponent& u1 = addComp(b.top(), {"U1", 30, 30});
  TQelFeComponent& q1 = addComp(b.top(), {"Q1", 40, 40});
  q1.Pins().Add(std::make_unique<TQelFePadItem>(TQelPoint(0, 0), nullptr));  // has pins already
  TQelLayerItem& tp = shownLayer(b.step(), LayTestTop);
  // Pin 2 is added before pin 1 on purpose: the checks on R1 below show that the merge sorts the
  // pins and does not keep the order of the pads.
  addPad(tp, 10.8, 10, 0.5, "R1", "2", "N2");
  addPad(tp, 9.2, 10, 0.5, "R1", "1", "N1");
  addPad(tp, 19, 10, 0.5, "D1", "A", "N3");
  addPad(tp, 21, 10, 0.5, "d1", "K", "N4");  // the designator's case does not part a component
  // The letter gives the column and the digit the row, so B2 lands at (31, 32) and A2 at (30, 32).
  // The balls are added out of order to exercise the sorting again.
  for (const char* ball : {"B2", "A2", "B1", "C1"}) addPad(tp, 30 + (ball[0] - 'A'), 30 + (ball[1] - '0'), 0.3, "U1", ball);
  addPad(tp, 40, 41, 0.3, "Q1", "1");
  addPad(tp, 5, 5, 0.3, "VIA", "1", "GND");
  addPad(tp, 6, 6, 0.3, "", "1", "GND");
  // Q1, the via, the pad without a designator and X9 cover the four ways in which a pad is passed
  // over.
  addPad(tp, 50, 50, 0.3, "X9", "1", "N9");  // no such component
  // A part with an outline of its own keeps it: no footprint is drawn over it.
  TQelFeComponent& c1 = addComp(b.top(), {"C1", 60, 60});
  const TQelBox body(mm(-2), mm(-1), mm(2), mm(1));
  c1.SetOutline(QStringLiteral("Body"), TQelPolygon::CreateRectangle(body));
  addPad(tp, 59, 60, 0.5, "C1", "1", "N5");
  addPad(tp, 61, 60, 0.5, "C1", "2", "N6");
  // Counts the pads that became pins: 2 for R1, 2 for D1, 4 for U1 and 2 for C1. The four pads
  // passed over add nothing.
  EXPECT_EQ(b.adm.MergeTestPoints(), 10);
  ASSERT_EQ(c1.Pins().Count(), 2);
  EXPECT_EQ(c1.GetOutline(QStringLiteral("Footprint")), nullptr);
  ASSERT_TRUE(c1.GetOutline(QStringLiteral("Body")));
  EXPECT_EQ(c1.GetOutline(QStringLiteral("Body"))->CalculateBoundingBox(), body);

  ASSERT_EQ(r1.Pins().Count(), 2);
  EXPECT_EQ(r1.Pins().GetItem(0)->PinNr(), QStringLiteral("1"));
  // Pins are stored relative to their component: the pad at x = 9.2 on a part at x = 10 becomes
  // -0.8.
  EXPECT_EQ(r1.Pins().GetItem(0)->Location(), mmPt(-0.8, 0));
  EXPECT_EQ(r1.Pins().GetItem(0)->NetName(), QStringLiteral("N1"));
  EXPECT_FALSE(r1.HasKey());
  ASSERT_TRUE(r1.GetOutline(QStringLiteral("Footprint")));
  // The footprint encloses the pads and not just their centres. With centres at -0.8 and 0.8 and
  // pads 0.5 mm wide it reaches 0.8 + 0.25 = 1.05 mm to both sides, and 0.25 mm up and down.
  EXPECT_EQ(r1.GetOutline(QStringLiteral("Footprint"))->CalculateBoundingBox(), TQelBox(mm(-1.05), mm(-0.25), mm(1.05), mm(0.25)));

  ASSERT_EQ(d1.Pins().Count(), 2);
  // K comes before A although A was added first and sorts first by name. The component also gets
  // its key flag, unlike R1 with its plain pins 1 and 2.
  EXPECT_EQ(d1.Pins().GetItem(0)->PinNr(), QStringLiteral("K"));
  EXPECT_TRUE(d1.HasKey());

  ASSERT_EQ(u1.Pins().Count(), 4);
  EXPECT_EQ(u1.Pins().GetItem(0)->PinNr(), QStringLiteral("A2"));  // the first of A2, B1, B2 in pin order
  EXPECT_TRUE(u1.HasKey());

  EXPECT_EQ(q1.Pins().Count(), 1);  // untouched
  EXPECT_TRUE(b.adm.FModTop);
  // All the components here are on the top side, so a mark on the bottom would mean that the merge
  // marks sides it has not changed.
  EXPECT_FALSE(b.adm.FModBot);
}

// --- component list commands -------------------------------------------------------------------------

struct ListBoard : AdmBoard {
  // These point at features held by the layers and not at list rows, so they stay usable when the
  // list is rebuilt.
  TQelFeComponent *c1, *c2, *c3, *d1;
  // The three capacitors share a part number and form one part row with three instances. C3 is on
  // the bottom, so a command on that row has to mark both sides, while one on C1 or C2 alone must
  // mark the top only. D1 is the part that commands on the capacitors must leave alone.
  ListBoard() {
    c1 = &addComp(top(), {"C1", 1, 1, 10, "100n", "0603", "CAP-100N"});
    c2 = &addComp(top(), {"C2", 2, 1, 10, "100n", "0603", "CAP-100N"});
    c3 = &addComp(bottom(), {"C3", 3, 1, 10, "100n", "0603", "CAP-100N"});
    d1 = &addComp(top(), {"D1", 4, 1, 0, "1N4148", "SOD123", "DIODE-1"});
    // Fills the list from the layers. Tests that change fields used for rows or menus directly
    // call it again before they look up rows.
    refresh();
  }
};

TEST(AdmCommands, ApprovalsFollowTheRowKind) {
  ListBoard b;
  // An instance row's parent is the row of its part, so this is how the tests reach the part from
  // one of its components.
  const int comp = b.list.Row(b.rowOf(b.c1)).parent;
  ASSERT_TRUE(b.list.IsComponent(comp));
  b.selectOnly({comp});
  b.adm.ApplyStatus(StatusCmd::ApprovePlace, true);
  EXPECT_FALSE(b.c1->OkPnp() || b.c2->OkPnp() || b.c3->OkPnp() || b.c1->OkBom());
  // Approval for placement belongs to single instances. On a part row it is ignored, and an
  // ignored command must not mark the board as changed.
  EXPECT_FALSE(b.adm.AnyModified());

  const int row = b.list.Row(b.rowOf(b.c1)).parent;
  b.selectOnly({row});
  b.adm.ApplyStatus(StatusCmd::ApproveBom, true);
  // Approval for BOM works the other way round: given on the part row, it reaches all instances on
  // both sides.
  EXPECT_TRUE(b.c1->OkBom() && b.c2->OkBom() && b.c3->OkBom());
  EXPECT_FALSE(b.d1->OkBom());
  EXPECT_TRUE(b.adm.FModTop && b.adm.FModBot);

  b.selectOnly({b.rowOf(b.c2)});
  b.adm.ApplyStatus(StatusCmd::ApprovePlace, true);
  EXPECT_TRUE(b.c2->OkPnp());
  EXPECT_FALSE(b.c1->OkPnp());
}

// Do-not-place and pick-and-place flags go to instance rows only, and mark a side only where the
// flag changes.
TEST(AdmCommands, FlagsReachInstanceRowsOnly) {
  // clang-format off
  const struct { const char* name; StatusCmd cmd; bool v; bool dnp, pnp; } kCases[] = {
    {"Dnp",   StatusCmd::Dnp,   true,  true,  true},
    {"UnDnp", StatusCmd::UnDnp, false, false, true},
    {"PnP",   StatusCmd::PnP,   true,  false, true},
    {"UnPnP", StatusCmd::UnPnP, false, false, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ListBoard b;
    // Starting with the flag set makes PnP a command without effect and UnPnP one with effect,
    // which the check of the modified mark below needs.
    for (TQelFeComponent* x : {b.c1, b.c2, b.c3}) x->SetPnP(true);
    // The part's row and a bottom instance: the flag reaches the instance alone.
    b.selectOnly({b.list.Row(b.rowOf(b.c1)).parent, b.rowOf(b.c3)});
    b.adm.ApplyStatus(c.cmd, c.v);
    EXPECT_EQ(b.c3->DNP(), c.dnp);
    // Do-not-place and pick-and-place are independent: setting the first leaves the second as it
    // was.
    EXPECT_EQ(b.c3->PnP(), c.pnp);
    EXPECT_FALSE(b.c1->DNP() || b.c2->DNP());
    EXPECT_TRUE(b.c1->PnP() && b.c2->PnP());
    // Nothing on the top side moved: only the bottom side is marked, and only when c3 changed.
    EXPECT_FALSE(b.adm.FModTop);
    // C3 starts with do-not-place off and pick-and-place on. It has changed if the first is now on
    // or the second is off, which is true for Dnp and UnPnP and false for UnDnp and PnP.
    EXPECT_EQ(b.adm.FModBot, c.dnp || !c.pnp);
  }
}

TEST(AdmCommands, EquivalentsAndAlternates) {
  ListBoard b;
  // Only C1 has an alternate of its own, so the test can tell whether adding and removing the
  // equivalent entry leaves other entries in place.
  b.c1->Alts() = QStringList{QStringLiteral("Maker=ALT-1")};
  b.refresh();
  const int row = b.list.Row(b.rowOf(b.c1)).parent;
  b.selectOnly({row});
  b.adm.ApplyStatus(StatusCmd::Equiv, true);
  EXPECT_EQ(b.c2->Alts(), QStringList{QStringLiteral("Any=Equivalent or better")});
  b.refresh();
  // The row is looked up again because a refresh rebuilds the list and an index taken before it
  // may name another row.
  b.selectOnly({b.list.Row(b.rowOf(b.c1)).parent});
  b.adm.ApplyStatus(StatusCmd::Equiv, true);  // already there: nothing added
  // The maker's alternate and one equivalent entry. A second Equiv that did not look for the entry
  // first would make it three.
  EXPECT_EQ(b.c1->Alts().size(), 2);
  b.selectOnly({b.list.Row(b.rowOf(b.c1)).parent});
  b.adm.ApplyStatus(StatusCmd::UnEquiv, false);
  // UnEquiv takes out the equivalent entry alone; UnAlt, further down, is the command that empties
  // the whole list.
  EXPECT_EQ(b.c1->Alts(), QStringList{QStringLiteral("Maker=ALT-1")});
  EXPECT_TRUE(b.c2->Alts().isEmpty());

  // "Remove all alternate part #s" empties every instance of a part that has alternates.
  b.c2->Alts() = QStringList{QStringLiteral("Maker=ALT-2"), QStringLiteral("Other=ALT-3")};
  b.c3->Alts() = QStringList{QStringLiteral("Maker=ALT-4")};
  b.refresh();
  // Clears the marks left by the earlier commands, so that the checks after UnAlt see what this
  // command marks by itself.
  b.adm.SetModified(-1);
  b.selectOnly({b.list.Row(b.rowOf(b.c1)).parent, b.list.Row(b.rowOf(b.d1)).parent});
  b.adm.ApplyStatus(StatusCmd::UnAlt, false);
  for (TQelFeComponent* c : {b.c1, b.c2, b.c3}) EXPECT_TRUE(c->Alts().isEmpty()) << c->Des().toStdString();
  EXPECT_TRUE(b.adm.FModTop && b.adm.FModBot);
  // A part without alternates is left alone and marks nothing.
  b.d1->Alts().clear();
  b.refresh();
  b.adm.SetModified(-1);
  b.selectOnly({b.list.Row(b.rowOf(b.d1)).parent});
  b.adm.ApplyStatus(StatusCmd::UnAlt, false);
  EXPECT_FALSE(b.adm.AnyModified());
}

TEST(AdmCommands, RotationsBySide) {
  ListBoard b;
  b.selectOnly({b.rowOf(b.c1), b.rowOf(b.c3)});
  b.adm.Rotate(true);
  // Clockwise on the top side subtracts 90 degrees and wraps around: 10 - 90 + 360 = 280. The
  // bottom side is seen mirrored, so the same command adds 90 there and gives 100.
  EXPECT_FLOAT_EQ(b.c1->Rot(), 280.0f);  // top, 10 degrees, clockwise
  EXPECT_FLOAT_EQ(b.c3->Rot(), 100.0f);  // bottom
  EXPECT_FLOAT_EQ(b.c2->Rot(), 10.0f);
}

TEST(AdmCommands, MountingStyleInModeFourReachesTheSelectedComponents) {
  ListBoard b;
  const int row = b.list.Row(b.rowOf(b.c1)).parent;
  b.selectOnly({row, b.list.Row(b.rowOf(b.d1)).parent});
  b.list.Focus(b.rowOf(b.c1));
  // The edited component gets its new value before EditDone is called, as the editor would leave
  // it. EditDone then copies the value from that component to the instances of the selected parts.
  b.c1->SetMnt(QStringLiteral("TH"));
  b.adm.EditDone(4, true, b.c1);
  for (TQelFeComponent* c : {b.c1, b.c2, b.c3, b.d1}) {
    EXPECT_EQ(c->Mnt(), QStringLiteral("TH")) << c->Des().toStdString();
    // A through-hole part is not for pick and place, so the new style also switches that flag off.
    EXPECT_FALSE(c->PnP()) << c->Des().toStdString();
  }
  b.list.Focus(b.rowOf(b.c1));
  b.selectOnly({b.list.Row(b.rowOf(b.c1)).parent});
  // Lower case is accepted, and SMD switches pick and place on again. D1 is no longer selected and
  // must keep the flag it got from the first edit.
  b.c1->SetMnt(QStringLiteral("smd"));
  b.adm.EditDone(4, true, b.c1);
  EXPECT_TRUE(b.c1->PnP() && b.c2->PnP() && b.c3->PnP());
  EXPECT_FALSE(b.d1->PnP());
}

TEST(AdmCommands, RemovalTakesTheComponentFromTheLayerThatHoldsIt) {
  AdmBoard b;
  TQelLayerItem& extra = shownLayer(b.step(), 4274);
  TQelFeComponent& x = addComp(extra, {"R5", 1, 1});
  x.SetBot(true);
  // R6 sits on the ordinary bottom layer as a witness: a removal that went by the side and not by
  // the holding layer would show in its count.
  addComp(b.bottom(), {"R6", 2, 2});
  // A component of an extra bottom layer: taking it from 4241 by its side would free a feature
  // that 4274 still holds.
  EXPECT_TRUE(b.adm.RemoveComponent(&x));
  EXPECT_EQ(extra.FeatureCount(), 0);
  EXPECT_EQ(b.bottom().FeatureCount(), 1);
  QBuffer out;  // every feature the board still holds is alive: it streams
  out.open(QIODevice::WriteOnly);
  b.board.WriteToStream(out);
  EXPECT_GT(out.size(), 0);

  // The list's delete goes the same way.
  b.refresh();
  b.selectOnly({b.rowOfDes(QStringLiteral("R6"))});
  ASSERT_EQ(b.adm.SelectedDesignators(), QStringList{QStringLiteral("R6")});
  EXPECT_EQ(b.adm.DeleteSelectedComponents(), 1);
  EXPECT_EQ(b.bottom().FeatureCount(), 0);
  // No class or part rows are left behind once their last instance is gone.
  EXPECT_EQ(b.list.Count(), 0);
  EXPECT_TRUE(b.adm.FModBot);
}

TEST(AdmCommands, SwapLayerMovesTheFeatureBetweenSides) {
  AdmBoard b;
  TQelFeComponent& x = addComp(b.bottom(), {"R5", 1, 1, 30});
  b.refresh();
  b.selectOnly({b.rowOf(&x)});
  // The feature is moved and not copied, so x remains valid and is read again below.
  EXPECT_EQ(b.adm.SwapSelectedLayers(), 1);
  EXPECT_EQ(b.bottom().FeatureCount(), 0);
  // The test puts nothing on the top side itself, so the layer is checked before its count is
  // read.
  ASSERT_TRUE(b.adm.Layer(LayCompTop));
  EXPECT_EQ(b.adm.Layer(LayCompTop)->FeatureCount(), 1);
  EXPECT_FALSE(x.Bot());
  // The stored angle is kept as it is on a change of side; it is not mirrored.
  EXPECT_FLOAT_EQ(x.Rot(), 30.0f);
  EXPECT_TRUE(b.adm.FModTop && b.adm.FModBot);
  EXPECT_EQ(b.list.Row(b.rowOf(&x)).side, 0);
}

TEST(AdmCommands, KeyPinDeletionKeepsRealPins) {
  AdmBoard b;
  TQelFeComponent& four = addComp(b.top(), {"U1", 1, 1});
  TQelFeComponent& lone = addComp(b.top(), {"U2", 5, 1});
  for (int i = 0; i < 4; ++i) four.Pins().Add(std::make_unique<TQelFePadItem>(mmPt(i, 0), nullptr));
  lone.Pins().Add(std::make_unique<TQelFePadItem>(mmPt(0, 0), nullptr));
  four.SetHasKey(true);
  lone.SetHasKey(true);
  // With true the call is about key pins, with false about outlines. A component with several pins
  // loses just the flag, because its first pin is a real one. A lone pin on a keyed component is
  // taken as the key mark itself and is removed.
  b.adm.DeleteKeyPinsOrOutlines(true, {&four, &lone});
  EXPECT_EQ(four.Pins().Count(), 4);
  EXPECT_FALSE(four.HasKey());
  EXPECT_EQ(lone.Pins().Count(), 0);
  EXPECT_FALSE(lone.HasKey());

  // Outlines: all four kinds go, the pins stay.
  for (const char* kind : {"Body", "Courtyard", "Footprint", "L2L"})
    four.SetOutline(QString::fromLatin1(kind), TQelPolygon::CreateRectangle(TQelBox(mm(-1), mm(-1), mm(1), mm(1))));
  b.adm.SetModified(-1);
  b.adm.DeleteKeyPinsOrOutlines(false, {&four});
  EXPECT_FALSE(four.HasOutline());
  EXPECT_EQ(four.Pins().Count(), 4);
  EXPECT_TRUE(b.adm.FModTop);
}

TEST(AdmCommands, ClearKeepsTheTestPointCopy) {
  ListBoard b;
  // Source numbers start at 1 and the array at 0, so source 1 is fSources[0] and source 4 is
  // fSources[3].
  b.adm.SetSourceCopy(1, QStringLiteral("pnp.txt"), "a");
  b.adm.SetSourceCopy(3, QStringLiteral("bom.csv"), "b");
  b.adm.SetSourceCopy(4, QStringLiteral("x.ipc"), "c");
  b.adm.ClearComponents();
  EXPECT_EQ(b.list.Count(), 0);
  EXPECT_EQ(b.top().FeatureCount() + b.bottom().FeatureCount(), 0);
  EXPECT_FALSE(b.adm.fSources[0].Present() || b.adm.fSources[2].Present());
  // Source 4 holds the test points, which do not belong to the component list and so survive
  // clearing it.
  EXPECT_TRUE(b.adm.fSources[3].Present());
  EXPECT_TRUE(b.adm.FModTop && b.adm.FModBot);
}

// A new part number reaches the selected instances only, with the UID of the last part that has
// that number (none: empty); a blank answer changes nothing.
TEST(AdmCommands, ChangePartNumberTakesTheUidOfThatPart) {
  ListBoard b;
  b.d1->SetUID(QStringLiteral("uid-diode"));
  b.refresh();
  b.selectOnly({b.rowOf(b.c3)});
  b.adm.ChangeMpn(QStringLiteral("  "));
  EXPECT_EQ(b.c3->ManufPN(), QStringLiteral("CAP-100N"));
  EXPECT_FALSE(b.adm.AnyModified());
  b.adm.ChangeMpn(QStringLiteral("DIODE-1"));
  EXPECT_EQ(b.c3->ManufPN(), QStringLiteral("DIODE-1"));
  EXPECT_EQ(b.c3->UID(), QStringLiteral("uid-diode"));
  EXPECT_EQ(b.c1->ManufPN(), QStringLiteral("CAP-100N"));
  EXPECT_TRUE(b.adm.FModBot);
  EXPECT_FALSE(b.adm.FModTop);
  b.selectOnly({b.rowOf(b.c2)});
  b.adm.ChangeMpn(QStringLiteral("CAP-NEW"));
  EXPECT_EQ(b.c2->ManufPN(), QStringLiteral("CAP-NEW"));
  EXPECT_EQ(b.c2->UID(), QString());
  EXPECT_TRUE(b.adm.FModTop);
  // Two parts with that number: the UID comes from the last of their rows.
  addComp(b.top(), {"D2", 5, 1, 0, "1N4148", "SOD123", "DIODE-1"}).SetUID(QStringLiteral("uid-second"));
  b.refresh();
  // The order of the part rows is left to the list, so the expected UID is read from the rows and
  // not written down here.
  QStringList uids;
  for (int i = 0; i < b.list.Count(); ++i)
    if (b.list.IsComponent(i) && b.list.Row(i).comp->ManufPN() == u"DIODE-1") uids << b.list.Row(i).comp->UID();
  // If both ends had the same UID, the last check could not tell whether the first or the last row
  // had been used.
  ASSERT_NE(uids.first(), uids.last());
  b.selectOnly({b.rowOf(b.c2)});
  b.adm.ChangeMpn(QStringLiteral("DIODE-1"));
  EXPECT_EQ(b.c2->UID(), uids.last());
}

// A class goes to every instance of each part that has a selected instance.
TEST(AdmCommands, ClassReachesEveryInstanceOfAPartWithASelectedInstance) {
  ListBoard b;
  // One selected instance is enough: the class belongs to the part, so C1 and C3 follow although
  // they are not selected.
  b.selectOnly({b.rowOf(b.c2)});
  b.adm.ApplyClass(10);  // "Resistor"
  for (TQelFeComponent* c : {b.c1, b.c2, b.c3})
    EXPECT_EQ(int(c->Style()), 10) << c->Des().toStdString();
  EXPECT_NE(int(b.d1->Style()), 10);
  EXPECT_TRUE(b.adm.FModTop && b.adm.FModBot);
}

// Toggling the alert: a selected part marks its first instance; an instance turns it off again.
TEST(AdmCommands, AlertsToggleOnInstancesAndAPartsFirstInstance) {
  ListBoard b;
  const int part = b.list.Row(b.rowOf(b.c1)).parent;
  // The first instance is the first child in list order. The test asks the list for it and does
  // not assume that it is C1.
  const TQelFeComponent* first = b.list.Row(b.list.Row(part).children.front()).comp;
  b.selectOnly({part});
  b.adm.ToggleAlerts();
  for (TQelFeComponent* c : {b.c1, b.c2, b.c3, b.d1})
    EXPECT_EQ(c->Alert(), c == first) << c->Des().toStdString();
  // The row turns red at once, and so do its part and class rows above it.
  const int firstRow = b.rowOf(first);
  EXPECT_TRUE(b.list.Row(firstRow).redBold);
  EXPECT_TRUE(b.list.Row(part).redBold);
  EXPECT_TRUE(b.list.Row(b.list.Row(part).parent).redBold);
  EXPECT_FALSE(b.list.Row(b.rowOf(b.d1)).redBold);
  b.selectOnly({firstRow});
  b.adm.ToggleAlerts();
  EXPECT_FALSE(first->Alert());
  EXPECT_FALSE(b.list.Row(firstRow).redBold);
  // The part row loses its red because none of its instances has an alert any more.
  EXPECT_FALSE(b.list.Row(part).redBold);
  EXPECT_FALSE(b.adm.AnyModified()) << "alerts are not saved";
}

// The editor's OK: in mode 1 the other focused instances take the edited part's data (TH leaves
// pick and place); in modes 5 and 6 the height or the solder values reach the selected parts.
TEST(AdmCommands, EditorOkPassesTheEditedValuesOn) {
  {
    SCOPED_TRACE("mode 1");
    ListBoard b;
    const int part = b.list.Row(b.rowOf(b.c1)).parent;
    b.selectOnly({part});
    b.list.Focus(part);
    // The focus is on a part row, which stands for one of its instances. That instance is edited,
    // and EditDone has to bring the others into line with it.
    TQelFeComponent* e = b.list.FocusedComp();
    ASSERT_NE(e, nullptr);
    e->SetMnt(QStringLiteral("th"));
    e->SetManufPN(QStringLiteral("CAP-TH"));
    e->SetHeight(4.5f);
    e->SetStyle(static_cast<TQelCompStyleEnum>(2));
    b.adm.EditDone(1, true, e);
    for (TQelFeComponent* c : {b.c1, b.c2, b.c3}) {
      EXPECT_EQ(c->ManufPN(), QStringLiteral("CAP-TH")) << c->Des().toStdString();
      EXPECT_FLOAT_EQ(c->Height(), 4.5f);
      EXPECT_EQ(int(c->Style()), 2);
      EXPECT_FALSE(c->PnP()) << c->Des().toStdString();
    }
    EXPECT_EQ(b.d1->ManufPN(), QStringLiteral("DIODE-1"));
    // D1 was not part of the edit and still has the pick-and-place flag that a new component
    // starts with here.
    EXPECT_TRUE(b.d1->PnP());
    EXPECT_TRUE(b.adm.FModTop && b.adm.FModBot);
  }
  {
    SCOPED_TRACE("modes 5 and 6");
    ListBoard b;
    b.selectOnly({b.list.Row(b.rowOf(b.c1)).parent});
    b.c1->SetHeight(2.5f);
    b.adm.EditDone(5, true, b.c1);
    for (TQelFeComponent* c : {b.c2, b.c3})
      EXPECT_FLOAT_EQ(c->Height(), 2.5f) << c->Des().toStdString();
    EXPECT_NE(b.d1->Height(), 2.5f);
    // Mode 6 carries temperature, time and passes together, so all three are set before the call.
    b.c1->SetSldrTemp(245.5f);
    b.c1->SetSldrTime(40);
    b.c1->SetSldrPass(2);
    b.adm.EditDone(6, true, b.c1);
    for (TQelFeComponent* c : {b.c2, b.c3}) {
      EXPECT_FLOAT_EQ(c->SldrTemp(), 245.5f) << c->Des().toStdString();
      EXPECT_EQ(c->SldrTime(), 40);
      EXPECT_EQ(c->SldrPass(), 2);
    }
    EXPECT_NE(b.d1->SldrTime(), 40);
    // Cancel changes nothing of the others.
    b.c1->SetHeight(9.0f);
    b.adm.EditDone(5, false, b.c1);
    EXPECT_FLOAT_EQ(b.c2->Height(), 2.5f);
  }
}

TEST(AdmCommands, PopupEnabling) {
  ListBoard b;
  b.c1->Alts() = QStringList{QStringLiteral("Any=Equivalent or better")};
  b.c1->SetOkBom(true);
  b.refresh();
  const int compRow = b.list.Row(b.rowOf(b.c1)).parent;
  b.list.Focus(compRow);
  b.selectOnly({compRow});
  PopupState p = ComputePopupState(b.list);
  // C1 already has the equivalent entry and the BOM approval, so for the part row the menu offers
  // to remove the entry and not to add it. Commands meant for single instances stay off.
  EXPECT_TRUE(p.compEdit && p.approveBom && p.unEquiv && p.unAlt && p.expand && p.rot && p.bomApproved);
  EXPECT_FALSE(p.approvePlace || p.equiv || p.dnp || p.layer || p.mount || p.approve || p.mpn || p.delPins || p.delOut);
  b.list.Focus(b.rowOf(b.c2));
  b.selectOnly({b.rowOf(b.c2)});
  p = ComputePopupState(b.list);
  EXPECT_TRUE(p.approvePlace && p.dnp && p.layer && p.mpn);
  EXPECT_FALSE(p.approveBom || p.expand);
  b.selectOnly({b.rowOf(b.c2), b.rowOf(b.c1)});
  p = ComputePopupState(b.list);
  // C2 lacks the equivalent entry and C1 has it, so adding and removing are both offered. Editing
  // and changing the layer need a single selected row and are off.
  EXPECT_TRUE(p.mount && p.approve && p.equiv && p.unEquiv && p.unAlt && p.delPins && p.delOut && p.mpn);
  EXPECT_FALSE(p.compEdit || p.layer);
  b.selectOnly({b.rowOf(b.c2), b.rowOf(b.d1)});  // instances of two components: no part-number change
  EXPECT_FALSE(ComputePopupState(b.list).mpn);
}

// --- part links, prices and the RFQ check -------------------------------------------------------

TEST(AdmLinks, OneHitLinksAndSeveralOfferTheOwnPartNumber) {
  ScriptedMessages msgs;
  const std::vector<LinkCandidate> one = {{QStringLiteral("id1"), QStringLiteral("Acme"), QStringLiteral("XYZ-1/TR"), QStringLiteral("other part")}};
  // A lone hit is linked without a question, even under another part number.
  EXPECT_EQ(AssemblyDataManager::ChooseLink(QStringLiteral("XYZ-1"), QStringLiteral("Acme"), 1, one), 0);
  EXPECT_TRUE(msgs.requests.empty());
  // Of several hits, none with the component's part number: nothing is linked, nothing asked.
  EXPECT_EQ(AssemblyDataManager::ChooseLink(QStringLiteral("XYZ-2"), QStringLiteral("Acme"), 2, one), -1);
  EXPECT_TRUE(msgs.requests.empty());

  // Part numbers are compared without outer blanks and without regard to case, so the first and
  // third match " ABC-1". ABC-10 does not, since the start of a number is not enough.
  const std::vector<LinkCandidate> three = {{QStringLiteral("a"), QStringLiteral("M1"), QStringLiteral("abc-1 "), QStringLiteral("first")},
                                            {QStringLiteral("b"), QStringLiteral("M2"), QStringLiteral("ABC-10"), QStringLiteral("second")},
                                            {QStringLiteral("c"), QStringLiteral("M3"), QStringLiteral("ABC-1"), QStringLiteral("third")}};
  msgs.requests.clear();
  // Picks the second button. The matches are offered last to first, so that button is M1, and the
  // result is its index in the candidate list, 0, not its place among the buttons.
  msgs.answers = {mrFirstCommand + 1};
  EXPECT_EQ(AssemblyDataManager::ChooseLink(QStringLiteral(" ABC-1"), QStringLiteral("Maker"), 3, three), 0);
  ASSERT_EQ(msgs.requests.size(), 1u);
  EXPECT_EQ(msgs.requests[0].buttons, (QStringList{QStringLiteral("M3: ABC-1\r\nthird"), QStringLiteral("M1: abc-1 \r\nfirst")}));
  EXPECT_TRUE(msgs.requests[0].text.startsWith(QStringLiteral("Octopart returned 2 potential matches for Maker: ABC-1.\r\n")));
  msgs.requests.clear();
  // Several hits but a single one with this part number: it is linked without a question.
  EXPECT_EQ(AssemblyDataManager::ChooseLink(QStringLiteral("ABC-10"), QStringLiteral("Maker"), 3, three), 1);
  EXPECT_TRUE(msgs.requests.empty());
  EXPECT_EQ(AssemblyDataManager::ChooseLink(QStringLiteral("NONE"), QStringLiteral("Maker"), 3, three), -1);
  EXPECT_EQ(AssemblyDataManager::ChooseLink(QStringLiteral("ABC-1"), QStringLiteral("Maker"), 0, {}), -1);
}

TEST(AdmLinks, PriceRequestLines) {
  AdmBoard b;
  addComp(b.top(), {"R1", 1, 1, 0, "10k", "0603", ""}).SetStyle(csRes);
  TQelFeComponent& r2 = addComp(b.top(), {"R2", 2, 1, 0, "10k", "0603", ""});
  r2.SetDNP(true);
  TQelFeComponent& u1 = addComp(b.top(), {"U1", 3, 1, 0, "", "SO8", "LM358"});
  u1.SetManufName(QStringLiteral("Acme"));
  u1.SetUID(QStringLiteral("12345"));
  addComp(b.top(), {"FID1", 4, 1}).SetStyle(csFid);
  addComp(b.top(), {"TP1", 5, 1}).SetStyle(csTestPt);
  // R2 needs the same class as R1 before the refresh, so that both end up under one part row and
  // are counted together.
  r2.SetStyle(csRes);
  b.refresh();
  const int resRow = b.list.Row(b.rowOfDes(QStringLiteral("R1"))).parent;
  // A part without a UID is named by its row, padded to four digits: row 3 would give NoUID-0003.
  // The key therefore holds only as long as the list is not rebuilt.
  const QString key = QStringLiteral("NoUID-%1").arg(resRow, 4, 10, QLatin1Char('0'));
  const QString all = b.adm.PriceRequest(false);
  EXPECT_TRUE(all.contains(key + QStringLiteral("=Resistor 10k|2"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("12345=Acme LM358|1"))) << all.toStdString();
  // Lines are joined by a line break with none after the last; a trailing one would make the split
  // return three pieces.
  EXPECT_EQ(all.split(QStringLiteral("\r\n")).size(), 2);  // no fiducial, no test point
  // With true, components marked do-not-place are left out, so R2 no longer counts and the
  // quantity falls from 2 to 1.
  EXPECT_TRUE(b.adm.PriceRequest(true).contains(key + QStringLiteral("=Resistor 10k|1")));
}

TEST(AdmLinks, RfqReadiness) {
  // clang-format off
  const struct { const char* name; int top, bot, fid; bool fidLine; } kCases[] = {
    {"TopTwoFiducials",  3, 0, 2, true},
    {"TopThree",         3, 0, 3, false},
    {"BothSidesFive",    2, 2, 5, true},
    {"BothSidesSix",     2, 2, 6, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AdmBoard b;
    // The designator is replaced after the component is added, which gives each instance a name of
    // its own while the shared part number keeps them in one part.
    for (int i = 0; i < c.top; ++i) addComp(b.top(), {"R1", 1.0 + i, 1, 0, "1k", "0603", "R-1K"}).SetDes(QStringLiteral("R%1").arg(i + 1));
    for (int i = 0; i < c.bot; ++i) addComp(b.bottom(), {"C1", 1.0 + i, 5, 0, "1u", "0603", "C-1U"}).SetDes(QStringLiteral("C%1").arg(i + 1));
    for (int i = 0; i < c.fid; ++i) {
      // With parts on both sides the marks alternate, starting on top: five give 3 on top and 2
      // below, six give 3 and 3. With parts on top alone, all marks go there.
      TQelFeComponent& f = addComp(i % 2 && c.bot ? b.bottom() : b.top(), {"F", 10.0 + i, 10});
      f.SetDes(QStringLiteral("FID%1").arg(i + 1));
      f.SetStyle(csFid);
    }
    b.refresh();
    const QString text = b.adm.RfqReadiness();
    // Checks both directions: the line has to appear when a side is short of marks and stay away
    // when there are enough.
    EXPECT_EQ(text.contains(QStringLiteral("At least 3 fiducial marks should be defined for each side on which PnP components are to be placed.\r\n")), c.fidLine)
        << text.toStdString();
    // None of the cases approves anything for BOM, so this line is expected in all four, whatever
    // the number of marks.
    EXPECT_TRUE(text.contains(QStringLiteral("components which have not been approved for BOM.\r\n"))) << text.toStdString();
  }
  AdmBoard empty;
  // The whole text is compared, so an empty product gives this one line and no complaint about
  // marks or approvals.
  EXPECT_EQ(empty.adm.RfqReadiness(), QStringLiteral("No PnP components have been defined for this product.\r\n"));
}
