/*
 * Prepares the application, takes the instance lock and runs the main window.
 */
#include "shell/Startup.h"

#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/SingleInstance.h"
#include "shell/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QLockFile>

int runProgram(QApplication& app) {
  applySmokeyQuartzKamri(app);
  QApplication::setApplicationDisplayName(applicationTitle());
  installMessageDialog();
  // Must live until exec returns: destroying the lock releases it and would admit a second copy.
  const std::unique_ptr<QLockFile> instanceLock =
      acquireInstanceLock(instanceLockPath(QStringLiteral("TarnisQuorvane")));
  if (!instanceLock) return 1;
  MainWindow window;
  window.show();
  return app.exec();
}
