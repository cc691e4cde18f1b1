/*
 * Holds money as whole ten-thousandths of a currency unit and carries it through price values and
 * quotes. Scaling by a long double goes through one rounding function, while sums and differences
 * use the checked integer helpers. A quote starts from an order point and a price value, may then
 * be converted by a rate, and derives its factory and retail totals from its stored parts on each
 * call. The text helpers at the end turn one XML-like element into name=value lines and split text
 * into lines.
 */
#include "pricing/trnPriceRecords.h"

#include "platform/Checked.h"

#include <cmath>
#include <limits>
#include <optional>

EPriceListFormat::EPriceListFormat(const QString& detail, int line, int listNo)
    : Exception(QStringLiteral("%1%2%3")
                    .arg(listNo != 0 ? QStringLiteral("Price list %1, ").arg(listNo) : QString())
                    .arg(line > 0 ? QStringLiteral("line %1: ").arg(line) : QString())
                    .arg(detail)),
      Detail(detail),
      Line(line),
      ListNo(listNo) {}

EPriceListFormat EPriceListFormat::shifted(int offset, int listNo) const {
  return EPriceListFormat(Detail, Line > 0 ? Line + offset : 0, ListNo != 0 ? ListNo : listNo);
}

int64_t roundAmountUnits(long double units) {
  // NaN is tested first to get its own exception; the range test below would report it as an
  // overflow.
  if (std::isnan(units)) throw EInvalidOp();
  // Halves go to the even neighbour: 2.5 units become 2, and 3.5 become 4.
  const long double r = std::nearbyintl(units);  // the default rounding mode: halves to even
  // 2^63 is exact in long double; everything from there on does not fit.
  constexpr long double limit = 9223372036854775808.0L;
  if (!(r >= -limit && r < limit)) throw EIntOverflow();
  return static_cast<int64_t>(r);
}

Amount Amount::fromValue(long double currencyUnits) {
  return Amount(roundAmountUnits(currencyUnits * 10000.0L));
}

Amount Amount::times(long double factor) const {
  return Amount(roundAmountUnits(static_cast<long double>(fUnits) * factor));
}

// Halves go away from zero here, unlike in roundAmountUnits: 15000 units become 20000, -15000
// become -20000, and 14999 become 10000.
Amount Amount::wholeUnits() const {
  constexpr int64_t unit = 10000;
  int64_t whole = fUnits / unit;
  const int64_t rest = fUnits % unit;
  if (rest >= unit / 2) ++whole;
  if (rest <= -unit / 2) --whole;
  // Rounding up close to the 64-bit limit can leave the range, hence the checked multiplication.
  return Amount(checkedMul(whole, unit));
}

Amount Amount::operator-() const {
  // The lowest 64-bit value has no positive counterpart.
  return Amount(checkedNeg(fUnits));
}

Amount operator+(Amount a, Amount b) {
  return Amount(checkedAdd(a.fUnits, b.fUnits));
}

Amount operator-(Amount a, Amount b) {
  return Amount(checkedSub(a.fUnits, b.fUnits));
}

QString CurrencyCodeByID(int32_t id) {
  static const char* const kCodes[] = {"NOK", "DKK", "SEK", "GBP", "EUR", "USD", "PLN", "RMB"};
  if (id < 1 || id > 8) return QStringLiteral("???");
  return QLatin1String(kCodes[id - 1]);
}

TtrnPriceOrderPt TtrnPriceOrderPt::Create(int32_t AQty, int32_t ADay, int32_t ACountryID, int32_t AnOfficeID) {
  TtrnPriceOrderPt o;
  o.Qty = AQty;
  o.Days = ADay;
  o.CountryID = ACountryID;
  o.OfficeID = AnOfficeID;
  return o;
}

// A cleared value is valid with amount zero, whereas a cleared quote is invalid.
void TtrnPriceValue::Clear() {
  Valid = true;
  Reason.clear();
  Value = Amount();
}

TtrnPriceValue TtrnPriceValue::Create(Amount AValue, bool AValid, const QString& AReason) {
  TtrnPriceValue v;
  v.Value = AValue;
  v.Valid = AValid;
  v.Reason = AReason;
  return v;
}

void TtrnPriceQuote::Initialize() {
  Remark.clear();
  Shipper.clear();
  Clear();
}

void TtrnPriceQuote::Clear() {
  CountryID = Days = Qty = ListNo = SiteID = FCurrID = 0;
  Valid = false;
  Remark.clear();
  Shipper.clear();
  FBase = FStart = MOV = RBase = RStart = Ship = Tarnis = Discount = RFirst = Amount();
  CurrID = 6;
  FRate = RRate = 1.0f;
}

// The mode picks the one field that receives the amount; any mode outside 1 to 5 stores none. The
// amount is copied even when the value is invalid, so callers must look at Valid.
TtrnPriceQuote TtrnPriceQuote::Create(const TtrnPriceOrderPt& orderpt, const TtrnPriceValue& value, int32_t mode,
                                      int32_t No) {
  TtrnPriceQuote q;
  q.SetOrderPt(orderpt);
  q.Valid = value.Valid;
  q.ListNo = No;
  q.Remark = value.Reason;
  switch (mode) {
    case 1: q.FStart = value.Value; break;
    case 2: q.FBase = value.Value; break;
    case 3: q.RStart = value.Value; break;
    case 4: q.RBase = value.Value; break;
    case 5: q.Ship = value.Value; break;
    default: break;
  }
  return q;
}

void TtrnPriceQuote::SetOrderPt(const TtrnPriceOrderPt& orderpt) {
  CountryID = orderpt.CountryID;
  Days = orderpt.Days;
  Qty = orderpt.Qty;
  Shipper = orderpt.Shipper;
}

// With FactoryOnly the retail parts stay untouched and the rate goes to FRate; otherwise the parts
// RetailTotal adds up are scaled too and it goes to RRate. Each part is rounded by itself.
void TtrnPriceQuote::ApplyRate(float r, bool FactoryOnly) {
  const long double f = r;
  // All results first, so an overflow leaves the quote as it was.
  const Amount fb = FBase.times(f), fs = FStart.times(f), mov = MOV.times(f);
  if (FactoryOnly) {
    FBase = fb;
    FStart = fs;
    MOV = mov;
    FRate = r;
    return;
  }
  const Amount rb = RBase.times(f), rs = RStart.times(f), sh = Ship.times(f), ta = Tarnis.times(f),
               di = Discount.times(f);
  FBase = fb;
  FStart = fs;
  MOV = mov;
  RBase = rb;
  RStart = rs;
  Ship = sh;
  Tarnis = ta;
  Discount = di;
  RRate = r;
}

// Raises the base just enough for base plus start to reach MOV. With MOV 100 and FStart 30, an
// FBase of 50 counts as 70, while 80 stays 80.
Amount TtrnPriceQuote::EffectiveFBase() const {
  const Amount m = MOV - FStart;
  return FBase > m ? FBase : m;
}

Amount TtrnPriceQuote::FactoryTotal() const {
  return EffectiveFBase() + FStart;
}

Amount TtrnPriceQuote::RetailBaseTotal() const {
  return RBase + Ship + Tarnis;
}

// The discount is subtracted, so a negative one raises the total.
Amount TtrnPriceQuote::RetailTotal() const {
  return RetailBaseTotal() + RStart - Discount;
}

QString TtrnPriceQuote::CurrencyName(bool Factory) const {
  return CurrencyCodeByID(Factory ? FCurrID : CurrID);
}

QString XmlEscape(const QString& s) {
  QString r = s;
  // The ampersand must go first, or those of the entities written below would be escaped again.
  r.replace(QLatin1String("&"), QLatin1String("&amp;"));
  r.replace(QLatin1String("<"), QLatin1String("&lt;"));
  r.replace(QLatin1String(">"), QLatin1String("&gt;"));
  r.replace(QLatin1String("'"), QLatin1String("&apos;"));
  r.replace(QLatin1String("\""), QLatin1String("&quot;"));
  return r;
}

QString XmlUnescape(const QString& s) {
  if (!s.contains(u'&')) return s;
  QString r = s;
  r.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
  r.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
  r.replace(QLatin1String("&apos;"), QLatin1String("'"), Qt::CaseInsensitive);
  r.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
  // The ampersand comes last, so "&amp;lt;" ends as "&lt;" and isn't decoded twice.
  r.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
  return r;
}

namespace {

// The lenient reading: textual replacement, not parsing. After the tag opening became a quote
// and the three closings went, every `="` loses its quote and every quote before a blank ends a
// line. Texts of other shapes than the writers' are still read this way.
QString textualAttributes(QString r) {
  // Opening quotes must go first: in a=" x" the quote and blank would otherwise be taken for the
  // end of a line.
  r.replace(QLatin1String("=\""), QLatin1String("="));
  r.replace(QLatin1String("\" "), QLatin1String("\r\n"));
  return r;
}

// The writers' shape read as such: `" name="value` pairs, each value running to the next quote
// that a blank follows (or to the end, where the closing went). Gives the same lines as the
// textual reading, except that a value ending with "=" (list="a=") keeps its closing quote's
// meaning instead of swallowing the next attribute. Empty when the text has another shape.
std::optional<QStringList> writerAttributes(const QString& r) {
  // The leading empty line matches the textual reading, where the opening quote and blank turn
  // into a line break.
  QStringList lines{QString()};
  qsizetype i = 0;
  const qsizetype n = r.size();
  if (n == 0 || r[0] != u'"') return std::nullopt;
  ++i;
  while (i < n) {
    if (r[i] != u' ') return std::nullopt;
    ++i;
    const qsizetype eq = r.indexOf(QLatin1String("=\""), i);
    if (eq < 0) return std::nullopt;
    const QString name = r.mid(i, eq - i);
    // A quote or blank in the name means the pairs are out of step, so the caller falls back to
    // the lenient reading.
    if (name.contains(u'"') || name.contains(u' ')) return std::nullopt;
    i = eq + 2;
    qsizetype end = i;
    while (end < n && !(r[end] == u'"' && (end + 1 >= n || r[end + 1] == u' '))) ++end;
    lines << name + u'=' + r.mid(i, end - i);
    i = end < n ? end + 1 : n;
  }
  return lines;
}

}  // namespace

// For tag P, <P a="1" b="x y" /> is first cut to " a="1" b="x y and then gives an empty line, a=1
// and b=x y.
QString PriceElementAttributes(const QString& text, const QString& tag) {
  QString r = text;
  r.replace(u'<' + tag, QStringLiteral("\""), Qt::CaseInsensitive);
  r.replace(QLatin1String("\" />"), QString(), Qt::CaseInsensitive);
  r.replace(QLatin1String("\" >"), QString(), Qt::CaseInsensitive);
  r.replace(QLatin1String("\">"), QString(), Qt::CaseInsensitive);
  if (const std::optional<QStringList> lines = writerAttributes(r)) return lines->join(QLatin1String("\r\n"));
  return textualAttributes(r);
}

// CR, LF and CR LF each end one line. Blank lines in between are kept, but a final break adds no
// empty line, and empty text gives an empty list.
QStringList priceTextLines(const QString& text) {
  QStringList lines;
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines << text.mid(start, i - start);
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

// For elements in the writers' shape the first entry is the empty line, so attributes start at
// index 1.
QStringList priceAttributeLines(const QString& line, const QString& tag) {
  return priceTextLines(PriceElementAttributes(line, tag));
}
