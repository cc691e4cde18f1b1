// The layer's export entry points: they choose the writer and its first D-code.
#include "board/QelData.h"

#include "platform/Exception.h"
#include "writers/QelOutParser.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

std::unique_ptr<QBuffer> TQelLayerItem::ExportToGerberStream(
    int32_t Fmt, bool KeepSets, bool IgnoreDraws, bool KeepDCodesForlnBoard, bool KeepBVUL) {
  if (FLayerID.IsPnP()) return ExportXYRStream(this);
  int32_t firstDCode = 100;
  if (FLayerID.IsDrill())
    firstDCode = 10;
  else if (FLayerID.ID == 256 || (FLayerID.ID == 260 && KeepDCodesForlnBoard))
    firstDCode = -1;  // the board outline keeps the codes its apertures were read with
  const TParserOptions options =
      TQelOutParser::GbrOpts(Fmt, KeepSets || FLayerID.IsPaste(), IgnoreDraws, KeepBVUL);
  return TQelOutParser::ToStream(this, opfGerber, Tag(), options, firstDCode);
}

void TQelLayerItem::ExportToGerberFile(const QString& ADirectory, int32_t Fmt) {
  const QString fileName = QDir(ADirectory).filePath(
      QFileInfo(GetFileNameForExportToGerber()).fileName());
  const std::unique_ptr<QBuffer> stream = ExportToGerberStream(Fmt, false, false, true, false);
  if (!stream) return;
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(stream->data()) != stream->data().size() ||
      !file.commit())
    throw EFileError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}
