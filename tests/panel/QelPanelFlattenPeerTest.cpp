// The flat panel read back by gerbv: every layer of a two-board panel with tabs, fiducials and
// tooling holes renders cleanly; the contour is cut through at every tab and drawn beside it;
// the drill layer shows the tooling holes and the tabs' perforation holes, and without any drill
// layer of their own those holes still reach the split export's unplated file.

#include "PanelTestKit.h"
#include "PeerRequired.h"
#include "board/QelFeTab.h"
#include "panel/QelPanelExport.h"
#include "platform/ZipArchive.h"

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

// A Gerber text as gerbv draws it, ink black on white, the panel origin at the image's corner.
QImage renderGerber(const QByteArray& gerber, const QString& name, const QTemporaryDir& dir) {
  const QString gbr = dir.filePath(name + QStringLiteral(".gbr"));
  const QString png = dir.filePath(name + QStringLiteral(".png"));
  QFile file(gbr);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(gerber);
  file.close();
  QProcess run;
  run.start(QStandardPaths::findExecutable(QStringLiteral("gerbv")),
            {"-x", "png", "-o", png, "-B0", "-O0x0", "-D" + QString::number(kDpi), "-W3.2x2",
             "-b#FFFFFF", "-f#000000FF", gbr});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0) << name.toStdString();
  EXPECT_EQ(run.readAllStandardError().toStdString(), "") << name.toStdString();
  return QImage(png);
}

QImage renderFlat(TQelLayerItem& layer, const QTemporaryDir& dir) {
  const std::unique_ptr<QBuffer> out =
      layer.ExportToGerberStream(CopperLayers{2}, 0, false, false, true, false);
  if (!out) return QImage();
  return renderGerber(out->data(), QString::number(layer.LayerID()), dir);
}

bool dark(const QImage& image, TQelPoint p) {
  const int px = int(std::floor(p.X / 1e6 * kPixelsPerMm));
  const int py = image.height() - 1 - int(std::floor(p.Y / 1e6 * kPixelsPerMm));
  return qGray(image.pixel(px, py)) < 128;
}

}  // namespace

TEST(QelPanelFlattenPeer, GerbvShowsTheCutAtEveryTabAndTheHoles) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty())
    QEL_PEER_MISSING("gerbv");
  auto board = makeBoard(QStringLiteral("A"), 20, 10);
  // The outline's tool carries a D-code, as every tool of the outline layer does in real data
  // (the writer keeps these codes).
  board->FLayers.GetFirstItemWithLayerID(260)->FShapes.GetItem(0)->SetTag(91);
  auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  panel.AddTabs(mm(3), mm(0.5), mm(0.8), 0, true, false);
  ASSERT_GT(panel.GetTabCount(), 0);
  ASSERT_TRUE(panel.PlaceFrameDrills(mm(4), mm(4), mm(3), true, true, true, true, false,
                                     FPRPPanelXCornerYCorner));
  ASSERT_TRUE(panel.PlaceFrameFiducials(mm(4), mm(8), mm(1), mm(2), mm(3), ShRound, ShRound, true,
                                        true, true, true, true, false, false,
                                        FPRPPanelXCornerYCorner));
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  QTemporaryDir dir;
  int rendered = 0;
  for (qsizetype l = 0; l < flat->FLayers.Count(); ++l) {
    TQelLayerItem& L = *flat->FLayers.GetItem(l);
    if (L.FeatureCount() == 0) continue;
    EXPECT_FALSE(renderFlat(L, dir).isNull()) << L.LayerID();
    ++rendered;
  }
  EXPECT_GE(rendered, 5);

  const QImage contour = renderFlat(*flat->FLayers.GetFirstItemWithLayerID(256), dir);
  ASSERT_FALSE(contour.isNull());
  int tabs = 0;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    for (qsizetype t = 0; t < inst.FTabs.Count(); ++t) {
      const TQelPoint at(inst.FLocation.X + inst.FTabs.GetItem(t)->Location().X,
                         inst.FLocation.Y + inst.FTabs.GetItem(t)->Location().Y);
      EXPECT_FALSE(dark(contour, at)) << "tab at " << at.AsText().toStdString();
      ++tabs;
    }
  }
  EXPECT_EQ(tabs, panel.GetTabCount());
  // Beside the tabs the board is routed: the left side's rout, 1.2 mm outside the board.
  const TQelBox b = panel.FInstances.First()->BoundBox();
  EXPECT_TRUE(dark(contour, TQelPoint(b.W - mm(1.2), b.S + mm(2))));

  TQelLayerItem& drill = *flat->FLayers.GetFirstItemWithLayerID(766);
  const QImage holes = renderFlat(drill, dir);
  ASSERT_FALSE(holes.isNull());
  EXPECT_TRUE(dark(holes, mmPoint(4, 4)));  // a tooling hole
  int perforation = 0;
  for (qsizetype s = 0; s < drill.FSets.Count(); ++s) {
    const TQelSetItem& set = *drill.FSets.GetItem(s);
    for (qsizetype f = 0; f < set.FeatureCount(); ++f) {
      const TQelFeature& hole = *set.FFeatures.GetItem(f);
      const auto* tool = dynamic_cast<const TQelShDrillTool*>(hole.Shape());
      if (!tool || tool->Width() != mm(0.5)) continue;  // the tabs' perforation tool
      EXPECT_TRUE(dark(holes, hole.Location()));
      ++perforation;
    }
  }
  EXPECT_EQ(perforation, panel.GetTabHoleCount());
  EXPECT_GT(perforation, 0);
}

// Neither the boards nor the frame drew a through-drill layer: flattening makes one named after the
// panel for the perforation holes, and the split zipped export sends those unplated holes out as
// the panel's "-np.gbr" file, where gerbv shows each one.
TEST(QelPanelFlattenPeer, PerforationWithoutADrillLayerGoesOutAsTheUnplatedFile) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty()) QEL_PEER_MISSING("gerbv");
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10), mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddTabs(mm(3), mm(0.5), mm(0.8), 0, true, false);
  ASSERT_GT(panel.GetTabHoleCount(), 0);
  ASSERT_FALSE(panel.FLayers.GetFirstItemWithLayerID(766));
  std::unique_ptr<QBuffer> zip;
  ExportToGerberStreamZipped(panel, zip, false, QString(), QString(), true, 0);
  ASSERT_TRUE(zip);
  const ZipArchive archive(zip->data());
  const QString np = QStringLiteral("A-Panelized-np.gbr");
  ASSERT_GE(archive.IndexOf(np), 0) << archive.Names().join(' ').toStdString();
  const QTemporaryDir dir;
  const QImage holes = renderGerber(archive.Read(np), QStringLiteral("np"), dir);
  ASSERT_FALSE(holes.isNull());
  int checked = 0;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    for (qsizetype t = 0; t < inst.FTabs.Count(); ++t) {
      const auto* tab = dynamic_cast<const TQelFeTabItem*>(inst.FTabs.GetItem(t));
      ASSERT_TRUE(tab);
      for (const TQelPoint h : tab->GetTabHoleLocations(inst.AbsoluteLocation())) {
        EXPECT_TRUE(dark(holes, h)) << h.AsText().toStdString();
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, panel.GetTabHoleCount());
  // Only the holes are drawn: the frame's corner stays blank.
  EXPECT_FALSE(dark(holes, mmPoint(0.5, 0.5)));
}
