// Each split type built on a paste layer, written as Gerber and drawn by gerbv: the dark area of
// the opening agrees with the area the model reports for it.
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilSplitFunctions.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Board lengths are in nanometres, so this is one micrometre.
constexpr int32_t kUm = 1000;

// One opening to build; a to g are handed on as FNewParA to FNewParG, with 0 where a type is given
// no value.
struct Split {
  const char* name;
  TStSplitType type;
  int32_t a, b, c, d, e, f, g;
};

}  // namespace

// Each pass builds a fresh layer with a single 2000 x 2400 um pad, swaps the pad for the split
// opening, exports the layer and counts dark pixels. With nothing else on the layer, all the dark
// area belongs to the opening.
TEST(SplitGeometry, GerbvDrawsTheReportedArea) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty()) QEL_PEER_MISSING("gerbv");
  const Split splits[] = {
      {"rect", sstRect, 1000 * kUm, 2000 * kUm, 100 * kUm, 0, 0, 0, 0},
      {"round", sstRound, 1500 * kUm, 0, 0, 0, 0, 0, 0},
      {"obround", sstObround, 800 * kUm, 2000 * kUm, 0, 0, 0, 0, 0},
      {"array", sstArray, 600 * kUm, 800 * kUm, 50 * kUm, 2, 3, 1000 * kUm, 800 * kUm},
      {"cross", sstCross, 2000 * kUm, 2400 * kUm, 300 * kUm, 0, 100 * kUm, 0, 0},
      {"homeplate", sstHomePlate, 1200 * kUm, 2000 * kUm, 50 * kUm, 400 * kUm, 200 * kUm, 0, 0},
      {"bowtie", sstBowTie, 1200 * kUm, 2000 * kUm, 50 * kUm, 400 * kUm, 0, 0, 0},
  };
  QTemporaryDir dir;
  for (const Split& s : splits) {
    SCOPED_TRACE(s.name);
    TQelLayerItem layer(775);
    layer.AddSetItem(0);
    TQelShape* org = layer.FShapes.Add(std::make_unique<TQelShRect>(2000 * kUm, 2400 * kUm, ShRect, 0.0f));
    org->CalculateBoundingBox();
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(10000 * kUm, 10000 * kUm), org);
    pad->CalculateBoundingBox();
    // Kept because pad is empty after the move below; the layer then owns the feature.
    TQelFeature* original = pad.get();
    layer.LastSet()->AddFeature(std::move(pad));
    TStPnpItem c;  // a dummy component: the opening faces direction 0
    c.AddFeature(original);
    // The pad list has to be analysed and the shape lists filled before entry 0 of fLUserShList
    // can be edited.
    c.AnalysePadList();
    c.FillShapeLists();
    TStUserShapeItem& u = *c.fLUserShList.Items(0);
    u.FNewSplitType = s.type;
    u.FNewParA = s.a;
    u.FNewParB = s.b;
    u.FNewParC = s.c;
    u.FNewParD = s.d;
    u.FNewParE = s.e;
    u.FNewParF = s.f;
    u.FNewParG = s.g;
    // Marks the entry as edited, once its type and parameters are set.
    u.FChanged = true;
    ASSERT_TRUE(AddEditedShapeToLayer(layer, c, true));
    ASSERT_EQ(layer.FeatureCount(), 1);  // the original is replaced
    // The area is the divisor in the final ratio.
    ASSERT_GT(u.FNewArea, 0);

    const std::unique_ptr<QBuffer> gbr =
        layer.ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
    ASSERT_TRUE(gbr);
    const QString file = dir.filePath(QString::fromLatin1(s.name) + QStringLiteral(".gbr"));
    const QString png = dir.filePath(QString::fromLatin1(s.name) + QStringLiteral(".png"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbr->data());
    // Closed first so that gerbv finds the whole file on disk.
    f.close();
    // 25.4 mm / 2540 is 0.01 mm, so a 1000 um side covers 100 pixels.
    constexpr int dpi = 2540;  // 10 um pixels
    QProcess gerbv;
    gerbv.start(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QString::number(dpi),
                                          QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"),
                                          QStringLiteral("#000000"), QStringLiteral("-o"), png, file});
    ASSERT_TRUE(gerbv.waitForFinished(-1));
    ASSERT_EQ(gerbv.exitCode(), 0) << gerbv.readAllStandardError().toStdString();
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    qint64 dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    // 20000 dark pixels make 2e12 nm2, or 2 mm2.
    const double drawn = dark * 1e8;  // pixels of 10 um x 10 um, in nm2
    // The 2 % leaves room for edge pixels, which count wholly or not at all: 2 mm2 may be drawn
    // with 19600 to 20400 pixels.
    EXPECT_NEAR(drawn / double(u.FNewArea), 1.0, 0.02) << "drawn " << drawn << " reported " << u.FNewArea;
  }
}
