/*
 * Turns a compact layout description into columns of a table widget and appends read-only rows to
 * it. GridSetup stores each column's alignment in its header item, and GridAddRow reads it back
 * from there, so the grid itself is the only state the two share. GridSetup therefore has to run
 * before the rows are added; a row added earlier gets the default alignment.
 */
#include "widgets/GridUtils.h"

#include "platform/Exception.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>

namespace {

constexpr Qt::Alignment kDefaultAlignment = Qt::AlignLeading | Qt::AlignVCenter;

// Letters are matched in upper case only: "c" raises just as an unknown letter does.
Qt::Alignment alignmentOfLetter(QChar letter) {
  switch (letter.unicode()) {
    case 'C':
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case 'L':
      return Qt::AlignLeading | Qt::AlignVCenter;
    case 'T':
      return Qt::AlignTrailing | Qt::AlignVCenter;
    default:
      throw EListError(QStringLiteral("Unknown grid alignment \"%1\"").arg(letter));
  }
}

QList<Qt::Alignment> parseAlignments(const QString& letters) {
  QList<Qt::Alignment> result;
  for (const QChar letter : letters) {
    if (!letter.isSpace()) result.append(alignmentOfLetter(letter));
  }
  return result;
}

// The header item carries its column's alignment, so rows appended later need no other record.
Qt::Alignment columnAlignment(const QTableWidget& grid, int column) {
  const QTableWidgetItem* headerItem = grid.horizontalHeaderItem(column);
  return headerItem ? headerItem->data(Qt::TextAlignmentRole).value<Qt::Alignment>()
                    : kDefaultAlignment;
}

// The style sheet's padding of a header section, on both sides.
constexpr int kHeaderPadding = 16;

}  // namespace

void GridSetup(QTableWidget& grid,
               const QList<int>& widths,
               const QString& alignments,
               const QString& header) {
  // Everything is parsed and counted before the grid is touched, so a bad layout raises and leaves
  // the grid as it was. "Qty\tDays\t" splits into three captions, the last one empty, and so needs
  // three widths and three letters.
  const QList<Qt::Alignment> aligns = parseAlignments(alignments);
  const QStringList captions = header.split(QLatin1Char('\t'));
  if (aligns.size() != widths.size() || captions.size() != widths.size()) {
    throw EListError(QStringLiteral("Grid layout of %1 widths has %2 alignments and %3 headers")
                         .arg(widths.size())
                         .arg(aligns.size())
                         .arg(captions.size()));
  }
  grid.setColumnCount(int(widths.size()));
  for (int c = 0; c < widths.size(); ++c) {
    auto* headerItem = new QTableWidgetItem(captions[c]);  // the grid takes it
    headerItem->setTextAlignment(aligns[c]);
    grid.setHorizontalHeaderItem(c, headerItem);
    // Never narrower than the column's title: "Lead time(s)" in 80 pixels read "Lead time(s".
    const QHeaderView& head = *grid.horizontalHeader();
    // With a caption 70 pixels wide and a header margin of 4, the title needs 70 + 8 + 16 = 94
    // pixels, which wins over a given width of 80.
    const int title = head.fontMetrics().horizontalAdvance(captions[c]) +
                      2 * head.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &head) + kHeaderPadding;
    grid.setColumnWidth(c, std::max(widths[c], title));
  }
}

void GridAddRow(QTableWidget& grid, const QStringList& cells) {
  const int row = grid.rowCount();
  // Columns added here have no header item, so their cells take the default alignment.
  if (cells.size() > grid.columnCount()) grid.setColumnCount(int(cells.size()));
  grid.insertRow(row);
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);  // the grid takes it
    // The alignment is copied into the cell, so a later GridSetup does not realign rows already
    // present.
    item->setTextAlignment(columnAlignment(grid, c));
    item->setFlags(Qt::ItemIsSelectable |
                   Qt::ItemIsEnabled);  // history and property grids are read-only
    grid.setItem(row, c, item);
  }
}
