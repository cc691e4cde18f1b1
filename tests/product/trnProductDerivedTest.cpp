/*
 * Checks what TtrnProduct works out from its stored fields: texts for rules and sizes, thickness,
 * weight, hole density, fixture frames, pallet depths, tariff codes and names. Many of these
 * depend on the product type, and one stored field can serve different purposes for different
 * types, so the helpers set the type first. Some getters keep their result in the record, and the
 * tests then check what a second read gives or how often the server was asked. Where a lookup
 * needs the server, a FakeProductBackend answers it and notes the calls.
 */
#include "product/trnProduct.h"

#include "FakeProductBackend.h"

#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// A board with its mask, legend and finish ids set, so IsEmpty is false and the name getters give
// real names.
std::unique_ptr<TtrnProduct> board(int32_t layers = 2) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(1);
  p->fLayers = layers;
  p->fSolderTopID = p->fSolderBotID = 6;
  p->fLegendTopID = p->fLegendBotID = 5;
  p->fFinishID = 6;
  return p;
}

// A bare record of one type. For a board this still counts as empty until an id is set.
std::unique_ptr<TtrnProduct> ofType(int32_t type) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(type);
  return p;
}

TEST(TtrnProductDerived, RulesAndTheirTexts) {
  auto p = board(0);
  p->fTrackO = 100;
  // Without any layers the stored track is not used, and the rule reads 500.
  EXPECT_EQ(p->Track(), 500);
  p->fLayers = 4;
  p->fTrackI = 0;
  // With four layers the inner track counts as well, and an unset one gives 0 instead of being
  // passed over.
  EXPECT_EQ(p->Track(), 0);
  p->fTrackI = 90;
  p->fClearO = 120;
  p->fClearI = 150;
  EXPECT_EQ(p->Track(), 90);
  EXPECT_EQ(p->GetClear(), 120);
  // The smaller of the track 90 and the clearance 120.
  EXPECT_EQ(p->Tol(), 90);
  p->fMinThru = 250;
  // Rules are stored in micrometres and shown in millimetres; an unset one gives an empty text.
  EXPECT_EQ(p->TrackOStr(), "0.1");
  EXPECT_EQ(p->MinThruStr(), "0.25");
  EXPECT_EQ(p->RingIStr(), "");
  p->fMinHoleClear = 1234;
  EXPECT_EQ(p->MinHoleClearStr(), "1.234");
}

// Each rule text reads its own value: a four-layer board with every rule different.
TEST(TtrnProductDerived, EveryRuleTextReadsItsOwnValue) {
  auto p = board(4);
  p->fTrackI = 91;
  p->fTrackO = 102;
  p->fClearI = 113;
  p->fClearO = 124;
  p->fRingI = 135;
  p->fRingO = 146;
  p->fMinThru = 257;
  p->fMinBlind = 268;
  p->fMinBuried = 279;
  p->fMinRout = 2400;
  p->fMinHoleClear = 1234;
  const QStringList texts = {
      p->TrackStr(),    p->TrackIStr(),    p->TrackOStr(),  p->ClearStr(),       p->ClearIStr(),
      p->ClearOStr(),   p->RingStr(),      p->RingIStr(),   p->RingOStr(),       p->MinThruStr(),
      p->MinBlindStr(), p->MinBuriedStr(), p->MinRoutStr(), p->MinHoleClearStr()};
  // The hole and rout sizes are rounded to two decimals, as 257 to 0.26, while the other rules
  // keep three, as 1234 to 1.234.
  EXPECT_EQ(texts, QStringList({"0.091", "0.091", "0.102", "0.113", "0.113", "0.124", "0.135",
                                "0.135", "0.146", "0.26", "0.27", "0.28", "2.4", "1.234"}));
  // No fixture hole was set: the text shows the 257 of fMinThru.
  EXPECT_EQ(p->JigHoleDiaStr(), "0.26");
}

// Each size text reads its own value, and an empty value reads "No" on a board only from the gold
// area on.
TEST(TtrnProductDerived, EverySizeTextReadsItsOwnValue) {
  auto b = board();
  b->fSizeX = 100.25f;
  b->fSizeY = 80;
  b->fBoardArea = 0.7f;
  b->fRoutLength = 1.2346f;
  b->fGoldAreaTop = 2.5f;
  // Board positions are in millionths of a millimetre, so 1500 reads 0.0015 and -2500000 reads
  // -2.5.
  b->SetJigBoardCtrX(1500);
  b->SetJigBoardCtrY(-2500000);
  // clang-format off
  const QStringList boardTexts = {b->SizeXStr(), b->SizeYStr(), b->AreaStr(), b->BoardAreaStr(),
      b->RoutLengthStr(), b->GoldAreaStr(), b->GoldAreaBotStr(), b->GoldAreaTopStr(),
      b->JigHoleSizeXStr(), b->JigBoardCtrXStr(), b->JigBoardCtrYStr(), b->JigThicknessStr(),
      b->MechVolumeStr()};
  // The third text is the outline, 100.25 x 80 mm = 0.802 dm², rounded to 0.8; the fourth is the
  // stored board area of 0.7.
  EXPECT_EQ(boardTexts, QStringList({"100.25", "80.0", "0.8", "0.7", "1.235", "2.5", "No", "2.5",
                                     "No", "0.0015", "-2.5", "No", "No"}));
  // clang-format on
  auto jig = ofType(24);
  jig->SetJigThickness(6000);
  jig->SetJigHoleSizeX(3.5f);
  jig->SetRoutLength(1.2346f);
  EXPECT_EQ(jig->JigThicknessStr(), "6.0");
  EXPECT_EQ(jig->JigHoleSizeXStr(), "3.5");
  // Hole size Y was not set: it reads the rout length of 1.2346, so on a fixture the two share one
  // value.
  EXPECT_EQ(jig->JigHoleSizeYStr(), "1.23");  // two decimals off a board
  EXPECT_EQ(jig->GoldAreaBotStr(), "");       // empty, not "No", off a board
  EXPECT_EQ(jig->JigActiveSizeXStr(), "");
}

TEST(TtrnProductDerived, SizeTexts) {
  auto b = board();
  b->fRoutLength = 12.3456f;
  EXPECT_EQ(b->RoutLengthStr(), "12.346");
  EXPECT_EQ(b->GoldAreaStr(), "No");
  EXPECT_EQ(b->SizeXStr(), "");
  auto mech = ofType(25);
  mech->SetMechSizeZ(12.3456f);
  EXPECT_EQ(mech->MechSizeZStr(), "12.35");
  EXPECT_EQ(ofType(2)->GoldAreaStr(), "");
  auto jig = ofType(24);
  jig->SetJigBoardCtrX(12345678);
  jig->SetBoardRot(90);
  // The position is rounded to four decimals, 12.345678 to 12.3457, and the unset Y reads 0.0.
  EXPECT_EQ(jig->JigBoardPos(), "X=12.3457 Y=0.0 R=90°cw");
  // Equal tolerances are written once with ±, different ones apart, and a zero minus is left out.
  b->fSizeTolM = b->fSizeTolP = 0.1f;
  EXPECT_EQ(b->SizeTol(), "±0.1");
  b->fSizeTolP = 0.2f;
  EXPECT_EQ(b->SizeTol(), "+0.2/-0.1");
  b->fSizeTolM = 0;
  EXPECT_EQ(b->SizeTol(), "+0.2");
  b->fSizeX = 100.5f;
  EXPECT_EQ(b->SizeXQel(), 100500000);
  b->fSizeX = 3000.0f;
  // 3000 mm would be 3,000,000,000 in these units, more than a signed 32-bit number holds
  // (2,147,483,647), so the call throws instead of wrapping round.
  EXPECT_THROW(b->SizeXQel(), ERangeError);
}

TEST(TtrnProductDerived, HoleDensityIsPerSquareDecimetreForEveryArea) {
  // A stored board area comes before the outline: 300 holes on 2 dm² give 150. Without it 100 x
  // 100 mm is 1 dm² and gives 300, and 10 x 10 mm is 0.01 dm², so 30 holes give 3000. With no area
  // at all the result is 0 rather than a division by zero.
  const struct {
    const char* name;
    float sizeX, sizeY, boardArea;
    int32_t holes, density;
  } cases[] = {
      {"BoardArea", 100, 100, 2.0f, 300, 150},
      {"OutlineArea", 100, 100, 0, 300, 300},
      {"TinyBoard", 10, 10, 0, 30, 3000},  // 0.01 dm²: used to give 30 div 10 = 3
      {"AtTheOldLimit", 10, 100, 0, 50, 500},
      {"NoHoles", 100, 100, 1, 0, 0},
      {"NoArea", 0, 0, 0, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = board();
    p->fSizeX = c.sizeX;
    p->fSizeY = c.sizeY;
    p->fBoardArea = c.boardArea;
    p->fHolesPT = c.holes;
    EXPECT_EQ(p->HoleDensity(), c.density);
  }
}

// Run again under LC_ALL=de_DE.UTF-8: only the kilogram text follows the user's locale.
TEST(TtrnProductDerivedLocale, WeightText) {
  const QString dp = QLocale::system().decimalPoint();
  // The limits follow the rounding: grams up to 949, then kilograms with one decimal, and from
  // 9950 whole kilograms, since 9.95 would round to 10.0.
  const struct {
    int32_t grams;
    QString text;
  } cases[] = {{949, "949 g"}, {950, "1" + dp + "0 kg"}, {9949, "9" + dp + "9 kg"},
               {9950, "10 kg"}, {0, "0 g"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grams);
    auto p = board();
    p->fWeight = c.grams;
    EXPECT_EQ(p->WeightStr(), c.text);
  }
  // Makes sure that the German run really has its locale; with a point as separator the cases
  // above would pass without showing anything.
  if (qEnvironmentVariable("LC_ALL").startsWith("de_DE")) {
    EXPECT_EQ(dp, ",");
  }
  // The user's own number format, not the system's, once it differs from it.
  for (const QChar sep : {QChar(u','), QChar(u'.')}) {
    UserFormatSettings settings;
    settings.DecimalSeparator = sep;
    setUserFormatForTesting(settings);
    auto p = board();
    p->fWeight = 2500;
    EXPECT_EQ(p->WeightStr(), QStringLiteral("2") + sep + QStringLiteral("5 kg"));
  }
  // The override is global to the process, so it has to be removed or later tests would format
  // with the last separator of the loop.
  setUserFormatForTesting(std::nullopt);
}

TEST(TtrnProductDerived, WeightEstimate) {
  auto p = board(4);
  p->SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  p->fBoardArea = 2.5f;
  p->EstimateWeight();
  // 44 x 2.5 = 110; further down 100 x 60 mm is 0.6 dm², and 26.4 is cut to 26.
  EXPECT_EQ(p->fWeight, 110);  // 44 g/dm²
  p->fBoardArea = 0;           // no area given: the board's size
  p->fSizeX = 100;
  p->fSizeY = 60;
  p->EstimateWeight();
  EXPECT_EQ(p->fWeight, 26);  // 44 g/dm² on 0.6 dm²
  // A record without a type is estimated like a board.
  auto untyped = ofType(0);
  untyped->SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  untyped->fBoardArea = 1;
  untyped->EstimateWeight();
  EXPECT_EQ(untyped->fWeight, 44);
  // A mechanical part keeps the weight it was given, while the estimate sets a stencil's weight to
  // 0.
  auto mech = ofType(25);
  mech->fWeight = 70;
  mech->EstimateWeight();
  EXPECT_EQ(mech->fWeight, 70);
  auto stencil = ofType(2);
  stencil->fWeight = 70;
  stencil->EstimateWeight();
  EXPECT_EQ(stencil->fWeight, 0);
}

TEST(TtrnProductDerived, BuildupTextsAndTheMetalBaseNote) {
  // The note goes right after the material name, before any ^ field or { tolerance, and inside the
  // quotes if there are any. Without a material the word "thermal" is put in to carry it. A text
  // that already has the note is left as it is, even with a small k.
  const struct {
    const char* name;
    const char* stored;
    const char* read;
  } cases[] = {
      {"Plain", "1600=35 x x-t", "1600=35 x x-t|thermal, minimum 2.0 W/m-K"},
      {"QuotedMaterial", "1600=35 x x-t|[\"Thermal dielectric\"]",
       "1600=35 x x-t|[\"Thermal dielectric, minimum 2.0 W/m-K\"]"},
      {"QuotedWithFields", "1600=35 x x-t|[\"VT-4A2^^130\"]",
       "1600=35 x x-t|[\"VT-4A2, minimum 2.0 W/m-K^^130\"]"},
      {"Tolerance", "1600=35 x x-t|Aluminium{5%", "1600=35 x x-t|Aluminium, minimum 2.0 W/m-K{5%"},
      {"ToleranceWithoutMaterial", "1600=35 x x-t{5%", "1600=35 x x-t|thermal, minimum 2.0 W/m-K{5%"},
      {"AlreadyNoted", "1600=35 x x-t|thermal, minimum 2.0 W/m-k", "1600=35 x x-t|thermal, minimum 2.0 W/m-k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.SetProdTypeID(13);
    p.fMinTCond = 2;
    p.SetBuildup(QString::fromUtf8(c.stored));
    EXPECT_EQ(p.Buildup(), QString::fromUtf8(c.read));
    // The note is added on reading only: the stored text must stay as it was written, or saving
    // the record would change it.
    EXPECT_EQ(p.fBuildup, QString::fromUtf8(c.stored));
  }
  // A rigid board gets no note, although it has a conductivity set.
  TtrnProduct rigid;
  rigid.SetProdTypeID(1);
  rigid.fMinTCond = 2;
  rigid.SetBuildup(QStringLiteral("1600=x 35"));
  EXPECT_EQ(rigid.Buildup(), "1600=x 35");
}

TEST(TtrnProductDerived, StackupThicknessTexts) {
  // In the fourth case the items win over the 1600 in front: 1400, copper 2 x 18 + 2 x 35, plating
  // 2 x 20, and 70 for each 1080 sheet make 1686. In the fifth, 150 + 2 x 18 + 2 x 20 = 226.
  const struct {
    const char* cbd;
    const char* mm;
    const char* um;
  } cases[] = {{"1600=x", "1.6 mm", "1600 um"},
               {"1550=x", "1.55mm", "1550 um"},
               {"100=x", ".1 mm", "100 um"},
               {"1600=P 18 1x1080 35 1400 35 1x1080 18 P", "1.7 mm", "1686 um"},
               {"150=P 18 x 18 P", "0.23mm", "226 um"},  // thin free builds add the copper
               {"300=P 18 x 18 P", "0.3 mm", "300 um"},
               {"0=35 1500", "1.5 mm", "1535 um"}};  // one layer: its copper once
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cbd);
    TtrnProduct p;
    p.SetBuildup(QString::fromUtf8(c.cbd));
    EXPECT_EQ(p.StackupThick(false), QString::fromUtf8(c.mm));
    EXPECT_EQ(p.StackupThick(true), QString::fromUtf8(c.um));
  }
  EXPECT_EQ(TtrnProduct().StackupThick(false), "");
  TtrnProduct p;
  p.SetBuildups(1, QStringLiteral("a"));
  p.SetBuildups(2, QStringLiteral("b"));
  p.SetBuildups(4, QStringLiteral("d"));
  EXPECT_EQ(p.BuildupRegions(), 3);
}

TEST(TtrnProductDerived, StencilValues) {
  // A large style id holds both values: 30120 is frame 3 and thickness 120. With a small id the
  // thickness is the number that starts the name, and 150 if the name does not start with one; a
  // leading space is enough for that.
  const struct {
    int32_t styleId;
    const char* styleName;
    int32_t thickness, frame;
  } cases[] = {{30120, "", 120, 3}, {5, "127 Vector Guard", 127, 0}, {8, "Fine", 150, 1},
               {5, "", 150, 0},     {3, "100", 100, 0},              {5, " 100 x", 150, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.styleId);
    auto s = ofType(2);
    s->fStyleID = c.styleId;
    s->fStyleName = QString::fromUtf8(c.styleName);
    EXPECT_EQ(s->StencilThickness(), c.thickness);
    EXPECT_EQ(s->StencilFrameID(), c.frame);
  }
  EXPECT_EQ(TtrnProduct::SpecCodeName(3, 2), "Vector Guard");
  // An id that the list does not know is named with its number, while list 0 gives an empty text.
  EXPECT_EQ(TtrnProduct::SpecCodeName(7, 2), "unknown (ID=2)");
  EXPECT_EQ(TtrnProduct::SpecCodeName(0, 11), "");
}

TEST(TtrnProductDerived, FixtureFramesRoundTrip) {
  for (int32_t type : {1, 2, 3}) {
    for (bool top : {false, true}) {
      SCOPED_TRACE(testing::Message() << type << (top ? " top" : " bottom"));
      auto jig = ofType(24);
      // The type is not stored as such: SetJigType writes the sizes of a standard frame, and
      // JigType finds the type again by comparing them.
      jig->SetJigType(type, top);
      EXPECT_EQ(jig->JigType(), type);
      EXPECT_EQ(jig->JigTopSide(), top);
    }
  }
  auto jig = ofType(24);
  jig->SetJigType(1, true);
  // 4500 is the hole of the bottom variant, but the side and the hole positions are still those of
  // the top one.
  jig->SetJigHoleDia(4500);  // active sizes match row 1, holes match neither variant
  EXPECT_EQ(jig->JigType(), 0);
  auto notAJig = board();
  // On a record that is no fixture the call must change nothing, since fSizeX there is the size of
  // the board.
  notAJig->SetJigType(1, true);
  EXPECT_EQ(notAJig->fSizeX, 0);
}

// The standard frames (mm) of each fixture type and side, as the fixture designer draws them.
TEST(TtrnProductDerived, FixtureFrameOfEveryTypeAndSide) {
  // clang-format off
  const struct {
    int32_t type; bool top;
    float activeX, activeY, sizeX, sizeY, holeX, holeY;
    int32_t holeDia, style; const char* styleName;
  } cases[] = {
      {1, true,  120, 80,  216, 100, 185,   -4.55f, 16550, 1, "Transparent plastic"},
      {1, false, 120, 80,  160, 100, 140,   80,     4500,  2, "Brown bakelite"},
      {2, true,  200, 120, 240, 140, 170.9f, 20.5f, 16550, 1, "Transparent plastic"},
      {2, false, 200, 120, 240, 140, 220,   120,    4500,  2, "Brown bakelite"},
      {3, true,  260, 150, 364, 170, 333.1f, -35,   16550, 1, "Transparent plastic"},
      {3, false, 260, 150, 300, 170, 280,   150,    4500,  2, "Brown bakelite"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.top ? " top" : " bottom"));
    auto jig = ofType(24);
    jig->SetJigType(c.type, c.top);
    EXPECT_FLOAT_EQ(jig->JigActiveSizeX(), c.activeX);
    EXPECT_FLOAT_EQ(jig->JigActiveSizeY(), c.activeY);
    EXPECT_FLOAT_EQ(jig->fSizeX, c.sizeX);
    EXPECT_FLOAT_EQ(jig->fSizeY, c.sizeY);
    EXPECT_FLOAT_EQ(jig->JigHoleSizeX(), c.holeX);
    EXPECT_FLOAT_EQ(jig->JigHoleSizeY(), c.holeY);
    EXPECT_EQ(jig->JigHoleDia(), c.holeDia);
    EXPECT_EQ(jig->fStyleID, c.style);
    EXPECT_EQ(jig->fStyleName, QString::fromUtf8(c.styleName));
  }

  // Another type keeps the sizes and still sets the side and its holes.
  auto other = ofType(24);
  other->fSizeX = 50;
  other->SetJigActiveSizeX(40);
  other->SetJigType(4, true);
  EXPECT_FLOAT_EQ(other->fSizeX, 50);
  EXPECT_FLOAT_EQ(other->JigActiveSizeX(), 40);
  EXPECT_TRUE(other->JigTopSide());
  EXPECT_EQ(other->JigHoleDia(), 16550);

  // The type is read back within 0.05 mm of each value; the outer size is not compared.
  const struct { const char* name; void (*change)(TtrnProduct&); int32_t type; } drift[] = {
      {"ActiveXWithin", [](TtrnProduct& j) { j.SetJigActiveSizeX(200.04f); }, 2},
      {"ActiveXBeyond", [](TtrnProduct& j) { j.SetJigActiveSizeX(200.07f); }, 0},
      {"HoleYWithin",   [](TtrnProduct& j) { j.SetJigHoleSizeY(20.46f); }, 2},
      {"HoleYBeyond",   [](TtrnProduct& j) { j.SetJigHoleSizeY(20.43f); }, 0},
      {"OtherSize",     [](TtrnProduct& j) { j.fSizeX = 500; j.fSizeY = 10; }, 2},
  };
  for (const auto& d : drift) {
    SCOPED_TRACE(d.name);
    auto jig = ofType(24);
    jig->SetJigType(2, true);
    d.change(*jig);
    EXPECT_EQ(jig->JigType(), d.type);
  }
}

TEST(TtrnProductDerived, FixtureDescriptionIsTheSameOnEveryRead) {
  auto jig = ofType(24);
  jig->fStyleID = 1202;
  EXPECT_EQ(jig->JigDescr(), "Brown bakelite Box 8/12");
  jig->fStyleID = 2109;
  jig->fStyleName = QStringLiteral("Acrylic");
  // The getter writes the full description back to fStyleName, so the next read starts from a name
  // that already has its ending and must not add it again.
  EXPECT_EQ(jig->JigDescr(), "Acrylic Flat 12/20");
  EXPECT_EQ(jig->JigDescr(), "Acrylic Flat 12/20");  // used to grow on every read
  EXPECT_EQ(jig->fStyleName, "Acrylic Flat 12/20");
  jig->fReduction = 8000;
  jig->SetJigPins(40);
  jig->SetJigGuides(2);
  // The hole count is 40 pins plus 2 guides, the thickness 8000 is shown as 8.0 mm, and the size
  // stays blank because none is set. Connectors, cover and remarks get a line only when they are
  // there, as the second summary shows.
  EXPECT_EQ(jig->JigSummary(),
            "Fixture size:  x  mm\r\nMaterial: 8.0 mm Acrylic Flat 12/20\r\nHole count: 42\r\n"
            "Side: Lower");
  jig->SetJigTopSide(true);
  jig->SetJigConnCnt(2);
  jig->SetJigCover(true);
  jig->SetJigConn(QStringLiteral("2x 40 pin header"));
  EXPECT_EQ(jig->JigSummary(),
            "Fixture size:  x  mm\r\nMaterial: 8.0 mm Acrylic Flat 12/20\r\nHole count: 42\r\n"
            "Side: Upper\r\nConnector count: 2\r\nFixture has protective cover\r\n"
            "Remarks: 2x 40 pin header");
}

// An unset board names nothing and caches nothing, so the names follow once its ids are set.
TEST(TtrnProductDerived, EmptyBoardNamesNothingYet) {
  auto p = ofType(1);
  ASSERT_TRUE(p->IsEmpty());
  EXPECT_EQ(p->CoverLayerTopName(), "");
  // Keeping the empty name would freeze it, since a name once stored is not worked out again.
  EXPECT_EQ(p->fCoverTopName, "");
  p->fLegendTopID = 5;
  EXPECT_FALSE(p->IsEmpty());
  EXPECT_EQ(p->CoverLayerTopName(), TtrnProduct::SpecCodeName(5, p->fCoverLayerTop));
  // Without this the comparison above would also pass if both names were empty.
  EXPECT_NE(p->CoverLayerTopName(), "");
}

TEST(TtrnProductDerived, PriceLineAndStatusTexts) {
  const struct {
    // A type without a price line, here 30, gives 0.
    int32_t type, id;
  } lines[] = {{18, 158}, {1, 31}, {2, 183}, {21, 40}, {23, 160}, {24, 156}, {25, 157}, {26, 159},
               {31, 151}, {32, 152}, {33, 153}, {34, 154}, {35, 155}, {30, 0}};
  for (const auto& c : lines) EXPECT_EQ(ofType(c.type)->PriceLineDescrID(), c.id) << c.type;

  const struct {
    int32_t status;
    const char* text;
  } statuses[] = {{0, "Unrestricted editing"},  {30, "No changes by customer"},
                  {50, "Ready for quotation"},   {70, "Ready for manufacture"},
                  {90, "No changes permitted"},  {10, "Undefined"}};
  for (const auto& c : statuses) {
    auto p = ofType(18);
    p->fAssyStatus = c.status;
    EXPECT_EQ(p->AssyStatusDescr(), c.text) << c.status;
  }
}

TEST(TtrnProductDerived, ComponentsNeedPartsAndPartNumbers) {
  // It takes a part of some kind and a part number count above zero. The last row has both and
  // still gives false, because the record is an assembly itself.
  const struct {
    int32_t type, smt, smb, pth, var;
    bool has;
  } cases[] = {{1, 1, 0, 0, 1, true},  {1, 0, 0, 1, 1, true}, {1, 0, 1, 0, 1, true},
               {1, 3, 0, 0, 0, false}, {1, 0, 0, 0, 2, false}, {18, 3, 0, 0, 2, false}};
  for (const auto& c : cases) {
    auto p = ofType(c.type);
    p->SetCmpSMT(c.smt);
    p->SetCmpSMB(c.smb);
    p->SetCmpPTH(c.pth);
    p->SetCmpVar(c.var);
    EXPECT_EQ(p->HasComponents(), c.has) << c.type << " " << c.smt << c.smb << c.pth << c.var;
  }
}

TEST(TtrnProductDerived, PalletValues) {
  auto pallet = ofType(23);
  pallet->fStyleID = 201;
  pallet->SetMechSizeZ(8);
  pallet->fReduction = 600;
  pallet->SetDepth(0, 2.5);
  pallet->SetDepth(3, 6.0);
  // Index 7 lies outside the depths: the write is dropped and the read gives 0.
  pallet->SetDepth(7, 9.0);
  EXPECT_EQ(pallet->DepthUm(3), 6000);
  EXPECT_EQ(pallet->DepthUm(7), 0);
  // The deepest pocket counts, not the last one written. Travel is that depth plus 1.3, here 7.3,
  // and SfcU is SfcL less the 600 µm of fReduction.
  EXPECT_NEAR(pallet->SfcL(), 0.7, 1e-9);  // 8 - (6 + 1.3)
  EXPECT_NEAR(pallet->SfcU(), 0.1, 1e-9);
  EXPECT_NEAR(pallet->Travel(), 7.3, 1e-9);
  pallet->fReduction = 1600;
  EXPECT_NEAR(pallet->SfcL(), 1.6, 1e-9);  // never above the board's own floor
  pallet->fStyleID = 101;
  // Style 101 leaves the pocket depths out: 8 - 1.6 = 6.4.
  EXPECT_NEAR(pallet->SfcL(), 6.4, 1e-9);
  EXPECT_EQ(pallet->TariffCode(), "85 15 90 00 00 (wave soldering pallet)");
  pallet->fStyleID = 12;
  EXPECT_EQ(pallet->TariffCode(), "39 23 10 00 00 (fitted tray for PCBA transport)");
}

TEST(TtrnProductDerived, OffTheShelfPricesAndPicture) {
  FakeProductBackend backend;
  auto ots = ofType(33);
  ots->SetOTSPrice(-1, 12.34);
  ots->SetOTSPrice(6, 1.5);
  ots->SetOTSPrice(9, 7);
  // Price -1 is kept in hundredths in fFlexLayers, a field that on a board makes the cover layers
  // count, so such a field must be read with the type in mind.
  EXPECT_EQ(ots->fFlexLayers, 1234);
  EXPECT_DOUBLE_EQ(ots->OTSPrice(6), 1.5);
  // Index 9 is outside the price list, so the 7 written above was dropped.
  EXPECT_DOUBLE_EQ(ots->OTSPrice(9), 0);
  EXPECT_TRUE(ots->ProductImageData().isEmpty());  // not stored yet: no server call
  EXPECT_TRUE(backend.calls.isEmpty());

  ots->fProdID = 5;
  // The length is given because the data contains a zero byte, at which a plain C string would
  // end. The first three bytes are the usual start of a JPEG file.
  const QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
  MemTable row = FakeProductBackend::specRow({});
  row.SetFieldValue(QStringLiteral("addl"), jpeg);
  backend.specs.insert(5, row);
  EXPECT_EQ(ots->ProductImageData(), jpeg);
  // A picture that is not a JPEG is not returned. The new answer also shows that the picture is
  // read from the server again and not kept.
  row.SetFieldValue(QStringLiteral("addl"), QByteArray("GIF89a....", 10));
  backend.specs.insert(5, row);
  EXPECT_TRUE(ots->ProductImageData().isEmpty());
}

TEST(TtrnProductDerived, CachedNamesAndBusinessTexts) {
  auto p = board();
  EXPECT_EQ(p->SolderTopName(), "Green");
  p->fSolderTopID = 3;
  // Writing the id field directly leaves the name as it was, so code that does this has to empty
  // the stored name itself.
  EXPECT_EQ(p->SolderTopName(), "Green");  // a cached name stays until a reader empties it
  EXPECT_EQ(p->FinishName(), "Lead-free HASL [2-40um]");
  TtrnProduct empty;
  empty.SetProdTypeID(1);
  EXPECT_EQ(empty.LegendTopName(), "");
  EXPECT_EQ(empty.fLegendTopName, "");

  auto assy = ofType(18);
  EXPECT_EQ(assy->TariffCode(), "");
  // An assembly has no fixed code and keeps the one it is given; on the board below the written
  // code must not end up in fFinishName.
  assy->SetTariffCode(QStringLiteral("12 34"));
  EXPECT_EQ(assy->TariffCode(), "12 34");
  auto b = board();
  b->SetTariffCode(QStringLiteral("12 34"));
  EXPECT_EQ(b->fFinishName, "");
  EXPECT_EQ(b->PriceLineDescr(), "CARD");
  EXPECT_EQ(b->PriceLineDescrID(), 31);
  EXPECT_EQ(ofType(26)->PriceLineDescr(), "Depanel fixture");
  EXPECT_EQ(ofType(33)->PriceLineDescr(), "ESD accessory");
  EXPECT_EQ(ofType(36)->TaskCatID(), 30);
  EXPECT_EQ(ofType(14)->TaskCatID(), 0);
  EXPECT_EQ(ofType(35)->TaskCatID(), 41);
  EXPECT_EQ(assy->AssyStatusDescr(), "Unrestricted editing");
  assy->fAssyStatus = 40;
  EXPECT_EQ(assy->AssyStatusDescr(), "Undefined");
  b->fViaFilling = 4;
  EXPECT_EQ(b->ViaProt(), "IVb");
  b->fCoverLayerTop = 6;
  EXPECT_TRUE(b->HasMatlCmt());
  EXPECT_EQ(b->SideCount(2), 0);  // cover layers count on flex kinds only
  // One flexible layer makes the board a flex kind, whatever its type, and from then on covers and
  // stiffeners count.
  b->fFlexLayers = 1;
  EXPECT_EQ(b->SideCount(2), 1);
  b->fPeelOffTop = b->fPeelOffBot = true;
  b->fStiffenerBot = true;
  EXPECT_EQ(b->SideCount(1), 2);
  EXPECT_EQ(b->SideCount(3), 1);
  EXPECT_EQ(b->SideCount(4), 0);
  auto rigid = board();
  rigid->fPeelOffBot = rigid->fStiffenerTop = true;
  EXPECT_EQ(rigid->SideCount(1), 1);
  EXPECT_EQ(rigid->SideCount(3), 0);  // stiffeners count on flex kinds only
}

TEST(TtrnProductDerived, PublisherOfTheBaseProductIsLookedUpOnce) {
  FakeProductBackend backend;
  backend.productIds.insert(QStringLiteral("P1"), 7);
  MemTable row = FakeProductBackend::specRow({});
  backend.specs.insert(7, row);
  TtrnProduct p;
  p.fBasedOn = QStringLiteral("P1");
  EXPECT_EQ(p.BasedOnPublisherID(), 0);  // the product row carries no publisher
  // A result of 0 is remembered too: the second read sends no further request.
  EXPECT_EQ(p.BasedOnPublisherID(), 0);
  EXPECT_EQ(backend.calls.count("GetProductId P1"), 1);
  // The base is now a list of two names, which gives no publisher.
  p.fBasedOn = QStringLiteral("P1,P2");
  EXPECT_EQ(p.BasedOnPublisherID(), 0);

  // The base product's publisher, read once; a name the server does not know gives 0.
  backend.productIds.insert(QStringLiteral("P9"), 9);
  backend.specs.insert(
      9, FakeProductBackend::specRow(QStringLiteral("ProductTypeID=1\r\nPublisherID=4321\r\n")));
  TtrnProduct based;
  based.fBasedOn = QStringLiteral("P9");
  EXPECT_EQ(based.BasedOnPublisherID(), 4321);
  EXPECT_EQ(based.BasedOnPublisherID(), 4321);
  EXPECT_EQ(backend.calls.count("GetProductSpecs 9"), 1);
  // A cleared record forgets what it looked up: the next base is looked up anew.
  TtrnProduct reused;
  reused.fBasedOn = QStringLiteral("P1");
  EXPECT_EQ(reused.BasedOnPublisherID(), 0);
  reused.Clear();
  reused.fBasedOn = QStringLiteral("P9");
  EXPECT_EQ(reused.BasedOnPublisherID(), 4321);
  TtrnProduct unknown;
  unknown.fBasedOn = QStringLiteral("NOPE");
  EXPECT_EQ(unknown.BasedOnPublisherID(), 0);
  // A name without a product id ends the lookup there; asking for the specs of product 0 would be
  // a wasted call.
  EXPECT_EQ(backend.calls.count("GetProductSpecs 0"), 0);
}

// Every kind's tariff code, and which kinds keep a code of their own.
TEST(TtrnProductDerived, TariffCodesByKind) {
  const QString pcb = QStringLiteral("85 34 00 00 00 (bare printed circuit boards)");
  // The two rows of type 23 mark the limit: a style below 100 is a transport tray, from 100 on it
  // is a soldering pallet.
  const struct {
    int32_t type;
    int32_t style;
    QString code;
  } fixed[] = {
      {1, 0, pcb},
      {3, 0, pcb},
      {5, 0, pcb},
      {7, 0, pcb},
      {9, 0, pcb},
      {11, 0, pcb},
      {16, 0, pcb},
      {2, 0, QStringLiteral("84 43 99 10 00 (stencils)")},
      {6, 0, QStringLiteral("84 43 99 10 00 (stencils)")},
      {21, 0, QStringLiteral("37 05 90 90 00 (film)")},
      {22, 0, QStringLiteral("85 43 90 00 70 (keypad/touch panel)")},
      {23, 99, QStringLiteral("39 23 10 00 00 (fitted tray for PCBA transport)")},
      {23, 100, QStringLiteral("85 15 90 00 00 (wave soldering pallet)")},
      {24, 0, QStringLiteral("90 31 90 00 00 (fixture for in-circuit test bench)")},
      {25, 0, QStringLiteral("85 47 20 00 00 (insulating fitting of electric machine)")},
      {26, 0, QStringLiteral("84 66 20 00 00 (fixture for depanelization)")},
      {31, 0, QStringLiteral("00 00 00 00 00 (software)")},
      {32, 0, QStringLiteral("84 43 19 70 00 (stencil stretch frame)")},
  };
  for (const auto& c : fixed) {
    SCOPED_TRACE(c.type);
    auto p = ofType(c.type);
    p->fStyleID = c.style;
    p->SetTariffCode(QStringLiteral("12 34"));  // ignored: these kinds have their code
    EXPECT_EQ(p->TariffCode(), c.code);
  }
  // Kinds without a code of the table: 10, 19 and 20 take none from the writer either, 17 and 33
  // keep the one written.
  for (const int32_t type : {10, 19, 20}) {
    auto p = ofType(type);
    p->SetTariffCode(QStringLiteral("12 34"));
    EXPECT_EQ(p->TariffCode(), "") << type;
  }
  for (const int32_t type : {17, 33}) {
    auto p = ofType(type);
    p->SetTariffCode(QStringLiteral("12 34"));
    EXPECT_EQ(p->TariffCode(), "12 34") << type;
  }
}

}  // namespace
