#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // The walk's screen is the size it walks at: offscreen Qt's own screen is 800 x 800, which
  // would squeeze every larger window before the walk looks at it.
  QTemporaryDir config;
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
  if (platform == QLatin1String("offscreen")) {
    QFile screen(config.filePath(QStringLiteral("screen.json")));
    screen.open(QIODevice::WriteOnly);
    screen.write(R"({"screens": [{"name": "walk", "x": 0, "y": 0, "width": 1280, "height": 800,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screen.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.fileName()).toLocal8Bit());
  }
  QApplication app(argc, argv);
  // Nothing a test does reaches the user's own configuration or temporary files.
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
