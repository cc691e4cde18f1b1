// The depanel tool model read back by OCCT's IGES import: every face valid, one face per face
// built, and the block where the registration box puts it.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Clock.h"
#include "writers/trnIgesDepanel.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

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

QString occt(const QString& igs, const QString& commands) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tool.igs"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(igs.toLatin1());
  f.close();
  QProcess p;
  p.start(QStringLiteral("occt-draw"), {QStringLiteral("-b"), QStringLiteral("-c"),
                                        QStringLiteral("pload MODELING XSDRAW; igesread %1 m *; %2").arg(path, commands)});
  p.waitForFinished(-1);
  return QString::fromLatin1(p.readAllStandardOutput() + p.readAllStandardError());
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

class IgesDepanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("occt-draw")).isEmpty()) GTEST_SKIP() << "occt-draw missing";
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
  for (const auto& c : cases) {
    TIgesDepanel model(props(0, 1), c.lay);
    const int built = int(model.Children().size());
    const QString igs = TIgesDepanel::DepanelToIges(QStringLiteral("Tool"), props(0, 1), c.lay);
    expectRecords(igs);
    const QString out = occt(igs, QStringLiteral("puts [checkshape m]; puts [nbshapes m]"));
    EXPECT_TRUE(out.contains(QStringLiteral("This shape seems to be valid"))) << c.name << out.left(3000).toStdString();
    EXPECT_EQ(faces(out), built) << c.name;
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
