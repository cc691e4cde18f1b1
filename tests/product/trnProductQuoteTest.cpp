/*
 * Checks two text forms of a TtrnProduct record in both directions: the comma-separated option
 * codes and the quote keys, which are CRLF-ended "KEY=value" lines. Most tests are tables in which
 * a row prepares a fresh record, runs the writer or the reader, and compares one getter or the
 * entire text, so key order and surplus keys count as well. The product kind is set before other
 * values because it decides which codes and keys apply. Reading is not the mirror of writing:
 * missing keys get fallbacks, some values are halved or merged, and lines the quote reader does
 * not know stay in fNVPs. The last test covers the name tables that turn colour and finish names
 * into ids.
 */
#include "product/trnProduct.h"
#include "product/trnQuoteKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The break also follows the last line, so lines({"A=1", "B=2"}) gives "A=1\r\nB=2\r\n". Tests
// rely on this when they append another "KEY=value\r\n" to the result or compare it with the end
// of a written text.
QString lines(std::initializer_list<const char*> l) {
  QString s;
  for (const char* line : l) s += QString::fromUtf8(line) + QStringLiteral("\r\n");
  return s;
}

// Gives a board with just enough set for a predictable quote text; what a test does not set
// afterwards keeps the constructor's value. The record is returned by pointer, so callers keep the
// owner in a local variable for as long as they use a reference to it.
std::unique_ptr<TtrnProduct> board(int32_t layers) {
  auto b = std::make_unique<TtrnProduct>();
  TtrnProduct& p = *b;
  p.SetProdTypeID(1);
  p.SetLayers(layers);
  // The thousands of the style id hold the layer count: board(4) gets 4001. The quote text carries
  // this id as "L=4001", and the reader gets the layers back from it, as "L=6012" giving 6 layers
  // shows.
  p.SetStyleID(layers * 1000 + 1);
  // These ids decide the names in the expected texts below: legend 5 is written as "White", solder
  // mask 6 as "Green" and finish 3 as "ENIG gold (Ni/Au)". Changing one here means changing the
  // expected SIT, SIB, SOT, SOB or SURFACE lines.
  p.SetLegendTopID(5);
  p.SetLegendBotID(5);
  p.SetSolderTopID(6);
  p.SetSolderBotID(6);
  p.SetFinishID(3);
  return b;
}

// --- option codes --------------------------------------------------------------------------

TEST(TtrnProductOptions, CodesInTableOrder) {
  struct Case {
    const char* name;
    // The same flag can mean different things by kind. An electrical test that is on writes
    // "FTEST" for kind 18 and nothing for kind 1; switched off, it writes "NOELT" for kind 1 and
    // nothing for kind 18. A package count is written for kind 1 but not for kind 30.
    int32_t kind;
    std::function<void(TtrnProduct&)> set;
    // The entire list in the writer's order, joined by commas without blanks. Class 4 is spelled
    // "IPC2P" and class 0 gives no code. When both shipping flags are set, "EXW" stands alone and
    // "DAP" is left out.
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"StandardBoard", 1, [](TtrnProduct&) {}, ""},
      {"Board", 1, [](TtrnProduct& p) { p.SetEltest(false); p.SetULCert(false); p.SetIPCClass(3); p.SetImpCtl(true); p.SetPkgQty(5); }, "NOELT,NOUL,IPC3,IMPCTL,PKG=5"},
      {"AssyTested", 18, [](TtrnProduct& p) { p.SetEltest(true); }, "FTEST"},
      {"AssyUntested", 18, [](TtrnProduct& p) { p.SetEltest(false); }, ""},
      {"ShipCostWinsOverCustoms", 1, [](TtrnProduct& p) { p.SetNoShipCost(true); p.SetNoCustoms(true); }, "EXW"},
      {"Customs", 1, [](TtrnProduct& p) { p.SetNoCustoms(true); }, "DAP"},
      {"Everything", 18, [](TtrnProduct& p) { p.SetIPCClass(4); p.SetNoXOut(true); p.SetMeasureHoleCu(true); p.SetMeasureSolder(true); p.SetPkg1601(true); p.SetNoMasks(true); p.SetProtectFrame(true); }, "FTEST,IPC2P,NOXO,VIACU,SMTHK,1601,NOMASKS,XPCB"},
      {"ClassOne", 2, [](TtrnProduct& p) { p.SetIPCClass(1); }, "IPC1"},
      {"ClassZero", 1, [](TtrnProduct& p) { p.SetIPCClass(0); }, ""},
      {"FrameOnlyForAssy", 1, [](TtrnProduct& p) { p.SetProtectFrame(true); }, ""},
      {"OtsHasNoPackages", 30, [](TtrnProduct& p) { p.SetPkgQty(5); }, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    // The kind comes before the row's own flags. The "Everything" row does not touch the
    // electrical test and still expects "FTEST": a new record has the test on, which is silent on
    // a board and a code on an assembly.
    p.SetProdTypeID(c.kind);
    c.set(p);
    EXPECT_EQ(p.OptionStr(), c.expected);
  }
}

// Each code on its own: the flag it stands for writes exactly that code, and reading the code (in
// each spelling a list may carry) sets that flag and no other, on a record that held none.
TEST(TtrnProductOptions, EveryCodeIsWrittenAndRead) {
  struct Case {
    const char* code;
    int32_t kind;
    // Spellings the reader must accept for the code. Case does not matter, and "NoXOut" is a
    // second word for "NOXO". Whatever the spelling, writing the record again must give the form
    // in the code field.
    std::vector<const char*> readAs;
    std::function<void(TtrnProduct&)> set;
    // Tells whether the flag is in the state the code stands for. For "NOELT" and "NOUL" that is
    // the flag being off, so these two rows negate the getter.
    std::function<bool(const TtrnProduct&)> holds;
  };
  // clang-format off
  const Case cases[] = {
      {"FTEST",   18, {"FTEST", "ftest"},        [](TtrnProduct& p) { p.SetEltest(true); },       [](const TtrnProduct& p) { return p.Eltest(); }},
      {"NOELT",   1,  {"NOELT"},                 [](TtrnProduct& p) { p.SetEltest(false); },      [](const TtrnProduct& p) { return !p.Eltest(); }},
      {"NOUL",    1,  {"NOUL", "noul"},          [](TtrnProduct& p) { p.SetULCert(false); },      [](const TtrnProduct& p) { return !p.ULCert(); }},
      {"IPC3",    1,  {"IPC3"},                  [](TtrnProduct& p) { p.SetIPCClass(3); },        [](const TtrnProduct& p) { return p.IPCClass() == 3; }},
      {"IPC2P",   1,  {"IPC2P", "ipc2p"},        [](TtrnProduct& p) { p.SetIPCClass(4); },        [](const TtrnProduct& p) { return p.IPCClass() == 4; }},
      {"IPC1",    1,  {"IPC1"},                  [](TtrnProduct& p) { p.SetIPCClass(1); },        [](const TtrnProduct& p) { return p.IPCClass() == 1; }},
      {"IMPCTL",  1,  {"IMPCTL", "ImpCtl"},      [](TtrnProduct& p) { p.SetImpCtl(true); },       [](const TtrnProduct& p) { return p.ImpCtl(); }},
      {"NOXO",    1,  {"NOXO", "NoXOut"},        [](TtrnProduct& p) { p.SetNoXOut(true); },       [](const TtrnProduct& p) { return p.NoXOut(); }},
      {"VIACU",   1,  {"VIACU"},                 [](TtrnProduct& p) { p.SetMeasureHoleCu(true); }, [](const TtrnProduct& p) { return p.MeasureHoleCu(); }},
      {"SMTHK",   1,  {"SMTHK"},                 [](TtrnProduct& p) { p.SetMeasureSolder(true); }, [](const TtrnProduct& p) { return p.MeasureSolder(); }},
      {"1601",    1,  {"1601"},                  [](TtrnProduct& p) { p.SetPkg1601(true); },      [](const TtrnProduct& p) { return p.Pkg1601(); }},
      {"PKG=5",   29, {"PKG=5", "pkg=5"},        [](TtrnProduct& p) { p.SetPkgQty(5); },          [](const TtrnProduct& p) { return p.PkgQty() == 5; }},
      {"EXW",     1,  {"EXW"},                   [](TtrnProduct& p) { p.SetNoShipCost(true); },   [](const TtrnProduct& p) { return p.NoShipCost(); }},
      {"DAP",     1,  {"DAP"},                   [](TtrnProduct& p) { p.SetNoCustoms(true); },    [](const TtrnProduct& p) { return p.NoCustoms(); }},
      {"NOMASKS", 1,  {"NOMASKS", "NoMasks"},    [](TtrnProduct& p) { p.SetNoMasks(true); },      [](const TtrnProduct& p) { return p.NoMasks(); }},
      {"XPCB",    18, {"XPCB"},                  [](TtrnProduct& p) { p.SetProtectFrame(true); }, [](const TtrnProduct& p) { return p.ProtectFrame(); }},
  };
  // clang-format on
  // A record of the kind that carries no code: an assembly's test is a code, a board's is not.
  const auto blank = [](int32_t kind) {
    auto p = std::make_unique<TtrnProduct>();
    p->SetProdTypeID(kind);
    if (kind == 18) p->SetEltest(false);
    return p;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto owned = blank(c.kind);
    TtrnProduct& written = *owned;
    // An assertion, not an expectation: if the blank record already wrote a code, the comparisons
    // below would prove nothing. A failure here ends the test, including the rows still to come.
    ASSERT_EQ(written.OptionStr().toStdString(), "");
    c.set(written);
    EXPECT_EQ(written.OptionStr().toStdString(), c.code);
    for (const char* text : c.readAs) {
      SCOPED_TRACE(text);
      // A new blank record for each spelling. With a shared one, the second spelling would pass on
      // the flag that the first had set.
      const auto readOwned = blank(c.kind);
      TtrnProduct& read = *readOwned;
      // Without this check a row could pass although the reader ignored the code, because the flag
      // might have been in the wanted state from the start.
      ASSERT_FALSE(c.holds(read));
      read.SetOptionStr(QString::fromLatin1(text));
      EXPECT_TRUE(c.holds(read));
      EXPECT_EQ(read.OptionStr().toStdString(), c.code);  // and nothing else was set
    }
  }
}

// One record goes through a chain of SetOptionStr calls here, and flags from earlier calls remain.
// The order of the blocks therefore matters: moving or removing a call changes what the later
// expectations start from.
TEST(TtrnProductOptions, SettingMergesCodesIntoTheFlags) {
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetOptionStr(QStringLiteral("ipc1, noelt"));
  EXPECT_EQ(p.IPCClass(), 1);
  EXPECT_FALSE(p.Eltest());

  p.SetOptionStr(QStringLiteral("IPC3 IPC1"));  // blanks separate too; "IPC3" is tested first
  EXPECT_EQ(p.IPCClass(), 3);
  // Then "IPC2P" (class 4) before "IPC1", wherever they stand in the text.
  p.SetOptionStr(QStringLiteral("IPC2P,IPC3"));
  EXPECT_EQ(p.IPCClass(), 3);
  p.SetOptionStr(QStringLiteral("IPC1,IPC2P"));
  EXPECT_EQ(p.IPCClass(), 4);
  // Brings the class from 4 back to 3, a value that is not the usual class 2. The empty list below
  // then has something to lose, should it reset the record instead of leaving it alone.
  p.SetOptionStr(QStringLiteral("IPC3 IPC1"));

  p.SetOptionStr(QStringLiteral("NOXO"));
  p.SetOptionStr(QString());  // sets nothing and clears nothing
  EXPECT_TRUE(p.NoXOut());
  EXPECT_EQ(p.IPCClass(), 3);

  // Quotation marks around an entry and mixed case are accepted. "exw" and "DAP" both set their
  // flags when read, although the writer would give just "EXW" for such a record.
  p.SetOptionStr(QStringLiteral("\"PKG=12\",NoMasks,exw,DAP,VIACU,SMTHK,1601,ULCert,XPCB,FTEST"));
  EXPECT_EQ(p.PkgQty(), 12);
  EXPECT_TRUE(p.NoMasks());
  EXPECT_TRUE(p.NoShipCost());
  EXPECT_TRUE(p.NoCustoms());
  EXPECT_TRUE(p.MeasureHoleCu() && p.MeasureSolder() && p.Pkg1601());
  EXPECT_FALSE(p.ProtectFrame());  // assemblies only
  // The test has been off since "noelt" at the top, so a reader that obeyed "FTEST" on a board
  // would show up here.
  EXPECT_FALSE(p.Eltest());        // "FTEST" is an assembly's code
  EXPECT_TRUE(p.ULCert());
  // A count that is no number is stored as 0; it does not leave the 12 from the list before.
  p.SetOptionStr(QStringLiteral("PKG=x"));
  EXPECT_EQ(p.PkgQty(), 0);

  TtrnProduct assy;
  assy.SetProdTypeID(18);
  assy.SetEltest(false);
  // "NOELT" stands last and still does not switch the test off on an assembly. "XPCB", which the
  // board above ignored, takes effect for this kind.
  assy.SetOptionStr(QStringLiteral("FTEST,XPCB,NOELT"));
  EXPECT_TRUE(assy.Eltest());
  EXPECT_TRUE(assy.ProtectFrame());

  // A list without NOUL / NOELT switches neither on: only an unset flag stays unset.
  for (const bool before : {false, true}) {
    // Both starting values are needed. Starting from true would hide a reader that switches the
    // flags on when NOUL and NOELT are missing; starting from false would hide one that switches
    // them off.
    TtrnProduct b;
    b.SetProdTypeID(1);
    b.SetULCert(before);
    b.SetEltest(before);
    b.SetOptionStr(QStringLiteral("IPC3"));
    EXPECT_EQ(b.ULCert(), before);
    EXPECT_EQ(b.Eltest(), before);
  }

  TtrnProduct ots;
  ots.SetProdTypeID(30);
  // The reading side of the "OtsHasNoPackages" row above: kind 30 neither writes a package count
  // nor takes one from a list.
  ots.SetOptionStr(QStringLiteral("PKG=7"));
  EXPECT_EQ(ots.PkgQty(), 0);
}

// --- quote keys ----------------------------------------------------------------------------

TEST(TtrnProductQuote, WritesTheBoardGroupInTheServersOrder) {
  const auto owned = board(2);
  TtrnProduct& p = *owned;
  // With an id set, the text has "PID=77" and also "PNR=", which stays empty because no product
  // number is given. The next test leaves the id out, and then neither line appears.
  p.SetProdID(77);
  // The name is cut to 30 characters in the quote text, here in the middle of a word: "A name that
  // is longer than thi".
  p.SetName(QStringLiteral("A name that is longer than thirty characters"));
  p.SetSizeX(100);
  p.SetSizeY(80.25f);
  p.SetHolesPT(300);
  p.SetToolsPT(9);
  p.SetTrackO(150);
  p.SetClearO(150);
  p.SetRingO(250);
  p.SetMinThru(300);
  // Lengths of routing are rounded to three decimals, so 0.4567 becomes "0.457". Sizes keep at
  // least one decimal: 100 is written as "100.0" and 80.25 as "80.25".
  p.SetRoutLength(0.4567f);
  // The two gold areas share one key holding their sum: 1.5 + 1 gives "HARDGOLD=2.5". The split
  // between the sides is lost in the text.
  p.SetGoldAreaTop(1.5f);
  p.SetGoldAreaBot(1);
  // DROUT and BLUE count sides and do not say which. Depth routing on the bottom alone gives
  // "DROUT=1", while peel-off on both sides gives "BLUE=2".
  p.SetDepthRoutB(true);
  p.SetPeelOffTop(true);
  p.SetPeelOffBot(true);
  p.SetPanelState(1);
  // Compares the complete text, so a moved, missing or additional line fails. Plated and unplated
  // counts and the inner rules appear even at 0, whereas blind holes, weight and the other unset
  // values leave no line.
  EXPECT_EQ(p.QuoteNVPs().toStdString(),
            lines({"PID=77",     "PNR=",         "PNAME=A name that is longer than thi",
                   "X=100.0",    "Y=80.25",      "L=2001",
                   "PRODTYPE=1", "P=300",        "NP=0",
                   "PT=9",       "NPT=0",        "TTO=150",
                   "TCO=150",    "TAO=250",      "TTI=0",
                   "TCI=0",      "TAI=0",        "MHO=300",
                   "LRO=0.457",  "HARDGOLD=2.5", "SURFACE=ENIG gold (Ni/Au)",
                   "SIT=White",  "SIB=White",    "SOT=Green",
                   "SOB=Green",  "DROUT=1",      "EL=1",
                   "BLUE=2",     "PANELBUILD=N"})
                .toStdString());
  // A single-layer board writes no inner rules; a multilayer writes them even when 0.
  EXPECT_FALSE(board(1)->QuoteNVPs().contains(u"TTI="));
  EXPECT_TRUE(board(4)->QuoteNVPs().contains(u"TTI=0\r\nTCI=0\r\nTAI=0\r\n"));
  // Panel state 1 gave "PANELBUILD=N" above; state 2 must give "Y", and the key must remain the
  // last line of the text.
  const auto built = board(2);
  built->SetPanelState(2);
  EXPECT_TRUE(built->QuoteNVPs().endsWith(u"PANELBUILD=Y\r\n"));
}

// Every key a board can have, each set, in the order the price server reads them.
TEST(TtrnProductQuote, WritesEveryBoardKeyInOrder) {
  const auto owned = board(4);
  TtrnProduct& p = *owned;
  p.SetProdNr(QStringLiteral("B1"));  // no ID: neither "PID" nor "PNR"
  p.SetStyleName(QStringLiteral("4001: Standard"));
  p.SetProhibitPrice(true);
  p.SetImportSrc(QStringLiteral("gerber"));
  p.SetSizeX(50);
  p.SetSizeY(40);
  // Within a group the values differ from one another, for example 10, 2, 3 and 4 for the hole
  // counts. Two keys that were swapped would therefore change the text. Keep this property when
  // adding a value.
  p.SetHolesPT(10);
  p.SetHolesNP(2);
  p.SetHolesBT(3);
  p.SetHolesBB(4);
  p.SetToolsPT(5);
  p.SetToolsNP(1);
  p.SetToolsBT(2);
  p.SetToolsBB(6);
  p.SetTrackO(100);
  p.SetClearO(110);
  p.SetRingO(120);
  p.SetTrackI(90);
  p.SetClearI(95);
  p.SetRingI(130);
  p.SetMinThru(200);
  p.SetMinBlind(100);
  p.SetMinBuried(150);
  p.SetMinHoleClear(210);
  p.SetHolePlating(25);
  p.SetMinRout(800);
  p.SetWeight(33);
  p.SetRoutQty(2);
  p.SetRoutLength(1.25f);
  // These two are easy to confuse: the boards on the panel go out as "PNLQTY=6" and the number of
  // designs as "BRDQTY=2".
  p.SetBrdsOnPanel(6);
  p.SetProdsOnPanel(2);
  p.SetScoring(true);
  p.SetBuriedDepths(1);
  p.SetIPCClass(3);
  p.SetViaFilling(5);
  // The braces deduce one common type for the member pointers, so every setter listed must have
  // the same signature. A setter that takes something other than the others do belongs on a line
  // of its own.
  for (auto set : {&TtrnProduct::SetMicrovias, &TtrnProduct::SetPlatedSlots,
                   &TtrnProduct::SetCarbon, &TtrnProduct::SetPressFit, &TtrnProduct::SetKapton,
                   &TtrnProduct::SetEdgeConn, &TtrnProduct::SetBevel, &TtrnProduct::SetCountersink,
                   &TtrnProduct::SetHalfMoon, &TtrnProduct::SetDepthRoutT, &TtrnProduct::SetImpCtl,
                   &TtrnProduct::SetNoShipCost, &TtrnProduct::SetPeelOffBot})
    (p.*set)(true);
  // Together with the top side set in the loop this makes two sides, hence "DROUT=2". Peel-off was
  // set for the bottom alone, so that key reads "BLUE=1".
  p.SetDepthRoutB(true);
  p.SetPanelState(2);
  // Two designs on the panel make it a multi-design panel (type 4).
  // clang-format off
  EXPECT_EQ(p.QuoteNVPs().toStdString(),
            lines({"X=50.0",    "Y=40.0",    "L=4001",    "PRODTYPE=4", "STACKNAM=4001: Standard",
                   "NOPRICE=Y", "IMPORTSRC=gerber",
                   "P=10",      "NP=2",      "BT=3",      "BB=4",
                   "PT=5",      "NPT=1",     "BTT=2",     "BBT=6",
                   "TTO=100",   "TCO=110",   "TAO=120",   "TTI=90",     "TCI=95",    "TAI=130",
                   "MHO=200",   "MBL=100",   "MBU=150",   "MHCU=210",   "PLAT=25",
                   "MRO=800",   "WT=33",     "QRO=2",     "LRO=1.25",
                   "SURFACE=ENIG gold (Ni/Au)",
                   "SIT=White", "SIB=White", "SOT=Green", "SOB=Green",
                   "PNLQTY=6",  "BRDQTY=2",  "VCUT=1",    "BURIED=1",   "IPC=3",     "VIA=5",
                   "UVIA=1",    "PSLOT=1",   "CARBON=1",  "PFIT=1",     "KAPTON=1",  "EDGE=1",
                   "BEVEL=1",   "SINK=1",    "HALF=1",    "DROUT=2",
                   "EL=1",      "IMP=1",     "NOSHIP=1",  "BLUE=1",     "PANELBUILD=Y"})
                .toStdString());
  // clang-format on
}

TEST(TtrnProductQuote, WritesStencilAndFixtureGroups) {
  TtrnProduct stencil;
  stencil.SetProdTypeID(2);
  // For a stencil this count is written as "QHOL", not under the board's "P". Size, style and side
  // were not set, yet the text still has "X=0.0", "Y=0.0", "L=0" and "LAY=Top".
  stencil.SetHoles(120);
  stencil.SetCoated(true);
  stencil.SetProhibitPrice(true);
  EXPECT_EQ(stencil.QuoteNVPs(), lines({"X=0.0", "Y=0.0", "L=0", "PRODTYPE=2", "NOPRICE=Y",
                                        "LAY=Top", "QHOL=120", "COATED=Y"}));
  // The keyword fills in a default fixture, and the active area, hole size and thickness expected
  // below come from it. Only the side and the connector are set here. The general keys in front
  // are not part of this check, so it looks at the end of the text.
  TtrnProduct fixture(QStringLiteral("DEFAULTTESTJIG"));
  fixture.SetJigTopSide(true);
  fixture.SetJigConn(QStringLiteral("J1"));
  EXPECT_TRUE(
      fixture.QuoteNVPs().endsWith(lines({"ACTX=200.0", "ACTY=120.0", "HDIA=4500", "HOLEX=220.0",
                                          "HOLEY=120.0", "THK=8000", "TOP=Y", "CONN=J1"})))
      << qPrintable(fixture.QuoteNVPs());
}

TEST(TtrnProductQuote, ReaderRows) {
  struct Case {
    const char* name;
    QString text;
    std::function<QString(const TtrnProduct&)> get;
    // Results are compared as text. Outer and inner rings are halved as integers: "TAO=251" gives
    // 125. A missing legend, mask or finish gives ids 5, 6 and 6, the same as "Standard" for
    // legend and mask. "OPTIONS=ULCert,IPC3" still ends in class 2, because the missing IPC key is
    // applied over the option.
    const char* expected;
  };
  // Turns a getter into a function that returns its value as text. Flags come out as "1" or "0"
  // and decimals as in "0.5", so getters of different types fit in one table.
  const auto num = [](auto member) {
    return [member](const TtrnProduct& p) { return QString::number((p.*member)()); };
  };
  // The smallest board text; rows append the one line they are about. Rows for other kinds build
  // their own text, since a second PRODTYPE line would clash with this one.
  const QString base = lines({"PRODTYPE=1", "L=2001"});
  // clang-format off
  const Case cases[] = {
      {"RingHalved", base + "TAO=251\r\n", num(&TtrnProduct::RingO), "125"},
      {"InnerRingHalved", base + "TAI=300\r\n", num(&TtrnProduct::RingI), "150"},
      {"HiResLegend", base + "SIT=White (Hi-res)\r\n", num(&TtrnProduct::LegendTopID), "15"},
      {"StandardMask", base + "SOT=Standard\r\n", num(&TtrnProduct::SolderTopID), "6"},
      {"StandardLegend", base + "SIT=Standard\r\n", num(&TtrnProduct::LegendTopID), "5"},
      {"BrownUnknown", base + "SIB=Brown\r\n", num(&TtrnProduct::LegendBotID), "10"},
      {"MissingLegend", base, num(&TtrnProduct::LegendBotID), "5"},
      {"MissingLegendTop", base, num(&TtrnProduct::LegendTopID), "5"},
      {"MissingLegendTopName", base, [](const TtrnProduct& p) { return p.LegendTopName(); }, "White"},
      {"MissingLegendBotName", base, [](const TtrnProduct& p) { return p.LegendBotName(); }, "White"},
      {"MissingMaskTop", base, num(&TtrnProduct::SolderTopID), "6"},
      {"MissingMaskBot", base, num(&TtrnProduct::SolderBotID), "6"},
      {"MissingMaskTopName", base, [](const TtrnProduct& p) { return p.SolderTopName(); }, "Green"},
      {"MissingMaskBotName", base, [](const TtrnProduct& p) { return p.SolderBotName(); }, "Green"},
      {"MissingFinishName", base, [](const TtrnProduct& p) { return p.FinishName(); }, "Lead-free HASL [2-40um]"},
      {"NonRoHS", base + "SURFACE=HASL (non-RoHS)\r\n", num(&TtrnProduct::FinishID), "10"},
      {"Tin", base + "SURFACE=Immersion tin\r\n", num(&TtrnProduct::FinishID), "5"},
      {"MissingFinish", base, num(&TtrnProduct::FinishID), "6"},
      {"NoOptionsNoUL", base, num(&TtrnProduct::ULCert), "0"},
      {"ULCertKept", base + "OPTIONS=ULCert,IPC3\r\n", num(&TtrnProduct::ULCert), "1"},
      {"IpcKeyDecides", base + "OPTIONS=ULCert,IPC3\r\n", num(&TtrnProduct::IPCClass), "2"},
      {"EltestMissing", base, num(&TtrnProduct::Eltest), "1"},
      {"EltestOther", base + "EL=Y\r\n", num(&TtrnProduct::Eltest), "0"},
      {"LayersFromStyle", lines({"PRODTYPE=1", "L=6012"}), num(&TtrnProduct::Layers), "6"},
      {"TypeMissing", lines({"L=2001"}), num(&TtrnProduct::ProdTypeID), "1"},
      {"PlatingMissing", base, num(&TtrnProduct::HolePlating), "20"},
      {"PanelBuild", base + "PANELBUILD=Y\r\n", num(&TtrnProduct::PanelState), "2"},
      {"PanelBuildOther", base + "PANELBUILD=y\r\n", num(&TtrnProduct::PanelState), "0"},
      {"StencilLayer", lines({"PRODTYPE=2", "QHOL=5"}), [](const TtrnProduct& p) { return p.Layer(); }, "Top"},
      {"FrameUndone", lines({"PRODTYPE=18", "OPTIONS=XPCB"}), num(&TtrnProduct::ProtectFrame), "0"},
      {"FixtureActiveY", lines({"PRODTYPE=24", "HARDGOLD=3", "ACTY=120"}), num(&TtrnProduct::JigActiveSizeY), "120"},
      {"BoardGoldKept", base + "HARDGOLD=3\r\nACTY=120\r\n", num(&TtrnProduct::GoldAreaTop), "3"},
      {"BoardRoutKept", base + "LRO=0.5\r\nHOLEY=7\r\n", num(&TtrnProduct::RoutLength), "0.5"},
      {"BoardEdgeKept", base + "EDGE=1\r\n", num(&TtrnProduct::EdgeConn), "1"},
      {"StencilCoatedKept", lines({"PRODTYPE=2", "COATED=Y"}), num(&TtrnProduct::Coated), "1"},
      {"DesignsOnPanel", base + "PNLQTY=6\r\nBRDQTY=2\r\n", num(&TtrnProduct::ProdsOnPanel), "2"},
      {"MultiProductPanel", base + "PNLQTY=6\r\nBRDQTY=2\r\n", num(&TtrnProduct::ProdTypeID), "4"},
      {"SingleDesignPanel", base + "PNLQTY=6\r\n", num(&TtrnProduct::ProdTypeID), "3"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    // Calls the quote reader itself. The constructor would first have to recognise the text as
    // quote keys, which is tested separately with the specification texts.
    p.SetQuoteNVPs(c.text);
    EXPECT_EQ(c.get(p), c.expected);
  }
}

// A quote text does not carry the marking ban or the fiducials: what the record had is dropped.
TEST(TtrnProductQuote, ReadingDropsMarkingBanAndFiducials) {
  // A board and a stencil take different groups of keys, so the reset is checked for both kinds.
  for (const char* type : {"PRODTYPE=1", "PRODTYPE=2"}) {
    SCOPED_TRACE(type);
    TtrnProduct p;
    p.SetProhibitMark(true);
    p.SetFiducials(QStringLiteral("3"));
    p.SetFidSide(true);
    p.SetQuoteNVPs(lines({type, "L=2001"}));
    EXPECT_FALSE(p.ProhibitMark());
    EXPECT_EQ(p.Fiducials(), "");
    EXPECT_FALSE(p.FidSide());
  }
}

// A fixture's counts: read when their keys are there. Without them the general keys that share
// their fields have already reset guides, thickness, connectors and hole diameter; the pins,
// kept in the openings' count, stay.
TEST(TtrnProductQuote, FixtureCountsAreReadWhenPresent) {
  // All five counts start above 0, so a value that was kept can be told from one that was reset.
  const auto fixture = [] {
    auto p = std::make_unique<TtrnProduct>();
    p->SetProdTypeID(24);
    p->SetJigPins(48);
    p->SetJigGuides(4);
    p->SetJigThickness(8000);
    p->SetJigConnCnt(2);
    p->SetJigHoleDia(4500);
    return p;
  };
  // The new numbers differ from the prepared ones, for example 12 pins against 48, so keeping an
  // old value cannot pass for reading the new one.
  auto given = fixture();
  given->SetQuoteNVPs(
      lines({"PRODTYPE=24", "GUIDES=6", "PINS=12", "CONNCNT=3", "THK=9000", "HDIA=3000"}));
  EXPECT_EQ(given->JigGuides(), 6);
  EXPECT_EQ(given->JigPins(), 12);
  EXPECT_EQ(given->JigConnCnt(), 3);
  EXPECT_EQ(given->JigThickness(), 9000);
  EXPECT_EQ(given->JigHoleDia(), 3000);
  // Lines the reader does not take end up in fNVPs. An empty string shows that all five count keys
  // were recognised.
  EXPECT_EQ(given->fNVPs, "");
  auto missing = fixture();
  missing->SetQuoteNVPs(lines({"PRODTYPE=24", "ACTX=10"}));
  EXPECT_EQ(missing->JigPins(), 48);
  EXPECT_EQ(missing->JigGuides(), 0);
  EXPECT_EQ(missing->JigThickness(), 0);
  EXPECT_EQ(missing->JigConnCnt(), 0);
  EXPECT_EQ(missing->JigHoleDia(), 0);
}

TEST(TtrnProductQuote, PeelOffAndDepthRoutingCodes) {
  struct Case {
    // A null pointer means that the key is left out of the text altogether, which is not the same
    // as a key with an empty value.
    const char* value;
    // Needed because "1" says nothing about the bottom: it switches the top on and leaves the
    // bottom as it was, true or false. "2" switches both on, while "3" and a missing key clear the
    // bottom.
    bool startBottom;
    bool top, bottom;
  };
  const Case cases[] = {
      {"2", false, true, true},  {"1", true, true, true},       {"1", false, true, false},
      {"3", true, false, false}, {nullptr, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "missing");
    // Both keys follow the same code, so each row runs once for either. The bottom flags of both
    // features are prepared, and the getters are then chosen to match the key.
    for (const char* key : {"BLUE", "DROUT"}) {
      TtrnProduct p;
      p.SetPeelOffBot(c.startBottom);
      p.SetDepthRoutB(c.startBottom);
      QString text = lines({"PRODTYPE=1", "L=2001"});
      if (c.value)
        text += QStringLiteral("%1=%2\r\n").arg(QLatin1String(key), QLatin1String(c.value));
      p.SetQuoteNVPs(text);
      const bool blue = QLatin1String(key) == QLatin1String("BLUE");
      EXPECT_EQ(blue ? p.PeelOffTop() : p.DepthRoutT(), c.top) << key;
      EXPECT_EQ(blue ? p.PeelOffBot() : p.DepthRoutB(), c.bottom) << key;
    }
  }
}

// Writes a record as quote keys and reads it into a new one, recording what does not survive.
// These are agreed results of the format, so a change in the writer or the reader that alters one
// has to be made knowingly.
TEST(TtrnProductQuote, WhatReadsBackDifferently) {
  const auto owned = board(4);
  TtrnProduct& p = *owned;
  p.SetName(QStringLiteral("0123456789012345678901234567890123"));
  p.SetArticle(QStringLiteral("art"));
  // Written as "TAO=250" and halved on reading, so 125 comes back. Repeating the round trip would
  // halve it again.
  p.SetRingO(250);
  // Only the sum of the gold areas is in the text, and the reader books it on the top side. Depth
  // routing set below for the bottom alone moves to the top in the same manner.
  p.SetGoldAreaBot(2);
  p.SetDepthRoutB(true);
  p.SetEltest(false);
  p.SetNoXOut(true);
  p.SetPanelState(3);
  // 15 comes back as 20, the value the reader uses when the text has no plating key.
  p.SetHolePlating(15);
  p.SetLegendTopID(9);  // brown: a name the table does not know
  p.SetFinishID(4);
  p.SetImportSrc(QStringLiteral("cam"));
  // Disagrees with the style id 4001 from board(4). The quote text carries the style and no
  // separate layer count, so the 3 is lost and 4 is read.
  p.SetLayers(3);
  const QString text = p.QuoteNVPs();
  TtrnProduct back;
  back.SetQuoteNVPs(text);
  EXPECT_EQ(back.Name(), "012345678901234567890123456789");
  EXPECT_EQ(back.Article(), "");
  EXPECT_EQ(back.RingO(), 125);
  EXPECT_FLOAT_EQ(back.GoldAreaTop(), 2);
  EXPECT_FLOAT_EQ(back.GoldAreaBot(), 0);
  EXPECT_TRUE(back.DepthRoutT());
  EXPECT_FALSE(back.DepthRoutB());
  EXPECT_TRUE(back.Eltest());
  // The source record still had this flag on. A quote text whose options do not name "ULCert"
  // reads as having none.
  EXPECT_FALSE(back.ULCert());
  EXPECT_FALSE(back.NoXOut());
  EXPECT_EQ(back.PanelState(), 0);
  EXPECT_EQ(back.HolePlating(), 20);
  EXPECT_EQ(back.LegendTopID(), 10);
  EXPECT_EQ(back.FinishID(), 4);
  EXPECT_EQ(back.Layers(), 4);  // from the style id
  EXPECT_EQ(back.ImportSrc(), "");
  EXPECT_EQ(back.fNVPs, "IMPORTSRC=cam\r\n");  // not read: carried
}

TEST(TtrnProductQuote, NameTables) {
  struct ColorCase {
    const char* name;
    // Chooses between legend and solder mask, which matters for "Standard": 5 for a legend, 6 for
    // a mask.
    bool legend;
    // Unknown names give 10, with or without a hi-res suffix, and so does an empty name. Known
    // colours have a separate id for hi-res: green is 6 and "Green (Hi-res)" 16. The suffix is
    // recognised without brackets and in capitals too.
    int32_t id;
  };
  const ColorCase colors[] = {
      {"Standard", true, 5},         {"standard", false, 6},        {"None", true, 2},
      {"Black", false, 3},           {"matte blue", true, 4},       {"White", false, 5},
      {"Green (Hi-res)", false, 16}, {"Yellow", true, 7},           {"Red HI-RES", true, 18},
      {"Purple", true, 10},          {"Purple (Hi-res)", true, 10}, {"", false, 10},
  };
  for (const ColorCase& c : colors) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorNameToID(QString::fromLatin1(c.name), c.legend), c.id);
  }
  struct FinishCase {
    const char* name;
    // The ids do not follow the order of the names, and "Standard" shares 6 with lead-free HASL.
    // An id therefore cannot be derived from a row's position.
    int32_t id;
  };
  const FinishCase finishes[] = {
      {"None", 2},
      {"ENIG gold (Ni/Au)", 3},
      {"Immersion silver", 4},
      {"Immersion tin", 5},
      {"Lead-free HASL [2-40um]", 6},
      {"Standard", 6},
      {"Soft gold (wire bondable)", 7},
      {"OSP", 8},
      {"Plated gold (electrolytic)", 9},
      {"HASL (non-RoHS)", 10},
      {"ENEPIG gold (Ni/Pd/Au)", 12},
      {"Other (see specification)", 11},
  };
  for (const FinishCase& f : finishes) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(FinishNameToID(QString::fromLatin1(f.name)), f.id);
  }
}

}  // namespace
