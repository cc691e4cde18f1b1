#include "fixtures/MechPartImport.h"
#include "product/trnProduct.h"
#include "viewer/StlMesh.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>

namespace {

// n triangles of a wavy sheet: distinct floats, as a scanned part has.
void triangle(int i, float* c) {
  const float x = float(i % 1000), y = float(i / 1000);
  const float v[9] = {x, y, std::sin(x * 0.01f), x + 1, y, std::sin((x + 1) * 0.01f), x, y + 1, std::cos(y * 0.01f)};
  std::memcpy(c, v, sizeof v);
}

QByteArray binaryStl(int n) {
  QByteArray b(84 + qsizetype(n) * 50, '\0');
  const uint32_t count = uint32_t(n);
  std::memcpy(b.data() + 80, &count, 4);  // little-endian host
  for (int i = 0; i < n; ++i) {
    float f[12] = {0, 0, 1};
    triangle(i, f + 3);
    std::memcpy(b.data() + 84 + qsizetype(i) * 50, f, 48);
  }
  return b;
}

QByteArray asciiStl(int n) {
  QByteArray b = "solid bench\n";
  b.reserve(qsizetype(n) * 260);
  for (int i = 0; i < n; ++i) {
    float c[9];
    triangle(i, c);
    b += "  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n    outer loop\n";
    for (int k = 0; k < 3; ++k)
      b += "      vertex " + QByteArray::number(c[3 * k], 'e', 6) + ' ' + QByteArray::number(c[3 * k + 1], 'e', 6) +
           ' ' + QByteArray::number(c[3 * k + 2], 'e', 6) + '\n';
    b += "    endloop\n  endfacet\n";
  }
  return b + "endsolid bench\n";
}

// "New" up to the shown sizes: the file's bytes read into a mesh, measured, written into the
// mechanical part in millimetres. Targets: 1,000,000 binary triangles 1.5 s, 200,000 ASCII
// triangles 2 s, at most 300 MB beyond the program (the process's peak, measured from outside).
void newToSizes(benchmark::State& state, const QByteArray& data) {
  for (auto _ : state) {
    const StlMesh mesh = StlMesh::FromBytes(data);
    float w = 0, h = 0, d = 0;
    mesh.Extents(w, h, d);
    TtrnProduct p(QStringLiteral("DEFAULTMECHPART"));
    ApplyMechMeasures(p, {w, h, d, mesh.Area(), mesh.Volume()}, 1, 11);
    benchmark::DoNotOptimize(p.Weight());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_MechImportNewBinary1M(benchmark::State& state) {
  newToSizes(state, binaryStl(1'000'000));
}
BENCHMARK(BM_MechImportNewBinary1M)->Unit(benchmark::kMillisecond);

void BM_MechImportNewAscii200k(benchmark::State& state) {
  newToSizes(state, asciiStl(200'000));
}
BENCHMARK(BM_MechImportNewAscii200k)->Unit(benchmark::kMillisecond);

// The publish archive of a 20 MB STL, a STEP file and a document. Target: 1 s.
void BM_MechImportPublishZip20MB(benchmark::State& state) {
  MechImportState s;
  s.Stl = binaryStl(20'000'000 / 50);
  s.Stp = QByteArray(2'000'000, 'S');
  s.AddFiles.push_back({QByteArray(500'000, 'D'), QStringLiteral("Drawing.pdf")});
  s.Files = QStringLiteral("Attached files:\r\nSTL: bench.stl (20000084 bytes) 2026-01-01 00:00");
  TtrnProduct p(QStringLiteral("DEFAULTMECHPART"));
  p.SetName(QStringLiteral("bench"));
  p.SetStyleID(11);
  const TPublishContext c{QStringLiteral("Tarnis"), QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("1"),
                          QStringLiteral("c"), {}, {}, {}, {}, {}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(BuildPublishZip(s, QStringLiteral("12345"), p, c));
  state.SetBytesProcessed(state.iterations() * s.Stl.size());
}
BENCHMARK(BM_MechImportPublishZip20MB)->Unit(benchmark::kMillisecond);

}  // namespace
