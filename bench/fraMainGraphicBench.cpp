// The graphic editor frame's preview speed: one mouse move in a placing mode erases the last
// figure and draws the next with the inverting pen, without drawing the board again (target
// 5 ms). Runs offscreen on the protel-pnp board; its own main makes the application object.
#include "TestPaths.h"
#include "board/QelData.h"
#include "camimport/fraMainGraphic.h"
#include "readers/QelInParser.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>

namespace {

void loadProtel(TfraMainGraphic& frame) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"));
  const std::vector<std::pair<const char*, int32_t>> files{
      {"SE_SG_IF_V2.GTL", 1280}, {"SE_SG_IF_V2.GBL", 1281}, {"SE_SG_IF_V2.GTO", 769},
      {"SE_SG_IF_V2.GM1", 260},  {"SE_SG_IF_V2.TXT", 512}};
  int fid = 1;
  for (const auto& [name, layer] : files) {
    QString report;
    frame.Graphic().LoadImage(fid++, layer,
                              TQelInParser::Parse(dir.filePath(QString::fromLatin1(name)), report, layer));
  }
}

// Arg: the mode (6 identifier mark, 15 bar code, 16 DataMatrix, 17 text).
void BM_PreviewMouseMove(benchmark::State& state) {
  TfraMainGraphic frame;
  frame.resize(1400, 900);
  frame.show();
  QApplication::processEvents();
  loadProtel(frame);
  frame.SetGraphicMode(TGraphicMode(state.range(0)));
  frame.edtBarCode->setText(QStringLiteral("TQ-2025-0042"));
  int i = 0;
  for (auto _ : state) {
    const QPoint p(300 + (i % 400), 200 + (i % 300));
    frame.imgQelMouseMove(TShiftState{}, p);
    ++i;
  }
  frame.imgQelMouseLeave();
}
BENCHMARK(BM_PreviewMouseMove)->Arg(gmPlaceBV)->Arg(gmPlaceBarCode)->Arg(gmPlaceDataMatrix)->Arg(gmPlaceText)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
