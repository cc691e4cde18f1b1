#include "pricing/trnPrice.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

// The quote screen prices every list for every cell of its grid on each option change: 10 lists
// of about 200 elements (nested categories, curves) for a 12-layer board and 48 cells must take at
// most 150 ms. Loading a collection of 2,000 elements must take at most 100 ms and grow linearly.
namespace {

const QString kTwelveLayers = QStringLiteral(
    "1600=P 18 1x1080 35 200 35 1x1080 35 200 35 1x1080 35 200 35 1x1080 35 200 35 1x1080 35 200 35 1x1080 18 P");

// Parameters a real list tests: order quantities and areas, counts, and the build-up's values.
const int32_t kParams[] = {3, 96, 9, 10, 547, 515, 516, 517, 544, 569, 576, 580, 581, 591, 592, 593, 2, 12, 102, 539};

std::unique_ptr<TtrnPriceElement> element(int i) {
  const int32_t id = kParams[i % std::size(kParams)];
  switch (i % 5) {
    case 0: return std::make_unique<TtrnPriceConstant>(id, 0, 0.01f * (i % 7 + 1), i % 4, 3, 0, 96);
    case 1: {
      TtrnPriceSegments c(0.5f);
      for (int k = 1; k <= 4; ++k) c.Add(TtrnPriceSegment(-0.1f * k, 2.0f + k, 10.0f * k * k, k % 2 == 0));
      return std::make_unique<TtrnPriceCurve>(id, 0, c, 0, 3, 0, 0);
    }
    case 2: {
      auto outer = std::make_unique<TtrnPriceCategory>(547, 1, 0.0f, 0.0f, QString());
      for (int32_t layers : {2, 4, 8, 16}) {
        auto inner = std::make_unique<TtrnPriceCategory>(2, 1, 0.0f, 0.0f, QString());
        for (int32_t days : {3, 5, 10, 20}) inner->AddKey(days, std::make_unique<TtrnPriceConstant>(id, 0, 1.0f + 0.01f * days, 1, 0, 0, 0));
        inner->SetElsePrice(std::make_unique<TtrnPriceConstant>(id, 0, 1.0f, 1, 0, 0, 0));
        outer->AddKey(layers, std::move(inner));
      }
      return outer;
    }
    case 3: return std::make_unique<TtrnPriceConstraint>(id, 3, -1.0f, 2e9f, QString());
    default: return std::make_unique<TtrnPriceConstant>(id, 0, 0.5f, 0, id, 2, 0);
  }
}

std::unique_ptr<TtrnPriceList> makeList(int32_t no) {
  auto l = std::make_unique<TtrnPriceList>();
  l->FNo = no;
  l->FSiteID = no % 2 + 1;
  const std::pair<TtrnPriceElementList*, int> sections[] = {{&l->FLimits, 20}, {&l->FFStart, 20}, {&l->FFBase, 70},
                                                            {&l->FRStart, 20}, {&l->FRBase, 50}, {&l->FShip, 20}};
  int i = no;
  for (const auto& [list, n] : sections)
    for (int k = 0; k < n; ++k) list->Add(element(i++));
  return l;
}

TtrnPriceLists makeLists(int count) {
  TtrnPriceLists lists;
  for (int32_t no = 1; no <= count; ++no) lists.Put(makeList(no));
  return lists;
}

void BM_Pricing_Grid10Lists48Cells(benchmark::State& state) {
  const TtrnPriceLists lists = makeLists(10);
  TtrnProduct board;
  board.SetProdTypeID(1);
  board.SetLayers(12);
  board.SetSizeX(160);
  board.SetSizeY(100);
  board.SetHolesPT(2400);
  board.SetBuildup(kTwelveLayers);
  const int32_t days[6] = {3, 5, 8, 10, 15, 20};
  const int32_t qtys[8] = {5, 10, 25, 50, 100, 250, 500, 1000};
  int valid = 0;
  for (auto _ : state) {
    TtrnPriceQuoteArray grid;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 8; ++c)
        grid.SetQuote(r + 1, c + 1, CheapestQuote(lists, board, TtrnPriceOrderPt::Create(qtys[c], days[r], 47, 1)));
    valid = grid.ValidCount();
    benchmark::DoNotOptimize(valid);
  }
  state.counters["valid"] = valid;
}
BENCHMARK(BM_Pricing_Grid10Lists48Cells)->Unit(benchmark::kMillisecond);

// A collection of n elements, nested ones counted: lists of 200 elements each, a mix of
// constraints, constants, curves and small categories (a category and its two elements count 3).
QString collectionText(int n) {
  TtrnPriceLists lists;
  int made = 0;
  for (int32_t no = 1; made < n; ++no) {
    auto l = std::make_unique<TtrnPriceList>();
    l->FNo = no;
    for (int k = 0; k < 200 && made < n; ++k) {
      const int32_t id = kParams[k % std::size(kParams)];
      TtrnPriceElementList& section = k % 3 == 0 ? l->FFBase : k % 3 == 1 ? l->FRBase : l->FLimits;
      if (k % 4 == 2) {
        auto c = std::make_unique<TtrnPriceCategory>(id, 1, 0.0f, 0.0f, QString());
        c->AddKey(10, std::make_unique<TtrnPriceConstant>(id, 0, 1.5f, 1, 0, 0, 0));
        c->SetElsePrice(std::make_unique<TtrnPriceConstant>(id, 0, 2.5f, 1, 0, 0, 0));
        section.Add(std::move(c));
        made += 3;
        k += 2;
      } else {
        section.Add(element(k % 5 == 2 ? k + 1 : k));
        ++made;
      }
    }
    lists.Put(std::move(l));
  }
  return lists.Write();
}

void BM_Pricing_LoadCollection(benchmark::State& state) {
  const QString text = collectionText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TtrnPriceLists lists;
    lists.Load(text);
    benchmark::DoNotOptimize(lists.Count());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_Pricing_LoadCollection)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
