#include "Commands.h"
#include "board/QelData.h"
#include "platform/Exception.h"
#include "readers/QelGerberParser.h"

#include <QTextStream>

namespace vet_command {

// The stencil designer's check of a customer's Gerber file: the older reader's report, or its
// errors. Questions of the reader get the dismissal answer (No).
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() != 1) {
    err << "Usage: qeltool vet FILE\n";
    return kExitUsage;
  }
  try {
    QString report;
    const auto layer = TInputParser::Parse(args.first(), report);
    if (!layer) {
      err << "No layer read from " << args.first() << '\n';
      return 1;
    }
    out << report;
    return 0;
  } catch (const EGerberException& e) {
    out << e.Message();
    return 1;
  }
}

[[maybe_unused]] const bool registered = registerCommand(
    {"vet", "vet a Gerber or drill file as the stencil designer does: its report", &run});

}  // namespace vet_command
