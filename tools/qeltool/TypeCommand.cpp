#include "Commands.h"
#include "OpenCadKinds.h"
#include "platform/Exception.h"
#include "readers/Recognizer.h"

#include <QTextStream>

namespace type_command {

// One file: its type name alone, for scripts. Several: "file: type" per line. A file that cannot
// be read is reported and the others are still typed.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.isEmpty()) {
    err << "Usage: qeltool type FILE...\n";
    return kExitUsage;
  }
  int exitCode = 0;
  for (const QString& fileName : args) {
    try {
      // Placement files are text to the recognizer; the type names what open reads them as.
      const QString name =
          FileTypeName(IsPlacementFile(fileName) ? ftPnP : RecognizeFileTypeOfFile(fileName));
      if (args.size() == 1)
        out << name << '\n';
      else
        out << fileName << ": " << name << '\n';
    } catch (const Exception& e) {
      err << e.Message() << '\n';
      exitCode = 1;
    }
  }
  return exitCode;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"type", "print the file type of each file, recognized from its content", &run});

}  // namespace type_command
