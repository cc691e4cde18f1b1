#include "readers/MacroExposure.h"

#include "platform/NumberFormat.h"

#include <cmath>

std::optional<double> MacroExposureValue(const QString& item) {
  double value = 0;
  if (!TryStrToFloat(item, value) || !std::isfinite(value)) return std::nullopt;
  return value;
}
