#include "platform/Exception.h"

#include <QCoreApplication>
#include <QTextStream>

// Placeholder until the command-line driver lands.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream(stdout) << "qeltool\n";
  return 0;
}
