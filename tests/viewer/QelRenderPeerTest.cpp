// Real files drawn by the viewer against gerbv's rendering of the same files: one layer at a time,
// white on black, inverted, and compared with the project's picture comparison
// (../shared/tools/picture-diff: both made black on white, trimmed to their ink, brought to one
// size, differences beyond a 1.5-pixel edge counted against the reference's ink).

#include "PeerRequired.h"
#include "ViewerTestKit.h"
#include "readers/QelInParser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <iostream>

using namespace viewertest;

namespace {

struct PeerCase {
  const char* name;
  const char* file;
  const char* gerbvFile;  // another file's picture, for the row that must not match
  bool match;
  int dpi = 500;  // pictures of rings and hair lines are drawn finer
  // The share of differing pixels allowed, in percent of gerbv's ink.
  double limit = 1.0;
};

void PrintTo(const PeerCase& c, std::ostream* os) {
  *os << c.name;
}

// clang-format off
const PeerCase kPeerCases[] = {
    {"HellboardFront",   "gerbv/example/hellboard/hellboard.front.gbr",  nullptr, true},
    {"HellboardBack",    "gerbv/example/hellboard/hellboard.back.gbr",   nullptr, true},
    {"HellboardGroup1",  "gerbv/example/hellboard/hellboard.group1.gbr", nullptr, true},
    {"HellboardGroup2",  "gerbv/example/hellboard/hellboard.group2.gbr", nullptr, true},
    {"HellboardDrill",   "gerbv/example/hellboard/hellboard.plated-drill.cnc", nullptr, true},
    {"DrillRepeat",      "gerbv/test/inputs/test-drill-repeat-1.exc",     nullptr, true},
    {"DrillLeadingZero", "gerbv/test/inputs/test-drill-leading-zero-1.exc", nullptr, true},
    {"DrillHit",         "tracespace-gerbers/drill/hit.drl",              nullptr, true},
    {"DrillSlot",        "tracespace-gerbers/drill/slot.drl",             nullptr, true},
    // The outline primitive here lists three vertices after its start and does not close: the
    // reader closes it after them (a triangle), gerbv draws the square the four points make.
    {"MacroAmTest",      "gerbv/example/am-test/am-test.gbx",             nullptr, true, 500, 3.0},
    {"MacroRefJj1",      "gerbv/example/amacro-ref/jj1.grb",              nullptr, true},
    {"MacroThermal",     "tracespace-gerbers/macro-primitives/thermal-primitive.gbr",         nullptr, true, 1000},
    {"MacroRotatedThermal", "tracespace-gerbers/macro-primitives/rotated-thermal-primitive.gbr", nullptr, true, 1000},
    {"MacroMoire",       "tracespace-gerbers/macro-primitives/moire-primitive.gbr",           nullptr, true, 1000},
    {"MacroRotatedMoire", "tracespace-gerbers/macro-primitives/rotated-moire-primitive.gbr",  nullptr, true, 1000},
    {"MacroPolygon",     "tracespace-gerbers/macro-primitives/polygon-primitive.gbr",         nullptr, true},
    {"MacroOutline",     "tracespace-gerbers/macro-primitives/rotated-outline-primitive.gbr", nullptr, true},
    {"MacroVector",      "tracespace-gerbers/macro-primitives/rotated-vector-primitive.gbr",  nullptr, true},
    {"MacroCenterRect",  "tracespace-gerbers/macro-primitives/rotated-center-rect-primitive.gbr", nullptr, true},
    {"MacroClearWithThermal", "tracespace-gerbers/macros/clear-with-thermal.gbr",            nullptr, true},
    {"MacroMultipleExposures", "tracespace-gerbers/macros/multiple-exposures.gbr",           nullptr, true},
    {"ThermalBpB",       "gerbv/example/thermal/bpB.GP1",                 nullptr, true},
    {"ThermalDsp",       "gerbv/example/thermal/dsp.GP1",                 nullptr, true},
    {"StepRepeatOnePolarity",   "tracespace-gerbers/step-repeats/one-polarity.gbr",   nullptr, true},
    {"StepRepeatMultiPolarity", "tracespace-gerbers/step-repeats/multi-polarity.gbr", nullptr, true},
    {"StepRepeatOverExisting",  "tracespace-gerbers/step-repeats/multi-polarity-over-existing.gbr", nullptr, true},
    {"StepRepeatLayer1", "gerbv/test/inputs/test-layer-step-and_repeat-1.gbx", nullptr, true},
    {"RegionWithArcs",   "tracespace-gerbers/regions/region-with-arcs.gbr", nullptr, true},
    {"RegionArcCutIn",   "tracespace-gerbers/regions/region-with-arc-cut-in.gbr", nullptr, true},
    {"PolygonFill",      "gerbv/test/inputs/test-polygon-fill-1.gbx",     nullptr, true},
    {"PadObroundWithHole", "tracespace-gerbers/pads/obround-with-hole.gbr", nullptr, true},
    {"PadPolygonRotated", "tracespace-gerbers/pads/polygon-rotated.gbr",  nullptr, true},
    {"PadRectangleWithHole", "tracespace-gerbers/pads/rectangle-with-hole.gbr", nullptr, true},
    {"ArcsMultiQuadrant", "tracespace-gerbers/arc-strokes/multi-quadrant-I-to-IV.gbr", nullptr, true},
    // Rectangle strokes are drawn as the viewer draws them: a flat-capped band as wide as the
    // rectangle is across the path, and the rectangle at both ends. Where the path bends the
    // band's corners stand out of the swept outline gerbv draws: 8.0 % of its ink here.
    {"RectStrokes",      "tracespace-gerbers/strokes/rect-tool-multi-segment.gbr", nullptr, true, 500, 9.0},
    // Thermals with and without a turn: proves that the comparison can fail.
    {"MustMismatch",     "tracespace-gerbers/macro-primitives/thermal-primitive.gbr",
                         "tracespace-gerbers/macro-primitives/rotated-thermal-primitive.gbr", false, 1000},
};
// clang-format on

bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  // gerbv reads the window's numbers in its locale: with a decimal comma it refuses them.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return false;
  if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  return true;
}

QString pictureDiff() {
  return corpusDir() + QStringLiteral("/../tools/picture-diff");
}

// gerbv draws, ImageMagick and picture-diff compare.
void requirePeers() {
  QEL_REQUIRE_PEER("gerbv");
  QEL_REQUIRE_PEER("convert");
  QEL_REQUIRE_PEER("identify");
  if (!QFileInfo::exists(pictureDiff())) {
    if (qEnvironmentVariableIsSet("CI")) FAIL() << "no picture-diff";
    GTEST_SKIP() << "no picture-diff";
  }
}

// The viewer's picture of the step over the box against gerbv's picture of refFile over the same
// window, both kept in dir: the share of differing pixels in percent of gerbv's ink, or -1 after a
// failure (reported).
double differenceFromGerbv(TQelStepItem& step, const TQelBox& box, const QString& refFile, int dpi,
                           const QString& dir) {
  const QString ref = dir + QStringLiteral("/ref.png");
  auto inch = [](double nm) { return QString::number(nm / 25.4e6, 'f', 6); };
  if (!run(QStringLiteral("gerbv"),
           {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QString::number(dpi),
            QStringLiteral("-O"), inch(box.W) + QLatin1Char('x') + inch(box.S), QStringLiteral("-W"),
            inch(double(box.E) - box.W) + QLatin1Char('x') + inch(double(box.N) - box.S),
            QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"),
            QStringLiteral("#000000ff"), QStringLiteral("-o"), ref, refFile})) {
    ADD_FAILURE() << "gerbv failed on " << refFile.toStdString();
    return -1;
  }
  const QImage refImage(ref);
  if (refImage.isNull()) {
    ADD_FAILURE() << "gerbv drew no picture";
    return -1;
  }
  // The same window at the same scale: 25.4 mm / dpi is a whole number of nanometres a pixel.
  const int32_t zoom = int32_t(25400000 / dpi);
  const TQelBox area(box.W, box.S, box.W + refImage.width() * zoom,
                     box.S + refImage.height() * zoom);
  TQelLayerColors white;
  white.SetItem(1280, 0xFFFFFF);
  QelRenderOptions o;
  o.colors = &white;
  QImage ours = qelRenderStep(step, area, refImage.size(), o);
  ours.invertPixels();
  const QString oursFile = dir + QStringLiteral("/ours.png");
  QString percent;
  bool ok = ours.save(oursFile) && run(pictureDiff(), {oursFile, ref}, &percent);
  const double difference = percent.toDouble(&ok);
  if (!ok) {
    ADD_FAILURE() << "no comparison: " << percent.toStdString();
    return -1;
  }
  return difference;
}

class QelRenderPeer : public testing::TestWithParam<PeerCase> {};

}  // namespace

TEST_P(QelRenderPeer, MatchesGerbvLayerByLayer) {
  requirePeers();
  if (HasFatalFailure() || IsSkipped()) return;
  const PeerCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  if (qEnvironmentVariableIsSet("QEL_KEEP_PIXELS")) {
    dir.setAutoRemove(false);
    std::cout << "pictures in " << dir.path().toStdString() << '\n';
  }
  const QString file = corpusDir() + QLatin1Char('/') + QString::fromLatin1(c.file);
  const QString refFile =
      corpusDir() + QLatin1Char('/') + QString::fromLatin1(c.gerbvFile ? c.gerbvFile : c.file);

  Board b;
  QString report;
  std::unique_ptr<TQelLayerItem> layer = TQelInParser::Parse(file, report, 1280);
  ASSERT_GT(layer->FeatureCount(), 0) << report.toStdString();
  layer->FLayerID.SetVisible(true);
  TQelBox box = layer->CalculateBoundingBox(true);
  box.Expand(kMm);
  b.step().FLayers.Add(std::move(layer));
  b.step().CalculateBoundingBox(true);

  const double difference = differenceFromGerbv(b.step(), box, refFile, c.dpi, dir.path());
  ASSERT_GE(difference, 0);
  RecordProperty("difference", QString::number(difference).toStdString());
  if (c.match) {
    EXPECT_LE(difference, c.limit);
  } else {
    EXPECT_GT(difference, 5.0);
  }
}

INSTANTIATE_TEST_SUITE_P(, QelRenderPeer, testing::ValuesIn(kPeerCases), [](const auto& info) {
  return std::string(info.param.name);
});

// The apertures the viewer draws by geometry of its own, each against gerbv's picture of the same
// shape written by hand as a standard aperture or a macro (millimetres, the pad at the origin).
TEST(QelRenderPeerShapes, EachShapeMatchesGerbv) {
  requirePeers();
  if (HasFatalFailure() || IsSkipped()) return;
  // Corners of a 4 x 2.5 mm rectangle cut by 0.5 mm, turned by 30 degrees for the macro.
  const auto turned = [](double x, double y, double deg) {
    const double t = deg * 3.14159265358979 / 180;
    return QStringLiteral("%1,%2").arg(x * std::cos(t) - y * std::sin(t), 0, 'f', 6)
        .arg(x * std::sin(t) + y * std::cos(t), 0, 'f', 6);
  };
  QString roundedTurned = QStringLiteral("%AMRR*21,1,4,1.5,0,0,30*21,1,3,2.5,0,0,30*");
  for (const auto& [x, y] : {std::pair{1.5, 0.75}, {-1.5, 0.75}, {1.5, -0.75}, {-1.5, -0.75}})
    roundedTurned += QStringLiteral("1,1,1,") + turned(x, y, 30) + QLatin1Char('*');
  roundedTurned += QStringLiteral("%\n%ADD10RR*%");
  struct ShapeCase {
    const char* name;
    std::function<std::unique_ptr<TQelShape>()> make;
    QString gerber;  // aperture definitions and D10 flashed at the origin, or drawn
  };
  // The placement mark of radius 4: a 0.2 mm arrowhead from 1 mm up-left through 2 mm up to 1 mm
  // up-right, and a cross of two 3.8 x 0.2 mm oblongs.
  const double h = 1.0 / std::sqrt(2.0);
  const QString pnp = QStringLiteral(
      "%ADD10C,0.2*%\n%ADD11O,3.8X0.2*%\n%ADD12O,0.2X3.8*%\nD10*\nX%1Y%2D02*\nX0Y2000000D01*\n"
      "X%3Y%2D01*\nD11*\nX0Y0D03*\nD12*\nX0Y0D03*\n")
      .arg(qRound(-h * 1e6)).arg(qRound(h * 1e6)).arg(qRound(h * 1e6));
  // clang-format off
  const ShapeCase cases[] = {
      {"RoundedRectangle", [] { return std::make_unique<TQelShRounded>(4 * kMm, 2500000, kMm / 2, ShRound, 0.0f, true, true, true, true); },
       "%AMRR*21,1,4,1.5,0,0,0*21,1,3,2.5,0,0,0*1,1,1,1.5,0.75*1,1,1,-1.5,0.75*1,1,1,1.5,-0.75*1,1,1,-1.5,-0.75*%\n%ADD10RR*%\nD10*\nX0Y0D03*\n"},
      {"RoundedRectangleTurned", [] { return std::make_unique<TQelShRounded>(4 * kMm, 2500000, kMm / 2, ShRound, 30.0f, true, true, true, true); },
       roundedTurned + "\nD10*\nX0Y0D03*\n"},
      {"ChamferedRectangle", [] { return std::make_unique<TQelShRounded>(4 * kMm, 2500000, kMm / 2, ShChamfer, 0.0f, true, true, true, true); },
       "%AMCH*4,1,8,-1.5,-1.25,1.5,-1.25,2,-0.75,2,0.75,1.5,1.25,-1.5,1.25,-2,0.75,-2,-0.75,-1.5,-1.25,0*%\n%ADD10CH*%\nD10*\nX0Y0D03*\n"},
      {"RoundDonut", [] { return std::make_unique<TQelShDonut>(3 * kMm, 1500000, ShRound, 0.0f); },
       "%ADD10C,3X1.5*%\nD10*\nX0Y0D03*\n"},
      {"SquareDonut", [] { return std::make_unique<TQelShDonut>(3 * kMm, 1500000, ShSquare, 0.0f); },
       "%AMSD*21,1,3,3,0,0,0*21,0,1.5,1.5,0,0,0*%\n%ADD10SD*%\nD10*\nX0Y0D03*\n"},
      // A polygon's first vertex points up at no turn: the standard aperture's starts on the X axis.
      {"Hexagon", [] { return std::make_unique<TQelShBasic>(3 * kMm, ShHexagon, 0.0f); },
       "%ADD10P,3X6X90*%\nD10*\nX0Y0D03*\n"},
      {"HexagonTurned", [] { return std::make_unique<TQelShBasic>(3 * kMm, ShHexagon, 20.0f); },
       "%ADD10P,3X6X110*%\nD10*\nX0Y0D03*\n"},
      {"OctagonTurned", [] { return std::make_unique<TQelShBasic>(3 * kMm, ShOctagon, 10.0f); },
       "%ADD10P,3X8X100*%\nD10*\nX0Y0D03*\n"},
      {"PlacementMark", [] { return std::make_unique<TQelShBasic>(8 * kMm, ShPnp, 0.0f); }, pnp},
  };
  // clang-format on
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (qEnvironmentVariableIsSet("QEL_KEEP_PIXELS")) {
      dir.setAutoRemove(false);
      std::cout << c.name << ": pictures in " << dir.path().toStdString() << '\n';
    }
    const QString gbr = dir.filePath(QStringLiteral("shape.gbr"));
    {
      QFile f(gbr);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(("%FSLAX46Y46*%\n%MOMM*%\n" + c.gerber + "M02*\n").toLatin1());
    }
    Board b;
    TQelLayerItem& layer = b.layer(1280);
    layer.AddShape(c.make());
    layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(0, 0), layer.LastShape()));
    layer.CalculateBoundingBox(true);
    b.step().CalculateBoundingBox(true);
    const double difference =
        differenceFromGerbv(b.step(), TQelBox(-5 * kMm, -5 * kMm, 5 * kMm, 5 * kMm), gbr, 1000, dir.path());
    ASSERT_GE(difference, 0);
    EXPECT_LE(difference, 1.0);
  }
}

// The command-line picture: what a user sees of hellboard, drawn by qeltool png.
TEST(QeltoolPng, DrawsFilesTogetherIntoAPicture) {
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  const QString out = testOutputDir() + QStringLiteral("/hellboard.png");
  QFile::remove(out);
  QProcess p;
  p.start(qeltoolPath(), {QStringLiteral("png"), QStringLiteral("--size"),
                          QStringLiteral("800x500"), dir + QStringLiteral("hellboard.front.gbr"),
                          dir + QStringLiteral("hellboard.plated-drill.cnc"), out});
  ASSERT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QImage img(out);
  ASSERT_EQ(img.size(), QSize(800, 500));
  // Copper top in its own colour ($0030BF) and black drill holes in it.
  int copper = 0, dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb v = img.pixel(x, y) & 0xFFFFFF;
      copper += v == 0xBF3000;
      dark += v == 0;
    }
  EXPECT_GT(copper, 800 * 500 / 4);
  EXPECT_GT(dark, 1000);

  // clang-format off
  const struct { const char* name; QStringList args; int exitCode; } kCases[] = {
      {"NoOutput",    {"png", dir + "hellboard.front.gbr"},                       2},
      {"BadSize",     {"png", "--size", "0x10", dir + "hellboard.front.gbr", out}, 2},
      {"MissingFile", {"png", "/no/such.gbr", out},                               1},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QProcess q;
    q.start(qeltoolPath(), c.args);
    ASSERT_TRUE(q.waitForFinished(-1));
    EXPECT_EQ(q.exitCode(), c.exitCode);
  }
}

// A drill file alone: its holes show on the black background (they are black where copper is
// under them), one spot of light per hole.
TEST(QeltoolPng, DrillFileAloneShowsItsHoles) {
  const QString drill = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.plated-drill.cnc");
  const QString out = testOutputDir() + QStringLiteral("/hellboard-drill.png");
  QFile::remove(out);
  QProcess p;
  p.start(qeltoolPath(), {QStringLiteral("png"), QStringLiteral("--size"), QStringLiteral("800x500"), drill, out});
  ASSERT_TRUE(p.waitForFinished(-1));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QImage img(out);
  ASSERT_FALSE(img.isNull());
  int light = 0, dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) (qGray(img.pixel(x, y)) > 128 ? light : dark) += 1;
  // 360 holes of 0.71 mm on a board of about 105 x 127 mm seen 500 pixels high: several pixels each.
  EXPECT_GT(light, 360 * 4);
  EXPECT_GT(dark, light);
}
