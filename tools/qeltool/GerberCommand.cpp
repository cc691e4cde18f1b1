#include "Commands.h"
#include "OpenCadKinds.h"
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

// Reads any supported file into a layer, as the import does (the other CAD files as "open" reads
// them, one layer of theirs: the only one with features, or the one LAYERID names), and writes the
// layer back: as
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
  std::unique_ptr<TQelLayerItem> layer;
  std::unique_ptr<TQelBoard> other;  // the other CAD files, read as "open" reads them
  if (std::unique_ptr<TQelBoard> board = OpenCadKind(args.at(0), QString(), report); board && board->Step()) {
    // One layer is written: the one with the layer ID given, else the only one with features.
    TQelListLayer& layers = board->Step()->FLayers;
    QStringList held;
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < layers.Count(); ++i) {
      if (layers.GetItem(i)->FeatureCount() == 0) continue;
      held << QString::number(layers.GetItem(i)->LayerID());
      if (layerId == 0 ? held.size() == 1 : layers.GetItem(i)->LayerID() == layerId) chosen = i;
    }
    if (held.size() > 1 && layerId == 0) {
      err << args.at(0) << " holds layers " << held.join(QStringLiteral(", ")) << ": name one as LAYERID\n";
      return kExitUsage;
    }
    if (chosen >= 0) {
      std::unique_ptr<TQelObject> object = layers.ExtractAt(chosen);
      layer.reset(static_cast<TQelLayerItem*>(object.release()));  // a layer list
    }
    other = std::move(board);
  } else {
    layer = TQelInParser::Parse(args.at(0), report, layerId);
  }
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
