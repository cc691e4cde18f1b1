// The older reader family on real files: every Gerber and drill file of the corpus reads into a
// layer or fails with a named reader error; plain files match the main reader and gerbv.

#include "GerbvPixels.h"
#include "OlderReaderTestKit.h"
#include "TestPaths.h"
#include "platform/Messages.h"
#include "readers/DrillConventions.h"
#include "readers/QelInParser.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <iostream>

using namespace oldreadertest;

namespace {

// The types the corpus walk hands to the older reader. A file recognised as any other type is
// passed over without a check.
const QSet<TFileType> kGerberOrDrill = {ftGerber, ftXGerber,  ftXGbrNoApt,
                                        ftDrill,  ftExcellon, ftSiebMeyer};

// The first error line of a failed read ("ERROR: ..."), or empty.
QString errorLine(const QString& message) {
  // Reader messages hold several lines parted by CR LF, with a heading such as "Errors
  // encountered:" before the first error, so the text is searched line by line.
  for (const QString& line : message.split(QStringLiteral("\r\n")))
    if (line.startsWith(QLatin1String("ERROR: "))) return line;
  // A message without an error line comes back whole. It then differs from the expected text and
  // shows up in the failure, whereas an empty string would count as a file that reads.
  return message;
}

// Walks the whole corpus and compares each file's outcome with one table of expected refusals. A
// file missing from the table has to read without a reader error, so a new corpus file needs a row
// only if it is refused.
TEST(OlderReaderCorpus, EveryFileReadsOrFailsWithANamedError) {
  // A rectangle needs two sizes; these files give one.
  const QString oneSize = QStringLiteral(
      "ERROR: Wrong number of parameters for Rectangle aperture: 0.035 : ADD074R,0.035");
  // Plain Gerber whose format lives in another file.
  const QString noFormat = QStringLiteral("ERROR: Coordinate format undefined");
  // Relative path -> the error line of its failure. Also refused by rule: a polygon of six
  // modifiers, sizes that are not numbers, and macro arithmetic in a definition without
  // parameters (only definitions with parameters are evaluated).
  const QMap<QString, QString> refused = {
      {QStringLiteral("gerbv/example/amacro-ref/gerbv_am_expression_bug.ger"),
       QStringLiteral("ERROR: Invalid parameter (unable to convert to float): 1.8+1X0+0.1 : "
                      "ADD10BUGGYAPERTURE")},
      {QStringLiteral("gerbv/example/ekf/l1.off"), noFormat},
      {QStringLiteral("gerbv/example/ekf2/d1.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/gnd.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l0.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l1.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l2.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l3.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l4.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/l5.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/pow.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/pow3.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/resplan.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/sieb0.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/sieb1.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/stp0.grb"), oneSize},
      {QStringLiteral("gerbv/example/ekf2/stp1.grb"), oneSize},
      {QStringLiteral("gerbv/example/exposure/example.grb"),
       QStringLiteral("ERROR: Invalid parameter (unable to convert to float):  : ADD14C,0.1X")},
      {QStringLiteral("gerbv/test/inputs/include-file-1.gbx"), noFormat},
      {QStringLiteral("gerbv/test/inputs/parse_aperture_strtok.1.poc"),
       QStringLiteral("ERROR: Invalid parameter (unable to convert to float): BBBB : ADD20C,BBBB")},
      {QStringLiteral("gerbv/test/inputs/test-aperture-polygon-flash-1.gbx"),
       QStringLiteral("ERROR: Wrong number of parameters for Polygon aperture: "
                      "0.040,10,25,0.025,0.025,0.0150 : ADD12P,0.040X10X25X0.025X0.025X0.0150")},
  };
  // Questions are answered Yes: the zero-suppression one and the step-and-repeat one.
  ForgetLeadingZerosOmitted();
  // The handler is shared by the whole process, so the one in place is kept and put back after the
  // loop.
  const MessageHandler saved = setMessageHandler([](const MessageRequest&) { return mrYes; });
  const QDir root(corpusDir());
  int read = 0;
  QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!kGerberOrDrill.contains(RecognizeFileTypeOfFile(path))) continue;
    // The table's keys are relative to the corpus folder, so they hold wherever the corpus lies.
    const QString name = root.relativeFilePath(path);
    QString report;
    // Stays empty when the file reads, which is also what the table gives for a name it does not
    // list.
    QString error;
    try {
      const auto layer = TInputParser::Parse(path, report);
      // A null layer without an exception is not counted as read, and leaves the error empty.
      if (layer) ++read;
    } catch (const EGerberException& e) {
      // Only reader errors are turned into text. Another kind of exception, such as a conversion
      // error, is not caught here and fails the test.
      error = errorLine(e.Message());
    }
    // With this variable set, each checked file is printed as a row in the form of the table
    // above, so the table can be renewed by pasting. Files that read are printed too, with an
    // empty error, and need no row.
    if (qEnvironmentVariableIsSet("QEL_LIST_CORPUS"))
      std::cout << "{QStringLiteral(\"" << name.toStdString() << "\"), QStringLiteral(\""
                << error.toStdString() << "\")},\n";
    // QMap::value gives an empty string for an unlisted name. The one comparison therefore catches
    // an unlisted file that fails, a listed file that now reads, and a changed error text.
    EXPECT_EQ(error, refused.value(name)) << name.toStdString();
  }
  setMessageHandler(saved);
  ForgetLeadingZerosOmitted();
  // Without this, an empty or wrongly placed corpus would pass, since the loop would have nothing
  // to compare.
  EXPECT_GT(read, 100);
}

// ---------------------------------------------------------------------------------------------
// Plain files against the main reader and against gerbv.

struct PlainCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Relative to the corpus folder, as is gerbvFile.
  const char* file;
  // When false, the pixel comparison has to find a clear difference instead of a match.
  bool gerbvMatches = true;
  const char* gerbvFile = nullptr;  // another file's picture: the row that must not match
  // Resolution of the pixel comparison; some rows raise it to 1000.
  int dpi = 500;
  // Where this reader's rules differ from the main reader's by design: the rule, and the box
  // difference it makes room for (nanometres; -1: not comparable).
  const char* mainRule = nullptr;
  // Allowed for each of the four edges. The default of 100 nanometres is one unit of the older
  // reader, whose coordinates count steps of 100 nm.
  int32_t boxTolerance = 100;
  const char* gerbvRule = nullptr;  // why gerbv draws the file otherwise
};

// clang-format off
const PlainCase kPlainCases[] = {
    {"HellboardFront", "gerbv/example/hellboard/hellboard.front.gbr"},
    {"HellboardBack", "gerbv/example/hellboard/hellboard.back.gbr"},
    {"HellboardDrill", "gerbv/example/hellboard/hellboard.plated-drill.cnc"},
    {"FullCircle", "tracespace-gerbers/arc-strokes/full-circle.gbr"},
    {"MultiQuadrantI_III", "tracespace-gerbers/arc-strokes/multi-quadrant-I-to-III.gbr"},
    {"MultiQuadrantIV_II", "tracespace-gerbers/arc-strokes/multi-quadrant-IV-to-II.gbr"},
    {"SingleQuadrantII_III", "tracespace-gerbers/arc-strokes/single-quadrant-II-to-III.gbr", true, nullptr, 500,
     nullptr, 100,
     "the offsets do not fit the chords; single-quadrant centres take the offsets' signs from the "
     "direction of travel and keep the sizes as given, where gerbv fits a centre of its own"},
    {"CircleStrokes", "tracespace-gerbers/strokes/circle-tool-multi-segment.gbr"},
    {"RectStrokes", "tracespace-gerbers/strokes/rect-tool-multi-segment.gbr"},
    {"RegionWithArcs", "tracespace-gerbers/regions/region-with-arcs.gbr"},
    {"RegionCutInLine", "tracespace-gerbers/regions/region-with-cut-in-line.gbr"},
    {"PadCircle", "tracespace-gerbers/pads/circle.gbr"},
    {"PadObround", "tracespace-gerbers/pads/obround.gbr"},
    {"PadPolygon", "tracespace-gerbers/pads/polygon.gbr"},
    {"PadRectangleWithHole", "tracespace-gerbers/pads/rectangle-with-hole.gbr"},
    {"MacroCircle", "tracespace-gerbers/macro-primitives/circle-primitive.gbr"},
    {"MacroVector", "tracespace-gerbers/macro-primitives/vector-primitive.gbr", true, nullptr, 500,
     "inch macro sizes are rounded to the micrometre", 1000},
    {"MacroCenterRect", "tracespace-gerbers/macro-primitives/center-rect-primitive.gbr"},
    {"MacroOutline", "tracespace-gerbers/macro-primitives/outline-primitive.gbr"},
    {"MacroPolygon", "tracespace-gerbers/macro-primitives/polygon-primitive.gbr"},
    {"MacroThermal", "tracespace-gerbers/macro-primitives/thermal-primitive.gbr", true, nullptr, 1000},
    {"DrillHit", "tracespace-gerbers/drill/hit.drl"},
    {"DrillSlot", "tracespace-gerbers/drill/slot.drl"},
    {"DrillLeadingZero", "gerbv/test/inputs/test-drill-leading-zero-1.exc"},
    {"DrillRepeat", "gerbv/test/inputs/test-drill-repeat-1.exc"},
    {"MacroMoire", "tracespace-gerbers/macro-primitives/moire-primitive.gbr", true, nullptr, 1000},
    {"PadCircleWithHole", "tracespace-gerbers/pads/circle-with-hole.gbr", true, nullptr, 1000},
    {"HellboardGroup1", "gerbv/example/hellboard/hellboard.group1.gbr"},
    {"ZeroLengthArc", "tracespace-gerbers/arc-strokes/zero-length.gbr", true, nullptr, 500, nullptr, 100,
     "a single-quadrant arc that ends where it starts is a flash, where gerbv draws a full circle"},
    {"StepRepeat", "tracespace-gerbers/step-repeats/one-polarity.gbr", true, nullptr, 500,
     "step and repeat is asked about and not carried out: one image", -1,
     "step and repeat is asked about and not carried out: one image"},
    {"DrillArcRoute", "tracespace-gerbers/drill/arc-route.drl", true, nullptr, 500, nullptr, 100,
     "gerbv does not read routed paths"},
    // Thermals with and without a turn: proves that the comparison can fail.
    {"MustMismatch", "tracespace-gerbers/macro-primitives/thermal-primitive.gbr", false,
     "tracespace-gerbers/macro-primitives/rotated-thermal-primitive.gbr", 1000},
};
// clang-format on

class OlderReaderPlain : public testing::TestWithParam<PlainCase> {
protected:
  // The remembered zero-suppression answer and the message handler outlive a single test. Both are
  // set afresh here, so a case gives the same result alone, in another order or after other tests.
  void SetUp() override {
    ForgetLeadingZerosOmitted();
    fSaved = setMessageHandler([](const MessageRequest&) { return mrYes; });
  }
  // GoogleTest runs this after a failed ASSERT or a skip in the body too, so the next test finds
  // the earlier handler again.
  void TearDown() override {
    setMessageHandler(fSaved);
    ForgetLeadingZerosOmitted();
  }
  // The handler found by SetUp, held until TearDown puts it back.
  MessageHandler fSaved;
};

// Reads with the older reader and scales the layer in place, so that its coordinates share a unit
// with the main reader's and with the pixel comparison. Gives null if the reader gives no layer;
// reader exceptions pass through to the test.
std::unique_ptr<TQelLayerItem> oursInNanometres(const QString& path) {
  QString report;
  std::unique_ptr<TQelLayerItem> layer = TInputParser::Parse(path, report);
  if (layer) ScaleToNanometres(*layer);
  return layer;
}

// Reads one file with both readers and compares the number of features and the outer box, not the
// features one by one. Differences inside the box are left to the comparison with gerbv.
TEST_P(OlderReaderPlain, MatchesTheMainReader) {
  const PlainCase& c = GetParam();
  if (c.boxTolerance < 0) GTEST_SKIP() << c.mainRule;
  const QString path = corpusDir() + QLatin1Char('/') + QString::fromLatin1(c.file);
  const auto ours = oursInNanometres(path);
  ASSERT_TRUE(ours);
  QString report;
  // Runs after the older reader without clearing the remembered answer, so both readers work from
  // the same one where a file leaves zero suppression open.
  const auto main = TQelInParser::Parse(path, report, 0);
  ASSERT_TRUE(main);
  EXPECT_EQ(ours->FeatureCount(), main->FeatureCount());
  const TQelBox a = ours->CalculateBoundingBox(true), b = main->CalculateBoundingBox(true);
  // Only the first pair is spelled out, as it fixes the element type for the other three. The
  // difference is taken in 64 bits, so that edges far apart on either side of zero cannot
  // overflow.
  for (auto [x, y] : {std::pair{a.W, b.W}, {a.S, b.S}, {a.E, b.E}, {a.N, b.N}})
    EXPECT_LE(std::abs(int64_t(x) - y), c.boxTolerance)
        << x << " against " << y << (c.mainRule ? c.mainRule : "");
}

TEST_P(OlderReaderPlain, MatchesTheRenderingOfGerbv) {
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  const PlainCase& c = GetParam();
  // A rule skips the row whatever gerbvMatches says. StepRepeat has a rule here and a negative box
  // tolerance, so it is compared with neither peer.
  if (c.gerbvRule) GTEST_SKIP() << c.gerbvRule;
  const QString path = corpusDir() + QLatin1Char('/') + QString::fromLatin1(c.file);
  const auto ours = oursInNanometres(path);
  ASSERT_TRUE(ours);
  // Working folder for the comparison, removed with its contents when the test ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Normally gerbv draws the same file. MustMismatch gives it the turned thermal while the older
  // reader draws the unturned one.
  const QString reference =
      c.gerbvFile ? corpusDir() + QLatin1Char('/') + QString::fromLatin1(c.gerbvFile) : path;
  const gerbvpixels::Result result = gerbvpixels::compare(*ours, reference, c.dpi, dir.path());
  // A negative share means that the comparison itself failed. It has to stop here, because a value
  // such as -1 would pass the check for less than 0.01 below.
  ASSERT_GE(result.share, 0) << result.failure.toStdString();
  // Kept in the test results as a percentage: a share of 0.0042 is recorded as 0.42.
  RecordProperty("difference", QString::number(result.share * 100, 'f', 2).toStdString());
  // The two limits leave a gap on purpose: a share of 0.03 fails both a row that should match and
  // one that should not.
  if (c.gerbvMatches) {
    EXPECT_LT(result.share, 0.01);
  } else {
    EXPECT_GT(result.share, 0.05);
  }
}

// The empty prefix and the name function give test names such as
// OlderReaderPlain.MatchesTheMainReader/PadCircle.
INSTANTIATE_TEST_SUITE_P(, OlderReaderPlain, testing::ValuesIn(kPlainCases), [](const auto& info) {
  return std::string(info.param.name);
});

// Outline primitives written without their rotation, in inches and away from the origin: vet
// passes the file, and its reader draws it as the main reader and gerbv do, unturned. Each
// outline starts and closes off its origin, so the closing point's Y is a size to convert from
// inches too.
TEST(OlderReaderOutline, WithoutItsRotationReadsAsInTheMainReaderAndGerbv) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("outline.gbr"));
  {
    // The inner block closes the file, and so writes out its data, before the vet process opens
    // it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // After 4,1 and the number of sides come the start point and one point per side, the last
    // equal to the first; a rotation would follow. With four decimals X15000Y5000 is 1.5, 0.5
    // inch, so the triangle's first corner lands at 1.52, 0.53.
    file.write("G04 outline primitives without rotation*\n%FSLAX24Y24*%\n%MOIN*%\n"
               "%AMTRI*\n4,1,3,0.02,0.03,0.12,0.03,0.12,0.09,0.02,0.03*\n%\n"
               "%AMQUAD*\n4,1,4,0.01,0.02,0.21,0.02,0.16,0.12,0.06,0.12,0.01,0.02*\n%\n"
               "%ADD10TRI*%\n%ADD11QUAD*%\n"
               "D10*\nX15000Y5000D03*\nD11*\nX20000Y5000D03*\nM02*\n");
  }
  QProcess vet;
  vet.start(qeltoolPath(), {QStringLiteral("vet"), path});
  // -1 waits without a time limit.
  ASSERT_TRUE(vet.waitForFinished(-1));
  EXPECT_EQ(vet.exitCode(), 0) << vet.readAllStandardOutput().toStdString();

  // Drops an answer that an earlier test may have left behind.
  ForgetLeadingZerosOmitted();
  const auto ours = oursInNanometres(path);
  ASSERT_TRUE(ours);
  QString report;
  const auto main = TQelInParser::Parse(path, report, 0);
  ASSERT_TRUE(main) << report.toStdString();
  EXPECT_EQ(ours->FeatureCount(), 2);
  EXPECT_EQ(main->FeatureCount(), 2);
  // The triangle's corner at 1.52, 0.53 inch; the quadrilateral from 0.52 to 0.62 inch up and to
  // 2.21 inch across.
  const TQelBox box = ours->CalculateBoundingBox(true);
  // One inch is 25400000 nm, so 1.52 inch is 38608000. The west edge comes from the triangle, the
  // other three from the quadrilateral: 0.52, 2.21 and 0.62 inch. All four are whole steps of 100
  // nm, so the box can be compared exactly.
  EXPECT_EQ(box, TQelBox(38608000, 13208000, 56134000, 15748000));
  const TQelBox mainBox = main->CalculateBoundingBox(true);
  for (auto [x, y] : {std::pair{box.W, mainBox.W}, {box.S, mainBox.S}, {box.E, mainBox.E},
                      {box.N, mainBox.N}})
    EXPECT_LE(std::abs(int64_t(x) - y), 100) << x << " against " << y;

  // Placed after the checks that need no outside program, so those run even where gerbv is not
  // installed.
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  const gerbvpixels::Result result = gerbvpixels::compare(*ours, path, 1000, dir.path());
  ASSERT_GE(result.share, 0) << result.failure.toStdString();
  EXPECT_LT(result.share, 0.01);
}

}  // namespace

namespace {

// Runs the tool as a process of its own and checks its exit codes: 0 for a file that reads, 1 for
// one that is refused, 2 for a call without a file.
TEST(QeltoolVet, PrintsTheReportOrTheErrors) {
  const struct {
    const char* file;
    int exitCode;
    const char* output;  // the start of what is printed
  } cases[] = {
      {"tracespace-gerbers/arc-strokes/full-circle.gbr", 0,
       "full-circle.gbr\r\nPositive image \r\n"},
      {"gerbv/test/inputs/parse_aperture_strtok.1.poc", 1,
       "Errors encountered:\r\nERROR: Invalid parameter (unable to convert to float): BBBB : "
       "ADD20C,BBBB\r\n"},
  };
  for (const auto& c : cases) {
    QProcess process;
    process.start(qeltoolPath(), {QStringLiteral("vet"),
                                  corpusDir() + QLatin1Char('/') + QString::fromLatin1(c.file)});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), c.exitCode) << c.file;
    // Only the start is compared, so the rest of the report may change freely. The CR LF line ends
    // are part of the expected text.
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput())
                    .startsWith(QString::fromLatin1(c.output)))
        << c.file;
  }
  // The command without its file argument.
  QProcess usage;
  usage.start(qeltoolPath(), {QStringLiteral("vet")});
  ASSERT_TRUE(usage.waitForFinished(-1));
  EXPECT_EQ(usage.exitCode(), 2);
}

}  // namespace
