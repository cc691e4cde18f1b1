/*
 * Checks the texts a TtrnProduct produces about itself: the line-by-line product description, the
 * comment sections picked out by tag, and the short hints for option codes and icon positions.
 * Tests fill a record through its setters, directly or starting from the small builders below,
 * then compare the generated text. Index 0 of the description is the customer's wording, which
 * mostly drops absent values, while index 1 is the factory's, which pads labels to a fixed column
 * and often prints "-" instead. Expected strings are literal, so a change in wording, order,
 * rounding or padding shows up here. One test overrides the shared user number format and has to
 * restore it before it ends.
 */
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <functional>

#include <QStringList>

#include <memory>

namespace {

// Each call hands back a fresh record owned by the caller, so settings made in one test cannot
// reach another. Only the type is set; the other fields keep what the default constructor gives
// them.
std::unique_ptr<TtrnProduct> product(int32_t kind) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(kind);
  return p;
}

// Baseline for the circuit board tests: a 100 x 80 mm board of type 1. The IDs chosen here surface
// as names in the expected texts: legend 5 reads "White", legend 2 "None", solder mask 6 "Green"
// and finish 6 "Lead-free HASL [2-40um]". Tests override single fields afterwards, so changing a
// value here alters expectations in several of them.
std::unique_ptr<TtrnProduct> board(int32_t layers) {
  auto p = product(1);
  p->SetLayers(layers);
  p->SetLegendTopID(5);
  p->SetLegendBotID(2);
  p->SetSolderTopID(6);
  p->SetSolderBotID(6);
  p->SetFinishID(6);
  p->SetSizeX(100);
  p->SetSizeY(80);
  return p;
}

// Returns the description as separate lines without their terminators. It also checks that a
// non-empty text closes its last line, because the splitting below relies on that.
QStringList infoLines(TtrnProduct& p, int32_t index) {
  const QString text = p.GetProductInfo(index);
  EXPECT_TRUE(text.isEmpty() || text.endsWith(u"\r\n"));
  QStringList l = text.split(QStringLiteral("\r\n"));
  // The final "\r\n" leaves one empty element after the split, which is dropped here. An empty
  // text splits into a single empty string, so removeLast always has something to remove and the
  // result is then an empty list. Without the closing terminator this would throw away a real
  // line.
  l.removeLast();
  return l;
}

// The manufacturing variant's value column starts after 46 characters.
QString manufLine(const char* label, const char* value) {
  // The colon counts towards the 46 characters. "Product number (Part designation)" has 33, so
  // with its colon it gets 12 blanks. leftJustified pads but does not shorten, so a label of 46 or
  // more characters would push the value to the right. Reading both parts as UTF-8 keeps the
  // Chinese material names in the fixture test intact.
  return (QString::fromUtf8(label) + u':').leftJustified(46, u' ') + QString::fromUtf8(value);
}

// --- product information text ----------------------------------------------------------------

TEST(TtrnProductInfo, ManufacturingVariantAlignsItsValues) {
  auto p = board(2);
  p->SetProdNr(QStringLiteral("1234"));
  const QStringList l = infoLines(*p, 1);
  ASSERT_FALSE(l.isEmpty());
  EXPECT_EQ(l[0], manufLine("Product number (Part designation)", "1234"));
  // Checks the column by position as well, independently of manufLine, so a mistake in the
  // helper's width could not hide the same mistake in the product text.
  EXPECT_EQ(l[0].indexOf(u"1234"), 46);
  EXPECT_TRUE(l.contains(manufLine("Board type", "Rigid")));
  EXPECT_TRUE(l.contains(manufLine("Board size", "100.0 x 80.0 mm")));  // no trailing blank
  EXPECT_TRUE(l.contains(manufLine("Minimum through hole", "-")));
  EXPECT_TRUE(l.contains(manufLine("Blind top holes", "-")));
  EXPECT_TRUE(l.contains(manufLine("Via protection", "-")));
  EXPECT_TRUE(l.contains(manufLine("Hard gold top side (area)", "-")));
  // Searches the joined text rather than the list, since contains on a QStringList matches whole
  // lines and would miss the label when a value follows it.
  EXPECT_FALSE(l.join(u'\n').contains(u"Minimum blind hole"));
  // QString() is null, but Qt treats null and empty strings as equal, so this finds the blank
  // separator line.
  EXPECT_TRUE(l.contains(QString()));  // the manufacturing notes are set apart by an empty line
  // A label longer than the column is cut to it.
  auto stencil = product(2);
  stencil->SetLayer(QStringLiteral("Top"));
  // Written out instead of built with manufLine: 40 characters of label and colon plus six blanks
  // put "Top" at offset 46.
  EXPECT_TRUE(infoLines(*stencil, 1)
                  .contains(QStringLiteral("Side of board for which stencil applies:      Top")));
}

TEST(TtrnProductInfo, CustomerVariantLeavesOutWhatIsAbsent) {
  auto p = board(2);
  p->SetProdNr(QStringLiteral("1234"));
  // Lengths such as this one are stored in thousandths of a millimetre: 150 is printed as 0.15 mm,
  // and the bevel back-off of 700 below as 0.7mm.
  p->SetTrackO(150);
  p->SetViaFilling(3);
  p->SetBevel(true);
  p->SetBevelAngle(30);
  p->SetBevelBackoff(700);
  const QStringList l = infoLines(*p, 0);
  EXPECT_EQ(l[0], "Product number: 1234");
  EXPECT_EQ(l[1], "Product type: Printed Circuit Board");
  EXPECT_TRUE(l.contains("Board size: 100.0 x 80.0 mm"));
  EXPECT_TRUE(l.contains("Minimum track width: 0.15 mm"));
  EXPECT_TRUE(l.contains("Via protection: Plugged vias (IPC-4761 Type III)"));
  EXPECT_TRUE(l.contains("Beveled edge: 30°/0.7mm"));
  // Not everything unset disappears for the customer: yes/no options such as scoring are answered
  // with "NO", while the labels checked below are left out altogether.
  EXPECT_TRUE(l.contains("Scoring: NO"));
  const QString all = l.join(u'\n');
  for (const char* absent : {"Blind top holes", "Minimum blind hole", "Board type", "Hard gold"})
    EXPECT_FALSE(all.contains(QLatin1String(absent))) << absent;

  // A second board is needed because the first one has a via filling set. With none chosen the
  // customer text has no via line, whereas the factory text shows "-" for the same state.
  auto noVias = board(2);
  EXPECT_FALSE(noVias->ProductInfo().contains(u"Via protection"));
}

// With two layers the labels carry no suffix ("Minimum track width"); with four, outer and inner
// values get their own lines. The second half covers minimums that were never filled in.
TEST(TtrnProductInfo, MultilayerRulesNameOuterAndInner) {
  auto p = board(4);
  p->SetTrackO(150);
  p->SetTrackI(100);
  const QStringList l = infoLines(*p, 0);
  EXPECT_TRUE(l.contains("Minimum track width, outer: 0.15 mm"));
  EXPECT_TRUE(l.contains("Minimum track width, inner: 0.1 mm"));
  // Minimums the record does not give: the factory reads "-", customers no line at all (neither
  // "NO", which would deny the board an inner layer's track, nor " mm" or "0.0 mm").
  auto bare = board(4);
  bare->SetTrackO(150);
  bare->SetHolesPT(10);  // holes, but no smallest hole given
  const QStringList customer = infoLines(*bare, 0);
  // The search for "inner" below works because this board has no build-up. Setting one would add a
  // copper thickness line that itself ends in "inner" and the check would fail for an unrelated
  // reason.
  const QString shown = customer.join(u'\n');
  for (const char* absent :
       {"inner", "Minimum clearance", "Minimum annular ring", "Minimum through hole"})
    EXPECT_FALSE(shown.contains(QLatin1String(absent))) << absent << "\n" << shown.toStdString();
  EXPECT_TRUE(customer.contains("Minimum track width, outer: 0.15 mm"));
  const QStringList factory = infoLines(*bare, 1);
  for (const char* label : {"Minimum clearance, inner", "Minimum annular ring, outer",
                            "Minimum through hole", "Minimum hole-to-Cu clearance"})
    EXPECT_TRUE(factory.contains(manufLine(label, "-"))) << label << "\n"
                                                         << factory.join('\n').toStdString();
  for (const QStringList& text : {customer, factory})
    for (const QString& line : text) {
      // Takes what follows the first colon, so a line like "Minimum clearance: mm", a unit without
      // its number, is caught whatever its label. Lines without a colon give an empty string and
      // pass.
      EXPECT_NE(line.section(u':', 1).trimmed(), QStringLiteral("mm")) << line.toStdString();
      // The leading blank matters: it matches a value that is exactly 0.0 and leaves "100.0 x 80.0
      // mm" alone, since there a digit stands before the "0.0".
      EXPECT_FALSE(line.endsWith(u" 0.0 mm")) << line.toStdString();
    }
}

// A four-layer panel with every kind of board line, in both variants, line by line.
TEST(TtrnProductInfo, BoardLinesOfBothVariants) {
  auto p = board(4);
  p->SetProdNr(QStringLiteral("P100"));
  p->SetName(QStringLiteral("Ctrl"));
  // More than one board turns the customer's product type into "Panelized board", adds the "4
  // boards per panel" line and later gives "Number of boards in panel" in both variants.
  p->SetBrdsOnPanel(4);
  p->SetBoardArea(0.8f);
  p->SetStyleID(4001);
  p->SetStyleName(QStringLiteral("4001: Standard 1.6mm 1oz"));
  // The number before the equals sign is 1610, while the factory line expects 1686 um including
  // outer copper, which is 1610 plus twice the 38 um outer copper. The customer reads the same
  // total rounded to 1.7 mm.
  p->SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  p->SetLegendBotID(5);
  p->SetFinishID(3);
  p->SetHolesPT(300);
  p->SetToolsPT(9);
  p->SetHolesNP(4);
  p->SetToolsNP(2);
  p->SetMinThru(250);
  p->SetTrackO(150);
  p->SetClearO(160);
  p->SetRingO(125);
  p->SetTrackI(100);
  p->SetClearI(110);
  // Shows the rounding of the plating line: 25 is 0.025 mm and is printed with two decimals as
  // 0.03 mm. The annular ring of 125 above keeps three and stays 0.125 mm, so the two lines do not
  // share one precision.
  p->SetHolePlating(25);
  p->SetGoldAreaTop(1.5f);
  p->SetRoutQty(2);
  // Given in metres and printed with three decimals, so 0.4567 reads 0.457 m. The routing line
  // appears in the customer list and has no counterpart in the factory list.
  p->SetRoutLength(0.4567f);
  p->SetCarbon(true);
  p->SetWeight(35);
  // Complete expected text for the customer. Values that are missing, such as the inner annular
  // ring and the hole-to-copper clearance, have no line here, while unset options read "NO".
  const QStringList customer = {
      "Product number: P100",
      "Product type: Panelized board",
      "4 boards per panel",
      "Product name: Ctrl",
      "Board size: 100.0 x 80.0 mm",
      "Board area: 0.8 dm²",
      "Conductive layers: 4",
      "Stackup: 4001: Standard 1.6mm 1oz",
      "Total thickness: 1.7 mm   Copper thickness: 1 oz (38 µm) outer, 1 oz (35 µm) inner",
      "Stackup material: FR-4, IPC-4101/21, Tg>110 (typical Tg=130)",
      "Surface finish: ENIG gold (Ni/Au)",
      "Solder mask top color: Green",
      "Solder mask bottom color: Green",
      "Legend top color: White",
      "Legend bottom color: White",
      "Minimum through hole: 0.25 mm",
      "Minimum track width, outer: 0.15 mm",
      "Minimum clearance, outer: 0.16 mm",
      "Minimum annular ring, outer: 0.125 mm",
      "Minimum track width, inner: 0.1 mm",
      "Minimum clearance, inner: 0.11 mm",
      "Scoring: NO",
      "Peel-off mask top: NO",
      "Peel-off mask bottom: NO",
      "Plated thru holes: 300",
      "Plated thru tools: 9",
      "Unplated thru holes: 4",
      "Unplated thru tools: 2",
      "Minimum hole wall Cu plating: 0.03 mm",
      "Gold finger contact area: 1.5 cm²",
      "Number of boards in panel: 4",
      "Number of routs: 2   total length: 0.457 m",
      "Carbon print: YES",
      "Kapton tape: NO",
      "Plated slots: NO",
      "Microvias: NO",
      "Press-Fit holes: NO",
      "Beveled edge: NO",
      "Countersink holes: NO",
      "Half-moon holes: NO",
      "Depth routing from top: NO",
      "Depth routing from bottom: NO",
      "Estimated panel weight: 35 g",
  };
  // Comparing whole lists checks the order and rejects additional lines, which the contains checks
  // in the other tests cannot do. A new line in the product text has to be added at its exact
  // place here.
  EXPECT_EQ(infoLines(*p, 0), customer);

  // Short name for manufLine that keeps the long table below readable.
  const auto m = [](const char* label, const char* value) { return manufLine(label, value); };
  // Complete expected text for the factory, from the same record. Product name, type, board area,
  // routing and weight are left out; tolerance, construction and the gold specification come in;
  // unset values and options read "-". The single empty string is the separator before the hole
  // counts and is compared like a normal line, so it must stay unpadded.
  const QStringList factory = {
      m("Product number (Part designation)", "P100"),
      m("Board type", "Rigid"),
      m("Board size", "100.0 x 80.0 mm"),
      m("Conductive layers", "4"),
      m("Stackup", "4001: Standard 1.6mm 1oz"),
      m("Total thickness", "1686 um (including outer copper)"),
      m("Construction", "See \"StackupDrawing.pdf\""),
      m("Inner copper thickness", "35 um"),
      m("Outer copper thickness", "38 um"),
      m("Thickness tolerance", "+/- 10%"),
      m("Surface finish", "ENIG gold (Ni/Au) min 1.97u\" Au"),
      m("Solder mask top color", "Green"),
      m("Solder mask bottom color", "Green"),
      m("Legend top color", "White"),
      m("Legend bottom color", "White"),
      m("Minimum through hole", "0.25 mm"),
      m("Minimum track width, outer", "0.15 mm"),
      m("Minimum clearance, outer", "0.16 mm"),
      m("Minimum annular ring, outer", "0.125 mm"),
      m("Minimum track width, inner", "0.1 mm"),
      m("Minimum clearance, inner", "0.11 mm"),
      m("Minimum annular ring, inner", "-"),
      m("Minimum hole-to-Cu clearance", "-"),
      m("Scoring", "-"),
      m("Peel-off mask top", "-"),
      m("Peel-off mask bottom", "-"),
      "",
      m("Plated thru holes", "300"),
      m("Plated thru tools", "9"),
      m("Unplated thru holes", "4"),
      m("Unplated thru tools", "2"),
      m("Blind top holes", "-"),
      m("Blind top tools", "-"),
      m("Blind bottom holes", "-"),
      m("Blind bottom tools", "-"),
      m("Minimum hole wall Cu plating", "0.03 mm"),
      m("Hard gold top side (area)",
        "1.5 cm2; min 2.5um (98u\") Ni, min 0.8um (31u\") Au, per IPC class 2"),
      m("Hard gold bottom side (area)", "-"),
      m("Number of boards in panel", "4"),
      m("Via protection", "-"),
      m("Carbon print", "YES"),
      m("Kapton tape", "-"),
      m("Plated slots", "-"),
      m("Microvias", "-"),
      m("Press-Fit holes", "-"),
      m("Beveled edge", "-"),
      m("Countersink holes", "-"),
      m("Half-moon holes", "-"),
      m("Depth routing from top", "-"),
      m("Depth routing from bottom", "-"),
  };
  EXPECT_EQ(infoLines(*p, 1), factory);

  // A special material or a custom stack-up points the factory to the drawing; a free build-up
  // leaves the construction to it.
  auto special = board(2);
  // An "x" stands between the two copper layers where the earlier build-up listed its materials,
  // and the construction line becomes the free one. The part after the bar names a special
  // material, which brings the "Special Build up" line. The thickness is now the nominal 1550
  // without copper added, and with two layers the inner copper reads "-".
  special->SetBuildup(QStringLiteral("1550=P 18 x 18 P|[\"RO4003C^4103/10^280^N^Rogers\"]"));
  const QStringList s = infoLines(*special, 1);
  EXPECT_TRUE(s.contains(m("Special Build up", "See details in \"StackupDrawing.pdf\"")));
  EXPECT_TRUE(s.contains(m("Total thickness", "1550 um (nominal thickness)")));
  EXPECT_TRUE(s.contains(m("Construction", "Free construction (manuf. determines buildup)")));
  EXPECT_TRUE(s.contains(m("Inner copper thickness", "-")));
}

// A board whose colours, finish and options are unset still gets every board line: the names
// read empty (an empty product looks none up) and the options "NO". A caller that wants fewer
// lines chooses them itself.
TEST(TtrnProductInfo, BoardWithUnsetSpecificationStatesEveryLine) {
  // Built without the board helper, because that one sets colours and finish, and this test needs
  // them unset.
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetSizeX(60);
  p.SetSizeY(40);
  p.SetLayers(4);
  p.SetBuildup(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  p.SetHolesPT(12);
  p.SetToolsPT(2);
  // 44 times 0.24 is 10.56 g, which the last customer line rounds to 11 g. The estimate has to
  // come after size, layers and build-up are set, as it works from the record's current values.
  p.EstimateWeight();  // 44 g/dm² on 0.24 dm²
  // Guards the premise of the test: the record must still count as empty despite the fields set
  // above, since the blank colour and finish names depend on it. If this stops holding, the long
  // comparison below would fail for a misleading reason.
  ASSERT_TRUE(p.IsEmpty());
  EXPECT_EQ(infoLines(p, 0),
            QStringList({"Product type: Printed Circuit Board", "Board size: 60.0 x 40.0 mm",
                         "Conductive layers: 4",
                         "Total thickness: 1.7 mm   Copper thickness: 1 oz (38 µm) outer, 1 oz "
                         "(35 µm) inner",
                         "Stackup material: FR-4, IPC-4101/21, Tg>110 (typical Tg=130)",
                         "Surface finish: ", "Solder mask top color: ", "Solder mask bottom color: ",
                         "Legend top color: ", "Legend bottom color: ", "Scoring: NO",
                         "Peel-off mask top: NO", "Peel-off mask bottom: NO", "Plated thru holes: 12",
                         "Plated thru tools: 2", "Unplated thru holes: NO", "Unplated thru tools: NO",
                         "Carbon print: NO", "Kapton tape: NO", "Plated slots: NO", "Microvias: NO",
                         "Press-Fit holes: NO", "Beveled edge: NO", "Countersink holes: NO",
                         "Half-moon holes: NO", "Depth routing from top: NO",
                         "Depth routing from bottom: NO", "Estimated board weight: 11 g"}));
  // The same unset option seen by the factory: "-" where the customer reads "NO".
  EXPECT_TRUE(infoLines(p, 1).contains(manufLine("Scoring", "-")));
}

// Covers lines that exist for certain board types. The flex lines for stiffeners and cover layers
// keep a plain "label: value" form even in the factory variant, so they are compared without
// manufLine.
TEST(TtrnProductInfo, FlexAndMetalBaseLines) {
  auto flex = board(2);
  flex->SetProdTypeID(5);
  flex->SetStiffenerTop(true);
  flex->SetCoverLayerTop(4);
  // Cover layer values are looked up rather than treated as a flag: 4 gives the colour "Black",
  // while 3 gives just "YES".
  flex->SetCoverLayerBot(3);
  const QStringList l = infoLines(*flex, 1);
  EXPECT_TRUE(l.contains(manufLine("Board type", "Flex")));
  EXPECT_TRUE(l.contains("Stiffener top: YES"));
  EXPECT_TRUE(l.contains("Stiffener bottom: -"));
  EXPECT_TRUE(l.contains("Cover layer top: Black"));
  EXPECT_TRUE(l.contains("Cover layer bottom: YES"));
  auto mbb = board(1);
  mbb->SetProdTypeID(13);
  // An unset conductivity is stated as "Not specified" to the customer, unlike the track and
  // clearance minimums, which lose their line when unset. Once set to 2 it is printed with one
  // decimal.
  EXPECT_TRUE(infoLines(*mbb, 0).contains("Minimum thermal conductivity: Not specified"));
  mbb->SetMinTCond(2);
  EXPECT_TRUE(infoLines(*mbb, 0).contains("Minimum thermal conductivity: 2.0 W/m-K"));
  auto enig = board(2);
  enig->SetFinishID(3);
  EXPECT_TRUE(infoLines(*enig, 1).contains(
      manufLine("Surface finish", "ENIG gold (Ni/Au) min 1.97u\" Au")));
}

TEST(TtrnProductInfo, BoardTypeAndFlexibleLayers) {
  auto mbb = board(1);
  mbb->SetProdTypeID(13);
  EXPECT_TRUE(infoLines(*mbb, 1).contains(manufLine("Board type", "Metal-based board (MBB)")));
  auto rigidFlex = board(4);
  rigidFlex->SetProdTypeID(9);
  rigidFlex->SetFlexLayers(2);
  EXPECT_TRUE(infoLines(*rigidFlex, 1).contains(manufLine("Board type", "Rigid-flex")));
  EXPECT_TRUE(infoLines(*rigidFlex, 0).contains("Flexible layers: 2"));
  // Zero flexible layers removes the line altogether instead of printing a 0.
  rigidFlex->SetFlexLayers(0);
  EXPECT_FALSE(infoLines(*rigidFlex, 0).join(u'\n').contains(u"Flexible layers"));
}

TEST(TtrnProductInfo, ViaProtectionOfEveryType) {
  const char* texts[] = {
      "Tented vias (IPC-4761 Type I)",        "Tented and covered vias (IPC-4761 Type II)",
      "Plugged vias (IPC-4761 Type III)",     "Plugged and covered vias (IPC-4761 Type IV)",
      "Filled vias (IPC-4761 Type V)",        "Filled and covered vias (IPC-4761 Type VI)",
      "Filled and capped vias (IPC-4761 Type VII)",
  };
  for (int32_t v = 1; v <= 7; ++v) {
    SCOPED_TRACE(v);
    auto p = board(2);
    p->SetViaFilling(v);
    // Filling codes count from 1 and the array from 0, hence v - 1: code 3 takes texts[2], the
    // Type III text. Code 0 means no protection and is covered by the customer variant test.
    EXPECT_TRUE(infoLines(*p, 0).contains(QStringLiteral("Via protection: ") +
                                          QString::fromLatin1(texts[v - 1])));
  }
}

// A bottom side without components is silent for the customer and "-" for the factory. Conformal
// coating is the exception, as it reads "None" for the customer even when nothing was set.
TEST(TtrnProductInfo, AssemblyCountsOnlyShowWhenPresentOrForTheFactory) {
  auto p = product(18);
  p->SetCmpSMT(120);
  EXPECT_TRUE(infoLines(*p, 0).contains("PnP top side components: 120"));
  EXPECT_FALSE(p->ProductInfo().contains(u"PnP bottom"));
  EXPECT_TRUE(infoLines(*p, 1).contains(manufLine("PnP bottom side components", "-")));
  EXPECT_TRUE(infoLines(*p, 0).contains("Conformal coating: None"));
}

TEST(TtrnProductInfo, FixtureLines) {
  // This name makes the constructor fill in a preset fixture; the thickness, slide hole and style
  // expected below come from that preset and are not set in the test.
  TtrnProduct p(QStringLiteral("DEFAULTTESTJIG"));
  p.SetJigTopSide(true);
  const QStringList upper = infoLines(p, 1);
  EXPECT_TRUE(upper.contains(manufLine("Fixture thickness", "8.0 mm")));
  EXPECT_TRUE(upper.contains(manufLine("Slide hole diameter", "4.5")));
  // The factory reads the material in its own words; the text stays valid UTF-8.
  const QString style = manufLine("Fixture style", "Brown bakelite Flat 12/20 (红色电木)");
  EXPECT_TRUE(upper.contains(style)) << qPrintable(upper.join(u'\n'));
  // Converts to UTF-8 and back and expects the same string. Text cut in the middle of a surrogate
  // pair, or otherwise malformed, would not survive the round trip unchanged.
  EXPECT_EQ(QString::fromUtf8(p.ProductInfoManuf().toUtf8()), p.ProductInfoManuf());
  // Reading the description twice leaves the stored style name as it was.
  const QString once = p.StyleName();
  // The result is deliberately ignored; the call is there for its possible side effect. The
  // factory wording adds to the style name, and if that were written back to the record the name
  // would change with each reading.
  p.ProductInfoManuf();
  EXPECT_EQ(p.StyleName(), once);

  p.SetJigPressPt(15.5f);
  // One count serves two labels. With the top side flag set the four guides are listed as pressure
  // pins, and after the flag is cleared below the same four are listed as alignment pins.
  p.SetJigGuides(4);
  p.SetJigPins(312);
  p.SetJigConnCnt(2);
  p.SetJigConn(QStringLiteral("2x 40 pin header"));
  const QStringList counted = infoLines(p, 0);
  for (const char* line : {"Press point offset from back edge: 15.5 mm", "Qty pressure pins: 4",
                           "Qty test pins: 312", "Qty connectors: 2", "Remarks: 2x 40 pin header"})
    EXPECT_TRUE(counted.contains(QString::fromUtf8(line))) << line << "\n" << qPrintable(counted.join(u'\n'));
  p.SetJigTopSide(false);
  EXPECT_TRUE(infoLines(p, 0).contains("Qty alignment pins: 4"));

  // The factory's word for the other materials.
  const struct {
    int32_t styleID;
    const char* line;
  } materials[] = {{2103, "Black bakelite Flat 12/20 (黑色电木)"}, {2101, "Transparent plastic Flat 12/20 (有机玻璃)"},
                   {2104, "White 3D-formed plastic Flat 12/20"}};
  for (const auto& m : materials) {
    // The same record is reused with another style ID, so the printed name has to follow the ID
    // set last and not a name remembered from the previous round.
    p.SetStyleID(m.styleID);
    EXPECT_TRUE(infoLines(p, 1).contains(manufLine("Fixture style", m.line))) << m.styleID;
  }

  for (int styleID : {5100, 6000}) {  // the designer's own fixtures are 6000
    SCOPED_TRACE(styleID);
    TtrnProduct circuitry(QStringLiteral("DEFAULTTESTJIG"));
    circuitry.SetStyleID(styleID);
    // With both hole sizes at zero the customer text must not mention a mounting hole pattern. The
    // 240.0 x 140.0 mm expected below is not set here; it comes with the preset.
    circuitry.SetJigHoleSizeX(0);
    circuitry.SetJigHoleSizeY(0);
    const QStringList l = infoLines(circuitry, 1);
    EXPECT_TRUE(l.contains(manufLine("Test circuitry PCB size", "240.0 x 140.0 mm")));
    EXPECT_TRUE(l.contains(manufLine("PLEASE NOTE", "Use .stp/.step file if available.")));
    EXPECT_FALSE(l.join(u'\n').contains(u"Fixture placement"));
    EXPECT_FALSE(infoLines(circuitry, 0).join(u'\n').contains(u"Mounting hole pattern"));
  }
}

TEST(TtrnProductInfo, StencilLines) {
  auto p = product(2);
  p->SetFiducials(QStringLiteral("D10"));
  const QStringList l = infoLines(*p, 0);
  EXPECT_TRUE(l.contains("Fiducial D-codes: D10"));
  EXPECT_TRUE(l.contains("Fiducials etched on: PCB side"));
  // The factory gets the same D-code with a pointer to the fiducial file appended; the customer
  // line above has the bare code.
  EXPECT_TRUE(infoLines(*p, 1).contains(manufLine("Fiducial D-codes", "D10 (See -fid.gbr file)")));
  // Coated and Polish change meaning with the product type. On a stencil they are the coating and
  // the polished openings; the depanel fixture test reads them as ESD paint and inner dust nozzle,
  // and the pallet test reads Polish as the lead-free process. Changing how one type uses them
  // must not disturb the others.
  p->SetCoated(true);
  p->SetPolish(true);
  p->SetProtectFrame(true);
  const QStringList finished = infoLines(*p, 0);
  EXPECT_TRUE(finished.contains("Stencil to be coated: YES"));
  EXPECT_TRUE(finished.contains("Stencil openings to be polished: YES"));
  EXPECT_TRUE(finished.contains("Add protective frame: YES"));
}

// A depanel fixture: the part's size and material, no paint, the fixture's clearance, nozzle and
// hose, the ESD line (for the factory even when absent) and the board's placement for customers.
TEST(TtrnProductInfo, DepanelFixtureLines) {
  auto p = product(26);
  p->SetSizeX(200);
  p->SetSizeY(150);
  p->SetMechSizeZ(20);
  p->SetStyleName(QStringLiteral("Aluminium"));
  // Minus one is the explicit "not painted" choice and still produces a paint line. The line goes
  // away only further down, when a material specification is given.
  p->SetMechColor(-1);
  p->SetDepanelDepth(12);
  p->SetDepanelDust(30);
  p->SetDepanelHose(40);
  p->SetPolish(true);  // inner dust removal
  p->SetBoardRot(90);
  p->SetFlipped(true);
  const QStringList customer = infoLines(*p, 0);
  for (const char* line :
       {"Part size: 200.0 x 150.0 x 20.0 mm", "Material: Aluminium",
        "Paint color: None (not painted)", "Component clearance below panel: 12 mm",
        "Dust removal nozzle inner diameter: 30 mm", "Vacuum hose inner diameter: 40 mm",
        "PCB rotation: 90", "Board placement: PCB is flipped (top side down)"})
    EXPECT_TRUE(customer.contains(QString::fromUtf8(line))) << line << "\n"
                                                            << qPrintable(customer.join(u'\n'));
  // Without the ESD flag the customer sees no such line, while the factory gets "-" for it just
  // below.
  EXPECT_FALSE(customer.join(u'\n').contains(u"ESD"));

  const QStringList factory = infoLines(*p, 1);
  EXPECT_TRUE(factory.contains(manufLine("With ESD (anti-static) paint", "-")));
  EXPECT_TRUE(factory.contains(manufLine("Dust removal nozzle inner diameter", "30 mm")));
  EXPECT_FALSE(factory.join(u'\n').contains(u"PCB rotation"));
  EXPECT_FALSE(factory.join(u'\n').contains(u"flipped"));

  // A material specification stands for the paint; an outer nozzle says so.
  p->SetMatlCmt(QStringLiteral("anodised"));
  // Clearing this switches the nozzle label from inner to outer diameter; the value of 30 mm is
  // untouched.
  p->SetPolish(false);
  p->SetCoated(true);
  const QStringList specified = infoLines(*p, 0);
  EXPECT_TRUE(specified.contains("Material specification: anodised"));
  EXPECT_FALSE(specified.join(u'\n').contains(u"Paint color"));
  EXPECT_TRUE(specified.contains("Dust removal nozzle outer diameter: 30 mm"));
  EXPECT_TRUE(specified.contains("With ESD (anti-static) paint: YES"));
}

// The pallet's numbers follow the user's number format, whatever the system's locale is (the
// suite runs again under a German locale).
TEST(TtrnProductInfoLocale, PalletLinesUseTheUsersNumberFormat) {
  auto p = product(23);
  p->SetSizeX(300);
  p->SetSizeY(250);
  p->SetReduction(1600);
  // Pocket depths are stored by index. Setting 0 and 2 and leaving 1 alone checks that a gap is
  // skipped and that the later pocket keeps its own number instead of moving up.
  p->SetDepth(0, 3.5);
  p->SetDepth(2, 12.25);
  p->SetPolish(true);
  // Both separators are tried because one alone could match the system's locale by accident: a
  // comma would pass under a German locale even if the user's setting were ignored.
  for (const QChar sep : {QChar(u','), QChar(u'.')}) {
    SCOPED_TRACE(QString(sep).toStdString());
    UserFormatSettings settings;
    settings.DecimalSeparator = sep;
    // Replaces the number format for the whole process, not just for this product, so it stays in
    // force until the reset after the loop.
    setUserFormatForTesting(settings);
    const QString d(sep);
    const QStringList l = infoLines(*p, 0);
    for (const QString& line :
         {"Vertical stiffeners: 230" + d + "0 mm, 4 holes, centered with 6 cm spacing",
          "Horizontal stiffeners: 258" + d + "0 mm, 4 holes, centered with 6 cm spacing",
          "Board thickness: 1" + d + "6", "Component pocket depth 0: 3" + d + "5",
          "Component pocket depth 2: 12" + d + "25",
          QStringLiteral("Lead-free solder process: YES")})
      EXPECT_TRUE(l.contains(line)) << line.toStdString() << "\n" << l.join(u'\n').toStdString();
    EXPECT_FALSE(l.join(u'\n').contains(u"pocket depth 1"));
  }
  // Removes the override so later tests see the normal format again. The checks above are EXPECT
  // rather than ASSERT, so a mismatch does not leave the function early and skip this line.
  setUserFormatForTesting(std::nullopt);
}

TEST(TtrnProductInfo, OffTheShelfAssemblyAndFixturePlacementLines) {
  auto ots = product(33);
  ots->SetProdNr(QStringLiteral("O1"));
  ots->SetWeight(120);
  ots->SetPkgQty(10);
  // The free text is inserted with its own line breaks, so infoLines returns it as two separate
  // lines at the end of the list.
  ots->SetOTSText(QStringLiteral("Size L\r\nPack of 10"));
  EXPECT_EQ(infoLines(*ots, 0), QStringList({"Product number: O1", "Product type: ESD accessory",
                                             "Shipping weight: 120 g", "Items per package: 10",
                                             "Size L", "Pack of 10"}));
  // Compares the first two lines only, enough to show that the factory variant uses the padded
  // column for this type too.
  EXPECT_EQ(infoLines(*ots, 1).mid(0, 2),
            QStringList({manufLine("Product number (Part designation)", "O1"),
                         manufLine("Product type", "ESD accessory")}));

  auto assy = product(18);
  assy->SetCmpSMT(120);
  assy->SetCmpVar(30);
  assy->SetAssyPanel(QStringLiteral("P300"));
  assy->SetAssyStencil(QStringLiteral("S1"));
  assy->SetAssyStatus(50);
  assy->SetWeight(45);
  EXPECT_EQ(infoLines(*assy, 0),
            QStringList(
                {"Product type: Assembly (PCBA)", "PnP top side components: 120",
                 "Number of different components: 30", "Conformal coating: None",
                 "Assembly panel product number: P300", "Solder paste stencil product number: S1",
                 "Product modification status: Ready for quotation", "Weight (per board): 45 g"}));
  // Leaves out the modification status and the weight that the customer sees, and adds "-" lines
  // for bottom side and non-PnP components. Here the coating reads "None" rather than "-".
  EXPECT_EQ(infoLines(*assy, 1),
            QStringList({manufLine("Product type", "Assembly (PCBA)"),
                         manufLine("PnP top side components", "120"),
                         manufLine("PnP bottom side components", "-"),
                         manufLine("Non-PNP components", "-"),
                         manufLine("Number of different components", "30"),
                         manufLine("Conformal coating", "None"),
                         manufLine("Assembly panel product number", "P300"),
                         manufLine("Solder paste stencil product number", "S1")}));

  TtrnProduct jig(QStringLiteral("DEFAULTTESTJIG"));
  // Board centre coordinates are in millionths of a millimetre: 12345678 is 12.345678 mm and
  // prints as 12.3457, and -2500000 prints as -2.5 without trailing zeros.
  jig.SetJigBoardCtrX(12345678);
  jig.SetJigBoardCtrY(-2500000);
  jig.SetBoardRot(90);
  jig.SetFlipped(true);
  const QStringList customer = infoLines(jig, 0);
  // The placement lines close the customer text, so only the last three are compared and the
  // preset's other lines can change freely.
  EXPECT_EQ(customer.mid(customer.size() - 3),
            QStringList({"Center of board at: X=12.3457 Y=-2.5 mm",
                         "Board rotation: 90 degrees clockwise",
                         "Board placement: PCB is flipped (top side down) in jig"}));
  EXPECT_FALSE(infoLines(jig, 1).join(u'\n').contains(u"Center of board"));
}

// --- comment sections and hints ----------------------------------------------------------------

TEST(TtrnProductComments, SectionsByTag) {
  TtrnProduct p;
  p.SetCmtPopup(
      QStringLiteral("@OC: IPC=3\r\nplain note\r\n@MANU@OC: third\r\n@ship: fragile\r\n"
                     "@Product P1: header\r\n@ASSY: no clean flux"));
  EXPECT_EQ(p.CmtOC(), "IPC=3\r\nthird\r\nProduct P1: header\r\n");
  EXPECT_EQ(p.CmtMANU(), "third\r\nProduct P1: header\r\n");
  EXPECT_EQ(p.CmtSHIP(), "fragile\r\nProduct P1: header\r\n");
  EXPECT_EQ(p.CmtASSY(), "Product P1: header\r\nno clean flux\r\n");
  EXPECT_EQ(p.CmtStripped(), "plain note\r\nProduct P1: header\r\n");

  // A second section name may follow the first tag: the ASSY part of this line is found behind
  // "@MANU:" and its prefix removed. A tag with nothing after it still yields an empty line, not
  // an empty section.
  p.SetCmtPopup(QStringLiteral("@MANU: ASSY: hand solder J1\r\n@SHIP: \r\n"));
  EXPECT_EQ(p.CmtASSY(), "hand solder J1\r\n");
  EXPECT_EQ(p.CmtSHIP(), "\r\n");
  p.SetCmtPopup(QString());
  EXPECT_EQ(p.CmtOC(), "");
  EXPECT_EQ(p.CmtStripped(), "");
}

// Every code's hint, and which codes a shipping-only list leaves out.
TEST(TtrnProductComments, HintOfEveryOptionCode) {
  const struct {
    const char* code;
    const char* text;
    // Despite the name, true marks codes that the shipping-only list leaves out, which is why the
    // check below negates it.
    bool shipOnly;
  } codes[] = {
      {"FTEST", "Function test of all PCBAs required", true},
      {"NOUL", "Non UL-certified fabricator is acceptable", true},
      {"IPC3", "Must be manufactured in accordance with IPC-601x Class 3", true},
      {"IPC2P", "Must be manufactured in accordance with Performance Class 2+", true},
      {"IPC1", "To be manufactured in accordance with IPC-601x Class 1", true},
      {"IMPCTL", "Impedance control is required", true},
      {"NOELT", "Eltest of each board not required", true},
      {"NOMASKS", "Prototype: Solder and legend masks not required", true},
      {"NOXO", "No X-out of boards in customer panel", false},
      {"PKG=7", "Ship with 7 boards per vacuum package", false},
      {"EXW", "EXW: Shipment/customs to be paid by customer", false},
      {"DAP", "DAP: Seller pays freight to point of entry; Customer pays customs and onward freight", false},
      {"VIACU", "Measure hole wall Cu thickness for one brd/pkg", false},
      {"SMTHK", "Measure solder mask thickness for one brd/pkg", false},
      {"1601", "Must be packaged in accordance with IPC-1602", false},
  };
  for (const auto& c : codes) {
    const QString code = QString::fromUtf8(c.code);
    const QString line = QString::fromUtf8(c.text) + QStringLiteral("\r\n");
    // The second argument puts "<br>" in front of each hint and the third limits the list to
    // shipping matters. With the second off, as in the next call, the line stands alone with its
    // "\r\n".
    EXPECT_TRUE(TtrnProduct::OptionHint(code, true, false).contains(QStringLiteral("<br>") + line)) << c.code;
    const QString shipped = TtrnProduct::OptionHint(code, false, true);
    EXPECT_EQ(shipped.contains(line), !c.shipOnly) << c.code << ": " << shipped.toStdString();
  }
  // An assembly's bare-board cost, on a record of its own.
  auto assy = std::make_unique<TtrnProduct>();
  assy->SetProdTypeID(18);
  assy->SetOptionStr(QStringLiteral("XPCB"));
  // This hint remains in the shipping-only list, although it is about price.
  EXPECT_TRUE(assy->OptionsHint(false, true).contains(u"Cost of bare PCBs not included in PCBA price\r\n"));
}

TEST(TtrnProductComments, OptionHints) {
  auto assy = product(18);
  // On an assembly the electrical test flag is worded as a function test. The shipping-only call
  // further down drops that line and keeps the freight one, which comes from SetNoShipCost.
  assy->SetEltest(true);
  assy->SetNoShipCost(true);
  EXPECT_EQ(assy->OptionsHint(true, false),
            "<br>Function test of all PCBAs required\r\n<br>EXW: Shipment/customs to be paid by "
            "customer\r\n");
  EXPECT_EQ(assy->OptionsHint(true, true), "<br>EXW: Shipment/customs to be paid by customer\r\n");
  auto b = board(2);
  b->SetPkgQty(25);
  EXPECT_EQ(b->OptionsHint(false, false), "Ship with 25 boards per vacuum package\r\n");
  // Codes may be in lower case and are separated by commas; hints follow the order of the codes.
  EXPECT_EQ(TtrnProduct::OptionHint(QStringLiteral("ftest,IPC3"), false, false),
            "Function test of all PCBAs required\r\nMust be manufactured in accordance with "
            "IPC-601x Class 3\r\n");
  EXPECT_EQ(TtrnProduct::OptionHint(QStringLiteral("NOELT,NOXO"), false, true),
            "No X-out of boards in customer panel\r\n");
}

TEST(TtrnProductComments, IconHints) {
  auto b = board(2);
  b->SetCmtPopup(QStringLiteral("line 1\r\nline 2"));
  // A value above the seven named fillings, which gets the general "specially processed vias" text
  // at position 125 instead of an empty hint.
  b->SetViaFilling(9);
  EXPECT_EQ(b->SpecsHint(5),
            "Notation top: White<br>Soldermask top: Green<br>Soldermask bottom: Green<br>Notation "
            "bottom: None");
  // The argument is a horizontal pixel position in the icon strip. 16 and 33 lie between two slots
  // and give no hint, while 20 falls in the finish slot and 90 in the comment slot.
  EXPECT_EQ(b->SpecsHint(16), "");
  EXPECT_EQ(b->SpecsHint(33), "");
  EXPECT_EQ(b->SpecsHint(20), "Surface finish: Lead-free HASL [2-40um]");
  // Line breaks in the comment become "<br>" for display in the hint.
  EXPECT_EQ(b->SpecsHint(90), "line 1<br>line 2");
  EXPECT_EQ(b->SpecsHint(125), "Product has specially processed vias");
  auto assy = product(18);
  assy->SetCmpSMT(12);
  assy->SetCmpSMB(3);
  EXPECT_EQ(assy->SpecsHint(5), "SMD components on both sides");
  // The first slot's wording depends on which counts are above zero: both, bottom only after this
  // line, and top only in the next test.
  assy->SetCmpSMT(0);
  EXPECT_EQ(assy->SpecsHint(5), "SMD components on bottom side");
  assy->SetIPCClass(4);
  EXPECT_EQ(assy->SpecsHint(60), "Must be manufactured in accordance with Performance Class 2+");
  EXPECT_EQ(product(2)->SpecsHint(5), "");
}

TEST(TtrnProductComments, IconHintsOfTheBoardOptions) {
  const char* const kVias[] = {"",
                               "Product has tented vias",
                               "Product has tented and covered vias",
                               "Product has plugged vias",
                               "Product has plugged and covered vias",
                               "Product has filled vias",
                               "Product has filled and covered vias",
                               "Product has filled and capped vias"};
  for (int32_t v = 0; v < 8; ++v) {
    auto b = board(2);
    b->SetViaFilling(v);
    // 119 and 134 are the first and last pixel of the via slot, so both ends are checked for each
    // code. Code 0 must give an empty hint.
    EXPECT_EQ(b->SpecsHint(119), kVias[v]) << v;
    EXPECT_EQ(b->SpecsHint(134), kVias[v]) << v;
  }
  // Options set from the bottom side where a side matters; each slot's hint from its first to its
  // last pixel, and nothing on the pixel between two slots.
  auto b = board(2);
  const struct {
    int32_t first, last;
    std::function<void(TtrnProduct&)> set;
    const char* hint;
  } options[] = {
      {34, 49, [](TtrnProduct& p) { p.SetGoldAreaBot(1); }, "Product has hard gold"},
      {51, 66, [](TtrnProduct& p) { p.SetPeelOffBot(true); }, "Product has peel-off"},
      {68, 83, [](TtrnProduct& p) { p.SetScoring(true); }, "Product has scoring"},
      {102, 117, [](TtrnProduct& p) { p.SetDepthRoutB(true); }, "Product has depth routing"},
      {136, 151, [](TtrnProduct& p) { p.SetCarbon(true); }, "Product has carbon print"},
      {153, 168, [](TtrnProduct& p) { p.SetKapton(true); }, "Product has kapton tape"},
  };
  // The same board is used throughout, so options pile up from row to row. That makes the edge
  // checks stronger: when peel-off is tested at 51 to 66, gold is already set at 34 to 49, and
  // pixel 50 between them must still be empty.
  for (const auto& o : options) {
    SCOPED_TRACE(o.hint);
    // Taken before the setter runs, so the hint that follows is known to come from this row's
    // option and not from one set earlier.
    EXPECT_EQ(b->SpecsHint(o.first), "");
    o.set(*b);
    EXPECT_EQ(b->SpecsHint(o.first), o.hint);
    EXPECT_EQ(b->SpecsHint(o.last), o.hint);
    EXPECT_EQ(b->SpecsHint(o.first - 1), "");
    EXPECT_EQ(b->SpecsHint(o.last + 1), "");
  }
  // The counterpart for the top side: depth routing and peel-off give the same hint whichever side
  // they are on.
  auto top = board(2);
  top->SetDepthRoutT(true);
  top->SetPeelOffTop(true);
  EXPECT_EQ(top->SpecsHint(102), "Product has depth routing");
  EXPECT_EQ(top->SpecsHint(51), "Product has peel-off");

  auto assy = product(18);
  // Position 40 belongs to the coating slot on an assembly but to hard gold on a board; it is
  // empty until a coating is named.
  EXPECT_EQ(assy->SpecsHint(40), "");
  assy->SetAssyCoating(QStringLiteral("Acrylic"));
  assy->SetEltest(true);
  assy->SetIPCClass(3);
  assy->SetCmpSMT(1);
  // Assemblies use the same pixel ranges for other topics. The first slot is checked from pixel 1,
  // and the pixel after each slot's end has to be empty even though the neighbouring slots are
  // filled.
  const struct {
    int32_t first, last;
    const char* hint;
  } assySlots[] = {
      {1, 15, "SMD components on top side"},
      {17, 32, "Function test of all PCBAs required"},
      {34, 49, "Product has conformal coating"},
      {51, 66, "Must be manufactured in accordance with IPC-601x Class 3"},
  };
  for (const auto& a : assySlots) {
    SCOPED_TRACE(a.hint);
    EXPECT_EQ(assy->SpecsHint(a.first), a.hint);
    EXPECT_EQ(assy->SpecsHint(a.last), a.hint);
    EXPECT_EQ(assy->SpecsHint(a.last + 1), "");
  }
}

}  // namespace
