/*
 * Turns a zip of CAM files into a board and adds that board to the zip as a further entry.
 * WithBoardOfMembers checks the package first, has BoardOfCamArchive read it, then serializes the
 * result. Where no board results, the caller's bytes go back untouched.
 */
#include "CamArchiveBoard.h"

#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "opening/QelOpenFiles.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"

#include <QBuffer>

namespace server {

std::unique_ptr<TQelBoard> BoardOfCamArchive(const QByteArray& AArchive,
                                             const QString& AFileName,
                                             const QString& ANumber,
                                             QString& AReason,
                                             QString& AWarnings) {
  AWarnings.clear();
  QBuffer archive;
  archive.setData(AArchive);
  archive.open(QIODevice::ReadWrite);
  RestoreZipSignature(archive);
  std::unique_ptr<TQelBoard> board;
  // Only Exception becomes a reason here; a std::bad_alloc passes on to the callers, which report
  // it as a board too large to build.
  try {
    AWarnings = TQelOpenFile::OpenStream(board, AFileName, archive, false, QString(), fpNonGraphic,
                                         QString(), 0)
                    .Warnings();
  } catch (const Exception& e) {
    AReason = e.Message();
    return nullptr;
  }
  if (!board || !board->Step() || board->Step()->FLayers.IsEmpty()) {
    AReason = QStringLiteral("none of its files is a Gerber or drill file");
    return nullptr;
  }
  board->Step()->SetName(ANumber);
  board->CalculateGlobalBoundingBox();
  return board;
}

PackageAndWarnings WithBoardOfMembers(const QByteArray& APackage, const QString& ANumber) {
  if (APackage.isEmpty()) return {APackage, {}};
  try {
    // The signature is restored on a scratch copy, so the early returns still hand back the
    // original bytes.
    QByteArray plain = APackage;
    RestoreZipSignature(plain);
    if (ZipArchive(plain).IndexOf(QLatin1String(kProdFileBoard)) >= 0) return {APackage, {}};
  } catch (const Exception&) {
    return {APackage, {}};  // no zip archive: stored as it came
  }
  QString reason, warnings;
  const std::unique_ptr<TQelBoard> board =
      BoardOfCamArchive(APackage, ANumber + QStringLiteral(".zip"), ANumber, reason, warnings);
  // The reason and any warnings gathered so far are dropped here.
  if (!board) return {APackage, {}};
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  board->WriteToStream(stream);
  // Writing left the position at the end; rewind so the entry is read from its first byte.
  stream.seek(0);
  QBuffer package;
  package.setData(APackage);
  package.open(QIODevice::ReadWrite);
  AddFileToZipArchive(package, stream, QLatin1String(kProdFileBoard));
  return {package.data(), warnings};
}

}  // namespace server
