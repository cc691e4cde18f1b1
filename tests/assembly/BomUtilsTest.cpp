/*
 * Checks how BOM cell text is read as numbers, rewritten in compact notation, sorted into column
 * kinds and, for designators, expanded from ranges. Most tests belong to a fixture that installs a
 * number format before the test body and removes it afterwards, so each of them runs once per
 * decimal separator against the same tables of cases. The grid tests build a small BomGrid by
 * hand, let AnalyseBomGrid change it in place and then read the kinds back from row 0. The last
 * test stands outside the fixture and reads the format of the system, so it depends on no override
 * being left behind.
 */
#include "assembly/BomUtils.h"

#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Readable texts in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every test runs with a decimal point and with a decimal comma: BOM values follow the user's
// format, and the compact notation must come out the same in both.
class BomUtilsTest : public testing::TestWithParam<char> {
 protected:
  // The thousand separator takes whichever of the two characters the decimal separator leaves
  // free. If both were the same, a text such as "4,7k" would be ambiguous and the comma run would
  // prove nothing.
  void SetUp() override {
    UserFormatSettings s;
    s.DecimalSeparator = QChar(GetParam());
    s.ThousandSeparator = GetParam() == ',' ? u'.' : u',';
    setUserFormatForTesting(s);
  }
  // The override outlives the fixture object, so it has to be dropped here; otherwise the system
  // format test at the end would see the last separator set instead of the system's own.
  void TearDown() override { setUserFormatForTesting(std::nullopt); }
};

// The generator turns the separators into words because GoogleTest allows only letters, digits and
// underscores in parameter names; a bare '.' or ',' would be rejected.
INSTANTIATE_TEST_SUITE_P(Separators, BomUtilsTest, testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "point" : "comma"; });

// Mantissa and power of ten come back separately: "4k7" gives 4.7 and 3, not 4700. A letter inside
// the number stands where the decimal point would be, so "R47" is 0.47 with exponent 0, and a
// trailing unit as in "2.2uF" does not change the result.
TEST_P(BomUtilsTest, ParseScaledTextReadsPrefixAndUnitLetters) {
  struct Case {
    const char16_t* text;
    float x;
    int exponent;
  } cases[] = {{u"4R7", 4.7f, 0},  {u"R47", 0.47f, 0},   {u"10R", 10, 0},   {u"4k7", 4.7f, 3},
               {u"2.2uF", 2.2f, -6}, {u"100fF", 100, -15}, {u"1G", 1, 9},    {u"10k", 10, 3},
               {u"4M7", 4.7f, 6},  {u"6V3", 6.3f, 0},    {u"100n", 100, -9}};
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    float x = 0;
    // No case expects 99, so a parser that returns true without setting the exponent is caught,
    // even where 0 is the right answer.
    int e = 99;
    ASSERT_TRUE(ParseScaledText(text, x, e)) << text.toStdString();
    EXPECT_FLOAT_EQ(x, c.x) << text.toStdString();
    EXPECT_EQ(e, c.exponent) << text.toStdString();
  }
  float x = 0;
  int e = 0;
  EXPECT_FALSE(ParseScaledText(QStringLiteral("abc"), x, e));
  // A customer's own decimal comma reads only where the user writes one.
  const bool comma = GetParam() == ',';
  // The same text must be accepted in the comma run and refused in the point run, hence the
  // comparison with the flag. The outputs are checked only after acceptance, as nothing is
  // promised about them on refusal.
  EXPECT_EQ(ParseScaledText(QStringLiteral("4,7k"), x, e), comma);
  if (comma) {
    EXPECT_FLOAT_EQ(x, 4.7f);
    EXPECT_EQ(e, 3);
  }
}

// Here prefix and mantissa are multiplied out: "4K7" is 4.7 times 1000, and "100n" is 100e-9, or
// 1e-7. "1e38G" would be 1e47, while a float ends near 3.4e38. kNoValue is compared with
// EXPECT_EQ, so it must be an ordinary number; a NaN would not equal itself.
TEST_P(BomUtilsTest, TextToValue) {
  EXPECT_FLOAT_EQ(TextToValue(QStringLiteral("4K7")), 4700.0f);
  EXPECT_FLOAT_EQ(TextToValue(QStringLiteral("100n")), 1e-7f);
  EXPECT_FLOAT_EQ(TextToValue(QStringLiteral("QW")), 0.25f);
  EXPECT_EQ(TextToValue(QStringLiteral("0")), 0.0f);
  EXPECT_EQ(TextToValue(QStringLiteral("none")), kNoValue);
  EXPECT_EQ(TextToValue(QString()), kNoValue);
  // Beyond single precision there is no value rather than an infinity the formatter would chase.
  EXPECT_EQ(TextToValue(QStringLiteral("1e38G")), kNoValue);
}

// The prefix, or the unit letter when there is no prefix, takes the place of the decimal point:
// 4700 with "R" becomes "4K7" and 4.7 becomes "4R7". Small values depend on the unit: 0.25 W stays
// "0W25", whereas 0.5 A becomes "500m". The unit "." writes a plain number, with a point even in
// the comma run.
TEST_P(BomUtilsTest, FormatScaledValueWritesCompactNotation) {
  struct Case {
    const char* unit;
    double x;
    const char* text;
  } cases[] = {{"R", 4700, "4K7"}, {"R", 47, "47R"},    {"R", 4.7, "4R7"},     {"R", 0.47, "470m"},
               {"F", 1e-7, "100n"}, {"F", 4.7e-6, "4u7"}, {"V", 6.3, "6V3"},     {"V", 50, "50V"},
               {"W", 0.25, "0W25"}, {"W", 0.005, "5m"},   {"%", 1, "1%"},        {"A", 0.5, "500m"},
               {".", 100, "100"},   {".", 50.5, "50.5"},  {"R", 0, "0R"},        {"R", 2.2e6, "2M2"},
               {".", -200, "-200"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatScaledValue(QLatin1String(c.unit), c.x), QLatin1String(c.text)) << c.unit << " " << c.x;
}

// One table serves all normalisers, since each takes a text, returns whether it accepts it and
// writes the rewritten form to its second argument. Different spellings must meet in one result:
// "1/4W", "0.125W" doubled and "250mW" all mean a notation built from the value, so a quarter watt
// is "0W25" however it is written. A sign can decide acceptance: "±0.25pF" becomes "±250f", but
// "0.25pF" is refused as a tolerance.
TEST_P(BomUtilsTest, NormalisersAcceptAndRewrite) {
  using Fn = std::function<bool(const QString&, QString&)>;
  // Binds the kind argument so that NormaliseValue fits the two-argument Fn shape. The kind is
  // captured by value because the returned lambda outlives this call.
  auto value = [](int kind) -> Fn { return [kind](const QString& t, QString& s) { return NormaliseValue(t, s, kind); }; };
  struct Case {
    const char* what;
    Fn fn;
    const char16_t* text;
    const char16_t* result;  // null: the text is refused
  } cases[] = {
      {"cap", value(1), u"100nF", u"100n"},
      {"cap", value(1), u"0.1uF", u"100n"},
      {"cap", value(1), u"4.7\u00B5F", u"4u7"},
      {"cap", value(1), u"100", nullptr},
      {"cap", value(1), u"X7R", nullptr},
      {"cap", value(1), u"5%", nullptr},
      {"cap", value(1), u"10V", nullptr},
      {"cap", value(1), u"0603MM", nullptr},
      {"res", value(2), u"4.7k", u"4K7"},
      {"res", value(2), u"100", u"100R"},
      {"res", value(2), u"4R7", u"4R7"},
      {"res", value(2), u"10 Ohm", u"10R"},
      {"ind", value(3), u"10uH", u"10u"},
      {"freq", value(4), u"32.768kHz", u"32K768"},
      {"plain", value(0), u"0.0", nullptr},
      {"tol", NormaliseTolerance, u"5%", u"5%"},
      {"tol", NormaliseTolerance, u"\u00B15%", u"5%"},
      {"tol", NormaliseTolerance, u"+/-5%", u"5%"},
      {"tol", NormaliseTolerance, u"+80/-20%", u"80-20+%"},
      {"tol", NormaliseTolerance, u"-20/+80%", u"80-20+%"},
      {"tol", NormaliseTolerance, u"\u00B10.25pF", u"\u00B1250f"},
      {"tol", NormaliseTolerance, u"0.25pF", nullptr},
      {"tol", NormaliseTolerance, u"/5%", nullptr},
      {"tol", NormaliseTolerance, u"5V", nullptr},
      {"volt", NormaliseVoltage, u"50V", u"50V"},
      {"volt", NormaliseVoltage, u"6.3V", u"6V3"},
      {"volt", NormaliseVoltage, u"6v3", u"6V3"},
      {"volt", NormaliseVoltage, u"1kV", u"1K"},
      {"volt", NormaliseVoltage, u"16 Volt", u"16V"},
      {"volt", NormaliseVoltage, u"50", nullptr},
      {"amp", NormaliseCurrent, u"2A", u"2A"},
      {"amp", NormaliseCurrent, u"500mA", u"500m"},
      {"amp", NormaliseCurrent, u"1.5A", u"1A5"},
      {"amp", NormaliseCurrent, u"2R", nullptr},
      {"watt", NormalisePower, u"1/4W", u"0W25"},
      {"watt", NormalisePower, u"\u00BCW", u"0W25"},
      {"watt", NormalisePower, u"0.125W", u"0W125"},
      {"watt", NormalisePower, u"1W", u"1W"},
      {"watt", NormalisePower, u"250mW", u"0W25"},
      {"watt", NormalisePower, u"HW", u"0W5"},
      {"tcr", NormaliseTcr, u"100ppm", u"100PPM"},
      {"tcr", NormaliseTcr, u"-200PPM", u"-200PPM"},
      {"tcr", NormaliseTcr, u"100", nullptr},
      {"diel", NormaliseDielectric, u"X7R", u"X7R"},
      {"diel", NormaliseDielectric, u"NP0", u"C0G"},
      {"diel", NormaliseDielectric, u"2X1", u"X7R"},
      {"diel", NormaliseDielectric, u"TANTALUM", u"TNT"},
      {"diel", NormaliseDielectric, u"x7r", nullptr},
      {"diel", NormaliseDielectric, u"X9Z", nullptr},
      {"pn", LooksLikePartNumber, u"LM358", u"LM358"},
      {"pn", LooksLikePartNumber, u"GRM188R71H104KA01D", u"GRM188R71H104KA01D"},
      {"pn", LooksLikePartNumber, u"1n4148", u"1N4148"},
      {"pn", LooksLikePartNumber, u"10K", nullptr},
      {"pn", LooksLikePartNumber, u"0603", nullptr},
      {"pn", LooksLikePartNumber, u"100nF", nullptr},
      {"pn", LooksLikePartNumber, u"R1", nullptr},
      {"pn", LooksLikePartNumber, u"transistor", nullptr},
      {"pn", LooksLikePartNumber, u"LM358 (DIP)", nullptr},
      {"pkg", NormalisePackage, u"0603", u"0603"},
      {"pkg", NormalisePackage, u"0603/1608", u"0603"},
      {"pkg", NormalisePackage, u"1608/603", u"0603"},
      {"pkg", NormalisePackage, u"3216-18", u"3216-18"},
      {"pkg", NormalisePackage, u"SOIC8", u"SOP-8"},
      {"pkg", NormalisePackage, u"so-8", u"SOP-8"},
      {"pkg", NormalisePackage, u"SOIC-8N", u"SOP-8N"},
      {"pkg", NormalisePackage, u"SOT-23", u"SOT23"},
      {"pkg", NormalisePackage, u"SOT23-5", u"SOT23-5"},
      {"pkg", NormalisePackage, u"TO220", u"TO-220"},
      {"pkg", NormalisePackage, u"DO-214AC", u"DO-214AC"},
      {"pkg", NormalisePackage, u"QFN32", u"QFN-32"},
      {"pkg", NormalisePackage, u"DIL14", u"DIP-14"},
      {"pkg", NormalisePackage, u"SOD-123", u"SOD123"},
      {"pkg", NormalisePackage, u"\u00B5MAX8", u"MSOP-8"},
      {"pkg", NormalisePackage, u"DPAK", u"DPAK"},
      {"pkg", NormalisePackage, u"SOT-XY", nullptr},
      {"pkg", NormalisePackage, u"TOP", nullptr},
      {"pkg", NormalisePackage, u"BGA", nullptr},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    QString s;
    const bool ok = c.fn(text, s);
    // For a refused text only the return value counts; whatever was left in the output string is
    // printed for diagnosis but not tested. The continue also keeps the null result away from the
    // comparison below.
    if (!c.result) {
      EXPECT_FALSE(ok) << c.what << " " << text.toStdString() << " gave " << s.toStdString();
      continue;
    }
    EXPECT_TRUE(ok) << c.what << " " << text.toStdString();
    if (ok) {
      EXPECT_EQ(s, QString::fromUtf16(c.result)) << c.what << " " << text.toStdString();
    }
  }
}

// A grid from rows of cells; column 0 is the row-mark column and row 0 the kind row.
BomGrid grid(std::initializer_list<QStringList> dataRows) {
  // Row 0 starts with five empty cells whatever the width of the data, and each data row gets its
  // number, counted from 1, in front. Tests with more than four data columns therefore also rely
  // on the analysis widening row 0.
  BomGrid g;
  g.cells.append(QStringList(5));
  int n = 1;
  for (const QStringList& r : dataRows) g.cells.append(QStringList{QString::number(n++)} + r);
  return g;
}

// Skips the mark column, so the first entry belongs to source column 1.
QStringList kinds(const BomGrid& g) { return g.cells[0].mid(1); }

TEST_P(BomUtilsTest, AnalyseBomGridFindsHeaderAndClassifiesColumns) {
  BomGrid g = grid({{"", "", "", ""},
                    {"Designator", "Qty", "Value", "Footprint"},
                    {"R1, R2", " 2 ", "10K", "0603"},
                    {"C1", "1", "100nF", "SOIC8"}});
  g.cells[1][0].clear();  // an empty leading row is empty in all its cells
  // Both numbers are passed in and out. A header row of 0 means that none is known; here the
  // search passes the blank row 1, finds the names in row 2 and moves the first data row to 3.
  int firstRow = 1;
  int hdrRow = 0;
  AnalyseBomGrid(g, firstRow, hdrRow, [](const QString& t) { return int(t.size()) * 7; });
  EXPECT_EQ(hdrRow, 2);
  EXPECT_EQ(firstRow, 3);
  EXPECT_EQ(g.cell(1, 0), QStringLiteral("-"));
  EXPECT_EQ(g.cell(2, 0), QStringLiteral("Hdr"));
  EXPECT_EQ(kinds(g), (QStringList{"Designator", "Qty", "Value", "Package"}));
  EXPECT_EQ(g.colWidths.size(), 5);
  // The longest text in the column decides: ten characters give 70, plus 4 of margin, so 74.
  EXPECT_EQ(g.colWidths[1], 10 * 7 + 4);  // "Designator"

  BomGrid named = grid({{"Line", "Manufacturer Part No", "Vendor", "Tol", "Description", "Temp"},
                        {"1", "LM358", "TI", "5%", "Op amp", "X7R"}});
  // This time the caller names row 1 as the header. Its titles are not the kind names themselves,
  // so "Vendor" has to be translated to "Manufacturer" and "Temp" to "TCR". No measuring function
  // is passed, so no widths are set.
  firstRow = 1;
  hdrRow = 1;
  AnalyseBomGrid(named, firstRow, hdrRow);
  EXPECT_EQ(kinds(named), (QStringList{"Line no", "Manuf part #", "Manufacturer", "Tolerance", "Description", "TCR"}));
  EXPECT_TRUE(named.colWidths.isEmpty());
}

TEST_P(BomUtilsTest, AnalyseBomGridClassifiesHeaderlessColumnsByContent) {
  BomGrid g = grid({{"1", "10", "R1,R2", "LM358D", "4K7", "5%", "SOT-23", "50V", "", "1/4W", "100ppm"},
                    {"2", "4", "C5 C6", "NE555P", "100n", "10%", "0603", "16V", "", "0.5W", "50PPM"},
                    {"3", "2", "U1", "TL071CP", "1.5k", "1%", "SO-8", "6.3V", "", "1W", "25ppm"},
                    {"4", "", "", "", "", "", "", "", "", "", ""}});
  // With no header to find, the cells alone must decide. The first two columns both hold whole
  // numbers, but one runs 1, 2, 3, 4 and is expected as "Line no", while 10, 4, 2 is expected as
  // "Qty". The column without text keeps an empty kind.
  int firstRow = 1;
  int hdrRow = 0;
  AnalyseBomGrid(g, firstRow, hdrRow);
  EXPECT_EQ(hdrRow, 0);
  EXPECT_EQ(kinds(g), (QStringList{"Line no", "Qty", "Designator", "Manuf part #", "Value", "Tolerance", "Package",
                                   "Volts", "", "Watts", "TCR"}));
  // Kinds already in row 0 (a stored mapping) stand without a header row; the rest are guessed.
  BomGrid mapped = grid({{"Resistor", "R1"}, {"Capacitor", "C1"}});
  mapped.setCell(0, 1, QStringLiteral("Description"));
  firstRow = 1;
  hdrRow = 0;
  AnalyseBomGrid(mapped, firstRow, hdrRow);
  // Row 0 keeps its five cells although the data has only two columns, which is why two empty
  // kinds follow.
  EXPECT_EQ(kinds(mapped), (QStringList{"Description", "Designator", "", ""}));
}

TEST_P(BomUtilsTest, AnalyseBomGridGivesUpAfter127EmptyRows) {
  BomGrid g;
  g.cells.append(QStringList(3));
  for (int i = 0; i < 130; ++i) g.cells.append(QStringList(3));
  // This header sits in row 131, behind 130 empty rows, so the search must have stopped before
  // reaching it. Both row numbers then keep the values passed in and no kind is assigned, not even
  // by content.
  g.cells.append(QStringList{"", "Designator", "Qty"});
  g.cells.append(QStringList{"", "Value", "Package"});
  g.cells.append(QStringList{"", "R1", "1"});
  int firstRow = 1;
  int hdrRow = 0;
  AnalyseBomGrid(g, firstRow, hdrRow);
  EXPECT_EQ(firstRow, 1);
  EXPECT_EQ(hdrRow, 0);
  EXPECT_EQ(kinds(g), (QStringList{"", ""}));
}

// The second prefix may be missing, as in "R1-5", and the first one's letter case is kept, so
// "r1-R2" gives r1 and r2. Leading zeros are lost, and a descending range leaves only its start.
// Entries that do not fit the pattern, such as those with spaces or a letter after the number,
// stay as they are.
TEST_P(BomUtilsTest, ExpandDesignatorRanges) {
  struct Case {
    QStringList in;
    QStringList out;
  } cases[] = {
      {{"R1-R3", "C1"}, {"R1", "R2", "R3", "C1"}},
      {{"R1-R5"}, {"R1", "R2", "R3", "R4", "R5"}},
      {{"R1-5"}, {"R1", "R2", "R3", "R4", "R5"}},
      {{"r1-R2", "C2-C3"}, {"r1", "r2", "C2", "C3"}},
      {{"C10-C8"}, {"C10"}},
      {{"R01-R03"}, {"R1", "R2", "R3"}},
      {{"1-5", "R1A-R3A", "R1 - R3", "R-3"}, {"1-5", "R1A-R3A", "R1 - R3", "R-3"}},
  };
  for (Case& c : cases) {
    // The list is expanded in place, so a copy is passed and the input stays intact for the
    // failure message. The returned list names only ranges that were too large, so it is empty
    // here even for the descending one.
    QStringList list = c.in;
    EXPECT_TRUE(ExpandDesignatorRanges(list).isEmpty());
    EXPECT_EQ(list, c.out) << c.in.join(u',').toStdString();
  }
}

// A customer's "R1-R99999999" must neither exhaust memory nor hang: ranges over the bound stay one
// entry and are handed back so the caller can name them; a range of exactly the bound expands.
TEST_P(BomUtilsTest, ExpandDesignatorRangesCapsAbsurdRanges) {
  // "U1-U10000" has exactly the permitted 10000 entries and "Q1-Q10001" one more. The end number
  // of the D range does not fit in 32 bits, so it must be handled without wrapping round to a
  // small count.
  QStringList list{"C1", "R1-R99999999", "U1-U10000", "Q1-Q10001", "D1-D99999999999"};
  const QStringList skipped = ExpandDesignatorRanges(list);
  EXPECT_EQ(skipped, (QStringList{"R1-R99999999", "Q1-Q10001", "D1-D99999999999"}));
  // Four entries stay single, C1 and the three skipped ranges, and the U range adds the rest. The
  // size is asserted because the indexes below would run past the end of a shorter list. U1 is at
  // index 2, so U10000 is at 2 + 9999, which is 1 + kMaxDesignatorRange.
  ASSERT_EQ(list.size(), 4 + kMaxDesignatorRange);
  EXPECT_EQ(list[0], QStringLiteral("C1"));
  EXPECT_EQ(list[1], QStringLiteral("R1-R99999999"));
  EXPECT_EQ(list[2], QStringLiteral("U1"));
  EXPECT_EQ(list[1 + kMaxDesignatorRange], QStringLiteral("U10000"));
  EXPECT_EQ(list[2 + kMaxDesignatorRange], QStringLiteral("Q1-Q10001"));
  EXPECT_EQ(list.back(), QStringLiteral("D1-D99999999999"));
}

// The system's own format, as the program meets it (ctest runs this also under de_DE).
TEST(BomUtilsSystemFormat, CompactNotationIsTheSameInEveryLocale) {
  QString s;
  ASSERT_TRUE(NormaliseVoltage(QStringLiteral("6.3V"), s));
  EXPECT_EQ(s, QStringLiteral("6V3"));
  EXPECT_EQ(FormatScaledValue(QStringLiteral("R"), 4.7), QStringLiteral("4R7"));
  EXPECT_EQ(FormatScaledValue(QStringLiteral("."), 50.5), QStringLiteral("50.5"));
  ASSERT_TRUE(NormaliseTolerance(QStringLiteral("+80/-20%"), s));
  EXPECT_EQ(s, QStringLiteral("80-20+%"));
  // Only the reading of a comma may vary with the system: "2,2uF" must be accepted where the comma
  // is the decimal separator and refused elsewhere.
  const bool comma = userFormat().DecimalSeparator == u',';
  EXPECT_EQ(NormaliseValue(QStringLiteral("2,2uF"), s, 1), comma);
}

}  // namespace
