// The quotation frame's figures: evaluating 20 price lists for a full grid of 6 lead times x 8
// quantities (the seeded standard list, renumbered), and one redraw of the quote grid's 48 cells.
// Offscreen; its own main makes the QApplication the grid needs.
#include "SeedPriceLists.h"
#include "orders/QuoteEval.h"
#include "orders/fraQuoteGrid.h"
#include "pricing/trnPriceList.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

namespace {

std::unique_ptr<TtrnProduct> board() {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(1);
  p->SetLayers(4);
  p->SetSizeX(160);
  p->SetSizeY(100);
  p->SetBuildup(QStringLiteral("1600=P 18 x 35 x 35 x 18 P"));
  p->SetHolesPT(400);
  p->SetWeight(60);
  return p;
}

// Each list starts from a fresh copy of the seeded text, as replace edits in place; the last
// becomes id 120, no 20. The searched text must match the seed exactly: without a match replace
// changes nothing and reports nothing, and all lists keep one id.
TtrnPriceLists twentyLists() {
  TtrnPriceLists lists;
  const QString text = server::seededPriceList(1);
  for (int no = 1; no <= 20; ++no) {
    QString t = text;
    t.replace(QStringLiteral("id=\"101\" no=\"1\""), QStringLiteral("id=\"%1\" no=\"%2\"").arg(100 + no).arg(no));
    lists.Put(std::make_unique<TtrnPriceList>(t));
  }
  return lists;
}

TQuoteEvalInput fullGrid(const TtrnPriceOffice& office) {
  TQuoteEvalInput in;
  in.Days = {3, 5, 10, 15, 20, 40};
  in.Qtys = {1, 5, 10, 25, 50, 100, 500, 1000};
  in.CountryID = 47;
  // Only the address is kept, so the caller's office has to outlive the returned input.
  in.Office = &office;
  in.Currency = {1, office.NOK};
  return in;
}

void BM_Quote_Evaluate20Lists(benchmark::State& state) {
  const TtrnPriceLists lists = twentyLists();
  auto p = board();
  TtrnPriceOffice office;
  office.Panel = 25;
  const TQuoteEvalInput in = fullGrid(office);
  int valid = 0;
  for (auto _ : state) {
    const TtrnPriceQuoteArray a = EvaluateQuotes(lists, *p, in);
    valid = a.ValidCount();
    benchmark::DoNotOptimize(valid);
  }
  // Shows how many cells of the last pass were valid, so a fast time from lists that quote nothing
  // can be told apart.
  state.counters["validCells"] = valid;
  state.SetItemsProcessed(state.iterations() * 20 * 48);
}
BENCHMARK(BM_Quote_Evaluate20Lists)->Unit(benchmark::kMillisecond);

void BM_Quote_GridRedraw(benchmark::State& state) {
  const TtrnPriceLists lists = twentyLists();
  auto p = board();
  TtrnPriceOffice office;
  const TQuoteEvalInput in = fullGrid(office);
  TfraQuoteGrid grid;
  // The grid is given a plain pointer; p is declared before it and so is destroyed after it.
  grid.SetProduct(p.get());
  // These two strings repeat the Days and Qtys of fullGrid and have to change with them.
  grid.SetDayStr(QStringLiteral("3,5,10,15,20,40"));
  grid.SetQtyStr(QStringLiteral("1,5,10,25,50,100,500,1000"));
  grid.SetQuotes(EvaluateQuotes(lists, *p, in));
  grid.show();
  // Handles the events of the first showing before the clock starts.
  QApplication::processEvents();
  for (auto _ : state) {
    grid.Refresh();
    // repaint draws at once, whereas update would wait for an event loop that does not run here.
    grid.grid->viewport()->repaint();  // the cells drawn, not only their texts set
  }
}
BENCHMARK(BM_Quote_GridRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is made, which picks the platform then; a value already set
  // is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
