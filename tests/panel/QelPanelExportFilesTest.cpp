// The panel's exports: the folder export renders file by file in gerbv and writes nothing outside
// its folder whatever the product zip's member names and the panel's name; the zipped stream
// passes unzip's test and lists the panel documents. Also masks placed on panels, the stencil
// panel of two stacked copies and the product-number text on every board.

#include "PanelTestKit.h"
#include "geometry/QelBase.h"
#include "panel/QelPanelExport.h"
#include "platform/ZipHelpers.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

std::unique_ptr<QBuffer> zipWith(const QList<std::pair<QString, QByteArray>>& members) {
  auto zip = std::make_unique<QBuffer>();
  zip->open(QIODevice::ReadWrite);
  for (const auto& [name, bytes] : members) {
    QBuffer m;
    m.setData(bytes);
    m.open(QIODevice::ReadOnly);
    ZipReplaceFile(*zip, m, name);
  }
  return zip;
}

std::unique_ptr<TQelBoard> twoBoards() {
  // Object IDs as a long session has them: a flattened outline tool built without a D-code is
  // tagged with its ID, past what gerbv takes as an aperture number.
  SetQelNextObjectID(std::max(QelNextObjectID(), 20000));
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(769));
  panel.AddTabs(mm(3), mm(0.5), mm(0.8), 0, true, false);
  EXPECT_TRUE(panel.PlaceFrameDrills(mm(4), mm(4), mm(3), true, true, true, true, false,
                                     FPRPPanelXCornerYCorner));
  EXPECT_TRUE(panel.PlaceFrameFiducials(mm(4), mm(8), mm(1), mm(2), mm(3), ShRound, ShRound,
                                        true, true, true, true, true, false, false,
                                        FPRPPanelXCornerYCorner));
  return doc;
}

}  // namespace

TEST(QelPanelExportFiles, FolderExportStaysInsideAndRendersInGerbv) {
  auto doc = twoBoards();
  TQelStepContainer& panel = panelOf(*doc);
  panel.SetName(QStringLiteral("../../outside/P1"));
  QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(folder));
  std::unique_ptr<QBuffer> zip = zipWith({{QStringLiteral("../x.txt"), QByteArray("x")},
                                          {QStringLiteral("/tmp/abs.txt"), QByteArray("a")},
                                          {QStringLiteral("dir\\\\back.txt"), QByteArray("b")},
                                          {QStringLiteral("fresedim.txt"), QByteArray("70=2.4\r\n")}});
  ExportToGerberFiles(panel, zip, folder, true, QStringLiteral("Application name: Tarnis CAM"), 0);
  // Nothing beside the folder, and nothing in the places the names pointed at.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("out")}));
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("x.txt"))));
  const QStringList files = QDir(folder).entryList(QDir::Files);
  EXPECT_TRUE(files.contains(QStringLiteral("P1-Report.txt"))) << files.join(' ').toStdString();
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  int rendered = 0;
  for (const QString& f : files) {
    if (!f.endsWith(QLatin1String(".gbr"))) continue;
    QProcess run;
    run.start(gerbv, {"-x", "png", "-o", root.filePath(f + QStringLiteral(".png")), "-D100",
                      QDir(folder).filePath(f)});
    ASSERT_TRUE(run.waitForFinished(-1));
    EXPECT_EQ(run.exitCode(), 0) << f.toStdString();
    EXPECT_EQ(run.readAllStandardError().toStdString(), "") << f.toStdString();
    ++rendered;
  }
  EXPECT_GE(rendered, 5);
}

TEST(QelPanelExportFiles, ZippedStreamHoldsTheDocumentsAndTheRebuiltTable) {
  auto doc = twoBoards();
  TQelStepContainer& panel = panelOf(*doc);
  std::unique_ptr<QBuffer> zip = zipWith({{QStringLiteral("fresedim.txt"), QByteArray("70=2.4\r\n")},
                                          {QStringLiteral("old-top.gbr"), QByteArray("G04*")}});
  ExportToGerberStreamZipped(panel, zip, true, QString(), QString(), false, 0);
  ASSERT_TRUE(zip);
  const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
  const QString zipinfo = QStandardPaths::findExecutable(QStringLiteral("zipinfo"));
  if (unzip.isEmpty() || zipinfo.isEmpty()) QEL_PEER_MISSING("unzip");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("panel.zip"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(zip->data());
  file.close();
  QProcess test;
  test.start(unzip, {QStringLiteral("-t"), path});
  ASSERT_TRUE(test.waitForFinished(-1));
  EXPECT_EQ(test.exitCode(), 0);
  QProcess list;
  list.start(zipinfo, {QStringLiteral("-1"), path});
  ASSERT_TRUE(list.waitForFinished(-1));
  const QStringList names =
      QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_TRUE(names.contains(QStringLiteral("PanelReport.txt"))) << names.join(' ').toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("fresedim.txt")));
  EXPECT_FALSE(names.contains(QStringLiteral("old-top.gbr")));  // Gerber members replaced
  EXPECT_GE(names.filter(QStringLiteral(".gbr")).size(), 5);
}

// Every export first gives the panel its own product-number marker (a 0.1 mm pad tagged 50 on its
// rout layer, the first free strip: south of the middle) unless a board carries a "BV/UL" set on
// a legend layer; the marker stays on the panel after the export.
TEST(QelPanelExportFiles, EveryExportMarksThePanelUnlessABoardCarriesTheMarking) {
  QTemporaryDir dir;
  using Export = std::function<void(TQelStepContainer&)>;
  const struct { const char* name; Export run; } exports[] = {
      {"Folder",
       [&](TQelStepContainer& p) {
         std::unique_ptr<QBuffer> zip;
         const QString folder = dir.filePath(QStringLiteral("folder"));
         ASSERT_TRUE(QDir().mkpath(folder));
         ExportToGerberFiles(p, zip, folder, false, QString(), 0);
       }},
      {"FilesZipped",
       [&](TQelStepContainer& p) {
         std::unique_ptr<QBuffer> zip;
         ExportToGerberFilesZipped(p, zip, dir.filePath(QStringLiteral("p.zip")), false, QString(), 0);
       }},
      {"StreamZipped",
       [&](TQelStepContainer& p) {
         std::unique_ptr<QBuffer> zip;
         ExportToGerberStreamZipped(p, zip, false, QString(), QString(), false, 0);
       }},
  };
  auto markers = [](const TQelStepContainer& p) {
    std::vector<TQelPoint> at;
    const TQelLayerItem& rout = *p.FLayers.GetFirstItemWithLayerID(256);
    for (qsizetype s = 0; s < rout.FSets.Count(); ++s)
      for (qsizetype f = 0; f < rout.FSets.GetItem(s)->FFeatures.Count(); ++f) {
        const TQelFeature& feat = *rout.FSets.GetItem(s)->FFeatures.GetItem(f);
        if (feat.Shape() && feat.Shape()->Tag() == 50) at.push_back(feat.Location());
      }
    return at;
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.name);
    for (bool boardMarked : {false, true}) {
      SCOPED_TRACE(boardMarked ? "board marked" : "board unmarked");
      auto doc = twoBoards();
      TQelStepContainer& panel = panelOf(*doc);
      if (boardMarked) {
        auto legend = std::make_unique<TQelLayerItem>(1025);
        legend->GetOrCreateSet(QStringLiteral("BV/UL"));
        panel.FEmbeddeds.First()->AddLayerItem(std::move(legend), QStringLiteral("A-1025"));
      }
      ASSERT_TRUE(markers(panel).empty());
      e.run(panel);
      const TQelBox b = panel.BoundBox();
      const std::vector<TQelPoint> want =
          boardMarked ? std::vector<TQelPoint>{}
                      : std::vector<TQelPoint>{{(b.W + b.E) / 2 - 6817850, b.S + 500000}};
      EXPECT_EQ(markers(panel), want);
    }
  }
}

TEST(QelPanelMaskPlacement, RectanglesOnEveryCopyTurnedWithTheirBoards) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 2, mmBox(10, 10, 10, 10),
                       mmPoint(15, 15));
  TQelStepContainer& panel = panelOf(*doc);
  for (qsizetype i : {2, 3}) {
    TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    inst.Rotate(90, inst.BoundBox().GetCenter());
  }
  // In the frame: one pad of exactly the area.
  ASSERT_TRUE(panel.PlaceMask(772, mmBox(2, 2, 6, 5), true));
  const TQelLayerItem& peel = *panel.FLayers.GetFirstItemWithLayerID(772);
  ASSERT_EQ(peel.FeatureCount(), 1);
  // Inside the first board: one pad per copy, the turned ones with width and height exchanged.
  const TQelInstanceItem& first = *panel.FInstances.First();
  const TQelPoint c = first.LocalToGlobalPoint(mmPoint(5, 5));
  ASSERT_TRUE(panel.PlaceMask(772, TQelBox(c.X - mm(2), c.Y - mm(1), c.X + mm(2), c.Y + mm(1)), true));
  EXPECT_EQ(peel.FeatureCount(), 5);
  int wide = 0, tall = 0;
  const TQelSetItem& set = *peel.LastSet();
  for (qsizetype f = 1; f < set.FeatureCount(); ++f) {
    const auto* r = static_cast<const TQelShRect*>(set.FFeatures.GetItem(f)->Shape());
    wide += r->Width() == mm(4) && r->Height() == mm(2);
    tall += r->Width() == mm(2) && r->Height() == mm(4);
  }
  EXPECT_EQ(wide, 2);
  EXPECT_EQ(tall, 2);
}

TEST(QelPanelMaskPlacement, DuplicatedPadsCheckEveryBoardFirst) {
  auto withMask = makeBoard(QStringLiteral("M"), 20, 10);
  auto doc = makePanel(std::move(withMask), 2, 1, mmBox(10, 10, 10, 10), mmPoint(6, 6));
  TQelStepContainer& panel = panelOf(*doc);
  // A second board without a top solder mask, placed beside the first.
  auto bare = makeBoard(QStringLiteral("N"), 20, 10);
  bare->FLayers.DeleteByLayerID(768);
  TQelStepItem* n = panel.FEmbeddeds.Add(std::move(bare));
  n->SetParent(&panel);
  panel.FInstances.Last()->FStep = n;
  const qsizetype layersBefore = panel.FLayers.Count();
  // Over both boards: the one without a source refuses the whole mask, and nothing is placed.
  EXPECT_FALSE(panel.PlaceMask(775, panel.FInstances.BoundBox(), false));
  EXPECT_EQ(panel.FLayers.Count(), layersBefore);
  // Over the first board only: its solder-mask opening is copied.
  const TQelBox b = panel.FInstances.First()->BoundBox();
  EXPECT_TRUE(panel.PlaceMask(775, TQelBox(b.W + mm(1), b.S + mm(1), b.E - mm(1), b.N - mm(1)), false));
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(775)->FeatureCount(), 1);
}

TEST(QelPanelStencil, TwoStackedCopies) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(5, 5, 5, 5),
                       mmPoint(3, 3));
  std::unique_ptr<TQelStepItem> own = doc->SetStep(nullptr);
  std::unique_ptr<TQelStepContainer> outer = TQelStepContainer::MakeTopAndBottomStencilPanel(
      std::unique_ptr<TQelStepContainer>(static_cast<TQelStepContainer*>(own.release())));
  ASSERT_EQ(outer->FEmbeddeds.Count(), 2);
  ASSERT_EQ(outer->FInstances.Count(), 2);
  EXPECT_EQ(outer->FInstances.First()->FLocation, outer->FInstances.Last()->FLocation);
  EXPECT_NE(outer->FInstances.First()->FStep, outer->FInstances.Last()->FStep);
}
