#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilSplitFunctions.h"
#include "ScopedUserFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int32_t kMm = 1000000;
constexpr int32_t kUm = 1000;

// A paste layer on which a test puts apertures and pads; the component reads the pads.
struct PasteFixture {
  TQelLayerItem layer{775};
  PasteFixture() { layer.AddSetItem(0); }
  TQelShape* rect(int32_t w, int32_t h, float rot = 0) {
    auto s = std::make_unique<TQelShRect>(w, h, ShRect, rot);
    s->CalculateBoundingBox();
    return layer.FShapes.Add(std::move(s));
  }
  TQelShape* round(int32_t d) {
    auto s = std::make_unique<TQelShBasic>(d, ShRound, 0.0f);
    s->CalculateBoundingBox();
    return layer.FShapes.Add(std::move(s));
  }
  TQelShape* square(int32_t d) {
    auto s = std::make_unique<TQelShBasic>(d, ShSquare, 0.0f);
    s->CalculateBoundingBox();
    return layer.FShapes.Add(std::move(s));
  }
  TQelFeature* pad(TQelShape* s, int32_t x, int32_t y, const QString& pin = {}) {
    auto p = std::make_unique<TQelFePadItem>(TQelPoint(x, y), s);
    p->CalculateBoundingBox();
    p->SetPinNr(pin);
    p->SetDes(QStringLiteral("U1"));
    TQelFeature* raw = p.get();
    layer.LastSet()->AddFeature(std::move(p));
    return raw;
  }
};

// A component centred at (20 mm, 20 mm), away from the dummy component's origin.
constexpr int32_t cx = 20 * kMm, cy = 20 * kMm;

std::unique_ptr<TStPnpItem> component(const std::vector<TQelFeature*>& pads) {
  auto c = std::make_unique<TStPnpItem>(pads.front(), TQelPoint(cx, cy), 0.0f, QString(), QString(), true, 0, csUndef);
  for (size_t i = 1; i < pads.size(); ++i) c->AddFeature(pads[i]);
  c->AnalysePadList();
  c->FillShapeLists();
  return c;
}

// A quad package of three pads a side at a 0.5 mm pitch: unrotated rectangles, wide on the left
// and right, tall on the top and bottom.
std::unique_ptr<TStPnpItem> quadPackage(PasteFixture& f) {
  TQelShape* wide = f.rect(1500 * kUm, 300 * kUm);
  TQelShape* tall = f.rect(300 * kUm, 1500 * kUm);
  std::vector<TQelFeature*> pads;
  for (int i = -1; i <= 1; ++i) {
    pads.push_back(f.pad(wide, cx - 5 * kMm, cy + i * 500 * kUm));
    pads.push_back(f.pad(wide, cx + 5 * kMm, cy + i * 500 * kUm));
    pads.push_back(f.pad(tall, cx + i * 500 * kUm, cy - 5 * kMm));
    pads.push_back(f.pad(tall, cx + i * 500 * kUm, cy + 5 * kMm));
  }
  return component(pads);
}

std::vector<float> directions(const TStPnpItem& c) {
  std::vector<float> d;
  for (qsizetype i = 0; i < c.fLPadLoc.Count(); ++i) d.push_back(c.fLPadLoc.Items(i)->FDirection);
  return d;
}

}  // namespace

TEST(FootprintAnalysis, ChipDirectionsAndPitch) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the pitch below has a point
  PasteFixture f;
  TQelShape* s = f.rect(kMm, kMm / 2);
  auto chip = component({f.pad(s, cx - kMm, cy), f.pad(s, cx + kMm, cy)});
  EXPECT_EQ(directions(*chip), (std::vector<float>{0, 180}));
  EXPECT_EQ(chip->Pitch(), 2 * kMm);
  EXPECT_EQ(chip->fLPadLoc.Items(0)->FCompare, sscMain);
  EXPECT_EQ(chip->fLPadLoc.Items(1)->FCompare, sscIdentical);
  EXPECT_EQ(chip->DebugPropTxt(), QStringLiteral("2/2/1.Pi:2.0mm.dir:2"));
  EXPECT_EQ(chip->GetUserShSplitTypeFromNewShIndex(5), sstNone);
  chip->SetUserShapeChanged();
  EXPECT_TRUE(chip->fLPadLoc.Items(1)->FChanged);

  // Pads closer than 75 um are no pitch; one pad has none.
  PasteFixture g;
  TQelShape* t = g.round(50 * kUm);
  auto close = component({g.pad(t, cx, cy), g.pad(t, cx + 70 * kUm, cy), g.pad(t, cx + 70 * kUm + 300 * kUm, cy)});
  EXPECT_EQ(close->Pitch(), 300 * kUm);
  EXPECT_EQ(component({g.pad(t, cx, cy + kMm)})->Pitch(), 0);
  auto near = component({g.pad(t, cx, cy + 2 * kMm), g.pad(t, cx + 70 * kUm, cy + 2 * kMm)});
  EXPECT_EQ(near->Pitch(), 0);
}

// A group's pitch and rotation read in the user's number format: a fixed decimal comma, then the
// system's own (ctest runs this again under a German locale).
TEST(FootprintAnalysis, GroupNameInTheUsersNumberFormat) {
  PasteFixture f;
  TQelShape* s = f.rect(kMm / 2, kMm / 2);
  auto chip = component({f.pad(s, cx, cy), f.pad(s, cx + 1270 * kUm, cy)});
  chip->fRotation = 12.3f;  // 12.300000190... as a double
  TStFootprintSettings settings;
  settings.SamePitch = settings.SameOrientation = true;
  inCommaAndSystemFormats([&] {
    const QChar point = userFormat().DecimalSeparator;
    EXPECT_EQ(chip->FootprintGroupName(settings),
              QStringLiteral("Pitch: 1") + point + QStringLiteral("27mm. Rot: 12") + point + QLatin1Char('3'));
  });
}

TEST(FootprintAnalysis, BgaAndCoolingPads) {
  for (int n : {3, 4}) {
    PasteFixture f;
    TQelShape* ball = f.round(300 * kUm);
    std::vector<TQelFeature*> pads;
    for (int i = 0; i < n; ++i) pads.push_back(f.pad(ball, cx + i * kMm, cy + (i % 2) * kMm));
    EXPECT_EQ(component(pads)->fIsBGA, n == 4) << n;
  }

  PasteFixture f;
  TQelShape* small = f.rect(kMm, kMm / 2);
  TQelShape* big = f.rect(3 * kMm, 3 * kMm);
  TQelShape* bigger = f.rect(4 * kMm, 3 * kMm);
  auto qfn = component({f.pad(small, cx - 5 * kMm, cy), f.pad(small, cx + 5 * kMm, cy), f.pad(small, cx - 5 * kMm, cy + kMm),
                        f.pad(big, cx, cy + 2 * kMm), f.pad(bigger, cx, cy - 2 * kMm)});
  EXPECT_EQ(qfn->fLPadLoc.Items(3)->FCompare, sscCooling);
  EXPECT_EQ(qfn->fLPadLoc.Items(4)->FCompare, sscCooling2);
  EXPECT_EQ(qfn->fLPadLoc.Items(3)->FDirection, 360);
  EXPECT_EQ(qfn->fLPadLoc.Items(3)->FOrgRotation, 360);
  EXPECT_EQ(qfn->CoolingPadCnt(), 2);
}

TEST(FootprintAnalysis, ShapeCompareClasses) {
  const struct {
    const char* what;
    int32_t w2, h2;
    bool squares;
    TStShapeCompare expected;
  } cases[] = {
      {"within 100 nm", 1000050, 500050, false, sscIdentical},
      {"exchanged", 500000, 1000000, false, sscRotated90},
      {"different", 700000, 500000, false, sscDifferent},
      {"two squares of different apertures", 0, 0, true, sscNA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PasteFixture f;
    TQelShape* a = c.squares ? f.square(kMm) : f.rect(kMm, kMm / 2);
    TQelShape* b = c.squares ? f.square(kMm + 10) : f.rect(c.w2, c.h2);
    // The main pad is the one with most like pads: two of a, one of b.
    auto comp = component({f.pad(a, cx - 2 * kMm, cy), f.pad(a, cx + 2 * kMm, cy), f.pad(b, cx, cy + 2 * kMm)});
    EXPECT_EQ(comp->fLPadLoc.Items(0)->FCompare, sscMain);
    EXPECT_EQ(comp->fLPadLoc.Items(2)->FCompare, c.expected);
  }
}

// An outline of twelve steps in the box of a rounded rectangle is that rectangle drawn as a polygon:
// similar; another number of steps is a different pad.
TEST(FootprintAnalysis, ATwelveStepOutlineIsSimilarToARoundedRectangle) {
  for (const auto& [extraStep, expected] : {std::pair{false, sscSimilar}, std::pair{true, sscDifferent}}) {
    SCOPED_TRACE(extraStep);
    PasteFixture f;
    auto rounded = std::make_unique<TQelShRounded>(kMm, kMm / 2, 100 * kUm, ShRound, 0.0f, true, true, true, true);
    rounded->CalculateBoundingBox();
    TQelShape* r = f.layer.FShapes.Add(std::move(rounded));
    const auto at = [](double x, double y) { return TQelPoint(cx + int32_t(x * kMm), cy + 2 * kMm + int32_t(y * kMm)); };
    auto outline = std::make_unique<TQelFePolygonItem>(at(-0.4, -0.25));
    std::vector<std::pair<double, double>> steps{{0, -0.25},  {0.4, -0.25}, {0.5, -0.15}, {0.5, 0},
                                                 {0.5, 0.15}, {0.4, 0.25},  {0, 0.25},    {-0.4, 0.25},
                                                 {-0.5, 0.15}, {-0.5, 0},   {-0.5, -0.15}, {-0.4, -0.25}};
    if (extraStep) steps.insert(steps.begin() + 1, {0.2, -0.25});
    for (const auto& [x, y] : steps) outline->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(at(x, y)));
    outline->CalculateBoundingBox();
    outline->SetDes(QStringLiteral("U1"));
    TQelFeature* polygon = outline.get();
    f.layer.LastSet()->AddFeature(std::move(outline));
    auto comp = component({f.pad(r, cx - 2 * kMm, cy), f.pad(r, cx + 2 * kMm, cy), polygon});
    ASSERT_EQ(comp->fLPadLoc.Items(0)->FCompare, sscMain);
    EXPECT_EQ(comp->fLPadLoc.Items(2)->FCompare, expected);
  }
}

TEST(FootprintAnalysis, QuadPackageShapeLists) {
  PasteFixture f;
  auto qfp = quadPackage(f);
  const std::vector<float> dirs = directions(*qfp);
  EXPECT_EQ(std::vector<float>(dirs.begin(), dirs.begin() + 4), (std::vector<float>{0, 180, 90, 270}));
  EXPECT_EQ(qfp->fLNewShList.Count(), 4);
  EXPECT_EQ(qfp->fLUserShList.Count(), 1);
  EXPECT_EQ(qfp->Pitch(), 500 * kUm);
  int newCount = 0, userCount = 0;
  qfp->CountShLists(newCount, userCount);
  EXPECT_EQ(newCount, 4);
  EXPECT_EQ(userCount, 1);
  // Without rotated grouping every direction is its own kind.
  qfp->FGroupRotated = false;
  qfp->FillShapeLists();
  EXPECT_EQ(qfp->fLUserShList.Count(), 4);
  for (qsizetype i = 0; i < qfp->fLPadLoc.Count(); ++i) EXPECT_GE(qfp->fLPadLoc.Items(i)->FNewShIndex, 0);

  // The reduction preset shrinks the long side by the long-side reduction.
  qfp->SetNewShapeReduction(-10, -20);
  const TStUserShapeItem* u = qfp->fLUserShList.Items(0);
  EXPECT_EQ(u->FNewSplitType, sstRect);
  EXPECT_EQ(u->FNewParB, 1200 * kUm);  // width 1.5 mm, the long side
  EXPECT_EQ(u->FNewParA, 270 * kUm);
}

TEST(FootprintAnalysis, SortKeysActivityAndMirror) {
  PasteFixture f;
  TQelShape* s = f.rect(kMm, kMm);
  TStPnpList list;
  for (const char* des : {"C10", "U1A", "C7", "R12"}) {
    TQelFeature* p = f.pad(s, cx, cy);
    p->SetDes(QString::fromLatin1(des));
    list.AddFeature(p, true);
  }
  EXPECT_EQ(list.GetItemByDes(QStringLiteral("R12"))->FSortString, QStringLiteral("R00012"));
  EXPECT_EQ(list.GetItemByDes(QStringLiteral("U1A"))->FSortString, QStringLiteral("U"));
  list.SortByDes();
  QStringList order;
  for (qsizetype i = 0; i < list.Count(); ++i) order << list.Items(i)->Designator();
  EXPECT_EQ(order, (QStringList{QStringLiteral("C7"), QStringLiteral("C10"), QStringLiteral("R12"), QStringLiteral("U1A")}));

  TQelFeature* fid = f.pad(s, kMm, kMm);
  TStPnpItem fiducial(fid, TQelPoint(kMm, kMm), 0, QStringLiteral("Fiducial 1mm"), QString(), true, 1, csFid);
  EXPECT_FALSE(fiducial.fActive);

  list.Mirror(0, true);
  for (qsizetype i = 0; i < list.Count(); ++i) {
    const TStPnpItem* c = list.Items(i);
    EXPECT_TRUE(c->fBox.PointInside(c->fLocation));
    EXPECT_EQ(c->fLocation.X, -cx);
  }
}

// Each grouping criterion, switched on alone, separates exactly the components that differ in it.
TEST(FootprintAnalysis, FootprintGroupsByEachCriterion) {
  PasteFixture f;
  TQelShape* pad = f.rect(kMm, kMm / 2);
  TQelShape* bigPad = f.rect(1500 * kUm, 800 * kUm);
  struct Part {
    const char* name;
    QString des;
    std::vector<int32_t> xs;  // pad centres along X, mm from the component centre
    TQelShape* shape;
    float rotation;
    QString mpn;
    TQelCompStyleEnum style;
  };
  const Part base{"base", QStringLiteral("R1"), {-1, 1}, pad, 0, QStringLiteral("A"), csUndef};
  const auto make = [&f](const Part& p) {
    std::vector<TQelFeature*> pads;
    for (const int32_t x : p.xs) pads.push_back(f.pad(p.shape, cx + x * kMm, cy));
    auto c = std::make_unique<TStPnpItem>(pads.front(), TQelPoint(cx, cy), p.rotation, QString(), p.mpn, true, 0, p.style);
    for (size_t i = 1; i < pads.size(); ++i) c->AddFeature(pads[i]);
    c->SetDesignator(p.des);
    c->AnalysePadList();
    c->FillShapeLists();
    return c;
  };
  enum Criterion { Type, Pitch, Pins, Properties, Orientation, Mpn };
  const struct {
    Part other;
    std::set<Criterion> differs;
  } cases[] = {
      {{"same but for the number", QStringLiteral("R7"), {-1, 1}, pad, 0, QStringLiteral("A"), csUndef}, {}},
      {{"other prefix", QStringLiteral("C1"), {-1, 1}, pad, 0, QStringLiteral("A"), csUndef}, {Type}},
      {{"other pitch", QStringLiteral("R2"), {-2, 2}, pad, 0, QStringLiteral("A"), csUndef}, {Pitch}},
      {{"one pad more", QStringLiteral("R3"), {-1, 1, 3}, pad, 0, QStringLiteral("A"), csUndef}, {Pins}},
      {{"larger pads", QStringLiteral("R4"), {-1, 1}, bigPad, 0, QStringLiteral("A"), csUndef}, {Properties}},
      {{"turned", QStringLiteral("R5"), {-1, 1}, pad, 90, QStringLiteral("A"), csUndef}, {Orientation}},
      {{"other MPN", QStringLiteral("R6"), {-1, 1}, pad, 0, QStringLiteral("B"), csUndef}, {Mpn}},
      {{"no MPN", QStringLiteral("R8"), {-1, 1}, pad, 0, QString(), csUndef}, {}},
  };
  const auto settingsFor = [](Criterion c) {
    TStFootprintSettings s;
    s.SameType = c == Type;
    s.SamePitch = c == Pitch;
    s.SamePinNu = c == Pins;
    s.SameProperties = c == Properties;
    s.SameOrientation = c == Orientation;
    s.SameMPN = c == Mpn;
    return s;
  };
  auto model = make(base);
  for (const auto& c : cases) {
    auto other = make(c.other);
    for (const Criterion k : {Type, Pitch, Pins, Properties, Orientation, Mpn})
      EXPECT_EQ(model->SameFootprintGroup(*other, settingsFor(k)), !c.differs.count(k))
          << c.other.name << ", criterion " << int(k);
  }

  // Defined kinds are compared instead of the prefixes.
  TStFootprintSettings byType;
  byType.SameType = true;
  auto r = make({"resistor", QStringLiteral("X1"), {-1, 1}, pad, 0, QString(), csRes});
  auto alsoR = make({"resistor", QStringLiteral("Y1"), {-1, 1}, pad, 0, QString(), csRes});
  auto cap = make({"capacitor", QStringLiteral("X2"), {-1, 1}, pad, 0, QString(), csCap});
  auto unknown = make({"no kind", QStringLiteral("Y2"), {-1, 1}, pad, 0, QString(), csUndef});
  EXPECT_TRUE(r->SameFootprintGroup(*alsoR, byType));
  EXPECT_FALSE(r->SameFootprintGroup(*cap, byType));
  EXPECT_FALSE(r->SameFootprintGroup(*unknown, byType)) << "one kind unknown: the prefixes decide";
}

// Pads unlike the main pad, on opposite sides, share one user shape only when their sizes agree.
TEST(FootprintAnalysis, UnlikePadsOnOppositeSidesShareAShapeOnlyAtTheSameSize) {
  for (const auto& [rightWidth, userShapes] : {std::pair{800 * kUm, 2}, std::pair{800 * kUm + 20, 3}}) {
    SCOPED_TRACE(rightWidth);
    PasteFixture f;
    TQelShape* tall = f.rect(kMm / 2, kMm);
    TQelShape* left = f.rect(800 * kUm, 600 * kUm);
    TQelShape* right = f.rect(rightWidth, 600 * kUm);
    std::vector<TQelFeature*> pads;
    for (const int32_t x : {-kMm / 2, kMm / 2})
      for (const int32_t y : {-2 * kMm, 2 * kMm}) pads.push_back(f.pad(tall, cx + x, cy + y));
    TQelFeature* l = f.pad(left, cx - 3 * kMm, cy);
    TQelFeature* r = f.pad(right, cx + 3 * kMm, cy);
    pads.push_back(l);
    pads.push_back(r);
    auto c = component(pads);
    const auto padOf = [&c](const TQelFeature* x) {
      for (qsizetype i = 0; i < c->fLPadLoc.Count(); ++i)
        if (c->fLPadLoc.Items(i)->FPad == x) return c->fLPadLoc.Items(i);
      return static_cast<TStPadLoc*>(nullptr);
    };
    ASSERT_EQ(padOf(l)->FCompare, sscDifferent);
    ASSERT_EQ(padOf(r)->FCompare, sscDifferent);
    EXPECT_NE(padOf(l)->FDirection, padOf(r)->FDirection);
    EXPECT_EQ(c->fLUserShList.Count(), userShapes);
  }
}

// A model's choices copied onto a component of the same pads: A and B change places when the two
// face other directions, so the openings lie along the pads.
TEST(FootprintAnalysis, CopiedChoicesTurnWithThePadDirections) {
  PasteFixture f;
  TQelShape* wide = f.rect(kMm, kMm / 2);
  TQelShape* tall = f.rect(kMm / 2, kMm);
  TQelShape* big = f.rect(2 * kMm, kMm);
  auto model = component({f.pad(wide, cx - kMm, cy), f.pad(wide, cx + kMm, cy)});
  TStUserShapeItem& m = *model->fLUserShList.Items(0);
  m.FNewSplitType = sstRect;
  m.FNewParA = 400 * kUm;
  m.FNewParB = 900 * kUm;
  m.FNewParC = 50 * kUm;

  const struct {
    const char* name;
    TQelShape* shape;
    bool upright;
    TStSplitType type;
    int32_t a, b;
  } cases[] = {
      {"same directions", wide, false, sstRect, 400 * kUm, 900 * kUm},
      {"turned a quarter", tall, true, sstRect, 900 * kUm, 400 * kUm},
      {"larger pads", big, false, sstNone, 0, 0},
  };
  for (const auto& c : cases) {
    auto other = c.upright ? component({f.pad(c.shape, cx, cy - kMm), f.pad(c.shape, cx, cy + kMm)})
                           : component({f.pad(c.shape, cx - kMm, cy), f.pad(c.shape, cx + kMm, cy)});
    const TStUserShapeItem before = *other->fLUserShList.Items(0);
    EXPECT_TRUE(other->CopyUserShList(*model));
    const TStUserShapeItem& u = *other->fLUserShList.Items(0);
    EXPECT_EQ(u.FNewSplitType, c.type) << c.name;
    if (c.type == sstNone) {
      EXPECT_EQ(u.FNewParA, before.FNewParA) << c.name;
      EXPECT_FALSE(u.FChanged) << c.name;
      continue;
    }
    EXPECT_EQ(u.FNewParA, c.a) << c.name;
    EXPECT_EQ(u.FNewParB, c.b) << c.name;
    EXPECT_EQ(u.FNewParC, 50 * kUm) << c.name;
    EXPECT_TRUE(u.FChanged) << c.name;
  }
}

// Pads with pin number "1" or "A1", in any case, are the main pads of a part whose pads are all
// alike; pad 0 is the main pad only when no pad carries such a number.
TEST(FootprintAnalysis, PinOneMarksTheMainPadsOfLikePads) {
  const struct {
    const char* name;
    std::vector<QString> pins;
    std::vector<TStShapeCompare> expected;
  } cases[] = {
      {"pin 1 third",
       {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")},
       {sscIdentical, sscIdentical, sscMain}},
      {"a1 in lower case",
       {QStringLiteral("B1"), QStringLiteral("a1"), QStringLiteral("B2")},
       {sscIdentical, sscMain, sscIdentical}},
      {"1 and A1 both",
       {QStringLiteral("2"), QStringLiteral("A1"), QStringLiteral("1")},
       {sscIdentical, sscMain, sscMain}},
      {"no pin one",
       {QStringLiteral("11"), QStringLiteral("A10"), QStringLiteral("B1")},
       {sscMain, sscIdentical, sscIdentical}},
  };
  for (const auto& c : cases) {
    PasteFixture f;
    TQelShape* s = f.rect(kMm, kMm / 2);
    std::vector<TQelFeature*> pads;
    for (size_t i = 0; i < c.pins.size(); ++i)
      pads.push_back(f.pad(s, cx - kMm + int32_t(i) * kMm, cy + kMm, c.pins[i]));
    auto comp = component(pads);
    std::vector<TStShapeCompare> got;
    for (qsizetype i = 0; i < comp->fLPadLoc.Count(); ++i)
      got.push_back(comp->fLPadLoc.Items(i)->FCompare);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(comp->fLUserShList.Count(), 1) << c.name;
  }
}

// Polygon pads without an aperture are told apart by their size: each new size takes the next
// negative ID, a size seen before takes that size's ID.
TEST(FootprintAnalysis, ShapelessPolygonsTakeOneNegativeIdPerSize) {
  PasteFixture f;
  const auto polygon = [&f](int32_t x, int32_t w, int32_t h) {
    auto p = std::make_unique<TQelFePolygonItem>(TQelPoint(x, cy));
    for (const auto& [dx, dy] :
         {std::pair{w, 0}, std::pair{w, h}, std::pair{0, h}, std::pair{0, 0}})
      p->AddSegmentToOuter(std::make_unique<TQelPolyStepItem>(TQelPoint(x + dx, cy + dy)));
    p->CalculateBoundingBox();
    p->SetDes(QStringLiteral("U1"));
    TQelFeature* raw = p.get();
    f.layer.LastSet()->AddFeature(std::move(p));
    return raw;
  };
  TStPadLocList pads;
  pads.AddFeature(polygon(cx, kMm, kMm / 2));
  pads.AddFeature(
      f.pad(f.rect(kMm, kMm / 2), cx + 2 * kMm, cy));  // an aperture pad keeps its shape's ID
  pads.AddFeature(polygon(cx + 4 * kMm, 2 * kMm, kMm / 2));
  pads.AddFeature(polygon(cx + 8 * kMm, kMm, kMm / 2));
  pads.AddFeature(polygon(cx + 10 * kMm, 2 * kMm, kMm / 2));
  pads.AddFeature(polygon(cx + 14 * kMm, kMm / 2, kMm));  // exchanged sides are another size
  std::vector<int32_t> ids;
  for (qsizetype i = 0; i < pads.Count(); ++i) ids.push_back(pads.Items(i)->FOrgShapeID);
  const int32_t apertureId = pads.Items(1)->FOrgShapeID;
  EXPECT_GE(apertureId, 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{-1, apertureId, -2, -1, -2, -3}));
  EXPECT_EQ(pads.CountDiffOrgShapeIds(), 4);
}

// Pads like the main pad but for their corner cut share its openings only while similar pads are
// grouped; the grouping switch of the list rebuilds the shape lists of every component.
TEST(FootprintAnalysis, SimilarPadsShareShapesOnlyWhileGrouped) {
  PasteFixture f;
  const auto rounded = [&f](int32_t cut) {
    auto s =
        std::make_unique<TQelShRounded>(kMm, kMm / 2, cut, ShRound, 0.0f, true, true, true, true);
    s->CalculateBoundingBox();
    return f.layer.FShapes.Add(std::move(s));
  };
  TQelShape* a = rounded(100 * kUm);
  TQelShape* b = rounded(50 * kUm);
  // Left pads face 0 degrees, right pads 180.
  auto comp = component({f.pad(a, cx - 2 * kMm, cy), f.pad(b, cx + 2 * kMm, cy),
                         f.pad(a, cx + 2 * kMm, cy + kMm), f.pad(b, cx - 2 * kMm, cy + kMm)});
  std::vector<TStShapeCompare> compares;
  for (qsizetype i = 0; i < comp->fLPadLoc.Count(); ++i)
    compares.push_back(comp->fLPadLoc.Items(i)->FCompare);
  ASSERT_EQ(compares,
            (std::vector<TStShapeCompare>{sscMain, sscSimilar, sscIdentical, sscSimilar}));
  ASSERT_EQ(directions(*comp), (std::vector<float>{0, 180, 180, 0}));
  const auto newShapes = [](const TStPnpItem& c) {
    std::vector<int32_t> v;
    for (qsizetype i = 0; i < c.fLPadLoc.Count(); ++i)
      v.push_back(c.fLPadLoc.Items(i)->FNewShIndex);
    return v;
  };
  const auto userShapes = [](const TStPnpItem& c) {
    std::vector<int32_t> v;
    for (qsizetype i = 0; i < c.fLNewShList.Count(); ++i)
      v.push_back(c.fLNewShList.Items(i)->FUserShIndex);
    return v;
  };
  // Grouped: one new shape a direction, one user shape in all.
  EXPECT_EQ(newShapes(*comp), (std::vector<int32_t>{0, 1, 1, 0}));
  EXPECT_EQ(userShapes(*comp), (std::vector<int32_t>{0, 0}));

  TStPnpList list;
  TStPnpItem* c = list.Add(std::move(comp));
  list.UpdateSettings(false, true, false);
  EXPECT_FALSE(c->FGroupSimilar);
  EXPECT_FALSE(c->FUse5050Rule);
  // Apart: the similar pads of each direction get their own new and user shape; the identical pad
  // turned half round still shares the main pad's user shape.
  EXPECT_EQ(newShapes(*c), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(userShapes(*c), (std::vector<int32_t>{0, 1, 0, 2}));

  list.UpdateSettings(true, true, true);
  EXPECT_EQ(c->fLNewShList.Count(), 2);
  EXPECT_EQ(c->fLUserShList.Count(), 1);
}

TEST(SplitShapes, TagsOffsetsAndOrientation) {
  for (const auto& [highest, first] : {std::pair{12, 100}, std::pair{250, 251}}) {
    PasteFixture f;
    TQelShape* s = f.rect(kMm, kMm / 2);
    s->SetTag(highest);
    auto chip = component({f.pad(s, cx - kMm, cy), f.pad(s, cx + kMm, cy)});
    TStUserShapeItem* u = chip->fLUserShList.Items(0);
    u->FNewSplitType = sstRect;
    u->FNewParA = 400 * kUm;
    u->FNewParB = 900 * kUm;
    u->FNewParI = 100 * kUm;
    u->FChanged = true;
    EXPECT_TRUE(AddSplitPads(f.layer, *chip, -1));
    EXPECT_TRUE(chip->FSplitted);
    EXPECT_EQ(chip->fLNewShList.Items(0)->FShapeTag, first);
    // Two new pads; the pad of direction 180 moves by -I in X.
    const TQelListFeature& fs = f.layer.LastSet()->FFeatures;
    ASSERT_EQ(fs.Count(), 4);
    EXPECT_EQ(fs.GetItem(2)->Location(), TQelPoint(cx - kMm + 100 * kUm, cy));
    EXPECT_EQ(fs.GetItem(3)->Location(), TQelPoint(cx + kMm - 100 * kUm, cy));
    EXPECT_EQ(fs.GetItem(3)->Des(), QStringLiteral("U1"));
  }

  {
    // An upright chip: its pads point north and south (90 and 270 degrees), and the offset turns
    // with them.
    PasteFixture f;
    TQelShape* s = f.rect(kMm / 2, kMm);
    auto chip = component({f.pad(s, cx, cy - kMm), f.pad(s, cx, cy + kMm)});
    TStUserShapeItem* u = chip->fLUserShList.Items(0);
    u->FNewSplitType = sstRect;
    u->FNewParA = 900 * kUm;
    u->FNewParB = 400 * kUm;
    u->FNewParI = 100 * kUm;
    u->FNewParJ = 30 * kUm;
    u->FChanged = true;
    EXPECT_TRUE(AddSplitPads(f.layer, *chip, -1));
    const TQelListFeature& fs = f.layer.LastSet()->FFeatures;
    QList<int32_t> directions;
    for (qsizetype i = 0; i < chip->fLPadLoc.Count(); ++i) {
      const TStPadLoc* p = chip->fLPadLoc.Items(i);
      directions << p->FDirection;
      const TQelPoint off =
          p->FDirection == 90 ? TQelPoint(30 * kUm, -100 * kUm) : TQelPoint(30 * kUm, 100 * kUm);
      const TQelFeature* drawn = fs.GetItemByID(p->FNewFeatureID);
      ASSERT_NE(drawn, nullptr);
      EXPECT_EQ(drawn->Location(), TQelPoint(p->Location().X + off.X, p->Location().Y + off.Y))
          << p->FDirection;
    }
    std::sort(directions.begin(), directions.end());
    EXPECT_EQ(directions, (QList<int32_t>{90, 270}));
  }

  PasteFixture f;
  TQelShape* s = f.rect(kMm, kMm / 2);
  auto chip = component({f.pad(s, cx - kMm, cy), f.pad(s, cx + kMm, cy)});
  TStUserShapeItem& u = *chip->fLUserShList.Items(0);
  const TStNewShapeItem along(sscMain, 0, 0, 0.0f), across(sscMain, 0, 0, 90.0f);
  u.FNewSplitType = sstRect;
  u.FNewParA = 400 * kUm;
  u.FNewParB = 900 * kUm;
  auto r0 = along.MakeShape(u);
  auto r90 = across.MakeShape(u);
  auto* p0 = dynamic_cast<TQelShRounded*>(r0.get());
  auto* p90 = dynamic_cast<TQelShRounded*>(r90.get());
  ASSERT_TRUE(p0 && p90);
  EXPECT_EQ(p0->Width(), 900 * kUm);
  EXPECT_EQ(p90->Width(), 400 * kUm);
  EXPECT_EQ(p90->Rotation(), 90.0f);  // same board area as the pad it replaces
  EXPECT_EQ(u.FNewArea, 400LL * kUm * 900 * kUm);
  u.FNewParH = 45;
  EXPECT_EQ(static_cast<TQelShPrimitive*>(along.MakeShape(u).get())->Rotation(), 45.0f);
  u.FNewParH = 90.5f;
  EXPECT_EQ(static_cast<TQelShPrimitive*>(along.MakeShape(u).get())->Rotation(), 0.0f);

  u.FNewSplitType = sstObround;
  u.FNewParA = 300 * kUm;
  u.FNewParB = kMm;
  EXPECT_EQ(dynamic_cast<TQelShRounded*>(along.MakeShape(u).get())->Cut(), 150 * kUm);
  // Home plate and bow tie are named by their parameters: A, B, D, C, then A and H.
  u.FNewParA = 300 * kUm;
  u.FNewParB = 900 * kUm;
  u.FNewParC = 50 * kUm;
  u.FNewParD = 100 * kUm;
  u.FNewParH = 45;
  for (const auto& [t, name] : {std::pair{sstHomePlate, "sstHomePlate;300000;900000;100000;50000;300000;45"},
                                std::pair{sstBowTie, "sstBowTie;300000;900000;100000;50000;300000;45"}}) {
    u.FNewSplitType = t;
    EXPECT_EQ(along.MakeShape(u)->Name(), QString::fromLatin1(name));
  }
  for (TStSplitType t : {sstMelf, sstStarBurst, sstNone, sstHatch, sstUnknown}) {
    u.FNewSplitType = t;
    EXPECT_EQ(along.MakeShape(u), nullptr) << int(t);
  }
}

// A quad package has one user shape for the pads of all four sides; a rectangle, home plate or bow
// tie made for it lies along each pad, not across the pads of two of the sides.
TEST(SplitShapes, AQuadPackagesOneShapeLiesAlongThePadsOfEverySide) {
  for (TStSplitType type : {sstRect, sstHomePlate, sstBowTie}) {
    PasteFixture f;
    auto qfp = quadPackage(f);
    ASSERT_EQ(qfp->fLUserShList.Count(), 1);
    TStUserShapeItem& u = *qfp->fLUserShList.Items(0);
    u.FNewSplitType = type;
    u.FNewParA = 270 * kUm;
    u.FNewParB = 1200 * kUm;
    u.FNewParD = type == sstRect ? 0 : 200 * kUm;
    u.FChanged = true;
    ASSERT_TRUE(AddSplitPads(f.layer, *qfp, -1));
    const TQelListFeature& fs = f.layer.LastSet()->FFeatures;
    for (qsizetype i = 0; i < qfp->fLPadLoc.Count(); ++i) {
      const TStPadLoc* p = qfp->fLPadLoc.Items(i);
      TQelFeature* drawn = fs.GetItemByID(p->FNewFeatureID);
      ASSERT_NE(drawn, nullptr);
      const TQelBox box = drawn->CalculateBoundingBox();
      const bool upright = p->FDirection == 90 || p->FDirection == 270;
      const int32_t across = upright ? box.GetWidth() : box.GetHeight();
      const int32_t along = upright ? box.GetHeight() : box.GetWidth();
      EXPECT_LE(across, 270 * kUm + 1) << int(type) << " direction " << p->FDirection;
      EXPECT_GT(along, 1000 * kUm) << int(type) << " direction " << p->FDirection;
      if (type == sstRect) {
        EXPECT_EQ(along, 1200 * kUm) << p->FDirection;
      }
    }
  }
}

TEST(SplitShapes, ArrayPositionsAndOverflow) {
  PasteFixture f;
  TQelShape* s = f.rect(kMm, kMm / 2);
  auto chip = component({f.pad(s, cx - kMm, cy), f.pad(s, cx + kMm, cy)});
  TStUserShapeItem& u = *chip->fLUserShList.Items(0);
  u.FNewSplitType = sstArray;
  u.FNewParA = 200 * kUm;
  u.FNewParB = 300 * kUm;
  u.FNewParD = 2;
  u.FNewParE = 3;
  u.FNewParF = 500 * kUm;
  u.FNewParG = 400 * kUm;
  auto shape = TStNewShapeItem(sscMain, 0, 0, 0.0f).MakeShape(u);
  auto* arr = dynamic_cast<TQelShUserShape*>(shape.get());
  ASSERT_NE(arr, nullptr);
  ASSERT_EQ(arr->Locs().Count(), 6);
  QList<int32_t> xs, ys;
  for (qsizetype i = 0; i < 6; ++i) {
    if (!xs.contains(arr->Locs().GetPoint(i).X)) xs << arr->Locs().GetPoint(i).X;
    if (!ys.contains(arr->Locs().GetPoint(i).Y)) ys << arr->Locs().GetPoint(i).Y;
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  EXPECT_EQ(xs, (QList<int32_t>{-250 * kUm, 250 * kUm}));
  EXPECT_EQ(ys, (QList<int32_t>{-400 * kUm, 0, 400 * kUm}));
  EXPECT_EQ(u.FNewArea, 6LL * 200 * kUm * 300 * kUm);

  u.FNewParF = 2147483647;
  u.FNewParD = 3;
  EXPECT_THROW(TStNewShapeItem(sscMain, 0, 0, 0.0f).MakeShape(u), EIntOverflow);
}

TEST(SplitShapes, AnEditReplacesOnlyTheComponentsOwnOpenings) {
  PasteFixture f;
  TQelShape* big = f.rect(kMm, 2 * kMm);
  TQelShape* small = f.rect(200 * kUm, 200 * kUm);
  TQelFeature* a1 = f.pad(big, cx - 2 * kMm, cy);
  TQelFeature* a2 = f.pad(big, cx + 2 * kMm, cy);
  f.pad(big, cx - 2 * kMm, cy);  // a stray copy of a1's opening, on no component
  // A small part between the pads of the large one: inside its box, touching none of its pads.
  TQelFeature* b1 = f.pad(small, cx - 300 * kUm, cy);
  TQelFeature* b2 = f.pad(small, cx + 300 * kUm, cy);
  auto a = component({a1, a2});
  ASSERT_TRUE(a->fBox.InterSectsWith(b1->BoundBox));
  TStUserShapeItem& u = *a->fLUserShList.Items(0);
  u.FNewSplitType = sstRect;
  u.FNewParA = 800 * kUm;
  u.FNewParB = 1500 * kUm;
  u.FChanged = true;
  const auto onLayer = [&f](const TQelFeature* x) { return f.layer.LastSet()->FFeatures.IndexOfID(x->ID()) >= 0; };

  ASSERT_TRUE(AddEditedShapeToLayer(f.layer, *a, true));
  EXPECT_TRUE(onLayer(b1) && onLayer(b2));                   // the neighbour keeps its openings
  EXPECT_FALSE(onLayer(a1) || onLayer(a2));                  // the originals are replaced
  EXPECT_EQ(f.layer.LastSet()->FFeatures.Count(), 2 + 2);   // and so is the stray copy

  // A second edit of the same component keeps the replacements drawn by the first.
  u.FNewParA = 700 * kUm;
  u.FChanged = true;
  AddEditedShapeToLayer(f.layer, *a, true);
  for (qsizetype i = 0; i < a->fLPadLoc.Count(); ++i)
    EXPECT_NE(f.layer.LastSet()->FFeatures.GetItemByID(a->fLPadLoc.Items(i)->FNewFeatureID), nullptr) << i;
  EXPECT_TRUE(onLayer(b1) && onLayer(b2));
}

// The splitter's preview of an unsplit kind: an index draws that user shape's pads with its
// original rectangle, even with no split type, and leaves the other kinds and the component as
// they were.
TEST(SplitShapes, AnIndexShowsOneKindAsItsOriginalRectangle) {
  PasteFixture f;
  TQelShape* chipPad = f.rect(kMm, kMm / 2);
  TQelShape* square = f.rect(600 * kUm, 600 * kUm);
  auto c = component({f.pad(chipPad, cx - kMm, cy), f.pad(chipPad, cx + kMm, cy),
                      f.pad(square, cx, cy + 3 * kMm)});
  ASSERT_EQ(c->fLUserShList.Count(), 2);
  qsizetype chipShape = -1;
  for (qsizetype i = 0; i < c->fLUserShList.Count(); ++i)
    if (c->fLUserShList.Items(i)->FOrgArea == int64_t(kMm) * (kMm / 2)) chipShape = i;
  ASSERT_GE(chipShape, 0);
  for (qsizetype i = 0; i < c->fLUserShList.Count(); ++i) {
    TStUserShapeItem* u = c->fLUserShList.Items(i);
    u->FNewSplitType = i == chipShape ? sstNone : sstRound;
    u->FNewParA = 200 * kUm;
    u->FChanged = false;
  }

  EXPECT_TRUE(AddSplitPads(f.layer, *c, static_cast<int32_t>(chipShape)));
  EXPECT_FALSE(c->FSplitted);  // a preview splits nothing
  const TQelListFeature& fs = f.layer.LastSet()->FFeatures;
  int shown = 0;
  for (qsizetype i = 0; i < c->fLPadLoc.Count(); ++i) {
    const TStPadLoc* p = c->fLPadLoc.Items(i);
    const bool ofChip = c->GetUserShFromNewShIndex(p->FNewShIndex) == c->fLUserShList.Items(chipShape);
    EXPECT_EQ(p->FPadDrawn, ofChip) << i;
    if (!ofChip) continue;
    const TQelFeature* drawn = fs.GetItemByID(p->FNewFeatureID);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn->Shape(), nullptr);
    EXPECT_GE(drawn->Shape()->Tag(), 100);
    EXPECT_EQ(TQelBox(drawn->BoundBox), TQelBox(p->FPad->BoundBox)) << i;  // the original opening
    ++shown;
  }
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(fs.Count(), 3 + 2);
}

// A second split of a component already drawn reshapes its openings in place: same features, the
// new aperture, the new offset, and the old aperture gone from the layer.
TEST(SplitShapes, ASecondSplitReshapesAndMovesTheDrawnOpenings) {
  PasteFixture f;
  TQelShape* s = f.rect(kMm, kMm / 2);
  auto chip = component({f.pad(s, cx - kMm, cy), f.pad(s, cx + kMm, cy)});
  TStUserShapeItem& u = *chip->fLUserShList.Items(0);
  u.FNewSplitType = sstRect;
  u.FNewParA = 400 * kUm;
  u.FNewParB = 900 * kUm;
  u.FChanged = true;
  ASSERT_TRUE(AddSplitPads(f.layer, *chip, -1));
  const int32_t firstTag = chip->fLNewShList.Items(0)->FShapeTag;
  QList<int32_t> ids;
  for (qsizetype i = 0; i < chip->fLPadLoc.Count(); ++i) ids << chip->fLPadLoc.Items(i)->FNewFeatureID;

  u.FNewParA = 300 * kUm;
  u.FNewParB = 700 * kUm;
  u.FNewParI = 50 * kUm;
  chip->SetUserShapeChanged();
  ASSERT_TRUE(AddSplitPads(f.layer, *chip, -1));
  const TQelListFeature& fs = f.layer.LastSet()->FFeatures;
  EXPECT_EQ(fs.Count(), 2 + 2);  // nothing drawn twice
  for (qsizetype i = 0; i < chip->fLPadLoc.Count(); ++i) {
    const TStPadLoc* p = chip->fLPadLoc.Items(i);
    EXPECT_EQ(p->FNewFeatureID, ids.at(i));
    EXPECT_FALSE(p->FChanged);
    const TQelFeature* drawn = fs.GetItemByID(p->FNewFeatureID);
    ASSERT_NE(drawn, nullptr);
    const int32_t dx = p->FDirection == 180 ? -50 * kUm : 50 * kUm;
    const TQelPoint at(p->Location().X + dx, p->Location().Y);
    EXPECT_EQ(drawn->Location(), at) << p->FDirection;
    EXPECT_EQ(TQelBox(drawn->BoundBox), TQelBox(at.X - 350 * kUm, at.Y - 150 * kUm, at.X + 350 * kUm, at.Y + 150 * kUm))
        << p->FDirection;
  }
  EXPECT_FALSE(u.FChanged);
  EXPECT_EQ(f.layer.FShapes.GetItemByTag(firstTag), nullptr);  // unused now, purged
}
