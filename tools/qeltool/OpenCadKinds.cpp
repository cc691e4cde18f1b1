/*
 * Turns a file on disk into a board, picking the reader by the recognized file type and, for plain
 * text, by trying one layout after another on the same bytes. OpenCadKind is the core: it collects
 * layers for boardOf to assemble, or hands an ODB++ job to openODB, and a null result means that
 * the file is of another kind. OpenAnyFile relies on that null to go on to the native stream and
 * then to the program's own Open. IsPlacementFile repeats OpenCadKind's text tests in the same
 * order, so the two must be changed together.
 */
#include "OpenCadKinds.h"

#include "assembly/PnPImport.h"
#include "board/QelData.h"
#include "board/QelStream.h"
#include "cadreaders/Qel356Parser.h"
#include "cadreaders/QelDxfParser.h"
#include "cadreaders/QelHpglParser.h"
#include "cadreaders/QelODBParser.h"
#include "cadreaders/QelPnPParser.h"
#include "opening/QelOpenFiles.h"
#include "platform/Archive.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Null entries are skipped, so callers may push a top or bottom layer without checking that the
// reader made one. The bounding box is calculated last because it has to cover all the layers
// added.
std::unique_ptr<TQelBoard> boardOf(std::vector<std::unique_ptr<TQelLayerItem>> layers,
                                   const QString& name) {
  auto board = std::make_unique<TQelBoard>(true);
  for (auto& layer : layers)
    if (layer) board->AddLayerItem(std::move(layer), name);
  board->CalculateBoundingBox(true);
  return board;
}

// The job's step chooser answered from the command line: the named step, or the first.
std::unique_ptr<TQelBoard> openODB(const QByteArray& bytes,
                                   const QString& fileName,
                                   const QString& stepName,
                                   QString& warnings) {
  QStringList steps;
  // The handler stands in for the dialogs while the job loads. Requests other than the step
  // chooser go to warnings and are answered with OK. The chooser's buttons are the step names
  // followed by Cancel, and the answer is mrFirstCommand plus a button's index: with steps "pcb"
  // and "panel", the name "PANEL" gives index 1, while an unknown name gives index 2, which is
  // Cancel and leads to the exception below.
  const MessageHandler previous = setMessageHandler([&](const MessageRequest& r) {
    if (r.caption != QLatin1String("Select Step")) {
      warnings += r.text;
      return int(mrOk);
    }
    steps = r.buttons;
    steps.removeLast();  // "Cancel"
    qsizetype chosen = stepName.isEmpty() ? 0 : -1;
    for (qsizetype i = 0; chosen < 0 && i < steps.size(); ++i)
      if (steps.at(i).compare(stepName, Qt::CaseInsensitive) == 0) chosen = i;
    return chosen < 0 ? mrFirstCommand + int(steps.size()) : mrFirstCommand + int(chosen);
  });
  // The handler refers to locals of this function, so it must be taken down on every way out, a
  // thrown exception included.
  const auto restore = qScopeGuard([&] { setMessageHandler(previous); });
  Archive archive(bytes, fileName, CamArchiveLimits());
  const TODBMembers members(archive);
  TODBJob job(members, QString());
  if (!job.Board() || !job.Board()->Step())
    throw Exception(QStringLiteral("The job has no step \"%1\"; its steps: %2")
                        .arg(stepName, steps.join(QStringLiteral(", "))));
  // The returned pointer takes over the board while the job is still destroyed on leaving, so the
  // job is told first; with two owners the board would be deleted twice.
  job.SetBoardAttached(true);
  return std::unique_ptr<TQelBoard>(job.Board());
}

}  // namespace

std::unique_ptr<TQelBoard> OpenCadKind(const QString& fileName,
                                       const QString& stepName,
                                       QString& warnings) {
  const TFileType type = RecognizeFileTypeOfFile(fileName);
  if (type != ftODB && type != ftDXF && type != ft356 && type != ftText && type != ftOther)
    return nullptr;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
  const QString name = QFileInfo(fileName).fileName();
  if (type == ftODB) return openODB(file.readAll(), name, stepName, warnings);
  // The whole file is held in memory because several recognizers read it in turn. Each reading
  // moves the position, hence the seek to 0 before the next one.
  QBuffer stream;
  stream.setData(file.readAll());
  stream.open(QIODevice::ReadOnly);
  std::vector<std::unique_ptr<TQelLayerItem>> layers;
  QString report;
  if (type == ftDXF) {
    layers.push_back(TDxfParser::Parse(stream, name, report));
  } else if (type == ft356) {
    // Both sides, as the import reads a netlist: the top's test pads and the bottom's.
    for (const bool bottom : {false, true}) {
      // Each pass picks one side out of the whole netlist, so the second has to start again from
      // the first byte.
      stream.seek(0);
      QString side;
      layers.push_back(T356Parser::Parse(stream, name, bottom, side));
      if (!bottom) report = side;
    }
  } else if (const TPnPParserType layout = TPnPParser::Recognize(stream); layout != pptUnknown) {
    std::unique_ptr<TQelLayerItem> top, bottom;
    stream.seek(0);
    TPnPParser::Parse(stream, layout, top, bottom);
    layers.push_back(std::move(top));
    layers.push_back(std::move(bottom));
  } else if (stream.seek(0) && THpglParser::Recognize(stream)) {
    stream.seek(0);
    layers.push_back(THpglParser::Parse(stream));
  } else {
    // No layout the reader knows: the program's own export reads back as it was written; a file
    // whose first lines name its columns reads as the import dialog reads a layout described by
    // hand, the columns taken from their names.
    const QStringList lines = PnPSourceLines(stream.data());
    TCompLayers lays;
    if (IsOwnPnPExport(lines)) {
      ImportOwnPnPExport(lines, lays);
      report = name + QStringLiteral(": read as this program's placement export\r\n");
    } else {
      const PnPNamedColumns named = NamedPnPColumns(lines);
      // Without a header line the file is no placement file, and null lets the caller try other
      // readers; warnings is still untouched. A header that lacks needed columns raises in
      // ImportNamedColumns instead.
      if (named.HeaderLine < 0) return nullptr;
      try {
        ImportNamedColumns(lines, named, lays, report);
      } catch (const EPnPParserException& e) {
        throw EPnPParserException(name + QStringLiteral(": ") + e.Message());
      }
      report.prepend(name + QStringLiteral(": "));
    }
    layers.push_back(std::move(lays.NewTop));
    layers.push_back(std::move(lays.NewBottom));
  }
  warnings += report;
  return boardOf(std::move(layers), name);
}

// Answers false where OpenCadKind would raise: for a file that cannot be opened, and for a header
// that lacks needed columns.
bool IsPlacementFile(const QString& fileName) {
  const TFileType type = RecognizeFileTypeOfFile(fileName);
  if (type != ftText && type != ftOther) return false;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QBuffer stream;
  stream.setData(file.readAll());
  stream.open(QIODevice::ReadOnly);
  if (TPnPParser::Recognize(stream) != pptUnknown) return true;
  if (stream.seek(0) && THpglParser::Recognize(stream)) return false;  // a plot, as open reads it
  const QStringList lines = PnPSourceLines(stream.data());
  return IsOwnPnPExport(lines) || NamedPnPColumns(lines).Missing.isEmpty();
}

// A null board, or one without a step, counts as having no features; otherwise the search stops at
// the first layer that has one.
bool BoardHasFeatures(const TQelBoard* board) {
  const TQelStepItem* step = board ? board->Step() : nullptr;
  for (qsizetype i = 0; step && i < step->FLayers.Count(); ++i)
    if (step->FLayers.GetItem(i)->FeatureCount() > 0) return true;
  return false;
}

void OpenAnyFile(std::unique_ptr<TQelBoard>& board,
                 const QString& fileName,
                 const QString& stepName,
                 QString& warnings,
                 std::unique_ptr<QBuffer>* archive,
                 QString* linking) {
  board = OpenCadKind(fileName, stepName, warnings);
  if (board) return;
  // A board's native stream (a package's board.qel) is no file the program's Open takes alone.
  {
    QFile file(fileName);
    // peek leaves the position alone and serves only to test the signature; ParseQel opens the
    // file again by its name, so this handle is closed first.
    if (file.open(QIODevice::ReadOnly) && file.peek(6) == "BINQEL") {
      file.close();
      board = TQelParser::ParseQel(fileName);
      if (board->Step()) board->CalculateBoundingBox(true);
      return;
    }
  }
  std::unique_ptr<QBuffer> kept;
  // Runs on a throw as well, so the caller receives what OpenFile had put into kept before it
  // failed. The two earlier ways out return before this point and leave archive and linking as
  // they were.
  const auto hand = qScopeGuard([&] {
    if (archive) *archive = std::move(kept);
  });
  const TQelOpened opened = TQelOpenFile::OpenFile(board, fileName, kept);
  warnings += opened.ReadReport;
  if (linking) *linking = opened.LinkReport;
}
