/*
 * Computes a price by passing a running value through a list of rule elements in order, with the
 * first invalid result ending the walk. Constraints only accept or refuse the value. Constants and
 * curves normally run that same base test, then an apply test, and then change the amount. A
 * category picks one child by a parameter's value and hands the evaluation to it. Parameter 482
 * evaluates a nested list read from the product's own text, guarded by a per-thread depth counter.
 * An optional observer callback hears of results along the way but does not influence them.
 */
#include "pricing/trnPriceElements.h"

#include "platform/CommaText.h"
#include "platform/NumberFormat.h"
#include "pricing/trnPriceParam.h"

#include <cmath>
#include <limits>

namespace {

// An absolute tolerance, not a relative one. From 32 upward neighbouring floats lie further apart
// than this, so there only equal values count as the same.
constexpr float kSame = 2e-6f;

// A product's own price text may name parameter 482 again; evaluating it from inside itself would
// never end, so the inner reference finds no price.
thread_local int productTextDepth = 0;

bool same(float a, float b) {
  return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= kSame;
}

QString nameOf(int32_t id) {
  return TtrnPriceParam::DescrByID(id, false);
}

// A bound rounded to an integer, halves to even. Bounds past the 64-bit range act as unbounded.
int64_t R(float x) {
  // NaN has no integer value and would pass both range checks below, so it is settled first.
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(static_cast<double>(x));
  // As a double this literal is 2^63, the first value that no longer fits, so the cast below is
  // never reached with an unrepresentable number.
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775807.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Compares whole items, so "1" is not found in a list that holds only "12".
bool commaTextHas(const QString& list, const QString& item) {
  for (const QString& s : splitCommaText(list))
    if (s.compare(item, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Both ends are inclusive. Outside type mode 2 the bounds are rounded before comparing: a minimum
// of 2.5 becomes 2 and lets the value 2 pass, while a maximum of 2.5 refuses 3.
bool inRange(const TtrnPriceParam& p, float min, float max) {
  if (p.FTypeMode == 2) return min <= p.AsFloat() && p.AsFloat() <= max;
  const int64_t v = p.AsInt();
  return R(min) <= v && v <= R(max);
}

}  // namespace

// --- the constraint test -----------------------------------------------------------------------

void TtrnPriceElement::SetOnPriceCalc(TtrnPriceEvent Value) {
  FOnPriceCalc = std::move(Value);
}

void TtrnPriceElement::notify(const TtrnPriceValue& v) const {
  // The event takes a mutable sender although evaluation is const, hence the cast.
  if (FOnPriceCalc) FOnPriceCalc(const_cast<TtrnPriceElement*>(this), v);
}

TtrnPriceValue TtrnPriceElement::Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                          const TtrnPriceValue& value) const {
  TtrnPriceValue result = value;
  // A value that is already invalid passes through untouched, keeping its first reason and raising
  // no event.
  if (!value.Valid) return result;
  const TtrnPriceParam p(FParamID, prod, order);
  QString reason = nameOf(FParamID) + QStringLiteral(" is not valid");
  // This branch ignores FMode: the parameter's text is itself a list of price elements, run on the
  // same incoming value.
  if (FParamID == 482) {
    const QString text = p.AsString();
    bool read = false;
    TtrnPriceElementList list;
    // With an empty text or inside another product text, read stays false and the result becomes
    // invalid.
    if (!text.isEmpty() && productTextDepth == 0) {
      try {
        ReadPriceElements(text, list);
        read = true;
      } catch (const EPriceListFormat&) {
        // A broken product text gives no price; the reason below says which parameter.
      }
    }
    if (read) {
      ++productTextDepth;
      // The destructor lowers the depth even when the nested evaluation throws. Otherwise this
      // thread would refuse every later product text as nested.
      struct Leave {
        ~Leave() { --productTextDepth; }
      } leave;
      result = EvaluatePriceElements(prod, order, value, list);
    } else {
      result.Valid = false;
    }
    // Only success is reported here; a failure is reported at the common exit below.
    if (result.Valid) notify(result);
  } else if (FList == kTarnisMarker) {
    // The maker's share: (m + v) * (r + r^2) + m in 1/10000 units, m the fixed amount per order.
    const long double m = static_cast<long double>(FMin) * 10000.0L;
    const long double r = static_cast<long double>(FMax) + static_cast<long double>(FMax) * FMax;
    // The share replaces the running price. With FMin 0.5, FMax 0.25 and a price of 7.5: m is
    // 5000, r is 0.3125, and (5000 + 75000) * 0.3125 + 5000 gives 30000 units, a price of 3.
    result.Value = Amount::fromUnits(roundAmountUnits((m + result.Value.units()) * r + m));
    notify(result);
  } else {
    switch (FMode) {
      case -1: result.Valid = false; break;
      case 1: result.Valid = !p.AsBool(); break;
      case 2: result.Valid = p.AsBool(); break;
      case 3:
      case 4:
      case 5:
        // Modes 4 and 5 test one bound without rounding it. For an integer parameter of 2, a
        // minimum of 2.5 therefore passes in mode 3 but fails in mode 4.
        result.Valid = FMode == 3 ? inRange(p, FMin, FMax) : FMode == 4 ? p.AsFloat() >= FMin : p.AsFloat() <= FMax;
        reason = nameOf(FParamID) + QStringLiteral(" is out of range");
        break;
      case 6: {
        // A divisor that rounds to 0 has no multiples: not valid, never a division by zero.
        const int64_t d = R(FMin);
        // With FMin 2.5 the divisor is 2, so 6 passes and 7 fails. A parameter of 0 counts as a
        // multiple of any nonzero divisor.
        result.Valid = d != 0 && static_cast<int64_t>(p.AsInt()) % d == 0;
        reason = nameOf(FParamID) + QStringLiteral(" is not a multiple of ") + IntToStr(d);
        break;
      }
      // Modes 7 and 8 look for FMin in the parameter's own list. Modes 9 and 10 go the other way
      // and look for the parameter in FList, where an empty FList accepts everything.
      case 7: result.Valid = commaTextHas(p.AsString(), IntToStr(R(FMin))); break;
      case 8: result.Valid = !commaTextHas(p.AsString(), IntToStr(R(FMin))); break;
      case 9: result.Valid = FList.isEmpty() || commaTextHas(FList, IntToStr(p.AsInt())); break;
      case 10: result.Valid = FList.isEmpty() || !commaTextHas(FList, IntToStr(p.AsInt())); break;
      default: break;  // 0, 11 and unknown modes: always valid
    }
  }
  // A passed mode test raises no event here; constants and curves report once they have applied
  // their method.
  if (!result.Valid) {
    // This also replaces a reason set by an element of the nested product text.
    result.Reason = reason;
    notify(result);
  }
  return result;
}

// --- constraints -------------------------------------------------------------------------------

TtrnPriceConstraint::TtrnPriceConstraint(int32_t id) {
  FParamID = id;
}

TtrnPriceConstraint::TtrnPriceConstraint(int32_t id, int32_t AMode, float AMin, float AMax, const QString& AList) {
  FParamID = id;
  FMode = AMode;
  FMin = AMin;
  FMax = AMax;
  FList = AList;
}

int32_t TtrnPriceConstraint::GetImageID() const {
  return FList == kTarnisMarker ? 7 : 1;
}

std::unique_ptr<TtrnPriceElement> TtrnPriceConstraint::Clone() const {
  // Copying goes through the text form, so the copy has only what the text carries. The observer
  // callback has no text form and must be set again.
  return FromText(Write());
}

bool TtrnPriceConstraint::SameAs(const TtrnPriceElement& itm) const {
  // The other element kinds share the base fields compared below, so without these casts a
  // constraint could equal a constant with the same head.
  if (dynamic_cast<const TtrnPriceApplyElement*>(&itm) || dynamic_cast<const TtrnPriceCategory*>(&itm)) return false;
  return FMode == itm.FMode && same(FMax, itm.FMax) && same(FMin, itm.FMin) && FList == itm.FList &&
         FParamID == itm.FParamID;
}

// --- constants and curves ------------------------------------------------------------------------

bool TtrnPriceApplyElement::applies(const TtrnPriceParam& p, const TtrnPriceParam& a) const {
  const auto listMatch = [&] {
    // For type mode 5 the parameter is itself a list, and one common item is enough: "3,7" matches
    // an FList of "1,3".
    if (a.FTypeMode == 5) {
      for (const QString& item : splitCommaText(a.AsString()))
        if (commaTextHas(FList, item)) return true;
      return false;
    }
    return commaTextHas(FList, IntToStr(a.AsInt()));
  };
  // Modes 4 and 5 compare two parameters with each other, not with FMin or FMax.
  switch (FApplyMode) {
    case 0: return true;
    case 1: return !a.AsBool();
    case 2: return a.AsBool();
    case 4: return p.AsFloat() >= a.AsFloat();
    case 5: return p.AsFloat() <= a.AsFloat();
    case 7: return FList.isEmpty() || listMatch();
    case 8: return FList.isEmpty() || !listMatch();
    default: return false;  // -1, 3, 6 and unknown modes never apply
  }
}

TtrnPriceValue TtrnPriceApplyElement::applyMethod(TtrnPriceValue v, long double c, const TtrnPriceParam& k) const {
  const long double units = v.Value.units();
  // For a price of 10, c = 0.5 and k = 4, method 0 gives 10.5, method 1 gives 5, method 2 gives 12
  // and method 3 gives 20. Rounding happens once, on the final units. An unknown method keeps the
  // price but is still reported.
  switch (FMethod) {
    case 0: v.Value = Amount::fromUnits(roundAmountUnits(c * 10000.0L + units)); break;
    case 1: v.Value = Amount::fromUnits(roundAmountUnits(units * c)); break;
    case 2: v.Value = Amount::fromUnits(roundAmountUnits(k.AsFloat() * c * 10000.0L + units)); break;
    case 3: v.Value = Amount::fromUnits(roundAmountUnits(k.AsFloat() * (units * c))); break;
    default: break;
  }
  notify(v);
  return v;
}

bool TtrnPriceApplyElement::sameApply(const TtrnPriceApplyElement& o) const {
  return FMode == o.FMode && same(FMax, o.FMax) && same(FMin, o.FMin) && FList == o.FList &&
         FParamID == o.FParamID && FApplyID == o.FApplyID && FApplyMode == o.FApplyMode && FMethod == o.FMethod &&
         FMultID == o.FMultID;
}

TtrnPriceConstant::TtrnPriceConstant(int32_t id, int32_t AMode, float val, int32_t meth, int32_t aid, int32_t apply,
                                     int32_t mid) {
  FParamID = id;
  FMode = AMode;
  FConstant = val;
  FMethod = meth;
  // A zero id falls back in a chain, so this must be set before FMultID: id 5 with aid 7 and mid 0
  // multiplies by parameter 7, and with aid 0 by parameter 5.
  FApplyID = aid != 0 ? aid : id;
  FApplyMode = apply;
  FMultID = mid != 0 ? mid : FApplyID;
}

int32_t TtrnPriceConstant::GetImageID() const {
  return FMethod == 1 || FMethod == 3 ? 3 : 2;
}

std::unique_ptr<TtrnPriceElement> TtrnPriceConstant::Clone() const {
  return FromText(Write());
}

TtrnPriceValue TtrnPriceConstant::Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                           const TtrnPriceValue& value) const {
  TtrnPriceValue result = TtrnPriceElement::Evaluate(prod, order, value);
  // For these two cases the base call has already produced the final price, so the method must not
  // be applied on top.
  if (!result.Valid || FParamID == 482 || FList == kTarnisMarker) return result;
  const TtrnPriceParam p(FParamID, prod, order);
  const TtrnPriceParam a(FApplyID, prod, order);
  const TtrnPriceParam k(FMultID, prod, order);
  // A failed apply test is no refusal: the price stays valid and unchanged.
  if (!applies(p, a)) return result;
  return applyMethod(result, FConstant, k);
}

bool TtrnPriceConstant::SameAs(const TtrnPriceElement& itm) const {
  const auto* o = dynamic_cast<const TtrnPriceConstant*>(&itm);
  return o && sameApply(*o) && same(FConstant, o->FConstant);
}

TtrnPriceCurve::TtrnPriceCurve(int32_t id, int32_t AMode, const TtrnPriceSegments& crv, int32_t meth, int32_t aid,
                               int32_t apply, int32_t mid)
    : FCurve(crv) {
  FParamID = id;
  FMode = AMode;
  FMethod = meth;
  FApplyID = aid != 0 ? aid : id;
  FApplyMode = apply;
  FMultID = mid != 0 ? mid : FApplyID;
}

int32_t TtrnPriceCurve::GetImageID() const {
  return FMethod == 1 || FMethod == 3 ? 5 : 4;
}

std::unique_ptr<TtrnPriceElement> TtrnPriceCurve::Clone() const {
  return FromText(Write());
}

TtrnPriceValue TtrnPriceCurve::Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                        const TtrnPriceValue& value) const {
  // Checked here because the limit mode below returns without going through the base test.
  if (!value.Valid) return value;
  const TtrnPriceParam a(FApplyID, prod, order);
  // This mode never changes the price, does not consult the apply mode or method, and raises an
  // event only on refusal.
  if (FMode == 11) {
    // The curve as a limit: the parameter may not exceed the curve's value at the apply parameter.
    const TtrnPriceParam p(FParamID, prod, order);
    const float y = FCurve.Evaluate(static_cast<float>(a.AsFloat()));
    TtrnPriceValue result = value;
    result.Valid = p.AsFloat() <= y;
    if (!result.Valid) {
      result.Reason = nameOf(FParamID) + QStringLiteral(" is out of range");
      notify(result);
    }
    return result;
  }
  TtrnPriceValue result = TtrnPriceElement::Evaluate(prod, order, value);
  if (!result.Valid || FParamID == 482 || FList == kTarnisMarker) return result;
  const TtrnPriceParam p(FParamID, prod, order);
  const TtrnPriceParam k(FMultID, prod, order);
  if (!applies(p, a)) return result;
  // The curve is read at the apply parameter, and its result takes the place a constant's factor
  // has.
  return applyMethod(result, FCurve.Evaluate(static_cast<float>(a.AsFloat())), k);
}

bool TtrnPriceCurve::SameAs(const TtrnPriceElement& itm) const {
  const auto* o = dynamic_cast<const TtrnPriceCurve*>(&itm);
  return o && sameApply(*o) && FCurve.SameAs(o->FCurve);
}

// --- categories --------------------------------------------------------------------------------

TtrnPriceCategory::TtrnPriceCategory(int32_t id, int32_t AMode, float AMin, float AMax, const QString& AList) {
  FParamID = id;
  FMode = AMode;
  FMin = AMin;
  FMax = AMax;
  FList = AList;
}

int32_t TtrnPriceCategory::GetImageID() const {
  return 6;
}

void TtrnPriceCategory::SetOnPriceCalc(TtrnPriceEvent Value) {
  // Children get copies before the callback is moved into this object; moving first would hand
  // them an empty one. Elements added later do not receive it.
  if (FElsePrice) FElsePrice->SetOnPriceCalc(Value);
  for (auto& [key, e] : FCollection) e->SetOnPriceCalc(Value);
  FOnPriceCalc = std::move(Value);
}

std::unique_ptr<TtrnPriceElement> TtrnPriceCategory::Clone() const {
  return FromText(Write());
}

TtrnPriceElement* TtrnPriceCategory::AddKey(int32_t key, std::unique_ptr<TtrnPriceElement> e) {
  // On a duplicate key the existing element stays and the new one is destroyed as the exception
  // leaves. The returned pointer is still owned by the collection.
  auto [it, inserted] = FCollection.try_emplace(key, std::move(e));
  if (!inserted) throw EPriceListFormat(QStringLiteral("Duplicate select value %1 in a category").arg(key), 0);
  return it->second.get();
}

TtrnPriceValue TtrnPriceCategory::Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                           const TtrnPriceValue& value) const {
  if (!value.Valid) return value;
  const TtrnPriceParam p(FParamID, prod, order);
  bool valid = true;
  // A category does not run the base test. Only modes -1, 2 and 3 can refuse here, and mode 2
  // demands an exact key.
  switch (FMode) {
    case -1: valid = false; break;
    case 2: valid = FCollection.count(p.AsInt()) > 0; break;
    case 3: valid = inRange(p, FMin, FMax); break;
    default: break;
  }
  if (!valid) {
    TtrnPriceValue result = value;
    result.Valid = false;
    result.Reason = FMode == 3 ? nameOf(FParamID) + QStringLiteral(" is out of range")
                               : QStringLiteral("No price available for ") + nameOf(FParamID) + QStringLiteral(" = ") +
                                     p.AsString();
    notify(result);
    return result;
  }
  int32_t key = 0;
  // With keys 10 and 20, a value of 10 selects 10, 10.5 is rounded up to 11 and selects 20, and 25
  // finds no key and goes to the else price.
  if (FMode == 1 || FMode == 3) {
    // The key is the upper end of its range, inclusive: the first key not below the value.
    const double x = p.AsFloat();
    key = std::numeric_limits<int32_t>::max();
    // The two limit checks keep the cast to int32_t within its range; a value at or below the
    // minimum belongs to the lowest key.
    if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
      if (!FCollection.empty()) key = FCollection.begin()->first;
    } else if (x <= static_cast<double>(std::numeric_limits<int32_t>::max())) {
      const auto it = FCollection.lower_bound(static_cast<int32_t>(std::ceil(x)));
      if (it != FCollection.end()) key = it->first;
    }
  } else if (FMode == 4) {
    // The largest key that divides the value; key 0 divides nothing and is skipped.
    key = -1;
    const int64_t v = p.AsInt();
    // Walking the ascending map backwards meets the largest key first. With keys 2, 5 and 10, the
    // value 20 selects 10, 15 selects 5, and 7 leaves -1. The value 0 takes the largest nonzero
    // key.
    for (auto it = FCollection.rbegin(); it != FCollection.rend(); ++it) {
      if (it->first != 0 && v % it->first == 0) {
        key = it->first;
        break;
      }
    }
  } else {
    key = p.AsInt();
  }
  const TtrnPriceElement* chosen = nullptr;
  if (const auto it = FCollection.find(key); it != FCollection.end()) chosen = it->second.get();
  else if (FMode != 2) chosen = FElsePrice.get();
  // The child gets the original incoming value. Without a chosen child the price passes on
  // unchanged and valid.
  return chosen ? chosen->Evaluate(prod, order, value) : value;
}

// Never equal, not even to itself, so a category nested under a key makes AllSame of its parent
// false.
bool TtrnPriceCategory::SameAs(const TtrnPriceElement&) const {
  return false;
}

bool TtrnPriceCategory::AllSame() const {
  // In mode 2 a missing key refuses the price, so the keys matter even when their elements are
  // equal.
  if (FMode == 2) return false;
  if (FCollection.empty()) return true;
  const TtrnPriceElement* ref = FElsePrice ? FElsePrice.get() : FCollection.begin()->second.get();
  for (const auto& [key, e] : FCollection)
    if (!e->SameAs(*ref)) return false;
  return true;
}

QString TtrnPriceCategory::Selectors() const {
  QStringList keys;
  for (const auto& [key, e] : FCollection) keys << IntToStr(key);
  // Keys 5 and 10 give "0,5,10" in these modes and "5,10" in the others.
  if (FMode == -1 || FMode == 0 || FMode == 1) keys.prepend(QStringLiteral("0"));
  return keys.join(u',');
}

TtrnPriceValue EvaluatePriceElements(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                     const TtrnPriceValue& value, const TtrnPriceElementList& list) {
  TtrnPriceValue result = value;
  for (const auto& e : list) {
    // Each element works on the result of the one before, so order matters: adding 2 to 10 and
    // then tripling gives 36, the reverse 32. An empty list returns the value unchanged.
    result = e->Evaluate(prod, order, result);
    if (!result.Valid) break;
  }
  return result;
}
