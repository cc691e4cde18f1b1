/*
 * Checks how a list of price elements is edited: inserting, duplicating, converting between kinds,
 * wrapping an element in a selector and extracting it again. A separate test covers the curve that
 * holds a connector price in RMB. Operations build new elements and hand them to the list, whose
 * order is compared through shape().
 */
#include "platform/UserFormat.h"
#include "specs/OTSPriceOps.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The list's kinds and parameters as "C3 K7 S1" (constraint, constant, curve V, selector).
QString shape(const TtrnPriceElementList& list) {
  QStringList parts;
  for (qsizetype i = 0; i < list.Count(); ++i) {
    // Indexed by the numeric value of TPriceKind, so the letters must stay in enumerator order; a
    // moved kind needs its letter moved too.
    const char* k = "CKVS";
    parts << QString(QLatin1Char(k[int(PriceKindOf(*list[i]))])) + QString::number(list[i]->FParamID);
  }
  return parts.join(u' ');
}

void fill(TtrnPriceElementList& list) {
  list.Clear();
  for (int id : {10, 20, 30}) list.Add(std::make_unique<TtrnPriceConstraint>(id, 0, 0.0f, 0.0f, QString()));
}

}  // namespace

TEST(OTSPriceOps, NewElementsGoDirectlyAfterTheFocusedOne) {
  TtrnPriceElementList list;
  // clang-format off
  const struct { qsizetype focused; const char16_t* shape; } cases[] = {
      {-1, u"K0 C10 C20 C30"},  // nothing focused: first
      {0, u"C10 K0 C20 C30"},   // was position 2: evaluated after C20, the price came out wrong
      {1, u"C10 C20 K0 C30"},
      {2, u"C10 C20 C30 K0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    fill(list);
    InsertPriceElementAfter(list, c.focused, NewPriceElement(TPriceKind::Constant));
    EXPECT_EQ(shape(list), QString::fromUtf16(c.shape)) << c.focused;
  }
  list.Clear();
  // With nothing focused the position is -1 + 1 = 0, which holds for an empty list too, and that
  // index is returned.
  EXPECT_EQ(InsertPriceElementAfter(list, -1, NewPriceElement(TPriceKind::Selector)), 0);
  EXPECT_EQ(shape(list), u"S1"_s);  // a new selector starts on "Country ID"
  auto copy = DuplicatePriceElement(*list[0]);
  EXPECT_EQ(copy->Write(), list[0]->Write());
  EXPECT_NE(copy.get(), list[0]);
}

TEST(OTSPriceOps, ConnectorPriceInRmb) {
  auto c = ConnectorPriceCurve(2.5);
  // 2.5 × 1.3 = 3.25 is the price for 1000 pieces, kept as the segment's intercept; the default
  // value is the price of one, 3.25 / 1000 = 0.00325.
  EXPECT_FLOAT_EQ(c->FCurve.FDefVal, 0.00325f);
  ASSERT_EQ(c->FCurve.Count(), 1);
  EXPECT_FLOAT_EQ(c->FCurve.FSegments[0].FIntercept, 3.25f);
  EXPECT_EQ(c->FParamID, 3);
  EXPECT_EQ(c->FApplyID, 3);
  EXPECT_EQ(c->FMultID, 3);
  EXPECT_EQ(c->FMethod, 2);
  EXPECT_TRUE(IsConnectorPriceCurve(*c));
  UserFormatSettings de = userFormat();
  de.DecimalSeparator = u',';
  setUserFormatForTesting(de);
  // The offer undoes the factor, 3.25 / 1.3 = 2.5, and writes it with the user's separator, here a
  // comma.
  EXPECT_EQ(ConnectorPriceOffer(*c), u"2,5"_s);
  setUserFormatForTesting(std::nullopt);
  SetConnectorPrice(*c, 10);
  EXPECT_FLOAT_EQ(c->FCurve.FDefVal, 0.013f);
  EXPECT_FLOAT_EQ(c->FCurve.FSegments[0].FIntercept, 13.0f);
  EXPECT_FLOAT_EQ(c->FCurve.FSegments[0].FBrkPnt, 1000.0f);

  auto two = ConnectorPriceCurve(1);
  two->FCurve.Add(TtrnPriceSegment(-1.0f, 5.0f, 5000.0f, false));
  auto brk = ConnectorPriceCurve(1);
  brk->FCurve.FSegments[0].FBrkPnt = 500;
  // Each curve departs from the pattern in one point: two has a second segment, brk its breakpoint
  // at 500 instead of 1000.
  EXPECT_FALSE(IsConnectorPriceCurve(*two));
  EXPECT_FALSE(IsConnectorPriceCurve(*brk));
  EXPECT_FALSE(IsConnectorPriceCurve(*NewPriceElement(TPriceKind::Constant)));
}

TEST(OTSPriceOps, ConvertSelectorExtractAndDelete) {
  TtrnPriceElementList list;
  list.Add(std::make_unique<TtrnPriceConstant>(3, 2, 7.0f, 2, 5, 1, 6));
  list[0]->FList = u"1,2"_s;
  // The old element is read before Put stores the new one. The constant 7.0 becomes the default
  // value of a curve without segments, and mode, apply part and list come along, so converting
  // back restores the constant.
  list.Put(0, ConvertPriceElement(*list[0], TPriceKind::Curve));
  auto* curve = dynamic_cast<TtrnPriceCurve*>(list[0]);
  ASSERT_NE(curve, nullptr);
  EXPECT_FLOAT_EQ(curve->FCurve.FDefVal, 7.0f);
  EXPECT_EQ(curve->FCurve.Count(), 0);
  EXPECT_EQ(curve->FMode, 2);
  EXPECT_EQ(curve->FApplyID, 5);
  EXPECT_EQ(curve->FMultID, 6);
  EXPECT_EQ(curve->FList, u"1,2"_s);
  list.Put(0, ConvertPriceElement(*list[0], TPriceKind::Constant));
  auto* constant = dynamic_cast<TtrnPriceConstant*>(list[0]);
  ASSERT_NE(constant, nullptr);
  EXPECT_FLOAT_EQ(constant->FConstant, 7.0f);
  EXPECT_EQ(constant->FMethod, 2);
  // Other combinations start the apply part afresh, on the element's own parameter.
  auto k = ConvertPriceElement(TtrnPriceConstraint(9, 1, 2.0f, 4.0f, u"x"_s), TPriceKind::Constant);
  auto* fresh = dynamic_cast<TtrnPriceConstant*>(k.get());
  EXPECT_EQ(fresh->FApplyID, 9);
  EXPECT_EQ(fresh->FMethod, 0);
  EXPECT_FLOAT_EQ(fresh->FMax, 4.0f);

  // Into a selector with an empty value: the else branch, and extraction offers only that.
  list.Add(std::make_unique<TtrnPriceConstraint>(20, 0, 0.0f, 0.0f, QString()));
  ConvertToSelector(list, 0, std::nullopt);
  auto* s = dynamic_cast<TtrnPriceCategory*>(list[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FParamID, 3);
  EXPECT_EQ(ExtractTags(*s), QList<int32_t>{kExtractElseTag});
  // No branch has key 47, so this must return false and leave the selector whole for the next
  // call.
  EXPECT_FALSE(ExtractAndReplace(list, 0, 47));
  EXPECT_TRUE(ExtractAndReplace(list, 0, kExtractElseTag));
  EXPECT_EQ(shape(list), u"K3 C20"_s);
  EXPECT_FLOAT_EQ(dynamic_cast<TtrnPriceConstant*>(list[0])->FConstant, 7.0f);

  // Keyed branches: extracting one frees the selector with the others.
  ConvertToSelector(list, 1, 47);
  auto* keyed = dynamic_cast<TtrnPriceCategory*>(list[1]);
  keyed->AddKey(46, NewPriceElement(TPriceKind::Curve));
  // Tags come out in ascending order although 47 was added first.
  EXPECT_EQ(ExtractTags(*keyed), (QList<int32_t>{46, 47}));
  EXPECT_TRUE(ExtractAndReplace(list, 1, 47));
  EXPECT_EQ(shape(list), u"K3 C20"_s);

  // The written text reads back into the same list.
  TtrnPriceElementList back;
  ReadPriceElements(WritePriceElements(list), back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_TRUE(back[0]->SameAs(*list[0]));
  EXPECT_TRUE(back[1]->SameAs(*list[1]));
}
