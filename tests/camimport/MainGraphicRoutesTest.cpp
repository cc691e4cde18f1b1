// Routes from selections, the automatic contour, deleting routes and the contour's validity.

#include "CustomerOutline.h"
#include "GraphicFixture.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <functional>

namespace {

struct RoutesFixture : ::testing::Test {
  RoutesFixture() {
    g.SetDefaultRout(2400000);
    g.Clear();
    outline = brushLayer(260);
  }
  void select() {
    g.SelectIntoHighlight(featuresOf(*outline));
  }
  TMainGraphic g;
  std::unique_ptr<TQelLayerItem> outline;
};

// A closed rectangle with quarter-round corners of radius r, counter-clockwise from the south
// side: four lines and four arcs tagged firstTag..
void addRoundedRect(TQelLayerItem& l, double x0, double y0, double x1, double y1, double r, int32_t firstTag) {
  TQelShape* brush = l.Shapes().GetItem(0);
  const auto arc = [&](TQelPoint a, TQelPoint b, TQelPoint c, int32_t tag) {
    auto f = std::make_unique<TQelFeArc>(a, b, c, false, brush);
    f->SetTag(tag);
    l.AddFeature(std::move(f));
  };
  addLine(l, mm(x0 + r, y0), mm(x1 - r, y0), firstTag);
  arc(mm(x1 - r, y0), mm(x1, y0 + r), mm(x1 - r, y0 + r), firstTag + 1);
  addLine(l, mm(x1, y0 + r), mm(x1, y1 - r), firstTag + 2);
  arc(mm(x1, y1 - r), mm(x1 - r, y1), mm(x1 - r, y1 - r), firstTag + 3);
  addLine(l, mm(x1 - r, y1), mm(x0 + r, y1), firstTag + 4);
  arc(mm(x0 + r, y1), mm(x0, y1 - r), mm(x0 + r, y1 - r), firstTag + 5);
  addLine(l, mm(x0, y1 - r), mm(x0, y0 + r), firstTag + 6);
  arc(mm(x0, y0 + r), mm(x0 + r, y0), mm(x0 + r, y0 + r), firstTag + 7);
}

TEST_F(RoutesFixture, ClosedRectangleBecomesTheOuterRoute) {
  addRect(*outline, 0, 0, 100, 80, 11);
  select();
  const QString list = g.AddRoutes(0, 2400000, false, 0);
  ASSERT_EQ(routesOf(g).size(), 1u);
  TQelFeSlotItem* r = routesOf(g).front();
  EXPECT_EQ(r->Name(), QStringLiteral("Outer"));
  EXPECT_EQ(r->Tag(), 1);
  EXPECT_EQ(r->Shape()->Tag(), 90);
  QStringList tags = list.section(QLatin1Char('='), 1).split(QLatin1Char(','));
  tags.sort();
  EXPECT_EQ(list.section(QLatin1Char('='), 0, 0), QStringLiteral("1"));
  EXPECT_EQ(tags, QStringList({"11", "12", "13", "14"}));
  EXPECT_TRUE(g.ValidContour());
  EXPECT_FLOAT_EQ(g.BoardArea(), 0.8f);
  EXPECT_EQ(g.BoardSize().GetWidth(), 100 * kMm);
  EXPECT_EQ(g.BoardSize().GetHeight(), 80 * kMm);
  EXPECT_EQ(g.LayHighlight()->FeatureCount(), 0);  // the selection is cleared
}

TEST_F(RoutesFixture, TwoSeparateInnerChainsAndASingleScoringLine) {
  addRect(*outline, 10, 10, 20, 20, 1);
  addRect(*outline, 40, 10, 50, 20, 5);
  select();
  const QStringList list = g.AddRoutes(1, 1000000, false, 0).split(QStringLiteral("\r\n"));
  ASSERT_EQ(list.size(), 2);
  EXPECT_TRUE(list[0].startsWith(QStringLiteral("1=")));
  EXPECT_TRUE(list[1].startsWith(QStringLiteral("2=")));
  for (TQelFeSlotItem* r : routesOf(g)) EXPECT_EQ(r->Name(), QStringLiteral("Inner"));

  auto line = brushLayer(260);
  addLine(*line, mm(0, 50), mm(100, 50), 77);
  g.SelectIntoHighlight(featuresOf(*line));
  EXPECT_EQ(g.AddRoutes(3, 500000, false, 0), QStringLiteral("3=77"));
  EXPECT_EQ(routesOf(g).back()->Name(), QString());
  EXPECT_EQ(routesOf(g).back()->Shape()->Tag(), 95);
  EXPECT_EQ(g.RoutCount(), 2);  // scoring does not count
}

TEST_F(RoutesFixture, PadsBecomeTrackRoutesAndAskAboutTheSize) {
  auto pads = std::make_unique<TQelLayerItem>(1280);
  pads->AddShape(std::make_unique<TQelShBasic>(3 * kMm, ShRound, 0.0f));
  pads->AddShape(std::make_unique<TQelShRect>(kMm, kMm, ShSquare, 0.0f));
  auto round = std::make_unique<TQelFePadItem>(mm(10, 10), pads->Shapes().GetItem(0));
  round->SetTag(21);
  pads->AddFeature(std::move(round));
  auto square = std::make_unique<TQelFePadItem>(mm(30, 10), pads->Shapes().GetItem(1));
  square->SetTag(22);
  pads->AddFeature(std::move(square));
  g.SelectIntoHighlight(featuresOf(*pads));
  ScriptedMessages messages{mrNo};
  const QString list = g.AddRoutes(2, kMm, false, 0);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("this 1x1 contour.")));
  EXPECT_EQ(list, QStringLiteral("1=21"));
  ASSERT_EQ(routesOf(g).size(), 1u);
  TQelFeSlotItem* track = routesOf(g).front();
  EXPECT_EQ(track->Name(), QStringLiteral("Track"));
  ASSERT_EQ(track->Segments().Count(), 4);
  for (qsizetype i = 0; i < 4; ++i) EXPECT_EQ(track->Segments().GetItem(i)->PolyStepType(), psCWArc);
  EXPECT_EQ(track->Location(), mm(10, 11));  // a 2 mm circle
  EXPECT_EQ(g.LayHighlight()->FeatureCount(), 0);
}

// A rounded rectangle's route keeps its rounded corners (radius less the tool's) and its square
// ones: 10 x 6 mm, 2 mm corners at north-east and south-west, a 1 mm tool.
TEST_F(RoutesFixture, RoundedRectanglePadKeepsItsCorners) {
  auto pads = std::make_unique<TQelLayerItem>(1280);
  pads->AddShape(std::make_unique<TQelShRounded>(10 * kMm, 6 * kMm, 2 * kMm, ShRound, 0.0f, true, false, true, false));
  auto pad = std::make_unique<TQelFePadItem>(mm(50, 50), pads->Shapes().GetItem(0));
  pad->SetTag(31);
  pads->AddFeature(std::move(pad));
  g.SelectIntoHighlight(featuresOf(*pads));
  ScriptedMessages messages;
  EXPECT_EQ(g.AddRoutes(2, kMm, false, 0), QStringLiteral("1=31"));
  EXPECT_TRUE(messages.texts().isEmpty());
  ASSERT_EQ(routesOf(g).size(), 1u);
  const TQelFeSlotItem* track = routesOf(g).front();
  EXPECT_EQ(track->Location(), mm(45.5, 52.5));  // the square north-west corner
  struct Step {
    TQelPolyStepType type;
    TQelPoint end, centre;
  };
  const std::vector<Step> expected{
      {psLine, mm(53, 52.5), {}},         {psCWArc, mm(54.5, 51), mm(53, 51)},
      {psLine, mm(54.5, 47.5), {}},       {psLine, mm(47, 47.5), {}},
      {psCWArc, mm(45.5, 49), mm(47, 49)}, {psLine, mm(45.5, 52.5), {}},
  };
  ASSERT_EQ(track->Segments().Count(), qsizetype(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const TQelPolyStepItem* step = track->Segments().GetItem(qsizetype(i));
    SCOPED_TRACE(i);
    EXPECT_EQ(step->PolyStepType(), expected[i].type);
    EXPECT_EQ(step->EndLocation, expected[i].end);
    if (expected[i].type != psLine) { EXPECT_EQ(step->Center, expected[i].centre); }
  }
}

TEST_F(RoutesFixture, OnlyNonLineFeaturesGiveAnEmptyList) {
  auto regions = std::make_unique<TQelLayerItem>(1280);
  auto poly = std::make_unique<TQelFePolygonItem>(mm(0, 0));
  regions->AddFeature(std::move(poly));
  g.SelectIntoHighlight(featuresOf(*regions));
  EXPECT_EQ(g.AddRoutes(0, 2400000, false, 0), QString());
  EXPECT_TRUE(routesOf(g).empty());
  EXPECT_EQ(g.LayHighlight()->FeatureCount(), 0);
}

TEST_F(RoutesFixture, AWideDrawnOutlineAsksHowItIsMeant) {
  outline = brushLayer(260, 0.8);
  addRect(*outline, 0, 0, 100, 80, 1);
  select();
  ScriptedMessages messages{mrFirstCommand + 1};
  g.AddRoutes(0, 2400000, false, 0);
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests().front().caption, QStringLiteral("Create outer contour"));
  EXPECT_TRUE(messages.requests().front().buttons[1].contains(QStringLiteral("99.2 x 79.2 mm")))
      << messages.requests().front().buttons[1].toStdString();
  EXPECT_EQ(g.BoardSize().GetWidth(), 99200000);
  EXPECT_EQ(g.BoardSize().GetHeight(), 79200000);
}

TEST_F(RoutesFixture, DeleteRoutesFreesTheirSourceTags) {
  addRect(*outline, 0, 0, 100, 80, 1);
  select();
  g.AddRoutes(0, 2400000, false, 0);
  auto slot = brushLayer(260);
  addLine(*slot, mm(10, 40), mm(30, 40), 7);
  addLine(*slot, mm(30, 40), mm(30, 50), 8);
  g.SelectIntoHighlight(featuresOf(*slot));
  EXPECT_TRUE(g.AddRoutes(2, 1000000, false, 0).startsWith(QStringLiteral("2=")));
  g.DeleteRoutes(QStringLiteral("2=7,8"));
  ASSERT_EQ(routesOf(g).size(), 1u);
  const std::vector<int32_t> ids = g.ContourIDs();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 2);
  g.DeleteRoutes(QStringLiteral("-1"));
  EXPECT_TRUE(routesOf(g).empty());
  EXPECT_TRUE(g.ContourIDs().empty());
  EXPECT_FALSE(g.ValidContour());
}

// The outer route goes in front of the routes made before it; the route made after it still gets
// a number of its own, so deleting the outer route deletes it alone.
TEST_F(RoutesFixture, RoutesMadeAroundTheOuterOneKeepNumbersOfTheirOwn) {
  addRect(*outline, 10, 10, 20, 20, 1);
  select();
  EXPECT_TRUE(g.AddRoutes(1, 1000000, false, 0).startsWith(QStringLiteral("1=")));
  auto edge = brushLayer(260);
  addRect(*edge, 0, 0, 100, 80, 11);
  g.SelectIntoHighlight(featuresOf(*edge));
  const QString outer = g.AddRoutes(0, 2400000, false, 0);
  EXPECT_TRUE(outer.startsWith(QStringLiteral("2="))) << outer.toStdString();
  auto hole = brushLayer(260);
  addRect(*hole, 40, 10, 50, 20, 21);
  g.SelectIntoHighlight(featuresOf(*hole));
  const QString inner = g.AddRoutes(1, 1000000, false, 0);
  EXPECT_TRUE(inner.startsWith(QStringLiteral("3="))) << inner.toStdString();
  std::vector<int> numbers;
  for (const TQelFeSlotItem* r : routesOf(g)) numbers.push_back(r->Tag());
  EXPECT_EQ(numbers, (std::vector<int>{2, 1, 3}));
  g.DeleteRoutes(outer);
  ASSERT_EQ(routesOf(g).size(), 2u);
  for (const TQelFeSlotItem* r : routesOf(g)) EXPECT_EQ(r->Name(), QStringLiteral("Inner"));

  // The automatic contour made after the user's inner routes numbers past them too.
  g.DeleteRoutes(QStringLiteral("-1"));
  g.SelectIntoHighlight(featuresOf(*hole));
  EXPECT_TRUE(g.AddRoutes(1, 1000000, false, 0).startsWith(QStringLiteral("1=")));
  g.LoadImage(1, 260, std::move(edge));
  QString info;
  g.OnAutoContour = [&](void*, const QString& i, int, int) { info = i; };
  ScriptedMessages messages;
  g.AutoContour();
  ASSERT_EQ(routesOf(g).size(), 2u);
  EXPECT_EQ(routesOf(g).front()->Name(), QStringLiteral("Outer"));
  EXPECT_EQ(routesOf(g).front()->Tag(), 2);
  EXPECT_TRUE(info.startsWith(QStringLiteral("2="))) << info.toStdString();
}

// What a selection is tells the import window which route buttons to offer: closed chains make
// contours, orthogonal ones may be scored, and a single chain may become the outer contour.
TEST(ChainTypes, SelectionsSayWhatRoutesTheyMake) {
  const auto rectangle = [](TQelLayerItem& l) { addRect(l, 0, 0, 40, 30, 1); };
  // clang-format off
  const struct { const char* name; std::function<void(TQelLayerItem&)> draw; bool withOuter; const char* types; } kCases[] = {
      {"Nothing",          [](TQelLayerItem&) {},                                       false, "E"},
      {"ClosedRectangle",  rectangle,                                                  false, "COS"},
      {"SlantedTriangle",  [](TQelLayerItem& l) {
                             addLine(l, mm(0, 0), mm(10, 0), 1);
                             addLine(l, mm(10, 0), mm(0, 10), 2);
                             addLine(l, mm(0, 10), mm(0, 0), 3); },                     false, "CS"},
      {"OpenThreeSides",   [](TQelLayerItem& l) {
                             addLine(l, mm(0, 0), mm(10, 0), 1);
                             addLine(l, mm(10, 0), mm(10, 10), 2);
                             addLine(l, mm(10, 10), mm(0, 10), 3); },                   false, "OS"},
      {"OneLine",          [](TQelLayerItem& l) { addLine(l, mm(0, 0), mm(10, 0), 1); }, false, "OS"},
      {"TwoRectangles",    [](TQelLayerItem& l) {
                             addRect(l, 0, 0, 10, 10, 1);
                             addRect(l, 20, 0, 30, 10, 5); },                           false, "CO"},
      {"RectangleAndALine", [](TQelLayerItem& l) {
                             addRect(l, 0, 0, 10, 10, 1);
                             addLine(l, mm(20, 0), mm(30, 0), 5); },                    false, "O"},
      {"BesideAnOuterRoute", rectangle,                                                true,  "CO"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    if (c.withOuter) {
      auto edge = brushLayer(260);
      addRect(*edge, -10, -10, 100, 80, 101);
      g.SelectIntoHighlight(featuresOf(*edge));
      g.AddRoutes(0, 2400000, false, 0);
      ASSERT_TRUE(g.ValidContour());
    }
    auto drawn = brushLayer(260);
    c.draw(*drawn);
    g.SelectIntoHighlight(featuresOf(*drawn));
    const TChainTypes t = g.DetermineChainTypes();
    QString got;
    if (t.test(ctClosed)) got += u'C';
    if (t.test(ctOrthogonal)) got += u'O';
    if (t.test(ctSingle)) got += u'S';
    if (t.test(ctEmpty)) got += u'E';
    EXPECT_EQ(got, QString::fromLatin1(c.types));
  }
}

TEST_F(RoutesFixture, ContourWarningIsPutInFrontOnce) {
  addRect(*outline, 0, 0, 50, 50, 1);
  select();
  g.AddRoutes(0, 2400000, false, 0);
  auto slot = brushLayer(260);
  addLine(*slot, mm(40, 10), mm(70, 10), 9);
  g.SelectIntoHighlight(featuresOf(*slot));
  g.AddRoutes(2, 1000000, false, 0);
  g.SetMessageToCAM(QStringLiteral("note\r\n"));
  EXPECT_TRUE(g.ValidContour());
  EXPECT_TRUE(g.ValidContour());
  EXPECT_EQ(g.MessageToCAM().count(QStringLiteral("extend outside")), 1);
  EXPECT_TRUE(g.MessageToCAM().startsWith(QStringLiteral("*** WARNING ***:  Contour objects")));
}

// A scoring line along the board's edge lies on the outer route, not outside it: its box (the
// path and the 0.2 mm scoring tool) is taken 0.1 mm smaller all round before it is compared. A
// slot beyond the edge is outside.
TEST_F(RoutesFixture, ScoringOnTheEdgeIsNoContourOutside) {
  addRect(*outline, 0, 0, 100, 80, 1);
  select();
  g.AddRoutes(0, 2400000, false, 0);
  const struct {
    const char* what;
    int mode;
    TQelPoint from, to;
    bool warned;
  } cases[] = {
      {"scoring on the south edge", 3, mm(0, 0), mm(100, 0), false},
      {"scoring on the east edge", 3, mm(100, 0), mm(100, 80), false},
      {"a slot across the east edge", 2, mm(90, 40), mm(100.5, 40), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g.SetMessageToCAM(QString());
    auto drawn = brushLayer(260);
    addLine(*drawn, c.from, c.to, 50);
    g.SelectIntoHighlight(featuresOf(*drawn));
    const QString made = g.AddRoutes(c.mode, 200000, false, 0);
    ASSERT_TRUE(g.ValidContour());
    EXPECT_EQ(g.MessageToCAM().contains(QStringLiteral("extend outside")), c.warned) << g.MessageToCAM().toStdString();
    g.DeleteRoutes(made);
  }
}

// An inner cut-out with round corners: the cutter fits when a corner's radius and 0.1 mm reach
// half its diameter; otherwise the user is asked, and "No" leaves the cut-out without a route.
TEST_F(RoutesFixture, InnerCornersJustUnderTheCutterRadiusAreAsked) {
  const struct {
    double cornerMm;
    bool asked;
  } cases[] = {{0.95, false}, {0.9, false}, {0.85, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cornerMm);
    g.DeleteRoutes(QStringLiteral("-1"));
    auto drawn = brushLayer(260);
    addRoundedRect(*drawn, 30, 30, 50, 42, c.cornerMm, 1);
    g.SelectIntoHighlight(featuresOf(*drawn));
    ScriptedMessages messages;
    if (c.asked) messages.add(mrNo);
    const QString made = g.AddRoutes(1, 2000000, false, 0);
    ASSERT_EQ(messages.texts().size(), c.asked ? 1 : 0);
    EXPECT_EQ(routesOf(g).size(), c.asked ? 0u : 1u);
    if (c.asked) {
      EXPECT_EQ(made, QString());
      EXPECT_TRUE(messages.texts().front().startsWith(
          QStringLiteral("The selected tool diameter (2 mm) appears to be too large to properly cut this contour.")))
          << messages.texts().front().toStdString();
    }
  }
}

// Whether the cutter fits an inner cut-out is judged on all its arcs: a notch whose arc is centred
// outside the cut-out is too tight for a 2 mm cutter as well, and the user is asked.
TEST_F(RoutesFixture, InnerCutOutNotchCentredOutsideIsAsked) {
  auto drawn = brushLayer(260);
  addLine(*drawn, mm(30, 30), mm(39.5, 30), 1);
  auto notch = std::make_unique<TQelFeArc>(mm(39.5, 30), mm(40.5, 30), mm(40, 29.8), true,
                                           drawn->Shapes().GetItem(0));
  notch->SetTag(2);
  drawn->AddFeature(std::move(notch));
  addLine(*drawn, mm(40.5, 30), mm(50, 30), 3);
  addLine(*drawn, mm(50, 30), mm(50, 42), 4);
  addLine(*drawn, mm(50, 42), mm(30, 42), 5);
  addLine(*drawn, mm(30, 42), mm(30, 30), 6);
  g.SelectIntoHighlight(featuresOf(*drawn));
  ScriptedMessages messages{mrNo};
  EXPECT_EQ(g.AddRoutes(1, 2000000, false, 0), QString());
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                  "The selected tool diameter (2 mm) appears to be too large to "
                                  "properly cut this contour.\r\nAre you sure you wish to create a "
                                  "contour with this tool size?")});
  EXPECT_TRUE(routesOf(g).empty());
}

// A plated inner cut-out is a slot: its path runs half the cutter inside the drawn edge.
TEST_F(RoutesFixture, PlatedInnerCutOutBecomesASlotInsideTheEdge) {
  addRect(*outline, 30, 30, 50, 42, 1);
  select();
  EXPECT_EQ(g.AddRoutes(1, 2000000, true, 0), QStringLiteral("1=1,2,3,4"));
  ASSERT_EQ(routesOf(g).size(), 1u);
  TQelFeSlotItem* r = routesOf(g).front();
  EXPECT_EQ(r->Name(), QStringLiteral("Slot"));
  EXPECT_GE(r->Shape()->Tag(), 61);
  EXPECT_LE(r->Shape()->Tag(), 69);
  EXPECT_EQ(r->Segments().BoundBox(), TQelBox(31 * kMm, 31 * kMm, 49 * kMm, 41 * kMm));
}

// Cutters above 3.2 mm are noted for the maker with the route's start, from a chain and from a
// pad alike; 3.2 mm itself is not.
TEST_F(RoutesFixture, WideSlotCuttersAreNotedForTheMaker) {
  auto pads = std::make_unique<TQelLayerItem>(1280);
  pads->AddShape(std::make_unique<TQelShBasic>(10 * kMm, ShRound, 0.0f));
  auto pad = std::make_unique<TQelFePadItem>(mm(10, 10), pads->Shapes().GetItem(0));
  pad->SetTag(21);
  pads->AddFeature(std::move(pad));
  auto slot = brushLayer(260);
  addLine(*slot, mm(20, 40), mm(40, 40), 7);
  addLine(*slot, mm(40, 40), mm(40, 50), 8);
  const struct {
    const char* what;
    const TQelLayerItem* drawn;
    int32_t dia;
    QString noted;
  } cases[] = {
      {"chain 3.3", slot.get(), 3300000, QStringLiteral("Slot with tool diameter 3.3mm at (20.0, 40.0)")},
      {"chain 3.2", slot.get(), 3200000, QString()},
      {"pad 3.5", pads.get(), 3500000, QStringLiteral("Slot with tool diameter 3.5mm at (10.0, 13.25)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g.SetMessageToCAM(QString());
    g.SelectIntoHighlight(featuresOf(*c.drawn));
    g.DeleteRoutes(g.AddRoutes(2, c.dia, false, 0));
    EXPECT_EQ(g.MessageToCAM(), c.noted);
  }
}

// The automatic contour's verdicts on drawn outlines.
struct AutoCase {
  const char* what;
  std::vector<std::array<double, 4>> rects;
  bool open;
  int routes;
  const char* report;  // a part of the information text, "" for none
};

TEST(AutoContour, Verdicts) {
  const std::vector<AutoCase> cases{
      {"one chain", {{0, 0, 100, 80}}, false, 1, "An outer contour has been"},
      {"nested", {{0, 0, 100, 80}, {20, 20, 40, 40}}, false, 2, "and an inner contour have"},
      {"two nested", {{0, 0, 100, 80}, {20, 20, 40, 40}, {60, 20, 80, 40}}, false, 3, "and 2 inner contours have"},
      {"separate", {{0, 0, 50, 50}, {60, 0, 110, 50}}, false, 0, ""},
      {"touching", {{0, 0, 50, 50}, {40, 10, 90, 40}}, false, 0, ""},
      {"open", {{0, 0, 100, 80}}, true, 0, ""},
      {"under 10 mm", {{0, 0, 8, 8}}, false, 0, ""},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    auto outline = brushLayer(260);
    int tag = 1;
    for (const auto& r : c.rects) {
      addRect(*outline, r[0], r[1], r[2], r[3], tag);
      tag += 4;
    }
    if (c.open) outline->LastSet()->Features().Delete(3);
    g.LoadImage(1, 260, std::move(outline));
    int events = 0;
    g.OnAutoContour = [&](void*, const QString& info, int mode, int dia) {
      ++events;
      EXPECT_TRUE(info.contains(QLatin1Char('=')));
      EXPECT_EQ(dia, 2400000);
      EXPECT_EQ(mode, events == 1 ? 0 : 1);
    };
    ScriptedMessages messages;
    g.AutoContour();
    EXPECT_EQ(int(routesOf(g).size()), c.routes);
    EXPECT_EQ(events, c.routes);
    if (*c.report) {
      ASSERT_EQ(messages.texts().size(), 1);
      EXPECT_TRUE(messages.texts().front().contains(QString::fromLatin1(c.report))) << messages.texts().front().toStdString();
      const auto& outer = c.rects.front();
      EXPECT_EQ(g.BoardSize(), TQelBox(mm(outer[0], outer[1]), mm(outer[2], outer[3])));
      EXPECT_EQ(routesOf(g).front()->Name(), QStringLiteral("Outer"));
    } else {
      EXPECT_TRUE(messages.texts().isEmpty());
    }
  }
}

// A cut-out whose corners are rounder than the default cutter can mill gets the largest cutter
// that fits (radius + 0.1 mm at least half the diameter): 2.4 mm less 0.4 mm a step down to
// 1.4 mm, then 0.2 mm a step; below 0.8 mm the cut-out is left to the user.
TEST(AutoContour, InnerCornersChooseASmallerCutter) {
  // clang-format off
  const struct { double cornerMm; int32_t dia; } kCases[] = {
      {0.9,  2000000},  // 1.0 mm reaches half of 2.0 only with the margin
      {0.85, 1600000},  // 1.8 would fit, but above 1.4 mm the cutter shrinks by 0.4 mm
      {0.45, 1000000},  // below 1.4 mm it shrinks by 0.2 mm: 1.2, then 1.0
      {0.3,   800000},  // the smallest cutter tried
      {0.25,        0},  // none fits: no inner route
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cornerMm);
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    auto outline = brushLayer(260);
    addRect(*outline, 0, 0, 100, 80, 1);
    addRoundedRect(*outline, 30, 30, 50, 42, c.cornerMm, 11);
    g.LoadImage(1, 260, std::move(outline));
    std::vector<std::pair<int, int>> told;  // kind, diameter
    g.OnAutoContour = [&](void*, const QString&, int mode, int dia) { told.emplace_back(mode, dia); };
    ScriptedMessages messages;
    g.AutoContour();
    std::vector<std::pair<int, int>> expected{{0, 2400000}};
    if (c.dia) expected.emplace_back(1, c.dia);
    EXPECT_EQ(told, expected);
    const std::vector<TQelFeSlotItem*> rs = routesOf(g);
    ASSERT_EQ(rs.size(), expected.size());
    EXPECT_EQ(rs.front()->Name(), QStringLiteral("Outer"));
    if (c.dia) {
      EXPECT_EQ(rs.back()->Name(), QStringLiteral("Inner"));
      auto* tool = dynamic_cast<const TQelShDrillTool*>(rs.back()->Shape());
      ASSERT_NE(tool, nullptr);
      EXPECT_EQ(tool->OrigWidth(), c.dia);
      EXPECT_EQ(tool->Width(), kContourLineWidth);
    }
    // Only the tools in use are left: the 2.4 mm inner tool tried first is gone.
    EXPECT_EQ(g.LayContour()->ShapeCount(), qsizetype(expected.size()));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(
        c.dia ? QStringLiteral("and an inner contour have") : QStringLiteral("An outer contour has been")));
  }
}

// Without an outline file the drawing on the user layer gives the contour; an outline file wins
// over it.
TEST(AutoContour, FromTheDrawingOnlyWithoutAnOutlineFile) {
  for (bool withOutline : {false, true}) {
    SCOPED_TRACE(withOutline);
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    auto drawing = brushLayer(1792);
    addRect(*drawing, 0, 0, 100, 80, 1);
    g.LoadImage(1, 1792, std::move(drawing));
    if (withOutline) {
      auto outline = brushLayer(260);
      addRect(*outline, 10, 10, 60, 50, 11);
      g.LoadImage(2, 260, std::move(outline));
    }
    ScriptedMessages messages;
    g.AutoContour();
    ASSERT_EQ(routesOf(g).size(), 1u);
    EXPECT_EQ(g.BoardSize(), withOutline ? TQelBox(mm(10, 10), mm(60, 50)) : TQelBox(mm(0, 0), mm(100, 80)));
  }
}

// A fresh graphic whose outline layer is read from a Gerber text.
void loadOutline(TMainGraphic& g, const QByteArray& gerber, const QString& name) {
  g.SetDefaultRout(2400000);
  g.Clear();
  QBuffer file;
  file.setData(gerber);
  file.open(QIODevice::ReadOnly);
  QString report;
  g.LoadImage(1, 260, TQelInParser::Parse(file, name, 260, report));
}

// A 96.5 x 39.1 mm outline of twelve lines, three to a side, each stopping short of the next one's
// start by its gap (mm), written as the Gerber file an export leaves.
QByteArray gappedOutline(const std::array<double, 12>& gaps) {
  const double w = 96.5, h = 39.1;
  std::vector<std::pair<double, double>> p;
  for (int i = 0; i < 3; ++i) p.push_back({w * i / 3, 0});
  for (int i = 0; i < 3; ++i) p.push_back({w, h * i / 3});
  for (int i = 0; i < 3; ++i) p.push_back({w - w * i / 3, h});
  for (int i = 0; i < 3; ++i) p.push_back({0, h - h * i / 3});
  const auto xy = [](double x, double y) {
    return "X" + QByteArray::number(qint64(std::llround(x * 1e6))) + "Y" +
           QByteArray::number(qint64(std::llround(y * 1e6)));
  };
  QByteArray g = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\nD10*\n";
  for (size_t k = 0; k < 12; ++k) {
    const auto [x0, y0] = p[k];
    const auto [x1, y1] = p[(k + 1) % 12];
    const double len = std::hypot(x1 - x0, y1 - y0), back = gaps[k] / len;
    g += xy(x0, y0) + "D02*\n" + xy(x1 - (x1 - x0) * back, y1 - (y1 - y0) * back) + "D01*\n";
  }
  return g + "M02*\n";
}

// An outline whose ends miss each other by less than a cutter could mill still gives the board
// its contour, and the user is told of every gap; a wider gap leaves it open and says where.
TEST(AutoContour, JoinsSmallGapsAndNamesTheOthers) {
  const struct {
    const char* what;
    std::array<double, 12> gaps;
    int routes;
    std::vector<const char*> said;
  } cases[] = {
      {"an export's gaps",
       {0.025, 0.05, 0.08, 0.12, 0.15, 0.18, 0.2, 0.22, 0.24, 0.26, 0.27, 0.28},
       1,
       {"An outer contour has been", "12 gap(s) were joined",
        "0.025 mm between (32.141667, 0.0) and (32.166667, 0.0)",
        "0.28 mm between (0.0, 0.0) and (0.0, 0.28)"}},
      {"one gap of half a millimetre",
       {0, 0, 0, 0, 0.5, 0, 0, 0.2, 0, 0, 0, 0},
       0,
       {"the outline does not close",
        "Gap of 0.5 mm between (96.5, 25.566667) and (96.5, 26.066667)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    loadOutline(g, gappedOutline(c.gaps), QStringLiteral("outline.gko"));
    QStringList members;
    g.OnAutoContour = [&](void*, const QString& info, int, int) {
      members = info.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    };
    ScriptedMessages messages;
    g.AutoContour();
    ASSERT_EQ(messages.texts().size(), 1);
    ASSERT_EQ(int(routesOf(g).size()), c.routes) << messages.texts().front().toStdString();
    for (const char* s : c.said)
      EXPECT_TRUE(messages.texts().front().contains(QString::fromLatin1(s)))
          << messages.texts().front().toStdString();
    if (c.routes == 0) continue;
    EXPECT_EQ(routesOf(g).front()->Name(), QStringLiteral("Outer"));
    EXPECT_EQ(g.BoardSize(), TQelBox(mm(0, 0), mm(96.5, 39.1)));
    // The contour is made of the file's own lines: what was joined is no feature of its own.
    ASSERT_FALSE(members.isEmpty());
    for (const QString& tag : members)
      EXPECT_TRUE(g.Files().LayerByID(260)->LastSet()->Features().GetItemByTag(tag.toInt()))
          << tag.toStdString();
  }
}

TEST(AutoContour, GivesUpAboveThreeThousandFeatures) {
  TMainGraphic g;
  g.SetDefaultRout(2400000);
  g.Clear();
  auto outline = brushLayer(260);
  for (int i = 0; i < 3001; ++i) addLine(*outline, mm(i * 0.01, 0), mm((i + 1) * 0.01, 0), i + 1);
  g.LoadImage(1, 260, std::move(outline));
  g.AutoContour();
  EXPECT_TRUE(routesOf(g).empty());
}

}  // namespace

namespace {

// A route layer whose tool 75 is in no list: the diameter is asked until it fits. Cancel skips
// that tool's routes, so that the question never holds the user who has no diameter to give.
TEST(AddRouteLayer, AsksForUnknownToolsAndSkipsOnCancel) {
  struct Case {
    std::vector<std::optional<QString>> answers;
    std::vector<std::pair<int, int32_t>> forced;
  };
  const std::vector<Case> cases{
      {{QStringLiteral("3"), QStringLiteral("1.2")}, {{75, 1200000}}},
      {{std::nullopt}, {}},
  };
  for (const Case& c : cases) {
    TMainGraphic g;
    auto layer = std::make_unique<TQelLayerItem>(256);
    layer->AddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
    layer->LastShape()->SetTag(75);
    addLine(*layer, mm(0, 0), mm(10, 0), 1);
    std::vector<std::pair<int, int32_t>> forced;
    g.OnForceContour = [&](void* sender) {
      auto* brush = static_cast<TQelShBasic*>(sender);
      forced.emplace_back(brush->Tag(), brush->Width());
    };
    setUserFormatForTesting(UserFormatSettings{});
    ScriptedInputs inputs;
    for (const auto& a : c.answers) inputs.addText(a);
    g.AddRouteLayer(layer.get(), QString());
    setUserFormatForTesting(std::nullopt);
    EXPECT_EQ(forced, c.forced);
    ASSERT_FALSE(inputs.textRequests().empty());
    EXPECT_EQ(inputs.textRequests().front().caption, QStringLiteral("Undefined cutter diameter"));
    EXPECT_EQ(inputs.textRequests().front().prompt, QStringLiteral("Tool diameter for D75"));
  }
}

// A route layer read back without a tool list or attributes: the tools our export makes by
// default have known diameters (outer 0.2 mm drawn, default slot and cut-out 2.4 mm, scoring
// 0.5 mm); the list of diameters wins over them.
TEST(AddRouteLayer, DefaultDiametersOfTheTagsNoListNames) {
  const struct {
    const char* what;
    QString fresedim;
    std::vector<std::pair<int, int32_t>> forced;
  } cases[] = {
      {"no list", QString(), {{60, 2400000}, {70, 2400000}, {80, 200000}, {90, 200000}, {95, 500000}}},
      {"listed", QStringLiteral("70=1.6\r\n80=2.0\r\n"), {{60, 2400000}, {70, 1600000}, {80, 2000000}, {90, 200000}, {95, 500000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    auto layer = std::make_unique<TQelLayerItem>(256);
    int32_t y = 0;
    for (const int tag : {60, 70, 80, 90, 95}) {
      layer->AddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
      layer->LastShape()->SetTag(tag);
      auto f = std::make_unique<TQelFeLine>(mm(0, y), mm(10, y), layer->LastShape());
      layer->AddFeature(std::move(f));
      y += 5;
    }
    std::vector<std::pair<int, int32_t>> forced;
    g.OnForceContour = [&](void* sender) {
      auto* brush = static_cast<TQelShBasic*>(sender);
      forced.emplace_back(brush->Tag(), brush->Width());
    };
    g.AddRouteLayer(layer.get(), c.fresedim);
    EXPECT_EQ(forced, c.forced);
  }
}

}  // namespace

// A real board's outline: about 250 short lines on two apertures of 0.2 mm, its rounded corners
// drawn as polylines of short chords, six of its lines stopping short of the next one's start.
QByteArray polylineOutline(const std::vector<std::pair<size_t, double>>& gaps) {
  const double w = 96.5, h = 39.1, r = 2.0;
  std::vector<std::pair<double, double>> p;
  const double cx[4] = {w - r, w - r, r, r}, cy[4] = {r, h - r, h - r, r};
  for (int c = 0; c < 4; ++c) {
    const double from = (c - 1) * M_PI / 2;
    for (int k = 0; k < 40; ++k) {
      const double a = from + k * (M_PI / 2) / 40;
      p.push_back({cx[c] + r * std::cos(a), cy[c] + r * std::sin(a)});
    }
    const double a = c * M_PI / 2;
    const double x0 = cx[c] + r * std::cos(a), y0 = cy[c] + r * std::sin(a);
    const double x1 = cx[(c + 1) % 4] + r * std::cos(a), y1 = cy[(c + 1) % 4] + r * std::sin(a);
    for (int k = 0; k < 22; ++k) p.push_back({x0 + (x1 - x0) * k / 22, y0 + (y1 - y0) * k / 22});
  }
  const auto xy = [](double x, double y) {
    return "X" + QByteArray::number(qint64(std::llround(x * 1e6))) + "Y" +
           QByteArray::number(qint64(std::llround(y * 1e6)));
  };
  QByteArray g = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.200000*%\n%ADD11C,0.200000*%\n";
  for (size_t k = 0; k < p.size(); ++k) {
    const auto [x0, y0] = p[k];
    const auto [x1, y1] = p[(k + 1) % p.size()];
    double gap = 0;
    for (const auto& [at, mm] : gaps)
      if (at == k) gap = mm;
    const double len = std::hypot(x1 - x0, y1 - y0), back = std::min(gap / len, 0.9);
    g += QByteArray(k % 62 < 40 ? "D11*\n" : "D10*\n") + xy(x0, y0) + "D02*\n" +
         xy(x1 - (x1 - x0) * back, y1 - (y1 - y0) * back) + "D01*\n";
  }
  return g + "M02*\n";
}

TEST(AutoContour, PolylineOutlineWithSixGaps) {
  TMainGraphic g;
  loadOutline(
      g,
      polylineOutline(
          {{45, 0.025}, {70, 0.031}, {100, 0.064}, {150, 0.162}, {180, 0.191}, {230, 0.276}}),
      QStringLiteral("outline.gko"));
  ScriptedMessages messages;
  g.AutoContour();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(routesOf(g).size(), 1u) << messages.texts().front().toStdString();
  EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("6 gap(s) were joined")))
      << messages.texts().front().toStdString();
}

// The customer's outline as it came (nine chains out of order, two backwards, two pens, gaps of up
// to 0.276 mm, loops drawn inside with a zero-width pen) gives the outer contour and the four
// rectangles as cut-outs, and the user is told of the gaps joined.
TEST(AutoContour, CustomersOutlineInOpenChains) {
  TMainGraphic g;
  loadOutline(g, customerOutline(kCustomerGaps), QStringLiteral("board.gko"));
  ScriptedMessages messages;
  g.AutoContour();
  ASSERT_EQ(messages.texts().size(), 1);
  const QString said = messages.texts().front();
  int outer = 0, inner = 0;
  for (const TQelFeSlotItem* r : routesOf(g)) {
    outer += r->Name() == QLatin1String("Outer");
    inner += r->Name() == QLatin1String("Inner");
  }
  EXPECT_EQ(outer, 1) << said.toStdString();
  EXPECT_EQ(inner, 4) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("6 gap(s) were joined"))) << said.toStdString();
}

// Copper without any outline file or drawing: the user is told once why there is no contour, not
// at every later attempt; a new board is told again.
TEST(AutoContour, NoOutlineFileIsToldOnce) {
  TMainGraphic g;
  g.SetDefaultRout(2400000);
  g.Clear();
  auto copper = brushLayer(1280);
  addRect(*copper, 0, 0, 100, 80, 1);
  g.LoadImage(1, 1280, std::move(copper));
  ScriptedMessages messages;
  g.AutoContour();
  g.AutoContour();
  EXPECT_TRUE(routesOf(g).empty());
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().front().startsWith(
      QStringLiteral("No board contour was made: no file is linked as the board outline.")));
  g.Clear();
  g.AutoContour();
  EXPECT_EQ(messages.texts().size(), 1) << "a board without copper has nothing to tell";
  auto again = brushLayer(1280);
  addRect(*again, 0, 0, 100, 80, 1);
  g.LoadImage(1, 1280, std::move(again));
  g.AutoContour();
  EXPECT_EQ(messages.texts().size(), 2);
}
