#include "platform/Exception.h"
#include "qel/QelBase.h"
#include "qel/QelData.h"
#include "qel/QelStream.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray write(const TQelBoard& board) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  board.WriteToStream(out);
  return out.data();
}

std::unique_ptr<TQelBoard> parse(const QByteArray& bytes) {
  resetQelUnitStateForTesting();  // no ID shift: the second read must see the IDs the first kept
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadWrite);
  return TQelParser::ParseQel(in);
}

}  // namespace

// Any native stream (or zip holding one): the parser returns a board or raises one of the
// program's own exceptions. A board it returns must write, read back and write again to the same
// bytes; a crash, a hang, a foreign exception or a second write that differs is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::unique_ptr<TQelBoard> board;
  try {
    board = parse(bytes);
  } catch (const Exception&) {
    return 0;
  }
  QByteArray first;
  try {
    first = write(*board);
  } catch (const Exception&) {
    return 0;  // a model value the writer refuses is no parser fault
  }
  const QByteArray second = write(*parse(first));
  if (first != second) std::abort();
  return 0;
}
