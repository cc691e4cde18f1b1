// Shows the frame manager over the local server's seeded frames, previewing a frame with an
// object of every style, for a look or a screenshot. Argument 1: a PNG to save the window to;
// the focused object's view goes beside it as "<name>-object.png"; argument 2: seconds before it
// closes (default 8).

#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"
#include "paneleditor/dlgBatchCntnrSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  TdlgBatchCntnrSetup dlg;
  dlg.SetEditMode(true);
  dlg.resize(1400, 860);
  dlg.move(10, 10);
  auto* frames = dlg.findChild<QComboBox*>(QStringLiteral("cbFrames"));
  frames->setCurrentIndex(frames->findText(QStringLiteral("Std 300 x 200")));
  dlg.show();
  // First the whole frame; then its text object focused, the view zoomed to it.
  const QString png = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  auto* objects = dlg.findChild<QTreeWidget*>(QStringLiteral("lvObjects"));
  QTimer::singleShot(500, &dlg, [&] {
    if (!png.isEmpty()) dlg.grab().save(png);
    objects->setCurrentItem(objects->topLevelItem(2));
    QTimer::singleShot(500, &dlg, [&] {
      if (!png.isEmpty())
        dlg.grab().save(
            QString(png).replace(QStringLiteral(".png"), QStringLiteral("-object.png")));
    });
  });
  QTimer::singleShot((argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 8) * 1000, &app,
                     &QApplication::quit);
  return app.exec();
}
