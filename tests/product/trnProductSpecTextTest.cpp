/*
 * Checks the specification text of a product, CRLF-ended "Name=value" lines that TtrnProduct reads
 * through its constructor or SetNVPs and writes with NVPs. Sample files for the product kinds must
 * survive reading and writing unchanged, and tables cover flags, older key names, fallbacks,
 * scaling and rounding. Lines the reader does not take are kept in fNVPs and written after the
 * known keys, so many tests look at fNVPs to tell a key that was understood from one that was just
 * passed along. The reader also accepts default keywords, the older ordering system's keys and
 * quote keys, and the text itself decides which applies. A last group lists values that come back
 * changed after a round trip.
 */
#include "TestPaths.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <functional>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Every line gets a break, the last one included, so table rows can append "Key=value\r\n" to a
// text built here without joining two lines.
QString lines(std::initializer_list<const char*> l) {
  QString s;
  for (const char* line : l) s += QString::fromUtf8(line) + kCRLF;
  return s;
}

QString readFixture(const QString& name) {
  QFile f(testDataDir() + QStringLiteral("/products/") + name);
  // Opened without the text flag, so Qt does not translate line ends and the CRLFs reach the
  // comparison as they are in the file. A file that cannot be opened gives an empty string, which
  // the caller has to notice.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// --- the fixture set: one text per product kind --------------------------------------------

struct FixtureCase {
  // Besides naming the file, this supplies the name of the generated test.
  const char* file;
  int32_t kind;         // effective type id the text reads as
  const char* carried;  // the lines the reader does not take
};

// Holds no state of its own; it ties the rows listed below to the test body, so that each file
// runs and fails as a separate test.
class ProductSpecFiles : public testing::TestWithParam<FixtureCase> {};

TEST_P(ProductSpecFiles, WriteReadWriteIsIdentical) {
  const FixtureCase& c = GetParam();
  const QString text = readFixture(QString::fromLatin1(c.file));
  // Stops here when the file was not found. An empty text would otherwise be read as an empty
  // product and lead to misleading differences further down.
  ASSERT_FALSE(text.isEmpty()) << c.file;
  TtrnProduct p(text);
  EXPECT_EQ(p.ProdTypeID(), c.kind);
  // Every key the text holds is one the reader takes; only the named lines are carried. (A
  // reader that carried everything would write the text back unchanged as well.)
  EXPECT_EQ(p.fNVPs, QString::fromUtf8(c.carried));
  const QString written = p.NVPs();
  // An exact comparison, so a sample file must have its keys in the writer's order, its numbers in
  // the writer's format and carried lines at the end. A new sample is best checked against the
  // output of NVPs.
  EXPECT_EQ(written, text);
  // Reads the program's own output once more: writing must have settled after one pass. It is
  // worth having even when the comparison above fails, since that one does not end the test.
  EXPECT_EQ(TtrnProduct(written).NVPs(), written);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(, ProductSpecFiles, testing::Values(
    FixtureCase{"board-2layer.txt", 1, "OPTIONS=NOELT,IPC3\r\nCamNote=checked twice\r\n"},
    FixtureCase{"board-4layer-panel.txt", 3, ""},
    FixtureCase{"board-multipanel.txt", 4, ""},
    FixtureCase{"rigidflex.txt", 9, ""},
    FixtureCase{"flex.txt", 5, ""},
    FixtureCase{"mbb.txt", 13, ""},
    FixtureCase{"stencil.txt", 2, ""},
    FixtureCase{"fixture.txt", 24, ""},
    FixtureCase{"mechpart.txt", 25, ""},
    FixtureCase{"depanel.txt", 26, ""},
    FixtureCase{"pallet.txt", 23, ""},
    FixtureCase{"ots.txt", 30, ""},
    FixtureCase{"connector.txt", 35, ""},
    FixtureCase{"assembly.txt", 18, "OPTIONS=FTEST,XPCB\r\n"}),
    [](const auto& info) {
      // Test names may not contain dots or hyphens, so "board-2layer.txt" becomes "board_2layer".
      // Names must also be unique: two files that differ only in extension, or in a hyphen against
      // an underscore, would clash.
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });
// clang-format on

TEST(TtrnProductSpecText, ReadsTheFixtureValues) {
  // The round trip above would also pass if two keys were swapped consistently in the reader and
  // the writer. Checking some values against the files by hand rules that out for these fields.
  TtrnProduct board(readFixture(QStringLiteral("board-2layer.txt")));
  EXPECT_EQ(board.HolesPT(), 512);
  EXPECT_EQ(board.SolderTopName(), "Blue");
  EXPECT_FLOAT_EQ(board.SizeTolP(), 0.2f);
  EXPECT_EQ(board.ProdPrice(), "100 pcs 12.50\r\n500 pcs 9.80");
  EXPECT_FALSE(board.Eltest());
  EXPECT_EQ(board.IPCClass(), 3);

  TtrnProduct pallet(readFixture(QStringLiteral("pallet.txt")));
  EXPECT_EQ(pallet.DepthUm(0), 3500);
  // The middle depth is absent while the third has a value, so an empty position must not move the
  // later ones forward.
  EXPECT_EQ(pallet.DepthUm(1), 0);
  EXPECT_EQ(pallet.DepthUm(2), 1250);
  EXPECT_FALSE(pallet.Polish());
  EXPECT_EQ(pallet.BoardRot(), 270);

  TtrnProduct ots(readFixture(QStringLiteral("ots.txt")));
  // The index selects one of several prices, and -1 is a valid index with a price of its own.
  EXPECT_DOUBLE_EQ(ots.OTSPrice(-1), 1.25);
  EXPECT_DOUBLE_EQ(ots.OTSPrice(6), 2.05);
  EXPECT_EQ(ots.OTSText(), "Size L\r\nPack of 10 pairs");

  TtrnProduct rigidFlex(readFixture(QStringLiteral("rigidflex.txt")));
  EXPECT_EQ(rigidFlex.BuildupRegions(), 5);
  // Top and bottom differ here, so a mix-up of the two sides would be seen.
  EXPECT_EQ(rigidFlex.CoverLayerTop(), 4);
  EXPECT_EQ(rigidFlex.CoverLayerBot(), 3);
}

// --- flags ---------------------------------------------------------------------------------

TEST(TtrnProductSpecText, FlagsAreYesAndTrueOrFalseAsWholeValues) {
  struct Case {
    const char* line;
    std::function<bool(const TtrnProduct&)> get;
    // "true" and "false" count in any case, but "YES" only in capitals: "Scoring=Yes" is false. A
    // value that is present and not recognised means off, even for Eltest, whose missing key means
    // on. Blanks are not trimmed, so "true " is not a flag.
    bool expected;
  };
  const Case cases[] = {
      {"Scoring=True", &TtrnProduct::Scoring, true},
      {"Scoring=TRUE", &TtrnProduct::Scoring, true},
      {"Scoring=YES", &TtrnProduct::Scoring, true},
      {"Scoring=Yes", &TtrnProduct::Scoring, false},
      {"Scoring=yes", &TtrnProduct::Scoring, false},
      {"Eltest=false", &TtrnProduct::Eltest, false},
      {"Eltest=No", &TtrnProduct::Eltest, false},
      {"Carbon=true ", &TtrnProduct::Carbon, false},  // a trailing blank: no flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TtrnProduct p(lines({"ProductTypeID=1", c.line}));
    EXPECT_EQ(c.get(p), c.expected);
  }
}

TEST(TtrnProductSpecText, TrueAndFalseInsideUsersTextStayAsTyped) {
  // The name ends at the first equals sign, so "Description=mode=false" has the value
  // "mode=false". Turning "true" into a flag applies to a value as a whole and must not touch the
  // same word inside a longer text.
  TtrnProduct p(lines({"ProductTypeID=1", "ProductName=a=true b", "Description=mode=false",
                       "RFQ=x=TRUE<NL>y", "Remark=a=true", "Legacy=true"}));
  EXPECT_EQ(p.Name(), "a=true b");
  EXPECT_EQ(p.Description(), "mode=false");
  // A value has to fit on one line, so a break inside it is stored as "<NL>" and becomes CRLF when
  // read.
  EXPECT_EQ(p.RFQ(), "x=TRUE\r\ny");
  // Carried lines: a whole value is still a flag and comes back in the text's own spelling.
  EXPECT_EQ(p.fNVPs, "Remark=a=true\r\nLegacy=YES\r\n");
}

// --- general keys, keywords ------------------------------------------------------------------

TEST(TtrnProductSpecText, ProductNameWinsOverCustomerProductName) {
  // Both orders are tested because the winner is decided by the key and not by its position. The
  // customer's name is used just when ProductName is missing.
  EXPECT_EQ(TtrnProduct(lines({"CustomerProductName=X", "ProductName=Y"})).Name(), "Y");
  EXPECT_EQ(TtrnProduct(lines({"ProductName=Y", "CustomerProductName=X"})).Name(), "Y");
  EXPECT_EQ(TtrnProduct(lines({"CustomerProductName=X"})).Name(), "X");
  // With neither key in the text the name is cleared; the one from the record's earlier content
  // must not shine through.
  TtrnProduct p;
  p.SetName(QStringLiteral("old"));
  p.SetNVPs(lines({"ProductTypeID=1"}));
  EXPECT_EQ(p.Name(), "");
}

TEST(TtrnProductSpecText, NamesMatchInAnyCaseAndTheFirstLineWins) {
  // The second "PTHoles" is not dropped: it is carried in fNVPs, in its own spelling, and would be
  // written back after the known keys.
  TtrnProduct p(lines({"producttypeid=1", "PTHOLES=7", "PTHoles=9"}));
  EXPECT_EQ(p.HolesPT(), 7);
  EXPECT_EQ(p.fNVPs, "PTHoles=9\r\n");
  // Blanks around a name are part of it.
  EXPECT_EQ(TtrnProduct(lines({"ProductTypeID=1", " PTHoles=7"})).HolesPT(), 0);
}

TEST(TtrnProductSpecText, LineBreaksOfEveryKindEndLines) {
  // Covers a single CR, a single LF, the pair, and a last line without any break.
  TtrnProduct p(QStringLiteral("ProductTypeID=1\rPTHoles=7\nNPHoles=3\r\nBBHoles=2"));
  EXPECT_EQ(p.HolesPT(), 7);
  EXPECT_EQ(p.HolesNP(), 3);
  EXPECT_EQ(p.HolesBB(), 2);
}

TEST(TtrnProductSpecText, KeywordsGiveDefaultSpecifications) {
  struct Case {
    const char* text;
    int32_t kind;
    const char* name;
  };
  const Case cases[] = {
      {"DEFAULT", 1, "Default board specification"},
      {"default", 1, "Default board specification"},
      {"Default", 1, "Default board specification"},
      {"DEFAULTSTENCIL", 2, "Default stencil specification"},
      {"DefaultTestJig", 24, "Default test fixture specification"},
      {"DEFAULTMECHPART", 25, "Default mechanical part specification"},
      {"DEFAULTDEPANEL", 26, "Default depanelization fixture specification"},
      {"DEFAULTPCBA", 18, "Default PCBA specification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TtrnProduct p;
    // A leftover from an earlier text. The keyword must replace the record completely, so this
    // line may not survive.
    p.fNVPs = QStringLiteral("Old=1\r\n");
    p.SetNVPs(QString::fromLatin1(c.text));
    EXPECT_EQ(p.ProdTypeID(), c.kind);
    // A default specification is not a stored product, and its id is set to -1.
    EXPECT_EQ(p.ProdID(), -1);
    EXPECT_EQ(p.Name(), c.name);
    EXPECT_EQ(p.fNVPs, "");
  }
  TtrnProduct board(QStringLiteral("DEFAULT"));
  EXPECT_EQ(board.Buildup(), "1550=P 18 x 18 P");
  EXPECT_EQ(board.Layers(), 2);
  EXPECT_FLOAT_EQ(board.RoutLength(), 0.4f);
  TtrnProduct depanel(QStringLiteral("DEFAULTDEPANEL"));
  EXPECT_EQ(depanel.DepanelDust(), 22);
  EXPECT_EQ(depanel.MechColor(), -1);
  // Differs from a newly constructed record, which has the electrical test on.
  EXPECT_FALSE(TtrnProduct(QStringLiteral("DEFAULTPCBA")).Eltest());

  // A keyword with a blank is an ordinary text whose one line is carried.
  TtrnProduct notKeyword(QStringLiteral("DEFAULT "));
  // The keyword must be the entire text. With the blank it is an unknown line, so the kind stays 0
  // and the line comes back including its blank.
  EXPECT_EQ(notKeyword.ProdTypeID(), 0);
  EXPECT_EQ(notKeyword.NVPs(), "ProductTypeID=0\r\nDEFAULT \r\n");

  TtrnProduct cleared(QStringLiteral("DEFAULT"));
  // An empty text is a valid input that clears the record; it does not mean "no change".
  cleared.SetNVPs(QString());
  EXPECT_EQ(cleared.ProdTypeID(), 0);
  EXPECT_EQ(cleared.Name(), "");
}

TEST(TtrnProductSpecText, ABoardWithoutLayersTakesThemFromItsStackup) {
  // The style id holds the layers in its thousands: 6005 / 1000 = 6. A Layers key in the text wins
  // over this, and a stencil, kind 2, gets no layers from its style.
  EXPECT_EQ(TtrnProduct(lines({"ProductTypeID=1", "StyleID=6005"})).Layers(), 6);
  EXPECT_EQ(TtrnProduct(lines({"ProductTypeID=1", "StyleID=6005", "Layers=2"})).Layers(), 2);
  EXPECT_EQ(TtrnProduct(lines({"ProductTypeID=2", "StyleID=6005"})).Layers(), 0);
}

TEST(TtrnProductSpecText, TariffCodes) {
  // A connector without a code gets the standard one, and does not write it back.
  TtrnProduct connector(lines({"ProductTypeID=35"}));
  EXPECT_EQ(connector.TariffCode(), "85 36 69 30 00 (connector)");
  EXPECT_FALSE(connector.NVPs().contains(u"TariffCode"));
  // Has the standard digits but another remark behind them. The remark is lost on the way and the
  // standard text is read back.
  connector.SetTariffCode(QStringLiteral("85 36 69 30 00 x"));
  EXPECT_EQ(TtrnProduct(connector.NVPs()).TariffCode(), "85 36 69 30 00 (connector)");
  // Boards have a fixed code and write none; a code in their text changes nothing.
  TtrnProduct board(lines({"ProductTypeID=1", "TariffCode=12 34"}));
  EXPECT_FALSE(board.NVPs().contains(u"TariffCode"));
  EXPECT_EQ(board.FinishName(), "Lead-free HASL [2-40um]");
}

// --- board aliases -------------------------------------------------------------------------

TEST(TtrnProductSpecText, BoardReaderAcceptsOlderSpellings) {
  struct Case {
    const char* line;
    std::function<int32_t(const TtrnProduct&)> get;
    int32_t expected;
    // The older name is accepted on reading only; the writer must give the value under the newer
    // name. For the packed panel count this means two keys, and the row names the one it is about.
    const char* writtenAs;
  };
  // Panel counts above 10000 pack two numbers, designs times 10000 plus boards: 30004 is 3 designs
  // and 4 boards, 21234 is 2 and 1234. Without a CARDNAME line the colour keys hold ids, not
  // names.
  const Case cases[] = {
      {"NumOfHoles=12", &TtrnProduct::HolesPT, 12, "PTHoles=12"},
      {"NumOfNpHoles=3", &TtrnProduct::HolesNP, 3, "NPHoles=3"},
      {"NumOfBlindTopHoles=4", &TtrnProduct::HolesBT, 4, "BTHoles=4"},
      {"NUMOFBLINDBOTHOLES=5", &TtrnProduct::HolesBB, 5, "BBHoles=5"},
      {"NumOfTools=6", &TtrnProduct::ToolsPT, 6, "PTTools=6"},
      {"NumOfNpTools=7", &TtrnProduct::ToolsNP, 7, "NPTools=7"},
      {"NumOfBlindTopTools=8", &TtrnProduct::ToolsBT, 8, "BTTools=8"},
      {"NumOfBlindBotTools=9", &TtrnProduct::ToolsBB, 9, "BBTools=9"},
      {"IsoOuter=100", &TtrnProduct::ClearO, 100, "ClearOuter=100"},
      {"IsoInner=110", &TtrnProduct::ClearI, 110, "ClearInner=110"},
      {"AnnuOuter=120", &TtrnProduct::RingO, 120, "RingOuter=120"},
      {"AnnuInner=130", &TtrnProduct::RingI, 130, "RingInner=130"},
      {"BoardsOnPanel=30004", &TtrnProduct::BrdsOnPanel, 4, "BrdsOnPanel=4"},
      {"BrdsOnPanel=30004", &TtrnProduct::ProdsOnPanel, 3, "ProdsOnPanel=3"},
      {"BrdsOnPanel=21234", &TtrnProduct::BrdsOnPanel, 1234, "BrdsOnPanel=1234"},
      {"BrdsOnPanel=21234", &TtrnProduct::ProdsOnPanel, 2, "ProdsOnPanel=2"},
      {"NotationTopColor=3", &TtrnProduct::LegendTopID, 3, "LegendTopID=3"},
      {"SolderMaskBottomColor=4", &TtrnProduct::SolderBotID, 4, "SolderBotID=4"},
      {"MinimumHole=300", &TtrnProduct::MinThru, 300, "MinThruHole=300"},
      {"StackupID=4005", &TtrnProduct::StyleID, 4005, "StyleID=4005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TtrnProduct p(lines({"ProductTypeID=1", c.line}));
    EXPECT_EQ(c.get(p), c.expected);
    // Shows that the older line was understood and not carried along, which would make it appear a
    // second time in the output.
    EXPECT_EQ(p.fNVPs, "");
    // The line end is part of the search, so "PTHoles=12" cannot be satisfied by "PTHoles=120".
    EXPECT_TRUE(p.NVPs().contains(QString::fromLatin1(c.writtenAs) + kCRLF))
        << qPrintable(p.NVPs());
  }
  // "MinThruHole" wins over the older "MinimumHole"; "PeelOffBottom" is a flag like the new key.
  EXPECT_EQ(TtrnProduct(lines({"ProductTypeID=1", "MinThruHole=250", "MinimumHole=300"})).MinThru(),
            250);
  EXPECT_TRUE(TtrnProduct(lines({"ProductTypeID=1", "PeelOffBottom=YES"})).PeelOffBot());
  EXPECT_FLOAT_EQ(TtrnProduct(lines({"ProductTypeID=1", "GoldAreaBottom=2.5"})).GoldAreaBot(),
                  2.5f);
  // Older texts of the ordering system name the colours; then the names are read.
  TtrnProduct named(lines(
      {"ProductTypeID=1", "CARDNAME=A", "NotationTopColor=Yellow", "SolderMaskTopColor=Red"}));
  // CARDNAME marks the text as coming from the ordering system, where the same colour keys hold
  // names. The names are stored as given, while the ids keep their fallback, 5 for the legend.
  EXPECT_EQ(named.LegendTopName(), "Yellow");
  EXPECT_EQ(named.SolderTopName(), "Red");
  EXPECT_EQ(named.LegendTopID(), 5);
  // Only names are renamed: a value that happens to hold an older key stays as typed.
  EXPECT_EQ(TtrnProduct(lines({"ProductTypeID=1", "Description=IsoOuter=100"})).Description(),
            "IsoOuter=100");
}

TEST(TtrnProductSpecText, PriceRequestsAcceptFabricatorsWithoutULCertificate) {
  // A PRICEASK line changes how the options are read: unless they name "ULCert", in any case,
  // "NOUL" is put in front. The changed line is also the one carried, so "OPTIONS=IPC3" is written
  // back as "OPTIONS=NOUL,IPC3".
  TtrnProduct p(lines({"ProductTypeID=1", "PRICEASK=1", "OPTIONS=IPC3"}));
  EXPECT_FALSE(p.ULCert());
  EXPECT_EQ(p.IPCClass(), 3);
  EXPECT_TRUE(p.NVPs().endsWith(u"IPCClass=3\r\nPRICEASK=1\r\nOPTIONS=NOUL,IPC3\r\n"))
      << qPrintable(p.NVPs());

  TtrnProduct certified(lines({"ProductTypeID=1", "PRICEASK=1", "OPTIONS=ulcert,IPC3"}));
  EXPECT_TRUE(certified.ULCert());
  // With no OPTIONS line at all, one is created, and it ends in a comma because nothing follows
  // the added code.
  TtrnProduct noOptions(lines({"ProductTypeID=1", "PRICEASK=1"}));
  EXPECT_FALSE(noOptions.ULCert());
  EXPECT_EQ(noOptions.fNVPs, "PRICEASK=1\r\nOPTIONS=NOUL,\r\n");
  // Without a price request the options apply as they are.
  EXPECT_TRUE(TtrnProduct(lines({"ProductTypeID=1", "OPTIONS=IPC3"})).ULCert());
}

// --- fallbacks of missing and unreadable keys ------------------------------------------------

TEST(TtrnProductSpecText, MissingAndUnreadableKeysGiveTheirFallbacks) {
  struct Case {
    const char* name;
    QString text;
    std::function<QString(const TtrnProduct&)> get;
    // A missing key and an unreadable one are separate cases. LegendTopID gives 5 when missing and
    // 0 for "x", and HolePlating gives 20 and 0. Others use the fallback both times: a bad
    // BevelAngle is 45, and an assembly's IPCClass is 4 either way.
    const char* expected;
  };
  // Adapts a numeric or flag getter to text, so "1" and "0" stand for on and off; the helper after
  // it does the same for getters that already return text.
  const auto n = [](auto member) {
    return [member](const TtrnProduct& p) { return QString::number((p.*member)()); };
  };
  const auto s = [](auto member) {
    return [member](const TtrnProduct& p) { return (p.*member)(); };
  };
  const QString board = lines({"ProductTypeID=1"});
  // The older Thickness key packs steps times 1000000 plus openings: 2000150 is 2 steps and 150
  // openings, 3123456 is 3 and 123456. A Holes key replaces the openings and leaves the steps from
  // Thickness in place.
  const Case cases[] = {
      {"LegendIdMissing", board, n(&TtrnProduct::LegendTopID), "5"},
      {"LegendIdBad", board + "LegendTopID=x\r\n", n(&TtrnProduct::LegendTopID), "0"},
      {"LegendName", board, s(&TtrnProduct::LegendBotName), "White"},
      {"SolderIdMissing", board, n(&TtrnProduct::SolderBotID), "6"},
      {"SolderName", board, s(&TtrnProduct::SolderTopName), "Green"},
      {"FinishIdMissing", board, n(&TtrnProduct::FinishID), "6"},
      {"FinishName", board, s(&TtrnProduct::FinishName), "Lead-free HASL [2-40um]"},
      {"HolePlatingMissing", board, n(&TtrnProduct::HolePlating), "20"},
      {"HolePlatingBad", board + "HolePlating=a\r\n", n(&TtrnProduct::HolePlating), "0"},
      {"BevelAngleBad", board + "BevelAngle=a\r\n", n(&TtrnProduct::BevelAngle), "45"},
      {"BevelBackoffBad", board + "BevelBackoff=\r\n", n(&TtrnProduct::BevelBackoff), "700"},
      {"IpcMissing", board, n(&TtrnProduct::IPCClass), "2"},
      {"IpcBad", board + "IPCClass=x\r\n", n(&TtrnProduct::IPCClass), "0"},
      {"EltestMissing", board, n(&TtrnProduct::Eltest), "1"},
      {"EltestOther", board + "Eltest=1\r\n", n(&TtrnProduct::Eltest), "0"},
      {"DecimalBad", board + "SizeX=1,5\r\n", n(&TtrnProduct::SizeX), "0"},
      {"DecimalInf", board + "SizeX=INF\r\n", n(&TtrnProduct::SizeX), "0"},
      {"CoverMissing", board, n(&TtrnProduct::CoverLayerTop), "2"},
      {"CoverYes", board + "CoverLayerTop=YES\r\n", n(&TtrnProduct::CoverLayerTop), "3"},
      {"CoverOther", board + "CoverLayerBot=NO\r\n", n(&TtrnProduct::CoverLayerBot), "2"},
      {"CoverIdWins", board + "CoverLayerTop=YES\r\nCoverLayerTopID=5\r\n",
       n(&TtrnProduct::CoverLayerTop), "5"},
      {"CoverIdBad", board + "CoverLayerTopID=x\r\n", n(&TtrnProduct::CoverLayerTop), "2"},
      {"StencilLayer", lines({"ProductTypeID=2"}), s(&TtrnProduct::Layer), "Top"},
      {"StencilThickness", lines({"ProductTypeID=2", "Thickness=2000150"}), n(&TtrnProduct::Holes),
       "150"},
      {"StencilSteps", lines({"ProductTypeID=2", "Thickness=2000150"}), n(&TtrnProduct::Steps),
       "2"},
      {"StencilManyHoles", lines({"ProductTypeID=2", "Thickness=3123456"}),
       n(&TtrnProduct::Holes), "123456"},
      {"StencilManySteps", lines({"ProductTypeID=2", "Thickness=3123456"}),
       n(&TtrnProduct::Steps), "3"},
      {"StencilHolesWin", lines({"ProductTypeID=2", "Thickness=2000150", "Holes=7"}),
       n(&TtrnProduct::Holes), "7"},
      {"StencilHolesKeepSteps", lines({"ProductTypeID=2", "Thickness=2000150", "Holes=7"}),
       n(&TtrnProduct::Steps), "2"},
      {"StencilDescr", lines({"ProductTypeID=2", "StencilDescr=150 Alpha"}),
       s(&TtrnProduct::StyleName), "150 Alpha"},
      {"MechColor", lines({"ProductTypeID=25"}), n(&TtrnProduct::MechColor), "-1"},
      {"MechColorBad", lines({"ProductTypeID=25", "Color=red"}), n(&TtrnProduct::MechColor), "-1"},
      {"MechColorName", lines({"ProductTypeID=25"}), s(&TtrnProduct::MechColorName), "None"},
      {"MechFinish", lines({"ProductTypeID=25"}), s(&TtrnProduct::FinishName), "None"},
      {"PalletPbFreeMissing", lines({"ProductTypeID=23"}), n(&TtrnProduct::Polish), "1"},
      {"PalletPbFreeLower", lines({"ProductTypeID=23", "PbFree=no"}), n(&TtrnProduct::Polish), "1"},
      {"PalletPbFreeNo", lines({"ProductTypeID=23", "PbFree=NO"}), n(&TtrnProduct::Polish), "0"},
      {"PalletPbFreeFalse", lines({"ProductTypeID=23", "PbFree=false"}), n(&TtrnProduct::Polish),
       "0"},
      {"AssyIpcMissing", lines({"ProductTypeID=18"}), n(&TtrnProduct::IPCClass), "4"},
      {"AssyIpcBad", lines({"ProductTypeID=18", "IPCClass=x"}), n(&TtrnProduct::IPCClass), "4"},
      {"AssyEltestMissing", lines({"ProductTypeID=18"}), n(&TtrnProduct::Eltest), "0"},
      {"AssyTrimmed", lines({"ProductTypeID=18", "AssyPanel=  P1 "}), s(&TtrnProduct::AssyPanel),
       "P1"},
      {"OtsPrice", lines({"ProductTypeID=30", "PriceSEK=12.345"}),
       [](const TtrnProduct& p) { return QString::number(p.OTSPrice(3)); }, "12.35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.fLegendTopID = 9;  // values the reader must reset
    p.fHolePlating = 99;
    p.fIPCClass = 9;
    // Off on purpose, the opposite of a board's fallback, so "EltestMissing" passes only if the
    // reader switches the flag on itself.
    p.fEltest = false;
    p.fCoverLayerTop = 7;
    // Uses SetNVPs on a record with content, because the constructor would start from clean fields
    // and could not show a missing reset.
    p.SetNVPs(c.text);
    EXPECT_EQ(c.get(p), c.expected);
  }
}

TEST(TtrnProductSpecText, FixtureKeysMissingKeepTheRecordsValues) {
  // Fixture keys fall into two groups. Missing pins and connector leave the record's values alone,
  // whereas a missing active size resets the field to 0. Code that reuses a record for a second
  // fixture text has to expect both.
  TtrnProduct p;
  p.SetProdTypeID(24);
  p.SetJigPins(40);
  p.SetJigConn(QStringLiteral("old"));
  p.SetJigActiveSizeX(99);
  p.SetNVPs(lines({"ProductTypeID=24", "QEL=1000"}));
  EXPECT_EQ(p.JigPins(), 40);
  EXPECT_EQ(p.JigConn(), "old");
  EXPECT_FLOAT_EQ(p.JigActiveSizeX(), 0);
}

TEST(TtrnProductSpecText, FixtureCentresScaleByTheirQelValue) {
  struct Case {
    const char* qel;  // nullptr: no key
    const char* centre;
    int32_t expected;
  };
  // The stored centre is the value times 1000 divided by QEL, so 125 with QEL 100 gives 1250.
  // Without a usable QEL the factor is 100 and 125 gives 12500. With QEL 3 the result 41666.67 is
  // rounded to 41667.
  const Case cases[] = {
      {nullptr, "125", 12500},  // older texts: hundredths of a micrometre
      {"1000", "125", 125},
      {"100", "125", 1250},
      {"3", "125", 41667},   // rounded, not truncated
      {"10000", "125", 12},  // 12.5 to the even neighbour; the integer scale gave 0
      {"2000000", "-125", 0},
      {"0", "125", 12500},  // no scale: read as a missing key instead of dividing by zero
      {"-4", "125", 12500},
      {"abc", "125", 12500},
      {nullptr, "-21474836", -2147483600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qel ? c.qel : "none");
    QString text = lines({"ProductTypeID=24"}) +
                   QStringLiteral("CenterX=%1\r\nCenterY=%1\r\n").arg(QLatin1String(c.centre));
    // QEL follows the centre keys it applies to, so the reader cannot scale them in the order of
    // the lines.
    if (c.qel) text += QStringLiteral("QEL=%1\r\n").arg(QLatin1String(c.qel));
    TtrnProduct p(text);
    EXPECT_EQ(p.JigBoardCtrX(), c.expected);
    EXPECT_EQ(p.JigBoardCtrY(), c.expected);
  }
  // 21474837 times 100 is 2147483700, just above the largest 32-bit integer, 2147483647. It must
  // raise an error and not wrap around. The last row of the table is the neighbouring case that
  // still fits.
  EXPECT_THROW(TtrnProduct(lines({"ProductTypeID=24", "CenterX=21474837"})), EIntOverflow);
}

TEST(TtrnProductSpecText, OlderKeySetFillsWhatTheTextLeavesEmpty) {
  // The older keys give rules with a decimal point, which are multiplied by 1000: "CLEARO=0.15"
  // becomes 150. Exact halves go to the even neighbour, hence 62.5 to 62 and 63.5 to 64. PNLCNT=4
  // makes the product a panel, kind 3.
  TtrnProduct panel(lines({"CARDNAME=A", "PNLCNT=4", "CLEARO=0.15", "ANNO=0.0625", "ANNI=0.0635",
                           "XX=100.5", "LAY=4", "GOLD=1.5", "DRILLP=300"}));
  EXPECT_EQ(panel.ProdTypeID(), 3);
  EXPECT_EQ(panel.Name(), "A");
  EXPECT_EQ(panel.BrdsOnPanel(), 4);
  EXPECT_EQ(panel.ClearO(), 150);
  EXPECT_EQ(panel.RingO(), 62);  // 62.5 to the even neighbour
  EXPECT_EQ(panel.RingI(), 64);  // 63.5 likewise
  EXPECT_FLOAT_EQ(panel.SizeX(), 100.5f);
  EXPECT_EQ(panel.Layers(), 4);
  EXPECT_FLOAT_EQ(panel.GoldAreaTop(), 1.5f);
  EXPECT_EQ(panel.HolesPT(), 300);
  EXPECT_EQ(panel.fNVPs, "");

  struct KindCase {
    QString text;
    int32_t kind;
  };
  // A count of 1 is still a single board, and BRDPROD=2 makes kind 4. LAYER together with RED
  // means a stencil, and FRAME turns that into kind 6. LAYER without RED is not enough: the row
  // with PNLCNT=6 remains a panel.
  const KindCase kinds[] = {
      {lines({"CARDNAME=A"}), 1},
      {lines({"CARDNAME=A", "PNLCNT=1"}), 1},
      {lines({"CARDNAME=A", "BRDPROD=2", "PNLCNT=6"}), 4},
      {lines({"CARDNAME=A", "LAYER=Top", "RED=5"}), 2},
      {lines({"CARDNAME=A", "LAYER=Top", "RED=5", "FRAME=Alpha"}), 6},
      {lines({"CARDNAME=A", "LAYER=Top", "PNLCNT=6"}), 3},
  };
  for (const KindCase& k : kinds) {
    SCOPED_TRACE(qPrintable(k.text));
    // Reads the field and not ProdTypeID(), since the getter returns an effective kind that can
    // differ from the stored one; in a later table two flex layers turn kind 1 into 9.
    EXPECT_EQ(TtrnProduct(k.text).fProdTypeID, k.kind);  // the stored kind the older keys decide
  }

  // The newer keys win: older ones fill only what is still empty.
  TtrnProduct both(lines({"ProductTypeID=1", "Description=new", "PTHoles=5", "CARDNAME=A",
                          "PRODDESCR=old", "DRILLP=300", "SURFACE=ENIG"}));
  EXPECT_EQ(both.Description(), "new");
  EXPECT_EQ(both.HolesPT(), 5);
  EXPECT_EQ(both.FinishName(), "ENIG");
  // The older lines that lost, PRODDESCR and DRILLP, count as read as well. They are gone from the
  // record and will not be written back.
  EXPECT_EQ(both.fNVPs, "");
  // A text that names its product skips the older key set entirely.
  TtrnProduct named(lines({"ProductTypeID=1", "ProductName=N", "CARDNAME=A", "DRILLP=300"}));
  EXPECT_EQ(named.Name(), "N");
  EXPECT_EQ(named.HolesPT(), 0);
  EXPECT_EQ(named.fNVPs, "CARDNAME=A\r\nDRILLP=300\r\n");

  // Stencils: thickness and frame together make the style name and are taken.
  TtrnProduct framed(
      lines({"CARDNAME=S", "LAYER=Bottom", "RED=5", "THICK= 150 ", "FRAME=Alpha", "OPENINGS=300"}));
  EXPECT_EQ(framed.ProdTypeID(), 6);
  // The blanks around 150 are trimmed before thickness and frame are joined.
  EXPECT_EQ(framed.StyleName(), "150 Alpha");
  EXPECT_EQ(framed.Layer(), "Bottom");
  EXPECT_EQ(framed.Reduction(), 5);
  EXPECT_EQ(framed.Holes(), 300);
  EXPECT_EQ(framed.fNVPs, "");
  TtrnProduct plain(lines({"CARDNAME=S", "LAYER=Top", "RED=5", "THICK=150"}));
  EXPECT_EQ(plain.StyleName(), "150");
  // Without a frame the thickness still becomes the style name, but its line is also carried,
  // unlike in the framed case above.
  EXPECT_EQ(plain.fNVPs, "THICK=150\r\n");

  // 3000000 times 1000 does not fit a 32-bit integer. This path raises ERangeError, not the
  // EIntOverflow of the fixture centres, so callers that handle one do not catch the other by its
  // name.
  EXPECT_THROW(TtrnProduct(lines({"CARDNAME=A", "CLEARO=3000000"})), ERangeError);
}

// An assembly text of the older order system describes the assembly with the board's keys;
// its electrical test counts only when noted as "YES".
TEST(TtrnProductSpecText, AssemblyOfTheOlderOrderSystemReadsTheBoardGroup) {
  // Small letters are refused here: "yes" counts the same as no key at all, and both leave the
  // test off.
  const struct {
    const char* eltest;
    bool expected;
  } cases[] = {{"YES", true}, {"yes", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.eltest ? c.eltest : "none");
    QString text = lines({"ProductTypeID=18", "BVNUM=4711", "DELDATE1=2019-03-01", "PTHoles=40",
                          "Layers=4", "CmpSMT=12", "AssyPanel=P9"});
    if (c.eltest) text += QStringLiteral("Eltest=") + QLatin1String(c.eltest) + kCRLF;
    const TtrnProduct p(text);
    EXPECT_EQ(p.ProdTypeID(), 18);
    EXPECT_EQ(p.HolesPT(), 40);
    EXPECT_EQ(p.Layers(), 4);
    EXPECT_EQ(p.IPCClass(), 2);  // the board's fallback, not the assembly's 4
    EXPECT_EQ(p.Eltest(), c.expected);
    EXPECT_EQ(p.AssyPanel(), "P9");
  }
  // BVNUM by itself does not make an assembly text an older one. This text has no DELDATE1 and is
  // read with the assembly's own keys, so PTHoles is not taken as a hole count and class 4
  // applies.
  const TtrnProduct current(lines({"ProductTypeID=18", "BVNUM=4711", "PTHoles=40", "CmpSMT=12"}));
  EXPECT_EQ(current.HolesPT(), 0);
  EXPECT_EQ(current.CmpSMT(), 12);
  EXPECT_EQ(current.IPCClass(), 4);
}

// Keys only the reader knows: drill depths of any kind, a stencil's type, and the older
// "Thickness" that packs steps and openings ("Holes" and "Steps" read after it win).
TEST(TtrnProductSpecText, ReaderOnlyStencilKeysAndDrillDepths) {
  // 2000300 unpacks to 2 steps and 300 openings. The same number is used below with Holes and
  // Steps behind it, which then replace both parts.
  const TtrnProduct stencil(lines({"ProductTypeID=2", "DrillDepths=1-2:0.4", "StencilTypeID=30120",
                                   "StencilDescr=120 um framed", "Thickness=2000300"}));
  EXPECT_EQ(stencil.DrillDepths(), "1-2:0.4");
  EXPECT_EQ(stencil.StyleID(), 30120);
  EXPECT_EQ(stencil.StyleName(), "120 um framed");
  EXPECT_EQ(stencil.Holes(), 300);
  EXPECT_EQ(stencil.Steps(), 2);
  EXPECT_EQ(stencil.fNVPs, "");
  const TtrnProduct newer(lines({"ProductTypeID=2", "Thickness=2000300", "Holes=150", "Steps=1"}));
  EXPECT_EQ(newer.Holes(), 150);
  EXPECT_EQ(newer.Steps(), 1);
}

TEST(TtrnProductSpecText, QuoteKeyTextsAreReadAsQuoteKeys) {
  // No PRODTYPE here: lines starting with "X=", "Y=" and "L=" are enough to be taken for quote
  // keys, and the kind becomes 1. Quote rules then apply, so the layers come from 4005 and the UL
  // flag is off without options.
  TtrnProduct byXYL(lines({"X=100", "Y=80", "L=4005", "P=12"}));
  EXPECT_EQ(byXYL.ProdTypeID(), 1);
  EXPECT_EQ(byXYL.HolesPT(), 12);
  EXPECT_EQ(byXYL.Layers(), 4);
  EXPECT_FALSE(byXYL.ULCert());
  // The ring is halved, 300 to 150, which happens for quote keys and not for the specification's
  // RingOuter. It shows which reader was used.
  EXPECT_EQ(TtrnProduct(lines({"PRODTYPE=1", "TTO=100", "TCO=110", "TAO=300"})).RingO(), 150);
  EXPECT_EQ(TtrnProduct(lines({"PRODTYPE=2", "QHOL=55", "LAY=Bottom"})).Holes(), 55);
  // "Y=" and "L=" count only at the start of a line.
  TtrnProduct spec(lines({"ProductTypeID=1", "SizeX=100", "SizeY=80", "Layers=2"}));
  EXPECT_FLOAT_EQ(spec.SizeX(), 100);
  EXPECT_EQ(spec.fNVPs, "");
}

// --- what reads back differently --------------------------------------------------------------

struct BackCase {
  const char* name;
  // Given to the record before it is written and also to the one that reads the text back.
  int32_t kind;
  std::function<void(TtrnProduct&)> set;
  std::function<QString(const TtrnProduct&)> get;
  // The value after the round trip, which differs from what was set unless the row shows something
  // that is kept, like the mechanical part's weight. Negative counts and sizes return as 0, ids of
  // 0 return as the fallback, and class 2 on an assembly returns as 4. A board's weight is
  // estimated anew: 1 becomes 38.
  const char* expected;
};

TEST(TtrnProductSpecText, WhatReadsBackDifferently) {
  const auto num = [](auto member) {
    return [member](const TtrnProduct& p) { return QString::number((p.*member)()); };
  };
  const auto str = [](auto member) {
    return [member](const TtrnProduct& p) { return (p.*member)(); };
  };
  // clang-format off
  const BackCase cases[] = {
      {"DecimalsToTwo", 1, [](TtrnProduct& p) { p.SetSizeX(12.345f); }, num(&TtrnProduct::SizeX), "12.35"},
      {"RoutLengthToThree", 1, [](TtrnProduct& p) { p.SetRoutLength(0.12345f); }, num(&TtrnProduct::RoutLength), "0.123"},
      {"NegativeCount", 1, [](TtrnProduct& p) { p.SetHolesPT(-5); }, num(&TtrnProduct::HolesPT), "0"},
      {"NegativeSize", 2, [](TtrnProduct& p) { p.SetSizeY(-3); }, num(&TtrnProduct::SizeY), "0"},
      {"LegendIdZero", 1, [](TtrnProduct& p) { p.SetLegendBotID(0); }, num(&TtrnProduct::LegendBotID), "5"},
      {"SolderIdZero", 1, [](TtrnProduct& p) { p.SetSolderTopID(0); }, num(&TtrnProduct::SolderTopID), "6"},
      {"FinishIdZero", 1, [](TtrnProduct& p) { p.SetFinishID(0); }, num(&TtrnProduct::FinishID), "6"},
      {"EmptyLegendName", 1, [](TtrnProduct& p) { p.SetLegendTopID(0); }, str(&TtrnProduct::LegendTopName), "White"},
      {"HaslName", 1, [](TtrnProduct& p) { p.SetFinishName(QStringLiteral("lead-free HASL special")); }, str(&TtrnProduct::FinishName), "Lead-free HASL [2-40um]"},
      {"IpcZeroBoard", 1, [](TtrnProduct& p) { p.SetIPCClass(0); }, num(&TtrnProduct::IPCClass), "2"},
      {"IpcTwoAssy", 18, [](TtrnProduct& p) { p.SetIPCClass(2); }, num(&TtrnProduct::IPCClass), "4"},
      {"IpcZeroAssy", 18, [](TtrnProduct& p) { p.SetIPCClass(0); }, num(&TtrnProduct::IPCClass), "4"},
      {"EffectiveType", 1, [](TtrnProduct& p) { p.SetFlexLayers(2); }, num(&TtrnProduct::ProdTypeID), "9"},
      {"PanelOfProducts", 1, [](TtrnProduct& p) { p.SetBrdsOnPanel(30004); }, num(&TtrnProduct::ProdsOnPanel), "3"},
      {"BoardWeightEstimated", 1, [](TtrnProduct& p) { p.SetBuildup(QStringLiteral("1550=P 18 x 18 P")); p.SetSizeX(100); p.SetSizeY(100); p.SetWeight(1); }, num(&TtrnProduct::Weight), "38"},
      {"StencilLosesWeight", 2, [](TtrnProduct& p) { p.SetWeight(70); }, num(&TtrnProduct::Weight), "0"},
      {"MechKeepsWeight", 25, [](TtrnProduct& p) { p.SetWeight(70); }, num(&TtrnProduct::Weight), "70"},
      {"ThermalNote", 13, [](TtrnProduct& p) { p.SetBuildup(QStringLiteral("1600=35 x x-t")); p.SetMinTCond(2); }, [](const TtrnProduct& p) { return p.fBuildup; }, "1600=35 x x-t|thermal, minimum 2.0 W/m-K"},
      {"NoFakeRegions", 13, [](TtrnProduct& p) { p.SetBuildup(QStringLiteral("1600=35 x x-t")); p.SetMinTCond(2); }, num(&TtrnProduct::BuildupRegions), "1"},
      {"OptionFlagsNotWritten", 1, [](TtrnProduct& p) { p.SetNoXOut(true); p.SetPkgQty(5); }, num(&TtrnProduct::NoXOut), "0"},
      {"MatlCmtWithoutReason", 1, [](TtrnProduct& p) { p.SetMatlCmt(QStringLiteral("x")); }, str(&TtrnProduct::MatlCmt), ""},
      {"MatlCmtWithReason", 1, [](TtrnProduct& p) { p.SetMatlCmt(QStringLiteral("x")); p.SetLegendTopID(10); }, str(&TtrnProduct::MatlCmt), "x"},
      {"ConnectorTariff", 35, [](TtrnProduct& p) { p.SetTariffCode(QStringLiteral("85 36 69 30 00 plug")); }, str(&TtrnProduct::TariffCode), "85 36 69 30 00 (connector)"},
      {"OtherKindsKey", 2, [](TtrnProduct& p) { p.fNVPs = QStringLiteral("PTHoles=5\r\n"); }, [](const TtrnProduct& p) { return p.fNVPs; }, "PTHoles=5\r\n"},
  };
  // clang-format on
  for (const BackCase& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.SetProdTypeID(c.kind);
    if (c.kind == 1 || c.kind == 13) {  // a board with its colours, so that it is not empty
      p.SetLegendTopID(5);
      p.SetSolderTopID(6);
    }
    // Runs after the two colours, so a row that sets a colour id to 0 has the last word.
    c.set(p);
    const QString text = p.NVPs();
    TtrnProduct back;
    back.SetProdTypeID(c.kind);
    back.SetNVPs(text);
    // The written text is printed on failure, which tells whether the value was lost in writing or
    // in reading.
    EXPECT_EQ(c.get(back), c.expected) << qPrintable(text);
  }
}

TEST(TtrnProductSpecText, WritesInvariantNumbersUnderAnyLocale) {
  // German uses a comma for decimals and a point for thousands, so a writer that followed the
  // locale would turn 1234.5 into "1.234,5" and the text could not be read back.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetLegendTopID(5);
  p.SetSizeX(1234.5f);
  p.SetRoutLength(0.5f);
  p.SetGoldAreaTop(1000);
  const QString text = p.NVPs();
  // The default locale belongs to the entire process and would affect later tests. It is put back
  // before the checks; keep anything that could leave the test early out of the stretch between
  // the two calls.
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(text.contains(u"SizeX=1234.5\r\n")) << qPrintable(text);
  EXPECT_TRUE(text.contains(u"RoutLength=0.5\r\n"));
  EXPECT_TRUE(text.contains(u"GoldAreaTop=1000.0\r\n"));
  EXPECT_FALSE(text.contains(u"\r\n\r\n"));
  // Finds a line feed with another character than a carriage return in front, that is, a line not
  // ended by CRLF.
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  EXPECT_FLOAT_EQ(TtrnProduct(text).SizeX(), 1234.5f);
}

TEST(TtrnProductSpecText, CarriedLinesFollowTheWrittenKeysWithoutBlankLines) {
  // Empty lines and lines of blanks or tabs are dropped on reading. The two unknown keys move
  // behind the known ones but keep their order, Zeta before Alpha; they are not sorted.
  TtrnProduct p(lines({"Zeta=1", "", "ProductTypeID=2", "  ", "Alpha=2", "Holes=5", "\t"}));
  EXPECT_EQ(p.NVPs(), "ProductTypeID=2\r\nHoles=5\r\nZeta=1\r\nAlpha=2\r\n");
}

TEST(TtrnProductSpecText, SourceAndPublisherComeBack) {
  TtrnProduct p(QStringLiteral("DEFAULT"));
  p.SetImportSrc(QStringLiteral("GbrJob cad-full"));
  p.SetPublisherName(QStringLiteral("A. Publisher"));
  const TtrnProduct back(p.NVPs());
  EXPECT_EQ(back.ImportSrc(), "GbrJob cad-full");
  EXPECT_EQ(back.PublisherName(), "A. Publisher");
}

// Top frames 1 and 3 have their hole offset below the frame's origin (a negative Y size).
TEST(TtrnProductSpecText, FixtureFramesKeepTheirTypeOnEitherSide) {
  for (const int32_t type : {1, 2, 3}) {
    for (const bool top : {true, false}) {
      SCOPED_TRACE(testing::Message() << type << (top ? " top" : " bottom"));
      TtrnProduct p;
      p.SetProdTypeID(24);
      p.SetJigType(type, top);
      // Makes sure that setting the type works before the round trip is judged. If it did not, the
      // comparisons below would blame the text format.
      ASSERT_EQ(p.JigType(), type);
      const TtrnProduct back(p.NVPs());
      // The sign has to survive. A stencil's negative size returns as 0, but clamping this one in
      // the same way would lose the offset of the top frames 1 and 3.
      EXPECT_EQ(back.JigHoleSizeY(), p.JigHoleSizeY());
      EXPECT_EQ(back.JigType(), type);
    }
  }
}

}  // namespace
