#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLockFile>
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

}  // namespace

int main(int argc, char** argv) {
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
