/*
 * Times how long TOldMos takes to load an old order package from memory. The package is assembled
 * member by member with the oldmoskit helpers and zipped once, before the clock runs. Each round
 * then wraps the same bytes in a new buffer, parses them and reads the first drill's feature
 * count, so the result is used. The message handler is replaced for the whole run and has to be
 * put back on every way out.
 */
#include "readers/MosParser.h"

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "platform/Messages.h"
#include "readers/OldMosKit.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

namespace {

using namespace oldmoskit;

// An old order package of 20 Gerber layers, one drill layer of `holes` holes and `routes` routes
// of ten segments each, zipped with the old program's passphrase.
QByteArray bigPackage(int holes, int routes) {
  Members members;
  QByteArray layers;
  for (int i = 0; i < 20; ++i) {
    const QByteArray name = "layer" + QByteArray::number(i) + ".gbr";
    // The first 17 layers are numbered 1 to 17; the last three, i = 17 to 19, get 37, 38 and 39.
    layers += layer(name, i < 17 ? i + 1 : 20 + i, 0, 1);
    QByteArray gerber = "G54D10*\r\n";
    for (int k = 0; k < 2000; ++k)
      gerber += "X" + QByteArray::number(k * 100) + "Y" + QByteArray::number(k) + "D03*\r\n";
    members.emplace_back(QString::fromLatin1(name), gerber + "M02*\r\n");
  }
  QByteArray holeList;
  // Holes lie 1000 to a row, and their tool numbers cycle through 1 to 3, matching the three tools
  // given to drillLayer below.
  for (int i = 0; i < holes; ++i)
    holeList += hole(true, i % 1000 * 1000, i / 1000 * 1000, 1 + i % 3);
  holeList += endOfHoles(true) + endOfHoles(true);
  QByteArray routeList, segments;
  for (int r = 0; r < routes; ++r) {
    routeList += route(1.0f, uint8_t(r % 5), true);
    // The segments join end to end, from X 0 to X 1000 at Y = r.
    for (int s = 0; s < 10; ++s) segments += line({s * 100, r}, {s * 100 + 100, r});
    segments += kEndOfSegments + kEndOfSegments + kEndOfSegments;
  }
  members.emplace_back(u"tarnis1.mos"_s, settings("BOARDMAKER"));
  members.emplace_back(u"tarnis2.mos"_s, layers);
  members.emplace_back(u"tarniso.mos"_s, "PRINTNAME=Bench\r\n");
  members.emplace_back(
      u"tarnisda.mos"_s,
      drillLayer(1, 1, 2, "", {{"MM", 50, true}, {"MM", 80, true}, {"MM", 100, false}}));
  members.emplace_back(u"tarnisdb.mos"_s, holeList);
  members.emplace_back(u"tarnisca.mos"_s, routeList);
  members.emplace_back(u"tarniscb.mos"_s, segments);
  return pack(members, Packer::ZipCrypto);
}

// Target: 20 layers, 100,000 holes and 2,000 routes load in at most 1 s.
void BM_MosParser_Load(benchmark::State& state) {
  const MessageHandler saved = setMessageHandler([](const MessageRequest&) { return mrOk; });
  const QByteArray package = bigPackage(int(state.range(0)), 2000);
  // An empty result means that packing failed; this early return must restore the handler too.
  if (package.isEmpty()) {
    state.SkipWithError("zip is not installed");
    setMessageHandler(saved);
    return;
  }
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(package);
    buffer.open(QIODevice::ReadOnly);
    TOldMos mos(buffer);
    benchmark::DoNotOptimize(mos.GetOldMosDrill(0)->DrillImg()->FeatureCount());
  }
  setMessageHandler(saved);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MosParser_Load)->Unit(benchmark::kMillisecond)->Arg(25000)->Arg(100000)->Complexity();

}  // namespace
