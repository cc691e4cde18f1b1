#include "board/QelData.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any upload read as Gerber (with and without aperture definitions, and as a Gerber file of a
// drill layer, which turns apertures into tools), as drill data, as a Sieb & Meyer program and as
// placement lines: the reader either returns a
// layer or raises one of the program's own exceptions. Anything else (a crash, a hang, a foreign
// exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;  // larger inputs only slow the run down
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  struct Run {
    TFileType type;
    int32_t layerId;
    bool mech;
  };
  static constexpr Run kRuns[] = {{ftXGerber, 1280, false},
                                  {ftGerber, 768, false},
                                  {ftXGerber, 512, true},
                                  {ftExcellon, 512, true},
                                  {ftSiebMeyer, 512, true},
                                  {ftXYR, 4160, false}};
  for (const Run& run : kRuns) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    try {
      auto layer = TQelInParser::Parse(buffer, QStringLiteral("fuzz.gbr"), run.layerId, run.mech,
                                       report, run.type);
      if (layer) layer->CalculateBoundingBox(true);
    } catch (const Exception&) {
    }
  }
  return 0;
}
