#include "Commands.h"
#include "board/QelData.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"

#include <QScopeGuard>
#include <QTextStream>

namespace read_command {

// Reads one Gerber or drill file into a layer, as the import does, and prints what came of it:
// the reader's report, the layer ID, the feature and aperture counts and the bound box in
// nanometres. An optional layer ID replaces the guess from the file name.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.isEmpty() || args.size() > 2) {
    err << "Usage: qeltool read FILE [LAYERID]\n";
    return kExitUsage;
  }
  int32_t layerId = 0;
  if (args.size() == 2) {
    bool ok = false;
    layerId = args.at(1).toInt(&ok);
    if (!ok) {
      err << "Usage: qeltool read FILE [LAYERID]\n";
      return kExitUsage;
    }
  }
  QString report;
  std::unique_ptr<TQelLayerItem> layer = TQelInParser::Parse(args.at(0), report, layerId);
  const auto leave = qScopeGuard([&] { leaveToExit(layer); });
  if (!report.isEmpty()) out << report << "\n\n";
  // A file that gave no layer, or no feature, is a failure, not an empty success.
  if (!layer || layer->FeatureCount() == 0) {
    out << "No layer read.\n";
    err << "qeltool read: nothing was read from " << args.at(0)
        << (report.contains(QLatin1String("Unsupported file format"))
                ? ": not Gerber or drill data (\"qeltool open\" reads the other CAD formats)\n"
                : ": the file holds no features\n");
    return 1;
  }
  const TQelBox box = layer->CalculateBoundingBox(true);
  out << "Layer ID: " << layer->LayerID() << '\n'
      << "Features: " << layer->FeatureCount() << '\n'
      << "Apertures: " << layer->ShapeCount() << '\n';
  if (layer->FeatureCount() > 0)
    out << "Bound box (nm): " << box.W << ' ' << box.S << ' ' << box.E << ' ' << box.N << '\n';
  else
    out << "Bound box (nm): empty\n";
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"read", "read a Gerber or drill file and print its report and layer summary", &run});

}  // namespace read_command
