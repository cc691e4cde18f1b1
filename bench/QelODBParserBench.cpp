#include "cadreaders/QelODBFeatures.h"
#include "cadreaders/QelODBParser.h"
#include "cadreaders/UnixCompress.h"

#include "board/QelData.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>

namespace {

// Target: at least 50 MB/s decoded, on 32 MB of mixed text and noise compressed by compress.
void BM_UnixUncompress(benchmark::State& state) {
  QRandomGenerator rng(7);
  QByteArray plain;
  while (plain.size() < (32 << 20)) {
    plain += "P " + QByteArray::number(rng.bounded(100000)) + " " + QByteArray::number(rng.bounded(100000)) + " 3 P 0 0;1=2\n";
    if (rng.bounded(50) == 0)
      for (int i = 0; i < 500; ++i) plain += char(rng.bounded(256));
  }
  QProcess p;
  p.start(QStringLiteral("compress"), {QStringLiteral("-c")});
  p.waitForStarted();
  p.write(plain);
  p.closeWriteChannel();
  p.waitForFinished(120000);
  const QByteArray z = p.readAllStandardOutput();
  if (z.size() < 3) {
    state.SkipWithError("compress is not installed");
    return;
  }
  for (auto _ : state) {
    QByteArray data = z;
    if (!UnixUncompress(data) || data.size() != plain.size()) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_UnixUncompress)->Unit(benchmark::kMillisecond);

// A layer's features: n pads and lines in a grid, plus islands with one hole each.
QByteArray featuresText(int features, int islands) {
  QByteArray t = "U MM\n$0 r250\n$1 rect500x300\n$2 r100\n@0 .smd\n&0 x\n";
  t.reserve(features * 28 + islands * 120);
  for (int i = 0; i < features; ++i) {
    const QByteArray x = QByteArray::number((i % 1000) * 0.05), y = QByteArray::number((i / 1000) * 0.05);
    if (i % 2) t += "P " + x + " " + y + " " + QByteArray::number(i % 4 / 2) + " P 0 0\n";
    else t += "L " + x + " " + y + " " + x + " " + QByteArray::number((i / 1000) * 0.05 + 0.03) + " 2 P 0\n";
  }
  for (int k = 0; k < islands; ++k) {
    // 0.3 mm islands with 0.2 mm holes (big enough to be kept) at a pitch of 0.4 mm.
    const double x = (k % 100) * 0.4, y = -1.0 - (k / 100) * 0.4;
    const auto n = [](double v) { return QByteArray::number(v, 'f', 3); };
    t += "S P 0\nOB " + n(x) + " " + n(y) + " I\nOS " + n(x + 0.3) + " " + n(y) + "\nOS " + n(x + 0.3) + " " + n(y + 0.3) + "\nOS " +
         n(x) + " " + n(y + 0.3) + "\nOS " + n(x) + " " + n(y) + "\nOE\nOB " + n(x + 0.05) + " " + n(y + 0.05) + " H\nOS " +
         n(x + 0.05) + " " + n(y + 0.25) + "\nOS " + n(x + 0.25) + " " + n(y + 0.25) + "\nOS " + n(x + 0.25) + " " + n(y + 0.05) +
         "\nOS " + n(x + 0.05) + " " + n(y + 0.05) + "\nOE\nSE\n";
  }
  return t;
}

// Target: nesting 10k islands with holes (one layer's surfaces) in at most 3 s.
void BM_ODBFeatures_Islands(benchmark::State& state) {
  const QByteArray text = featuresText(0, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TODBFeatureContext ctx;
    benchmark::DoNotOptimize(odbReadFeatures(text, QStringLiteral("L"), 1280, ctx));
  }
}
BENCHMARK(BM_ODBFeatures_Islands)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A job of 12 copper layers of n features each (plus 10k islands on the first), and its panel of
// three step-repeat blocks of 50 instances each.
TODBMembers job(int features, bool panel) {
  TODBMembers m;
  QByteArray matrix = "STEP {\nNAME=pcb\n}\n";
  if (panel) matrix += "STEP {\nNAME=panel\n}\n";
  const QByteArray layer = featuresText(features, 0);
  for (int l = 0; l < 12; ++l) {
    const QByteArray name = "l" + QByteArray::number(l);
    matrix += "LAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=" + name + "\n}\n";
    m.add(QStringLiteral("job/steps/pcb/layers/%1/features").arg(QString::fromLatin1(name)), l == 0 ? featuresText(features, 10000) : layer);
  }
  m.add(QStringLiteral("job/matrix/matrix"), matrix);
  m.add(QStringLiteral("job/steps/pcb/stephdr"), "UNITS=INCH\n");
  m.add(QStringLiteral("job/steps/pcb/profile"), "U MM\nS P 0\nOB 0 -45 I\nOS 60 -45\nOS 60 20\nOS 0 20\nOS 0 -45\nOE\nSE\n");
  if (panel) {
    QByteArray hdr;
    for (int b = 0; b < 3; ++b)
      hdr += "STEP-REPEAT {\nNAME=pcb\nX=0\nY=" + QByteArray::number(b * 13) + "\nDX=2.5\nDY=2.5\nNX=10\nNY=5\n}\n";
    m.add(QStringLiteral("job/steps/panel/stephdr"), hdr);
    m.add(QStringLiteral("job/steps/panel/profile"), "U MM\nS P 0\nOB 0 0 I\nOS 700 0\nOS 700 1000\nOS 0 1000\nOS 0 0\nOE\nSE\n");
  }
  return m;
}

// Target: 12 layers x 200k features plus 10k islands open in at most 15 s (2 GB peak); the panel
// of 3 x 50 instances in at most 1.5 times the single step.
void BM_ODBJob_Open(benchmark::State& state) {
  const bool panel = state.range(1) != 0;
  const TODBMembers members = job(static_cast<int>(state.range(0)), panel);
  const MessageHandler previous = setMessageHandler([](const MessageRequest& r) {
    return r.kind == MsgKind::Confirm ? mrFirstCommand + 1 : mrOk;
  });
  for (auto _ : state) {
    TODBJob j(members, QString(), 2);
    benchmark::DoNotOptimize(j.Board());
  }
  setMessageHandler(previous);
}
BENCHMARK(BM_ODBJob_Open)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
