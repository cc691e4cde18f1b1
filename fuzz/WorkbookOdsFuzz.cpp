#include "assembly/Workbook.h"
#include "assembly/WorkbookReaders.h"
#include "platform/ZipArchive.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The content of an OpenDocument spreadsheet: repeated rows and cells, nested paragraphs and
// annotations. Reading may only raise EWorkbookError, within the limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.AddStored(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
  zip.AddStored(QStringLiteral("content.xml"), content);
  WorkbookLimits limits;
  limits.maxCells = 100000;
  try {
    workbook_detail::readOds(zip.Commit(), QStringLiteral("fuzz.ods"), limits);
  } catch (const EWorkbookError&) {
  }
  return 0;
}
