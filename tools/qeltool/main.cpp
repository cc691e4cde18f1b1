#include "Commands.h"

#include <QCoreApplication>
#include <QTextStream>
#ifdef QELTOOL_GUI
#include <QGuiApplication>
#endif

#include <cstring>
#include <memory>

namespace {

// The PDF commands measure text with the font database, which needs a GUI application (no
// display); the others keep the plain one, whose standard error stays quiet.
bool needsGui(int argc, char** argv) {
  if (argc < 2) return false;
  for (const char* name : {"frame", "quote", "orderconf", "stackup", "drawing", "traveller", "docset",
                           "package", "camcheck"})
    if (std::strcmp(argv[1], name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> app;
#ifdef QELTOOL_GUI
  if (needsGui(argc, argv)) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
#else
  (void)needsGui;
#endif
  if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  return runQeltool(QCoreApplication::arguments().mid(1), out, err);
}
