#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <memory>

namespace {

std::unique_ptr<TtrnProduct> product(int32_t kind) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(kind);
  return p;
}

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

QStringList infoLines(TtrnProduct& p, int32_t index) {
  const QString text = p.GetProductInfo(index);
  EXPECT_TRUE(text.isEmpty() || text.endsWith(u"\r\n"));
  QStringList l = text.split(QStringLiteral("\r\n"));
  l.removeLast();
  return l;
}

// The manufacturing variant's value column starts after 46 characters.
QString manufLine(const char* label, const char* value) {
  return (QString::fromUtf8(label) + u':').leftJustified(46, u' ') + QString::fromUtf8(value);
}

// --- product information text ----------------------------------------------------------------

TEST(TtrnProductInfo, ManufacturingVariantAlignsItsValues) {
  auto p = board(2);
  p->SetProdNr(QStringLiteral("1234"));
  const QStringList l = infoLines(*p, 1);
  ASSERT_FALSE(l.isEmpty());
  EXPECT_EQ(l[0], manufLine("Product number (Part designation)", "1234"));
  EXPECT_EQ(l[0].indexOf(u"1234"), 46);
  EXPECT_TRUE(l.contains(manufLine("Board type", "Rigid")));
  EXPECT_TRUE(l.contains(manufLine("Board size", "100.0 x 80.0 mm")));  // no trailing blank
  EXPECT_TRUE(l.contains(manufLine("Minimum through hole", "-")));
  EXPECT_TRUE(l.contains(manufLine("Blind top holes", "-")));
  EXPECT_TRUE(l.contains(manufLine("Via protection", "-")));
  EXPECT_TRUE(l.contains(manufLine("Hard gold top side (area)", "-")));
  EXPECT_FALSE(l.join(u'\n').contains(u"Minimum blind hole"));
  EXPECT_TRUE(l.contains(QString()));  // the manufacturing notes are set apart by an empty line
  // A label longer than the column is cut to it.
  auto stencil = product(2);
  stencil->SetLayer(QStringLiteral("Top"));
  EXPECT_TRUE(infoLines(*stencil, 1)
                  .contains(QStringLiteral("Side of board for which stencil applies:      Top")));
}

TEST(TtrnProductInfo, CustomerVariantLeavesOutWhatIsAbsent) {
  auto p = board(2);
  p->SetProdNr(QStringLiteral("1234"));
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
  EXPECT_TRUE(l.contains("Scoring: NO"));
  const QString all = l.join(u'\n');
  for (const char* absent : {"Blind top holes", "Minimum blind hole", "Board type", "Hard gold"})
    EXPECT_FALSE(all.contains(QLatin1String(absent))) << absent;

  auto noVias = board(2);
  EXPECT_FALSE(noVias->ProductInfo().contains(u"Via protection"));
}

TEST(TtrnProductInfo, MultilayerRulesNameOuterAndInner) {
  auto p = board(4);
  p->SetTrackO(150);
  p->SetTrackI(100);
  const QStringList l = infoLines(*p, 0);
  EXPECT_TRUE(l.contains("Minimum track width, outer: 0.15 mm"));
  EXPECT_TRUE(l.contains("Minimum track width, inner: 0.1 mm"));
  // Rules the record does not give read as absent in both variants, never as " mm" alone.
  auto bare = board(4);
  bare->SetTrackO(150);
  const QStringList customer = infoLines(*bare, 0);
  EXPECT_TRUE(customer.contains("Minimum track width, inner: NO"))
      << customer.join('\n').toStdString();
  const QStringList factory = infoLines(*bare, 1);
  EXPECT_TRUE(factory.contains(manufLine("Minimum clearance, inner", "-")))
      << factory.join('\n').toStdString();
  for (const QStringList& text : {customer, factory})
    for (const QString& line : text)
      EXPECT_NE(line.section(u':', 1).trimmed(), QStringLiteral("mm")) << line.toStdString();
}

TEST(TtrnProductInfo, FlexAndMetalBaseLines) {
  auto flex = board(2);
  flex->SetProdTypeID(5);
  flex->SetStiffenerTop(true);
  flex->SetCoverLayerTop(4);
  flex->SetCoverLayerBot(3);
  const QStringList l = infoLines(*flex, 1);
  EXPECT_TRUE(l.contains(manufLine("Board type", "Flex")));
  EXPECT_TRUE(l.contains("Stiffener top: YES"));
  EXPECT_TRUE(l.contains("Stiffener bottom: -"));
  EXPECT_TRUE(l.contains("Cover layer top: Black"));
  EXPECT_TRUE(l.contains("Cover layer bottom: YES"));
  auto mbb = board(1);
  mbb->SetProdTypeID(13);
  EXPECT_TRUE(infoLines(*mbb, 0).contains("Minimum thermal conductivity: Not specified"));
  mbb->SetMinTCond(2);
  EXPECT_TRUE(infoLines(*mbb, 0).contains("Minimum thermal conductivity: 2.0 W/m-K"));
  auto enig = board(2);
  enig->SetFinishID(3);
  EXPECT_TRUE(infoLines(*enig, 1).contains(
      manufLine("Surface finish", "ENIG gold (Ni/Au) min 1.97u\" Au")));
}

TEST(TtrnProductInfo, AssemblyCountsOnlyShowWhenPresentOrForTheFactory) {
  auto p = product(18);
  p->SetCmpSMT(120);
  EXPECT_TRUE(infoLines(*p, 0).contains("PnP top side components: 120"));
  EXPECT_FALSE(p->ProductInfo().contains(u"PnP bottom"));
  EXPECT_TRUE(infoLines(*p, 1).contains(manufLine("PnP bottom side components", "-")));
  EXPECT_TRUE(infoLines(*p, 0).contains("Conformal coating: None"));
}

TEST(TtrnProductInfo, FixtureLines) {
  TtrnProduct p(QStringLiteral("DEFAULTTESTJIG"));
  p.SetJigTopSide(true);
  const QStringList upper = infoLines(p, 1);
  EXPECT_TRUE(upper.contains(manufLine("Fixture thickness", "8.0 mm")));
  EXPECT_TRUE(upper.contains(manufLine("Slide hole diameter", "4.5")));
  // The factory reads the material in its own words; the text stays valid UTF-8.
  const QString style = manufLine("Fixture style", "Brown bakelite Flat 12/20 (红色电木)");
  EXPECT_TRUE(upper.contains(style)) << qPrintable(upper.join(u'\n'));
  EXPECT_EQ(QString::fromUtf8(p.ProductInfoManuf().toUtf8()), p.ProductInfoManuf());
  // Reading the description twice leaves the stored style name as it was.
  const QString once = p.StyleName();
  p.ProductInfoManuf();
  EXPECT_EQ(p.StyleName(), once);

  for (int styleID : {5100, 6000}) {  // the designer's own fixtures are 6000
    SCOPED_TRACE(styleID);
    TtrnProduct circuitry(QStringLiteral("DEFAULTTESTJIG"));
    circuitry.SetStyleID(styleID);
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
  EXPECT_TRUE(infoLines(*p, 1).contains(manufLine("Fiducial D-codes", "D10 (See -fid.gbr file)")));
}

// A depanel fixture: the part's size and material, no paint, the fixture's clearance, nozzle and
// hose, the ESD line (for the factory even when absent) and the board's placement for customers.
TEST(TtrnProductInfo, DepanelFixtureLines) {
  auto p = product(26);
  p->SetSizeX(200);
  p->SetSizeY(150);
  p->SetMechSizeZ(20);
  p->SetStyleName(QStringLiteral("Aluminium"));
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
  EXPECT_FALSE(customer.join(u'\n').contains(u"ESD"));

  const QStringList factory = infoLines(*p, 1);
  EXPECT_TRUE(factory.contains(manufLine("With ESD (anti-static) paint", "-")));
  EXPECT_TRUE(factory.contains(manufLine("Dust removal nozzle inner diameter", "30 mm")));
  EXPECT_FALSE(factory.join(u'\n').contains(u"PCB rotation"));
  EXPECT_FALSE(factory.join(u'\n').contains(u"flipped"));

  // A material specification stands for the paint; an outer nozzle says so.
  p->SetMatlCmt(QStringLiteral("anodised"));
  p->SetPolish(false);
  p->SetCoated(true);
  const QStringList specified = infoLines(*p, 0);
  EXPECT_TRUE(specified.contains("Material specification: anodised"));
  EXPECT_FALSE(specified.join(u'\n').contains(u"Paint color"));
  EXPECT_TRUE(specified.contains("Dust removal nozzle outer diameter: 30 mm"));
  EXPECT_TRUE(specified.contains("With ESD (anti-static) paint: YES"));
}

TEST(TtrnProductInfoLocale, PalletLinesUseTheUsersNumberFormat) {
  auto p = product(23);
  p->SetSizeX(300);
  p->SetSizeY(250);
  const QStringList l = infoLines(*p, 0);
  const QString point(QLocale::system().decimalPoint());
  if (QLocale::system().language() == QLocale::German) {
    EXPECT_EQ(point, ",");
  }
  EXPECT_TRUE(
      l.contains("Vertical stiffeners: 230" + point + "0 mm, 4 holes, centered with 6 cm spacing"))
      << qPrintable(l.join(u'\n'));
  EXPECT_TRUE(l.contains("Horizontal stiffeners: 258" + point +
                         "0 mm, 4 holes, centered with 6 cm spacing"));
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

  p.SetCmtPopup(QStringLiteral("@MANU: ASSY: hand solder J1\r\n@SHIP: \r\n"));
  EXPECT_EQ(p.CmtASSY(), "hand solder J1\r\n");
  EXPECT_EQ(p.CmtSHIP(), "\r\n");
  p.SetCmtPopup(QString());
  EXPECT_EQ(p.CmtOC(), "");
  EXPECT_EQ(p.CmtStripped(), "");
}

TEST(TtrnProductComments, OptionHints) {
  auto assy = product(18);
  assy->SetEltest(true);
  assy->SetNoShipCost(true);
  EXPECT_EQ(assy->OptionsHint(true, false),
            "<br>Function test of all PCBAs required\r\n<br>EXW: Shipment/customs to be paid by "
            "customer\r\n");
  EXPECT_EQ(assy->OptionsHint(true, true), "<br>EXW: Shipment/customs to be paid by customer\r\n");
  auto b = board(2);
  b->SetPkgQty(25);
  EXPECT_EQ(b->OptionsHint(false, false), "Ship with 25 boards per vacuum package\r\n");
  EXPECT_EQ(TtrnProduct::OptionHint(QStringLiteral("ftest,IPC3"), false, false),
            "Function test of all PCBAs required\r\nMust be manufactured in accordance with "
            "IPC-601x Class 3\r\n");
  EXPECT_EQ(TtrnProduct::OptionHint(QStringLiteral("NOELT,NOXO"), false, true),
            "No X-out of boards in customer panel\r\n");
}

TEST(TtrnProductComments, IconHints) {
  auto b = board(2);
  b->SetCmtPopup(QStringLiteral("line 1\r\nline 2"));
  b->SetViaFilling(9);
  EXPECT_EQ(b->SpecsHint(5),
            "Notation top: White<br>Soldermask top: Green<br>Soldermask bottom: Green<br>Notation "
            "bottom: None");
  EXPECT_EQ(b->SpecsHint(16), "");
  EXPECT_EQ(b->SpecsHint(33), "");
  EXPECT_EQ(b->SpecsHint(20), "Surface finish: Lead-free HASL [2-40um]");
  EXPECT_EQ(b->SpecsHint(90), "line 1<br>line 2");
  EXPECT_EQ(b->SpecsHint(125), "Product has specially processed vias");
  auto assy = product(18);
  assy->SetCmpSMT(12);
  assy->SetCmpSMB(3);
  EXPECT_EQ(assy->SpecsHint(5), "SMD components on both sides");
  assy->SetCmpSMT(0);
  EXPECT_EQ(assy->SpecsHint(5), "SMD components on bottom side");
  assy->SetIPCClass(4);
  EXPECT_EQ(assy->SpecsHint(60), "Must be manufactured in accordance with Performance Class 2+");
  EXPECT_EQ(product(2)->SpecsHint(5), "");
}

}  // namespace
