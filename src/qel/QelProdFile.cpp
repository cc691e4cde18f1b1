/*
 * Packs a board and its accompanying texts into a zip archive whose signature is changed to mark
 * it as a product file. Because the zip code needs the ordinary signature, the functions here
 * restore it before opening an existing file, and the two that edit one mark it again when they
 * leave.
 */
#include "qel/QelProdFile.h"

#include "platform/Codec1252.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>

QByteArray ProdFileTextBytes(const QString& AText) {
  // The two-character break is tried first, so it counts as one line end. "a\nb" becomes
  // "a\r\nb\r\n", and an empty text gives no bytes.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = AText.split(lineEnd);
  // A text that ends with a line break has no further line after it.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  QByteArray bytes;
  for (const QString& line : lines) bytes += Codec1252::encode(line) + "\r\n";
  return bytes;
}

std::unique_ptr<QBuffer> WriteProdFile(const QByteArray& ABoardStream, const ProdFileTexts& ATexts) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  // Empty parts get no entry at all, so a reader must expect any of them to be absent.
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
  // The data goes in while the buffer is still closed, as QBuffer requires; marking then needs it
  // open.
  result->setData(zip.Commit());
  result->open(QIODevice::ReadWrite);
  MarkQelSignature(*result);
  return result;
}

void AddFileToZipArchive(QIODevice& AZipStream, QIODevice& AFileStream, const QString& AFileName) {
  // The guard is set before the signature is restored, so the file is marked again even if
  // replacing the entry throws.
  const auto mark = qScopeGuard([&AZipStream] { MarkQelSignature(AZipStream); });
  RestoreZipSignature(AZipStream);
  ZipReplaceFile(AZipStream, AFileStream, AFileName);
}

void AddZipStreamToQelStream(QIODevice& AZipStream, QIODevice& AQelStream) {
  const auto mark = qScopeGuard([&AQelStream] { MarkQelSignature(AQelStream); });
  RestoreZipSignature(AQelStream);
  ZipMergeAll(&AZipStream, &AQelStream);
}

// Returns null if the archive has no board entry, which callers must check.
std::unique_ptr<QBuffer> ReadProdFileBoardStream(QIODevice& AProdFile) {
  RestoreZipSignature(AProdFile);
  const ZipArchive zip(AProdFile);
  const int index = zip.IndexOf(QLatin1String(kProdFileBoard));
  if (index < 0) return nullptr;
  return ZipReadEntry(zip, index);
}
