// The six board marks written as Gerber and drawn by gerbv, compared with pictures reviewed once
// by eye. QEL_SCREENSHOT_DIR leaves each picture and all six side by side for a reviewer.

#include "GerbvRender.h"
#include "GraphicFixture.h"
#include "TestPaths.h"
#include "camimport/QelSymbols.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>

namespace {

using DrawMark = void (TQelSymbols::*)(TQelLayerItem*, const TQelBox&, bool);

// Dark pixels in both pictures over dark pixels in either.
double iou(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  qint64 both = 0, either = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const bool p = a.constScanLine(y)[x] < 128, q = b.constScanLine(y)[x] < 128;
      both += p && q;
      either += p || q;
    }
  return either ? double(both) / either : 0;
}

QImage drawnByGerbv(DrawMark draw, bool mirrored, QString* errors) {
  TQelLayerItem layer(769);
  const TQelBox b(mm(0, 0), mm(20, 27));
  (TQelSymbols().*draw)(&layer, b, mirrored);
  std::unique_ptr<QBuffer> gbr =
      layer.ExportToGerberStream(CopperLayers{2}, 1, false, false, false, false);
  EXPECT_NE(gbr, nullptr);
  if (!gbr) return {};
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mark.gbr"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(gbr->data());
  f.close();
  return render(path, TQelBox(mm(-1, -1), mm(21, 28)), errors);
}

}  // namespace

TEST(QelSymbolsPicture, GerbvDrawsTheReviewedMarks) {
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  const struct {
    const char* name;
    DrawMark draw;
  } marks[] = {{"ce", &TQelSymbols::CE},         {"esd", &TQelSymbols::ESD},
               {"pbfree", &TQelSymbols::PbFree}, {"recycle", &TQelSymbols::Recycle},
               {"rohs", &TQelSymbols::RoHS},     {"weee", &TQelSymbols::WEEE}};
  const QString shots = qEnvironmentVariable("QEL_SCREENSHOT_DIR");
  QImage sheet;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(marks[i].name);
    QString errors;
    const QImage img = drawnByGerbv(marks[i].draw, false, &errors);
    EXPECT_EQ(errors, QString());
    ASSERT_FALSE(img.isNull());
    const QImage ref(testDataDir() + QStringLiteral("/camimport/symbols/%1.png").arg(marks[i].name));
    EXPECT_GE(iou(ref.convertToFormat(QImage::Format_Grayscale8), img), 0.98);
    // Mirrored, the mark is the picture flipped left to right; the turned RoHS mark flips its
    // unit x, which runs upwards once turned.
    const QImage mirrored = drawnByGerbv(marks[i].draw, true, nullptr);
    const bool turned = marks[i].draw == &TQelSymbols::RoHS;
    EXPECT_LE(difference(img.mirrored(!turned, turned), mirrored), 0.02);
    EXPECT_GT(difference(img, mirrored), 0.1);  // and not the same picture
    if (!shots.isEmpty()) {
      img.save(QDir(shots).filePath(QStringLiteral("%1.png").arg(marks[i].name)));
      if (sheet.isNull()) {
        sheet = QImage(img.width() * 3, img.height() * 2, QImage::Format_Grayscale8);
        sheet.fill(Qt::white);
      }
      QPainter p(&sheet);
      p.drawImage((i % 3) * img.width(), (i / 3) * img.height(), img);
    }
  }
  if (!shots.isEmpty()) sheet.save(QDir(shots).filePath(QStringLiteral("graphic-symbols.png")));
}
