#include "GerbvPixels.h"

#include "ExactLayerPicture.h"
#include "board/QelData.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace gerbvpixels {

namespace {

// How the last failed tool run ended, for the failure message: a tool that fails only now and then
// (a full disk, a resource limit) says why.
QString lastFailure;

bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess process;
  // The tools read the numbers we hand them ("-O0.1234x…") in their locale: a decimal comma's
  // would cut them short.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  process.setProcessEnvironment(env);
  process.start(program, args);
  if (!process.waitForFinished(-1)) {
    lastFailure = process.errorString();
    return false;
  }
  const QByteArray error = process.readAllStandardError();
  if (out)
    *out = QString::fromLocal8Bit(process.readAllStandardOutput() + error).trimmed();
  const bool ok = process.exitStatus() == QProcess::NormalExit && (out || process.exitCode() == 0);
  if (!ok)
    lastFailure = QStringLiteral("exit %1 (%2): %3")
                      .arg(process.exitCode())
                      .arg(process.errorString(), QString::fromLocal8Bit(error).trimmed());
  return ok;
}

// A picture cut at half cover: 1 where it is ink (darker than middle grey, over white where it is
// transparent), 0 elsewhere; null when it cannot be read.
QImage ink(const QString& file) {
  const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
  if (picture.isNull()) return {};
  QImage cut(picture.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    uchar* out = cut.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      const int alpha = qAlpha(in[x]);
      out[x] = (qGray(in[x]) * alpha + 255 * (255 - alpha)) / 255 < 128;
    }
  }
  return cut;
}

}  // namespace

bool toolsInstalled() {
  for (const char* tool : {"gerbv", "rsvg-convert"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  return true;
}

Result compare(const TQelLayerItem& constLayer,
               const QString& gerbvFile,
               int dpi,
               const QString& dir) {
  auto& layer = const_cast<TQelLayerItem&>(constLayer);  // the box is recalculated in place
  if (layer.FeatureCount() == 0) return {-1, QStringLiteral("nothing was read")};
  TQelBox b = layer.CalculateBoundingBox(true);
  b.Expand(1000000);
  // One window of whole pixels for both pictures, so that each pixel of ours covers the same
  // square of film as gerbv's. gerbv moves the drawing by whole pixels only (an origin between
  // two pixels is rounded), so the window starts on a pixel too. gerbv is told not to add its
  // border (by default 5 % of the window around it, which made its picture of the window larger
  // than ours), and nothing is trimmed or scaled afterwards: trimming to the ink lost the
  // registration whenever the outermost drawing was a hair line that one picture keeps and the
  // other drops.
  const double pixel = 25.4e6 / dpi;  // nanometres
  const double left = std::floor(b.W / pixel), bottom = std::floor(b.S / pixel);
  const int width = int(std::ceil(b.E / pixel) - left);
  const int height = int(std::ceil(b.N / pixel) - bottom);
  const double leftMm = left * pixel / 1e6, bottomMm = bottom * pixel / 1e6;
  const double widthMm = width * pixel / 1e6, heightMm = height * pixel / 1e6;
  // gerbv takes six decimals; it rounds the origin to a pixel and cuts the size down to whole
  // pixels, so a quarter pixel more is asked for than is drawn.
  auto inch = [dpi](double pixels) { return QString::number(pixels / dpi, 'f', 6); };
  auto mm = [](double v) { return QString::number(v, 'f', 6); };
  QStringList lines;
  lines << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1 %2 %3 %4\">")
               .arg(mm(leftMm), mm(-(bottomMm + heightMm)), mm(widthMm), mm(heightMm));
  lines << QStringLiteral("<g transform=\"scale(1, -1)\">");
  const exactpicture::PixelGrid grid{left * pixel, (bottom + height) * pixel, pixel};
  exactpicture::writeLayer(layer, lines, QStringLiteral("#000000"), QStringLiteral("#FFFFFF"),
                           &grid);
  lines << QStringLiteral("</g></svg>");
  QFile svg(dir + QStringLiteral("/ours.svg"));
  if (!svg.open(QIODevice::WriteOnly)) return {-1, QStringLiteral("cannot write ours.svg")};
  svg.write(lines.join(QLatin1Char('\n')).toUtf8());
  svg.close();

  const QString ref = dir + QStringLiteral("/ref.png"), ours = dir + QStringLiteral("/ours.png");
  const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
  if (!run(QStringLiteral("gerbv"),
           {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-B"), QStringLiteral("0"),
            QStringLiteral("-a"), QStringLiteral("-D"), QString::number(dpi), QStringLiteral("-O"),
            inch(left) + QLatin1Char('x') + inch(bottom), QStringLiteral("-W"),
            inch(width + 0.25) + QLatin1Char('x') + inch(height + 0.25), QStringLiteral("-b"),
            QStringLiteral("#ffffff"), QStringLiteral("-f"), QStringLiteral("#000000ff"),
            QStringLiteral("-o"), ref, gerbvFile}))
    return {-1, QStringLiteral("gerbv failed: ") + lastFailure};
  if (!run(QStringLiteral("rsvg-convert"),
           {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-w"),
            QString::number(width), QStringLiteral("-h"), QString::number(height), svg.fileName(),
            QStringLiteral("-o"), ours}))
    return {-1, QStringLiteral("rsvg-convert failed: ") + lastFailure};
  // Both antialiased (gerbv with -a) and cut at half cover: a pixel is ink when the drawing
  // covers most of it, in either picture alike. The pictures are read here rather than by an
  // image tool run three times a case, which took most of a comparison's time.
  const QImage refInk = ink(ref), oursInk = ink(ours);
  if (refInk.isNull()) return {-1, QStringLiteral("cannot read gerbv's picture")};
  if (oursInk.isNull()) return {-1, QStringLiteral("cannot read our picture")};
  const QString drawn = QStringLiteral("%1x%2").arg(refInk.width()).arg(refInk.height());
  if (drawn != size) return {-1, QStringLiteral("gerbv drew %1, not %2").arg(drawn, size)};
  if (oursInk.size() != refInk.size())
    return {-1, QStringLiteral("our picture is %1x%2, not %3")
                    .arg(oursInk.width()).arg(oursInk.height()).arg(size)};
  // The differing pixels, and the box around the reference's ink that their share is taken of.
  qint64 count = 0, inked = 0;
  int x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int y = 0; y < height; ++y) {
    const uchar* a = refInk.constScanLine(y);
    const uchar* b = oursInk.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      count += a[x] != b[x];
      if (a[x]) {
        ++inked;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  }
  if (inked * 1000 < qint64(width) * height)
    return {-1, QStringLiteral("the reference picture is blank")};
  const double box = double(x1 - x0 + 1) * (y1 - y0 + 1);
  return {double(count) / box, {}, count};
}

}  // namespace gerbvpixels
