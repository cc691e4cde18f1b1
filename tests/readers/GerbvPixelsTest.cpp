// The comparison with gerbv's pictures, on a small drawing at a coarse 100 dpi: a pad on the
// pixel grid and round strokes from a hair line to two pixels wide lying between pixels, the
// outermost ones hair lines. Read by our reader, it matches gerbv's picture of the same file to
// the pixel; a pad moved by one pixel differs by exactly one column of it on either side.

#include "GerbvPixels.h"

#include "ReaderTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray drawing(const char* pad) {
  return QByteArray(
             "%FSLAX24Y24*%\n%MOIN*%\n"
             "%ADD10R,0.5000X0.5000*%\n%ADD11C,0.0040*%\n%ADD12C,0.0060*%\n"
             "%ADD13C,0.0120*%\n%ADD14C,0.0200*%\n"
             "D10*\n") +
         pad +
         "D11*\n"
         "X3000Y3000D02*\nX17000Y3000D01*\n"  // hair lines below and left of everything
         "X3000Y3000D02*\nX3000Y17000D01*\n"
         "D12*\nX12673Y5000D02*\nX15000Y9137D01*\n"
         "D13*\nX13337Y11000D02*\nX13337Y15000D01*\n"
         "D14*\nX5013Y13371D02*\nX9000Y13371D01*\n"
         "M02*\n";
}

TEST(GerbvPixels, RegistersOurPictureWithGerbvsToThePixel) {
  if (!gerbvpixels::toolsInstalled()) QEL_PEER_MISSING("gerbv", "rsvg-convert");
  const QByteArray ours = drawing("X10000Y10000D03*\n");
  const readertest::Parsed read = readertest::parseAs(ours, ftXGerber, 1);
  ASSERT_TRUE(read.layer);

  // clang-format off
  const struct { const char* name; QByteArray gerbvReads; qint64 differing; } kCases[] = {
      {"SameFile",          ours,                              0},
      {"PadOnePixelRight",  drawing("X10100Y10000D03*\n"), 2 * 50},  // the pad is 50 pixels high
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("drawing.gbr")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.gerbvReads);
    file.close();
    const gerbvpixels::Result r =
        gerbvpixels::compare(*read.layer, file.fileName(), 100, dir.path());
    ASSERT_GE(r.share, 0) << r.failure.toStdString();
    EXPECT_EQ(r.differing, c.differing) << r.share;
  }
}

}  // namespace
