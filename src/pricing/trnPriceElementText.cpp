// The element texts: the line-oriented text form that price lists store, and the descriptions
// the element editor shows.
#include "pricing/trnPriceElements.h"

#include "platform/CommaText.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/trnPriceParam.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString nameOf(int32_t id) {
  return TtrnPriceParam::DescrByID(id, false);
}
QString bracketed(int32_t id) {
  return u'<' + nameOf(id) + u'>';
}

// Numbers in descriptions: "0.0#####" in the user's format, whole numbers without ".0".
QString F(float x) {
  // The fixed decimal shows whether the number is whole: 2 becomes "2.0" and is formatted again as
  // "2", while 2.5 stays. The ending is compared with the user's own separator, so "2,0" is
  // recognised too.
  const UserFormatSettings& u = userFormat();
  const QString s = FormatFloat(QStringLiteral("0.0#####"), x, u);
  if (s.size() >= 2 && s.endsWith(QString(u.DecimalSeparator) + u'0')) return FormatFloat(QStringLiteral("0"), x, u);
  return s;
}

// The element's list with every integer item shown as a value text of its parameter.
QString L(const QString& list, int32_t paramId) {
  // An item that is not an integer keeps its text, so a list of names passes through with just its
  // separators changed.
  QStringList items = splitCommaText(list);
  for (QString& item : items) {
    int32_t v = 0;
    if (TryStrToInt(item, v)) item = TtrnPriceParam::ParamIntToStr(paramId, v);
  }
  return items.join(QStringLiteral(", "));
}

QString attr(const QStringList& a, const char* name) {
  return NameValue::Value(a, QLatin1String(name));
}
int32_t intAttr(const QStringList& a, const char* name, int32_t def) {
  return StrToIntDef(attr(a, name), def);
}

// Puts the value between the quotes unchanged; a value that may hold quotes or markup characters
// has to be escaped by the caller, as baseAttributes does for the list. The leading blank
// separates it from the attribute before.
QString q(const QString& name, const QString& value) {
  return u' ' + name + QStringLiteral("=\"") + value + u'"';
}

// Reading works on line ranges [from, to) of one split text, so nested categories are not split
// and joined again at every level. Errors carry the 1-based line in that text.
using Lines = QStringList;

// Gives an empty text when to is not above from, which curveIn relies on for a one-line curve.
QString joined(const Lines& lines, qsizetype from, qsizetype to) {
  QString s;
  for (qsizetype k = from; k < to; ++k) s += lines[k] + kCrLf;
  return s;
}

// Declared ahead because reading is mutually recursive: createIn hands a category to categoryIn,
// which calls createIn for the element under each key.
std::unique_ptr<TtrnPriceElement> createIn(const Lines& lines, qsizetype from, qsizetype to, int depth);

// Needs at least one line in the range, since it reads lines[from] at once; createIn and FromText
// both turn an empty range away first.
std::unique_ptr<TtrnPriceCurve> curveIn(const Lines& lines, qsizetype from, qsizetype to) {
  auto e = std::make_unique<TtrnPriceCurve>();
  // The curve is the lines between the head and the closing line; without the closing line the
  // last segment would be dropped without a word.
  const bool oneLine = to - from == 1 && lines[from].endsWith(QLatin1String("/>"));
  // A head closed by "/>" is complete by itself. In other cases the last line of the range has to
  // be exactly "</CurvePrice>", in this spelling and case.
  if (!oneLine && (to - from < 2 || lines[to - 1] != QLatin1String("</CurvePrice>")))
    throw EPriceListFormat(QStringLiteral("A curve has no closing line \"</CurvePrice>\""), static_cast<int>(from + 1));
  const QStringList a = priceAttributeLines(lines[from], QStringLiteral("CurvePrice"));
  e->readBaseAttributes(a);
  e->readApplyAttributes(a);
  // For a one-line curve the range is [from + 1, from), so the segments are built from an empty
  // text.
  e->FCurve = TtrnPriceSegments(joined(lines, from + 1, to - 1));
  return e;
}

std::unique_ptr<TtrnPriceCategory> categoryIn(const Lines& lines, qsizetype from, qsizetype to, int depth) {
  // Each nested category adds stack frames, so the limit bounds the recursion. Depth counts from
  // 0, which allows kMaxCategoryDepth levels.
  if (depth >= kMaxCategoryDepth)
    throw EPriceListFormat(QStringLiteral("Categories nest deeper than %1 levels").arg(kMaxCategoryDepth),
                           static_cast<int>(from + 1));
  auto cat = std::make_unique<TtrnPriceCategory>();
  cat->readBaseAttributes(priceAttributeLines(lines[from], QStringLiteral("Category")));
  // The number of "<CatPrice" lines open at this point. At 0 a key line belongs to this category;
  // above 0 it belongs to a nested one and is just collected for the recursive call.
  int d = 0;
  std::vector<qsizetype> buffer;  // the lines of the element being collected
  int32_t key = 0;
  qsizetype keyLine = from;
  qsizetype stop = -1;
  const auto element = [&]() -> std::unique_ptr<TtrnPriceElement> {
    // A key with nothing between its lines yields no element and is left out of the category.
    if (buffer.empty()) return nullptr;
    if (buffer.back() - buffer.front() + 1 == static_cast<qsizetype>(buffer.size()))
      return createIn(lines, buffer.front(), buffer.back() + 1, depth + 1);
    // Stray lines before a key's head line belong to its element's text, as they always did.
    Lines own;
    for (qsizetype k : buffer) own << lines[k];
    try {
      return createIn(own, 0, own.size(), depth + 1);
    } catch (const EPriceListFormat& e) {
      // Line numbers counted inside the copied text mean nothing to the reader of the whole text,
      // so the message is raised again with the first collected line.
      throw EPriceListFormat(e.Detail, static_cast<int>(buffer.front() + 1));
    }
  };
  for (qsizetype i = from + 1; i < to; ++i) {
    const QString& line = lines[i];
    // The test on d lets the "<ElsePrice>" and "</Category>" lines of categories under a key pass
    // by as content; they occur while d is above 0.
    if (d == 0 && (line == QLatin1String("<ElsePrice>") || line == QLatin1String("</Category>"))) {
      stop = i;
      break;
    }
    if (line.startsWith(QLatin1String("<CatPrice"), Qt::CaseInsensitive)) {
      if (d == 0) {
        // The key through the attribute reader, so every closing the head lines may have is
        // understood (a fixed column would read key 0 and collide with the next key).
        key = intAttr(priceAttributeLines(line, QStringLiteral("CatPrice")), "key", 0);
        keyLine = i;
      } else {
        buffer.push_back(i);
      }
      ++d;
    } else if (line == QLatin1String("</CatPrice>")) {
      --d;
      if (d < 0)
        throw EPriceListFormat(QStringLiteral("\"</CatPrice>\" without its opening line"), static_cast<int>(i + 1));
      if (d == 0) {
        // Text that createIn does not recognise gives no element, and the key is then skipped
        // without an error.
        if (auto e = element()) {
          try {
            cat->AddKey(key, std::move(e));
          } catch (const EPriceListFormat& dup) {
            // The error from AddKey is raised again with the line of the key's head, which is
            // where the number has to be corrected.
            throw EPriceListFormat(dup.Detail, static_cast<int>(keyLine + 1));
          }
        }
        // Cleared even if no element came out, so these lines do not leak into the next key.
        buffer.clear();
      } else {
        buffer.push_back(i);
      }
    } else {
      buffer.push_back(i);
    }
  }
  if (stop < 0)
    throw EPriceListFormat(QStringLiteral("A category has neither \"<ElsePrice>\" nor \"</Category>\""),
                           static_cast<int>(from + 1));
  // The else element: the lines after "<ElsePrice>" up to the third-last line of the text.
  if (lines[stop] == QLatin1String("<ElsePrice>") && stop + 1 < to - 2)
    cat->FElsePrice = createIn(lines, stop + 1, to - 2, depth + 1);
  return cat;
}

// Chooses the reader by the beginning of the first line, without regard to case. A null result
// means an empty range or an unknown head; callers treat it as no element and not as an error.
// Depth concerns categories alone, as the other kinds do not nest.
std::unique_ptr<TtrnPriceElement> createIn(const Lines& lines, qsizetype from, qsizetype to, int depth) {
  if (from >= to) return nullptr;
  const QString& head = lines[from];
  if (head.startsWith(QLatin1String("<Category"), Qt::CaseInsensitive)) return categoryIn(lines, from, to, depth);
  if (head.startsWith(QLatin1String("<Constant"), Qt::CaseInsensitive))
    return TtrnPriceConstant::FromText(to - from == 1 ? head : joined(lines, from, to));
  if (head.startsWith(QLatin1String("<CurvePrice"), Qt::CaseInsensitive)) return curveIn(lines, from, to);
  if (head.startsWith(QLatin1String("<Constraint"), Qt::CaseInsensitive))
    return TtrnPriceConstraint::FromText(to - from == 1 ? head : joined(lines, from, to));
  return nullptr;
}

// Cuts the text into top-level elements and passes each range to createIn. The list is emptied
// first, so after an error it holds the elements read before the faulty one and not its former
// contents.
void readIn(const Lines& lines, TtrnPriceElementList& list) {
  list.Clear();
  const qsizetype n = lines.size();
  qsizetype i = 0;
  while (i < n) {
    const QString& line = lines[i];
    // Tested first, so that a one-line curve is taken as it is and not searched for a closing
    // line.
    if (line.endsWith(QLatin1String("/>"), Qt::CaseInsensitive)) {
      if (auto e = createIn(lines, i, i + 1, 0)) list.Add(std::move(e));
      ++i;
    } else if (line.startsWith(QLatin1String("<CurvePrice"), Qt::CaseInsensitive)) {
      qsizetype j = i + 1;
      while (j < n && lines[j] != QLatin1String("</CurvePrice>")) ++j;
      if (j >= n)
        throw EPriceListFormat(QStringLiteral("A curve has no closing line \"</CurvePrice>\""), static_cast<int>(i + 1));
      if (auto e = createIn(lines, i, j + 1, 0)) list.Add(std::move(e));
      i = j + 1;
    } else if (line.startsWith(QLatin1String("<Category"), Qt::CaseInsensitive)) {
      // Nested categories use the same closing line, so the levels are counted to find the right
      // one: open, open, close, close runs 1, 2, 1, 0 and ends at the last. The count starts at
      // the head line itself, which makes it 1 before the first comparison with 0.
      int level = 0;
      qsizetype j = i;
      for (; j < n; ++j) {
        if (lines[j].startsWith(QLatin1String("<Category"), Qt::CaseInsensitive)) ++level;
        else if (lines[j] == QLatin1String("</Category>")) --level;
        if (level == 0) break;
      }
      if (j >= n)
        throw EPriceListFormat(QStringLiteral("A category has no closing line \"</Category>\""), static_cast<int>(i + 1));
      if (auto e = createIn(lines, i, j + 1, 0)) list.Add(std::move(e));
      i = j + 1;
    } else {
      ++i;  // blank lines, stray closing lines, segment lines outside a curve
    }
  }
}

}  // namespace

// Reads the text as one element, whose kind its first line decides. The result is null for an
// empty text or an unknown head, so the caller has to test it.
std::unique_ptr<TtrnPriceElement> CreatePriceElement(const QString& xml) {
  const QStringList lines = priceTextLines(xml);
  return createIn(lines, 0, lines.size(), 0);
}

void ReadPriceElements(const QString& text, TtrnPriceElementList& list) {
  readIn(priceTextLines(text), list);
}

// --- reading ---------------------------------------------------------------------------------------

void TtrnPriceElement::readBaseAttributes(const QStringList& a) {
  FParamID = intAttr(a, "id", 0);
  FMode = intAttr(a, "mode", 0);
  FMin = priceFloatAttr(attr(a, "min"), 0);
  // Without a "max" the limit is that of the largest int32, so a range or "<= Max" condition stays
  // open at the top for integer parameters.
  FMax = priceFloatAttr(attr(a, "max"), 2147483647.0f);
  // Undoes the escaping from baseAttributes; the two have to change together.
  FList = XmlUnescape(attr(a, "list"));
}

void TtrnPriceApplyElement::readApplyAttributes(const QStringList& a) {
  // Missing attributes read as 0, and 0 stands for "Always apply" and for adding to the price, so
  // a bare element still takes part.
  FApplyID = intAttr(a, "aid", 0);
  FApplyMode = intAttr(a, "amode", 0);
  FMethod = intAttr(a, "method", 0);
  FMultID = intAttr(a, "mid", 0);
}

std::unique_ptr<TtrnPriceConstraint> TtrnPriceConstraint::FromText(const QString& xml) {
  auto e = std::make_unique<TtrnPriceConstraint>();
  e->readBaseAttributes(priceAttributeLines(xml, QStringLiteral("Constraint")));
  return e;
}

std::unique_ptr<TtrnPriceConstant> TtrnPriceConstant::FromText(const QString& xml) {
  auto e = std::make_unique<TtrnPriceConstant>();
  const QStringList a = priceAttributeLines(xml, QStringLiteral("Constant"));
  e->readBaseAttributes(a);
  e->readApplyAttributes(a);
  e->FConstant = priceFloatAttr(attr(a, "const"), 0);
  return e;
}

// An empty text gives a curve with default values, while a text that lacks its closing line raises
// an error in curveIn.
std::unique_ptr<TtrnPriceCurve> TtrnPriceCurve::FromText(const QString& xml) {
  const QStringList lines = priceTextLines(xml);
  if (lines.isEmpty()) return std::make_unique<TtrnPriceCurve>();
  return curveIn(lines, 0, lines.size());
}

std::unique_ptr<TtrnPriceCategory> TtrnPriceCategory::FromText(const QString& xml, int depth) {
  const QStringList lines = priceTextLines(xml);
  if (lines.isEmpty()) return std::make_unique<TtrnPriceCategory>();
  return categoryIn(lines, 0, lines.size(), depth);
}

// --- writing ---------------------------------------------------------------------------------------

QString TtrnPriceElement::baseAttributes() const {
  // Names and order match what readBaseAttributes looks up. The list is the one free text among
  // them, hence the escaping.
  return q(QStringLiteral("id"), IntToStr(FParamID)) + q(QStringLiteral("mode"), IntToStr(FMode)) +
         q(QStringLiteral("min"), priceNumberText(FMin)) + q(QStringLiteral("max"), priceNumberText(FMax)) +
         q(QStringLiteral("list"), XmlEscape(FList));
}

QString TtrnPriceApplyElement::applyAttributes() const {
  return q(QStringLiteral("aid"), IntToStr(FApplyID)) + q(QStringLiteral("amode"), IntToStr(FApplyMode)) +
         q(QStringLiteral("method"), IntToStr(FMethod)) + q(QStringLiteral("mid"), IntToStr(FMultID));
}

QString TtrnPriceConstraint::Write() const {
  // The line ends in "/>", by which readIn recognises an element that is complete on one line.
  return QStringLiteral("<Constraint") + baseAttributes() + QStringLiteral(" />\r\n");
}

QString TtrnPriceConstant::Write() const {
  return QStringLiteral("<Constant") + baseAttributes() + applyAttributes() +
         q(QStringLiteral("const"), priceNumberText(FConstant)) + QStringLiteral(" />\r\n");
}

QString TtrnPriceCurve::Write() const {
  // The head ends in ">" and not in "/>"; otherwise readIn would take it for a one-line curve and
  // pass over the segment lines that follow.
  return QStringLiteral("<CurvePrice") + baseAttributes() + applyAttributes() + QStringLiteral(" >\r\n") +
         FCurve.Write() + QStringLiteral("</CurvePrice>\r\n");
}

QString TtrnPriceCategory::Write() const {
  QString s = QStringLiteral("<Category") + baseAttributes() + QStringLiteral(" >\r\n");
  for (const auto& [key, e] : FCollection)
    s += QStringLiteral("<CatPrice key=\"%1\" >\r\n").arg(key) + e->Write() + QStringLiteral("</CatPrice>\r\n");
  // These have to be the last two closing lines and follow directly on the element, because
  // categoryIn finds its end by counting two lines back from the end of the category.
  if (FElsePrice) s += QStringLiteral("<ElsePrice>\r\n") + FElsePrice->Write() + QStringLiteral("</ElsePrice>\r\n");
  return s + QStringLiteral("</Category>\r\n");
}

// --- names and descriptions ------------------------------------------------------------------------

QString TtrnPriceElement::GetModeName() const {
  // Mode 0 and unknown modes share the default text. Categories give some of the same numbers
  // another meaning and override this.
  switch (FMode) {
    case -1: return QStringLiteral("Never valid");
    case 1: return QStringLiteral("Valid if parameter is false (zero)");
    case 2: return QStringLiteral("Valid if parameter is true (nonzero)");
    case 3: return QStringLiteral("Valid if parameter is in range");
    case 4: return QStringLiteral("Valid if parameter is >= Min");
    case 5: return QStringLiteral("Valid if parameter is <= Max");
    case 6: return QStringLiteral("Valid if parameter is multiple of Min");
    case 7: return QStringLiteral("Valid if Min is in parameter list");
    case 8: return QStringLiteral("Valid if Min is not in parameter list");
    case 9: return QStringLiteral("Valid if parameter is in List");
    case 10: return QStringLiteral("Valid if parameter is not in List");
    case 11: return QStringLiteral("Valid if parameter is <= curve result");
    default: return QStringLiteral("Always valid");
  }
}

QString TtrnPriceElement::GetParamName(int32_t) const {
  return nameOf(FParamID);
}

QString TtrnPriceElement::GetStyle() const {
  return nameOf(FParamID);
}

QString TtrnPriceElement::GetDescr() const {
  // The marker in the list gives the fields another meaning, so it is tested before the mode: Min
  // is an amount per order and Max a fraction. A Max of 0.25 is shown as 25.0%.
  if (FList == kTarnisMarker)
    return QStringLiteral("Tarnis share: $") + F(FMin) + QStringLiteral("/order + ") +
           FormatFloat(QStringLiteral("0.0#####"), static_cast<double>(FMax) * 100, userFormat()) + u'%';
  const QString P = bracketed(FParamID);
  const QString pass = QStringLiteral("Constraint: Pass if ");
  switch (FMode) {
    case -1: return QStringLiteral("Constraint: Always fail");
    case 1: return pass + P + QStringLiteral(" false (zero)");
    case 2: return pass + P + QStringLiteral(" true (nonzero)");
    case 3: return pass + P + QStringLiteral(" between ") + F(FMin) + QStringLiteral(" and ") + F(FMax);
    case 4: return pass + P + QStringLiteral(" >= ") + F(FMin);
    case 5: return pass + P + QStringLiteral(" <= ") + F(FMax);
    case 6: return pass + P + QStringLiteral(" multiple of ") + F(FMin);
    case 7: return pass + F(FMin) + QStringLiteral(" in ") + P + QStringLiteral(" list");
    case 8: return pass + F(FMin) + QStringLiteral(" not in ") + P + QStringLiteral(" list");
    case 9: return pass + P + QStringLiteral(" in [") + L(FList, FParamID) + u']';
    case 10: return pass + P + QStringLiteral(" not in [") + L(FList, FParamID) + u']';
    case 11: return pass + P + QStringLiteral(" <= curve result");
    default: return QStringLiteral("No constraint");
  }
}

// The short name for a mode. An unlisted mode gives an empty text here, whereas applyLine
// describes it as "Never apply".
QString TtrnPriceApplyElement::ApplyModeName() const {
  switch (FApplyMode) {
    case -1: return QStringLiteral("Never apply");
    case 0: return QStringLiteral("Always apply");
    case 1: return QStringLiteral("Apply if parameter is false (zero)");
    case 2: return QStringLiteral("Apply if parameter is true (nonzero)");
    case 4: return QStringLiteral("Apply if parameter >= parameter");
    case 5: return QStringLiteral("Apply if parameter <= parameter");
    case 7: return QStringLiteral("Apply if parameter is in List");
    case 8: return QStringLiteral("Apply if parameter is not in List");
    default: return {};
  }
}

// The modes look at different parameters: 1 and 2 test the apply parameter, 4 and 5 compare the
// element's own parameter with it, and 7 and 8 look for the own parameter in the list.
QString TtrnPriceApplyElement::applyLine() const {
  const QString head = QStringLiteral("Apply mode: ");
  const QString applyIf = QStringLiteral("Apply mode: Apply if ");
  switch (FApplyMode) {
    case 0: return head + QStringLiteral("Always apply");
    case 1: return applyIf + bracketed(FApplyID) + QStringLiteral(" false (zero)");
    case 2: return applyIf + bracketed(FApplyID) + QStringLiteral(" true (nonzero)");
    case 4: return applyIf + bracketed(FParamID) + QStringLiteral(" >= ") + bracketed(FApplyID);
    case 5: return applyIf + bracketed(FParamID) + QStringLiteral(" <= ") + bracketed(FApplyID);
    case 7:
    case 8:
      // An empty list excludes nothing, so both list modes are described as applying without
      // condition.
      if (FList.isEmpty()) return head + QStringLiteral("Always apply");
      return applyIf + bracketed(FParamID) + (FApplyMode == 7 ? QStringLiteral(" in [") : QStringLiteral(" not in [")) +
             L(FList, FParamID) + u']';
    default: return head + QStringLiteral("Never apply");
  }
}

QString TtrnPriceApplyElement::GetDescr() const {
  const QString apply = applyLine();
  QString s = TtrnPriceElement::GetDescr() + kCrLf + apply + kCrLf;
  // The decision rests on the exact wording from applyLine. If that text changes there, it has to
  // change here too, or the price formula appears for an element that is not applied.
  if (apply != QLatin1String("Apply mode: Never apply")) s += methodLine();
  return s;
}

QString TtrnPriceCurve::GetDescr() const {
  // In mode 11 the curve result is the upper limit of the constraint and not a price, so the apply
  // mode is shown as "Never apply" whatever FApplyMode holds, and no formula follows.
  if (FMode != 11) return TtrnPriceApplyElement::GetDescr();
  return TtrnPriceElement::GetDescr() + kCrLf + QStringLiteral("Apply mode: Never apply") + kCrLf;
}

QString TtrnPriceApplyElement::GetParamName(int32_t Index) const {
  switch (Index) {
    case 0: return nameOf(FParamID);
    case 1: return nameOf(FApplyID);
    // Methods 0 and 1 do not use the multiply parameter, so a number left in FMultID is not shown
    // for them.
    case 2: return FMethod == 0 || FMethod == 1 ? QStringLiteral("None") : nameOf(FMultID);
    default: return {};
  }
}

QString TtrnPriceApplyElement::GetStyle() const {
  // Names the apply parameter first when it differs from the tested one; when they are equal, one
  // name is enough.
  if (FApplyID != FParamID) return nameOf(FApplyID) + QStringLiteral(" : ") + nameOf(FParamID);
  return nameOf(FParamID);
}

// The general formula of a method, with placeholder words; methodLine gives the same formula with
// the element's own constant and parameter name, so a new method needs a case in both.
QString TtrnPriceConstant::MethodStr() const {
  switch (FMethod) {
    case 0: return QStringLiteral("Price = Price + Constant");
    case 1: return QStringLiteral("Price = Price * Constant");
    case 2: return QStringLiteral("Price = Price + (Constant * MultiplyParam)");
    case 3: return QStringLiteral("Price = Price * (Constant * MultiplyParam)");
    default: return {};
  }
}

QString TtrnPriceConstant::methodLine() const {
  const QString c = F(FConstant);
  switch (FMethod) {
    case 0: return QStringLiteral("Price = Price + ") + c;
    case 1: return QStringLiteral("Price = Price * ") + c;
    case 2: return QStringLiteral("Price = Price + (") + c + QStringLiteral(" * ") + bracketed(FMultID) + u')';
    case 3: return QStringLiteral("Price = Price * (") + c + QStringLiteral(" * ") + bracketed(FMultID) + u')';
    default: return {};
  }
}

QString TtrnPriceCurve::MethodStr() const {
  switch (FMethod) {
    case 0: return QStringLiteral("Price = Price + CurveResult");
    case 1: return QStringLiteral("Price = Price * CurveResult");
    case 2: return QStringLiteral("Price = Price + (CurveResult * MultiplyParam)");
    case 3: return QStringLiteral("Price = Price * (CurveResult * MultiplyParam)");
    default: return {};
  }
}

// The curve result is not known without an order, so the words stand where a constant shows its
// number.
QString TtrnPriceCurve::methodLine() const {
  switch (FMethod) {
    case 0: return QStringLiteral("Price = Price + curve result");
    case 1: return QStringLiteral("Price = Price * curve result");
    case 2: return QStringLiteral("Price = Price + (curve result * ") + bracketed(FMultID) + u')';
    case 3: return QStringLiteral("Price = Price * (curve result * ") + bracketed(FMultID) + u')';
    default: return {};
  }
}

// Category modes describe how a key is selected: mode 1 is a choice by range here, while for the
// other elements it means "false (zero)".
QString TtrnPriceCategory::GetModeName() const {
  switch (FMode) {
    case -1: return QStringLiteral("Never valid");
    case 1: return QStringLiteral("Always valid; parameter < select value");
    case 2: return QStringLiteral("Valid only if parameter = select value");
    case 3: return QStringLiteral("Valid if in range; parameter < select value");
    default: return QStringLiteral("Always valid; parameter = select value");
  }
}

QString TtrnPriceCategory::GetStyle() const {
  const QString own = nameOf(FParamID);
  // Shows one child as a sample of what the category leads to: the else element if there is one,
  // otherwise the last entry. The test for an empty collection protects rbegin.
  if (FElsePrice) return own + QStringLiteral(" => ") + FElsePrice->ParamName();
  if (!FCollection.empty()) return own + QStringLiteral(" => ") + FCollection.rbegin()->second->ParamName();
  return own;
}

// Two lines: when the category passes, then how it selects an element. Mode 3 with Min 1, Max 100
// and no else element reads "between 1 and 100", followed by "Select price element for range or
// ignore".
QString TtrnPriceCategory::GetDescr() const {
  const QString P = bracketed(FParamID);
  QString first;
  switch (FMode) {
    case -1: first = QStringLiteral("Constraint: Always fail"); break;
    case 2: {
      QStringList keys;
      // In this mode the keys themselves are the permitted values, so they are listed in place of
      // FList.
      for (const auto& [key, e] : FCollection) keys << TtrnPriceParam::ParamIntToStr(FParamID, key);
      first = QStringLiteral("Constraint: Pass if ") + P + QStringLiteral(" in [") + keys.join(QStringLiteral(", ")) + u']';
      break;
    }
    case 3:
      first = QStringLiteral("Constraint: Pass if ") + P + QStringLiteral(" between ") + F(FMin) +
              QStringLiteral(" and ") + F(FMax);
      break;
    default: first = QStringLiteral("No constraint"); break;
  }
  QString second = FMode == 0 || FMode == 2 ? QStringLiteral("Select matching price element")
                                            : QStringLiteral("Select price element for range");
  // Mode 2 is tested before the else element: a value without a matching key fails the constraint,
  // so the text does not offer the else element even if one is set.
  if (FMode == 2) second += QStringLiteral(" or fail");
  else if (FElsePrice) second += QStringLiteral(" or Else price element");
  else second += QStringLiteral(" or ignore");
  return first + kCrLf + second;
}
