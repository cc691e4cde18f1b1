/*
 * Turns the texts of a stored quotation back into values: the name-value text into a
 * StoredQuoteInfo, the price lines into grid cells, the quotation number into a date for the
 * expiry check. Details are read leniently, with a default for a number that cannot be read, while
 * a bad price line yields nothing. On the way to an order, QuotePanelListNo packs list and country
 * into one number and StoredQuoteCell takes them apart again. No values are kept between calls.
 */
#include "orders/QuoteDetailData.h"

#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "pricing/trnPriceList.h"
#include "product/trnImageUtils.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcQuoteDetail, "qel.orders.quotedetail")

namespace {

// Prices beyond this are no prices: the line is skipped instead of overflowing a total or the
// cart's fixed-point amounts.
constexpr double kMaxStoredAmount = 1e12;

bool isTrue(const QString& s) {
  return s.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The first `n` entries of a comma list; an entry that is no number, or a missing one, is -1.
template <size_t N>
std::array<int32_t, N> commaInts(const QString& text) {
  std::array<int32_t, N> r;
  // Filled first, so that positions beyond a short list stay -1: "5,x" read for six entries gives
  // 5 and then five times -1.
  r.fill(-1);
  const QStringList parts = text.split(QLatin1Char(','));
  for (size_t i = 0; i < N && i < size_t(parts.size()); ++i)
    r[i] = StrToIntDef(parts[qsizetype(i)].trimmed(), -1);
  return r;
}

// Zero stands for a missing or non-digit character. It lies outside both index ranges, so the
// range check in ReadStoredQuotePrice refuses such a name.
int digitAt(const QString& s, qsizetype i) {
  if (i >= s.size()) return 0;
  const char16_t c = s.at(i).unicode();
  return c >= u'0' && c <= u'9' ? int(c - u'0') : 0;
}

int twoDigits(const QString& s, qsizetype from, int def) {
  int32_t v = 0;
  return TryStrToInt(QStringView(s).mid(from, 2), v) ? v : def;
}

// A stored amount in whole units; nothing when it is no number or no plausible price.
std::optional<int64_t> storedAmount(const QString& text) {
  double v = 0;
  // The finite check is needed besides the limit: a NaN compares false with everything and would
  // pass the size test.
  if (text.isEmpty() || !TryStrToFloat(text, v) || !std::isfinite(v) ||
      std::fabs(v) > kMaxStoredAmount)
    return std::nullopt;
  return Round(v);
}

}  // namespace

StoredQuoteInfo ReadStoredQuoteInfo(const QString& nvps) {
  StoredQuoteInfo info;
  const QStringList lines = priceTextLines(nvps);
  if (nvps.trimmed().isEmpty()) return info;
  info.Empty = false;
  using NameValue::Value;
  info.LicenseID = Value(lines, QStringLiteral("LicenseID"));
  info.LicenseNo = StrToIntDef(info.LicenseID.trimmed(), 0);
  info.OfficeID = StrToIntDef(Value(lines, QStringLiteral("OfficeID")).trimmed(), 0);
  info.Assy = isTrue(Value(lines, QStringLiteral("Assy")));
  info.NoPCB = isTrue(Value(lines, QStringLiteral("NoPCB")));
  info.AppID = StrToIntDef(Value(lines, QStringLiteral("AppID")).trimmed(), 0);
  info.Build = Value(lines, QStringLiteral("Build"));
  info.Email = Value(lines, QStringLiteral("Email")).trimmed();
  info.Currency = Value(lines, QStringLiteral("Currency"));
  info.CurrID = StrToIntDef(Value(lines, QStringLiteral("CurrID")).trimmed(), 0);
  double rate = 1.0;
  // A rate that cannot be read leaves the default of 1.0 in the record.
  if (TryStrToFloat(Value(lines, QStringLiteral("Rate")).trimmed(), rate) && std::isfinite(rate))
    info.Rate = float(rate);
  info.Valid = StrToIntDef(Value(lines, QStringLiteral("Valid")).trimmed(), 30);
  info.CountryID = StrToIntDef(Value(lines, QStringLiteral("CountryID")).trimmed(), 0);
  info.Days = commaInts<6>(Value(lines, QStringLiteral("Days")));
  info.Qtys = commaInts<8>(Value(lines, QStringLiteral("Qtys")));
  return info;
}

QString StoredQuoteOfficeText(const QString& office, int32_t officeID) {
  if ((officeID >= 1 && officeID <= 6) || officeID == 8) return QStringLiteral("Brenvik ") + office;
  return office;
}

QDate QuoteNumberDate(const QString& quoteNo) {
  // "150324" gives 15 March 2024. Numbers with and without dashes both work, because the first
  // dash follows the sixth character.
  const QDate date(2000 + twoDigits(quoteNo, 4, 0), twoDigits(quoteNo, 2, 1),
                   twoDigits(quoteNo, 0, 1));
  return date.isValid() ? date : QDate(2000, 1, 1);
}

bool StoredQuoteExpired(const QString& quoteNo, int32_t validDays, const QDate& today) {
  // The last day still counts: made on 1 March with 30 days, a quotation holds through 31 March
  // and is expired from 1 April.
  return today > QuoteNumberDate(quoteNo).addDays(validDays);
}

// "23=5|1 234,5 kr|100" becomes lead time 2, quantity 3, list 5, price 1234 (1234.5 rounded to
// even) and one-time costs 100.
std::optional<StoredQuotePrice> ReadStoredQuotePrice(const QString& line) {
  const QString name = NameValue::NameOf(line);
  StoredQuotePrice p;
  p.Day = digitAt(name, 0);
  p.Qty = digitAt(name, 1);
  if (p.Day < 1 || p.Day > 6 || p.Qty < 1 || p.Qty > 8) return std::nullopt;
  QString value = NameValue::ValueOf(line);
  value.remove(QLatin1String("kr"), Qt::CaseInsensitive);
  // Blanks of every kind: other applications group thousands with no-break spaces too.
  value.removeIf([](QChar c) { return c.isSpace(); });
  value.replace(QLatin1Char(','), QLatin1Char('.'));
  const QStringList parts = value.split(QLatin1Char('|'));
  p.ListNo = StrToIntDef(parts.value(0), 0);
  if (p.ListNo == 0) return std::nullopt;
  const std::optional<int64_t> price = storedAmount(parts.value(1));
  // A missing third part and an empty one differ: "23=5|400" has one-time costs of 0, but
  // "23=5|400|" is refused.
  const std::optional<int64_t> start =
      parts.size() > 2 ? storedAmount(parts.at(2)) : std::optional<int64_t>(0);
  if (!price || !start) {
    qCWarning(lcQuoteDetail) << "unreadable price line skipped:" << line;
    return std::nullopt;
  }
  p.Price = *price;
  p.Start = *start;
  return p;
}

std::vector<StoredQuotePrice> ReadStoredQuotePrices(const QString& prices) {
  std::vector<StoredQuotePrice> result;
  // Two lines for the same cell both stay in the result.
  for (const QString& line : priceTextLines(prices))
    if (std::optional<StoredQuotePrice> p = ReadStoredQuotePrice(line)) result.push_back(*p);
  return result;
}

std::optional<QString> StoredQuoteListName(int32_t listNo, const TtrnPriceLists& lists) {
  if (listNo == kForwardedQuoteList) return QStringLiteral("TR forwarded quote");
  const auto it = lists.Lists().find(listNo);
  if (it == lists.Lists().end() || !it->second) return std::nullopt;
  return it->second->FName;
}

std::optional<int32_t> QuotePanelListNo(int32_t listNo, int32_t countryID) {
  if (listNo <= 0 || countryID < 0 || countryID > 999) return std::nullopt;
  // List 12 and country 47 give 12047. A country of 1000 or more would spill into the list number,
  // hence the limit above; the 64-bit product lets the size be checked before narrowing.
  const int64_t n = int64_t(listNo) * 1000 + countryID;
  if (n > INT32_MAX) return std::nullopt;
  return int32_t(n);
}

TtrnPriceQuote StoredQuoteCell(
    int32_t days, int32_t qty, int32_t currID, int32_t panelListNo, int64_t board, int64_t start) {
  TtrnPriceQuote q;
  q.Clear();
  q.Days = days;
  q.Qty = qty;
  q.CurrID = currID;
  q.Valid = true;
  q.ListNo = panelListNo / 1000;
  q.CountryID = panelListNo % 1000;
  q.SiteID = ListNoToSiteID(q.ListNo);
  // Whole amounts are scaled by 10000, so 125 is passed as 1250000. Amounts within
  // kMaxStoredAmount reach at most 1e16 here, which int64_t holds.
  q.RBase = Amount::fromUnits(board * 10000);
  q.RStart = Amount::fromUnits(start * 10000);
  return q;
}

QString StoredQuoteOrderRefusal(int32_t prodID, bool expired) {
  QString reason;
  // The product is checked first, so an expired quotation without a product is refused for the
  // missing product.
  if (prodID <= 0)
    reason = QStringLiteral("not based on an existing product");
  else if (expired)
    reason = QStringLiteral("no longer valid");
  if (reason.isEmpty()) return reason;
  return QStringLiteral("This quotation is ") + reason +
         QStringLiteral(", and may not be used to create an order.");
}

QString StoredQuoteOrderQuestion(const TtrnPriceQuote& cell) {
  return QStringLiteral("Place order for %1 items in %2 working days at %3 %4?")
      .arg(cell.Qty)
      .arg(cell.Days)
      .arg(Round(cell.RetailTotal().toDouble()))
      .arg(cell.CurrencyName(false));
}
