#pragma once

// gerbv's pictures of Gerber files for the tests that compare what we write with what a peer reads.

#include "geometry/QelBase.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

inline QString gerbv() { return QStandardPaths::findExecutable(QStringLiteral("gerbv")); }

// This gerbv knows no X2 attribute command and says so for each one: only those lines may appear.
inline QString unexpectedStderr(const QString& err) {
  static const QRegularExpression kX2(QStringLiteral(R"(Unknown RS-274X extension found %T[FAOD]%)"));
  QStringList rest;
  for (const QString& l : err.split(QLatin1Char('\n')))
    if (!l.trimmed().isEmpty() && !kX2.match(l).hasMatch()) rest << l;
  return rest.join(QLatin1Char('\n'));
}

inline constexpr double kDpi = 150;

// gerbv's picture of a file in a fixed window (inches), black on white.
inline QImage render(const QString& file, const TQelBox& window, QString* errors = nullptr) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("out.png"));
  const double in = 25.4e6;
  QProcess run;
  // gerbv reads the window's numbers in its locale: with a decimal comma, "-O0.1234x…" is cut short.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  run.setProcessEnvironment(env);
  run.start(gerbv(), {"-x", "png", "-o", png, "-B0",
                      QStringLiteral("-O%1x%2").arg(window.W / in, 0, 'f', 4).arg(window.S / in, 0, 'f', 4),
                      QStringLiteral("-W%1x%2").arg(window.GetWidth() / in, 0, 'f', 4).arg(window.GetHeight() / in, 0, 'f', 4),
                      "-D" + QString::number(kDpi), "-b#FFFFFF", "-f#000000FF", file});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0);
  if (errors) *errors = unexpectedStderr(QString::fromLocal8Bit(run.readAllStandardError()));
  return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

// Pixels dark in one picture with no dark pixel within one pixel in the other, as a share of the
// dark pixels of the reference: two rasterisers may put a thin arc's edge one pixel apart.
inline double difference(const QImage& ref, const QImage& ours) {
  if (ref.size() != ours.size() || ref.isNull()) return 1;
  const auto darkNear = [](const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && img.constScanLine(py)[px] < 128)
          return true;
      }
    return false;
  };
  qint64 dark = 0, diff = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      const bool a = ref.constScanLine(y)[x] < 128, b = ours.constScanLine(y)[x] < 128;
      dark += a;
      if (a != b && !darkNear(a ? ours : ref, x, y)) ++diff;
    }
  return dark ? double(diff) / dark : 1;
}
