#include "writers/Datamatrix.h"
#include "writers/reed.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace {

std::vector<int> dataCodewords(const TDatamatrix& dm) {
  const auto& all = dm.codewords();
  const int data = datamatrixSize(dm.CalculatedFormat()).totaldata;
  return {all.begin(), all.begin() + data};
}

TDatamatrix encode(const QString& text, TEncoding encoding = E_AUTO, TFormat preferred = AUTO) {
  TDatamatrix dm;
  dm.SetEncoding(encoding);
  dm.SetPreferredFormat(preferred);
  dm.SetCode(text);
  dm.doCode();
  return dm;
}

}  // namespace

TEST(Reed, FieldAndGenerator) {
  EXPECT_EQ(reedProduct(2, 128), 45);  // x * x^7 = x^8, reduced by x^8 + x^5 + x^3 + x^2 + 1
  EXPECT_EQ(reedProduct(0, 200), 0);
  EXPECT_EQ(reedProduct(1, 200), 200);
  // The published generator for 5 error codewords: x^5 + 62x^4 + 111x^3 + 15x^2 + 48x + 228.
  const int expected[] = {62, 111, 15, 48, 228};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(reedGeneratorCoefficient(5, i), expected[i]) << i;
  EXPECT_THROW(reedGeneratorCoefficient(6, 0), ERangeError);  // no symbol uses 6
  std::vector<int> block = {256, 0, 0, 0, 0, 0};
  EXPECT_THROW(reedEncodeBlock(block, 1, 5), ERangeError);
}

TEST(Reed, ErrorCodewordsMakeTheBlockDivisibleByTheGenerator) {
  // Every root 2^1 .. 2^n of the generator must be a root of the whole block as a polynomial.
  for (const int n : {5, 7, 10, 11, 12, 14, 18, 20, 24, 28, 36, 42, 48, 56, 62, 68}) {
    SCOPED_TRACE(n);
    std::vector<int> block(static_cast<size_t>(40 + n));
    for (int i = 0; i < 40; ++i) block[static_cast<size_t>(i)] = (i * 37 + n) % 256;
    reedEncodeBlock(block, 40, n);
    int root = 1;
    for (int i = 1; i <= n; ++i) {
      root = reedProduct(root, 2);
      int value = 0;
      for (const int c : block) value = reedProduct(value, root) ^ c;  // Horner
      EXPECT_EQ(value, 0) << "root 2^" << i;
    }
  }
}

TEST(Datamatrix, KnownSymbols) {
  // clang-format off
  const struct { const char* name; QString text; TFormat preferred; TFormat format; std::vector<int> data; } kCases[] = {
      // digit pairs; the error codewords are the published ones for this text
      {"DigitPairs",        "123456",     AUTO,   C10X10, {142, 164, 186}},
      // padding: the first pad is 129, the next ones are randomised by position
      {"PreferredPadded",   "123456",     C12X12, C12X12, {142, 164, 186, 129, 115}},
      // the pair goes out before any look-ahead, so the capitals stay in ASCII
      {"PairBeforeLetters", "12ABCD",     AUTO,   C12X12, {142, 66, 67, 68, 69}},
      // four capitals: the look-ahead decides only from the fifth character on
      {"FourCapitals",      "ABCD",       AUTO,   C12X12, {66, 67, 68, 69, 129}},
      // C40 latch; 6 codewords with the unlatch, whose drop lets a 5-codeword symbol hold them
      {"C40UnlatchDropped", "ABCDEF",     AUTO,   C12X12, {230, 89, 233, 109, 36}},
      // C40 ending exactly at the capacity: the unlatch becomes a pad
      {"C40UnlatchPadded",  "ABCDEFGHI",  AUTO,   C14X14, {230, 89, 233, 109, 36, 128, 95, 129}},
      {"PreferredRectangle","ABCD",       C8X18,  C8X18,  {66, 67, 68, 69, 129}},
      // a rectangle too small for the text: the search restarts at 10 by 10, never a rectangle
      {"RectangleTooSmall", "123456789012", C8X18, C14X14, {142, 164, 186, 208, 220, 142, 129, 56}},
      // C40 left for Base256 through a look-ahead that first answered ASCII: the segment still
      // needs its unlatch (254) before the Base256 latch (231), or readers take 231 as C40 data
      {"C40ThenBase256", QStringLiteral("SA 5QPi}\u00fc.Pf"), AUTO, C18X18,
       {230, 202, 52, 61, 14, 254, 231, 179, 172, 85, 106, 50, 233, 149, 129, 237, 133, 28}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TDatamatrix dm = encode(c.text, E_AUTO, c.preferred);
    EXPECT_EQ(dm.CalculatedFormat(), c.format);
    EXPECT_EQ(dataCodewords(dm), c.data);
    const DatamatrixSize& size = datamatrixSize(c.format);
    EXPECT_EQ(dm.XSize(), size.cols);
    EXPECT_EQ(dm.YSize(), size.rows);
    EXPECT_EQ(dm.codewords().size(),
              static_cast<size_t>(size.totaldata + size.reederr * size.reedblocks));
  }
  const TDatamatrix digits = encode("123456");
  const std::vector<int> errors(digits.codewords().begin() + 3, digits.codewords().end());
  EXPECT_EQ(errors, (std::vector<int>{114, 25, 5, 88, 102}));
}

TEST(Datamatrix, FixedEncodations) {
  // clang-format off
  const struct { const char* name; QString text; TEncoding encoding; std::vector<int> prefix; } kCases[] = {
      {"AsciiUpperShift", QStringLiteral("\u00e9"), E_ASCII,   {235, 106}},
      // the unlatch is dropped: the 10 by 10 symbol ends right after the triple
      {"C40Triple",       "AB1",                    E_C40,     {230, 89, 222}},
      // one value left: unlatch, then the last character in ASCII
      {"C40OnePending",   "ABCD",                   E_C40,     {230, 89, 233, 254, 69}},
      // the single value left is the tail of "a" (shift 3, 1): "a" goes out whole in ASCII
      {"C40SplitChar",    "ABa",                    E_C40,     {230, 89, 217, 254, 98}},
      // nothing would be left between latch and unlatch: the character goes out in ASCII alone
      {"C40EmptySegment", QStringLiteral("\u00e9"),  E_C40,     {235, 106, 129}},
      {"TextLowerCase",   "abcd",                   E_TEXT,    {239, 89, 233, 254, 101}},
      {"Base256Length",   "ab",                     E_BASE256, {231, 46, 34, 185}},
      {"NoneCopies",      "AB",                     E_NONE,    {65, 66}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> data = dataCodewords(encode(c.text, c.encoding));
    ASSERT_GE(data.size(), c.prefix.size());
    EXPECT_EQ(
        std::vector<int>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())),
        c.prefix);
  }
}

TEST(Datamatrix, EmptyTextKeepsTheLastSymbol) {
  TDatamatrix dm = encode("123456");
  const T2DArray before = dm.Bitmap();
  dm.SetCode("");
  dm.doCode();
  EXPECT_EQ(dm.XSize(), 10);
  EXPECT_EQ(dm.Bitmap(), before);
  EXPECT_FALSE(dm.rebuild());
}

TEST(Datamatrix, CharactersNoEncodationCanCarryRaise) {
  // U+0100 after a digit is never looked at by the look-ahead; ASCII's upper shift would have
  // turned it into the valid codewords 235, 129 and a reader into a wrong character.
  // clang-format off
  const struct { const char* name; QString text; TEncoding encoding; } kCases[] = {
      {"AutoAfterDigit", QStringLiteral("1\u0100"),   E_AUTO},
      {"AutoLookAhead",  QStringLiteral("abc\u20ac"), E_AUTO},
      {"Ascii",          QStringLiteral("\u0100"),    E_ASCII},
      {"Base256",        QStringLiteral("\u0101"),    E_BASE256},
      {"C40",            QStringLiteral("\u20ac"),    E_C40},
      {"NoneCodeword",   QStringLiteral("\u0100"),    E_NONE},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(encode(c.text, c.encoding), ERangeError);
  }
}

TEST(Datamatrix, TextBeyondTheLargestSymbolRaises) {
  // clang-format off
  const struct { const char* name; QString fits; QString tooLong; } kCases[] = {
      {"Digits",   QString(3116, '7'),                 QString(3117, '7')},
      {"Capitals", QString(2334, 'Q'),                 QString(2337, 'Q')},
      {"Latin1",   QString(1555, QChar(0xE9)),         QString(1556, QChar(0xE9))},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.fits).CalculatedFormat(), C144X144);
    TDatamatrix dm = encode("123456");
    dm.SetCode(c.tooLong);
    try {
      dm.doCode();
      ADD_FAILURE() << "no error for " << c.tooLong.size() << " characters";
    } catch (const EDatamatrixCapacity& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("1558"))) << e.what();
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Can not create datamatrix."))) << e.what();
    }
  }
}
