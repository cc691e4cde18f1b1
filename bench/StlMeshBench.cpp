#include "viewer/StlMesh.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cmath>
#include <cstring>

namespace {

// A binary STL of n triangles on a wavy sheet: distinct floats, as a scanned part would have.
QByteArray binaryMesh(int n) {
  QByteArray b(84 + qsizetype(n) * 50, '\0');
  std::memcpy(b.data(), "solid bench", 11);
  const uint32_t count = uint32_t(n);
  std::memcpy(b.data() + 80, &count, 4);  // little-endian host
  for (int i = 0; i < n; ++i) {
    float f[12] = {0, 0, 1};
    const float x = float(i % 1000), y = float(i / 1000);
    const float c[9] = {x, y, std::sin(x * 0.01f), x + 1, y, std::sin((x + 1) * 0.01f), x, y + 1, std::cos(y * 0.01f)};
    std::memcpy(f + 3, c, sizeof c);
    std::memcpy(b.data() + 84 + qsizetype(i) * 50, f, 48);
  }
  return b;
}

// Target: a million-triangle binary file read and measured in at most 1 s.
void BM_StlReadAndMeasure1M(benchmark::State& state) {
  const QByteArray data = binaryMesh(1'000'000);
  for (auto _ : state) {
    StlMesh mesh = StlMesh::FromBytes(data);
    float w, h, d;
    mesh.Extents(w, h, d);
    benchmark::DoNotOptimize(w + h + d + mesh.Area() + mesh.Volume());
  }
}
BENCHMARK(BM_StlReadAndMeasure1M)->Unit(benchmark::kMillisecond);

}  // namespace
