#include "GerbvPixels.h"

#include "ExactLayerPicture.h"
#include "board/QelData.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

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

QString query(const QStringList& args) {
  QProcess process;
  process.start(args.first(), args.mid(1));
  process.waitForFinished(-1);
  return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

}  // namespace

bool toolsInstalled() {
  for (const char* tool : {"gerbv", "rsvg-convert", "convert", "compare", "identify"})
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
  // Both antialiased (gerbv with -a) and cut at half cover: a pixel is ink when the drawing
  // covers most of it, in either picture alike. One ImageMagick run cuts the reference and says
  // its size, its mean (1 is blank) and the box around its ink, of which the share is taken.
  const QStringList mono = {QStringLiteral("-colorspace"), QStringLiteral("gray"),
                            QStringLiteral("-threshold"), QStringLiteral("50%")};
  const QString refMono = dir + QStringLiteral("/ref_m.png"),
                oursMono = dir + QStringLiteral("/ours_m.png");
  const QString refFacts =
      query(QStringList{QStringLiteral("convert"), ref} + mono +
            QStringList{QStringLiteral("-write"), refMono, QStringLiteral("-format"),
                        QStringLiteral("%wx%h %[fx:mean] %@"), QStringLiteral("info:")});
  const QStringList facts = refFacts.split(QLatin1Char(' '));
  if (facts.size() != 3 || !QFile::exists(refMono))
    return {-1, QStringLiteral("convert failed on the reference: ") + refFacts};
  if (facts[0] != size) return {-1, QStringLiteral("gerbv drew %1, not %2").arg(facts[0], size)};
  if (facts[1].toDouble() > 0.999) return {-1, QStringLiteral("the reference picture is blank")};
  if (!run(QStringLiteral("rsvg-convert"),
           {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-w"),
            QString::number(width), QStringLiteral("-h"), QString::number(height), svg.fileName(),
            QStringLiteral("-o"), ours}))
    return {-1, QStringLiteral("rsvg-convert failed: ") + lastFailure};
  if (!run(QStringLiteral("convert"), QStringList{ours} + mono + QStringList{oursMono}))
    return {-1, QStringLiteral("convert failed on ours: ") + lastFailure};
  QString differing;
  run(QStringLiteral("compare"),
      {QStringLiteral("-metric"), QStringLiteral("AE"), refMono, oursMono, QStringLiteral("null:")},
      &differing);
  const QStringList drawn = facts[2].section(QLatin1Char('+'), 0, 0).split(QLatin1Char('x'));
  bool ok = false;
  const double count = differing.toDouble(&ok);
  if (!ok || drawn.size() != 2) return {-1, QStringLiteral("compare failed: ") + differing};
  return {count / (drawn[0].toDouble() * drawn[1].toDouble()), {}, qint64(count)};
}

}  // namespace gerbvpixels
