/*
 * Fills a tree widget from overview rows of an ODB++ job and checks what the user sees and what
 * later code can read back from the items. Each row becomes one top-level item with three columns
 * of text, while its numbers travel as item data under user roles. A tree with too few columns is
 * refused with a message and keeps its content. The file has its own main, since widgets need a
 * running QApplication.
 */
#include "cadreaders/QelODBTree.h"

#include "cadreaders/QelODBParser.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

TEST(ODBTree, RowsWithTheirTagsHintsAndStyle) {
  std::vector<TODBOverviewRow> rows(2);
  rows[0].text = QStringLiteral("PROFILE");
  rows[0].layerID = 256;
  rows[0].layer = QStringLiteral("Contour");
  rows[1] = {QStringLiteral("NOTES"), QStringLiteral(""), QStringLiteral("job/steps/pcb/layers/notes/"), 8, 0, 128, 0,
             QStringLiteral("hint"), true};
  rows[1].qelID = 77;
  QTreeWidget tree;
  tree.setColumnCount(3);
  // The tree owns this item through its parent argument. It must be gone afterwards: a count of 2
  // means that the rows replaced the old content.
  new QTreeWidgetItem(&tree, {QStringLiteral("old")});
  odbPopulateMatrix(rows, tree);
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  const QTreeWidgetItem* notes = tree.topLevelItem(1);
  EXPECT_EQ(notes->text(0), QStringLiteral("NOTES"));
  EXPECT_EQ(notes->text(2), QStringLiteral("job/steps/pcb/layers/notes/"));
  // The numbers sit in different columns: qelID under column 0, with the 8 of the row one role
  // further, and layerID under column 1.
  EXPECT_EQ(notes->data(0, Qt::UserRole).toInt(), 77);
  EXPECT_EQ(notes->data(0, Qt::UserRole + 1).toInt(), 8);
  EXPECT_EQ(notes->data(1, Qt::UserRole).toInt(), 128);
  EXPECT_EQ(notes->toolTip(1), QStringLiteral("hint"));
  EXPECT_EQ(notes->foreground(0).color(), QColor(Qt::blue));
  // The first row leaves the last flag at its default, so blue has to come from that flag and not
  // from the tree's usual colours.
  EXPECT_NE(tree.topLevelItem(0)->foreground(0).color(), QColor(Qt::blue));
  EXPECT_EQ(tree.topLevelItem(0)->data(1, Qt::UserRole).toInt(), 256);
  EXPECT_TRUE(tree.updatesEnabled());
}

// Long layer names and linked layers are read whole: the columns take their texts' width.
TEST(ODBTree, ColumnsFitTheirTexts) {
  std::vector<TODBOverviewRow> rows(2);
  rows[0] = {QStringLiteral("SOLDERMASK_TOP_COVERLAY"),
             QStringLiteral("Solder mask top (coverlay)"),
             QStringLiteral("job/steps/pcb/layers/soldermask_top_coverlay/"),
             1,
             0,
             768,
             0,
             QString(),
             false};
  rows[1] = {QStringLiteral("DIELECTRIC_FLEX_2"),
             QStringLiteral("Documentation layer 1"),
             QStringLiteral("job/steps/pcb/layers/dielectric_flex_2/"),
             2,
             0,
             128,
             0,
             QString(),
             true};
  QTreeWidget tree;
  tree.setColumnCount(3);
  // The tree is narrower than its texts need, so wide columns cannot simply come from spare room
  // in the widget.
  tree.resize(300, 200);
  tree.show();
  odbPopulateMatrix(rows, tree);
  for (const TODBOverviewRow& r : rows)
    for (const auto& [column, text] :
         {std::pair{0, r.text}, std::pair{1, r.layer}, std::pair{2, r.path}}) {
      SCOPED_TRACE(text.toStdString());
      // Only column 0 is shifted right by the tree's indentation, so its text needs that much more
      // room.
      const int indent = column == 0 ? tree.indentation() : 0;
      EXPECT_GE(tree.columnWidth(column), tree.fontMetrics().horizontalAdvance(text) + indent);
    }
}

TEST(ODBTree, TooFewColumnsShowsAnErrorAndKeepsTheTree) {
  QStringList shown;
  // The handler stands in for a message box and answers at once, so the test does not wait for a
  // user.
  const MessageHandler previous = setMessageHandler([&](const MessageRequest& r) {
    shown << r.text;
    EXPECT_EQ(r.kind, MsgKind::Error);
    return mrOk;
  });
  QTreeWidget tree;
  tree.setColumnCount(2);
  new QTreeWidgetItem(&tree, {QStringLiteral("old")});
  odbPopulateMatrix(std::vector<TODBOverviewRow>(1), tree);
  // Restored before the checks: an ASSERT that fails returns at once, and the handler would then
  // stay installed with a reference to a local list that is gone.
  setMessageHandler(previous);
  EXPECT_EQ(shown, QStringList{QStringLiteral("Not enough columns in tree")});
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("old"));
}

int main(int argc, char** argv) {
  // Must exist before any test builds a widget and outlive them all, hence a local of main.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
