#include "assembly/Workbook.h"
#include "assembly/WorkbookReaders.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Delimited text: encodings, separators, quotes and line breaks. Reading may only raise
// EWorkbookError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  WorkbookLimits limits;
  limits.maxCells = 100000;
  try {
    workbook_detail::readDelimitedText(bytes, QStringLiteral("fuzz.csv"), limits);
  } catch (const EWorkbookError&) {
  }
  return 0;
}
