/*
 * Checks the binary read and write functions against fixed bytes, against each other, and against
 * truncated or read-only devices. Written data goes into an in-memory QBuffer, where it is either
 * compared as hex or rewound and read back. The stream carries no type tags, so reads must follow
 * the order of the writes. A second device that cannot seek or tell its size puts the same reading
 * code on a pipe-like source. Strings are a 32-bit count of bytes followed by UTF-16LE code units.
 * Failed reads surface as EReadError and failed writes as EFileError.
 */
#include "platform/BinaryStream.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QIODevice>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace BinaryStream;

namespace {

// Runs the callback on a fresh buffer, so each case starts at offset zero with no bytes left from
// an earlier one.
QByteArray written(const std::function<void(QIODevice&)>& write) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  write(buffer);
  return buffer.data();
}

// A pipe-like device: no size, no seeking, only the bytes that have arrived.
class SequentialDevice final : public QIODevice {
public:
  explicit SequentialDevice(QByteArray data) : fData(std::move(data)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  // The base class count has to be added because QIODevice may already have pulled bytes into its
  // own read buffer. If all 8 bytes were fetched and 4 handed out, this gives 0 + 4.
  qint64 bytesAvailable() const override {
    return fData.size() - fPos + QIODevice::bytesAvailable();
  }

protected:
  // Copies what is left, at most maxSize: a request for 8 with 3 left yields 3, and later calls
  // yield 0. Running out is thus no device error, and the reading code has to notice the missing
  // bytes itself.
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = std::min(maxSize, fData.size() - fPos);
    std::memcpy(data, fData.constData() + fPos, static_cast<size_t>(n));
    fPos += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray fData;
  // Number of bytes already handed to QIODevice, from 0 up to fData.size().
  qint64 fPos = 0;
};

}  // namespace

// The layouts the native board stream stores, byte for byte.
TEST(BinaryStream, WritesLittleEndianLayouts) {
  // clang-format off
  const struct { const char* name; std::function<void(QIODevice&)> write; QByteArray bytes; } cases[] = {
      {"Int8",        [](QIODevice& s) { writeInt8(s, -2); },            QByteArray("\xfe", 1)},
      {"UInt8",       [](QIODevice& s) { writeUInt8(s, 200); },          QByteArray("\xc8", 1)},
      {"Int16",       [](QIODevice& s) { writeInt16(s, -2); },           QByteArray("\xfe\xff", 2)},
      {"Int32",       [](QIODevice& s) { writeInt32(s, 0x01020304); },   QByteArray("\x04\x03\x02\x01", 4)},
      {"Int32 neg",   [](QIODevice& s) { writeInt32(s, -1); },           QByteArray("\xff\xff\xff\xff", 4)},
      {"Int64",       [](QIODevice& s) { writeInt64(s, 0x0102030405060708LL); },
                                                                          QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
      {"Single",      [](QIODevice& s) { writeSingle(s, 1.0f); },        QByteArray("\x00\x00\x80\x3f", 4)},
      {"Single -2.5", [](QIODevice& s) { writeSingle(s, -2.5f); },       QByteArray("\x00\x00\x20\xc0", 4)},
      {"Double",      [](QIODevice& s) { writeDouble(s, 1.0); },         QByteArray("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8)},
      {"Boolean",     [](QIODevice& s) { writeBoolean(s, true); writeBoolean(s, false); },
                                                                          QByteArray("\x01\x00", 2)},
      {"Bytes",       [](QIODevice& s) { writeBytes(s, QByteArray("a\0b", 3)); },
                                                                          QByteArray("a\0b", 3)},
      {"String",      [](QIODevice& s) { writeString(s, QStringLiteral("AB")); },
                                                                          QByteArray("\x04\x00\x00\x00" "A\0B\0", 8)},
      {"String umlaut and euro", [](QIODevice& s) { writeString(s, QStringLiteral("\u00e4\u20ac")); },
                                                                          QByteArray("\x04\x00\x00\x00" "\xe4\x00\xac\x20", 8)},
      {"String empty", [](QIODevice& s) { writeString(s, QString()); },  QByteArray("\0\0\0\0", 4)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Hex makes zero bytes visible in a failure message. In the string rows the leading count is
    // in bytes, not characters: "AB" gives 04 00 00 00, then 41 00 42 00.
    EXPECT_EQ(written(c.write).toHex(' '), c.bytes.toHex(' '));
  }
}

TEST(BinaryStream, RoundTripOnABuffer) {
  // U+1F600 lies beyond 16 bits and takes two UTF-16 units, and the CR LF must come back
  // untranslated.
  const QString text = QStringLiteral("Gr\u00f6\u00dfe \u20ac \U0001F600\r\n");
  // The explicit length is needed because the first byte is zero, where a plain C string would
  // end.
  const QByteArray blob("\x00\xff\x10", 3);
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  writeInt8(buffer, std::numeric_limits<int8_t>::min());
  writeUInt8(buffer, 255);
  writeInt16(buffer, std::numeric_limits<int16_t>::min());
  writeInt32(buffer, std::numeric_limits<int32_t>::min());
  writeInt64(buffer, std::numeric_limits<int64_t>::max());
  writeSingle(buffer, 0.1f);
  writeSingle(buffer, -0.0f);
  // The smallest double above 1, that is 1 + 2^-52. Losing the last bit of the mantissa would turn
  // it into 1.0.
  writeDouble(buffer, std::nextafter(1.0, 2.0));
  writeDouble(buffer, std::numeric_limits<double>::quiet_NaN());
  writeBoolean(buffer, true);
  writeBytes(buffer, blob);
  writeString(buffer, text);
  writeString(buffer, QString());
  // A marker behind the empty string: if the reader took too many or too few bytes for that
  // string, 77 would not come back.
  writeInt32(buffer, 77);

  buffer.seek(0);
  EXPECT_EQ(readInt8(buffer), std::numeric_limits<int8_t>::min());
  EXPECT_EQ(readUInt8(buffer), 255);
  EXPECT_EQ(readInt16(buffer), std::numeric_limits<int16_t>::min());
  EXPECT_EQ(readInt32(buffer), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(readInt64(buffer), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(readSingle(buffer), 0.1f);
  // -0.0f compares equal to 0.0f, so only the sign bit shows that it survived.
  const float negZero = readSingle(buffer);
  EXPECT_TRUE(negZero == 0 && std::signbit(negZero));
  EXPECT_EQ(readDouble(buffer), std::nextafter(1.0, 2.0));
  // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
  EXPECT_TRUE(std::isnan(readDouble(buffer)));
  EXPECT_TRUE(readBoolean(buffer));
  EXPECT_EQ(readBytes(buffer, blob.size()), blob);
  EXPECT_EQ(readString(buffer), text);
  EXPECT_EQ(readString(buffer), QString());
  EXPECT_EQ(readInt32(buffer), 77);
  EXPECT_TRUE(buffer.atEnd());
}

// Each case asks for more than the device holds, or for a negative length. "String body" promises
// 6 bytes and delivers 4; the count in "String absurd" is 0x7ffffffe, or 2147483646.
TEST(BinaryStream, ShortReadsRaiseReadError) {
  // clang-format off
  const struct { const char* name; std::function<void(QIODevice&)> read; QByteArray bytes; } cases[] = {
      {"Int8 empty",     [](QIODevice& s) { readInt8(s); },    QByteArray()},
      {"Int16",          [](QIODevice& s) { readInt16(s); },   QByteArray(1, 'x')},
      {"Int32",          [](QIODevice& s) { readInt32(s); },   QByteArray(3, 'x')},
      {"Int64",          [](QIODevice& s) { readInt64(s); },   QByteArray(7, 'x')},
      {"Single",         [](QIODevice& s) { readSingle(s); },  QByteArray(3, 'x')},
      {"Double",         [](QIODevice& s) { readDouble(s); },  QByteArray(7, 'x')},
      {"Boolean",        [](QIODevice& s) { readBoolean(s); }, QByteArray()},
      {"Bytes",          [](QIODevice& s) { readBytes(s, 4); }, QByteArray(3, 'x')},
      {"Bytes negative", [](QIODevice& s) { readBytes(s, -1); }, QByteArray(3, 'x')},
      {"String count",   [](QIODevice& s) { readString(s); },  QByteArray("\x02\x00", 2)},
      {"String body",    [](QIODevice& s) { readString(s); },  QByteArray("\x06\x00\x00\x00" "A\0B\0", 8)},
      // a count that promises 2 GB must fail at once instead of allocating them
      {"String absurd",  [](QIODevice& s) { readString(s); },  QByteArray("\xfe\xff\xff\x7f" "A\0", 6)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both devices are needed because a buffer knows its size, while the pipe can only report what
    // has arrived.
    for (const bool sequential : {false, true}) {
      SCOPED_TRACE(sequential ? "sequential" : "buffer");
      QBuffer buffer;
      buffer.setData(c.bytes);
      buffer.open(QIODevice::ReadOnly);
      SequentialDevice pipe(c.bytes);
      // The cast gives both branches a common type; QBuffer and SequentialDevice are otherwise
      // unrelated and the expression would not compile.
      QIODevice& device = sequential ? static_cast<QIODevice&>(pipe) : buffer;
      try {
        c.read(device);
        // Reached only if the read returned normally. It records the failure without leaving the
        // loop, so the remaining cases still run.
        ADD_FAILURE() << "no error";
      } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
      }
    }
  }
}

TEST(BinaryStream, OddAndNegativeStringCounts) {
  // A negative count reads as the empty string and reading goes on with the next field.
  QBuffer negative;
  // The count ff ff ff ff is -1. Only those four bytes are consumed, so the next four are read as
  // 0x2a = 42.
  negative.setData(
      QByteArray("\xff\xff\xff\xff"
                 "\x2a\x00\x00\x00",
                 8));
  negative.open(QIODevice::ReadOnly);
  EXPECT_EQ(readString(negative), QString());
  EXPECT_EQ(readInt32(negative), 42);

  // An odd count consumes all its bytes but keeps only whole code units.
  QBuffer odd;
  // Count 3 covers 41 00 42: one whole unit and half of another. The half is dropped but still
  // consumed, which leaves 07 for the next read.
  odd.setData(
      QByteArray("\x03\x00\x00\x00"
                 "A\0B"
                 "\x07",
                 8));
  odd.open(QIODevice::ReadOnly);
  EXPECT_EQ(readString(odd), QStringLiteral("A"));
  EXPECT_EQ(readUInt8(odd), 7);
}

TEST(BinaryStream, ReadsFromASequentialDevice) {
  const QByteArray bytes = written([](QIODevice& s) {
    writeString(s, QStringLiteral("pipe"));
    writeDouble(s, -1.5);
  });
  SequentialDevice pipe(bytes);
  EXPECT_EQ(readString(pipe), QStringLiteral("pipe"));
  EXPECT_EQ(readDouble(pipe), -1.5);
  // The string took 4 + 8 bytes and the double 8, so the pipe is empty after 20 bytes.
  EXPECT_THROW(readUInt8(pipe), EReadError);
}

TEST(BinaryStream, WriteToAReadOnlyDeviceRaises) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadOnly);
  // QIODevice reports a refused write only through its return value, so the functions have to turn
  // that into an exception or the data would be lost silently.
  EXPECT_THROW(writeInt32(buffer, 1), EFileError);
  EXPECT_THROW(writeString(buffer, QStringLiteral("x")), EFileError);
  EXPECT_THROW(writeString(buffer, QString()), EFileError);  // the count alone cannot be written
}
