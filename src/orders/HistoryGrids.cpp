/*
 * Turns server tables and the product list into grid content: plain cell texts, small HTML anchors
 * and row icons, with no widgets involved. Each fill function first drops the old rows, sets the
 * column layout, then walks its source and appends rows. Production batches and quotations go
 * through a record that is cleared, read from the current row and written out, one row each.
 * Orders, pack lists and invoices are summed instead, over neighbouring rows that share a key.
 * Cell order must follow the header given to Setup. The last two functions derive request values
 * from a product's option codes.
 */
#include "orders/HistoryGrids.h"

#include "backend/dmAccessZIV.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/UserFormat.h"
#include "product/TQProduct.h"
#include "utils/TextFormat.h"

#include <QDateTime>
#include <QRegularExpression>

void HistoryGrid::Setup(const QList<int>& widths, const QString& aligns, const QString& header) {
  Widths = widths;
  Aligns = aligns;
  Header = header;
}

// Both lists grow together, so index r in RowIcons belongs to row r in Rows.
void HistoryGrid::AddRow(const QStringList& cells, int icon) {
  Rows.push_back(cells);
  RowIcons.push_back(icon);
}

// A copy of the rights and IDs at this moment; later changes in the access object do not reach it.
THistoryUser THistoryUser::FromAccess(const TdmAccessZIV& access) {
  THistoryUser user;
  user.AllowPurchase = access.AllowPurchase();
  user.AllowOffice = access.AllowOffice();
  user.BrvCoID = access.UserBrvCoID();
  user.OfficeID = access.UserOfficeID();
  return user;
}

QString HistoryLink(const QString& target, const QString& text) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the target stays text
  // and is not replaced by the link text.
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

QString HistoryDate(double dayNumber) {
  // Written as a negated comparison so that NaN ends up here too, along with 0 and negative days.
  if (!(dayNumber > 0)) return {};
  return DateToStr(fromDelphiDateTime(dayNumber).date(), userFormat());
}

namespace {

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Server fields read by name; a null reads as 0 or "".
QString str(MemTable& ds, const char* name) { return ds.FieldByName(QLatin1String(name)).AsString(); }
// Reads a number whatever type the server gave the field. Anything but an integer goes through its
// text, and fractions are cut: "12.7" gives 12. Text that is no number gives 0.
int32_t num(MemTable& ds, const char* name) {
  MemField f = ds.FieldByName(QLatin1String(name));
  if (f.IsNull()) return 0;
  if (f.DataType() == FieldType::Integer) return f.AsInteger();
  bool ok = false;
  const double v = f.AsString().trimmed().toDouble(&ok);
  // The range test comes before the cast because converting a double outside int32_t is undefined
  // in C++. NaN fails both comparisons and gives 0.
  return ok && v > -2147483648.0 && v < 2147483648.0 ? int32_t(v) : 0;
}
double real(MemTable& ds, const char* name) {
  MemField f = ds.FieldByName(QLatin1String(name));
  if (f.IsNull()) return 0;
  if (f.DataType() == FieldType::String) return f.AsString().trimmed().toDouble();
  return f.AsFloat();
}

QString money(const QString& pattern, double v) { return FormatFloat(pattern, v, userFormat()); }

}  // namespace

// --- orders, pack lists, invoices -------------------------------------------------------------

void TOGridRec::Clear() {
  // The assignment below resets every member, and the constructor puts the mode back to 1. User,
  // table and mode are therefore saved first; without this, a record cleared between groups would
  // write its rows in the order layout.
  const THistoryUser user = fUser;
  MemTable* ds = fDs;
  const int32_t mode = fMode;
  *this = TOGridRec(*ds, user);
  fMode = mode;
}

void TOGridRec::SetMode(int32_t mode) {
  fMode = mode;
  QString filter;
  if (mode == 2) filter = QStringLiteral("eventtypeid = 2001");
  else if (mode == 3) filter = QStringLiteral("eventtypeid in (2003,2004)");
  // Filtering is switched back on only when there is a filter text, so mode 1 walks the events of
  // every type.
  fDs->SetFiltered(false);
  fDs->SetFilter(filter);
  fDs->SetFiltered(!filter.isEmpty());
}

// Called once per event of a group. Quantities and prices add up, while the descriptive fields are
// overwritten, so the last row read decides them. For example, event 2000 with amount 10 and price
// 500, then 2005 with price 50, then 2001 with amount 4 give OQty 10, Price 550 and SQty 4.
void TOGridRec::ProcessRec() {
  MemTable& ds = *fDs;
  if (ds.FieldCount() == 0 || ds.RecNo() < 0) return;
  ID = num(ds, "OrderID");
  OrderNo = str(ds, "OrderNo");
  CustNo = str(ds, "CustOrderNo");
  OrderBy = str(ds, "OrderedBy");
  ShipTo = str(ds, "ShippedTo");
  Ordered = real(ds, "Ordered");
  Due = real(ds, "Due");
  // Hours to whole days by integer division: 120 gives 5, 60 gives 2.
  Days = num(ds, "quotationhours") / 24;
  const int32_t event = num(ds, "eventtypeid");
  const int32_t amount = num(ds, "amount");
  if (event == 2000 || event == 2002) OQty += amount;
  if (event == 2001 || event == 2010) SQty += amount;
  if (event == 2000 || event == 2002 || event == 2005 || event == 2006) Price += real(ds, "price");
  if (event == 2001) {
    // The latest date of the group's 2001 events wins, whatever their order; pack list and URL
    // come from the last one read.
    Shipped = std::max(Shipped, real(ds, "eventdate"));
    PackList = num(ds, "PackList");
    URL = str(ds, "postreference");
  }
  // Needs both the purchase right and an order of the user's own company. In the order grid it
  // governs the price as well as the link to the order.
  ShowPrice = fUser.AllowPurchase && num(ds, "OrderCoID") == fUser.BrvCoID;
  // Invoice data is taken over only when the invoice belongs to the user's company; otherwise
  // these fields keep their cleared values.
  if ((event == 2003 || event == 2004) && num(ds, "InvCoID") == fUser.BrvCoID) {
    InvNo = num(ds, "InvOffice") == 1 ? 0 : num(ds, "invoicenumber");
    InvDate = real(ds, "InvDate");
    InvDue = real(ds, "InvDue");
    InvAmt = real(ds, "InvAmt");
    InvTo = str(ds, "InvoicedTo");
    Credit = event == 2004;
  }
}

void TOGridRec::ToGrid(HistoryGrid& grid) const {
  // A record that has no order date, such as one just cleared, produces no row.
  if (fDs->FieldCount() == 0 || !(Ordered > 0)) return;
  switch (fMode) {
    case 1:
      grid.AddRow({ShowPrice ? HistoryLink(QStringLiteral("OC=%1").arg(ID), OrderNo) : esc(OrderNo), esc(CustNo),
                   HistoryDate(Ordered), QString::number(OQty), QString::number(Days),
                   ShowPrice ? money(QStringLiteral(",0"), Price) : QString(), HistoryDate(Due), QString::number(SQty),
                   esc(OrderBy)});
      break;
    case 2: {
      // Only web addresses become links: anything else the server sends is shown as text.
      const bool web = URL.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                       URL.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
      grid.AddRow({HistoryLink(QStringLiteral("PL=%1").arg(PackList), QString::number(PackList)), esc(CustNo),
                   HistoryDate(Shipped), QString::number(SQty),
                   URL.isEmpty() ? QString() : (web ? HistoryLink(URL, QStringLiteral("Track")) : esc(URL)), esc(ShipTo)});
      break;
    }
    case 3: {
      QStringList cells;
      // The number column exists only for offices other than 1. This test must agree with the one
      // choosing the layout in FillOrderEventsGrid, or the cells shift against their headers.
      if (fUser.OfficeID != 1) cells << QString::number(InvNo);
      cells << esc(CustNo) << HistoryDate(InvDate) << HistoryDate(InvDue) << money(QStringLiteral(",0.00"), InvAmt)
            << esc(InvTo) << (Credit ? QStringLiteral("Credit note") : QString());
      grid.AddRow(cells);
      break;
    }
    default:
      break;
  }
}

// Makes one grid row from each run of neighbouring rows with the same key. The table must
// therefore deliver a group's events together; a key that comes back later starts a second row.
// With keys 5, 5, 7 the row for 5 is written when 7 appears, and the row for 7 after the loop.
void FillOrderEventsGrid(HistoryGrid& grid, int32_t kind, MemTable& orderHistory, const THistoryUser& user) {
  grid.Reduce();
  const char* key = nullptr;
  switch (kind) {
    case 1:
      grid.Setup({60, 80, 70, 40, 40, 80, 70, 40, 300}, QStringLiteral("C L C T T T C T L"),
                 QStringLiteral("Brenvik #\tYour order #\tOrdered\tQty\tDays\tPrice\tDue\tShip\tOrdered by"));
      key = "PosID";
      break;
    case 2:
      grid.Setup({60, 80, 70, 40, 60, 300}, QStringLiteral("C L C T C L"),
                 QStringLiteral("Pack list\tYour order #\tShipped\tQty\tTracking\tShipped to"));
      key = "PackList";
      break;
    case 3:
      if (user.OfficeID == 1)
        grid.Setup({80, 70, 70, 80, 300, 70}, QStringLiteral("L C C T L L"),
                   QStringLiteral("Your order #\tInvoiced\tDue\tAmount\tInvoiced to\t"));
      else
        grid.Setup({60, 80, 70, 70, 80, 300, 70}, QStringLiteral("C L C C T L L"),
                   QStringLiteral("Invoice #\tYour order #\tInvoiced\tDue\tAmount\tInvoiced to\t"));
      key = "invoicenumber";
      break;
    default:
      return;
  }
  if (orderHistory.FieldCount() == 0) return;  // not loaded: no rows
  TOGridRec rec(orderHistory, user);
  // The mode has to be set before the walk, since it filters the rows visited; the Clear() that
  // follows keeps it.
  rec.SetMode(kind);
  rec.Clear();
  const int keyColumn = orderHistory.FieldIndex(QLatin1String(key));
  int64_t previous = 0;
  for (orderHistory.First(); !orderHistory.Eof(); orderHistory.Next()) {
    const QVariant& cell = orderHistory.Cell(orderHistory.RecNo(), keyColumn);
    // A null key counts as 0, the same as the starting value of previous.
    const int64_t current = cell.isNull() ? 0 : cell.toLongLong();
    if (current != previous) {
      // The finished group is written before the record is cleared for the next. At the first key
      // previous is still 0, so nothing is written.
      if (previous > 0) rec.ToGrid(grid);
      rec.Clear();
      previous = current;
    }
    rec.ProcessRec();
  }
  // No further key change follows the last group, so its row is written here.
  if (!orderHistory.IsEmpty()) rec.ToGrid(grid);
}

// --- production batches ---------------------------------------------------------------------

QString ProductionStatus(int32_t mpseq) {
  switch (mpseq) {
    case 100: return QStringLiteral("Work order created");
    case 180: return QStringLiteral("Data sent from seller");
    case 300: return QStringLiteral("Data received by supplier");
    case 305: return QStringLiteral("Data checked and prepared");
    case 310: return QStringLiteral("Drilling process completed");
    case 330: return QStringLiteral("Assembly of product completed");
    case 350: return QStringLiteral("Milling completed; ready for approval");
    case 355: return QStringLiteral("Electric test of product completed");
    case 360: return QStringLiteral("Product manufactured and approved");
    case 370: return QStringLiteral("Product inspected and approved");
    case 380: return QStringLiteral("Product shipped from supplier");
    default: return {};
  }
}

// Fabricator, PLs and QA are built as finished HTML here, with the server's text escaped on the
// way; BatchNum stays raw until ToGrid.
void TPGridRec::ProcessRec(MemTable& ds) {
  BatchNum = str(ds, "BatchNo");
  const QString name = str(ds, "FabName");
  // A fabricator with a certificate on file reads "True" (a Boolean field as text).
  const bool hasCert = str(ds, "Cert") == u"True";
  Fabricator = hasCert ? HistoryLink(QStringLiteral("FAB=%1").arg(num(ds, "FabID")), name) : esc(name);
  Started = real(ds, "ProdDate");
  Shipped = real(ds, "ShipDate");
  // A ship date overrides the production step, even if mpseq still names an earlier one.
  Status = Shipped > 0 ? QStringLiteral("Product shipped from supplier") : ProductionStatus(num(ds, "mpseq"));
  QStringList links;
  // Each number gets its own link: "900001, 900002," gives two, as empty and blank parts are
  // dropped.
  for (const QString& part : str(ds, "PackLists").split(u',', Qt::SkipEmptyParts)) {
    const QString n = part.trimmed();
    if (!n.isEmpty()) links << HistoryLink(QStringLiteral("PL=") + n, n);
  }
  PLs = links.join(QStringLiteral(", "));
  Qty = num(ds, "Qty");
  // Empty and "0" both mean there is no link to show.
  const QString qa = str(ds, "QAImg").trimmed();
  QA = !qa.isEmpty() && qa != u"0" ? HistoryLink(QStringLiteral("QA=%1").arg(num(ds, "WOID")), QStringLiteral("QA docs"))
                                   : QString();
}

void TPGridRec::ToGrid(HistoryGrid& grid) const {
  // Only the batch number is escaped here; escaping the ready-made links again would show their
  // tags as text.
  grid.AddRow({esc(BatchNum), Fabricator, HistoryDate(Started), Status, HistoryDate(Shipped), PLs, QString::number(Qty), QA});
}

void FillProductionGrid(HistoryGrid& grid, MemTable& manufHistory) {
  grid.Reduce();
  grid.Setup({130, 220, 80, 220, 80, 130, 50, 80}, QStringLiteral("C L C L C L T C"),
             QStringLiteral("Product/Batch #\tFabricator\tStarted\tStatus\tShipped\tPack list(s)\tQty\tQA"));
  // The layout is already set, so a table that is not loaded still shows its header.
  if (manufHistory.FieldCount() == 0) return;
  TPGridRec rec;
  for (manufHistory.First(); !manufHistory.Eof(); manufHistory.Next()) {
    rec.Clear();
    rec.ProcessRec(manufHistory);
    rec.ToGrid(grid);
  }
}

// --- stored quotations ----------------------------------------------------------------------

QDateTime QuoteNumberDateTime(const QString& quoteNumber) {
  // Five pairs of digits are needed; what follows them is ignored. "1411232320" reads as 14
  // November 2023, 23:20.
  if (quoteNumber.size() < 10) return {};
  int parts[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    const QStringView two = QStringView(quoteNumber).mid(i * 2, 2);
    for (QChar c : two)
      if (!c.isDigit() || c.unicode() > 127) return {};
    parts[i] = two.toInt(&ok);
    if (!ok) return {};
  }
  // 23 becomes 2023. 00 stays 0, a year QDate does not accept, so the result is invalid.
  const int year = parts[2] > 0 ? parts[2] + 2000 : parts[2];
  const QDate date(year, parts[1], parts[0]);
  const QTime time(parts[3], parts[4]);
  if (!date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time);
}

// Keeps the number twice: QuoteNum as stored, for the link target, and QuoteNo formatted, for
// display. Inside this struct QDate is the text member and hides the Qt class.
void TQGridRec::ProcessRec(MemTable& ds) {
  QuoteNum = str(ds, "quotenumber");
  QuoteNo = FormatQuoteNumber(QuoteNum);
  QuoteBy = str(ds, "UserName");
  Days = str(ds, "days");
  Qtys = str(ds, "qty");
  const QDateTime when = QuoteNumberDateTime(QuoteNum);
  // A number without a readable date leaves the cell empty; the quotation is still listed.
  QDate = when.isValid() ? FormatDateTime(QStringLiteral("ddddd hh:nn"), when, userFormat()) : QString();
}

void TQGridRec::ToGrid(HistoryGrid& grid) const {
  grid.AddRow({HistoryLink(QStringLiteral("Q=") + QuoteNum, QuoteNo), QDate, esc(QuoteBy), esc(Days), esc(Qtys)});
}

void FillQuotesGrid(HistoryGrid& grid, MemTable& quotes) {
  grid.Reduce();
  grid.Setup({130, 100, 180, 80, 80}, QStringLiteral("C C L L L"),
             QStringLiteral("Quote #\tDate/time\tRequested by\tLead time(s)\tQuantity"));
  if (quotes.FieldCount() == 0) return;
  TQGridRec rec;
  for (quotes.First(); !quotes.Eof(); quotes.Next()) {
    rec.Clear();
    rec.ProcessRec(quotes);
    rec.ToGrid(grid);
  }
}

// --- product search -------------------------------------------------------------------------

namespace {

bool matches(const QString& value, const QString& text, int32_t comparison) {
  switch (comparison) {
    case 0: return value.contains(text, Qt::CaseInsensitive);
    case 1: return value.startsWith(text, Qt::CaseInsensitive);
    case 2: return value.endsWith(text, Qt::CaseInsensitive);
    // Any other comparison value means equality, ignoring case like the rest.
    default: return value.compare(text, Qt::CaseInsensitive) == 0;
  }
}

// Fields 0 and 1 search several texts and accept a hit in any one of them; the others look at a
// single text. Unlike an unknown comparison, an unknown field matches nothing.
bool productMatches(const TTQProduct& p, const QString& text, int32_t comparison, int32_t field) {
  const auto m = [&](const QString& v) { return matches(v, text, comparison); };
  switch (field) {
    case 0: return m(p.Name()) || m(p.Article()) || m(p.Description());
    case 1: return m(p.OwnerName()) || m(p.PublisherName());
    case 2: return m(p.ReqNos);
    case 3: return m(p.Name());
    case 4: return m(p.Article());
    case 5: return m(p.Description());
    case 6: return m(p.ProdNr());
    case 7: return m(p.OwnerName());
    case 8: return m(p.PublisherName());
    default: return false;
  }
}

}  // namespace

void FillProductSearchGrid(HistoryGrid& grid,
                           const TTQProductList& list,
                           int32_t comparison,
                           const QString& text,
                           int32_t field) {
  grid.Reduce();
  grid.Setup({160, 70, 100, 200, 140, 140, 60, 80, 80, 140, 140, 140}, QStringLiteral("L C L L L L T C C L L L"),
             QStringLiteral("Name\tProduct #\tArticle\tDescription\tOwner\tPublisher\tReorders\tLast ordered\t"
                            "Last shipped\tFolders\tPartners\tRequisition #"));
  const auto day = [](const QDate& d) { return d.isValid() ? DateToStr(d, userFormat()) : QString(); };
  for (int i = 0; i < list.Count(); ++i) {
    const TTQProduct& p = *list.Item(i);
    if (!productMatches(p, text, comparison, field)) continue;
    QStringList folders;
    for (int32_t id : p.Folders) {
      // Only these folder IDs are named in the grid; membership in others is left out, as is an ID
      // the list has no folder for.
      if ((id >= 100 && id <= 99999) || id == 3 || id == 5 || id == 13) {
        if (const TFolderRec* f = list.FFolders.FolderByID(id)) folders << f->Name;
      }
    }
    QStringList partners;
    // Only shares flagged as Owned contribute a partner name.
    for (const TShareRec& s : p.Shares)
      if (s.Owned) partners << s.Partner;
    // Names are joined first and escaped as one text. A reorder count of 0 shows as blank, and the
    // product type becomes the row's icon.
    grid.AddRow({esc(p.Name()), esc(p.ProdNr()), esc(p.Article()), esc(p.Description()), esc(p.OwnerName()),
                 esc(p.PublisherName()), p.ReorderCount != 0 ? QString::number(p.ReorderCount) : QString(),
                 day(p.LastOrdered), day(p.LastShipped), esc(folders.join(u',')), esc(partners.join(u',')), esc(p.ReqNos)},
                p.ProdTypeID());
  }
}

// --- requests for quotation ------------------------------------------------------------------

int32_t RfqIpcClass(const QString& options) {
  // The product writes performance class 3 as "IPC3" and class 2+ as "IPC2P".
  if (options.contains(QLatin1String("IPC3"), Qt::CaseInsensitive)) return 3;
  // Class 2+ is sent as 4. IPC3 is tested first, so options holding both codes give 3.
  if (options.contains(QLatin1String("IPC2P"), Qt::CaseInsensitive)) return 4;
  // Without either code the request asks for class 2.
  return 2;
}

// Passes on the options without the class codes, which RfqIpcClass reports separately. "A,IPC3,B"
// becomes "A,,B", then "A,B", and returns "OPTIONS=A,B".
QString RfqProdNvp(const QString& options) {
  // Static, so the pattern is built once. The plus sign is escaped because it would otherwise be a
  // repetition operator.
  static const QRegularExpression kClassCodes(QStringLiteral("IPC3|IPC2P|IPC2\\+"),
                                              QRegularExpression::CaseInsensitiveOption);
  QString rest = options;
  // Removing a code leaves its commas behind. One replace pass turns four commas into two, hence
  // the loop that follows.
  rest.remove(kClassCodes);
  while (rest.contains(QLatin1String(",,"))) rest.replace(QLatin1String(",,"), QLatin1String(","));
  // If only class codes were given, nothing or a single comma remains, and the result is empty
  // instead of a bare "OPTIONS=".
  if (rest.isEmpty() || rest == u",") return {};
  return QStringLiteral("OPTIONS=") + rest;
}
