#include "board/QelData.h"
#include "cadreaders/Qel356Parser.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any text read as an IPC-D-356 netlist for either side: a layer or one of our own exceptions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  QBuffer buffer;
  buffer.setData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  buffer.open(QIODevice::ReadOnly);
  for (const bool bottom : {false, true}) {
    QString report;
    try {
      auto layer = T356Parser::Parse(buffer, QString(), bottom, report);
      if (layer) layer->CalculateBoundingBox(true);
    } catch (const Exception&) {
    }
  }
  return 0;
}
