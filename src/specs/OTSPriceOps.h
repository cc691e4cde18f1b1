#pragma once

#include "pricing/trnPriceElements.h"

#include <QString>

#include <memory>
#include <optional>

// The edits of an off-the-shelf product's own price, without the tree that shows it: the list
// holds the product's price elements in evaluation order.
enum class TPriceKind { Constraint, Constant, Curve, Selector };

// The tag of a selector's else branch in "Extract and replace" (the price editor's marker, which
// can never be a key).
constexpr int32_t kExtractElseTag = -179321;

TPriceKind PriceKindOf(const TtrnPriceElement& e);
// A fresh element of a kind, as "Add new after" offers it (a selector starts on "Country ID").
std::unique_ptr<TtrnPriceElement> NewPriceElement(TPriceKind kind);
// A copy made through the element's own text.
std::unique_ptr<TtrnPriceElement> DuplicatePriceElement(const TtrnPriceElement& e);
// Puts e directly after the element at `focused` (its evaluation order is what "after" promises);
// with nothing focused (-1) it becomes the first element. Returns its index.
qsizetype InsertPriceElementAfter(TtrnPriceElementList& list, qsizetype focused, std::unique_ptr<TtrnPriceElement> e);

// Connector prices are entered per 1000 pieces in RMB and stored with the 1.3 markup: a curve on
// the order quantity whose one power segment gives the price of 1000 (and less), its default the
// price per piece above that.
std::unique_ptr<TtrnPriceCurve> ConnectorPriceCurve(double rmbPer1000);
// A curve that ConnectorPriceCurve made: one segment, break point 1000, slope -1.
bool IsConnectorPriceCurve(const TtrnPriceElement& e);
// The RMB price such a curve holds, as the input box offers it ("0.0##", the user's format).
QString ConnectorPriceOffer(const TtrnPriceCurve& c);
void SetConnectorPrice(TtrnPriceCurve& c, double rmbPer1000);

// A new element of another kind (not a selector) carrying over what the kinds share.
std::unique_ptr<TtrnPriceElement> ConvertPriceElement(const TtrnPriceElement& e, TPriceKind kind);
// Moves the element at index into a new selector on its parameter, under the key or, without
// one, as the selector's else element; the selector takes its place.
void ConvertToSelector(TtrnPriceElementList& list, qsizetype index, std::optional<int32_t> key);
// Replaces the selector at index by its branch under tag (kExtractElseTag: the else branch); the
// selector goes with its other branches. False, with nothing changed, when there is no branch.
bool ExtractAndReplace(TtrnPriceElementList& list, qsizetype index, int32_t tag);
// The tags "Extract and replace" offers for a selector: its keys, then kExtractElseTag for an else.
QList<int32_t> ExtractTags(const TtrnPriceCategory& s);

// The price text of a product: every element's text in order.
QString WritePriceElements(const TtrnPriceElementList& list);
