#include "board/QelData.h"
#include "camimport/ImportParsing.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What the import window does in front of the reader: a header of format statements and
// apertures (the first byte says how many of the following bytes it takes), X2 attributes
// written as comments turned into attributes, then the reader, the list of undefined apertures
// and the report rules. Anything but a layer or one of the program's own exceptions is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200000) return 0;
  const size_t headerSize = std::min<size_t>(data[0], size - 1);
  const QString header = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(headerSize));
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(data + 1 + headerSize), qsizetype(size - 1 - headerSize));
  buffer.open(QIODevice::ReadWrite);
  PrependHeader(header, buffer);
  ConvertX2Comments(buffer);
  FormatStatementsOf(buffer);
  QString report;
  try {
    auto layer = TQelInParser::Parse(buffer, QStringLiteral("fuzz.gbr"), 0, false, report, ftXGerber);
    if (layer) layer->PurgeShapes();
  } catch (const Exception&) {
  }
  MissingDCodes(report);
  DecideParseReport(report, 768, true);
  PlatingFromFileName(QStringLiteral("fuzz.npt"), report);
  return 0;
}
