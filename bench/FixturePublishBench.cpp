// The test fixture designers' import, work file and publish set on large inputs. Targets: 5,000
// test points imported, pin list included, 3 s; a work file of 5,000 pins stored in 0.5 s and
// loaded in 3 s; the publish set of a board with 60 MB of Gerber layers built in 5 s, its peak
// memory beyond the board at most 3 x the zip (counters "zipMB", "peakBeyondMB", "ratio").
#include "fixtures/FixturePublish.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "fixtures/FixtureExports.h"
#include "fixtures/FixtureGeometry.h"
#include "fixtures/FixtureWorkFile.h"
#include "fixtures/TestPointImport.h"
#include "fixtures/VelkorJigModel.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "writers/QelDxfOut.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kMm = 1000000;

TQelLayerItem& layerOf(TQelBoard& board, int32_t id) {
  auto layer = std::make_unique<TQelLayerItem>(id);
  layer->FLayerID.SetVisible(true);
  TQelLayerItem* l = board.Step()->FLayers.Add(std::move(layer));
  l->AddSetItem(0);
  return *l;
}

TQelShape* roundShape(TQelLayerItem& l, int32_t d) {
  auto s = std::make_unique<TQelShBasic>(d, ShRound, 0.0f);
  s->CalculateBoundingBox();
  return l.FShapes.GetOrAddShape(std::move(s));
}

// A W x H mm board with its contour.
std::unique_ptr<TQelBoard> board(int32_t wMm, int32_t hMm) {
  auto b = std::make_unique<TQelBoard>(true);
  TQelLayerItem& contour = layerOf(*b, 256);
  TQelShape* brush = roundShape(contour, 200000);
  const TQelPoint c[] = {{0, 0}, {0, hMm * kMm}, {wMm * kMm, hMm * kMm}, {wMm * kMm, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    auto line = std::make_unique<TQelFeLine>(c[i], c[i + 1], brush);
    line->CalculateBoundingBox();
    contour.AddFeature(std::move(line));
  }
  return b;
}

// 5,040 test points (80 x 63 on a 2.54 mm grid) on the bottom component layer.
std::unique_ptr<TQelBoard> testPointBoard() {
  std::unique_ptr<TQelBoard> b = board(205, 162);
  TQelLayerItem& l = layerOf(*b, 4241);
  for (int i = 0; i < 80 * 63; ++i) {
    auto c = std::make_unique<TQelFeComponent>(
        TQelPoint(kMm + (i % 80) * 2540000, kMm + (i / 80) * 2540000));
    c->SetStyle(csTestPt);
    c->SetDes(QStringLiteral("TP%1").arg(i));
    c->SetNetName(QStringLiteral("N%1").arg(i));
    c->CalculateBoundingBox();
    l.AddFeature(std::move(c));
  }
  b->CalculateBoundingBox(true);
  return b;
}

void openLarge(TVelkorJigModel& m, TQelBoard& b) {
  m.SetBoard(&b);
  m.PrepareForProduct();
  m.BasedOn = QStringLiteral("12345");
  m.ActiveXText = QStringLiteral("210 mm");
  m.ActiveYText = QStringLiteral("168 mm");
  m.FBrdCtr = m.DefaultBoardCenter();
  m.RebuildFixture();
}

// Every question answered Yes, every message dismissed.
struct YesToAll {
  MessageHandler previous = setMessageHandler([](const MessageRequest&) { return mrYes; });
  ~YesToAll() { setMessageHandler(std::move(previous)); }
};

bool importAll(dlgTestPinAuto::TAutoPinRec& r) {
  r = {};
  r.Diameter = 1700000;
  r.Auto = true;
  r.Head = QStringLiteral("A");
  return true;
}

void BM_FixtureImportTestPoints(benchmark::State& state) {
  YesToAll yes;
  int refreshes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = testPointBoard();
    auto m = std::make_unique<TVelkorJigModel>();
    openLarge(*m, *b);
    m->PinList.OnReset = [&] { ++refreshes; };
    state.ResumeTiming();
    ImportTestPoints(*m, importAll, {});
    state.PauseTiming();
    state.counters["pins"] = m->FPinCount;
    m.reset();
    b.reset();
    state.ResumeTiming();
  }
  state.counters["listRefreshes"] = double(refreshes) / double(state.iterations());
}
BENCHMARK(BM_FixtureImportTestPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// A designer holding the imported pins, for the work file.
struct Designed {
  std::unique_ptr<TQelBoard> b = testPointBoard();
  TVelkorJigModel m;
  Designed() {
    YesToAll yes;
    openLarge(m, *b);
    ImportTestPoints(m, importAll, {});
  }
};

void BM_FixtureWorkFileStore(benchmark::State& state) {
  Designed d;
  for (auto _ : state) {
    const QByteArray bytes =
        EncodeWorkFile(VelkorWorkFileLines(d.m));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["pins"] = d.m.FPinCount;
}
BENCHMARK(BM_FixtureWorkFileStore)->Unit(benchmark::kMillisecond);

void BM_FixtureWorkFileLoad(benchmark::State& state) {
  Designed d;
  const QByteArray bytes = EncodeWorkFile(VelkorWorkFileLines(d.m));
  YesToAll yes;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = testPointBoard();
    auto m = std::make_unique<TVelkorJigModel>();
    openLarge(*m, *b);
    state.ResumeTiming();
    const std::optional<TWorkFileRecord> r =
        ReadWorkFileForLoad(bytes, QStringLiteral("f.ttt"), QStringLiteral("12345"), false);
    if (r) ApplyVelkorWorkFile(*m, *r);
    state.PauseTiming();
    if (m->FPinCount != d.m.FPinCount) state.SkipWithError("pins lost");
    m.reset();
    b.reset();
    state.ResumeTiming();
  }
  state.counters["pins"] = d.m.FPinCount;
}
BENCHMARK(BM_FixtureWorkFileLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory in kB: the current value, and the peak since the last reset.
long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLong();
  return -1;
}
// Freed heap the allocator still keeps would be reused unseen by the resident figures: it goes
// back to the system first, so the peak counts every byte the measured work takes.
void resetPeak() {
  malloc_trim(0);
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// About 60 MB of Gerber: four layers (copper both sides and both masks) of 650,000 pads each in
// distinct places, and a test fixture of 200 pins.
void BM_FixturePublishSet(benchmark::State& state) {
  std::unique_ptr<TQelBoard> b = board(300, 300);
  for (int32_t id : {1280, 1281, 768, 1024}) {
    TQelLayerItem& l = layerOf(*b, id);
    TQelShape* s = roundShape(l, id < 1024 ? 300000 : 400000);
    for (int i = 0; i < 650000; ++i) {
      auto pad = std::make_unique<TQelFePadItem>(
          TQelPoint(137 * (i % 2000) * 1000 + 1234 * (i % 7), 337 * (i / 2000) * 1000 + 17 * id),
          s);
      pad->CalculateBoundingBox();
      l.AddFeature(std::move(pad));
    }
  }
  b->CalculateBoundingBox(true);
  TVelkorJigModel m;
  openLarge(m, *b);
  m.fLoading = true;
  for (int i = 0; i < 200; ++i) {
    dlgTestPin::TPinRec r;
    r.PinType = ptR100;
    r.Location = nmPoint(m.fActiveBox.GetCenter(), (i % 20) * 5 * kMm - 50 * kMm,
                         (i / 20) * 5 * kMm - 25 * kMm);
    r.Diameter = PinHoleDiameter[ptR100];
    r.SigName = QStringLiteral("N%1").arg(i);
    r.Head = QStringLiteral("B");
    m.AddPin(r);
  }
  m.fLoading = false;
  std::unique_ptr<TtrnProduct> p = m.GetProd();
  TPublishContext c;
  MessageHandler previous =
      setMessageHandler([](const MessageRequest&) { return mrNo; });  // no STEP file
  double zipMB = 0, peakMB = 0;
  for (auto _ : state) {
    resetPeak();
    const long before = statusKb("VmRSS:");
    const QByteArray zip = BuildPublishFiles(m, QStringLiteral("12345fb"), *p, c);
    peakMB = std::max(peakMB, (statusKb("VmHWM:") - before) / 1024.0);  // the worst iteration
    zipMB = zip.size() / 1048576.0;
  }
  setMessageHandler(std::move(previous));
  // What the Gerber writer alone takes for one of the layers: it builds the file as bytes.
  resetPeak();
  const long before = statusKb("VmRSS:");
  std::unique_ptr<QBuffer> one =
      b->Step()->FLayers.GetFirstItemWithLayerID(1280)->ExportToGerberStream(
          CopperLayers{2}, 0, false, false, true, false);
  state.counters["writerPeakMB"] = (statusKb("VmHWM:") - before) / 1024.0;
  state.counters["gerberMB"] = 4 * one->size() / 1048576.0;
  // The jig drawing carries the whole mask layers as DXF entities; what making it takes beyond
  // the board, its entities going to a temporary file as they are made.
  resetPeak();
  const long beforeJig = statusKb("VmRSS:");
  state.counters["jigDxfMB"] = double(JigDrawing(m)->Size()) / 1048576.0;
  state.counters["jigDxfPeakMB"] = (statusKb("VmHWM:") - beforeJig) / 1024.0;
  state.counters["zipMB"] = zipMB;
  state.counters["peakBeyondMB"] = peakMB;
  state.counters["ratio"] = zipMB > 0 ? peakMB / zipMB : 0;
}
BENCHMARK(BM_FixturePublishSet)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
