#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // Fonts need a GUI application and the editor's tests widgets; no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
