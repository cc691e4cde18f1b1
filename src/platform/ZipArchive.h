#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
struct zip;
struct zip_source;

// Anything a zip archive held in memory refuses: not a zip, a damaged member, a name clash.
struct EZipError : Exception {
  using Exception::Exception;
};

// A zip archive held in memory: members keep their order, edits stay pending until Commit writes
// the whole archive back to the bytes (or the device) it was opened on. Every member added is
// deflated. Indexes are 0-based and count only the members present, in archive order.
class ZipArchive {
public:
  enum class Mode { Read, ReadWrite };

  // Read needs a zip archive; ReadWrite on empty bytes starts a new, empty archive. Bytes of an
  // archive of more members than an archive may hold (CamArchiveLimits) are refused.
  explicit ZipArchive(QByteArray bytes, Mode mode = Mode::Read);
  // Takes the device's whole content (from position 0); Commit writes it back there. The device
  // must be open and, for ReadWrite, be a QBuffer or a file.
  explicit ZipArchive(QIODevice& device, Mode mode = Mode::Read);
  // A new archive written straight into the file at path (replacing what it held): Save writes
  // it there through a temporary file beside it, so an archive of hundreds of megabytes is never
  // held in memory. Reopen the file by its path afterwards: saving puts a new file in its place.
  static std::unique_ptr<ZipArchive> NewFile(const QString& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  int Count() const { return static_cast<int>(fEntries.size()); }
  QString Name(int index) const;
  QStringList Names() const;
  // -1 when absent; with several members of one name, the first.
  int IndexOf(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  // The decompressed size the directory states; -1 when it states none. Raises for a bad index.
  qint64 Size(int index) const;
  // The decompressed bytes; raises for a bad index, a damaged or encrypted member, and beyond
  // the limits of a customer's archive (CamArchiveLimits): a member the directory states larger
  // than a member may be, one that unpacks past that or at the ratio of a likely bomb, and
  // members read from this archive that together pass the limit of the whole.
  QByteArray Read(int index) const;
  QByteArray Read(const QString& name) const;  // raises when absent

  // Appends a member and returns its index; raises when the name is taken.
  int Add(const QString& name, const QByteArray& data);
  // The same, kept without compression (small members, where deflate would only add bytes).
  int AddStored(const QString& name, const QByteArray& data);
  // Appends the content of a file as a deflated member and writes the archive at once (as Commit
  // does): the file is read in pieces while it is compressed, so a member of hundreds of megabytes
  // never sits in memory, and the file may go as soon as this returns. Raises when the file cannot
  // be read, the name is taken or the archive cannot be written; the member is then not added.
  int AddFile(const QString& name, const QString& path);
  void Replace(int index, const QByteArray& data);
  void Rename(int index, const QString& newName);  // raises when the new name is taken
  void Delete(int index);

  // Writes the archive with all edits and returns its bytes (empty once every member is gone);
  // also writes them to the device the archive was opened on, leaving it at position 0. The
  // archive stays open for more edits. An archive made by NewFile returns no bytes: they are
  // in its file (which is gone once every member is).
  QByteArray Commit();
  // Writes the archive with all edits as Commit does (to the device too), without handing its
  // bytes back: they are then held once, by libzip, until Commit asks for them. For archives
  // built member by member, where the bytes are wanted only at the end.
  void Save();
  bool IsModified() const { return fModified; }

private:
  void open(Mode mode);
  void listEntries();
  void refuseTooManyMembers();
  void close() noexcept;
  void checkIndex(int index) const;
  void checkWritable() const;
  [[noreturn]] void raise(const QString& what) const;
  QByteArray sourceBytes() const;
  void writePending();

  ZipArchive() = default;

  QString fPath;                 // the file NewFile writes; empty for an archive in memory
  QByteArray fBytes;             // the archive as opened or last committed
  bool fBytesStale = false;      // saved since: fBytes is empty, libzip's buffer holds the archive
  QIODevice* fDevice = nullptr;  // where Commit writes back; not owned
  Mode fMode = Mode::Read;
  zip_source* fSource = nullptr;  // kept alive past zip_close to read back what it wrote
  zip* fZip = nullptr;
  std::vector<uint64_t> fEntries;  // libzip's index of each present member, in archive order
  std::list<QByteArray> fPending;  // data of added or replaced members until the next commit
  std::vector<std::pair<uint64_t, QByteArray>> fChanged;  // libzip index -> data not yet written
  bool fModified = false;
  mutable int64_t fUnpacked = 0;  // bytes Read has unpacked, against the limit of the whole
};
