// Shows the product specification container as a user meets it and takes a screenshot of the
// virtual display (run under xvfb-run):
//   prodspec_screens <out.png> seeded <server url> [tab]
//   prodspec_screens <out.png> <fixture file> <type id or 0> [tab]
//   prodspec_screens <out.png> bevel
// tab: board | stats | options. The container is editable and highlights extra-cost values.
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "product/trnProduct.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "specs/ProdSpecSession.h"
#include "specs/dlgConfigBevel.h"
#include "specs/fraProdSpec.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
void shootLater(const QString& out, QWidget* w) {
  // The delay gives the window time to appear and paint. The timer is bound to w, so it never
  // fires on a destroyed window, and out is copied because this function returns long before the
  // timer does.
  QTimer::singleShot(900, w, [out, w] {
    // Waits until the import program has finished. It captures the whole display, so w may close
    // only afterwards.
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), out});
    // Closing ends the dialog's own loop in bevel mode, and the quit after it ends app.exec() in
    // the other modes.
    w->close();
    QApplication::quit();
  });
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  // Points the application's paths at a temporary folder, which is removed when main returns.
  setAppPathsRootForTesting(appRoot.path());
  applySmokeyQuartzKamri(app);
  if (argc < 3) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString mode = QString::fromLocal8Bit(argv[2]);

  if (mode == QStringLiteral("bevel")) {
    TdlgConfigBevel::SetRunnerForTesting([&](TdlgConfigBevel& d) {
      d.move(100, 100);
      d.show();
      // Must be scheduled before exec(), which blocks until the dialog closes.
      shootLater(out, &d);
      return d.exec();
    });
    int32_t angle = 30, backoff = 500;
    TdlgConfigBevel::Execute(1600, angle, backoff);
    return 0;
  }

  // The order of these declarations matters: they are destroyed in reverse, so the product goes
  // before the backend, and the backend before the modules it refers to. The window, declared
  // later still, goes before the product it shows.
  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browser;
  std::unique_ptr<TdmOfficeZIV> office;
  std::unique_ptr<ZivProductBackend> backend;
  std::unique_ptr<TtrnProduct> product;
  QString tab;
  if (mode == QStringLiteral("seeded") && argc > 3) {
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(QString::fromLocal8Bit(argv[3]));
    access->Login(QStringLiteral("demo"), QStringLiteral("demo"));
    browser = std::make_unique<TdmBrowserZIV>(*access);
    office = std::make_unique<TdmOfficeZIV>(*access);
    backend = std::make_unique<ZivProductBackend>(*browser, *office);
    setProductBackend(backend.get());
    product = std::make_unique<TtrnProduct>(browser->GetProductId(QStringLiteral("100001")));
    tab = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
  } else if (argc > 3) {
    QFile f(mode);
    if (!f.open(QIODevice::ReadOnly)) return 3;
    product = std::make_unique<TtrnProduct>(QString::fromUtf8(f.readAll()));
    const int type = QString::fromLocal8Bit(argv[3]).toInt();
    // A type of 0, or text that is no number, keeps the type from the fixture.
    if (type) product->SetProdTypeID(type);
    if (product->ProdID() == 0) product->SetProdID(1);  // a stored product shows its extra-cost marks
    tab = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    SetProdSpecSessionForTesting(ProdSpecSession{true, true, false, true, 1});
  } else {
    return 2;
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Product ") + product->ProdNr());
  auto* l = new QVBoxLayout(&window);
  // The window owns the container and deletes it.
  auto* spec = new TfraProdSpec(&window);
  l->addWidget(spec);
  spec->SetHighlight(true);
  spec->SetShowOpt(true);
  spec->SetProduct(product.get());
  spec->EnableProductControls(true);
  // Chosen after SetProduct, which opens the tab that suits the kind. With "board" or no tab
  // argument that choice stays.
  if (tab == QStringLiteral("stats")) spec->pag->setCurrentIndex(stStats);
  if (tab == QStringLiteral("options")) spec->pag->setCurrentIndex(stOptions);
  window.resize(620, 820);
  window.move(20, 20);
  window.show();
  shootLater(out, &window);
  return app.exec();
}
