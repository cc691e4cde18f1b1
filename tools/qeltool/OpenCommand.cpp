#include "Commands.h"
#include "OpenCadKinds.h"
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QSet>
#include <QTextStream>

namespace open_command {

void printStep(TQelStepItem& step, const QString& indent, QTextStream& out) {
  out << indent << "Step: " << step.Name() << '\n';
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    TQelLayerItem& layer = *step.FLayers.GetItem(i);
    const TQelBox box = layer.CalculateBoundingBox(true);
    out << indent << "  " << layer.LayerID() << '\t' << layer.FLayerID.LayerName() << '\t'
        << layer.Name() << "\tfeatures " << layer.FeatureCount() << "\tapertures "
        << layer.ShapeCount();
    if (box.ZeroExtent())
      out << "\tbox empty\n";
    else
      out << "\tbox " << box.W << ' ' << box.S << ' ' << box.E << ' ' << box.N << '\n';
  }
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&step)) {
    out << indent << "Instances: " << panel->FInstances.Count() << '\n';
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
      printStep(*panel->FEmbeddeds.GetItem(e), indent + "  ", out);
  }
}

// The nets of a netlist's test pads (layers 4168 and 4169), each once, sorted; empty without any.
QStringList testPadNets(const TQelStepItem& step) {
  QSet<QString> nets;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem& layer = *step.FLayers.GetItem(i);
    if (layer.LayerID() != 4168 && layer.LayerID() != 4169) continue;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelListFeature& features = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < features.Count(); ++f)
        if (!features.GetItem(f)->NetName().isEmpty()) nets.insert(features.GetItem(f)->NetName());
    }
  }
  QStringList sorted(nets.begin(), nets.end());
  sorted.sort();
  return sorted;
}

constexpr const char* kUsage = "Usage: qeltool open FILE [--step NAME]\n";

// The names of the board's step and of the steps embedded in it, in that order.
QStringList stepNames(const TQelStepItem& step) {
  QStringList names{step.Name()};
  if (const auto* panel = dynamic_cast<const TQelStepContainer*>(&step))
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
      names << stepNames(*panel->FEmbeddeds.GetItem(e));
  return names;
}

// Opens a file as the program's "Open" does (a product file, a CAM archive, one Gerber, drill
// or XYR file), or as the CAM import reads the other CAD formats (an ODB++ job's named or first
// step, DXF, HP-GL, IPC-D-356, pick-and-place), and prints the board it became: per layer its
// ID, layer name, name, feature and aperture counts and bound box in nanometres, then what stays
// in the caller's archive. An archive's linking comes first: the sources that linked its
// members, warnings for members that could not have the layer they claimed, and each member's
// layer. A netlist's nets follow, one a line. A board without features fails, with the reader's
// message if any.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString input, stepName;
  bool wrong = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--step") && i + 1 < args.size())
      stepName = args.at(++i);
    else if (input.isEmpty() && !args.at(i).startsWith(u'-'))
      input = args.at(i);
    else
      wrong = true;
  }
  if (input.isEmpty() || wrong) {
    err << kUsage;
    return kExitUsage;
  }
  std::unique_ptr<TQelBoard> board;
  std::unique_ptr<QBuffer> archive;
  QString error, warnings, linking;
  try {
    OpenAnyFile(board, input, stepName, warnings, &archive, &linking);
  } catch (const Exception& e) {
    error = e.Message();
  }
  // A step asked for by name is the one opened, or the command fails: only an ODB++ job chooses
  // among steps, and a job of one step opens it without asking.
  if (error.isEmpty() && !stepName.isEmpty() && board && board->Step()) {
    const QStringList names = stepNames(*board->Step());
    if (!names.contains(stepName, Qt::CaseInsensitive)) {
      QStringList quoted;
      for (const QString& name : names)
        quoted << (name.isEmpty() ? QStringLiteral("one without a name") : u'"' + name + u'"');
      error = QStringLiteral("%1 has no step \"%2\"; its steps: %3")
                  .arg(input, stepName, quoted.join(QStringLiteral(", ")));
      board.reset();
    }
  }
  if (!warnings.trimmed().isEmpty()) err << warnings.trimmed() << '\n';
  if (!linking.isEmpty()) {
    out << "Linking:\n";
    for (const QString& line : linking.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      out << "  " << line << '\n';
  }
  if (board && board->Step()) {
    const TQelBox box = board->BoundBox();
    out << "Board box: ";
    if (box.ZeroExtent())
      out << "empty\n";
    else
      out << box.W << ' ' << box.S << ' ' << box.E << ' ' << box.N << '\n';
    printStep(*board->Step(), QString(), out);
    if (const QStringList nets = testPadNets(*board->Step()); !nets.isEmpty())
      out << "Nets: " << nets.size() << '\n' << "  " << nets.join(QStringLiteral("\n  ")) << '\n';
  }
  if (archive && !archive->data().isEmpty()) {
    try {
      out << "Kept in archive: " << ZipArchive(archive->data()).Names().join(QStringLiteral(", "))
          << '\n';
    } catch (const Exception& e) {
      err << e.Message() << '\n';
    }
  }
  if (!error.isEmpty()) {
    err << error << '\n';
    return 1;
  }
  if (!BoardHasFeatures(board.get())) {
    err << "qeltool open: nothing was read from " << input << '\n';
    return 1;
  }
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"open", "open a product file, CAM archive or single file as a board and list its layers",
     &run});

}  // namespace open_command
