#include "backend/dmAccessZIV.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "widgets/SecretStore.h"
#include "app/SingleInstance.h"
#include "widgets/dlgLogin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <cstring>

namespace {

// The single-copy guard needs a second process. The test executable plays it:
// "--probe-instance-lock <path> [--crash]" takes the lock as the program would, prints what the
// user would be told, and answers 0 when it got the lock, 1 when refused. With --crash it dies
// holding the lock, as a crashed program would.
int probeInstanceLock(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  setMessageHandler([](const MessageRequest& request) {
    QTextStream(stdout) << request.text << '\n';
    return mrOk;
  });
  const auto lock = acquireInstanceLock(QString::fromLocal8Bit(argv[2]));
  if (lock && argc > 3 && std::strcmp(argv[3], "--crash") == 0) std::_Exit(3);
  return lock ? 0 : 1;
}

// "--probe-secret-store <server url> <ini> <password>": run inside a private D-Bus session
// with a keyring, logs the seeded user "demo" in with "Remember password" ticked through the
// desktop's secret store, then opens the login window again. Prints what happened.
int probeSecretStore(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString url = QString::fromLocal8Bit(argv[2]);
  const QString ini = QString::fromLocal8Bit(argv[3]);
  const QString password = QString::fromLocal8Bit(argv[4]);
  ConnectionSettings settings;
  settings.ServerUrl = url;
  settings.Save(ini);
  std::unique_ptr<SecretStore> store = makeDesktopSecretStore();
  QTextStream out(stdout);
  if (!store->Available()) {
    out << "no secret store\n";
    return 2;
  }
  TdmAccessZIV access;
  TdlgLogin dlg(access, store.get(), ini, AIENGINEERS);
  dlg.userEdit()->setText(QStringLiteral("demo"));
  dlg.passwordEdit()->setText(password);
  dlg.rememberBox()->setChecked(true);
  dlg.loginButton()->click();
  if (dlg.outcome() != TdlgLogin::Outcome::LoggedIn) {
    out << "login failed: " << dlg.errorLabel()->text() << '\n';
    return 1;
  }
  access.Logout();
  TdlgLogin again(access, store.get(), ini, AIENGINEERS);
  out << (again.passwordEdit()->text() == password ? "refilled\n" : "not refilled\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 4 && std::strcmp(argv[1], "--probe-secret-store") == 0) {
    return probeSecretStore(argc, argv);
  }
  if (argc > 2 && std::strcmp(argv[1], "--probe-instance-lock") == 0) {
    return probeInstanceLock(argc, argv);
  }
  // Widget tests never need a display; discovery runs without the tests' environment.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Nothing a test does reaches the user's own configuration or temporary files.
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
