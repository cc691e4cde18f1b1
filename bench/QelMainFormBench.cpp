// The panel editor window rebuilding a 20 x 20 panel of a 50,000-feature board when a page value
// changes, driven offscreen as the user's edit drives it. Target: at most 300 ms a rebuild.
// "Save As" of 48 copies of a 100,000-feature board (with the drawings), at most 10 s, and
// opening the saved file again, at most 2 s.

#include "../tests/panel/PanelTestKit.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "drawings/PDFUtils.h"
#include "paneleditor/QelMainForm.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// A 20 x 15 mm board with 50,000 pads on its top copper.
void fiftyThousand(std::unique_ptr<TQelBoard>& board, const QString&) {
  board = std::make_unique<TQelBoard>(false);
  std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("B50K"), 20, 15, 1.0);
  TQelLayerItem* top = step->Layers().GetFirstItemWithLayerID(1280);
  TQelShape* pad = top->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.1), ShRound, 0.0f));
  for (int i = 0; i < 50000; ++i)
    top->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(0.5 + (i % 250) * 0.076, 0.5 + (i / 250) * 0.07), pad));
  step->CalculateBoundingBox(true);
  board->SetStep(std::move(step));
}

void BM_PanelChange_Rebuild20x20(benchmark::State& state) {
  TFormMain form;
  form.SetProductFetcher(fiftyThousand);
  form.AddProductToPanel(&form, QStringLiteral("B50K"), 0, 0);
  auto* x = form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"));
  auto* y = form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"));
  x->setMaximum(99);
  y->setMaximum(99);
  x->setValue(20);
  y->setValue(20);
  form.Action(QStringLiteral("ActionPanelize"))->trigger();
  for (auto _ : state) {
    x->setValue(x->value() == 20 ? 19 : 20);  // a count change rebuilds the whole array
  }
  auto* p = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  state.counters["instances"] = p ? double(p->Instances().Count()) : 0;
}
BENCHMARK(BM_PanelChange_Rebuild20x20)->Unit(benchmark::kMillisecond)->Iterations(6);

// A 60 x 40 mm board with 100,000 features: pads on four copper layers, mask openings and holes.
void hundredThousand(std::unique_ptr<TQelBoard>& board, const QString&) {
  board = std::make_unique<TQelBoard>(false);
  std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("B100K"), 60, 40, 2.0);
  int placed = 0;
  for (int32_t id : {1280, 1281, 1282, 1283, 768, 1024}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.2), ShRound, 0.0f));
    const int n = id >= 1280 ? 20000 : 10000;
    for (int i = 0; i < n; ++i)
      layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1 + (i % 200) * 0.29, 1 + (i / 200) * 0.38 * (20000.0 / n) * 0.5), pad));
    placed += n;
    step->AddLayerItem(std::move(layer), QStringLiteral("B100K-%1.gbr").arg(id));
  }
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(0.3), true));
  for (int i = 0; placed < 100000; ++i, ++placed)
    drill->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1.1 + (i % 100) * 0.58, 1.1 + (i / 100) * 0.38), tool));
  step->AddLayerItem(std::move(drill), QStringLiteral("B100K.drl"));
  step->CalculateBoundingBox(true);
  board->SetStep(std::move(step));
}

// The window with 48 copies (8 x 6) of the board, and the drawings the program installs.
struct SaveAsSetup {
  SaveAsSetup() {
    installPanelDrawings();
    form.SetProductFetcher(hundredThousand);
    form.AddProductToPanel(&form, QStringLiteral("B100K"), 0, 0);
    auto* x = form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"));
    auto* y = form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"));
    x->setMaximum(99);
    y->setMaximum(99);
    x->setValue(8);
    y->setValue(6);
    form.Action(QStringLiteral("ActionPanelize"))->trigger();
    form.SetProdNrProperty(QStringLiteral("123456"));
  }
  TFormMain form;
  QTemporaryDir dir;
};

void BM_SaveAs_48x100k(benchmark::State& state) {
  SaveAsSetup s;
  const QString file = s.dir.filePath(QStringLiteral("panel.qel"));
  for (auto _ : state) s.form.SaveAs(file);
  auto* p = dynamic_cast<TQelStepContainer*>(s.form.Board()->Step());
  state.counters["instances"] = p ? double(p->Instances().Count()) : 0;
  state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_SaveAs_48x100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Reopen_48x100k(benchmark::State& state) {
  SaveAsSetup s;
  const QString file = s.dir.filePath(QStringLiteral("panel.qel"));
  s.form.SaveAs(file);
  std::unique_ptr<TQelBoard> board;
  for (auto _ : state) {
    board.reset();
    std::unique_ptr<QBuffer> zip;
    static_cast<void>(TQelOpenFile::OpenFile(board, file, zip));
    benchmark::DoNotOptimize(board.get());
  }
  // What came back: the panel's copies and the features of its board.
  auto* p = board ? dynamic_cast<TQelStepContainer*>(board->Step()) : nullptr;
  state.counters["instances"] = p ? double(p->Instances().Count()) : 0;
  double features = 0;
  if (p && p->Embeddeds().Count() > 0)
    for (qsizetype l = 0; l < p->Embeddeds().First()->Layers().Count(); ++l)
      features += double(p->Embeddeds().First()->Layers().GetItem(l)->FeatureCount());
  state.counters["features"] = features;
}
BENCHMARK(BM_Reopen_48x100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
