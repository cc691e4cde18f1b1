#include "utils/Base64PartsDevice.h"

#include <algorithm>
#include <cstring>

namespace {

// Lines of 76 characters and CR LF: 57 bytes a line.
constexpr qint64 kLineBytes = 57;
constexpr qint64 kLineText = 78;
// A source is read this many bytes at a time: whole lines, and whole base64 groups.
constexpr qint64 kPiece = 1024 * kLineBytes;

qint64 base64Size(qint64 n) {
  return (n + 2) / 3 * 4;
}

qint64 base64LinesSize(qint64 n) {
  const qint64 rest = n % kLineBytes;
  return n / kLineBytes * kLineText + (rest ? base64Size(rest) + 2 : 0);
}

}  // namespace

Base64PartsDevice::Base64PartsDevice() = default;
Base64PartsDevice::~Base64PartsDevice() = default;

void Base64PartsDevice::AddText(const QByteArray& text) {
  Part& p = fParts.emplace_back();
  p.text = text;
  p.size = text.size();
  fSize += p.size;
}

void Base64PartsDevice::AddBase64(QIODevice& source, Base64 form) {
  Part& p = fParts.emplace_back();
  p.source = &source;
  p.form = form;
  p.sourceSize = source.size();
  p.size = form == Base64::Lines ? base64LinesSize(p.sourceSize) : base64Size(p.sourceSize);
  fSize += p.size;
}

void Base64PartsDevice::AddBase64(const QByteArray& bytes, Base64 form) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);  // shared, not copied
  buffer->open(QIODevice::ReadOnly);
  AddBase64(*buffer, form);
  fParts.back().owned = std::move(buffer);
}

void Base64PartsDevice::Open() {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 Base64PartsDevice::size() const {
  return fSize;
}

bool Base64PartsDevice::seek(qint64 pos) {
  if (pos < 0 || pos > fSize || !QIODevice::seek(pos)) return false;
  fOffset = pos;
  return true;
}

qint64 Base64PartsDevice::readData(char* data, qint64 maxSize) {
  qint64 done = 0;
  size_t part = 0;
  qint64 start = 0;  // where the part begins
  while (done < maxSize && fOffset < fSize) {
    while (fOffset >= start + fParts[part].size) start += fParts[part++].size;
    const Part& p = fParts[part];
    const qint64 at = fOffset - start;
    qint64 n = 0;
    if (!p.source) {
      n = std::min(maxSize - done, p.size - at);
      std::memcpy(data + done, p.text.constData() + at, size_t(n));
    } else {
      n = readBase64(p, data + done, at, maxSize - done);
      if (n < 0) return done > 0 ? done : -1;
    }
    done += n;
    fOffset += n;
  }
  return done;
}

qint64 Base64PartsDevice::readBase64(const Part& part, char* data, qint64 offset, qint64 maxSize) {
  // The text of a piece of the source from the line (or group) the offset falls in, cut to what
  // is asked.
  const bool lines = part.form == Base64::Lines;
  const qint64 unit = lines ? kLineText : 4;
  const qint64 from = offset / unit * (lines ? kLineBytes : 3);
  const qint64 skip = offset % unit;
  const qint64 length = std::min(kPiece, part.sourceSize - from);
  QByteArray bytes(length, Qt::Uninitialized);
  qint64 got = 0;
  if (part.source->seek(from))
    while (got < length) {
      const qint64 n = part.source->read(bytes.data() + got, length - got);
      if (n <= 0) break;
      got += n;
    }
  if (got < length) {
    // A short source would make the device shorter than the size already announced.
    setErrorString(QStringLiteral("The data to send could not be read: ") + part.source->errorString());
    return -1;
  }
  QByteArray text;
  if (!lines) {
    text = bytes.toBase64();
  } else {
    text.reserve((length + kLineBytes - 1) / kLineBytes * kLineText);
    for (qint64 i = 0; i < length; i += kLineBytes)
      text += QByteArray::fromRawData(bytes.constData() + i, std::min(kLineBytes, length - i)).toBase64() + "\r\n";
  }
  const qint64 n = std::min(maxSize, text.size() - skip);
  std::memcpy(data, text.constData() + skip, size_t(n));
  return n;
}

qint64 Base64PartsDevice::writeData(const char*, qint64) {
  return -1;
}
