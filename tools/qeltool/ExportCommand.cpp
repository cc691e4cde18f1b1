#include "Commands.h"
#include "OpenCadKinds.h"
#include "board/QelData.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTextStream>

namespace export_command {

// Layers read from a file of another format (DXF, HP-GL, an IPC-D-356 netlist, a placement list)
// carry that file's name. Written as Gerber they lose its extension, so that the writer names the
// files after what they now hold (".gbr", ".xyr") instead of the source's ".dxf" or ".ipc".
void nameAfterTheirContent(TQelStepItem& step, const QString& input) {
  const TFileType type = RecognizeFileTypeOfFile(input);
  if (type != ftDXF && type != ft356 && type != ftText && type != ftOther) return;
  const QFileInfo source(input);
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    TQelLayerItem& layer = *step.FLayers.GetItem(i);
    if (layer.Name() == source.fileName()) layer.SetName(source.completeBaseName());
  }
}

// Opens a file as "open" does and exports its board as the product viewer does:
// every layer of its step as a Gerber file into the folder DIR (with the other members of a
// product file or archive beside them), or into the zip OUT.zip (the argument ends in ".zip"),
// which keeps those members and replaces the Gerber files. Panels are refused: they are exported
// flattened, which is the panel engine's.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() != 2) {
    err << "Usage: qeltool export FILE DIR|OUT.zip\n";
    return kExitUsage;
  }
  std::unique_ptr<TQelBoard> board;
  std::unique_ptr<QBuffer> zip;
  QString warnings;
  OpenAnyFile(board, args.at(0), QString(), warnings, &zip);
  if (!warnings.trimmed().isEmpty()) err << warnings.trimmed() << '\n';
  TQelStepItem* step = board ? board->Step() : nullptr;
  if (dynamic_cast<TQelStepContainer*>(step)) {
    err << args.at(0) << " holds a panel; only boards are exported here.\n";
    return 1;
  }
  // An empty or unreadable input gives a board without features: refused, as "open" refuses it,
  // rather than reported as written.
  if (!step || !BoardHasFeatures(board.get())) {
    err << "Nothing to export: " << args.at(0) << " holds no layers.\n";
    return 1;
  }
  nameAfterTheirContent(*step, args.at(0));
  if (args.at(1).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
    step->ExportToGerberFilesZipped(zip, args.at(1), false, QString(), 1);
    out << "Layers written to " << args.at(1) << '\n';
    return 0;
  }
  for (const QString& line : step->ExportToGerberFiles(zip, args.at(1), false, QString(), 1))
    err << line << '\n';
  out << "Layers written to " << args.at(1) << '\n';
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"export", "write every layer of a board as Gerber files into a folder or a zip", &run});

}  // namespace export_command
