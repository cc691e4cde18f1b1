#include "drawings/TitleRec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The title block read back from any bytes: never raises, never hangs. Inputs are kept small so
// that libqpdf's repair of a damaged file stays quick; a valid drawing is far larger than this
// limit only when it carries pictures, which the reader does not look at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TTitleRec t;
  t.CreateFromPDF(&bytes);
  // The same bytes behind a PDF header take the other paths (libqpdf, then the line layout).
  bytes.prepend("%PDF-1.4\n");
  t.CreateFromPDF(&bytes);
  if (!t.SubTitle.isEmpty() || !t.Scale.isEmpty() || !t.Sheet.isEmpty()) __builtin_trap();
  return 0;
}
