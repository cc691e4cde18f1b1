#include "board/QelData.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "readers/QelGerberParser.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any upload vetted by the older Gerber reader, as RS-274-X and as plain RS-274-D: a layer or one
// of the program's own exceptions. Anything else (a crash, a
// hang, a foreign exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;  // larger inputs only slow the run down
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Questions are answered Yes without being logged: the reading goes on as far as it can.
  static const bool quiet = (setMessageHandler([](const MessageRequest&) { return mrYes; }), true);
  (void)quiet;
  for (const TFileType type : {ftXGerber, ftGerber}) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString report;
    try {
      auto layer = TInputParser::Parse(buffer, QStringLiteral("fuzz.gbr"), type, report, false);
      if (layer) layer->CalculateBoundingBox(true);
    } catch (const Exception&) {
    }
  }
  return 0;
}
