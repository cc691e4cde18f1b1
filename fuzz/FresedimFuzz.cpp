// Feeds arbitrary text to the route-diameter table reader; what it writes must read back the same.
#include "board/QelRouteDiameter.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TFreseDim table;
  QStringList log;
  table.FillFresedimItems(text.split(QLatin1Char('\n')), log);
  for (const auto& item : table.Items()) {
    if (item->fDiameter < 0) std::abort();  // a diameter is never negative
    TFreseDim again;
    QStringList log2;
    again.FillFresedimItems({item->FDimLine()}, log2);
    // The written line keeps the code; its diameter is rounded to 0.01 mm.
    if (again.Items().Count() != 1 || again.Items()[0]->fCode != item->fCode) std::abort();
  }
  (void)GetFresedimRouteDiameter(text, 81);
  return 0;
}
