#include "backend/Base64JsonBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

namespace {

// The source is read in pieces of this many bytes (a multiple of 3, so each piece is whole
// base64 groups).
constexpr qint64 kPiece = 3 * 64 * 1024;

}  // namespace

Base64JsonBody::Base64JsonBody(const QJsonObject& fields, const QString& name, QIODevice& source)
    : fSource(source), fSourceSize(source.size()) {
  // The other members as the JSON writer escapes them, the brace left open for the last one.
  fHead = QJsonDocument(fields).toJson(QJsonDocument::Compact);
  fHead.chop(1);
  if (!fields.isEmpty()) fHead += ',';
  fHead += QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ":\"";
  fTail = "\"}";
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 Base64JsonBody::size() const {
  return fHead.size() + textSize() + fTail.size();
}

bool Base64JsonBody::seek(qint64 pos) {
  if (pos < 0 || pos > size() || !QIODevice::seek(pos)) return false;
  fOffset = pos;
  return true;
}

qint64 Base64JsonBody::readData(char* data, qint64 maxSize) {
  const qint64 text = textSize();
  qint64 done = 0;
  while (done < maxSize && fOffset < size()) {
    qint64 n = 0;
    if (fOffset < fHead.size()) {
      n = std::min(maxSize - done, fHead.size() - fOffset);
      std::memcpy(data + done, fHead.constData() + fOffset, size_t(n));
    } else if (fOffset < fHead.size() + text) {
      n = readText(data + done, fOffset - fHead.size(), maxSize - done);
      if (n < 0) return done > 0 ? done : -1;
    } else {
      const qint64 at = fOffset - fHead.size() - text;
      n = std::min(maxSize - done, fTail.size() - at);
      std::memcpy(data + done, fTail.constData() + at, size_t(n));
    }
    done += n;
    fOffset += n;
  }
  return done;
}

qint64 Base64JsonBody::readText(char* data, qint64 offset, qint64 maxSize) {
  // The text of whole source groups from the group the offset falls in, cut to what is asked.
  const qint64 skip = offset % 4;
  const qint64 from = offset / 4 * 3;
  const qint64 wanted = std::min((skip + maxSize + 3) / 4 * 3, kPiece);
  const qint64 length = std::min(wanted, fSourceSize - from);
  QByteArray bytes(length, Qt::Uninitialized);
  qint64 got = 0;
  if (fSource.seek(from))
    while (got < length) {
      const qint64 n = fSource.read(bytes.data() + got, length - got);
      if (n <= 0) break;
      got += n;
    }
  if (got < length) {
    // A short source would make a body shorter than the length already announced.
    setErrorString(QStringLiteral("The data to send could not be read: ") + fSource.errorString());
    return -1;
  }
  const QByteArray text = bytes.toBase64();
  const qint64 n = std::min(maxSize, text.size() - skip);
  std::memcpy(data, text.constData() + skip, size_t(n));
  return n;
}

qint64 Base64JsonBody::writeData(const char*, qint64) {
  return -1;
}
