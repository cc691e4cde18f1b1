// Feeds arbitrary text to the memory table's filter: it is either refused with EDatabaseError,
// leaving the table unfiltered, or applied, and then walking the rows in view agrees with the
// count.
#include "platform/Dataset.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

MemTable fixture() {
  return MemTable::FromJsonText(R"({"fields":[
      {"name":"ID","type":"integer"}, {"name":"Name","type":"string"}, {"name":"Rate","type":"float"},
      {"name":"Active","type":"boolean"}, {"name":"Data","type":"blob"}],
    "rows":[
      [1, "John", 1.5, true, "AAE="], [2, "O'Neil", -3, false, null], [3, null, null, null, ""],
      [4, "100%", 0, true, "JQ=="], [5, "", 1e300, false, "X18="]]})");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MemTable kTable = fixture();
  MemTable table = kTable;
  const QString filter =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  table.SetFilter(filter);
  try {
    table.SetFiltered(true);
  } catch (const EDatabaseError& e) {
    if (!e.Message().startsWith(QStringLiteral("Filter '"))) std::abort();  // names the filter
    if (table.Filtered() || table.RecordCount() != kTable.RecordCount()) std::abort();
    return 0;
  }
  if (table.RecordCount() > kTable.RecordCount()) std::abort();
  int seen = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    (void)table.FieldByName(QStringLiteral("Name")).AsString();
    ++seen;
  }
  if (seen != table.RecordCount()) std::abort();
  // Applying the same filter again selects the same rows.
  const int count = table.RecordCount();
  table.SetFiltered(true);
  if (table.RecordCount() != count) std::abort();
  table.SetFiltered(false);
  if (table.RecordCount() != kTable.RecordCount()) std::abort();
  return 0;
}
