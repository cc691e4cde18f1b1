/*
 * Builds the row a quotation is saved as. MakeQuoteRow collects the ids and has the helpers write
 * the price grid and the quotation's terms as texts; AppendQuoteRow then copies the finished row
 * into a table. ReadStoredQuoteInfo and ReadStoredQuotePrice parse these same texts, so keys,
 * separators and the order of the indexes have to change on both sides together.
 */
#include "orders/QuoteRecord.h"

#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"

#include <QStringList>

#include <cstdlib>

// 5 March 2024, 14:07:09.042 with random 7 gives "050324-1407-0904207". The padding keeps the
// length constant, and QuoteNumberDate relies on day, month and year coming first.
QString MakeQuoteNumber(const QDateTime& localTime, int random) {
  return localTime.toString(QStringLiteral("ddMMyy-HHmm-sszzz")) +
         QStringLiteral("%1").arg(std::abs(random) % 100, 2, 10, QLatin1Char('0'));
}

QString StoredQuoteNumber(const QString& quoteNo) {
  QString s = quoteNo;
  return s.remove(u'-');
}

// The random digits make equal numbers within one millisecond unlikely, not impossible.
QString QuoteNumberSource::Next() {
  return MakeQuoteNumber(currentDateTime().toLocalTime(), int(fGenerator.bounded(100)));
}

QString QuoteOptionText(const TtrnProduct& product) {
  const QString options = product.OptionStr();
  if (options.isEmpty()) return QStringLiteral("ULCert");
  return product.ULCert() ? QStringLiteral("ULCert,") + options : options;
}

QString QuoteListIdText(const TtrnPriceQuoteArray& quotes) {
  QStringList numbers;
  for (const auto& row : quotes.fQuotes)
    for (const TtrnPriceQuote& q : row) {
      // Cells without a quantity were never priced. Validity is not asked for, so a list that
      // refused a cell can be named here although QuotePricesText writes no line for it.
      if (q.Qty <= 0) continue;
      const QString no = IntToStr(std::abs(q.ListNo));
      if (!numbers.contains(no)) numbers << no;
    }
  numbers.sort();  // as texts: "10" before "9", which readers of stored rows expect
  return joinCommaText(numbers);
}

QString QuotePricesText(const TtrnPriceQuoteArray& quotes, int32_t dayCnt, int32_t qtyCnt) {
  QString s;
  // Lines run through the lead times of one quantity before the next: 11, 21, 31, then 12. Both
  // counts must stay single-digit, because the reader takes one character for each index.
  for (int32_t j = 1; j <= qtyCnt; ++j)
    for (int32_t i = 1; i <= dayCnt; ++i) {
      const TtrnPriceQuote q = quotes.GetQuote(i, j);
      if (!q.Valid) continue;
      // The price without the one-time costs, which follow it: the quotation viewer and the printed
      // quotation add the two, so a total here would count the one-time costs twice. Each is
      // rounded on its own, as the order's product and tooling lines are, and the server holds an
      // order's product line to this price.
      const Amount price = q.RetailTotal() - q.RStart;
      // Lead time 2, quantity 3, list 5, a total of 1500 and one-time costs of 300 give
      // "23=5|1200|300".
      s += QStringLiteral("%1%2=%3|%4|%5\r\n")
               .arg(i)
               .arg(j)
               .arg(std::abs(q.ListNo))
               .arg(FormatFloat(QStringLiteral("0"), price.toDouble()),
                    FormatFloat(QStringLiteral("0"), q.RStart.toDouble()));
    }
  return s;
}

QString QuoteNvpsText(const TtrnPriceQuoteArray& quotes, const TQuoteNvpsInfo& info) {
  // The first cell also supplies the country, here and in MakeQuoteRow, so the row and its text
  // agree on it.
  const TtrnPriceQuote& first = quotes.fQuotes[0][0];
  QStringList lines;
  // An empty first cell (nothing was priced) carries no currency of its own: the quotation's is
  // named then, not the dollars an empty quote starts in.
  const QString currency =
      first.ListNo != 0 ? first.CurrencyName(false) : CurrencyCodeByID(info.CurrID);
  lines << QStringLiteral("CurrID=") + IntToStr(info.CurrID)
        << QStringLiteral("Currency=") + currency
        << QStringLiteral("Rate=") + FormatFloat(QStringLiteral("0.0###"), info.Rate)
        << QStringLiteral("ListID=") + QuoteListIdText(quotes)
        << QStringLiteral("CountryID=") + IntToStr(first.CountryID)
        << QStringLiteral("LicenseID=") + IntToStr(info.LicenseID)
        << QStringLiteral("Build=") + IntToStr(info.Build)
        << QStringLiteral("AppID=") + IntToStr(info.AppID)
        << QStringLiteral("OfficeID=") + IntToStr(info.OfficeID)
        << QStringLiteral("Qtys=") + info.Qtys << QStringLiteral("Days=") + info.Days
        << QStringLiteral("Valid=") + IntToStr(info.Valid);
  if (!info.Options.isEmpty()) lines << QStringLiteral("Options=") + info.Options;
  // Joined, so no line break follows the last entry, unlike in the prices text.
  return lines.join(QStringLiteral("\r\n"));
}

TQuoteRow MakeQuoteRow(const TtrnProduct& product,
                       const TtrnPriceQuoteArray& quotes,
                       int32_t dayCnt,
                       int32_t qtyCnt,
                       const QString& quoteNo,
                       const TQuoteNvpsInfo& info,
                       int32_t companyID) {
  // The counts must match the lists in info.Days and info.Qtys: price lines refer to lead times
  // and quantities by their position there.
  TQuoteRow row;
  row.LicenseID = info.LicenseID;
  row.CurrencyID = info.CurrID;
  row.StackupID = product.StyleID();
  row.ProductID = product.ProdID();
  row.ProdTypeID = product.ProdTypeID();
  row.CompanyID = companyID;
  row.CountryID = quotes.fQuotes[0][0].CountryID;
  // The dashes are dropped here, so the caller may pass the number as it is displayed.
  row.QuoteNumber = StoredQuoteNumber(quoteNo);
  row.PriceList = QuoteListIdText(quotes);
  row.Days = info.Days;
  row.Qty = info.Qtys;
  row.Prices = QuotePricesText(quotes, dayCnt, qtyCnt);
  row.NVPs = QuoteNvpsText(quotes, info);
  row.ProdNVPs = product.GetNVPs();
  return row;
}

void AppendQuoteRow(MemTable& table, const TQuoteRow& row) {
  // This has to come first: the calls below name a field but no record, so they need the new
  // record to be the current one.
  table.Append();
  table.SetFieldValue(QStringLiteral("LicenseID"), row.LicenseID);
  table.SetFieldValue(QStringLiteral("CurrencyID"), row.CurrencyID);
  table.SetFieldValue(QStringLiteral("StackupID"), row.StackupID);
  table.SetFieldValue(QStringLiteral("ProductID"), row.ProductID);
  table.SetFieldValue(QStringLiteral("ProdTypeID"), row.ProdTypeID);
  table.SetFieldValue(QStringLiteral("CompanyID"), row.CompanyID);
  table.SetFieldValue(QStringLiteral("CountryID"), row.CountryID);
  table.SetFieldValue(QStringLiteral("QuoteNumber"), row.QuoteNumber);
  table.SetFieldValue(QStringLiteral("PriceList"), row.PriceList);
  table.SetFieldValue(QStringLiteral("Days"), row.Days);
  table.SetFieldValue(QStringLiteral("Qty"), row.Qty);
  table.SetFieldValue(QStringLiteral("Prices"), row.Prices);
  table.SetFieldValue(QStringLiteral("NVPs"), row.NVPs);
  table.SetFieldValue(QStringLiteral("ProdNVPs"), row.ProdNVPs);
}
