/*
 * Tests the conversion between Windows-1252 bytes and QString. All 256 byte values must survive a
 * round trip, and the decoded characters are compared with the table that iconv brings along. The
 * five bytes undefined there follow a rule of their own.
 */
#include "platform/Codec1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>

namespace {

// The C library's own code-page table, a peer that knows nothing of ours. It leaves the five
// undefined bytes undefined.
std::optional<char16_t> libcDecode(unsigned char byte) {
  // Naming the byte order keeps iconv from putting a byte order mark in front, so one character
  // fills exactly two bytes.
  iconv_t cd = iconv_open("UTF-16LE", "CP1252");
  if (cd == iconv_t(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1) || outLeft != sizeof out - 2) return std::nullopt;
  // Going through unsigned char prevents sign extension. For the euro sign the bytes ac 20 give
  // 0x00ac | 0x2000 = 0x20ac.
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                               static_cast<unsigned char>(out[1]) << 8);
}

bool isUndefined(int b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

}  // namespace

TEST(Codec1252, AllBytesRoundTrip) {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const QString text = Codec1252::decode(bytes);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(Codec1252::encode(text), bytes);
}

TEST(Codec1252, AgreesWithTheCLibrary) {
  {
    iconv_t probe = iconv_open("UTF-16LE", "CP1252");
    if (probe == iconv_t(-1)) GTEST_SKIP() << "the C library has no CP1252 table";
    iconv_close(probe);
  }
  int compared = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const QChar ours = Codec1252::decode(QByteArray(1, static_cast<char>(b)))[0];
    if (isUndefined(b)) {
      EXPECT_EQ(ours.unicode(), b);  // the control character of the same value
      continue;
    }
    const std::optional<char16_t> theirs = libcDecode(static_cast<unsigned char>(b));
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(ours.unicode(), *theirs);
    ++compared;
  }
  // 256 less the five undefined bytes.
  EXPECT_EQ(compared, 251);
}

TEST(Codec1252, UnmappableCharactersBecomeQuestionMarks) {
  // clang-format off
  const struct { const char* name; QString text; QByteArray bytes; } cases[] = {
      {"Euro and quotes",  QStringLiteral("\u20ac \u201cx\u201d"), "\x80 \x93x\x94"},
      {"Latin-1 range",    QStringLiteral("\u00e4\u00df\u00ff\u00a0"), "\xe4\xdf\xff\xa0"},
      {"Outside",          QStringLiteral("\u0100\u03a9"), "??"},
      {"C1 not in table",  QStringLiteral("\u0080\u0099"), "??"},
      {"Surrogate pair",   QStringLiteral("a\U0001F600b"), "a?b"},   // one character, one '?'
      {"Lone surrogate",   QString(QChar(0xD800)) + QLatin1Char('z'), "?z"},
      {"Empty",            QString(), QByteArray()},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // U+0080 turns into '?' because byte 0x80 already stands for the euro sign, whereas U+0081 has
    // its own byte, as the round trip shows.
    EXPECT_EQ(Codec1252::encode(c.text), c.bytes);
  }
}
