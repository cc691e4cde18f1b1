// The import window's estimate of the minimum values (track, annular ring, unplated clearance)
// on the generated rigid-flex ODB++ job (bench/make_rigidflex_odb.py) with its drills, read and
// loaded as the window does it. bench/instruction-guard.sh counts the estimate alone.

#include "camimport/MinimumEstimate.h"

#include "CountedSection.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "cadreaders/QelODBParser.h"
#include "camimport/ImportODB.h"
#include "camimport/MainGraphic.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The job's members as the reader takes them from the archive; copper features per layer as
// given (the generator's default is 60,000).
TODBMembers generatedJob(int features) {
  QTemporaryDir dir;
  const QString script = testDataDir() + QStringLiteral("/../../bench/make_rigidflex_odb.py");
  QProcess python;
  python.start(QStringLiteral("python3"), {script, dir.path(), QString::number(features)});
  if (!python.waitForFinished(600000) || python.exitCode() != 0)
    throw std::runtime_error("make_rigidflex_odb.py failed");
  TODBMembers members;
  QDirIterator it(dir.path() + QStringLiteral("/rigidflex"), QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("unreadable job member");
    members.add(QDir(dir.path()).relativeFilePath(f.fileName()), f.readAll());
  }
  return members;
}

// The three measures as the window asks them of its graphic once the job's layers are loaded
// (every row linked to the layer the reader gave it, spans from the job's matrix).
void BM_MinimumEstimateRigidFlexODB(benchmark::State& state) {
  const TODBMembers members = generatedJob(int(state.range(0)));
  const MessageHandler previous = setMessageHandler([](const MessageRequest& r) {
    return r.kind == MsgKind::Confirm ? mrFirstCommand : mrOk;  // the board's step, not the panel
  });
  TODBJob job(members, QString(), 2);
  setMessageHandler(previous);
  std::vector<TODBLayerRow> rows;
  const TQelListLayer& layers = job.Board()->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i)
    rows.push_back({int32_t(i) + 1, layers.GetItem(i)->LayerID(), 0});
  TMainGraphic g;
  g.LoadODB(job, rows);
  g.OnRequestDrillDepth = [&job](int layer, int& depth) { depth = ODBDrillDepth(job, layer); };
  int64_t holes = 0;
  for (qsizetype i = 0; i < g.Board()->Step()->Layers().Count(); ++i) {
    const TQelLayerItem& l = *g.Board()->Step()->Layers().GetItem(i);
    if (l.FLayerID.IsDrill()) holes += l.FeatureCount();
  }
  TFeatureMinima measures;
  measures.Track = [&g] {
    const TQelPoint t = g.MinTrack();
    return QPair<int32_t, int32_t>(t.X, t.Y);
  };
  measures.Ring = [&g, spans = g.DrillSpans()] {
    const TQelPoint r = g.MinRing(spans);
    return QPair<int32_t, int32_t>(r.X, r.Y);
  };
  measures.NPClear = [&g] { return g.MinNPClear(); };
  std::optional<TFeatureMinima> taken;
  {
    const CountedSection counted;
    for (auto _ : state) {
      MinimumEstimate estimate(measures, TMinimaDue{true, true, true});
      taken = estimate.Finish();
    }
  }
  if (!taken) throw std::runtime_error("the estimate was called off");
  const auto ring = taken->Ring();
  if (ring.first == INT32_MAX) throw std::runtime_error("no ring measured: the drills were lost");
  state.counters["holes"] = double(holes);
  state.counters["ring_outer_um"] = ring.first / 1000.0;
  state.counters["ring_inner_um"] = ring.second / 1000.0;
}
BENCHMARK(BM_MinimumEstimateRigidFlexODB)
    ->Arg(60000)
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
