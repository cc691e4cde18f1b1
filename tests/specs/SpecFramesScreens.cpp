// Shows each kind's specification frame in the container, with a product of that kind read from
// the local server (seeded, or published first from a fixture), and takes a screenshot of the
// virtual display (run under xvfb-run):
//   specframes_screens <out.png> <server url> stencil|fixture|mech|depanel|pallet|assembly|paint|otsprice
// The container is editable, as in a designer; "paint" shows the paint colour dialog; "otsprice"
// the price dialog of a seeded off-the-shelf product (100061, or the number after the kind), as the
// main window's command opens it.
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "specs/OTSPriceCommand.h"
#include "specs/ProdSpecSession.h"
#include "specs/dlgEditProd.h"
#include "specs/dlgPaintColor.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecMech.h"
#include "specs/fraProdSpecPallet.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

void shootLater(const QString& out, QWidget* w) {
  QTimer::singleShot(900, w, [out, w] {
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), out});
    w->close();
    QApplication::quit();
  });
}

QString fixtureText(const QString& name) {
  QFile f(testDataDir() + QStringLiteral("/products/") + name);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Publishes a fixture under a new number (the fixture's own may be taken by an earlier run).
int32_t publish(TdmBrowserZIV& browser,
                const QString& file,
                const QString& number,
                const QList<std::pair<QString, QByteArray>>& members = {}) {
  QString nvps = fixtureText(file);
  nvps.replace(QRegularExpression(QStringLiteral("ProductNumber=[^\r\n]*")),
               QStringLiteral("ProductNumber=") + number);
  QByteArray zip;
  std::unique_ptr<QBuffer> stream;
  if (!members.isEmpty()) {
    ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
    for (const auto& [name, bytes] : members) archive.Add(name, bytes);
    zip = archive.Commit();
    stream = std::make_unique<QBuffer>(&zip);
    stream->open(QIODevice::ReadOnly);
  }
  const int32_t existing = browser.GetProductId(number);
  return existing > 0 ? existing : browser.PublishProduct(nvps, 0, stream.get(), {});
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  applySmokeyQuartzKamri(app);
  if (argc < 4) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString kind = QString::fromLocal8Bit(argv[3]);

  if (kind == QStringLiteral("paint")) {
    TdlgPaintColor::SetRunnerForTesting([&](TdlgPaintColor& d) {
      d.move(60, 60);
      d.show();
      shootLater(out, &d);
      return d.exec();
    });
    TColorValue color = 0;
    QString name = QStringLiteral("RAL 5015 Sky blue");
    TdlgPaintColor::Execute(color, name);
    return 0;
  }

  TdmAccessZIV access;
  access.SetServerUrl(QString::fromLocal8Bit(argv[2]));
  // The price dialog is the office's: it sees every company's products.
  access.Login(kind == QStringLiteral("otsprice") ? QStringLiteral("office") : QStringLiteral("demo"), QStringLiteral("demo"));
  TdmBrowserZIV& browser = dmBrowserZIV();
  ZivProductBackend backend(browser, dmOfficeZIV());
  setProductBackend(&backend);
  SetProdSpecSessionForTesting(ProdSpecSession{true, true, false, false, 1});

  if (kind == QStringLiteral("otsprice")) {
    TdlgEditProd::SetRunnerForTesting([&](TdlgEditProd& d) {
      d.move(20, 20);
      d.show();
      shootLater(out, &d);
      return d.exec();
    });
    TtrnProduct p(browser.GetProductId(argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("100061")));
    EditOTSPrice(p);
    return 0;
  }

  int32_t id = 0;
  if (kind == QStringLiteral("fixture")) {
    id = publish(browser, QStringLiteral("fixture.txt"), QStringLiteral("F20001"));
  } else if (kind == QStringLiteral("assembly")) {
    id = browser.GetProductId(QStringLiteral("100003"));  // seeded
  } else if (kind == QStringLiteral("stencil")) {
    id = publish(browser, QStringLiteral("stencil.txt"), QStringLiteral("S20001"));
  } else if (kind == QStringLiteral("mech")) {
    id = publish(browser, QStringLiteral("mechpart.txt"), QStringLiteral("M20001"),
                 {{QStringLiteral("BoardSpecs.txt"), "x"},
                  {QStringLiteral("part.stl"), "solid x"},
                  {QStringLiteral("drawing.pdf"), "%PDF-1.4\n%%EOF\n"},
                  {QStringLiteral("M20001 assembly instructions.pdf"), "%PDF-1.4\n%%EOF\n"}});
  } else if (kind == QStringLiteral("depanel")) {
    id = publish(browser, QStringLiteral("depanel.txt"), QStringLiteral("D20001"));
  } else if (kind == QStringLiteral("pallet")) {
    id = publish(browser, QStringLiteral("pallet.txt"), QStringLiteral("W20001"));
  }
  if (id <= 0) return 3;
  TtrnProduct product(id);
  if (product.ProdID() == 0) product.SetProdID(id);  // a stored product shows its extra-cost marks
  if (kind == QStringLiteral("pallet")) {
    // A pocketed pallet (style 2) on antistatic material, 8 mm, as the pallet designer makes it.
    product.SetStyleID(210);
    product.SetStyleName(QStringLiteral("Antistatic"));
    product.SetMechSizeZ(8);
    product.SetDepthUm(1, 2500);
    product.SetDepthUm(2, 4000);
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Product ") + product.ProdNr());
  auto* l = new QVBoxLayout(&window);
  auto* spec = new TfraProdSpec(&window);
  l->addWidget(spec);
  spec->SetHighlight(true);
  spec->SetShowOpt(true);
  spec->SetCreatorMode(kind == QStringLiteral("depanel"));
  spec->SetProduct(&product);
  spec->EnableProductControls(true);
  if (kind == QStringLiteral("depanel")) spec->SetCreatorMode(false);
  window.resize(640, 760);
  window.move(20, 20);
  window.show();
  shootLater(out, &window);
  return app.exec();
}
