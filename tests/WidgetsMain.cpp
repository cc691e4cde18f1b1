#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // Widget tests never need a display; discovery runs without the tests' environment.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Nothing a test does reaches the user's own configuration or temporary files.
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
