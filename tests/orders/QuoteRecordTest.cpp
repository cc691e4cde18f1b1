// The stored quotation record and the evaluation of the quote grid, without windows.

#include "orders/QuoteRecord.h"

#include "orders/LabelHtml.h"
#include "orders/QuoteEval.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/UserFormat.h"
#include "pricing/PricingFixtures.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

namespace {

// Turns one number into the text of a price constant, so that listText can place it in a list's
// retail sections.
QString constant(float v) {
  return TtrnPriceConstant(3, 0, v, 0, 0, 0, 0).Write();
}

// A list that gives retail base + start for any board, or refuses through its limits.
QString listText(int no, float base, float start, const QString& limits = {}) {
  // The arg calls bind to the first literal alone, before the pieces are joined, so a percent sign
  // in the limits or constants cannot be taken for a placeholder. For no = 3 the list gets id 103
  // and name L3.
  return QStringLiteral(
             "<TarnisPriceList id=\"%1\" no=\"%2\" curr=\"6\" rate=\"1.0\" sid=\"1\" site=\"S\" "
             "disc=\"0\" "
             "cid=\"47\" public=\"P%2\" >\r\n<ListName>L%2</ListName>\r\n<Limits>\r\n")
             .arg(100 + no)
             .arg(no) +
         limits +
         QStringLiteral(
             "</Limits>\r\n<FactoryStart>\r\n</FactoryStart>\r\n<FactoryBase>\r\n</"
             "FactoryBase>\r\n") +
         QStringLiteral("<RetailStart>\r\n") + constant(start) +
         QStringLiteral("</RetailStart>\r\n<RetailBase>\r\n") + constant(base) +
         QStringLiteral("</RetailBase>\r\n</TarnisPriceList>\r\n");
}
QString tooFewLayers() {
  // Returns the constraint as text, ready to go between the Limits tags of listText.
  return TtrnPriceConstraint(547, 3, 6, 8, {}).Write();
}  // refuses the 4-layer board
// Refuses the board for another reason than tooFewLayers, which lets the tests tell merged reasons
// from separate ones.
QString onlyStencils() {
  return TtrnPriceConstraint(258, 9, 0, 0, QStringLiteral("2")).Write();
}

// Parses the text into a list and hands its ownership to the collection.
void put(TtrnPriceLists& lists, const QString& text) {
  lists.Put(std::make_unique<TtrnPriceList>(text));
}

// The total includes the one-time part, so the base is what remains: cell(31, 4871, 350) has RBase
// 4521 and RStart 350. Clear comes first because the fields set afterwards would otherwise be
// wiped.
TtrnPriceQuote cell(int32_t list, double total, double start, int32_t qty = 10, bool valid = true) {
  TtrnPriceQuote q;
  q.Clear();
  q.Valid = valid;
  q.ListNo = list;
  q.Qty = qty;
  q.CountryID = 47;
  q.RBase = Amount::fromValue(total - start);
  q.RStart = Amount::fromValue(start);
  return q;
}

// Keeps a pointer to the office, not a copy, so the office has to outlive the returned input.
TQuoteEvalInput input(std::vector<int32_t> days,
                      std::vector<int32_t> qtys,
                      const TtrnPriceOffice& office,
                      TQuoteCurrency currency = {}) {
  TQuoteEvalInput in;
  in.Days = std::move(days);
  in.Qtys = std::move(qtys);
  in.CountryID = 47;
  in.Office = &office;
  in.Currency = currency;
  return in;
}

}  // namespace

TEST(QuoteNumber, FromTheClockAndTwoRandomDigits) {
  // Freezes the clock at 14:30:05.007, which fixes all of the number but its two random digits.
  setClockForTesting([] { return QDateTime(QDate(2025, 2, 24), QTime(14, 30, 5, 7)); });
  QuoteNumberSource a(42), b(42);
  const QString n = a.Next();
  // The replaced clock is shared state, so it is put back as soon as the number is taken.
  setClockForTesting({});
  // The last group is seconds, milliseconds and the random digits: 05, 007 and two more.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^240225-1430-05007[0-9]{2}$")).match(n).hasMatch())
      << n.toStdString();
  // Six, four and seven digits with two dashes make 19 characters; the stored form drops the
  // dashes and has 17.
  EXPECT_EQ(n.size(), 19);
  EXPECT_EQ(StoredQuoteNumber(n).size(), 17);
  // The random part is padded to two digits, so 3 is written as 03.
  EXPECT_EQ(MakeQuoteNumber(QDateTime(QDate(2025, 2, 24), QTime(14, 30, 5, 7)), 3),
            QStringLiteral("240225-1430-0500703"));
  // The same seed gives the same digits; the generator moves on between numbers.
  setClockForTesting([] { return QDateTime(QDate(2025, 2, 24), QTime(14, 30, 5, 7)); });
  EXPECT_EQ(b.Next(), n);
  QSet<QString> seen;
  // With the clock still frozen the numbers can differ in their last two digits alone. Repeats are
  // possible among 20 draws, so the test asks for more than one distinct number and not for 20.
  for (int i = 0; i < 20; ++i) seen.insert(b.Next());
  setClockForTesting({});
  EXPECT_GT(seen.size(), 1);
}

TEST(QuoteRowTexts, OptionsListIdsPricesAndNvps) {
  // Options: empty gives ULCert; with the certificate it goes in front; without it stays.
  TtrnProduct p;
  p.SetProdTypeID(1);
  p.SetULCert(true);
  // The product's own option text stays empty with the certificate set, so the ULCert expected
  // next has to come from QuoteOptionText.
  ASSERT_EQ(p.OptionStr(), QString());
  EXPECT_EQ(QuoteOptionText(p), QStringLiteral("ULCert"));
  p.SetImpCtl(true);
  ASSERT_FALSE(p.OptionStr().isEmpty());
  EXPECT_EQ(QuoteOptionText(p), QStringLiteral("ULCert,") + p.OptionStr());
  p.SetULCert(false);
  EXPECT_EQ(QuoteOptionText(p), p.OptionStr());

  TtrnPriceQuoteArray a;
  a.Clear();
  // Positions count from 1, lead time first and quantity second, and become the two digits before
  // the equals sign in the price text.
  a.SetQuote(1, 1, cell(9, 1000, 0));
  a.SetQuote(1, 2, cell(31, 4871, 350));  // the stored price leaves the one-time costs out
  a.SetQuote(
      2, 1,
      cell(-10, 4521.5, 0));  // halves away from zero; a hand-edited list's number is absolute
  a.SetQuote(2, 2, cell(12, 0, 0, 10, false));  // not valid: no line, but its list counts
  a.SetQuote(3, 3, cell(77, 5, 0, 0, false));   // no quantity: neither
  // The ids are sorted as text, which puts 9 after 31. List -10 appears as 10.
  EXPECT_EQ(QuoteListIdText(a), QStringLiteral("10,12,31,9"));
  // Lead times run inside quantities, so 21 comes before 12. The cell of list 31 was built from a
  // total of 4871 and is written as 4521 with 350 beside it.
  EXPECT_EQ(QuotePricesText(a, 2, 2),
            QStringLiteral("11=9|1000|0\r\n21=10|4522|0\r\n12=31|4521|350\r\n"));
  EXPECT_EQ(QuotePricesText(TtrnPriceQuoteArray{}, 2, 2), QString());

  // clang-format off
  const struct { const char* name; int32_t curr; float rate; const char* currency; const char* rateText; } kRates[] = {
      {"Pounds",    4, 0.79f, "GBP", "0.79"},
      {"Crowns",    1, 8.4f,  "NOK", "8.4"},
      {"Whole",     6, 1.0f,  "USD", "1.0"},
      {"Unknown",   9, 1.0f,  "???", "1.0"},
  };
  // clang-format on
  for (const auto& c : kRates) {
    SCOPED_TRACE(c.name);
    // Each case works on a copy, so the currency set in one does not reach the next.
    TtrnPriceQuoteArray b = a;
    // The raw array counts from zero, unlike the positions passed to SetQuote.
    b.fQuotes[0][0].CurrID = c.curr;
    TQuoteNvpsInfo info;
    info.CurrID = c.curr;
    info.Rate = c.rate;
    info.LicenseID = 1001;
    info.Build = 77;
    info.AppID = 1;
    info.OfficeID = 1;
    info.Qtys = QStringLiteral("10,100");
    info.Days = QStringLiteral("5,10");
    info.Options = QStringLiteral("ULCert");
    // A comma-decimal user changes nothing in what goes to the server.
    UserFormatSettings german;
    // With these separators a locale-aware conversion would write 0.79 as 0,79, and the expected
    // text would no longer match.
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    setUserFormatForTesting(german);
    const QString nvps = QuoteNvpsText(b, info);
    // The format is shared by the whole process, so it is reset before anything is compared.
    setUserFormatForTesting(std::nullopt);
    // A whole rate keeps its decimal and is written as 1.0. The test sets neither country nor
    // validity in info, yet the text carries both; 47 is the country that cell() gives each quote.
    EXPECT_EQ(
        nvps,
        QStringLiteral(
            "CurrID=%1\r\nCurrency=%2\r\nRate=%3\r\nListID=10,12,31,9\r\nCountryID=47\r\n"
            "LicenseID=1001\r\nBuild=77\r\nAppID=1\r\nOfficeID=1\r\nQtys=10,100\r\nDays=5,10\r\n"
            "Valid=30\r\nOptions=ULCert")
            .arg(c.curr)
            .arg(QLatin1String(c.currency), QLatin1String(c.rateText)));
  }

  // Nothing priced: the empty first cell names the quotation's currency, not its own dollars.
  TQuoteNvpsInfo crowns;
  crowns.CurrID = 1;
  crowns.Rate = 8.4f;
  // Compares the beginning up to ListID, which stays in the text with an empty value when no list
  // has priced anything.
  EXPECT_TRUE(QuoteNvpsText(TtrnPriceQuoteArray{}, crowns)
                  .startsWith(QStringLiteral(
                      "CurrID=1\r\nCurrency=NOK\r\nRate=8.4\r\nListID=\r\n")));
}

// A product changed for the quotation has id 0, so the row has to describe it through the style id
// and the product's own text.
TEST(QuoteRowTexts, TheRowOfAModifiedCopy) {
  auto p = fixtures::board();
  p->SetProdID(0);
  p->SetStyleID(4001);
  p->SetProdNr(QStringLiteral("100001 (modified for quote)"));
  TtrnPriceQuoteArray a;
  a.Clear();
  a.SetQuote(1, 1, cell(1, 500, 100));
  TQuoteNvpsInfo info;
  info.CurrID = 1;
  info.LicenseID = 1001;
  info.Days = QStringLiteral("10");
  info.Qtys = QStringLiteral("5");
  MemTable table;
  // The columns have to be there before AppendQuoteRow fills the row by field name.
  for (const char* f : {"LicenseID", "CurrencyID", "StackupID", "ProductID", "ProdTypeID",
                        "CompanyID", "CountryID"})
    table.AddField(QString::fromLatin1(f), FieldType::Integer);
  for (const char* f : {"QuoteNumber", "PriceList", "Days", "Qty", "Prices", "NVPs", "ProdNVPs"})
    table.AddField(QString::fromLatin1(f), FieldType::String);
  // The number goes in with dashes and is stored without them; the last argument, 5001, ends up in
  // CompanyID.
  AppendQuoteRow(table,
                 MakeQuoteRow(*p, a, 1, 1, QStringLiteral("240225-1430-0500703"), info, 5001));
  ASSERT_EQ(table.RecordCount(), 1);
  table.First();
  EXPECT_EQ(table.FieldByName(QStringLiteral("ProductID")).AsInteger(), 0);
  EXPECT_EQ(table.FieldByName(QStringLiteral("StackupID")).AsInteger(), 4001);
  EXPECT_EQ(table.FieldByName(QStringLiteral("CompanyID")).AsInteger(), 5001);
  EXPECT_EQ(table.FieldByName(QStringLiteral("CountryID")).AsInteger(), 47);
  EXPECT_EQ(table.FieldByName(QStringLiteral("QuoteNumber")).AsString(),
            QStringLiteral("24022514300500703"));
  EXPECT_EQ(table.FieldByName(QStringLiteral("Prices")).AsString(),
            QStringLiteral("11=1|400|100\r\n"));
  // The row carries the complete product text, including the changed product number.
  EXPECT_EQ(table.FieldByName(QStringLiteral("ProdNVPs")).AsString(), p->GetNVPs());
  EXPECT_TRUE(p->GetNVPs().contains(QStringLiteral("(modified for quote)")));
}

// Covers three outcomes for a cell: equal totals, a refusal followed by a price, and refusals from
// every list.
TEST(BestCell, TiesInvalidListsAndReasons) {
  auto board = fixtures::board();
  TtrnPriceOffice office;
  TtrnPriceLists lists;
  // Inserted out of order: the collection evaluates 3 before 7, so 3 keeps the tie.
  put(lists, listText(7, 900, 100));
  // 950 + 50 equals the 900 + 100 of list 7, so the totals tie although their parts differ.
  put(lists, listText(3, 950, 50));
  put(lists, listText(5, 10, 0, tooFewLayers()));  // cheaper, but refuses
  // Two lead times and two quantities fill four cells; the loop below expects the same winner in
  // each.
  TtrnPriceQuoteArray a = EvaluateQuotes(lists, *board, input({5, 10}, {1, 10}, office));
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      const TtrnPriceQuote q = a.GetQuote(i, j);
      ASSERT_TRUE(q.Valid);
      EXPECT_EQ(q.ListNo, 3);
      EXPECT_EQ(q.RetailTotal(), Amount::fromValue(1000));
    }
  // Each cell takes its lead time and quantity from the chosen values at its position; the second
  // of both is 10.
  EXPECT_EQ(a.GetQuote(2, 2).Days, 10);
  EXPECT_EQ(a.GetQuote(2, 2).Qty, 10);
  EXPECT_EQ(a.GetQuote(1, 3).ListNo, 0);  // outside the chosen quantities

  // The first list refuses, a later one prices: the valid quote with its own remark.
  TtrnPriceLists late;
  put(late, listText(2, 10, 0, tooFewLayers()));
  put(late, listText(8, 700, 0));
  // List 2 refuses first, but its reason must not remain on the quote that list 8 then gives.
  const TtrnPriceQuote q = EvaluateQuotes(late, *board, input({5}, {1}, office)).GetQuote(1, 1);
  EXPECT_TRUE(q.Valid);
  EXPECT_EQ(q.ListNo, 8);
  EXPECT_FALSE(q.Remark.contains(QStringLiteral("2: ")));

  // Three refusals, two alike: the first list's line and one line for the other reason.
  TtrnPriceLists refusing;
  put(refusing, listText(2, 10, 0, tooFewLayers()));
  put(refusing, listText(4, 10, 0, tooFewLayers()));
  put(refusing, listText(6, 10, 0, onlyStencils()));
  // The expected reasons come from evaluating single lists, so the test does not depend on their
  // wording.
  const TtrnPriceQuote layers =
      TtrnPriceList(listText(2, 10, 0, tooFewLayers())).Evaluate(*board, fixtures::order(1));
  const TtrnPriceQuote kind =
      TtrnPriceList(listText(6, 10, 0, onlyStencils())).Evaluate(*board, fixtures::order(1));
  ASSERT_FALSE(layers.Remark.isEmpty());
  ASSERT_FALSE(kind.Remark.isEmpty());
  // If both reasons were alike, the merging checked below could not be told from a lost line.
  ASSERT_NE(layers.Remark, kind.Remark);
  const TtrnPriceQuote na =
      EvaluateQuotes(refusing, *board, input({5}, {1}, office)).GetQuote(1, 1);
  EXPECT_FALSE(na.Valid);
  // List 4 refuses for the same reason as list 2 and gets no line of its own. Each line starts
  // with the number of the first list that gave the reason and ends with a line break.
  EXPECT_EQ(na.Remark, QStringLiteral("2: ") + layers.Remark + QStringLiteral("\r\n6: ") +
                           kind.Remark + QStringLiteral("\r\n"));
  EXPECT_EQ(na.RetailToGrid(0, board.get(), false), QStringLiteral("NA"));
}

// The charge is a one-time cost for panels in state 1 or 2 without previous orders; state 3 or an
// earlier order brings it to 0.
TEST(BestCell, PanelSteppingChargeAndConversion) {
  TtrnPriceOffice office;
  // The office's panel price covers the first product, and each further one adds 100.
  office.Panel = 300;
  office.GBP = 0.8f;
  TtrnPriceLists lists;
  put(lists, listText(1, 1000, 100));
  const TQuoteCurrency pounds{4, 0.8f};
  // clang-format off
  const struct { const char* name; int32_t state; int32_t prods; const char* prev; double charge; } kCases[] = {
      {"FourProducts",     1, 4, "",       600},  // 300 + 3 x 100
      {"OneProduct",       2, 1, "",       300},
      {"PreviousOrders",   1, 4, "700001", 0},
      {"StateThree",       3, 4, "",       0},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto panel = fixtures::panel();
    panel->SetPanelState(c.state);
    panel->SetProdsOnPanel(c.prods);
    panel->SetPrevOrders(QString::fromLatin1(c.prev));
    EXPECT_DOUBLE_EQ(PanelSteppingCharge(*panel, office), c.charge);
    const TtrnPriceQuoteArray a = EvaluateQuotes(lists, *panel, input({10}, {5}, office, pounds));
    const TtrnPriceQuote q = a.GetQuote(1, 1);
    ASSERT_TRUE(q.Valid);
    EXPECT_EQ(q.CurrID, 4);
    EXPECT_EQ(q.CurrencyName(false), QStringLiteral("GBP"));
    // Charge added in list currency, then everything converted.
    EXPECT_EQ(q.RStart, Amount::fromValue((100 + c.charge) * 0.8));
    EXPECT_EQ(q.RBase, Amount::fromValue(800));
    // Checks both directions: the remark is there with a charge and absent without one.
    EXPECT_EQ(q.Remark.startsWith(QStringLiteral("Panelization charges of ")), c.charge > 0);
    if (c.charge > 0) {
      // The remark names the converted charge, rounded to a whole number: 600 * 0.8 gives 480, and
      // 300 * 0.8 gives 240.
      EXPECT_TRUE(q.Remark.startsWith(
          QStringLiteral("Panelization charges of %1<BR>are included as a one-time cost.\r\n")
              .arg(qint64(c.charge * 0.8 + 0.5))));
    }
    // Empty cells are converted too and carry the quotation currency.
    EXPECT_EQ(a.GetQuote(6, 8).CurrID, 4);
  }
}

// A currency without a usable rate has to fall back to dollars in both id and rate, or dollar
// amounts would appear under another currency's name.
TEST(BestCell, QuotationCurrency) {
  TtrnPriceOffice office;
  office.ID = 1;
  office.GBP = 0.79f;
  MemTable rates;
  rates.AddField(QStringLiteral("OfficeID"), FieldType::Integer);
  rates.AddField(QStringLiteral("CurrencyID"), FieldType::Integer);
  rates.AddField(QStringLiteral("Rate"), FieldType::Float);
  // Office 1 has rows for currencies 6 and 7, office 2 for 7 alone, and office 3 has none.
  for (const auto& [o, c, r] : {std::tuple{1, 6, 0.094}, {1, 7, 0.37}, {2, 7, 5.0}}) {
    rates.Append();
    rates.SetFieldValue(QStringLiteral("OfficeID"), o);
    rates.SetFieldValue(QStringLiteral("CurrencyID"), c);
    rates.SetFieldValue(QStringLiteral("Rate"), r);
  }
  // clang-format off
  const struct { const char* name; int32_t user; int32_t office; bool table; int32_t curr; float rate; } kCases[] = {
      {"OfficeRate",        4, 1, true,  4, 0.79f},
      {"Dollars",           6, 1, true,  6, 1.0f},
      {"PlnFromRates",      7, 1, true,  7, float(0.37 / 0.094)},
      {"PlnPerDollar",      7, 2, true,  7, 5.0f},   // no dollar row: taken as per dollar
      {"PlnWithoutRates",   7, 3, true,  6, 1.0f},   // none there: dollars, named dollars
      {"PlnNoTable",        7, 1, false, 6, 1.0f},
      {"UnknownCurrency",   9, 1, true,  9, 1.0f},   // the user's id, named "???" below
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    office.ID = c.office;
    // For office 1 the rate of currency 7 is divided by that of the dollar: 0.37 / 0.094 is about
    // 3.94. Office 2 has no dollar row, so its 5.0 is taken as it stands.
    const TQuoteCurrency q = ResolveQuoteCurrency(c.user, office, c.table ? &rates : nullptr);
    EXPECT_EQ(q.CurrID, c.curr);
    EXPECT_FLOAT_EQ(q.Rate, c.rate);
    TtrnPriceQuote quote;
    quote.CurrID = q.CurrID;
    EXPECT_EQ(quote.CurrencyName(false), c.user == 9 ? QStringLiteral("???") : CurrencyCodeByID(c.curr));
  }
}

TEST(LabelHtml, BreaksPointSizesAndColumns) {
  // Each list's reason on a line of its own, sizes in points (an HTML size of 9 is huge).
  EXPECT_EQ(LabelHtmlToRichText(QStringLiteral("<FONT size=\"9\">1: a\r\n27: b\r\n</FONT>")),
            QStringLiteral("<FONT style=\"font-size:9pt\">1: a<br>27: b<br></FONT>"));
  // Other attributes such as the colour stay in place. The IND tag, which rich text does not know,
  // is replaced by three non-breaking spaces for x = 80.
  EXPECT_EQ(LabelHtmlToRichText(QStringLiteral("<font color=\"#880000\" size=\"10\">x<IND x=\"80\">5")),
            QStringLiteral("<font color=\"#880000\" style=\"font-size:10pt\">x&nbsp;&nbsp;&nbsp;5"));
}
