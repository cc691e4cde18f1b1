#include "Commands.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/Exception.h"
#include "readers/QelGerberParser.h"

#include <QBuffer>
#include <QTextStream>

namespace vet_command {

// The stencil designer's check of a customer's Gerber file: the older reader's report, or its
// errors. Questions of the reader get the dismissal answer (No). The older reader passes damage
// inside a coordinate in silence; the designer then opens the file through the opener, whose
// readers' critical warnings it shows, so those follow the report here too.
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
  } catch (const EGerberException& e) {
    out << e.Message();
    return 1;
  }
  std::unique_ptr<TQelBoard> board;
  std::unique_ptr<QBuffer> kept;
  const TQelOpened opened = TQelOpenFile::OpenFile(board, args.first(), kept);
  leaveToExit(board);
  if (!opened.ReadReport.isEmpty()) err << opened.ReadReport.trimmed() << '\n';
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"vet", "vet a Gerber or drill file as the stencil designer does: its report", &run});

}  // namespace vet_command
