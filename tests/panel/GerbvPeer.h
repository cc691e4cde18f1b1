#pragma once

// gerbv as the reader of the Gerber files the exports write. A test that needs it fails when it is
// missing under CI (an install step was lost) and is skipped elsewhere.

#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The file as gerbv draws it, ink white on black at dpi dots an inch, into png; the number of
// inked pixels, -1 when gerbv refused the file or drew nothing it could save.
inline int gerbvInkedPixels(const QString& gerber, const QString& png, int dpi = 200) {
  QProcess run;
  run.start(QStandardPaths::findExecutable(QStringLiteral("gerbv")),
            {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png,
             QStringLiteral("-D%1").arg(dpi), QStringLiteral("-b#000000"),
             QStringLiteral("-f#FFFFFFFF"), gerber});
  if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
    return -1;
  const QImage image(png);
  if (image.isNull()) return -1;
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qRed(image.pixel(x, y)) > 128) ++inked;
  return inked;
}
