/*
 * The import window's sidebar is tested here through its public calls, its menu items and one real
 * mouse click. Linking files to layer ids builds up the layer stack, and the copper count, the
 * visible layers and the colours follow from that. Changes reach the owner through callbacks,
 * which the tests count to catch missing or repeated events. The steps within a test build on each
 * other, so their order matters.
 */
#include "camimport/fraImportSidebar.h"

#include "geometry/QelLayers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

TEST(ImportSidebar, LinksBuildsAndVisibilityEvents) {
  TfraImportSidebar bar;
  int cuCount = 0, visChanges = 0;
  bar.OnCuCount = [&](QObject* s) {
    // The sender is the combo box even when the change comes from Link or from the spin box.
    EXPECT_EQ(s, bar.cmb);
    ++cuCount;
  };
  bar.OnVisChange = [&](QObject*) { ++visChanges; };
  EXPECT_EQ(bar.CopperLayers(), 2);
  EXPECT_EQ(bar.cmb->currentText(), QStringLiteral("Double Layer"));
  EXPECT_FALSE(bar.spin->isVisibleTo(&bar));

  bar.Link(1280, "top.gtl", 0);
  // Linking an inner layer to a two-layer board raises the count to 4. The two links together
  // raise one copper event.
  bar.Link(1284, "in3.g3", 0);
  EXPECT_EQ(bar.cmb->currentText(), QStringLiteral("Multi Layer"));
  EXPECT_EQ(bar.spin->value(), 4);
  EXPECT_TRUE(bar.spin->isVisibleTo(&bar));
  EXPECT_EQ(cuCount, 1);
  bar.spin->setValue(8);
  EXPECT_EQ(cuCount, 2);
  EXPECT_EQ(bar.InnerLayers(), 6);
  // Each linked layer is listed with a partner id 256 higher: 1280 with 1536, and 1284 with 1540.
  EXPECT_EQ(bar.VisibleLayers(), QStringLiteral("1280,1536,1284,1540"));

  bar.SetVisibility(1284, false);
  EXPECT_EQ(visChanges, 1);
  bar.show();
  QCoreApplication::processEvents();
  // A click on the box of the copper top row turns it off.
  int y = -1;
  // The scan goes down the left edge one pixel at a time and stops at the first pixel of the row
  // for layer 1280.
  for (int py = 0; py < bar.PaintBox()->height() && y < 0; ++py)
    if (bar.RowAt(QPoint(1, py)) == bar.Stack().Lays().IndexOf(1280)) y = py;
  ASSERT_GE(y, 0);
  const int h = bar.LayerHeight();
  // The box is found from the right edge in units of the row height. With a height of 20 the click
  // lands 50 + 10 = 60 pixels in from the right, and 10 pixels below the top of the row.
  QTest::mouseClick(bar.PaintBox(), Qt::LeftButton, {}, QPoint(bar.PaintBox()->width() - int(2.5 * h + 0.5) - h / 2, y + h / 2));
  EXPECT_FALSE(bar.Visibility(1280));
  EXPECT_EQ(visChanges, 2);

  bar.TriggerAt({}, "mnuLayerAll");
  EXPECT_EQ(bar.VisibleLayers(), QStringLiteral("1280,1536,1284,1540"));
  // Two layers were switched back on, but the menu item reports a single change.
  EXPECT_EQ(visChanges, 3);
  bar.TriggerAt({}, "mnuLayer3");  // inner 2 of 8 layers: linked rows only show
  EXPECT_EQ(bar.VisibleLayers(), QString());
  bar.TriggerAt({}, "mnuLayer4");
  EXPECT_EQ(bar.VisibleLayers(), QStringLiteral("1284,1540"));

  int32_t asked = -1;
  // The colour is passed by reference, and what the callback leaves in it becomes the layer's
  // colour.
  bar.OnColor = [&](QObject*, int32_t lay, int32_t& c) {
    asked = lay;
    c = 0x123456;
  };
  bar.TriggerAt(QPoint(1, y + 1), "mnuColorLayer");
  EXPECT_EQ(asked, 1280);
  EXPECT_EQ(bar.Stack().Lays().Lays[size_t(bar.Stack().Lays().IndexOf(1280))].DisplayColor, 0x123456);
  int resets = 0;
  bar.OnColorReset = [&](QObject*) { ++resets; };
  bar.TriggerAt({}, "mnuColorDefault");
  EXPECT_EQ(resets, 1);
  EXPECT_NE(bar.Stack().Lays().Lays[size_t(bar.Stack().Lays().IndexOf(1280))].DisplayColor, 0x123456);

  bar.Clear();
  EXPECT_EQ(bar.CopperLayers(), 2);
  EXPECT_EQ(bar.VisibleLayers(), QString());
}

// The colour items: the drill colour is asked once (layer 512, black) and given to every drill
// row; default and classic colours go to every other row and leave the drill holes as chosen.
// "Show layer N" is offered only for the board's copper layers.
TEST(ImportSidebar, ColourItemsAndCopperItems) {
  TfraImportSidebar bar;
  bar.Link(768, "top.gts", 0);
  bar.Link(512, "plated.drl", 766);
  bar.Link(528, "npth.drl", 765);
  const TLays& lays = bar.Stack().Lays();
  // This works only for ids present in the stack, since the index is used without a check.
  const auto colour = [&](int32_t id) { return lays.Lays[size_t(lays.IndexOf(id))].DisplayColor; };
  std::vector<std::pair<int32_t, int32_t>> asked;
  bar.OnColor = [&](QObject*, int32_t lay, int32_t& c) {
    asked.push_back({lay, c});
    c = 0xABCDEF;
  };
  bar.TriggerAt({}, "mnuColorDrill");
  // Two drill rows are linked, yet there is one question, and its answer goes to both.
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{512, 0}}));
  EXPECT_EQ(colour(512), 0xABCDEF);
  EXPECT_EQ(colour(528), 0xABCDEF);
  EXPECT_NE(colour(768), 0xABCDEF);

  int resets = 0;
  bar.OnColorReset = [&](QObject*) { ++resets; };
  bar.TriggerAt({}, "mnuColorClassic");
  EXPECT_EQ(colour(768), 0x1E641E);
  EXPECT_EQ(colour(1280), 0x0000E8);
  EXPECT_EQ(colour(512), 0xABCDEF);
  bar.TriggerAt({}, "mnuColorDefault");
  EXPECT_EQ(colour(768), TQelLayerID(768).DefaultColor());
  EXPECT_EQ(colour(1280), TQelLayerID(1280).DefaultColor());
  // If the default and classic colours were equal, the checks above could not tell whether the
  // default had been restored.
  EXPECT_NE(TQelLayerID(768).DefaultColor(), 0x1E641E);
  EXPECT_EQ(colour(512), 0xABCDEF);
  // The classic and the default item each raise the reset event once.
  EXPECT_EQ(resets, 2);

  const auto offered = [&] {
    // The items are shown or hidden when the menu is about to open, so the signal is sent by hand
    // instead of opening it. The loop then counts visible items from the first and stops at the
    // first hidden one.
    emit bar.pop->aboutToShow();
    int n = 0;
    while (n < 10 && bar.MenuItem(QStringLiteral("mnuLayer%1").arg(n + 1))->isVisible()) ++n;
    return n;
  };
  EXPECT_EQ(offered(), 2);
  bar.SetCopperLayers(6);
  EXPECT_EQ(offered(), 6);
  // Going from 6 down to 1 shows that items already offered are hidden again.
  bar.SetCopperLayers(1);
  EXPECT_EQ(offered(), 1);
}
