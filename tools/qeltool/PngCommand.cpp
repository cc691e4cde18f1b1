#include "Commands.h"
#include "OpenCadKinds.h"
#include "board/QelData.h"
#include "geometry/QelLayers.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"
#include "readers/Recognizer.h"
#include "viewer/QelRender.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QRegularExpression>
#include <QTextStream>

#include <cstring>
#include <set>

namespace png_command {

constexpr const char* kUsage = "Usage: qeltool png [--size WIDTHxHEIGHT] FILE... OUT.png\n";
constexpr int32_t kThroughDrill = 766;
// Qt's PNG quality 80 is zlib's level 1: a board's long runs of one colour pack nearly as well
// as at the default level, in half the time.
constexpr int kPngQuality = 80;

// Gerber, drill and placement data: read into one layer each, as the viewer takes them.
bool isImageFile(const QString& file) {
  const TFileType type = RecognizeFileTypeOfFile(file);
  return IsGerberOrDrill(type) || type == ftXYR;
}

// A layer ID for a file: drill data on the through drill, the rest on copper layers in the order
// given (top, bottom, inner 1, ...). File names say too little to go by.
int32_t layerIdFor(const QString& file, std::set<int32_t>& used) {
  const TFileType type = RecognizeFileTypeOfFile(file);
  int32_t id = 0;
  if (type == ftDrill || type == ftExcellon || type == ftSiebMeyer) id = kThroughDrill;
  if (id == 0 || used.count(id)) {
    id = 1280;
    while (used.count(id)) ++id;
  }
  used.insert(id);
  return id;
}

// The picture with its colours in a palette, or as it is when it has more than a palette holds.
// A board shows a few dozen colours at most: indexed, the PNG has a third of the bytes to
// compress and libpng leaves its rows unfiltered, where trying every filter on every row of an
// RGB picture took most of the time the command spent writing.
QImage withPalette(const QImage& AImage) {
  if (AImage.format() != QImage::Format_RGB32 || AImage.isNull()) return AImage;
  QImage indexed(AImage.size(), QImage::Format_Indexed8);
  QList<QRgb> table;
  QRgb last = ~AImage.pixel(0, 0);  // differs from the first pixel: it is looked up
  uchar lastIndex = 0;
  const int width = AImage.width();
  for (int y = 0; y < AImage.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(AImage.constScanLine(y));
    uchar* to = indexed.scanLine(y);
    // Runs of one colour are the rule on a board: a colour is looked up where a run starts.
    for (int x = 0; x < width;) {
      const QRgb c = from[x];
      int end = x + 1;
      while (end < width && from[end] == c) ++end;
      if (c != last) {
        const QRgb opaque = c | 0xFF000000u;  // RGB32 leaves the alpha byte undefined
        const qsizetype i = table.indexOf(opaque);
        if (i >= 0) {
          lastIndex = uchar(i);
        } else {
          if (table.size() == 256) return AImage;
          lastIndex = uchar(table.size());
          table.append(opaque);
        }
        last = c;
      }
      std::memset(to + x, lastIndex, std::size_t(end - x));
      x = end;
    }
  }
  indexed.setColorTable(table);
  return indexed;
}

// Gerber and drill files drawn together as the viewer shows them, the whole board in view, into
// a PNG picture.
int run(const QStringList& args, QTextStream&, QTextStream& err) {
  QStringList files;
  QSize size(1600, 1000);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--size") && i + 1 < args.size()) {
      const auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(args.at(++i));
      if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0 ||
          m.captured(1).toInt() > 20000 || m.captured(2).toInt() > 20000) {
        err << kUsage;
        return kExitUsage;
      }
      size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    } else {
      files << args.at(i);
    }
  }
  if (files.size() < 2 || !files.last().endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    err << kUsage;
    return kExitUsage;
  }
  const QString output = files.takeLast();
  TQelBoard board(true);
  std::set<int32_t> used;
  for (const QString& file : files) {
    QString report;
    if (!isImageFile(file)) {
      // An ODB++ job, an archive, a product file or another CAD file: every layer of its board,
      // as "open" reads it.
      std::unique_ptr<TQelBoard> opened;
      OpenAnyFile(opened, file, QString(), report);
      if (!report.trimmed().isEmpty()) err << report.trimmed() << '\n';
      TQelStepItem* from = opened ? opened->Step() : nullptr;
      while (from && !from->FLayers.IsEmpty()) {
        std::unique_ptr<TQelObject> object = from->FLayers.ExtractAt(0);
        std::unique_ptr<TQelLayerItem> layer(static_cast<TQelLayerItem*>(object.release()));  // a layer list
        used.insert(layer->LayerID());
        layer->FLayerID.SetVisible(true);
        board.AddLayerItem(std::move(layer), QFileInfo(file).fileName());
      }
      continue;
    }
    std::unique_ptr<TQelLayerItem> layer =
        TQelInParser::Parse(file, report, layerIdFor(file, used));
    if (const QString warnings = TQelInParser::CriticalWarnings(report, QFileInfo(file).fileName());
        !warnings.isEmpty())
      err << warnings << '\n';
    layer->FLayerID.SetVisible(true);
    board.AddLayerItem(std::move(layer), QFileInfo(file).fileName());
  }
  TQelStepItem& step = *board.Step();
  TQelBox box = step.CalculateBoundingBox(true);
  if (box.W >= box.E || box.S >= box.N) {
    err << "Nothing to draw\n";
    return 1;
  }
  box.Expand(std::max(box.GetWidth(), box.GetHeight()) / 50);
  // Holes are drawn in the background's black to show through copper; with nothing under them
  // they are drawn white instead.
  TQelLayerColors colors;
  QelRenderOptions options;
  if (used.size() == 1 && used.count(kThroughDrill)) {
    colors.SetItem(kThroughDrill, 0xFFFFFF);
    options.colors = &colors;
  }
  const QImage image = qelRenderStep(step, box, size, options);
  // Qt writes PNG itself; with plugin folders to look in, it would first open every image format
  // plugin there to ask whether one claims the format.
  QCoreApplication::setLibraryPaths({});
  if (image.isNull() || !withPalette(image).save(output, "PNG", kPngQuality)) {
    err << "Cannot write " << output << '\n';
    return 1;
  }
  return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"png", "draw Gerber and drill files together as the viewer does, as PNG", &run});

}  // namespace png_command
