#include "Commands.h"
#include "OpenCadKinds.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "board/QelSvgStep.h"
#include "platform/Exception.h"
#include "platform/HugePages.h"
#include "readers/QelInParser.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace svg_command {

constexpr const char* kUsage = "Usage: qeltool svg FILE [--layer LAYERID] [-o OUT.svg]\n";

// The board of a product file or native stream; a customer's archive and the other CAD files
// open as "open" opens them; any other file is read as Gerber or drill data into a board of its own, as top copper. The
// readers' warnings go to report.
std::unique_ptr<TQelBoard> readBoard(const QString& input, QString& report) {
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\"").arg(input));
  const QByteArray head = file.peek(6);
  file.close();
  if (head.startsWith("BINQEL") || head.startsWith("QEL") || head.startsWith("PK")) {
    try {
      return TQelParser::ParseQel(input);
    } catch (const ENotAProductFile&) {
      std::unique_ptr<TQelBoard> board;
      OpenAnyFile(board, input, QString(), report);
      return board;
    }
  }
  if (std::unique_ptr<TQelBoard> board = OpenCadKind(input, QString(), report)) return board;
  auto board = std::make_unique<TQelBoard>(true);
  QString parsed;
  board->AddLayerItem(TQelInParser::Parse(input, parsed, 1280), QFileInfo(input).fileName());
  report += TQelInParser::CriticalWarnings(parsed, QFileInfo(input).fileName());
  return board;
}

// Whether an SVG text draws anything: a layer of placements alone, whose components have no
// picture, gives groups with nothing in them.
bool drawsSomething(const QByteArray& svg) {
  for (const char* element :
       {"<path", "<circle", "<rect", "<polygon", "<polyline", "<line", "<ellipse", "<text", "<use"})
    if (svg.contains(element)) return true;
  return false;
}

// A board as an SVG picture: the whole step seen from its side, or one layer in its own colours
// (any layer ID, 0 among them: a DXF or HP-GL drawing reads onto layer 0). The picture goes to OUT,
// or to standard output; a picture that would draw nothing is refused.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString input;
  QString output;
  std::optional<int32_t> layerId;  // none: the board view
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    const bool hasValue = i + 1 < args.size();
    if ((arg == QLatin1String("--layer") || arg == QLatin1String("-l")) && hasValue) {
      bool ok = false;
      layerId = args.at(++i).toInt(&ok);
      if (!ok) {
        err << kUsage;
        return kExitUsage;
      }
    } else if (arg == QLatin1String("-o") && hasValue) {
      output = args.at(++i);
    } else if (input.isEmpty() && !arg.startsWith(u'-')) {
      input = arg;
    } else {
      err << kUsage;
      return kExitUsage;
    }
  }
  if (input.isEmpty()) {
    err << kUsage;
    return kExitUsage;
  }

  QString report;
  std::unique_ptr<TQelBoard> board = readBoard(input, report);
  const auto leave = qScopeGuard([&] { leaveToExit(board); });
  if (!report.trimmed().isEmpty()) err << report.trimmed() << '\n';
  TQelStepItem* step = board ? board->Step() : nullptr;
  // A board without features has no extent: its picture would be an empty, inverted view box.
  const TQelBox box = step ? step->CalculateBoundingBox(true) : TQelBox();
  if (!step || box.W >= box.E || box.S >= box.N) {
    err << "qeltool svg: nothing to draw in " << input << '\n';
    return 1;
  }
  // Room for the picture up front, from the size of what was read (a Gerber file's picture is about
  // half as large again): a buffer grown by doubling would copy the picture into fresh pages each
  // time, and those page faults were half of the command's. Room not written is never touched;
  // the rest comes in huge pages.
  QByteArray text;
  text.reserve(qsizetype(std::min<qint64>(QFileInfo(input).size() * 3, qint64(1) << 30)) + 65536);
  offerHugePages(text.data(), size_t(text.capacity()));
  const auto layersWithFeatures = [&] {
    QString list;
    for (qsizetype i = 0; i < step->FLayers.Count(); ++i)
      if (const TQelLayerItem* l = step->FLayers.GetItem(i); l->FeatureCount() > 0)
        list += QStringLiteral(" %1 (%2)").arg(l->LayerID()).arg(l->FLayerID.LayerName());
    return list;
  };
  if (!layerId) {
    if (!StepSvgDrawsFeatures(*step)) {
      err << "qeltool svg: the board view draws none of the layers of " << input
          << "; draw one with --layer:" << layersWithFeatures() << '\n';
      return 1;
    }
    WriteStepToSvg(*step, text);
  } else {
    if (!step->FLayers.GetFirstItemWithLayerID(*layerId)) {
      err << "The board has no layer " << *layerId
          << "; its layers with features:" << layersWithFeatures() << '\n';
      return 1;
    }
    WriteStepToSvgLayer(*step, text, *layerId, 100, QString());
    if (!drawsSomething(text)) {
      err << "qeltool svg: layer " << *layerId << " of " << input
          << " holds nothing the picture draws (placements have no picture)\n";
      return 1;
    }
  }
  if (output.isEmpty()) {
    // The bytes go straight to the stream's device; a stream over a string takes them as text.
    out.flush();
    if (QIODevice* device = out.device())
      device->write(text);
    else
      out << QString::fromUtf8(text);
    return 0;
  }
  QFile file(output);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
    err << "Cannot write " << output << '\n';
    return 1;
  }
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"svg", "draw a product file, native stream or Gerber/drill file, or one layer, as SVG",
     &run});

}  // namespace svg_command
