#include "shell/MainWindow.h"

#include "shell/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStatusBar>

namespace {

// The colour the window shows in the middle of a widget, as drawn.
QColor drawnColour(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

class MainWindowTest : public testing::Test {
protected:
  void SetUp() override {
    savedPalette = QApplication::palette();
    applySmokeyQuartzKamri(*qApp);
  }
  void TearDown() override {
    qApp->setStyleSheet({});
    QApplication::setPalette(savedPalette);
  }
  QPalette savedPalette;
};

}  // namespace

TEST_F(MainWindowTest, CarriesTheProgramTitleAndAnEmptyWorkArea) {
  MainWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), "Tarnis Quorvane for Engineers");
  EXPECT_EQ(applicationTitle(), window.windowTitle());
  ASSERT_NE(window.centralWidget(), nullptr);
  EXPECT_TRUE(window.statusBar()->isVisible());
}

TEST_F(MainWindowTest, IsDrawnInTheSmokeyQuartzKamriStyle) {
  EXPECT_EQ(smokeyQuartzKamriName(), "Smokey Quartz Kamri");

  MainWindow window;
  window.show();
  const QPalette palette = smokeyQuartzKamriPalette();
  // The palette reaches the window's widgets...
  EXPECT_EQ(window.palette().color(QPalette::Window), palette.color(QPalette::Window));
  EXPECT_EQ(drawnColour(*window.centralWidget()), palette.color(QPalette::Window));
  // ...and the style sheet too: the status bar lies on the deeper base colour, not the window's.
  EXPECT_EQ(drawnColour(*window.statusBar()), palette.color(QPalette::Base));
  EXPECT_NE(palette.color(QPalette::Base), palette.color(QPalette::Window));

  // A smoky grey-blue: dark, cool, barely saturated; text stays readable on it.
  const QColor surface = palette.color(QPalette::Window);
  EXPECT_LT(surface.lightness(), 110);
  EXPECT_GT(surface.blue(), surface.red());
  EXPECT_LT(surface.hsvSaturation(), 80);
  EXPECT_GT(palette.color(QPalette::WindowText).lightness() - surface.lightness(), 120);
}

TEST(SmokeyQuartzKamri, StyleSheetParsesCleanly) {
  const QString sheet = smokeyQuartzKamriStyleSheet();
  EXPECT_FALSE(sheet.contains('@')) << sheet.toStdString();

  // Qt drops a sheet it cannot parse with no more than a warning; catch that warning.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)) warnings << text;
      });
  const QPalette savedPalette = QApplication::palette();
  applySmokeyQuartzKamri(*qApp);
  {
    MainWindow window;
    window.show();
    window.grab();
  }
  qApp->setStyleSheet({});
  QApplication::setPalette(savedPalette);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
