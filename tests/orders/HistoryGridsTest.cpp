/*
 * Checks the texts that the history, search and property pages show, by filling grids from small
 * in-memory tables and hand-set products. A test builds a table or product, passes it to one fill
 * function and compares single cells, so column positions and link prefixes such as "PL=" are part
 * of what is pinned. Order events, pack lists and invoices come from one event table, and a kind
 * number picks the view. The fixture fixes the date format first, since the expected dates depend
 * on it; the two plain tests at product steps and quotation options need no fixture.
 */
#include "orders/HistoryGrids.h"

#include "OrdersTestTables.h"
#include "platform/Clock.h"
#include "platform/UserFormat.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Holds the date format still for the grid tests, so that the expected cells don't depend on the
// settings of the machine they run on.
class HistoryGridsTest : public testing::Test {
protected:
  // Only the date pattern and its separator are set here; the other settings stay as a
  // default-constructed UserFormatSettings has them.
  void SetUp() override {
    UserFormatSettings s;
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    s.DateSeparator = u'.';
    setUserFormatForTesting(s);
  }
  // The format is set through a free function and so outlives the fixture object; nullopt takes
  // the override away before the next test runs.
  void TearDown() override { setUserFormatForTesting(std::nullopt); }

  // Local midnight as a Delphi day number, the scale of the plain literals in the event rows:
  // 45000 is 15 March 2023, and day(2023, 3, 1) gives 44986.
  static double day(int y, int m, int d) { return toDelphiDateTime(QDate(y, m, d).startOfDay()); }
};

// Initialised by position, so reordering the members of THistoryUser would silently change this
// user. The 5001 and the 3 equal the OrderCoID and InvOffice that event() writes by default; the
// first flag is the purchase right that the orders test takes away.
const THistoryUser kBuyer{true, false, 5001, 3};

// One event row; the order and position fields default to order 7, position 70.
void event(MemTable& t, int type, int amount, double price, double date, int packList = 0, int pos = 70,
           int orderCo = 5001) {
  // The invoice company stays 5001 even when the caller passes another orderCo, so the foreign
  // order in the orders test differs in the ordering company alone. The invoice number 0 marks a
  // row without an invoice, and the pack list 0 one without a shipment.
  addRow(t, {{"OrderID", 7},      {"eventtypeid", type},  {"OrderNo", "700007"}, {"CustOrderNo", "PO-7"},
             {"OrderedBy", "Dana"}, {"ShippedTo", "Demo AS"}, {"Ordered", 45000.0}, {"Due", 45015.0},
             {"quotationhours", 240}, {"amount", amount}, {"price", price}, {"eventdate", date},
             {"PackList", packList}, {"postreference", "https://track.example/?id=1"}, {"OrderCoID", orderCo},
             {"InvCoID", 5001},    {"InvOffice", 3},       {"invoicenumber", 0}, {"PosID", pos}});
}

}  // namespace

// A shipment is compared with the row before it, not looked up by number, so the result depends on
// the order of the table. The four shipments give three rows with 40 + 60 = 100, 5 and 7 pieces;
// grouping by number would give two, with 107 and 5. The order event of type 2000 adds no row.
TEST_F(HistoryGridsTest, PackListRowsGroupOnlyWhileTheirNumberRepeats) {
  MemTable t = orderEventsTable();
  event(t, 2000, 100, 1000, 45000);
  event(t, 2001, 40, 0, day(2023, 3, 1), 900001);
  event(t, 2001, 60, 0, day(2023, 3, 4), 900001);  // the same list right after: one row
  event(t, 2001, 5, 0, day(2023, 3, 5), 900002);
  event(t, 2001, 7, 0, day(2023, 3, 6), 900001);  // the first list again after another: a row of its own
  HistoryGrid grid;
  // The second argument picks the view: 1 lists orders, 2 pack lists and 3 invoices, each with its
  // own columns.
  FillOrderEventsGrid(grid, 2, t, kBuyer);
  ASSERT_EQ(grid.Rows.size(), 3u);
  EXPECT_EQ(grid.Header, QStringLiteral("Pack list\tYour order #\tShipped\tQty\tTracking\tShipped to"));
  EXPECT_EQ(grid.Rows[0][0], QStringLiteral("<a href=\"PL=900001\">900001</a>"));
  EXPECT_EQ(grid.Rows[0][2], QStringLiteral("04.03.2023"));  // the later date
  EXPECT_EQ(grid.Rows[0][3], QStringLiteral("100"));
  EXPECT_EQ(grid.Rows[0][4], QStringLiteral("<a href=\"https://track.example/?id=1\">Track</a>"));
  EXPECT_EQ(grid.Rows[2][3], QStringLiteral("7"));
  EXPECT_TRUE(t.Filtered());  // left filtered on shipments, as the history frame expects
}

// The order link and the price need both the purchase right and an order of the user's own
// company. Each failing case breaks just one of the two conditions, so neither can be dropped
// unnoticed. Quantities and lead time are shown in every case.
TEST_F(HistoryGridsTest, OrdersShowLinkAndPriceOnlyToTheOrderingCompanysBuyers) {
  const struct {
    const char* name;
    THistoryUser user;
    int orderCo;
    bool shown;
  } cases[] = {
      {"buyer of the company", kBuyer, 5001, true},
      {"user without the purchase right", {false, false, 5001, 3}, 5001, false},
      {"another company's order", kBuyer, 5002, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemTable t = orderEventsTable();
    // Three events of position 70 fold into one row: type 2000 brings the ordered quantity and
    // 12345, type 2005 adds 50 to the price for a total of 12,395, and type 2001 fills the shipped
    // quantity.
    event(t, 2000, 100, 12345, 45000, 0, 70, c.orderCo);
    event(t, 2005, 1, 50, 45000, 0, 70, c.orderCo);
    event(t, 2001, 100, 0, 45016, 900001, 70, c.orderCo);
    event(t, 2000, 5, 10, 45000, 0, 71, c.orderCo);  // the next position: a second row
    HistoryGrid grid;
    FillOrderEventsGrid(grid, 1, t, c.user);
    ASSERT_EQ(grid.Rows.size(), 2u);
    // The link carries the internal OrderID 7, while the user reads the order number 700007.
    // Without the right, the number remains as plain text and the price cell stays empty.
    EXPECT_EQ(grid.Rows[0][0], c.shown ? QStringLiteral("<a href=\"OC=7\">700007</a>") : QStringLiteral("700007"));
    EXPECT_EQ(grid.Rows[0][5], c.shown ? QStringLiteral("12,395") : QString());
    EXPECT_EQ(grid.Rows[0][3], QStringLiteral("100"));  // ordered
    EXPECT_EQ(grid.Rows[0][7], QStringLiteral("100"));  // shipped
    // The lead time is kept in hours and shown in days: 240 / 24 = 10.
    EXPECT_EQ(grid.Rows[0][4], QStringLiteral("10"));   // 240 hours
  }
}

// The columns depend on the office: for office 1 the row starts with the customer's own order
// number, for office 3 with the invoice number. The last three cells have the same meaning in both
// layouts.
TEST_F(HistoryGridsTest, InvoicesByOffice) {
  for (const int office : {1, 3}) {
    SCOPED_TRACE(office);
    MemTable t = orderEventsTable();
    event(t, 2000, 100, 1000, 45000);
    // The invoice office follows the loop together with the user's office below, so the two agree
    // in both rounds. The order event added before has invoice number 0 and must not show up,
    // hence the single expected row.
    addRow(t, {{"OrderID", 7},        {"eventtypeid", 2004}, {"CustOrderNo", "PO-7"}, {"Ordered", 45000.0},
               {"OrderCoID", 5001},   {"InvCoID", 5001},     {"InvOffice", office},   {"invoicenumber", 5550001},
               {"InvDate", day(2023, 4, 1)}, {"InvDue", day(2023, 5, 1)}, {"InvAmt", 1234.5},
               {"InvoicedTo", "<b>Accounts</b>"}, {"PosID", 70}});
    THistoryUser user = kBuyer;
    user.OfficeID = office;
    HistoryGrid grid;
    FillOrderEventsGrid(grid, 3, t, user);
    ASSERT_EQ(grid.Rows.size(), 1u);
    const QStringList& row = grid.Rows[0];
    if (office == 1) {
      EXPECT_EQ(grid.Header, QStringLiteral("Your order #\tInvoiced\tDue\tAmount\tInvoiced to\t"));
      EXPECT_EQ(row.size(), 6);
      EXPECT_EQ(row[0], QStringLiteral("PO-7"));
    } else {
      EXPECT_EQ(row[0], QStringLiteral("5550001"));
    }
    // Counted from the end because the two layouts begin differently; only the six cells of office
    // 1 are pinned by size.
    EXPECT_EQ(row[row.size() - 3], QStringLiteral("1,234.50"));
    EXPECT_EQ(row[row.size() - 2], QStringLiteral("&lt;b&gt;Accounts&lt;/b&gt;"));  // server text is no markup
    EXPECT_EQ(row.last(), QStringLiteral("Credit note"));
  }
}

// The shipment row is the same as in the pack list test except for its tracking address. An
// address that isn't a web one must appear as it stands instead of behind a "Track" link, since a
// click on a file link would open something on the user's own machine.
TEST_F(HistoryGridsTest, TrackingAddressOtherThanWebIsText) {
  MemTable t = orderEventsTable();
  event(t, 2000, 1, 1, 45000);
  event(t, 2001, 1, 0, 45010, 900001);
  // The write must land on the shipment added last, the one row this view shows, and must come
  // before the fill, which leaves the table filtered.
  t.SetFieldValue(QStringLiteral("postreference"), QStringLiteral("file:///etc/passwd"));
  HistoryGrid grid;
  FillOrderEventsGrid(grid, 2, t, kBuyer);
  ASSERT_EQ(grid.Rows.size(), 1u);
  EXPECT_EQ(grid.Rows[0][4], QStringLiteral("file:///etc/passwd"));
}

// A kind without a view of its own still clears what the grid held. Otherwise the rows of the page
// shown before would stay under the new one.
TEST_F(HistoryGridsTest, OtherKindsOnlyEmptyTheGrid) {
  MemTable t = orderEventsTable();
  event(t, 2000, 1, 1, 45000);
  HistoryGrid grid;
  grid.AddRow({QStringLiteral("old")});
  FillOrderEventsGrid(grid, 4, t, kBuyer);
  EXPECT_TRUE(grid.Rows.empty());
}

TEST_F(HistoryGridsTest, ProductionRows) {
  // A fresh table with the same columns for every use, as the certificate loop below needs one row
  // per table. Cert and QAImg are strings here, not booleans, so the fill has to interpret their
  // text.
  const auto batches = [] {
    return makeTable({{"BatchNo", FieldType::String}, {"FabName", FieldType::String}, {"Cert", FieldType::String},
                      {"FabID", FieldType::Integer}, {"ProdDate", FieldType::Float}, {"ShipDate", FieldType::Float},
                      {"mpseq", FieldType::Integer}, {"PackLists", FieldType::String}, {"Qty", FieldType::Integer},
                      {"QAImg", FieldType::String}, {"WOID", FieldType::Integer}});
  };
  MemTable t = batches();
  // This row combines the cases that need care: an ampersand to escape in a link text, a ship date
  // of 0 meaning not shipped, a step number without a text, two pack lists in one field that
  // become two links, and a QA flag whose link is built from the work order id 4401.
  addRow(t, {{"BatchNo", "B-1"}, {"FabName", "Nordic & Co"}, {"Cert", "True"}, {"FabID", 7}, {"ProdDate", day(2023, 1, 2)},
             {"ShipDate", 0.0}, {"mpseq", 999}, {"PackLists", "900001,900002"}, {"Qty", 10}, {"QAImg", "1"}, {"WOID", 4401}});
  // The ship date wins over the step: 310 alone would read "Drilling process completed", but the
  // row must read as shipped. FabID, PackLists, Qty and WOID are left out, so the fill must also
  // cope with fields that have no value.
  addRow(t, {{"BatchNo", "B-2"}, {"FabName", "Plain"}, {"Cert", "False"}, {"ProdDate", day(2023, 1, 2)},
             {"ShipDate", day(2023, 2, 1)}, {"mpseq", 310}, {"QAImg", "0"}});
  HistoryGrid grid;
  FillProductionGrid(grid, t);
  ASSERT_EQ(grid.Rows.size(), 2u);
  EXPECT_EQ(grid.Rows[0][1], QStringLiteral("<a href=\"FAB=7\">Nordic &amp; Co</a>"));
  EXPECT_EQ(grid.Rows[0][3], QString());  // an unknown step, not shipped
  EXPECT_EQ(grid.Rows[0][4], QString());
  EXPECT_EQ(grid.Rows[0][5], QStringLiteral("<a href=\"PL=900001\">900001</a>, <a href=\"PL=900002\">900002</a>"));
  EXPECT_EQ(grid.Rows[0][7], QStringLiteral("<a href=\"QA=4401\">QA docs</a>"));
  EXPECT_EQ(grid.Rows[1][1], QStringLiteral("Plain"));
  EXPECT_EQ(grid.Rows[1][3], QStringLiteral("Product shipped from supplier"));
  EXPECT_EQ(grid.Rows[1][7], QString());

  // Only a certificate marked "True" makes the fabricator a link.
  for (const char* cert : {"1", "31", "yes", "", "True"}) {
    SCOPED_TRACE(cert);
    MemTable one = batches();
    // FabID is present each time, so the text of Cert alone decides. The match is exact; a general
    // conversion to a boolean could also accept "1" or "yes" and would turn those names into
    // links.
    addRow(one, {{"FabName", "Plain"}, {"Cert", cert}, {"FabID", 9}});
    HistoryGrid g;
    FillProductionGrid(g, one);
    ASSERT_EQ(g.Rows.size(), 1u);
    EXPECT_EQ(g.Rows[0][1], qstrcmp(cert, "True") == 0 ? QStringLiteral("<a href=\"FAB=9\">Plain</a>") : QStringLiteral("Plain"));
  }
}

// Each production step by its sequence number; a step between them reads nothing.
TEST(ProductionStatusText, EachStepItsOwnText) {
  // clang-format off
  const struct { int32_t mpseq; const char* text; } kSteps[] = {
      {100, "Work order created"}, {180, "Data sent from seller"}, {300, "Data received by supplier"},
      {305, "Data checked and prepared"}, {310, "Drilling process completed"},
      {330, "Assembly of product completed"}, {350, "Milling completed; ready for approval"},
      {355, "Electric test of product completed"}, {360, "Product manufactured and approved"},
      {370, "Product inspected and approved"}, {380, "Product shipped from supplier"},
      {0, ""}, {320, ""}, {381, ""}};
  // clang-format on
  for (const auto& s : kSteps)
    EXPECT_EQ(ProductionStatus(s.mpseq), QString::fromUtf8(s.text)) << s.mpseq;
}

// The number starts with day, month, two-digit year, hour and minute: 24 02 25 14 30 reads as
// 24.02.2025 14:30, and the digits after that don't enter the date. Reading it year first would
// give another day.
TEST_F(HistoryGridsTest, QuotationDateFromItsNumber) {
  const struct {
    const char* number;
    const char* shown;
  } cases[] = {
      {"24022514301234567", "24.02.2025 14:30"},
      {"240225143", ""},          // too short
      {"24x22514301234567", ""},  // not a number there
      {"31022514301234567", ""},  // no such day
      {"2402251490", ""},         // no such minute
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    MemTable t = makeTable({{"quotenumber", FieldType::String}, {"UserName", FieldType::String},
                            {"days", FieldType::String}, {"qty", FieldType::String}});
    addRow(t, {{"quotenumber", c.number}, {"UserName", "demo"}, {"days", "10,15"}, {"qty", "100"}});
    HistoryGrid grid;
    FillQuotesGrid(grid, t);
    // A number that yields no date still gets its row; just the date cell stays empty.
    ASSERT_EQ(grid.Rows.size(), 1u);
    EXPECT_EQ(grid.Rows[0][1], QString::fromLatin1(c.shown));
  }
  MemTable t = makeTable({{"quotenumber", FieldType::String}, {"UserName", FieldType::String},
                          {"days", FieldType::String}, {"qty", FieldType::String}});
  addRow(t, {{"quotenumber", "24022514301234567"}});
  HistoryGrid grid;
  FillQuotesGrid(grid, t);
  // The visible text is split after six and ten digits to be readable, while the link keeps the
  // number undivided, as that is the key of the quotation.
  EXPECT_EQ(grid.Rows[0][0], QStringLiteral("<a href=\"Q=24022514301234567\">240225-1430-1234567</a>"));
}

// Two searches over the same three products. With 1 and 6 the text must begin the product number,
// so "26" finds 260001 and 269999 but not 126000, which merely contains it. With 2 and 3 it must
// end the product name, whatever the case.
TEST_F(HistoryGridsTest, ProductSearch) {
  MemTable products = makeTable({{"ProductID", FieldType::Integer}, {"ProductNumber", FieldType::String},
                                 {"CustomerProductName", FieldType::String}, {"ProductTypeID", FieldType::Integer},
                                 {"Folders", FieldType::String}});
  addRow(products, {{"ProductID", 1}, {"ProductNumber", "260001"}, {"CustomerProductName", "Alpha"}, {"ProductTypeID", 1},
                    {"Folders", "100,2,5"}});
  addRow(products, {{"ProductID", 2}, {"ProductNumber", "126000"}, {"CustomerProductName", "Beta"}, {"ProductTypeID", 1}});
  addRow(products, {{"ProductID", 3}, {"ProductNumber", "269999"}, {"CustomerProductName", "Gamma"}, {"ProductTypeID", 2}});
  MemTable folders = makeTable({{"FolderID", FieldType::Integer}, {"ParentID", FieldType::Integer}, {"Name", FieldType::String}});
  addRow(folders, {{"FolderID", 100}, {"Name", "Projects"}});
  addRow(folders, {{"FolderID", 2}, {"Name", "Shared with me"}});
  addRow(folders, {{"FolderID", 5}, {"Name", "Shopping list"}});
  TTQProductList list;
  list.LoadProducts(products);
  // Products store just folder ids; the names in the folder column come from this list, so it has
  // to be loaded before the grid is filled.
  list.FFolders.Load(folders);
  HistoryGrid grid;
  FillProductSearchGrid(grid, list, 1, QStringLiteral("26"), 6);
  ASSERT_EQ(grid.Rows.size(), 2u);
  EXPECT_EQ(grid.Rows[0][1], QStringLiteral("260001"));
  EXPECT_EQ(grid.Rows[0][9], QStringLiteral("Projects,Shopping list"));  // fixed folder 2 is not listed
  EXPECT_EQ(grid.Rows[1][1], QStringLiteral("269999"));
  // Gamma is the one product of type 2, which shows that the icons run parallel to the rows found
  // and not to the product list, where Gamma is third.
  EXPECT_EQ(grid.RowIcons[1], 2);
  FillProductSearchGrid(grid, list, 2, QStringLiteral("TA"), 3);  // ends with, any case
  // The second search replaces the rows of the first, as the grid is used again.
  ASSERT_EQ(grid.Rows.size(), 1u);
  EXPECT_EQ(grid.Rows[0][0], QStringLiteral("Beta"));
}

namespace {

// The value of the row with that label; "<missing>" when there is none.
QString sheetValue(const HistoryGrid& grid, const QString& label) {
  // Returns the first match, so a label that occurs twice shows only its upper row. Rows that
  // continue a list have an empty label and can't be found this way; the tests read those
  // directly. "<missing>" keeps an absent row apart from one with an empty value.
  for (const QStringList& row : grid.Rows)
    if (row.value(0) == label) return row.value(1);
  return QStringLiteral("<missing>");
}

}  // namespace

// A side without gold reads "None", and the unit appears only if a side has an area: 0 and 0 give
// "None / None", 12.5 and 0 give "12.5 / None cm²".
TEST_F(HistoryGridsTest, PropertySheetHardGold) {
  const struct {
    const char* name;
    float top, bottom;
    const char* shown;
  } cases[] = {
      {"none", 0, 0, "None / None"},
      {"top only", 12.5f, 0, "12.5 / None cm²"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.SetProdTypeID(1);
    p.SetGoldAreaTop(c.top);
    p.SetGoldAreaBot(c.bottom);
    HistoryGrid grid;
    // The page may be named with or without the "tab" prefix and with blanks around it; the tests
    // below use "Spec", "tabOption" and "  Statistics  " as well.
    FillProductPropertiesGrid(grid, p, QStringLiteral("tabSpec"), false, {});
    EXPECT_EQ(sheetValue(grid, QStringLiteral("Hard gold, top / bottom:")), QString::fromUtf8(c.shown));
  }
}

// The board's additional properties, present and absent, each on a row of its own under its list's
// label, in the names the specification editor shows.
TEST_F(HistoryGridsTest, PropertySheetAdditionalProperties) {
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetKapton(true);
  p.SetMicrovias(true);
  HistoryGrid grid;
  FillProductPropertiesGrid(grid, p, QStringLiteral("tabSpec"), false, {});
  QStringList present, absent;
  // Points to the list that the current row belongs to. A labelled row switches it, a row with an
  // empty label stays with the list above, and any other label ends the list, so that values of
  // later sections aren't collected.
  QStringList* list = nullptr;
  for (const QStringList& row : grid.Rows) {
    if (row.value(0) == QLatin1String("Additional product properties")) list = &present;
    else if (row.value(0) == QLatin1String("Properties not in product")) list = &absent;
    else if (!row.value(0).isEmpty()) list = nullptr;
    if (list) *list << row.value(1);
  }
  // The comparison includes the order of the properties, not just which ones are there.
  EXPECT_EQ(present, (QStringList{QStringLiteral("Kapton tape"), QStringLiteral("Microvias")}));
  EXPECT_EQ(absent, (QStringList{QStringLiteral("Carbon print"), QStringLiteral("Castellated PTH holes"),
                                 QStringLiteral("Scoring"), QStringLiteral("Countersink"), QStringLiteral("Plated slots"),
                                 QStringLiteral("Beveled edge")}));
}

TEST_F(HistoryGridsTest, PropertySheetPages) {
  TtrnProduct assy;
  assy.SetProdTypeID(18);
  ASSERT_TRUE(assy.IsAssy());
  assy.SetCmpSMT(120);
  assy.SetCmpSMB(30);
  assy.SetCmpPTH(4);
  assy.SetCmpVar(40);
  HistoryGrid grid;
  // 120 + 30 + 4 = 154 placed parts; adding the 40 different ones would give 194.
  FillProductPropertiesGrid(grid, assy, QStringLiteral("Spec"), false, {});
  // Every placed part counts once; the number of different parts is no part.
  EXPECT_EQ(sheetValue(grid, QStringLiteral("Total components:")), QStringLiteral("154"));

  TtrnProduct board;
  board.SetProdTypeID(1);
  board.SetProdNr(QStringLiteral("100001"));
  // The blanks around the number must be gone from both the link and its text. This link is the
  // bare product number, without a prefix such as "PL=".
  board.SetBasedOn(QStringLiteral(" 100000 "));
  board.SetName(QStringLiteral("<img src=x>"));
  FillProductPropertiesGrid(grid, board, QStringLiteral("General"), true, {});
  EXPECT_EQ(sheetValue(grid, QStringLiteral("Product based on:")), QStringLiteral("<a href=\"100000\">100000</a>"));
  EXPECT_EQ(sheetValue(grid, QStringLiteral("Product name:")), QStringLiteral("&lt;img src=x&gt;"));
  // No publisher was set. The placeholder contains angle brackets itself and has to be escaped
  // like any other text, or a rich-text view would take it for a tag.
  EXPECT_EQ(sheetValue(grid, QStringLiteral("Product published by:")), QStringLiteral("&lt;unknown&gt;"));

  board.SetImpCtl(true);
  THistoryUser office;
  office.AllowOffice = true;
  FillProductPropertiesGrid(grid, board, QStringLiteral("tabOption"), false, office);
  EXPECT_EQ(sheetValue(grid, QStringLiteral("Pre-selected order options")), QStringLiteral("Impedance control"));
  EXPECT_EQ(sheetValue(grid, QStringLiteral("Order options not selected")), QStringLiteral("Disallow manuf. marking"));
  EXPECT_EQ(grid.Rows.back()[1], QStringLiteral("Prevent price quotes"));  // continued below, without a label
  EXPECT_EQ(grid.Rows.back()[0], QString());
}

// The rule rows of the statistics page: holes and tools as a pair, diameters beyond 9999 µm as
// "NA", the track, clearance and ring rows by the layer count, and panel counts only above 1.
TEST_F(HistoryGridsTest, PropertySheetStatistics) {
  const struct {
    int layers;
    // label, value; "<missing>": no such row
    std::vector<std::pair<const char*, const char*>> rows;
  } cases[] = {
      {0,
       {{"Min track:", "<missing>"},
        {"Min clearance:", "<missing>"},
        {"Min ann.ring:", "<missing>"}}},
      {1,
       {{"Min track:", "0.1 mm"}, {"Min clearance:", "0.12 mm"}, {"Min ann.ring:", "<missing>"}}},
      {2,
       {{"Min track:", "0.1 mm"},
        {"Min ann.ring:", "0.15 mm"},
        {"Min outer/inner track:", "<missing>"}}},
      {4,
       {{"Min outer/inner track:", "0.1 mm / 0.075 mm"},
        {"Min outer/inner clearance:", "0.12 mm / 0.09 mm"},
        {"Min outer/inner ann.ring:", "0.15 mm / 0.125 mm"},
        {"Min track:", "<missing>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layers);
    TtrnProduct p;
    p.SetProdTypeID(1);
    p.SetLayers(c.layers);
    // Inner values are set even for boards without inner layers, so the layer count alone decides
    // which rows appear. The values are in micrometres: 75 is shown as 0.075 mm.
    p.SetTrackO(100);
    p.SetTrackI(75);
    p.SetClearO(120);
    p.SetClearI(90);
    p.SetRingO(150);
    p.SetRingI(125);
    p.SetHolesPT(1200);
    p.SetToolsPT(14);
    // One step on either side of the limit: 10000 reads "NA", 9999 is still a diameter of 9.999
    // mm.
    p.SetMinThru(10000);
    p.SetMinBlind(9999);
    // A count of 1 says nothing about a panel and gets no row, while the 3 different products do.
    p.SetBrdsOnPanel(1);
    p.SetProdsOnPanel(3);
    HistoryGrid grid;
    FillProductPropertiesGrid(grid, p, QStringLiteral("  Statistics  "), false, {});
    for (const auto& [label, value] : c.rows)
      EXPECT_EQ(sheetValue(grid, QString::fromUtf8(label)), QString::fromUtf8(value)) << label;
    EXPECT_EQ(sheetValue(grid, QStringLiteral("Plated holes/tools:")), QStringLiteral("1200 / 14"));
    EXPECT_EQ(sheetValue(grid, QStringLiteral("Min. through hole dia.:")), QStringLiteral("NA"));
    EXPECT_EQ(sheetValue(grid, QStringLiteral("Min. blind hole dia.:")),
              QStringLiteral("9.999 mm"));
    EXPECT_EQ(sheetValue(grid, QStringLiteral("Boards per panel:")), QStringLiteral("<missing>"));
    EXPECT_EQ(sheetValue(grid, QStringLiteral("Qty different products:")), QStringLiteral("3"));
  }
}

// The rows that depend on the kind of product and on its values, on the specification and the
// options page.
TEST_F(HistoryGridsTest, PropertySheetRowsByKind) {
  // Each case sets just the values that matter for its kind and lists only the rows in question.
  // Several set a value that must not be shown, such as the category of a connector, to prove that
  // the kind or an id selects the row and not the mere presence of a value.
  const struct {
    const char* name;
    int type;
    std::function<void(TtrnProduct&)> setup;
    const char* page;
    // label, value; "<missing>": no such row; an empty label: the last row, continuing a list
    std::vector<std::pair<const char*, const char*>> rows;
  } cases[] = {
      {"stencil",
       2,
       [](TtrnProduct& p) { p.SetStyleID(50000); },
       "Spec",
       {{"Stencil frame type:", "Stencilman/LTC/Zel-Flex"},
        {"Stepped thicknesses:", "None"},
        {"Fiducial D-codes:", "None"},
        {"Fiducials etched on:", "<missing>"}}},
      {"stencil with fiducials",
       6,
       [](TtrnProduct& p) {
         // The frame name follows from the style id, without a style name being set. The row for
         // the etched side appears here, where D-codes are given, and is absent in the case above
         // without them.
         p.SetStyleID(7);
         p.SetSteps(2);
         p.SetFiducials(QStringLiteral("D12"));
         p.SetFidSide(true);
       },
       "Spec",
       {{"Stencil frame type:", "Alpha-Fry"},
        {"Stepped thicknesses:", "2"},
        {"Fiducial D-codes:", "D12"},
        {"Fiducials etched on:", "Both sides"}}},
      {"mechanical part of its own material",
       25,
       [](TtrnProduct& p) {
         // Style 99 stands for a material of its own, so the comment "PEEK" replaces the style
         // name. Colour -1 means unpainted and wins over the colour name; the next case sets both
         // names again with ordinary ids and expects "Aluminium" and "Blue".
         p.SetStyleID(99);
         p.SetStyleName(QStringLiteral("Aluminium"));
         p.SetMatlCmt(QStringLiteral("PEEK"));
         p.SetMechColor(-1);
         p.SetMechColorName(QStringLiteral("Blue"));
       },
       "Spec",
       {{"Material:", "PEEK"}, {"Paint color:", "None"}, {"Anti-static:", "<missing>"}}},
      {"painted mechanical part",
       25,
       [](TtrnProduct& p) {
         p.SetStyleID(3);
         p.SetStyleName(QStringLiteral("Aluminium"));
         p.SetMatlCmt(QStringLiteral("PEEK"));
         p.SetMechColor(2);
         p.SetMechColorName(QStringLiteral("Blue"));
       },
       "Spec",
       {{"Material:", "Aluminium"}, {"Paint color:", "Blue"}}},
      {"depanel fixture",
       26,
       [](TtrnProduct& p) {
         p.SetStyleID(3);
         p.SetStyleName(QStringLiteral("POM"));
         p.SetCoated(true);
       },
       "Spec",
       {{"Material:", "POM"}, {"Anti-static:", "Yes"}, {"Paint color:", "<missing>"}}},
      {"pallet",
       23,
       [](TtrnProduct& p) {
         p.SetStyleName(QStringLiteral("Durostone"));
         // Shown a thousand times smaller: 5000 gives 5.0 mm and 1200 gives 1.2 kg. The fixture's
         // X size in the next case is not scaled, so 210 stays 210.0 mm.
         p.SetJigThickness(5000);
         p.SetWeight(1200);
       },
       "Spec",
       {{"Pallet material:", "Durostone"},
        {"Pallet thickness:", "5.0 mm"},
        {"Estimated weight:", "1.2 kg"}}},
      {"test fixture",
       24,
       [](TtrnProduct& p) {
         p.SetStyleName(QStringLiteral("Flat 2-stage"));
         p.SetSizeX(210);
       },
       "Spec",
       {{"Fixture style:", "Flat 2-stage"},
        {"Fixture X dimension:", "210.0 mm"},
        {"X dimension:", "<missing>"}}},
      {"connector",
       35,
       [](TtrnProduct& p) {
         p.SetStyleName(QStringLiteral("Pin header 2.54"));
         p.SetOTSCategory(QStringLiteral("Headers"));
       },
       "Spec",
       {{"Connector style:", "Pin header 2.54"},
        {"Category:", "<missing>"},
        {"Product description:", "None"}}},
      {"other off-the-shelf product",
       30,
       [](TtrnProduct& p) {
         p.SetOTSCategory(QStringLiteral("Screws"));
         // The text is split into lines and the blank one is dropped: "M3 x 6" stands beside the
         // label and "Steel" in the row below it, which has no label.
         p.SetOTSText(QStringLiteral("M3 x 6\r\n\r\nSteel"));
       },
       "Spec",
       {{"Category:", "Screws"},
        {"Connector style:", "<missing>"},
        {"Product description:", "M3 x 6"},
        {"", "Steel"}}},
      {"flex board",
       5,
       [](TtrnProduct& p) {
         // Value 2 reads "No" although a name is set, and 4 shows its name. The rigid-flex case
         // below uses 3 on both sides, which reads "Yes" and ignores the names too.
         p.SetCoverLayerTop(2);
         p.SetCoverLayerBot(4);
         p.SetCoverLayerTopName(QStringLiteral("Polyimide 12"));
         p.SetCoverLayerBotName(QStringLiteral("Polyimide 25"));
         p.SetViaFilling(3);
       },
       "Spec",
       {{"Cover layer, top / bottom:", "No / Polyimide 25"},
        {"Via fill type:", "III: Plugged"},
        {"Flex layer count:", "<missing>"}}},
      {"rigid-flex board",
       9,
       [](TtrnProduct& p) {
         p.SetCoverLayerTop(3);
         p.SetCoverLayerBot(3);
         p.SetCoverLayerTopName(QStringLiteral("Polyimide 12"));
         p.SetCoverLayerBotName(QStringLiteral("Polyimide 25"));
         p.SetFlexLayers(2);
         p.SetViaFilling(7);
       },
       "Spec",
       {{"Cover layer, top / bottom:", "Yes / Yes"},
        {"Flex layer count:", "2"},
        {"Via fill type:", "VII: Filled/capped"}}},
      {"rigid board",
       1,
       [](TtrnProduct&) {},
       "Spec",
       {{"Cover layer, top / bottom:", "<missing>"}, {"Via fill type:", "None"}}},
      {"board of class 2+",
       1,
       [](TtrnProduct& p) { p.SetIPCClass(4); },
       "Option",
       {{"Performance class:", "2+"}}},
      {"assembly of class 3",
       18,
       [](TtrnProduct& p) { p.SetIPCClass(3); },
       "Option",
       {{"Performance class:", "3"}}},
      {"stencil without a class",
       2,
       [](TtrnProduct& p) { p.SetIPCClass(4); },
       "Option",
       {{"Performance class:", "<missing>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p;
    p.SetProdTypeID(c.type);
    // Runs after the product type is set, so a case can rely on the type being in place.
    c.setup(p);
    HistoryGrid grid;
    FillProductPropertiesGrid(grid, p, QString::fromLatin1(c.page), false, {});
    for (const auto& [label, value] : c.rows) {
      if (*label == 0) {
        // Calling back() on an empty vector is undefined, so the test has to stop here if the page
        // stayed empty.
        ASSERT_FALSE(grid.Rows.empty());
        EXPECT_EQ(grid.Rows.back(), (QStringList{QString(), QString::fromUtf8(value)}));
      } else {
        EXPECT_EQ(sheetValue(grid, QString::fromUtf8(label)), QString::fromUtf8(value)) << label;
      }
    }
  }
}

// The class code is found in any case and cut from the options, leaving one comma in the middle
// ("AA,BB") but also one at an edge (",XX"). If nothing remains, the whole result is empty,
// without "OPTIONS=". No code means class 2, and IPC2P gives 4, the value the options page shows
// as "2+".
TEST(SendRfqCodes, ClassAndOptionText) {
  const struct {
    const char* options;
    int ipc;
    const char* prodNvp;
  } cases[] = {
      {"IPC3,XX", 3, "OPTIONS=,XX"},
      {"AA,ipc3,BB", 3, "OPTIONS=AA,BB"},
      {"", 2, ""},
      {"IPC3", 3, ""},
      {"ULCert,IPC2P", 4, "OPTIONS=ULCert,"},  // class 2+ as the product writes it
      {"IPC2+,NOXOUT", 2, "OPTIONS=,NOXOUT"},
      {"Scoring", 2, "OPTIONS=Scoring"},  // an "s" says nothing about the class
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(RfqIpcClass(QString::fromLatin1(c.options)), c.ipc);
    EXPECT_EQ(RfqProdNvp(QString::fromLatin1(c.options)), QString::fromLatin1(c.prodNvp));
  }
}
