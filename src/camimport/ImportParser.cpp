#include "camimport/ImportParser.h"

#include "assembly/CompLayers.h"
#include "board/QelData.h"
#include "cadreaders/Qel356Parser.h"
#include "cadreaders/QelDxfParser.h"
#include "cadreaders/QelHpglParser.h"
#include "camimport/DrillTools.h"
#include "camimport/ImportParsing.h"
#include "camimport/MainGraphic.h"
#include "fileset/FileGrid.h"
#include "fileset/MappedFileBuffer.h"
#include "platform/Messages.h"
#include "readers/ModelBudget.h"
#include "readers/QelInParser.h"

#include <QBuffer>
#include <QScopeGuard>

#include <cmath>

namespace {

// Drill-like data never gets the Gerber header in front.
bool takesHeader(TFileType ft) {
  return ft != ftSiebMeyer && ft != ftDrill && ft != ftXYR && ft != ftExcellon;
}

bool isGerberFamily(TFileType ft) {
  return ft == ftGerber || ft == ftXGerber || ft == ftXGbrNoApt;
}

}  // namespace

TImportParser::TImportParser(TFileGrid& files, TMainGraphic& graphic, TDrillFiles& drills)
    : fFiles(files), fGraphic(graphic), fDrills(drills) {}

void TImportParser::Reset() {
  GerberHeader.clear();
  GerberFormat.clear();
  NoAutoScaleDrill = false;
  fModelHeld.clear();
}

int64_t TImportParser::modelHeldBesides(int32_t fileId) const {
  int64_t held = 0;
  for (const auto& [id, objects] : fModelHeld)
    if (id != fileId && fFiles.FileByID(id)) held += objects;
  return held;
}

void TImportParser::setReport(int32_t fileId, const QString& report) {
  if (TImportFile* f = fFiles.FileByID(fileId)) f->Report = report;
}

std::unique_ptr<TQelLayerItem> TImportParser::ParseFileForLayer(QBuffer& stream,
                                                                TFileType ft,
                                                                int32_t targetLayer,
                                                                bool& cancelled,
                                                                int32_t fileId,
                                                                const QString& fileName) {
  cancelled = false;
  switch (ft) {
    case ftPnP:
    case ftBOM:
      return parseAssembly(stream, ft, targetLayer, cancelled, fileId, fileName);
    case ftHpgl:
      if (fGraphic.IsParsed(fileId)) return nullptr;
      stream.seek(0);
      return THpglParser::Parse(stream);
    case ftDXF: {
      if (fGraphic.IsParsed(fileId)) return nullptr;
      QString report;
      stream.seek(0);
      auto layer = TDxfParser::Parse(stream, fileName, report);
      setReport(fileId, report);
      return layer;
    }
    case ft356:
      if (fGraphic.IsParsed(fileId)) return nullptr;
      return parse356(stream, fileId, fileName);
    default:
      return parseGerber(stream, ft, targetLayer, fileId, fileName);
  }
}

std::unique_ptr<TQelLayerItem> TImportParser::parseAssembly(QIODevice& stream,
                                                            TFileType ft,
                                                            int32_t targetLayer,
                                                            bool& cancelled,
                                                            int32_t fileId,
                                                            const QString& fileName) {
  const auto closeText = qScopeGuard([this] {
    if (CloseTextView) CloseTextView();
  });
  TQelStepItem* step = fGraphic.Board() ? fGraphic.Board()->Step() : nullptr;
  TCompLayers lays;
  if (step) {
    lays.Top = step->Layers().GetFirstItemWithLayerID(4240);
    lays.Bottom = step->Layers().GetFirstItemWithLayerID(4241);
  }
  const TQelBox box = fGraphic.BoardSize();
  stream.seek(0);
  int answer = -1;
  if (ft == ftPnP) {
    if (!PnPImport) return nullptr;
    answer = PnPImport(stream, lays, TQelPoint{box.E - box.W, box.N - box.S}, targetLayer == 4241);
  } else {
    if (!BOMImport) return nullptr;
    answer = BOMImport(stream, lays, box.SW());
  }
  switch (answer) {
    case -1:
      cancelled = true;
      return nullptr;
    case 1:
      return std::move(lays.NewTop);
    case 2:
      return std::move(lays.NewBottom);
    case 3:
      if (lays.NewBottom) addSecondSide(fileId, 4241, std::move(lays.NewBottom), fileName);
      if (TImportFile* f = fFiles.FileByID(fileId)) f->SetLayer(TQelLayerID(4240));
      return std::move(lays.NewTop);
    default:
      return nullptr;
  }
}

void TImportParser::addSecondSide(int32_t fileId,
                                  int32_t layerId,
                                  std::unique_ptr<TQelLayerItem> layer,
                                  const QString& fileName) {
  const int32_t copy = fFiles.DuplicateFile(fileId, layerId);
  try {
    fGraphic.LoadImage(copy, layerId, std::move(layer));
  } catch (const ELayerNotVacantException&) {
    // the side already has a layer: the duplicate stays unshown, as a later link would
  }
  if (LinkInSidebar) LinkInSidebar(layerId, fileName);
}

std::unique_ptr<TQelLayerItem> TImportParser::parse356(QIODevice& stream,
                                                       int32_t fileId,
                                                       const QString& fileName) {
  TQelStepItem* step = fGraphic.Board() ? fGraphic.Board()->Step() : nullptr;
  if (step && (step->Layers().GetFirstItemWithLayerID(4168) ||
               step->Layers().GetFirstItemWithLayerID(4169)))
    return nullptr;
  QString topReport, botReport;
  stream.seek(0);
  auto top = T356Parser::Parse(stream, fileName, false, topReport);
  stream.seek(0);
  auto bottom = T356Parser::Parse(stream, fileName, true, botReport);
  if (!top && !bottom) return nullptr;
  if (TImportFile* f = fFiles.FileByID(fileId)) {
    f->SetFileType(ft356);
    f->Report = topReport;
  }
  if (top && bottom) {
    addSecondSide(fileId, 4169, std::move(bottom), fileName);
    if (TImportFile* f = fFiles.FileByID(fileId)) f->SetLayer(TQelLayerID(4168));
    return top;
  }
  return top ? std::move(top) : std::move(bottom);
}

std::unique_ptr<TQelLayerItem> TImportParser::parseGerber(
    QBuffer& stream, TFileType ft, int32_t targetLayer, int32_t fileId, const QString& fileName) {
  if (Busy) Busy(true);
  const auto idle = qScopeGuard([this] {
    if (Busy) Busy(false);
  });
  const bool asDrill = targetLayer != 0 && TQelLayerID(targetLayer).IsDrill();
  // A large file is a map of its copy: the scans below page it in whole, so those pages go back
  // before the reading, and the reader is handed the copy itself, which it maps and gives back
  // behind its reading position. The file is then never resident whole beside the layer it makes.
  auto* mapped = dynamic_cast<MappedFileBuffer*>(&stream);
  const auto release = qScopeGuard([mapped] {
    if (mapped) mapped->ReleasePages();
  });
  try {
    for (;;) {
      // Header and attribute conversion work on a private copy: the file keeps the customer's
      // bytes, which the work file and the problem report hand on unchanged.
      QBuffer copy;
      QBuffer* source = &stream;
      const auto privateCopy = [&] {
        if (source == &copy) return;
        copy.setData(stream.data());  // shared until changed: one copy at most
        copy.open(QIODevice::ReadWrite);
        source = &copy;
      };
      if (!GerberHeader.isEmpty() && takesHeader(ft)) {
        privateCopy();
        PrependHeader(GerberHeader, copy);
      }
      // A file cut short ends in the middle of a block, which the reader would take for
      // geometry or an aperture of its own, or refuse: only its whole blocks are read, kept and
      // said to be cut short. Apertures those blocks use and the file does not define are still
      // asked for.
      const bool cutShort = isGerberFamily(ft) && GerberCutShort(stream);
      if (cutShort) {
        privateCopy();
        copy.buffer() = GerberUpToLastBlock(copy.buffer());
      }
      if (ft == ftXGerber && source->data().contains("G04 #@! ")) {
        privateCopy();
        ConvertX2Comments(copy);
      }
      source->seek(0);
      std::unique_ptr<QFile> copyFile;
      if (mapped && source == &stream) {
        mapped->ReleasePages();
        copyFile = mapped->OpenCopy();
      }
      QIODevice& device = copyFile ? static_cast<QIODevice&>(*copyFile) : *source;
      QString report;
      // The files of one import share one limit on what they build, as the members of an archive
      // do: each file may be small, and hundreds of them together would fill the memory. A file
      // read again gives back what it held before.
      ModelBudget budget;
      budget.Count(modelHeldBesides(fileId));
      const int64_t before = budget.Used();
      auto layer = TQelInParser::Parse(device, fileName, targetLayer, asDrill, report, ft);
      if (layer) fModelHeld[fileId] = budget.Used() - before;
      if (report.contains(QLatin1String("Unsupported file format"))) {
        ShowMsg(QStringLiteral("Unsupported file format: ") + fileName, MsgKind::Error);
        return nullptr;
      }
      setReport(fileId, report);
      const QString missing = MissingDCodes(report);
      if (missing.isEmpty() || !layer) {
        if (layer && cutShort)
          ShowMsg(fileName + QStringLiteral(" is cut short: it ends without its end code (M02). "
                                            "What it holds up to there is shown; ask the sender "
                                            "for the whole file."),
                  MsgKind::Warning);
        if (layer) finishGerber(*layer, report, targetLayer, fileId, fileName);
        return layer;
      }
      if (GerberFormat.isEmpty() && (ft == ftXGerber || ft == ftXGbrNoApt))
        GerberFormat = FormatStatementsOf(stream);
      QString apertures;
      if (!AskApertureTable || !AskApertureTable(apertures, fileName, missing)) return nullptr;
      GerberHeader = GerberFormat + apertures;
    }
  } catch (const Exception& e) {
    const QString text = e.Message();
    if (text.contains(QLatin1String("Coordinate format not defined")) ||
        text.contains(QLatin1String("Unit of measure not defined"))) {
      QString statements;
      if (AskCoordinateFormat && AskCoordinateFormat(statements)) {
        GerberFormat = statements;
        GerberHeader = statements;
      }
      return nullptr;
    }
    ShowMsg(text, MsgKind::Error);
    return nullptr;
  }
}

void TImportParser::finishGerber(TQelLayerItem& layer,
                                 QString report,
                                 int32_t targetLayer,
                                 int32_t fileId,
                                 const QString& fileName) {
  layer.PurgeShapes();
  const ParseReportDecision d = DecideParseReport(report, targetLayer, Office && ShowWarnings);
  setReport(fileId, d.report);
  if (d.show && ShowReport) ShowReport(QStringLiteral("Parsing report for ") + fileName, d.shown);
  if (targetLayer == 0 || !TQelLayerID(targetLayer).IsDrill()) return;
  if (std::fabs(fDrills.HistoryScale - 1.0) > 1e-5)
    layer.Scale(fDrills.HistoryScale, fDrills.HistoryScale);
  if (fDrills.HistoryMirror) layer.Mirror(0, true);
  for (int32_t i = 0; i < fDrills.HistoryRotate; ++i) layer.Rotate90(true);
}
