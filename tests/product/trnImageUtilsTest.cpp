/*
 * Checks how a product becomes a strip of small icons with a hint behind each pixel, and how
 * country, company and price list codes map to image indices. A TIconSpecs is filled by one of its
 * Load forms, from plain values, from text or from a TtrnProduct, and the width, offset and hint
 * queries then read its fields as they stand, so the tests may change a field between calls.
 * Offsets come in two layouts: the canonical strip keeps a fixed place for each icon, the compact
 * strip closes the gaps, and ConvertOffset leads from the second to the first.
 */
#include "product/trnImageUtils.h"

#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Base for the one-flag tests. ShowCmt is cleared because a set one alone widens the canonical
// strip from 32 to 100 pixels.
TIconSpecs only(bool gold, bool kapton) {
  TIconSpecs s;
  // The numbers are legend top, legend bottom, mask top, mask bottom and finish, in the order that
  // the hints in HintsBySlot confirm.
  s.Load(5, 5, 6, 6, 6, gold, false, false, false);
  s.ShowCmt = false;
  s.Kapton = kapton;
  return s;
}

TEST(TIconSpecs, ShortKeys) {
  TIconSpecs s;
  s.Load(QStringLiteral("LEGENDT=5\r\nSOLMASKT=6\r\nGOLD=TRUE\r\nPEEL=true\r\nSURFACE=x\r\n"));
  EXPECT_EQ(s.ProdType, 1);
  EXPECT_EQ(s.LegendT, 5);
  EXPECT_EQ(s.SolMaskT, 6);
  // A value that is no number reads as 0 and does not stop the keys around it from loading.
  EXPECT_EQ(s.Surface, 0);
  EXPECT_TRUE(s.Gold);
  EXPECT_FALSE(s.PeelOff);  // exactly "TRUE"
  EXPECT_TRUE(s.ShowCmt);
  // Neither key is in the text, so these are the values that Load leaves for absent keys.
  EXPECT_EQ(s.MinTol, 500);
  EXPECT_EQ(s.IPCClass, 2);
  EXPECT_FALSE(s.Comment);
  s.Load(QStringLiteral("COMMENT=TRUE\r\n"));
  EXPECT_TRUE(s.Comment);
}

// Each flag alone on an otherwise empty strip: the right end of its canonical icon, and the
// canonical pixel that the compact strip's first icon slot (33..48) maps to.
TEST(TIconSpecs, WidthOfTheCanonicalStripAndTheCompactSlot) {
  // Past the first 32 pixels each place is 17 wide, so place k ends at 32 + 17k, and a compact
  // slot maps to the pixel 13 before that end. Gold, k = 1, gives 49 and 36; ImpCtrl, k = 13,
  // gives 253 and 240.
  const struct {
    std::function<void(TIconSpecs&)> set;
    int32_t pixels, canonical;
  } cases[] = {
      {[](TIconSpecs&) {}, 32, 32},
      {[](TIconSpecs& s) { s.Gold = true; }, 49, 36},
      {[](TIconSpecs& s) { s.PeelOff = true; }, 66, 53},
      {[](TIconSpecs& s) { s.Scoring = true; }, 83, 70},
      {[](TIconSpecs& s) { s.DepthRout = true; }, 100, 87},
      {[](TIconSpecs& s) { s.ShowCmt = true; }, 100, 32},  // no compact slot
      {[](TIconSpecs& s) { s.HoleType = 2; }, 117, 104},
      {[](TIconSpecs& s) { s.Bevel = true; }, 134, 121},
      {[](TIconSpecs& s) { s.Sink = true; }, 151, 138},
      {[](TIconSpecs& s) { s.ViaFill = true; }, 168, 155},
      {[](TIconSpecs& s) { s.Carbon = true; }, 185, 172},
      {[](TIconSpecs& s) { s.Kapton = true; }, 202, 189},
      {[](TIconSpecs& s) { s.MinTol = 124; }, 219, 206},
      {[](TIconSpecs& s) { s.IPCClass = 3; }, 236, 223},
      {[](TIconSpecs& s) { s.ImpCtrl = true; }, 253, 240},
  };
  int32_t i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i++);
    // A fresh object for each row: the canonical width follows the rightmost icon, so a flag left
    // from an earlier row could hide the one under test.
    TIconSpecs s = only(false, false);
    c.set(s);
    EXPECT_EQ(s.PixelsNeeded(false), c.pixels);
    EXPECT_EQ(s.ConvertOffset(33), c.canonical);
    EXPECT_EQ(s.ConvertOffset(48), c.canonical);
    if (c.canonical != 32) {
      EXPECT_EQ(s.ConvertOffset(49), 49);  // past the one icon: the strip's end
    }
  }
}

TEST(TIconSpecs, SpecificationTextLoadsTheProduct) {
  TIconSpecs s;
  s.Load(
      QStringLiteral("ProductTypeID=1\r\nLayers=4\r\nTrackOuter=100\r\nTrackInner=90\r\n"
                     "ClearOuter=120\r\nClearInner=110\r\nBBHoles=3\r\nBuriedDepths=1\r\n"
                     "GoldAreaBot=1\r\nViaFilling=4\r\nIPCClass=3\r\n"));
  // Text with the long keys ends with ShowCmt off, where the short keys in the test above end with
  // it on.
  EXPECT_FALSE(s.ShowCmt);
  EXPECT_EQ(s.LegendT, 5);
  // The smallest of 100, 90, 120 and 110; with four layers the inner values count too.
  EXPECT_EQ(s.MinTol, 90);
  EXPECT_EQ(s.HoleType, 3);
  // Gold on the bottom side alone is enough to set the flag.
  EXPECT_TRUE(s.Gold);
  EXPECT_TRUE(s.ViaFill);
  EXPECT_EQ(s.GetIconHint(160, QString()), "Product has via protection (Type 4)");
  EXPECT_EQ(s.GetIconHint(110, QString()), "Product has blind and buried vias");
  EXPECT_EQ(s.GetIconHint(225, QString()), "Product must conform with IPC class 3");
  // The smallest feature is the smaller of track and clearance, whichever that is.
  s.Load(QStringLiteral("ProductTypeID=1\r\nLayers=2\r\nTrackOuter=150\r\nClearOuter=100\r\n"));
  EXPECT_EQ(s.MinTol, 100);
  s.Load(QStringLiteral("ProductTypeID=1\r\nLayers=2\r\nTrackOuter=100\r\nClearOuter=150\r\n"));
  EXPECT_EQ(s.MinTol, 100);

  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetCmpSMT(10);
  assy.SetCmpSMB(2);
  assy.SetCmpPTH(3);
  assy.SetCmpVar(7);
  assy.SetEltest(true);
  TIconSpecs a;
  a.Load(assy);
  // On a board HoleType tells of blind and buried vias, but on an assembly it follows where the
  // components sit: SMT and SMB counts above zero give 3, read back below as both sides.
  EXPECT_EQ(a.HoleType, 3);
  // 10 + 2 + 3 components; the 7 comes from CmpVar.
  EXPECT_EQ(a.Text, "15 components of 7 MPNs");
  EXPECT_EQ(a.GetIconHint(5, QString()), "SMD components on both sides");
  EXPECT_EQ(a.GetIconHint(20, QString()), "Function test of all PCBAs required");

  // Fixtures and mechanical parts are summed up in a line of text.
  TtrnProduct jig;
  jig.SetProdTypeID(24);
  jig.SetJigActiveSizeX(200);
  jig.SetJigActiveSizeY(120.5f);
  jig.SetJigPins(48);
  TIconSpecs j;
  j.Load(jig);
  EXPECT_EQ(j.Text, "200.0 x 120.5; 48 pins");
  TtrnProduct mech;
  mech.SetProdTypeID(25);
  mech.SetWeight(70);
  mech.SetStyleName(QStringLiteral("Aluminium"));
  mech.SetMatlCmt(QStringLiteral("PEEK, black"));
  TIconSpecs m;
  m.Load(mech);
  EXPECT_EQ(m.Text, "70 g, Aluminium");
  // StyleName still holds "Aluminium" here, so the id decides which of the two texts is used.
  mech.SetStyleID(99);  // another material, named in the comment
  m.Load(mech);
  EXPECT_EQ(m.Text, "70 g, PEEK, black");
}

TEST(TIconSpecs, StripLayout) {
  const TIconSpecs s = only(true, true);
  EXPECT_EQ(s.CountIcons(), 4);
  // Two leading icons plus gold and kapton make four at 17 pixels. The canonical width is 202
  // however few icons there are, because kapton ends there.
  EXPECT_EQ(s.PixelsNeeded(true), 68);
  EXPECT_EQ(s.PixelsNeeded(false), 202);
  EXPECT_EQ(s.ConvertOffset(20), 20);
  EXPECT_EQ(s.ConvertOffset(40), 36);
  EXPECT_EQ(s.ConvertOffset(55), 189);
  // The end is two pixels short of the compact width: 68 - 2 = 66.
  EXPECT_EQ(s.ConvertOffset(90), 66);  // beyond the last icon: the strip's end
  // With true, offset 55 is first converted to 189, inside the kapton place; with false it is
  // taken as it is and falls in 51..66.
  EXPECT_EQ(SpecsHint(55, s, QString(), true), "Product has kapton tape");
  EXPECT_EQ(SpecsHint(55, s, QString(), false), "");  // a canonical offset: the empty peel-off slot

  TIconSpecs tol = only(false, false);
  // The count and the canonical width include this icon only below 125: two icons and 32 pixels at
  // 125, three and 219 at 124.
  tol.MinTol = 125;
  EXPECT_EQ(tol.CountIcons(), 2);
  EXPECT_EQ(tol.PixelsNeeded(false), 32);
  EXPECT_EQ(tol.ConvertOffset(40), 206);  // 125 still takes a compact slot
  tol.MinTol = 124;
  EXPECT_EQ(tol.CountIcons(), 3);
  EXPECT_EQ(tol.PixelsNeeded(false), 219);
}

TEST(TIconSpecs, HintsBySlot) {
  TIconSpecs s;
  s.Load(5, 2, 6, 4, 3, true, true, true, true);
  EXPECT_EQ(s.GetIconHint(8, QString()),
            "Notation top: White<br>Soldermask top: Green<br>Soldermask bottom: Blue<br>Notation "
            "bottom: None");
  // Pixel 16 is the gap between the two leading icons; the second one starts at 17.
  EXPECT_EQ(s.GetIconHint(16, QString()), "");
  EXPECT_EQ(s.GetIconHint(17, QString()), "Surface finish: ENIG gold (Ni/Au)");
  EXPECT_EQ(s.GetIconHint(40, QString()), "Product has hard gold");
  // The comment comes from the caller, and its line breaks become HTML breaks.
  EXPECT_EQ(s.GetIconHint(90, QStringLiteral("a\r\nb")), "a<br>b");
  // The minimum feature is named even at 500, a value that takes no icon in the strip.
  EXPECT_EQ(s.GetIconHint(210, QString()), "Product has minimum feature of 500");
  s.ProdType = 2;
  EXPECT_EQ(s.GetIconHint(8, QString()), "");
  s.ProdType = 101;
  EXPECT_EQ(s.GetIconHint(40, QString()), "Product has hard gold");
}

// Every board slot at its first and last pixel, for a board with the flags set from the bottom
// side only where a side matters; then the same slots of a board without them.
TEST(TIconSpecs, BoardHintsOfEverySlot) {
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLayers(4);
  p.SetPeelOffBot(true);
  p.SetScoring(true);
  p.SetDepthRoutB(true);
  p.SetBevel(true);
  p.SetCountersink(true);
  p.SetCarbon(true);
  p.SetKapton(true);
  p.SetImpCtl(true);
  p.SetGoldAreaBot(1);
  p.SetIPCClass(1);
  TIconSpecs s;
  s.Load(p);
  // The comment and depth routing share the place 85..100; with ShowCmt off it reads as depth
  // routing.
  s.ShowCmt = false;
  TtrnProduct plainBoard;
  plainBoard.SetProdTypeID(1);
  plainBoard.SetLayers(2);
  TIconSpecs plain;
  plain.Load(plainBoard);
  plain.ShowCmt = false;
  // Each icon covers 16 pixels after a gap of one. The hole, via protection and minimum feature
  // places (102..117, 153..168, 204..219) are not in this table; the tests above read them.
  const struct {
    int32_t first, last;
    const char* hint;
  } kSlots[] = {
      {34, 49, "Product has hard gold"},          {51, 66, "Product has peel-off"},
      {68, 83, "Product has scoring"},            {85, 100, "Product has depth routing"},
      {119, 134, "Product has beveled edge"},     {136, 151, "Product has countersink holes"},
      {170, 185, "Product has carbon print"},     {187, 202, "Product has kapton tape"},
      {221, 236, "Product must conform with IPC class 1"},
      {238, 253, "Product has impedance control"},
  };
  for (const auto& c : kSlots) {
    for (const int32_t offset : {c.first, c.last}) {
      EXPECT_EQ(s.GetIconHint(offset, QString()), c.hint) << offset;
      EXPECT_EQ(plain.GetIconHint(offset, QString()), "") << offset;
    }
  }
  EXPECT_EQ(s.GetIconHint(33, QString()), "");  // the gaps between icons
  EXPECT_EQ(s.GetIconHint(237, QString()), "");
  EXPECT_EQ(s.GetIconHint(254, QString()), "");
}

// An assembly uses the same offsets for other things: 34..49 is the coating and 51..66 the IPC
// class, where class 2 stays silent.
TEST(TIconSpecs, AssemblyHints) {
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetAssyCoating(QStringLiteral("Acrylic"));
  const struct {
    int32_t ipc;
    const char* hint;
  } classes[] = {
      {1, "To be manufactured in accordance with IPC-601x Class 1"},
      {3, "Must be manufactured in accordance with IPC-601x Class 3"},
      {4, "Must be manufactured in accordance with Performance Class 2+"},
      {2, ""},
  };
  for (const auto& c : classes) {
    assy.SetIPCClass(c.ipc);
    TIconSpecs a;
    a.Load(assy);
    EXPECT_EQ(a.GetIconHint(51, QString()), c.hint) << c.ipc;
    EXPECT_EQ(a.GetIconHint(66, QString()), c.hint) << c.ipc;
    EXPECT_EQ(a.GetIconHint(34, QString()), "Product has conformal coating");
    EXPECT_EQ(a.GetIconHint(49, QString()), "Product has conformal coating");
  }
  assy.SetAssyCoating(QString());
  TIconSpecs bare;
  bare.Load(assy);
  EXPECT_EQ(bare.GetIconHint(34, QString()), "");
}

TEST(ImageMaps, Countries) {
  EXPECT_EQ(ImageIndexFromCountry(QStringLiteral("47")), 1);
  EXPECT_EQ(ImageIndexFromCountry(QStringLiteral("no")), 1);
  EXPECT_EQ(ImageIndexFromCountry(QStringLiteral("SI")),
            28);  // Singapore, as stored orders have it
  EXPECT_EQ(ImageIndexFromBrvCountry(QStringLiteral("11")), 1);
  EXPECT_EQ(ImageIndexFromBrvCountry(QStringLiteral("15")), 29);
  EXPECT_EQ(TarnisCountryToCountryName(58), "Venezuela");
  // Code 254 has an image but no name, so an empty name does not mean that the code is unknown;
  // image 0 does.
  EXPECT_EQ(TarnisCountryToCountryName(254), "");
  EXPECT_EQ(TarnisCountryToImageIndex(254), 79);
  EXPECT_EQ(TarnisCountryToImageIndex(999), 0);
  EXPECT_EQ(ImageIndexToTarnisCountry(80), 1876);
  EXPECT_EQ(ImageIndexToTarnisCountry(77), 0);
  EXPECT_EQ(ImageIndexToTarnisCountry(78), 0);
  EXPECT_EQ(BrenvikCountryToTarnisCountry(7), 7);
  EXPECT_EQ(BrenvikCountryToCountryName(3), "Germany");
  EXPECT_EQ(BrenvikCountryNameShortToTarnisCountry(QStringLiteral("fin")), 358);
  EXPECT_EQ(BrenvikCountryNameShortToTarnisCountry(QStringLiteral("XX")), 0);
  // Every named country's flag leads back to it, except the two without a way back.
  for (int32_t code = 1; code < 2000; ++code) {
    const int32_t image = TarnisCountryToImageIndex(code);
    if (image == 0 || image == 77 || image == 78) continue;
    EXPECT_EQ(ImageIndexToTarnisCountry(image), code);
  }
}

TEST(ImageMaps, CompaniesAndPriceLists) {
  EXPECT_EQ(BrenvikCompanyToTarnisCompany(3112), 304);
  // The sign of a company id survives the mapping, while the image index below ignores it.
  EXPECT_EQ(BrenvikCompanyToTarnisCompany(-3112), -304);
  EXPECT_EQ(BrenvikCompanyToTarnisCompany(5), 0);
  EXPECT_EQ(TarnisCompanyToImageIndex(-304), 1);
  EXPECT_EQ(TarnisCompanyToImageIndex(8414), 113);
  EXPECT_EQ(BrenvikCompanyToImageIndex(11034), 113);
  EXPECT_EQ(ListNoToImageIndex(12345), 73);
  EXPECT_EQ(ListNoToImageIndex(1000), 49);
  EXPECT_EQ(ListNoToImageIndex(0), 0);
  EXPECT_EQ(ListNoToImageIndex(59), 74);
  EXPECT_EQ(ListNoToSiteID(29001), 3112);
  EXPECT_EQ(ListNoToSiteID(51), 9054);
  // List 1000 has an image of its own but belongs to no site, which reads as 0.
  EXPECT_EQ(ListNoToSiteID(1000), 0);
  EXPECT_EQ(ListIDToImageIndex(69), 40);
  EXPECT_EQ(ListIDToImageIndex(2), 49);
  EXPECT_EQ(OfficeHint(9), "unspecified");
}

}  // namespace
