#include "assembly/Workbook.h"
#include "assembly/WorkbookReaders.h"
#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// The parts of an Office Open XML workbook, split from the input at "\n--\n": the sheet, the
// shared strings, the styles, the workbook and its relationships. Reading may only raise
// EWorkbookError, within the limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<QByteArray> parts = input.split('\n');
  QList<QByteArray> members{QByteArray()};
  for (const QByteArray& line : parts) {
    if (line == "--" && members.size() < 5)
      members.append(QByteArray());
    else
      members.last() += line + '\n';
  }
  while (members.size() < 5) members.append(QByteArray());
  if (members[3].isEmpty())
    members[3] =
        "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>";
  if (members[4].isEmpty())
    members[4] =
        "<Relationships><Relationship Id=\"rId1\" Target=\"s.xml\" Type=\"x/worksheet\"/>"
        "<Relationship Id=\"rId2\" Target=\"t.xml\" Type=\"x/sharedStrings\"/>"
        "<Relationship Id=\"rId3\" Target=\"u.xml\" Type=\"x/styles\"/></Relationships>";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.AddStored(QStringLiteral("xl/s.xml"), members[0]);
  zip.AddStored(QStringLiteral("xl/t.xml"), members[1]);
  zip.AddStored(QStringLiteral("xl/u.xml"), members[2]);
  zip.AddStored(QStringLiteral("xl/workbook.xml"), members[3]);
  zip.AddStored(QStringLiteral("xl/_rels/workbook.xml.rels"), members[4]);
  WorkbookLimits limits;
  limits.maxCells = 100000;
  try {
    workbook_detail::readXlsx(zip.Commit(), QStringLiteral("fuzz.xlsx"), limits);
  } catch (const EWorkbookError&) {
  }
  return 0;
}
