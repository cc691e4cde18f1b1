/*
 * Checks the icon strip of a product's specs (slot positions, hints and drawn pixels), the product
 * and flag images, and the styling and wrapping of tool bars. The image tests compare real pixels,
 * with images built or loaded separately as the reference. TdmImageList and TdmToolBar are reached
 * through shared instances, so the style selected in one test stays selected afterwards. The bar
 * tests need a shown window, and the wrapping test also lets events run before it looks at
 * positions.
 */
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dmImageList.h"
#include "widgets/dmToolBar.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

namespace {

// Starts from class 2 and a MinTol of 150, values that add no icon of their own, then sets the
// given flags through member pointers.
TIconSpecs specsWith(std::initializer_list<bool TIconSpecs::*> flags) {
  TIconSpecs s;
  s.IPCClass = 2;
  s.MinTol = 150;
  for (auto flag : flags) s.*flag = true;
  return s;
}

// Each pair is a slot number and its x position. In the full layout slot n, from 1 up, sits at n *
// 17 even when slots before it are empty, so slot 11 is at 187. The compact layout closes the
// gaps: after slots 0 and 1 the next icons stand at 32 and 49.
TEST(TdmImageList, SpecsStripSlotsInBothLayouts) {
  using Slots = std::vector<std::pair<int, int>>;
  TIconSpecs fine = specsWith({});
  fine.MinTol = 100;
  fine.IPCClass = 3;
  // clang-format off
  const struct { const char* name; TIconSpecs specs; Slots full; Slots compact; } cases[] = {
      {"ColoursAndFinish", specsWith({}), {{0, 1}, {1, 17}}, {{0, 1}, {1, 17}}},
      {"GoldAndKapton", specsWith({&TIconSpecs::Gold, &TIconSpecs::Kapton}),
       {{0, 1}, {1, 17}, {2, 34}, {11, 187}}, {{0, 1}, {1, 17}, {2, 32}, {11, 49}}},
      {"FineAndClass", fine,
       {{0, 1}, {1, 17}, {12, 204}, {13, 221}}, {{0, 1}, {1, 17}, {12, 32}, {13, 49}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TdmImageList::SpecsSlots(c.specs, false), c.full);
    EXPECT_EQ(TdmImageList::SpecsSlots(c.specs, true), c.compact);
    // Both strips fit the width the product model gives their column.
    EXPECT_LE(c.compact.back().second + 16, c.specs.PixelsNeeded(true));
    EXPECT_LE(c.full.back().second + 15, c.specs.PixelsNeeded(false));
    // The model's hint under each compact icon is the hint of the same slot in the full strip.
    for (size_t i = 2; i < c.compact.size(); ++i) {
      // Four pixels in lands on the icon itself: for slot 11, x is 53 in the compact strip and 191
      // in the full one.
      const int compactX = c.compact[i].second + 4;
      const int fullX = c.full[i].second + 4;
      EXPECT_EQ(TdmImageList::Instance().SpecsHint(compactX, c.specs, "", true),
                TdmImageList::Instance().SpecsHint(fullX, c.specs, "", false));
    }
  }
}

TEST(TdmImageList, DrawsTheStripWithBorderAndBackground) {
  const TIconSpecs specs = specsWith({&TIconSpecs::Gold});
  QImage image(120, 18, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QColor back = QColor::fromRgb(0xD6, 0xFF, 0xEA);  // 14024682 as the modules pass it
  {
    QPainter p(&image);
    // The whole picture, as the modules pass (0, 0, width - 1, height - 1).
    TdmImageList::Instance().DrawSpecsCanvas(p, QRect(QPoint(0, 0), QPoint(119, 17)), false,
                                             Qt::red, back, specs);
  }
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(119, 17), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(70, 9), back);  // no icon past gold
  // Gold in slot 2: the icon over the background, pixel for pixel.
  QImage gold(16, 16, QImage::Format_RGB32);
  // Same background as the strip, so that any transparent parts of the icon blend to equal pixels.
  gold.fill(back);
  {
    QPainter p(&gold);
    p.drawPixmap(0, 0, TdmImageList::Instance().specIcon(2));
  }
  EXPECT_EQ(image.copy(34, 1, 16, 16), gold);
  // Slot 1 must differ, or the match above could come from the background alone.
  EXPECT_NE(image.copy(17, 1, 16, 16), gold);
}

TEST(TdmImageList, ProductIconsFlagsAndMaps) {
  TdmImageList& list = TdmImageList::Instance();
  const QImage zero = list.imgProduct(0).pixmap(16, 16).toImage();
  // An index just outside the range, at either end, gives the image of type 0. Type 1 must differ,
  // or these comparisons would prove nothing.
  EXPECT_EQ(list.imgProduct(-1).pixmap(16, 16).toImage(), zero);
  EXPECT_EQ(list.imgProduct(TdmImageList::kProductTypeCount).pixmap(16, 16).toImage(), zero);
  EXPECT_NE(list.imgProduct(1).pixmap(16, 16).toImage(), zero);

  EXPECT_TRUE(list.imgFlag(0).isNull());
  if (!QFile::exists(TdmImageList::flagFolder() + "/no.png"))
    QEL_PEER_MISSING("famfamfam-flag-png");
  const int norway = list.TarnisCountryToImageIndex(47);
  EXPECT_EQ(norway, 1);
  const QImage flag = list.imgFlag(norway).toImage();
  ASSERT_EQ(flag.size(), QSize(16, 11));
  // QImage equality also compares the pixel format, hence the conversion.
  EXPECT_EQ(flag, QImage(TdmImageList::flagFolder() + "/no.png").convertToFormat(flag.format()));
  EXPECT_FALSE(list.imgFlag(list.TarnisCountryToImageIndex(49)).isNull());  // Germany
  EXPECT_EQ(list.ImageIndexToTarnisCountry(norway), 47);
  EXPECT_EQ(list.TarnisCountryToCountryName(47), "Norway");
}

TEST(TdmToolBar, StylesInTheProgramsColours) {
  TdmToolBar::SelectStyle(7);
  EXPECT_EQ(TdmToolBar::Instance().Style(), 7);
  const QPalette palette = smokeyQuartzKamriPalette();
  EXPECT_EQ(TdmToolBar::Instance().DockColor(), palette.color(QPalette::Window));
  EXPECT_NE(TdmToolBar::Instance().DockColor(), TdmToolBar::Instance().DockGradientEnd());

  QWidget form;
  auto* bar = new QToolBar(&form);
  auto* title = new QWidget(&form);
  title->setProperty("qelTitlePanel", true);
  QTreeView tree(&form);
  for (int i = 0; i < 4; ++i) bar->addAction(QStringLiteral("Action %1").arg(i));
  TdmToolBar::StyleForm(form);
  TdmToolBar::StyleElXTree(tree);
  EXPECT_TRUE(bar->styleSheet().contains(TdmToolBar::Instance().DockColor().name()));
  EXPECT_TRUE(title->styleSheet().contains(TdmToolBar::Instance().Color().name()));
  EXPECT_TRUE(title->font().bold());
  EXPECT_TRUE(tree.alternatingRowColors());
  EXPECT_EQ(form.palette().color(QPalette::Window), palette.color(QPalette::Window));
  form.show();
  bar->actions().at(3)->setVisible(false);
  TdmToolBar::barResize(*bar);
  // The hidden action is left out of the sum; the bar may need more than its buttons, hence the
  // greater-or-equal test.
  int width = 0;
  for (QAction* a : bar->actions())
    if (a->isVisible()) width += bar->widgetForAction(a)->sizeHint().width();
  EXPECT_GE(bar->minimumWidth(), width);
}

// Every button of every bar in sight, none behind a bar's "»", for each window width; and the rows
// follow a bar's buttons shown later.
TEST(TdmToolBar, WrapBarsKeepsEveryButtonInSight) {
  QMainWindow form;
  form.setCentralWidget(new QWidget(&form));
  QList<QToolBar*> bars;
  for (int b = 0; b < 3; ++b) {
    QToolBar* bar = form.addToolBar(QStringLiteral("Bar %1").arg(b));
    for (int i = 0; i < 5; ++i) bar->addAction(QStringLiteral("Command %1.%2").arg(b).arg(i));
    TdmToolBar::StyleBar(*bar);
    bars << bar;
  }
  QList<QAction*> later;  // as many again on the first bar
  for (int i = 0; i < 5; ++i) {
    later << bars[0]->addAction(QStringLiteral("Command 0.%1").arg(5 + i));
    later.back()->setVisible(false);
  }
  form.ensurePolished();
  // Width of a bar with five visible buttons, taken while the five later ones are hidden. The
  // window widths below are multiples of it.
  const int one = bars[0]->sizeHint().width();
  // Handling one event can post another, so several passes run before positions are read.
  const auto settled = [] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  // A visible action whose widget is hidden has been pushed out of the bar's row of buttons.
  const auto allInSight = [&] {
    for (QToolBar* bar : bars)
      for (QAction* a : bar->actions())
        if (a->isVisible() && !bar->widgetForAction(a)->isVisible()) return false;
    return true;
  };
  const auto rows = [&] {
    QSet<int> tops;
    for (QToolBar* bar : bars) tops << bar->y();
    return tops.size();
  };
  TdmToolBar::WrapBars(form);
  form.resize(one + one / 2, 400);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  settled();
  EXPECT_TRUE(allInSight());
  EXPECT_EQ(rows(), 3);
  form.resize(4 * one, 400);
  settled();
  EXPECT_TRUE(allInSight());
  EXPECT_EQ(rows(), 1);
  // Two and a half widths hold two bars, so the third goes to a second row.
  form.resize(2 * one + one / 2, 400);
  settled();
  EXPECT_EQ(rows(), 2);
  for (QAction* a : later) a->setVisible(true);  // the first bar now takes its row alone
  settled();
  EXPECT_TRUE(allInSight());
  EXPECT_EQ(rows(), 2);
  // Ten buttons take about two widths, and another bar beside them would need three, more than the
  // window has. The row count stays at two, so only the y positions tell the new split from the
  // old one.
  EXPECT_NE(bars[0]->y(), bars[1]->y());
  EXPECT_EQ(bars[1]->y(), bars[2]->y());
}

}  // namespace
