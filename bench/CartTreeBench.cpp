// The cart's rebuild with many positions: the tree with its child lines and the totals. Without a
// login the cart has no retail currency, so the repricing passes are skipped here; their cost is
// BM_Cart_Reprice's (qel_bench).
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/fraCart.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnPriceRecords.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <QTreeWidget>

namespace {

void BM_CartTree_LoadTree(benchmark::State& state) {
  QLoggingCategory::setFilterRules(QStringLiteral("qel.orders.cart.warning=false"));  // "no cart rules", every rebuild
  TdmAccessZIV access;
  TdmBrowserZIV browser(access);
  TBackendBusDocServices docs(access, browser);
  TfraCart cart(access, browser, docs);
  TtrnProduct board;
  board.SetNVPs(QStringLiteral("ProductTypeID=1\r\nProductName=Bench board\r\nProductNumber=100001"));
  board.SetProdNr(QStringLiteral("100001"));
  board.SetName(QStringLiteral("Bench board"));
  TtrnProduct stencil;
  stencil.SetNVPs(QStringLiteral("ProductTypeID=2\r\nProductName=Bench stencil\r\nProductNumber=100063"));
  stencil.SetProdNr(QStringLiteral("100063"));
  stencil.SetName(QStringLiteral("Bench stencil"));
  for (int i = 0; i < state.range(0); ++i) {
    TtrnPriceQuote q;
    q.Valid = true;
    q.Days = 3 + i % 5;
    q.Qty = 10 + i;
    q.SiteID = 1 + i % 2;
    q.RBase = Amount::fromValue(1000 + 10 * i);
    q.RStart = Amount::fromValue(i % 3 == 0 ? 500 : 0);
    q.Ship = Amount::fromValue(150);
    q.Tarnis = Amount::fromValue(60);
    cart.AddPosition(q, i % 7 == 0 ? stencil : board, QStringLiteral("1411-2323-2012-34567"));
  }
  for (auto _ : state) {
    cart.LoadTree();
    benchmark::DoNotOptimize(cart.tree->topLevelItemCount());
  }
}
BENCHMARK(BM_CartTree_LoadTree)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
