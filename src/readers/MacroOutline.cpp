#include "readers/MacroOutline.h"

#include "platform/NumberFormat.h"

std::optional<MacroOutlineForm> MacroOutlineFormOf(const QStringList& items) {
  int32_t n = 0;
  if (items.size() < 3 || !TryStrToInt(items.at(2), n) || n < 0) return std::nullopt;
  const qsizetype withoutRotation = 5 + 2 * qsizetype(n);
  if (items.size() == withoutRotation) return MacroOutlineForm{n, false};
  if (items.size() == withoutRotation + 1) return MacroOutlineForm{n, true};
  return std::nullopt;
}
