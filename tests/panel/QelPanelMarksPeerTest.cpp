// Marks placed on a panel's legend, written by the layer export, drawn by gerbv and read back by
// independent decoders: zbarimg for the Code 128, dmtxread for the DataMatrix.

#include "PanelTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString peer(const char* name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The layer as gerbv draws it: legend ink white on a black board, about 20 pixels a millimetre.
QString renderLayer(TQelLayerItem& layer, const QTemporaryDir& dir, const QString& name) {
  const std::unique_ptr<QBuffer> out =
      layer.ExportToGerberStream(CopperLayers{2}, 0, true, false, true, false);
  if (!out) return QString();
  const QString gbr = dir.filePath(name + QStringLiteral(".gbr"));
  const QString png = dir.filePath(name + QStringLiteral(".png"));
  QFile file(gbr);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(out->data());
  file.close();
  QProcess run;
  run.start(peer("gerbv"), {"-x", "png", "-o", png, "-B0.1", "-D500", "-b#000000",
                            "-f#FFFFFFFF", gbr});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(run.readAllStandardError().toStdString(), "");
  return png;
}

QString decode(const char* program, const QStringList& args) {
  QProcess run;
  run.start(peer(program), args);
  // A generous bound: a decoder scanning a large picture on a busy machine takes its time.
  EXPECT_TRUE(run.waitForFinished(-1));
  return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(QelPanelMarksPeer, BarCodesOnTheLegendDecodeToTheirTexts) {
  if (peer("gerbv").isEmpty() || peer("zbarimg").isEmpty() || peer("dmtxread").isEmpty())
    QEL_PEER_MISSING("gerbv", "zbarimg", "dmtxread");
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(30, 30, 30, 30),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(769));
  ASSERT_EQ(panel.PlaceBarCode(TQelLayerID(769), mmPoint(2, 2), QStringLiteral("PNL-4711"), false,
                               false)
                .Outcome,
            TQelStepContainer::BarCodePlacement::Placed);
  ASSERT_TRUE(panel.PlaceDataMatrix(TQelLayerID(769), mmPoint(65, 12), QStringLiteral("123456"),
                                    false));
  QTemporaryDir dir;
  const QString png = renderLayer(*panel.FLayers.GetFirstItemWithLayerID(769), dir, "legend");
  ASSERT_FALSE(png.isEmpty());
  EXPECT_EQ(decode("zbarimg", {"--raw", "-q", "-Sdisable", "-Scode128.enable", png}),
            QStringLiteral("PNL-4711"));
  // One symbol: stop the scan once it is found.
  EXPECT_EQ(decode("dmtxread", {"-n", "-N1", png}), QStringLiteral("123456"));
}
