// The file list frame with 500 files: one redraw of the grid (target: 50 ms). The text viewer
// opening a 20 MB file and finding a string at its end (target: 1 s). Offscreen, own main.
#include "fileset/dlgTxtVwr.h"
#include "fileset/fraFileGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

const QByteArray kGerber =
    "%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.010*%\r\nD10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n";

void BM_FileGridFrame_UpdateGrid(benchmark::State& state) {
  TfraFileGrid frame;
  frame.resize(420, 600);
  frame.Grid().SetNameLinking(true);
  for (int i = 0; i < 500; ++i) {
    auto b = std::make_unique<QBuffer>();
    // Every fifth file holds plain text under the same .gbr name, so name and content disagree for
    // 100 of the 500.
    b->setData(i % 5 == 4 ? QByteArray("notes\r\n") : kGerber);
    frame.Grid().AddFile(QStringLiteral("board-%1.gbr").arg(i), std::move(b));
    // Relies on the file just added having index i. Every third file gets a layer, each a
    // different one.
    if (i % 3 == 0) frame.Grid().Files(i)->SetLayer(TQelLayerID(4096 + i));
  }
  frame.show();
  for (auto _ : state) frame.UpdateGrid();
  state.counters["rows"] = frame.elxGrid->topLevelItemCount();
}
BENCHMARK(BM_FileGridFrame_UpdateGrid)->Unit(benchmark::kMillisecond);

void BM_TextViewer_Open20MBAndFindAtEnd(benchmark::State& state) {
  QByteArray bytes;
  bytes.reserve(20'000'100);
  // Twenty bytes a line, so the loop stops at 19,999,980 and the closing line brings the text to
  // 19,999,994, within the reserved space.
  const QByteArray line = "X012345Y067890D01*\r\n";
  while (bytes.size() + line.size() < 20'000'000) bytes += line;
  bytes += "M02* the end\r\n";
  // QBuffer works on bytes itself, not on a copy, so the array must outlive the stream.
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  for (auto _ : state) {
    TdlgTxtVwr* v = ShowTextFile(&stream, QStringLiteral("big.gbr"));
    // Occurs only in the last line, so the search has to cross the whole text.
    v->edtFind->setText(QStringLiteral("the end"));
    v->Find();
    v->close();
    // No event loop runs here, so deferred deletions have to be delivered by hand; otherwise
    // closed viewers could pile up with their 20 MB each. v must not be used after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_TextViewer_Open20MBAndFindAtEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
