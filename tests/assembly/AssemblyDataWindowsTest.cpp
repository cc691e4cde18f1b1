// The assembly data windows offscreen: the component list frame, the pick-and-place dialogs and
// the BOM import dialog, driven through their controls.

#include "assembly/fraCompList.h"

#include "CompFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

TEST(fraCompList, FilterTimerTogglesCountersAndGrid) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"C1", 3, 1, 0, "1u", "0805", "CC-1"}).SetDNP(true);
  TfraCompList frame;
  frame.Populate(step);
  EXPECT_EQ(frame.tree()->topLevelItemCount(), 2);
  EXPECT_EQ(frame.counterLabel(QStringLiteral("lblTopL"))->text(), QStringLiteral("2"));
  EXPECT_EQ(frame.counterLabel(QStringLiteral("lblTotL"))->text(), QStringLiteral("3"));
  EXPECT_EQ(frame.counterLabel(QStringLiteral("lblTopA"))->text(), QStringLiteral("0"));

  // The filter waits for the timer; a test fires it rather than waiting.
  frame.filterEdit()->setText(QStringLiteral("R2"));
  EXPECT_TRUE(frame.filterTimer()->isActive());
  EXPECT_FALSE(frame.tree()->topLevelItem(1)->isHidden());
  frame.flushFilterTimer();
  int shown = 0;
  for (int i = 0; i < frame.tree()->topLevelItemCount(); ++i)
    shown += frame.tree()->topLevelItem(i)->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, 1);
  ASSERT_NE(frame.FocusedComp(), nullptr);
  EXPECT_EQ(frame.FocusedComp()->Des(), QStringLiteral("R2"));
  // Emptying the text filters at once.
  frame.filterEdit()->clear();
  EXPECT_FALSE(frame.filterTimer()->isActive());
  frame.toggle(2)->click();  // btnDNP
  EXPECT_TRUE(frame.tree()->topLevelItem(0)->isHidden() != frame.tree()->topLevelItem(1)->isHidden());

  QWidget host;
  QTableWidget grid(&host);
  EXPECT_EQ(frame.BOM(0, grid), 9);
  EXPECT_EQ(grid.columnWidth(0), 0);
  EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Qty"));
  EXPECT_EQ(frame.BOM(10, grid), 8);
  EXPECT_GT(grid.columnWidth(0), 0);
}
