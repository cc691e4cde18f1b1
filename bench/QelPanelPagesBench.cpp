// The panel editor's tools and scripts driven offscreen as the user drives them. Targets: the
// demo script on a board of 100,000 features in at most 2 s; a pointer move with an armed
// outline over a panel of 200 boards in at most 16 ms (the board is not rendered again).

#include "../tests/panel/PanelTestKit.h"
#include "board/QelData.h"
#include "panel/PanelScript.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPages.h"
#include "platform/AppPaths.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// A 50 x 30 mm board with n pads on its top copper and a legend.
std::function<void(std::unique_ptr<TQelBoard>&, const QString&)> boardOf(int n) {
  return [n](std::unique_ptr<TQelBoard>& board, const QString&) {
    board = std::make_unique<TQelBoard>(false);
    std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("B"), 50, 30, 2.4);
    TQelLayerItem* top = step->Layers().GetFirstItemWithLayerID(1280);
    TQelShape* pad = top->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.1), ShRound, 0.0f));
    for (int i = 0; i < n; ++i)
      top->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1 + (i % 400) * 0.12, 1 + (i / 400) * 0.11), pad));
    step->AddLayerItem(std::make_unique<TQelLayerItem>(769), QStringLiteral("legend"));
    step->CalculateBoundingBox(true);
    board->SetStep(std::move(step));
  };
}

void BM_DemoScript_100kFeatures(benchmark::State& state) {
  QTemporaryDir root, scripts;
  setAppPathsRootForTesting(root.path());
  PanelEditorPages::ScriptFolder() = scripts.path();
  TPanelScript::MakeDemo(scripts.path());
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TFormMain>();
    form->resize(1200, 800);
    form->SetProductFetcher(boardOf(100000));
    form->AddProductToPanel(form.get(), QStringLiteral("B"), 0, 0);
    state.ResumeTiming();
    form->Pages()->PanelScriptActionExecute(QStringLiteral("TarnisDemo"));
    state.PauseTiming();
    auto* p = dynamic_cast<TQelStepContainer*>(form->Board()->Step());
    state.counters["boards"] = p ? double(p->Instances().Count()) : 0;
    form.reset();
    state.ResumeTiming();
  }
  PanelEditorPages::ScriptFolder().clear();
}
BENCHMARK(BM_DemoScript_100kFeatures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArmedOutlineMove_200Boards(benchmark::State& state) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  TFormMain form;
  form.resize(1400, 900);
  form.show();  // moves are painted: the overlay's repaint is part of a move
  form.SetProductFetcher(boardOf(2000));
  form.AddProductToPanel(&form, QStringLiteral("B"), 0, 0);
  auto* x = form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"));
  auto* y = form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"));
  x->setMaximum(99), y->setMaximum(99);
  x->setValue(20), y->setValue(10);
  form.Action(QStringLiteral("ActionPanelize"))->trigger();
  form.VwrFrame()->Viewer()->DrawStepItem(true);
  form.Action(QStringLiteral("ActionInsertText"))->trigger();
  PanelEditorPages& p = *form.Pages();
  p.EditText->setText(QStringLiteral("PANEL 4711"));
  p.ButtonPlaceText->click();
  p.ImageMouseEnter();
  int i = 0;
  for (auto _ : state) {
    p.ImageMouseMove({}, QPoint(100 + i % 600, 100 + (i / 600) % 400));
    QApplication::processEvents();
    ++i;
  }
  auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  state.counters["boards"] = panel ? double(panel->Instances().Count()) : 0;
  state.counters["armed"] = p.ButtonPlaceText->isChecked() ? 1 : 0;
}
BENCHMARK(BM_ArmedOutlineMove_200Boards)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
