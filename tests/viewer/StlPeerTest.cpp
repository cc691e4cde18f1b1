// The STL reader's measures against other programs: openscad makes the models (ASCII), admesh
// converts them to binary and reports extents and volume, python3-stl computes area and volume.

#include "viewer/GLSceneCamera.h"
#include "viewer/StlMesh.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Waits with no time limit and returns standard output and error as one text. If the wait fails,
// for instance because the program cannot start, the text is empty and exitCode keeps its old
// value, so a caller that sets it to -1 beforehand sees a failure.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(-1)) return {};
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAll());
}

// Throws when the file cannot be opened, which ends the test with a failure instead of measuring
// an empty mesh.
StlMesh readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw EStlError(QStringLiteral("cannot open ") + path);
  return StlMesh::Read(f);
}

// Relative agreement within 0.1 %.
void expectWithin(double ours, double theirs, const char* what) {
  // The tolerance scales with the peer's value: 6000 allows a difference of 6, while 0 would
  // demand exact equality.
  EXPECT_NEAR(ours, theirs, std::abs(theirs) * 1e-3) << what;
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters and
// digits.
struct PeerModel {
  const char* name;
  const char* scad;
};

class StlPeers : public testing::TestWithParam<PeerModel> {
protected:
  void SetUp() override {
    openscad = QStandardPaths::findExecutable("openscad");
    admesh = QStandardPaths::findExecutable("admesh");
    // Debian's python3 has the stl module, whatever python3 comes first on the path.
    python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                               : QStandardPaths::findExecutable("python3");
    if (openscad.isEmpty() || admesh.isEmpty() || python.isEmpty())
      QEL_PEER_MISSING("openscad", "admesh", "python3");
    int code = -1;
    // An interpreter alone is not enough, so the import is tried and its exit code tells whether
    // the module is there.
    run(python, {"-c", "import stl.mesh"}, &code);
    if (code != 0) QEL_PEER_MISSING("python3-stl");
  }
  QString openscad, admesh, python;
  QTemporaryDir dir;
};

TEST_P(StlPeers, ExtentsAreaAndVolumeAgree) {
  const QString scad = dir.filePath("model.scad"), ascii = dir.filePath("ascii.stl"),
                bin = dir.filePath("binary.stl");
  {
    // The inner scope closes the file, which flushes the model to disk before openscad reads it.
    QFile f(scad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().scad);
  }
  int code = -1;
  const QString made = run(openscad, {"-o", ascii, scad}, &code);
  ASSERT_EQ(code, 0) << made.toStdString();

  // admesh: the binary form, and its own extents and volume of the model.
  const QString report = run(admesh, {"-b", bin, ascii}, &code);
  ASSERT_EQ(code, 0) << report.toStdString();
  double lo[3], hi[3];
  const char axes[] = {'X', 'Y', 'Z'};
  for (int a = 0; a < 3; ++a) {
    // Both %1 take the axis letter, so for X the text "Min X = 0.0, Max X = 10.0" gives 0 and 10.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Min %1 = *(\\S+), Max %1 = *(\\S+)").arg(axes[a]))
            .match(report);
    ASSERT_TRUE(m.hasMatch()) << report.toStdString();
    lo[a] = m.captured(1).toDouble(), hi[a] = m.captured(2).toDouble();
  }
  const QRegularExpressionMatch vol = QRegularExpression("Volume +: +(\\S+)").match(report);
  ASSERT_TRUE(vol.hasMatch()) << report.toStdString();
  const double admeshVolume = vol.captured(1).toDouble();

  // python3-stl: area and volume from the same ASCII file.
  const QString script = QStringLiteral(
      "import json, sys, warnings\nwarnings.simplefilter('ignore')\nfrom stl import mesh\n"
      "m = mesh.Mesh.from_file(sys.argv[1])\nv, _, _ = m.get_mass_properties()\n"
      "print(json.dumps({'area': float(m.areas.sum()), 'volume': float(v)}))\n");
  const QString out = run(python, {"-c", script, ascii}, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  // Warnings share the output with the result, so only the last line is parsed. Trimming comes
  // first, as the final newline would otherwise leave an empty last section.
  const QJsonObject py = QJsonDocument::fromJson(out.trimmed().section('\n', -1).toUtf8()).object();
  ASSERT_TRUE(py.contains("area")) << out.toStdString();

  for (const QString& path : {ascii, bin}) {
    SCOPED_TRACE(path.toStdString());
    const StlMesh mesh = readFile(path);
    float w = 0, h = 0, d = 0;
    mesh.Extents(w, h, d);
    // Differences of the limits cancel the model's position: the cylinder spans y from -55 to -45,
    // a height of 10.
    expectWithin(w, hi[0] - lo[0], "width");
    expectWithin(h, hi[1] - lo[1], "height");
    expectWithin(d, hi[2] - lo[2], "depth");
    // The peers measure the same facets. The ideal cylinder would not do as a reference: 48 sides
    // give about 783.2 against 785.4, which is outside 0.1 %.
    expectWithin(mesh.Volume(), admeshVolume, "volume (admesh)");
    expectWithin(mesh.Volume(), py["volume"].toDouble(), "volume (python3-stl)");
    expectWithin(mesh.Area(), py["area"].toDouble(), "area (python3-stl)");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(, StlPeers, testing::Values(
    PeerModel{"Cube",     "cube([10, 20, 30]);"},
    PeerModel{"Cylinder", "$fn = 48; translate([100, -50, 3]) cylinder(r = 5, h = 10);"},
    PeerModel{"Sphere",   "$fn = 32; sphere(r = 8);"},
    PeerModel{"Bracket",  "difference() { cube([40, 30, 5]); translate([20, 15, -1]) cylinder(r = 4, h = 7, $fn = 40); }"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(StlPeerScale, AModelOfSizeOneHalfGetsSceneScaleTwo) {
  const QString openscad = QStandardPaths::findExecutable("openscad");
  if (openscad.isEmpty()) QEL_PEER_MISSING("openscad");
  QTemporaryDir dir;
  QFile scad(dir.filePath("half.scad"));
  ASSERT_TRUE(scad.open(QIODevice::WriteOnly));
  scad.write("cube(0.5 / sqrt(3), center = true);");  // a diagonal of 0.5
  // The file object lives on, so it is closed by hand to flush the text before openscad runs.
  scad.close();
  int code = -1;
  run(openscad, {"-o", dir.filePath("half.stl"), scad.fileName()}, &code);
  ASSERT_EQ(code, 0);
  const StlMesh mesh = readFile(dir.filePath("half.stl"));
  EXPECT_NEAR(mesh.Size(), 0.5, 1e-5);  // openscad writes its ASCII corners to about 7 digits
  GLSceneCamera camera;
  camera.Reset(mesh.Size(), 320, 240);
  // One over 0.5 is 2. A size off by 1e-5 moves that quotient by about 4e-5, still within the
  // tolerance.
  EXPECT_NEAR(camera.SceneScale(), 2, 1e-4);
}

}  // namespace
