// The G-code writer against golden text, and every program it writes run through rs274, the
// stand-alone interpreter, whose canonical moves show where the cutter really goes.

#include "geometry/QelBasePolygon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "writers/MillFile.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <vector>

namespace {

// Drives the G-code writer through complete programs and judges them twice: as text against
// expected lines, and by motion, by running them through the interpreter and checking the moves it
// reports. A test fills the tool table, calls Init, sets the depth, issues operations and takes
// the text; runRs274 turns that text into a list of moves, and rs274Accepts must hold before the
// moves are trusted. Geometry goes in as integers, MM units to the millimetre, and moves come back
// as doubles in millimetres. The fixture fixes the clock, so a time written into a program is
// predictable.
constexpr int32_t MM = 1000000;

// The settings shared by the tests. ZHeight 10 puts the work surface at Z10, so a move that ends
// below 10 is in the material; the pocket and contour tests filter on that number and must change
// with it.
TMillingParams params() {
  TMillingParams p;
  p.Feed = 300;
  p.Speed = 12000;
  p.Coolant = true;
  p.ToolChg = true;
  p.ZHeight = 10;
  p.ZClear = 5;
  return p;
}

struct Rs274Move {
  QString kind;  // STRAIGHT_TRAVERSE, STRAIGHT_FEED or ARC_FEED
  // The end point of the move; its start is the end of the move before it.
  double x = 0, y = 0, z = 0;
  double cx = 0, cy = 0;
  int rotation = 0;  // arcs: -1 clockwise, 1 counter-clockwise
  // The tool of the last CHANGE_TOOL before this move, 0 if there was none yet.
  int tool = 0;
};

// exitCode stays -1 and moves stays empty when the interpreter could not be run, so rs274Accepts
// refuses such a run.
struct Rs274Run {
  int exitCode = -1;
  QString output;
  std::vector<Rs274Move> moves;
};

// Runs the interpreter on the program; errors show in its output as "error" lines.
Rs274Run runRs274(const QString& program) {
  Rs274Run run;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("prog.ngc"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return run;
  f.write(program.toLatin1());
  f.close();
  // The interpreter loses its output when several run at once (ctest -j): one at a time.
  QLockFile lock(QDir::temp().filePath(QStringLiteral("qel-rs274.lock")));
  // A stale time of 0 turns off expiry by age, so a long run in another process does not lose its
  // lock to a waiting one. The lock is held until this function returns and its destructor
  // releases it.
  lock.setStaleLockTime(0);
  if (!lock.lock()) return run;
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.start(QStringLiteral("rs274"), {QStringLiteral("-g"), path});
  // Closing standard input gives the interpreter an end of file if it tries to read from it, as
  // the wait below has no time limit.
  p.closeWriteChannel();
  if (!p.waitForFinished(-1)) return run;
  run.exitCode = p.exitCode();
  run.output = QString::fromLatin1(p.readAllStandardOutput() + p.readAllStandardError());
  // Captures the name of the canonical call and everything up to the first closing parenthesis as
  // its argument list. Other calls the interpreter prints do not match and are skipped.
  static const QRegularExpression re(QStringLiteral(R"((STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED|CHANGE_TOOL)\(([^)]*)\))"));
  int tool = 0;
  for (const QString& line : run.output.split('\n')) {
    const auto m = re.match(line);
    if (!m.hasMatch()) continue;
    const QStringList a = m.captured(2).split(',');
    if (m.captured(1) == QLatin1String("CHANGE_TOOL")) {
      // A tool change is not a move: it is remembered and stamped on the moves that follow, which
      // lets tests look up a cutter radius or group holes by tool.
      tool = a[0].trimmed().toInt();
      continue;
    }
    Rs274Move mv;
    mv.kind = m.captured(1);
    mv.tool = tool;
    mv.x = a[0].toDouble();
    mv.y = a[1].toDouble();
    if (mv.kind == QLatin1String("ARC_FEED")) {
      // An arc lists its arguments as end X, end Y, centre X, centre Y, rotation, end Z, so Z is
      // the sixth value here but the third for straight moves.
      mv.cx = a[2].toDouble();
      mv.cy = a[3].toDouble();
      mv.rotation = a[4].trimmed().toInt();
      mv.z = a[5].toDouble();
    } else {
      mv.z = a[2].toDouble();
    }
    run.moves.push_back(mv);
  }
  return run;
}

// The text is searched for "error" as well as checking the exit code, and at least one move is
// required, so that loops over the moves do not pass merely because there was nothing to look at.
bool rs274Accepts(const Rs274Run& run) {
  return run.exitCode == 0 && !run.output.contains(QStringLiteral("error"), Qt::CaseInsensitive) &&
         !run.moves.empty();
}

class MillFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("rs274")).isEmpty()) QEL_PEER_MISSING("rs274");
    // The instant is given in UTC and handed over as local time, so the golden text's
    // 12:30:15.250Z comes out the same in whatever time zone the test machine runs.
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(12, 30, 15, 250), QTimeZone::utc()).toLocalTime(); });
  }
  void TearDown() override { setClockForTesting({}); }
};

// Builds a closed outline from corners in millimetres. It starts at the last corner and adds a
// step to each point in turn, so the final step returns to the start; callers list each corner
// once and must pass at least one.
std::unique_ptr<TQelPolygon> polygonMm(const std::vector<std::pair<double, double>>& pts) {
  auto p = std::make_unique<TQelPolygon>(TQelPoint(int32_t(pts.back().first * MM), int32_t(pts.back().second * MM)));
  for (auto [x, y] : pts) p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(int32_t(x * MM), int32_t(y * MM))));
  return p;
}

// Shortest distance from a point to the outline's edges, the modulo joining the last corner to the
// first. t is the projection onto an edge as a fraction of its length, clamped so that points
// beyond an end measure to the corner. For the edge (0,0) to (20,0), the point (-1,-1) gives t =
// -0.05, clamped to 0, and a distance of 1.41.
double distanceToBoundary(const std::vector<std::pair<double, double>>& poly, double x, double y) {
  double best = 1e300;
  for (size_t i = 0; i < poly.size(); ++i) {
    auto [ax, ay] = poly[i];
    auto [bx, by] = poly[(i + 1) % poly.size()];
    const double dx = bx - ax, dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

// Even-odd test: counts the edges crossed by a ray from the point towards larger X, with j
// trailing i by one corner. In the 50 by 30 rectangle, (5,5) crosses only the edge at X50, one
// toggle, so it is inside.
bool inside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    auto [xi, yi] = poly[i];
    auto [xj, yj] = poly[j];
    // Comparing with > on both ends counts a corner lying on the ray for one side only, and drops
    // horizontal edges before the division by yj - yi.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

}  // namespace

// The head, Z levels, the tool-change sequence, two holes in a row, and a hole at the origin right
// after a tool change, as one golden program. The time is written in UTC, so it carries "Z".
TEST_F(MillFileTest, ProgramWithToolChangesMatchesGolden) {
  TMillFile f(params());
  // Number 0 asks the table to choose, and the first tool gets 1. That is why the next tool, which
  // asks for 1, has to move on.
  f.ToolAdd(TMillTool::Create(1 * MM, mtsDrill, 0));
  f.ToolAdd(TMillTool::Create(3 * MM, mtsEnd, 1));  // taken: becomes 2
  f.Init();
  f.SetZDepth(2);
  ASSERT_TRUE(f.Hole(TQelPoint(5 * MM, 5 * MM), 1));
  // Tool 0 keeps the tool in use, so the golden text has no M06 between the first two holes. The
  // third hole names tool 2 and brings the whole change sequence.
  ASSERT_TRUE(f.Hole(TQelPoint(15 * MM, 5 * MM), 0));
  ASSERT_TRUE(f.Hole(TQelPoint(0, 0), 2));
  const QString text = f.AsText(true);
  // The Z words follow from params() and the depth of 2: the surface is at 10, the plunge ends at
  // 10 - 2 = 8, the hover level is 11 and the retract level 16. Before a tool change the spindle
  // rises further, to 31. AsText(true) supplies the finalization block, as the test never calls
  // Finalize.
  const QString expected = QStringLiteral("(Generated by ") + GetVersionInfoValue(QStringLiteral("FileDescription")) +
                           QStringLiteral(" 2026-03-04T12:30:15.250Z)\r\n"
                                          "\r\n(Tool list)\r\n"
                                          "(Tool T01 diameter 1.0 mm drill mill)\r\n"
                                          "(Tool T02 diameter 3.0 mm end mill)\r\n"
                                          "\r\n(Program initialization)\r\n"
                                          "(Absolute work space coordinates in MM, Arcs in x/y plane)\r\n"
                                          "G90 G54 G21 G17\r\n"
                                          "G00 Z16.0\r\n"
                                          "M06 T01 (Tool T01 diameter 1.0 mm drill mill)\r\n"
                                          "M03 S12000 (spindle 12000 rpm clockwise)\r\n"
                                          "G04 P4 (wait 4 seconds)\r\n"
                                          "M08 (coolant pump on)\r\n"
                                          "F300 (feed rate 300 mm/min)\r\n"
                                          "G00 X5.0 Y5.0\r\nG00 Z11.0\r\nG01 Z8.0\r\nG00 Z16.0\r\n"
                                          "G00 X15.0 Y5.0\r\nG00 Z11.0\r\nG01 Z8.0\r\nG00 Z16.0\r\n"
                                          "G00 Z31.0\r\n"
                                          "M09 (coolant pump off)\r\nM05 (spindle stop)\r\nM01 (stop)\r\n"
                                          "M06 T02 (Tool T02 diameter 3.0 mm end mill)\r\n"
                                          "M03 S12000 (spindle 12000 rpm clockwise)\r\n"
                                          "G04 P4 (wait 4 seconds)\r\n"
                                          "M08 (coolant pump on)\r\n"
                                          "F300 (feed rate 300 mm/min)\r\n"
                                          "G00 Z16.0\r\n"
                                          "G00 X0.0 Y0.0\r\nG00 Z11.0\r\nG01 Z8.0\r\nG00 Z16.0\r\n"
                                          "\r\n(Program finalization)\r\n"
                                          "M09 (coolant pump off)\r\nM05 (spindle stop)\r\n"
                                          "G00 X0.0 Y0.0\r\nG00\r\nM30 (end of program)\r\n");
  EXPECT_EQ(text.toStdString(), expected.toStdString());
  const Rs274Run run = runRs274(text);
  ASSERT_TRUE(rs274Accepts(run)) << run.output.toStdString();
  // The third hole is drilled at the origin, not where the second one was.
  int feedsAtOrigin = 0;
  // Only feeds count: the program's closing G00 X0.0 Y0.0 also goes to the origin, but as a
  // traverse.
  for (const Rs274Move& m : run.moves)
    if (m.kind == QLatin1String("STRAIGHT_FEED") && m.x == 0 && m.y == 0 && m.z == 8) ++feedsAtOrigin;
  EXPECT_EQ(feedsAtOrigin, 1);
}

// First checks that ZInvert only flips the sign of the written Z words, then the numbering and
// lookup rules of the tool table, and last that operations naming an unknown tool are refused
// without output.
TEST_F(MillFileTest, ZWordsAndToolTable) {
  struct Case {
    bool invert;
    const char* retract;
    const char* hover;
    const char* plunge;
  } cases[] = {{false, "G00 Z16.0", "G00 Z11.0", "G01 Z8.0"}, {true, "G00 Z-16.0", "G00 Z-11.0", "G01 Z-8.0"}};
  for (const Case& c : cases) {
    TMillingParams p = params();
    p.ZInvert = c.invert;
    TMillFile f(p);
    EXPECT_EQ(f.ToolAdd(TMillTool::Create(2 * MM, mtsEnd, 0)), 1);
    f.Init();
    f.SetZDepth(2);
    // These two values are measured from the work surface: they stay 0 and 2 in both cases, while
    // the plunge word is 8 or -8 once ZHeight and the sign are applied.
    EXPECT_FLOAT_EQ(f.ZSurface(), 0);
    EXPECT_FLOAT_EQ(f.ZDepth(), 2);
    f.Hole(TQelPoint(MM, MM), 1);
    const QString t = f.AsText(false);
    EXPECT_TRUE(t.contains(QLatin1String(c.retract) + QStringLiteral("\r\n"))) << c.retract;
    EXPECT_TRUE(t.contains(QLatin1String(c.hover) + QStringLiteral("\r\n"))) << c.hover;
    EXPECT_TRUE(t.contains(QLatin1String(c.plunge) + QStringLiteral("\r\n"))) << c.plunge;
  }

  TMillFile f(params());
  EXPECT_EQ(f.ToolMin(), 0);
  EXPECT_EQ(f.ToolAdd(TMillTool::Create(MM, mtsEnd, 0)), 1);
  EXPECT_EQ(f.ToolAdd(TMillTool::Create(MM, mtsBall, 1)), 2);
  // A free number is kept as asked, which leaves a gap from 3 to 6. The checks below rely on it:
  // three tools, yet ToolMax is 7.
  EXPECT_EQ(f.ToolAdd(TMillTool::Create(MM, mtsChamfer120, 7)), 7);
  // Replaces the entry that already has number 2, so the count stays at three.
  f.ToolUpdate(TMillTool::Create(4 * MM, mtsEnd, 2));
  f.ToolUpdate(TMillTool::Create(0, mtsEnd, 3));  // invalid: ignored
  EXPECT_EQ(f.ToolCount(), 3);
  EXPECT_EQ(f.GetTool(2).Dia, 4 * MM);
  // Looking up an unused number is not an error; it returns a tool whose No is 0.
  EXPECT_EQ(f.GetTool(5).No, 0);
  EXPECT_EQ(f.ToolMin(), 1);
  EXPECT_EQ(f.ToolMax(), 7);
  EXPECT_EQ(f.GetTool(7).ToString(),
            QStringLiteral("(Tool T07 diameter 1.0 mm 120 deg chamfer cut end mill)"));
  EXPECT_EQ(f.GetTool(1).ToCncSim(), QStringLiteral("($DefineMillTool \"N:1.0mm Flat\" 1 0.0 0.0 0.0 1.0 35.0 0)"));

  // An operation with a tool outside the table writes nothing and says so.
  f.Init();
  // Reading the text does not clear it, and a second Init appends the same head again. The text
  // must therefore end up as exactly two copies of before; a single character from a refused
  // operation would break the equality.
  const QString before = f.AsText(false);
  f.Init();
  auto sq = polygonMm({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_FALSE(f.Hole(TQelPoint(MM, MM), 9));
  EXPECT_FALSE(f.SlotLine(TQelPoint(0, 0), TQelPoint(MM, 0), 9));
  EXPECT_FALSE(f.Path(*sq, 9, true, false, QStringLiteral("x")));
  // Only the second of the three tools is unknown here, and that alone must refuse the whole
  // pocket.
  EXPECT_FALSE(f.Pocket(*sq, 1, 9, 1, QStringLiteral("x")));
  EXPECT_EQ(f.AsText(false), before + before);
}

// Comments reach controllers that take plain ASCII and end a comment at its first ')': the
// tool table and texts such as a product's name come out as printable ASCII in one comment each.
TEST_F(MillFileTest, CommentsArePlainAsciiInOneParenthesis) {
  // clang-format off
  const struct { const char* name; QString text; QString line; } kComments[] = {
      {"Accents",       QStringLiteral("Text: M\u00FCller Pl\u00E4tte"), QStringLiteral("(Text: Muller Platte)")},
      {"Degrees",       QStringLiteral("turn 90\u00B0"),                   QStringLiteral("(turn 90 deg)")},
      {"Parentheses",   QStringLiteral("Text: Board (rev 2)"),             QStringLiteral("(Text: Board [rev 2])")},
      {"OtherSymbols",  QStringLiteral("Text: \u2265 5 \u00B5m"),         QStringLiteral("(Text: ? 5 ?m)")},
  };
  // clang-format on
  for (const auto& c : kComments) {
    SCOPED_TRACE(c.name);
    // Without Init the writer has no head to put out, so the text is the single comment line and
    // can be compared whole.
    TMillFile f(params());
    f.Comment(c.text);
    EXPECT_EQ(f.AsText(false), c.line + QStringLiteral("\r\n"));
  }
  TMillFile f(params());
  // Each tool asks for number 0, so they become 1 to 4 in this order and tool 4 below is the
  // chamfer tool, whose description contains an angle in degrees.
  for (TMillToolStyle style : {mtsDrill, mtsEnd, mtsBall, mtsChamfer120})
    f.ToolAdd(TMillTool::Create(MM, style, 0));
  f.Init();
  f.ToolSelect(4, QStringLiteral("Bevel \u00E0 120\u00B0"));
  const QString text = f.AsText(true);
  for (const QChar ch : text) EXPECT_TRUE(ch.unicode() < 0x80) << "U+" << std::hex << int(ch.unicode());
  EXPECT_TRUE(text.contains(QStringLiteral("(Bevel a 120 deg)"))) << text.toStdString();
}

// Exchanging X and Y mirrors the drawing about the diagonal: the interpreter must trace the
// mirrored arc, which turns the other way.
TEST_F(MillFileTest, SwappedArcTracesTheMirroredPath) {
  std::vector<Rs274Move> arcs[2];
  for (bool swapped : {false, true}) {
    TMillingParams p = params();
    p.Swapped = swapped;
    TMillFile f(p);
    f.ToolAdd(TMillTool::Create(MM, mtsEnd, 1));
    f.Init();
    f.SetZDepth(1);
    // The third point is the centre, 10 mm from both others. Exchanging X and Y swaps the two end
    // points and leaves the centre in place, so without reversing the rotation the cutter would
    // follow the other part of the circle.
    ASSERT_TRUE(f.SlotArc(TQelPoint(30 * MM, 20 * MM), TQelPoint(20 * MM, 30 * MM), TQelPoint(20 * MM, 20 * MM), true, 1));
    const Rs274Run run = runRs274(f.AsText(true));
    ASSERT_TRUE(rs274Accepts(run)) << run.output.toStdString();
    for (const Rs274Move& m : run.moves)
      if (m.kind == QLatin1String("ARC_FEED")) arcs[swapped].push_back(m);
    // Exactly one arc per run, which makes reading element 0 of both lists below valid.
    ASSERT_EQ(arcs[swapped].size(), 1u);
  }
  const Rs274Move &a = arcs[0][0], &b = arcs[1][0];
  EXPECT_EQ(a.rotation, -1);
  EXPECT_EQ(b.rotation, 1);
  EXPECT_DOUBLE_EQ(b.x, a.y);
  EXPECT_DOUBLE_EQ(b.y, a.x);
  EXPECT_DOUBLE_EQ(b.cx, a.cy);
  EXPECT_DOUBLE_EQ(b.cy, a.cx);
}

// A contour that starts with an arc step is entered by plunging, never by ramping along the chord;
// a line step is ramped along.
TEST_F(MillFileTest, RampFollowsLinesOnly) {
  TMillFile f(params());
  f.ToolAdd(TMillTool::Create(2 * MM, mtsEnd, 1));
  f.Init();
  f.SetZDepth(1);
  // A quarter circle from (10,0) to (0,10) about the origin. In the expected text its centre
  // appears relative to the start, hence I-10.0 J0.0.
  TQelListPolyStep arcFirst;
  arcFirst.AddArc(TQelPoint(0, 10 * MM), TQelPoint(0, 0), psCCWArc);
  arcFirst.AddLine(TQelPoint(0, 0));
  ASSERT_TRUE(f.Path(TQelPoint(10 * MM, 0), arcFirst, 1, true, QString()));
  // Lifts the cutter out of the first contour before the second one is approached.
  f.Retract();
  TQelListPolyStep lineFirst;
  lineFirst.AddLine(TQelPoint(30 * MM, 0));
  // Tool 0 stays with tool 1. The flag is the same as in the call above, so the kind of the first
  // step alone makes the difference.
  ASSERT_TRUE(f.Path(TQelPoint(20 * MM, 0), lineFirst, 0, true, QString()));
  const QString t = f.AsText(true);
  EXPECT_TRUE(t.contains(QStringLiteral("G00 X10.0 Y0.0\r\nG00 Z11.0\r\nG01 Z9.0\r\nG03 X0.0 Y10.0 I-10.0 J0.0\r\n")))
      << t.toStdString();
  // The ramp covers the 2 mm from hover level 11 to cutting level 9 in two passes: down to 10 on
  // the way to X30, down to 9 on the way back. The cutter is then at the start at full depth,
  // ready to cut the line.
  EXPECT_TRUE(t.contains(QStringLiteral("G00 X20.0 Y0.0\r\nG00 Z11.0\r\nG01 X30.0 Y0.0 Z10.0\r\nG01 X20.0 Y0.0 Z9.0\r\n")))
      << t.toStdString();
  const Rs274Run run = runRs274(t);
  EXPECT_TRUE(rs274Accepts(run)) << run.output.toStdString();
}

// Sorted mode files each tool's work in its own block: the program changes tools once per tool,
// in tool order, and a block whose work resumes ends with one stop sequence.
TEST_F(MillFileTest, SortedModeGroupsWorkByTool) {
  TMillFile f(params());
  f.ToolAdd(TMillTool::Create(MM, mtsDrill, 1));
  f.ToolAdd(TMillTool::Create(2 * MM, mtsDrill, 2));
  f.Init();
  f.SetZDepth(1);
  f.SetSorted(true);
  // The holes alternate between the tools on purpose. In call order this would need a change
  // before each hole.
  f.Hole(TQelPoint(2 * MM, 0), 2);
  f.Hole(TQelPoint(1 * MM, 0), 1);
  f.Hole(TQelPoint(4 * MM, 0), 2);
  f.Hole(TQelPoint(3 * MM, 0), 1);
  const QString t = f.AsText(true);
  EXPECT_EQ(t.count(QStringLiteral("M06 T01")), 1);
  EXPECT_EQ(t.count(QStringLiteral("M06 T02")), 1);
  EXPECT_LT(t.indexOf(QStringLiteral("M06 T01")), t.indexOf(QStringLiteral("M06 T02")));
  EXPECT_EQ(t.count(QStringLiteral("M01 (stop)")), 1) << t.toStdString();  // the change to T02; the end drops its own
  const Rs274Run run = runRs274(t);
  ASSERT_TRUE(rs274Accepts(run)) << run.output.toStdString();
  std::vector<std::pair<int, double>> drilled;
  for (const Rs274Move& m : run.moves)
    if (m.kind == QLatin1String("STRAIGHT_FEED")) drilled.emplace_back(m.tool, m.x);
  // Pairs of tool and X. Tools come in number order, while holes of one tool keep the order of the
  // calls: X1 before X3, X2 before X4.
  const std::vector<std::pair<int, double>> expected{{1, 1}, {1, 3}, {2, 2}, {2, 4}};
  EXPECT_EQ(drilled, expected);
}

// Subroutines after the main program, called with M98 and left with M99.
TEST_F(MillFileTest, SubroutinesRunInTheInterpreter) {
  TMillFile f(params());
  f.ToolAdd(TMillTool::Create(MM, mtsDrill, 1));
  f.Init();
  f.SetZDepth(1);
  // The tool is selected in the main program, so the subroutine can drill with tool 0 and needs no
  // tool change of its own in each pass.
  f.ToolSelect(1, QStringLiteral("drilling"));
  f.SubRun(100, 2);
  // Finalize(0) closes the main program before SubStart opens the subroutine, and Finalize(100)
  // closes that one. Both ends are then already written, so the text is taken with AsText(false).
  f.Finalize(0);
  f.SubStart(100);
  f.Hole(TQelPoint(MM, MM), 0);
  f.Finalize(100);
  const QString t = f.AsText(false);
  EXPECT_TRUE(t.contains(QStringLiteral("\r\n(subroutine 100 called 2 times)\r\nM98 P100 L2\r\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("O100 (begin subroutine 100)\r\n")));
  EXPECT_TRUE(t.endsWith(QStringLiteral("M99 (end subroutine 100)\r\n")));
  const Rs274Run run = runRs274(t);
  ASSERT_TRUE(rs274Accepts(run)) << run.output.toStdString();
  int plunges = 0;
  for (const Rs274Move& m : run.moves)
    if (m.kind == QLatin1String("STRAIGHT_FEED") && m.x == 1 && m.y == 1) ++plunges;
  // The subroutine contains one hole, so two plunges at (1,1) show that the interpreter carried
  // out the repeat count of M98.
  EXPECT_EQ(plunges, 2);
}

// Pockets and inside contours: no cut or plunge below the surface comes closer to the wall than
// the cutter's radius, for a shape roughed with the small tool (an L, 75 % of its box) and one
// roughed with the large tool (a rectangle).
TEST_F(MillFileTest, PocketAndInsideContourStayInsideThePolygon) {
  const std::vector<std::vector<std::pair<double, double>>> shapes{
      {{0, 0}, {60, 0}, {60, 20}, {30, 20}, {30, 40}, {0, 40}},
      {{0, 0}, {50, 0}, {50, 30}, {0, 30}},
  };
  for (size_t s = 0; s < shapes.size(); ++s) {
    const auto& poly = shapes[s];
    TMillFile f(params());
    f.ToolAdd(TMillTool::Create(3 * MM, mtsEnd, 1));
    f.ToolAdd(TMillTool::Create(6 * MM, mtsEnd, 2));
    f.ToolAdd(TMillTool::Create(2 * MM, mtsEnd, 3));
    f.Init();
    f.SetZDepth(2);
    auto p = polygonMm(poly);
    ASSERT_TRUE(f.Pocket(*p, 1, 2, 3, QStringLiteral("pocket")));
    f.Retract();
    ASSERT_TRUE(f.Path(*p, 3, true, true, QStringLiteral("contour")));
    const QString t = f.AsText(true);
    EXPECT_EQ(t.contains(QStringLiteral("small tool roughing")), s == 0);
    EXPECT_EQ(t.contains(QStringLiteral("large tool roughing")), s == 1);
    EXPECT_TRUE(t.contains(QStringLiteral("pocket finishing")));
    const Rs274Run run = runRs274(t);
    ASSERT_TRUE(rs274Accepts(run)) << run.output.toStdString();
    // Half the diameters given to ToolAdd, indexed by tool number; the two must be changed
    // together. Entry 0 only fills the place before tool 1.
    const double radius[] = {0, 1.5, 3, 1};
    int cuts = 0;
    for (const Rs274Move& m : run.moves) {
      // Z10 is the surface, so this drops retracts, hover moves and ramp ends at surface level.
      // Each remaining feed is judged by its end point.
      if (m.z >= 10 || m.kind == QLatin1String("STRAIGHT_TRAVERSE")) continue;
      ++cuts;
      ASSERT_TRUE(inside(poly, m.x, m.y)) << m.x << "," << m.y;
      // The limit depends on the tool that made the move: 1.5 mm for tool 1, 3 mm for tool 2, 1 mm
      // for tool 3, less 0.002 mm for rounding.
      ASSERT_GE(distanceToBoundary(poly, m.x, m.y), radius[m.tool] - 0.002) << m.x << "," << m.y << " T" << m.tool;
    }
    // Guards against a loop that skipped nearly everything and so proved nothing.
    EXPECT_GT(cuts, 20);
  }
}

// Outside contours grow by the radius and run clockwise; a polygon given either way round gives
// the same cut.
TEST_F(MillFileTest, OutsideContourKeepsTheRadiusOff) {
  const std::vector<std::pair<double, double>> ccw{{0, 0}, {20, 0}, {20, 10}, {0, 10}};
  const std::vector<std::pair<double, double>> cw{{0, 10}, {20, 10}, {20, 0}, {0, 0}};
  for (const auto& poly : {ccw, cw}) {
    TMillFile f(params());
    f.ToolAdd(TMillTool::Create(2 * MM, mtsEnd, 1));
    f.Init();
    f.SetZDepth(1);
    ASSERT_TRUE(f.Path(*polygonMm(poly), 1, false, false, QString()));
    const Rs274Run run = runRs274(f.AsText(true));
    ASSERT_TRUE(rs274Accepts(run)) << run.output.toStdString();
    double area2 = 0, px = 0, py = 0;
    bool first = true;
    for (const Rs274Move& m : run.moves) {
      if (m.z >= 10 || m.kind != QLatin1String("STRAIGHT_FEED")) continue;
      EXPECT_FALSE(inside(poly, m.x, m.y));
      // The end of each straight feed must be one radius away, corners included. A sharp offset
      // corner at (-1,-1) would be 1.41 mm from the polygon and fail.
      EXPECT_NEAR(distanceToBoundary(poly, m.x, m.y), 1.0, 0.002);
      // Sums the cross products of successive points, which is twice the signed area. Going right
      // along the top from (0,11) to (20,11) adds 0 * 11 - 20 * 11 = -220, so a clockwise path
      // ends negative. The first point has no predecessor and is only stored.
      if (!first) area2 += px * m.y - m.x * py;
      px = m.x, py = m.y, first = false;
    }
    EXPECT_LT(area2, 0);  // clockwise
  }
}
