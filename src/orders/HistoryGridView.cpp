#include "orders/HistoryGridView.h"

#include "orders/HistoryGrids.h"
#include "widgets/GridUtils.h"
#include "widgets/HtmlGridDelegate.h"
#include "widgets/dmImageList.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

QTableWidget* NewHistoryGrid(QWidget* parent, HtmlGridDelegate** delegate) {
  auto* grid = new QTableWidget(parent);
  auto* html = new HtmlGridDelegate(grid);
  grid->setItemDelegate(html);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->setMouseTracking(true);
  grid->setWordWrap(false);  // one line per row: long texts are cut, never wrapped out of sight
  html->SetWrapText(false);
  if (delegate) *delegate = html;
  return grid;
}

void ShowHistoryGrid(QTableWidget& grid, const HistoryGrid& content) {
  grid.setUpdatesEnabled(false);
  grid.setRowCount(0);
  if (!content.Widths.isEmpty()) GridSetup(grid, content.Widths, content.Aligns, content.Header);
  grid.setRowCount(0);
  for (size_t r = 0; r < content.Rows.size(); ++r) {
    GridAddRow(grid, content.Rows[r]);
    const int icon = r < content.RowIcons.size() ? content.RowIcons[r] : 0;
    if (icon > 0 && grid.item(int(r), 0)) grid.item(int(r), 0)->setIcon(TdmImageList::Instance().imgProduct(icon));
  }
  // A column as wide as its widest cell: the numbers and dates in the user's format are often
  // longer than the layout's widths allow for ("141123-2320-1234567", "14 Nov 2023 23:20").
  for (int c = 0; c < grid.columnCount(); ++c) {
    const int laidOut = grid.columnWidth(c);
    grid.resizeColumnToContents(c);
    grid.setColumnWidth(c, std::max(laidOut, grid.columnWidth(c)));
  }
  grid.setUpdatesEnabled(true);
}
