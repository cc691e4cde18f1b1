// Step regions written as Gerber and drawn by gerbv: the regions are dark where they were drawn,
// and the gap between them stays clear.
#include "stencil/uStencilSteps.h"

#include "board/QelData.h"
#include "StencilPasteFixture.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(StepRegionsGerbv, RegionsRenderAtTheDrawnRectangles) {
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty()) QEL_PEER_MISSING("gerbv");
  PasteFixtureOf<> f;
  f.pad(StLayerPasteTop, 50 * kMm, 50 * kMm, 100 * kMm, 100 * kMm);
  f.step().CalculateBoundingBox(true);
  const int32_t id = StepLayerID(false, true, 100);
  ASSERT_EQ(id, 1077);
  // Both rectangles go in under the same id and span the same Y, 10 to 15 mm, so a single layer
  // holds them and one pixel row can cross both.
  ASSERT_TRUE(AddEtchRectangles(f.step(), id, TQelBox(10 * kMm, 10 * kMm, 20 * kMm, 15 * kMm), nullptr));
  ASSERT_TRUE(AddEtchRectangles(f.step(), id, TQelBox(30 * kMm, 10 * kMm, 40 * kMm, 15 * kMm), nullptr));
  TQelLayerItem* layer = f.step().FLayers.GetFirstItemWithLayerID(id);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->Name().endsWith(QStringLiteral("-pbp100.gbr"))) << layer->Name().toStdString();

  const std::unique_ptr<QBuffer> gbr =
      layer->ExportToGerberStream(CopperLayers{2}, 1, false, false, true, false);
  ASSERT_TRUE(gbr);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("step.gbr")), png = dir.filePath(QStringLiteral("step.png"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(gbr->data());
  out.close();
  QProcess gerbv;
  // At 254 dpi a pixel is 25.4 mm / 254 = 0.1 mm.
  gerbv.start(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QStringLiteral("254"),
                                        QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"), QStringLiteral("#000000"),
                                        QStringLiteral("-o"), png, file});
  ASSERT_TRUE(gerbv.waitForFinished(-1));
  ASSERT_EQ(gerbv.exitCode(), 0) << gerbv.readAllStandardError().toStdString();
  const QImage img(png);
  ASSERT_FALSE(img.isNull());
  qint64 dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
  // Each region is 100 x 50 pixels, so 10000 are expected, give or take 300.
  EXPECT_NEAR(double(dark), 2 * 100 * 50, 2 * 100 * 50 * 0.03);  // two 10 x 5 mm regions of 0.1 mm pixels
  // Along the middle row: dark, clear for the 10 mm gap, dark again.
  int runs = 0, gap = 0;
  // Starts as clear, so a region touching the left edge still counts as a run.
  bool inDark = false;
  for (int x = 0; x < img.width(); ++x) {
    const bool d = qGray(img.pixel(x, img.height() / 2)) < 128;
    if (d && !inDark) ++runs;
    // Counts clear pixels only between the first and second run: the left margin has runs at 0 and
    // the right margin has it at 2.
    if (!d && runs == 1) ++gap;
    // Updated last, since the test for a new run needs the previous pixel's state.
    inDark = d;
  }
  EXPECT_EQ(runs, 2);
  // The 10 mm from X 20 to 30 are 100 pixels; 97 to 103 pass.
  EXPECT_NEAR(gap, 100, 3);
}
