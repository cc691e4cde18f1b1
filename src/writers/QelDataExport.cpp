// The export entry points of layers (they choose the writer and its first D-code) and of plain
// steps (every layer as a Gerber file into a folder or a zip).
#include "board/QelData.h"
#include "geometry/QelBase.h"
#include "platform/Cancellation.h"
#include "platform/Exception.h"
#include "platform/SafeFileName.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "writers/QelOutParser.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <vector>

namespace {

int32_t gerberFirstDCode(const TQelLayerID& id, bool KeepDCodesForlnBoard) {
  if (id.IsDrill()) return 10;
  if (id.ID == 256 || (id.ID == 260 && KeepDCodesForlnBoard))
    return -1;  // the board outline keeps the codes its apertures were read with
  return 100;
}

// Paste layers always announce their sets, whichever way the layer is written.
TParserOptions gerberOptions(const TQelLayerID& id, int32_t Fmt, bool KeepSets, bool IgnoreDraws, bool KeepBVUL) {
  return TQelOutParser::GbrOpts(Fmt, KeepSets || id.IsPaste(), IgnoreDraws, KeepBVUL);
}

}  // namespace

std::unique_ptr<QBuffer> TQelLayerItem::ExportToGerberStream(CopperLayers ABoard,
                                                             int32_t Fmt,
                                                             bool KeepSets,
                                                             bool IgnoreDraws,
                                                             bool KeepDCodesForlnBoard,
                                                             bool KeepBVUL) {
  if (FLayerID.IsPnP()) return ExportXYRStream(this);
  const TParserOptions options = gerberOptions(FLayerID, Fmt, KeepSets, IgnoreDraws, KeepBVUL);
  return TQelOutParser::ToStream(this, opfGerber, ABoard.count, options,
                                 gerberFirstDCode(FLayerID, KeepDCodesForlnBoard));
}

bool ExportLayerToGerber(TQelLayerItem& layer,
                         QIODevice& out,
                         CopperLayers ABoard,
                         int32_t Fmt,
                         bool KeepSets,
                         bool IgnoreDraws,
                         bool KeepDCodesForlnBoard,
                         bool KeepBVUL) {
  if (layer.FLayerID.IsPnP()) {  // placement text is small: made whole
    const std::unique_ptr<QBuffer> xyr = ExportXYRStream(&layer);
    if (!xyr) return false;
    if (out.write(xyr->data()) != xyr->data().size())
      throw EQelExportException(QStringLiteral("Unable to write the file: ") + out.errorString());
    return true;
  }
  const TParserOptions options = gerberOptions(layer.FLayerID, Fmt, KeepSets, IgnoreDraws, KeepBVUL);
  return TQelOutParser::ToDevice(out, &layer, opfGerber, ABoard.count, options,
                                 gerberFirstDCode(layer.FLayerID, KeepDCodesForlnBoard));
}

namespace {

void writeLayerFile(TQelLayerItem& ALayer,
                    const QString& ADirectory,
                    const QString& AName,
                    CopperLayers ABoard,
                    int32_t Fmt) {
  const QString fileName = SafeFileName(AName);
  if (fileName.isEmpty())
    throw EFileError(QStringLiteral("No file name for layer %1").arg(ALayer.Name()));
  const std::unique_ptr<QBuffer> stream =
      ALayer.ExportToGerberStream(ABoard, Fmt, false, false, true, false);
  if (!stream) return;
  QSaveFile file(QDir(ADirectory).filePath(fileName));
  if (!file.open(QIODevice::WriteOnly) || file.write(stream->data()) != stream->data().size() ||
      !file.commit())
    throw EFileError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

// The file name of each layer of an export, in layer order. Layers read from one file share its
// name (a netlist's two sides, a placement file's): under one name the second would overwrite the
// first, so a name already taken gets the layer's ID before its extension ("net_4169.ipc"), and
// report says so.
std::vector<QString> exportNames(const TQelListLayer& ALayers, QStringList& report) {
  std::vector<QString> names;
  QSet<QString> taken;
  for (qsizetype l = 0; l < ALayers.Count(); ++l) {
    const TQelLayerItem& layer = *ALayers.GetItem(l);
    QString name = layer.GetFileNameForExportToGerber();
    if (taken.contains(name.toLower())) {
      const QFileInfo info(name);
      const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
      const QString base = name.left(name.size() - suffix.size());
      QString unique = base + QLatin1Char('_') + QString::number(layer.LayerID()) + suffix;
      for (int n = 2; taken.contains(unique.toLower()); ++n)
        unique = base + QLatin1Char('_') + QString::number(layer.LayerID()) + QLatin1Char('_') +
                 QString::number(n) + suffix;
      report << QStringLiteral("%1 (%2): written as %3, its name being taken")
                    .arg(layer.Name(), layer.FLayerID.LayerName(), unique);
      name = unique;
    }
    taken.insert(name.toLower());
    names.push_back(name);
  }
  return names;
}

}  // namespace

void TQelLayerItem::ExportToGerberFile(const QString& ADirectory,
                                       CopperLayers ABoard,
                                       int32_t Fmt) {
  writeLayerFile(*this, ADirectory, GetFileNameForExportToGerber(), ABoard, Fmt);
}

// ---------------------------------------------------------------------------------------------
// The step's exports

namespace {

void writeWholeFile(const QString& AFileName, const QByteArray& ABytes) {
  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size() || !file.commit())
    throw EFileError(QStringLiteral("Cannot write %1: %2").arg(AFileName, file.errorString()));
}

void refusePanel(const TQelStepItem& step) {
  if (dynamic_cast<const TQelStepContainer*>(&step))
    throw EAssertionFailed(QStringLiteral("A panel is exported flattened, by the panel engine"));
}

std::unique_ptr<QBuffer> newZipStream() {
  auto stream = std::make_unique<QBuffer>();
  stream->open(QIODevice::ReadWrite);
  return stream;
}

}  // namespace

QStringList TQelStepItem::ExportToGerberFiles(std::unique_ptr<QBuffer>& AZipStream,
                                              const QString& ADirectory,
                                              bool AddReports,
                                              const QString& AReportHeader,
                                              int32_t Fmt) {
  Q_UNUSED(AddReports);  // a plain step has no reports; a panel's export adds them
  Q_UNUSED(AReportHeader);
  refusePanel(*this);
  QStringList report;
  if (!QDir().mkpath(ADirectory))
    throw EFileError(QStringLiteral("Cannot create the folder %1").arg(ADirectory));
  const QDir dir(ADirectory);
  if (AZipStream && AZipStream->size() > 0) {
    // The members' names come from whoever made the archive: each is cut down to a plain name
    // inside the folder, and one that is nothing but a path is left out.
    const ZipArchive zip(AZipStream->data());
    for (int i = 0; i < zip.Count(); ++i) {
      const QString member = zip.Name(i);
      if (member.endsWith(QLatin1Char('/'))) continue;  // a folder entry carries no data
      const QString name = SafeFileName(member);
      if (name.isEmpty()) {
        report << QStringLiteral("%1: skipped, no file name").arg(member);
        continue;
      }
      if (name != member) report << QStringLiteral("%1: written as %2").arg(member, name);
      writeWholeFile(dir.filePath(name), zip.Read(i));
    }
  }
  const CopperLayers board{GetCopperLayerCount()};
  const std::vector<QString> names = exportNames(FLayers, report);
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (layer.LayerID() == 4128) continue;
    writeLayerFile(layer, ADirectory, names[size_t(l)], board, Fmt);
  }
  return report;
}

void TQelStepItem::ExportToGerberFilesZipped(std::unique_ptr<QBuffer>& AZipStream,
                                             const QString& AFileName,
                                             bool AddReports,
                                             const QString& AReportHeader,
                                             int32_t Fmt) {
  ExportToGerberStreamZipped(AZipStream, AddReports, AReportHeader, QString(), false, Fmt);
  if (AZipStream) writeWholeFile(AFileName, AZipStream->data());
}

void TQelStepItem::ExportToGerberStreamZipped(std::unique_ptr<QBuffer>& AZipStream,
                                              bool AddReports,
                                              const QString& AReportHeader,
                                              const QString& ATitles,
                                              bool ASplit,
                                              int32_t Fmt) {
  Q_UNUSED(AddReports);
  Q_UNUSED(AReportHeader);
  Q_UNUSED(ATitles);
  refusePanel(*this);
  if (FLayers.IsEmpty()) return;
  if (!AZipStream) AZipStream = newZipStream();
  if (!AZipStream->isWritable()) {  // the archive is written back into the caller's stream
    AZipStream->close();
    AZipStream->open(QIODevice::ReadWrite);
  }
  if (AZipStream->size() > 0) {
    // What an earlier export put there goes: its Gerber files and the board's specification.
    const ZipArchive old(AZipStream->data());
    QList<bool> stale;
    for (int i = 0; i < old.Count(); ++i) {
      const QString name = old.Name(i);
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      stale << (name.compare(QLatin1String("BoardSpecs.txt"), Qt::CaseInsensitive) == 0 ||
                (dot >= 0 && name.mid(dot).contains(QLatin1String(".gbr"), Qt::CaseInsensitive)));
    }
    ZipDeleteMarked(stale, *AZipStream);
  }

  TQelLayerItem* unplated = nullptr;
  QString unplatedName;
  if (ASplit) {
    if (TQelLayerItem* through = FLayers.GetFirstItemWithLayerID(766)) {
      unplatedName = through->GetFileNameForExportToGerber();
      const QString throughName = unplatedName;
      unplatedName.replace(QStringLiteral("--0.gbr"), QStringLiteral("-np.gbr"),
                           Qt::CaseInsensitive);
      // Under the through drill's own name the unplated holes would overwrite it in the zip.
      if (unplatedName == throughName)
        unplatedName = QFileInfo(throughName).completeBaseName() + QStringLiteral("-np.gbr");
      if (std::unique_ptr<TQelLayerItem> np = through->ExtractNPFromLnDrillThrough()) {
        np->SetName(QStringLiteral("NOSQUARE"));
        unplated = FLayers.Add(std::move(np));
      }
    }
  }

  ZipArchive zip(*AZipStream, ZipArchive::Mode::ReadWrite);
  const CopperLayers board{GetCopperLayerCount()};
  QStringList renamed;  // the zip has no place for the report: the names alone keep layers apart
  const std::vector<QString> names = exportNames(FLayers, renamed);
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    // On a worker (a publish) the work may be called off between layers: the archive is only
    // committed below, so none of the new members reaches the caller's stream.
    ThrowIfCancelled();
    QelProgress().SetFraction(float(double(l) / double(FLayers.Count())));
    TQelLayerItem& layer = *FLayers.GetItem(l);
    std::unique_ptr<QBuffer> gerber =
        layer.ExportToGerberStream(board, Fmt, false, false, true, false);
    if (!gerber) continue;
    const QString name = &layer == unplated ? unplatedName : names[size_t(l)];
    const int existing = zip.IndexOf(name);
    if (existing >= 0)
      zip.Replace(existing, gerber->data());
    else
      zip.Add(name, gerber->data());
  }
  zip.Commit();
  AZipStream->seek(0);
}
