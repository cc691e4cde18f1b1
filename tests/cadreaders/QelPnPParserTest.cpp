/*
 * Reads pick-and-place lists in many text layouts and compares the resulting components with
 * expected placements. Helpers wrap a byte array in a buffer, let TPnPParser recognise or parse
 * it, and flatten the top and bottom layers into one list, top first. Positions are nanometres and
 * rotations whole degrees as the board stores them, which for several layouts means reversed
 * against the file. Small inline lists pin single rules, generated fixtures cover each layout in
 * turn, and a real export is checked against its CSV twin.
 */
#include "cadreaders/QelPnPParser.h"

#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

struct Placement {
  QString name;
  int32_t x = 0, y = 0;
  float rot = 0;
  bool bottom = false;
};

// The caller supplies the buffer because a QBuffer cannot be copied out of a function. The data
// has to be set before opening, as setData does nothing on an open buffer.
QBuffer* bufferOf(QBuffer& buffer, const QByteArray& bytes) {
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return &buffer;
}

// A missing layer counts as one without placements, so callers need not test for it. Features that
// are not components are passed over.
std::vector<Placement> placements(const TQelLayerItem* layer, bool bottom) {
  std::vector<Placement> out;
  if (!layer) return out;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    const TQelListFeature& features = layer->FSets.GetItem(s)->Features();
    for (qsizetype f = 0; f < features.Count(); ++f) {
      const auto* comp = dynamic_cast<const TQelFeComponent*>(features.GetItem(f));
      if (comp) out.push_back({comp->Des(), comp->Location().X, comp->Location().Y, comp->Rot(), bottom});
    }
  }
  return out;
}

struct Parsed {
  // Bit 1 stands for a top layer made by the parser and bit 2 for a bottom one; a layer that the
  // caller brought along is not counted.
  int result = 0;
  std::unique_ptr<TQelLayerItem> top, bottom;
  std::vector<Placement> all() const {
    auto a = placements(top.get(), false);
    auto b = placements(bottom.get(), true);
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// Both layers start out null, so the parser has to make the ones it needs. The result owns them,
// and pointers to their components are good only as long as it lives.
Parsed parse(const QByteArray& text, TPnPParserType layout) {
  Parsed p;
  QBuffer buffer;
  p.result = TPnPParser::Parse(*bufferOf(buffer, text), layout, p.top, p.bottom);
  return p;
}

TPnPParserType recognize(const QByteArray& text) {
  QBuffer buffer;
  return TPnPParser::Recognize(*bufferOf(buffer, text));
}

// A file that cannot be opened gives an empty array, which callers can test before they go on.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

// clang-format off
const struct { const char* name; const char* text; double factor; bool raw; bool ok; int32_t nm; } kCoords[] = {
    {"WholeMillimetresAreUnits", "12",     1,    false, true,  12000000},  // was 12 nm
    {"DecimalMillimetres",       "12.0",   1,    false, true,  12000000},
    {"WholeMicrometres",         "12",     1000, false, true,  12000},
    {"MilsExactly",              "1234.5", 254,  false, true,  31356300},
    {"WholeInch",                "2",      25.4, false, true,  50800000},
    {"RawWholeIsNanometres",     "12",     1,    true,  true,  12},
    {"RawWholeTimesFactor",      "12",     1000, true,  true,  12000},
    {"Exponent",                 "1.5e1",  1,    false, true,  15000000},
    {"Blanks",                   " 3 ",    1,    false, true,  3000000},
    {"NotANumber",               "12mm",   1,    false, false, 0},
    {"Empty",                    "",       1,    false, false, 0},
};
// clang-format on
TEST(PnPParser, ConvertsCoordinates) {
  // The factor selects the unit and is no plain multiplier: in these cases 1 gives 1000000 nm per
  // unit, 1000 gives 1000, and 254 gives 25400, so 1234.5 mils are exactly 31356300 nm. In raw
  // mode a whole number is taken as nanometres times the factor, so 12 with 1000 is 12000.
  for (const auto& c : kCoords) {
    SCOPED_TRACE(c.name);
    int32_t v = 0;
    ASSERT_EQ(TPnPParser::StrToCoord(QString::fromLatin1(c.text), c.factor, v, c.raw), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.nm);
    }
  }
  int32_t v = 0;
  // Text that is no number returns false, but a number out of range throws: 3000 mm are 3000000000
  // nm, above the 32-bit limit of 2147483647.
  EXPECT_THROW(TPnPParser::StrToCoord(QStringLiteral("3000"), 1, v), ERangeError);  // 3 m
}

TEST(PnPParser, ConvertsRotations) {
  // clang-format off
  const struct { const char* text; bool ok; int32_t rot; } cases[] = {
      {"90.5", true, 90}, {"91.5", true, 92}, {"-90", true, 270}, {"360", true, 0},
      {"720", true, 360},  // folded once here; the component folds again
      {"abc", false, 0}, {"", false, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t r = -1;
    ASSERT_EQ(TPnPParser::StrToRot(QString::fromLatin1(c.text), r), c.ok);
    if (c.ok) {
      EXPECT_EQ(r, c.rot);
    }
  }
  // The same folding seen from outside: two full turns backwards must still end as 0 in the
  // component.
  const Parsed p = parse("TOP SIDE:\nR1 1 2 -720\n", pptCadstar3);
  ASSERT_EQ(p.all().size(), 1u);
  EXPECT_EQ(p.all()[0].rot, 0.0f);
}

TEST(PnPParser, SplitsTokensAtBlanksAndTabs) {
  QString line = QStringLiteral("F8\t10   20 rest");
  QString token;
  TPnPParser::GetToken(line, u' ', token);
  EXPECT_EQ(token, "F8");
  // The token and its separator are cut from the front of the line, so repeated calls walk through
  // it.
  EXPECT_EQ(line, "10   20 rest");
  TPnPParser::GetToken(line, u' ', token);
  TPnPParser::GetToken(line, u' ', token);
  TPnPParser::GetToken(line, u' ', token);
  // Four calls reach the last word, which shows that the three blanks before 20 act as one
  // separator and give no empty tokens.
  EXPECT_EQ(token, "rest");
  EXPECT_TRUE(line.isEmpty());
}

// clang-format off
const struct { const char* name; QByteArray text; TPnPParserType type; } kRecognition[] = {
    {"Empty",                "",                                       pptUnknown},
    {"EotWinsOverLaterRules", "*DESIGN\r\nrow\r\nEOT\r\n",             pptSiemens},
    {"PanasonicNeedsEnd",    "*ID*\r\n*SIDE1*\r\n",                    pptUnknown},
    {"Panasonic",            "*ID*\r\n*SIDE1*\r\n*END*",               pptPanasonic},
    {"MyDataMount",          "B x\r\nE\r\n",                           pptMyDataMnt},
    {"OneLineIsUnknown",     "VERSION = 1\r\n",                        pptUnknown},
    {"AltiumTwoBlanks",      "Designator Pattern  X\r\n",              pptAltium},
    {"AltiumOneBlank",       "Designator Pattern X\r\n",               pptUnknown},
    {"NameArtNrCsv",         "a\r\nCreated by x\r\nb\r\nName,ART_NR,c\r\n", pptMysteryCsv},
    {"SiemensCadAscii",      "a\r\n U CAD-ASCII \r\nb\r\n\r\n",        pptSiemens},
    {"SMF",                  "a\r\nb\r\nc\r\nPLACER;\r\nPads-Software;\r\n", pptSMF},
    {"Utf8Mark",             "\xEF\xBB\xBF$HEADER$\r\n",               pptAIS},
};
// clang-format on
TEST(PnPParser, RecognizesByFirstAndLastLines) {
  // Both ends of a file count: a closing EOT makes it Siemens although *DESIGN opens it, and
  // Panasonic needs its *END*. Altium's heading needs two blanks in a row somewhere, which one
  // blank does not replace, and a UTF-8 byte order mark before the first word is ignored.
  for (const auto& c : kRecognition) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recognize(c.text), c.type);
  }
}

// One placement list written in every layout by make_pnp_fixtures.py from the layouts' column
// descriptions: each reading gives the list back, and each file but Altium's second layout (which
// only a caller names) is recognised as its layout.
class PnPFixtures : public testing::TestWithParam<std::pair<const char*, TPnPParserType>> {};

TEST_P(PnPFixtures, GivesThePlacementListBack) {
  const QString dir = testDataDir() + QStringLiteral("/cadreaders/pnp/");
  const QString name = QString::fromLatin1(GetParam().first);
  const QByteArray text = readFile(dir + name + QStringLiteral(".txt"));
  // Stops here when the fixture cannot be read; an empty text would otherwise give confusing
  // failures further down.
  ASSERT_FALSE(text.isEmpty());
  EXPECT_EQ(recognize(text), GetParam().second == pptAltium2 ? pptUnknown : GetParam().second);

  const Parsed p = parse(text, GetParam().second);
  const auto got = p.all();
  const QStringList expected =
      QString::fromLatin1(readFile(dir + name + QStringLiteral(".expected"))).split(u'\n', Qt::SkipEmptyParts);
  // Has to be fatal, since the loop below indexes the parsed list by the expected one.
  ASSERT_EQ(got.size(), size_t(expected.size()));
  bool anyBottom = false;
  for (qsizetype i = 0; i < expected.size(); ++i) {
    // An expected row holds the name, x and y in nanometres, the rotation and the side, with B for
    // bottom.
    const QStringList e = expected[i].split(u' ');
    // Top rows come first, then bottom rows, each in file order.
    const auto& g = got[size_t(i)];
    SCOPED_TRACE(e[0].toStdString());
    EXPECT_EQ(g.name, e[0]);
    EXPECT_NEAR(g.x, e[1].toInt(), 10);  // single precision
    EXPECT_NEAR(g.y, e[2].toInt(), 10);
    EXPECT_EQ(g.rot, e[3].toFloat());
    EXPECT_EQ(g.bottom, e[4] == u'B');
    anyBottom |= g.bottom;
  }
  // Expects a top layer for every fixture and a bottom one only if some row was placed there.
  EXPECT_EQ(p.result, 1 | (anyBottom ? 2 : 0));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(, PnPFixtures, testing::Values(
    std::pair{"pptAIS", pptAIS}, std::pair{"pptAllegro", pptAllegro}, std::pair{"pptAllegro2", pptAllegro2},
    std::pair{"pptAllegroSmt", pptAllegroSmt}, std::pair{"pptAltium", pptAltium}, std::pair{"pptAltium2", pptAltium2},
    std::pair{"pptCadstar", pptCadstar}, std::pair{"pptCadstar2", pptCadstar2}, std::pair{"pptCadstar3", pptCadstar3},
    std::pair{"pptDynapert", pptDynapert}, std::pair{"pptKicad", pptKicad}, std::pair{"pptMyDataMnt", pptMyDataMnt},
    std::pair{"pptMyData", pptMyData}, std::pair{"pptMysteryCsv", pptMysteryCsv}, std::pair{"pptNetWizard", pptNetWizard},
    std::pair{"pptOrcad", pptOrcad}, std::pair{"pptPanasonic", pptPanasonic}, std::pair{"pptQuad", pptQuad},
    std::pair{"pptSiemens", pptSiemens}, std::pair{"pptSMF", pptSMF}, std::pair{"pptSupermax", pptSupermax},
    std::pair{"pptSVM", pptSVM}, std::pair{"pptVitesse", pptVitesse}, std::pair{"pptZevaTech", pptZevaTech}),
    [](const auto& info) { return std::string(info.param.first); });
// clang-format on

TEST(PnPParser, ZeroSumDropsOnlyTheEmptyRow) {
  // A row is dropped when x, y and rotation are all zero. B survives by its rotation, and C shows
  // that the three values must be tested one by one and not by their sum.
  const Parsed p = parse("TOP SIDE:\nA 0 0 0\nB 0 0 90\nC 10 -10 0\n", pptCadstar3);
  const auto got = p.all();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "B");
  EXPECT_EQ(got[1].name, "C");  // X + Y + rotation = 0, yet a real position
}

TEST(PnPParser, NewLayersKeepRowsApartAndNumberFiducials) {
  // Fiducials get running names in place of the A and B of the file. The two R1 rows both stay,
  // because rows are merged by designator only into a layer that the caller passes in.
  const Parsed p = parse("#P\r\n#M;A;1;2\r\n#M;B;3;4\r\n#CP;R1;0;1;1\r\n#CP;R1;0;2;2\r\n#F\r\n", pptVitesse);
  const auto got = p.all();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].name, "FID1");
  EXPECT_EQ(got[1].name, "FID2");
  EXPECT_EQ(got[2].name, "R1");
  EXPECT_EQ(got[3].name, "R1");

  // MyData placements without a designator line stay apart too.
  const Parsed m = parse("F1\r\nM1 1 1 0 a\r\nM1 2 2 0 b\r\nE\r\n", pptMyData);
  EXPECT_EQ(m.all().size(), 2u);
}

// Panasonic lists are in millimetres unless "E=G70" switches them to inches.
TEST(PnPParser, PanasonicInches) {
  // The same row is read in both units: 1 becomes 1000000 nm in millimetres and 25400000 nm in
  // inches. Its y is 2, so it must be twice x in either case.
  for (const auto& [text, x] : {std::pair{QByteArray("*ID*\n*SIDE1*\nR1 1 2 90\n*END*"), 1000000},
                                std::pair{QByteArray("*ID*\nE=G70\n*SIDE1*\nR1 1 2 90\n*END*"), 25400000}}) {
    SCOPED_TRACE(text.toStdString());
    const auto got = parse(text, pptPanasonic).all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, x);
    EXPECT_EQ(got[0].y, 2 * x);
  }
}

// MyData fiducials: "F3" places one, "C1" two (the second only when its pair reads).
TEST(PnPParser, MyDataFiducials) {
  const Parsed p = parse("F3 1 2 mark\r\nC1 3 4 5 6\r\nC1 7 8 a b\r\nE\r\n", pptMyData);
  const auto got = p.all();
  // One from F3, two from the first C1 and one from the second, whose other pair "a b" is no
  // position. The y values were chosen 1 mm above x, so one table of x values checks both.
  ASSERT_EQ(got.size(), 4u);
  const int32_t xs[] = {1000000, 3000000, 5000000, 7000000};
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].name, QStringLiteral("FID%1").arg(i + 1));
    EXPECT_EQ(got[i].x, xs[i]);
    EXPECT_EQ(got[i].y, xs[i] + 1000000);
  }
}

// A row's trailing words are the part's description; a test point is placed by no machine; the
// layer made for the rows is shown.
TEST(PnPParser, DescriptionsTestPointsAndAShownLayer) {
  const Parsed p = parse("TOP SIDE:\nR1 1 2 90 chip resistor  10k\nTP1 3 4 0\n", pptCadstar3);
  ASSERT_TRUE(p.top);
  EXPECT_TRUE(p.top->FLayerID.Visible);
  // Plain pointers into the parsed layer, which stays their owner.
  std::vector<const TQelFeComponent*> comps;
  for (qsizetype s = 0; s < p.top->FSets.Count(); ++s)
    for (qsizetype f = 0; f < p.top->FSets.GetItem(s)->Features().Count(); ++f)
      if (auto* c = dynamic_cast<const TQelFeComponent*>(p.top->FSets.GetItem(s)->Features().GetItem(f)))
        comps.push_back(c);
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(comps[0]->Des(), "R1");
  // The two blanks before 10k come back as one, since the description is put together again from
  // single tokens.
  EXPECT_EQ(comps[0]->Original(), "chip resistor 10k");
  EXPECT_TRUE(comps[0]->PnP());
  EXPECT_EQ(comps[1]->Des(), "TP1");
  EXPECT_EQ(comps[1]->Original(), "");
  EXPECT_FALSE(comps[1]->PnP());
}

TEST(PnPParser, CallersLayerIsMergedByDesignator) {
  auto top = std::make_unique<TQelLayerItem>(4240);
  auto r1 = std::make_unique<TQelFeComponent>(TQelPoint(5, 5));
  r1->SetDes(QStringLiteral("R1"));
  r1->SetOriginal(QStringLiteral("kept"));
  // Kept as a plain pointer because the layer takes ownership in the next step. Reading through it
  // later shows that the existing component was updated in place and not replaced by a new one.
  TQelFeComponent* kept = r1.get();
  top->AddFeature(std::move(r1));
  TQelLayerItem* callers = top.get();

  std::unique_ptr<TQelLayerItem> bottom;
  QBuffer buffer;
  const int result = TPnPParser::Parse(
      *bufferOf(buffer, "TOP SIDE:\nR1 1 2 90\nR2 3 4 0\nBOTTOM SIDE:\nU1 1 1 0\n"), pptCadstar3, top,
      bottom);
  EXPECT_EQ(result, 2);  // the top layer was the caller's
  EXPECT_EQ(top.get(), callers);
  // R1 moves from (5, 5) to the position in the file, but its description stays, as the row brings
  // none.
  EXPECT_EQ(kept->Location(), TQelPoint(1000000, 2000000));
  EXPECT_EQ(kept->Original(), "kept");
  // Cadstar's third layout turns the other way, so 90 is stored as 360 - 90 = 270.
  EXPECT_EQ(kept->Rot(), 270.0f);
  // R1 was merged and R2 added; two R1 entries would make it three.
  EXPECT_EQ(top->FeatureCount(), 2);
  ASSERT_TRUE(bottom);
  // The bottom layer takes the number after the caller's top layer, 4240 + 1.
  EXPECT_EQ(bottom->LayerID(), 4241);
}

TEST(PnPParser, BottomOnlyFileMakesOnlyTheBottomLayer) {
  const Parsed p = parse("TOP SIDE:\nBOTTOM SIDE:\nU1 1 1 90\n", pptCadstar3);
  EXPECT_EQ(p.result, 2);
  // The heading for the top side alone makes no layer; one appears only with a row to put in it.
  EXPECT_FALSE(p.top);
  ASSERT_TRUE(p.bottom);
  EXPECT_EQ(p.all()[0].rot, 90.0f);  // reversed, then mirrored
}

// clang-format off
const struct { const char* name; QByteArray text; TPnPParserType layout; } kTruncated[] = {
    {"PanasonicRowWithoutNumbers", "*ID*\n*SIDE1*\nR1 a b\nE=G70\n%\n*END*", pptPanasonic},
    {"OrcadWithoutDefinition",     "*DESIGN\nUNIT MM\n",                    pptOrcad},
    {"OrcadEndsAfterComponents",   "*DESIGN\n*CIRCUIT_DEFINITION\n*CIRCUIT_DESCRIPTION\n*CIRCUIT_COMPONENTS", pptOrcad},
    {"AllegroSmtShort",            "|Job\n|Units mm\nR1",                   pptAllegroSmt},
    {"SupermaxShortRow",           "#\nx\n_%CMP%_,x,y,dir,lay\nR1,1\n",      pptSupermax},
    {"KicadShort",                 "### Module positions\n",               pptKicad},
    {"AltiumHeaderOnly",           "Designator",                           pptAltium},
};
// clang-format on
TEST(PnPParser, TruncatedFilesReturnWithoutLayers) {
  // Each text stops or breaks off where its layout expects more. The parser must come back quietly
  // with result 0, having made no layer, instead of throwing or reading past the end.
  for (const auto& c : kTruncated) {
    SCOPED_TRACE(c.name);
    Parsed p;
    ASSERT_NO_THROW(p = parse(c.text, c.layout));
    EXPECT_EQ(p.result, 0);
  }
  EXPECT_TRUE(parse("*ID*\n*SIDE1*\nR1 a b\n*END*", pptPanasonic).all().empty());
}

TEST(PnPParser, SupermaxDirections) {
  const Parsed p = parse("#\nx\n_%CMP%_,x,y,dir,lay\nA,1,1,4,0\nB,1,1,3,0\nC,1,1,3,1\n", pptSupermax);
  const auto got = p.all();
  // Three rows leave two placements. Direction counts quarter turns, so 3 is 270 degrees on top
  // and ends as 90 on the bottom, while 4 is no valid direction and its row is dropped.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rot, 270.0f);
  EXPECT_EQ(got[1].rot, 90.0f);
}

// The corpus's real export and its CSV twin: the same designators and positions, rotations as
// this layout reverses them; the other layout of the corpus is not one of ours.
TEST(PnPParser, ReadsTheCorpusExportLikeItsCsvTwin) {
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/");
  const QByteArray text = readFile(dir + QStringLiteral("protel-pnp/Pick_Place_for_SE_SG_IF_V2.txt"));
  if (text.isEmpty()) QEL_CORPUS_MISSING();
  EXPECT_EQ(recognize(text), pptAltium);
  EXPECT_EQ(recognize(readFile(dir + QStringLiteral("pick-and-place/LED.xy"))), pptUnknown);
  // Its comma-separated twin is no layout of ours either: the user maps its columns.
  EXPECT_EQ(recognize(readFile(dir + QStringLiteral("protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv"))), pptUnknown);

  // Python's csv module reads the twin, so the expected values come from a reader that shares no
  // code with the parser under test. Each row is printed as designator, x, y, layer and rotation
  // with blanks between.
  QProcess py;
  py.start(QStringLiteral("python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import csv,sys\n"
                           "for r in csv.DictReader(open(sys.argv[1], newline='')):\n"
                           "  if r['Designator']: print(r['Designator'], r['Mid X'], r['Mid Y'], r['Layer'], r['Rotation'])\n"),
            dir + QStringLiteral("protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv")});
  // Waits without a time limit, and returns false if python3 cannot be started.
  ASSERT_TRUE(py.waitForFinished(-1));
  const QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // Ensures that the script really printed rows; with an empty list the loop would check nothing.
  ASSERT_GT(rows.size(), 10);

  const Parsed p = parse(text, pptAltium);
  QHash<QString, QList<Placement>> byName;  // a designator may stand twice, as U200 does
  for (const Placement& g : p.all()) byName[g.name].append(g);
  int matched = 0;
  for (const QString& row : rows) {
    const QStringList f = row.split(u' ');
    SCOPED_TRACE(row.toStdString());
    // Cuts off the three letters of the unit and converts mils to nanometres, so 100 mils become
    // 2540000.
    const double x = f[1].chopped(3).toDouble() * 25400, y = f[2].chopped(3).toDouble() * 25400;
    if (x == 0 && y == 0 && f[4].toDouble() == 0) continue;  // the empty row rule
    ASSERT_FALSE(byName.value(f[0]).isEmpty());
    // Takes the placement out of the list, so a second row with the same designator is compared
    // with the next one and not with the same one again.
    const Placement g = byName[f[0]].takeFirst();
    EXPECT_NEAR(g.x, x, 10);
    EXPECT_NEAR(g.y, y, 10);
    EXPECT_EQ(g.bottom, f[3] == u'B');
    // Rounds halves to even under the default rounding mode, as the parser does; ordinary rounding
    // would differ at values such as 90.5.
    const int r = int(std::nearbyint(f[4].toDouble()));
    // On top the rotation is reversed, so 90 becomes 270, and the outer remainder turns 360 back
    // into 0. On the bottom mirroring undoes the reversal, so 90 stays 90.
    EXPECT_EQ(g.rot, float(g.bottom ? r % 360 : (360 - r) % 360));
    ++matched;
  }
  // Rows skipped as empty do not count, so this makes sure that enough real placements were
  // compared.
  EXPECT_GT(matched, 10);
}
