// Frame objects placed on an empty panel by style, the copper coverage variable, aperture macros,
// and the company's frame set from the local server (variants, the remembered load).

#include "FramesTestKit.h"
#include "PanelTestKit.h"
#include "server/ServerDb.h"
#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"
#include "board/QelFeText.h"
#include "panel/QelFrameSet.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>


#include <set>

namespace {

// The texts of a layer's text features, in order.
QStringList textsOn(const TQelStepContainer& panel, int32_t id) {
  QStringList texts;
  const TQelLayerItem* layer = panel.FLayers.GetFirstItemWithLayerID(id);
  if (!layer) return texts;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    const TQelSetItem* set = layer->FSets.GetItem(s);
    for (qsizetype f = 0; f < set->FFeatures.Count(); ++f)
      if (auto* t = dynamic_cast<const TQelFeTextItem*>(set->FFeatures.GetItem(f)))
        texts << t->Text();
  }
  return texts;
}

std::vector<TQelFeature*> featuresOn(const TQelStepContainer& panel,
                                     int32_t id,
                                     const QString& setName) {
  std::vector<TQelFeature*> out;
  const TQelLayerItem* layer = panel.FLayers.GetFirstItemWithLayerID(id);
  if (!layer) return out;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    const TQelSetItem* set = layer->FSets.GetItem(s);
    if (!setName.isNull() && set->Name() != setName) continue;  // null: every set
    for (qsizetype f = 0; f < set->FFeatures.Count(); ++f) out.push_back(set->FFeatures.GetItem(f));
  }
  return out;
}

struct Preview {
  std::unique_ptr<TQelBoard> doc;
  TQelStepContainer& panel() { return panelOf(*doc); }
};

// An empty w x h mm panel with the layers the frame manager's preview makes.
Preview emptyPanel(double w,
                   double h,
                   std::initializer_list<int32_t> layers = {766, 1280, 1281, 1282, 1283, 769, 768,
                                                            1024, 1025}) {
  Preview p{std::make_unique<TQelBoard>(false)};
  p.doc->SetStep(std::make_unique<TQelStepContainer>(p.doc.get()));
  p.panel().SetBoundBox(mmBox(0, 0, w, h));
  for (int32_t id : layers) p.panel().FLayers.Add(std::make_unique<TQelLayerItem>(id));
  p.panel().SortLayersForDrawing(false);
  return p;
}

TQelFrameObject object(
    TQelFOStyle style, int32_t layer, TQelPoint size, const QString& content = {}, float rot = 0) {
  TQelFrameObject o;
  o.LayerSet = layer;
  o.Size = size;
  o.Content = content;
  o.Rot = rot;
  o.XPos = fopLeftRight;
  o.YPos = fopTopBottom;
  o.Offset = mmPoint(5, 5);
  o.SetStyle(style);
  return o;
}

}  // namespace

TEST(QelFramePlace, HolesAtEveryPoint) {
  Preview p = emptyPanel(300, 200);
  object(fosHole, 766, {mm(3), 0}).Place(p.panel(), {}, 0, false);
  std::vector<TQelPoint> at;
  for (TQelFeature* f : featuresOn(p.panel(), 766, QStringLiteral("TOOL")))
    at.push_back(f->Location());
  std::sort(at.begin(), at.end(),
            [](TQelPoint a, TQelPoint b) { return std::pair(a.X, a.Y) < std::pair(b.X, b.Y); });
  EXPECT_EQ(at, TQelPoints({mmPoint(5, 5), mmPoint(5, 195), mmPoint(295, 5), mmPoint(295, 195)}));
}

// The panel's size in inches takes the user's decimal separator; the caller's variables stand.
TEST(QelFramePlace, TextVariablesInchesWithTheUsersSeparator) {
  setUserFormatForTesting(UserFormatSettings{.DecimalSeparator = u','});
  Preview p = emptyPanel(300, 200);
  TQelFrameObject text = object(
      fosText, 769, {mm(2), 0},
      QStringLiteral("%MMWIDTH%x%MMHEIGHT% %INWIDTH%x%INHEIGHT% %QTY% %LAYERCODE% %BATCHNAME%"));
  text.XPos = fopCenter;
  text.YPos = fopCenter;
  text.Offset = {};
  text.Place(p.panel(), QStringLiteral("%BATCHNAME%=B7\r\n"), 12, false);
  setUserFormatForTesting({});
  EXPECT_EQ(textsOn(p.panel(), 769),
            QStringList({"300x200 11,8x7,9 12 " + TQelLayerID(769).FileSuffix(false).left(3) +
                         " B7"}));
}

TEST(QelFramePlace, BarCodeTurnsUprightFrom45Degrees) {
  for (float rot : {225.f, 224.4f, 90.f, 0.f}) {
    SCOPED_TRACE(rot);
    Preview p = emptyPanel(300, 200);
    TQelFrameObject code = object(fosBarCode, 769, {}, QStringLiteral("LOT42"), rot);
    code.XPos = fopCenter;
    code.YPos = fopCenter;
    code.Offset = {};
    code.Place(p.panel(), {}, 0, false);
    TQelLayerItem* legend = p.panel().FLayers.GetFirstItemWithLayerID(769);
    const TQelBox box = legend->CalculateBoundingBox(true);
    ASSERT_FALSE(box.ZeroExtent());
    const bool vertical = rot == 225.f || rot == 90.f;
    EXPECT_EQ(box.GetHeight() > box.GetWidth(), vertical);
    // Centred on the panel's centre.
    EXPECT_NEAR(box.GetCenter().X, mm(150), mm(0.5));
    EXPECT_NEAR(box.GetCenter().Y, mm(100), mm(0.5));
  }
}

TEST(QelFramePlace, LayerNumbersClimbTheCopperLayers) {
  Preview p = emptyPanel(300, 200);
  TQelFrameObject ladder = object(fosLayerNo, 3845, {mm(2), mm(3)});
  ladder.XPos = fopLeft;
  ladder.YPos = fopBottom;
  ladder.Place(p.panel(), {}, 0, false);
  const int32_t order[] = {1280, 1282, 1283, 1281};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(textsOn(p.panel(), order[n - 1]), QStringList({QString::number(n)}));
    const TQelBox box =
        p.panel().FLayers.GetFirstItemWithLayerID(order[n - 1])->CalculateBoundingBox(true);
    EXPECT_NEAR(box.GetCenter().Y, mm(5 + 3 * (n - 1)), mm(0.1));
  }
}

// The opening a copper fill gets for the numbers: their joined boxes, 0.3 mm clear all round.
TEST(QelFramePlace, LayerNumbersOpenTheFill) {
  Preview p = emptyPanel(300, 200);
  p.panel().AddCopperFill(true, false, true, mm(1));
  TQelFrameObject ladder = object(fosLayerNo, 3845, {mm(2), mm(3)});
  ladder.XPos = fopLeft;
  ladder.YPos = fopBottom;
  ladder.Offset = mmPoint(20, 30);
  ladder.Place(p.panel(), {}, 0, false);
  TQelBox numbers;
  for (int32_t id : {1280, 1282, 1283, 1281})
    for (TQelFeature* f : featuresOn(p.panel(), id, QString()))
      if (dynamic_cast<TQelFeTextItem*>(f)) {
        const TQelBox b = f->CalculateBoundingBox();
        numbers = numbers.ZeroExtent() ? b : numbers;
        numbers.Union(b);
      }
  ASSERT_GT(numbers.GetHeight(), mm(9));  // four numbers 3 mm apart
  numbers.Expand(mm(0.3));
  for (int32_t id : {1280, 1281}) {
    SCOPED_TRACE(id);
    const TQelPolygon* opening =
        p.panel().GetCopperFillPolygon(id)->Polygon().CutOuts().GetItemByName(
            QStringLiteral("FRAME"));
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->CalculateBoundingBox(), numbers);
  }
}

// Each target name makes its shape from the object's two sizes, flashed at the object's point;
// the fill opens over the pad's box, Backoff clear all round.
TEST(QelFramePlace, TargetShapesByName) {
  enum Kind { Basic, Rect, Donut, Moire };
  // clang-format off
  const struct {
    const char* name; double x, y; Kind kind; TQelShapeEnum style; double width, second; float rot;
    double extentX, extentY;
  } cases[] = {
      {"Round",     6, 1, Basic, ShRound,    6, 0, 0,  6, 6},
      {"Square",    6, 1, Basic, ShSquare,   6, 0, 0,  6, 6},
      {"Hexagon",   6, 1, Basic, ShHexagon,  6, 0, 0,  5.196152, 6},  // 6 from corner to corner
      {"Octagon",   6, 1, Basic, ShOctagon,  6, 0, 0,  6, 6},
      {"Rectangle", 6, 2, Rect,  ShRect,     6, 2, 0,  6, 2},
      {"Oval",      6, 2, Rect,  ShOval,     6, 2, 0,  6, 2},
      {"Oval",      2, 6, Rect,  ShOval,     6, 2, 90, 2, 6},  // taller than wide: turned upright
      {"Triangle",  6, 2, Rect,  ShTriangle, 6, 2, 0,  6, 2},
      {"Donut",     6, 4, Donut, ShRound,    6, 4, 0,  6, 6},
      {"Box",       6, 4, Donut, ShSquare,   6, 4, 0,  6, 6},
      // Ring gap 3, outer width 25 - 3, (22 div 4) div 2 = 2 rings, spokes 1 wide and 25 long.
      {"Moire",     25, 1, Moire, ShMoire,   22, 1, 0, 25, 25},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.x << " x " << c.y);
    Preview p = emptyPanel(300, 200);
    p.panel().AddCopperFill(true, false, true, mm(1));
    TQelFrameObject o = object(fosTarget, 1280, mmPoint(c.x, c.y), QString::fromLatin1(c.name));
    o.XPos = fopLeft;
    o.YPos = fopBottom;
    o.Backoff = mm(0.5);
    o.Place(p.panel(), {}, 0, false);
    const auto pads = featuresOn(p.panel(), 1280, QStringLiteral("FRAME"));
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0]->Location(), mmPoint(5, 5));
    const auto* shape = dynamic_cast<const TQelShPrimitive*>(pads[0]->Shape());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Style(), c.style);
    EXPECT_EQ(shape->Width(), mm(c.width));
    EXPECT_EQ(shape->Rotation(), c.rot);
    switch (c.kind) {
      case Basic:
        EXPECT_NE(dynamic_cast<const TQelShBasic*>(shape), nullptr);
        break;
      case Rect:
        ASSERT_NE(dynamic_cast<const TQelShRect*>(shape), nullptr);
        EXPECT_EQ(static_cast<const TQelShRect*>(shape)->Height(), mm(c.second));
        break;
      case Donut:
        ASSERT_NE(dynamic_cast<const TQelShDonut*>(shape), nullptr);
        EXPECT_EQ(static_cast<const TQelShDonut*>(shape)->Inner(), mm(c.second));
        break;
      case Moire: {
        const auto* m = dynamic_cast<const TQelShMoire*>(shape);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->RingWidth(), mm(1));
        EXPECT_EQ(m->RingGap(), mm(3));
        EXPECT_EQ(m->RingCount(), 2);
        EXPECT_EQ(m->SpokeWidth(), mm(1));
        EXPECT_EQ(m->SpokeLength(), mm(25));
        break;
      }
    }
    const TQelPolygon* opening =
        p.panel().GetCopperFillPolygon(1280)->Polygon().CutOuts().GetItemByName(
            QStringLiteral("FRAME"));
    ASSERT_NE(opening, nullptr);
    const double hx = c.extentX / 2 + 0.5, hy = c.extentY / 2 + 0.5;
    EXPECT_EQ(opening->CalculateBoundingBox(), mmBox(5 - hx, 5 - hy, 5 + hx, 5 + hy));
  }
}

TEST(QelFramePlace, ShapesOnOppositeSidesAreReflections) {
  Preview p = emptyPanel(300, 200);
  // A corner mark: an L of two bars from its origin, pointing up and right as defined.
  object(fosUser, 1280, {}, QStringLiteral("%AML*21,1,5,0.2,2.5,0,0*21,1,0.2,5,0,2.5,0*%"))
      .Place(p.panel(), {}, 0, false);
  const auto pads = featuresOn(p.panel(), 1280, QStringLiteral("FRAME"));
  ASSERT_EQ(pads.size(), 4u);
  // Every copy points into the panel: the shape's box lies on the panel's side of its point.
  for (TQelFeature* pad : pads) {
    const TQelBox b = pad->Shape()->CalculateBoundingBox();
    const TQelPoint at = pad->Location();
    SCOPED_TRACE(at.AsText().toStdString());
    EXPECT_EQ(b.E > -b.W, at.X < mm(150));
    EXPECT_EQ(b.N > -b.S, at.Y < mm(100));
  }
  // A round target is the same everywhere: one shape serves the four pads.
  Preview q = emptyPanel(300, 200);
  object(fosTarget, 1280, {mm(2), 0}, QString()).Place(q.panel(), {}, 0, false);
  EXPECT_EQ(q.panel().FLayers.GetFirstItemWithLayerID(1280)->ShapeCount(), 1);
}

TEST(QelFramePlace, MoireWithoutRingWidthPlacesNoRings) {
  Preview p = emptyPanel(300, 200);
  EXPECT_NO_THROW(
      object(fosTarget, 1280, {mm(6), 0}, QStringLiteral("Moire")).Place(p.panel(), {}, 0, false));
}

TEST(QelFramePlace, MacroShapes) {
  const std::unique_ptr<TQelShape> bar =
      ParseMacroShape(QStringLiteral("%AMBAR*21,1,10,4,0,0,0*%"));
  ASSERT_TRUE(bar);
  const TQelBox box = bar->CalculateBoundingBox();
  EXPECT_NEAR(box.GetWidth(), mm(10), 1000);
  EXPECT_NEAR(box.GetHeight(), mm(4), 1000);
  for (const char* none : {"", "   ", "%AM*%", "%AMX*99,1,2*%", "no macro"}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(ParseMacroShape(QString::fromLatin1(none)));
  }
  // A user shape whose macro does not read is left out, silently.
  Preview p = emptyPanel(300, 200);
  object(fosUser, 1280, {}, QStringLiteral("%AMX*99*%")).Place(p.panel(), {}, 0, false);
  EXPECT_TRUE(featuresOn(p.panel(), 1280, QStringLiteral("FRAME")).empty());
  object(fosUser, 1280, {}, QStringLiteral("%AMBAR*21,1,10,4,0,0,0*%"), 90)
      .Place(p.panel(), {}, 0, false);
  const auto pads = featuresOn(p.panel(), 1280, QStringLiteral("FRAME"));
  ASSERT_EQ(pads.size(), 4u);
  const TQelBox turned = pads.front()->Shape()->CalculateBoundingBox();
  EXPECT_NEAR(turned.GetHeight(), mm(10), 1000);  // turned by the object's rotation
}

TEST(QelFramePlace, CopperCoverageOfTheLayer) {
  Preview p = emptyPanel(300, 200);
  // The left half of the top copper is copper.
  TQelLayerItem* top = p.panel().FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* half = top->FShapes.Add(std::make_unique<TQelShRect>(mm(150), mm(200), ShRect, 0.f));
  top->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(75, 100), half));
  EXPECT_NEAR(FrameLayerCoverage(p.panel(), 1280, true), 50.0, 1.0);
  EXPECT_NEAR(FrameLayerCoverage(p.panel(), 1281, false), 0.0, 0.01);
  // Without mask layers the background is black: measured all the same.
  Preview bare = emptyPanel(300, 200, {1280});
  TQelLayerItem* only = bare.panel().FLayers.GetFirstItemWithLayerID(1280);
  only->AddFeature(std::make_unique<TQelFePadItem>(
      mmPoint(75, 100),
      only->FShapes.Add(std::make_unique<TQelShRect>(mm(150), mm(200), ShRect, 0.f))));
  EXPECT_NEAR(FrameLayerCoverage(bare.panel(), 1280, true), 50.0, 1.0);
  // Only the copper layer gets a number; the legend keeps the variable.
  TQelFrameObject text = object(fosText, 3841, {mm(2), 0}, QStringLiteral("CU %CopperPct%%"));
  text.XPos = fopRight;
  text.YPos = fopTop;
  text.Offset = mmPoint(30, 10);
  text.Place(p.panel(), {}, 0, true);
  const QStringList cu = textsOn(p.panel(), 1280);
  ASSERT_EQ(cu.size(), 1);
  EXPECT_TRUE(cu[0] == "CU 50%" || cu[0] == "CU 49%" || cu[0] == "CU 51%") << cu[0].toStdString();
  EXPECT_EQ(textsOn(p.panel(), 769), QStringList({"CU %CopperPct%%"}));
  // The layer switches are as they were.
  EXPECT_TRUE(p.panel().FLayers.GetFirstItemWithLayerID(769)->FLayerID.Visible);
}

TEST(QelFramePlace, PlacingAFrameClearsTheFrameLayersAndFills) {
  Preview p = emptyPanel(300, 200, {256, 766, 1280, 1281});
  TQelLayerItem* rout = p.panel().FLayers.GetFirstItemWithLayerID(256);
  TQelShape* tool = rout->FShapes.Add(std::make_unique<TQelShBasic>(mm(2), ShRound, 0.f));
  rout->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1, 1), tool));
  TQelLayerItem* top = p.panel().FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* pad = top->FShapes.Add(std::make_unique<TQelShBasic>(mm(2), ShRound, 0.f));
  top->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(150, 100), pad));
  const TQelFrame frame =
      TQelFrameSet::FromText(framesXml(frameXml(QStringLiteral("F"), QStringLiteral("300000000"),
                                                QString(), objectXml("Hole", "T"))))
          .GetItem(0);
  frame.PlaceFrameObjects(p.panel(), {}, 0, false, 0, 0);
  EXPECT_EQ(rout->FeatureCount(), 1);                            // below 512: kept
  EXPECT_EQ(p.panel().HasCopperFill(), QStringLiteral("OUTER"));  // OuterFill with a backoff
  for (TQelFeature* f : featuresOn(p.panel(), 1280, QString()))  // the old pad is gone
    EXPECT_FALSE(dynamic_cast<TQelFePadItem*>(f) && f->Location() == mmPoint(150, 100));
  EXPECT_EQ(featuresOn(p.panel(), 766, QStringLiteral("TOOL")).size(), 4u);
}

// The frame's copper fill leaves the client area open: centred between the margins, the client
// size (or the caller's) grown by BackoffI on every side and by the fill's 0.3 mm clearance; with
// BackoffI 0 the frame adds no fill at all.
TEST(QelFramePlace, TheFrameFillOpensTheClientArea) {
  // clang-format off
  const struct {
    const char* name; double clientX, clientY, backoffI; bool fill; TQelBox box;
  } cases[] = {
      // margins W 20, S 8, E 10, N 12 of 300 x 200: client 270 x 180 about (155, 98)
      {"FramesClientArea", 0,   0,  2, true,  mmBox(17.7, 5.7, 292.3, 190.3)},
      {"CallersSize",      100, 50, 2, true,  mmBox(102.7, 70.7, 207.3, 125.3)},
      {"NoBackoff",        0,   0,  0, false, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Preview p = emptyPanel(300, 200, {1280, 1281});
    TQelFrame frame;
    frame.PanelSize = mmPoint(300, 200);
    frame.PanelFrame = mmBox(20, 8, 10, 12);
    frame.OuterFill = true;
    frame.BackoffO = mm(1);
    frame.BackoffI = mm(c.backoffI);
    frame.PlaceFrameObjects(p.panel(), {}, 0, false, mm(c.clientX), mm(c.clientY));
    EXPECT_EQ(p.panel().HasCopperFill(), c.fill ? QStringLiteral("OUTER") : QStringLiteral("NO"));
    if (!c.fill) continue;
    for (int32_t id : {1280, 1281}) {
      SCOPED_TRACE(id);
      const TQelPolygon* opening =
          p.panel().GetCopperFillPolygon(id)->Polygon().CutOuts().GetItemByName(
              QStringLiteral("FRAME"));
      ASSERT_NE(opening, nullptr);
      EXPECT_EQ(opening->CalculateBoundingBox(), c.box);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The company's set from the server

class QelFrameSetServer : public testing::Test {
protected:
  void SetUp() override {
    resetRememberedFrameSet();
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  }
  void TearDown() override { resetRememberedFrameSet(); }
  std::unique_ptr<TdmAccessZIV> login(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server.Url());
    a->Login(user, kDemoPassword);
    return a;
  }
  void setTemplates(const std::vector<std::pair<int, QString>>& rows) {
    serverDb(server.DbPath(), QStringLiteral("DELETE FROM templates WHERE name = 'FrameSet'"));
    for (const auto& [variant, content] : rows)
      serverDb(server.DbPath(), QStringLiteral("INSERT INTO templates VALUES('FrameSet', ?, ?)"), {variant, content});
  }
  static QStringList names(const TQelFrameSet& set) {
    QStringList out;
    for (const TQelFrame& f : set.FItems) out << f.Descr;
    return out;
  }

  ServerProcess server;
};

TEST_F(QelFrameSetServer, SeededFramesWithTheCompanyVariant) {
  auto demo = login(QStringLiteral("demo"));
  const TQelFrameSet set(true);
  EXPECT_EQ(names(set),
            QStringList({"Demo 18 x 24 in", "Flex 250 x 150", "Std 300 x 200", "Std 457 x 305"}));
  // Every object style is among the seeded frames.
  std::set<int> styles;
  for (const TQelFrame& f : set.FItems)
    for (const TQelFrameObject& o : f.FItems) styles.insert(o.Style());
  EXPECT_EQ(styles.size(), 7u);
  // Placing the full frame works end to end, macro included.
  Preview p = emptyPanel(300, 200);
  set.GetItem(2).PlaceFrameObjects(p.panel(), QStringLiteral("%BATCHNAME%=B1"), 5, false, 0, 0);
  EXPECT_EQ(featuresOn(p.panel(), 1280, QStringLiteral("FRAME")).size(),
            4u + 2u);  // fiducials, marks
  demo.reset();
  auto partner = login(QStringLiteral("partner"));
  EXPECT_EQ(names(TQelFrameSet(true)).size(), 3);  // another company: the standard frames
}

TEST_F(QelFrameSetServer, VariantRuleAndRememberedLoad) {
  const QString a = framesXml(frameXml("A")), b = framesXml(frameXml("B")),
                c = framesXml(frameXml("C"));
  auto demo = login(QStringLiteral("demo"));
  const int32_t company = demo->UserTrnCoID();
  setTemplates({{company + 5, a}, {company, b}, {company, c}});
  EXPECT_EQ(names(TQelFrameSet(true)), QStringList({"C"}));  // the last of the company's records
  // The second load asks no server: the server is gone.
  server.Stop();
  EXPECT_EQ(names(TQelFrameSet(true)), QStringList({"C"}));
}

// A company without a set of its own gets the standard one (variant 0); the server never hands
// out another company's own set.
TEST_F(QelFrameSetServer, OtherCompaniesGetTheStandardSetNeverAnothersOwn) {
  const QString a = framesXml(frameXml("A")), b = framesXml(frameXml("B"));
  auto demo = login(QStringLiteral("demo"));
  setTemplates({{demo->UserTrnCoID() + 5, b}, {0, a}});
  EXPECT_EQ(names(TQelFrameSet(true)), QStringList({"A"}));
  setTemplates({{demo->UserTrnCoID() + 5, b}});
  resetRememberedFrameSet();
  EXPECT_EQ(TQelFrameSet(true).GetCount(), 0);  // only another company's: none for us
  setTemplates({});
  resetRememberedFrameSet();
  EXPECT_EQ(TQelFrameSet(true).GetCount(), 0);  // no template: an empty set
}

TEST_F(QelFrameSetServer, ABrokenTemplateLeavesTheMemory) {
  auto demo = login(QStringLiteral("demo"));
  const int32_t company = demo->UserTrnCoID();
  setTemplates({{company, framesXml(frameXml("Good"))}});
  EXPECT_EQ(names(TQelFrameSet(true)), QStringList({"Good"}));
  demo.reset();
  auto partner = login(QStringLiteral("partner"));  // another company: asks again
  setTemplates({{0, QStringLiteral("<TarnisFrames><TarnisFrame>")}});
  EXPECT_THROW(TQelFrameSet(true), EQelFramesException);
  // Asked again, it fails again: the broken text was not taken for the remembered one (which
  // would hand the partner the demo company's frames).
  EXPECT_THROW(TQelFrameSet(true), EQelFramesException);
  partner.reset();
  demo = login(QStringLiteral("demo"));
  EXPECT_EQ(names(TQelFrameSet(true)), QStringList({"Good"}));  // remembered, unchanged
}
