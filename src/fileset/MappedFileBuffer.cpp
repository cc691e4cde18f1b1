#include "fileset/MappedFileBuffer.h"

#include "platform/AppPaths.h"
#include "platform/Exception.h"

#include <QTemporaryFile>

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// An open temporary file without a name: nothing else can change it, and it goes with its last
// handle even when the program ends abnormally. Null when the temporary folder refuses it.
std::unique_ptr<QFile> namelessTemporaryFile() {
  std::unique_ptr<QTemporaryFile> temp;
  try {
    temp = std::make_unique<QTemporaryFile>(GetTempFolder() + QStringLiteral("import-XXXXXX"));
  } catch (const EFileError&) {
    return nullptr;
  }
  if (!temp->open()) return nullptr;
  if (::unlink(QFile::encodeName(temp->fileName()).constData()) != 0) return nullptr;
  temp->setAutoRemove(false);  // the name may be another file's by the time this one closes
  return temp;
}

}  // namespace

std::unique_ptr<MappedFileBuffer> MappedFileBuffer::Copy(QFile& source) {
  const qint64 size = source.size();
  const auto unreadable = [&](const QString& why) {
    return EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(source.fileName(), why));
  };
  std::unique_ptr<QFile> temp = namelessTemporaryFile();
  if (!temp || size <= 0) return nullptr;
  QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
  qint64 copied = 0;
  for (;;) {
    const qint64 n = source.read(chunk.data(), chunk.size());
    if (n < 0) throw unreadable(source.errorString());
    if (n == 0) break;
    if (temp->write(chunk.constData(), n) != n) return nullptr;
    copied += n;
  }
  if (copied != size)
    throw unreadable(QStringLiteral("It changed while it was being read."));
  if (!temp->flush()) return nullptr;

  std::unique_ptr<MappedFileBuffer> buffer(new MappedFileBuffer);
  buffer->fMap = temp->map(0, size);
  if (!buffer->fMap) return nullptr;
  buffer->fCopy = std::move(temp);
  buffer->fSize = size;
  buffer->setData(QByteArray::fromRawData(reinterpret_cast<const char*>(buffer->fMap), size));
  return buffer;
}

MappedFileBuffer::~MappedFileBuffer() {
  close();
  setData(QByteArray());  // nothing refers to the map once it goes with the file
}

bool MappedFileBuffer::showsMap() const {
  return fMap && data().constData() == reinterpret_cast<const char*>(fMap) && data().size() == fSize;
}

std::unique_ptr<QFile> MappedFileBuffer::OpenCopy() const {
  if (!showsMap()) return nullptr;
  // Opened anew through the process's handle, not duplicated: a position of its own.
  auto file = std::make_unique<QFile>(QStringLiteral("/proc/self/fd/%1").arg(fCopy->handle()));
  if (!file->open(QIODevice::ReadOnly)) return nullptr;
  return file;
}

void MappedFileBuffer::ReleasePages() const {
  if (fMap) ::madvise(fMap, size_t(fSize), MADV_DONTNEED);
}

bool MappedFileBuffer::WriteTo(QIODevice& out) const {
  constexpr qsizetype kPiece = qsizetype(1) << 20;  // whole pages: the map starts on one
  const QByteArray& bytes = data();
  const bool mapped = showsMap();
  for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
    const qsizetype n = std::min(kPiece, bytes.size() - at);
    if (out.write(bytes.constData() + at, n) != n) return false;
    if (mapped) ::madvise(fMap + at, size_t(n), MADV_DONTNEED);
  }
  return true;
}
