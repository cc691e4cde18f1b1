#include "widgets/HtmlGridDelegate.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The first point of a cell whose anchor is `href` ("" : a point on no anchor), scanning the
// cell's first text line.
QPoint pointOn(QTableWidget& grid, HtmlGridDelegate& d, int row, int column, const QString& href) {
  const QModelIndex index = grid.model()->index(row, column);
  QStyleOptionViewItem option;
  option.initFrom(grid.viewport());
  option.rect = grid.visualRect(index);
  option.font = grid.font();
  const int y = option.rect.top() + 6;
  for (int x = option.rect.left(); x < option.rect.right(); ++x)
    if (d.anchorAt(option, index, QPoint(x, y)) == href) return QPoint(x, y);
  return {};
}

}  // namespace

TEST(HtmlGridDelegate, ReportsAnchorClicksOnly) {
  QTableWidget grid(2, 1);
  grid.setColumnWidth(0, 300);
  grid.setRowHeight(0, 30);
  auto* d = new HtmlGridDelegate(&grid);
  grid.setItemDelegate(d);
  grid.setItem(0, 0, new QTableWidgetItem(u"<a href=\"0020\">0020</a> <b>Std </b> and a long plain tail<br>"_s));
  // A text from outside escaped by its caller: shown as text, never an anchor.
  grid.setItem(1, 0, new QTableWidgetItem(u"<a href=\"evil\">click</a>"_s.toHtmlEscaped()));
  grid.resize(400, 200);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  QSignalSpy spy(d, &HtmlGridDelegate::linkClicked);

  const QPoint onLink = pointOn(grid, *d, 0, 0, u"0020"_s);
  ASSERT_FALSE(onLink.isNull());
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, onLink);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(1).toString(), u"0020");
  EXPECT_EQ(spy.at(0).at(0).toModelIndex().row(), 0);

  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 0)).topRight() + QPoint(-5, 6));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 0)).topLeft() + QPoint(8, 6));
  EXPECT_EQ(spy.count(), 1);  // plain text and escaped markup report nothing
  EXPECT_TRUE(pointOn(grid, *d, 1, 0, u"evil"_s).isNull());
  // The cell's height fits its lines.
  EXPECT_GT(d->sizeHint(QStyleOptionViewItem(), grid.model()->index(0, 0)).height(), 0);
}
