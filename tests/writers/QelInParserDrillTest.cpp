// Drill and rout programs and placement lines through the main reader: route geometry of real
// Excellon files, arc radii, Sieb & Meyer programs and XYR files, and every drill file of the
// corpus.

#include "BoxPrinter.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "readers/QelGerberParser.h"
#include "readers/QelInParser.h"
#include "readers/ReaderTestKit.h"
#include "readers/Recognizer.h"
#include "writers/QelOutParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace readertest;

Parsed parse(const QByteArray& text, TFileType type, int32_t layerId = 512) {
  return parseAs(text, type, layerId, false, QStringLiteral("t.drl"));
}

QString parseError(const QByteArray& text, TFileType type) {
  return parseErrorAs(text, type, 512, false, QStringLiteral("t.drl"));
}

int32_t toolWidth(const TQelFeature* feature) {
  const auto* tool = dynamic_cast<const TQelShDrillTool*>(feature->Shape());
  return tool ? tool->Width() : -1;
}

// A rout path as text: "start tool | L end | CW end @centre | CCW end @centre ...".
std::string describe(const TQelFeSlotItem& slot) {
  auto point = [](TQelPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); };
  std::string text = point(slot.Location()) + " w" + std::to_string(toolWidth(&slot));
  for (qsizetype i = 0; i < slot.Segments().Count(); ++i) {
    const TQelPolyStepItem* step = slot.Segments().GetItem(i);
    switch (step->PolyStepType()) {
      case psLine:
        text += " | L " + point(step->EndLocation);
        break;
      case psCWArc:
        text += " | CW " + point(step->EndLocation) + " @" + point(step->Center);
        break;
      case psCCWArc:
        text += " | CCW " + point(step->EndLocation) + " @" + point(step->Center);
        break;
    }
  }
  return text;
}

std::vector<std::string> routsOf(const TQelLayerItem& layer) {
  std::vector<std::string> result;
  for (const TQelFeSlotItem* slot : featuresOf<TQelFeSlotItem>(layer))
    result.push_back(describe(*slot));
  return result;
}

QByteArray corpusFile(const char* name) {
  QFile file(corpusDir() + QStringLiteral("/") + QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr int32_t kMil = 25400;  // nanometres

}  // namespace

// ---------------------------------------------------------------------------------------------
// Excellon hits, drilled slots and rout paths, against the pictures drawn beside the files (in
// mils there, offset by the tool's radius).

TEST(QelInParserDrill, RouteGeometryOfTheTracespaceFixtures) {
  // clang-format off
  const struct { const char* file; int holes; bool routed; std::vector<std::string> routs; } kCases[] = {
      {"tracespace-gerbers/drill/hit.drl",          1, false, {}},
      {"tracespace-gerbers/drill/slot.drl",         0, false, {"0,0 w12700000 | L 12700000,0"}},
      {"tracespace-gerbers/drill/linear-route.drl", 0, true,  {"0,0 w6350000 | L 6350000,6350000 | L 12700000,0"}},
      // The first path gives radii (A), the second centre offsets (I, J): the same two arcs.
      {"tracespace-gerbers/drill/arc-route.drl",    0, true,
       {"0,0 w6350000 | CW 6350000,6350000 @6350000,0 | CCW 12700000,12700000 @6350000,12700000",
        "19050000,0 w6350000 | CW 25400000,6350000 @25400000,0 | CCW 31750000,12700000 @25400000,12700000"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const QByteArray bytes = corpusFile(c.file);
    ASSERT_FALSE(bytes.isEmpty());
    const Parsed p = parse(bytes, ftExcellon);
    const auto holes = featuresOf<TQelFeHoleItem>(*p.layer);
    ASSERT_EQ(int(holes.size()), c.holes);
    for (const TQelFeHoleItem* hole : holes) {
      EXPECT_EQ(hole->Location(), TQelPoint(0, 0));
      EXPECT_EQ(toolWidth(hole), 500 * kMil);
    }
    EXPECT_EQ(routsOf(*p.layer), c.routs);
    // The rout paths end at M30, which ends them with a warning that says so.
    const QString stop = QStringLiteral(
        "Critical warnings:\r\n"
        "Stop command encountered within rout path. Path may not be correctly closed.");
    EXPECT_EQ(p.report, c.routed ? stop : QString());
  }
}

// Drilled slots: the words on either side of G85 in any order; before any tool is chosen, tool 1
// cuts, as it drills hits there (a slot without a tool ended the reading).
TEST(QelInParserDrill, DrilledSlots) {
  const std::string slot = "25400000,25400000 w1270000 | L 50800000,25400000";
  const Parsed reversed = parse("M48\nINCH\nT1C0.05\n%\nT1\nY1.0X1.0G85Y1.0X2.0\nM30\n", ftDrill);
  EXPECT_EQ(routsOf(*reversed.layer), std::vector<std::string>{slot});
  const Parsed noTool = parse("M48\nINCH\n%\nX1.0Y1.0G85X2.0Y1.0\nM30\n", ftDrill);
  EXPECT_EQ(routsOf(*noTool.layer),
            std::vector<std::string>{"25400000,25400000 w0 | L 50800000,25400000"});
  EXPECT_EQ(noTool.report, QStringLiteral("Critical warnings:\r\n"
                                          "Tool list not found. You must specify tool diameters "
                                          "for this file."));
}

// From (0, 0) to (10, 0) mm: a radius of half the chord puts the centre on the chord; a longer
// one puts it sqrt(6² - 5²) off, right of the travel for G02 and left of it for G03 (the shorter
// arc either way). The half circle and the arcs through 90 or 270 degrees are cut at the axes.
TEST(QelInParserDrill, ArcRadius) {
  // clang-format off
  const struct { const char* name; const char* move; std::string rout; } kCases[] = {
      {"HalfChord", "G02X10.0Y0A5.0", "0,0 w1000000 | CW 5000000,5000000 @5000000,0 | CW 10000000,0 @5000000,0"},
      {"CWLonger",  "G02X10.0Y0A6.0",
       "0,0 w1000000 | CW 5000000,2683375 @5000000,-3316625 | CW 10000000,0 @5000000,-3316625"},
      {"CCWLonger", "G03X10.0Y0A6.0",
       "0,0 w1000000 | CCW 5000000,-2683375 @5000000,3316625 | CCW 10000000,0 @5000000,3316625"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p =
        parse(QByteArray("M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\n") + c.move + "\nM30\n", ftExcellon);
    EXPECT_EQ(routsOf(*p.layer), std::vector<std::string>{c.rout});
  }
  EXPECT_TRUE(parseError("M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\nG01X1.0Y0A5.0\nM30\n", ftExcellon)
                  .contains(QStringLiteral(
                      "Interpolation is not circular. Invalid arc radius A5.0 encountered.")));
  EXPECT_TRUE(parseError("%FSLAX24Y24*%%MOMM*%\nG02X1Y0A5D01*\nM02*\n", ftXGerber)
                  .contains(QStringLiteral("Arc radius not supported for this file type: A5")));
}

// M00 goes on to the tool after the current one, however that one was chosen; a header or a
// tool list in comments leaves no tool current, so M00 there starts at tool 1.
TEST(QelInParserDrill, NextToolCommand) {
  // clang-format off
  const struct { const char* name; const char* text; std::vector<int32_t> widths; } kCases[] = {
      {"AfterSelection",  "M48\nMETRIC\nT1C0.5\nT2C1.0\nT3C1.5\n%\nT2\nX1.0Y1.0\nM00\nX2.0Y2.0\nM30\n",
                          {1000000, 1500000}},
      {"AfterDefinition", "M48\nMETRIC\n%\nT2C1.0\nX1.0Y1.0\nM00\nX2.0Y2.0\nM00\nX3.0Y3.0\nM30\n",
                          {1000000, 0, 0}},
      {"AfterHeader",     "M48\nMETRIC\nT1C0.5\nT2C1.0\n%\nM00\nX1.0Y1.0\nM00\nX2.0Y2.0\nM30\n",
                          {500000, 1000000}},
      {"AfterComments",   "M48\n;T01 Holesize 1. = 0.500000 Tolerance = +0/-0 PLATED MM Quantity = 1\n"
                          ";T02 Holesize 2. = 1.000000 Tolerance = +0/-0 PLATED MM Quantity = 1\n"
                          "%\nM00\nX1.0Y1.0\nM30\n",
                          {500000}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.text, ftExcellon);
    std::vector<int32_t> widths;
    for (const TQelFeHoleItem* hole : featuresOf<TQelFeHoleItem>(*p.layer))
      widths.push_back(toolWidth(hole));
    EXPECT_EQ(widths, c.widths);
  }
}

// The header: a tool size without a decimal point in a file that never names its unit is read in
// inch (it ended the reading); unit codes keep the header open as INCH and METRIC do; a decimal
// point outside the last field of a unit line does not make digits of it.
TEST(QelInParserDrill, HeaderUnitsAndDigits) {
  const Parsed noUnit = parse("M48\nT1C5\n%\nT1\nX01Y01\nM30\n", ftExcellon);
  const auto holes = featuresOf<TQelFeHoleItem>(*noUnit.layer);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->Location(), TQelPoint(254000000, 254000000));  // 010.000 inch
  EXPECT_EQ(toolWidth(holes[0]), 127000000);                          // 5 inch
  EXPECT_EQ(noUnit.report, QStringLiteral("File parsing messages:\r\n"
                                          "Unit of measure not defined. Assuming INCH."));

  // clang-format off
  const struct { const char* name; const char* header; int32_t x; int32_t width; } kCases[] = {
      {"M71ThenZeros",  "M71\nMETRIC,TZ\nT1C0.8\n",  1234000,   800000},
      {"M72ThenTool",   "M72\nINCH,TZ\nT1C0.05\n",   3134360,   1270000},
      // 3.3 mm with zeros kept on the left: X1234 is 123.4 mm.
      {"DotElsewhere",  ";METRIC 1.5,000\nMETRIC,LZ\nT1C0.8\n", 123400000, 800000},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p =
        parse(QByteArray("M48\n") + c.header + "%\nT1\nX1234Y0\nM30\n", ftExcellon);
    const auto hits = featuresOf<TQelFeHoleItem>(*p.layer);
    ASSERT_EQ(hits.size(), 1u) << p.report.toStdString();
    EXPECT_EQ(hits[0]->Location().X, c.x);
    EXPECT_EQ(toolWidth(hits[0]), c.width);
    EXPECT_FALSE(p.report.contains(QStringLiteral("Critical"))) << p.report.toStdString();
  }
}

// Repeated holes that run off the coordinate range end the repetition with a warning; the holes
// made so far stay and the file reads on.
TEST(QelInParserDrill, RepeatBeyondTheCoordinateRange) {
  const Parsed p =
      parse("M48\nINCH\nT1C0.05\n%\nT1\nX0.0Y0.0\nR999999X9.9\nX1.0Y1.0\nM30\n", ftExcellon);
  const auto holes = featuresOf<TQelFeHoleItem>(*p.layer);
  // 8 steps of 9.9 inch fit in the range, the 9th does not; then the hole after the repeat.
  ASSERT_EQ(holes.size(), 10u);
  EXPECT_EQ(holes[8]->Location(), TQelPoint(8 * 251460000, 0));
  EXPECT_EQ(holes[9]->Location(), TQelPoint(25400000, 25400000));
  EXPECT_TRUE(p.report.startsWith(
      QStringLiteral("Critical warnings:\r\nError in repeat hole command (R999999X9.9): ")))
      << p.report.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Sieb & Meyer programs: a "%%" format statement, the program, the "$" tool list at the end.

TEST(QelInParserSiebMeyer, HolesAndRoutPathWithToolsDefinedLast) {
  // Format 3002: millimetres, leading zeros left out, 4.3 digits. Tools in micrometres. A tool
  // change on a line of its own drills nothing: a hole there would double the last one.
  const Parsed p = parse(
      "(program 17\r\n"
      "%%3002\r\n"
      "(first tool\r\n"
      "T01\r\n"
      "X10000Y20000\r\n"
      "X-5Y2500F100\r\n"
      "T02\r\n"
      "X1000Y1000T0\r\n"
      "G01X2000Y1000\r\n"
      "G03X3000Y2000I0J1000\r\n"
      "M30\r\n"
      "$\r\n"
      "T01C800\r\n"
      "T02C1200\r\n",
      ftSiebMeyer);
  const auto holes = featuresOf<TQelFeHoleItem>(*p.layer);
  ASSERT_EQ(holes.size(), 2u);
  EXPECT_EQ(holes[0]->Location(), TQelPoint(10000000, 20000000));
  EXPECT_EQ(holes[1]->Location(), TQelPoint(-5000, 2500000));
  EXPECT_EQ(toolWidth(holes[0]), 800000);
  EXPECT_TRUE(holes[0]->Plating());
  EXPECT_EQ(
      routsOf(*p.layer),
      std::vector<std::string>{
          "1000000,1000000 w1200000 | L 2000000,1000000 | CCW 3000000,2000000 @2000000,2000000"});
  EXPECT_EQ(p.report,
            QStringLiteral("File parsing messages:\r\n"
                           "End of file encountered within rout path. Path ended at (3.0, 2.0)\r\n"
                           "Unsupported command ignored: F100 in block: X-5Y2500F100\r\n\r\n\r\n"
                           "File comments:\r\n"
                           "Unsupported command ignored: (first tool"));
  EXPECT_EQ(p.layer->BoundBox(), p.layer->CalculateBoundingBox(true));
}

TEST(QelInParserSiebMeyer, Format1000ToolListOf91Fields) {
  // 15 tools of six fields each and one more field; tool 2 spreads over a line break, tools 3
  // to 15 are left without a diameter.
  auto toolList = [](int fields) {
    QByteArray list = "$800,1,2,3,4,5$1200,1,2\r\n,3,4,5";
    for (int tool = 3; tool <= 15; ++tool) list += "$,1,2,3,4,5";
    if (fields > 90) list += "$" + QByteArray(fields - 91, ',');
    return list + "\r\n";
  };
  // 1000: millimetres, leading zeros left out, 4.2 digits.
  const QByteArray program = "%%1000\r\nT01\r\nX1000Y250\r\nT02\r\nX2000Y0\r\nT03\r\nX0Y0\r\n";
  const Parsed p = parse(program + toolList(91), ftSiebMeyer);
  const auto holes = featuresOf<TQelFeHoleItem>(*p.layer);
  ASSERT_EQ(holes.size(), 3u);
  EXPECT_EQ(holes[0]->Location(), TQelPoint(10000000, 2500000));
  EXPECT_EQ(toolWidth(holes[0]), 800000);
  EXPECT_EQ(toolWidth(holes[1]), 1200000);
  EXPECT_EQ(toolWidth(holes[2]), 0);  // T03 only selected: a tool of its own without a size
  EXPECT_EQ(p.layer->ShapeCount(), 3);

  EXPECT_TRUE(parseError(program + toolList(90), ftSiebMeyer)
                  .endsWith(QStringLiteral(":\r\nUnable to interpret S&M Format 1000 tool list")));
  EXPECT_TRUE(parseError(program + toolList(92), ftSiebMeyer)
                  .endsWith(QStringLiteral(":\r\nUnable to interpret S&M Format 1000 tool list")));
}

TEST(QelInParserSiebMeyer, RefusedProgramsAndMissingToolList) {
  // clang-format off
  const struct { const char* name; const char* text; const char* error; } kCases[] = {
      {"NoFormat",    "T01\r\nX100Y100\r\n$\r\nT01C800\r\n",       "Sieb and Meyer header command not found"},
      {"BadFormat",   "%%30A2\r\nT01\r\n$\r\nT01C800\r\n",         "Unable to parse Format Statement: %%30A2"},
      {"Radius",      "%%3002\r\nT01\r\nX100Y0R5\r\n$\r\nT01C800\r\n", "Arc radius not supported for this file type: A5"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString error = parseError(c.text, ftSiebMeyer);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("An error was encountered while parsing t.drl:\r\n")));
    EXPECT_TRUE(error.endsWith(QString::fromLatin1(c.error))) << error.toStdString();
  }
  const Parsed p = parse("%%3002\r\nT01\r\nX100Y100\r\nM30\r\n", ftSiebMeyer);
  EXPECT_EQ(p.report, QStringLiteral("Critical warnings:\r\n"
                                     "Tool list not found. You must specify tool diameters for "
                                     "this file."));
  ASSERT_EQ(featuresOf<TQelFeHoleItem>(*p.layer).size(), 1u);
}

// Tools are given in micrometres whatever the unit of the coordinates: an inch program (format
// 3008: 2.4 digits, leading zeros left out) has tools of the same width as a metric one.
TEST(QelInParserSiebMeyer, ToolsOfInchProgramsAreMicrometresToo) {
  const Parsed p = parse("%%3008\r\nT01\r\nX10000Y-5000\r\n$\r\nT01C800\r\n", ftSiebMeyer);
  const auto holes = featuresOf<TQelFeHoleItem>(*p.layer);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->Location(), TQelPoint(25400000, -12700000));
  EXPECT_EQ(toolWidth(holes[0]), 800000);
}

// The recognizer's idea of a program, read through the entry point that types the stream.
TEST(QelInParserSiebMeyer, TypedAndReadByTheCommonEntryPoint) {
  QBuffer buffer;
  buffer.setData("%%3002\r\nT01\r\nX10000Y20000\r\nM30\r\n$\r\nT01C800\r\n");
  buffer.open(QIODevice::ReadOnly);
  ASSERT_EQ(RecognizeFileType(buffer, false), ftSiebMeyer);
  QString report;
  const auto layer = TQelInParser::Parse(buffer, QStringLiteral("p.drl"), 512, report);
  ASSERT_NE(layer, nullptr);
  const auto holes = featuresOf<TQelFeHoleItem>(*layer);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->Location(), TQelPoint(10000000, 20000000));
  EXPECT_TRUE(report.isEmpty()) << report.toStdString();
}

// ---------------------------------------------------------------------------------------------
// XYR placement files.

namespace {

struct Placement {
  std::string des;
  TQelPoint location;
  float rot;
  std::string original;
  bool dnp;
  bool operator==(const Placement&) const = default;
};

void PrintTo(const Placement& p, std::ostream* os) {
  *os << p.des << " (" << p.location.X << ", " << p.location.Y << ") " << p.rot << " '"
      << p.original << "'" << (p.dnp ? " DNP" : "");
}

std::vector<Placement> placementsOf(const TQelLayerItem& layer) {
  std::vector<Placement> result;
  for (const TQelFeComponent* c : featuresOf<TQelFeComponent>(layer)) {
    EXPECT_TRUE(c->PnP());
    result.push_back(
        {c->Des().toStdString(), c->Location(), c->Rot(), c->Original().toStdString(), c->DNP()});
  }
  return result;
}

}  // namespace

// Our own writer's files read back as the components they were written from, in either sense of
// rotation.
TEST(QelInParserXYR, ReadsWhatOurWriterWrote) {
  for (const bool ccw : {false, true}) {
    SCOPED_TRACE(ccw ? "CCW" : "CW");
    TQelLayerItem source(4160);
    if (ccw) source.SetTempStr(QStringLiteral("CCW"));
    const struct {
      const char* name;
      TQelPoint at;
      float rot;
    } kPlaced[] = {
        {"C12::100nF 0603", {12500000, 3000000}, 0},
        {"R1", {-1000000, 250000}, 90},
        {"U7::QFN-48", {7654300, -10000}, 270},
        {"X2", {0, 0}, 180},
    };
    for (const auto& placed : kPlaced) {
      source.AddShape(std::make_unique<TQelShBasic>(1000000, ShPnp, placed.rot));
      auto pad = std::make_unique<TQelFePadItem>(placed.at,
                                                 source.FShapes.GetItem(source.ShapeCount() - 1));
      pad->SetName(QString::fromLatin1(placed.name));
      source.AddFeature(std::move(pad));
    }
    std::unique_ptr<QBuffer> written = ExportXYRStream(&source);
    ASSERT_NE(written, nullptr);
    written->seek(0);
    QString report;
    const auto layer = TQelInParser::Parse(*written, QStringLiteral("board-at.xyr"), 4160, report);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->LayerID(), 4240);
    const std::vector<Placement> expected = {
        {"C12", {12500000, 3000000}, 0, "100nF 0603", false},
        {"R1", {-1000000, 250000}, 90, "", false},
        {"U7", {7654300, -10000}, 270, "QFN-48", false},
        {"X2", {0, 0}, 180, "", false},
    };
    EXPECT_EQ(placementsOf(*layer), expected);
    EXPECT_TRUE(report.isEmpty()) << report.toStdString();

    // The stencil designer's vetting reader places the same file at the same points.
    written->seek(0);
    const auto vetted = TInputParser::Parse(*written, QStringLiteral("board-at.xyr"), ftXYR, report, false);
    ASSERT_NE(vetted, nullptr);
    ScaleToNanometres(*vetted);
    std::vector<TQelPoint> at;
    for (const TQelFePadItem* pad : featuresOf<TQelFePadItem>(*vetted)) at.push_back(pad->Location());
    const std::vector<TQelPoint> sorted = {{12500000, 3000000}, {-1000000, 250000}, {7654300, -10000}, {0, 0}};
    EXPECT_EQ(at, sorted);
  }
}

TEST(QelInParserXYR, LinesCommentsAndBrackets) {
  // clang-format off
  const struct { const char* name; const char* text; std::vector<Placement> placements; } kCases[] = {
      {"NoCommentKeepsTheAngle", "R1\t1.5\t-2\t90\r\n",                  {{"R1", {15000, -20000}, 90, "", false}}},
      {"ClockwiseComment",       ";CW rotation\r\nR1\t0\t0\t90\r\n",    {{"R1", {0, 0}, 270, "", false}}},
      {"CounterClockwise",       ";x\r\n;CCW rotation\r\nR1\t0\t0\t90\r\nR2\t0\t0\t-90\r\nR3\t0\t0\t450\r\n",
                                 {{"R1", {0, 0}, 90, "", false}, {"R2", {0, 0}, 270, "", false}, {"R3", {0, 0}, 90, "", false}}},
      {"BracketsAreDNP",         "[C3]\t1\t2\t0\tdo not fit]\r\n",      {{"C3", {10000, 20000}, 0, "do not fit", true}}},
      {"UnreadableRotationIs0",  "R1\t0\t0\tabc\r\n",                    {{"R1", {0, 0}, 0, "", false}}},
      {"ThreeFieldsAreIgnored",  "R1\t0\t0\r\n\r\nR2 0 0 0\r\n",         {}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.text, ftXYR, 4160);
    EXPECT_EQ(placementsOf(*p.layer), c.placements);
  }
  EXPECT_TRUE(parseError("R1\tx\t0\t0\r\n", ftXYR)
                  .endsWith(QStringLiteral("'x' is not a valid floating point value")));
}

// ---------------------------------------------------------------------------------------------
// Every drill file of the corpus reads, with the holes and rout paths it draws.

// Rows give the holes, the rout paths and the box of their centres; where gerbv reads a file the
// same way, its picture has the same box.
TEST(QelInParserDrillCorpus, EveryDrillFileReads) {
  struct Expected {
    qsizetype holes;
    qsizetype routs;
    TQelBox box;
  };
  // clang-format off
  const struct { const char* file; Expected expected; } kExpected[] = {
      {"gerbv/example/ekf2/drill0.exc",                          {2704, 0, {38369240, 27076400, 196601080, 124180600}}},
      {"gerbv/example/nollezappare/ThruHolePlated.ncd",          {94,   0, {5400000, 3730000, 95830000, 73500000}}},
      {"gerbv/example/numpres/numpres.pcb.output_plated-drill.grb", {85, 0, {4191000, 2921000, 9372600, 6121400}}},
      {"gerbv/example/amacro-ref/jj1.drl",                       {0,    3, {2550000, 77300000, 8550000, 82700000}}},
      {"gerbv/test/inputs/test-drill-slot-drilled-g85.exc",      {0,    1, {53014880, 16494760, 54516020, 16494760}}},
      // 4.4 digits from the last of many FILE_FORMAT comments, trailing zeros left out.
      {"gerbv/test/inputs/LimeSDR-QPCIe_1v2-RoundHoles.drl",     {4255, 0, {50000, 6999900, 190025000, 111200000}}},
      // No zero statement: values with leading zeros and no trailing ones leave out trailing
      // zeros (X1397 is 139.7 mm; gerbv reads it as 1.397 mm).
      {"gerbv/test/inputs/test-drill-trailing-zero-suppression.exc", {215, 0, {123825000, 65420000, 197993000, 157988000}}},
  };
  // clang-format on
  std::map<QString, Expected> expected;
  for (const auto& e : kExpected)
    expected[corpusDir() + QStringLiteral("/") + QString::fromLatin1(e.file)] = e.expected;
  int read = 0;
  QDirIterator it(corpusDir(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const TFileType type = RecognizeFileTypeOfFile(path);
    if (type != ftDrill && type != ftExcellon && type != ftSiebMeyer) continue;
    SCOPED_TRACE(path.toStdString());
    QString report;
    std::unique_ptr<TQelLayerItem> layer;
    ASSERT_NO_THROW(layer = TQelInParser::Parse(path, report, 512));
    ASSERT_NE(layer, nullptr);
    EXPECT_GT(layer->FeatureCount(), 0);
    if (const auto e = expected.find(path); e != expected.end()) {
      EXPECT_EQ(qsizetype(featuresOf<TQelFeHoleItem>(*layer).size()), e->second.holes);
      EXPECT_EQ(qsizetype(featuresOf<TQelFeSlotItem>(*layer).size()), e->second.routs);
      EXPECT_EQ(layer->CalculateBoundingBox(false), e->second.box);
      expected.erase(e);
    }
    ++read;
  }
  EXPECT_TRUE(expected.empty());  // every row found its file
  EXPECT_GE(read, 20);
}
