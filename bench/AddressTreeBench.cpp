// The address chooser's tree over a large company: the model alone and the frame's fill of the
// widget tree. 2,000 rows: 400 addresses of five contact persons each, a tenth inactive.
#include "orders/AddressTree.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/fraAddress.h"
#include "platform/Dataset.h"

#include <benchmark/benchmark.h>

#include <QTreeWidget>

namespace {

// Makes the rows both benchmarks read. The pair array gives the columns their types before the
// first Append, and the values depend on the row number alone, so two runs time the same data.
void fillAddresses(MemTable& t, int rows) {
  t.Clear();
  const std::pair<const char*, FieldType> fields[] = {
      {"AddrID", FieldType::Integer},     {"AddrName", FieldType::String},
      {"Address", FieldType::String},     {"postcode", FieldType::String},
      {"cityname", FieldType::String},    {"countryid", FieldType::Integer},
      {"AddrType", FieldType::Integer},   {"Delivery", FieldType::Boolean},
      {"Invoice", FieldType::Boolean},    {"BrvCoActive", FieldType::Boolean},
      {"AddrActive", FieldType::Boolean}, {"AttID", FieldType::Integer},
      {"AttName", FieldType::String},     {"Title", FieldType::String},
      {"AttActive", FieldType::Boolean}};
  for (const auto& [name, type] : fields) t.AddField(QString::fromLatin1(name), type);
  for (int i = 0; i < rows; ++i) {
    // Integer division gives five consecutive rows one AddrID: rows 0 to 4 get 1000, and row 1999
    // gets 1399.
    const int addr = 1000 + i / 5;
    t.Append();
    t.SetFieldValue(QStringLiteral("AddrID"), addr);
    // 97 names are shared by 400 addresses, so different addresses carry equal names: 1000 and
    // 1097 are both "Site 30".
    t.SetFieldValue(QStringLiteral("AddrName"), QStringLiteral("Site %1").arg(addr % 97));
    t.SetFieldValue(QStringLiteral("Address"), QStringLiteral("Street %1").arg(addr));
    t.SetFieldValue(QStringLiteral("postcode"), QStringLiteral("0155"));
    t.SetFieldValue(QStringLiteral("cityname"), QStringLiteral("Oslo"));
    t.SetFieldValue(QStringLiteral("countryid"), 47);
    t.SetFieldValue(QStringLiteral("AddrType"), 1 + addr % 3);
    t.SetFieldValue(QStringLiteral("Delivery"), addr % 2 == 0);
    t.SetFieldValue(QStringLiteral("Invoice"), true);
    t.SetFieldValue(QStringLiteral("BrvCoActive"), true);
    t.SetFieldValue(QStringLiteral("AddrActive"), addr % 10 != 0);
    t.SetFieldValue(QStringLiteral("AttID"), 50000 + i);
    t.SetFieldValue(QStringLiteral("AttName"), QStringLiteral("Person %1").arg(i % 211));
    t.SetFieldValue(QStringLiteral("Title"), QStringLiteral("Buyer"));
    // One person in ten is inactive, and they fall on even addresses: row 3 belongs to 1000, row
    // 13 to 1002.
    t.SetFieldValue(QStringLiteral("AttActive"), i % 10 != 3);
  }
}

void BM_AddressTree_Build(benchmark::State& state) {
  MemTable t;
  fillAddresses(t, int(state.range(0)));
  // 1200 and 51000 belong to the same row. Row 1000 has AddrID 1000 + 1000 / 5 = 1200 and AttID
  // 50000 + 1000 = 51000. With 1,000 rows or fewer neither ID would exist. Address 1200 is itself
  // one of the inactive ones.
  for (auto _ : state) benchmark::DoNotOptimize(BuildAddressTree(t, 8, 1200, 51000));
}
BENCHMARK(BM_AddressTree_Build)->Arg(2000)->Unit(benchmark::kMillisecond);

// The frame as the dialog fills it, the table already fetched (no server call).
void BM_AddressFrame_Load(benchmark::State& state) {
  TdmAccessZIV access;
  TdmBrowserZIV browser(access);
  // The rows go straight into the browser's own table before the frame is built on that browser,
  // so LoadFrame finds them in place.
  fillAddresses(browser.FDMTAddresses, int(state.range(0)));
  TfraAddress fra(browser);
  for (auto _ : state) {
    fra.LoadFrame(8, 1200, 51000);
    benchmark::DoNotOptimize(fra.tree->topLevelItemCount());
  }
}
BENCHMARK(BM_AddressFrame_Load)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
