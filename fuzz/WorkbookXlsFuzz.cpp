#include "assembly/Workbook.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Bytes that claim to be an .xls file (the compound file's signature is put in front): the
// check of the compound file and its records, then libfreexl. Reading may only raise
// EWorkbookError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    bytes.prepend("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  WorkbookLimits limits;
  limits.maxCells = 100000;
  try {
    TWorkbook::LoadFromBytes(bytes, QStringLiteral("fuzz.xls"), limits);
  } catch (const EWorkbookError&) {
  }
  return 0;
}
