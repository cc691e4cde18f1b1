// A window to look at (not a test): the product viewer window over the local server.
// "prodvwr_demo NR OUT.png [assy|dual] [sheet]" starts the server, opens product NR, saves a
// screenshot of the screen once the window is drawn and quits (run it under xvfb-run with Mesa's
// software renderer); without OUT.png the window stays open.
#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "productviewer/QelProdVwr.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: prodvwr_demo NR [OUT.png [prod|assy|dual] [sheet]]\n");
    return 2;
  }
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  setProductBackend(&products);
  const QString out = args.value(2);
  const QString mode = args.value(3);
  const int sheet = args.size() > 4 ? args[4].toInt() : -1;
  int result = 0;
  try {
    TfrmProdVwr w;
    w.SetProdNr(args[1]);
    w.SetVMode(mode == u"assy" ? vmAssy : mode == u"dual" ? vmDual : vmProd);
    w.FormShow();
    if (sheet >= 0) w.pag->setCurrentIndex(sheet);
    if (out.isEmpty()) {
      w.exec();
    } else {
      w.show();
      QTimer::singleShot(2500, &app, [&] {
        const QPixmap shot = w.screen()->grabWindow(0);
        if (!shot.save(out)) result = 1;
        app.quit();
      });
      app.exec();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
    result = 1;
  }
  setProductBackend(nullptr);
  return result;
}
