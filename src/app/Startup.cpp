#include "app/Startup.h"

#include "app/MainWindow.h"
#include "app/MessageDialog.h"
#include "app/SingleInstance.h"
#include "app/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QLockFile>

int runProgram(QApplication& app) {
  applySmokeyQuartzKamri(app);
  QApplication::setApplicationDisplayName(applicationTitle());
  installMessageDialog();
  const std::unique_ptr<QLockFile> instanceLock =
      acquireInstanceLock(instanceLockPath(QStringLiteral("TarnisQuorvane")));
  if (!instanceLock) return 1;
  MainWindow window;
  window.show();
  return app.exec();
}
