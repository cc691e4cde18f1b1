#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class MemTable;
class TdmAccessZIV;
class TdmBrowserZIV;
class TTQProductList;
class TtrnProduct;

// The content of a read-only history, search or property grid, built without widgets: the
// layout as GridSetup takes it and the rows as GridAddRow appends them. The windows copy it into
// their QTableWidget (HistoryGridView.h). Cells may hold small HTML (anchors); every text that
// comes from the server is escaped before it goes in.
struct HistoryGrid {
  QList<int> Widths;
  QString Aligns;  // one letter per column: C centre, L leading, T trailing
  QString Header;  // tab-separated
  std::vector<QStringList> Rows;
  std::vector<int> RowIcons;  // per row: the first cell's icon (product type), 0 none

  void Setup(const QList<int>& widths, const QString& aligns, const QString& header);
  void AddRow(const QStringList& cells, int icon = 0);
  void Reduce() {  // back to the header row
    Rows.clear();
    RowIcons.clear();
  }
};

// What the grids need to know of the logged-in user.
struct THistoryUser {
  bool AllowPurchase = false;
  bool AllowOffice = false;
  int32_t BrvCoID = 0;
  int32_t OfficeID = 0;

  static THistoryUser FromAccess(const TdmAccessZIV& access);
};

// An HTML anchor to a link of the history frame ("OC=12", "PL=900001") or a web address; the
// text is escaped, the target too.
QString HistoryLink(const QString& target, const QString& text);
// A day number of the server (days since 1899-12-30) in the user's short date format; "" when
// it is not after 0.
QString HistoryDate(double dayNumber);

// One grid row of an order, a pack list or an invoice, summed over the events of its group.
class TOGridRec {
public:
  int32_t ID = 0;
  QString OrderNo;
  QString CustNo;
  double Ordered = 0;  // day numbers
  double Due = 0;
  double Shipped = 0;
  int32_t OQty = 0;
  int32_t SQty = 0;
  int32_t Days = 0;
  double Price = 0;
  int32_t PackList = 0;
  int32_t InvNo = 0;
  double InvDate = 0;
  double InvDue = 0;
  double InvAmt = 0;
  QString OrderBy;
  QString ShipTo;
  QString InvTo;
  bool ShowPrice = false;
  bool Credit = false;
  QString URL;

  TOGridRec(MemTable& ds, const THistoryUser& user) : fDs(&ds), fUser(user) {}
  void Clear();
  void ProcessRec();  // adds the table's current row
  void ToGrid(HistoryGrid& grid) const;
  // 1 orders, 2 pack lists, 3 invoices: sets the mode and the table's filter.
  void SetMode(int32_t mode);

private:
  MemTable* fDs;  // the order-history table; the caller's
  THistoryUser fUser;
  int32_t fMode = 1;
};

// One production batch.
struct TPGridRec {
  QString BatchNum;
  QString Fabricator;
  double Started = 0;
  QString Status;
  double Shipped = 0;
  QString PLs;
  int32_t Qty = 0;
  QString QA;

  void Clear() { *this = TPGridRec(); }
  void ProcessRec(MemTable& ds);
  void ToGrid(HistoryGrid& grid) const;
};

// One stored quotation.
struct TQGridRec {
  QString QuoteNum;
  QString QuoteNo;
  QString QuoteBy;
  QString Days;
  QString Qtys;
  QString QDate;

  void Clear() { *this = TQGridRec(); }
  void ProcessRec(MemTable& ds);
  void ToGrid(HistoryGrid& grid) const;
};

// The production status text of an "mpseq" value; "" for an unknown one.
QString ProductionStatus(int32_t mpseq);
// The date and time at the start of a quotation number (ddmmyyhhnn...); invalid when the
// number is too short, not numeric there, or no real date.
QDateTime QuoteNumberDateTime(const QString& quoteNumber);

// Kind 1 orders, 2 pack lists, 3 invoices; any other kind only reduces the grid to its header.
// The table's filter is switched as the kind needs and left so (the history frame relies on it).
void FillOrderEventsGrid(HistoryGrid& grid, int32_t kind, MemTable& orderHistory, const THistoryUser& user);
void FillProductionGrid(HistoryGrid& grid, MemTable& manufHistory);
void FillQuotesGrid(HistoryGrid& grid, MemTable& quotes);

// Comparison 0 contains, 1 begins with, 2 ends with, other equals; field 0 to 8 as the product
// browser's search offers them.
void FillProductSearchGrid(HistoryGrid& grid,
                           const TTQProductList& list,
                           int32_t comparison,
                           const QString& text,
                           int32_t field);

// The width a product's property sheet lays its label and value columns out in.
int ProductPropertiesWidth();

// The two-column property sheet of a product; the page is "Option", "Stat", "Spec" or the
// general page, by what the page name contains.
void FillProductPropertiesGrid(HistoryGrid& grid,
                               TtrnProduct& product,
                               const QString& pageName,
                               bool links,
                               const THistoryUser& user);

// The "IPC" value of a request and its "ProdNVP" text from the product's option codes.
int32_t RfqIpcClass(const QString& options);
QString RfqProdNvp(const QString& options);
// The company that answers a request for quotation of a sales office (1, 3 and 7); 0 for others.
int32_t RfqCompanyId(int32_t office);
// Stores a request for quotation and its job entry; false, storing nothing, for a product the
// server does not hold (not stored yet: ProdID 0 or below) or a user of another sales office.
// Backend errors propagate.
bool SendRfq(TtrnProduct& product,
             const QString& qtys,
             const QString& days,
             const QString& comment,
             const QString& options,
             TdmAccessZIV& access,
             TdmBrowserZIV& browser);
