#include "orders/QuoteEval.h"

#include "backend/dmBrowserZIV.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "pricing/trnPriceList.h"
#include "product/trnProduct.h"

#include <algorithm>

bool OfficeHasRate(int32_t currencyID) {
  return (currencyID >= 1 && currencyID <= 6) || currencyID == 8;
}

TQuoteCurrency ResolveQuoteCurrency(int32_t userCurrencyID,
                                    const TtrnPriceOffice& office,
                                    MemTable* currentRates) {
  // A currency without a name here keeps the user's id: its quotes read "???" at the rate 1.0,
  // never the name of a currency they are not in.
  if (userCurrencyID < 1 || userCurrencyID > 8) return {userCurrencyID, 1.0f};
  // The lists are in dollars, so the office's dollar rate is 1.0.
  if (OfficeHasRate(userCurrencyID)) return {userCurrencyID, office.RateByID(userCurrencyID)};
  if (!currentRates || currentRates->FieldCount() == 0) return {};
  double wanted = 0, dollar = 0;
  for (int r = 0; r < currentRates->RecordCount(); ++r) {
    currentRates->SetRecNo(r);
    if (currentRates->FieldByName(QStringLiteral("OfficeID")).AsInteger() != office.ID) continue;
    const int32_t currency = currentRates->FieldByName(QStringLiteral("CurrencyID")).AsInteger();
    const double rate = currentRates->FieldByName(QStringLiteral("Rate")).AsFloat();
    if (currency == userCurrencyID) wanted = rate;
    if (currency == 6) dollar = rate;
  }
  if (!(wanted > 0)) return {};
  // The table gives units per unit of the office's currency; without a dollar row its rates are
  // taken as per dollar already.
  const double rate = dollar > 0 ? wanted / dollar : wanted;
  return {userCurrencyID, static_cast<float>(rate)};
}

double PanelSteppingCharge(const TtrnProduct& product, const TtrnPriceOffice& office) {
  if (!product.PrevOrders().isEmpty()) return 0;
  if (product.PanelState() != 1 && product.PanelState() != 2) return 0;
  double charge = office.Panel;
  if (product.ProdsOnPanel() > 1) charge += (product.ProdsOnPanel() - 1) * charge / 3;
  return charge;
}

namespace {

TtrnPriceQuote evaluateSafely(const TtrnPriceList& list,
                              const TtrnProduct& product,
                              const TtrnPriceOrderPt& order) {
  try {
    return list.Evaluate(product, order);
  } catch (const EIntOverflow& e) {
    // A list whose sums overflow refuses this cell; the other lists still count.
    return TtrnPriceQuote::Create(order, TtrnPriceValue::Create(Amount(), false, e.Message()), 0,
                                  list.FNo);
  } catch (const EMathError& e) {
    return TtrnPriceQuote::Create(order, TtrnPriceValue::Create(Amount(), false, e.Message()), 0,
                                  list.FNo);
  }
}

QString reasonLine(int32_t listNo, const QString& remark) {
  return IntToStr(listNo) + QStringLiteral(": ") + remark + QStringLiteral("\r\n");
}

// The rule of one cell: the held quote against a list's new one.
void mergeQuote(TtrnPriceQuote& held, TtrnPriceQuote q) {
  if (held.ListNo == 0) {
    if (!q.Valid) q.Remark = reasonLine(q.ListNo, q.Remark);
    held = q;
  } else if (!held.Valid && q.Valid) {
    held = q;
  } else if (held.Valid && q.Valid) {
    if (q.RetailTotal() < held.RetailTotal()) held = q;  // equal totals: the earlier list keeps it
  } else if (!held.Valid && !q.Valid) {
    if (!held.Remark.contains(q.Remark, Qt::CaseInsensitive))
      held.Remark += reasonLine(q.ListNo, q.Remark);
  }
}

}  // namespace

TtrnPriceQuoteArray EvaluateQuotes(const TtrnPriceLists& lists,
                                   const TtrnProduct& product,
                                   const TQuoteEvalInput& in) {
  TtrnPriceQuoteArray a;
  a.Clear();
  const int32_t dayCnt = std::min<int32_t>(int32_t(in.Days.size()), 6);
  const int32_t qtyCnt = std::min<int32_t>(int32_t(in.Qtys.size()), 8);
  const int32_t officeID = in.Office ? in.Office->ID : 0;
  // The collection is ordered by list number, which makes ties deterministic.
  for (const auto& [no, list] : lists.Lists()) {
    for (int32_t i = 1; i <= dayCnt; ++i)
      for (int32_t j = 1; j <= qtyCnt; ++j) {
        const TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(
            in.Qtys[size_t(j - 1)], in.Days[size_t(i - 1)], in.CountryID, officeID);
        mergeQuote(a.fQuotes[i - 1][j - 1], evaluateSafely(*list, product, order));
      }
  }
  const float rate = in.Currency.Rate;
  const double charge = in.Office ? PanelSteppingCharge(product, *in.Office) : 0;
  for (auto& row : a.fQuotes)
    for (TtrnPriceQuote& q : row) {
      if (charge > 0 && q.Valid) {
        q.RStart = q.RStart + Amount::fromValue(charge);
        q.Remark = QStringLiteral("Panelization charges of ") +
                   FormatFloat(QStringLiteral("0"), charge * rate) +
                   QStringLiteral("<BR>are included as a one-time cost.\r\n") + q.Remark;
      }
      q.ApplyRate(rate, false);
      q.CurrID = in.Currency.CurrID;
    }
  return a;
}

// --- the shared price lists
// ------------------------------------------------------------------------

namespace {
QDateTime& loadedAt() {
  static QDateTime at;
  return at;
}
}  // namespace

QDateTime QuotePriceCache::LoadedAt() {
  return loadedAt();
}

bool QuotePriceCache::Expired() {
  return !loadedAt().isValid() || PriceLists().Count() == 0 ||
         currentDateTime() >= loadedAt().addSecs(qint64(kLifetimeMinutes) * 60);
}

void QuotePriceCache::Invalidate() {
  loadedAt() = QDateTime();
}

bool QuotePriceCache::Ensure(TdmBrowserZIV& browser) {
  if (!Expired()) return false;
  // Read everything first: a failed call leaves the lists as they were.
  std::vector<std::unique_ptr<TtrnPriceList>> loaded;
  if (MemTable* t = browser.GetMyPriceLists(); t && t->FieldCount() > 0) {
    for (t->First(); !t->Eof(); t->Next()) {
      QString xml = t->FieldByName(QStringLiteral("XML")).AsString();
      if (xml.isEmpty()) continue;
      xml.replace(QLatin1String("\"\""), QLatin1String("\""));
      loaded.push_back(std::make_unique<TtrnPriceList>(xml));
    }
  }
  std::vector<TtrnPriceHoliday> holidays;
  if (MemTable* t = browser.GetHolidays(); t && t->FieldCount() > 0) {
    for (t->First(); !t->Eof(); t->Next())
      holidays.emplace_back(t->FieldByName(QStringLiteral("ProdSiteID")).AsInteger(),
                            t->FieldByName(QStringLiteral("daymonth")).AsString(),
                            t->FieldByName(QStringLiteral("Description")).AsString());
  }
  TtrnPriceLists& lists = PriceLists();
  lists.Clear();
  for (auto& list : loaded) lists.Put(std::move(list));
  PriceHolidays().Clear();
  for (const TtrnPriceHoliday& h : holidays) PriceHolidays().Add(h);
  loadedAt() = currentDateTime();
  return true;
}
