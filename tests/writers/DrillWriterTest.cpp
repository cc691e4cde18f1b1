/*
 * Exercises drill and rout export at three levels: hit positions of single slot steps, complete
 * files, and files read back by another program or by the reader. The slot step tests call
 * drilledSlotStepHits directly. The others build a small layer, pass it through
 * TQelOutParser::ToStream and examine the text line by line, against golden files, with a small
 * router simulation, or as an image drawn by gerbv. The fixture's fixed clock is shared by the
 * whole-file tests, so their time stamps stay constant. The gerbv part is compiled only with
 * QEL_DRILL_RENDER_TESTS.
 */
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "readers/QelInParser.h"
#include "writers/QelOutDrill.h"
#include "writers/QelOutParser.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#ifdef QEL_DRILL_RENDER_TESTS
#include <QImage>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Coordinates and diameters are whole numbers, a million to the millimetre, so one unit is a
// nanometre. An int32_t therefore reaches only about 2147 mm either side of zero.
constexpr int32_t kMm = 1000000;

// Rounds instead of truncating, because a product such as 40.125 * kMm need not come out as an
// exact whole number in a double, and truncation could lose a unit.
TQelPoint mmPoint(double x, double y) {
  return TQelPoint(int32_t(std::lround(x * kMm)), int32_t(std::lround(y * kMm)));
}

// The file's stamps are fixed, so whole files compare byte for byte.
class DrillWriter : public testing::Test {
protected:
  void SetUp() override {
    setClockForTesting(
        [] { return QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), QTimeZone(7200)); });
  }
  // GoogleTest runs this even after a fatal failure in the test body, so the fixed time does not
  // stay installed for tests that run later in the same process.
  void TearDown() override { setClockForTesting({}); }
};

// The layer takes ownership of the tool; the returned pointer is for naming that tool in features
// and lives no longer than the layer. The cast is sound because the shape just added is the last
// one.
TQelShDrillTool* addTool(TQelLayerItem& layer, double diameterMm, bool plated = true) {
  layer.AddShape(std::make_unique<TQelShDrillTool>(int32_t(std::lround(diameterMm * kMm)), plated));
  return static_cast<TQelShDrillTool*>(layer.LastShape());
}

// Takes the tool as a bare pointer, so it has to be one that the same layer already holds. The
// plated flag belongs to the hole and is passed separately from the tool's own.
void addHole(TQelLayerItem& layer, TQelShape* tool, double x, double y, bool plated = true) {
  layer.AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(x, y), tool, plated));
}

// Turns a missing stream into an empty string, which lines() in turn makes an empty list. Latin-1
// maps each byte to one character, so comparing the text is the same as comparing the bytes. The
// stream must arrive rewound, ready for a caller to read from the start.
QString exportText(TQelLayerItem& layer,
                   TParserFormat format,
                   int32_t firstTool = 1,
                   TParserOptions options = {},
                   int32_t layerCount = 4) {
  std::unique_ptr<QBuffer> stream =
      TQelOutParser::ToStream(&layer, format, layerCount, options, firstTool);
  if (!stream) return QString();
  EXPECT_EQ(stream->pos(), 0);
  return QString::fromLatin1(stream->data());
}

// Text that ends in CR LF splits into its lines plus one empty piece, and that piece is checked
// and dropped. Empty input also splits into a single empty piece, so it yields an empty list
// without failing; callers that use first() or an index need their own check.
QStringList lines(const QString& text) {
  QStringList result = text.split(QStringLiteral("\r\n"));
  EXPECT_EQ(result.last(), QString()) << "every line ends with CR LF";
  result.removeLast();
  return result;
}

// Only the writer's own exception becomes text; another type passes through and fails the test.
// The fallback string differs from the expected messages, so an export that wrongly succeeds shows
// up as a plain mismatch.
QString exportError(TQelLayerItem* layer, TParserFormat format) {
  try {
    TQelOutParser::ToStream(layer, format, 4, {}, 1);
  } catch (const EQelExportException& e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

// ---------------------------------------------------------------------------------------------
// The hits of a drilled slot step.

std::vector<double> distancesAlong(TQelPoint from, const std::vector<TQelPoint>& hits) {
  std::vector<double> result;
  for (TQelPoint p : hits) result.push_back(from.DistanceBetween(p) / kMm);
  return result;
}

TEST(DrilledSlotStepHits, StraightStepFollowsThreePasses) {
  // 5 mm with a 1 mm tool: pitch 0.8 mm, quarter 0.2 mm.
  std::vector<double> expected = {5.0};
  // The order counts as well as the positions. After the end point come 0.8 to 4.8 (6 hits), then
  // 0.4 to 4.4 (6 hits) halfway between those, then 0.2 to 5.0 in steps of 0.4 (13 hits) in the
  // gaps still left, 26 in total. The limits 4.9 and 5.1 sit well away from a hit, so rounding
  // that builds up in d cannot add or drop one.
  for (double d = 0.8; d < 5.0; d += 0.8) expected.push_back(d);
  for (double d = 0.4; d < 4.9; d += 0.8) expected.push_back(d);
  for (double d = 0.2; d < 5.1; d += 0.4) expected.push_back(d);  // ends once more at the end
  const TQelPoint from = mmPoint(1, 2);
  // All three targets are exactly 5 mm away: along X, downwards along Y, and on the slope of a
  // 3-4-5 triangle. One list of distances therefore serves for all of them.
  for (const TQelPoint to : {mmPoint(6, 2), mmPoint(1, -3), mmPoint(4, 6)}) {
    SCOPED_TRACE(testing::Message() << "to " << to.X << "," << to.Y);
    const auto hits = drilledSlotStepHits(from, to, TQelPoint(), psLine, kMm);
    const auto got = distancesAlong(from, hits);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "hit " << i;
    EXPECT_EQ(hits.front(), to);
  }
}

// With 4 units the quarter pitch would be 0.8 of a unit, finer than the coordinates can express,
// and filling 3 mm that way would take millions of hits. The result has to be the same single hit
// as for diameter 0.
TEST(DrilledSlotStepHits, ToolWithoutSizeDrillsTheEndOnly) {
  for (const int32_t diameter : {0, 4}) {
    const auto hits =
        drilledSlotStepHits(mmPoint(0, 0), mmPoint(3, 0), TQelPoint(), psLine, diameter);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], mmPoint(3, 0));
  }
}

// clang-format off
const struct ArcCase {
  const char* name;
  double startDeg;
  double sweepDeg;  // signed: negative runs clockwise
} kArcCases[] = {
    {"AcrossMinus180Ccw",  170,   20},  // the angles jump from 180 to -180 on the way
    {"AcrossMinus180Cw",  -170,  -20},
    {"HalfCircleBulging",    0,  180},  // the chord's box is a line: it held no hit of the arc
    {"ThreeQuarters",       45,  270},
    {"FullCircle",          30,  360},
    {"FullCircleCw",        30, -360},
    {"ShortCw",            100,  -35},
};
// clang-format on

TEST(DrilledSlotStepHits, ArcStepsAreFilledAlongTheWholeArc) {
  const TQelPoint centre = mmPoint(10, -4);
  const double radius = 5.0 * kMm;
  const int32_t diameter = kMm;
  // In units this is 8.0 * 1000000 / 10 / 4 = 200000, or 0.2 mm: a quarter of a pitch that is
  // eight tenths of the tool's diameter.
  const double quarterPitch = 8.0 * diameter / 10 / 4;
  for (const ArcCase& c : kArcCases) {
    SCOPED_TRACE(c.name);
    // A point on the circle, rounded to whole units. For the full circles the end angle is 360
    // degrees from the start angle, so from and to are meant to be the same point and only the
    // arc's direction tells the step from an empty one.
    const auto at = [&](double deg) {
      const double rad = deg * std::numbers::pi / 180;
      return TQelPoint(int32_t(std::lround(centre.X + radius * std::cos(rad))),
                       int32_t(std::lround(centre.Y + radius * std::sin(rad))));
    };
    const TQelPoint from = at(c.startDeg);
    const TQelPoint to = at(c.startDeg + c.sweepDeg);
    const auto hits =
        drilledSlotStepHits(from, to, centre, c.sweepDeg < 0 ? psCWArc : psCCWArc, diameter);
    // Every hit lies on the arc, within its sweep; the positions along it leave no gap wider
    // than a quarter pitch, from the start to the end.
    std::vector<double> along = {0};
    for (const TQelPoint p : hits) {
      // Hits have whole coordinates and so cannot sit exactly on the circle; two units of slack
      // cover that rounding.
      EXPECT_NEAR(centre.DistanceBetween(p), radius, 2.0);
      double deg =
          std::atan2(double(p.Y) - centre.Y, double(p.X) - centre.X) * 180 / std::numbers::pi;
      double offset = (c.sweepDeg < 0 ? c.startDeg - deg : deg - c.startDeg);
      // atan2 answers between -180 and 180, so the difference can be negative or a turn off;
      // adding 720 before fmod brings it into 0 to 360. In ThreeQuarters the end at 315 degrees
      // reads as -45, giving -45 - 45 = -90, then 630, then 270, which is the sweep.
      offset = std::fmod(offset + 720, 360);
      if (offset < 1e-6 && p == to) offset = std::abs(c.sweepDeg);  // the end of a full circle
      EXPECT_LE(offset, std::abs(c.sweepDeg) + 1e-6);
      along.push_back(offset * std::numbers::pi / 180 * radius);
    }
    // Together with the 0 the list began with, this makes the stretches before the first hit and
    // after the last one count as gaps too. The hits come in pass order, so they must be sorted
    // before neighbours are compared.
    along.push_back(std::abs(c.sweepDeg) * std::numbers::pi / 180 * radius);
    std::sort(along.begin(), along.end());
    double widest = 0;
    for (size_t i = 1; i < along.size(); ++i) widest = std::max(widest, along[i] - along[i - 1]);
    EXPECT_LE(widest, quarterPitch + 5) << hits.size() << " hits";
    EXPECT_EQ(hits.front(), to);
  }
}

// ---------------------------------------------------------------------------------------------
// Whole files.

// The version stamps come from the build: golden files hold placeholders for them.
QString golden(const QString& name) {
  // Opened without the Text flag, so that no platform converts the CR LF line ends and the
  // comparison stays exact to the byte.
  QFile file(testDataDir() + QStringLiteral("/drill/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  QString text = QString::fromLatin1(file.readAll());
  const QString description = GetVersionInfoValue(QStringLiteral("FileDescription"));
  const QString version = GetVersionInfoValue(QStringLiteral("FileVersion"));
  // The Sieb & Meyer stamp puts the product name in front only when the description lacks it,
  // compared without regard to case, and is then written in capitals. The @SM_ placeholders stand
  // for this form and the plain ones for the unchanged values.
  QString smSoftware = description.contains(QLatin1String("Tarnis"), Qt::CaseInsensitive)
                           ? description
                           : QStringLiteral("Tarnis ") + description;
  text.replace(QLatin1String("@SM_SOFTWARE@"), smSoftware.toUpper());
  text.replace(QLatin1String("@SM_VERSION@"), version.toUpper());
  text.replace(QLatin1String("@DESCRIPTION@"), description);
  text.replace(QLatin1String("@VERSION@"), version);
  return text;
}

// A plated drill layer: two tools in table order 1.0 mm and 0.3 mm, holes of both, a straight
// slot and an arc slot drilled as rows of holes.
std::unique_ptr<TQelLayerItem> drillLayer() {
  // The larger tool is added first on purpose: table order and size order then differ, and a test
  // can tell which of them the writer followed.
  auto layer = std::make_unique<TQelLayerItem>(766);
  layer->SetName(QStringLiteral("Drill"));
  TQelShDrillTool* big = addTool(*layer, 1.0);
  TQelShDrillTool* small = addTool(*layer, 0.3);
  big->SetTolPlus(50000);
  big->SetTolMinus(50000);
  addHole(*layer, small, 5, 5);
  addHole(*layer, small, 5, 10);
  addHole(*layer, big, 15, 5);
  // A slot names its start here and the end of each step through Segments(). This one runs 2 mm
  // from (20, 5) to (22, 5) with the 1.0 mm tool.
  auto slot = std::make_unique<TQelFeSlotItem>(mmPoint(20, 5), big, true);
  slot->Segments().AddLine(mmPoint(22, 5));
  layer->AddFeature(std::move(slot));
  return layer;
}

TEST_F(DrillWriter, GoldenFiles) {
  // clang-format off
  const struct { const char* file; TParserFormat format; } kCases[] = {
      {"holes.xnc", opfXNC},
      {"holes.drl", opfExcellon},
      {"holes.sm",  opfSM},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    // One fresh layer for each format, since an export renumbers the tools; within a case the
    // layer is deliberately kept for the second export.
    auto layer = drillLayer();
    const QString text = exportText(*layer, c.format);
    EXPECT_EQ(text.toStdString(), golden(QString::fromLatin1(c.file)).toStdString());
    // A second export of the same, renumbered layer gives the same file.
    EXPECT_EQ(exportText(*layer, c.format).toStdString(), text.toStdString());
  }
}

TEST_F(DrillWriter, HeadersAndEndsOfEachDialect) {
  auto layer = drillLayer();
  const QStringList excellon = lines(exportText(*layer, opfExcellon));
  ASSERT_FALSE(excellon.isEmpty());
  EXPECT_EQ(excellon.first(), "M48");
  EXPECT_EQ(excellon.last(), "M30");
  for (const char* l : {"FMAT,2", "METRIC", "ICI,OFF", "%", "M71", "G90"})
    EXPECT_TRUE(excellon.contains(QLatin1String(l))) << l;
  // Position matters for these: METRIC precedes ICI,OFF inside the header, and M71 belongs to the
  // body that follows the % line.
  EXPECT_LT(excellon.indexOf("METRIC"), excellon.indexOf("ICI,OFF"));
  EXPECT_LT(excellon.indexOf("%"), excellon.indexOf("M71"));

  layer = drillLayer();
  const QStringList xnc = lines(exportText(*layer, opfXNC));
  EXPECT_EQ(xnc.first(), "M48");
  EXPECT_EQ(xnc.last(), "M30");
  for (const char* l : {"FMAT,2", "ICI,OFF", "M71", "G90"})
    EXPECT_FALSE(xnc.contains(QLatin1String(l))) << l;
  EXPECT_TRUE(xnc.contains("G05"));

  layer = drillLayer();
  const QStringList sm = lines(exportText(*layer, opfSM));
  // Stops the test before sm[0], sm[1] and the slices below are used on a file that is too short.
  ASSERT_GE(sm.size(), 6);
  EXPECT_TRUE(sm[0].startsWith("GENERATED: ")) << sm[0].toStdString();
  EXPECT_TRUE(sm[0].endsWith(" 2024-05-01T12:34:56.789+02:00")) << sm[0].toStdString();
  EXPECT_EQ(sm[1], "; LAYER: PLATED,1,4,PTH,DRILL");
  EXPECT_EQ(sm.mid(2, 3), QStringList({"%%3000", "M49,FAXY", "G90"}));
  // The tool table stands at the end of this dialect, after M29 and between two $ lines. The 0.3
  // mm tool comes first because tools are numbered by size.
  EXPECT_EQ(sm.mid(sm.size() - 5), QStringList({"M29", "$", "T1D0.3SFRNA", "T2D1.0SFRNA", "$"}))
      << sm.join('|').toStdString();
  for (const QString& l : sm) EXPECT_FALSE(l.contains("#@!")) << "no attributes in Sieb & Meyer";
}

TEST_F(DrillWriter, ToolsAreNumberedBySizeUnlessAskedNotTo) {
  // clang-format off
  const struct { const char* name; int32_t first; bool noSort; QStringList tools; } kCases[] = {
      {"BySize",      1, false, {"T01C0.3", "T02C1.0"}},
      {"TableOrder",  1, true,  {"T01C1.0", "T02C0.3"}},
      {"FromFive",    5, false, {"T05C0.3", "T06C1.0"}},
      {"OwnTags",     0, false, {"T07C1.0", "T03C0.3"}},  // the shapes' tags stay
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto layer = drillLayer();
    layer->FShapes.GetItem(0)->SetTag(7);
    layer->FShapes.GetItem(1)->SetTag(3);
    TParserOptions options;
    if (c.noSort) options.Include(opoNoSortTools);
    QStringList tools;
    // A line with both T and C defines a tool; one that merely selects a tool has no C and is
    // passed over. Comparing the lists checks the order of the definitions along with their
    // numbers.
    for (const QString& l : lines(exportText(*layer, opfExcellon, c.first, options)))
      if (l.startsWith('T') && l.contains('C')) tools << l;
    EXPECT_EQ(tools, c.tools);
  }
}

// The 0.3 mm tool drills (5, 5) and then (5, 10), so T1 stands on the first of these only. The
// hole at (15, 5) needs the other tool and carries T2.
TEST_F(DrillWriter, SiebMeyerNamesTheToolOnTheFirstHitAfterAChange) {
  auto layer = drillLayer();
  const QStringList sm = lines(exportText(*layer, opfSM));
  EXPECT_TRUE(sm.contains("X5.0Y5.0T1"));
  EXPECT_TRUE(sm.contains("X5.0Y10.0"));
  EXPECT_TRUE(sm.contains("X15.0Y5.0T2"));
}

TEST_F(DrillWriter, UnplatedToolsMarkTheThroughDrillFunction) {
  auto layer = drillLayer();
  // Only the name of the 0.3 mm tool changes; its plated flag and the 1.0 mm tool stay as they
  // were. One tool named NP is enough to turn the function of the whole file to XPlated and XPTH.
  layer->FShapes.GetItem(1)->SetName(QStringLiteral("NP"));
  const QStringList text = lines(exportText(*layer, opfXNC));
  EXPECT_TRUE(text.contains("; #@! TF.FileFunction,XPlated,1,4,XPTH,Drill"))
      << text.join('|').toStdString();

  auto plated = drillLayer();
  EXPECT_TRUE(
      lines(exportText(*plated, opfXNC)).contains("; #@! TF.FileFunction,Plated,1,4,PTH,Drill"));
}

// A rout layer: a path of three connected segments of one tool, then a separate line.
std::unique_ptr<TQelLayerItem> routLayer() {
  auto layer = std::make_unique<TQelLayerItem>(256);
  layer->SetName(QStringLiteral("Rout"));
  layer->AddShape(std::make_unique<TQelShDrillTool>(2 * kMm, false));
  TQelShape* tool = layer->LastShape();
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(0, 0), mmPoint(10, 0), tool));
  // A half circle of radius 1.5 mm that joins the two lines at (10, 0) and (10, 3). Each feature
  // has to start exactly where the one before ended, or the path would fall apart into more
  // plunges.
  layer->AddFeature(
      std::make_unique<TQelFeArc>(mmPoint(10, 0), mmPoint(10, 3), mmPoint(10, 1.5), false, tool));
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(10, 3), mmPoint(0, 3), tool));
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(20, 0), mmPoint(20, 8), tool));
  return layer;
}

// Runs the router through a file and reports every cut made with the router up.
struct RouterRun {
  int plunges = 0;
  int cuts = 0;
  QStringList cutsInTheAir;
};
// Follows the router's state from line to line. M15 counts as a plunge even when the router is
// already down, so a needless second one along a path spoils the expected number. The T0 tests
// must come before the test for cuts, and they apply to Sieb & Meyer alone, where lowering is
// implied by the rapid move and not written as a command.
RouterRun runRouter(const QStringList& file, TParserFormat format) {
  RouterRun run;
  bool down = false;
  for (const QString& l : file) {
    if (l == "M15") {
      down = true;
      ++run.plunges;
    } else if (l == "M16" || l == "M17") {
      down = false;
    } else if (format == opfSM && l == "T0") {
      down = false;
    } else if (format == opfSM && l.contains("T0T")) {
      down = true;  // rapid move to the start: the next cut plunges
      ++run.plunges;
    } else if (l.startsWith("G01") || l.startsWith("G02") || l.startsWith("G03") ||
               l.contains("G1") || l.contains("G2") || l.contains("G3")) {
      ++run.cuts;
      if (!down) run.cutsInTheAir << l;
    }
  }
  return run;
}

// A rout slot (a closed square) whose end a line continues, then a line of another tool that
// starts where the first path ended: the tool change needs its own plunge.
std::unique_ptr<TQelLayerItem> routSlotLayer() {
  auto layer = std::make_unique<TQelLayerItem>(256);
  layer->SetName(QStringLiteral("Rout"));
  layer->AddShape(std::make_unique<TQelShDrillTool>(2 * kMm, false));
  TQelShape* tool = layer->LastShape();
  layer->AddShape(std::make_unique<TQelShDrillTool>(kMm, false));
  TQelShape* other = layer->LastShape();
  auto slot = std::make_unique<TQelFeSlotItem>(mmPoint(0, 0), tool, false);
  slot->Segments().AddLine(mmPoint(10, 0));
  slot->Segments().AddArc(mmPoint(10, 10), mmPoint(10, 5), psCCWArc);
  slot->Segments().AddLine(mmPoint(0, 10));
  slot->Segments().AddLine(mmPoint(0, 0));
  layer->AddFeature(std::move(slot));
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(0, 0), mmPoint(-5, 0), tool));
  // Starts at (-5, 0), where the line before it ended, so position alone would suggest that the
  // path goes on. Only the different tool separates the two.
  layer->AddFeature(std::make_unique<TQelFeLine>(mmPoint(-5, 0), mmPoint(-5, 5), other));
  return layer;
}

TEST_F(DrillWriter, RouterStaysDownAlongAConnectedPath) {
  // clang-format off
  const struct { const char* name; std::function<std::unique_ptr<TQelLayerItem>()> layer; int paths; int cuts; } kCases[] = {
      {"Segments",    routLayer,     2, 4},
      {"SlotAndLine", routSlotLayer, 2, 6},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // The layer is built anew for each format by calling the factory. Segments has three joined
    // cuts and a separate one; SlotAndLine has four slot steps and a line with one tool and a line
    // with the other.
    for (const TParserFormat format : {opfXNC, opfExcellon, opfSM}) {
      SCOPED_TRACE(c.name + (" " + ParserFormatName(format)).toStdString());
      auto layer = c.layer();
      const QStringList file = lines(exportText(*layer, format));
      const RouterRun run = runRouter(file, format);
      EXPECT_EQ(run.cutsInTheAir, QStringList()) << file.join('|').toStdString();
      EXPECT_EQ(run.plunges, c.paths) << "one plunge per path";
      EXPECT_EQ(run.cuts, c.cuts) << file.join('|').toStdString();
    }
  }
}

TEST_F(DrillWriter, IgnoringDrawsLeavesOutTheirToolsAndCuts) {
  auto layer = drillLayer();
  // At 2 mm this round shape is the largest of the three, so numbering by size makes it T03. The
  // line drawn with it is the only draw on the layer.
  layer->AddShape(std::make_unique<TQelShBasic>(2 * kMm, ShRound, 0.0f));
  layer->AddFeature(
      std::make_unique<TQelFeLine>(mmPoint(30, 0), mmPoint(30, 8), layer->LastShape()));
  // The same layer twice: what one export hid must come back in the next.
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore ? "ignore draws" : "all features");
    TParserOptions options;
    if (ignore) options.Include(opoIgnoreDraws);
    const QStringList file = lines(exportText(*layer, opfExcellon, 1, options));
    EXPECT_EQ(file.contains("T03C2.0"), !ignore);
    EXPECT_EQ(file.contains("G01X30.0Y8.0"), !ignore);
    EXPECT_TRUE(file.contains("X15.0Y5.0"));  // the holes stay
    // A left-out tool must not be selected under a negative number either, which would show as a
    // line beginning with T-.
    for (const QString& l : file) EXPECT_FALSE(l.startsWith("T-")) << l.toStdString();
  }
}

TEST_F(DrillWriter, ContourToolsCarryTheirUnadjustedDiameter) {
  auto layer = routLayer();
  auto* tool = static_cast<TQelShDrillTool*>(layer->FShapes.GetItem(0));
  // The tool cuts at 2.0 mm but remembers 2.1 mm. The definition T60C2.0 carries the working size,
  // and the other is given as an attribute set just before it and deleted just after, so that it
  // does not carry over to the next tool.
  tool->SetOrigWidth(2100000);
  const QStringList file = lines(exportText(*layer, opfXNC, 60));
  const qsizetype at = file.indexOf("T60C2.0");
  ASSERT_GT(at, 0) << file.join('|').toStdString();
  EXPECT_EQ(file[at - 1], "; #@! TATarnis.ToolDiameter,2.1");
  EXPECT_EQ(file[at + 1], "; #@! TDTarnis.ToolDiameter");
}

TEST_F(DrillWriter, RoutGoldenFile) {
  auto layer = routLayer();
  EXPECT_EQ(exportText(*layer, opfExcellon).toStdString(), golden("rout.drl").toStdString());
  layer = routLayer();
  EXPECT_EQ(exportText(*layer, opfSM).toStdString(), golden("rout.sm").toStdString());
}

// The arc runs from (10, 0) to (10, 3) about (10, 1.5), so the radius is 1.5 mm. The G03 dialects
// write it behind an A, Sieb & Meyer behind an R.
TEST_F(DrillWriter, ArcCutsCarryTheirRadius) {
  auto layer = routLayer();
  EXPECT_TRUE(lines(exportText(*layer, opfXNC)).contains("G03X10.0Y3.0A1.5"));
  layer = routLayer();
  EXPECT_TRUE(lines(exportText(*layer, opfExcellon)).contains("G03X10.0Y3.0A1.5"));
  layer = routLayer();
  EXPECT_TRUE(lines(exportText(*layer, opfSM)).contains("X10.0Y3.0G3R1.5"));
}

// Each case spoils an otherwise good drill layer in one respect, so the message can have only that
// cause. The prefix includes the layer's name. DPF is refused as a format, with nothing wrong in
// the layer, and its message has no prefix.
TEST_F(DrillWriter, RefusalsNameTheLayerAndTheCause) {
  const QString prefix = QStringLiteral("Unable to generate export file for Drill: \r\n");
  // clang-format off
  const struct {
    const char* name;
    TParserFormat format;
    std::function<void(TQelLayerItem&)> spoil;
    QString message;
  } kCases[] = {
      {"Region", opfExcellon,
       [](TQelLayerItem& l) {
         l.AddFeature(std::make_unique<TQelFePolygonItem>(TQelPolygonAdv::CreateOuterRectangle(kMm, kMm)));
       },
       prefix + "TQelFePolygonItem feature encountered which may not be exported to Excellon format"},
      {"RegionSiebMeyer", opfSM,
       [](TQelLayerItem& l) {
         l.AddFeature(std::make_unique<TQelFePolygonItem>(TQelPolygonAdv::CreateOuterRectangle(kMm, kMm)));
       },
       prefix + "TQelFePolygonItem feature encountered which may not be exported to Sieb & Meyer format"},
      {"RectangleTool", opfXNC,
       [](TQelLayerItem& l) {
         l.AddShape(std::make_unique<TQelShRect>(kMm, kMm, ShRect, 0.0f));
         l.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1, 1), l.LastShape()));
       },
       prefix + "TQelShRect may not be exported as an NC tool"},
      {"Dpf", opfDPF, [](TQelLayerItem&) {}, "Export of DPF format is not yet supported."},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto layer = drillLayer();
    c.spoil(*layer);
    EXPECT_EQ(exportError(layer.get(), c.format).toStdString(), c.message.toStdString());
  }
}

// Three stages of emptiness: no layer, a layer without sets, and a layer whose one set holds no
// features. None of them is an error; the caller gets a null stream and has to check for it.
TEST_F(DrillWriter, NothingToWriteGivesNoStream) {
  EXPECT_EQ(TQelOutParser::ToStream(nullptr, opfExcellon, 4, {}, 1), nullptr);
  TQelLayerItem empty(766);
  EXPECT_EQ(TQelOutParser::ToStream(&empty, opfExcellon, 4, {}, 1), nullptr);
  empty.AddSetItem(0);
  EXPECT_EQ(TQelOutParser::ToStream(&empty, opfXNC, 4, {}, 1), nullptr);
}

// ---------------------------------------------------------------------------------------------
// gerbv reads what we write: holes and drilled slots are where the layer has them. (This gerbv
// has no rout mode, so rout files are checked by the router run above.)

#ifdef QEL_DRILL_RENDER_TESTS
constexpr int kDpi = 200;
// About 7.87 pixels to the millimetre. The 1.6 inch window covers 40.64 mm, or 320 pixels each
// way, so probes have to lie between 0 and 40.64 mm.
constexpr double kPixelsPerMm = kDpi / 25.4;

// Writes the file, lets gerbv draw it (1.6 inch square from the origin) and checks that it
// read the file without complaint; a null image when it could not.
QImage renderWithGerbv(const QString& dir, const QString& name, const QByteArray& content) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  const QString drl = dir + "/" + name + ".drl";
  const QString png = dir + "/" + name + ".png";
  QFile file(drl);
  if (!file.open(QIODevice::WriteOnly)) return QImage();
  file.write(content);
  // Closed before gerbv starts, so that the whole content is on disk when the other process reads
  // it.
  file.close();
  QProcess run;
  run.start(gerbv, {"-x", "png", "-o", png, "-B0", "-O0x0", "-D" + QString::number(kDpi),
                    "-W1.6x1.6", "-b#FFFFFF", "-f#000000FF", drl});
  // Waits without a time limit, and also returns false when the program could not be started. The
  // checks that follow are not fatal: the image is still returned after a complaint, and it is
  // null if no picture was written.
  if (!run.waitForFinished(-1)) return QImage();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardError()).toStdString(), "");
  return QImage(png);
}

// Image rows count downwards while the layer's Y goes up, hence the flip. For (5, 5) both products
// are 39.37, so in a picture 320 pixels high the pixel is column 39, row 320 - 1 - 39 = 280. Holes
// are drawn black on white, and 128 splits the greys in the middle.
bool darkAt(const QImage& image, double xMm, double yMm) {
  const int px = int(std::floor(xMm * kPixelsPerMm));
  const int py = image.height() - 1 - int(std::floor(yMm * kPixelsPerMm));
  return qGray(image.pixel(px, py)) < 128;
}

bool hasGerbv() {
  return !QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty();
}

TEST_F(DrillWriter, GerbvReadsTheGoldenDrillFiles) {
  if (!hasGerbv()) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"holes.xnc", "holes.drl"}) {
    SCOPED_TRACE(name);
    const QImage image = renderWithGerbv(dir.path(), name, golden(name).toLatin1());
    ASSERT_FALSE(image.isNull());
    // (21, 5) lies between the slot's ends and is dark only if the row of hits was drilled. (23,
    // 5) is half a millimetre past the edge of the last hit, which reaches to 22.5.
    for (const auto& [x, y] :
         {std::pair{5.0, 5.0}, {5.0, 10.0}, {15.0, 5.0}, {20.0, 5.0}, {21.0, 5.0}})
      EXPECT_TRUE(darkAt(image, x, y)) << "hole or slot at " << x << ", " << y;
    for (const auto& [x, y] : {std::pair{10.0, 5.0}, {15.0, 10.0}, {23.0, 5.0}})
      EXPECT_FALSE(darkAt(image, x, y)) << "nothing at " << x << ", " << y;
  }
}

TEST_F(DrillWriter, GerbvDrillsWhereTheLayerHasHoles) {
  if (!hasGerbv()) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // Holes, a straight drilled slot, and an arc slot that crosses 180 degrees and bulges far out
  // of its chord's box.
  const auto build = [] {
    auto layer = std::make_unique<TQelLayerItem>(766);
    layer->SetName(QStringLiteral("Drill"));
    TQelShDrillTool* small = addTool(*layer, 0.6);
    TQelShDrillTool* big = addTool(*layer, 1.2);
    addHole(*layer, small, 5, 5);
    addHole(*layer, big, 5, 15);
    auto straight = std::make_unique<TQelFeSlotItem>(mmPoint(10, 5), big, true);
    straight->Segments().AddLine(mmPoint(20, 5));
    layer->AddFeature(std::move(straight));
    // Centre (25, 20), radius 8: from 135 degrees counter-clockwise over 180 to 225 degrees.
    const auto at = [](double deg) {
      const double rad = deg * std::numbers::pi / 180;
      return mmPoint(25 + 8 * std::cos(rad), 20 + 8 * std::sin(rad));
    };
    auto arc = std::make_unique<TQelFeSlotItem>(at(135), big, true);
    arc->Segments().AddArc(at(225), mmPoint(25, 20), psCCWArc);
    layer->AddFeature(std::move(arc));
    return layer;
  };

  for (const TParserFormat format : {opfXNC, opfExcellon}) {
    SCOPED_TRACE(ParserFormatName(format).toStdString());
    auto layer = build();
    const QImage image = renderWithGerbv(dir.path(), ParserFormatName(format),
                                         exportText(*layer, format).toLatin1());
    ASSERT_FALSE(image.isNull());
    const auto isDark = [&](double xMm, double yMm) { return darkAt(image, xMm, yMm); };
    // clang-format off
    const struct { double x, y; bool dark; const char* what; } kProbes[] = {
        {5, 5, true, "small hole"},        {5.5, 5, false, "beside the small hole"},
        {5, 15, true, "big hole"},         {5, 16, false, "beside the big hole"},
        {10, 5, true, "slot start"},       {15.1, 5, true, "slot middle"},   {20, 5, true, "slot end"},
        {15, 6, false, "beside the slot"}, {21, 5, false, "beyond the slot"},
        {17, 20, true, "arc at 180 degrees"},
        {25 + 8 * std::cos(2.6), 20 + 8 * std::sin(2.6), true, "arc before 180"},
        {25 + 8 * std::cos(3.7), 20 + 8 * std::sin(3.7), true, "arc after 180"},
        {25, 20, false, "arc centre"},      {33, 20, false, "the other side of the circle"},
        {25 + 8 * std::cos(4.2), 20 + 8 * std::sin(4.2), false, "beyond the arc's end"},
    };
    // clang-format on
    for (const auto& p : kProbes) EXPECT_EQ(isDark(p.x, p.y), p.dark) << p.what;
  }
}
#endif

}  // namespace

// ---------------------------------------------------------------------------------------------
// Our own reader reads what the Excellon writer writes: the same holes and tools. (This dialect
// carries no plating per tool, so plating is not compared.)

TEST_F(DrillWriter, ExcellonReadsBackIntoTheSameHoles) {
  auto layer = std::make_unique<TQelLayerItem>(512);
  TQelShDrillTool* small = addTool(*layer, 0.8);
  TQelShDrillTool* large = addTool(*layer, 1.2);
  const std::vector<std::pair<double, double>> at = {{1.5, 2.25}, {-10.0, 40.125}, {99.9, 0.0}};
  for (const auto& [x, y] : at) addHole(*layer, small, x, y);
  addHole(*layer, large, 20.0, 30.0);

  const QString text = exportText(*layer, opfExcellon);
  ASSERT_FALSE(text.isEmpty());
  QBuffer buffer;
  // QBuffer accepts new data only while it is closed, so setData has to come before open.
  buffer.setData(text.toLatin1());
  buffer.open(QIODevice::ReadOnly);
  QString report;
  const auto read = TQelInParser::Parse(buffer, QStringLiteral("t.drl"), 512, false, report, ftExcellon);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(report.contains(QStringLiteral("Critical warnings:"))) << report.toStdString();

  struct Hit {
    TQelPoint at;
    int32_t width;
  };
  auto hitsOf = [](const TQelLayerItem& l) {
    std::vector<Hit> hits;
    for (qsizetype s = 0; s < l.FSets.Count(); ++s)
      for (qsizetype f = 0; f < l.FSets.GetItem(s)->FFeatures.Count(); ++f)
        if (auto* h = dynamic_cast<TQelFeHoleItem*>(l.FSets.GetItem(s)->FFeatures.GetItem(f)))
          hits.push_back({h->Location(), dynamic_cast<TQelShDrillTool*>(h->Shape())->Width()});
    // The writer may group holes by tool, so both lists are put in order of position before they
    // are paired. Width is not part of the key, which works because no two holes share a position.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return std::pair(a.at.X, a.at.Y) < std::pair(b.at.X, b.at.Y);
    });
    return hits;
  };
  const std::vector<Hit> written = hitsOf(*layer);
  const std::vector<Hit> back = hitsOf(*read);
  // Fatal on purpose: the loop below indexes both lists with the same i.
  ASSERT_EQ(back.size(), written.size()) << text.toStdString();
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    // The file holds a tenth of a thousandth of an inch at worst.
    EXPECT_NEAR(back[i].at.X, written[i].at.X, 2540);
    EXPECT_NEAR(back[i].at.Y, written[i].at.Y, 2540);
    EXPECT_NEAR(back[i].width, written[i].width, 2540);
  }
}
