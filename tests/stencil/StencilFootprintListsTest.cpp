#include "stencil/uStencilFootprintLists.h"

#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

constexpr int32_t kMm = 1000000;

struct Board {
  TQelBoard board{true};
  TQelLayerItem& layer(int32_t id) {
    if (TQelLayerItem* l = StencilLayer(board, id)) return *l;
    board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
    board.Step()->LastLayer()->AddSetItem(0);
    return *board.Step()->LastLayer();
  }
  TQelFeature* square(int32_t id, TQelPoint at, int32_t size, const QString& des = {}, const QString& pin = {}) {
    TQelLayerItem& l = layer(id);
    auto s = std::make_unique<TQelShBasic>(size, ShSquare, 0.0f);
    s->CalculateBoundingBox();
    TQelShape* shape = l.FShapes.GetOrAddShape(std::move(s));
    auto p = std::make_unique<TQelFePadItem>(at, shape);
    p->CalculateBoundingBox();
    p->SetDes(des);
    p->SetPinNr(pin);
    TQelFeature* raw = p.get();
    l.LastSet()->AddFeature(std::move(p));
    return raw;
  }
  TQelFeComponent* component(const QString& des,
                             TQelPoint at,
                             int32_t layerId = StLayerComponentsTop) {
    auto c = std::make_unique<TQelFeComponent>(at);
    c->SetDes(des);
    c->CalculateBoundingBox();
    TQelFeComponent* raw = c.get();
    layer(layerId).LastSet()->AddFeature(std::move(c));
    return raw;
  }
};

TQelPoint mm(double x, double y) { return TQelPoint(int32_t(x * kMm), int32_t(y * kMm)); }

}  // namespace

TEST(NamePasteFromPads, NamesUnnamedOpeningsAndPrunesThePads) {
  Board b;
  TQelFeature* unnamed = b.square(StLayerPasteTop, mm(10, 10), kMm);
  TQelFeature* named = b.square(StLayerPasteTop, mm(20, 10), kMm, QStringLiteral("R5"));
  b.square(StLayerTestPadsTop, mm(10.2, 10), kMm, QStringLiteral("U1"), QStringLiteral("3"));
  b.square(StLayerTestPadsTop, mm(10.1, 10), kMm, QString(), QString());  // names nothing
  b.square(StLayerTestPadsTop, mm(9.9, 10), kMm, QStringLiteral("U2"), QStringLiteral("1"))->SetNetName(QStringLiteral("GND"));
  b.square(StLayerTestPadsTop, mm(20, 10), kMm, QStringLiteral("Q1"), QStringLiteral("2"));
  b.square(StLayerTestPadsTop, mm(40, 40), kMm, QStringLiteral("X1"), QStringLiteral("1"));  // holds no opening centre
  NamePasteFromPadLayer(b.board);
  EXPECT_EQ(unnamed->Des(), QStringLiteral("U2"));
  EXPECT_EQ(unnamed->PinNr(), QStringLiteral("1"));  // the first pad in X order
  EXPECT_EQ(unnamed->NetName(), QStringLiteral("GND"));
  EXPECT_EQ(named->Des(), QStringLiteral("R5"));  // a designator without a pin keeps its names
  EXPECT_TRUE(named->PinNr().isEmpty());
  // The unnamed pad and the one that holds no opening's centre are gone; the rest in X order.
  QStringList left;
  const TQelListFeature& pads = b.layer(StLayerTestPadsTop).LastSet()->FFeatures;
  for (qsizetype i = 0; i < pads.Count(); ++i) left << pads.GetItem(i)->Des();
  EXPECT_EQ(left, (QStringList{QStringLiteral("U2"), QStringLiteral("U1"), QStringLiteral("Q1")}));
}

TEST(BuildFootprintLists, StraySinglePadsAndRebuilds) {
  Board b;
  // Pass A: C1's placement point lies 2 mm east of its only opening; its neighbour 4 mm east joins.
  b.component(QStringLiteral("C1"), mm(12, 10));
  TQelFeature* a1 = b.square(StLayerPasteTop, mm(10, 10), kMm, QStringLiteral("C1"));
  TQelFeature* a2 = b.square(StLayerPasteTop, mm(14, 10), kMm, QStringLiteral("X9"));
  // Pass B: an unnamed opening inside R1's box joins it; one 10.5 mm away stays on its own.
  b.component(QStringLiteral("R1"), mm(50, 50));
  b.square(StLayerPasteTop, mm(49, 50), 500000, QStringLiteral("R1"));
  b.square(StLayerPasteTop, mm(51, 50), 500000, QStringLiteral("R1"));
  TQelFeature* near = b.square(StLayerPasteTop, mm(50, 50.1), 100000);
  TQelFeature* far = b.square(StLayerPasteTop, mm(50, 39.5), 100000);
  TStPnpList top, bottom;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    BuildFootprintLists(b.board, top, bottom, false);
    ASSERT_EQ(top.Count(), 3);
    TStPnpItem* c1 = top.GetItemByDes(QStringLiteral("C1"));
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->fLPadLoc.Count(), 2);
    EXPECT_EQ(a2->Des(), QStringLiteral("C1"));
    EXPECT_EQ(c1->fLPadLoc.Items(0)->FPad, a1);
    EXPECT_EQ(c1->fBox.E, 14500000);  // grown by 4 mm eastwards
    EXPECT_EQ(top.GetItemByDes(QStringLiteral("X9")), nullptr);
    TStPnpItem* r1 = top.GetItemByDes(QStringLiteral("R1"));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->fLPadLoc.Count(), 3);
    EXPECT_EQ(near->Des(), QStringLiteral("R1"));
    EXPECT_TRUE(far->Des().isEmpty());
    EXPECT_EQ(top.Items(0)->fLPadLoc.Items(0)->FPad, far);
    EXPECT_TRUE(bottom.IsEmpty());
  }
  // BottomOnly leaves the top list as it was.
  top.Add(std::make_unique<TStPnpItem>());
  BuildFootprintLists(b.board, top, bottom, true);
  EXPECT_EQ(top.Count(), 4);
}

// Inside a long component's box, an unnamed opening joins it only within 10 mm of the box centre.
TEST(BuildFootprintLists, AStrayOpeningJoinsOnlyWithin10MmOfTheBoxCentre) {
  Board b;
  b.component(QStringLiteral("J1"), mm(111, 100));
  b.square(StLayerPasteTop, mm(100, 100), kMm, QStringLiteral("J1"));
  b.square(StLayerPasteTop, mm(122, 100), kMm, QStringLiteral("J1"));
  TQelFeature* within = b.square(StLayerPasteTop, mm(101.5, 100.3), 100000);  // 9.5 mm off
  TQelFeature* beyond = b.square(StLayerPasteTop, mm(121.5, 100.3), 100000);  // 10.5 mm off
  TStPnpList top, bottom;
  BuildFootprintLists(b.board, top, bottom, false);
  const TStPnpItem* j1 = top.GetItemByDes(QStringLiteral("J1"));
  ASSERT_NE(j1, nullptr);
  ASSERT_TRUE(j1->fBox.PointInside(beyond->Location()));
  EXPECT_EQ(within->Des(), QStringLiteral("J1"));
  EXPECT_TRUE(beyond->Des().isEmpty());
  EXPECT_EQ(j1->fLPadLoc.Count(), 3);
}

// A component whose placement point lies off its box centre tests its box mirrored about that
// point too: the stray opening on the mirrored side joins, the one on the far side does not.
TEST(BuildFootprintLists, AStrayOpeningJoinsTheBoxMirroredAboutTheComponentsPlacementPoint) {
  Board b;
  b.component(QStringLiteral("K1"), mm(60, 60));  // 2 mm west of its openings' box centre (62, 60)
  b.square(StLayerPasteTop, mm(61, 60), kMm, QStringLiteral("K1"));
  b.square(StLayerPasteTop, mm(63, 60), kMm, QStringLiteral("K1"));
  TQelFeature* mirrored =
      b.square(StLayerPasteTop, mm(58, 60), 100000);  // inside the box moved 4 mm west
  TQelFeature* east = b.square(StLayerPasteTop, mm(65, 60), 100000);  // 1.5 mm east of the box
  TStPnpList top, bottom;
  BuildFootprintLists(b.board, top, bottom, false);
  const TStPnpItem* k1 = top.GetItemByDes(QStringLiteral("K1"));
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(mirrored->Des(), QStringLiteral("K1"));
  EXPECT_TRUE(east->Des().isEmpty());
  EXPECT_EQ(k1->fLPadLoc.Count(), 3);
  EXPECT_EQ(top.Count(), 2);
}

// The component found by designator gives its openings' entry the placement data, per side.
TEST(BuildFootprintLists, MatchedComponentsCarryTheirPlacementData) {
  Board b;
  TQelFeComponent* u7 = b.component(QStringLiteral("U7"), mm(30, 31));
  u7->SetStyle(csIC);
  u7->SetManufPN(QStringLiteral("LM358DR"));
  u7->SetOriginal(QStringLiteral("Dual op amp"));
  u7->SetRot(90);
  for (int pin = 0; pin < 8; ++pin)
    u7->Pins().Add(std::make_unique<TQelFePadItem>(mm(pin, 0), nullptr));
  b.square(StLayerPasteTop, mm(29, 30), kMm, QStringLiteral("U7"), QStringLiteral("1"));
  b.square(StLayerPasteTop, mm(31, 30), kMm, QStringLiteral("U7"), QStringLiteral("2"));
  TQelFeComponent* d2 = b.component(QStringLiteral("D2"), mm(5, 6), StLayerComponentsBottom);
  d2->SetStyle(csDiode);
  d2->SetRot(270);
  b.square(StLayerPasteBottom, mm(4, 6), kMm, QStringLiteral("D2"));
  b.square(StLayerPasteBottom, mm(6, 6), kMm, QStringLiteral("D2"));
  TStPnpList top, bottom;
  BuildFootprintLists(b.board, top, bottom, false);
  const TStPnpItem* t = top.GetItemByDes(QStringLiteral("U7"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fLocation, mm(30, 31));
  EXPECT_EQ(t->fQelCompStyle, csIC);
  EXPECT_EQ(t->fPadCount, 8) << "the component's pins, not the two openings";
  EXPECT_EQ(t->fMPN, QStringLiteral("LM358DR"));
  EXPECT_EQ(t->fDescription, QStringLiteral("Dual op amp"));
  EXPECT_FLOAT_EQ(t->fRotation, 90.0f);
  EXPECT_TRUE(t->fTopSide);
  const TStPnpItem* d = bottom.GetItemByDes(QStringLiteral("D2"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fQelCompStyle, csDiode);
  EXPECT_FLOAT_EQ(d->fRotation, 270.0f);
  EXPECT_FALSE(d->fTopSide);
  EXPECT_EQ(d->fLPadLoc.Count(), 2);
}

TEST(BuildFootprintLists, WithoutComponentLayerEveryOpeningIsHighlighted) {
  Board b;
  b.layer(StLayerTestPadsTop);
  b.square(StLayerPasteTop, mm(5, 5), kMm, QStringLiteral("U1"), QStringLiteral("1"));
  b.square(StLayerPasteTop, mm(7, 5), kMm, QStringLiteral("U1"), QStringLiteral("2"));
  TStPnpList top, bottom;
  BuildFootprintLists(b.board, top, bottom, false);
  ASSERT_EQ(top.Count(), 1);
  EXPECT_EQ(top.Items(0)->fQelCompStyle, csUndef);
  const TQelLayerItem* hl = StencilLayer(b.board, StLayerHighlightTop);
  ASSERT_NE(hl, nullptr);
  // Two 50 um squares at the openings, then the component's box.
  const TQelListFeature& fs = hl->LastSet()->FFeatures;
  ASSERT_EQ(fs.Count(), 3);
  EXPECT_EQ(fs.GetItem(0)->BoundBox, TQelBox::CreateCentered(50000, mm(5, 5)));
  EXPECT_EQ(fs.GetItem(1)->BoundBox, TQelBox::CreateCentered(50000, mm(7, 5)));
  EXPECT_EQ(fs.GetItem(2)->BoundBox, TQelBox(mm(4.5, 4.5), mm(7.5, 5.5)));
}

// On a panel of two boards 30 mm apart every highlight is drawn on both.
TEST(BuildFootprintLists, HighlightsOnEveryBoardOfAPanel) {
  Board b;
  b.component(QStringLiteral("U1"), mm(6, 5));
  b.square(StLayerPasteTop, mm(5, 5), kMm, QStringLiteral("U1"), QStringLiteral("1"));
  b.square(StLayerPasteTop, mm(7, 5), kMm, QStringLiteral("U1"), QStringLiteral("2"));
  TStPnpList top, bottom;
  BuildFootprintLists(b.board, top, bottom, false, {TQelPoint(0, 0), mm(30, 0)});
  const TQelListFeature& fs = StencilLayer(b.board, StLayerHighlightTop)->LastSet()->FFeatures;
  std::vector<TQelBox> boxes;
  for (qsizetype i = 0; i < fs.Count(); ++i) boxes.push_back(fs.GetItem(i)->BoundBox);
  // A square at the placement point per opening, then the component's box, each on both boards.
  const TQelBox at1 = TQelBox::CreateCentered(50000, mm(6, 5)), at2 = TQelBox::CreateCentered(50000, mm(36, 5));
  EXPECT_EQ(boxes, (std::vector<TQelBox>{at1, at2, at1, at2, TQelBox(mm(4.5, 4.5), mm(7.5, 5.5)),
                                         TQelBox(mm(34.5, 4.5), mm(37.5, 5.5))}));
}
