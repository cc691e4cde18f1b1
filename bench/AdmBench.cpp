// The assembly data manager: a pick on a panel of 20 boards with 10,000 pads each, the test-point
// merge of 50,000 points into 5,000 components, the save of a 50 MB product archive with five
// changed members (with the peak memory it takes), and the component list's refresh at 5,000
// instances.

#include "assembly/AdmModel.h"
#include "assembly/CompList.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace adm;

namespace {

// Finds the layer or adds it, so callers may ask for the same ID inside a loop and keep adding to
// one layer. The returned reference points at an object the step owns.
TQelLayerItem& layer(TQelStepItem& step, int32_t id) {
  TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id);
  if (!l) l = step.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  l->FLayerID.SetVisible(true);
  return *l;
}

// The layer's shape list takes the new shape and hands back the one to use, so the pad holds a
// plain pointer and must stay in this layer. Empty texts leave the designator and pin number
// unset.
void addPad(TQelLayerItem& lay, TQelPoint at, int32_t dia, const QString& des = {}, const QString& pin = {}) {
  TQelShape* sh = lay.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(dia, ShRound, 0.0f));
  auto pad = std::make_unique<TQelFePadItem>(at, sh);
  if (!des.isEmpty()) pad->SetDes(des);
  if (!pin.isEmpty()) pad->SetPinNr(pin);
  pad->CalculateBoundingBox();
  lay.AddFeature(std::move(pad));
}

TQelFeComponent& addComp(TQelLayerItem& lay, TQelPoint at, const QString& des, const QString& mpn) {
  auto c = std::make_unique<TQelFeComponent>(at);
  c->SetDes(des);
  c->SetManufPN(mpn);
  c->SetValue(QStringLiteral("10k"));
  // The reference is taken before the move, since the pointer is empty afterwards. The component
  // itself stays where it is, owned by the layer from then on.
  TQelFeComponent& ref = *c;
  lay.AddFeature(std::move(c));
  return ref;
}

// A 50 x 50 mm board: a 100 x 100 grid of pads at 0.5 mm, 1,000 components, an outline.
std::unique_ptr<TQelBoard> padBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step = *board->Step();
  TQelLayerItem& cu = layer(step, 1280);
  // Pad centres run from 250000 to 250000 + 99 * 500000 = 49750000, inside the 50000000 outline. A
  // diameter of 300000 leaves 200000 between neighbours.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) addPad(cu, TQelPoint(250000 + x * 500000, 250000 + y * 500000), 300000);
  TQelLayerItem& comps = layer(step, 4240);
  // 40 columns by 25 rows: the last column is at 500000 + 39 * 1200000 = 47300000 and the last row
  // at 500000 + 24 * 1900000 = 46100000, so all parts lie inside the outline. They share 60 part
  // numbers.
  for (int i = 0; i < 1000; ++i)
    addComp(comps, TQelPoint(500000 + (i % 40) * 1200000, 500000 + (i / 40) * 1900000), QStringLiteral("R%1").arg(i + 1),
            QStringLiteral("RC-%1").arg(i % 60));
  TQelLayerItem& outline = layer(step, 256);
  TQelShape* brush = outline.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  const TQelPoint c[] = {{0, 0}, {50000000, 0}, {50000000, 50000000}, {0, 50000000}};
  // The remainder closes the outline: the fourth line runs from corner 3 back to corner 0.
  for (int i = 0; i < 4; ++i) outline.AddFeature(std::make_unique<TQelFeLine>(c[i], c[(i + 1) % 4], brush));
  board->CalculateBoundingBox(true);
  return board;
}

std::unique_ptr<TQelBoard> panelOf20() {
  std::unique_ptr<TQelBoard> board = padBoard();
  // The board gives up its step, which becomes the one repeated 5 by 4 in the panel. Until the
  // next SetStep the board has no step, so nothing may use it in between.
  std::unique_ptr<TQelStepContainer> panel = TQelStepItem::EmbedStep(
      board->SetStep(nullptr), 5, 4, 2000000, TQelBox(10000000, 10000000, 10000000, 10000000), TQelPoint(2000000, 2000000),
      false, false, false, false, PCSNormal, false, false, false, false, false);
  board->SetStep(std::move(panel));
  // The box has to be worked out again, because the panel is far larger than the single board it
  // was last computed for, and the picks are spread over this box.
  board->CalculateBoundingBox(true);
  return board;
}

// Argument 0 times picks with the board left alone, argument 1 announces a changed board before
// each pick. The difference is the cost of whatever the manager has to rebuild.
void BM_AdmPickOnPanel(benchmark::State& state) {
  // Answers any message with OK, so the run cannot stop to wait for a user. The handler is global
  // and is cleared at the end, so that it does not reach later benchmarks.
  setMessageHandler([](const MessageRequest&) { return mrOk; });
  std::unique_ptr<TQelBoard> board = panelOf20();
  CompList list;
  AssemblyDataManager adm(list);
  adm.SetBoard(board.get());
  const bool flattenEachTime = state.range(0) != 0;
  const TQelBox box = board->BoundBox();
  int i = 0;
  int found = 0;
  for (auto _ : state) {
    if (flattenEachTime) adm.BoardChanged();
    // Picks across the panel: on pads, on components, on nothing.
    const TQelPoint at(box.W + int32_t((int64_t(box.GetWidth()) * ((i * 37) % 100)) / 100),
                       box.S + int32_t((int64_t(box.GetHeight()) * ((i * 61) % 100)) / 100));
    ++i;
    // Set anew for each pick, because SnapPoint gets the wanted kind in this variable and the kind
    // found is read from it afterwards.
    int kind = pkCompOrCopper;
    benchmark::DoNotOptimize(adm.SnapPoint(AssemblyDataManager::PickBox(at, at), kind));
    found += kind > pkNone ? 1 : 0;
  }
  state.counters["hits"] = found;
  setMessageHandler({});
}
BENCHMARK(BM_AdmPickOnPanel)->Arg(0)->Arg(1)->ArgName("flattenEachPick")->Unit(benchmark::kMillisecond);

void BM_AdmTestPointMerge(benchmark::State& state) {
  const int comps = int(state.range(0));
  for (auto _ : state) {
    // The board is rebuilt with the clock stopped, so each timed merge starts from points not
    // merged before.
    state.PauseTiming();
    TQelBoard board(true);
    TQelStepItem& step = *board.Step();
    TQelLayerItem& cl = layer(step, 4240);
    TQelLayerItem& tp = layer(step, 4168);
    for (int i = 0; i < comps; ++i) {
      const TQelPoint at(1000000 + (i % 100) * 3000000, 1000000 + (i / 100) * 3000000);
      addComp(cl, at, QStringLiteral("U%1").arg(i + 1), QStringLiteral("IC-%1").arg(i % 50));
      // The points drawn at component i name another component: for 5,000 components, i = 1 gives
      // 7919 % 5000 + 1 = U2920. As 7919 shares no factor with 5000, each designator still gets
      // exactly ten points. Positions step 0, 7, 4, 1 and so on, pins 1, 4, 7, 10, 3 and so on,
      // each value once.
      for (int p = 0; p < 10; ++p)  // ten points per component, their order scrambled
        addPad(tp, TQelPoint(at.X + ((p * 7) % 10) * 100000, at.Y), 100000, QStringLiteral("U%1").arg(((i * 7919) % comps) + 1),
               QString::number((p * 3) % 10 + 1));
    }
    CompList list;
    AssemblyDataManager adm(list);
    adm.SetBoard(&board);
    state.ResumeTiming();
    benchmark::DoNotOptimize(adm.MergeTestPoints());
  }
  state.counters["testPoints"] = double(comps) * 10;
}
BENCHMARK(BM_AdmTestPointMerge)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The server as memory: the archive to fetch and what was posted.
class MemoryServer final : public AdmServer {
public:
  QByteArray archive, posted;
  std::unique_ptr<QBuffer> GetProductFile(int32_t) override {
    auto b = std::make_unique<QBuffer>();
    // QByteArray shares its data, so handing out the archive makes no second 50 MB copy that would
    // count in the measured peak.
    b->setData(archive);
    return b;
  }
  bool PostProductFile(int32_t, QIODevice& s) override {
    // The posted archive is copied into memory while the save is running, so this copy is part of
    // the peak reported.
    posted = s.readAll();
    return true;
  }
  int32_t UpdateProduct(const QString&) override { return 1; }
  std::unique_ptr<QBuffer> GetProductContent(int32_t, const QString&) override { return nullptr; }
  QString GetProductFileList(int32_t) override { return {}; }
  int32_t GetProductId(const QString&) override { return 1; }
  int32_t GetProdReorderCount(int32_t) override { return 0; }
  QString GetProductNVPs(int32_t) override { return {}; }
};

// The peak resident memory of the process in kB, since the last reset.
long peakKb() {
  // Linux reports the peak as a line such as "VmHWM:   1234 kB". Dropping the six characters of
  // the tag and trimming leaves the number as the first word. The result is 0 if the file cannot
  // be opened or has no such line.
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}
// Reads the memory resident now, not the peak; otherwise it works like peakKb.
long currentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}
// Writing 5 here makes Linux set the peak back to the present resident size. If the file cannot be
// opened nothing is reset, and peakKb still covers all earlier work.
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_AdmSaveLargeArchive(benchmark::State& state) {
  MemoryServer server;
  {
    // 50 MB of stored members that do not compress (CAM data already zipped, pictures).
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    QRandomGenerator rng(7);
    for (int m = 0; m < 10; ++m) {
      QByteArray data(5 * 1024 * 1024, Qt::Uninitialized);
      // fillRange counts 32-bit words, hence the division by 4. The size is a multiple of 4, so no
      // byte of the uninitialized buffer is left unset.
      rng.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
      zip.AddStored(QStringLiteral("data%1.bin").arg(m), data);
    }
    zip.Add(QStringLiteral("MessageToCAM.txt"), "Lead-free, please.");
    // The archive is kept on the server and the enclosing block ends here, which frees the writer
    // and its data before memory is measured.
    server.archive = zip.Commit();
  }
  TQelBoard board(true);
  TQelStepItem& step = *board.Step();
  for (int id : {4240, 4241})
    for (int i = 0; i < 500; ++i) addComp(layer(step, id), TQelPoint(i * 100000, id), QStringLiteral("C%1").arg(i), QStringLiteral("X"));
  for (int id : {4168, 4169, 4096})
    for (int i = 0; i < 2000; ++i) addPad(layer(step, id), TQelPoint(i * 50000, 0), 100000, QStringLiteral("U1"), QStringLiteral("1"));
  TtrnProduct prod(QStringLiteral("ProductTypeID=1"));
  prod.SetProdNr(QStringLiteral("100123"));
  prod.SetProdID(1);
  CompList list;
  AssemblyDataManager adm(list);
  adm.SetBoard(&board);
  adm.SetProd(&prod);
  list.Populate(step);
  list.UpdateProd(prod);
  long worstKb = 0;
  for (auto _ : state) {
    // The marks are set again for each pass, so that each save has the same work to do.
    for (int k = 0; k < 4; ++k) adm.SetModified(k);
    state.PauseTiming();
    // The order matters: drop the last posted archive, note the memory in use, then reset the
    // peak. Otherwise the old copy would raise the baseline and hide part of what the save takes.
    server.posted.clear();
    const long before = currentKb();
    resetPeak();
    state.ResumeTiming();
    if (!adm.SaveToProduct(server)) state.SkipWithError("not saved");
    state.PauseTiming();
    worstKb = std::max(worstKb, peakKb() - before);
    state.ResumeTiming();
  }
  state.counters["archiveMB"] = server.archive.size() / 1048576.0;
  state.counters["peakExtraMB"] = worstKb / 1024.0;
  // Extra memory as a multiple of the archive: 102400 kB on top for an archive of 52428800 bytes
  // gives 2.0.
  state.counters["peakPerArchive"] = double(worstKb) * 1024.0 / server.archive.size();
}
BENCHMARK(BM_AdmSaveLargeArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AdmRefreshComponents(benchmark::State& state) {
  TQelBoard board(true);
  TQelStepItem& step = *board.Step();
  for (int i = 0; i < int(state.range(0)); ++i)
    addComp(layer(step, i % 5 ? 4240 : 4241), TQelPoint(i * 100000, 0), QStringLiteral("R%1").arg(i + 1),
            QStringLiteral("RC-%1").arg(i % 800));
  CompList list;
  AssemblyDataManager adm(list);
  adm.SetBoard(&board);
  // A first refresh outside the loop fills the list, so the timed ones run on a list that has rows
  // and a focus in its middle.
  adm.RefreshComponents();
  list.Focus(list.Count() / 2);
  for (auto _ : state) adm.RefreshComponents();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AdmRefreshComponents)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
