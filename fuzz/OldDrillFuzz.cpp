#include "board/QelData.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "readers/DrillConventions.h"
#include "readers/QelGerberParser.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any upload read by the older drill reader as each of its file types: Excellon, Excellon with
// routing, Sieb & Meyer, and drill data written as Gerber. A layer or one of the program's own
// exceptions; anything else is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Questions are answered Yes without being logged: the reading goes on as far as it can.
  static const bool quiet = (setMessageHandler([](const MessageRequest&) { return mrYes; }), true);
  (void)quiet;
  for (const TFileType type : {ftDrill, ftExcellon, ftSiebMeyer, ftXGerber}) {
    ForgetLeadingZerosOmitted();  // each run decides, or asks, afresh
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    try {
      auto layer = TInputParser::Parse(buffer, QStringLiteral("fuzz.drl"), type, report, true);
      if (layer) layer->CalculateBoundingBox(true);
    } catch (const Exception&) {
    }
  }
  return 0;
}
