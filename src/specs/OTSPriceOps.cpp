/*
 * Creates, copies, converts and rearranges the price elements of a product. PriceKindOf maps an
 * element's class to its kind, and the other functions build on the kind or on casts of their own.
 * Elements are owned by unique_ptr, so rearranging moves them between a list and a selector's
 * branches. The connector functions treat one special curve, which holds the price with the markup
 * included.
 */
#include "specs/OTSPriceOps.h"

#include "platform/UserFormat.h"

namespace {

// ConnectorPriceOffer divides by the same factor that the two writing functions multiply by; with
// different factors a price would change each time it is shown and saved.
constexpr double kMarkup = 1.3;

}  // namespace

TPriceKind PriceKindOf(const TtrnPriceElement& e) {
  if (dynamic_cast<const TtrnPriceCategory*>(&e)) return TPriceKind::Selector;
  if (dynamic_cast<const TtrnPriceCurve*>(&e)) return TPriceKind::Curve;
  if (dynamic_cast<const TtrnPriceConstant*>(&e)) return TPriceKind::Constant;
  // Whatever is none of the three classes counts as a constraint, so a new element class needs its
  // own test above.
  return TPriceKind::Constraint;
}

std::unique_ptr<TtrnPriceElement> NewPriceElement(TPriceKind kind) {
  switch (kind) {
    case TPriceKind::Constraint: return std::make_unique<TtrnPriceConstraint>(0, 0, 0.0f, 0.0f, QString());
    case TPriceKind::Constant: return std::make_unique<TtrnPriceConstant>(0, 0, 0.0f, 0, 0, 0, 0);
    case TPriceKind::Curve: return std::make_unique<TtrnPriceCurve>(0, 0, TtrnPriceSegments(0.0f), 0, 0, 0, 0);
    case TPriceKind::Selector: return std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
  }
  return nullptr;
}

std::unique_ptr<TtrnPriceElement> DuplicatePriceElement(const TtrnPriceElement& e) {
  // The copy goes through the element's text, so it has what Write puts out and FromText reads
  // back. The kind selects the matching reader.
  const QString text = e.Write();
  switch (PriceKindOf(e)) {
    case TPriceKind::Selector: return TtrnPriceCategory::FromText(text);
    case TPriceKind::Curve: return TtrnPriceCurve::FromText(text);
    case TPriceKind::Constraint: return TtrnPriceConstraint::FromText(text);
    case TPriceKind::Constant: return TtrnPriceConstant::FromText(text);
  }
  return nullptr;
}

qsizetype InsertPriceElementAfter(TtrnPriceElementList& list, qsizetype focused, std::unique_ptr<TtrnPriceElement> e) {
  // Without a focus the element goes to the front. The upper bound turns a focus on or past the
  // last entry into an append: with 3 entries, focus 2 and focus 7 both give 3.
  const qsizetype at = focused < 0 ? 0 : std::min(focused + 1, list.Count());
  list.Insert(at, std::move(e));
  return at;
}

std::unique_ptr<TtrnPriceCurve> ConnectorPriceCurve(double rmbPer1000) {
  // An offer of 1000 per 1000 pieces gives v = 1300, so the default becomes 1.3 and the segment's
  // intercept 1300.
  const double v = rmbPer1000 * kMarkup;
  TtrnPriceSegments curve(static_cast<float>(v / 1000));
  curve.Add(TtrnPriceSegment(-1.0f, static_cast<float>(v), 1000.0f, false));
  return std::make_unique<TtrnPriceCurve>(3, 0, curve, 2, 3, 0, 3);
}

bool IsConnectorPriceCurve(const TtrnPriceElement& e) {
  const auto* c = dynamic_cast<const TtrnPriceCurve*>(&e);
  if (!c || c->FCurve.Count() != 1) return false;
  const TtrnPriceSegment& s = c->FCurve.FSegments.front();
  // Exact comparison works because a float holds 1000 and -1 without rounding. The intercept is
  // not tested, as it carries the price.
  return s.FBrkPnt == 1000.0f && s.FSlope == -1.0f;
}

QString ConnectorPriceOffer(const TtrnPriceCurve& c) {
  // An intercept of 1300 is shown as 1000; a curve without segments shows 0.
  const double icpt = c.FCurve.FSegments.empty() ? 0.0 : static_cast<double>(c.FCurve.FSegments.front().FIntercept);
  return FormatFloat(QStringLiteral("0.0##"), icpt / kMarkup, userFormat());
}

void SetConnectorPrice(TtrnPriceCurve& c, double rmbPer1000) {
  if (c.FCurve.FSegments.empty()) return;
  // Default and intercept are set from the same v, so the price per piece stays a thousandth of
  // the price per 1000.
  const double v = rmbPer1000 * kMarkup;
  c.FCurve.FDefVal = static_cast<float>(v / 1000);
  c.FCurve.FSegments.front().FIntercept = static_cast<float>(v);
}

std::unique_ptr<TtrnPriceElement> ConvertPriceElement(const TtrnPriceElement& e, TPriceKind kind) {
  std::unique_ptr<TtrnPriceElement> n;
  const auto* curve = dynamic_cast<const TtrnPriceCurve*>(&e);
  const auto* constant = dynamic_cast<const TtrnPriceConstant*>(&e);
  // Constant and curve hand their value, method, apply and multiplier settings to each other, the
  // curve's default being the constant's value. From other kinds these start at 0. A caller must
  // expect null for the selector kind.
  switch (kind) {
    case TPriceKind::Constraint: n = std::make_unique<TtrnPriceConstraint>(e.FParamID, e.FMode, e.FMin, e.FMax, e.FList); break;
    case TPriceKind::Constant:
      if (curve)
        n = std::make_unique<TtrnPriceConstant>(e.FParamID, e.FMode, curve->FCurve.FDefVal, curve->FMethod,
                                                curve->FApplyID, curve->FApplyMode, curve->FMultID);
      else
        n = std::make_unique<TtrnPriceConstant>(e.FParamID, e.FMode, 0.0f, 0, 0, 0, 0);
      break;
    case TPriceKind::Curve:
      if (constant)
        n = std::make_unique<TtrnPriceCurve>(e.FParamID, e.FMode, TtrnPriceSegments(constant->FConstant),
                                             constant->FMethod, constant->FApplyID, constant->FApplyMode,
                                             constant->FMultID);
      else
        n = std::make_unique<TtrnPriceCurve>(e.FParamID, e.FMode, TtrnPriceSegments(0.0f), 0, 0, 0, 0);
      break;
    case TPriceKind::Selector: return nullptr;  // ConvertToSelector keeps the element as a branch
  }
  // The constant and curve constructors above take no limits or list, so these are copied
  // afterwards for all kinds.
  n->FMin = e.FMin;
  n->FMax = e.FMax;
  n->FList = e.FList;
  return n;
}

void ConvertToSelector(TtrnPriceElementList& list, qsizetype index, std::optional<int32_t> key) {
  // The element is taken out before the selector goes in at the same index, so the list keeps its
  // order and length. The index must be valid, because e is used at once.
  std::unique_ptr<TtrnPriceElement> e = list.ExtractAt(index);
  auto s = std::make_unique<TtrnPriceCategory>(e->FParamID, 0, 0.0f, 0.0f, QString());
  // With a key the old element becomes that key's branch, without one the else branch.
  if (key)
    s->AddKey(*key, std::move(e));
  else
    s->SetElsePrice(std::move(e));
  list.Insert(index, std::move(s));
}

bool ExtractAndReplace(TtrnPriceElementList& list, qsizetype index, int32_t tag) {
  auto* s = dynamic_cast<TtrnPriceCategory*>(list.Items(index));
  if (!s) return false;
  // The branch is moved out first, because replacing the selector destroys it with all it still
  // holds. When the tag names no branch, the list stays unchanged.
  std::unique_ptr<TtrnPriceElement> e;
  if (tag == kExtractElseTag) {
    e = s->ExtractElsePrice();
  } else {
    auto it = s->FCollection.find(tag);
    if (it != s->FCollection.end()) {
      e = std::move(it->second);
      s->FCollection.erase(it);
    }
  }
  if (!e) return false;
  list.Put(index, std::move(e));  // the selector and its other branches go here
  return true;
}

QList<int32_t> ExtractTags(const TtrnPriceCategory& s) {
  QList<int32_t> tags;
  for (const auto& entry : s.FCollection) tags << entry.first;
  // The else branch comes last under a reserved tag, which ExtractAndReplace tests before it looks
  // among the keys.
  if (s.FElsePrice) tags << kExtractElseTag;
  return tags;
}

QString WritePriceElements(const TtrnPriceElementList& list) {
  QString s;
  for (qsizetype i = 0; i < list.Count(); ++i) s += list[i]->Write();
  return s;
}
