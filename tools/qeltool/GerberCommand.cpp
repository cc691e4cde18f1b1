#include "Commands.h"
#include "board/QelData.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"
#include "writers/QelOutParser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace gerber_command {

// Reads any supported file into a layer, as the import does, and writes the layer back: as
// Excellon when OUT ends in ".drl" or ".xln", as XNC for ".xnc", a pick-and-place layer as XYR
// text, anything else as Gerber X2. An optional layer ID replaces the guess from the file name;
// the first D-code follows the layer as the board's export does.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  const auto usage = [&err] {
    err << "Usage: qeltool gerber FILE OUT [LAYERID]\n";
    return kExitUsage;
  };
  if (args.size() < 2 || args.size() > 3) return usage();
  int32_t layerId = 0;
  if (args.size() == 3) {
    bool ok = false;
    layerId = args.at(2).toInt(&ok);
    if (!ok) return usage();
  }
  QString report;
  std::unique_ptr<TQelLayerItem> layer = TQelInParser::Parse(args.at(0), report, layerId);
  if (!report.isEmpty()) out << report << "\n\n";
  std::unique_ptr<QBuffer> data;
  if (layer && layer->FLayerID.IsPnP()) {
    data = ExportXYRStream(layer.get());
  } else if (layer) {
    const QString suffix = QFileInfo(args.at(1)).suffix().toLower();
    const TParserFormat fmt = suffix == QLatin1String("drl") || suffix == QLatin1String("xln")
                                  ? opfExcellon
                              : suffix == QLatin1String("xnc") ? opfXNC
                                                               : opfGerber;
    const int32_t first = layer->FLayerID.IsDrill() ? 10 : layer->LayerID() == 256 ? -1 : 100;
    data = TQelOutParser::ToStream(
        layer.get(), fmt, std::max(layer->Tag(), 2),
        TQelOutParser::GbrOpts(1, layer->FLayerID.IsPaste(), false, false), first);
  }
  if (!data) {
    err << "Nothing to write: the file holds no features.\n";
    return 1;
  }
  QFile file(args.at(1));
  if (!file.open(QIODevice::WriteOnly) || file.write(data->data()) != data->size()) {
    err << "Cannot write " << args.at(1) << ": " << file.errorString() << '\n';
    return 1;
  }
  out << "Layer ID " << layer->LayerID() << ": " << layer->FeatureCount() << " features written to "
      << args.at(1) << '\n';
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"gerber", "read a Gerber, drill or placement file and write it as Gerber X2 or drill data",
     &run});

}  // namespace gerber_command
