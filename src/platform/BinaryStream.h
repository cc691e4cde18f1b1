#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

// Little-endian fixed-size values and length-prefixed UTF-16 strings on a device, as the native
// board stream and the other binary records store them. A read that finds too few bytes raises
// EReadError ("Stream read error"); a write the device does not take raises EFileError
// ("Stream write error"). Nothing is allocated beyond what the device actually holds.
namespace BinaryStream {

void writeInt8(QIODevice& s, int8_t v);
void writeUInt8(QIODevice& s, uint8_t v);
void writeInt16(QIODevice& s, int16_t v);
void writeInt32(QIODevice& s, int32_t v);
void writeInt64(QIODevice& s, int64_t v);
void writeSingle(QIODevice& s, float v);
void writeDouble(QIODevice& s, double v);
void writeBoolean(QIODevice& s, bool v);  // one byte, 0 or 1
void writeBytes(QIODevice& s, const QByteArray& bytes);
// Int32 byte count (twice the UTF-16 code units), then the UTF-16LE code units; no terminator.
void writeString(QIODevice& s, const QString& v);

int8_t readInt8(QIODevice& s);
uint8_t readUInt8(QIODevice& s);
int16_t readInt16(QIODevice& s);
int32_t readInt32(QIODevice& s);
int64_t readInt64(QIODevice& s);
float readSingle(QIODevice& s);
double readDouble(QIODevice& s);
bool readBoolean(QIODevice& s);  // any byte but 0 is true
QByteArray readBytes(QIODevice& s, qsizetype count);
// A negative byte count reads as the empty string (old streams hold such counts and read on); a
// count beyond the end of the stream raises; an odd count drops its last byte.
QString readString(QIODevice& s);

}  // namespace BinaryStream
