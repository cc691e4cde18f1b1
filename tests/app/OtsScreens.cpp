// Screenshots of the product detail page (a seeded board and assembly), the connector chooser
// pricing a variant and the off-the-shelf price tree, against a local server of its own. Run
// under xvfb-run: ots_screens <folder>; the pictures are ots-*.png in that folder.
#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "product/ProductBackend.h"
#include "product/TQProduct.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "specs/ConnRules.h"
#include "app/ProductDetailPane.h"
#include "specs/dlgConnChooser.h"
#include "specs/fraConnChooser.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecOTS.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

// Shows the widget, lets it settle, grabs it as a picture and hides it again, so the next screen
// starts with none on display. A picture that can't be written is only reported on stderr; the run
// goes on and the exit code doesn't change.
void save(QWidget& w, const QString& path) {
  w.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  QTimer wait;
  wait.setSingleShot(true);
  // The 20 rounds above handle events already queued; this adds 400 ms for work that arrives
  // later. The loop has to keep processing events, because the timer itself only times out through
  // them.
  wait.start(400);
  while (wait.isActive()) QApplication::processEvents();
  if (!w.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  w.hide();
}

// Builds a product from the local server's data: the number gives the id, and the id gives the
// specs record whose nvps text fills the product. The caller owns the result.
std::unique_ptr<TTQProduct> browserRow(const QString& number) {
  auto p = std::make_unique<TTQProduct>();
  const int32_t id = dmBrowserZIV().GetProductId(number);
  p->SetNVPs(dmBrowserZIV().GetProductSpecs(id)->FieldByName(QStringLiteral("nvps")).AsString());
  p->SetProdID(id);
  p->SetProdNr(number);
  return p;
}

}  // namespace

// Returns 2 without a folder argument, 3 when the server doesn't start, otherwise 0.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  applySmokeyQuartzKamri(app);
  // Declared before the server, so it is destroyed after it and the folder outlasts the process
  // that is started later.
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  if (argc < 2) return 2;
  // The folder must already exist, since QDir doesn't create it.
  const QDir out(QString::fromLocal8Bit(argv[1]));
  ServerProcess server;
  if (!server.Started()) return 3;
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  // Registers a pointer to a local object, which is why it is reset before main returns.
  setProductBackend(&products);

  {
    ProductDetailPane pane;
    pane.resize(1560, 860);
    std::unique_ptr<TTQProduct> board = browserRow(QStringLiteral("100001"));
    TShareRec share;
    share.ID = 7;
    share.Partner = QStringLiteral("Partner Assembly Ltd");
    share.Alias = QStringLiteral("Controller rev B");
    share.Article = QStringLiteral("CTL-200");
    share.Descr = QStringLiteral("Main controller");
    share.Scope = 3;
    share.Owned = true;
    // The share exists only in memory and has to be added before the product is shown.
    board->Shares.push_back(share);
    pane.ShowProduct(board.get());
    save(pane, out.filePath(QStringLiteral("ots-detail-board.png")));
    pane.ShowProduct(browserRow(QStringLiteral("100003")).get());
    save(pane, out.filePath(QStringLiteral("ots-detail-assembly.png")));
  }
  {
    TdlgConnChooser d;
    d.PrepareShow();
    // Visits nested items too and doesn't stop at a hit, so with several matches the last one ends
    // up current.
    for (QTreeWidgetItemIterator it(d.elt); *it; ++it)
      if ((*it)->text(4).startsWith(QStringLiteral("Pin header, 2.54 pitch, THT"))) d.elt->setCurrentItem(*it);
    d.fraProd->Choose(2, 1);  // dual row
    d.fraProd->Choose(3, 2);  // 2x5 pins
    save(d, out.filePath(QStringLiteral("ots-connector-chooser.png")));
  }
  {
    TtrnProduct conn;
    conn.SetProdTypeID(35);
    conn.SetProdNr(QStringLiteral("CONN0042"));
    conn.SetName(QStringLiteral("HDR 2.54 2 10 G 85"));
    conn.SetStyleName(QStringLiteral("straight"));
    conn.SetOTSText(QStringLiteral("Rows: Dual row\r\nPins: 2x5 pins\r\nPlating: Gold flash\r\n"
                                   "Datasheet: https://www.tarnis.example/files/headers.pdf"));
    conn.SetPkgQty(100);
    conn.SetWeight(2);
    conn.SetTariffCode(QStringLiteral("85366990"));
    // The curve text marks line ends with <NL>; they become CRLF to match the hand-written parts
    // around it.
    QString price = ConnCurvePriceText(90);
    price.replace(QStringLiteral("<NL>"), QStringLiteral("\r\n"));
    // Three pieces in a row: a constraint with min 100, the curve, and a category giving 25.0 for
    // key 47 and 40.0 otherwise.
    conn.SetProdPrice(QStringLiteral("<Constraint id=\"3\" mode=\"4\" min=\"100.0\" max=\"0.0\" list=\"\" />\r\n") + price +
                      QStringLiteral("<Category id=\"1\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" >\r\n"
                                     "<CatPrice key=\"47\" >\r\n<Constant id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" "
                                     "list=\"\" aid=\"3\" amode=\"0\" method=\"0\" mid=\"3\" const=\"25.0\" />\r\n"
                                     "</CatPrice>\r\n<ElsePrice>\r\n<Constant id=\"3\" mode=\"0\" min=\"0.0\" "
                                     "max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"0\" mid=\"3\" const=\"40.0\" />\r\n"
                                     "</ElsePrice>\r\n</Category>\r\n"));
    TfraProdSpec spec;
    spec.SetOstrelMode(true);
    spec.SetProduct(&conn);
    spec.EnableProductControls(true);
    spec.resize(720, 760);
    // Expansion reaches only items that already exist, so it follows SetProduct. Index 1 is the
    // second top-level item.
    spec.FrameOTS()->elt->expandAll();
    spec.FrameOTS()->elt->setCurrentItem(spec.FrameOTS()->elt->topLevelItem(1));
    save(spec, out.filePath(QStringLiteral("ots-price-tree.png")));
  }
  // Must run while products is still alive, so no dangling pointer stays registered during
  // teardown.
  setProductBackend(nullptr);
  return 0;
}
