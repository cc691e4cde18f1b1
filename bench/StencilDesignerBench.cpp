// The stencil designer's state on the generated board of about 100,000 openings per side.
// Targets: taking the product in 5 s, the global adjustment of both sides 2 s, the deviation
// check 200 ms, one bottom mirroring 300 ms, a selection repeated over a 10 x 10 array 300 ms, the
// view refresh with 20,000 drills 50 ms (without painting).
#include "StencilBoardGen.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilFootprintLists.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// A designer that has already taken over a fresh board. Generating and loading are slow, so
// callers do this before their loop or with the clock stopped.
std::unique_ptr<StencilDesigner> loaded() {
  auto d = std::make_unique<StencilDesigner>();
  d->LoadProductBoard(stencilbench::makeBoard(), QStringLiteral("Bench"), QStringLiteral("1"));
  return d;
}

void BM_StencilDesignerLoadProductBoard(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = stencilbench::makeBoard();
    // The board is moved into the designer, so neither can serve a second round; both are made new
    // outside the timing.
    auto d = std::make_unique<StencilDesigner>();
    state.ResumeTiming();
    if (!d->LoadProductBoard(std::move(board), QStringLiteral("Bench"), QStringLiteral("1"))) state.SkipWithError("not loaded");
    state.PauseTiming();  // freeing the board is not part of the work
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilDesignerLoadProductBoard)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilDesignerGlobalAdjustment(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The adjustment changes the openings, so each round starts from a newly loaded board instead
    // of adjusting an adjusted one.
    auto d = loaded();
    d->controls.adjustValue = -10;
    state.ResumeTiming();
    int answer = 100;
    d->ApplyGlobalAdjustmentToStep(d->StencilBoard->Step(), answer, 0);
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilDesignerGlobalAdjustment)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilDesignerCheckReductionDeviations(benchmark::State& state) {
  auto d = loaded();
  d->controls.adjustValue = -10;
  int answer = 100;
  // The adjustment is applied once before the loop, so the check has changed openings to look at
  // and its time holds nothing of the adjustment.
  d->ApplyGlobalAdjustmentToStep(d->StencilBoard->Step(), answer, 0);
  for (auto _ : state) benchmark::DoNotOptimize(d->CheckReductionDeviations(true));
}
BENCHMARK(BM_StencilDesignerCheckReductionDeviations)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilDesignerMirrorBottomData(benchmark::State& state) {
  auto d = loaded();
  // The same designer is mirrored again and again, so each round starts from what the one before
  // left.
  for (auto _ : state) benchmark::DoNotOptimize(d->MirrorBottomData(true, false));
}
BENCHMARK(BM_StencilDesignerMirrorBottomData)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_StencilDesignerSelectInBoxReplicated(benchmark::State& state) {
  auto d = loaded();
  TQelStepItem* step = d->StencilBoard->Step();
  const TQelBox all =
      step->FLayers.GetFirstItemWithLayerID(StLayerPasteTop)->CalculateBoundingBox(true);
  // The board read as a 10 x 10 array of equal boards; the box covers the first one.
  QString report;
  // The report wants millimetres while boxes are in nanometres, hence 1e6; the further 10 splits
  // the box into ten columns and rows. A box 480 mm wide gives a step of 48 mm.
  const double w = all.GetWidth() / 1e6 / 10, h = all.GetHeight() / 1e6 / 10;
  // Instances are numbered from 1 along each row: column 2 of row 3 (both from 0) is INST.33.
  for (int j = 0, n = 1; j < 10; ++j)
    for (int i = 0; i < 10; ++i, ++n)
      report += QStringLiteral("INST.%1 B=X%2 Y%3 ROT0\n")
                    .arg(n)
                    .arg(all.W / 1e6 + i * w)
                    .arg(all.S / 1e6 + j * h);
  d->fPanelReport.Create(report);
  // Without a recognised array the selection would not be repeated, and the time would stand for a
  // different job.
  if (!d->fPanelReport.IsArray()) state.SkipWithError("no array");
  d->EnsureWorkLayers();
  step->AddLayerItem(std::make_unique<TQelLayerItem>(4129), QString());
  // LastLayer() is the layer added just above, so nothing may be added in between.
  step->LastLayer()->FLayerID.SetVisible(true);
  d->fInsideInstanceOne = true;
  d->FSelectMode = smSelect;
  // The step goes back from millimetres to nanometres, so this box spans exactly one instance, the
  // one at the lower left corner.
  const TQelBox first(all.W, all.S, all.W + int32_t(w * 1e6), all.S + int32_t(h * 1e6));
  int selected = 0;
  for (auto _ : state) selected = d->SelectInBox(first, StLayerPasteTop, false);
  state.counters["selected"] = selected;
}
BENCHMARK(BM_StencilDesignerSelectInBoxReplicated)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilDesignerShowLayers(benchmark::State& state) {
  auto d = loaded();
  TQelStepItem* step = d->StencilBoard->Step();
  // 20,000 through drills in the display layer and both work copies.
  for (const int32_t id : {StLayerDrillThrough, 2058, 2059}) {
    // A layer that is already there is emptied and reused. A second one with the same number would
    // stay hidden behind it, as lookups return the first match.
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    if (!l) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
      l = step->LastLayer();
    }
    l->Clear();
    // The features below go in through LastSet(), so the emptied layer needs a set again.
    l->AddSetItem(0);
    auto drill = std::make_unique<TQelShBasic>(300000, ShRound, 0.0f);
    drill->CalculateBoundingBox();
    TQelShape* s = l->FShapes.Add(std::move(drill));
    // 200 columns by 100 rows at 1 mm spacing, all sharing the one shape owned by this layer.
    for (int i = 0; i < 20000; ++i) {
      auto f =
          std::make_unique<TQelFePadItem>(TQelPoint((i % 200) * 1000000, (i / 200) * 1000000), s);
      f->CalculateBoundingBox();
      l->LastSet()->AddFeature(std::move(f));
    }
  }
  for (auto _ : state) d->ShowLayers({StLayerPasteTop}, 1, false, -1);
  // Counted after the refreshes, so the figure shows how many drills the display layer still holds
  // and not just how many were put in.
  state.counters["drills"] =
      double(step->FLayers.GetFirstItemWithLayerID(StLayerDrillThrough)->FeatureCount());
}
BENCHMARK(BM_StencilDesignerShowLayers)->Unit(benchmark::kMillisecond)->Iterations(5);

// Target 50 ms: the ratio panel over every aperture of both paste layers.
void BM_StencilDesignerUpdateRatios(benchmark::State& state) {
  auto d = loaded();
  // Set before the loop, so every round works out the ratios for the same thickness.
  d->fStencilThickness = 120;
  for (auto _ : state) {
    d->UpdateRatios();
    benchmark::DoNotOptimize(d->FAreaRatio);
  }
}
BENCHMARK(BM_StencilDesignerUpdateRatios)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The editing tools on the same board. Targets: the selective adjustment of 1,000 boxes 1 s,
// "Highlight all components in list" over 15,000 components 500 ms, the pad-size highlight
// 100 ms, deleting 10,000 selected boxes 1 s, transferring 20,000 holes 1 s, a group edit of
// 2,000 components 2 s.

namespace {

// The selection as the mouse leaves it: a copy of every n-th top opening up to count boxes.
void selectOpenings(StencilDesigner& d, int count) {
  TQelStepItem* step = d.StencilBoard->Step();
  // The lookup of layer 4097 below is used without a null check, so the work layers have to exist
  // first.
  d.EnsureWorkLayers();
  TQelLayerItem* sel = step->FLayers.GetFirstItemWithLayerID(4097);
  sel->Clear();
  sel->AddSetItem(0);
  TQelLayerItem* paste = step->FLayers.GetFirstItemWithLayerID(StLayerPasteTop);
  const TQelListFeature& fs = paste->LastSet()->FFeatures;
  // Spreads the picks over the whole side: 98,094 openings and a count of 1,000 give a stride of
  // 98. The minimum of 1 matters when count exceeds the openings, since a stride of 0 would never
  // advance. count itself must not be 0.
  const qsizetype stride = std::max<qsizetype>(1, fs.Count() / count);
  // The count limit is needed as well as the end of the list: with 10,000 boxes the stride is 9,
  // which alone would pick 10,900 openings.
  for (qsizetype i = 0; i < fs.Count() && sel->FeatureCount() < count; i += stride) {
    auto c = fs.GetItem(i)->Clone(TQelPoint(0, 0), 0, false);
    // Gives the copy a shape from the selection layer's own list, so it does not depend on one
    // owned by the paste layer. Equal shapes are shared. The bounding box follows, because it
    // depends on the shape.
    c->SetShape(sel->FShapes.GetOrAddShape(fs.GetItem(i)->Shape()->Clone(0, false)));
    c->CalculateBoundingBox();
    sel->LastSet()->AddFeature(std::move(c));
  }
  // Done last, so the layer's box takes in all the copies.
  sel->CalculateBoundingBox(true);
}

}  // namespace

void BM_StencilDesignerSetSelectedAsGMode(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = loaded();
    // Mode, side and reference are set directly on the designer, standing in for the window's
    // controls. They and the selection must be ready before the clock starts, as the timed call
    // takes only the step.
    d->FGMode = gmSelctiveAdjust;
    d->FSelectMode = smSelectAdd;
    d->controls.adjustSelected.checked.top = true;
    d->controls.copperAsReference = true;
    d->controls.adjustValue = -20;
    selectOpenings(*d, 1000);
    state.ResumeTiming();
    d->SetSelectedAsGMode(d->StencilBoard->Step());
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  // The number asked of selectOpenings, not a count taken from the result.
  state.counters["boxes"] = 1000;
}
BENCHMARK(BM_StencilDesignerSetSelectedAsGMode)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilDesignerHighlightAllComponents(benchmark::State& state) {
  auto d = loaded();
  NamePasteFromPadLayer(*d->StencilBoard);
  BuildFootprintLists(*d->StencilBoard, d->LPnpTop, d->LPnpBottom, false);
  std::vector<const TStPnpItem*> all;
  // These pointers lead into LPnpTop, so that list must not be rebuilt or cleared while the loop
  // uses them.
  for (qsizetype i = 0; i < d->LPnpTop.Count(); ++i) all.push_back(d->LPnpTop.Items(i));
  int n = 0;
  for (auto _ : state) {
    // Empties the selection so each round highlights from nothing and does not add to the last
    // round's copies. This clearing is inside the timed part.
    d->StencilBoard->Step()->FLayers.GetFirstItemWithLayerID(4097)->Clear();
    n = d->HighlightComponents(all);
  }
  state.counters["components"] = double(all.size());
  state.counters["openings"] = n;
}
BENCHMARK(BM_StencilDesignerHighlightAllComponents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilDesignerHighlightPadsBySize(benchmark::State& state) {
  auto d = loaded();
  int n = 0;
  for (auto _ : state) n = d->HighlightPadsBySize(true, false, true, 0.5);
  state.counters["pads"] = n;
}
BENCHMARK(BM_StencilDesignerHighlightPadsBySize)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StencilDesignerRemoveSelectedFeatures(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = loaded();
    d->FGMode = gmDeleteObjects;
    d->FSelectMode = smSelectAdd;
    d->controls.deleteSide.checked.top = true;
    selectOpenings(*d, 10000);
    state.ResumeTiming();
    // The selected boxes are unmoved copies of openings, so each has the same extent as its
    // original; crIdentical is accepted along with crSurrounds.
    d->RemoveSelectedFeatures(StLayerPasteTop, false, TQelBoxCheckResults{crSurrounds, crIdentical});
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.counters["boxes"] = 10000;
}
BENCHMARK(BM_StencilDesignerRemoveSelectedFeatures)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StencilDesignerTransferHoles(benchmark::State& state) {
  auto d = loaded();
  TQelStepItem* step = d->StencilBoard->Step();
  // The drills shown (766) are refilled from the side's work copies on every refresh: all three
  // hold the 20,000 holes.
  for (const int32_t id : {StLayerDrillThrough, 2058, 2059}) {
    TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
    if (!l) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
      l = step->LastLayer();
    }
    l->Clear();
    l->AddSetItem(0);
    TQelShape* tool = l->FShapes.GetOrAddShape(std::make_unique<TQelShDrillTool>(300000, true));
    for (int i = 0; i < 20000; ++i) {
      // Rows run from -1 mm down to -100 mm, away from the generated openings, which all lie at
      // positive Y. Hole 0 is at (0, -1) mm and hole 19,999 at (199, -100) mm.
      auto h = std::make_unique<TQelFeHoleItem>(TQelPoint((i % 200) * 1000000, -(i / 200 + 1) * 1000000), tool, true);
      h->CalculateBoundingBox();
      l->LastSet()->AddFeature(std::move(h));
    }
    // The selection below uses this layer's BoundBox(), so the box has to be worked out after the
    // last hole is in.
    l->CalculateBoundingBox(true);
  }
  TQelLayerItem& drill = *step->FLayers.GetFirstItemWithLayerID(StLayerDrillThrough);
  d->FGMode = gmTransfereObjects;
  d->FSelectMode = smSelect;
  d->controls.transferSide.checked.top = true;
  d->fSelectedLayerID = StLayerDrillThrough;
  d->transfer.oversize = true;
  d->transfer.oversizeMm = 0.1;
  int n = 0;
  // The box of the whole drill layer is the selection, so it spans all 20,000 holes. n keeps the
  // last round's result.
  for (auto _ : state) n = d->TransferSelect(drill.BoundBox());
  state.counters["holes"] = n;
}
BENCHMARK(BM_StencilDesignerTransferHoles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StencilDesignerGroupEdit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = loaded();
    NamePasteFromPadLayer(*d->StencilBoard);
    BuildFootprintLists(*d->StencilBoard, d->LPnpTop, d->LPnpBottom, false);
    std::vector<TStPnpItem*> chips;
    // Designators starting with R belong to the generator's two-pad chips; the other parts begin
    // with U or IC. The first 2,000 of the 11,697 are taken.
    for (qsizetype i = 0; i < d->LPnpTop.Count() && chips.size() < 2000; ++i)
      if (d->LPnpTop.Items(i)->Designator().startsWith(QLatin1Char('R'))) chips.push_back(d->LPnpTop.Items(i));
    // The model is the first chip itself and not a copy, so it is also a member of the group being
    // edited.
    TStPnpItem& model = *chips.front();
    TStUserShapeItem* u = model.fLUserShList.Items(0);
    u->FNewSplitType = sstHomePlate;
    // The parameters come from the opening's own original size: a height of 1,200,000 nm makes
    // FNewParD 400,000 nm.
    u->FNewParA = u->FOrgHeight;
    u->FNewParB = u->FOrgWidth;
    u->FNewParC = 50000;
    u->FNewParD = u->FOrgHeight / 3;
    // The fields above were written directly, so the item is told of the change before the edit is
    // applied.
    model.SetUserShapeChanged();
    state.ResumeTiming();
    d->ApplyGroupEdit(chips, model);
    state.PauseTiming();
    // chips exists only inside the round, so the counter is set here. Its pointers and model lead
    // into d and are dead after the reset.
    state.counters["components"] = double(chips.size());
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StencilDesignerGroupEdit)->Unit(benchmark::kMillisecond)->Iterations(2);
