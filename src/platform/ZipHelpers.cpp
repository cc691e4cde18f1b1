/*
 * Reads and edits zip archives that a stream holds whole, by opening a ZipArchive over the stream
 * for the length of one call. Edits stay pending inside that object, so a helper that changes
 * something ends with Commit, which writes the new archive back to the stream. Helpers that only
 * read, rename or delete test for an empty stream first, because Read mode needs an archive to
 * open. Older copies get their names from one shared routine that picks the first free number.
 */
#include "platform/ZipHelpers.h"

#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>

namespace {

std::unique_ptr<QBuffer> newStream(const QByteArray& bytes) {
  auto stream = std::make_unique<QBuffer>();
  stream->setData(bytes);
  stream->open(QIODevice::ReadWrite);
  return stream;
}

bool isEmptyStream(QIODevice& stream) {
  return stream.size() == 0;
}

// Renames member index to name + ".v" + the first number not yet taken.
void keepOlderCopy(ZipArchive& zip, int index) {
  const QString name = zip.Name(index);
  // With "a.qel.v0" already present, "a.qel" becomes "a.qel.v1"; a gap in the numbers is filled
  // first.
  for (int n = 0;; ++n) {
    const QString versioned = name + QStringLiteral(".v") + QString::number(n);
    if (zip.IndexOf(versioned) < 0) {
      zip.Rename(index, versioned);
      return;
    }
  }
}

}  // namespace

bool IsVersionedFileName(const QString& AName) {
  static const QRegularExpression versionSuffix(QStringLiteral("\\.v[+-]?[0-9]+$"));
  const QRegularExpressionMatch match = versionSuffix.match(AName);
  if (!match.hasMatch()) return false;
  bool ok = false;
  // mid(2) skips the ".v"; "a.v99999999999" matches the pattern but overflows int, so it is no
  // versioned name.
  match.captured().mid(2).toInt(&ok);  // an integer: the digits must fit 32 bits
  return ok;
}

std::unique_ptr<QBuffer> ZipReadEntry(const ZipArchive& AZip, int Index) {
  return newStream(AZip.Read(Index));
}

std::unique_ptr<QBuffer> ZipExtractFile(QIODevice& AZipStream, const QString& AName) {
  if (isEmptyStream(AZipStream)) return nullptr;
  const ZipArchive zip(AZipStream);
  const int index = zip.IndexOf(AName);
  return index < 0 ? nullptr : newStream(zip.Read(index));
}

void ZipDeleteMarked(const QList<bool>& AFlags, QIODevice& AZipStream) {
  if (AFlags.contains(true)) {
    ZipArchive zip(AZipStream, ZipArchive::Mode::ReadWrite);
    if (AFlags.size() == zip.Count()) {
      // From the last member down: Delete shifts the indexes behind it, so going up would misalign
      // the flags.
      for (int i = zip.Count() - 1; i >= 0; --i)
        if (AFlags[i]) zip.Delete(i);
      zip.Commit();
    }
  }
  AZipStream.seek(0);
}

void ZipDeleteFiles(const QStringList& ANames, QIODevice& AZipStream) {
  if (isEmptyStream(AZipStream) || ANames.isEmpty()) return;
  QList<bool> flags;
  {
    // The inner block closes this archive before ZipDeleteMarked opens the same stream for
    // writing.
    const ZipArchive zip(AZipStream);
    for (const QString& name : zip.Names()) flags << ANames.contains(name);
  }
  ZipDeleteMarked(flags, AZipStream);
}

void ZipReplaceFile(QIODevice& AZipStream, QIODevice& AFileStream, const QString& AName) {
  AFileStream.seek(0);
  const QByteArray data = AFileStream.readAll();
  AFileStream.seek(0);
  ZipArchive zip(AZipStream, ZipArchive::Mode::ReadWrite);
  // Drops duplicates too; Add raises while the name is still taken.
  for (int i = zip.Count() - 1; i >= 0; --i)
    if (zip.Name(i) == AName) zip.Delete(i);
  zip.Add(AName, data);
  zip.Commit();
}

bool ZipRenameFile(const QString& AOldName, const QString& ANewName, QIODevice& AZipStream) {
  if (isEmptyStream(AZipStream)) return false;
  ZipArchive zip(AZipStream, ZipArchive::Mode::ReadWrite);
  const int index = zip.IndexOf(AOldName);
  if (index < 0) return false;
  zip.Rename(index, ANewName);
  zip.Commit();
  return true;
}

void ZipMergeAll(QIODevice* ASource, QIODevice* ADest) {
  if (!ASource || !ADest || isEmptyStream(*ASource)) return;
  const ZipArchive source(*ASource);
  ZipArchive dest(*ADest, ZipArchive::Mode::ReadWrite);
  for (int i = 0; i < source.Count(); ++i) {
    const QString name = source.Name(i);
    // The existing member must give up its name before Add, which raises on a clash.
    if (const int existing = dest.IndexOf(name); existing >= 0) keepOlderCopy(dest, existing);
    dest.Add(name, source.Read(i));
  }
  dest.Commit();
}

void ZipVersionExisting(const QString& AName, QIODevice& AZipStream) {
  if (isEmptyStream(AZipStream)) return;
  ZipArchive zip(AZipStream, ZipArchive::Mode::ReadWrite);
  const int index = zip.IndexOf(AName);
  if (index < 0) return;
  keepOlderCopy(zip, index);
  zip.Commit();
}

bool IsJpegStream(QIODevice& Stream) {
  bool jpeg = false;
  if (Stream.size() > 6 && Stream.seek(0)) jpeg = Stream.read(3) == QByteArray("\xFF\xD8\xFF", 3);
  Stream.seek(0);
  return jpeg;
}
