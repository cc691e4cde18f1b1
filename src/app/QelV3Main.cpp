// The panel editor as a program of its own. Its executable's name contains "QelV3", which the
// window reads to act standalone; a lock file keeps a second copy from running.

#include "backend/dmAccessZIV.h"
#include "paneleditor/QelMainForm.h"
#include "platform/AppPaths.h"
#include "widgets/MessageDialog.h"
#include "widgets/SecretStore.h"
#include "widgets/TitleBarRoom.h"
#include "app/SingleInstance.h"
#include "widgets/dlgLogin.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  installMessageDialog();
  const TitleBarRoom titleBarRoom;  // every window wide enough for its title
  const std::unique_ptr<QLockFile> lock = acquireInstanceLock(instanceLockPath(QStringLiteral("UniqueQelv3")));
  if (!lock) return 1;
  const std::unique_ptr<SecretStore> store = makeDesktopSecretStore();
  TdmAccessZIV access;
  access.ApplyConfiguration();
  access.ConnectionInfo.AppId = AIPANEL;
  if (TdlgLogin::Execute(access, store.get(), ConfigIniPath(), AIPANEL) == TdlgLogin::Outcome::Cancelled)
    return 0;
  TFormMain form(&access);
  QObject::connect(&form, &TFormMain::Closed, &app, &QApplication::quit);
  form.showMaximized();
  return app.exec();
}
