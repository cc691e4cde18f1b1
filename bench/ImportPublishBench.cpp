// The import window's publish package and product update. Targets: the package of a generated
// 100 MB board (Gerber layers of that size in total) in at most 10 s with peak memory at most
// 4 x the board (counters "board_mb", "rss_before_mb", "maxrss_mb"); bringing the product up to
// date from the hellboard set, the minimum-value estimates included, in at most 2 s.
// Publishing that board against the local server, from reading it to the server's answer, peaks
// at 400 MB at most. Each stage's peak is its own (the process's peak is set back to what it holds
// when a stage starts): "window_mb" the empty window, "load_peak_mb" adding and linking the files
// with the estimates, "rss_before_mb" what the loaded board holds, "step_peak_mb" the command
// measured (publish, save, assistance request) and "maxrss_mb" the highest of them.
#include "server/ServerProcess.h"
#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "camimport/MainGraphic.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/ufrmImport.h"
#include "fileset/dlgExportCam.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>

namespace {

double maxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// The process's peak becomes what it holds now (Linux), so the next reading is one stage's peak.
void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The peaks of the stages, as counters.
struct StagePeaks {
  double window = 0, load = 0, loaded = 0, step = 0;
  void Report(benchmark::State& state) const {
    state.counters["window_mb"] = window;
    state.counters["load_peak_mb"] = load;
    state.counters["rss_before_mb"] = loaded;
    state.counters["step_peak_mb"] = step;
    state.counters["maxrss_mb"] = std::max({window, load, loaded, step});
  }
};

// A Gerber file of about mb megabytes: rows of flashed pads and short tracks on a 100 mm board,
// with the board's edge as an outline file beside it.
void writeBoard(const QString& dir, int mb) {
  QFile f(dir + QStringLiteral("/big.top.gbr"));
  f.open(QIODevice::WriteOnly);
  f.write("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.200000*%\n%ADD11R,0.400000X0.300000*%\n");
  const qint64 target = qint64(mb) * 1000000;
  QByteArray chunk;
  for (int64_t n = 0; f.size() < target; ++n) {
    const int64_t x = 1000000 + (n * 37) % 98000000, y = 1000000 + (n * 53) % 98000000;
    chunk += n % 2 ? "D11*\nX" + QByteArray::number(x) + "Y" + QByteArray::number(y) + "D03*\n"
                   : "D10*\nX" + QByteArray::number(x) + "Y" + QByteArray::number(y) + "D02*\nX" +
                         QByteArray::number(x + 500000) + "Y" + QByteArray::number(y) + "D01*\n";
    if (chunk.size() > (1 << 20)) {
      f.write(chunk);
      chunk.clear();
    }
  }
  f.write(chunk + "M02*\n");
  QFile outline(dir + QStringLiteral("/big.outline.gbr"));
  outline.open(QIODevice::WriteOnly);
  outline.write("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D02*\nX1000000Y0D01*\nX1000000Y1000000D01*\n"
                "X0Y1000000D01*\nX0Y0D01*\nM02*\n");
}

struct Session {
  QTemporaryDir root;
  Session() {
    setAppPathsRootForTesting(root.path());
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("OpenFiles"), false);
    ini.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), true);
    setMessageHandler([](const MessageRequest&) { return mrFirstCommand; });  // Yes to every question
  }
  ~Session() { setAppPathsRootForTesting({}); }
};

std::unique_ptr<TfrmImport> window(const QStringList& files,
                                   ImportWindowServices services = {},
                                   StagePeaks* peaks = nullptr) {
  auto w = std::make_unique<TfrmImport>(std::move(services));
  w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
  w->show();  // the product record starts with the window
  QApplication::processEvents();
  if (peaks) {
    peaks->window = maxRssMb();
    resetPeak();
  }
  w->AddFiles(files);
  w->Graphic()->Graphic().AutoContour();
  w->edtName->setText(QStringLiteral("Bench"));
  return w;
}

QStringList bigBoard(const Session& session, int mb) {
  writeBoard(session.root.path(), mb);
  return {session.root.filePath(QStringLiteral("big.top.gbr")),
          session.root.filePath(QStringLiteral("big.outline.gbr"))};
}

// The loaded board brought up to date; the peaks so far, and the next stage's starts afresh.
void loaded(TfrmImport& w, StagePeaks& peaks) {
  w.UpdateProductFromBoard();
  peaks.load = maxRssMb();
  resetPeak();
  peaks.loaded = maxRssMb();
}

struct LoggedIn {
  ServerProcess server;
  TdmAccessZIV access;
  explicit LoggedIn(const QStringList& serverArgs = {}) : server(serverArgs) {
    if (!server.Started()) return;
    access.SetServerUrl(server.Url());
    access.SetTimeoutMs(600000);
    access.Login(QStringLiteral("demo"), kDemoPassword);
  }
};

void BM_ImportPublish_Package(benchmark::State& state) {
  const Session session;
  const int mb = int(state.range(0));
  writeBoard(session.root.path(), mb);
  auto w = window({session.root.filePath(QStringLiteral("big.top.gbr")),
                   session.root.filePath(QStringLiteral("big.outline.gbr"))});
  w->UpdateProductFromBoard();
  if (!w->Product() || !w->Graphic()->Graphic().ValidContour()) state.SkipWithError("no product or contour");
  const double before = maxRssMb();
  qint64 zipped = 0;
  for (auto _ : state) {
    QByteArray zip;
    if (!w->BuildPublishPackage(QStringLiteral("510000"), zip)) state.SkipWithError("stopped");
    zipped = zip.size();
  }
  state.counters["board_mb"] = mb;
  state.counters["zip_mb"] = double(zipped) / 1e6;
  state.counters["rss_before_mb"] = before;
  state.counters["maxrss_mb"] = maxRssMb();
}
BENCHMARK(BM_ImportPublish_Package)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Publish" after the checks and the checklist: the package made and sent to the local server.
void BM_ImportPublish_Upload(benchmark::State& state) {
  const Session session;
  LoggedIn login;
  if (!login.server.Started()) return state.SkipWithError(qPrintable(login.server.Error()));
  ImportWindowServices services;
  services.access = &login.access;
  services.selectOwner = [](const QString&, const QString&, QString&) { return 0; };
  const int mb = int(state.range(0));
  StagePeaks peaks;
  auto w = window(bigBoard(session, mb), services, &peaks);
  loaded(*w, peaks);
  QString number;
  for (auto _ : state) number = w->PublishImportedProduct();
  peaks.step = maxRssMb();
  if (number.isEmpty()) return state.SkipWithError("not published");
  TdmBrowserZIV browser(login.access);
  const auto archive = browser.GetProductFile(browser.GetProductId(number));
  state.counters["board_mb"] = mb;
  state.counters["zip_mb"] = archive ? double(archive->size()) / 1e6 : 0;
  peaks.Report(state);
}
BENCHMARK(BM_ImportPublish_Upload)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Save": the work file written to disk.
void BM_ImportPublish_Save(benchmark::State& state) {
  const Session session;
  const int mb = int(state.range(0));
  StagePeaks peaks;
  auto w = window(bigBoard(session, mb), {}, &peaks);
  loaded(*w, peaks);
  const QString file = session.root.filePath(QStringLiteral("work.tqi"));
  for (auto _ : state)
    if (!w->SaveWork(file, QStringLiteral("Bench"))) state.SkipWithError("not saved");
  peaks.step = maxRssMb();
  state.counters["board_mb"] = mb;
  state.counters["file_mb"] = double(QFileInfo(file).size()) / 1e6;
  peaks.Report(state);
}
BENCHMARK(BM_ImportPublish_Save)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Request assistance...": the original files mailed through the local server.
void BM_ImportPublish_Assist(benchmark::State& state) {
  const Session session;
  // The mail carries the originals' zip as base64 inside a body that is base64 again: more than
  // the server takes by default, which would refuse it before the message was read.
  LoggedIn login({QStringLiteral("--max-body-mb"), QStringLiteral("256")});
  if (!login.server.Started()) return state.SkipWithError(qPrintable(login.server.Error()));
  QStringList errors;  // a mail that is not sent says so only here
  setMessageHandler([&errors](const MessageRequest& r) {
    if (r.kind == MsgKind::Error) errors << r.text;
    return mrFirstCommand;
  });
  setExportCamHookForTesting([](TdlgExportCam&) { return int(QDialog::Accepted); });
  ImportWindowServices services;
  services.access = &login.access;
  const int mb = int(state.range(0));
  StagePeaks peaks;
  auto w = window(bigBoard(session, mb), services, &peaks);
  loaded(*w, peaks);
  for (auto _ : state) w->Action(QStringLiteral("actHelpAssist"))->trigger();
  peaks.step = maxRssMb();
  setExportCamHookForTesting({});
  if (!errors.isEmpty()) return state.SkipWithError(qPrintable(errors.first()));
  state.counters["board_mb"] = mb;
  peaks.Report(state);
}
BENCHMARK(BM_ImportPublish_Assist)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// A fresh window each round, so the estimates are stale and made again; the three estimate
// queries are timed beside the update as well, in case the adding made them already.
void BM_ImportPublish_UpdateProductFromBoard(benchmark::State& state) {
  const Session session;
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/");
  QStringList files;
  for (const char* name : {"hellboard.front.gbr", "hellboard.back.gbr", "hellboard.plated-drill.cnc",
                           "hellboard.fab.gbr"})
    files << dir + QString::fromLatin1(name);
  for (auto _ : state) {
    state.PauseTiming();
    auto w = window(files);
    state.ResumeTiming();
    w->UpdateProductFromBoard();
    TMainGraphic& g = w->Graphic()->Graphic();
    benchmark::DoNotOptimize(g.MinTrack());
    benchmark::DoNotOptimize(g.MinRing());
    benchmark::DoNotOptimize(g.MinNPClear());
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportPublish_UpdateProductFromBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
