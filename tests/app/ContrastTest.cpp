// Coloured text reads on the style's surfaces: links and warnings reach a contrast of at least
// 4.5 : 1 against the backgrounds they are drawn on, in the program's style and in a light one.
#include "TestPaths.h"
#include "cadreaders/QelODBParser.h"
#include "cadreaders/QelODBTree.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// The relative luminance of a colour on an sRGB screen.
double luminance(const QColor& colour) {
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kLeast = 4.5;

std::string describe(const QColor& text, const QColor& ground) {
  return (text.name() + QStringLiteral(" on ") + ground.name()).toStdString();
}

}  // namespace

TEST(Contrast, TheMeasureItself) {
  EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
  // The dark blue links the dark style used to show: well below the least.
  EXPECT_LT(contrast(QColor(0x00, 0x00, 0xee), QColor(0x3c, 0x43, 0x50)), 1.5);
}

// Every text colour with a meaning, on every surface text lies on, in the program's style; the
// warning and good-news colours in a light palette too (Qt's own link colours there are not ours).
TEST(Contrast, LinksAndWarningsOnTheSurfaces) {
  const struct {
    const char* name;
    QPalette palette;
    bool ours;
  } kPalettes[] = {{"the program's style", smokeyQuartzKamriPalette(), true},
                   {"a light palette", QPalette(QColor(0xef, 0xef, 0xef)), false}};
  for (const auto& p : kPalettes) {
    SCOPED_TRACE(p.name);
    const struct {
      const char* what;
      QColor colour;
    } kTexts[] = {{"text", p.palette.color(QPalette::Text)},
                  {"window text", p.palette.color(QPalette::WindowText)},
                  {"link", p.palette.color(QPalette::Link)},
                  {"visited link", p.palette.color(QPalette::LinkVisited)},
                  {"warning", warningTextColour(p.palette)},
                  {"good news", goodTextColour(p.palette)}};
    for (const auto& t : kTexts) {
      if (!p.ours && t.colour != warningTextColour(p.palette) && t.colour != goodTextColour(p.palette)) continue;
      for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
        const QColor back = p.palette.color(ground);
        EXPECT_GE(contrast(t.colour, back), kLeast) << t.what << ": " << describe(t.colour, back);
      }
    }
  }
}

// The ODB++ overview's rows that are not board layers: their colour reads on the tree.
TEST(Contrast, OdbOverviewRowsThatAreNotBoardLayers) {
  QTreeWidget tree;
  tree.setPalette(smokeyQuartzKamriPalette());
  tree.setColumnCount(3);
  TODBOverviewRow documentation;
  documentation.text = QStringLiteral("Documentation");
  documentation.notBoard = true;
  odbPopulateMatrix({documentation}, tree);
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  const QColor text = tree.topLevelItem(0)->foreground(0).color();
  const QColor back = tree.palette().color(QPalette::Base);
  EXPECT_GE(contrast(text, back), kLeast) << describe(text, back);
}

// No text is given a fixed blue or red: such a colour reads on one style and not the other. Links
// take the palette's Link colour, warnings warningTextColour.
TEST(Contrast, NoFixedBlueOrRedText) {
  static const QRegularExpression fixed(QStringLiteral(
      "setForeground\\([^;]*(Qt::(blue|darkBlue|red|darkRed|darkGreen)|QColor\\(\\s*0x00,\\s*0x(00,\\s*0xEE|80,\\s*0x00))|"
      "QPalette::(Window)?Text,[^;]*Qt::red"));
  const QString root = QDir(testDataDir() + QStringLiteral("/../../src")).canonicalPath();
  QStringList found;
  int files = 0;
  QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    ++files;
    QTextStream in(&file);
    for (int line = 1; !in.atEnd(); ++line)
      if (fixed.match(in.readLine()).hasMatch()) found << QStringLiteral("%1:%2").arg(QDir(root).relativeFilePath(file.fileName())).arg(line);
  }
  ASSERT_GT(files, 100) << root.toStdString();
  EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
  // The pattern finds what it is meant to find.
  EXPECT_TRUE(fixed.match(QStringLiteral("item->setForeground(c, QBrush(Qt::blue));")).hasMatch());
  EXPECT_TRUE(fixed.match(QStringLiteral("node->setForeground(7, QColor(0x00, 0x00, 0xEE));")).hasMatch());
}
