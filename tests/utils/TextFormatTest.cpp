/*
 * Pins the exact output of the address, quote number and HTML helpers and of the country lookups.
 * Most checks run over local tables of inputs and expected results, and the tests share no state,
 * so cases can be added or reordered freely. The HTML test passes the links it has built on to the
 * tag stripper.
 */
#include "utils/Iso3166.h"
#include "utils/TextFormat.h"

#include <gtest/gtest.h>

// The country number picks the layout: 44 and 11 put the city first, 371 adds LV- unless the post
// code already has it, and the unknown 999 adds no country. Empty parts leave no stray separator.
TEST(TextFormat, PostalAddress) {
  // clang-format off
  const struct { const char* name; const char* post; const char* city; int country; bool noCountry, oneLine; QString expected; } cases[] = {
      {"PostCodeFirst",     "0155",     "Oslo",      47,  false, true,  QStringLiteral("0155 Oslo, Norway")},
      {"CountryOwnLine",    "0155",     "Oslo",      47,  false, false, QStringLiteral("0155 Oslo\r\nNorway")},
      {"WithoutCountry",    "10115",    "Berlin",    49,  true,  false, QStringLiteral("10115 Berlin")},
      {"CityFirst",         "SW1A 1AA", "London",    44,  false, true,  QStringLiteral("London SW1A 1AA, UK")},
      {"CityFirstCanada",   "K1A 0B1",  "Ottawa",    11,  false, false, QStringLiteral("Ottawa K1A 0B1\r\nCanada")},
      {"Prefix",            "1010",     "Riga",      371, false, true,  QStringLiteral("LV-1010 Riga, Latvia")},
      {"PrefixNotTwice",    "LV-1010",  "Riga",      371, true,  true,  QStringLiteral("LV-1010 Riga")},
      {"NoPostCode",        "",         "Hong Kong", 852, false, true,  QStringLiteral("Hong Kong, Hong Kong")},
      {"UnknownCountry",    "12345",    "Town",      999, false, true,  QStringLiteral("12345 Town")},
      {"OnlyCountry",       "",         "",          46,  false, false, QStringLiteral("Sweden")},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two flags are adjacent bools, so swapping them would still compile.
    EXPECT_EQ(FormatPostalAddress(QString::fromLatin1(c.post), QString::fromLatin1(c.city), c.country, c.noCountry, c.oneLine), c.expected);
  }
}

// Dashes follow the sixth and tenth digits, but only when more digits come after: 14112323201
// splits into 141123, 2320 and 1, while ten digits get a single dash.
TEST(TextFormat, QuoteNumber) {
  EXPECT_EQ(FormatQuoteNumber(QStringLiteral("14112323201234567")), QStringLiteral("141123-2320-1234567"));
  EXPECT_EQ(FormatQuoteNumber(QStringLiteral("14112323201")), QStringLiteral("141123-2320-1"));
  EXPECT_EQ(FormatQuoteNumber(QStringLiteral("1411232320")), QStringLiteral("141123-2320"));
  EXPECT_EQ(FormatQuoteNumber(QStringLiteral("1411")), QStringLiteral("1411"));
  // QString compares null and empty as equal, so either result passes.
  EXPECT_EQ(FormatQuoteNumber(QString()), QString());
}

TEST(TextFormat, HtmlLinksAndStripping) {
  // The angle brackets in the second code exercise escaping in both the href and the caption.
  const QStringList codes{QStringLiteral("TRK1"), QStringLiteral("TRK<2>")};
  const QString html = MakeHtmlLinks(codes, codes, QStringLiteral("https://t.example.com/?id="));
  EXPECT_EQ(html, QStringLiteral("<center><a href=\"https://t.example.com/?id=TRK1\">TRK1</a><br>"
                                 "<a href=\"https://t.example.com/?id=TRK&lt;2&gt;\">TRK&lt;2&gt;</a></center>"));
  // A value list shorter than the captions links the caption itself.
  EXPECT_EQ(MakeHtmlLinks({QStringLiteral("A")}, {}, QStringLiteral("u:")), QStringLiteral("<center><a href=\"u:A\">A</a></center>"));
  // Stripping removes tags but leaves entities encoded, and the br between the links leaves no
  // gap.
  EXPECT_EQ(StripHtmlTags(html), QStringLiteral("TRK1TRK&lt;2&gt;"));

  // A < with no > after it is kept as text, so <>x< loses its empty pair and keeps the last <.
  const struct { const char* in; const char* out; } strip[] = {
      {"<b>4 wk</b>", "4 wk"}, {"no tags", "no tags"}, {"a<br>b<br/>c", "abc"}, {"1 < 2", "1 < 2"}, {"<>x<", "x<"},
      {"<font color=\"gray\">10</font> days", "10 days"},
  };
  for (const auto& c : strip) EXPECT_EQ(StripHtmlTags(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Iso3166, TableCodesAndLookups) {
  // The loop below ends at this value, so real countries must be numbered below it.
  EXPECT_EQ(int(cyUnknown), 249);
  EXPECT_EQ(int(cyAF), 0);  // Afghanistan, then Åland Islands: the order of English names
  EXPECT_EQ(int(cyAX), 1);
  EXPECT_EQ(Iso3166ToAlpha3(cyNO), QStringLiteral("NOR"));
  EXPECT_EQ(Iso3166ToAlpha2(cyUnknown), QString());
  for (int i = 1; i < cyUnknown; ++i)  // every row answers its own codes
    ASSERT_EQ(Iso3166FromString(Iso3166ToAlpha3(TIso3166Item(i))), TIso3166Item(i)) << i;

  // clang-format off
  const struct { const char* text; TIso3166Item item; int backendId; } cases[] = {
      {"NO", cyNO, 47}, {"NOR", cyNO, 47}, {"Norway", cyNO, 47}, {"norway", cyNO, 47},
      {"no", cyUnknown, 0},  // codes compare exactly
      {"CA", cyCA, 11},      // shares dialling code 1 with the USA
      {"US", cyUS, 1}, {"GBR", cyGB, 44}, {"Viet Nam", cyVN, 84},
      {"AQ", cyAQ, 0},       // a country the backend does not number
      {"", cyUnknown, 0}, {"Atlantis", cyUnknown, 0}, {"XX", cyUnknown, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Iso3166FromString(QString::fromLatin1(c.text)), c.item);
    // Zero stands for both an unmatched text and a country without a backend number; the item
    // check above tells AQ from Atlantis.
    EXPECT_EQ(Iso3166StringToCountryId(QString::fromLatin1(c.text)), c.backendId);
  }
  EXPECT_EQ(BackendCountryToIso3166(11), cyCA);
  EXPECT_EQ(BackendCountryName(58), QStringLiteral("Venezuela"));
  EXPECT_EQ(BackendCountryName(254), QString());
}
