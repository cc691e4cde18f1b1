// The main window with the product browser on a running server, to look at:
//   productbrowser_demo URL [USER] [SECONDS]
// logs in (password in QEL_PASSWORD, "demo" without it), lists the company's products and opens
// the first in a tab; closes after SECONDS when given.
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "product/ProductBackend.h"
#include "app/BoardOpeners.h"
#include "widgets/DocumentRegistry.h"
#include "app/MainWindow.h"
#include "browser/ProductBrowser.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "app/Startup.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "Usage: productbrowser_demo URL [USER] [SECONDS]\n");
    return 2;
  }
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  applySmokeyQuartzKamri(app);
  TdmAccessZIV access;
  access.SetServerUrl(args.at(1));
  const QString password = qEnvironmentVariableIsSet("QEL_PASSWORD") ? qEnvironmentVariable("QEL_PASSWORD")
                                                                      : QStringLiteral("demo");
  access.Login(args.value(2, QStringLiteral("demo")), password);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  setProductBackend(&products);
  DocumentRegistry registry;
  RegisterBoardOpeners(registry);
  RegisterProductBrowser(registry, access);
  int result = 0;
  {
    MainWindow window(registry, &access, nullptr, root.filePath(QStringLiteral("tarnis.ini")));
    window.updateSession();
    window.resize(1280, 800);
    window.show();
    productBrowser()->Refresh();
    if (productBrowser()->Products().Count() > 0) {
      const QString first = productBrowser()->Products().Item(0)->ProdNr();
      productBrowser()->SelectProduct(first);
      window.openProduct(first);
    }
    if (args.size() > 3) QTimer::singleShot(args.at(3).toInt() * 1000, &app, &QApplication::quit);
    result = app.exec();
  }
  setProductBackend(nullptr);
  return result;
}
