#include "platform/Exception.h"
#include "pricing/trnPrice.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Office records and holiday rows come from the server: any text reads (an office never fails; a
// holiday line naming no day is skipped), and what is written reads back to the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const TtrnPriceOffice office(text);
  if (office.Cutoff < 0 || office.Cutoff > 23) __builtin_trap();
  const QString written = office.Write();
  if (TtrnPriceOffice(written).Write() != written) __builtin_trap();

  TtrnPriceHolidays holidays;
  holidays.Load(text);
  const QString list = holidays.Write();
  TtrnPriceHolidays again;
  again.Load(list);
  if (again.Write() != list) __builtin_trap();
  return 0;
}
