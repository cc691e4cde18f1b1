#include "geometry/QelBasePolygon.h"
#include "platform/Clock.h"
#include "writers/MillFile.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>

namespace {

constexpr int32_t kMm = 1000000;

TMillingParams params() {
  TMillingParams p;
  p.Feed = 600;
  p.Speed = 18000;
  p.Coolant = true;
  p.ToolChg = true;
  p.ZHeight = 10;
  p.ZClear = 5;
  return p;
}

// A 300 x 200 mm pocket cleared with 3, 6 and 2 mm tools; "identical" is 1 when every run wrote
// the same bytes.
void BM_MillPocket300x200(benchmark::State& state) {
  auto p = TQelPolygon::CreateRectangle(TQelBox(0, 0, 300 * kMm, 200 * kMm));
  // The program head carries the time: a fixed clock, so runs can be compared byte for byte.
  setClockForTesting([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
  QByteArray first;
  bool identical = true;
  qsizetype bytes = 0;
  for (auto _ : state) {
    TMillFile f(params());
    f.ToolAdd(TMillTool::Create(3 * kMm, mtsEnd, 1));
    f.ToolAdd(TMillTool::Create(6 * kMm, mtsEnd, 2));
    f.ToolAdd(TMillTool::Create(2 * kMm, mtsEnd, 3));
    f.Init();
    f.SetZDepth(2);
    f.Pocket(*p, 1, 2, 3, QStringLiteral("pocket"));
    const QString text = f.AsText(true);
    const QByteArray h = QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha1);
    if (first.isEmpty()) first = h;
    identical = identical && h == first;
    bytes = text.size();
  }
  setClockForTesting({});
  state.counters["identical"] = identical ? 1 : 0;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_MillPocket300x200)->Unit(benchmark::kMillisecond);

// 10,000 holes over 20 tools in sorted mode, in an order that changes tool at every hole.
void BM_MillSortedHoles(benchmark::State& state) {
  for (auto _ : state) {
    TMillFile f(params());
    for (int t = 1; t <= 20; ++t) f.ToolAdd(TMillTool::Create(t * 100000, mtsDrill, t));
    f.Init();
    f.SetZDepth(2);
    f.SetSorted(true);
    for (int i = 0; i < 10000; ++i) f.Hole(TQelPoint((i % 100) * kMm, (i / 100) * kMm), 1 + (i * 7) % 20);
    benchmark::DoNotOptimize(f.AsText(true));
  }
}
BENCHMARK(BM_MillSortedHoles)->Unit(benchmark::kMillisecond);

}  // namespace
