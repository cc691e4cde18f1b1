#include "Commands.h"

#include <QCoreApplication>
#include <QTextStream>
#ifdef QELTOOL_GUI
#include <QGuiApplication>
#endif

int main(int argc, char** argv) {
#ifdef QELTOOL_GUI
  // The PDF commands measure text with the font database, which needs a GUI application; no
  // display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  QTextStream out(stdout);
  QTextStream err(stderr);
  return runQeltool(QCoreApplication::arguments().mid(1), out, err);
}
