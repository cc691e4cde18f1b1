// The panel editor window rebuilding a 20 x 20 panel of a 50,000-feature board when a page value
// changes, driven offscreen as the user's edit drives it. Target: at most 300 ms a rebuild.

#include "../tests/panel/PanelTestKit.h"
#include "board/QelData.h"
#include "paneleditor/QelMainForm.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QSpinBox>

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
