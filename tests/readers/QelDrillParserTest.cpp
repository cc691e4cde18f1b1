// The older drill reader: Excellon with and without routing, drill data written as Gerber, and
// Sieb & Meyer programs.

#include "readers/QelDrillParser.h"

#include "OlderReaderTestKit.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "platform/Messages.h"
#include "readers/DrillConventions.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

using namespace oldreadertest;

namespace {

// Every test starts without a remembered zero-suppression answer and counts the questions.
class TDrillParserTest : public testing::Test {
protected:
  void SetUp() override {
    ForgetLeadingZerosOmitted();
    fSaved = setMessageHandler([this](const MessageRequest& m) {
      ++fQuestions;
      EXPECT_TRUE(m.text.startsWith(
          "Unable to determine if drill file uses leading or trailing zero suppression."));
      return fAnswer ? mrYes : mrNo;
    });
  }
  void TearDown() override {
    setMessageHandler(fSaved);
    ForgetLeadingZerosOmitted();
  }
  MessageHandler fSaved;
  int fQuestions = 0;
  bool fAnswer = true;
};

std::vector<TQelPoint> holes(const TQelLayerItem& layer) {
  std::vector<TQelPoint> result;
  for (const TQelFeHoleItem* h : featuresOf<TQelFeHoleItem>(layer)) result.push_back(h->Location());
  return result;
}

TEST_F(TDrillParserTest, NumbersUnitsAndTools) {
  struct Row {
    const char* text;
    int32_t x;  // of the first hole
    const char* tool;
  } rows[] = {
      {"M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX12345Y0\nM30\n", 123450, "Drill 8000"},
      {"M48\nINCH,LZ\nT1C0.02\n%\nT1\nX012Y0\nM30\n", 304800, "Drill 5080"},
      {"M48\nINCH,TZ,000.000\nT1C0.02\n%\nT1\nX12345Y0\nM30\n", 3135630,
       "Drill 5080"},  // three decimals
      {"M48\nMETRIC\nT1C0.8\n%\nT1\nX1.5Y0\nM30\n", 15000, "Drill 8000"},
      // No unit named: the tool sizes decide.
      {"T1C0.8\nT2C3.0\nT1\nX1000Y1000\nM30\n", 10000, "Drill 8000"},
      {"T1C0.012\nT2C0.125\nT1\nX1000Y1000\nM30\n", 25400, "Drill 3048"},
      {"T1C032\nT1\nX1000Y1000\nM30\n", 25400, "Drill 813"},  // a size without point: 1/10000 inch
      {"M48\nMETRIC,TZ\n%\nX1000Y1000\nM30\n", 10000,
       "Drill 0"},  // a hit before any tool defines tool 1
      {"M48\nMETRIC,TZ\nT1C0.8\nM95\nT1\nX1000Y1000\nM30\n", 10000,
       "Drill 8000"},  // M95 ends the header
      {"M48\nINCH,TZ\n; Holesize 1. = 32.000000 Tolerance = +2.000000/-2.000000 PLATED MILS "
       "Quantity = 1\n%\nT01\n"
       "X01000Y01000\nM30\n",
       25400, "Drill 8128"},
      // Comment sizes are converted into the header's unit, which they never change.
      {"M48\nMETRIC,TZ\n; Holesize 1. = 32.000000 Tolerance = +2.000000/-2.000000 PLATED MILS "
       "Quantity = 1\n%\nT01\nX1000Y1000\nM30\n",
       10000, "Drill 8128"},
      {"M48\nMETRIC,TZ\n; Holesize 1. = 0.032000 Tolerance = +0.000000/-0.000000 PLATED "
       "Quantity = 1\n%\nT01\nX1000Y1000\nM30\n",
       10000, "Drill 8128"},
      {"M48\nINCH,TZ\n; Holesize 1. = 0.800000 Tolerance = +0.000000/-0.000000 PLATED MM "
       "Quantity = 1\n%\nT01\nX01000Y01000\nM30\n",
       25400, "Drill 8000"},
  };
  for (const Row& r : rows) {
    const Read read = readAs(r.text, ftDrill, "t.drl");
    ASSERT_TRUE(read.layer) << r.text << read.error.toStdString();
    const auto found = holes(*read.layer);
    ASSERT_FALSE(found.empty()) << r.text << read.report.toStdString();
    EXPECT_EQ(found[0].X, r.x) << r.text;
    EXPECT_EQ(describe(*featuresOf<TQelFeHoleItem>(*read.layer)[0]->Shape()),
              QString::fromLatin1(r.tool))
        << r.text;
  }
  EXPECT_EQ(fQuestions, 0);
}

// Incremental positions, the digits a FILE_FORMAT comment gives, and zero suppression read from
// the numbers alone: each row's first two holes, in 100 nm.
TEST_F(TDrillParserTest, PositionModesDigitsAndCountedZeros) {
  struct Row {
    const char* name;
    QByteArray text;
    TFileType type;
    TQelPoint first, second;
  } rows[] = {
      {"IciOn", "M48\nMETRIC,TZ\nICI,ON\nT1C1.0\n%\nT1\nX1000Y1000\nX1000\nM30\n", ftDrill,
       {10000, 10000}, {20000, 10000}},
      {"IciOff", "M48\nMETRIC,TZ\nICI,ON\nICI,OFF\nT1C1.0\n%\nT1\nX1000Y1000\nX1000\nM30\n", ftDrill,
       {10000, 10000}, {10000, 10000}},
      {"G91Drill", "M48\nMETRIC,TZ\nT1C1.0\n%\nG91\nT1\nX1000Y1000\nY-500\nM30\n", ftDrill,
       {10000, 10000}, {10000, 5000}},
      {"G91Routing", "M48\nMETRIC,TZ\nT1C1.0\n%\nG91\nT1\nX1000Y1000\nY-500\nM30\n", ftExcellon,
       {10000, 10000}, {10000, 5000}},
      // Leading zeros omitted: the comment's decimals; trailing zeros omitted: its integer digits.
      {"FileFormatLeading", "M48\n;FILE_FORMAT=2:4\nMETRIC,TZ\nT1C1.0\n%\nT1\nX12345Y0\nX1Y1\nM30\n",
       ftDrill, {12345, 0}, {1, 1}},
      {"FileFormatTrailing", "M48\n;FILE_FORMAT=2:4\nMETRIC,LZ\nT1C1.0\n%\nT1\nX12345Y0\nX1Y1\nM30\n",
       ftDrill, {123450, 0}, {100000, 100000}},
      {"FileFormatRouting", "M48\n;FILE_FORMAT=2:4\nMETRIC,TZ\nT1C1.0\n%\nT1\nX12345Y0\nX1Y1\nM30\n",
       ftExcellon, {12345, 0}, {1, 1}},
      // Only leading zeros written: trailing zeros omitted, 2 integer digits in inch.
      {"OnlyLeadingZeros", "M48\nINCH\nT1C0.02\n%\nT1\nX01234Y01234\nX02Y02\nM30\n", ftDrill,
       {313436, 313436}, {508000, 508000}},
      // Both zeros written in numbers of one length: the trailing zero decides for leading.
      {"BothZerosOneLength", "M48\nINCH\nT1C0.02\n%\nT1\nX01230Y01230\nX00010Y00010\nM30\n",
       ftDrill, {31242, 31242}, {254, 254}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Read read = readAs(r.text, r.type, "t.drl");
    ASSERT_TRUE(read.layer) << read.error.toStdString();
    const auto found = holes(*read.layer);
    ASSERT_EQ(found.size(), 2u) << read.report.toStdString();
    EXPECT_EQ(found[0], r.first);
    EXPECT_EQ(found[1], r.second);
  }
  EXPECT_EQ(fQuestions, 0);
  // A coordinate mode set after the first hole is refused, as a G-code and in the header alike.
  EXPECT_TRUE(readAs("M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nX1000Y1000\nG91\nM30\n", ftExcellon, "t.rou")
                  .error.contains("ERROR: Attempt to change coordinate format within data: G91\r\n"));
}

// M00 moves on to the next defined tool, or leaves none selected so that the next hit makes one;
// M02 ends a format-1 program silently.
TEST_F(TDrillParserTest, StopAndEndCodes) {
  const Read next =
      readAs("M48\nMETRIC,TZ\nT1C0.8\nT2C1.0\n%\nT1\nX1000Y1000\nM00\nX2000Y2000\nM30\n", ftDrill,
             "t.drl");
  ASSERT_TRUE(next.layer) << next.error.toStdString();
  auto found = featuresOf<TQelFeHoleItem>(*next.layer);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(describe(*found[0]->Shape()), "Drill 8000");
  EXPECT_EQ(describe(*found[1]->Shape()), "Drill 10000");
  EXPECT_TRUE(next.report.contains("Warning: M-code ignored: M00\r\n"));

  const Read none = readAs("M48\nMETRIC,TZ\n%\nX1000Y1000\nM00\nX2000Y2000\nM30\n", ftDrill, "t.drl");
  ASSERT_TRUE(none.layer) << none.error.toStdString();
  found = featuresOf<TQelFeHoleItem>(*none.layer);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(none.layer->ShapeCount(), 2);
  EXPECT_NE(found[0]->Shape(), found[1]->Shape());

  for (const char* format : {"FMAT,1", "FMAT,2"}) {
    const Read end = readAs(QByteArray("M48\n") + format + "\nMETRIC,TZ\nT1C1.0\n%\nT1\nX1Y1\nM02\n",
                            ftDrill, "t.drl");
    ASSERT_TRUE(end.layer) << format;
    EXPECT_EQ(end.report.contains("Warning: M-code ignored: M02\r\n"), format[5] == '2') << format;
  }
}

TEST_F(TDrillParserTest, HeaderLinesAndPlating) {
  const Read read = readAs(
      "M48\n;TYPE=NON_PLATED\nMETRIC,TZ\nTCST,OFF\nTOOLS USED\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n",
      ftDrill, "t.drl");
  ASSERT_TRUE(read.layer) << read.error.toStdString();
  EXPECT_TRUE(read.report.contains("Warning: Excellon header command ignored: M48\r\n"));
  EXPECT_TRUE(read.report.contains("Warning: Excellon header command ignored: TCST,OFF\r\n"));
  EXPECT_TRUE(read.report.contains("Warning: Excellon header command ignored: TOOLS USED\r\n"));
  EXPECT_TRUE(read.report.contains("Warning: M-code ignored: M30\r\n"));
  EXPECT_TRUE(read.report.endsWith("Drill image \r\n"));
  const auto found = featuresOf<TQelFeHoleItem>(*read.layer);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0]->Plating());
  EXPECT_EQ(describe(*found[0]->Shape()), "Drill 8000 NP");
}

TEST_F(TDrillParserTest, RepeatsSlotsAndMissingTools) {
  const Read repeat =
      readAs("M48\nINCH,LZ\nT1C0.02\n%\nT1\nX0Y0\nR5X1000\nM30\n", ftDrill, "t.drl");
  ASSERT_TRUE(repeat.layer) << repeat.error.toStdString();
  const auto found = holes(*repeat.layer);
  ASSERT_EQ(found.size(), 6u);
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], TQelPoint(int32_t(i) * 2540000, 0));

  const Read slot =
      readAs("M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nX1000Y1000G85X5000Y1000\nM30\n", ftDrill, "t.drl");
  ASSERT_TRUE(slot.layer) << slot.error.toStdString();
  const auto slotItems = featuresOf<TQelFeSlotItem>(*slot.layer);
  ASSERT_EQ(slotItems.size(), 1u);
  EXPECT_EQ(slotItems[0]->Name(), "HIGHLIGHT");
  EXPECT_EQ(slotItems[0]->Location(), TQelPoint(10000, 10000));
  EXPECT_EQ(slotItems[0]->GetEndLocation(), TQelPoint(50000, 10000));

  // A tool that is selected but can never be defined: a warning, no hole, no empty tool.
  for (const char* tool : {"T1000", "T0"}) {
    const Read missing = readAs(
        QByteArray("M48\nMETRIC,TZ\n%\n") + tool + "\nX1000Y1000\nR2X100\nM30\n", ftDrill, "t.drl");
    ASSERT_TRUE(missing.layer) << tool << missing.error.toStdString();
    EXPECT_EQ(missing.layer->FeatureCount(), 0) << tool;
    EXPECT_TRUE(
        missing.report.contains(QStringLiteral("Warning: Undefined tool: ") + tool + "\r\n"))
        << tool;
  }
}

// Codes the readers pass over are report lines, and the reading goes on.
TEST_F(TDrillParserTest, IgnoredCodesAreReportLines) {
  // clang-format off
  const struct { const char* name; QByteArray text; TFileType type; const char* line; } kCases[] = {
      {"DrillG05",        "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG05\nX1000Y1000\nM30\n",         ftDrill,     "Warning: G-code ignored: G05"},
      {"DrillG93",        "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG93X0Y0\nX1000Y1000\nM30\n",     ftDrill,     "Warning: G-code ignored: G93X0Y0"},
      {"RoutingG07",      "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG07\nX1000Y1000\nM30\n",         ftExcellon,  "Warning: G-code ignored: G07"},
      {"RoutingG41",      "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG41\nX1000Y1000\nM30\n",         ftExcellon,  "Routing compensation G-code ignored: G41"},
      {"SiebMeyerM49",    "%%3000\nT1\nM49 stop\nX1000Y1000\n$\nT1C800\n",                 ftSiebMeyer, "Warning: Command ignored: M49 stop"},
      {"SiebMeyerSlash",  "%%3000\nT1\n/X2000Y2000\nX1000Y1000\n$\nT1C800\n",              ftSiebMeyer, "Warning: Command ignored: /X2000Y2000"},
      {"SiebMeyerZWord",  "%%3000\nT1\nX1000Y1000Z5\n$\nT1C800\n",                        ftSiebMeyer, "Warning: Command ignored: Z5"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Read read = readAs(c.text, c.type, "t.drl");
    ASSERT_TRUE(read.layer) << read.error.toStdString();
    EXPECT_TRUE(read.report.contains(QString::fromLatin1(c.line) + "\r\n"))
        << read.report.toStdString();
    EXPECT_EQ(holes(*read.layer), std::vector<TQelPoint>{TQelPoint(10000, 10000)});
  }
  EXPECT_TRUE(readAs("%%3000\nTA\n$\nT1C800\n", ftSiebMeyer, "t.drl")
                  .error.contains("ERROR: Unable to interpret command: TA\r\n"));
}

TEST_F(TDrillParserTest, RefusedLines) {
  struct Row {
    const char* line;
    const char* error;
  } rows[] = {
      {"X100Y100G81", "ERROR: Unsupported \"canned cycle\" G-code encountered: X100Y100G81"},
      {"R5M02X100", "ERROR: Unsupported repeat command ignored: R5M02X100"},
      {"R2000000X100", "ERROR: Too many repeats in repeat hole command: R2000000X100"},
      {"M99", "ERROR: Invalid or unsupported M-code: M99"},
      {"QQQ", "ERROR: Invalid or unsupported command ignored: QQQ"},
      {"G01", "ERROR: Unsupported routing G-code encountered: G01"},
      {"G99", "ERROR: Invalid or unsupported G-code: G99"},
      {"X100Y100\nG90", "ERROR: Attempt to change coordinate format within data: G90"},
      {"TX1", "ERROR: Unable to interpret tool definition: TX1"},
  };
  for (const Row& r : rows) {
    const Read read = readAs(QByteArray("M48\nMETRIC,TZ\nT1C1.0\n%\nT1\n") + r.line + "\nM30\n",
                             ftDrill, "t.drl");
    EXPECT_FALSE(read.layer) << r.line;
    EXPECT_TRUE(read.error.startsWith("Errors encountered:\r\n")) << r.line;
    EXPECT_TRUE(read.error.contains(QString::fromLatin1(r.error) + "\r\nDrill image \r\n"))
        << r.line << "\n"
        << read.error.toStdString();
  }
}

// A number that does not read, or does not fit 32 bits, is no reader error: the conversion or
// range error itself leaves the reader, with no layer, in every reader that takes coordinates.
TEST_F(TDrillParserTest, NumbersThatDoNotReadRaiseConversionAndRangeErrors) {
  struct Row {
    const char* name;
    QByteArray text;
    TFileType type;
    bool range;  // else a conversion error
  } rows[] = {
      {"TwoPoints", "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nX1.2.3Y0\nM30\n", ftDrill, false},
      {"LettersLeading", "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nX12Y3A\nM30\n", ftDrill, false},
      {"LettersTrailing", "M48\nMETRIC,LZ\nT1C1.0\n%\nT1\nX12Y3A\nM30\n", ftDrill, false},
      {"Repeat", "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nX0Y0\nR2X1Q\nM30\n", ftDrill, false},
      {"TooFar", "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nX999999.0Y0\nM30\n", ftDrill, true},
      {"TooFarInRouting", "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG00X0Y0\nG01X0Y999999.0\nM30\n", ftExcellon, true},
      {"GerberDrill", "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.02*%\nD10*\nX1Z2Y0D03*\nM02*\n", ftGerber, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QBuffer buffer;
    buffer.setData(r.text);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    std::unique_ptr<TQelLayerItem> layer;
    try {
      layer = TInputParser::Parse(buffer, QStringLiteral("t.drl"), r.type, report, true);
      ADD_FAILURE() << "no failure";
    } catch (const EConvertError& e) {
      EXPECT_FALSE(r.range) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" is not a valid floating point value")) ||
                  e.Message().endsWith(QStringLiteral(" is not a valid integer value")))
          << e.Message().toStdString();
    } catch (const ERangeError& e) {
      EXPECT_TRUE(r.range) << e.Message().toStdString();
      EXPECT_EQ(e.Message(), QStringLiteral("Range check error"));
    } catch (const Exception& e) {
      ADD_FAILURE() << "raised as " << e.Message().toStdString();
    }
    EXPECT_EQ(layer, nullptr);
  }
}

TEST_F(TDrillParserTest, ZeroSuppressionAnswerIsAskedOnceForBothReaders) {
  fAnswer = false;  // trailing zeros omitted
  const QByteArray ambiguous = "M48\nINCH\nT1C0.02\n%\nT1\nX12345Y12345\nM30\n";
  const Read first = readAs(ambiguous, ftDrill, "a.drl");
  const Read second = readAs(ambiguous, ftDrill, "b.drl");
  EXPECT_EQ(fQuestions, 1);
  ASSERT_TRUE(first.layer && second.layer);
  EXPECT_EQ(holes(*first.layer)[0].X, 313563000 / 100);  // 12.345 inch
  EXPECT_EQ(holes(*second.layer)[0], holes(*first.layer)[0]);
  // The main reader takes the same remembered answer.
  QBuffer buffer;
  buffer.setData(ambiguous);
  buffer.open(QIODevice::ReadOnly);
  QString report;
  TQelInParser::Parse(buffer, "c.drl", 0, false, report, ftDrill);
  EXPECT_EQ(fQuestions, 1);
  // A file that says so decides for the files after it.
  readAs("M48\nINCH,TZ\nT1C0.02\n%\nT1\nX1Y1\nM30\n", ftDrill, "d.drl");
  EXPECT_EQ(holes(*readAs(ambiguous, ftDrill, "e.drl").layer)[0].X, 313563);
  EXPECT_EQ(fQuestions, 1);
}

TEST_F(TDrillParserTest, RoutedPaths) {
  const QByteArray head = "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG00X0Y0\nG01X10000Y0\n";
  const Read radius = readAs(head + "G03X20000Y10000A10000\nM16\nM30\n", ftExcellon, "t.rou");
  ASSERT_TRUE(radius.layer) << radius.error.toStdString();
  auto paths = featuresOf<TQelFeSlotItem>(*radius.layer);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0]->Segments().Count(), 2);
  EXPECT_EQ(paths[0]->Location(), TQelPoint(0, 0));
  EXPECT_EQ(paths[0]->Segments().GetItem(1)->Center, TQelPoint(100000, 100000));
  EXPECT_EQ(paths[0]->Segments().GetItem(1)->PolyStepType(), psCCWArc);
  // I and J lead from the move's start to the centre, which is as far from the end.
  const Read offsets = readAs(head + "G02X20000Y-10000I0J-10000\nG05\nM30\n", ftExcellon, "t.rou");
  ASSERT_TRUE(offsets.layer) << offsets.error.toStdString();
  paths = featuresOf<TQelFeSlotItem>(*offsets.layer);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->Segments().GetItem(1)->Center, TQelPoint(100000, -100000));
  // A positioning move is a routed move too.
  const Read afterMove =
      readAs(head + "G00X30000Y0\nG02X40000Y10000I10000J0\nM30\n", ftExcellon, "t.rou");
  paths = featuresOf<TQelFeSlotItem>(*afterMove.layer);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1]->Segments().GetItem(0)->Center, TQelPoint(400000, 0));
  // A radius shorter than half the chord grows to half the chord and stays for the next arc.
  const Read grown = readAs(head + "G03X20000Y0A2000\nG03X25000Y5000\nM30\n", ftExcellon, "t.rou");
  ASSERT_TRUE(grown.layer) << grown.error.toStdString();
  paths = featuresOf<TQelFeSlotItem>(*grown.layer);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0]->Segments().Count(), 4);
  EXPECT_EQ(paths[0]->Segments().GetItem(2)->Center, TQelPoint(150000, 0));
  EXPECT_EQ(paths[0]->Segments().GetItem(3)->Center, TQelPoint(200000, 50000));
  const Read noHeader = readAs("G00X1000Y1000\nM30\n", ftExcellon, "t.rou");
  EXPECT_TRUE(noHeader.error.contains(
      "ERROR: Parsing of Excellon routing file without header is not supported.\r\n"));
}

// An arc under the tool's half width is cut straight; an arc of more than a quarter turn is split
// into quarter turns that meet on its circle.
TEST_F(TDrillParserTest, RoutedArcsTooSmallOrLarge) {
  const QByteArray head = "M48\nMETRIC,TZ\nT1C1.0\n%\nT1\nG00X10000Y0\n";
  const Read small = readAs(head + "G03X10400Y400A400\nM16\nM30\n", ftExcellon, "t.rou");
  ASSERT_TRUE(small.layer) << small.error.toStdString();
  auto paths = featuresOf<TQelFeSlotItem>(*small.layer);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0]->Segments().Count(), 1);
  EXPECT_EQ(paths[0]->Segments().GetItem(0)->PolyStepType(), psLine);
  EXPECT_EQ(paths[0]->Segments().GetItem(0)->EndLocation, TQelPoint(104000, 4000));

  const Read half = readAs(head + "G03X30000Y0I10000J0\nM16\nM30\n", ftExcellon, "t.rou");
  ASSERT_TRUE(half.layer) << half.error.toStdString();
  paths = featuresOf<TQelFeSlotItem>(*half.layer);
  ASSERT_EQ(paths.size(), 1u);
  const auto& steps = paths[0]->Segments();
  ASSERT_EQ(steps.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(steps.GetItem(i)->PolyStepType(), psCCWArc);
    EXPECT_EQ(steps.GetItem(i)->Center, TQelPoint(200000, 0));
  }
  // Counter-clockwise from the left of the circle: through its lowest point.
  EXPECT_EQ(steps.GetItem(0)->EndLocation, TQelPoint(200000, -100000));
  EXPECT_EQ(steps.GetItem(1)->EndLocation, TQelPoint(300000, 0));
}

TEST_F(TDrillParserTest, DrillDataWrittenAsGerber) {
  const Read read = readAs(
      "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\nX100Y100D03*\nG36*\nX0Y0D02*\nX100Y0D01*\nG37*"
      "\n"
      "X200Y100D02*\nX300Y100D01*\nM02*\n",
      ftXGerber, "t--0.gbr");
  ASSERT_TRUE(read.layer) << read.error.toStdString();
  EXPECT_EQ(holes(*read.layer), std::vector<TQelPoint>{TQelPoint(2540, 2540)});
  const auto slotItems = featuresOf<TQelFeSlotItem>(*read.layer);
  ASSERT_EQ(slotItems.size(), 1u);
  EXPECT_EQ(slotItems[0]->Location(), TQelPoint(5080, 2540));
  EXPECT_EQ(describe(*slotItems[0]->Shape()), "Drill 2540");
  EXPECT_TRUE(read.report.contains("Drill image \r\n1 polygon regions ignored.\r\n"))
      << read.report.toStdString();
  for (const char* bad : {"%AMX*1,1,1,0,0*%", "%LPC*%", "%IPNEG*%"})
    EXPECT_TRUE(readAs(QByteArray("%FSLAX24Y24*%\n") + bad + "\nM02*\n", ftXGerber, "t--0.gbr")
                    .error.contains(
                        "ERROR: Extended Gerber parameter code not allowed in Drill Gerber file: "))
        << bad;
  EXPECT_TRUE(
      readAs("%FSLAX24Y24*%\n%ADD10C,0.01*%\nD10*\nX0Y0D02*\nX100Y100I50J0D01*\n", ftXGerber,
             "t--0.gbr")
          .error.contains("ERROR: Unsupported arc slot encountered in Gerber Drill file\r\n"));
}

// The parameter commands of drill data as Gerber besides apertures: format, name, attributes of the
// tools, file attributes, and the codes that are only reported.
TEST_F(TDrillParserTest, GerberDrillParameters) {
  const Read read = readAs(
      "%FSTAX24Y24*%\n%MOIN*%\n%INBOARD1*%\n%TF.GerberVersion,J2*%\n%TF.Part,Single*%\n"
      "%OFA0B0*%\n%IPPOS*%\n%SRX1Y1I0J0*%\n%XYZ1*%\n"
      "%TA.AperFunction,ComponentDrill*%\n%ADD10C,0.01*%\n%TD*%\n%ADD11C,0.02*%\n"
      "D10*\nX015Y015D03*\nD11*\nX02Y01D03*\nM02*\n",
      ftXGerber, "t--0.gbr");
  ASSERT_TRUE(read.layer) << read.error.toStdString();
  // Trailing zeros omitted, two integer digits: 1.5 and 2.0 inch.
  EXPECT_EQ(holes(*read.layer), (std::vector<TQelPoint>{{381000, 381000}, {508000, 254000}}));
  const auto found = featuresOf<TQelFeHoleItem>(*read.layer);
  EXPECT_EQ(found[0]->Shape()->Attr, ".AperFunction=ComponentDrill");
  EXPECT_EQ(found[1]->Shape()->Attr, "");
  for (const char* line : {"Drill image BOARD1",
                           "Unknown Gerber Version may contain unsupported features: "
                           "TF.GerberVersion,J2",
                           "Unsupported Gerber File Attribute ignored: TF.Part,Single",
                           "Warning: Extended Gerber parameter code ignored: OFA0B0",
                           "Warning: Extended Gerber parameter code ignored: IPPOS",
                           "Warning: Extended Gerber parameter code ignored: SRX1Y1I0J0",
                           "Warning: Extended Gerber parameter code ignored (unknown parameter): "
                           "XYZ1"})
    EXPECT_TRUE(read.report.contains(QString::fromLatin1(line) + "\r\n"))
        << line << "\n" << read.report.toStdString();
  EXPECT_FALSE(readAs("%TF.GerberVersion,J1*%\n%FSLAX24Y24*%\nM02*\n", ftXGerber, "t--0.gbr")
                   .report.contains("Unknown Gerber Version"));
  EXPECT_TRUE(readAs("%FSLAX*%\nM02*\n", ftXGerber, "t--0.gbr")
                  .error.contains("ERROR: Unable to parse Format Statement: FSLAX\r\n"));
  EXPECT_TRUE(readAs("%FSLAX24Y24*%\n%SRX2Y1*%\nM02*\n", ftXGerber, "t--0.gbr")
                  .error.contains("not allowed in Drill Gerber file: SRX2Y1\r\n"));
}

TEST_F(TDrillParserTest, SiebMeyerPrograms) {
  const Read mm = readAs("%%3000\nT1\nX1000Y2000\nX1500Y2000\n$\nT1C0.8\n", ftSiebMeyer, "t.drl");
  ASSERT_TRUE(mm.layer) << mm.error.toStdString();
  EXPECT_EQ(holes(*mm.layer), (std::vector<TQelPoint>{{10000, 20000}, {15000, 20000}}));
  EXPECT_EQ(describe(*featuresOf<TQelFeHoleItem>(*mm.layer)[0]->Shape()), "Drill 8000");
  // Format 1: fifteen tools in a table of 91 items, six to a tool.
  QStringList items(91, QStringLiteral("x"));
  items[0] = "800";
  items[6] = "1200";
  const Read table =
      readAs("%%1000\nT2\nX1000Y1000\n$" + items.join(',').toLatin1() + "\n", ftSiebMeyer, "t.drl");
  ASSERT_TRUE(table.layer) << table.error.toStdString();
  EXPECT_EQ(describe(*featuresOf<TQelFeHoleItem>(*table.layer)[0]->Shape()), "Drill 12000");
  // The format code's last digits give unit, omitted zeros and digits; X1234 read by each.
  const struct {
    const char* format;
    int32_t x;
  } kFormats[] = {
      {"%%3001", 123400},    // mm, leading omitted, 2 decimals: 12.34 mm
      {"%%3003", 1234000},   // mm, trailing omitted, 3 integer digits: 123.4 mm
      {"%%3004", 12340000},  // mm, trailing omitted, 4 integer digits: 1234 mm
      {"%%3007", 313436},    // inch, leading omitted, 3 decimals: 1.234 inch
      {"%%3008", 31344},     // inch, leading omitted, 4 decimals: 0.1234 inch
      {"%%3009", 3134360},   // inch, trailing omitted, 2 integer digits: 12.34 inch
  };
  for (const auto& f : kFormats) {
    const Read r =
        readAs(QByteArray(f.format) + "\nT1\nX1234Y0\n$\nT1C800\n", ftSiebMeyer, "t.drl");
    ASSERT_TRUE(r.layer) << f.format << ' ' << r.error.toStdString();
    EXPECT_EQ(holes(*r.layer), std::vector<TQelPoint>{TQelPoint(f.x, 0)}) << f.format;
  }
  EXPECT_TRUE(readAs("%%30X0\n", ftSiebMeyer, "t.drl")
                  .error.contains("ERROR: Unable to parse Format Statement: %%30X0"));
  EXPECT_TRUE(readAs("%%3000\nG92\n$\n", ftSiebMeyer, "t.drl")
                  .error.contains("ERROR: Invalid or unsupported command encountered: G92"));
}

}  // namespace
