#include "platform/ZipArchive.h"

#include "platform/Archive.h"
#include "platform/Clock.h"

#include <zip.h>

// clang-format off
#include "platform/LazyZip.h"  // after libzip's own header, whose declarations its macros take
// clang-format on

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Members are deflated at the fast level: a board stream of tens of megabytes must save in well under
// two seconds, and the default level took about twenty times as long on a million features.
constexpr zip_uint32_t kDeflateLevel = 1;

constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kMaxReserve = 64 * 1024 * 1024;  // a hostile header must not make us allocate

QString libzipText(zip_error_t* error) {
  return QString::fromUtf8(zip_error_strerror(error));
}

// DOS date and time of the injectable clock, so archives written in tests are byte-exact.
void stampNow(zip_t* za, zip_uint64_t index) {
  const QDateTime now = currentDateTime().toLocalTime();
  const QDate d = now.date();
  const QTime t = now.time();
  const int year = std::clamp(d.year(), 1980, 2107);
  const auto dosDate = static_cast<zip_uint16_t>(((year - 1980) << 9) | (d.month() << 5) | d.day());
  const auto dosTime =
      static_cast<zip_uint16_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
  zip_file_set_dostime(za, index, dosTime, dosDate, 0);
}

// A file fed to libzip in pieces while it is deflated. libzip's own file source also copies the
// file's mode into the member (a private temporary file would unpack as a file only its owner may
// read), and setting the usual attributes back counts as no change to it; this source states only
// the size, so the member is written exactly as the same bytes added from memory.
struct FileFeed {
  QFile file;
  zip_error_t error;
  explicit FileFeed(const QString& path) : file(path) { zip_error_init(&error); }
  ~FileFeed() { zip_error_fini(&error); }
};

zip_int64_t feedFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* feed = static_cast<FileFeed*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      if (feed->file.open(QIODevice::ReadOnly)) return 0;
      zip_error_set(&feed->error, ZIP_ER_OPEN, 0);
      return -1;
    case ZIP_SOURCE_READ: {
      const qint64 n = feed->file.read(static_cast<char*>(data),
                                       qint64(std::min<zip_uint64_t>(length, zip_uint64_t(kMaxReserve))));
      if (n >= 0) return n;
      zip_error_set(&feed->error, ZIP_ER_READ, 0);
      return -1;
    }
    case ZIP_SOURCE_CLOSE:
      feed->file.close();
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = zip_uint64_t(feed->file.size());
      st->valid = ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&feed->error, data, length);
    case ZIP_SOURCE_FREE:
      delete feed;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&feed->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

ZipArchive::ZipArchive(QByteArray bytes, Mode mode) : fBytes(std::move(bytes)), fMode(mode) {
  open(mode);
  refuseTooManyMembers();
}

ZipArchive::ZipArchive(QIODevice& device, Mode mode) : fDevice(&device), fMode(mode) {
  if (!device.isOpen()) raise(QStringLiteral("The zip stream is not open"));
  if (mode == Mode::ReadWrite && !qobject_cast<QBuffer*>(&device) &&
      !qobject_cast<QFileDevice*>(&device))
    raise(QStringLiteral("A zip archive can only be written to a memory stream or a file"));
  device.seek(0);
  fBytes = device.readAll();
  device.seek(0);
  open(mode);
  refuseTooManyMembers();
}

std::unique_ptr<ZipArchive> ZipArchive::NewFile(const QString& path) {
  std::unique_ptr<ZipArchive> archive(new ZipArchive());
  archive->fPath = path;
  archive->fMode = Mode::ReadWrite;
  int code = 0;
  archive->fZip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive->fZip) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = libzipText(&error);
    zip_error_fini(&error);
    archive->raise(QStringLiteral("Cannot create the zip archive %1: %2").arg(path, text));
  }
  return archive;
}

ZipArchive::~ZipArchive() {
  close();
}

void ZipArchive::open(Mode mode) {
  if (!fPath.isEmpty()) {
    // Saved again: the file is the archive now (or gone, when no member was left).
    int code = 0;
    fZip = zip_open(QFile::encodeName(fPath).constData(), ZIP_CREATE, &code);
    if (!fZip) raise(QStringLiteral("Cannot open the zip archive %1 again (libzip error %2)").arg(fPath).arg(code));
    listEntries();
    return;
  }
  if (mode == Mode::Read && fBytes.isEmpty()) raise(QStringLiteral("Not a zip archive"));
  zip_error_t error;
  zip_error_init(&error);
  // libzip gets a copy it owns: when it rewrites an archive it clones the unchanged head of the
  // buffer and later frees the clone's pieces, which must then be its own allocation. A reader
  // never rewrites, so it reads our bytes in place: opening a large package copies nothing.
  if (mode == Mode::Read) {
    fSource = zip_source_buffer_create(fBytes.constData(), fBytes.size(), 0, &error);
    if (!fSource) {
      const QString text = libzipText(&error);
      zip_error_fini(&error);
      raise(text);
    }
  }
  void* copy = nullptr;
  if (!fSource && !fBytes.isEmpty()) {
    copy = std::malloc(static_cast<size_t>(fBytes.size()));
    if (!copy) raise(QStringLiteral("Out of memory opening a zip archive"));
    std::memcpy(copy, fBytes.constData(), static_cast<size_t>(fBytes.size()));
  }
  if (!fSource) fSource = zip_source_buffer_create(copy, fBytes.size(), 1, &error);
  if (!fSource) {
    std::free(copy);
    const QString text = libzipText(&error);
    zip_error_fini(&error);
    raise(text);
  }
  fZip = zip_open_from_source(fSource, mode == Mode::Read ? ZIP_RDONLY : ZIP_CREATE, &error);
  if (!fZip) {
    zip_source_free(fSource);
    fSource = nullptr;
    const int code = zip_error_code_zip(&error);
    const QString text = libzipText(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_MULTIDISK)
      raise(QStringLiteral("Not a zip archive (%1)").arg(text));
    raise(QStringLiteral("Cannot open the zip archive: %1").arg(text));
  }
  zip_error_fini(&error);
  zip_source_keep(fSource);  // our own reference: Commit reads the written archive back from it
  listEntries();
}

// Somebody's archive is held to the member count of every archive read: a hostile zip of a
// hundred thousand tiny members would otherwise be listed, and each member kept.
void ZipArchive::refuseTooManyMembers() {
  const int limit = CamArchiveLimits().maxMembers;
  if (Count() <= limit) return;
  const int count = Count();
  close();  // called from a constructor that now fails: no destructor will
  raise(QStringLiteral("The zip archive holds %1 members, more than the %2 an archive may hold")
            .arg(count)
            .arg(limit));
}

void ZipArchive::listEntries() {
  const zip_int64_t count = zip_get_num_entries(fZip, 0);
  fEntries.clear();
  for (zip_int64_t i = 0; i < count; ++i) fEntries.push_back(static_cast<uint64_t>(i));
  fModified = false;
}

void ZipArchive::close() noexcept {
  if (fZip) zip_discard(fZip);
  fZip = nullptr;
  if (fSource) zip_source_free(fSource);
  fSource = nullptr;
  fPending.clear();
}

void ZipArchive::raise(const QString& what) const {
  throw EZipError(what);
}

void ZipArchive::checkIndex(int index) const {
  if (index < 0 || index >= Count())
    raise(QStringLiteral("Zip member index out of bounds (%1)").arg(index));
}

void ZipArchive::checkWritable() const {
  if (fMode != Mode::ReadWrite) raise(QStringLiteral("The zip archive is open for reading only"));
}

QString ZipArchive::Name(int index) const {
  checkIndex(index);
  const char* name = zip_get_name(fZip, fEntries[index], ZIP_FL_ENC_GUESS);
  return name ? QString::fromUtf8(name) : QString();
}

QStringList ZipArchive::Names() const {
  QStringList names;
  names.reserve(Count());
  for (int i = 0; i < Count(); ++i) names << Name(i);
  return names;
}

int ZipArchive::IndexOf(const QString& name, Qt::CaseSensitivity cs) const {
  for (int i = 0; i < Count(); ++i)
    if (Name(i).compare(name, cs) == 0) return i;
  return -1;
}

QByteArray ZipArchive::Read(int index) const {
  checkIndex(index);
  const zip_uint64_t entry = fEntries[index];
  // libzip cannot read a member whose data changed before the archive is written again.
  for (const auto& [changed, data] : fChanged)
    if (changed == entry) return data;
  const QString name = Name(index);
  const auto fail = [&](const QString& detail) {
    raise(QStringLiteral("Cannot read \"%1\" from the zip archive: %2").arg(name, detail));
  };
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(fZip, entry, 0, &st) < 0) fail(QString::fromUtf8(zip_strerror(fZip)));
  // Every archive read is somebody's upload or download: a member is held whole, so it is
  // refused on the size its directory states, and stopped while it unpacks should it grow past
  // that size, the limit of a member, of the whole archive, or the ratio of a likely bomb.
  const ArchiveLimits limits = CamArchiveLimits();
  const bool sizeKnown = st.valid & ZIP_STAT_SIZE;
  const auto tooLarge = [&](qint64 size) {
    raise(QStringLiteral("Zip member \"%1\" is too large: %2 bytes unpacked, more than the %3 a "
                         "member may hold")
              .arg(name)
              .arg(size)
              .arg(limits.maxMemberSize));
  };
  if (sizeKnown && st.size > zip_uint64_t(limits.maxMemberSize))
    tooLarge(st.size > zip_uint64_t(std::numeric_limits<qint64>::max())
                 ? std::numeric_limits<qint64>::max()
                 : qint64(st.size));
  // The packed size the directory states is what libzip reads of the member; unknown, the ratio
  // cannot be told, and the member limit alone holds.
  const bool packedKnown = (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size > 0;
  const double packed = packedKnown ? double(st.comp_size) : 0;
  const auto bomb = [&] {
    return QStringLiteral(
               "Zip member \"%1\" unpacks to more than %2 times its packed size: "
               "refused as a likely archive bomb")
        .arg(name)
        .arg(limits.maxRatio);
  };
  // Libzip reads no more than the stated size: a ratio the directory admits to is refused before
  // anything is unpacked.
  if (sizeKnown && packedKnown && st.size > zip_uint64_t(limits.ratioFromSize) &&
      double(st.size) > limits.maxRatio * packed)
    raise(bomb());
  zip_file_t* file = zip_fopen_index(fZip, entry, 0);
  if (!file) fail(QString::fromUtf8(zip_strerror(fZip)));
  const auto refuse = [&](const QString& why) {
    zip_fclose(file);
    raise(why);
  };
  QByteArray out;
  if (sizeKnown) out.reserve(static_cast<qsizetype>(std::min<zip_uint64_t>(st.size, kMaxReserve)));
  char chunk[kChunk];
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
    if (n < 0) {
      const QString detail = QString::fromUtf8(zip_file_strerror(file));
      zip_fclose(file);
      fail(detail);
    }
    if (n == 0) break;
    out.append(chunk, static_cast<qsizetype>(n));
    const qint64 size = out.size();
    if (sizeKnown && static_cast<zip_uint64_t>(size) > st.size) {
      zip_fclose(file);
      fail(QStringLiteral("the data is larger than its header says"));
    }
    if (size > limits.maxMemberSize) {
      zip_fclose(file);
      tooLarge(size);
    }
    if (fUnpacked + size > limits.maxTotalSize)
      refuse(QStringLiteral("The zip archive unpacks to more than the limit of %1 bytes in total")
                 .arg(limits.maxTotalSize));
    if (packedKnown && size > limits.ratioFromSize && double(size) > limits.maxRatio * packed)
      refuse(bomb());
  }
  fUnpacked += out.size();
  if (const int rc = zip_fclose(file); rc != 0) {
    zip_error_t error;
    zip_error_init_with_code(&error, rc);
    const QString detail = libzipText(&error);
    zip_error_fini(&error);
    fail(detail);
  }
  return out;
}

qint64 ZipArchive::Size(int index) const {
  checkIndex(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(fZip, fEntries[index], 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) return -1;
  return st.size > zip_uint64_t(std::numeric_limits<qint64>::max())
             ? std::numeric_limits<qint64>::max()
             : qint64(st.size);
}

QByteArray ZipArchive::Read(const QString& name) const {
  const int index = IndexOf(name);
  if (index < 0) raise(QStringLiteral("The zip archive has no member \"%1\"").arg(name));
  return Read(index);
}

int ZipArchive::Add(const QString& name, const QByteArray& data) {
  checkWritable();
  if (name.isEmpty()) raise(QStringLiteral("A zip member needs a name"));
  if (IndexOf(name) >= 0)
    raise(QStringLiteral("The zip archive already has a member \"%1\"").arg(name));
  const QByteArray& kept = fPending.emplace_back(data);
  zip_source_t* source = zip_source_buffer(fZip, kept.constData(), kept.size(), 0);
  if (!source) raise(QStringLiteral("Cannot add \"%1\": %2").arg(name, zip_strerror(fZip)));
  const zip_int64_t entry = zip_file_add(fZip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (entry < 0) {
    zip_source_free(source);
    raise(QStringLiteral("Cannot add \"%1\": %2").arg(name, zip_strerror(fZip)));
  }
  zip_set_file_compression(fZip, entry, ZIP_CM_DEFLATE, kDeflateLevel);
  stampNow(fZip, entry);
  fEntries.push_back(static_cast<uint64_t>(entry));
  fChanged.emplace_back(static_cast<uint64_t>(entry), kept);
  fModified = true;
  return Count() - 1;
}

int ZipArchive::AddStored(const QString& name, const QByteArray& data) {
  const int index = Add(name, data);
  zip_set_file_compression(fZip, fEntries[size_t(index)], ZIP_CM_STORE, 0);
  return index;
}

int ZipArchive::AddFile(const QString& name, const QString& path) {
  checkWritable();
  if (name.isEmpty()) raise(QStringLiteral("A zip member needs a name"));
  if (IndexOf(name) >= 0)
    raise(QStringLiteral("The zip archive already has a member \"%1\"").arg(name));
  // A file that cannot be read fails here, with its reason, before anything is pending: a member
  // must never come out empty instead of failing.
  if (QFile probe(path); !probe.open(QIODevice::ReadOnly))
    raise(QStringLiteral("Cannot add \"%1\" from %2: %3").arg(name, path, probe.errorString()));
  auto* feed = new FileFeed(path);
  zip_source_t* source = zip_source_function(fZip, feedFile, feed);
  if (!source) delete feed;  // otherwise the source frees it
  if (!source) raise(QStringLiteral("Cannot add \"%1\": %2").arg(name, zip_strerror(fZip)));
  const zip_int64_t entry = zip_file_add(fZip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (entry < 0) {
    zip_source_free(source);
    raise(QStringLiteral("Cannot add \"%1\": %2").arg(name, zip_strerror(fZip)));
  }
  zip_set_file_compression(fZip, entry, ZIP_CM_DEFLATE, kDeflateLevel);
  stampNow(fZip, entry);
  fEntries.push_back(static_cast<uint64_t>(entry));
  fModified = true;
  try {
    Save();
  } catch (...) {
    // A failed write leaves libzip's archive as it was, with the member still pending.
    if (fZip) zip_delete(fZip, entry);
    fEntries.pop_back();
    throw;
  }
  return Count() - 1;
}

void ZipArchive::Replace(int index, const QByteArray& data) {
  checkWritable();
  checkIndex(index);
  const zip_uint64_t entry = fEntries[index];
  const QByteArray& kept = fPending.emplace_back(data);
  zip_source_t* source = zip_source_buffer(fZip, kept.constData(), kept.size(), 0);
  if (!source || zip_file_replace(fZip, entry, source, 0) < 0) {
    if (source) zip_source_free(source);
    raise(QStringLiteral("Cannot replace \"%1\": %2").arg(Name(index), zip_strerror(fZip)));
  }
  zip_set_file_compression(fZip, entry, ZIP_CM_DEFLATE, kDeflateLevel);
  stampNow(fZip, entry);
  std::erase_if(fChanged, [&](const auto& c) { return c.first == entry; });
  fChanged.emplace_back(entry, kept);
  fModified = true;
}

void ZipArchive::Rename(int index, const QString& newName) {
  checkWritable();
  checkIndex(index);
  const QString oldName = Name(index);
  if (newName == oldName) return;
  if (newName.isEmpty()) raise(QStringLiteral("A zip member needs a name"));
  if (IndexOf(newName) >= 0)
    raise(QStringLiteral("Cannot rename \"%1\": the zip archive already has a member \"%2\"")
              .arg(oldName, newName));
  if (zip_file_rename(fZip, fEntries[index], newName.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
    raise(QStringLiteral("Cannot rename \"%1\": %2").arg(oldName, zip_strerror(fZip)));
  fModified = true;
}

void ZipArchive::Delete(int index) {
  checkWritable();
  checkIndex(index);
  const zip_uint64_t entry = fEntries[index];
  if (zip_delete(fZip, entry) < 0)
    raise(QStringLiteral("Cannot delete \"%1\": %2").arg(Name(index), zip_strerror(fZip)));
  fEntries.erase(fEntries.begin() + index);
  std::erase_if(fChanged, [&](const auto& c) { return c.first == entry; });
  fModified = true;
}

QByteArray ZipArchive::sourceBytes() const {
  if (zip_source_is_deleted(fSource)) return {};  // libzip removes an archive left without members
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(fSource, &st) < 0 || zip_source_open(fSource) < 0)
    raise(QStringLiteral("Cannot read the written zip archive back"));
  QByteArray out;
  if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<qsizetype>(st.size));
  char chunk[kChunk];
  zip_int64_t n;
  while ((n = zip_source_read(fSource, chunk, sizeof chunk)) > 0)
    out.append(chunk, static_cast<qsizetype>(n));
  zip_source_close(fSource);
  if (n < 0) raise(QStringLiteral("Cannot read the written zip archive back"));
  return out;
}

void ZipArchive::writePending() {
  if (!fModified) return;
  if (zip_close(fZip) < 0)
    raise(QStringLiteral("Cannot write the zip archive: %1").arg(zip_strerror(fZip)));
  fZip = nullptr;  // zip_close freed it
  // The archive as it was and the data of the edits are written now; libzip's buffer holds the
  // new archive, and the archive is opened again on that buffer, so nothing is copied.
  fBytes = QByteArray();
  fPending.clear();
  fChanged.clear();
  fBytesStale = fSource != nullptr;  // a file archive's bytes are in its file
  if (fSource && zip_source_is_deleted(fSource)) {  // libzip removes an archive left without members
    zip_source_free(fSource);
    fSource = nullptr;
    fBytesStale = false;  // no bytes is what such an archive is
  }
  open(fMode);
}

void ZipArchive::Save() {
  if (fDevice) {
    Commit();
    return;
  }
  writePending();
}

QByteArray ZipArchive::Commit() {
  const bool written = fModified;
  writePending();
  if (fBytesStale) {
    // The source can be read back only while no archive has it open; this one has no edits, so
    // it is opened again afterwards as it was.
    zip_discard(fZip);
    fZip = nullptr;
    fBytes = sourceBytes();
    fBytesStale = false;
    open(fMode);
  }
  if (written) {
    if (auto* buffer = qobject_cast<QBuffer*>(fDevice)) {
      buffer->buffer() = fBytes;
    } else if (auto* file = qobject_cast<QFileDevice*>(fDevice)) {
      file->seek(0);
      if (file->write(fBytes) != fBytes.size() || !file->resize(fBytes.size()))
        raise(QStringLiteral("Cannot write the zip archive: %1").arg(file->errorString()));
    }
  }
  if (fDevice) fDevice->seek(0);
  return fBytes;
}
