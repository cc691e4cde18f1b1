/*
 * Exercises TtrnProduct from each source the tests use: database rows, server replies,
 * specification text, JSON and plain field assignments. Row tests mostly start from boardRow,
 * which yields a one-row table that a case alters by a few fields, and then compare the fields
 * ReadRow filled. Tests that load or update through the server first create a FakeProductBackend,
 * which supplies the answers and records the calls in order. Table-driven tests name the running
 * case with SCOPED_TRACE, because their cases share the same assertion lines. The tests build
 * their own products and tables, so none depends on another having run.
 */
#include "product/trnProduct.h"

#include "FakeProductBackend.h"
#include "platform/Dataset.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>

namespace {

// Builds a one-row table from a complete set of board fields, with extra laid over it. An extra
// whose name matches a base field in any letter case replaces that value; other names become new
// columns. {"prodsonpanel", 1} therefore adds a column, while {"minimumhole", 0.25} changes
// MinimumHole.
MemTable boardRow(std::initializer_list<std::pair<const char*, QVariant>> extra) {
  const std::pair<const char*, QVariant> base[] = {
      {"ProductNumber", "P1000"}, {"ProductID", 12}, {"CustomerProductName", "Ctrl"},
      {"Article", "A-1"}, {"Description", "Controller"}, {"SubNumber", ""},
      {"ProductTypeID", 1}, {"SizeX", 100.5}, {"SizeY", 80.0}, {"BoardsOnPanel", 0},
      {"PanelState", 4}, {"PeelOffTop", "true"}, {"PeelOffBottom", "False"}, {"Scoring", 0},
      {"GoldAreaTop", 1.5}, {"GoldAreaBottom", 0.0}, {"NumOfHoles", 300}, {"NumOfNPHoles", 20},
      {"NumOfBlindTopHoles", 0}, {"NumOfBlindBotHoles", 0}, {"NumOfTools", 12},
      {"NumOfNPTools", 3}, {"NumOfBlindTopTools", 0}, {"NumOfBlindBotTools", 0},
      {"MinimumHole", 250}, {"TrackOuter", 100}, {"TrackInner", 90}, {"IsoOuter", 110},
      {"IsoInner", 95}, {"AnnuOuter", 250}, {"AnnuInner", 200}, {"Buildup", "1550=P 18 x 18 P"},
  };
  MemTable t;
  // The column type follows the C++ type of the literal, so the way a value is written matters:
  // 80.0 makes a Float column, 80 an Integer one, and "true" a String one. A type not listed here
  // also ends up as String.
  const auto typeOf = [](const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::Int: return FieldType::Integer;
      case QMetaType::Double: return FieldType::Float;
      case QMetaType::Bool: return FieldType::Boolean;
      default: return FieldType::String;
    }
  };
  // Fields are merged before any column exists, so a replaced value also decides the column's
  // type. Overriding the integer 250 with 0.25 turns MinimumHole into a Float column, where
  // setting it afterwards would have met an Integer one.
  QList<std::pair<QString, QVariant>> fields;
  for (const auto& [name, value] : base) fields.append({QString::fromLatin1(name), value});
  for (const auto& [name, value] : extra) {
    bool replaced = false;
    for (auto& f : fields)
      if (f.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
        // Only the value changes; the base spelling and position of the name stay. If extra
        // repeats a name, the later value wins, because the earlier one is already in fields by
        // then.
        f.second = value;
        replaced = true;
      }
    if (!replaced) fields.append({QString::fromLatin1(name), value});
  }
  // Columns come first, then the row, then its values, and First leaves the table positioned on
  // the row that the product will read.
  for (const auto& f : fields) t.AddField(f.first, typeOf(f.second));
  t.Append();
  for (const auto& f : fields) t.SetFieldValue(f.first, f.second);
  t.First();
  return t;
}

// A product-browser row: the owner shown is the partner that shared the product.
class SharedRow final : public TtrnProduct {
public:
  using TtrnProduct::TtrnProduct;
  // Overrides the virtual getter only; fOwnerName keeps whatever was stored. The clone test relies
  // on the two being different.
  QString GetOwnerName() const override { return QStringLiteral("Partner GmbH"); }
};

// ProdTypeID is worked out from the stored type, the panel counts, the flex layers and the
// buildup. A stored 3 with 4 boards, 2 designs and 2 flex layers reads as 12, and with a single
// design as 11. A stencil (2) and a mix (14) keep their id whatever the other values are.
TEST(TtrnProduct, EffectiveTypeId) {
  const struct {
    const char* name;
    int32_t stored, boards, designs, flexLayers;
    const char* buildup;
    int32_t effective;
  } cases[] = {
      {"BoardOnPanelIsPanel", 1, 1, 1, 0, "", 3},
      {"RigidFlexPanelOneDesign", 3, 4, 1, 2, "", 11},
      {"RigidFlexPanelTwoDesigns", 3, 4, 2, 2, "", 12},
      {"MixStaysMix", 14, 6, 3, 2, "1600=x-f 35", 14},
      {"LowerCaseAluMakesMetalBase", 1, 0, 0, 0, "1600=P 18 x 18 P|alu", 13},
      {"PyraluxIsNoMetal", 1, 0, 0, 0, "1600=P 18 x 18 P|alu PYRALUX", 1},
      {"FlexBuild", 1, 0, 0, 0, "50=x 35|[\"Polyimide (Flex)^4204/1\"]", 5},
      {"RigidFlexBuild", 1, 0, 0, 0, "50=P 18-f x 18 P", 9},
      {"ThermalBuild", 1, 0, 0, 0, "1600=35 x x-t", 13},
      {"StoredFlexPanel", 5, 2, 1, 0, "", 7},
      {"StoredMetalBaseMinimix", 13, 8, 3, 0, "", 16},
      {"StencilUntouched", 2, 5, 2, 3, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.SetProdTypeID(c.stored);
    p.fBrdsOnPanel = c.boards;
    p.fProdsOnPanel = c.designs;
    p.fFlexLayers = c.flexLayers;
    // With a stored 1 and no panel, the buildup alone moves the type: "alu" in any letter case
    // gives 13, unless the text also holds PYRALUX, which leaves it at 1.
    p.SetBuildup(QString::fromUtf8(c.buildup));
    EXPECT_EQ(p.ProdTypeID(), c.effective);
    // The derived id must not be written back. Otherwise a later change of board count or buildup
    // would start from the derived type instead of the stored one.
    EXPECT_EQ(p.fProdTypeID, c.stored);
  }
}

// Every named type: its long and short names and the type tests that hold for it, as the product
// types are published; ids without a name have none.
TEST(TtrnProduct, EveryTypeHasItsNamesAndItsTests) {
  // clang-format off
  const struct { int32_t id; const char* longName; const char* shortName; const char* tests; } kTypes[] = {
      {1, "Printed Circuit Board", "Board", "Board"},
      {2, "Solder paste stencil", "Stencil", "Stencil"},
      {3, "Panelized board", "Panel", "Board Panel"},
      {4, "Multi-product panel", "Minimix", "Board Panel"},
      {5, "Flexible PCB", "Flex PCB", "Board Flex"},
      {6, "Stencil with licensed frame", "Stencil licensed", "Stencil"},
      {7, "Panelized flex PCB", "Flex panel", "Board Panel Flex"},
      {8, "Multi-product panel of flex PCBs", "Flex minimix", "Board Panel Flex"},
      {9, "Rigid-flex PCB", "Rigid-flex", "Board Flex RigidFlex"},
      {11, "Panelized rigid-flex PCB", "Rigid-flex panel", "Board Panel Flex RigidFlex"},
      {12, "Multi-product panel of rigid-flex PCBs", "Rigid-flex minimix", "Board Panel Flex RigidFlex"},
      {13, "Metal Base Board", "MBB", "Board MBB"},
      {14, "Mix", "Mix", "Board"},
      {15, "Panelized Metal Base Board", "MBB panel", "Board Panel MBB"},
      {16, "Multi-product panel of Metal Base Boards", "MBB minimix", "Board Panel MBB"},
      {18, "Assembly (PCBA)", "Assembly", "Assy"},
      {21, "Film", "Film", "Film"},
      {22, "Touch panel", "Touch panel", ""},
      {23, "PCB pallet", "Pallet", "Pallet"},
      {24, "Test fixture", "Fixture", "TestFixture"},
      {25, "Mechanical part", "Mech part", "MechPart"},
      {26, "Depanelization fixture", "Depanel fixture", "Depanel"},
      {30, "Off-the-shelf product", "OTS product", "OTS"},
      {31, "Software", "Software", "OTS"},
      {32, "Stencil frame", "Stencil frame", "OTS Frame"},
      {33, "ESD accessory", "ESD acc", "OTS"},
      {34, "Test accessory", "Test acc", "OTS"},
      {35, "Connector", "Connector", "OTS Connector"},
      {36, "Machine", "Machine", "OTS"},
  };
  // clang-format on
  for (const auto& c : kTypes) {
    SCOPED_TRACE(c.id);
    // SkipEmptyParts turns the empty text of id 22 into an empty list instead of a list holding
    // one empty word. The later contains calls match whole words, so "RigidFlex" does not count as
    // "Flex" and such rows list both.
    const QStringList tests = QString::fromLatin1(c.tests).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TtrnProduct p;
    p.SetProdTypeID(c.id);
    // What keeps a board's id as stored: a panel's boards and designs, a flex board's rigid layers.
    if (tests.contains(QStringLiteral("Panel"))) p.fBrdsOnPanel = 2;
    // Ids 4, 8, 12 and 16 are the multi-product panels and need more than one design; with one
    // design they would not keep their id.
    p.fProdsOnPanel = c.id == 4 || c.id == 8 || c.id == 12 || c.id == 16 ? 2 : 1;
    if (tests.contains(QStringLiteral("RigidFlex"))) p.fFlexLayers = 1;
    // ASSERT leaves the test at once, since the checks below would otherwise be judging a
    // different type than the row describes.
    ASSERT_EQ(p.ProdTypeID(), c.id);
    // Zero counts keep the boards and designs lines out of the long description, leaving the bare
    // name.
    EXPECT_EQ(TtrnProduct::ProdTypeDescrLong(c.id, 0, 0), QString::fromLatin1(c.longName));
    EXPECT_EQ(TtrnProduct::ProdTypeDescrShort(c.id), QString::fromLatin1(c.shortName));
    const struct { const char* name; bool holds; } kTests[] = {
        {"Assy", p.IsAssy()}, {"Board", p.IsBoard()}, {"Connector", p.IsConnector()},
        {"Depanel", p.IsDepanel()}, {"Film", p.IsFilm()}, {"Flex", p.IsFlex()}, {"Frame", p.IsFrame()},
        {"MBB", p.IsMBB()}, {"MechPart", p.IsMechPart()}, {"OTS", p.IsOTS()}, {"Pallet", p.IsPallet()},
        {"Panel", p.IsPanel()}, {"RigidFlex", p.IsRigidFlex()}, {"Stencil", p.IsStencil()},
        {"TestFixture", p.IsTestFixture()},
    };
    // Compares in both directions: a type test that holds without being listed fails just as a
    // listed one that does not hold.
    for (const auto& t : kTests) EXPECT_EQ(t.holds, tests.contains(QLatin1String(t.name))) << t.name;
    // Graphic: the kinds that carry board data.
    const bool graphic = p.IsBoard() || p.IsStencil() || p.IsTestFixture() || p.IsDepanel() || p.IsPallet() ||
                         p.IsAssy() || p.IsFilm();
    EXPECT_EQ(p.IsGraphic(), graphic);
  }
  // Gaps in the numbering give an empty text and raise no error, so a caller has to cope with an
  // empty name. QString compares null and empty as equal, so either would pass.
  for (const int32_t unnamed : {10, 17, 19, 20, 27, 28, 29}) {
    EXPECT_EQ(TtrnProduct::ProdTypeDescrLong(unnamed, 0, 0), QString()) << unnamed;
    EXPECT_EQ(TtrnProduct::ProdTypeDescrShort(unnamed), QString()) << unnamed;
  }
}

TEST(TtrnProduct, TypeTestsAndNames) {
  const struct {
    int32_t id;
    bool board, panel, flex, rigidFlex, mbb, ots, graphic;
  } cases[] = {
      {1, true, false, false, false, false, false, true},
      {12, true, true, true, true, false, false, true},
      {14, true, false, false, false, false, false, true},
      {16, true, true, false, false, true, false, true},
      {21, false, false, false, false, false, false, true},
      {22, false, false, false, false, false, false, false},
      {35, false, false, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TtrnProduct p;
    p.SetProdTypeID(c.id);
    // Of these rows only 12 and 16 fall in the range, and they need boards on the panel to keep
    // their panel ids. Id 14 is left out because a mix is no panel.
    if (c.id >= 3 && c.id <= 16 && c.id != 14) p.fBrdsOnPanel = c.panel ? 2 : 0;
    // Two designs are set even for type 1, whose row still expects a plain board: without a board
    // count, the number of designs does not make a panel.
    p.fProdsOnPanel = 2;
    if (c.flex) p.fFlexLayers = c.rigidFlex ? 1 : 0;
    EXPECT_EQ(p.IsBoard(), c.board);
    EXPECT_EQ(p.IsPanel(), c.panel);
    EXPECT_EQ(p.IsFlex(), c.flex);
    EXPECT_EQ(p.IsRigidFlex(), c.rigidFlex);
    EXPECT_EQ(p.IsMBB(), c.mbb);
    EXPECT_EQ(p.IsOTS(), c.ots);
    EXPECT_EQ(p.IsGraphic(), c.graphic);
  }
  EXPECT_EQ(TtrnProduct::ProdTypeDescrLong(4, 6, 2),
            "Multi-product panel\r\n6 boards per panel\r\n2 different boards in panel");
  // With no boards the designs line goes too, although 2 designs were passed.
  EXPECT_EQ(TtrnProduct::ProdTypeDescrLong(4, 0, 2), "Multi-product panel");
  // One design adds no line of its own, so only the board count follows the name.
  EXPECT_EQ(TtrnProduct::ProdTypeDescrLong(15, 3, 1),
            "Panelized Metal Base Board\r\n3 boards per panel");
  EXPECT_EQ(TtrnProduct::ProdTypeDescrLong(10, 0, 0), "");
  EXPECT_EQ(TtrnProduct::ProdTypeDescrShort(26), "Depanel fixture");
  EXPECT_EQ(TtrnProduct::ProdTypeDescrShort(17), "");
  // A cart line's quantity tells boards from panels.
  EXPECT_EQ(TtrnProduct::QtyText(1, 5), "5 boards");
  EXPECT_EQ(TtrnProduct::QtyText(3, 5), "5 panels");
  // A quantity of 1 takes the singular, and the rigid-flex panel type is counted as a plain
  // "panel".
  EXPECT_EQ(TtrnProduct::QtyText(11, 1), "1 panel");
  EXPECT_EQ(TtrnProduct::QtyText(2, 1), "1 stencil");
  // A pallet is counted in "pcs" and not under its own name.
  EXPECT_EQ(TtrnProduct::QtyText(23, 3), "3 pcs");
}

// The constructor and Clear should lead to the same defaults. The first group of checks reads a
// new product; the second changes values, clears, and looks at which ones return to the default
// and which survive.
TEST(TtrnProduct, ClearSetsDefaultsAndKeepsRegionData) {
  TtrnProduct p;
  EXPECT_EQ(p.fHolePlating, 20);
  EXPECT_EQ(p.fIPCClass, 2);
  EXPECT_TRUE(p.fEltest);
  EXPECT_TRUE(p.fULCert);
  EXPECT_EQ(p.fCoverLayerTop, 2);
  EXPECT_EQ(p.fLayer, "Top");
  // The first argument picks the field, 1 for fBuildup1, and the surrounding blanks are trimmed
  // before storing.
  p.SetBuildups(1, QStringLiteral(" 100=x "));
  p.fDrillDepths = QStringLiteral("1,2");
  p.fHolePlating = 35;
  p.SetProdNr(QStringLiteral("P1"));
  p.Clear();
  // The numbered buildups and the drill depths outlive Clear, so a caller reusing a product for
  // other data has to replace them itself.
  EXPECT_EQ(p.fBuildup1, "100=x");
  EXPECT_EQ(p.fDrillDepths, "1,2");
  EXPECT_EQ(p.fHolePlating, 20);
  EXPECT_EQ(p.ProdNr(), "");
}

TEST(TtrnProduct, ReadsABoardRow) {
  MemTable row = boardRow({});
  const TtrnProduct p(row);
  EXPECT_EQ(p.ProdNr(), "P1000");
  EXPECT_EQ(p.ProdID(), 12);
  EXPECT_EQ(p.fSizeX, 100.5f);
  EXPECT_EQ(p.fBrdsOnPanel, 0);
  // A row with no boards on a panel still counts as one design.
  EXPECT_EQ(p.fProdsOnPanel, 1);
  EXPECT_TRUE(p.fPeelOffTop);   // text field "true"
  EXPECT_FALSE(p.fScoring);     // integer field 0
  EXPECT_EQ(p.fRingO, 125);     // a diameter in µm
  // AnnuInner 200 is halved to a ring of 100, the same way AnnuOuter 250 becomes 125.
  EXPECT_EQ(p.fRingI, 100);
  EXPECT_EQ(p.fMinThru, 250);
  // NumOfHoles is taken as it stands; the 20 in NumOfNPHoles are not subtracted from it.
  EXPECT_EQ(p.fHolesPT, 300);
  EXPECT_EQ(p.Buildup(), "1550=P 18 x 18 P");
  EXPECT_TRUE(p.fEltest);       // missing optional fields take their defaults
  EXPECT_TRUE(p.fULCert);
  EXPECT_EQ(p.fIPCClass, 2);
  EXPECT_EQ(p.fLayers, 0);      // no style: StyleID div 1000
}

// Covers the different ways a row can state the same facts. Every case starts from the plain board
// of boardRow with stored type 1, so a typeId of 3 or 4 comes purely from the panel counts.
TEST(TtrnProduct, RowFieldVariants) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<const char*, QVariant>> fields;
    int32_t styleId, boards, designs, ringO, layers, typeId;
  } cases[] = {
      {"PanelCountEncodesDesigns", {{"BoardsOnPanel", 30012}}, 0, 12, 3, 125, 0, 4},
      {"PlainPanelCount", {{"BoardsOnPanel", 9999}}, 0, 9999, 1, 125, 0, 3},
      {"ProdsOnPanelOverrides", {{"BoardsOnPanel", 30012}, {"prodsonpanel", 1}}, 0, 12, 1, 125, 0, 3},
      {"StackupTextFourDigits", {{"stackup", "4001: Standard 1.6mm 1oz"}}, 4001, 0, 1, 125, 4, 1},
      {"StackupTextFiveDigits", {{"stackup", "10001: 1.6mm"}}, 10001, 0, 1, 125, 10, 1},
      {"StackupTextWithoutDigits", {{"stackup", "custom"}}, 2001, 0, 1, 125, 2, 1},
      {"StackupNoWithName", {{"StackupNo", 6001}, {"name", "six"}, {"Layers", 6}}, 6001, 0, 1, 125, 6, 1},
      {"MillimetreRules",
       {{"surface", "ENIG"}, {"minimumhole", 0.25}, {"trackouter", 0.1}, {"trackinner", 0.1},
        {"isoouter", 0.1}, {"isoinner", 0.1}, {"annuouter", 0.125}, {"annuinner", 0.1}},
       0, 0, 1, 125, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemTable row = boardRow(c.fields);
    const TtrnProduct p(row);
    // The number before the colon of the stackup text is the style, and the style divided by 1000
    // gives the layers: 4001 gives 4, 10001 gives 10. Text without digits falls back to 2001,
    // hence 2 layers.
    EXPECT_EQ(p.fStyleID, c.styleId);
    // From 10000 upwards BoardsOnPanel carries both counts: 30012 is 3 designs (30012 div 10000)
    // and 12 boards (the remainder). 9999 is still a plain board count with one design.
    EXPECT_EQ(p.fBrdsOnPanel, c.boards);
    // A prodsonpanel field takes precedence over the encoded designs, so 30012 with prodsonpanel 1
    // keeps 12 boards but has one design, which makes type 3 instead of 4.
    EXPECT_EQ(p.fProdsOnPanel, c.designs);
    // Both units arrive at 125 by different routes: the base row's diameter of 250 µm is halved,
    // while the millimetre value 0.125 is already a ring and is only multiplied by 1000.
    EXPECT_EQ(p.fRingO, c.ringO);
    EXPECT_EQ(p.fLayers, c.layers);
    EXPECT_EQ(p.ProdTypeID(), c.typeId);
  }
}

// A row's colours and finish: an id only above 1; a name from its text field, otherwise the
// cached name stays only with the default id. The optional fields when the row has them.
TEST(TtrnProduct, RowColoursFinishAndOptionalFieldsWhenPresent) {
  // Makes ReadRow callable from the test. Reading into a product that already holds values is the
  // only way to see what a row leaves alone, which the row constructor cannot show.
  struct Rereader : TtrnProduct {
    using TtrnProduct::ReadRow;
  };
  Rereader p;
  p.fLegendTopID = 5;
  p.fLegendTopName = QStringLiteral("White");
  p.fLegendBotID = 7;
  p.fLegendBotName = QStringLiteral("Yellow");
  p.fSolderTopID = 6;
  p.fSolderTopName = QStringLiteral("Green");
  p.fSolderBotID = 2;
  p.fFinishID = 6;
  p.fFinishName = QStringLiteral("HASL");
  // NotationTopColor is left out on purpose, so that the top legend shows the effect of a missing
  // field and the bottom one the effect of an id of 1.
  MemTable row = boardRow({{"NotationBottomColor", 1},
                           {"SolderMaskTopColor", 1},
                           {"SolderMaskBottomColor", 3},
                           {"solderbot", "Red"},
                           {"SurfaceFinishID", 1}});
  p.ReadRow(row);
  EXPECT_EQ(std::make_pair(p.fLegendTopID, p.fLegendTopName), std::make_pair(5, QString("White")));
  // The id 1 does not replace the 7, yet the cached "Yellow" is dropped, because 7 is not the
  // default id and the row brings no name.
  EXPECT_EQ(std::make_pair(p.fLegendBotID, p.fLegendBotName), std::make_pair(7, QString()));
  EXPECT_EQ(std::make_pair(p.fSolderTopID, p.fSolderTopName), std::make_pair(6, QString("Green")));
  // Here the row supplies both parts: 3 is above 1 and replaces the 2, and the solderbot text
  // gives the name.
  EXPECT_EQ(std::make_pair(p.fSolderBotID, p.fSolderBotName), std::make_pair(3, QString("Red")));
  EXPECT_EQ(std::make_pair(p.fFinishID, p.fFinishName), std::make_pair(6, QString("HASL")));

  // Second read into the same product: the new ids 3 and 4 must clear "HASL" and "White", or the
  // old names would be shown beside ids they do not belong to.
  MemTable other = boardRow({{"SurfaceFinishID", 3}, {"NotationTopColor", 4}});
  p.ReadRow(other);
  EXPECT_EQ(std::make_pair(p.fFinishID, p.fFinishName), std::make_pair(3, QString()));
  EXPECT_EQ(std::make_pair(p.fLegendTopID, p.fLegendTopName), std::make_pair(4, QString()));

  MemTable named = boardRow({{"surface", "ENIG"},
                             {"minimumhole", 0.25},
                             {"trackouter", 0.1},
                             {"trackinner", 0.1},
                             {"isoouter", 0.1},
                             {"isoinner", 0.1},
                             {"annuouter", 0.125},
                             {"annuinner", 0.1},
                             {"SurfaceFinishID", 3},
                             {"haseltest", false},
                             {"isulcertreqd", false},
                             {"ipcclass", 3},
                             {"minthruhole", 0.3},
                             {"minblindhole", 0.1},
                             {"minholeclear", 200},
                             {"isprototype", true},
                             {"isnoxout", true},
                             {"hasimpctl", true}});
  const TtrnProduct q(named);
  EXPECT_EQ(std::make_pair(q.fFinishID, q.fFinishName), std::make_pair(3, QString("ENIG")));
  EXPECT_FALSE(q.fEltest);
  EXPECT_FALSE(q.fULCert);
  EXPECT_EQ(q.fIPCClass, 3);
  EXPECT_EQ(q.fMinThru, 300);  // over the "minimumhole" rule
  // Hole sizes given as fractions are millimetres, so 0.1 becomes 100 µm.
  EXPECT_EQ(q.fMinBlind, 100);
  EXPECT_EQ(q.fMinHoleClear, 200);  // already micrometres
  // The prototype flag of the row is what sets fNoMasks.
  EXPECT_TRUE(q.fNoMasks);
  EXPECT_TRUE(q.fNoXOut);
  EXPECT_TRUE(q.fImpCtl);
}

TEST(TtrnProduct, RowReadsMixesStencilsAndOptionalFields) {
  MemTable mix = boardRow({{"ProductNumber", "M77"}, {"CustomerProductName", "Mix 77"},
                           {"ProductTypeID", 0}, {"license", 5}, {"username", "Eve"},
                           {"pubco", "Acme"}, {"onhold", "True"}, {"owner", "Acme Ltd"}});
  const TtrnProduct m(mix);
  // Checks the stored field, not the derived id: a row numbered M77 with ProductTypeID 0 is given
  // type 14 while it is read.
  EXPECT_EQ(m.fProdTypeID, 14);
  EXPECT_TRUE(m.IsBoard());
  // Put together from three fields as license, colon, username, comma, pubco.
  EXPECT_EQ(m.PublisherName(), "5: Eve, Acme");
  EXPECT_TRUE(m.OnHold());
  EXPECT_EQ(m.OwnerName(), "Acme Ltd");

  // Built by hand, since boardRow would bring in the size and drill fields that a stencil row has
  // to do without.
  MemTable stencil;
  for (const char* f : {"ProductNumber", "CustomerProductName", "Article", "Description",
                        "SubNumber", "framedescr", "layer"})
    stencil.AddField(QString::fromLatin1(f), FieldType::String);
  for (const char* f : {"ProductID", "ProductTypeID", "stenciltypeid", "openings"})
    stencil.AddField(QString::fromLatin1(f), FieldType::Integer);
  stencil.Append();
  stencil.SetFieldValue(QStringLiteral("ProductTypeID"), 2);
  stencil.SetFieldValue(QStringLiteral("stenciltypeid"), 30120);
  stencil.SetFieldValue(QStringLiteral("openings"), 2001234);
  stencil.SetFieldValue(QStringLiteral("layer"), QStringLiteral("Bottom"));
  const TtrnProduct s(stencil);
  EXPECT_EQ(s.fStyleID, 30120);
  // The openings value packs two numbers: 2001234 is 2 steps (div 1000000) and 1234 holes (the
  // remainder).
  EXPECT_EQ(s.fHoles, 1234);
  EXPECT_EQ(s.fSteps, 2);
  EXPECT_EQ(s.fLayer, "Bottom");
  EXPECT_EQ(s.fSizeX, 0);  // neither size field: unchanged
  // The mix's lower-case names for the size.
  MemTable sized = stencil;
  // These columns are added after the row exists, so the same stencil row is read once without and
  // once with a size.
  sized.AddField(QStringLiteral("sizex"), FieldType::Float);
  sized.AddField(QStringLiteral("sizey"), FieldType::Float);
  sized.SetFieldValue(QStringLiteral("sizex"), 520.5);
  sized.SetFieldValue(QStringLiteral("sizey"), 420.0);
  const TtrnProduct ss(sized);
  EXPECT_FLOAT_EQ(ss.fSizeX, 520.5f);
  EXPECT_FLOAT_EQ(ss.fSizeY, 420.0f);
  struct Rereader : TtrnProduct {
    using TtrnProduct::ReadRow;
  };
  Rereader fid;
  // Set to true beforehand so that the false below can only come from the read.
  fid.fFidSide = true;
  fid.ReadRow(stencil);
  EXPECT_FALSE(fid.fFidSide);  // a stencil row does not say which side

  MemTable optional = boardRow({{"camid", 12}, {"camname", "Cam User"}, {"path", "/x/y"},
                                {"commentstatus", 4}, {"prohibitprice", "True"}});
  const TtrnProduct o(optional);
  EXPECT_EQ(o.fCamUserID, 12);
  EXPECT_EQ(o.fCamUserName, "Cam User");
  EXPECT_EQ(o.fLocation, "/x/y");
  EXPECT_EQ(o.fCmtStatus, 4);
  EXPECT_TRUE(o.fProhibitPrice);

  // Unlike the optional fields, which fall back to defaults, a missing required column raises
  // EDatabaseError. A table with just ProductNumber is not enough to build a product.
  MemTable broken;
  broken.AddField(QStringLiteral("ProductNumber"), FieldType::String);
  broken.Append();
  EXPECT_THROW(TtrnProduct{broken}, EDatabaseError);
}

// The constructor is given only an ID, yet its calls arrive at backend, so the fake has to exist
// before the first product is made.
TEST(TtrnProduct, CreatesFromTheServer) {
  FakeProductBackend backend;
  backend.specs.insert(12, FakeProductBackend::specRow(QStringLiteral("Name=Ctrl\r\n")));
  backend.previousSites.insert(12, QStringLiteral("Site A, Site B"));
  const TtrnProduct p(12);
  EXPECT_TRUE(p.OnHold());
  EXPECT_EQ(p.PanelState(), 3);
  EXPECT_EQ(p.OwnerID(), 77);
  EXPECT_EQ(p.OwnerName(), "Acme");
  // Written anew, unknown lines carried; a specification stored without its product's ID gets
  // the ID it was read by.
  EXPECT_EQ(p.NVPs(), "ProductTypeID=0\r\nProductID=12\r\nName=Ctrl\r\n");
  EXPECT_EQ(p.CmtPopup(), "@OC: IMPCTL=1");
  EXPECT_EQ(p.PrevOrders(), "Site A, Site B");
  // The specification is fetched before the previous sites, each once for this product.
  EXPECT_EQ(backend.calls, QStringList({"GetProductSpecs 12", "GetPreviousSites 12"}));

  backend.specs.insert(13, FakeProductBackend::specRow({}, {}, false));
  EXPECT_FALSE(TtrnProduct(13).OnHold());

  // An ID the server has no row for is not an error: the result is an empty product, so callers
  // have to test IsEmpty.
  const TtrnProduct none(99);  // no row: a cleared product
  EXPECT_EQ(none.ProdTypeID(), 0);
  EXPECT_TRUE(none.IsEmpty());

  backend.failWith = QStringLiteral("Server gone\r\nError during call to browser/product");
  try {
    TtrnProduct failed(12);
    // FAIL returns from the test instead of throwing an Exception, so the handler below cannot
    // swallow it.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("Error during call to browser/product"));
  }
}

TEST(TtrnProduct, CreatesFromAMix) {
  FakeProductBackend backend;
  MemTable mix;
  mix.AddField(QStringLiteral("NVPs"), FieldType::String);
  mix.Append();
  // Written as "nvps" although the column was added as "NVPs": field names are matched without
  // regard to case.
  mix.SetFieldValue(QStringLiteral("nvps"), QStringLiteral("Type=Mix\r\n"));
  backend.mixes.insert(501, mix);
  EXPECT_EQ(TtrnProduct::CreateForMix(QStringLiteral("501"), true)->NVPs(), "ProductTypeID=0\r\nType=Mix\r\n");
  // A mix number that is not numeric turns into 0 and is still looked up. The fake holds no mix 0,
  // so only the type line remains.
  EXPECT_EQ(TtrnProduct::CreateForMix(QStringLiteral("five"), true)->NVPs(), "ProductTypeID=0\r\n");
  EXPECT_EQ(backend.calls.last(), "GetMixData 0");
}

// A positive answer counts as stored. 0 and -1 are refusals that must raise an Exception naming
// the product number, so that the user learns which product was not saved; an error of the call
// itself also reaches the caller.
TEST(TtrnProduct, UpdateToDbRaisesWhenTheServerRefuses) {
  FakeProductBackend backend;
  TtrnProduct p(QStringLiteral("Name=X\r\n"));
  p.SetProdNr(QStringLiteral("P42"));
  backend.updateAnswer = 1234;
  EXPECT_NO_THROW(p.UpdateToDb());
  // The text sent is written anew: the type first, then the product number set after construction,
  // and the unknown Name line carried along at the end.
  EXPECT_EQ(backend.updates, QStringList{"ProductTypeID=0\r\nProductNumber=P42\r\nName=X\r\n"});
  for (int32_t refused : {0, -1}) {
    backend.updateAnswer = refused;
    try {
      p.UpdateToDb();
      FAIL() << "a refused update reported success";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains("P42"));
    }
  }
  backend.failWith = QStringLiteral("Unauthorized");
  EXPECT_THROW(p.UpdateToDb(), Exception);
}

TEST(TtrnProduct, CloneCarriesWhatTheTextDoesNot) {
  SharedRow row(QStringLiteral("Name=Shared\r\n"));
  row.fOwnerName = QStringLiteral("Stored owner");
  row.fCamUserID = 8;
  row.SetCmtPopup(QStringLiteral("@OC: CARBON"));
  row.fPkgQty = 25;
  row.fULCert = false;
  row.fLocation = QStringLiteral("/a/b");
  const std::unique_ptr<TtrnProduct> clone = row.Clone();
  // Clone stores what GetOwnerName returns, not the row's own fOwnerName. The copy is handled as a
  // plain TtrnProduct, so the overriding name would be lost if it were not put into the field.
  EXPECT_EQ(clone->fOwnerName, "Partner GmbH");
  EXPECT_EQ(clone->OwnerName(), "Partner GmbH");
  EXPECT_EQ(clone->fCamUserID, 8);
  EXPECT_EQ(clone->CmtPopup(), "@OC: CARBON");
  EXPECT_EQ(clone->fPkgQty, 25);
  EXPECT_FALSE(clone->fULCert);
  EXPECT_EQ(clone->fLocation, "/a/b");
  EXPECT_EQ(clone->NVPs(), "ProductTypeID=0\r\nName=Shared\r\n");
}

// Every value the specification text leaves out, each set away from its default.
TEST(TtrnProduct, CloneCarriesEveryValueOutsideTheText) {
  // A value left at its default would match in the clone even if Clone forgot it, so a new field
  // that the text leaves out needs both a line in Clone and a changed value here.
  TtrnProduct p;
  p.SetProdTypeID(1);
  // Flipped instead of set, so the check holds whichever default the field has.
  p.fAllowOrder = !p.fAllowOrder;
  p.fCamUserName = QStringLiteral("cam");
  p.SetCmtHist(QStringLiteral("history"));
  p.fCmtStatus = 3;
  p.fMeasureHoleCu = true;
  p.fMeasureSolder = true;
  p.fNoCustoms = true;
  p.fNoMasks = true;
  p.fNoShipCost = true;
  p.fNoXOut = true;
  p.fOnHold = true;
  p.fOwnerID = 77;
  p.fPanelState = 2;
  p.fPkg1601 = true;
  p.fPolish = true;
  p.fPrevOrders = QStringLiteral("DE,NL");
  const std::unique_ptr<TtrnProduct> c = p.Clone();
  EXPECT_EQ(c->fAllowOrder, p.fAllowOrder);
  EXPECT_EQ(c->fCamUserName, "cam");
  EXPECT_EQ(c->CmtHist(), "history");
  EXPECT_EQ(c->fCmtStatus, 3);
  EXPECT_TRUE(c->fMeasureHoleCu);
  EXPECT_TRUE(c->fMeasureSolder);
  EXPECT_TRUE(c->fNoCustoms);
  EXPECT_TRUE(c->fNoMasks);
  EXPECT_TRUE(c->fNoShipCost);
  EXPECT_TRUE(c->fNoXOut);
  EXPECT_TRUE(c->fOnHold);
  EXPECT_EQ(c->fOwnerID, 77);
  EXPECT_EQ(c->fPanelState, 2);
  EXPECT_TRUE(c->fPkg1601);
  EXPECT_TRUE(c->fPolish);
  EXPECT_EQ(c->fPrevOrders, "DE,NL");
}

TEST(TtrnProduct, JsonRoundTrip) {
  TtrnProduct p;
  p.SetProdTypeID(24);
  p.SetProdNr(QStringLiteral("F-1"));
  p.SetJigActiveSizeX(120.5f);
  p.SetJigTopSide(true);
  p.SetBuildups(2, QStringLiteral("100=x"));
  p.fAssyStatus = 50;
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  p.SaveToJSONStream(buffer);
  // Saving leaves the buffer at its end; without going back to the start the load would find
  // nothing to read.
  buffer.seek(0);
  TtrnProduct q;
  q.LoadFromJSONStream(buffer);
  // Comparing the whole JSON also covers fields not checked one by one below, but only those that
  // ToJSON writes, hence the direct checks as well.
  EXPECT_EQ(q.ToJSON(), p.ToJSON());
  EXPECT_EQ(q.ProdTypeID(), 24);
  EXPECT_EQ(q.JigActiveSizeX(), 120.5f);
  EXPECT_TRUE(q.JigTopSide());
  EXPECT_EQ(q.fBuildup2, "100=x");
  EXPECT_EQ(q.AssyStatus(), 50);
  // The list names properties to leave out, so the product number disappears from the text.
  EXPECT_FALSE(p.ToJSON({QStringLiteral("ProdNr")}).contains("F-1"));
  EXPECT_THROW(q.FromJSON(QStringLiteral("{broken")), Exception);
}

// Run again under LC_ALL=de_DE.UTF-8: specification numbers keep their decimal point.
TEST(TtrnProductLocale, NumberTextsAreInvariant) {
  EXPECT_EQ(TtrnProduct::FloatStr(3, 1.5f), "1.5");
  // The first argument is the number of decimals, and zeros are filled in up to it.
  EXPECT_EQ(TtrnProduct::FloatStr(1, 2), "2.0");
  EXPECT_EQ(TtrnProduct::FloatStr(0, 2.6f), "3");
  // 0.125 is exact in binary and so a true tie; it is rounded up to 0.13, where rounding half to
  // even would give 0.12.
  EXPECT_EQ(TtrnProduct::FloatStr(2, 0.125f), "0.13");
  EXPECT_EQ(TtrnProduct::StrToSingle(QStringLiteral("1.25")), 1.25f);
  // A decimal comma is not accepted under any locale and yields 0 without an error, so the caller
  // cannot tell it from a real zero.
  EXPECT_EQ(TtrnProduct::StrToSingle(QStringLiteral("1,25")), 0.0f);
  TtrnProduct p;
  p.fTrackO = 100;
  p.fLayers = 2;
  // Tracks are held in µm and shown in mm: 100 becomes 0.1.
  EXPECT_EQ(p.TrackStr(), "0.1");
  p.fSizeX = 100.25f;
  EXPECT_EQ(p.SizeXStr(), "100.25");
  p.SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  // The nominal 1610 µm would round to 1.6, so this 1.7 does not come from the number before the
  // equals sign, while the stackup text below does show that one as 1.61 mm.
  EXPECT_EQ(p.StackupThick(false), "1.7 mm");
  EXPECT_TRUE(p.Build().StackupText().contains("Nominal thickness: 1.61 mm"));
  // Without LC_ALL set to German this block is skipped. With it, the decimal comma must really be
  // active, or the run would prove nothing about the texts above.
  if (qEnvironmentVariable("LC_ALL").startsWith("de_DE")) {
    EXPECT_EQ(QLocale::system().decimalPoint(), ",");  // the locale really was German
  }
}

}  // namespace
