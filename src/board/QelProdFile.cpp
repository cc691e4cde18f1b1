/*
 * Packs a board stream and its accompanying texts into a zip package, and gets the board back out
 * of one. Finished packages carry a changed signature: MarkQelSignature is applied once the zip
 * bytes are complete, and RestoreZipSignature must run before zip code reads them again. Writing
 * goes from the change list through the board stream to WriteProdFile, while reading goes from
 * ReadProdFileBoardStream to the parser. Empty parts get no entry, so a package without a board is
 * a valid result that readers must expect.
 */
#include "board/QelProdFile.h"

#include "board/QelData.h"
#include "board/QelStream.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <utility>

QByteArray ProdFileTextBytes(const QString& AText) {
  // The pair must come first in the pattern; otherwise "\r\n" would match as two breaks and add an
  // empty line between every two lines.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = AText.split(lineEnd);
  // A text that ends with a line break has no further line after it.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  QByteArray bytes;
  for (const QString& line : lines) bytes += Codec1252::encode(line) + "\r\n";
  return bytes;
}

std::unique_ptr<QBuffer> WriteProdFile(const QByteArray& ABoardStream,
                                       const ProdFileTexts& ATexts) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  if (!ABoardStream.isEmpty()) zip.Add(QLatin1String(kProdFileBoard), ABoardStream);
  const std::pair<const char*, const QString*> texts[] = {
      {kProdFileBoardSpecs, &ATexts.BoardSpecs},
      {kProdFilePublishInfo, &ATexts.PubInfo},
      {kProdFilePanelReport, &ATexts.PnlRpt},
      {kProdFileFiles, &ATexts.FileList},
  };
  for (const auto& [name, text] : texts)
    if (!text->isEmpty()) zip.Add(QLatin1String(name), ProdFileTextBytes(*text));
  auto result = std::make_unique<QBuffer>();
  // QBuffer ignores setData while it is open, so the bytes go in before open.
  result->setData(zip.Commit());
  result->open(QIODevice::ReadWrite);
  MarkQelSignature(*result);
  return result;
}

std::unique_ptr<QBuffer> WriteToZipArchive(TQelBoard& ABoard,
                                           TQelChangeDefList& AChanges,
                                           TQelChangeStyle ChangeStyle,
                                           const QString& BoardSpecs,
                                           const QString& PubInfo,
                                           const QString& PnlRpt,
                                           const QString& FileList) {
  // Added before the board is streamed so that the written history includes this entry. The list
  // keeps it afterwards, even when the board is empty and not streamed.
  AChanges.Add(std::make_unique<TQelChangeDef>(ChangeStyle, QString(), QString()));
  QByteArray boardStream;
  if (!ABoard.StepIsEmpty()) {
    // A board written in another's stead (a pruned or prepared copy) streams its own history,
    // which is not AChanges: the two are swapped for the write, or the file would carry neither
    // the history nor the entry just added.
    const bool standIn = &AChanges != &ABoard.FChanges;
    if (standIn) std::swap(AChanges, ABoard.FChanges);
    // Swaps back on every way out, so an exception from WriteToStream cannot leave the board
    // holding the other list.
    const auto restore = qScopeGuard([&] {
      if (standIn) std::swap(AChanges, ABoard.FChanges);
    });
    QBuffer stream(&boardStream);
    stream.open(QIODevice::WriteOnly);
    ABoard.WriteToStream(stream);
  }
  // For an empty board the stream is still empty here, so the package gets no board entry and
  // CreateFromProdFile later reports that it holds none.
  return WriteProdFile(boardStream, {BoardSpecs, PubInfo, PnlRpt, FileList});
}

// Returns null both for a package without a board and for one that raises Exception while being
// read or parsed. AReason may be null and is left untouched on success; other exception types pass
// through.
std::unique_ptr<TQelBoard> CreateFromProdFile(QBuffer& prodfile, QString* AReason) {
  try {
    const std::unique_ptr<QBuffer> stream = ReadProdFileBoardStream(prodfile);
    if (!stream) {
      if (AReason) *AReason = QStringLiteral("The product file holds no board");
      return nullptr;
    }
    std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(*stream);
    board->CalculateBoundingBox(true);
    return board;
  } catch (const Exception& e) {
    // No board for the caller either way; the reason tells a damaged file from an empty one.
    if (AReason) *AReason = e.Message();
    return nullptr;
  }
}

void AddFileToZipArchive(QIODevice& AZipStream, QIODevice& AFileStream, const QString& AFileName) {
  // The guard is set up before the signature is restored, so the package is marked again even if
  // replacing the file throws.
  const auto mark = qScopeGuard([&AZipStream] { MarkQelSignature(AZipStream); });
  RestoreZipSignature(AZipStream);
  ZipReplaceFile(AZipStream, AFileStream, AFileName);
}

void AddZipStreamToQelStream(QIODevice& AZipStream, QIODevice& AQelStream) {
  const auto mark = qScopeGuard([&AQelStream] { MarkQelSignature(AQelStream); });
  // Only the receiving package has its signature restored; AZipStream is handed to the merge as it
  // comes.
  RestoreZipSignature(AQelStream);
  ZipMergeAll(&AZipStream, &AQelStream);
}

std::unique_ptr<QBuffer> ReadProdFileBoardStream(QIODevice& AProdFile) {
  RestoreZipSignature(AProdFile);
  const ZipArchive zip(AProdFile);
  const int index = zip.IndexOf(QLatin1String(kProdFileBoard));
  // A missing entry is reported as null rather than as an error, which lets callers tell it from a
  // damaged archive.
  if (index < 0) return nullptr;
  return ZipReadEntry(zip, index);
}

std::unique_ptr<QBuffer> WriteToZipArchive(TQelBoard& ABoard,
                                           TQelChangeStyle ChangeStyle,
                                           const QString& BoardSpecs,
                                           const QString& PubInfo,
                                           const QString& PnlRpt,
                                           const QString& FileList) {
  // Passing the board's own list means the new change stays in its history after the write.
  return WriteToZipArchive(ABoard, ABoard.FChanges, ChangeStyle, BoardSpecs, PubInfo, PnlRpt,
                           FileList);
}

QString ProdFileNoBoardText(const QString& AProductNr, const QByteArray& APackage) {
  QStringList names;
  try {
    // Restoring the signature modifies the bytes, so it works on a copy and the caller's package
    // stays as it was.
    QByteArray bytes = APackage;
    RestoreZipSignature(bytes);
    if (!bytes.isEmpty()) names = ZipArchive(bytes).Names();
  } catch (const Exception&) {
    // Not an archive: it holds nothing this program can name.
  }
  // With eight entries the message lists the first six and adds " and 2 more".
  constexpr qsizetype kNamed = 6;
  QString held = names.isEmpty() ? QStringLiteral("no files") : names.mid(0, kNamed).join(QStringLiteral(", "));
  if (names.size() > kNamed) held += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
  // Both values go into one arg call, which replaces them in a single pass; a file name containing
  // "%1" or "%2" is therefore not expanded.
  return QStringLiteral("Product %1 has no board data: its package on the server holds no board file, only %2. "
                        "Its board must be made from its CAM files before it can be shown or worked on.")
      .arg(AProductNr, held);
}
