#include "writers/EncodedLines.h"

#include "platform/Codec1252.h"
#include "writers/QelExportException.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringList>

namespace {

// What the writer produced when it kept its lines as text: all of them joined, each ended by
// CR LF, then encoded at once. Lines encoded one by one must give the same bytes.
QByteArray joinedThenEncoded(const QStringList& lines, bool utf8) {
  QString text;
  for (const QString& l : lines) text += l + QLatin1String("\r\n");
  return utf8 ? text.toUtf8() : Codec1252::encode(text);
}

TEST(EncodedLines, SameBytesAsTheJoinedTextInEitherCodePage) {
  const QChar high(char16_t(0xD83D));
  const QChar low(char16_t(0xDE00));
  // clang-format off
  const struct { const char* name; QStringList lines; } cases[] = {
      {"Ascii",          {"%FSLAX66Y66*%", "X1Y2D03*", "", "M02*"}},
      {"Latin1",         {"G04 caf\u00E9*", "X0Y0D02*"}},
      {"CodePageHigh",   {"G04 \u20AC \u2122 \u0178*"}},
      {"OutsidePage",    {"G04 \u4E2D\u6587*"}},
      {"SurrogatePair",  {QStringLiteral("G04 ") + high + low + QLatin1Char('*')}},
      // Lone halves of a pair at a line's end or start: the line end beside them decides.
      {"LoneHighAtEnd",  {QStringLiteral("a") + high, QString(low) + QLatin1Char('b')}},
      {"LoneLowAtStart", {QString(low), QString(high)}},
      {"ControlBytes",   {QStringLiteral("\u0081\u008D\u007F")}},
  };
  // clang-format on
  for (const auto& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? " UTF-8" : " 1252"));
      EncodedLines out(utf8);
      for (const QString& l : c.lines) out.Append(l);
      EXPECT_EQ(out.Take(), joinedThenEncoded(c.lines, utf8));
      EXPECT_TRUE(out.IsEmpty());
    }
  }
}

TEST(EncodedLines, TheNewestLineCanStillBeReadAndExtended) {
  EncodedLines out(false);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(out.Last(), QString());
  out.Append(QStringLiteral("%AMTHERMAL10*"));
  out.Append(QStringLiteral("7,0.0,0.0,1.0,0.6,0.2,0.0*"));
  EXPECT_FALSE(out.IsEmpty());
  EXPECT_EQ(out.Last(), QStringLiteral("7,0.0,0.0,1.0,0.6,0.2,0.0*"));
  out.AppendToLast(u"%");
  out.Append(QStringLiteral("%ADD10THERMAL10*%"));
  EXPECT_EQ(out.Take(), QByteArray("%AMTHERMAL10*\r\n7,0.0,0.0,1.0,0.6,0.2,0.0*%\r\n"
                                   "%ADD10THERMAL10*%\r\n"));
  EXPECT_EQ(out.Take(), QByteArray());
}

}  // namespace

// Onto a device the bytes go in pieces as lines come, the same bytes as held whole; a device
// that refuses them stops the writing instead of leaving a shorter file.
TEST(EncodedLines, OntoADeviceTheSameBytesInPieces) {
  QStringList lines;
  for (int i = 0; i < 120000; ++i) lines << QStringLiteral("X%1Y%2D03*").arg(i * 7).arg(i % 977);
  lines << QStringLiteral("G04 caf\u00E9*") << QStringLiteral("M02*");
  QBuffer device;
  device.open(QIODevice::WriteOnly);
  EncodedLines out(false, &device);
  for (const QString& l : lines) out.Append(l);
  EXPECT_GT(device.size(), 1000000);  // the first pieces went before the end
  EXPECT_EQ(out.Take(), QByteArray());
  EXPECT_EQ(device.data(), joinedThenEncoded(lines, false));

  QBuffer refusing;
  refusing.open(QIODevice::ReadOnly);
  EncodedLines refused(false, &refusing);
  refused.Append(QStringLiteral("M02*"));
  EXPECT_THROW(refused.Take(), EQelExportException);
}
