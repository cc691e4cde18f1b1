#include "GerbvPixels.h"

#include "ExactLayerPicture.h"
#include "board/QelData.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace gerbvpixels {

namespace {

bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(120000)) return false;
  if (out)
    *out = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError())
               .trimmed();
  return process.exitStatus() == QProcess::NormalExit && (out || process.exitCode() == 0);
}

QString query(const QStringList& args) {
  QProcess process;
  process.start(args.first(), args.mid(1));
  process.waitForFinished(60000);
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
  auto mm = [](double nm) { return QString::number(nm / 1e6, 'f', 6); };
  auto inch = [](double nm) { return QString::number(nm / 25.4e6, 'f', 6); };
  QStringList lines;
  lines << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1 %2 %3 %4\">")
               .arg(mm(b.W), mm(-double(b.N)), mm(double(b.E) - b.W), mm(double(b.N) - b.S));
  lines << QStringLiteral("<g transform=\"scale(1, -1)\">");
  exactpicture::writeLayer(layer, lines, QStringLiteral("#000000"), QStringLiteral("#FFFFFF"));
  lines << QStringLiteral("</g></svg>");
  QFile svg(dir + QStringLiteral("/ours.svg"));
  if (!svg.open(QIODevice::WriteOnly)) return {-1, QStringLiteral("cannot write ours.svg")};
  svg.write(lines.join(QLatin1Char('\n')).toUtf8());
  svg.close();

  const QString ref = dir + QStringLiteral("/ref.png"), ours = dir + QStringLiteral("/ours.png");
  if (!run(QStringLiteral("gerbv"),
           {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QString::number(dpi),
            QStringLiteral("-O"), inch(b.W) + QLatin1Char('x') + inch(b.S), QStringLiteral("-W"),
            inch(double(b.E) - b.W) + QLatin1Char('x') + inch(double(b.N) - b.S),
            QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"),
            QStringLiteral("#000000ff"), QStringLiteral("-o"), ref, gerbvFile}))
    return {-1, QStringLiteral("gerbv failed")};
  const QStringList size =
      query({QStringLiteral("identify"), QStringLiteral("-format"), QStringLiteral("%wx%h"), ref})
          .split(QLatin1Char('x'));
  if (size.size() != 2) return {-1, QStringLiteral("no reference picture")};
  if (!run(QStringLiteral("rsvg-convert"),
           {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-w"), size[0],
            QStringLiteral("-h"), size[1], svg.fileName(), QStringLiteral("-o"), ours}))
    return {-1, QStringLiteral("rsvg-convert failed")};
  const QStringList mono = {QStringLiteral("-colorspace"), QStringLiteral("gray"),
                            QStringLiteral("-threshold"),  QStringLiteral("50%"),
                            QStringLiteral("-trim"),       QStringLiteral("+repage")};
  const QString refMono = dir + QStringLiteral("/ref_m.png"),
                oursMono = dir + QStringLiteral("/ours_m.png");
  if (!run(QStringLiteral("convert"), QStringList{ref} + mono + QStringList{refMono}))
    return {-1, QStringLiteral("convert failed on the reference")};
  if (query({QStringLiteral("convert"), refMono, QStringLiteral("-format"),
             QStringLiteral("%[fx:mean]"), QStringLiteral("info:")})
          .toDouble() > 0.999)
    return {-1, QStringLiteral("the reference picture is blank")};
  const QString trimmed = query(
      {QStringLiteral("identify"), QStringLiteral("-format"), QStringLiteral("%wx%h"), refMono});
  if (!run(QStringLiteral("convert"),
           QStringList{ours} + mono +
               QStringList{QStringLiteral("-resize"), trimmed + QLatin1Char('!'),
                           QStringLiteral("-threshold"), QStringLiteral("50%"), oursMono}))
    return {-1, QStringLiteral("convert failed on ours")};
  QString differing;
  run(QStringLiteral("compare"),
      {QStringLiteral("-metric"), QStringLiteral("AE"), refMono, oursMono, QStringLiteral("null:")},
      &differing);
  const QStringList wh = trimmed.split(QLatin1Char('x'));
  bool ok = false;
  const double count = differing.toDouble(&ok);
  if (!ok || wh.size() != 2) return {-1, QStringLiteral("compare failed: ") + differing};
  return {count / (wh[0].toDouble() * wh[1].toDouble()), {}};
}

}  // namespace gerbvpixels
