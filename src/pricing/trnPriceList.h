#pragma once

#include "pricing/trnPriceElements.h"
#include "pricing/trnPriceRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class TtrnProduct;
class TtrnPriceList;

// Reports a step (1..9) of a list's evaluation with the quote so far.
using TtrnPriceHdrEvent = std::function<void(TtrnPriceList* Sender, int32_t Idx, const TtrnPriceQuote& Price)>;

// The price offer of one production site: ordered sections of elements that give one quote.
// Lists carry factory prices and the maker's share: they are never logged or cached on disk.
class TtrnPriceList {
public:
  TtrnPriceList() = default;
  // Reads one list text; EPriceListFormat (with the list number and line) for a broken block.
  explicit TtrnPriceList(const QString& xml);
  TtrnPriceList(const TtrnPriceList&) = delete;
  TtrnPriceList& operator=(const TtrnPriceList&) = delete;

  TtrnPriceQuote Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order) const;
  TtrnPriceValue EvaluateCollection(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                    const TtrnPriceValue& value, const TtrnPriceElementList& coll) const;
  QString GetSelectors(int32_t ParamID) const;

  // Editing by identity at the top level. Remove frees old. Replace frees old and takes new;
  // ReplaceAndExtract takes new and hands old back. When nothing changes, `newElement` keeps the
  // new element (the caller still owns it) and no old element is returned.
  void Remove(const TtrnPriceElement* old);
  bool Replace(const TtrnPriceElement* old, std::unique_ptr<TtrnPriceElement>& newElement);
  std::unique_ptr<TtrnPriceElement> ReplaceAndExtract(const TtrnPriceElement* old,
                                                      std::unique_ptr<TtrnPriceElement>& newElement);

  QString Write() const;
  QString CurrencyName() const { return CurrencyCodeByID(FCurrency); }
  // Stores the handler and hands it to every element.
  void SetOnPriceCalc(TtrnPriceEvent Value);
  const TtrnPriceEvent& OnPriceCalc() const { return FOnPriceCalc; }

  int32_t FCurrency = 6;
  QString FDescr;
  float FDiscount = 0;  // set by the caller for one evaluation; never stored
  float FDiscount2 = 0;
  TtrnPriceElementList FFBase;
  TtrnPriceElementList FFStart;
  QString FHTMLDescr;
  int32_t FID = 0;
  TtrnPriceElementList FLimits;
  std::unique_ptr<TtrnPriceCategory> FTarnis;
  std::unique_ptr<TtrnPriceElement> FMMV;
  std::unique_ptr<TtrnPriceElement> FMOV;
  QString FName;
  int32_t FNo = 0;
  TtrnPriceHdrEvent FOnHdrCalc;
  TtrnPriceEvent FOnPriceCalc;
  QString FPublicName;
  float FRate = 1.0f;
  TtrnPriceElementList FRBase;
  TtrnPriceElementList FRStart;
  TtrnPriceElementList FShip;
  int32_t FSiteCountryID = 0;
  int32_t FSiteID = 0;
  QString FSiteName;
};

// All price lists of a user, keyed by list number, enumerated in ascending order.
class TtrnPriceLists {
public:
  using Map = std::map<int32_t, std::unique_ptr<TtrnPriceList>>;

  // index 1: the first list with that number; any other index: the first with that ID.
  TtrnPriceList* GetItemByID(int32_t id, int32_t index) const;
  // Stores a list, asking before it replaces one of another ID (see the .cpp).
  void SetItemByID(int32_t id, int32_t index, std::unique_ptr<TtrnPriceList> Value);
  QString ListNosBySiteID(int32_t id) const;
  QString SiteName(int32_t id) const;
  // Reads a collection text, asking before a list replaces another; a first line of another kind
  // does nothing. EPriceListFormat names the list and line of a broken text.
  void Load(const QString& xml);
  QString Write() const;
  const QString& IsoTimeStamp() const { return fIsoTimeStamp; }

  int32_t Count() const { return static_cast<int32_t>(fLists.size()); }
  const Map& Lists() const { return fLists; }
  void Clear() { fLists.clear(); }
  // Stores under the list's number, replacing (and freeing) a list there.
  TtrnPriceList* Put(std::unique_ptr<TtrnPriceList> list);
  void Erase(int32_t no) { fLists.erase(no); }

  QString fIsoTimeStamp;

private:
  Map fLists;
};

// The program's one collection, refilled by the quote screens; tests reset it.
TtrnPriceLists& PriceLists();
void resetPriceListsForTesting();

// The cheapest valid quote of all lists for one order point (by retail total); with no valid
// quote, an invalid one whose remark holds every list's reason once. A list whose evaluation
// overflows or meets a math error gives no quote; the others still count.
TtrnPriceQuote CheapestQuote(const TtrnPriceLists& lists, const TtrnProduct& prod, const TtrnPriceOrderPt& order);

// ISO 8601 with milliseconds in local time and the offset from UTC ("Z" when it is zero).
QString isoLocalTimeStamp(const QDateTime& t);
