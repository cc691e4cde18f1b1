/*
 * Prints the program's version and build number as one line on out, and turns down any argument
 * with a message on err.
 */
#include "Commands.h"
#include "platform/AppPaths.h"

#include <QTextStream>

namespace version_command {

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (!args.isEmpty()) {
    err << "qeltool version: takes no arguments\n";
    return kExitUsage;
  }
  out << "qeltool " << GetVersionInfoValue(QStringLiteral("FileVersion")) << " (build "
      << GetBuildNumber() << ")\n";
  return 0;
}

// Initialized only for the call's side effect, which makes run reachable by name.
[[maybe_unused]] const bool registered =
    registerCommand({"version", "print the version and build number", &run});

}  // namespace version_command
