#include "board/QelData.h"
#include "cadreaders/QelPnPParser.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any text recognised and then read in the layout the first byte picks (so each of the 24
// layouts gets its share of the run): layers or one of our own exceptions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 100000) return 0;
  const auto layout = static_cast<TPnPParserType>(data[0] % (pptZevaTech + 1));
  QBuffer buffer;
  buffer.setData(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  buffer.open(QIODevice::ReadOnly);
  TPnPParser::Recognize(buffer);
  try {
    std::unique_ptr<TQelLayerItem> top, bottom;
    QStringList dropped;
    TPnPParser::Parse(buffer, layout, top, bottom, &dropped);
  } catch (const Exception&) {
  }
  return 0;
}
