/*
 * Measures the time and memory that DepanelToIges takes to turn a layer of pads into IGES text.
 * The layer and the tool's properties are set up once, outside the timed loop, and are used again
 * by each iteration. Resident memory is read before and after each conversion, and the largest
 * growth is reported.
 */
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "writers/trnIgesDepanel.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

constexpr int32_t kMm = 1000000;

// The second field of statm is the resident size in pages; the factor 4 holds for pages of 4 KiB.
long rssKb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> v = f.readAll().split(' ');
  return v.size() > 1 ? v[1].toLong() * 4 : 0;
}

// A depanel tool for a 2,000-pad fixture layer (round pedestals, oblong pedestals and both suction
// mounts); "peakMB" is the growth of the resident set while the model and its text exist.
void BM_DepanelToIges2000Pads(benchmark::State& state) {
  TQelLayerItem layer(1);
  layer.AddShape(std::make_unique<TQelShRect>(5 * kMm, 5 * kMm, ShRect, 0.0f));
  TQelShape* square = layer.LastShape();
  layer.AddShape(std::make_unique<TQelShRect>(9 * kMm, 5 * kMm, ShRect, 30.0f));
  TQelShape* oblong = layer.LastShape();
  layer.AddShape(std::make_unique<TQelShDonut>(8 * kMm, 3 * kMm, ShRound, 0.0f));
  TQelShape* small = layer.LastShape();
  layer.AddShape(std::make_unique<TQelShDonut>(12 * kMm, 3 * kMm, ShRound, 0.0f));
  TQelShape* large = layer.LastShape();
  TQelShape* shapes[] = {square, oblong, small, large};
  // Fills a grid of 50 by 40 pads, 10 mm apart, inside PnlBox: i = 1234 lies at x = 370 mm, y =
  // 270 mm and takes shape 2, the small mount.
  for (int i = 0; i < 2000; ++i)
    layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint((30 + (i % 50) * 10) * kMm, (30 + (i / 50) * 10) * kMm), shapes[i % 4]));
  TIgesDepanelProps p;
  p.RegBox = TQelBox(0, 0, 560 * kMm, 460 * kMm);
  p.PnlBox = TQelBox(20 * kMm, 20 * kMm, 540 * kMm, 440 * kMm);
  p.DustLoc = 0;
  p.DustDia = 30;
  p.HoseLoc = 1;
  p.HoseDia = 8;
  p.ZClear = 12;
  long peak = 0;
  qsizetype chars = 0;
  for (auto _ : state) {
    const long before = rssKb();
    const QString text = TIgesDepanel::DepanelToIges(QStringLiteral("Tool"), p, &layer);
    // Read while text is still alive. Later iterations may reuse freed memory and grow less, hence
    // the maximum.
    peak = std::max(peak, rssKb() - before);
    chars = text.size();
  }
  state.counters["peakMB"] = double(peak) / 1024;
  state.counters["textMB"] = double(chars) / 1e6;
}
BENCHMARK(BM_DepanelToIges2000Pads)->Unit(benchmark::kMillisecond);

}  // namespace
