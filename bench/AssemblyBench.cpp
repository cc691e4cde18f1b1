// The component search's speed targets: reading a 500-part answer, the pricing estimator's tree
// for 500 parts x 30 sellers x 5 offers, and the size of one Parts request for 500 IDs. Runs
// offscreen; its own main makes the application object the estimator needs.
#include "assembly/Octopart.h"
#include "assembly/dlgOctopartOffers.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Pads to 20 digits, which fixes the size of the request: part 1 is 00000001000000007919. The
// factor 7919 keeps the IDs distinct.
QString partId(int i) {
  return QStringLiteral("%1").arg(1000000000000LL + i * 7919LL, 20, 10, QLatin1Char('0'));
}

// A Parts answer as the service writes it: every seller with its company and offers with four
// price breaks.
QByteArray partsAnswer(int parts, int sellers, int offers, int breaks = 4) {
  QJsonArray list;
  for (int p = 0; p < parts; ++p) {
    QJsonArray sellerList;
    for (int s = 0; s < sellers; ++s) {
      QJsonArray offerList;
      for (int o = 0; o < offers; ++o) {
        QJsonArray prices;
        for (const int q : {1, 10, 100, 1000}) {
          // Keeps the quantities below 10 to the power of breaks: 1 leaves the quantity 1 alone, 4
          // leaves all of 1, 10, 100 and 1000.
          if (q >= std::pow(10, breaks)) break;
          prices.append(QJsonObject{{"quantity", q},
                                    {"price", 0.1 + o * 0.01},
                                    {"currency", "USD"},
                                    {"convertedPrice", 0.95 + o * 0.01}});
        }
        offerList.append(QJsonObject{{"sku", QStringLiteral("SKU-%1-%2-%3").arg(p).arg(s).arg(o)},
                                     {"inventoryLevel", 5000 + o},
                                     {"packaging", "Cut Tape"},
                                     {"moq", 1},
                                     {"prices", prices}});
      }
      // The flags follow the seller's number: 0, 3 and 6 are authorized, 6 and 13 are brokers, so
      // seller 6 is both. An answer with four sellers has no broker.
      sellerList.append(
          QJsonObject{{"company", QJsonObject{{"name", QStringLiteral("Seller %1").arg(s)},
                                              {"homepageUrl", "https://s.example.com"}}},
                      {"isAuthorized", s % 3 == 0},
                      {"isBroker", s % 7 == 6},
                      {"offers", offerList}});
    }
    list.append(QJsonObject{
        {"id", partId(p)},
        {"mpn", QStringLiteral("MPN-%1").arg(p)},
        {"manufacturer", QJsonObject{{"name", "Kestrel Passives"}, {"isVerified", true}}},
        {"shortDescription", "Thick film resistor 10 kOhm 1% 0603"},
        {"slug", QStringLiteral("/part/kestrel/mpn-%1").arg(p)},
        {"v3uid", QStringLiteral("v3-%1").arg(p)},
        {"sellers", sellerList}});
  }
  return QJsonDocument(QJsonObject{{"data", QJsonObject{{"supParts", list}}}})
      .toJson(QJsonDocument::Compact);
}

void BM_Octopart_ReadPartsAnswer(benchmark::State& state) {
  // The argument is the number of sellers. At 10 the answer holds 500 * 10 * 3 = 15,000 offers. It
  // is built before the loop, so only the reading is timed.
  const QByteArray answer = partsAnswer(500, int(state.range(0)), 3);
  for (auto _ : state) {
    // A fresh error list for each pass, so that nothing piles up from one reading to the next.
    OctoAnswerErrors errors;
    benchmark::DoNotOptimize(ReadPartsAnswer(answer, errors));
  }
  state.counters["answer_MB"] = double(answer.size()) / (1024 * 1024);
  state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_Octopart_ReadPartsAnswer)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// One request carries every ID: its body for 500 IDs of 20 characters.
void BM_Octopart_PartsRequestBody(benchmark::State& state) {
  QStringList ids;
  for (int i = 0; i < 500; ++i) ids << partId(i);
  // 500 IDs of 20 characters and 499 commas make 10,499 characters, the part of the body that
  // grows with the number of parts.
  const QString joined = ids.join(u',');
  TOctoArgs args;
  args.Init();
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray body = GraphQLBody(PartsQueryText(joined, args, true));
    size = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_KB"] = double(size) / 1024;
}
BENCHMARK(BM_Octopart_PartsRequestBody)->Unit(benchmark::kMicrosecond);

void BM_OctopartOffers_PopulateTree(benchmark::State& state) {
  OctoAnswerErrors errors;
  const std::vector<TOctoPart> parts =
      ReadPartsAnswer(partsAnswer(500, 30, 5, 1), errors);  // one break: within the 16 MB limit
  QString request;
  for (int p = 0; p < 500; ++p) request += partId(p) + QStringLiteral("=MPN-%1|3\r\n").arg(p);
  TdlgOctopartOffers dlg;
  // Stands in for the service and returns the parts read above, whatever is asked. It is set
  // before the component list, so the dialog has its source by the time it gets the request.
  dlg.PartsSource = [&](const QString&, int32_t, const TOctoArgs&) { return parts; };
  dlg.SetQuantities(QStringLiteral("10"));
  dlg.SetCompList(request);
  dlg.CheckSuppliers(TdlgOctopartOffers::scAll);  // every offer row counts
  // The benchmark argument carries the enum value as a number and is cast back here, so one
  // function serves both methods.
  dlg.SetMethod(static_cast<TdlgOctopartOffers::Method>(state.range(0)));
  for (auto _ : state) {
    dlg.PopulateTree();
    benchmark::DoNotOptimize(dlg.Total());
  }
  state.counters["offer_rows"] = 500.0 * 30 * 5;
}
BENCHMARK(BM_OctopartOffers_PopulateTree)
    ->Arg(TdlgOctopartOffers::mLowest5)
    ->Arg(TdlgOctopartOffers::mAll)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin when the application object is made, so this must come first
  // for the run to need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir root;
  // The root is moved to a temporary directory before the setting is written, so ConfigIniPath
  // does not lead to the user's own configuration. The directory goes away when main ends.
  setAppPathsRootForTesting(root.path());
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"), 5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
