#include "board/QelData.h"
#include "cadreaders/QelODBFeatures.h"
#include "platform/Exception.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes read as one features file of a copper and of a drill layer: a layer, nothing, or one
// of our own exceptions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TQelLayerItem errors(4135);
  QStringList warnings;
  TODBFeatureContext ctx;
  ctx.warnings = &warnings;
  ctx.errorsLayer = [&errors] { return &errors; };
  ctx.maxFeatures = 20000;
  for (int32_t id : {1280, 512}) {
    try {
      auto layer = odbReadFeatures(text, QStringLiteral("L"), id, ctx);
      if (layer) layer->CalculateBoundingBox(true);
    } catch (const Exception&) {
    }
  }
  return 0;
}
