#include "board/QelData.h"
#include "cadreaders/QelDxfParser.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any upload read as a DXF drawing and converted to a layer: the reader either returns a layer
// (its errors in the report) or raises one of the program's own exceptions. The "Continue
// parsing?" question is answered Yes, so reading goes on past every bad entity.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  static const MessageHandler handler = setMessageHandler([](const MessageRequest&) { return mrYes; });
  QBuffer buffer;
  buffer.setData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  buffer.open(QIODevice::ReadOnly);
  QString report;
  try {
    auto layer = TDxfParser::Parse(buffer, QStringLiteral("fuzz.dxf"), report);
    if (layer) layer->CalculateBoundingBox(true);
  } catch (const Exception&) {
  }
  return 0;
}
