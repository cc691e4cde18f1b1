// The depanel tool model read back by OCCT's IGES import: every face valid, one face per face
// built, the block where the registration box puts it, and the mounts, pedestals and hose nipple
// measured face by face where the tool's recipe puts them.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "board/QelFeSegment.h"
#include "platform/Clock.h"
#include "PeerRequired.h"
#include "writers/trnIgesDepanel.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <ostream>
#include <iterator>
#include <vector>

namespace {

constexpr int32_t kMm = 1000000;

TIgesDepanelProps props(int dustLoc, int hoseLoc) {
  TIgesDepanelProps p;
  p.RegBox = TQelBox(0, 0, 200 * kMm, 150 * kMm);
  p.PnlBox = TQelBox(20 * kMm, 15 * kMm, 180 * kMm, 135 * kMm);
  p.DustLoc = dustLoc;
  p.DustDia = 30;
  p.HoseLoc = hoseLoc;
  p.HoseDia = 8;
  p.ZClear = 12;
  return p;
}

// One start of OCCT for several models, as loading it costs more than reading a model: each is read
// as m and the commands run on it. Each model's output is what its commands printed, followed by
// whatever the run wrote to stderr.
QStringList occtEach(const QStringList& igs, const QString& commands) {
  QTemporaryDir dir;
  QString script = QStringLiteral("pload MODELING XSDRAW");
  for (qsizetype i = 0; i < igs.size(); ++i) {
    const QString path = dir.filePath(QStringLiteral("tool%1.igs").arg(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(igs[i].toLatin1());
    f.close();
    script += QStringLiteral("; puts \"MODEL %1\"; igesread %2 m *; %3").arg(i).arg(path, commands);
  }
  QProcess p;
  p.start(QStringLiteral("occt-draw"), {QStringLiteral("-b"), QStringLiteral("-c"), script});
  p.waitForFinished(-1);
  const QString out = QString::fromLatin1(p.readAllStandardOutput());
  const QString err = QString::fromLatin1(p.readAllStandardError());
  QStringList each;
  for (qsizetype i = 0; i < igs.size(); ++i) {
    const QString mark = QStringLiteral("MODEL %1\n").arg(i);
    const qsizetype from = out.indexOf(mark);
    const qsizetype to = out.indexOf(QStringLiteral("MODEL %1\n").arg(i + 1));
    each << (from < 0 ? QString() : out.mid(from + mark.size(), to < 0 ? -1 : to - from - mark.size())) + err;
  }
  return each;
}

QString occt(const QString& igs, const QString& commands) {
  return occtEach({igs}, commands).value(0);
}

int faces(const QString& out) {
  static const QRegularExpression re(QStringLiteral(R"(FACE\s*:\s*(\d+))"));
  const auto m = re.match(out);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void expectRecords(const QString& igs) {
  QStringList lines = igs.split(QStringLiteral("\r\n"));
  lines.removeLast();
  QMap<QChar, int> n;
  for (const QString& l : lines) {
    ASSERT_EQ(l.size(), 80);
    ++n[l[72]];
  }
  EXPECT_EQ(lines.last().left(32), QStringLiteral("S%1G%2D%3P%4").arg(n['S'], 7).arg(n['G'], 7).arg(n['D'], 7).arg(n['P'], 7));
}

// Each face's bounding box as OCCT measures it after the import, in millimetres.
struct FaceBox {
  double x0, y0, z0, x1, y1, z1;
  double cx() const { return (x0 + x1) / 2; }
  double cy() const { return (y0 + y1) / 2; }
  bool flatAt(double z) const { return std::abs(z0 - z) < 0.01 && std::abs(z1 - z) < 0.01; }
};

// What OCCT printed for each model, and the boxes of its faces in import order; the commands run
// first, so their output comes before the boxes.
struct Reading {
  QString out;
  std::vector<FaceBox> faces;
};

std::vector<Reading> readEach(const QStringList& igs, const QString& commands = QString()) {
  std::vector<Reading> each;
  static const QRegularExpression re(QStringLiteral(R"(BOX\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))"));
  for (const QString& out : occtEach(igs, commands + QStringLiteral("; foreach f [explode m F] { puts \"BOX [bounding -optimal $f]\" }"))) {
    Reading& r = each.emplace_back();
    r.out = out;
    for (auto it = re.globalMatch(out); it.hasNext();) {
      const auto m = it.next();
      r.faces.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble()});
    }
  }
  each.resize(size_t(igs.size()));
  return each;
}

std::vector<std::vector<FaceBox>> faceBoxesOfEach(const QStringList& igs) {
  std::vector<std::vector<FaceBox>> each;
  for (Reading& r : readEach(igs)) each.push_back(std::move(r.faces));
  return each;
}

// The indices of the faces whose box is want, within 0.01 mm.
std::vector<size_t> facesAt(const std::vector<FaceBox>& boxes, const FaceBox& want) {
  std::vector<size_t> at;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const FaceBox& b = boxes[i];
    if (std::abs(b.x0 - want.x0) < 0.01 && std::abs(b.y0 - want.y0) < 0.01 &&
        std::abs(b.z0 - want.z0) < 0.01 && std::abs(b.x1 - want.x1) < 0.01 &&
        std::abs(b.y1 - want.y1) < 0.01 && std::abs(b.z1 - want.z1) < 0.01)
      at.push_back(i);
  }
  return at;
}

void PrintTo(const FaceBox& b, std::ostream* os) {
  *os << "(" << b.x0 << ", " << b.y0 << ", " << b.z0 << ") - (" << b.x1 << ", " << b.y1 << ", " << b.z1 << ")";
}

// What stands on the pocket floor above one point: the faces centred there from Z = 10 up.
std::vector<FaceBox> standingAt(const std::vector<FaceBox>& boxes, double x, double y) {
  std::vector<FaceBox> at;
  for (const FaceBox& b : boxes)
    if (std::abs(b.cx() - x) < 0.01 && std::abs(b.cy() - y) < 0.01 && b.z0 > 9.99) at.push_back(b);
  return at;
}

class IgesDepanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    QEL_REQUIRE_PEER("occt-draw");
    setClockForTesting([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); });
  }
  void TearDown() override { setClockForTesting({}); }
};

}  // namespace

// The whole sample model (duct, nipple, the sample mounts and pedestals) and a layer of four pads
// (donuts either side of 9.5 mm, a square and an oblong), with text that adds nothing.
TEST_F(IgesDepanelTest, ModelsImportWithEveryFaceValid) {
  TQelLayerItem layer(1);
  layer.AddShape(std::make_unique<TQelShDonut>(9500000, 3 * kMm, ShRound, 0.0f));
  TQelShape* small = layer.LastShape();
  layer.AddShape(std::make_unique<TQelShDonut>(9500001, 3 * kMm, ShRound, 0.0f));
  TQelShape* large = layer.LastShape();
  layer.AddShape(std::make_unique<TQelShRect>(5 * kMm, 5 * kMm, ShRect, 0.0f));
  TQelShape* square = layer.LastShape();
  layer.AddShape(std::make_unique<TQelShRect>(9 * kMm, 5 * kMm, ShRect, 30.0f));
  TQelShape* oblong = layer.LastShape();
  layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(50 * kMm, 50 * kMm), small));
  layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(80 * kMm, 50 * kMm), large));
  layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(110 * kMm, 50 * kMm), square));
  layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(140 * kMm, 80 * kMm), oblong));

  const struct {
    const char* name;
    const TQelLayerItem* lay;
  } cases[] = {{"sample", nullptr}, {"four pads", &layer}};
  QStringList igs;
  std::vector<int> built;
  for (const auto& c : cases) {
    TIgesDepanel model(props(0, 1), c.lay);
    built.push_back(int(model.Children().size()));
    igs << TIgesDepanel::DepanelToIges(QStringLiteral("Tool"), props(0, 1), c.lay);
    expectRecords(igs.last());
  }
  const QStringList outs = occtEach(igs, QStringLiteral("puts [checkshape m]; puts [nbshapes m]"));
  ASSERT_EQ(outs.size(), igs.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QString& out = outs[qsizetype(i)];
    EXPECT_TRUE(out.contains(QStringLiteral("This shape seems to be valid"))) << cases[i].name << out.left(3000).toStdString();
    EXPECT_EQ(faces(out), built[i]) << cases[i].name;
  }
}

// Without duct and nipple the block is the registration box grown by its 8 mm corner lobes, from
// the underside to the top of the rim.
TEST_F(IgesDepanelTest, BlockBoundsFollowTheRegistrationBox) {
  const QString igs = TIgesDepanel::DepanelToIges(QString(), props(9, 12), nullptr);
  const QString out = occt(igs, QStringLiteral("puts [bounding m]"));
  const QStringList v = out.trimmed().split('\n').last().simplified().split(' ');
  ASSERT_EQ(v.size(), 6) << out.toStdString();
  const double want[] = {-8, -8, 0, 208, 158, 25};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i].toDouble(), want[i], 0.01) << i;
}

// Every pad gets its stand by its aperture, measured on the faces OCCT reads: donuts up to 9.5 mm a
// small suction mount (top disc radius 2.425 at ZClear + 6), larger ones a large mount (3.8);
// squares, rounded squares and plain flashes a round pedestal whose pin is the pad less 3 mm in
// diameter, less 0.1 mm in radius (0.15 with ESD), its top 0.2 mm less at ZClear + 13; oblongs an
// oblong pedestal 3 mm either side of the pad along the aperture's turn, as wide as its height less
// 3 mm. A line gets nothing.
TEST_F(IgesDepanelTest, EachPadGetsTheMountOrPedestalOfItsAperture) {
  TQelLayerItem layer(1);
  auto shape = [&](std::unique_ptr<TQelShape> s) {
    layer.AddShape(std::move(s));
    return layer.LastShape();
  };
  struct Pad {
    const char* name;
    TQelShape* shape;
    double x, y;
    bool pedestal;
    double topX, topY;  // the top face's extent; a pedestal's is 0.1 mm less with ESD
    double pin;         // a round pedestal's pin radius, 0.05 mm less with ESD
  };
  const double c30 = std::cos(30 * 3.14159265358979 / 180), s30 = 0.5;
  const Pad pads[] = {
      {"donut 9.5 mm", shape(std::make_unique<TQelShDonut>(9500000, 3 * kMm, ShRound, 0.0f)), 40, 40, false, 4.85, 4.85, 0},
      {"donut 9.500001 mm", shape(std::make_unique<TQelShDonut>(9500001, 3 * kMm, ShRound, 0.0f)), 60, 40, false, 7.6, 7.6, 0},
      {"square", shape(std::make_unique<TQelShRect>(5 * kMm, 5 * kMm, ShRect, 0.0f)), 80, 40, true, 1.4, 1.4, 0.9},
      {"rounded square", shape(std::make_unique<TQelShRounded>(6 * kMm, 6 * kMm, kMm, ShRound, 0.0f, true, true, true, true)), 100, 40, true, 2.4, 2.4, 1.4},
      {"octagon flash", shape(std::make_unique<TQelShBasic>(4 * kMm, ShOctagon, 0.0f)), 120, 40, true, 0.4, 0.4, 0.4},
      // Stadium ends of radius 0.7 centred 3 mm either side along 30 degrees.
      {"oblong", shape(std::make_unique<TQelShRect>(9 * kMm, 5 * kMm, ShRect, 30.0f)), 140, 80, true, 2 * (3 * c30 + 0.7), 2 * (3 * s30 + 0.7), 0},
  };
  for (const Pad& p : pads)
    layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(int32_t(p.x * kMm), int32_t(p.y * kMm)), p.shape));
  TQelShape* pen = shape(std::make_unique<TQelShBasic>(5 * kMm, ShRound, 0.0f));
  layer.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(40 * kMm, 100 * kMm), TQelPoint(40 * kMm, 100 * kMm), pen));

  const auto propsFor = [](bool esd) {
    TIgesDepanelProps pr = props(9, 12);  // neither duct nor nipple
    pr.ESD = esd;
    return pr;
  };
  const bool esds[] = {false, true};
  QStringList igs;
  for (const bool esd : esds) igs << TIgesDepanel::DepanelToIges(QString(), propsFor(esd), &layer);
  const std::vector<std::vector<FaceBox>> boxesOfEach = faceBoxesOfEach(igs);
  for (size_t k = 0; k < std::size(esds); ++k) {
    const bool esd = esds[k];
    SCOPED_TRACE(esd ? "ESD" : "plain");
    const TIgesDepanelProps pr = propsFor(esd);
    const std::vector<FaceBox>& boxes = boxesOfEach[k];
    ASSERT_GT(boxes.size(), 50u);
    const double zc = pr.ZClear;
    for (const Pad& p : pads) {
      SCOPED_TRACE(p.name);
      const std::vector<FaceBox> stand = standingAt(boxes, p.x, p.y);
      ASSERT_FALSE(stand.empty());
      double top = 0;
      for (const FaceBox& b : stand) top = std::max(top, b.z1);
      EXPECT_NEAR(top, zc + (p.pedestal ? 13 : 6), 0.01);
      const double thinner = esd && p.pedestal ? 0.1 : 0;
      bool topFound = false, pinFound = false;
      for (const FaceBox& b : stand) {
        if (b.flatAt(top)) {
          topFound = true;
          EXPECT_NEAR(b.x1 - b.x0, p.topX - thinner, 0.01);
          EXPECT_NEAR(b.y1 - b.y0, p.topY - thinner, 0.01);
        }
        // A round pin: the one face centred on the pad from the shoulder at ZClear + 10 to + 12.
        if (std::abs(b.z0 - (zc + 10)) < 0.01 && std::abs(b.z1 - (zc + 12)) < 0.01) {
          pinFound = true;
          EXPECT_NEAR((b.x1 - b.x0) / 2, p.pin - thinner / 2, 0.01);
        }
      }
      EXPECT_TRUE(topFound);
      EXPECT_EQ(pinFound, p.pin > 0);
    }
    EXPECT_TRUE(standingAt(boxes, 40, 100).empty());
  }
}

// The vacuum hose nipple stands in the middle of its side or s mm either way, s the smaller of half
// the registration box's side less 28 mm and 0.375 of the panel's side; its shank ends 16 mm out
// of the block, at Z = 6.25.
TEST_F(IgesDepanelTest, HoseNippleSitsWhereItsPositionSays) {
  const TQelBox wide(20 * kMm, 15 * kMm, 180 * kMm, 135 * kMm);
  const TQelBox narrow(5 * kMm, 15 * kMm, 95 * kMm, 135 * kMm);
  // clang-format off
  const struct { int hoseLoc; TQelBox reg, pnl; double x, y; } cases[] = {
      // South: min(100 - 28, 160 * 0.375) = 60.
      {0,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, 40, -16},
      {1,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, 100, -16},
      {2,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, 160, -16},
      // West and east: min(75 - 28, 120 * 0.375) = 45.
      {3,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, -16, 120},
      {5,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, -16, 30},
      {9,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, 216, 120},
      {11, TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, 216, 30},
      {8,  TQelBox(0, 0, 200 * kMm, 150 * kMm), wide, 160, 166},
      // A narrow block: min(50 - 28, 90 * 0.375) = 22.
      {0,  TQelBox(0, 0, 100 * kMm, 150 * kMm), narrow, 28, -16},
      {6,  TQelBox(0, 0, 100 * kMm, 150 * kMm), narrow, 28, 166},
  };
  // clang-format on
  QStringList igs;
  for (const auto& c : cases) {
    TIgesDepanelProps p = props(9, c.hoseLoc);
    p.RegBox = c.reg;
    p.PnlBox = c.pnl;
    igs << TIgesDepanel::DepanelToIges(QString(), p, nullptr);
  }
  const std::vector<std::vector<FaceBox>> boxesOfEach = faceBoxesOfEach(igs);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.hoseLoc);
    // The tip: the one flat face beyond the block's 8 mm corner lobes, across the nipple's axis.
    const double w = c.reg.W / 1e6, s = c.reg.S / 1e6, e = c.reg.E / 1e6, n = c.reg.N / 1e6;
    std::vector<FaceBox> tips;
    for (const FaceBox& b : boxesOfEach[k]) {
      const bool beyond = b.y1 < s - 15.9 || b.x1 < w - 15.9 || b.y0 > n + 15.9 || b.x0 > e + 15.9;
      const bool flat = b.y1 - b.y0 < 0.01 || b.x1 - b.x0 < 0.01;
      if (beyond && flat) tips.push_back(b);
    }
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_NEAR(tips[0].cx(), c.x, 0.01);
    EXPECT_NEAR(tips[0].cy(), c.y, 0.01);
    EXPECT_NEAR((tips[0].z0 + tips[0].z1) / 2, 6.25, 0.01);
    // The shank's radius: half the hose diameter less 0.15.
    EXPECT_NEAR(tips[0].z1 - tips[0].z0, 8 - 0.3, 0.01);
  }
}

// The dust duct on each side of the pocket, read by OCCT: every face valid, the channel's strips at
// Z 20 and 15 and its half-round ends 4 mm deep through the rim, the duct's end ring 51 mm out from
// the panel's edge with its top at 23.5 + 15, and the drain 5.5 mm back from the loft's middle
// towards the panel, through the block.
TEST_F(IgesDepanelTest, DustDuctStandsOnItsSide) {
  // Panel 20..180 x 15..135: a quarter of its side is 40 along X, 30 along Y.
  // clang-format off
  const struct { int dustLoc; FaceBox model, strip20, strip15, end1, end2, ring, drain; } cases[] = {
      {0, {-8, -36, 0, 208, 158, 38.5},
          {60, 11, 20, 140, 15, 20}, {60, 11, 15, 140, 15, 15},
          {140, 11, 15, 142.5, 15, 20}, {57.5, 11, 15, 60, 15, 20},
          {85, -36, 8.5, 115, -36, 38.5}, {96, -7.5, 0, 104, 0.5, 13.5}},
      {1, {-31, -8, 0, 208, 158, 38.5},
          {16, 45, 20, 20, 105, 20}, {16, 45, 15, 20, 105, 15},
          {16, 105, 15, 20, 107.5, 20}, {16, 42.5, 15, 20, 45, 20},
          {-31, 60, 8.5, -31, 90, 38.5}, {-2.5, 71, 0, 5.5, 79, 13.5}},
      {2, {-8, -8, 0, 208, 186, 38.5},
          {60, 135, 20, 140, 139, 20}, {60, 135, 15, 140, 139, 15},
          {140, 135, 15, 142.5, 139, 20}, {57.5, 135, 15, 60, 139, 20},
          {85, 186, 8.5, 115, 186, 38.5}, {96, 149.5, 0, 104, 157.5, 13.5}},
      {3, {-8, -8, 0, 231, 158, 38.5},
          {180, 45, 20, 184, 105, 20}, {180, 45, 15, 184, 105, 15},
          {180, 105, 15, 184, 107.5, 20}, {180, 42.5, 15, 184, 45, 20},
          {231, 60, 8.5, 231, 90, 38.5}, {194.5, 71, 0, 202.5, 79, 13.5}},
  };
  // clang-format on
  QStringList igs;
  std::vector<int> built;
  for (const auto& c : cases) {
    TIgesDepanel model(props(c.dustLoc, 12), nullptr);
    built.push_back(int(model.Children().size()));
    igs << TIgesDepanel::DepanelToIges(QString(), props(c.dustLoc, 12), nullptr);
  }
  const std::vector<Reading> read =
      readEach(igs, QStringLiteral("puts [checkshape m]; puts [nbshapes m]; puts \"MODELBOX [bounding -optimal m]\""));
  static const QRegularExpression modelBox(QStringLiteral(R"(MODELBOX\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))"));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.dustLoc);
    const Reading& r = read[k];
    EXPECT_TRUE(r.out.contains(QStringLiteral("This shape seems to be valid"))) << r.out.left(3000).toStdString();
    EXPECT_EQ(faces(r.out), built[k]);
    const auto m = modelBox.match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.left(3000).toStdString();
    const double want[] = {c.model.x0, c.model.y0, c.model.z0, c.model.x1, c.model.y1, c.model.z1};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.captured(i + 1).toDouble(), want[i], 0.01) << i;
    for (const auto& [name, box] : {std::pair{"strip at 20", c.strip20}, {"strip at 15", c.strip15},
                                    {"end at A1", c.end1}, {"end at A2", c.end2},
                                    {"end ring", c.ring}, {"drain", c.drain}}) {
      EXPECT_FALSE(facesAt(r.faces, box).empty()) << name << " at " << ::testing::PrintToString(box);
    }
  }
}

// Without a layer the model holds the sample stands in a row at Y 40: a small suction mount at
// X 60, a large one at 70, a round pedestal of 2 mm at 80 and an oblong of 2.4 mm turned by 192
// degrees at 100. The block has its twelve registration bores through it, corner by corner from
// the south-west: radius 2 at the corner, 3 at 10 mm up or down the side, 3 at 10 mm along it.
TEST_F(IgesDepanelTest, SampleStandsAndRegistrationBores) {
  TIgesDepanelProps p = props(9, 12);
  p.RegBox = TQelBox(-30 * kMm, -20 * kMm, 170 * kMm, 130 * kMm);  // away from the origin
  const std::vector<FaceBox> boxes = faceBoxesOfEach({TIgesDepanel::DepanelToIges(QString(), p, nullptr)})[0];
  ASSERT_GT(boxes.size(), 50u);

  const double zc = p.ZClear, rad = 192 * 3.14159265358979 / 180;
  const double ox = 2 * (3 * std::abs(std::cos(rad)) + 0.9), oy = 2 * (3 * std::abs(std::sin(rad)) + 0.9);
  // clang-format off
  const struct { const char* name; double x, top, width, depth; } stands[] = {
      {"small suction mount", 60,  zc + 6,  4.85, 4.85},
      {"large suction mount", 70,  zc + 6,  7.6,  7.6},
      {"round pedestal",      80,  zc + 13, 1.4,  1.4},
      {"oblong pedestal",     100, zc + 13, ox,   oy},
  };
  // clang-format on
  for (const auto& s : stands) {
    SCOPED_TRACE(s.name);
    bool found = false;
    for (const FaceBox& b : standingAt(boxes, s.x, 40))
      if (b.flatAt(s.top) && std::abs(b.x1 - b.x0 - s.width) < 0.01 && std::abs(b.y1 - b.y0 - s.depth) < 0.01)
        found = true;
    EXPECT_TRUE(found);
  }
  for (const double x : {50.0, 65.0, 90.0, 110.0}) EXPECT_TRUE(standingAt(boxes, x, 40).empty()) << x;

  const struct {
    double x, y, r;
  } bores[] = {{-30, -20, 2}, {-30, -10, 3}, {-20, -20, 3}, {170, -20, 2}, {170, -10, 3}, {160, -20, 3},
               {170, 130, 2}, {170, 120, 3}, {160, 130, 3}, {-30, 130, 2}, {-30, 120, 3}, {-20, 130, 3}};
  size_t previous = 0;
  for (const auto& h : bores) {
    SCOPED_TRACE(::testing::Message() << h.x << ", " << h.y);
    const std::vector<size_t> at = facesAt(boxes, {h.x - h.r, h.y - h.r, 0, h.x + h.r, h.y + h.r, 12});
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GT(at[0], previous);  // in the order of the corners
    previous = at[0];
  }
}
