#pragma once

#include "platform/OwningList.h"
#include "pricing/trnPriceRecords.h"
#include "pricing/trnPriceSegments.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class TtrnProduct;
class TtrnPriceElement;

// Reports one computation step to an observer (a price inspector); evaluation never depends on it.
using TtrnPriceEvent = std::function<void(TtrnPriceElement* Sender, const TtrnPriceValue& Price)>;
using TtrnPriceElementList = OwningList<TtrnPriceElement>;

// The marker in `FList` of the maker's-share element.
inline const QString kTarnisMarker = QStringLiteral("##TARNIS##");

// One rule of a price list. The base class is the constraint test that every element runs first.
class TtrnPriceElement {
public:
  TtrnPriceElement() = default;
  virtual ~TtrnPriceElement() = default;
  TtrnPriceElement(const TtrnPriceElement&) = delete;
  TtrnPriceElement& operator=(const TtrnPriceElement&) = delete;

  virtual QString GetDescr() const;
  virtual int32_t GetImageID() const = 0;
  virtual QString GetModeName() const;
  virtual QString GetParamName(int32_t Index) const;
  virtual QString GetStyle() const;
  virtual void SetOnPriceCalc(TtrnPriceEvent Value);
  virtual std::unique_ptr<TtrnPriceElement> Clone() const = 0;
  // The element's result for the running value; product and order point are only read. Raises
  // EIntOverflow and EMathError of the parameter computation.
  virtual TtrnPriceValue Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                  const TtrnPriceValue& value) const;
  virtual bool SameAs(const TtrnPriceElement& itm) const = 0;
  virtual QString Write() const = 0;

  QString Descr() const { return GetDescr(); }
  int32_t ImageID() const { return GetImageID(); }
  QString ModeName() const { return GetModeName(); }
  QString ParamName() const { return GetParamName(0); }
  QString Style() const { return GetStyle(); }
  const TtrnPriceEvent& OnPriceCalc() const { return FOnPriceCalc; }

  int32_t FMode = 0;
  float FMax = 0;
  float FMin = 0;
  QString FList;
  TtrnPriceEvent FOnPriceCalc;
  int32_t FParamID = 0;

  // The head attributes every element has (id, mode, min, max, list), from a head line's
  // Name=Value lines; the text reader fills elements with them.
  void readBaseAttributes(const QStringList& attributes);

protected:
  void notify(const TtrnPriceValue& v) const;
  QString baseAttributes() const;
};

class TtrnPriceConstraint final : public TtrnPriceElement {
public:
  explicit TtrnPriceConstraint(int32_t id = 0);
  TtrnPriceConstraint(int32_t id, int32_t AMode, float AMin, float AMax, const QString& AList);
  static std::unique_ptr<TtrnPriceConstraint> FromText(const QString& xml);

  int32_t GetImageID() const override;
  std::unique_ptr<TtrnPriceElement> Clone() const override;
  bool SameAs(const TtrnPriceElement& itm) const override;
  QString Write() const override;
};

// What constants and curves share: an apply test and a method that changes the price.
class TtrnPriceApplyElement : public TtrnPriceElement {
public:
  QString GetDescr() const override;
  QString GetParamName(int32_t Index) const override;
  QString GetStyle() const override;
  QString ApplyName() const { return GetParamName(1); }
  QString MultName() const { return GetParamName(2); }
  QString ApplyModeName() const;
  virtual QString MethodStr() const = 0;

  int32_t FApplyID = 0;
  int32_t FApplyMode = 0;
  int32_t FMethod = 0;
  int32_t FMultID = 0;

protected:
  bool applies(const class TtrnPriceParam& p, const class TtrnPriceParam& a) const;
  // The method with the factor c: a constant, or a curve's result.
  TtrnPriceValue applyMethod(TtrnPriceValue v, long double c, const class TtrnPriceParam& k) const;
  bool sameApply(const TtrnPriceApplyElement& o) const;
  QString applyLine() const;
  virtual QString methodLine() const = 0;
  QString applyAttributes() const;  // aid, amode, method, mid

public:
  void readApplyAttributes(const QStringList& attributes);
};

class TtrnPriceConstant final : public TtrnPriceApplyElement {
public:
  TtrnPriceConstant() = default;
  TtrnPriceConstant(int32_t id, int32_t AMode, float val, int32_t meth, int32_t aid, int32_t apply, int32_t mid);
  static std::unique_ptr<TtrnPriceConstant> FromText(const QString& xml);

  int32_t GetImageID() const override;
  std::unique_ptr<TtrnPriceElement> Clone() const override;
  TtrnPriceValue Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                          const TtrnPriceValue& value) const override;
  bool SameAs(const TtrnPriceElement& itm) const override;
  QString Write() const override;
  QString MethodStr() const override;

  float FConstant = 0;

protected:
  QString methodLine() const override;
};

class TtrnPriceCurve final : public TtrnPriceApplyElement {
public:
  TtrnPriceCurve() = default;
  TtrnPriceCurve(int32_t id, int32_t AMode, const TtrnPriceSegments& crv, int32_t meth, int32_t aid, int32_t apply,
                 int32_t mid);
  static std::unique_ptr<TtrnPriceCurve> FromText(const QString& xml);

  QString GetDescr() const override;
  int32_t GetImageID() const override;
  std::unique_ptr<TtrnPriceElement> Clone() const override;
  TtrnPriceValue Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                          const TtrnPriceValue& value) const override;
  bool SameAs(const TtrnPriceElement& itm) const override;
  QString Write() const override;
  QString MethodStr() const override;
  const TtrnPriceSegments& Curve() const { return FCurve; }

  TtrnPriceSegments FCurve;

protected:
  QString methodLine() const override;
};

// The "Selector": chooses an element by the value of a parameter. Keys enumerate in ascending
// order, so written texts are stable.
class TtrnPriceCategory final : public TtrnPriceElement {
public:
  using Collection = std::map<int32_t, std::unique_ptr<TtrnPriceElement>>;

  TtrnPriceCategory() = default;
  TtrnPriceCategory(int32_t id, int32_t AMode, float AMin, float AMax, const QString& AList);
  // depth: how many categories hold this text (kMaxCategoryDepth at most).
  static std::unique_ptr<TtrnPriceCategory> FromText(const QString& xml, int depth = 0);

  QString GetDescr() const override;
  int32_t GetImageID() const override;
  QString GetModeName() const override;
  QString GetStyle() const override;
  void SetOnPriceCalc(TtrnPriceEvent Value) override;
  std::unique_ptr<TtrnPriceElement> Clone() const override;
  TtrnPriceValue Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                          const TtrnPriceValue& value) const override;
  bool SameAs(const TtrnPriceElement& itm) const override;
  QString Write() const override;

  const Collection& GetCollection() const { return FCollection; }
  Collection& GetCollection() { return FCollection; }
  TtrnPriceElement* ElsePrice() const { return FElsePrice.get(); }
  void SetElsePrice(std::unique_ptr<TtrnPriceElement> e) { FElsePrice = std::move(e); }
  std::unique_ptr<TtrnPriceElement> ExtractElsePrice() { return std::move(FElsePrice); }
  // Adds an element under a key; EPriceListFormat when the key is taken.
  TtrnPriceElement* AddKey(int32_t key, std::unique_ptr<TtrnPriceElement> e);
  bool AllSame() const;
  QString Selectors() const;

  Collection FCollection;
  std::unique_ptr<TtrnPriceElement> FElsePrice;
};

// A new element for the text of one element, or none (an unknown or indented head line).
// EPriceListFormat for a broken block.
std::unique_ptr<TtrnPriceElement> CreatePriceElement(const QString& xml);
// Empties the list and fills it with the elements of a text of any number of elements.
void ReadPriceElements(const QString& text, TtrnPriceElementList& list);
// Evaluates a list in order; the first result that is not valid ends the walk.
TtrnPriceValue EvaluatePriceElements(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                     const TtrnPriceValue& value, const TtrnPriceElementList& list);

// Categories nest at most this deep in a text; deeper texts are refused (a hostile text would
// otherwise exhaust the stack).
constexpr int kMaxCategoryDepth = 64;
