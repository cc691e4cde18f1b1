/*
 * Checks amounts, price quotes and the tagged text that price elements are written to and read
 * from. Amounts are whole units, 10000 to one, so results are compared exactly with no tolerance.
 * Quote tests fill the fields directly, then check the totals and conversions derived from them.
 * Text tests mostly work as round trips: whatever is escaped or written must come back unchanged.
 */
#include "PricingFixtures.h"

#include "platform/NameValue.h"

#include <QRandomGenerator>

namespace {

Amount units(int64_t u) {
  return Amount::fromUnits(u);
}

TEST(PriceAmount, RoundsHalvesToEvenAndChecksOverflow) {
  // clang-format off
  const struct { long double v; int64_t units; } kCases[] = {
      {1.00005L, 10000},   // 10000.5 units: the even neighbour
      {1.00015L, 10002},
      {-1.00005L, -10000},
      {11.500115L, 115001},
      {0.00004L, 0},
  };
  // clang-format on
  for (const auto& c : kCases) EXPECT_EQ(Amount::fromValue(c.v).units(), c.units) << static_cast<double>(c.v);
  // 10.0001 * 1.15f, the way a multiplying element computes it.
  EXPECT_EQ(units(100001).times(1.15f).units(), 115001);
  // The first three results do not fit into int64; negating INT64_MIN fails because its positive
  // counterpart is one above INT64_MAX. NaN is reported with a different exception type.
  EXPECT_THROW(Amount::fromValue(1e300L), EIntOverflow);
  EXPECT_THROW(units(INT64_MAX) + units(1), EIntOverflow);
  EXPECT_THROW(-units(INT64_MIN), EIntOverflow);
  EXPECT_THROW(units(1).times(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
}

TEST(PriceQuote, DerivedAmountsAndRates) {
  TtrnPriceQuote q;
  q.Clear();
  EXPECT_FALSE(q.Valid);
  EXPECT_EQ(q.CurrID, 6);
  EXPECT_EQ(q.FRate, 1.0f);
  EXPECT_EQ(q.CurrencyName(true), "???");
  EXPECT_EQ(q.CurrencyName(false), "USD");
  const char* const kCodes[] = {"???", "NOK", "DKK", "SEK", "GBP", "EUR", "USD", "PLN", "RMB", "???"};
  // Ids 0 and 9 lie just outside the known codes and must give the placeholder.
  for (int32_t id = 0; id < 10; ++id) EXPECT_EQ(CurrencyCodeByID(id), QLatin1String(kCodes[id])) << "currency id " << id;

  q.FBase = Amount::fromValue(100);
  q.FStart = Amount::fromValue(20);
  q.MOV = Amount::fromValue(150);
  // MOV acts as a floor on base plus start: 100 + 20 is below 150, so the base rises to 150 - 20 =
  // 130 and the total becomes 150.
  EXPECT_EQ(q.EffectiveFBase(), Amount::fromValue(130));
  EXPECT_EQ(q.FactoryTotal(), Amount::fromValue(150));

  // The order matters: the three factory amounts come first, and the check on k > 3 below relies
  // on it.
  const auto all = [](TtrnPriceQuote& x) {
    return std::vector<Amount*>{&x.FBase, &x.FStart, &x.MOV, &x.RBase, &x.RStart, &x.Ship, &x.Tarnis, &x.Discount};
  };
  for (bool factoryOnly : {true, false}) {
    TtrnPriceQuote r;
    int k = 1;
    for (Amount* a : all(r)) *a = Amount::fromValue(k++);
    r.RFirst = Amount::fromValue(9);
    r.ApplyRate(2, factoryOnly);
    k = 1;
    for (Amount* a : all(r)) {
      // With factoryOnly, FBase goes from 1 to 2 while RBase, the fourth, stays 4; without it
      // RBase becomes 8.
      const int factor = factoryOnly && k > 3 ? 1 : 2;
      EXPECT_EQ(*a, Amount::fromValue(k * factor)) << "amount " << k << (factoryOnly ? " factory only" : "");
      ++k;
    }
    EXPECT_EQ(r.RFirst, Amount::fromValue(9));  // never converted
    // The rate is recorded on one side only, even when all eight amounts were converted.
    EXPECT_EQ(r.FRate, factoryOnly ? 2.0f : 1.0f);
    EXPECT_EQ(r.RRate, factoryOnly ? 1.0f : 2.0f);
  }

  TtrnPriceQuote t;
  t.RBase = Amount::fromValue(100);
  t.Ship = Amount::fromValue(10);
  t.Tarnis = Amount::fromValue(5);
  t.RStart = Amount::fromValue(20);
  t.Discount = Amount::fromValue(-3);  // a negative discount adds
  // The base total leaves out start and discount: 100 + 10 + 5 = 115. The full total adds them:
  // 115 + 20 + 3 = 138.
  EXPECT_EQ(t.RetailBaseTotal(), Amount::fromValue(115));
  EXPECT_EQ(t.RetailTotal(), Amount::fromValue(138));

  TtrnPriceValue v = TtrnPriceValue::Create(Amount::fromValue(7), false, "why");
  TtrnPriceOrderPt o = fixtures::order(5, 3, 47, 1);
  o.Shipper = "UPS";
  const TtrnPriceQuote c = TtrnPriceQuote::Create(o, v, 4, 12);
  EXPECT_EQ(c.RBase, Amount::fromValue(7));
  EXPECT_EQ(c.FBase, Amount());
  EXPECT_EQ(c.Remark, "why");
  EXPECT_EQ(c.ListNo, 12);
  EXPECT_EQ(c.Shipper, "UPS");
  EXPECT_EQ(c.CurrID, 6);
}

TEST(PriceText, EscapingRoundTripsEveryText) {
  // Texts that already look like entities show that unescaping makes a single pass: decoding
  // "&AMP;lt;" once too often would give "&lt;".
  const QString fixed[] = {"", "&amp;", "a<b>&c", "\"quoted\" 'single'", "&lt;&", "&AMP;lt;", "100%"};
  for (const QString& s : fixed) EXPECT_EQ(XmlUnescape(XmlEscape(s)), s) << s.toStdString();
  EXPECT_EQ(XmlEscape("<&>'\""), "&lt;&amp;&gt;&apos;&quot;");
  EXPECT_EQ(XmlUnescape("&LT;&Amp;"), "<&");  // entity names in any case
  QRandomGenerator rng(22);
  // Drawn from the characters of entity names, so that random texts often contain whole or broken
  // entities. The fixed seed repeats the same texts on each run.
  const QString alphabet = QStringLiteral("&<>'\"; ampltgquos#x");
  for (int i = 0; i < 2000; ++i) {
    QString s;
    const int n = rng.bounded(12);
    for (int k = 0; k < n; ++k) s += alphabet[rng.bounded(alphabet.size())];
    ASSERT_EQ(XmlUnescape(XmlEscape(s)), s) << s.toStdString();
  }
}

TEST(PriceText, AttributeReaderAcceptsEveryClosing) {
  const char* lines[] = {
      R"(<Constraint id="5" mode="9" min="0.0" max="2147483648.0" list="1,2" />)",
      R"(<Constraint id="5" mode="9" list="1,2" >)",
      R"(<constraint id="5" mode="9" list="1,2">)",
  };
  for (const char* line : lines) {
    const QStringList a = priceAttributeLines(QString::fromUtf8(line), "Constraint");
    EXPECT_EQ(NameValue::Value(a, "id"), "5") << line;
    EXPECT_EQ(NameValue::Value(a, "LIST"), "1,2") << line;
    EXPECT_EQ(NameValue::Value(a, "mode"), "9") << line;  // no stray quote left on any value
  }
  // A final line break adds no empty line.
  EXPECT_EQ(priceTextLines("a\r\nb\nc\rd\r\n"), (QStringList{"a", "b", "c", "d"}));
}

}  // namespace

namespace {

// Values the writers make from any text read back as they were, also those that end with "="
// or begin with a blank.
TEST(PriceText, AttributeValuesOfEveryShapeReadBack) {
  const QString values[] = {"", "a=", "=", " lead", "trail ", "x=y", "=\"", "a\" b", "<Constraint", "1, 2 ,3"};
  for (const QString& v : values) {
    TtrnPriceConstant c(5, 0, 1, 0, 7, 0, 0);
    c.FList = v;
    const auto back = CreatePriceElement(c.Write());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FList, v) << v.toStdString();
    // A quote or equals sign in FList must not spill into the neighbouring attributes.
    EXPECT_EQ(static_cast<const TtrnPriceConstant&>(*back).FApplyID, 7) << v.toStdString();  // still its own
  }
}

}  // namespace
