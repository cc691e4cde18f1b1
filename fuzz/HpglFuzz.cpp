#include "board/QelData.h"
#include "cadreaders/QelHpglParser.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes read as an HP-GL/2 plot, and recognised: a layer or one of our own exceptions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  QBuffer buffer;
  buffer.setData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  buffer.open(QIODevice::ReadOnly);
  THpglParser::Recognize(buffer);
  try {
    THpglParser parser(buffer, true);
    auto layer = parser.takeLayer();
    if (layer) layer->CalculateBoundingBox(true);
  } catch (const Exception&) {
  }
  return 0;
}
