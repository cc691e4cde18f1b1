/*
 * Checks price elements from two sides: what Evaluate() does to an incoming price, and how
 * elements are written, parsed and described as text. The evaluation tests build a fixture board,
 * change its properties through setters, pass in an order and a starting price, and compare the
 * returned amount, validity and reason. The text tests run Write() and the parsing functions
 * against each other, then pin the error lines, the nesting limit and the wording of Descr().
 * Numeric ids choose the parameter an element looks at, and the expected strings show the matching
 * names, such as 547 for the layer count and 3 for the order quantity. Several tests keep changing
 * one board or element, so the order of their statements matters.
 */
#include "PricingFixtures.h"

#include <QLocale>

namespace {

using fixtures::order;

// Makes a valid incoming value without a reason, so an invalid result must come from the element
// under test.
TtrnPriceValue price(double v) {
  return TtrnPriceValue::Create(Amount::fromValue(v), true, {});
}

// Meant for text that is expected to parse. The check is non-fatal: on failure it records the text
// and the null pointer is still returned to the caller.
std::unique_ptr<TtrnPriceElement> element(const QString& text) {
  auto e = CreatePriceElement(text);
  EXPECT_TRUE(e) << text.toStdString();
  return e;
}

// Each row gives a parameter id, a mode and its limits. Limits are rounded to whole numbers before
// the comparison: 2.4 to 6.6 accepts 2 through 7, and 2.5 becomes 2, so 4 layers count as a
// multiple. A limit of 0.4 becomes 0, which fails with a reason instead of dividing. An empty list
// accepts any layer count, blanks around list entries are ignored, mode -1 fails and the unknown
// mode 42 passes.
TEST(PriceElement, ConstraintModes) {
  auto p = fixtures::board();
  // Modes 7 and 8 look for the row's min inside this list. The 7 is found, so mode 7 passes and
  // mode 8 fails.
  p->SetPrevOrders("3,7");
  // clang-format off
  const struct { const char* name; int32_t id, mode; float min, max; const char* list; int32_t layers; bool valid; const char* reason; } kCases[] = {
      {"RangeLow",      547, 3, 2.4f, 6.6f, "", 2, true,  ""},
      {"RangeHigh",     547, 3, 2.4f, 6.6f, "", 7, true,  ""},   // R(6.6) = 7
      {"RangeBelow",    547, 3, 2.4f, 6.6f, "", 1, false, "Layer count is out of range"},
      {"AtLeast",       547, 4, 4,    0,    "", 4, true,  ""},
      {"AtMost",        547, 5, 0,    3,    "", 4, false, "Layer count is out of range"},
      {"MultipleHalf",  547, 6, 2.5f, 0,    "", 4, true,  ""},   // R(2.5) = 2
      {"NotMultiple",   547, 6, 3,    0,    "", 4, false, "Layer count is not a multiple of 3"},
      {"MultipleOfZero",547, 6, 0.4f, 0,    "", 4, false, "Layer count is not a multiple of 0"},
      {"InEmptyList",   547, 9, 0,    0,    "", 5, true,  ""},
      {"InList",        547, 9, 0,    0,    "2, 4 ,6", 4, true, ""},
      {"NotInList",     547, 10, 0,   0,    "2,4,6", 4, false, "Layer count is not valid"},
      {"MinInParam",    481, 7, 7,    0,    "", 4, true,  ""},
      {"MinNotInParam", 481, 8, 7,    0,    "", 4, false, "Previous purchase sites is not valid"},
      {"False",         425, 1, 0,    0,    "", 4, true,  ""},
      {"True",          425, 2, 0,    0,    "", 4, false, "Exclude ship costs is not valid"},
      {"Never",         547, -1, 0,   0,    "", 4, false, "Layer count is not valid"},
      {"Unknown",       547, 42, 0,   0,    "", 4, true,  ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The board is shared by all rows, so the layer count is set anew for each one, including rows
    // that test another parameter.
    p->SetLayers(c.layers);
    int calls = 0;
    TtrnPriceConstraint e(c.id, c.mode, c.min, c.max, c.list);
    // The callback counts reports: a failing constraint must call it exactly once per evaluation.
    e.SetOnPriceCalc([&](TtrnPriceElement*, const TtrnPriceValue&) { ++calls; });
    const TtrnPriceValue r = e.Evaluate(*p, order(1), price(100));
    EXPECT_EQ(r.Valid, c.valid);
    EXPECT_EQ(r.Reason, QString::fromUtf8(c.reason));
    // A constraint judges the price without changing it, so the amount stays 100 even when the
    // result is invalid.
    EXPECT_EQ(r.Value, Amount::fromValue(100));
    EXPECT_EQ(calls, c.valid ? 0 : 1);  // a passing constraint reports nothing
  }
  // An invalid incoming value passes through untouched.
  TtrnPriceConstraint never(547, -1, 0, 0, {});
  const TtrnPriceValue in = TtrnPriceValue::Create(Amount::fromValue(5), false, "earlier");
  // Mode -1 would give "Layer count is not valid" by itself. Getting "earlier" back proves that
  // the first failure in a chain keeps its reason.
  EXPECT_EQ(never.Evaluate(*p, order(1), in).Reason, "earlier");
}

// The constructor arguments of a constant are parameter id, constraint mode, constant, method,
// apply parameter, apply mode and multiplier parameter. Methods 0 and 1 add or multiply by the
// constant; methods 2 and 3 do the same with the constant times the multiplier, which is the
// quantity here.
TEST(PriceElement, ConstantsAndCurvesChangeThePrice) {
  auto p = fixtures::board();
  p->SetPrevOrders("55,66");
  TtrnPriceConstant add(3, 0, 12.5f, 0, 0, 0, 0);
  EXPECT_EQ(add.Evaluate(*p, order(1), price(100)).Value, Amount::fromValue(112.5));
  TtrnPriceConstant mul(3, 0, 1.15f, 1, 0, 0, 0);
  // 10.0001 x 1.15 is 11.500115, and it has to equal 11.5001: digits past the fourth decimal must
  // not survive in the amount.
  EXPECT_EQ(mul.Evaluate(*p, order(1), price(10.0001)).Value, Amount::fromValue(11.5001));
  TtrnPriceConstant perPiece(3, 0, 2, 2, 0, 0, 0);  // + 2 x quantity
  EXPECT_EQ(perPiece.Evaluate(*p, order(25), price(1)).Value, Amount::fromValue(51));
  TtrnPriceConstant scaled(3, 0, 0.5f, 3, 0, 0, 0);  // * (0.5 x quantity)
  EXPECT_EQ(scaled.Evaluate(*p, order(4), price(10)).Value, Amount::fromValue(20));

  // Apply mode 7 compares two lists. The board has 55 and 66, the element has 66 and 77, and the
  // shared 66 is enough to add the 10.
  TtrnPriceConstant inList(3, 0, 10, 0, 481, 7, 0);
  inList.FList = "66,77";
  EXPECT_EQ(inList.Evaluate(*p, order(1), price(0)).Value, Amount::fromValue(10));
  inList.FApplyMode = 8;
  // Mode 8 is the reverse: the shared 66 now blocks the constant. The price stays at its incoming
  // 0 and is not marked as a failure by this check.
  EXPECT_EQ(inList.Evaluate(*p, order(1), price(0)).Value, Amount());
  inList.FApplyMode = 6;  // no such apply mode: never applies
  EXPECT_EQ(inList.Evaluate(*p, order(1), price(0)).Value, Amount());

  TtrnPriceConstant ifAtLeast(3, 0, 1, 0, 2, 4, 0);  // quantity >= days
  // The second argument of order() is the number of days. 10 pieces against 5 days applies the
  // constant, 4 against 5 does not.
  EXPECT_EQ(ifAtLeast.Evaluate(*p, order(10, 5), price(0)).Value, Amount::fromValue(1));
  EXPECT_EQ(ifAtLeast.Evaluate(*p, order(4, 5), price(0)).Value, Amount());

  // The maker's share: (25 + 1000) x (0.05 + 0.0025) + 25.
  TtrnPriceConstraint share(0, 0, 25, 0.05f, kTarnisMarker);
  // The marker in the list argument gives min and max another meaning, a fixed amount and a rate.
  // 1025 x 0.0525 is 53.8125, plus 25 makes 78.8125. The extra 0.0025 is not passed in; the
  // element adds it.
  EXPECT_EQ(share.Evaluate(*p, order(1), price(1000)).Value, Amount::fromValue(78.8125));
  EXPECT_EQ(share.ImageID(), 7);

  TtrnPriceSegments c(0);
  // A segment takes slope, offset and break. With slope 0 this curve is flat at 50, so the limit
  // does not move with the quantity up to the break at 100.
  c.Add(TtrnPriceSegment(0, 50, 100, true));
  TtrnPriceCurve limit(96, 11, c, 0, 3, 0, 0);  // order area <= 50 at the quantity's value
  EXPECT_TRUE(limit.Evaluate(*p, order(62), price(7)).Valid);   // 0.8 dm² x 62 = 49.6
  // 63 pieces make 50.4 dm², just over 50. Like a failed constraint, the failed curve hands back
  // the incoming 7 with a reason.
  const TtrnPriceValue over = limit.Evaluate(*p, order(63), price(7));
  EXPECT_FALSE(over.Valid);
  EXPECT_EQ(over.Reason, "Order area (dm²) is out of range");
  EXPECT_EQ(over.Value, Amount::fromValue(7));

  TtrnPriceSegments perQty(0);
  perQty.Add(TtrnPriceSegment(-0.01f, 3, 100, true));
  TtrnPriceCurve curve(3, 0, perQty, 2, 0, 0, 0);  // + curve(qty) x qty
  // At quantity 50 the curve gives 3 - 0.01 x 50 = 2.5. Method 2 multiplies that by the quantity
  // again, so 125 is added to the 10.
  EXPECT_EQ(curve.Evaluate(*p, order(50), price(10)).Value, Amount::fromValue(10 + 2.5 * 50));
}

TEST(PriceElement, CategoriesSelect) {
  auto p = fixtures::board();
  // Each constant adds its own number to a price of 0, so the result tells which key was selected.
  const auto constant = [](float v) { return std::make_unique<TtrnPriceConstant>(96, 0, v, 0, 0, 0, 0); };
  // In mode 1 a key is the inclusive upper end of its range, and the area is not rounded first. 12
  // pieces are 9.6 and fall under key 10, 13 are 10.4 and move to key 100, 125 are exactly 100 and
  // stay there. 1251 pieces are 1000.8, above the last key, so the price is left alone until an
  // else element is set.
  TtrnPriceCategory range(96, 1, 0, 0, {});  // order area in dm²: 0.8 per piece
  range.AddKey(10, constant(1));
  range.AddKey(100, constant(2));
  range.AddKey(1000, constant(3));
  // clang-format off
  const struct { int32_t qty; double result; } kRange[] = {{12, 1}, {13, 2}, {125, 2}, {1250, 3}, {1251, 0}};
  // clang-format on
  for (const auto& r : kRange) EXPECT_EQ(range.Evaluate(*p, order(r.qty), price(0)).Value, Amount::fromValue(r.result)) << r.qty;
  range.SetElsePrice(constant(9));
  EXPECT_EQ(range.Evaluate(*p, order(1251), price(0)).Value, Amount::fromValue(9));
  // Modes 0 and 1 put a 0 in front of the keys. Mode 2, which cannot fall back, lists its keys
  // alone.
  EXPECT_EQ(range.Selectors(), "0,10,100,1000");

  TtrnPriceCategory exact(3, 2, 0, 0, {});
  exact.AddKey(5, constant(1));
  exact.SetElsePrice(constant(9));  // mode 2 never falls back on it
  const TtrnPriceValue none = exact.Evaluate(*p, order(7), price(0));
  EXPECT_FALSE(none.Valid);
  EXPECT_EQ(none.Reason, "No price available for Order quantity = 7");
  EXPECT_EQ(exact.Selectors(), "5");
  // A second element under an existing key is refused with the same exception type the parser
  // throws, so neither silently replaces the other.
  EXPECT_THROW(exact.AddKey(5, constant(2)), EPriceListFormat);

  TtrnPriceCategory divides(3, 4, 0, 0, {});
  divides.AddKey(0, constant(100));  // divides nothing: skipped, never a division by zero
  divides.AddKey(5, constant(5));
  divides.AddKey(25, constant(25));
  // Mode 4 selects by divisibility. Both 5 and 25 divide 50 and the larger key wins; 15 is
  // divisible by 5 but not by 25.
  EXPECT_EQ(divides.Evaluate(*p, order(50), price(0)).Value, Amount::fromValue(25));
  EXPECT_EQ(divides.Evaluate(*p, order(15), price(0)).Value, Amount::fromValue(5));
  EXPECT_EQ(divides.Evaluate(*p, order(7), price(1)).Value, Amount::fromValue(1));  // ignored
  divides.SetElsePrice(constant(7));
  EXPECT_EQ(divides.Evaluate(*p, order(7), price(0)).Value, Amount::fromValue(7));

  // Mode 3 first checks the parameter against min and max, then picks a range by key as mode 1
  // does. The board's initial layer count must lie between 2 and 4 for key 4 to be chosen.
  TtrnPriceCategory inRange(547, 3, 2, 8, {});
  inRange.AddKey(4, constant(4));
  EXPECT_EQ(inRange.Evaluate(*p, order(1), price(0)).Value, Amount::fromValue(4));
  p->SetLayers(10);
  // 10 layers are beyond both the maximum of 8 and the last key. The reason shows that the limits
  // are checked before any key is looked up.
  EXPECT_EQ(inRange.Evaluate(*p, order(1), price(0)).Reason, "Layer count is out of range");
  EXPECT_EQ(TtrnPriceCategory(547, -1, 0, 0, {}).Evaluate(*p, order(1), price(0)).Reason,
            "No price available for Layer count = 10");
}

TEST(PriceElement, ProductOwnPriceText) {
  auto p = fixtures::board();
  // Parameter 482 makes the constraint parse the product's own price text and evaluate the element
  // found there. With no text set there is no element, so the result is invalid.
  TtrnPriceConstraint own(482, 0, 0, 0, {});
  const TtrnPriceValue empty = own.Evaluate(*p, order(1), price(1));
  EXPECT_FALSE(empty.Valid);
  EXPECT_EQ(empty.Reason, "Product-specific price is not valid");

  p->SetProdPrice("<Constant id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"2\" "
                  "mid=\"3\" const=\"4.0\" />\r\n");
  // The incoming price is passed on to the inner element: 1 + 4.0 x 3 pieces = 13.
  EXPECT_EQ(own.Evaluate(*p, order(3), price(1)).Value, Amount::fromValue(13));

  p->SetProdPrice("<Constraint id=\"547\" mode=\"-1\" />");
  // The inner element fails on the layer count, but the outer constraint reports its own reason
  // instead.
  EXPECT_EQ(own.Evaluate(*p, order(3), price(1)).Reason, "Product-specific price is not valid");
  p->SetProdPrice("<CurvePrice id=\"3\" >\r\n<Curve def=\"1\" >");  // broken: no price, no error
  EXPECT_FALSE(own.Evaluate(*p, order(3), price(1)).Valid);
  // A product text that names itself again would never end: the inner reference finds no price.
  p->SetProdPrice("<Constraint id=\"482\" mode=\"0\" />");
  EXPECT_FALSE(own.Evaluate(*p, order(3), price(1)).Valid);
}

TEST(PriceElementText, WritesAndReadsBack) {
  TtrnPriceConstraint c(5, 9, 0, 2147483647.0f, "1,2");
  // A float cannot hold 2147483647, and the nearest value is 2147483648, so that is what gets
  // written. Code comparing texts has to expect the rounded number.
  EXPECT_EQ(c.Write(), "<Constraint id=\"5\" mode=\"9\" min=\"0.0\" max=\"2147483648.0\" list=\"1,2\" />\r\n");
  // Missing attributes take defaults: min reads as 0 and max as the same large number as above.
  // Entities are decoded into FList and encoded again by Write().
  const auto noMax = element("<Constraint id=\"5\" mode=\"9\" list=\"a&lt;b&amp;c\" />");
  EXPECT_EQ(noMax->FList, "a<b&c");
  EXPECT_EQ(noMax->Write(), "<Constraint id=\"5\" mode=\"9\" min=\"0.0\" max=\"2147483648.0\" list=\"a&lt;b&amp;c\" />\r\n");

  TtrnPriceCategory outer(3, 1, 0, 0, {});
  auto inner = std::make_unique<TtrnPriceCategory>(547, 0, 0, 0, QString());
  inner->AddKey(4, std::make_unique<TtrnPriceConstant>(3, 0, 1.25f, 1, 0, 0, 0));
  TtrnPriceSegments s(2);
  s.Add(TtrnPriceSegment(0.5f, 1, 10, false));
  inner->AddKey(2, std::make_unique<TtrnPriceCurve>(3, 0, s, 0, 0, 0, 0));
  // The outer category takes ownership, so inner is empty from here on and must not be used again.
  outer.AddKey(5, std::move(inner));
  outer.AddKey(50, std::make_unique<TtrnPriceConstraint>(3, 3, 1, 9, QString()));
  outer.SetElsePrice(std::make_unique<TtrnPriceConstant>(3, 0, 7, 0, 0, 0, 0));
  const QString text = outer.Write();
  TtrnPriceElementList list;
  ReadPriceElements("\r\n" + text + "</Category>\r\n<Segment brk=\"1\" />\r\n", list);  // stray lines skipped
  ASSERT_EQ(list.Count(), 1);
  // Comparing the written text covers the whole tree at once: nested keys, curve segments and the
  // else element.
  EXPECT_EQ(list[0]->Write(), text);
  EXPECT_EQ(outer.Clone()->Write(), text);
  // This pointer refers to an element held by the list. The next ReadPriceElements() call replaces
  // the list's contents, so do not use it after that.
  const auto* back = dynamic_cast<const TtrnPriceCategory*>(list[0]);
  ASSERT_TRUE(back);
  // The else element is stored apart from the keyed ones, so the count is 2 for keys 5 and 50.
  ASSERT_EQ(back->FCollection.size(), 2u);
  EXPECT_TRUE(dynamic_cast<const TtrnPriceCategory*>(back->FCollection.at(5).get()));
  EXPECT_TRUE(back->ElsePrice()->SameAs(*outer.ElsePrice()));

  ReadPriceElements(" <Constraint id=\"1\" />\r\n", list);  // an indented head line is no element
  EXPECT_EQ(list.Count(), 0);
  // Text without an element gives a null pointer, not an exception. Exceptions are for blocks that
  // start properly and then break.
  EXPECT_FALSE(CreatePriceElement(" <Constraint id=\"1\" />"));
  EXPECT_FALSE(CreatePriceElement(""));
}

TEST(PriceElementText, CatPriceKeysInAnyClosing) {
  // Keys written without the blank before ">" used to read as 0 and collide with the next.
  const QString text =
      "<Category id=\"3\" mode=\"0\" >\r\n"
      "<CatPrice key=\"5\">\r\n<Constant id=\"3\" const=\"1.0\" />\r\n</CatPrice>\r\n"
      "<CatPrice key=\"7\" >\r\n<Constant id=\"3\" const=\"2.0\" />\r\n</CatPrice>\r\n"
      "<catprice KEY=\"9\" />\r\n<Constant id=\"3\" const=\"3.0\" />\r\n</CatPrice>\r\n"
      "</Category>\r\n";
  const auto e = element(text);
  const auto* cat = dynamic_cast<const TtrnPriceCategory*>(e.get());
  ASSERT_TRUE(cat);
  // All three spellings keep their key, including the lower-case tag with an upper-case attribute
  // and a slash. The leading 0 is there although this category has no else element.
  EXPECT_EQ(cat->Selectors(), "0,5,7,9");
}

TEST(PriceElementText, BrokenBlocksNameTheirLine) {
  // clang-format off
  const struct { const char* name; const char* text; int line; const char* detail; } kCases[] = {
      {"UnclosedCurve",    "<Constraint id=\"1\" />\r\n<CurvePrice id=\"3\" >\r\n<Curve def=\"1\" >\r\n</Curve>\r\n", 2,
       "A curve has no closing line \"</CurvePrice>\""},
      {"UnclosedCategory", "\r\n<Category id=\"3\" >\r\n<CatPrice key=\"1\" >\r\n", 2,
       "A category has no closing line \"</Category>\""},
      {"DuplicateKey",     "<Category id=\"3\" >\r\n<CatPrice key=\"1\" >\r\n<Constant id=\"3\" />\r\n</CatPrice>\r\n"
                           "<CatPrice key=\"1\" >\r\n<Constant id=\"3\" />\r\n</CatPrice>\r\n</Category>\r\n", 5,
       "Duplicate select value 1 in a category"},
      {"NestedUnclosed",   "<Category id=\"3\" >\r\n<CatPrice key=\"1\" >\r\n<CurvePrice id=\"3\" >\r\n</CatPrice>\r\n"
                           "</Category>\r\n", 3, "A curve has no closing line \"</CurvePrice>\""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TtrnPriceElementList list;
    try {
      ReadPriceElements(QString::fromUtf8(c.text), list);
      // Without this, a text that is wrongly accepted would pass the test unnoticed, because the
      // checks below run just when the exception arrives.
      ADD_FAILURE() << "read without an error";
    } catch (const EPriceListFormat& e) {
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Detail, QString::fromUtf8(c.detail));
    }
  }
}

TEST(PriceElementText, CategoriesNestAtMost64Deep) {
  // Builds the given number of categories inside each other, each under key 1, with a single
  // constant in the innermost one. The closing lines are repeated equally often, so depth is the
  // sole reason for a refusal.
  const auto nested = [](int depth) {
    return QString("<Category id=\"3\" mode=\"0\" >\r\n<CatPrice key=\"1\" >\r\n").repeated(depth) +
           "<Constant id=\"3\" const=\"1.0\" />\r\n" + QString("</CatPrice>\r\n</Category>\r\n").repeated(depth);
  };
  // 64 is the last accepted depth and 65 the first refused one; change both together if the limit
  // moves.
  EXPECT_TRUE(CreatePriceElement(nested(64)));
  EXPECT_THROW(CreatePriceElement(nested(65)), EPriceListFormat);
  EXPECT_THROW(CreatePriceElement(nested(20000)), EPriceListFormat);  // a hostile text: refused, no overflow
}

// The description of every kind of element, line by line: each constraint mode, each apply mode
// and method of constants and curves, and each category mode with and without an else element.
TEST(PriceElementText, DescriptionOfEveryModeAndMethod) {
  // Descr() prints numbers in the user's format, so the guard pins a decimal point. It has to be a
  // named object to stay in force for the whole test.
  fixtures::UserFormatGuard english;
  const QString pass = "Constraint: Pass if <Layer count>";
  // Unknown modes such as 12 read like mode 0, matching Evaluate(), which lets them pass. Descr()
  // prints the limit as stored, 2.5, although evaluation rounds it.
  const std::pair<int32_t, QString> constraints[] = {
      {-1, "Constraint: Always fail"},
      {0, "No constraint"},
      {1, pass + " false (zero)"},
      {2, pass + " true (nonzero)"},
      {3, pass + " between 2.5 and 6"},
      {4, pass + " >= 2.5"},
      {5, pass + " <= 6"},
      {6, pass + " multiple of 2.5"},
      {7, "Constraint: Pass if 2.5 in <Layer count> list"},
      {8, "Constraint: Pass if 2.5 not in <Layer count> list"},
      {9, pass + " in [4, 6]"},
      {10, pass + " not in [4, 6]"},
      {11, pass + " <= curve result"},
      {12, "No constraint"},
  };
  for (const auto& [mode, text] : constraints)
    EXPECT_EQ(TtrnPriceConstraint(547, mode, 2.5f, 6, "4,6").Descr(), text) << "constraint mode " << mode;

  // Apply parameter <Order quantity>, multiplier <Order area (dm²)>.
  const QString none = "No constraint\r\n";
  const std::pair<int32_t, QString> applies[] = {
      {0, "Apply mode: Always apply"},
      {1, "Apply mode: Apply if <Order quantity> false (zero)"},
      {2, "Apply mode: Apply if <Order quantity> true (nonzero)"},
      {4, "Apply mode: Apply if <Layer count> >= <Order quantity>"},
      {5, "Apply mode: Apply if <Layer count> <= <Order quantity>"},
      {7, "Apply mode: Apply if <Layer count> in [4, 6]"},
      {8, "Apply mode: Apply if <Layer count> not in [4, 6]"},
  };
  for (const auto& [apply, line] : applies) {
    TtrnPriceConstant k(547, 0, 1.5f, 0, 3, apply, 96);
    k.FList = "4,6";
    EXPECT_EQ(k.Descr(), none + line + "\r\nPrice = Price + 1.5") << "apply mode " << apply;
  }
  // These values are no apply modes. The text stops after "Never apply" and its line break, with
  // no price line, since the price would not change.
  for (int32_t apply : {3, 6, -1}) {
    TtrnPriceConstant k(547, 0, 1.5f, 0, 3, apply, 96);
    EXPECT_EQ(k.Descr(), none + "Apply mode: Never apply\r\n") << "apply mode " << apply;
  }
  // With an empty list, "not in" excludes nothing, so mode 8 is described as applying always.
  TtrnPriceConstant emptyList(547, 0, 1.5f, 0, 3, 8, 96);
  EXPECT_EQ(emptyList.Descr(), none + "Apply mode: Always apply\r\nPrice = Price + 1.5");

  // Methods 0 and 1 ignore the multiplier, so it is absent from their text. The unknown method 4
  // leaves an empty price line after the apply line.
  const std::pair<int32_t, QString> constants[] = {
      {0, "Price = Price + 1.5"},
      {1, "Price = Price * 1.5"},
      {2, "Price = Price + (1.5 * <Order area (dm²)>)"},
      {3, "Price = Price * (1.5 * <Order area (dm²)>)"},
      {4, ""},
  };
  const std::pair<int32_t, QString> curves[] = {
      {0, "Price = Price + curve result"},
      {1, "Price = Price * curve result"},
      {2, "Price = Price + (curve result * <Order area (dm²)>)"},
      {3, "Price = Price * (curve result * <Order area (dm²)>)"},
      {4, ""},
  };
  const QString always = none + "Apply mode: Always apply\r\n";
  for (const auto& [method, line] : constants)
    EXPECT_EQ(TtrnPriceConstant(547, 0, 1.5f, method, 3, 0, 96).Descr(), always + line) << "constant method " << method;
  for (const auto& [method, line] : curves)
    EXPECT_EQ(TtrnPriceCurve(547, 0, TtrnPriceSegments(), method, 3, 0, 96).Descr(), always + line)
        << "curve method " << method;
  // A curve compared with its own result is never applied.
  EXPECT_EQ(TtrnPriceCurve(547, 11, TtrnPriceSegments(), 0, 3, 0, 96).Descr(),
            pass + " <= curve result\r\nApply mode: Never apply\r\n");

  // In mode 2 the bracketed list is built from the category's keys, as its own list is empty here,
  // and the text says "or fail" even with an else element. The other modes name the else element
  // when there is one and "ignore" when there is none.
  const struct {
    int32_t mode;
    bool withElse;
    QString text;
  } categories[] = {
      {-1, false, "Constraint: Always fail\r\nSelect price element for range or ignore"},
      {0, false, "No constraint\r\nSelect matching price element or ignore"},
      {0, true, "No constraint\r\nSelect matching price element or Else price element"},
      {1, false, "No constraint\r\nSelect price element for range or ignore"},
      {1, true, "No constraint\r\nSelect price element for range or Else price element"},
      {2, true, "Constraint: Pass if <Sales office ID> in [1 Norway, 7 Sweden]\r\nSelect matching price element or fail"},
      {3, false, "Constraint: Pass if <Sales office ID> between 2.5 and 6\r\nSelect price element for range or ignore"},
  };
  for (const auto& c : categories) {
    // Parameter 20 is the sales office, whose values are printed with names, so keys 1 and 7
    // appear as Norway and Sweden. The child elements do not show up in the description.
    TtrnPriceCategory cat(20, c.mode, 2.5f, 6, {});
    cat.AddKey(1, std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
    cat.AddKey(7, std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
    if (c.withElse) cat.SetElsePrice(std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
    EXPECT_EQ(cat.Descr(), c.text) << "category mode " << c.mode << (c.withElse ? " with else" : "");
  }
}

TEST(PriceElementText, DescriptionsAndNames) {
  fixtures::UserFormatGuard english;
  TtrnPriceConstraint range(547, 3, 2.5f, 6, {});
  EXPECT_EQ(range.Descr(), "Constraint: Pass if <Layer count> between 2.5 and 6");
  EXPECT_EQ(range.ModeName(), "Valid if parameter is in range");
  TtrnPriceConstraint list(20, 9, 0, 0, "1,7,x");
  // An entry that is no known office, such as x, is printed as it stands.
  EXPECT_EQ(list.Descr(), "Constraint: Pass if <Sales office ID> in [1 Norway, 7 Sweden, x]");
  EXPECT_EQ(TtrnPriceConstraint(0, 0, 25, 0.05f, kTarnisMarker).Descr(), "Tarnis share: $25/order + 5.0%");

  TtrnPriceConstant k(3, 0, 1.5f, 3, 96, 2, 99);
  EXPECT_EQ(k.Descr(),
            "No constraint\r\nApply mode: Apply if <Order area (dm²)> true (nonzero)\r\n"
            "Price = Price * (1.5 * <Order board area (dm²)>)");
  // Style() puts the apply parameter, 96, before the element's own parameter, 3.
  EXPECT_EQ(k.Style(), "Order area (dm²) : Order quantity");
  EXPECT_EQ(k.MultName(), "Order board area (dm²)");
  EXPECT_EQ(k.ImageID(), 3);
  k.FApplyMode = 3;
  EXPECT_EQ(k.Descr(), "No constraint\r\nApply mode: Never apply\r\n");
  // An apply mode that does not exist has an empty name, while Descr() still says that it never
  // applies.
  EXPECT_EQ(k.ApplyModeName(), "");

  TtrnPriceCategory cat(3, 2, 0, 0, {});
  cat.AddKey(10, std::make_unique<TtrnPriceConstant>(547, 0, 1, 0, 0, 0, 0));
  EXPECT_EQ(cat.Descr(), "Constraint: Pass if <Order quantity> in [10]\r\nSelect matching price element or fail");
  EXPECT_EQ(cat.Style(), "Order quantity => Layer count");
  EXPECT_FALSE(cat.AllSame());
  // The single child stays the same, so the mode alone turns AllSame() from false to true.
  cat.FMode = 0;
  EXPECT_TRUE(cat.AllSame());
  // SameAs() is false for a category even against itself. Compare categories by their written
  // text, as the round-trip test does.
  EXPECT_FALSE(cat.SameAs(cat));

  {
    // The inner guard switches to a decimal comma. Descr() must follow it, while Write() must keep
    // the point, so that stored text does not depend on the user's settings.
    fixtures::UserFormatGuard german(userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(range.Descr(), "Constraint: Pass if <Layer count> between 2,5 and 6");
    EXPECT_EQ(range.Write(), "<Constraint id=\"547\" mode=\"3\" min=\"2.5\" max=\"6.0\" list=\"\" />\r\n");
  }
}

}  // namespace
