/*
 * Turns the Name=Value pages of an order into a confirmation PDF, one PDF page per position. Each
 * page is split into lines and its values are looked up by name. PositionComments sorts the free
 * text into comments, extra info and option lines, and has to run before orderSpecs, which prints
 * the option lines from the writer. The blocks pass a vertical position in centimetres down the
 * page, while the footer sits at fixed heights. GetInfo and the document information read the
 * first page only.
 */
#include "pricing/trnOrderConfDoc.h"

#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "pricing/trnBusDoc.h"
#include "product/trnProduct.h"

#include <QRegularExpression>

using NameValue::IndexOfName;
using NameValue::Value;

namespace {

using A = PdfTextAlign;

// The two-character alternative comes first so that a CR LF pair counts as one break and leaves no
// empty line behind. A lone CR does not split. The expression is built once, on first use.
const QRegularExpression& lineBreaks() {
  static const QRegularExpression re(QStringLiteral("\r\n|\n"));
  return re;
}

// Splits a page into the lines that Value and IndexOfName search. The non-breaking space entities
// become plain spaces first, so the values read from the list no longer hold them.
QStringList pageLines(const QString& page) {
  QString text = page;
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
  return text.split(lineBreaks());
}

// BVNUM is the fallback when InternOrdernumber is absent or empty.
QString internalNumber(const QStringList& p) {
  QString n = Value(p, QStringLiteral("InternOrdernumber"));
  return n.isEmpty() ? Value(p, QStringLiteral("BVNUM")) : n;
}

// Cuts at the first slash: "12/345" gives "345" and "1/2/3" gives "2/3". Without a slash the whole
// number comes back, trimmed.
QString afterSlash(const QString& n) {
  const qsizetype i = n.indexOf(QLatin1Char('/'));
  return (i < 0 ? n : n.mid(i + 1)).trimmed();
}

bool contains(const QString& s, const char* what) {
  return s.contains(QLatin1String(what), Qt::CaseInsensitive);
}

// Builds an address block from the four fields behind a prefix, so "SHIP" reads SHIPNAME,
// SHIPADDR, SHIPPOST and SHIPLAND. The token ##_13_10## inside a value stands for a line break. An
// empty field still takes its line; the contact line is added only when it has text.
QString address(const QStringList& p, const char* prefix) {
  auto v = [&](const char* key) {
    return Value(p, QString::fromLatin1(prefix) + QString::fromLatin1(key)).replace(QStringLiteral("##_13_10##"), QStringLiteral("\r\n"));
  };
  QString s = v("NAME") + QStringLiteral("\r\n") + v("ADDR") + QStringLiteral("\r\n") + v("POST") +
              QStringLiteral("\r\n") + v("LAND");
  const QString att = v("ATT").trimmed();
  if (!att.isEmpty()) s += QStringLiteral("\r\n\r\nAtt: ") + att;
  return s;
}

// A missing or unreadable type counts as 0 and therefore as a board. Types 2, 6, 10 and those
// above 16 are not boards.
bool isBoardPosition(const QStringList& p) {
  const int32_t type = StrToIntDef(Value(p, QStringLiteral("ProductTypeID")).trimmed(), 0);
  return type <= 16 && type != 2 && type != 6 && type != 10;
}

// Falls back to 1, so a position without a readable count is priced per board.
int32_t boardsOnPanel(const QStringList& p) {
  return StrToIntDef(Value(p, QStringLiteral("BrdsOnPanel")).trimmed(), 1);
}

// Draws the order data and the price table from y downwards and returns the bottom of the option
// lines box. Left and right boxes of a row share the same y, which moves on only after both are
// drawn.
double orderSpecs(TBusDocWriter& w, const QStringList& p, double y) {
  y = w.SectionHeading(QStringLiteral("Order specifications"), y);
  auto v = [&](const char* key) { return Value(p, QString::fromLatin1(key)); };
  w.Text(1.0, y, 4.2, y + 0.4, QStringLiteral("Your P.O. number:"), true);
  w.Text(4.2, y, 10.5, y + 0.4, v("ORDERNUM"));
  w.Text(10.5, y, 13.5, y + 0.4, QStringLiteral("Expected shipment:"), true);
  w.Text(13.5, y, 20.0, y + 0.4, v("DELDATE1"));
  y += 0.4;
  // DDP applies only when the name is absent from the page. A DELIVTERMS line with an empty value
  // stays empty.
  const QString D = IndexOfName(p, QStringLiteral("DELIVTERMS")) < 0 ? QStringLiteral("DDP") : v("DELIVTERMS");
  w.Text(1.0, y, 4.2, y + 0.4, QStringLiteral("Order placed by:"), true);
  w.Text(4.2, y, 10.5, y + 0.4, v("COMPANY"));
  w.Text(10.5, y, 13.5, y + 0.4, QStringLiteral("Delivery conditions:"), true);
  // For EXW the place named is the manufacturing location; for other terms it is the ship-to city.
  w.Text(13.5, y, 20.0, y + 0.4,
         D + QLatin1Char(' ') + (D.compare(QLatin1String("EXW"), Qt::CaseInsensitive) == 0 ? v("MANUFLOC") : v("SHIPCITY")) +
             QStringLiteral(" Incoterms 2020"));
  y += 0.4;
  w.Text(4.2, y, 10.5, y + 0.4, v("ATT"));
  w.Text(10.5, y, 13.5, y + 0.4, QStringLiteral("Payment terms:"), true);
  w.Text(13.5, y, 20.0, y + 0.4,
         v("TERMS") == QLatin1String("0") ? QStringLiteral("Prepaid") : QStringLiteral("Net ") + v("TERMS") + QStringLiteral(" days"));
  y += 0.4;
  w.Text(1.0, y, 4.2, y + 0.4, QStringLiteral("Ship to:"), true);
  w.Text(4.2, y, 10.5, y + 2.9, address(p, "SHIP"), false, A::Leading, A::Leading);
  w.Text(10.5, y, 13.5, y + 0.4, QStringLiteral("Invoice to:"), true);
  w.Text(13.5, y, 20.0, y + 2.9, address(p, "INV"), false, A::Leading, A::Leading);
  y += 2.9;
  const bool board = isBoardPosition(p);
  const int32_t brds = boardsOnPanel(p);
  // Demanding more than one board also keeps the division in the price rows away from zero. With 4
  // boards, a unit price of 12 prints as panel price 12 and board price 3.000.
  const bool panel = board && brds > 1;
  w.Text(1.0, y, 3.0, y + 0.4, QStringLiteral("Pricing:"), true);
  w.Text(3.0, y, 4.5, y + 0.4, QStringLiteral("Quantity"), true, A::Centre);
  w.Text(4.5, y, 11.5, y + 0.4, QStringLiteral("Description"), true);
  if (panel) w.Text(11.5, y, 13.5, y + 0.4, QStringLiteral("Board price"), true, A::Trailing);
  w.Text(13.5, y, 15.5, y + 0.4,
         panel ? QStringLiteral("Panel price") : board ? QStringLiteral("Board price") : QStringLiteral("Unit price"), true,
         A::Trailing);
  w.Text(15.5, y, 18.0, y + 0.4, QStringLiteral("Total price"), true, A::Trailing);
  y += 0.4;
  w.Line(3.0, y, 18.0, y);
  for (int i = 1; i <= 4; ++i) {
    // Reads the numbered fields of a row, such as Q1, DESC1, UPRI1 and EPRI1. A row with all four
    // blank is skipped without moving y, so it leaves no gap in the table.
    auto f = [&](const char* key) { return Value(p, QString::fromLatin1(key) + QString::number(i)); };
    const QString q = f("Q"), desc = f("DESC"), upri = f("UPRI"), epri = f("EPRI");
    if ((q + desc + upri + epri).trimmed().isEmpty()) continue;
    w.Text(3.0, y, 4.5, y + 0.4, QString::number(StrToIntDef(q.trimmed(), 1)), false, A::Centre);
    w.Text(4.5, y, 11.5, y + 0.4, desc, true);
    // Prices are numbers in the invariant format: one that is no number raises the conversion
    // error, so no confirmation goes out with a price it could not read.
    if (panel && !upri.isEmpty())
      w.Text(11.5, y, 13.5, y + 0.4, FormatFloat(QStringLiteral("0.000"), StrToFloat(upri) / brds), false,
             A::Trailing);
    w.Text(13.5, y, 15.5, y + 0.4, upri, false, A::Trailing);
    w.Text(15.5, y, 18.0, y + 0.4, FormatFloat(QStringLiteral("0.00"), StrToFloat(epri)), true, A::Trailing);
    y += 0.4;
  }
  w.Line(15.5, y, 18.0, y);
  QString total = v("TOTAL");
  // Two consecutive spaces mark a total with a prefix, and its first four characters are dropped:
  // "USD  120.00" becomes " 120.00" and, after trimming, "120.00". Other totals print as given.
  if (total.contains(QStringLiteral("  "))) total = total.mid(4).trimmed();
  w.Text(11.5, y, 15.5, y + 0.4, QStringLiteral("All prices in ") + v("CURRENCY"), false, A::Trailing);
  w.Text(15.5, y, 18.0, y + 0.4, total, false, A::Trailing);
  w.Text(18.0, y, 20.2, y + 0.4, QStringLiteral(" (excluding VAT)"));
  y += 0.4;
  return w.Text(1.0, y, 20.0, y + 1.3, w.OptionLines);
}

// A row of 0.7 cm that holds two lines at 6 pt. A box of exactly 0.7 cm keeps one line and would
// cut the rest, so the text is drawn into a box a hair taller, where it wraps; the next row still
// starts 0.7 cm below.
double twoLineRow(TBusDocWriter& w, double l, double t, double r, const QString& s) {
  w.Text(l, t, r, t + 0.75, s);
  return t + 0.7;
}

QStringList commentLines(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("<BR>"), QStringLiteral("\n"), Qt::CaseInsensitive);
  t.remove(QStringLiteral("@MANU"), Qt::CaseInsensitive);
  t.remove(QStringLiteral("@ASSY"), Qt::CaseInsensitive);
  return t.split(lineBreaks());
}

}  // namespace

// Works on two lists, a from COMMENT and b from PRODCMT. What is left of a, plus lines taken over
// from b and the product's options hint, becomes the returned text. Both out parameters are
// cleared first, because the caller passes the same strings for each page.
QString PositionComments(const QString& page, QString& extraInfo, QString& optionLines) {
  extraInfo.clear();
  optionLines.clear();
  const QStringList p = pageLines(page);
  TtrnProduct prod(pageLines(page).join(QStringLiteral("\r\n")));
  QStringList a = commentLines(Value(p, QStringLiteral("COMMENT")));
  QStringList b = commentLines(Value(p, QStringLiteral("PRODCMT")));
  // Blocks about other products of the order.
  const QString own = QStringLiteral("Product number ") + prod.ProdNr() + QLatin1Char(':');
  // A foreign block runs up to and including the next empty line, or to the end of the list if
  // there is none. After an erase i stays put, since the next line has moved into its place. The
  // colon in own keeps product 12 from matching a block about product 123.
  for (qsizetype i = 0; i < b.size();) {
    if (b.at(i).startsWith(QLatin1String("Product number "), Qt::CaseInsensitive) &&
        !b.at(i).contains(own, Qt::CaseInsensitive)) {
      qsizetype e = i;
      while (e < b.size() && !b.at(e).isEmpty()) ++e;
      b.erase(b.begin() + i, b.begin() + std::min(e + 1, b.size()));
    } else {
      ++i;
    }
  }
  // Both comments are applied before the loops below remove lines and markers, so the product gets
  // the codes in full.
  prod.ApplyComment(b.join(QStringLiteral("\r\n")));
  prod.ApplyComment(a.join(QStringLiteral("\r\n")));
  // Moves the "@OC1: " lines, without their six-character marker, to the option lines. Walking
  // backwards keeps the indexes valid after a removal, and it also sets the order: the PRODCMT
  // lines come first, and within each list the last line comes first.
  for (QStringList* list : {&b, &a})
    for (qsizetype i = list->size() - 1; i >= 0; --i)
      if (list->at(i).startsWith(QLatin1String("@OC1: "), Qt::CaseInsensitive)) {
        optionLines += list->at(i).mid(6) + QStringLiteral("\r\n");
        list->removeAt(i);
      }
  // Lines with one of these three codes are dropped whole; other lines lose only the marker and
  // stay in the comments.
  for (qsizetype i = a.size() - 1; i >= 0; --i) {
    if (contains(a.at(i), "@OC: NOELTEST") || contains(a.at(i), "@OC: IMPCTL") || contains(a.at(i), "@OC: IPC="))
      a.removeAt(i);
    else
      a[i].remove(QStringLiteral("@OC: "), Qt::CaseInsensitive);
  }
  // The presence of a THICK line decides here, not the product type used for the price table.
  const bool board = IndexOfName(p, QStringLiteral("THICK")) >= 0;
  for (const QString& line : b) {
    if (!contains(line, "@OC: ")) continue;
    bool skip = false;
    // Lines of b with one of these codes go neither into the comments nor into the extra info.
    for (const char* k : {"@OC: IPC=", "@OC: BURIEDDEPTHS=", "@OC: VIAPROT=", "@OC: PLATEDSLOTS", "@OC: IMPCTL",
                          "@OC: MICROVIAS", "@OC: CARBON", "@OC: KAPTON", "@OC: NOELTEST", "@OC: COUNTERSINK"})
      skip = skip || contains(line, k);
    if (skip) continue;
    if (!board)
      a << QString(line).remove(QStringLiteral("@OC: "), Qt::CaseInsensitive);
    else
      extraInfo += line;  // as given, with no separator: each "@OC: " marks where the next code starts
  }
  // The options must be set before OptionsHint is asked for its text below.
  prod.SetOptionStr(Value(p, QStringLiteral("OPTIONS")));
  QString c = (a.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + prod.OptionsHint(false, true)).trimmed();
  QString result;
  for (const QString& line : c.split(lineBreaks())) result += line + QStringLiteral("\r\n");
  // The test is on c because splitting an empty string yields one empty part, which would make
  // result a bare line break. The caller relies on an empty string to leave out the comments
  // heading.
  return c.isEmpty() ? QString() : result;
}

// Any index outside 0 to 6 gives an empty string.
QString TOrderConfRec::GetInfo(int32_t i) const {
  if (Pages.isEmpty()) return QString();
  const QStringList p = pageLines(Pages.first());
  const QString office = Value(p, QStringLiteral("OFF_NAME"));
  switch (i) {
    // The first match wins, ignoring case. The leading space in " Aps" and " China" means the word
    // must follow another one in the office name.
    case 0:
      if (contains(office, " Aps")) return OrderMailbox(QStringLiteral("Aps"));
      if (contains(office, " China")) return OrderMailbox(QStringLiteral("China"));
      if (contains(office, "DA RIR")) return OrderMailbox(QStringLiteral("DaRir"));
      return OrderMailbox(QStringLiteral("Other"));
    case 1: return office;
    case 2: return Value(p, QStringLiteral("OFF_PHONE"));
    case 3: {
      // Keeps what lies between the first slash and the next dot: "77/1234.2" gives "1234". Either
      // separator may be missing.
      QString n = internalNumber(p);
      if (n.contains(QLatin1Char('/'))) n = afterSlash(n);
      const qsizetype dot = n.indexOf(QLatin1Char('.'));
      return dot < 0 ? n : n.left(dot);
    }
    case 4: return Value(p, QStringLiteral("ATT"));
    case 5: return Value(p, QStringLiteral("SELLER"));
    case 6: return Value(p, QStringLiteral("ORDERNUM"));
    default: return QString();
  }
}

// Title, subject and author come from the first page; the content of each PDF page comes from its
// own position.
QByteArray CreateOrderConfPdf(const TOrderConfRec& conf, TBusDocServices& services) {
  if (conf.Count() == 0) return QByteArray();
  TBusDocWriter w(services);
  w.BeginDoc();
  const QStringList first = pageLines(conf.Pages.first());
  const QString n = afterSlash(internalNumber(first));
  w.SetTitle(Value(first, QStringLiteral("OFF_NAME")) + QStringLiteral(" Order confirmation"));
  QString subject = QStringLiteral("Order confirmation for order ") + n;
  if (!Value(first, QStringLiteral("ORDERNUM")).isEmpty())
    subject += QStringLiteral(" (your order ") + Value(first, QStringLiteral("ORDERNUM")) + QLatin1Char(')');
  w.SetSubject(subject);
  w.SetAuthor(Value(first, QStringLiteral("OFF_NAME")));
  for (int32_t page = 1; page <= conf.Count(); ++page) {
    const QString text = conf.Pages.at(page - 1);
    const QStringList p = pageLines(text);
    auto v = [&](const char* key) { return Value(p, QString::fromLatin1(key)); };
    w.NewPage();
    // Fills the writer's ExtraInfo and OptionLines anew for this position, so it must stay ahead
    // of orderSpecs, which prints the option lines.
    const QString C = PositionComments(text, w.ExtraInfo, w.OptionLines);
    const bool online = contains(v("SELLER"), "Online");
    w.DrawLogo(contains(v("OFF_NAME"), "DA RIR") ? QStringLiteral("DARIR") : QStringLiteral("Brenvik"), 1.0, 1.0, 5.875, 2.5);
    w.SetFontSize(10);
    if (online) w.Text(1.0, 1.0, 20.0, 1.5, QStringLiteral("PRELIMINARY"), true, A::Centre);
    w.Text(1.0, 1.5, 20.0, 2.0, QStringLiteral("ORDER CONFIRMATION"), true, A::Centre);
    w.Text(15.0, 1.7, 20.0, 2.6, QStringLiteral("Order number\r\n") + internalNumber(p), true, A::Trailing);
    // Back to the body size after the headings; the row heights below are laid out for 6 pt.
    w.SetFontSize(6);
    double y = orderSpecs(w, p, 2.4);
    // A fresh product built from the page alone. The comments applied in PositionComments went to
    // another instance.
    TtrnProduct prod(p.join(QStringLiteral("\r\n")));
    y = w.ProductSection(prod, y);
    y = w.SectionHeading(QString(), y) + 0.1;
    QString U;
    if (contains(v("OFF_NAME"), "Norge"))
      U = TermsOfSaleAddress(QStringLiteral("Norway"));
    else if (contains(v("OFF_COUNTRY"), "Denmark"))
      U = TermsOfSaleAddress(QStringLiteral("Denmark"));
    else
      U = TermsOfSaleAddress(QStringLiteral("Other"));
    y = twoLineRow(w, 1.0, y, 20.0,
               QStringLiteral("The customer is responsible for checking that this order confirmation is in "
                              "accordance with the order. Any discrepancies must be reported without delay. See ") +
                   U + QStringLiteral(" for complete terms and conditions of sale."));
    if (online)
      y = w.Text(1.0, y, 20.0, y + 0.4,
                 QStringLiteral("This preliminary order confirmation is subject to change upon review of the "
                                "product data and specifications prior to production."));
    if (!C.isEmpty()) {
      y = w.Text(1.0, y, 20.0, y + 0.4, QStringLiteral("Additional comments:"));
      w.Text(1.0, y, 10.5, y + 2.6, C, false, A::Leading, A::Leading);
    } else {
      // Takes the height of the missing heading, so the campaign text and the signature row start
      // at the same place with or without comments.
      y += 0.4;
    }
    QString K = v("CAMPAIGN");
    K.replace(QStringLiteral("<BR>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    K.replace(QStringLiteral("#NL#"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    K = K.trimmed();
    if (!K.isEmpty()) w.Text(10.6, y, 20.0, y + 1.9, K, false, A::Leading, A::Leading);
    y += 1.9;
    twoLineRow(w, 1.0, y, 10.6,
           v("OFF_DATE") + QStringLiteral("\r\n") +
               (online ? QStringLiteral("Preliminary confirmation of Tarnis Quorvane online order")
                       : v("SELLER") + QStringLiteral(", ") + v("OFF_NAME")));
    QString F = v("OFF_NAME") + QStringLiteral("\r\n") + v("OFF_ADDR") + QStringLiteral(", ") + v("OFF_POSTNR") +
                QLatin1Char(' ') + v("OFF_CITY") + QStringLiteral(", ") + v("OFF_COUNTRY") + QStringLiteral("\r\n");
    if (!v("OFF_PHONE").isEmpty()) F += QStringLiteral("Phone: ") + v("OFF_PHONE");
    // The gap separates the phone from the email, or from the VAT number when there is no email to
    // end the line.
    if (!v("OFF_PHONE").isEmpty() || !v("OFF_EMAIL").isEmpty()) F += QString(15, QLatin1Char(' '));
    if (!v("OFF_EMAIL").isEmpty()) F += v("OFF_EMAIL") + QStringLiteral("\r\n");
    if (!v("OFF_ORGNR").isEmpty()) F += QStringLiteral("VAT #: ") + v("OFF_ORGNR");
    // An email ends its line and pushes the VAT number onto another one, so the footer starts 0.3
    // cm higher to make room.
    const double f = v("OFF_EMAIL").isEmpty() ? 27.6 : 27.3;
    w.Line(1.0, f, 20.0, f);
    // The page number hangs below the footer box: with an email, 27.3 + 1.4 + 0.25 puts it at
    // 28.95 cm.
    const double g = w.Text(1.0, f, 20.0, f + 1.4, F, true, A::Centre, A::Leading) + 0.25;
    w.Text(1.0, g, 20.0, g + 0.5, QStringLiteral("Page %1 of %2").arg(page).arg(conf.Count()), true, A::Centre,
           A::Leading);
  }
  return w.EndDoc();
}
