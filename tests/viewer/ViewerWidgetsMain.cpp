#include <gtest/gtest.h>

#include <QApplication>

// The viewer's window tests need a widget application (offscreen in CI).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
