// The stored-quotation viewer's readings without windows: the name-value text, the price lines
// (also those other applications write), the date in the number and the cell a user orders.

#include "orders/QuoteDetailData.h"

#include "pricing/trnPriceList.h"
#include "product/trnImageUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Wraps the record in an optional so that the want column of the table below can hold either a
// price or nullopt. The arguments follow the text of a line: "21=1|4100|350" is price(2, 1, 1,
// 4100, 350).
std::optional<StoredQuotePrice> price(int day, int qty, int list, int64_t p, int64_t start) {
  return StoredQuotePrice{day, qty, list, p, start};
}

}  // namespace

// The name before the equals sign holds two digits, lead time then quantity; after it come list,
// price and one-time part. A missing one-time part reads as 0, but a missing or unreadable price
// refuses the whole line. With a comma as decimal point, 99,5 becomes 100 and 0,5 becomes 0, since
// halves go to the even neighbour.
TEST(StoredQuotePrices, LinesOfEveryWriter) {
  // clang-format off
  const struct { const char* name; QString line; std::optional<StoredQuotePrice> want; } cases[] = {
      {"OurWriter",          QStringLiteral("21=1|4100|350"),             price(2, 1, 1, 4100, 350)},
      {"BlanksAndKroner",    QStringLiteral("11=31|1 234 kr|100 kr"),     price(1, 1, 31, 1234, 100)},
      {"NoBreakSpaceUpper",  QStringLiteral("11=31|1\u00a0234 KR|0"),      price(1, 1, 31, 1234, 0)},
      {"CommaIsThePoint",    QStringLiteral("68=31|99,5|0,5"),            price(6, 8, 31, 100, 0)},  // halves to even
      {"HalfToEven",         QStringLiteral("11=31|2.5|3.5"),             price(1, 1, 31, 2, 4)},
      {"NoOneTimePart",      QStringLiteral("11=31|1000"),                price(1, 1, 31, 1000, 0)},
      {"Forwarded",          QStringLiteral("11=99|1000|100"),            price(1, 1, 99, 1000, 100)},
      {"LeadTimeSeven",      QStringLiteral("71=31|1|1"),                 std::nullopt},
      {"QuantityNine",       QStringLiteral("19=31|1|1"),                 std::nullopt},
      {"IndexZero",          QStringLiteral("10=31|1|1"),                 std::nullopt},
      {"OneCharacterName",   QStringLiteral("1=31|1|1"),                  std::nullopt},
      {"LetterIndex",        QStringLiteral("a1=31|1|1"),                 std::nullopt},
      {"ArabicIndicDigit",   QStringLiteral("\u06611=31|1|1"),            std::nullopt},
      {"ListZero",           QStringLiteral("11=0|100|1"),                std::nullopt},
      {"ListNoNumber",       QStringLiteral("11=x|100|1"),                std::nullopt},
      {"PriceMissing",       QStringLiteral("11=31"),                     std::nullopt},  // would order at 0
      {"PriceNoNumber",      QStringLiteral("11=31|abc|1"),               std::nullopt},
      {"GroupedByPoints",    QStringLiteral("11=31|1.234,50|0"),          std::nullopt},
      {"OneTimeNoNumber",    QStringLiteral("11=31|100|x"),               std::nullopt},
      {"Huge",               QStringLiteral("11=31|1e300|0"),             std::nullopt},
      {"NotANumber",         QStringLiteral("11=31|nan|0"),               std::nullopt},
      {"NoEqualsSign",       QStringLiteral("1131|100|1"),                std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole optional, so a refused line has to give nullopt and not a record filled
    // with zeros.
    EXPECT_EQ(ReadStoredQuotePrice(c.line), c.want);
  }
  // The middle line has lead time 7 and is dropped without stopping the reading. The other two
  // keep their order, and the line break at the end adds no entry.
  const std::vector<StoredQuotePrice> all =
      ReadStoredQuotePrices(QStringLiteral("11=1|4521|350\r\n71=1|9|9\r\n21=1|4100|350\r\n"));
  // Stops the test here on a wrong size, because the next lines index into the vector.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], *price(2, 1, 1, 4100, 350));
  // The total is price plus one-time part: 4521 + 350 = 4871.
  EXPECT_EQ(all[0].Total(), 4871);
}

TEST(StoredQuoteInfo, KeysDefaultsAndLists) {
  // The text mixes spaces around values, two spellings of the booleans, and a quantity list that
  // is both too long and partly unreadable.
  const StoredQuoteInfo info = ReadStoredQuoteInfo(QStringLiteral(
      "CurrID=1\r\nCurrency=NOK\r\nRate=10.6\r\nCountryID=47\r\nLicenseID=1001\r\nBuild="
      "812\r\nAppID=1\r\n"
      "OfficeID=3\r\nQtys=100,200,x,,5,6,7,8,9\r\nDays=10,15\r\nAssy= true \r\nNoPCB=False\r\n"
      "Email= buyer@example.com \r\nValid=45"));
  EXPECT_FALSE(info.Empty);
  EXPECT_EQ(info.CurrID, 1);
  EXPECT_EQ(info.Currency, QStringLiteral("NOK"));
  EXPECT_FLOAT_EQ(info.Rate, 10.6f);
  EXPECT_EQ(info.CountryID, 47);
  EXPECT_EQ(info.LicenseNo, 1001);
  EXPECT_EQ(info.OfficeID, 3);
  EXPECT_EQ(info.AppID, 1);
  EXPECT_EQ(info.Build, QStringLiteral("812"));
  EXPECT_TRUE(info.Assy);
  EXPECT_FALSE(info.NoPCB);
  EXPECT_EQ(info.Email, QStringLiteral("buyer@example.com"));
  EXPECT_EQ(info.Valid, 45);
  // An unreadable or empty entry becomes -1 and keeps its place, so the 5 stays fifth. Closing the
  // gaps would shift every later quantity away from its column.
  EXPECT_EQ(info.Qtys,
            (std::array<int32_t, 8>{100, 200, -1, -1, 5, 6, 7, 8}));  // the ninth is dropped
  // Days has six places, and those without an entry are -1.
  EXPECT_EQ(info.Days, (std::array<int32_t, 6>{10, 15, -1, -1, -1, -1}));

  // Another application's text: a comma rate, no validity, no lists.
  const StoredQuoteInfo other =
      ReadStoredQuoteInfo(QStringLiteral("Rate=10,6\nValid=soon\nCurrency=SEK"));
  // The comma rate 10,6 is not read as 10.6 here, unlike the amounts in price lines; it falls back
  // to 1.
  EXPECT_FLOAT_EQ(other.Rate, 1.0f);
  // A validity that is no number gives the default of 30 days.
  EXPECT_EQ(other.Valid, 30);
  EXPECT_EQ(other.CountryID, 0);
  EXPECT_EQ(other.Days[0], -1);
  EXPECT_EQ(other.Qtys[0], -1);

  // Text of nothing but white space counts as empty, the same as no text.
  EXPECT_TRUE(ReadStoredQuoteInfo(QStringLiteral(" \r\n")).Empty);
}

TEST(StoredQuoteInfo, OfficesOfTheMakerCarryItsName) {
  // Office 7 is missing from this run and is checked below with the numbers that leave the town
  // name unchanged.
  for (int office : {1, 2, 3, 4, 5, 6, 8})
    EXPECT_EQ(StoredQuoteOfficeText(QStringLiteral("Oslo"), office), QStringLiteral("Brenvik Oslo"))
        << office;
  for (int office : {0, 7, 9, -1})
    EXPECT_EQ(StoredQuoteOfficeText(QStringLiteral("Oslo"), office), QStringLiteral("Oslo"))
        << office;
}

// The first six characters are day, month and two-digit year, and the last valid day is that date
// plus the validity: 1 March 2025 plus 30 days is 31 March, so 1 April is expired. A day that does
// not exist counts as expired even with 3650 days of validity.
TEST(StoredQuoteExpiry, DateOfTheNumberPlusValidity) {
  // clang-format off
  const struct { const char* name; const char* number; int valid; QDate today; bool expired; } cases[] = {
      {"LastValidDay",      "010325-1200-0000012", 30, QDate(2025, 3, 31), false},
      {"DayAfter",          "010325-1200-0000012", 30, QDate(2025, 4, 1),  true},
      {"WithoutDashes",     "01032512000000012",   30, QDate(2025, 3, 31), false},
      {"LettersInTheDate",  "ABCDEF-1200-0000012", 30, QDate(2000, 2, 1),  true},   // 1 January 2000
      {"LettersInTheDay",   "AB0325-1200-0000012", 30, QDate(2025, 3, 31), false},  // 1 March 2025
      {"NoSuchDay",         "310225-1200-0000012", 3650, QDate(2025, 3, 1), true},  // 31 February
      {"ShortNumber",       "0103",                30, QDate(2000, 4, 1),   true},   // 1 March 2000
      {"ZeroValidity",      "150525-0000-0000000", 0,  QDate(2025, 5, 15), false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoredQuoteExpired(QString::fromLatin1(c.number), c.valid, c.today), c.expired);
  }
  // The unreadable day falls back to 1 while month 03 and year 25 are kept.
  EXPECT_EQ(QuoteNumberDate(QStringLiteral("AB0325")), QDate(2025, 3, 1));  // each part on its own
  // Characters after the sixth play no part: 14, 11 and 23 give 14 November 2023.
  EXPECT_EQ(QuoteNumberDate(QStringLiteral("1411232320")), QDate(2023, 11, 14));
}

TEST(StoredQuoteCell, PanelNumberToTheOrderedCell) {
  // The panel number is list times 1000 plus country: 31 * 1000 + 47 = 31047. Country 1000 would
  // give 32000, which reads back as list 32 and country 0, so it is refused.
  EXPECT_EQ(QuotePanelListNo(31, 47), 31047);
  EXPECT_EQ(QuotePanelListNo(99, 0), 99000);
  EXPECT_EQ(QuotePanelListNo(31, 1000), std::nullopt);  // the remainder would lose the country
  EXPECT_EQ(QuotePanelListNo(31, -1), std::nullopt);
  EXPECT_EQ(QuotePanelListNo(0, 47), std::nullopt);
  EXPECT_EQ(QuotePanelListNo(3000000, 1), std::nullopt);  // past 32 bits

  // The panel number is split again: 31047 divided by 1000 gives list 31, and the remainder is
  // country 47.
  const TtrnPriceQuote q = StoredQuoteCell(10, 100, 1, 31047, 4521, 350);
  EXPECT_TRUE(q.Valid);
  EXPECT_EQ(q.Days, 10);
  EXPECT_EQ(q.Qty, 100);
  EXPECT_EQ(q.CurrID, 1);
  EXPECT_EQ(q.ListNo, 31);
  EXPECT_EQ(q.CountryID, 47);
  EXPECT_EQ(q.SiteID, ListNoToSiteID(31));
  EXPECT_EQ(q.RBase, Amount::fromValue(4521));
  EXPECT_EQ(q.RStart, Amount::fromValue(350));
  EXPECT_EQ(q.Ship, Amount());
  EXPECT_EQ(q.Tarnis, Amount());
  // The question shows one sum, 4521 + 350 = 4871, and takes NOK from currency 1.
  EXPECT_EQ(StoredQuoteOrderQuestion(q),
            QStringLiteral("Place order for 100 items in 10 working days at 4871 NOK?"));
}

TEST(StoredQuoteCell, RefusalsAndListNames) {
  const QString tail = QStringLiteral(", and may not be used to create an order.");
  // A product id of 0 is reported first, whether or not the quotation has expired. An empty text
  // means that the order may go on.
  EXPECT_EQ(StoredQuoteOrderRefusal(0, false),
            QStringLiteral("This quotation is not based on an existing product") + tail);
  EXPECT_EQ(StoredQuoteOrderRefusal(0, true),
            QStringLiteral("This quotation is not based on an existing product") + tail);
  EXPECT_EQ(StoredQuoteOrderRefusal(1, true),
            QStringLiteral("This quotation is no longer valid") + tail);
  EXPECT_EQ(StoredQuoteOrderRefusal(1, false), QString());

  TtrnPriceLists lists;
  auto list = std::make_unique<TtrnPriceList>();
  list->FNo = 31;
  list->FName = QStringLiteral("Stencils");
  // The collection takes over the list, and the local pointer is null afterwards.
  lists.Put(std::move(list));
  EXPECT_EQ(StoredQuoteListName(31, lists), QStringLiteral("Stencils"));
  // List 99 has a fixed name and needs no entry in the collection; an unknown list such as 32
  // gives nullopt.
  EXPECT_EQ(StoredQuoteListName(99, lists), QStringLiteral("TR forwarded quote"));
  EXPECT_EQ(StoredQuoteListName(32, lists), std::nullopt);
}
