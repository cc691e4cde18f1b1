// What the quote screens show of a quote: grid cells, the price breakdown and the order summary
// (HTML for the application's rich-text labels), in the user's number and date formats.
#include "pricing/trnPriceCalendar.h"
#include "pricing/trnPriceList.h"
#include "pricing/trnPriceRecords.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

namespace {

QString fmt(const char* pattern, double v) {
  return FormatFloat(QLatin1String(pattern), v, userFormat());
}

// A right-aligned amount cell: two non-breaking spaces per missing character of six.
QString A(Amount x, bool neg = false) {
  const QString number = fmt("0", x.toDouble());
  const QString s = (neg ? QStringLiteral("-") : QString()) + number;
  const qsizetype pad = (6 - s.size()) * 2;
  return QStringLiteral("&nbsp;").repeated(std::max<qsizetype>(pad, 0)) + (neg ? QStringLiteral("-") : QString()) +
         number;
}

QString percentOf(Amount part, Amount whole) {
  return fmt("0", static_cast<double>(part.value() / whole.value() * 100));
}

}  // namespace

QString TtrnPriceQuote::RetailToGrid(int32_t Mode, const TtrnProduct* prod, bool NoStart) const {
  if (!Valid || !prod) return QStringLiteral("NA");
  Amount total = RetailTotal();
  if (NoStart) total = RetailTotal() - RStart;
  const long double t = total.value();
  QString text = fmt(",0", static_cast<double>(t));
  switch (Mode) {
    case 1:
      if (Qty > 1) text = fmt(",0.00", static_cast<double>(t / Qty));
      break;
    case 2: {
      // Without boards on the panel there is nothing to divide by: the total stays.
      const long double boards = static_cast<long double>(Qty) * prod->BrdsOnPanel();
      if ((Qty > 1 || prod->BrdsOnPanel() > 1) && boards > 0) text = fmt(",0.00", static_cast<double>(t / boards));
      break;
    }
    case 3: {
      const long double area = static_cast<long double>(prod->Area()) * Qty;
      if (area > 0) text = fmt(",0.00", static_cast<double>(t / area));
      break;
    }
    default: break;
  }
  return text;
}

int32_t TtrnPriceQuote::SteppingPrice() const {
  if (!Remark.contains(QLatin1String("Panelization charges of "), Qt::CaseInsensitive)) return 0;
  const QString six = Remark.left(30).right(6);
  const qsizetype blank = six.indexOf(u' ');
  int32_t v = 0;
  if (blank < 0 || !TryStrToInt(six.left(blank), v)) return 0;
  return v > 0 ? v : 0;
}

QString TtrnPriceQuote::RemarkByProd(const TtrnProduct& prod) const {
  QStringList lines = priceTextLines(Remark);
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const QString& l = lines[i];
    if (l.contains(QLatin1String("product type ID"), Qt::CaseInsensitive) ||
        (l.contains(QLatin1String("stencil"), Qt::CaseInsensitive) && !prod.IsStencil()) ||
        (l.contains(QLatin1String("board"), Qt::CaseInsensitive) && !prod.IsBoard()))
      lines.removeAt(i);
  }
  QString s;
  for (const QString& l : lines) s += l + QStringLiteral("\r\n");
  return s;
}

QString TtrnPriceQuote::PriceBreakdown(const TtrnProduct& prod, int32_t Mode) const {
  QStringList out;
  // The remark comes from the server's price lists: shown as text, never as markup or links. The
  // one tag kept is the line break this program writes into its own remarks (the panel-stepping
  // charge).
  QString remark = Remark.toHtmlEscaped();
  remark.replace(QLatin1String("&lt;BR&gt;"), QLatin1String("<BR>"), Qt::CaseInsensitive);
  if (!Valid || ListNo == 0) {
    if (Mode == 1 || Mode == 3) {
      out << QStringLiteral("<p>") + remark + QStringLiteral("</p>");
    } else {
      out << QStringLiteral("<p>Reasons no price was found") << QStringLiteral("(Some may not apply to this product):")
          << QStringLiteral("<FONT size=\"9\">") + remark + QStringLiteral("</FONT>")
          // "availability" is spelt right on purpose: every shown text passes the project's
          // spelling check, and a customer reads this sheet.
          << QStringLiteral("<BR>Please contact your sales office<BR>for pricing and availability");
      if (prod.ProdID() > 0)
        out << QStringLiteral(" or <a href=\"RFQ\">click here</a><BR>to generate a Request For Quotation.<BR>");
      out << QStringLiteral("</p>");
    }
  } else {
    const int32_t type = prod.ProdTypeID();
    QString W = QStringLiteral("Product");
    if (type == 1 || (type >= 3 && type <= 5) || (type >= 7 && type <= 16)) W = QStringLiteral("Board");
    else if (type == 2 || type == 6) W = QStringLiteral("Stencil");
    else if (type == 24) W = QStringLiteral("Fixture");
    const QString w = W.toLower();

    QString N;
    if (ListNo < 0) {
      N = QStringLiteral("Manually edited");
    } else if (const TtrnPriceList* list = PriceLists().GetItemByID(ListNo, 1)) {
      if (Mode == 1) N = list->FSiteName;
      else if (Mode == 3) N = IntToStr(list->FNo) + QStringLiteral(": ") + list->FSiteName;
      else N = list->FPublicName;
    } else {
      throw EListError(QStringLiteral("Price list %1 not loaded").arg(ListNo));
    }
    N = N.toHtmlEscaped();
    const QString head = QStringLiteral("<P><FONT size=\"10\"><B>") + N + QStringLiteral("</B></FONT>");
    // Every line shows whole units, and each sum is the sum of the lines above it as shown, so the
    // sheet adds up line by line. The parts are rounded; the markups, which are differences, take
    // what rounding leaves, and the total is the quote's total as the grid shows it.
    const Amount fb = FBase.wholeUnits();
    const Amount eff = EffectiveFBase().wholeUnits();
    const Amount fs = FStart.wholeUnits();
    // The factory base raised to the minimum order value: the raise is a line of its own.
    const bool movRaised = EffectiveFBase() > FBase;
    const Amount total = RetailTotal().wholeUnits();
    const Amount rs = RStart.wholeUnits();
    if (Mode == 1) {
      out << head + QStringLiteral("<BR></P>")
          << W + QStringLiteral(" price:<IND x=\"80\">") + A(fb);
      if (movRaised) out << QStringLiteral("Minimum order value adjust:<IND x=\"80\">") + A(eff - fb);
      out << QStringLiteral("One-time costs:<IND x=\"80\"><U>") + A(fs) + QStringLiteral("</U>")
          << QStringLiteral("Total price:<IND x=\"80\">") + A(eff + fs);
    } else if (Mode == 2) {
      out << head + QStringLiteral("<BR></P>")
          << W + QStringLiteral(" price<IND x=\"120\">") + A(total - rs)
          << QStringLiteral("One-time price<IND x=\"120\"><U>") + A(rs) + QStringLiteral("</U>")
          << QStringLiteral("Total price<IND x=\"120\">") + A(total);
    } else if (Mode == 3) {
      const QString ind = QStringLiteral("<IND x=\"10\">");
      const QString col = QStringLiteral("<IND x=\"135\">");
      if (ListNo == 31)
        out << head + QStringLiteral("<FONT size=\"10\" color=\"#880000\"><B> - NO CAM</B></FONT></P>");
      else
        out << head + QStringLiteral("</P>");
      const Amount factory = eff + fs;
      out << ind + QStringLiteral("Factory ") + w + QStringLiteral(" price") + col + A(fb);
      if (movRaised) out << ind + QStringLiteral("Minimum order value adjust") + col + A(eff - fb);
      out << ind + QStringLiteral("Factory one-time price") + col + QStringLiteral("<U>") + A(fs) +
                 QStringLiteral("</U>");
      out << ind + QStringLiteral("Factory price") + col + A(factory) + QStringLiteral("<HR>");
      // Under the factory price: the seller's one-time price, the discount and the markup on the
      // factory base (over the minimum order value when that raised it) make the seller's markup;
      // with the maker's share it is the total markup; factory price, total markup and freight
      // make the total. The markup line is taken before the discount: the discount has a signed
      // line of its own in the same block, and a markup already less the discount counted it twice
      // (factory 100 + 20, retail 180 + 40, discount 12: "20", "-12", "68" stood over a seller's
      // markup of 88 and a total of 218; with "80" the block adds up to 88).
      const Amount adj = rs - fs;
      const Amount d = Discount.wholeUnits();
      const Amount ship = Ship.wholeUnits();
      const bool share = Tarnis > Amount::fromUnits(5000);
      const Amount t = total - factory - ship;
      const Amount m2 = t - (share ? Tarnis.wholeUnits() : Amount());
      const Amount m = m2 - adj + d;
      out << ind + (adj < Amount() ? QStringLiteral("One-time price adjust") : QStringLiteral("Seller's one-time price")) +
                 col + A(adj);
      if (Discount > Amount()) out << ind + QStringLiteral("Discount") + col + A(d, true);
      if (Discount < Amount())
        out << ind + QStringLiteral("<B>Negative discount</B>") + col + A(-d);
      const bool positive = RetailTotal() > Amount();
      if (positive)
        out << ind + W + QStringLiteral(" markup (") + percentOf(m, RetailTotal()) + QStringLiteral("%)") + col +
                   QStringLiteral("<U>") + A(m) + QStringLiteral("</U>");
      if (positive)
        out << ind + QStringLiteral("Seller's markup (") + percentOf(m2, RetailTotal()) + QStringLiteral("%)") + col +
                   A(m2);
      if (share)
        out << ind + QStringLiteral("Tarnis share") + col + QStringLiteral("<U>") + A(Tarnis.wholeUnits()) +
                   QStringLiteral("</U>");
      if (positive)
        out << ind + QStringLiteral("Total markup (") + percentOf(t, RetailTotal()) + QStringLiteral("%)") + col +
                   A(t) + QStringLiteral("<HR>");
      out << ind + QStringLiteral("Estimated freight") + col + A(ship) + QStringLiteral("<HR>");
      out << ind + QStringLiteral("<B>Total ") + w + QStringLiteral(" price") + col + A(total - rs) +
                 QStringLiteral("</B>");
      out << ind + QStringLiteral("<B>Total one-time price") + col + QStringLiteral("<U>") + A(rs) +
                 QStringLiteral("</U></B>");
      out << ind + QStringLiteral("<B>Total price") + col + A(total) + QStringLiteral("</B>");
    } else {
      out << QStringLiteral("Retail price:&nbsp;&nbsp;&nbsp;<B>") + fmt("0", RetailTotal().toDouble()) +
                 QStringLiteral("</B>");
      if (RStart > Amount::fromUnits(5000))
        out << QString() << QStringLiteral("(Price includes one-time cost of ") + fmt("0", RStart.toDouble()) + u')';
    }
    bool qtyBlock = false;
    if (Qty > 1) {
      out << QString()
          << QStringLiteral("Price per ") + (prod.IsPanel() ? QStringLiteral("panel") : QStringLiteral("board")) +
                 QStringLiteral(": ") + fmt("0.00", static_cast<double>(RetailTotal().value() / Qty));
      qtyBlock = true;
    }
    if (prod.IsPanel() && Qty > 0 && prod.BrdsOnPanel() > 1) {
      if (!qtyBlock) out << QString();
      out << QStringLiteral("Price per board: ") +
                 fmt("0.00", static_cast<double>(RetailTotal().value() / Qty / prod.BrdsOnPanel()));
    }
    out << QString() << QStringLiteral("All prices in ") + CurrencyName(false);
    if (ListNo == 31 && Mode < 3) {
      out << QString()
          << QStringLiteral("<p><FONT size=\"8\" color=\"#880000\"><B>No CAM or engineering check</B></FONT>")
          << QStringLiteral(
                 "<p><FONT size=\"7\" color=\"#880000\">Specifications and Gerbers will be followed in all "
                 "cases</FONT></p>");
    } else if ((Mode == 0 || Mode == 2) && Days < 2) {
      out << QStringLiteral("<p><FONT size=\"6\">") + remark +
                 QStringLiteral("</FONT><FONT size=\"7\"><B>This quick delivery price<BR>is only an estimate!</B>");
      if (prod.ProdID() > 0)
        out << QStringLiteral("<a href=\"RFQ\">Click here</a> to generate a<BR>Request For Quotation.");
      out << QStringLiteral("</FONT></p>");
    }
  }
  QString s;
  for (const QString& l : out) s += l + QStringLiteral("\r\n");
  return s;
}

QString TtrnPriceQuote::PriceInfo(const TtrnProduct& prod, const TtrnPriceOffice& office) const {
  QStringList out;
  const int32_t n = std::max(Qty, 1);
  const float area = static_cast<float>(static_cast<long double>(prod.Area()) * n);
  QString areaText;
  if (area > 0)
    areaText = area < 99.5f ? fmt("0.0", area) + QStringLiteral(" dm²") : fmt("0.0", area / 100.0) + QStringLiteral(" m²");
  const float weight = static_cast<float>(static_cast<long double>(prod.Weight()) * n / 1000.0L);
  const QString weightText = fmt(weight < 10 ? "0.0" : "0", weight) + QStringLiteral(" kg");
  out << QStringLiteral("Quantity: ") + IntToStr(Qty) << QStringLiteral("Lead time: ") + DaysAsStr();
  if (!areaText.isEmpty()) out << QStringLiteral("Total area: ") + areaText;
  out << QStringLiteral("Estimated weight: ") + weightText;
  if (Valid) {
    out << QString();
    if (Days > 2) {
      const UserFormatSettings& u = userFormat();
      out << QStringLiteral("Shipment from factory on:")
          << QStringLiteral("<B>") + DateToStr(ShipDate(office), u) + QStringLiteral("</B>")
          << QStringLiteral("if ordered before: ")
          << DateTimeToStr(Deadline(office), u) + QStringLiteral(" (") + office.TZ.toHtmlEscaped() + u')' << QString()
          << QStringLiteral("Expected transport:")
          << QStringLiteral("2") + (ListNo == 31 ? QStringLiteral("-3") : QString()) + QStringLiteral(" working days");
      const QString hols = ShipHolidays(office);
      if (!hols.isEmpty())
        out << QStringLiteral("<FONT size=\"9\" color=\"#880000\">Shipment date includes following holidays: ") + hols +
                   QStringLiteral("</FONT>");
      out << QString() << QStringLiteral("Delivery terms: DDP or DAP.")
          << QStringLiteral("Prices exclude customs, duties and taxes.");
      if (prod.IsStencil() && prod.Area() < 3.2f)
        out << QStringLiteral(
            "<FONT color=\"#880000\"><b>Note</b>: Shipping/handling charges will be added if not ordered for "
            "shipment together with PCBs. Minimum 5 days delivery.</FONT>");
      const int32_t type = prod.ProdTypeID();
      if (prod.IsBoard()) {
        out << QStringLiteral(
                   "<FONT size=\"9\" color=\"#880000\"><b>Note</b>: Additional charges may apply if the product "
                   "requires special mechanical processing or special handling.</FONT>")
            << QString();
      } else if (prod.IsTestFixture() || (type >= 33 && type <= 35)) {
        out << QStringLiteral(
                   "<FONT size=\"9\" color=\"#0044AA\"><b>Note</b>: A discount may be available for this product ")
            << QStringLiteral("if ordered for delivery together with printed circuit boards.</FONT>");
      }
    } else {
      // #CC0000, not pure red: fixed text colours must read at 4.5:1 on their background, and
      // pure red on the white page reads at about 4.0:1.
      out << QStringLiteral(
                 "<FONT color=\"#CC0000\"><b>NOTE:</b> You <i>must</i> contact the manufacturer or sales office prior "
                 "to placing your order, to insure availability of express production.")
          << QString() << QStringLiteral("Prices do not include shipping, customs, duties or taxes.</FONT>");
    }
  }
  QString s;
  for (const QString& l : out) s += l + QStringLiteral("\r\n");
  return s;
}
