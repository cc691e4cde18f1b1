/*
 * Fills a quotation record from a calculated price array or from a stored row, and lays it out as
 * a PDF. Everything printed about prices comes from one grid of eight quantity rows by six
 * lead-time columns; the number of rows and columns in use, their heads and the startup cost signs
 * are derived from it on demand. Loading notes the first number it cannot read, and CreateQuotePdf
 * refuses such a record before it opens a document. The layout functions work down the page, each
 * block taking the vertical position and handing back the next one.
 */
#include "pricing/trnQuoteDoc.h"

#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "product/trnProduct.h"
#include "utils/TextFormat.h"

#include <QRegularExpression>

#include <algorithm>

using NameValue::Value;

namespace {

using A = PdfTextAlign;

QString fmt(const QString& pattern, double v) { return FormatFloat(pattern, v, userFormat()); }

// Surrounding blanks are removed first; an empty or unreadable text gives def.
int32_t intDef(const QString& s, int32_t def) { return StrToIntDef(s.trimmed(), def); }

// A stored price part: "," read as the decimal point, invariant format.
bool storedNumber(QString s, double& v) {
  // A comma is a decimal point here, not a thousands separator: "12,5" reads as 12.5 and "1,250"
  // as 1.25.
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  return TryStrToFloat(s.trimmed(), v);
}

// The position of a startup cost in StartArray picks its sign here. StartTxt spells the same signs
// out in its texts, so the two must be changed together.
const char* kSigns23[] = {"¹", "²", "³"};
const char* kSigns46[] = {"º", "¹", "²", "³", "*", "ª"};

// True for a panel that holds several boards of a single product. The price table then shows each
// quantity both in boards and in panels.
bool boardsAndPanels(TtrnProduct* p) {
  return p && p->IsPanel() && p->ProdsOnPanel() <= 1 && p->BrdsOnPanel() > 1;
}

}  // namespace

void TQuoteRec::Initialize() {
  User.clear();
  QuoteNr.clear();
  CyName.clear();
  Comment.clear();
  PriceCmt.clear();
  Seller.clear();
  SellerTitle.clear();
  CustomerRef.clear();
  ExchRateText.clear();
  BadNumber.reset();
  Shipper.clear();
  SellerPN.clear();
  License = Office = OrderType = 0;
  // The record just lets go of the product; it does not delete it.
  Prod = nullptr;
  Rate = 1.0f;
  NoPCB = ExtractStart = false;
  // Days of validity, the same default that a stored row without a readable "Valid" entry gets.
  Valid = 30;
  for (auto& row : Prices)
    for (auto& q : row) q.Clear();
}

void TQuoteRec::Create(const TtrnPriceQuoteArray& a) {
  // GetQuote takes lead time before quantity, counted from 1, while the grid is indexed by
  // quantity first, counted from 0: GetQuote(2, 3) goes to Prices[2][1].
  for (int32_t i = 1; i <= 6; ++i)
    for (int32_t j = 1; j <= 8; ++j) Prices[j - 1][i - 1] = a.GetQuote(i, j);
  // Currency and rate are taken from the first cell and stand for the whole grid.
  const TtrnPriceQuote& first = Prices[0][0];
  CyName = first.CurrencyName(false);
  Rate = first.RRate;
  ExchRateText = QStringLiteral("Based on a USD rate of ") + fmt(QStringLiteral("0.00##"), Rate);
}

// Nothing is reset here: notes are appended to Comment, and cells without a stored price as well
// as an earlier BadNumber stay as they were. A record that is used again needs Initialize first.
void TQuoteRec::Create(MemTable& ds, TtrnProduct* AProd) {
  License = ds.FieldByName(QStringLiteral("LicID")).AsInteger();
  // The document prints this under "Customer" and after "To:". Our server's "UserName" and
  // "Contact" columns both hold the login the quotation was asked under, so printing either would
  // send the customer a quotation addressed to a login ("demo") rather than to them. The company
  // the row names is the customer, as on the order confirmation; the columns below stand in only
  // where the row names no company.
  const QString company = ds.HasField(QStringLiteral("Company"))
                              ? ds.FieldByName(QStringLiteral("Company")).AsString()
                              : QString();
  if (!company.isEmpty())
    User = company;
  else if (ds.HasField(QStringLiteral("UserName")))
    User = ds.FieldByName(QStringLiteral("UserName")).AsString();
  else
    User = ds.FieldByName(License > 0 ? QStringLiteral("Contact") : QStringLiteral("Owner")).AsString();
  QuoteNr = FormatQuoteNumber(ds.FieldByName(QStringLiteral("QuoteNumber")).AsString());
  Seller = ds.FieldByName(QStringLiteral("Office")).AsString();
  const QStringList nvps =
      ds.FieldByName(QStringLiteral("NVPs")).AsString().split(QRegularExpression(QStringLiteral("\r\n|\n")),
                                                               Qt::SkipEmptyParts);
  // Without details the loading ends before the product, the rate and the prices are set. On an
  // initialized record ValidCnt then gives 0, and the quotation layout prints that there are no
  // prices.
  if (nvps.isEmpty()) {
    ExchRateText = QStringLiteral("Quotation details no longer available");
    return;
  }
  CyName = Value(nvps, QStringLiteral("Currency"));
  // A missing or unreadable office counts as office 1, which also gives the seller the prefix
  // below.
  Office = intDef(Value(nvps, QStringLiteral("OfficeID")), 1);
  if ((Office >= 1 && Office <= 6) || Office == 8) Seller = QStringLiteral("Brenvik ") + Seller;
  Prod = AProd;
  if (Prod) {
    // The options stored with the quotation must be handed over before the flags are read, since
    // the notes below are to follow the quoted options and not what the product held before. This
    // acts on the caller's own product object.
    Prod->SetOptionStr(Value(nvps, QStringLiteral("Options")));
    if (Prod->ULCert()) Comment += QStringLiteral("UL certified fabricator\r\n");
    if (Prod->NoMasks()) Comment += QStringLiteral("Prototype: No legend or soldermasks\r\n");
    if (Prod->NoXOut()) Comment += QStringLiteral("No bad boards in panel\r\n");
    if (Prod->IPCClass() == 3)
      Comment += QStringLiteral("IPC class 3 production\r\n");
    else if (Prod->IPCClass() == 4)
      Comment += QStringLiteral("Class 2+ production\r\n");
  }
  // The record still loads for the quote viewer; printing refuses a rate that is no number, a
  // missing one too, since every price would be stated at a rate of 1.00.
  const QString rateText = Value(nvps, QStringLiteral("Rate")).trimmed();
  // When the text cannot be read, Rate keeps its earlier value. A missing rate stores an empty
  // text in BadNumber, which still counts as set, so the printout is refused for it too.
  double rate = 1.0;
  if (TryStrToFloat(rateText, rate))
    Rate = float(rate);
  else
    BadNumber = rateText;
  ExchRateText = QStringLiteral("Based on a USD rate of ") + fmt(QStringLiteral("0.00##"), Rate);
  Valid = intDef(Value(nvps, QStringLiteral("Valid")), 30);
  // Gives 1 for "True" in any letter case and 0 for anything else, a missing entry included.
  OrderType = Value(nvps, QStringLiteral("Assy")).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  NoPCB = Value(nvps, QStringLiteral("NoPCB")).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  // An unreadable entry becomes 0 instead of being dropped, so the later ones keep their places:
  // "10,x,50" gives 10, 0, 50. The position is what ties an entry to its row or column.
  auto ints = [&](const char* key) {
    std::vector<int32_t> r;
    for (const QString& s : Value(nvps, QString::fromLatin1(key)).split(QLatin1Char(',')))
      r.push_back(intDef(s, 0));
    return r;
  };
  const std::vector<int32_t> qtys = ints("Qtys"), days = ints("Days");
  // A template for the cells: country, currency and validity are set once, then the loop puts in
  // the lead time, quantity and amounts and copies the whole quote into the grid.
  TtrnPriceQuote work;
  work.Clear();
  work.CountryID = intDef(Value(nvps, QStringLiteral("CountryID")), 1);
  // ValidCnt counts this flag, so each cell stored below counts as a price.
  work.Valid = true;
  work.CurrID = ds.FieldByName(QStringLiteral("CurrID")).AsInteger();
  const QStringList prices = ds.FieldByName(QStringLiteral("Prices"))
                                 .AsString()
                                 .split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
  for (int32_t p = 1; p <= 8; ++p) {
    for (int32_t d = 1; d <= 6; ++d) {
      // The key is the lead-time number followed by the quantity number. "23=5|1200|150" is lead
      // time 2 and quantity 3, stored in Prices[2][1] with list number 5, price 1200 and one-time
      // part 150.
      const QString value = Value(prices, QStringLiteral("%1%2").arg(d).arg(p));
      if (value.isEmpty()) continue;
      // A list shorter than the grid gives 0 here, which DayCnt and QtyCnt treat as a place not in
      // use.
      work.Days = size_t(d - 1) < days.size() ? days[size_t(d - 1)] : 0;
      work.Qty = size_t(p - 1) < qtys.size() ? qtys[size_t(p - 1)] : 0;
      const QStringList parts = value.split(QLatin1Char('|'));
      work.ListNo = intDef(parts.value(0), 0);
      // A part that is there but is no number leaves the cell without a price (the viewer shows
      // none rather than another cell's) and refuses the printout.
      bool readable = true;
      const auto part = [&](qsizetype i, Amount& to) {
        if (parts.size() <= i) return;
        double v = 0;
        if (storedNumber(parts.at(i), v)) {
          to = Amount::fromValue(v);
          return;
        }
        readable = false;
        // The first unreadable text is kept, because the error message shows one. A bad rate was
        // noted earlier and therefore takes precedence over a bad price.
        if (!BadNumber) BadNumber = parts.at(i);
      };
      part(2, work.RStart);
      // The stored price is the total without the one-time part (what the quotations store is
      // RetailTotal - RStart), so the cell's total is that price plus the one-time part.
      part(1, work.RBase);
      if (readable) Prices[p - 1][d - 1] = work;
    }
  }
}

// Returns the lead time of column i, counted from 1, from the first row that has one, since single
// cells may be empty. The negative values -12 and -11 are accepted as well because the price table
// has its own heads for them; other negative values are passed over. 0 means that the column has
// none.
int32_t TQuoteRec::Day(int32_t i) const {
  if (i < 1 || i > 6) return 0;
  for (int32_t j = 0; j < 8; ++j) {
    const int32_t d = Prices[j][i - 1].Days;
    if (d > 0 || d == -12 || d == -11) return d;
  }
  return 0;
}

// Gives the number of the last column in use, not how many are filled: lead times in columns 1 and
// 3 give 3, and the price table then prints column 2 with an empty head.
int32_t TQuoteRec::DayCnt() const {
  for (int32_t i = 6; i >= 1; --i)
    for (int32_t j = 0; j < 8; ++j)
      if (Prices[j][i - 1].Days != 0) return i;
  return 0;
}

// Gives -1 when the row is out of range or has no positive quantity; the price table leaves the
// quantity blank for it.
int32_t TQuoteRec::Qty(int32_t j) const {
  if (j < 1 || j > 8) return -1;
  for (int32_t i = 0; i < 6; ++i)
    if (Prices[j - 1][i].Qty > 0) return Prices[j - 1][i].Qty;
  return -1;
}

// Searches from the last row upwards, so like DayCnt it includes empty rows that lie before a
// filled one.
int32_t TQuoteRec::QtyCnt() const {
  for (int32_t j = 8; j >= 1; --j)
    for (int32_t i = 0; i < 6; ++i)
      if (Prices[j - 1][i].Qty > 0) return j;
  return 0;
}

int32_t TQuoteRec::ValidCnt() const {
  int32_t n = 0;
  for (const auto& row : Prices)
    for (const auto& q : row) n += q.Valid ? 1 : 0;
  return n;
}

// Lists the different startup costs in the order in which they are met, row by row. RetailTxt and
// StartTxt both take their signs from this order, so a change to it moves the signs in the prices
// and in the explanation alike.
std::vector<Amount> TQuoteRec::StartArray() const {
  std::vector<Amount> r;
  for (const auto& row : Prices)
    for (const auto& q : row)
      if (q.RStart != Amount() && std::find(r.begin(), r.end(), q.RStart) == r.end()) r.push_back(q.RStart);
  return r;
}

QString TQuoteRec::RetailTxt(int32_t r, int32_t c) const {
  // Row and column count from 1 here, quantity first.
  if (r < 1 || r > 8 || c < 1 || c > 6) throw ERangeError();
  const TtrnPriceQuote& q = Prices[r - 1][c - 1];
  if (q.RetailTotal() <= Amount()) return QString();
  // With ExtractStart the startup cost is left out of the cell, and the sign put in front of the
  // price refers to the note that StartTxt builds.
  const Amount amount = ExtractStart ? q.RetailTotal() - q.RStart : q.RetailTotal();
  QString text = fmt(QStringLiteral("#,##0"), amount.toDouble());
  const std::vector<Amount> starts = StartArray();
  // A quotation with a single price carries no sign, and StartTxt is empty for it by the matching
  // test.
  if (ExtractStart && q.RStart > Amount() && !starts.empty() && !(DayCnt() == 1 && QtyCnt() == 1)) {
    const size_t n = starts.size();
    const auto it = std::find(starts.begin(), starts.end(), q.RStart);
    // With startup costs 100 and 150 in the grid, a cell with total 1350 and startup cost 150 has
    // k = 1 and prints ² before 1200.
    const size_t k = size_t(it - starts.begin());
    QString sign;
    if (n >= 2 && n <= 3) {
      if (k < 3) sign = QString::fromUtf8(kSigns23[k]);
    } else if (n >= 4 && n <= 6) {
      if (k < 6) sign = QString::fromUtf8(kSigns46[k]);
    } else {
      // One startup cost, or more than six, shares a plain asterisk, as the texts in StartTxt do.
      sign = QStringLiteral("*");
    }
    if (it == starts.end()) sign.clear();
    text = sign + text;
  }
  return text;
}

QString TQuoteRec::StartTxt() const {
  // Tests for more than one row or column, so the note appears just where RetailTxt can set signs.
  if (!ExtractStart || !(DayCnt() > 1 || QtyCnt() >= 2)) return QString();
  const std::vector<Amount> a = StartArray();
  auto s = [&](size_t i) { return fmt(QStringLiteral("0"), a[i].toDouble()); };
  const QString head = QStringLiteral(
      "Prices are for manufacture of the product(s). In addition, there is a startup/tooling cost of");
  if (a.empty()) return QString();
  if (a.size() == 1) return QLatin1Char('*') + head + QLatin1Char(' ') + s(0);
  if (a.size() <= 3) {
    QString t = head + QStringLiteral(": ¹)") + s(0) + QStringLiteral(", ²)") + s(1);
    if (a.size() == 3) t += QStringLiteral(", ³)") + s(2);
    return t;
  }
  if (a.size() <= 6) {
    QString t = head + QStringLiteral(": º)") + s(0) + QStringLiteral(", ¹)") + s(1) + QStringLiteral(", ²)") +
                s(2) + QStringLiteral(", ³)") + s(3);
    if (a.size() >= 5) t += QStringLiteral(", *)") + s(4);
    if (a.size() == 6) t += QStringLiteral(", ª)") + s(5);
    return t;
  }
  // There are no signs for more than six different costs, so the note names the largest as an
  // upper limit.
  Amount largest = a[0];
  for (const Amount& x : a) largest = std::max(largest, x);
  return QLatin1Char('*') + head + QStringLiteral(" up to ") + fmt(QStringLiteral("0"), largest.toDouble());
}

namespace {

// Draws the grid from y downwards and returns the position below its last row. The filled boxes
// are the heads and the quantities; the fill is switched off for the prices and again before
// returning, so later text is not shaded.
double priceTable(TBusDocWriter& w, const TQuoteRec& q, double y) {
  TtrnProduct* p = q.Prod;
  const bool bp = boardsAndPanels(p);
  QString S;
  if (bp)
    S = QStringLiteral("Boards\r\n(Panels)");
  else if (!p || !p->IsBoard())
    S = QStringLiteral("Quantity");
  else
    S = p->BrdsOnPanel() < 2 ? QStringLiteral("Boards") : QStringLiteral("Panels");
  // Left edge of the first price column. The quantity column is wider when it shows boards and
  // panels; even then six columns of 2.3 end at 5.6 + 13.8 = 19.4, inside the right edge of 20.0
  // that the layouts use.
  const double q0 = 3.3 + (bp ? 2.3 : 1.0);
  const int32_t dayCnt = q.DayCnt(), qtyCnt = q.QtyCnt();
  w.SetSilverFill(true);
  bool workDays = false;
  // One column between 0 and 400 is enough to caption the table as work days. A column without a
  // lead time reads as 0 and counts too.
  for (int32_t i = 1; i <= dayCnt; ++i) workDays = workDays || (q.Day(i) >= 0 && q.Day(i) <= 400);
  // With one column the caption must fit a width of 2.3, so it is broken into two lines and gets a
  // taller box below.
  const QString sep = dayCnt > 1 ? QStringLiteral(" ") : QStringLiteral("\r\n");
  const QString caption = workDays ? QStringLiteral("Lead time") + sep + QStringLiteral("(work days)")
                                   : QStringLiteral("Ship date") + sep + QStringLiteral("(expected)");
  double l;
  if (dayCnt > 1)
    l = w.Text(q0, y + 0.5, q0 + dayCnt * 2.3, y + 1.0, caption, true, A::Centre, A::Leading, true);
  else
    l = w.Text(q0, y + 0.5, q0 + 2.3, y + 1.5, caption, true, A::Centre, A::Centre, true);
  for (int32_t k = 1; k <= dayCnt; ++k) {
    // Values from 1 to 400 print as a number of days. Larger ones are day numbers counted from the
    // base date below and print as month and day, and 0 leaves the head empty.
    const int32_t d = q.Day(k);
    QString head;
    if (d == -12)
      head = QStringLiteral("Fastest");
    else if (d == -11)
      head = QStringLiteral("Lowest price");
    else if (d >= 1 && d <= 400)
      head = QString::number(d);
    else if (d != 0)
      head = QDate(1899, 12, 30).addDays(d).toString(QStringLiteral("MM-dd"));
    w.Text(q0 + (k - 1) * 2.3, l, q0 + k * 2.3, l + 0.5, head, true, A::Centre, A::Leading, true);
  }
  double t = l + 0.5;
  // A caption of two lines does not fit beside a single row of 0.5, so its box starts half a unit
  // higher, next to the lead-time heads.
  if (S.contains(QLatin1Char('\n')) && qtyCnt == 1)
    w.Text(1.5, t - 0.5, 3.3, t + 0.5, S, true, A::Centre);
  else
    w.Text(1.5, t, 3.3, t + qtyCnt * 0.5, S, true, A::Centre);
  for (int32_t j = 1; j <= qtyCnt; ++j) {
    w.SetSilverFill(true);
    const int32_t n = q.Qty(j);
    QString qty;
    // The stored quantity counts panels: 5 panels of 4 boards print as "20 (5)".
    if (n >= 0)
      qty = bp ? QString::number(n * p->BrdsOnPanel()) + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')')
               : QString::number(n);
    w.Text(3.3, t, q0, t + 0.5, qty, true, A::Centre, A::Centre, true);
    w.SetSilverFill(false);
    for (int32_t k = 1; k <= dayCnt; ++k)
      w.Text(q0 + (k - 1) * 2.3, t, q0 + k * 2.3, t + 0.5, q.RetailTxt(j, k), false, A::Trailing, A::Centre, true);
    t += 0.5;
  }
  w.SetSilverFill(false);
  return t;
}

// Prints a quotation with one price as three columns of labelled values. It reads the first cell
// alone, so it is meant for a grid where DayCnt and QtyCnt are both 1. The font size is restored
// at the end because the caller's setting would otherwise be lost.
double singlePrice(TBusDocWriter& w, const TQuoteRec& q, double y) {
  const double saved = w.FontSize();
  w.SetFontSize(8);
  const TtrnPriceQuote& c = q.Prices[0][0];
  TtrnProduct* p = q.Prod;
  // Boards per panel, held at 1 or more so that the products and divisions below also work without
  // a panel.
  const int32_t n = p && p->IsPanel() ? std::max(1, p->BrdsOnPanel()) : 1;
  y = w.SectionHeading(QString(), y);
  const double total = c.RetailTotal().toDouble();
  // The right column lists whole units and their sum: each charge is rounded, the product's own
  // price is what the rounded total leaves, so the column adds up as printed.
  const Amount printedTotal = c.RetailTotal().wholeUnits();
  // RStart includes the first run charge, which is taken off again where the tooling charge is
  // printed. With a total of 1000.60, a start of 150.40 and a first run of 50.50, the column shows
  // 851, 99 and 51 and the sum 1001.
  const Amount start = c.RStart.wholeUnits();
  const Amount firstRun = c.RFirst.wholeUnits();
  w.Text(1.5, y, 4.5, y + 0.5, QStringLiteral("Quantity") + (n >= 2 ? QStringLiteral(" boards") : QString()), true, A::Trailing);
  w.Text(4.7, y, 6.5, y + 0.5, QString::number(c.Qty * n));
  w.Text(7.5, y, 10.5, y + 0.5, n < 2 ? QStringLiteral("Unit price") : QStringLiteral("Price per board"), true, A::Trailing);
  // Computed from the unrounded total with the one-time charges in it, so it need not match the
  // rounded column on the right. A total of 1000 for 5 panels of 4 boards gives 50.00 per board
  // and 200.00 per panel.
  w.Text(10.7, y, 12.5, y + 0.5, c.Qty * n != 0 ? fmt(QStringLiteral("0.00#"), total / (c.Qty * n)) : QString());
  const QString kind = p && p->IsAssy() ? QStringLiteral("PCBA") : p && p->IsBoard() ? QStringLiteral("board") : QStringLiteral("product");
  w.Text(12.9, y, 17.3, y + 0.5, QStringLiteral("Total ") + kind + QStringLiteral(" price"), true, A::Trailing);
  w.Text(17.5, y, 19.5, y + 0.5, fmt(QStringLiteral("0"), (printedTotal - start).toDouble()), false, A::Trailing);
  y += 0.5;
  // From here s follows the left and middle columns and y the right one. Either may end lower, so
  // the larger is returned.
  double s = y;
  if (n > 1) {
    w.Text(1.5, s, 4.5, s + 0.5, QStringLiteral("Quantity panels"), true, A::Trailing);
    w.Text(4.7, s, 6.5, s + 0.5, QString::number(c.Qty));
    w.Text(7.5, s, 10.5, s + 0.5, QStringLiteral("Price per panel"), true, A::Trailing);
    w.Text(10.7, s, 12.5, s + 0.5, c.Qty != 0 ? fmt(QStringLiteral("0.00#"), total / c.Qty) : QString());
  }
  w.Text(1.5, s + 0.5, 4.5, s + 1.0, QStringLiteral("Lead time"), true, A::Trailing);
  w.Text(4.7, s + 0.5, 6.5, s + 1.0, c.DaysAsStr());
  s += 1.0;
  if (c.RStart > Amount()) {
    w.Text(12.9, y, 17.3, y + 0.5, (p && p->IsBoard() ? QStringLiteral("Tooling") : QStringLiteral("Setup")) + QStringLiteral(" charge"), true, A::Trailing);
    w.Text(17.5, y, 19.5, y + 0.5, fmt(QStringLiteral("0"), (start - firstRun).toDouble()), false, A::Trailing);
    y += 0.5;
  }
  if (c.RFirst > Amount()) {
    w.Text(12.9, y, 17.3, y + 0.5, QStringLiteral("First run charge"), true, A::Trailing);
    w.Text(17.5, y, 19.5, y + 0.5, fmt(QStringLiteral("0"), firstRun.toDouble()), false, A::Trailing);
    y += 0.5;
  }
  w.Line(17.5, y, 19.5, y);
  w.Text(12.9, y, 17.3, y + 0.5, QStringLiteral("Total"), true, A::Trailing);
  w.Text(17.5, y, 19.5, y + 0.5, fmt(QStringLiteral("0"), printedTotal.toDouble()), false, A::Trailing);
  y += 0.5;
  w.SetFontSize(saved);
  return std::max(y, s);
}

// Lays out the usual quotation. The head and the foot stand at fixed heights, while the blocks
// between them follow one another through y.
void quotationLayout(TBusDocWriter& w, const TQuoteRec& q) {
  w.SetTitle(QStringLiteral("Quotation ") + q.QuoteNr);
  w.NewPage();
  w.DrawLogo(q.Office == 7 ? QStringLiteral("DARIR") : QStringLiteral("Brenvik"), 1.0, 1.0, 7.5, 3.0);
  w.SetFontSize(14);
  w.Text(1.0, 1.8, 20.0, 2.3, QStringLiteral("QUOTATION"), true, A::Centre);
  w.SetFontSize(8);
  w.Text(15.0, 2.0, 20.0, 2.5, QStringLiteral("Quotation number"), true, A::Trailing);
  // The heading above already names the number, so the caption that may be part of QuoteNr is
  // taken out of a copy.
  w.Text(15.0, 2.5, 20.0, 3.0, QString(q.QuoteNr).remove(QStringLiteral("Quote no.:"), Qt::CaseInsensitive), false, A::Trailing);
  if (!q.CustomerRef.isEmpty()) {
    w.Text(15.0, 3.4, 20.0, 3.9, QStringLiteral("Your ref"), true, A::Trailing);
    w.Text(15.0, 3.9, 20.0, 4.4, q.CustomerRef, false, A::Trailing);
  }
  w.Text(1.0, 3.3, 3.0, 3.5, QStringLiteral("Customer"), true, A::Leading, A::Leading);
  w.Text(3.0, 3.3, 15.0, 5.0, q.User, false, A::Leading, A::Leading);
  double y = 5.0;
  // Three ways to print the prices: a plain statement when no cell is valid, the detailed block
  // for a single price, and the table for everything else.
  if (q.ValidCnt() == 0)
    y = w.Text(1.0, y, 20.0, y + 1.5, QStringLiteral("No prices in quotation"), false, A::Centre);
  else if (q.DayCnt() == 1 && q.QtyCnt() == 1)
    y = singlePrice(w, q, y);
  else
    y = priceTable(w, q, y);
  w.SetFontSize(6);
  TtrnProduct* p = q.Prod;
  // Without shipping costs the terms are EXW, whatever NoCustoms says. A quotation without a
  // product gets DDP and includes shipping.
  const bool noShip = p && p->NoShipCost();
  const QString D = noShip ? QStringLiteral("EXW") : p && p->NoCustoms() ? QStringLiteral("DAP") : QStringLiteral("DDP");
  w.Text(1.0, y, 10.4, y + 2.5,
         QStringLiteral("All prices in ") + q.CyName + QStringLiteral(", excluding VAT. This quotation valid for ") +
             QString::number(q.Valid) +
             QStringLiteral(" days.\r\nLead time begins after clearance of engineering questions (EQ), if any.\r\n"
                            "Lead time does not include shipment time (typically 2 days).\r\nDelivery conditions: ") +
             D + QStringLiteral(" (at place) Incoterms 2020.\r\nPrices ") +
             (noShip ? QStringLiteral("EXCLUDE") : QStringLiteral("include")) + QStringLiteral(" shipping costs."),
         false, A::Leading, A::Leading);
  // StartTxt may be empty; the line break added here is then removed by trimmed() when the notes
  // are printed.
  QString notes = q.StartTxt() + QStringLiteral("\r\n");
  if (!w.Services().AllowOffice())
    notes += QStringLiteral("Note: Additional charges may apply if the product requires special mechanical "
                            "processing or special handling.\r\n");
  notes += q.PriceCmt;
  y = w.Text(10.6, y, 20.0, y + 2.5, notes.trimmed(), false, A::Leading, A::Leading);
  if (p) y = w.ProductSection(*p, y);
  y = w.SectionHeading(QString(), y);
  w.Text(1.0, y, 10.5, 27.0,
         DateToStr(currentDateTime().date(), userFormat()) + QStringLiteral("\r\n") + q.Seller +
             QStringLiteral("\r\n") + q.SellerTitle,
         false, A::Leading, A::Leading);
  QString comment = q.Comment;
  // The note goes in front of the comment already collected, so the production notes from loading
  // stay.
  if (p && QList<int32_t>{25, 30, 33, 34, 35}.contains(p->ProdTypeID()))
    comment = QStringLiteral("Note: A shipping/handling charge may apply if not ordered for delivery together "
                             "with PCBs\r\n") + comment;
  w.Text(10.6, y, 20.0, 27.0, comment, false, A::Leading, A::Leading);
  // The foot starts at a fixed 27.0, the same limit that the seller and comment boxes above end
  // at.
  y = 27.0;
  w.Line(1.0, y, 20.0, y);
  w.Text(1.0, y, 20.0, y + 1.7, w.OfficeBlock(q.Office), true, A::Centre, A::Leading);
}

// Lays out a quotation made from a request, and uses several fields for other things than
// quotationLayout does: Shipper is the title line, QuoteNr is printed as the date, CustomerRef as
// the RFQ date, and SellerTitle is the left text block. Whoever sets a negative Office has to fill
// them accordingly.
void rfqLayout(TBusDocWriter& w, const TQuoteRec& q) {
  w.SetTitle(QStringLiteral("Quotation from RFQ for product ") + (q.Prod ? q.Prod->ProdNr() : QString()));
  w.NewPage();
  w.SetFontSize(18);
  w.Text(1.0, 1.0, 20.0, 2.0, q.Shipper, true, A::Centre);
  double y = 2.0;
  w.SetFontSize(14);
  y = w.Text(1.0, y, 20.0, y + 1.0, QStringLiteral("QUOTATION"), true, A::Centre);
  w.SetFontSize(8);
  w.Text(1.0, y, 2.2, y + 0.5, QStringLiteral("From:"), true, A::Trailing);
  w.Text(2.3, y, 10.5, y + 0.5, q.Seller);
  w.Text(11.0, y, 12.9, y + 0.5, QStringLiteral("To:"), true, A::Trailing);
  w.Text(13.0, y, 20.0, y + 0.5, q.User);
  y += 0.5;
  w.Text(1.0, y, 2.2, y + 0.5, QStringLiteral("Date:"), true, A::Trailing);
  w.Text(2.3, y, 10.5, y + 0.5, q.QuoteNr);
  w.Text(11.0, y, 12.9, y + 0.5, QStringLiteral("RFQ date:"), true, A::Trailing);
  w.Text(13.0, y, 20.0, y + 0.5, q.CustomerRef);
  y += 0.5;
  // The table is used here even for a single price or none.
  y = priceTable(w, q, y);
  w.SetFontSize(6);
  // The rate text is printed in this layout alone; quotationLayout leaves it out.
  w.Text(1.0, y, 6.0, y + 1.2, q.ExchRateText, false, A::Leading, A::Leading);
  // The product section follows the end of this text, so a longer price comment moves it down.
  y = w.Text(7.5, y, 20.0, y + 1.6, q.PriceCmt, false, A::Leading, A::Leading);
  if (q.Prod) y = w.ProductSection(*q.Prod, y);
  y = w.SectionHeading(QString(), y);
  w.Text(1.0, y, 10.5, 27.0, q.SellerTitle, false, A::Leading, A::Leading);
  w.Text(10.6, y, 20.0, 27.0, q.Comment, false, A::Leading, A::Leading);
  y = 27.0;
  // The small font of the texts above would otherwise carry over into the closing line.
  w.SetFontSize(8);
  w.Text(5.8, y + 0.7, 10.5, y + 1.7, QStringLiteral("This quotation prepared by"), true, A::Centre, A::Leading);
  w.DrawLogo(QStringLiteral("Tarnis"), 10.5, y + 0.6, 12.5, y + 1.69);
  w.DrawLogo(QStringLiteral("RFQ"), 12.6, y, 15.15, y + 1.69);
}

}  // namespace

QByteArray CreateQuotePdf(const TQuoteRec& q, TBusDocServices& services) {
  // Checked before the writer exists, so a refused record leaves no half-made document. The
  // message quotes the text that could not be read.
  if (q.BadNumber) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(*q.BadNumber));
  TBusDocWriter w(services);
  // The document must be open before a layout starts its page with NewPage, and the finished bytes
  // come from EndDoc.
  w.BeginDoc();
  // A negative office marks a quotation made from a request; zero and above take the usual layout.
  if (q.Office < 0)
    rfqLayout(w, q);
  else
    quotationLayout(w, q);
  return w.EndDoc();
}
