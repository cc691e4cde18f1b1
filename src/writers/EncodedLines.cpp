#include "writers/EncodedLines.h"

#include "platform/Codec1252.h"
#include "writers/QelExportException.h"

#include <QIODevice>

#include <utility>

namespace {

// Bytes gathered before they go to a device: few writes, little held.
constexpr qsizetype kSpillBytes = 1 << 20;

}  // namespace

void EncodedLines::Append(QString line) {
  flush();
  fLast = std::move(line);
  fHasLast = true;
}

void EncodedLines::AppendToLast(QStringView text) {
  Q_ASSERT(fHasLast);
  fLast.append(text);
}

QByteArray EncodedLines::Take() {
  flush();
  if (fDevice) {
    spill();
    return {};
  }
  return std::exchange(fBytes, QByteArray());
}

void EncodedLines::spill() {
  if (fBytes.isEmpty()) return;
  if (fDevice->write(fBytes) != fBytes.size())
    throw EQelExportException(QStringLiteral("Unable to write the file: ") + fDevice->errorString());
  fBytes.resize(0);  // keeps its capacity for the next piece
}

void EncodedLines::flush() {
  if (!fHasLast) return;
  fHasLast = false;
  // Nearly every line is ASCII, the same bytes in either code page: copied as they are.
  const qsizetype start = fBytes.size();
  const qsizetype n = fLast.size();
  fBytes.resize(start + n + 2);
  char* out = fBytes.data() + start;
  const QChar* in = fLast.constData();
  char16_t high = 0;
  for (qsizetype i = 0; i < n; ++i) {
    high |= in[i].unicode();
    out[i] = char(in[i].unicode());
  }
  if (high < 0x80) {
    out[n] = '\r';
    out[n + 1] = '\n';
  } else {
    // Encoded together with its line end, as the whole text would be: a surrogate left alone at
    // the end of the line meets the same neighbour either way.
    fBytes.truncate(start);
    fLast += QLatin1String("\r\n");
    fBytes += fUtf8 ? fLast.toUtf8() : Codec1252::encode(fLast);
  }
  fLast.clear();
  if (fDevice && fBytes.size() >= kSpillBytes) spill();
}
