// A DataMatrix symbol painted on a canvas: modules as squares from the margin, in the colours set.
#include "writers/Datamatrix.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

QString zxingRead(const QImage& img) {
  const QImage gray = img.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
  const ZXing::Result r = ZXing::ReadBarcode({gray.constBits(), gray.width(), gray.height(),
                                              ZXing::ImageFormat::Lum, int(gray.bytesPerLine())},
                                             hints);
  return r.isValid() ? QString::fromStdString(r.text()) : QStringLiteral("<not decoded>");
}

}  // namespace

TEST(DatamatrixPaint, ModulesAreSquaresFromTheMarginInTheirColours) {
  TDatamatrix dm;
  dm.SetCode(QStringLiteral("123456"));
  dm.SetPixelsDot(3);
  dm.SetMargin(5);
  dm.SetBackColor(0x00FF00);  // 0x00BBGGRR: green
  dm.SetBarColor(0x0000FF);   // red
  QImage img(50, 44, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  dm.paintBarcode(&p);  // not encoded yet: painting encodes first
  EXPECT_EQ(p.pen().color(), QColor(Qt::red));
  p.end();

  ASSERT_EQ(dm.XSize(), 10);
  EXPECT_FALSE(dm.rebuild());
  EXPECT_EQ(dm.CurrentX(), 35);  // 3 * 10 + 5
  EXPECT_EQ(dm.CurrentY(), 35);
  const QRgb back = qRgb(0, 255, 0), bar = qRgb(255, 0, 0);
  int wrong = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (x == 35 || y == 35) continue;  // the last squares' outline
      QRgb expected = back;              // the whole canvas is filled first
      if (x >= 5 && x < 35 && y >= 5 && y < 35)
        expected = dm.Bitmap()[size_t(x - 5) / 3][size_t(y - 5) / 3] ? bar : back;
      if (img.pixel(x, y) != expected && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

// With the control's defaults (4 pixels a module, a 30-pixel margin, black on white) the painted
// picture reads back as the text.
TEST(DatamatrixPaint, DefaultPaintingDecodes) {
  TDatamatrix dm;
  dm.SetCode(QStringLiteral("Panel 4711 / lot 2026-05"));
  dm.SetEncoding(E_AUTO);
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(Qt::black);  // the fill of the clip rectangle must make the quiet zone
  QPainter p(&img);
  dm.paintBarcode(&p);
  p.end();
  EXPECT_EQ(dm.CurrentX(), 4 * dm.XSize() + 30);
  EXPECT_EQ(zxingRead(img), QStringLiteral("Panel 4711 / lot 2026-05"));

  TDatamatrix unpainted;
  unpainted.SetCode(QStringLiteral("123456"));
  unpainted.paintBarcode(nullptr);  // encodes, paints nothing
  EXPECT_EQ(unpainted.XSize(), 10);
  EXPECT_EQ(unpainted.CurrentX(), 0);
}
