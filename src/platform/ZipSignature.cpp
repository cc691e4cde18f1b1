/*
 * Switches the leading signature of a stream or byte array between zip and "QEL" by overwriting at
 * most three bytes; the fourth byte is left as it is, because the lost third byte is worked out
 * from it.
 */
#include "platform/ZipSignature.h"

#include <QByteArray>
#include <QIODevice>
#include <QScopeGuard>

namespace {

// The first four bytes, or fewer when the stream is shorter.
QByteArray readHead(QIODevice& AStream) {
  if (!AStream.seek(0)) return {};
  return AStream.read(4);
}

void overwriteHead(QIODevice& AStream, const QByteArray& bytes) {
  if (AStream.seek(0)) AStream.write(bytes);
}

}  // namespace

void RestoreZipSignature(QByteArray& ABytes) {
  if (ABytes.size() < 4 || ABytes.startsWith("PK")) return;
  ABytes[0] = 'P';
  ABytes[1] = 'K';
  // A fourth byte of 4 gives 3, so "QEL" 04 becomes "PK" 03 04.
  ABytes[2] = char(uint8_t(ABytes[3]) - 1);
}

void RestoreZipSignature(QIODevice& AStream) {
  const auto rewind = qScopeGuard([&AStream] { AStream.seek(0); });
  QByteArray head = readHead(AStream);
  if (head.size() < 4 || head.startsWith("PK")) return;
  RestoreZipSignature(head);
  overwriteHead(AStream, head.left(3));
}

void MarkQelSignature(QIODevice& AStream) {
  const auto rewind = qScopeGuard([&AStream] { AStream.seek(0); });
  const QByteArray head = readHead(AStream);
  if (head.size() < 4 || head.startsWith("QEL")) return;
  overwriteHead(AStream, QByteArrayLiteral("QEL"));
}
