// The product detail page on every browser selection (at most 200 ms each), the connector
// catalogue of 2,000 rows (at most 300 ms to load) and repricing after a variant change (at most
// 20 ms), all against the local server over loopback.
#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/AppPaths.h"
#include "product/ProductBackend.h"
#include "product/TQProduct.h"
#include "specs/dlgConnChooser.h"
#include "specs/fraConnChooser.h"
#include "app/fraProdSpecs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// A logged-in session on a fresh local server.
struct Session {
  QTemporaryDir root;
  ServerProcess server;
  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<ZivProductBackend> products;
  Session() {
    setAppPathsRootForTesting(root.path());
    if (!server.Started()) return;
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(server.Url());
    access->Login(QStringLiteral("demo"), kDemoPassword);
    products = std::make_unique<ZivProductBackend>(dmBrowserZIV(), dmOfficeZIV());
    setProductBackend(products.get());
  }
  ~Session() {
    setProductBackend(nullptr);
    products.reset();
    access.reset();
    setAppPathsRootForTesting({});
  }
};

std::unique_ptr<TTQProduct> browserRow(const QString& number) {
  auto p = std::make_unique<TTQProduct>();
  const int32_t id = dmBrowserZIV().GetProductId(number);
  p->SetNVPs(dmBrowserZIV().GetProductSpecs(id)->FieldByName(QStringLiteral("nvps")).AsString());
  p->SetProdID(id);
  p->SetProdNr(number);
  return p;
}

// 100 selections alternating a board and an assembly built on it: the step, file list and rows
// are the browser's; the page loads its sheet, tools, build-up and components.
void BM_ProdSpecs_Load100Selections(benchmark::State& state) {
  Session s;
  if (!s.access) {
    state.SkipWithError(s.server.Error().toUtf8().constData());
    return;
  }
  std::unique_ptr<TQelBoard> board;
  QBuffer archive;
  static_cast<void>(TQelOpenFile::OpenProduct(board, QStringLiteral("100001"), archive,
                                              fpNonGraphic, QString(), 0, false));
  const std::unique_ptr<TTQProduct> brd = browserRow(QStringLiteral("100001"));
  TTQProduct assy;
  assy.SetProdTypeID(18);
  assy.SetProdNr(QStringLiteral("A100001"));
  assy.SetBasedOn(QStringLiteral("100001"));
  const QStringList files = dmBrowserZIV().GetProductFileList(brd->ProdID()).split(QStringLiteral("\r\n"));
  TfraProdSpecs page;
  page.resize(1500, 800);
  page.show();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      if (i % 2)
        page.Load(&assy, board->Step(), &files);
      else
        page.Load(brd.get(), board->Step(), &files);
    }
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ProdSpecs_Load100Selections)->Unit(benchmark::kMillisecond)->Iterations(3);

// The chooser's tree from a catalogue of 2,000 connectors, fetched over loopback.
void BM_ConnChooser_Reload2000(benchmark::State& state) {
  Session s;
  if (!s.access) {
    state.SkipWithError(s.server.Error().toUtf8().constData());
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(s.server.DbPath());
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT variants, price, image FROM connectorclasses WHERE id = 2"));
    q.next();
    const QVariant variants = q.value(0), price = q.value(1), image = q.value(2);
    db.transaction();
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO connectorclasses VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 100; i < 2096; ++i) {
      const QString cls = QStringLiteral("Class %1").arg(i / 100);
      const double pitch = 1.0 + (i / 10 % 10) * 0.25;
      ins.addBindValue(i);
      ins.addBindValue(cls);
      ins.addBindValue(pitch);
      ins.addBindValue(i % 2);
      ins.addBindValue(QStringLiteral("%1, %2 pitch, variant %3").arg(cls).arg(pitch).arg(i));
      ins.addBindValue(variants);
      ins.addBindValue(QStringLiteral("Specs of %1").arg(i));
      ins.addBindValue(price);
      ins.addBindValue(image);
      ins.exec();
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  TdlgConnChooser d;
  for (auto _ : state) d.Reload();
  state.counters["rows"] = double(d.elt->topLevelItemCount());
}
BENCHMARK(BM_ConnChooser_Reload2000)->Unit(benchmark::kMillisecond);

// A variant change: the frame rebuilds name and description, the chooser reprices it through
// list 13 (the server asked whether the connector exists).
void BM_ConnChooser_RepriceOnVariantChange(benchmark::State& state) {
  Session s;
  if (!s.access) {
    state.SkipWithError(s.server.Error().toUtf8().constData());
    return;
  }
  TdlgConnChooser d;
  d.PrepareShow();
  for (QTreeWidgetItemIterator it(d.elt); *it; ++it)
    if ((*it)->text(4).startsWith(QStringLiteral("Pin header, 2.54 pitch, THT"))) d.elt->setCurrentItem(*it);
  int pick = 0;
  for (auto _ : state) d.fraProd->Choose(3, ++pick % 8);
}
BENCHMARK(BM_ConnChooser_RepriceOnVariantChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
