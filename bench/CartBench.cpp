/*
 * Times two steps of the shopping cart, repricing it and turning it into an order, on positions
 * made up in memory. Reprice works on the cart in place, and the order is built from a cart
 * repriced once before the loop. Repricing runs at sizes from 8 to 512 to show how its time grows.
 */
#include "orders/CartPos.h"

#include <benchmark/benchmark.h>

namespace {

// A cart of mixed positions: boards from two sites and dates, accessories, stencils.
std::vector<TCartPos> mixedCart(int n) {
  std::vector<TCartPos> cart;
  const QDate day(2026, 3, 2);
  for (int i = 0; i < n; ++i) {
    TCartPos p;
    p.PosId = i + 1;
    p.ProductType = (i % 5 == 0) ? 1 : (i % 5 == 1) ? 25 : (i % 5 == 2) ? 26 : (i % 5 == 3) ? 35 : 40;
    p.IsBoard = p.ProductType == 1;
    // Boards are every fifth position, so this holds for every tenth: position 10 is such a board
    // at site 1, position 15 a board at site 2.
    p.IsShenzhen = p.IsBoard && i % 2 == 0;
    p.IsStencil = p.ProductType == 40;
    p.Qty = 1 + i % 4;
    p.Days = 3 + i % 5;
    p.SiteId = 1 + i % 2;
    p.Due = day.addDays(i % 3);
    p.RBase = Amount::fromValue(100 + i);
    p.Tarnis = Amount::fromValue(50);
    p.QuotedShip = p.Ship = Amount::fromValue(80 + i % 7);
    cart.push_back(p);
  }
  return cart;
}

void BM_Cart_Reprice(benchmark::State& state) {
  std::vector<TCartPos> cart = mixedCart(int(state.range(0)));
  for (auto _ : state) {
    Reprice(cart, 1, 0.1f);
    benchmark::DoNotOptimize(cart.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Cart_Reprice)->RangeMultiplier(4)->Range(8, 512)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_Cart_BuildOrder(benchmark::State& state) {
  std::vector<TCartPos> cart = mixedCart(int(state.range(0)));
  Reprice(cart, 1, 0.1f);
  const CartOrderContext ctx;
  for (auto _ : state) benchmark::DoNotOptimize(BuildCartOrder(cart, ctx));
}
BENCHMARK(BM_Cart_BuildOrder)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
