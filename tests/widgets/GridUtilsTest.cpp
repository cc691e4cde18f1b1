/*
 * Checks how GridSetup turns column widths, a string of alignment letters and tab-separated
 * captions into a table, and how GridAddRow then fills it. The kLayouts table drives the first
 * test and lends sample layouts to two others; the rest use small inputs of their own. Alignment
 * is read back from the items, where C stands for centred, L for leading and T for trailing. Each
 * test builds its own grids, so nothing carries over between them.
 */
#include "widgets/GridUtils.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>

namespace {

Qt::Alignment alignmentOf(const QTableWidgetItem* item) {
  return item->data(Qt::TextAlignmentRole).value<Qt::Alignment>();
}

Qt::Alignment expectedAlignment(char letter) {
  switch (letter) {
    case 'C':
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case 'L':
      return Qt::AlignLeading | Qt::AlignVCenter;
    case 'T':
      return Qt::AlignTrailing | Qt::AlignVCenter;
  }
  // A letter outside the three cases marks the test as failed but does not stop it; the empty
  // flags returned match none of the alignments above.
  ADD_FAILURE() << "bad letter in the test table: " << letter;
  return {};
}

QString headerText(const QTableWidget& grid, int column) {
  return grid.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The layouts of the history grids, as the grid routines pass them.
struct Layout {
  const char* name;
  QList<int> widths;
  const char* alignments;
  const char* header;
};
// clang-format off
const Layout kLayouts[] = {
    {"Orders",        {60, 80, 70, 40, 40, 80, 70, 40, 300}, "C L C T T T C T L",
     "Brenvik #\tYour order #\tOrdered\tQty\tDays\tPrice\tDue\tShip\tOrdered by"},
    {"PackLists",     {60, 80, 70, 40, 60, 300}, "C L C T C L",
     "Pack list\tYour order #\tShipped\tQty\tTracking\tShipped to"},
    {"InvoicesOffice1", {80, 70, 70, 80, 300, 70}, "L C C T L L",  // the trailing tab: an empty last header
     "Your order #\tInvoiced\tDue\tAmount\tInvoiced to\t"},
    {"Production",    {130, 220, 80, 220, 80, 130, 50, 80}, "C L C L C L T C",
     "Product/Batch #\tFabricator\tStarted\tStatus\tShipped\tPack list(s)\tQty\tQA"},
    {"Quotations",    {130, 100, 180, 80, 80}, "CCLLL",  // blanks between the letters are optional
     "Quote #\tDate/time\tRequested by\tLead time(s)\tQuantity"},
};
// clang-format on

void setUp(QTableWidget& grid, const Layout& layout) {
  GridSetup(grid, layout.widths, QString::fromUtf8(layout.alignments),
            QString::fromUtf8(layout.header));
}

}  // namespace

TEST(GridUtils, SetupLaysOutColumnsAndRowsFollowTheirAlignment) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    QTableWidget grid;
    setUp(grid, layout);
    // split keeps empty parts, so the trailing tab of InvoicesOffice1 gives a sixth, empty caption
    // for its sixth width.
    const QStringList captions = QString::fromUtf8(layout.header).split(u'\t');
    QString letters = QString::fromUtf8(layout.alignments);
    // Without the blanks a letter's index is its column number: "C L C" becomes "CLC".
    letters.remove(u' ');

    // Stops here on a wrong count, because the loops below index widths, captions and letters by
    // column.
    ASSERT_EQ(grid.columnCount(), layout.widths.size());
    EXPECT_EQ(grid.rowCount(), 0);
    QStringList cells;
    for (int c = 0; c < grid.columnCount(); ++c) cells << QStringLiteral("cell %1").arg(c);
    GridAddRow(grid, cells);
    GridAddRow(grid, cells);
    ASSERT_EQ(grid.rowCount(), 2);

    for (int c = 0; c < grid.columnCount(); ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(grid.columnWidth(c), layout.widths[c]);
      EXPECT_EQ(grid.horizontalHeader()->sectionSize(c), layout.widths[c]);
      EXPECT_EQ(headerText(grid, c), captions[c]);
      const Qt::Alignment align = expectedAlignment(letters[c].toLatin1());
      EXPECT_EQ(alignmentOf(grid.horizontalHeaderItem(c)), align);
      for (int r = 0; r < 2; ++r) {
        const QTableWidgetItem* item = grid.item(r, c);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), cells[c]);
        EXPECT_EQ(alignmentOf(item), align);
        EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
      }
    }
  }
}

TEST(GridUtils, SetupAgainSwitchesTheLayoutAndKeepsTheRows) {
  QTableWidget grid;
  setUp(grid, kLayouts[0]);
  GridAddRow(grid, {"1001", "PO-7", "1/2/25"});
  setUp(grid, kLayouts[1]);  // the history frame switches from orders to pack lists

  ASSERT_EQ(grid.columnCount(), 6);
  EXPECT_EQ(headerText(grid, 0), "Pack list");
  EXPECT_EQ(headerText(grid, 5), "Shipped to");
  // Column 4 was 40 wide under the orders layout, so 60 shows that the new widths were applied.
  EXPECT_EQ(grid.columnWidth(4), 60);
  ASSERT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.item(0, 1)->text(), "PO-7");

  GridAddRow(grid, {"77", "PO-8", "2/2/25", "5", "Track", "Somebody"});
  EXPECT_EQ(alignmentOf(grid.item(1, 3)), Qt::AlignTrailing | Qt::AlignVCenter);  // Qty
  // Column 4 was T in the orders layout; centring here shows that new rows use the letters of the
  // latest setup.
  EXPECT_EQ(alignmentOf(grid.item(1, 4)), Qt::AlignHCenter | Qt::AlignVCenter);   // Tracking
}

TEST(GridUtils, AddRowWithFewerOrMoreCellsThanColumns) {
  QTableWidget grid;
  GridSetup(grid, {50, 60}, "C T", "A\tB");

  GridAddRow(grid, {"only"});
  ASSERT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.item(0, 0)->text(), "only");
  // A column without a cell gets no item at all, so code reading such a row must expect null.
  EXPECT_EQ(grid.item(0, 1), nullptr);

  GridAddRow(grid, {"x", "y", "z"});  // nothing the caller gave is lost
  ASSERT_EQ(grid.columnCount(), 3);
  EXPECT_EQ(grid.item(1, 1)->text(), "y");
  EXPECT_EQ(grid.item(1, 2)->text(), "z");
  // The added column has no letter in "C T", so its cell falls back to leading alignment.
  EXPECT_EQ(alignmentOf(grid.item(1, 2)), Qt::AlignLeading | Qt::AlignVCenter);

  // An empty list still appends a row.
  GridAddRow(grid, {});
  EXPECT_EQ(grid.rowCount(), 3);
}

TEST(GridUtils, AddRowToAGridNeverSetUp) {
  QTableWidget grid;
  GridAddRow(grid, {"a", "b"});
  // With no columns to start from, the row's two cells create them.
  ASSERT_EQ(grid.columnCount(), 2);
  EXPECT_EQ(grid.item(0, 1)->text(), "b");
  EXPECT_EQ(alignmentOf(grid.item(0, 1)), Qt::AlignLeading | Qt::AlignVCenter);
}

// Widths, letters and captions must agree in number, and a trailing tab counts as one more
// caption: "a\tb\t" gives three for two widths. Letters are case sensitive.
TEST(GridUtils, SetupRejectsLayoutsThatDoNotAgree) {
  // clang-format off
  const struct { const char* name; QList<int> widths; const char* alignments; const char* header; } kBad[] = {
      {"FewerAlignments",   {10, 20, 30}, "C L",   "a\tb\tc"},
      {"MoreAlignments",    {10, 20},     "C L T", "a\tb"},
      {"FewerHeaders",      {10, 20, 30}, "C L T", "a\tb"},
      {"MoreHeaders",       {10, 20},     "C L",   "a\tb\t"},
      {"UnknownLetter",     {10, 20},     "C R",   "a\tb"},
      {"LowerCaseLetter",   {10, 20},     "C l",   "a\tb"},
  };
  // clang-format on
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.name);
    QTableWidget grid;
    // A valid layout goes in first, so that a refused one has something it could damage.
    GridSetup(grid, {40}, "T", "kept");
    EXPECT_THROW(
        GridSetup(grid, c.widths, QString::fromUtf8(c.alignments), QString::fromUtf8(c.header)),
        EListError);
    // A refused layout leaves the grid as it was.
    EXPECT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(headerText(grid, 0), "kept");
  }
}

TEST(GridUtils, ShownGridPlacesColumnsAtTheirWidths) {
  QTableWidget grid;
  setUp(grid, kLayouts[4]);
  GridAddRow(grid, {"<a href=\"Q=2402251430123\">240225-1430-123</a>", "24.02.2025 14:30", "Ann",
                    "5, 10", "100"});
  grid.resize(800, 200);
  grid.show();
  // The header the user sees is the view's own section text, not just our item.
  EXPECT_EQ(grid.horizontalHeader()->model()->headerData(2, Qt::Horizontal).toString(),
            "Requested by");
  // A column starts where the widths before it end: 130, then 130 + 100 = 230, and 130 + 100 + 180
  // + 80 = 490 for the last.
  EXPECT_EQ(grid.horizontalHeader()->sectionViewportPosition(1), 130);
  EXPECT_EQ(grid.horizontalHeader()->sectionViewportPosition(2), 230);
  EXPECT_EQ(grid.horizontalHeader()->sectionViewportPosition(4), 490);
}
