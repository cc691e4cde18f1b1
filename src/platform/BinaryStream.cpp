/*
 * Turns numbers, booleans, byte runs and strings into little-endian bytes on a QIODevice and back.
 * The typed functions go through writeLE and readLE, which convert in a small buffer and hand it
 * to writeRaw and readRaw, where a short transfer becomes an exception. No state is kept between
 * calls besides the device's own position, so a reader must ask for the same types in the same
 * order as they were written.
 */
#include "platform/BinaryStream.h"

#include "platform/Exception.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace BinaryStream {

namespace {

[[noreturn]] void raiseReadError() {
  throw EReadError(QStringLiteral("Stream read error"));
}

// A partly taken write counts as failure, and the bytes already taken stay on the device. Size
// zero never reaches the device, so an empty array writes nothing.
void writeRaw(QIODevice& s, const char* data, qint64 size) {
  if (size > 0 && s.write(data, size) != size)
    throw EFileError(QStringLiteral("Stream write error"));
}

template <typename T>
void writeLE(QIODevice& s, T v) {
  char buf[sizeof(T)];
  qToLittleEndian(v, buf);
  writeRaw(s, buf, sizeof buf);
}

void readRaw(QIODevice& s, char* data, qint64 size) {
  if (size > 0 && s.read(data, size) != size) raiseReadError();
}

template <typename T>
T readLE(QIODevice& s) {
  char buf[sizeof(T)];
  readRaw(s, buf, sizeof buf);
  return qFromLittleEndian<T>(buf);
}

}  // namespace

void writeInt8(QIODevice& s, int8_t v) {
  writeLE(s, v);
}
void writeUInt8(QIODevice& s, uint8_t v) {
  writeLE(s, v);
}
void writeInt16(QIODevice& s, int16_t v) {
  writeLE(s, v);
}
void writeInt32(QIODevice& s, int32_t v) {
  writeLE(s, v);
}
void writeInt64(QIODevice& s, int64_t v) {
  writeLE(s, v);
}
void writeSingle(QIODevice& s, float v) {
  writeLE(s, v);
}
void writeDouble(QIODevice& s, double v) {
  writeLE(s, v);
}
void writeBoolean(QIODevice& s, bool v) {
  writeUInt8(s, v ? 1 : 0);
}
void writeBytes(QIODevice& s, const QByteArray& bytes) {
  writeRaw(s, bytes.constData(), bytes.size());
}

void writeString(QIODevice& s, const QString& v) {
  // The doubled count must fit the Int32 prefix: 1073741823 units give 2147483646 bytes, and one
  // unit more would overflow.
  if (v.size() > INT32_MAX / 2) throw EFileError(QStringLiteral("Stream write error"));
  const auto count = static_cast<int32_t>(v.size() * 2);
  writeInt32(s, count);
  if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    writeRaw(s, reinterpret_cast<const char*>(v.utf16()), count);
  } else {
    QByteArray bytes(count, Qt::Uninitialized);
    qToLittleEndian<char16_t>(v.utf16(), v.size(), bytes.data());
    writeRaw(s, bytes.constData(), count);
  }
}

int8_t readInt8(QIODevice& s) {
  return readLE<int8_t>(s);
}
uint8_t readUInt8(QIODevice& s) {
  return readLE<uint8_t>(s);
}
int16_t readInt16(QIODevice& s) {
  return readLE<int16_t>(s);
}
int32_t readInt32(QIODevice& s) {
  return readLE<int32_t>(s);
}
int64_t readInt64(QIODevice& s) {
  return readLE<int64_t>(s);
}
float readSingle(QIODevice& s) {
  return readLE<float>(s);
}
double readDouble(QIODevice& s) {
  return readLE<double>(s);
}
bool readBoolean(QIODevice& s) {
  return readUInt8(s) != 0;
}

// A count taken from the stream itself is checked against what the device holds before anything
// is allocated; a sequential device is read in pieces, so a hostile count costs at most one piece
// more than the data that really arrived.
QByteArray readBytes(QIODevice& s, qsizetype count) {
  if (count < 0) raiseReadError();
  if (count == 0) return {};
  if (!s.isSequential()) {
    // With 10 bytes in the device and the position at 6, a count of 5 exceeds the 4 left and
    // raises before the allocation.
    if (count > s.size() - s.pos()) raiseReadError();
    QByteArray bytes(count, Qt::Uninitialized);
    readRaw(s, bytes.data(), count);
    return bytes;
  }
  constexpr qsizetype kPiece = 1 << 20;
  QByteArray bytes;
  while (bytes.size() < count) {
    // A count of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB.
    const qsizetype want = std::min(kPiece, count - bytes.size());
    const qsizetype old = bytes.size();
    bytes.resize(old + want);
    readRaw(s, bytes.data() + old, want);
  }
  return bytes;
}

QString readString(QIODevice& s) {
  const int32_t count = readInt32(s);
  if (count <= 0) return {};
  const QByteArray bytes = readBytes(s, count);
  // A count of 7 consumes all 7 bytes but yields 3 units, so the next read starts behind the
  // string.
  const qsizetype units = count / 2;
  QString v(units, Qt::Uninitialized);
  qFromLittleEndian<char16_t>(bytes.constData(), units, v.data());
  return v;
}

}  // namespace BinaryStream
