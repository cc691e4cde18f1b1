#include "widgets/OpenDocumentCopy.h"

#include "platform/AppPaths.h"
#include "platform/SafeFileName.h"
#include "widgets/OpenDocument.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QTemporaryDir>

#include <memory>

namespace {

// Kinds that are shown, never run. Plain text is matched exactly: scripts inherit it.
const char* const kDocumentMimeTypes[] = {
    "application/pdf",
    "application/rtf",
    "application/msword",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.presentation",
    "image/png",
    "image/jpeg",
    "image/gif",
    "image/bmp",
    "image/tiff",
    "image/webp",
};
const char* const kPlainTextMimeTypes[] = {"text/plain", "text/csv"};

}  // namespace

QString documentCopyFolder() {
  // Removed with everything in it when the program ends.
  static std::unique_ptr<QTemporaryDir> dir;
  // Made again when it went (a cleaner emptied the temporary folder meanwhile).
  if (!dir || !dir->isValid() || !QDir(dir->path()).exists())
    dir = std::make_unique<QTemporaryDir>(GetTempFolder() + QStringLiteral("docs-XXXXXX"));
  return dir->path() + QLatin1Char('/');
}

bool isOpenableDocument(const QString& name, const QByteArray& bytes) {
  const QMimeDatabase db;
  // Both the name and the content must say "document": a PDF named run.sh is not opened, nor is
  // a program named report.pdf.
  const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  const QMimeType byData = db.mimeTypeForData(bytes);
  const auto isDocument = [](const QMimeType& m) {
    for (const char* t : kDocumentMimeTypes)
      if (m.inherits(QLatin1String(t))) return true;
    for (const char* t : kPlainTextMimeTypes)
      if (m.name() == QLatin1String(t)) return true;
    return false;
  };
  if (!isDocument(byName)) return false;
  // Content sniffing knows no office formats beyond their zip or OLE container, and plain text
  // only as text: accept those containers for office names, text for text names.
  if (isDocument(byData)) return true;
  const QString data = byData.name();
  return data == QLatin1String("application/zip") ||
         data == QLatin1String("application/x-ole-storage") ||
         (data == QLatin1String("application/octet-stream") &&
          byName.name() != QLatin1String("text/plain"));
}

bool OpenDocumentCopy(const QString& name, const QByteArray& bytes, QString* writtenPath) {
  if (writtenPath) writtenPath->clear();
  const QString safe = SafeFileName(name);
  if (safe.isEmpty() || !isOpenableDocument(safe, bytes)) return false;
  const QString path = documentCopyFolder() + safe;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool written = file.write(bytes) == bytes.size();
  file.close();
  if (!written) {
    QFile::remove(path);
    return false;
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (writtenPath) *writtenPath = path;
  return OpenDocument(path);
}
