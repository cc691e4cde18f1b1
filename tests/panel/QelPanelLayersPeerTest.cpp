// The panel's own layers as the layer export writes them, drawn by gerbv: copper in the frame,
// none over the boards, dots where the pattern puts them, the "Outer" rout along the panel.

#include "PanelTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int kDpi = 254;  // 10 pixels a millimetre
constexpr double kPixelsPerMm = kDpi / 25.4;

QImage render(TQelLayerItem& layer, const QString& name) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  const std::unique_ptr<QBuffer> out =
      layer.ExportToGerberStream(CopperLayers{2}, 0, false, false, true, false);  // X1
  if (!out) {
    ADD_FAILURE() << "nothing written";
    return QImage();
  }
  QTemporaryDir dir;
  const QString gbr = dir.filePath(name + QStringLiteral(".gbr"));
  const QString png = dir.filePath(name + QStringLiteral(".png"));
  {
    QFile file(gbr);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out->data());
  }
  QProcess run;
  run.start(gerbv, {"-x", "png", "-o", png, "-B0", "-O0x0", "-D" + QString::number(kDpi),
                    "-W2.4x1.6", "-b#FFFFFF", "-f#000000FF", gbr});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(run.readAllStandardError().toStdString(), "");
  return QImage(png);
}

bool dark(const QImage& image, TQelPoint p) {
  const int px = int(std::floor(p.X / 1e6 * kPixelsPerMm));
  const int py = image.height() - 1 - int(std::floor(p.Y / 1e6 * kPixelsPerMm));
  return qGray(image.pixel(px, py)) < 128;
}

TEST(QelPanelLayersPeer, GerbvDrawsTheFillTheDotsAndTheRout) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty())
    QEL_PEER_MISSING("gerbv");
  // 6 mm apart: the openings (rout 2.4 mm + margin 0.3 mm around each board) do not overlap. The
  // writer draws a region's cut-outs as cut-ins of one contour, where two overlapping cut-outs
  // would cancel each other.
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 2, mmBox(8, 8, 8, 8), mmPoint(6, 6));
  TQelStepContainer& panel = panelOf(*doc);
  auto inner = std::make_unique<TQelLayerItem>(1282);
  inner->SetName(QStringLiteral("A-inner.gbr"));
  panel.FLayers.Add(std::move(inner));
  panel.AddCopperFill(true, true, false, mm(0.3));
  ASSERT_EQ(panel.BoundBox(), mmBox(0, 0, 58, 32));

  const QImage top = render(*panel.FLayers.GetFirstItemWithLayerID(1280), QStringLiteral("top"));
  ASSERT_FALSE(top.isNull());
  // Copper in the frame and between the boards' openings, none over a board or its rout.
  for (TQelPoint p : {mmPoint(3, 3), mmPoint(55, 29), mmPoint(29, 2), mmPoint(2, 15),
                      mmPoint(21, 10.5), mmPoint(13, 16)})
    EXPECT_TRUE(dark(top, p)) << "frame at " << p.AsText().toStdString();
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelBox b = panel.FInstances.GetItem(i)->BoundBox();
    EXPECT_FALSE(dark(top, b.GetCenter())) << "board " << i;
    EXPECT_FALSE(dark(top, TQelPoint(b.W - mm(2.5), b.GetCenter().Y))) << "rout of board " << i;
  }
  // Outside the fill's 0.3 mm margin there is nothing.
  EXPECT_FALSE(dark(top, mmPoint(0.1, 0.1)));

  const QImage dots = render(*panel.FLayers.GetFirstItemWithLayerID(1282), QStringLiteral("inner"));
  ASSERT_FALSE(dots.isNull());
  const TQelPoint first = mmPoint(1.3001, 1.3001);
  EXPECT_TRUE(dark(dots, first));
  EXPECT_TRUE(dark(dots, TQelPoint(first.X + 4000400, first.Y)));
  EXPECT_FALSE(dark(dots, TQelPoint(first.X + 2000200, first.Y)));  // the gap between dots
  EXPECT_FALSE(dark(dots, panel.FInstances.First()->BoundBox().GetCenter()));
  // Every dot of the layer is drawn where the layer has it.
  const TQelListFeature& placed =
      panel.FLayers.GetFirstItemWithLayerID(1282)->FSets.Last()->FFeatures;
  ASSERT_GT(placed.Count(), 20);
  for (qsizetype i = 0; i < placed.Count(); ++i)
    EXPECT_TRUE(dark(dots, placed.GetItem(i)->Location())) << i;

  // The "Outer" rout of the frame reads cleanly too.
  EXPECT_FALSE(
      render(*panel.FLayers.GetFirstItemWithLayerID(256), QStringLiteral("rout")).isNull());
}

TEST(QelPanelLayersPeer, GerbvDrawsTheScoreLines) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty())
    QEL_PEER_MISSING("gerbv");
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 2, mmBox(5, 5, 5, 5), mmPoint(2.4, 2.4));
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  const QImage rout = render(*panel.FLayers.GetFirstItemWithLayerID(256), QStringLiteral("scored"));
  ASSERT_FALSE(rout.isNull());
  int lines = 0;
  const TQelListFeature& fl = panel.FLayers.GetFirstItemWithLayerID(256)->FSets.Last()->FFeatures;
  for (qsizetype i = 0; i < fl.Count(); ++i) {
    if (!fl.GetItem(i)->Shape() || fl.GetItem(i)->Shape()->Tag() != 95) continue;
    ++lines;
    const int32_t x = fl.GetItem(i)->Location().X;
    EXPECT_TRUE(dark(rout, TQelPoint(x, panel.BoundBox().N / 2))) << x;
    EXPECT_FALSE(dark(rout, TQelPoint(x + mm(1), panel.BoundBox().N / 2))) << x;
  }
  EXPECT_EQ(lines, 4);
}

}  // namespace
