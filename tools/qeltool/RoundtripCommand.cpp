#include "Commands.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "geometry/QelBase.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

namespace roundtrip_command {

QByteArray write(const TQelBoard& board) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  board.WriteToStream(buffer);
  return bytes;
}

// Each read starts as in a program that has made no object yet: a reader shifts the object IDs of
// a stream past the process's next object ID (so that a second board never shares IDs with the
// first) and the header keeps that counter, so a second read in one process would differ from
// the first by the shift alone.
QByteArray reread(const QByteArray& bytes) {
  SetQelNextObjectID(0);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return write(*TQelParser::ParseQel(buffer));
}

// -1 when equal.
qsizetype firstDifference(const QByteArray& a, const QByteArray& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? -1 : n;
}

// Reads a product file or native stream, writes the board back and reads and writes that again.
// The two writes must be identical; a stream of the current version must also come back as it
// was read (older versions are converted, so they differ by design).
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() != 1) {
    err << "Usage: qeltool roundtrip FILE\n";
    return kExitUsage;
  }
  QFile file(args.at(0));
  if (!file.open(QIODevice::ReadOnly)) {
    err << "Cannot open " << args.at(0) << '\n';
    return 1;
  }
  const QByteArray original = TQelParser::NativeStreamOf(file.readAll());
  const QByteArray first = reread(original);
  const QByteArray second = reread(first);

  int exitCode = 0;
  const bool current = original.startsWith("BINQEL") && original.mid(6, 4) == first.mid(6, 4);
  const qsizetype inputDiff = firstDifference(original, first);
  if (inputDiff < 0) {
    out << "rewrite: identical to the input (" << first.size() << " bytes)\n";
  } else {
    out << "rewrite: differs from the input at byte " << inputDiff << " (" << original.size()
        << " bytes read, " << first.size() << " written)"
        << (current ? "" : "; the input is an older version") << '\n';
    if (current) exitCode = 1;
  }
  const qsizetype againDiff = firstDifference(first, second);
  if (againDiff < 0) {
    out << "second rewrite: identical\n";
  } else {
    out << "second rewrite: differs at byte " << againDiff << '\n';
    exitCode = 1;
  }
  return exitCode;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"roundtrip", "read a product file or native stream, write it back and compare", &run});

}  // namespace roundtrip_command
