#include "PricingFixtures.h"
#include "platform/Clock.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>

namespace {

using fixtures::order;

// The clock fixed at a moment, the holidays emptied and an English user format for the test.
class PriceCalendar : public testing::Test {
protected:
  void SetUp() override {
    UserFormatSettings s;
    s.ShortDateFormat = "m/d/yyyy";
    s.LongTimeFormat = "hh:nn:ss";
    setUserFormatForTesting(s);
    PriceHolidays().Clear();
  }
  void TearDown() override {
    setClockForTesting({});
    setUserFormatForTesting(std::nullopt);
    PriceHolidays().Clear();
  }
  static void at(int y, int m, int d, int h = 10, int min = 0) {
    setClockForTesting([=] { return QDateTime(QDate(y, m, d), QTime(h, min)); });
  }
  static TtrnPriceQuote quote(int32_t days, int32_t site = 2) {
    TtrnPriceQuote q;
    q.Days = days;
    q.SiteID = site;
    q.Valid = true;
    return q;
  }
  // The registered lists, emptied and given one list of a number, site and public name.
  static void onlyList(int32_t no, const char* publicName) {
    resetPriceListsForTesting();
    auto list = std::make_unique<TtrnPriceList>();
    list->FNo = no;
    list->FSiteName = "North site";
    list->FPublicName = publicName;
    PriceLists().Put(std::move(list));
  }
  static void holiday(int32_t site, const char* day, const char* text) {
    PriceHolidays().Add(TtrnPriceHoliday(site, day, text));
  }
};

TEST_F(PriceCalendar, LeadTimeLabels) {
  // clang-format off
  const struct { int32_t days; const char* text; } kLabels[] = {
      {0, "12 hrs"}, {1, "24 hrs"}, {2, "2 days"}, {19, "19 days"}, {20, "4 weeks"}, {24, "4 weeks"}, {40, "8 weeks"},
      {-3, "0 weeks"},
  };
  // clang-format on
  for (const auto& l : kLabels) EXPECT_EQ(quote(l.days).DaysAsStr(), l.text) << l.days;
}

TEST_F(PriceCalendar, ShipDatesFollowCutOffWeekendsAndHolidays) {
  const TtrnPriceOffice office;  // ID 1, cut-off 13
  // clang-format off
  const struct { const char* name; int d, h; QDate ship; } kCases[] = {
      {"WednesdayBeforeCutOff", 4, 10, QDate(2026, 3, 11)},
      {"WednesdayAfterCutOff",  4, 14, QDate(2026, 3, 12)},
      {"Saturday",              7, 18, QDate(2026, 3, 16)},  // Monday is the order day, whatever the hour
  };
  // clang-format on
  for (const auto& c : kCases) {
    at(2026, 3, c.d, c.h);
    EXPECT_EQ(quote(5).ShipDate(office), c.ship) << c.name;
    EXPECT_EQ(quote(5).ShipHolidays(office), "") << c.name;
  }
  at(2026, 3, 4, 10);
  EXPECT_EQ(quote(0).ShipDate(office), QDate(2026, 3, 4));
  EXPECT_EQ(quote(1).ShipDate(office), QDate(2026, 3, 5));

  holiday(1, "04.03", "Office day");         // the order day moves
  holiday(2, "10.03", "Site day");           // a production day is added
  holiday(2, "08.03", "Sunday feast");       // on a Sunday: not counted, not listed
  holiday(2, "11.03", "Stencil shop shut");  // not for this kind of site
  holiday(1, "06.03", "Site 2 works");       // the office's holidays do not stop production
  const QString formatBefore = userFormat().ShortDateFormat;
  EXPECT_EQ(quote(5).ShipDate(office), QDate(2026, 3, 13));
  EXPECT_EQ(quote(5).ShipHolidays(office), "3/4, 3/10");
  EXPECT_EQ(quote(5).ShipHolidayCount(office), 2);
  EXPECT_EQ(userFormat().ShortDateFormat, formatBefore);  // never changes the format others see
  // Negative sites skip the "Chinese" holidays instead of the "Stencil" ones.
  holiday(2, "12.03", "Chinese spring");
  EXPECT_TRUE(PriceHolidays().IsHoliday(QDate(2026, 3, 12), 2));
  EXPECT_FALSE(PriceHolidays().IsHoliday(QDate(2026, 3, 12), -2));
  EXPECT_TRUE(PriceHolidays().IsHoliday(QDate(2026, 3, 11), -2));
}

TEST_F(PriceCalendar, DeadlinesAndWorkingDays) {
  const TtrnPriceOffice office;
  at(2026, 3, 6, 9);  // a Friday morning
  EXPECT_EQ(quote(5).Deadline(office), QDateTime(QDate(2026, 3, 6), QTime(13, 0)));
  at(2026, 3, 6, 15);
  EXPECT_EQ(quote(5).Deadline(office), QDateTime(QDate(2026, 3, 9), QTime(13, 0)));
  TtrnPriceOffice bad;
  bad.Cutoff = 24;
  EXPECT_THROW(quote(5).Deadline(bad), EConvertError);
  EXPECT_EQ(TtrnPriceOffice("Cutoff=24").Cutoff, 23);  // read offices are clamped into the day
  EXPECT_EQ(TtrnPriceOffice("Cutoff=-2").Cutoff, 0);

  holiday(2, "10.03", "Site day");
  const TtrnPriceHolidays& h = PriceHolidays();
  EXPECT_EQ(h.DatesToDays(QDate(2026, 3, 4), QDate(2026, 3, 11), 2), 4);  // Wed..Tue less the holiday
  EXPECT_EQ(h.DatesToDays(QDate(2026, 3, 4), QDate(2026, 3, 7), 2), 3);   // a Saturday due date counts to Monday
  EXPECT_EQ(h.DatesToDays(QDate(2026, 3, 11), QDate(2026, 3, 4), 2), 0);
}

TEST_F(PriceCalendar, HolidayDatesAndTexts) {
  at(2026, 1, 31, 23, 59);
  EXPECT_EQ(TtrnPriceHoliday::ToDate("01.01"), QDate(2026, 1, 1));
  at(2026, 2, 1, 0, 1);
  EXPECT_EQ(TtrnPriceHoliday::ToDate("01.01"), QDate(2027, 1, 1));
  at(2026, 12, 31, 23);
  EXPECT_EQ(TtrnPriceHoliday::ToDate("24.12"), QDate(2026, 12, 24));
  EXPECT_EQ(TtrnPriceHoliday::ToDate("xx.12"), QDate(2026, 12, 1));  // an unreadable day is 1
  EXPECT_THROW(TtrnPriceHoliday::ToDate("31.02"), EConvertError);

  at(2026, 3, 4);
  TtrnPriceHolidays list;
  // Older texts wrote descriptions unquoted: a blank ended the description and the site was lost.
  list.Load("17.05,Constitution Day,1");
  EXPECT_EQ(list.GetItem(0).Description, "Constitution");
  EXPECT_EQ(list.GetItem(0).ProdSiteID, 0);
  // A day that does not exist ends the load at its line; the holidays before it stay.
  EXPECT_THROW(list.Load("01.12,Advent,1\r\n31.02,Nonsense,1\r\n25.12,Xmas,2"), EConvertError);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0).Description, "Advent");
  list.Load("01.12,\"New Year, observed\",1\r\n17.05,\"Constitution Day\",1\r\n25.12,Xmas,2");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0).Description, "New Year, observed");
  EXPECT_EQ(list.GetItem(1).Description, "Constitution Day");
  EXPECT_EQ(list.GetItem(1).ProdSiteID, 1);
  const QString text = list.Write();
  EXPECT_EQ(text, "01.12,\"New Year, observed\",1\r\n17.05,\"Constitution Day\",1\r\n25.12,Xmas,2\r\n");
  TtrnPriceHolidays again;
  again.Load(text);
  EXPECT_EQ(again.Write(), text);
  EXPECT_THROW(list.GetItem(3), EListError);

  list.Rename(QDate(2030, 5, 17), "National Day");  // the year does not matter
  EXPECT_EQ(list.GetItem(1).Description, "National Day");
  list.Move(QDate(2026, 5, 17), QDate(2026, 5, 18));
  EXPECT_EQ(list.GetItem(1).Date, QDate(2026, 5, 18));
  list.Remove(QDate(2026, 12, 25));
  list.Delete(7);
  EXPECT_EQ(list.Count(), 2);
  list.Delete(0);
  EXPECT_EQ(list.GetItem(0).Date, QDate(2026, 5, 18));
}

TEST_F(PriceCalendar, OfficeText) {
  const TtrnPriceOffice defaults;
  EXPECT_EQ(defaults.Write(),
            "ID=1\r\nNOK=8.40\r\nDKK=7.30\r\nSEK=8.75\r\nGBP=0.80\r\nEUR=0.96\r\nRMB=6.55\r\nCutoff=13\r\nValid=30\r\n"
            "TZ=\r\nPanel=0.00\r\n");
  const TtrnPriceOffice o("id=7\r\nEUR=0.9125\r\nGBP=oops\r\nCutoff=9\r\nTZ=CET\r\nShippers=UPS,DHL\r\nNOK=1e99\r\n");
  EXPECT_EQ(o.ID, 7);
  EXPECT_FLOAT_EQ(o.EUR, 0.9125f);
  EXPECT_FLOAT_EQ(o.GBP, 0.8f);  // unreadable: the default
  EXPECT_FLOAT_EQ(o.NOK, 8.4f);  // too large for a float: the default
  EXPECT_EQ(TtrnPriceOffice(o.Write()).Write(), o.Write());
  EXPECT_TRUE(o.Write().endsWith("Shippers=UPS,DHL\r\n"));
  EXPECT_FLOAT_EQ(o.RateByID(4), o.GBP);
  EXPECT_FLOAT_EQ(o.RateByID(5), o.EUR);
  EXPECT_EQ(o.RateByID(6), 1.0f);
  EXPECT_EQ(o.RateByID(7), 1.0f);
  EXPECT_FLOAT_EQ(o.Rate("EUR"), o.EUR);
  EXPECT_EQ(o.Rate("eur"), 1.0f);
  EXPECT_FLOAT_EQ(o.Rate(6), o.RMB);

  // A rate per currency id, each office rate told apart from the others.
  const TtrnPriceOffice every("ID=2\r\nNOK=11\r\nDKK=12\r\nSEK=13\r\nGBP=14\r\nEUR=15\r\nRMB=18\r\n");
  const float kByID[] = {1, 11, 12, 13, 14, 15, 1, 1, 18, 1};  // ids 0..9: USD 6 and PLN 7 are the base
  for (int32_t id = 0; id < 10; ++id) EXPECT_FLOAT_EQ(every.RateByID(id), kByID[id]) << "currency id " << id;
}

TEST_F(PriceCalendar, QuoteGrid) {
  TtrnPriceQuoteArray grid;
  grid.Clear();
  EXPECT_EQ(grid.ValidCount(), 0);
  grid.SetQuote(6, 8, quote(5));
  EXPECT_EQ(grid.ValidCount(), 1);
  EXPECT_EQ(grid.GetQuote(6, 8).Days, 5);
  EXPECT_THROW(grid.SetQuote(7, 1, quote(1)), ERangeError);
  EXPECT_THROW(grid.GetQuote(1, 0), ERangeError);
  EXPECT_EQ(grid.ValidCount(), 1);
}

TEST_F(PriceCalendar, ScreenTexts) {
  auto p = fixtures::panel();  // four boards per panel
  TtrnPriceQuote q = quote(10);
  q.Qty = 10;
  q.RBase = Amount::fromValue(1000);
  q.RStart = Amount::fromValue(234.5);
  EXPECT_EQ(q.RetailToGrid(0, p.get(), false), "1,235");
  EXPECT_EQ(q.RetailToGrid(1, p.get(), true), "100.00");
  EXPECT_EQ(q.RetailToGrid(2, p.get(), false), "30.86");
  EXPECT_EQ(q.RetailToGrid(3, p.get(), false), "154.31");
  EXPECT_EQ(q.RetailToGrid(0, nullptr, false), "NA");
  p->SetBrdsOnPanel(0);
  EXPECT_EQ(q.RetailToGrid(2, p.get(), false), "1,235");  // nothing to divide by
  {
    fixtures::UserFormatGuard german(userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(q.RetailToGrid(1, p.get(), false), "123,45");
  }
  q.Qty = 1;
  EXPECT_EQ(q.RetailToGrid(1, p.get(), false), "1,235");
  q.Valid = false;
  EXPECT_EQ(q.RetailToGrid(0, p.get(), false), "NA");

  // clang-format off
  const struct { const char* remark; int32_t price; } kStepping[] = {
      {"Panelization charges of 150 USD", 150}, {"Panelization charges of 150<BR>", 0},
      {"Panelization charges of 150 ", 0}, {"PANELIZATION CHARGES OF 75 USD", 75}, {"No charges", 0},
      {"Panelization charges of -5 USD", 0},
  };
  // clang-format on
  for (const auto& s : kStepping) {
    q.Remark = s.remark;
    EXPECT_EQ(q.SteppingPrice(), s.price) << s.remark;
  }

  q.Remark = "Layer count is out of range\r\nProduct type ID is not valid\r\nStencil thickness\r\nBoard size";
  EXPECT_EQ(q.RemarkByProd(*fixtures::board()), "Layer count is out of range\r\nBoard size\r\n");
  EXPECT_EQ(q.RemarkByProd(*fixtures::stencil()), "Layer count is out of range\r\nStencil thickness\r\n");
}

TEST_F(PriceCalendar, PriceBreakdown) {
  onlyList(31, "Express");
  auto p = fixtures::board();
  p->SetProdID(5);

  TtrnPriceQuote q = quote(10);
  q.Qty = 2;
  q.Remark = "Area <b>too</b> large";
  EXPECT_TRUE(q.PriceBreakdown(*p, 0).contains("<FONT size=\"9\">Area &lt;b&gt;too&lt;/b&gt; large</FONT>"));
  EXPECT_TRUE(q.PriceBreakdown(*p, 0).contains("click here"));  // a stored product can ask for a quotation

  q.ListNo = 31;
  q.Remark.clear();
  q.FBase = Amount::fromValue(100);
  q.RBase = Amount::fromValue(150);
  q.RStart = Amount::fromValue(20);
  q.Tarnis = Amount::fromValue(3);
  const QString office = q.PriceBreakdown(*p, 3);
  EXPECT_TRUE(office.startsWith("<P><FONT size=\"10\"><B>31: North site</B></FONT><FONT size=\"10\" color=\"#880000\">"
                                "<B> - NO CAM</B></FONT></P>\r\n"));
  EXPECT_TRUE(office.contains("<IND x=\"10\">Factory board price<IND x=\"135\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;100\r\n"));
  EXPECT_TRUE(office.contains("Tarnis share"));
  EXPECT_TRUE(office.contains("Price per board: 86.50"));
  EXPECT_TRUE(office.endsWith("All prices in USD\r\n"));
  EXPECT_TRUE(q.PriceBreakdown(*p, 0).contains("No CAM or engineering check"));
  EXPECT_TRUE(q.PriceBreakdown(*p, 2).startsWith("<P><FONT size=\"10\"><B>Express</B></FONT><BR></P>\r\n"));

  q.ListNo = -1;
  EXPECT_TRUE(q.PriceBreakdown(*p, 1).startsWith("<P><FONT size=\"10\"><B>Manually edited</B>"));
  q.ListNo = 99;  // a list no longer loaded is a lookup error for every mode
  for (const int32_t mode : {0, 1, 2, 3}) {
    try {
      (void)q.PriceBreakdown(*p, mode);
      ADD_FAILURE() << "no error in mode " << mode;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Price list 99 not loaded"));
    }
  }
  resetPriceListsForTesting();
}

// The customer's sheet (mode 0), the per-panel and per-board lines, and what follows them: the
// no-CAM warning for list 31 below the office mode, else the quick-delivery estimate for lead times
// under two days in modes 0 and 2, with the request link only for a stored product. The remark
// there is the program's own panel-stepping remark: its line break stays markup, the rest is
// escaped.
TEST_F(PriceCalendar, PriceBreakdownRetailSheetAndTails) {
  const QString stepping =
      "Panelization charges of 150<BR>are included as a one-time cost.\r\nA & B";
  const QString quick =
      "<p><FONT size=\"6\">Panelization charges of 150<BR>are included as a one-time cost.\r\n"
      "A &amp; B</FONT><FONT size=\"7\"><B>This quick delivery price<BR>is only an estimate!</B>\r\n";
  const QString rfq = "<a href=\"RFQ\">Click here</a> to generate a<BR>Request For Quotation.\r\n";
  const QString noCam =
      "\r\n<p><FONT size=\"8\" color=\"#880000\"><B>No CAM or engineering check</B></FONT>\r\n"
      "<p><FONT size=\"7\" color=\"#880000\">Specifications and Gerbers will be followed in all "
      "cases</FONT></p>\r\n";
  const QString retail =
      "Retail price:&nbsp;&nbsp;&nbsp;<B>1150</B>\r\n\r\n(Price includes one-time cost of 150)\r\n";
  const QString usd = "\r\nAll prices in USD\r\n";
  const struct {
    const char* name;
    int32_t mode, listNo, days, prodId;
    bool panel;
    int32_t qty;
    QString tail;  // the whole text for mode 0, the end of it for the others
  } cases[] = {
      {"retail, panels", 0, 7, 5, 5, true, 10,
       retail + "\r\nPrice per panel: 115.00\r\nPrice per board: 28.75\r\n" + usd},
      {"retail, one panel", 0, 7, 5, 5, true, 1, retail + "\r\nPrice per board: 287.50\r\n" + usd},
      {"retail, boards", 0, 7, 5, 5, false, 10, retail + "\r\nPrice per board: 115.00\r\n" + usd},
      {"retail, one board", 0, 7, 5, 5, false, 1, retail + usd},
      {"retail, quick", 0, 7, 1, 5, false, 1, retail + usd + quick + rfq + "</FONT></p>\r\n"},
      {"retail, quick, not stored", 0, 7, 0, 0, false, 1, retail + usd + quick + "</FONT></p>\r\n"},
      {"retail, two days", 0, 7, 2, 5, false, 1, retail + usd},
      {"retail, list 31", 0, 31, 1, 5, false, 1, retail + usd + noCam},
      {"advanced, quick", 2, 7, 1, 5, false, 1, usd + quick + rfq + "</FONT></p>\r\n"},
      {"advanced, list 31", 2, 31, 5, 5, false, 1, usd + noCam},
      {"site, quick", 1, 7, 1, 5, false, 1,
       "Total price:<IND x=\"80\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;700\r\n" + usd},
      {"office, list 31, quick", 3, 31, 1, 5, false, 1, "1150</B>\r\n" + usd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    onlyList(c.listNo, "Standard");
    auto p = c.panel ? fixtures::panel() : fixtures::board();
    p->SetProdID(c.prodId);
    TtrnPriceQuote q = quote(c.days);
    q.ListNo = c.listNo;
    q.Qty = c.qty;
    q.FBase = Amount::fromValue(600);
    q.FStart = Amount::fromValue(100);
    q.RBase = Amount::fromValue(1000);
    q.RStart = Amount::fromValue(150);
    q.Remark = stepping;
    const QString text = q.PriceBreakdown(*p, c.mode);
    if (c.mode == 0)
      EXPECT_EQ(text.toStdString(), c.tail.toStdString());
    else
      EXPECT_TRUE(text.endsWith(c.tail)) << text.toStdString();
    EXPECT_FALSE(text.contains("&lt;BR&gt;"));
  }
  // A one-time cost below half a unit is not mentioned.
  onlyList(7, "Standard");
  TtrnPriceQuote q = quote(5);
  q.ListNo = 7;
  q.RBase = Amount::fromValue(1000);
  q.RStart = Amount::fromValue(0.4);
  EXPECT_EQ(q.PriceBreakdown(*fixtures::board(), 0).toStdString(),
            ("Retail price:&nbsp;&nbsp;&nbsp;<B>1000</B>\r\n" + usd).toStdString());
  resetPriceListsForTesting();
}

// A quote without a price: the office modes show the remark alone, the others the reasons sheet,
// which offers the request link only for a stored product. The remark is escaped in both.
TEST_F(PriceCalendar, PriceBreakdownOfAQuoteWithoutAPrice) {
  const QString remark = "<p>Area &lt;b&gt;too&lt;/b&gt; large</p>\r\n";
  const QString sheet = "<p>Reasons no price was found\r\n(Some may not apply to this product):\r\n"
                        "<FONT size=\"9\">Area &lt;b&gt;too&lt;/b&gt; large</FONT>\r\n"
                        "<BR>Please contact your sales office<BR>for pricing and availability\r\n";
  const QString link = " or <a href=\"RFQ\">click here</a><BR>to generate a Request For Quotation.<BR>\r\n";
  const struct {
    int32_t mode;
    int32_t prodId;
    bool valid;
    int32_t listNo;
    QString expected;
  } cases[] = {
      {1, 5, false, 31, remark},
      {3, 0, true, 0, remark},
      {0, 5, false, 31, sheet + link + "</p>\r\n"},
      {2, 5, true, 0, sheet + link + "</p>\r\n"},
      {0, 0, false, 31, sheet + "</p>\r\n"},
      {2, -1, true, 0, sheet + "</p>\r\n"},
  };
  for (const auto& c : cases) {
    auto p = fixtures::board();
    p->SetProdID(c.prodId);
    TtrnPriceQuote q = quote(10);
    q.Valid = c.valid;
    q.ListNo = c.listNo;
    q.Remark = "Area <b>too</b> large";
    EXPECT_EQ(q.PriceBreakdown(*p, c.mode), c.expected) << "mode " << c.mode << ", product " << c.prodId;
  }
}

// A base raised to the minimum order value: the raise is a line of its own, so the factory lines
// add up to the factory price they stand over ("213 + 1272" was shown above "1590").
TEST_F(PriceCalendar, PriceBreakdownShowsTheMinimumOrderValueRaise) {
  onlyList(7, "");
  const auto p = fixtures::board();
  TtrnPriceQuote q = quote(10);
  q.ListNo = 7;
  q.Remark.clear();
  q.FBase = Amount::fromValue(213);
  q.FStart = Amount::fromValue(1272);
  q.RBase = Amount::fromValue(400);
  q.RStart = Amount::fromValue(1300);
  // The amount of each line of the breakdown, by its label.
  const auto amounts = [](const QString& text) {
    QMap<QString, int> m;
    const QRegularExpression line(QStringLiteral(
        "^(?:<IND x=\"10\">)?([A-Za-z -]+):?<IND x=\"\\d+\">(?:<U>)?(?:&nbsp;)*(-?\\d+)"));
    for (const QString& l : text.split(QStringLiteral("\r\n"))) {
      const QRegularExpressionMatch match = line.match(l);
      if (match.hasMatch()) m[match.captured(1)] = match.captured(2).toInt();
    }
    return m;
  };
  for (const int mov : {1590, 0}) {
    SCOPED_TRACE(mov);
    q.MOV = Amount::fromValue(mov);
    const QMap<QString, int> office = amounts(q.PriceBreakdown(*p, 3));
    EXPECT_EQ(office.value("Factory board price") + office.value("Minimum order value adjust") +
                  office.value("Factory one-time price"),
              office.value("Factory price"));
    EXPECT_EQ(office.value("Factory price"), mov ? 1590 : 213 + 1272);
    EXPECT_EQ(office.contains("Minimum order value adjust"), mov > 0);
    const QMap<QString, int> site = amounts(q.PriceBreakdown(*p, 1));
    EXPECT_EQ(site.value("Board price") + site.value("Minimum order value adjust") +
                  site.value("One-time costs"),
              site.value("Total price"));
  }
  resetPriceListsForTesting();
}

// Every sheet of the breakdown adds up as the reader adds it, line by line: the factory lines to the
// factory price; the seller's one-time price, the discount and the markup to the seller's markup;
// that and the maker's share to the total markup; factory price, total markup and freight to the
// total, which is the grid's. A raise to the minimum order value was counted in the markup too
// ("2,837" summed against "2,732"), and amounts ending in halves rounded apart.
TEST_F(PriceCalendar, PriceBreakdownAddsUpLineByLine) {
  onlyList(7, "Standard");
  const auto p = fixtures::board();
  // The lines of a sheet: label (without its percentage) to amount.
  const auto sheet = [](const QString& html) {
    QMap<QString, int> m;
    static const QRegularExpression tags(QStringLiteral("<(?!IND)[^>]*>"));
    static const QRegularExpression column(QStringLiteral("<IND x=\"(\\d+)\">"));
    for (QString l : html.split(QStringLiteral("\r\n"))) {
      l.remove(tags).replace(QStringLiteral("&nbsp;"), QString());
      const QStringList parts = l.split(column);
      if (parts.size() < 2 || parts.last().trimmed().isEmpty()) continue;
      bool ok = false;
      const int amount = parts.last().trimmed().toInt(&ok);
      if (!ok) continue;
      QString label = parts[parts.size() - 2].trimmed();
      label.remove(QRegularExpression(QStringLiteral(" \\(-?\\d+%\\)$"))).remove(QRegularExpression(QStringLiteral(":$")));
      m[label] = amount;
    }
    return m;
  };
  // clang-format off
  const struct { const char* name; double fbase, fstart, mov, rbase, rstart, ship, tarnis, discount; } kCases[] = {
      {"MinimumOrderRaise", 213,   1272,  1590, 1733, 1300, 95,   4,    0},
      {"Halves",            100.5, 20.5,  0,    180.5, 40.5, 12.5, 3.5,  0},
      {"Discount",          100,   20,    0,    180,   40,   10,   0,    12.25},
      {"NegativeDiscount",  100,   20,    0,    180,   10,   10,   0.4,  -6.5},
      {"RaiseAndDiscount",  10.5,  30,    150,  250.5, 25,   9.5,  2.5,  4.5},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TtrnPriceQuote q = quote(10);
    q.Qty = 10;
    q.ListNo = 7;
    q.FBase = Amount::fromValue(c.fbase);
    q.FStart = Amount::fromValue(c.fstart);
    q.MOV = Amount::fromValue(c.mov);
    q.RBase = Amount::fromValue(c.rbase);
    q.RStart = Amount::fromValue(c.rstart);
    q.Ship = Amount::fromValue(c.ship);
    q.Tarnis = Amount::fromValue(c.tarnis);
    q.Discount = Amount::fromValue(c.discount);
    const QMap<QString, int> s = sheet(q.PriceBreakdown(*p, 3));
    const int total = s.value("Total price");
    EXPECT_EQ(QString::number(total), q.RetailToGrid(0, p.get(), false).remove(u','));
    EXPECT_EQ(s.value("Factory board price") + s.value("Minimum order value adjust") + s.value("Factory one-time price"),
              s.value("Factory price"));
    EXPECT_EQ(s.contains("Minimum order value adjust"), c.mov > 0);
    EXPECT_EQ(s.value("Seller's one-time price") + s.value("One-time price adjust") + s.value("Discount") +
                  s.value("Negative discount") + s.value("Board markup"),
              s.value("Seller's markup"));
    EXPECT_EQ(s.value("Seller's markup") + s.value("Tarnis share"), s.value("Total markup"));
    EXPECT_EQ(s.contains("Tarnis share"), c.tarnis > 0.5);
    // A seller's one-time price below the factory's is an adjustment, shown under its own label.
    EXPECT_EQ(s.contains("One-time price adjust"), c.rstart < c.fstart);
    EXPECT_NE(s.contains("Seller's one-time price"), s.contains("One-time price adjust"));
    EXPECT_EQ(s.value("Factory price") + s.value("Total markup") + s.value("Estimated freight"), total);
    EXPECT_EQ(s.value("Total board price") + s.value("Total one-time price"), total);

    if (QLatin1String(c.name) == QLatin1String("Discount")) {
      // The markup is the margin before the discount; the discount line takes it off.
      EXPECT_EQ(s.value("Seller's one-time price"), 20);
      EXPECT_EQ(s.value("Discount"), -12);
      EXPECT_EQ(s.value("Board markup"), 80);
      EXPECT_EQ(s.value("Seller's markup"), 88);
      EXPECT_EQ(total, 218);
    }

    const QMap<QString, int> advanced = sheet(q.PriceBreakdown(*p, 2));
    EXPECT_EQ(advanced.value("Board price") + advanced.value("One-time price"), advanced.value("Total price"));
    EXPECT_EQ(advanced.value("Total price"), total);
    const QMap<QString, int> site = sheet(q.PriceBreakdown(*p, 1));
    EXPECT_EQ(site.value("Board price") + site.value("Minimum order value adjust") + site.value("One-time costs"),
              site.value("Total price"));
    EXPECT_EQ(site.value("Total price"), s.value("Factory price"));
  }
  resetPriceListsForTesting();
}

TEST_F(PriceCalendar, PriceInfo) {
  at(2026, 3, 4, 10);
  TtrnPriceOffice office;
  office.TZ = "CET";
  auto p = fixtures::board();
  TtrnPriceQuote q = quote(5);
  q.Qty = 200;
  const QString info = q.PriceInfo(*p, office);
  EXPECT_TRUE(info.startsWith("Quantity: 200\r\nLead time: 5 days\r\nTotal area: 1.6 m²\r\nEstimated weight: 6.0 kg\r\n\r\n"
                              "Shipment from factory on:\r\n<B>3/11/2026</B>\r\nif ordered before: \r\n"
                              "3/4/2026 13:00:00 (CET)\r\n"))
      << info.toStdString();
  // Transport takes a day longer from list 31's site; holidays that move the shipment are named.
  EXPECT_TRUE(info.contains(
      "\r\n\r\nExpected transport:\r\n2 working days\r\n\r\nDelivery terms: DDP or DAP.\r\n"))
      << info.toStdString();
  q.ListNo = 31;
  holiday(2, "10.03", "Site day");
  const QString later = q.PriceInfo(*p, office);
  EXPECT_TRUE(later.contains("<B>3/12/2026</B>\r\n"));
  EXPECT_TRUE(
      later.contains("\r\nExpected transport:\r\n2-3 working days\r\n"
                     "<FONT size=\"9\" color=\"#880000\">Shipment date includes following "
                     "holidays: 3/10</FONT>\r\n"
                     "\r\nDelivery terms: DDP or DAP.\r\n"))
      << later.toStdString();
  q.Valid = false;
  EXPECT_EQ(q.PriceInfo(*p, office), "Quantity: 200\r\nLead time: 5 days\r\nTotal area: 1.6 m²\r\nEstimated weight: 6.0 kg\r\n");
}

// After the terms each kind of product gets its note; an express lead time replaces dates, terms
// and notes with the request to ask first. That note is #CC0000 rather than pure red, which reads
// below the 4.5:1 contrast that fixed text colours must keep on the white page.
TEST_F(PriceCalendar, PriceInfoNotesPerProductAndTheExpressNote) {
  at(2026, 3, 4, 10);
  const TtrnPriceOffice office;
  const QString terms = "\r\nDelivery terms: DDP or DAP.\r\nPrices exclude customs, duties and taxes.\r\n";
  const QString boardNote =
      "<FONT size=\"9\" color=\"#880000\"><b>Note</b>: Additional charges may apply if the product requires special "
      "mechanical processing or special handling.</FONT>\r\n\r\n";
  const QString stencilNote =
      "<FONT color=\"#880000\"><b>Note</b>: Shipping/handling charges will be added if not ordered for shipment "
      "together with PCBs. Minimum 5 days delivery.</FONT>\r\n";
  const QString discountNote =
      "<FONT size=\"9\" color=\"#0044AA\"><b>Note</b>: A discount may be available for this product \r\n"
      "if ordered for delivery together with printed circuit boards.</FONT>\r\n";
  const QString express =
      "\r\n<FONT color=\"#CC0000\"><b>NOTE:</b> You <i>must</i> contact the manufacturer or sales office prior to "
      "placing your order, to insure availability of express production.\r\n\r\n"
      "Prices do not include shipping, customs, duties or taxes.</FONT>\r\n";
  const auto sized = [](std::unique_ptr<TtrnProduct> p, float x, float y) {
    p->SetSizeX(x);
    p->SetSizeY(y);
    return std::shared_ptr<TtrnProduct>(std::move(p));
  };
  const struct {
    const char* name;
    std::shared_ptr<TtrnProduct> prod;
    int32_t days;
    QString tail;
  } cases[] = {
      {"board", fixtures::board(), 5, terms + boardNote},
      {"small stencil", sized(fixtures::stencil(), 100, 100), 3, terms + stencilNote},
      {"large stencil", sized(fixtures::stencil(), 200, 200), 5, terms},
      {"fixture", fixtures::fixture(), 5, terms + discountNote},
      {"connector", fixtures::ofType(35), 5, terms + discountNote},
      {"ESD accessory", fixtures::ofType(33), 5, terms + discountNote},
      {"mechanical part", fixtures::mechPart(), 5, terms},
      {"board, two days", fixtures::board(), 2, express},
      {"fixture, 12 hours", fixtures::fixture(), 0, express},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString info = quote(c.days).PriceInfo(*c.prod, office);
    EXPECT_TRUE(info.endsWith(c.tail)) << info.toStdString();
    EXPECT_EQ(info.contains("Shipment from factory on:"), c.days > 2);
    // The express note comes straight after the weight line.
    if (c.days <= 2) {
      EXPECT_TRUE(info.contains(" kg\r\n" + c.tail));
    }
  }
}

}  // namespace

namespace {

// With no format fixed, screen texts take the system locale's separators (the German run shows
// decimal commas) while the list texts keep the invariant point.
TEST(PriceScreenTexts, FollowTheSystemLocaleWhileFilesDoNot) {
  setUserFormatForTesting(std::nullopt);
  const QLocale system = QLocale::system();
  auto p = fixtures::panel();
  TtrnPriceQuote q;
  q.Valid = true;
  q.Qty = 8;
  q.RBase = Amount::fromValue(987.6);
  EXPECT_EQ(q.RetailToGrid(1, p.get(), false), QString("123") + system.decimalPoint().at(0) + "45");
  TtrnPriceConstant c(3, 0, 1.25f, 1, 0, 0, 0);
  EXPECT_TRUE(c.Descr().endsWith(QString("1") + system.decimalPoint().at(0) + "25"));
  EXPECT_TRUE(c.Write().contains("const=\"1.25\""));
}

}  // namespace
