// The bar-code preview frame offscreen: sizes of the rendered bitmaps and of the field the edits
// show, rotation, regions, the Code 128 warning; and what it draws read back by zbarimg, dmtxread
// and ZXing.

#include "PeerRequired.h"
#include "TestPaths.h"
#include "platform/UserFormat.h"
#include "widgets/fraVwrBarCode.h"
#include "writers/Datamatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <ZXing/ReadBarcode.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The content scaled up with a white border, as a scanner wants it.
QImage forScanner(const QImage& img, int scale) {
  QImage out((img.width() + 8) * scale, (img.height() + 8) * scale, QImage::Format_RGB32);
  out.fill(Qt::white);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) out.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, img.pixel(x, y));
  return out;
}

QString runDecoder(const QString& program, QStringList args, const QImage& img) {
  if (!peerPresent(program)) return QStringLiteral("<missing>");  // a failure under CI
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("code.png"));
  img.save(path);
  args << path;
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString zxing(const QImage& img) {
  const QImage gray = img.convertToFormat(QImage::Format_Grayscale8);
  const auto r = ZXing::ReadBarcode({gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                     int(gray.bytesPerLine())});
  return r.isValid() ? QString::fromStdString(r.text()) : QStringLiteral("<not decoded>");
}

class BarCodePreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    UserFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    setUserFormatForTesting(s);
  }
  void TearDown() override { setUserFormatForTesting(std::nullopt); }
};

}  // namespace

TEST(BarCodePreviewRotation, QuarterTurns) {
  const int cases[][2] = {{0, 0}, {44, 0}, {45, 0}, {46, 90}, {135, 90}, {136, 180}, {-90, 270}, {350, 360}, {405, 0}, {406, 90}};
  for (const auto& c : cases) EXPECT_EQ(normalizedRotation(c[0]), c[1]) << c[0];
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setPixel(2, 0, qRgb(0, 0, 0));  // top right goes to top left, counter-clockwise
  const QImage t = quarterTurn(img);
  EXPECT_EQ(t.size(), QSize(2, 3));
  EXPECT_EQ(t.pixel(0, 0), qRgb(0, 0, 0));
}

// Ten characters at 0.2 mm: a bitmap of 209 by 42 modules, a field of 43.8 by 10.4 mm in the
// user's decimal separator; the bars decode.
TEST_F(BarCodePreviewTest, Code128SizesAndDecodes) {
  const TBarCodeRender r = renderCode128(QStringLiteral("QEL-123456"), 0.2f);
  EXPECT_EQ(r.image.size(), QSize(209, 42));
  TfraVwrBarCode frame;
  frame.SetTextRec({QStringLiteral("QEL-123456"), 0.2f, 0, 1});
  EXPECT_EQ(frame.edtX()->text(), QStringLiteral("43,800"));
  EXPECT_EQ(frame.edtY()->text(), QStringLiteral("10,400"));
  EXPECT_EQ(frame.Size(), TQelPoint(43800000, 10400000));
  EXPECT_FALSE(frame.lblWarning->isVisibleTo(&frame));
  const QImage big = forScanner(r.image, 3);
  EXPECT_EQ(zxing(big), QStringLiteral("QEL-123456"));
  const QString zbar = runDecoder(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw")}, big);
  if (zbar != QLatin1String("<missing>")) { EXPECT_EQ(zbar, QStringLiteral("QEL-123456")); }

  frame.SetTextRec({QStringLiteral("caf\u00E9"), 0.2f, 0, 1});
  EXPECT_TRUE(frame.lblWarning->isVisibleTo(&frame));
  EXPECT_TRUE(frame.Bitmap().isNull());
  EXPECT_EQ(frame.Size(), TQelPoint(0, 0));
}

TEST_F(BarCodePreviewTest, QrAndDatamatrixDecode) {
  const QString text = QStringLiteral("Panel 4711 / lot 2026-05");
  const TBarCodeRender qr = renderQr(text, 0.3f);
  ASSERT_FALSE(qr.image.isNull());
  EXPECT_EQ(qr.image.pixel(3, 3), qRgb(255, 255, 255));  // quiet zone of 4 modules
  EXPECT_EQ(qr.image.pixel(4, 4), qRgb(0, 0, 0));        // the finder pattern starts there
  EXPECT_DOUBLE_EQ(qr.w, qr.image.width() * double(0.3f));
  const QImage qrBig = forScanner(qr.image, 4);
  EXPECT_EQ(zxing(qrBig), text);
  const QString zbar = runDecoder(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw")}, qrBig);
  if (zbar != QLatin1String("<missing>")) { EXPECT_EQ(zbar, text); }

  const TBarCodeRender dm = renderDatamatrix(text, 0.3f);
  ASSERT_FALSE(dm.image.isNull());
  for (int x = 0; x < dm.image.width(); ++x) EXPECT_EQ(dm.image.pixel(x, 0), qRgb(255, 255, 255));
  const QString dmtx = runDecoder(QStringLiteral("dmtxread"), {}, forScanner(dm.image, 6));
  if (dmtx != QLatin1String("<missing>")) { EXPECT_EQ(dmtx, text); }
}

// A region smaller than the content: content + 2 mm in red bold; a larger one: region + 2 mm in
// black; a quarter turn compares the turned content and swaps the edits.
TEST_F(BarCodePreviewTest, RegionsAndRotation) {
  TfraVwrBarCode frame;
  frame.SetRegion(TQelBox(0, 0, 30000000, 20000000));
  frame.SetTextRec({QStringLiteral("QEL-123456"), 0.2f, 0, 1});  // 41.8 x 8.4 mm
  EXPECT_EQ(frame.edtX()->text(), QStringLiteral("43,800"));
  EXPECT_TRUE(frame.edtX()->font().bold());
  const QColor warned = frame.edtX()->palette().color(QPalette::Text);  // the style's warning red
  EXPECT_GT(warned.red(), 150);
  EXPECT_LT(std::max(warned.green(), warned.blue()), warned.red() - 60);
  EXPECT_EQ(frame.edtY()->text(), QStringLiteral("22,000"));
  EXPECT_FALSE(frame.edtY()->font().bold());
  // The red outline of the region is drawn behind the content.
  bool red = false;
  for (int y = 0; y < frame.Bitmap().height() && !red; ++y)
    for (int x = 0; x < frame.Bitmap().width() && !red; ++x) red = frame.Bitmap().pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_TRUE(red);

  frame.SetTextRec({QStringLiteral("QEL-123456"), 0.2f, 90, 1});
  // Turned, the region's height stands against the content's width.
  EXPECT_EQ(frame.edtY()->text(), QStringLiteral("43,800"));
  EXPECT_EQ(frame.edtX()->text(), QStringLiteral("32,000"));
  EXPECT_GT(frame.Bitmap().height(), frame.Bitmap().width());  // the field turned upright

  frame.ClearBox();
  frame.SetTextRec({QStringLiteral("AB\nABCD\n\n\n"), 5, 0, 0});  // two lines, measured without the empty ones
  EXPECT_EQ(frame.edtX()->text(), QStringLiteral("16,000"));     // 0.7 * 5 * 4 + 2
  EXPECT_EQ(frame.edtY()->text(), QStringLiteral("12,000"));     // 5 * 2 + 2
}

// "123456" is a 10 by 10 symbol: with its white border 12 modules, 3.6 mm at 0.3 mm, a 5.6 mm field.
TEST_F(BarCodePreviewTest, DatamatrixFieldSize) {
  const TBarCodeRender dm = renderDatamatrix(QStringLiteral("123456"), 0.3f);
  EXPECT_EQ(dm.image.size(), QSize(12, 12));
  // One pixel a module inside a white border of one pixel.
  TDatamatrix symbol;
  symbol.SetCode(QStringLiteral("123456"));
  symbol.doCode();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool dark =
          x > 0 && y > 0 && x < 11 && y < 11 && symbol.Bitmap()[size_t(x - 1)][size_t(y - 1)];
      EXPECT_EQ(dm.image.pixel(x, y), dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
    }
  EXPECT_NEAR(dm.w, 3.6, 1e-6);
  EXPECT_NEAR(dm.h, 3.6, 1e-6);
  TfraVwrBarCode frame;
  frame.SetTextRec({QStringLiteral("123456"), 0.3f, 0, 3});
  EXPECT_EQ(frame.edtX()->text(), QStringLiteral("5,600"));
  EXPECT_EQ(frame.edtY()->text(), QStringLiteral("5,600"));
}

// Text is set in "Courier New" (the monospace hint stands in where it is missing), at the first
// point size from 6 up that makes the longest line 200 pixels wide.
TEST(BarCodePreviewText, FontGrowsFromSixPointsToTwoHundredPixels) {
  for (const QString& longest : {QStringLiteral("A"), QStringLiteral("LOT 2026-05"), QStringLiteral("a rather long line of text for the field")}) {
    const QFont f = previewTextFont(longest);
    EXPECT_EQ(f.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.styleHint(), QFont::Monospace);
    EXPECT_GE(f.pointSize(), 6);
    EXPECT_GE(QFontMetrics(f).horizontalAdvance(longest), 200) << longest.toStdString();
    if (f.pointSize() > 6) {
      QFont smaller = f;
      smaller.setPointSize(f.pointSize() - 1);
      EXPECT_LT(QFontMetrics(smaller).horizontalAdvance(longest), 200) << longest.toStdString();
    }
    const TBarCodeRender r = renderText(longest + QStringLiteral("\nx"), 2);
    EXPECT_EQ(r.image.width(), QFontMetrics(f).horizontalAdvance(longest));
    EXPECT_EQ(r.image.height(), 2 * QFontMetrics(f).height());
  }
}

// The field's bitmap keeps the field's proportions inside the square paint box and is filled sky
// blue; the height panel is the bitmap's height or four edits tall, the width panel the bitmap's
// width or two edits and the unit wide, each centred on the paint box. Upright and turned, so
// that each panel takes each of its two sizes.
TEST_F(BarCodePreviewTest, DimensionPanelsFollowTheField) {
  TfraVwrBarCode frame;
  frame.SetTextRec({QStringLiteral("QEL-123456"), 0.2f, 0, 1});  // a field of 43.8 by 10.4 mm
  const QWidget* box = frame.pbx;
  const int edge = box->width();
  ASSERT_EQ(box->height(), edge);
  const QWidget* pnlHeight = frame.edtY()->parentWidget();
  const QWidget* pnlWidth = frame.edtX()->parentWidget();
  const QLabel* lblXU = pnlWidth->findChild<QLabel*>();
  ASSERT_NE(lblXU, nullptr);
  const int flat = int(std::lround(10.4 / 43.8 * edge));
  for (int rot : {0, 90}) {
    SCOPED_TRACE(rot);
    frame.SetTextRec({QStringLiteral("QEL-123456"), 0.2f, rot, 1});
    const QSize bmp = rot == 0 ? QSize(edge, flat) : QSize(flat, edge);
    EXPECT_EQ(frame.Bitmap().size(), bmp);
    EXPECT_EQ(frame.Bitmap().pixel(0, 0), qRgb(0xA6, 0xCA, 0xF0));
    const int ph = std::max(bmp.height(), 4 * frame.edtY()->height());
    EXPECT_EQ(pnlHeight->height(), ph);
    EXPECT_EQ(pnlHeight->y(), (edge - ph) / 2);
    EXPECT_EQ(pnlHeight->x(), edge);
    const int pw = std::max(bmp.width(), 2 * frame.edtX()->width() + lblXU->width());
    EXPECT_EQ(pnlWidth->width(), pw);
    EXPECT_EQ(pnlWidth->x(), (edge - pw) / 2);
    EXPECT_EQ(pnlWidth->y(), edge);
  }
  // Both rules were met by their other side above: the flat bitmap is lower than four edits and
  // narrower, upright, than two edits and the unit.
  EXPECT_LT(flat, 4 * frame.edtY()->height());
  EXPECT_LT(flat, 2 * frame.edtX()->width() + lblXU->width());
}

// A picture of the frame with a QR code over a region, left in the build folder for a look.
TEST_F(BarCodePreviewTest, FramePicture) {
  TfraVwrBarCode frame;
  frame.resize(480, 360);
  frame.SetRegion(TQelBox(0, 0, 20000000, 20000000));
  frame.SetTextRec({QStringLiteral("https://example.org/panel/4711"), 0.4f, 0, 2});
  const QImage shot = frame.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(testOutputDir()).filePath(QStringLiteral("barcode_preview.png"))));
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
