// The frame manager's aperture macros flashed once each in a small Gerber file and drawn by gerbv:
// every macro must read without complaint and leave ink on the picture.

#include "board/QelShapes.h"
#include "panel/QelFrameSet.h"
#include "paneleditor/FrameMenus.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString gerbv() {
  return QStandardPaths::findExecutable(QStringLiteral("gerbv"));
}

QString macroName(const QString& definition) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^%AM([A-Z0-9]+)\\*")).match(definition);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Pixels of the white foreground on gerbv's black background.
int inkPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) > 128) ++n;
  return n;
}

}  // namespace

TEST(FrameMenus, MacroTextsHaveTheirNamesAndForm) {
  const QStringList names = {"ETCH654",   "ETCH543",   "ETCH432", "PTHETCH", "ALIGNCU",
                             "ALIGNSM",   "ALIGNSS",   "INVPLUS", "INVX",    "CORNER5",
                             "BOXCIRCLE", "CIRCLEDOT", "PUNCH"};
  ASSERT_EQ(FrameMacros().size(), names.size());
  for (int i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    const QString text = FrameMacros()[i].Text;
    EXPECT_EQ(macroName(text), names[i]);
    EXPECT_TRUE(text.endsWith(QStringLiteral("*%")));
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));  // the shape reader takes one line
  }
  // Clear primitives follow the dark ones they cut.
  EXPECT_EQ(FrameMacros()[6].Text,
            "%AMALIGNSS*21,1,2.032,0.2,1.016,0,0*21,1,0.2,2.032,0,1.016,0*1,1,0.2,0,0*"
            "1,1,0.2,2.032,0*1,1,0.2,0,2.032*1,1,1.2,0.635,0.635*1,0,0.965,0.635,0.635*%");
  EXPECT_EQ(FrameTextVariables().size(), 16);
  EXPECT_EQ(FrameTextVariables()[12].Text, "%COPPERPCT%");
}

TEST(FrameMenus, EveryMacroRendersInGerbv) {
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const FrameMenuEntry& entry : FrameMacros()) {
    const QString name = macroName(entry.Text);
    SCOPED_TRACE(name.toStdString());
    const QString gbr = dir.filePath(name + QStringLiteral(".gbr"));
    const QString png = dir.filePath(name + QStringLiteral(".png"));
    QFile file(gbr);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("%FSLAX46Y46*%\n%MOMM*%\n%1\n%ADD10%2*%\nD10*\nX0Y0D03*\nM02*\n")
                   .arg(entry.Text, name)
                   .toLatin1());
    file.close();
    QProcess run;
    run.start(gerbv(), {"-x", "png", "-o", png, "-D400", "-B0.5", "-b#000000", "-f#FFFFFFFF", gbr});
    ASSERT_TRUE(run.waitForFinished(-1));
    EXPECT_EQ(run.exitCode(), 0);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_FALSE(err.contains(QStringLiteral("rror"))) << err.toStdString();
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(inkPixels(img), 50);
  }
}

// The same definitions read back by our own shape reader, at the sizes they were written with.
TEST(FrameMenus, EveryMacroMakesAShape) {
  // clang-format off
  const struct { double w, h; } sizes[] = {  // the extent in millimetres
      {16.6, 7.5}, {13.875, 6}, {10.65, 4.5}, {13.8, 1.8}, {2.232, 2.232}, {2.232, 2.232}, {2.232, 2.232},
      {8.5, 8.5}, {8.5, 8.5}, {5.334, 5.334}, {2.945, 2.945}, {4.5, 4.5}, {5.3848, 5.3848},
  };
  // clang-format on
  ASSERT_EQ(std::size(sizes), size_t(FrameMacros().size()));
  for (int i = 0; i < FrameMacros().size(); ++i) {
    SCOPED_TRACE(FrameMacros()[i].Caption.toStdString());
    const std::unique_ptr<TQelShape> shape = ParseMacroShape(FrameMacros()[i].Text);
    ASSERT_TRUE(shape);
    const TQelBox box = shape->CalculateBoundingBox();
    EXPECT_NEAR(box.GetWidth() / 1e6, sizes[i].w, 0.01);
    EXPECT_NEAR(box.GetHeight() / 1e6, sizes[i].h, 0.01);
  }
}
