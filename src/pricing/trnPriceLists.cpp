/*
 * Keeps the collection of price lists, loads and writes it as one text, and finds the cheapest
 * quote among its lists. The lists sit in a map that owns them, normally under their own number,
 * and the user is asked before a list with a clashing number is overwritten. Load cuts the text at
 * each closing line and lets the list constructor read the pieces. CheapestQuote evaluates every
 * list and keeps the lowest valid retail total.
 */
#include "pricing/trnPriceList.h"

#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"

#include <QTimeZone>

#include <optional>

// The sign is written separately, so hours and minutes come from the absolute offset: -12600
// seconds are 210 minutes and give "-03:30".
QString isoLocalTimeStamp(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  QString s = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  const int offset = local.offsetFromUtc();
  if (offset == 0) return s + u'Z';
  const int minutes = std::abs(offset) / 60;
  return s + (offset < 0 ? u'-' : u'+') + QStringLiteral("%1:%2")
                                              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Walks the map in key order, so of several lists with the same ID the one with the lowest key is
// returned; null when none matches.
TtrnPriceList* TtrnPriceLists::GetItemByID(int32_t id, int32_t index) const {
  for (const auto& [no, list] : fLists)
    if (index == 1 ? list->FNo == id : list->FID == id) return list.get();
  return nullptr;
}

// The list must not be null, as its number is the key. The returned pointer stays owned by the map
// and is valid until that entry is replaced or erased.
TtrnPriceList* TtrnPriceLists::Put(std::unique_ptr<TtrnPriceList> list) {
  auto& place = fLists[list->FNo];
  place = std::move(list);
  return place.get();
}

// A clash is a list of another ID under the new number; it is settled first, and a "no" drops
// Value. Otherwise a list with the given ID is replaced under its existing key: number 12
// replacing the list at key 10 stays at key 10.
void TtrnPriceLists::SetItemByID(int32_t id, int32_t, std::unique_ptr<TtrnPriceList> Value) {
  if (!Value) return;
  std::optional<int32_t> replaceKey;
  bool clash = false;
  for (const auto& [key, list] : fLists) {
    if (list->FID == id) replaceKey = key;
    else if (key == Value->FNo) clash = true;
  }
  if (clash) {
    if (AskYesNo(QStringLiteral("A price list number %1 already exists. Do you wish to replace it?").arg(Value->FNo)))
      Put(std::move(Value));
    return;
  }
  if (replaceKey) {
    fLists[*replaceKey] = std::move(Value);
    return;
  }
  Put(std::move(Value));
}

QString TtrnPriceLists::ListNosBySiteID(int32_t id) const {
  QStringList nos;
  for (const auto& [key, list] : fLists)
    if (list->FSiteID == id) nos << IntToStr(list->FNo);
  return joinCommaText(nos);
}

QString TtrnPriceLists::SiteName(int32_t id) const {
  for (const auto& [key, list] : fLists)
    if (list->FSiteID == id) return list->FSiteName;
  return {};
}

// Adds to the lists already held and does not clear them first. When a broken list throws, those
// stored before it remain.
void TtrnPriceLists::Load(const QString& xml) {
  const QStringList lines = priceTextLines(xml);
  if (lines.isEmpty() || !lines[0].startsWith(QLatin1String("<TarnisPriceLists"), Qt::CaseInsensitive)) return;
  const QString attributes = PriceElementAttributes(lines[0], QStringLiteral("TarnisPriceLists"));
  if (attributes.contains(QLatin1String("timestamp"), Qt::CaseInsensitive))
    fIsoTimeStamp = NameValue::Value(priceTextLines(attributes), QStringLiteral("timestamp"));
  else
    fIsoTimeStamp = isoLocalTimeStamp(currentDateTime());

  qsizetype start = 1;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i] != QLatin1String("</TarnisPriceList>")) continue;
    QString text;
    for (qsizetype k = start; k <= i; ++k) text += lines[k] + QStringLiteral("\r\n");
    std::unique_ptr<TtrnPriceList> list;
    try {
      list = std::make_unique<TtrnPriceList>(text);
    } catch (const EPriceListFormat& e) {
      // The constructor has already put the list number into the error; only the list's starting
      // line is added here.
      throw e.shifted(static_cast<int>(start), 0);
    }
    // Has to move on before the questions below, so that a declined list is skipped and not joined
    // to the next one.
    start = i + 1;
    if (fLists.count(list->FNo)) {
      if (!AskYesNo(QStringLiteral("The price list collection already contains a price list with number=%1.\r\n"
                                   "Do you wish to replace the price list?")
                        .arg(list->FNo)))
        continue;
    } else if (list->FID != 0 && GetItemByID(list->FID, 0)) {
      if (!AskYesNo(QStringLiteral("The price list collection already contains a price list with ID=%1.\r\n"
                                   "Do you wish to replace the price list?")
                        .arg(list->FID)))
        continue;
      // The found list may sit under another key than its number (SetItemByID keeps the replaced
      // list's key).
      const TtrnPriceList* found = GetItemByID(list->FID, 0);
      // Searches by pointer because the key is not known. Erasing frees the list and invalidates
      // the iterator, hence the immediate break.
      for (auto it = fLists.begin(); it != fLists.end(); ++it)
        if (it->second.get() == found) {
          fLists.erase(it);
          break;
        }
    }
    Put(std::move(list));
  }
}

QString TtrnPriceLists::Write() const {
  QString s = QStringLiteral("<TarnisPriceLists timestamp=\"%1\" >\r\n").arg(isoLocalTimeStamp(currentDateTime()));
  for (const auto& [key, list] : fLists) s += list->Write();
  return s + QStringLiteral("</TarnisPriceLists>\r\n");
}

namespace {
// Held by pointer so the test reset can swap the whole collection; references taken from
// PriceLists before a reset are then no longer valid.
std::unique_ptr<TtrnPriceLists>& registry() {
  static std::unique_ptr<TtrnPriceLists> lists = std::make_unique<TtrnPriceLists>();
  return lists;
}
}  // namespace

TtrnPriceLists& PriceLists() {
  return *registry();
}

void resetPriceListsForTesting() {
  registry() = std::make_unique<TtrnPriceLists>();
}

TtrnPriceQuote CheapestQuote(const TtrnPriceLists& lists, const TtrnProduct& prod, const TtrnPriceOrderPt& order) {
  TtrnPriceQuote best;
  best.SetOrderPt(order);
  QStringList reasons;
  bool found = false;
  for (const auto& [no, list] : lists.Lists()) {
    TtrnPriceQuote q;
    try {
      q = list->Evaluate(prod, order);
    } catch (const EIntOverflow& e) {
      // A count times the quantity beyond 32 bits ends this list's evaluation, not the others'.
      q = TtrnPriceQuote::Create(order, TtrnPriceValue::Create(Amount(), false, e.Message()), 0, list->FNo);
    } catch (const EMathError& e) {
      q = TtrnPriceQuote::Create(order, TtrnPriceValue::Create(Amount(), false, e.Message()), 0, list->FNo);
    }
    if (q.Valid) {
      // The strict comparison lets the earlier list win a tie: if lists 3 and 7 both total 250,
      // the quote of list 3 is kept.
      if (!found || q.RetailTotal() < best.RetailTotal()) best = q;
      found = true;
    } else if (!q.Remark.isEmpty() && !reasons.contains(q.Remark)) {
      reasons << q.Remark;
    }
  }
  if (!found) best.Remark = reasons.join(QStringLiteral("\r\n"));
  return best;
}
