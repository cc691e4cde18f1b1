#include "Commands.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  return runQeltool(QCoreApplication::arguments().mid(1), out, err);
}
