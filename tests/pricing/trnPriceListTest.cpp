/*
 * Builds price lists as text or in memory and checks how they turn an order into a quote and how
 * they survive reading, writing and editing. The text helpers place element texts into the
 * sections of one list; parsing gives a TtrnPriceList, and Evaluate takes a product and an order
 * through its sections until the quote is finished or refused. The later tests load and edit a
 * TtrnPriceLists collection, where a clash of number or ID raises a question that ScriptedMessages
 * answers. Clock, time zone and number format are shared by the whole process, so tests that need
 * a fixed one set it first.
 */
#include "PricingFixtures.h"
#include "platform/Clock.h"
#include "platform/ScriptedMessages.h"

#include <QTimeZone>

#include <ctime>
#include <map>

namespace {

using fixtures::order;

// Uses the element's own writer, so the fixtures follow its syntax instead of repeating it. In the
// retail base, method 0 adds the value to the factory base and method 1 multiplies by it: on 130,
// 20 gives 150 and 1.5 gives 195. Method 2 brings in the value of the parameter itself, as the
// overflow test needs.
QString constant(int32_t id, float v, int method = 0) {
  return TtrnPriceConstant(id, 0, v, method, 0, 0, 0).Write();
}

// A list text with one constant per section, as the writer makes it.
QString listText(const QString& limits, const QString& fstart, const QString& fbase, const QString& mov,
                 const QString& rbase, const QString& mmv, const QString& ship, const QString& share,
                 const QString& head = R"(<TarnisPriceList id="70" no="7" curr="5" rate="1.0" sid="3" site="Site &amp; Co" disc="0.3" cid="46" public="Public 7" >)") {
  // The CDATA block spans two lines on purpose. The number of lines here counts too: the
  // broken-list test expects an exact line number that moves when this head grows or shrinks.
  QString s = head + "\r\n<ListName>Seven</ListName>\r\n<ListDescr>Desc &lt;7&gt;</ListDescr>\r\n"
              "<HTMLDescr>\r\n<![CDATA[<p>line one</p>\r\n<p>two</p>]]>\r\n</HTMLDescr>\r\n";
  // These sections are written even when their text is empty, whereas MOV, MMV and TarnisPct lose
  // their tags as well, so an empty argument there means an absent slot.
  s += "<Limits>\r\n" + limits + "</Limits>\r\n<FactoryStart>\r\n" + fstart + "</FactoryStart>\r\n<FactoryBase>\r\n" +
       fbase + "</FactoryBase>\r\n";
  if (!mov.isEmpty()) s += "<MOV>\r\n" + mov + "</MOV>\r\n";
  // The retail start is fixed at 30, which is why a list with all its arguments empty still totals
  // 30.
  s += "<RetailStart>\r\n" + constant(3, 30) + "</RetailStart>\r\n<RetailBase>\r\n" + rbase + "</RetailBase>\r\n";
  if (!mmv.isEmpty()) s += "<MMV>\r\n" + mmv + "</MMV>\r\n";
  s += "<ShipCosts>\r\n" + ship + "</ShipCosts>\r\n";
  if (!share.isEmpty()) s += "<TarnisPct>\r\n" + share + "</TarnisPct>\r\n";
  return s + "</TarnisPriceList>\r\n";
}

// The limit admits 1 to 8 layers. Factory start and base make 20 + 100 = 120, short of the minimum
// order value of 150, so that minimum takes effect; the retail factor of 1.5 then leaves more than
// the minimum margin of 40 as long as the rate is 1.
QString standardList() {
  return listText(TtrnPriceConstraint(547, 3, 1, 8, {}).Write(), constant(3, 20), constant(3, 100), constant(3, 150),
                  constant(3, 1.5f, 1), constant(3, 40), constant(3, 35),
                  TtrnPriceConstraint(0, 0, 5, 0.1f, kTarnisMarker).Write());
}

TEST(PriceList, EvaluatesSectionBySection) {
  const TtrnPriceList list(standardList());
  auto p = fixtures::board();
  std::vector<int32_t> steps;
  std::vector<int32_t> currencies;
  // The handler receives the step number and the quote as it stands at that step. Nine calls are
  // expected, as many as the text has sections.
  const_cast<TtrnPriceList&>(list).FOnHdrCalc = [&](TtrnPriceList*, int32_t i, const TtrnPriceQuote& q) {
    steps.push_back(i);
    currencies.push_back(q.CurrID);
  };
  const TtrnPriceQuote q = list.Evaluate(*p, order(10));
  ASSERT_TRUE(q.Valid) << q.Remark.toStdString();
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(currencies.front(), 5);  // handlers see the list's currency
  EXPECT_EQ(q.CurrID, 6);            // the finished quote is in dollars
  EXPECT_EQ(q.FCurrID, 5);
  EXPECT_EQ(q.ListNo, 7);
  EXPECT_EQ(q.SiteID, 3);
  // The amounts keep their listed values; the lift to the minimum order value shows only in
  // EffectiveFBase, as 150 - 20 = 130.
  EXPECT_EQ(q.FStart, Amount::fromValue(20));
  EXPECT_EQ(q.FBase, Amount::fromValue(100));
  EXPECT_EQ(q.MOV, Amount::fromValue(150));
  EXPECT_EQ(q.EffectiveFBase(), Amount::fromValue(130));
  // 1.5 x 130 = 195 leaves a margin of 65 over the factory price, so the minimum of 40 changes
  // nothing.
  EXPECT_EQ(q.RBase, Amount::fromValue(195));  // the retail base starts from 130
  EXPECT_EQ(q.RStart, Amount::fromValue(30));
  EXPECT_EQ(q.Ship, Amount::fromValue(35));
  // The share on 195 + 35 + 30: (5 + 260) x 0.11 + 5.
  EXPECT_EQ(q.Tarnis, Amount::fromValue(34.15));
  // The 0.3 in the head takes nothing off by itself; it waits for the import source set below.
  EXPECT_EQ(q.Discount, Amount());

  TtrnPriceList& l = const_cast<TtrnPriceList&>(list);
  // The discount is taken on 95, which equals the retail side of 195 + 30 less the effective
  // factory base of 130, so 0.1 gives 9.5.
  l.FDiscount = 0.1f;
  EXPECT_EQ(list.Evaluate(*p, order(10)).Discount, Amount::fromValue(9.5));
  // This import source switches to the second discount, and the two are not added: 0.3 x 95 =
  // 28.5.
  p->SetImportSrc("GbrJob 1.1");
  EXPECT_EQ(list.Evaluate(*p, order(10)).Discount, Amount::fromValue(28.5));
  // The flag on the product overrides the list's shipping section, which would give 35.
  p->SetNoShipCost(true);
  EXPECT_EQ(list.Evaluate(*p, order(10)).Ship, Amount());

  // The rate scales the factory side, 20, 100 and 150 becoming 10, 50 and 75, but not the minimum
  // margin. The effective base is 65, and 65 + 40 = 105.
  l.FRate = 0.5f;
  const TtrnPriceQuote half = list.Evaluate(*p, order(10));
  EXPECT_EQ(half.FBase, Amount::fromValue(50));
  EXPECT_EQ(half.MOV, Amount::fromValue(75));
  EXPECT_EQ(half.RBase, Amount::fromValue(105));  // 1.5 x (75 - 10) = 97.5, raised by the margin of 40
}

TEST(PriceList, MinimumMarginAndFailures) {
  auto p = fixtures::board();
  // Without a minimum order value the factory base stays 130, and the added 20 gives 150. A
  // minimum margin of 40 raises that to 170, while one of 10 is already met.
  const auto withMmv = [&](float mmv) {
    return TtrnPriceList(listText({}, constant(3, 30), constant(3, 130), {}, constant(3, 20), constant(3, mmv), {}, {}));
  };
  EXPECT_EQ(withMmv(40).Evaluate(*p, order(1)).RBase, Amount::fromValue(170));
  EXPECT_EQ(withMmv(10).Evaluate(*p, order(1)).RBase, Amount::fromValue(150));

  // A share category with neither keys nor an else element is not evaluated: evaluated, it would
  // hand the whole retail amount back as the share.
  TtrnPriceList emptyShare(listText({}, {}, constant(3, 100), {}, constant(3, 150), {}, {}, {}));
  emptyShare.FTarnis = std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
  bool shareCalled = false;
  // The handler is set after the slot is filled, so that it is in place on the category too;
  // otherwise shareCalled staying false would prove nothing.
  emptyShare.SetOnPriceCalc([&](TtrnPriceElement* e, const TtrnPriceValue&) {
    if (e == emptyShare.FTarnis.get()) shareCalled = true;
  });
  const TtrnPriceQuote noShare = emptyShare.Evaluate(*p, order(1));
  EXPECT_TRUE(noShare.Valid);
  EXPECT_EQ(noShare.RBase, Amount::fromValue(250));  // the constant adds to the factory price
  EXPECT_EQ(noShare.Tarnis, Amount());
  EXPECT_FALSE(shareCalled);

  TtrnPriceList failing(standardList());
  int calls = 0;
  failing.FOnHdrCalc = [&](TtrnPriceList*, int32_t, const TtrnPriceQuote&) { ++calls; };
  // Twelve layers break the limit of 8 in the first section. The failed quote keeps the list
  // number and is in dollars, but has no site and no amounts, and the handler is not called even
  // for the first step.
  p->SetLayers(12);
  const TtrnPriceQuote q = failing.Evaluate(*p, order(1));
  EXPECT_FALSE(q.Valid);
  EXPECT_EQ(q.Remark, "Layer count is out of range");
  EXPECT_EQ(q.ListNo, 7);
  EXPECT_EQ(q.SiteID, 0);
  EXPECT_EQ(q.CurrID, 6);
  EXPECT_EQ(q.FStart, Amount());
  EXPECT_EQ(calls, 0);

  auto part = fixtures::mechPart();
  // The weight check comes before the sections: this part also breaks the layer limit, as the next
  // check shows, yet the remark is about the weight.
  part->SetWeight(0);
  EXPECT_EQ(failing.Evaluate(*part, order(1)).Remark, "Order weight of products (kg) is zero");
  part->SetWeight(10);
  EXPECT_EQ(failing.Evaluate(*part, order(1)).Remark, "Layer count is out of range");  // on to the sections
  EXPECT_EQ(failing.Evaluate(*fixtures::assembly(), order(1)).Remark, "No prices available for PCBA products");

  // Empty sections are no failure. They add nothing, and the quote stays valid.
  const TtrnPriceQuote empty = TtrnPriceList(listText({}, {}, {}, {}, {}, {}, {}, {})).Evaluate(*p, order(1));
  EXPECT_TRUE(empty.Valid);
  EXPECT_EQ(empty.RetailTotal(), Amount::fromValue(30));  // only the retail start section of the fixture
  EXPECT_EQ(empty.FBase, Amount());

  // An overflow while a parameter is computed ends the list's evaluation as an error.
  p->SetHolesPT(100000);
  // Parameter 9 is the plated hole count of the order. 100000 holes x 100000 pieces is
  // 10000000000, far above the 2147483647 that a 32-bit integer holds.
  TtrnPriceList perHole(listText({}, {}, constant(9, 1, 2), {}, {}, {}, {}, {}));
  EXPECT_THROW(perHole.Evaluate(*p, order(100000)), EIntOverflow);
  // In a grid cell that list gives no quote, and a list that prices the order still does.
  TtrnPriceLists lists;
  // Both texts carry number 7 in their head. Separate numbers let the two lists stand side by side
  // and let the best quote show which one it came from.
  perHole.FNo = 1;
  // Writing and reading back gives the collection a list of its own, with the new number in it.
  lists.Put(std::make_unique<TtrnPriceList>(perHole.Write()));
  auto plain = std::make_unique<TtrnPriceList>(listText({}, {}, constant(3, 5), {}, {}, {}, {}, {}));
  plain->FNo = 2;
  lists.Put(std::move(plain));
  const TtrnPriceQuote best = CheapestQuote(lists, *p, order(100000));
  EXPECT_TRUE(best.Valid);
  EXPECT_EQ(best.ListNo, 2);
  // With the overflowing list left alone, the exception still does not reach the caller; its
  // message becomes the remark of the quote.
  lists.Erase(2);
  EXPECT_EQ(CheapestQuote(lists, *p, order(100000)).Remark, EIntOverflow().Message());
}

TEST(PriceListFile, WriteReadWriteIsIdentical) {
  fixtures::UserFormatGuard english;
  const QString text = standardList();
  const TtrnPriceList list(text);
  EXPECT_EQ(list.FName, "Seven");
  EXPECT_EQ(list.FDescr, "Desc <7>");
  EXPECT_EQ(list.FSiteName, "Site & Co");
  // CDATA content is taken as it stands: the inner line break stays, and the breaks around the
  // markers are not part of the text.
  EXPECT_EQ(list.FHTMLDescr, "<p>line one</p>\r\n<p>two</p>");
  EXPECT_EQ(list.FCurrency, 5);
  EXPECT_FLOAT_EQ(list.FDiscount2, 0.3f);
  ASSERT_TRUE(list.FTarnis);  // the bare share element, wrapped for every country
  // Parameter 1 is the country ID. The bare element becomes the else price of a category without
  // keys, so it applies whatever the country is.
  EXPECT_EQ(list.FTarnis->FParamID, 1);
  EXPECT_TRUE(list.FTarnis->ElsePrice());
  const QString written = list.Write();
  // The comparison starts from the first written text, not from the input, because the two differ:
  // 0.3 is written as 0.30 and the share now sits inside a category.
  EXPECT_EQ(TtrnPriceList(written).Write(), written);
  EXPECT_TRUE(written.contains("disc=\"0.30\""));

  TtrnPriceList discount(text);
  discount.FDiscount2 = 0.0512f;  // four decimals survive a save
  discount.FDiscount = 0.25f;     // never written
  const QString saved = discount.Write();
  EXPECT_TRUE(saved.contains("disc=\"0.0512\""));
  EXPECT_FLOAT_EQ(TtrnPriceList(saved).FDiscount2, 0.0512f);
  EXPECT_EQ(TtrnPriceList(saved).FDiscount, 0.0f);
}

// Head attributes that are missing or unreadable take their defaults (USD, rate 1); section tags
// are found in any case.
TEST(PriceListFile, ReadingDefaultsAndSectionTagsInAnyCase) {
  fixtures::UserFormatGuard english;
  struct Case {
    const char* head;
    int32_t currency;
    float rate;
  };
  // The third row has readable values, to show that the defaults do not override them.
  for (const Case& c :
       {Case{R"(<TarnisPriceList id="70" no="7" >)", 6, 1.0f},
        Case{R"(<TarnisPriceList id="70" no="7" curr="x" rate="fast" >)", 6, 1.0f},
        Case{R"(<TarnisPriceList id="70" no="7" curr="2" rate="0.5" >)", 2, 0.5f}}) {
    SCOPED_TRACE(c.head);
    QString text =
        listText(TtrnPriceConstraint(547, 3, 1, 8, {}).Write(), constant(3, 20), constant(3, 100),
                 {}, constant(3, 1.5f, 1), {}, constant(3, 35), {}, QString::fromLatin1(c.head));
    // One section gets a different opening tag and another a different closing tag, so both ends
    // of the search are tested.
    text.replace("<FactoryBase>", "<factorybase>").replace("</RetailBase>", "</RETAILBASE>");
    const TtrnPriceList list(text);
    EXPECT_EQ(list.FCurrency, c.currency);
    EXPECT_FLOAT_EQ(list.FRate, c.rate);
    // Asserted, because the check below indexes the first element.
    ASSERT_EQ(list.FFBase.Count(), 1);
    ASSERT_EQ(list.FRBase.Count(), 1);
    EXPECT_EQ(list.FFBase[0]->Write(), constant(3, 100));
  }
}

// The file layout other programs read: attribute order, the text lines, the section order and
// the three optional slots written only when they hold an element.
TEST(PriceListFile, WritesTheFileLayoutLineByLine) {
  fixtures::UserFormatGuard english;
  TtrnPriceList list;
  list.FID = 70;
  list.FNo = 7;
  list.FCurrency = 5;
  // 0.8125 is 13/16, which a binary float holds exactly, so the expected text has no rounding in
  // it.
  list.FRate = 0.8125f;
  list.FSiteID = 3;
  list.FSiteName = "A & B";
  list.FDiscount2 = 0.3f;
  list.FSiteCountryID = 46;
  list.FPublicName = "P<1>";
  list.FName = "Seven \"7\"";
  list.FDescr = "It's <b>";
  list.FHTMLDescr = "<p>a & b</p>\r\n<p>c</p>";
  // The arguments match those in constant(3, v), so the sections expected below can be built with
  // that helper.
  const auto add = [](TtrnPriceElementList& l, float v) { l.Add(std::make_unique<TtrnPriceConstant>(3, 0, v, 0, 0, 0, 0)); };
  add(list.FLimits, 1);
  add(list.FFStart, 2);
  add(list.FFBase, 3);
  add(list.FFBase, 4);
  add(list.FRStart, 5);
  add(list.FRBase, 6);
  add(list.FShip, 7);
  // The name, description and attributes have their special characters escaped, while the HTML
  // keeps its bare ampersand because it is inside CDATA.
  const QString head = "<TarnisPriceList id=\"70\" no=\"7\" curr=\"5\" rate=\"0.8125\" sid=\"3\" site=\"A &amp; B\" "
                       "disc=\"0.30\" cid=\"46\" public=\"P&lt;1&gt;\" >\r\n"
                       "<ListName>Seven &quot;7&quot;</ListName>\r\n"
                       "<ListDescr>It&apos;s &lt;b&gt;</ListDescr>\r\n"
                       "<HTMLDescr>\r\n<![CDATA[<p>a & b</p>\r\n<p>c</p>]]>\r\n</HTMLDescr>\r\n";
  const auto sec = [](const QString& name, std::initializer_list<float> values) {
    QString s = "<" + name + ">\r\n";
    for (float v : values) s += constant(3, v);
    return s + "</" + name + ">\r\n";
  };
  // FactoryBase holds two elements, to show that they are written in the order they were added.
  EXPECT_EQ(list.Write(), head + sec("Limits", {1}) + sec("FactoryStart", {2}) + sec("FactoryBase", {3, 4}) +
                              sec("RetailStart", {5}) + sec("RetailBase", {6}) + sec("ShipCosts", {7}) +
                              "</TarnisPriceList>\r\n");

  // A whole rate is still written with one decimal, as 1.0.
  list.FRate = 1.0f;
  list.FMOV = std::make_unique<TtrnPriceConstant>(3, 0, 150, 0, 0, 0, 0);
  list.FMMV = std::make_unique<TtrnPriceConstant>(3, 0, 40, 0, 0, 0, 0);
  list.FTarnis = std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
  list.FTarnis->FElsePrice = std::make_unique<TtrnPriceConstant>(3, 0, 9, 0, 0, 0, 0);
  QString withSlots = head;
  withSlots.replace("rate=\"0.8125\"", "rate=\"1.0\"");
  // Each slot has a fixed place between the sections: MOV after the factory base, MMV after the
  // retail base and the share at the end.
  EXPECT_EQ(list.Write(), withSlots + sec("Limits", {1}) + sec("FactoryStart", {2}) + sec("FactoryBase", {3, 4}) +
                              sec("MOV", {150}) + sec("RetailStart", {5}) + sec("RetailBase", {6}) + sec("MMV", {40}) +
                              sec("ShipCosts", {7}) + "<TarnisPct>\r\n" + list.FTarnis->Write() + "</TarnisPct>\r\n" +
                              "</TarnisPriceList>\r\n");
}

// The collection head carries the local time of writing with its offset, or Z in UTC.
TEST(PriceListFile, CollectionHeadStampsTheLocalTimeAndOffset) {
  class ScopedTimeZone {
  public:
    // Both values are read in the initialiser list, before the body overwrites the variable.
    explicit ScopedTimeZone(const char* tz) : fOld(qgetenv("TZ")), fHad(qEnvironmentVariableIsSet("TZ")) {
      qputenv("TZ", tz);
      // The C runtime keeps its own idea of the zone and takes up the changed variable through
      // tzset.
      tzset();
    }
    ~ScopedTimeZone() {
      // An unset variable and an empty one both read back as empty bytes, so the flag decides
      // whether to restore or to unset.
      if (fHad) qputenv("TZ", fOld);
      else qunsetenv("TZ");
      tzset();
    }

  private:
    QByteArray fOld;
    bool fHad;
  };
  // The hour is late enough for the +05:30 row to roll over to 5 July, and 7 milliseconds shows
  // that the fraction is padded to three digits.
  setClockForTesting([] { return QDateTime(QDate(2026, 7, 4), QTime(22, 45, 1, 7), Qt::UTC); });
  // In POSIX zone strings the sign counts west of UTC, so -5:30 means five and a half hours ahead
  // and 3 means three hours behind.
  const struct {
    const char* tz;
    const char* stamp;
  } cases[] = {
      {"UTC0", "2026-07-04T22:45:01.007Z"},
      {"<+0530>-5:30", "2026-07-05T04:15:01.007+05:30"},
      {"<-03>3", "2026-07-04T19:45:01.007-03:00"},
  };
  TtrnPriceLists lists;
  lists.Put(std::make_unique<TtrnPriceList>());
  const QString body = TtrnPriceList().Write();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    // Lives for one pass of the loop, so the old zone is back before the next row sets its own.
    ScopedTimeZone zone(c.tz);
    EXPECT_EQ(lists.Write(),
              QString("<TarnisPriceLists timestamp=\"%1\" >\r\n").arg(c.stamp) + body + "</TarnisPriceLists>\r\n");
  }
  setClockForTesting({});
}

TEST(PriceListFile, GetSelectorsAndEditing) {
  TtrnPriceList list;
  auto a = std::make_unique<TtrnPriceCategory>(3, 1, 0.0f, 0.0f, QString());
  a->AddKey(100, std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
  a->AddKey(50, std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
  list.FFBase.Add(std::move(a));
  auto b = std::make_unique<TtrnPriceCategory>(547, 2, 0.0f, 0.0f, QString());
  b->AddKey(7, std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
  TtrnPriceElement* bp = list.FRBase.Add(std::move(b));
  // Parameter 0 asks for the selectors of all parameters. They are sorted as text, which puts 100
  // before 50 and 7. The 0 comes from the category built with 1 as its second argument; the one
  // built with 2 adds none.
  EXPECT_EQ(list.GetSelectors(0), "0,100,50,7");
  EXPECT_EQ(list.GetSelectors(547), "7");

  // Declared with the base type because the call takes the pointer by reference and empties it on
  // success; a pointer to the derived type would not bind.
  std::unique_ptr<TtrnPriceElement> n = std::make_unique<TtrnPriceConstant>(3, 0, 2, 0, 0, 0, 0);
  std::unique_ptr<TtrnPriceElement> old = list.ReplaceAndExtract(bp, n);
  EXPECT_EQ(old.get(), bp);
  EXPECT_FALSE(n);
  EXPECT_EQ(list.FRBase.Count(), 1);
  std::unique_ptr<TtrnPriceElement> stray = std::make_unique<TtrnPriceConstant>(3, 0, 3, 0, 0, 0, 0);
  // The old element is still owned by this test, so its address is valid and simply not found.
  EXPECT_FALSE(list.Replace(old.get(), stray));  // not in the list: the caller keeps both
  EXPECT_TRUE(stray);
  list.FTarnis = std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
  EXPECT_FALSE(list.Replace(list.FTarnis.get(), stray));  // the share slot takes categories only
  list.Remove(list.FRBase[0]);
  EXPECT_EQ(list.FRBase.Count(), 0);
  list.Remove(list.FTarnis.get());
  EXPECT_FALSE(list.FTarnis);
}

// The minimum order and margin values and the share sit in slots of their own beside the
// sections: their selectors are listed, the price event reaches them and editing by identity
// acts on them.
TEST(PriceListFile, SlotsAreListedHookedAndEditedLikeSections) {
  // The 1 as second argument is what makes these categories report the selector 0.
  const auto category = [](int32_t param, std::initializer_list<int32_t> keys) {
    auto c = std::make_unique<TtrnPriceCategory>(param, 1, 0.0f, 0.0f, QString());
    for (int32_t k : keys) c->AddKey(k, std::make_unique<TtrnPriceConstant>(3, 0, 1, 0, 0, 0, 0));
    return c;
  };
  TtrnPriceList list;
  list.FFBase.Add(category(547, {4}));
  list.FMOV = category(547, {6});
  list.FMMV = category(3, {12});
  list.FTarnis = category(1, {8});
  // The order is again that of text, 12 before 4, and not that of the sections.
  EXPECT_EQ(list.GetSelectors(0), "0,12,4,6,8");  // 0: each category's else key
  EXPECT_EQ(list.GetSelectors(547), "0,4,6");
  EXPECT_EQ(list.GetSelectors(3), "0,12");
  EXPECT_EQ(list.GetSelectors(1), "0,8");

  list.SetOnPriceCalc([](TtrnPriceElement*, const TtrnPriceValue&) {});
  EXPECT_TRUE(list.FFBase[0]->OnPriceCalc());
  EXPECT_TRUE(list.FMOV->OnPriceCalc());
  EXPECT_TRUE(list.FMMV->OnPriceCalc());
  EXPECT_TRUE(list.FTarnis->OnPriceCalc());

  // Both slots have the same type, so a pointer to member runs the same checks on each.
  for (auto slot : {&TtrnPriceList::FMOV, &TtrnPriceList::FMMV}) {
    SCOPED_TRACE(slot == &TtrnPriceList::FMOV ? "MOV" : "MMV");
    TtrnPriceElement* was = (list.*slot).get();
    std::unique_ptr<TtrnPriceElement> first = std::make_unique<TtrnPriceConstant>(3, 0, 2, 0, 0, 0, 0);
    // The address is kept because the owning pointer is empty after the exchange.
    TtrnPriceElement* firstPtr = first.get();
    std::unique_ptr<TtrnPriceElement> old = list.ReplaceAndExtract(was, first);
    EXPECT_EQ(old.get(), was);  // handed back, not freed
    EXPECT_EQ((list.*slot).get(), firstPtr);
    std::unique_ptr<TtrnPriceElement> second = std::make_unique<TtrnPriceConstant>(3, 0, 3, 0, 0, 0, 0);
    TtrnPriceElement* secondPtr = second.get();
    // Replace returns only success or failure and does not hand the old element back, so firstPtr
    // must not be used after this call.
    EXPECT_TRUE(list.Replace(firstPtr, second));
    EXPECT_FALSE(second);
    EXPECT_EQ((list.*slot).get(), secondPtr);
    list.Remove(secondPtr);
    EXPECT_FALSE(list.*slot);
  }
  EXPECT_EQ(list.FFBase.Count(), 1);  // the sections are left alone
}

TEST(PriceListFile, CollectionLoadAsksBeforeReplacing) {
  resetPriceListsForTesting();
  setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 30, 0, 125), Qt::UTC); });
  TtrnPriceLists lists;
  lists.Load("<TarnisPriceLists>\r\n</TarnisPriceLists>\r\n");
  EXPECT_EQ(lists.Count(), 0);
  // The head has no timestamp, yet the collection gets one.
  EXPECT_FALSE(lists.IsoTimeStamp().isEmpty());
  lists.Load("<Other>\r\n" + standardList());  // another kind of text: nothing happens
  EXPECT_EQ(lists.Count(), 0);

  const QString collection = "<TarnisPriceLists timestamp=\"2026-01-02T03:04:05.006+01:00\" >\r\n" + standardList() +
                             "</TarnisPriceLists>\r\n";
  lists.Load(collection);
  EXPECT_EQ(lists.IsoTimeStamp(), "2026-01-02T03:04:05.006+01:00");
  ASSERT_EQ(lists.Count(), 1);
  TtrnPriceList* first = lists.GetItemByID(7, 1);
  ASSERT_TRUE(first);
  // The second argument selects what is searched: 1 the list number, 0 the ID. Number 7 and ID 70
  // find the same list, and no list has ID 7.
  EXPECT_EQ(lists.GetItemByID(70, 0), first);
  EXPECT_EQ(lists.GetItemByID(7, 0), nullptr);
  {
    ScriptedMessages no{mrNo};
    // Number and ID both clash here, but one question is asked, about the number, so the number is
    // checked first.
    lists.Load(collection);
    EXPECT_EQ(no.texts(), QStringList{"The price list collection already contains a price list with number=7.\r\n"
                                      "Do you wish to replace the price list?"});
  }
  // The same object is still there, not an equal copy read from the text.
  EXPECT_EQ(lists.GetItemByID(7, 1), first);
  {
    ScriptedMessages yes{mrYes};
    QString renumbered = collection;
    renumbered.replace("no=\"7\"", "no=\"8\"");
    lists.Load(renumbered);  // same ID, new number: asked by ID, the old list goes
    EXPECT_EQ(yes.texts(), QStringList{"The price list collection already contains a price list with ID=70.\r\n"
                                       "Do you wish to replace the price list?"});
  }
  EXPECT_EQ(lists.Count(), 1);
  EXPECT_TRUE(lists.GetItemByID(8, 1));
  EXPECT_EQ(lists.ListNosBySiteID(3), "8");
  EXPECT_EQ(lists.SiteName(3), "Site & Co");
  EXPECT_EQ(lists.SiteName(4), "");

  const QString written = lists.Write();
  EXPECT_TRUE(written.startsWith("<TarnisPriceLists timestamp=\""));
  TtrnPriceLists again;
  again.Load(written);
  EXPECT_EQ(again.Write(), written);  // the same clock, the same bytes

  // Broken lists name themselves and their line in the whole text.
  QString broken = collection;
  broken.replace("<FactoryBase>\r\n", "<FactoryBase>\r\n<CurvePrice id=\"3\" >\r\n");
  try {
    TtrnPriceLists l;
    l.Load(broken);
    ADD_FAILURE() << "loaded a broken list";
  } catch (const EPriceListFormat& e) {
    EXPECT_EQ(e.ListNo, 7);
    EXPECT_EQ(e.Line, 16);
    EXPECT_TRUE(e.Message().startsWith("Price list 7, line 16: ")) << e.Message().toStdString();
  }
  setClockForTesting({});
}

TEST(PriceListFile, SetItemByIdAsksOnANumberClash) {
  TtrnPriceLists lists;
  auto make = [](int32_t id, int32_t no) {
    auto l = std::make_unique<TtrnPriceList>();
    l->FID = id;
    l->FNo = no;
    return l;
  };
  lists.SetItemByID(1, 1, make(1, 10));
  lists.SetItemByID(2, 1, make(2, 20));
  // No scripted answer is in force, since a list that takes the place of its own ID raises no
  // question.
  lists.SetItemByID(1, 1, make(1, 11));  // replaces the list with ID 1, under its key
  EXPECT_EQ(lists.GetItemByID(1, 0)->FNo, 11);
  {
    ScriptedMessages no{mrNo};
    // Number 20 belongs to the list with ID 2. Answering no leaves that list in place and drops
    // the new one.
    lists.SetItemByID(3, 1, make(3, 20));
    EXPECT_EQ(no.texts(), QStringList{"A price list number 20 already exists. Do you wish to replace it?"});
    EXPECT_EQ(lists.GetItemByID(20, 1)->FID, 2);
  }
  ScriptedMessages yes{mrYes};
  lists.SetItemByID(3, 1, make(3, 20));
  EXPECT_EQ(yes.texts().size(), 1);
  EXPECT_EQ(lists.GetItemByID(20, 1)->FID, 3);
  EXPECT_EQ(lists.GetItemByID(3, 0)->FNo, 20);
}

TEST(PriceListFile, LoadReplacingByIdRemovesTheListFoundWhereverItIsKept) {
  TtrnPriceLists lists;
  auto make = [](int32_t id, int32_t no) {
    auto l = std::make_unique<TtrnPriceList>();
    l->FID = id;
    l->FNo = no;
    return l;
  };
  lists.SetItemByID(1, 1, make(1, 10));
  lists.SetItemByID(1, 1, make(1, 11));  // kept under key 10
  lists.SetItemByID(5, 1, make(5, 11));  // key 11 is free, so no clash
  ASSERT_EQ(lists.Count(), 2);

  ScriptedMessages yes{mrYes};
  // Number 12 is free, so the clash is found by ID. The list with ID 1 sits under key 10 but has
  // number 11; removing it by that number would delete the list with ID 5 instead.
  lists.Load("<TarnisPriceLists>\r\n" + make(1, 12)->Write() + "</TarnisPriceLists>\r\n");
  EXPECT_EQ(yes.texts(),
            QStringList{"The price list collection already contains a price list with ID=1.\r\n"
                        "Do you wish to replace the price list?"});
  std::map<int32_t, std::pair<int32_t, int32_t>> kept;  // key -> (ID, No)
  for (const auto& [key, list] : lists.Lists()) kept[key] = {list->FID, list->FNo};
  // Key 10 is gone, and the list with ID 5 is untouched.
  EXPECT_EQ(kept, (std::map<int32_t, std::pair<int32_t, int32_t>>{{11, {5, 11}}, {12, {1, 12}}}));
}

}  // namespace
