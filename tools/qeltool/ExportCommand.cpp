#include "Commands.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// A product file or native stream as its board; any other file read as one layer of a board
// named after the file.
std::unique_ptr<TQelBoard> boardOf(const QString& AFileName, QTextStream& out) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("Cannot open ") + AFileName);
  const QByteArray head = file.peek(6);
  if (head.startsWith("BINQEL") || head.startsWith("QEL")) return TQelParser::ParseQel(AFileName);
  QString report;
  std::unique_ptr<TQelLayerItem> layer = TQelInParser::Parse(AFileName, report, 0);
  if (!report.isEmpty()) out << report << "\n\n";
  auto board = std::make_unique<TQelBoard>(true);
  board->Step()->SetName(QFileInfo(AFileName).completeBaseName());
  if (layer) board->AddLayerItem(std::move(layer), QString());
  return board;
}

// Exports the board of a file as the product viewer does: every layer of its step as a Gerber
// file into the folder DIR, or into the zip OUT.zip (the argument ends in ".zip"). Panels are
// refused: they are exported flattened, which is the panel engine's.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() != 2) {
    err << "Usage: qeltool export FILE DIR|OUT.zip\n";
    return kExitUsage;
  }
  const std::unique_ptr<TQelBoard> board = boardOf(args.at(0), out);
  TQelStepItem* step = board->Step();
  if (!step || step->FLayers.IsEmpty()) {
    err << "Nothing to export: " << args.at(0) << " holds no layers.\n";
    return 1;
  }
  if (dynamic_cast<TQelStepContainer*>(step)) {
    err << args.at(0) << " holds a panel; only boards are exported here.\n";
    return 1;
  }
  std::unique_ptr<QBuffer> zip;
  if (args.at(1).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
    step->ExportToGerberFilesZipped(zip, args.at(1), false, QString(), 1);
    out << "Layers written to " << args.at(1) << '\n';
    return 0;
  }
  step->ExportToGerberFiles(zip, args.at(1), false, QString(), 1);
  out << "Layers written to " << args.at(1) << '\n';
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"export", "write every layer of a board as Gerber files into a folder or a zip", &run});

}  // namespace
