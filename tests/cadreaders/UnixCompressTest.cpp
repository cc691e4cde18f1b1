#include "cadreaders/UnixCompress.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>

#include <vector>

namespace {

// Runs a filter program on bytes; fails the test when it cannot run.
QByteArray pipe(const QString& program, const QStringList& args, const QByteArray& input) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForStarted()) << program.toStdString();
  p.write(input);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(-1));
  return p.readAllStandardOutput();
}

QByteArray compressed(const QByteArray& plain, int bits) {
  return pipe(QStringLiteral("compress"), {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-b%1").arg(bits)}, plain);
}

// Random stretches between repeated ones: the table fills, the ratio drops on the random parts and
// compress emits clear codes in the middle of the stream.
QByteArray mixed(qsizetype size) {
  QRandomGenerator rng(26);
  QByteArray out;
  const QByteArray phrase = "G01X012345Y067890D01*\nPAD r100 0.5 0.25\n";
  while (out.size() < size) {
    for (int i = 0; i < 3000; ++i) out.append(static_cast<char>(rng.bounded(256)));
    for (int i = 0; i < 80; ++i) out.append(phrase);
  }
  out.truncate(size);
  return out;
}

QByteArray highBytes() {
  QByteArray out;
  for (int round = 0; round < 40; ++round)
    for (int b = 128; b < 256; ++b) out.append(static_cast<char>(b)).append(static_cast<char>(255 - (b + round) % 128));
  return out;
}

// Codes packed least significant bit first after a header, as compress writes them.
QByteArray pack(uint8_t flags, const std::vector<int>& codes, int bits) {
  QByteArray out("\x1F\x9D");
  out.append(static_cast<char>(flags));
  uint32_t buffer = 0;
  int held = 0;
  for (int code : codes) {
    buffer |= static_cast<uint32_t>(code) << held;
    held += bits;
    while (held >= 8) {
      out.append(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      held -= 8;
    }
  }
  if (held > 0) out.append(static_cast<char>(buffer & 0xFF));
  return out;
}

}  // namespace

// Every width compress offers, on texts that hit the code being defined ("aaa"), clear codes and
// bytes above 127: decoded byte for byte as the text compressed, and as compress's and gzip's decoders
// read the same file from 10 bits up. At 9 bits neither peer reads compress's files ("corrupt
// input": both widen codes past the maximum), so the original text alone is the check, and a 9-bit
// file holding clear codes is left out: no decoder agrees on what it says.
TEST(UnixCompress, DecodesWhatCompressWrites) {
  QByteArray aaa(5000, 'a');
  aaa.prepend("aaa");
  aaa.append("abracadabra abracadabra");
  const std::vector<std::pair<const char*, QByteArray>> inputs = {
      {"aaa", aaa}, {"mixed", mixed(1 << 20)}, {"high", highBytes()}};
  for (int bits = 9; bits <= 16; ++bits) {
    for (const auto& [name, plain] : inputs) {
      SCOPED_TRACE(QStringLiteral("%1 at %2 bits").arg(name).arg(bits).toStdString());
      const QByteArray z = compressed(plain, bits);
      ASSERT_GE(z.size(), 3);
      ASSERT_EQ(static_cast<uint8_t>(z[2]), 0x80 | bits);
      if (bits == 9 && QByteArray(name) == "mixed") continue;
      QByteArray data = z;
      QString error;
      ASSERT_TRUE(UnixUncompress(data, &error)) << error.toStdString();
      EXPECT_EQ(data, plain);
      if (bits > 9) {
        EXPECT_EQ(pipe(QStringLiteral("compress"), {QStringLiteral("-dc")}, z), plain);
        EXPECT_EQ(pipe(QStringLiteral("gzip"), {QStringLiteral("-dc")}, z), plain);
      }
    }
  }
}

TEST(UnixCompress, CutStreamGivesAPrefix) {
  // A member cut short (a damaged archive) decodes to the start of its text, across the width
  // changes and clear codes before the cut, and never to bytes the text does not hold.
  const QByteArray plain = mixed(1 << 20);
  QByteArray cut = compressed(plain, 16);
  cut.truncate(cut.size() / 2);
  ASSERT_TRUE(UnixUncompress(cut));
  EXPECT_GT(cut.size(), plain.size() / 4);
  EXPECT_TRUE(plain.startsWith(cut));
}

TEST(UnixCompress, BadInputFailsAndKeepsTheBytes) {
  struct Case {
    const char* name;
    QByteArray data;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"two bytes", QByteArray("\x1F\x9D", 2), "Not compressed data"},
      {"wrong magic", QByteArray("\x1F\x8B\x90\x61\x00", 5), "Not compressed data"},
      {"header and one byte", QByteArray("\x1F\x9D\x90\x61", 4), "Corrupt compressed data: no code"},
      {"17 bits", pack(0x91, {'a', 'b'}, 9), "Cannot uncompress file compressed with 17 bits"},
      {"code beyond the table", pack(0x90, {'a', 300, 'b'}, 9), "Corrupt compressed data: code 300 beyond the table"},
      {"first code no byte", pack(0x90, {257, 'a'}, 9), "Corrupt compressed data: first code 257 is no byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray data = c.data;
    QString error;
    EXPECT_FALSE(UnixUncompress(data, &error));
    EXPECT_EQ(error, QString::fromLatin1(c.error));
    EXPECT_EQ(data, c.data);
  }
}

// Without block mode (flags bit 7 clear) there is no clear code: 256 is the first entry, "ab".
TEST(UnixCompress, WithoutBlockModeCode256IsAnEntry) {
  QByteArray data = pack(0x10, {'a', 'b', 256}, 9);
  ASSERT_TRUE(UnixUncompress(data));
  EXPECT_EQ(data, QByteArray("abab"));
}

TEST(UnixCompress, HandPackedCodesIncludingTheOneBeingDefined) {
  // 257 = "ab", 258 = "ba"; 259 is the code this step defines: "ab" + "a".
  QByteArray data = pack(0x90, {'a', 'b', 257, 259}, 9);
  ASSERT_TRUE(UnixUncompress(data));
  EXPECT_EQ(data, QByteArray("abababa"));
}
