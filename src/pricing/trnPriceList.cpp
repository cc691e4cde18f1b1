/*
 * Reads one site's price list from text, prices a product and order with it, edits its top-level
 * elements and writes the text back. The constructor cuts the text into tagged blocks for the
 * element readers, and Write emits the same blocks, with name and description on the second and
 * third lines, where the constructor finds them by position. Evaluate runs the sections in a fixed
 * order, because retail amounts build on factory amounts after the rate is applied. Remove and
 * both replace methods share one lookup by pointer identity.
 */
#include "pricing/trnPriceList.h"

#include "platform/CommaText.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "pricing/trnPriceParam.h"
#include "product/trnProduct.h"

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Pairs a section's tag with the member it fills, so that reading, GetSelectors and SetOnPriceCalc
// walk one table. Write and find spell out their own order, so a new section has to be added there
// too.
struct Section {
  const char* name;
  TtrnPriceElementList TtrnPriceList::*list;
};
// The element sections in file order (MOV, MMV and TarnisPct are single slots in between).
const Section kListSections[] = {
    {"Limits", &TtrnPriceList::FLimits},     {"FactoryStart", &TtrnPriceList::FFStart},
    {"FactoryBase", &TtrnPriceList::FFBase}, {"RetailStart", &TtrnPriceList::FRStart},
    {"RetailBase", &TtrnPriceList::FRBase},  {"ShipCosts", &TtrnPriceList::FShip},
};

QString attr(const QStringList& a, const char* name) {
  return NameValue::Value(a, QLatin1String(name));
}

// The lines strictly between "<name>" and "</name>" (first of each, any case), each followed by
// CR LF, without CDATA markers; `first` gets the 0-based line of the first of them.
QString sectionText(const QStringList& lines, const QString& name, qsizetype& first) {
  const QString open = u'<' + name + u'>';
  const QString close = QStringLiteral("</") + name + u'>';
  qsizetype from = -1, to = -1;
  // A whole line has to equal the tag, so tag text inside a longer line does not open or close a
  // section.
  for (qsizetype i = 0; i < lines.size() && (from < 0 || to < 0); ++i) {
    if (from < 0 && lines[i].compare(open, Qt::CaseInsensitive) == 0) from = i;
    else if (to < 0 && lines[i].compare(close, Qt::CaseInsensitive) == 0) to = i;
  }
  // Lets the caller turn a line number within the block into one within the list; without an
  // opening tag it is 0.
  first = from + 1;
  if (from < 0 || to < 0) return {};
  QString s;
  for (qsizetype i = from + 1; i < to; ++i) s += lines[i] + kCrLf;
  s.remove(QLatin1String("<![CDATA["), Qt::CaseInsensitive);
  s.remove(QLatin1String("]]>"), Qt::CaseInsensitive);
  return s;
}

// Does no escaping: text values must pass through XmlEscape first. The leading space separates the
// attribute from what precedes it.
QString q(const char* name, const QString& value) {
  return u' ' + QLatin1String(name) + QStringLiteral("=\"") + value + u'"';
}

}  // namespace

// The number is read before any section, since a format error in a section reports it. An empty
// text leaves every member at its default.
TtrnPriceList::TtrnPriceList(const QString& xml) {
  const QStringList lines = priceTextLines(xml);
  if (lines.isEmpty()) return;
  const QStringList a = priceAttributeLines(lines[0], QStringLiteral("TarnisPriceList"));
  FID = StrToIntDef(attr(a, "id"), 0);
  FNo = StrToIntDef(attr(a, "no"), 0);
  FSiteID = StrToIntDef(attr(a, "sid"), 0);
  FSiteCountryID = StrToIntDef(attr(a, "cid"), 0);
  FCurrency = StrToIntDef(attr(a, "curr"), 6);
  FRate = priceFloatAttr(attr(a, "rate"), 1.0f);
  FDiscount2 = priceFloatAttr(attr(a, "disc"), 0);
  FSiteName = XmlUnescape(attr(a, "site"));
  FPublicName = XmlUnescape(attr(a, "public"));
  const auto textLine = [&](qsizetype i, const char* tag) {
    if (i >= lines.size()) return QString();
    QString s = lines[i];
    // Makes the closing tag look like the opening one, so a single remove takes out both.
    // Unescaping comes last, so that an escaped tag inside the name is not stripped with them.
    s.replace(QLatin1String("</"), QLatin1String("<"), Qt::CaseInsensitive);
    s.remove(QLatin1String(tag), Qt::CaseInsensitive);
    return XmlUnescape(s);
  };
  FName = textLine(1, "<ListName>");
  FDescr = textLine(2, "<ListDescr>");
  qsizetype first = 0;
  FHTMLDescr = sectionText(lines, QStringLiteral("HTMLDescr"), first);
  // The line structure adds one line break after the HTML; it is not part of the description
  // (kept, it would grow by a line break on every save).
  if (FHTMLDescr.endsWith(kCrLf)) FHTMLDescr.chop(2);

  // The element readers count lines from the start of their block; adding the block's first line
  // gives the position in the list text.
  const auto atLine = [&](const EPriceListFormat& e, qsizetype firstLine) {
    return e.shifted(static_cast<int>(firstLine), FNo);
  };
  for (const Section& s : kListSections) {
    const QString text = sectionText(lines, QLatin1String(s.name), first);
    try {
      ReadPriceElements(text, this->*s.list);
    } catch (const EPriceListFormat& e) {
      throw atLine(e, first);
    }
  }
  const auto single = [&](const char* name) -> std::unique_ptr<TtrnPriceElement> {
    const QString text = sectionText(lines, QLatin1String(name), first);
    // An absent or empty block leaves the slot null, which Evaluate and Write take as "not set".
    if (text.isEmpty()) return nullptr;
    try {
      return CreatePriceElement(text);
    } catch (const EPriceListFormat& e) {
      throw atLine(e, first);
    }
  };
  FMOV = single("MOV");
  FMMV = single("MMV");
  if (auto share = single("TarnisPct")) {
    // The cast is tested before release, so the element has an owner at each moment whichever
    // branch is taken.
    if (dynamic_cast<TtrnPriceCategory*>(share.get())) {
      FTarnis.reset(static_cast<TtrnPriceCategory*>(share.release()));
    } else {
      // A bare share element applies for every country: wrapped as the else element of a
      // category on the country number.
      FTarnis = std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
      FTarnis->FElsePrice = std::move(share);
    }
  }
}

TtrnPriceValue TtrnPriceList::EvaluateCollection(const TtrnProduct& prod, const TtrnPriceOrderPt& order,
                                                 const TtrnPriceValue& value, const TtrnPriceElementList& coll) const {
  return EvaluatePriceElements(prod, order, value, coll);
}

// Prices in nine reported steps. The working value is cleared before each one so that no amount
// leaks into the next. Only the limits, factory base and retail base can reject the order; from
// the other sections just the amount is used.
TtrnPriceQuote TtrnPriceList::Evaluate(const TtrnProduct& prod, const TtrnPriceOrderPt& order) const {
  TtrnPriceList* self = const_cast<TtrnPriceList*>(this);  // the handlers' Sender; nothing changes
  TtrnPriceQuote q;
  q.SetOrderPt(order);
  q.Valid = true;
  q.ListNo = FNo;
  q.SiteID = FSiteID;
  q.CurrID = FCurrency;
  TtrnPriceValue v;
  // Captures the working value by reference, so the failed quote carries the reason held at the
  // moment of the call.
  const auto fail = [&] {
    TtrnPriceQuote f;
    f = TtrnPriceQuote::Create(order, v, 0, FNo);
    return f;
  };
  const auto hdr = [&](int32_t i) {
    if (FOnHdrCalc) FOnHdrCalc(self, i, q);
  };
  if (prod.IsMechPart() && prod.Weight() <= 0) {
    v.Valid = false;
    v.Reason = QStringLiteral("Order weight of products (kg) is zero");
    return fail();
  }
  if (prod.IsAssy()) {
    v.Valid = false;
    v.Reason = QStringLiteral("No prices available for PCBA products");
    return fail();
  }
  v = EvaluateCollection(prod, order, v, FLimits);
  if (!v.Valid) return fail();

  v.Clear();
  q.FStart = EvaluateCollection(prod, order, v, FFStart).Value;
  hdr(1);

  v.Clear();
  v = EvaluateCollection(prod, order, v, FFBase);
  if (!v.Valid) return fail();
  q.FBase = v.Value;
  hdr(2);

  if (FMOV) {
    v.Clear();
    q.MOV = FMOV->Evaluate(prod, order, v).Value;
  } else {
    q.MOV = Amount();
  }
  hdr(3);

  // The factory amounts and MOV have to be set before this call; the retail steps below start from
  // the factory base as it stands after it.
  q.ApplyRate(FRate, true);
  q.FCurrID = FCurrency;
  hdr(4);

  v.Clear();
  q.RStart = EvaluateCollection(prod, order, v, FRStart).Value;
  hdr(5);

  v.Clear();
  // Retail base elements work on the factory base, so this is the one section that starts from a
  // seeded value.
  v.Value = q.EffectiveFBase();
  v = EvaluateCollection(prod, order, v, FRBase);
  if (!v.Valid) return fail();
  q.RBase = v.Value;
  hdr(6);

  if (FMMV) {
    v.Clear();
    const Amount m = FMMV->Evaluate(prod, order, v).Value;
    // Lifts the retail base until its margin over the factory base reaches m. With a factory base
    // of 100, a retail base of 110 and m of 15, the margin of 10 is too small and the retail base
    // becomes 115.
    if (m > q.RBase - q.EffectiveFBase()) q.RBase = q.EffectiveFBase() + m;
  }
  hdr(7);

  if (prod.NoShipCost() || FShip.IsEmpty()) {
    q.Ship = Amount();
  } else {
    v.Clear();
    q.Ship = EvaluateCollection(prod, order, v, FShip).Value;
  }
  q.Tarnis = Amount();
  hdr(8);

  // A category with neither entries nor an else element is not evaluated, and the share stays
  // zero.
  if (FTarnis && (!FTarnis->FCollection.empty() || FTarnis->FElsePrice)) {
    v.Clear();
    v.Value = q.RetailBaseTotal() + q.RStart;
    q.Tarnis = FTarnis->Evaluate(prod, order, v).Value;
  }
  hdr(9);

  float d = FDiscount;
  // Parameter 261 is an integer, so any value above zero lets the list's own discount compete.
  // With 0.05 from the caller and 0.08 in the list, 0.08 is used.
  if (TtrnPriceParam(261, prod, order).AsBool()) d = std::max(FDiscount, FDiscount2);
  q.Discount = (q.RBase - q.FBase).times(d);
  // Replaces the list's currency set at the start; it comes after the last handler call, so the
  // handlers do not see this change.
  q.CurrID = 6;
  return q;
}

// Collects the selectors of top-level categories as sorted comma text; categories nested in others
// are not searched. A ParamID of zero or less takes every category. Spellings that differ only in
// case count as one and the first met is kept: "no,SE" and "NO" give "no,SE".
QString TtrnPriceList::GetSelectors(int32_t ParamID) const {
  QStringList values;
  const auto visit = [&](const TtrnPriceElement* e) {
    const auto* cat = dynamic_cast<const TtrnPriceCategory*>(e);
    if (!cat || (ParamID > 0 && cat->FParamID != ParamID)) return;
    for (const QString& s : splitCommaText(cat->Selectors())) {
      const bool known = std::any_of(values.begin(), values.end(),
                                     [&](const QString& v) { return v.compare(s, Qt::CaseInsensitive) == 0; });
      if (!known) values << s;
    }
  };
  for (const Section& s : kListSections)
    for (const auto& e : this->*s.list) visit(e.get());
  visit(FMOV.get());
  visit(FMMV.get());
  visit(FTarnis.get());
  std::stable_sort(values.begin(), values.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return joinCommaText(values);
}

namespace {

// Where an element sits at the top level of a list, searched in the order the editor shows.
struct Place {
  TtrnPriceElementList* list = nullptr;  // a section, or
  std::unique_ptr<TtrnPriceElement>* slot = nullptr;  // MOV or MMV, or
  bool tarnis = false;
  qsizetype index = -1;
};

Place find(TtrnPriceList& l, const TtrnPriceElement* old) {
  const auto inList = [&](TtrnPriceElementList& list) {
    Place p;
    p.index = list.IndexOf(old);
    if (p.index >= 0) p.list = &list;
    return p;
  };
  // A null pointer would otherwise equal an empty MOV slot, and a replace would then fill that
  // slot.
  if (!old) return {};
  for (TtrnPriceElementList* list : {&l.FLimits, &l.FFStart, &l.FFBase}) {
    if (Place p = inList(*list); p.list) return p;
  }
  if (l.FMOV.get() == old) return Place{nullptr, &l.FMOV};
  for (TtrnPriceElementList* list : {&l.FRStart, &l.FRBase}) {
    if (Place p = inList(*list); p.list) return p;
  }
  if (l.FMMV.get() == old) return Place{nullptr, &l.FMMV};
  if (Place p = inList(l.FShip); p.list) return p;
  if (l.FTarnis.get() == old) {
    Place p;
    p.tarnis = true;
    return p;
  }
  return {};
}

}  // namespace

// Frees the element, so `old` must not be used afterwards. An element that is not at the top level
// is left alone.
void TtrnPriceList::Remove(const TtrnPriceElement* old) {
  const Place p = find(*this, old);
  if (p.list) p.list->Delete(p.index);
  else if (p.slot) p.slot->reset();
  else if (p.tarnis) FTarnis.reset();
}

bool TtrnPriceList::Replace(const TtrnPriceElement* old, std::unique_ptr<TtrnPriceElement>& newElement) {
  std::unique_ptr<TtrnPriceElement> extracted = ReplaceAndExtract(old, newElement);
  return extracted != nullptr;  // freed here
}

// The new element takes the exact place of the old one, which matters because sections are
// ordered. `newElement` is moved from only once a place is found, so a null result leaves it with
// the caller.
std::unique_ptr<TtrnPriceElement> TtrnPriceList::ReplaceAndExtract(const TtrnPriceElement* old,
                                                                   std::unique_ptr<TtrnPriceElement>& newElement) {
  if (!newElement) return nullptr;
  const Place p = find(*this, old);
  if (p.list) {
    std::unique_ptr<TtrnPriceElement> o = p.list->ExtractAt(p.index);
    p.list->Insert(p.index, std::move(newElement));
    return o;
  }
  if (p.slot) {
    std::unique_ptr<TtrnPriceElement> o = std::move(*p.slot);
    *p.slot = std::move(newElement);
    return o;
  }
  // This member can hold only a category; any other kind of element is refused and stays with the
  // caller.
  if (p.tarnis && dynamic_cast<TtrnPriceCategory*>(newElement.get())) {
    std::unique_ptr<TtrnPriceElement> o = std::move(FTarnis);
    FTarnis.reset(static_cast<TtrnPriceCategory*>(newElement.release()));
    return o;
  }
  return nullptr;
}

// Reaches the elements present at the time of the call; one inserted later does not get the
// handler from here.
void TtrnPriceList::SetOnPriceCalc(TtrnPriceEvent Value) {
  FOnPriceCalc = Value;
  for (const Section& s : kListSections)
    for (const auto& e : this->*s.list) e->SetOnPriceCalc(Value);
  if (FMOV) FMOV->SetOnPriceCalc(Value);
  if (FMMV) FMMV->SetOnPriceCalc(Value);
  if (FTarnis) FTarnis->SetOnPriceCalc(Value);
}

QString TtrnPriceList::Write() const {
  QString s = QStringLiteral("<TarnisPriceList") + q("id", IntToStr(FID)) + q("no", IntToStr(FNo)) +
              q("curr", IntToStr(FCurrency)) + q("rate", FormatFloat(QStringLiteral("0.0######"), FRate)) +
              q("sid", IntToStr(FSiteID)) + q("site", XmlEscape(FSiteName)) +
              // "0.00##": two-decimal values write as they always did, and a discount such as
              // 0.0512 is no longer cut to 0.05 on every save.
              q("disc", FormatFloat(QStringLiteral("0.00##"), FDiscount2)) + q("cid", IntToStr(FSiteCountryID)) +
              q("public", XmlEscape(FPublicName)) + QStringLiteral(" >\r\n");
  // These two lines must directly follow the opening line, since the constructor reads them by
  // index and not by tag.
  s += QStringLiteral("<ListName>") + XmlEscape(FName) + QStringLiteral("</ListName>\r\n");
  s += QStringLiteral("<ListDescr>") + XmlEscape(FDescr) + QStringLiteral("</ListDescr>\r\n");
  // The break after the end marker is the one the constructor chops off again, so the description
  // survives a round trip unchanged.
  s += QStringLiteral("<HTMLDescr>\r\n<![CDATA[") + FHTMLDescr + QStringLiteral("]]>\r\n</HTMLDescr>\r\n");
  const auto section = [&](const char* name, const TtrnPriceElementList& list) {
    s += QStringLiteral("<%1>\r\n").arg(QLatin1String(name));
    for (const auto& e : list) s += e->Write();
    s += QStringLiteral("</%1>\r\n").arg(QLatin1String(name));
  };
  // An empty slot writes nothing, whereas an empty section still writes its two tags.
  const auto slot = [&](const char* name, const TtrnPriceElement* e) {
    if (e) s += QStringLiteral("<%1>\r\n").arg(QLatin1String(name)) + e->Write() +
                QStringLiteral("</%1>\r\n").arg(QLatin1String(name));
  };
  section("Limits", FLimits);
  section("FactoryStart", FFStart);
  section("FactoryBase", FFBase);
  slot("MOV", FMOV.get());
  section("RetailStart", FRStart);
  section("RetailBase", FRBase);
  slot("MMV", FMMV.get());
  section("ShipCosts", FShip);
  slot("TarnisPct", FTarnis.get());
  return s + QStringLiteral("</TarnisPriceList>\r\n");
}
