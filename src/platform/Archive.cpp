/*
 * Reads archives from memory within fixed bounds, and writes password-protected zips to a device,
 * both through libarchive. Opening an Archive lists its members and keeps no libarchive state;
 * each later read starts a new Reader over the same bytes and walks the headers again to the
 * member wanted. Nested archives share one Shared object, so the budget of unpacked bytes and the
 * passphrases hold for the whole tree. The writer takes members one after another and must be
 * closed at the end, which is also when a device's refusal to take bytes is raised.
 */
#include "platform/Archive.h"

#include <archive.h>
#include <archive_entry.h>

#include "platform/LazyArchive.h"

#include <QBuffer>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <list>
#include <string>

namespace {

// Small blocks keep the count of compressed bytes behind each member close to the truth, which
// the ratio limit needs: deflate's best ratio (about 1030:1) is only just above the default.
constexpr int64_t kBlock = 4096;
// The size of the pieces in which members are unpacked, and in which the writer reads its source.
constexpr qsizetype kChunk = 64 * 1024;
// The most memory set aside on the word of a header alone; beyond it the buffer grows with the
// bytes that really arrive.
constexpr qsizetype kMaxReserve = 64 * 1024 * 1024;

bool startsWithGzipMagic(const QByteArray& bytes) {
  return bytes.startsWith("\x1f\x8b");
}

}  // namespace

// Held by shared_ptr from an archive and the archives opened inside it, so a nested archive may
// outlive the outer one.
struct Archive::Shared {
  int64_t used = 0;                    // decompressed bytes read so far, nested archives included
  std::list<std::string> passphrases;  // every passphrase given, tried again on the next read
};

// One pass of libarchive over the bytes. Feeds them in small blocks and counts what was consumed.
class Archive::Reader {
public:
  Reader(const QByteArray& bytes, bool raw, Shared& shared, const PassphraseCallback& passphrase)
      : fBytes(bytes), fShared(shared), fPassphrase(passphrase), fArchive(archive_read_new()) {
    if (!fArchive) throw EArchiveError(QStringLiteral("Out of memory opening an archive"));
    // Only the kinds customers send, and only filters built into the library: the "all" sets
    // would add formats that read files named inside the archive from our disk (mtree) and
    // filters that run outside programs.
    archive_read_support_filter_gzip(fArchive);
    // The raw format accepts nearly any bytes, so it is never registered beside the real ones:
    // with it, a file of an unknown kind would open as a one-member archive instead of being
    // refused.
    if (raw) {
      archive_read_support_format_raw(fArchive);
    } else {
      archive_read_support_format_zip(fArchive);
      archive_read_support_format_tar(fArchive);
      archive_read_support_format_7zip(fArchive);
      archive_read_support_format_rar(fArchive);
      archive_read_support_format_rar5(fArchive);
    }
    // libarchive tries these before it calls passphraseCallback, so a passphrase given for one
    // member is not asked for again at the next read.
    for (const std::string& p : fShared.passphrases)
      archive_read_add_passphrase(fArchive, p.c_str());
    archive_read_set_passphrase_callback(fArchive, this, &Reader::passphraseCallback);
    archive_read_set_callback_data(fArchive, this);
    archive_read_set_read_callback(fArchive, &Reader::readCallback);
    archive_read_set_skip_callback(fArchive, &Reader::skipCallback);
    archive_read_set_seek_callback(fArchive, &Reader::seekCallback);
    // A failure is only recorded, not thrown, because Archive::open uses it to decide whether to
    // try again in raw mode.
    fOpened = archive_read_open1(fArchive) == ARCHIVE_OK;
  }
  ~Reader() { archive_read_free(fArchive); }
  // libarchive holds this object's address as callback data, so it must not be copied or moved.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Opened() const { return fOpened; }
  // True once libarchive wanted a passphrase beyond the ones it knew; formats that cannot decrypt
  // never ask.
  bool PassphraseAsked() const { return fAsked; }
  archive* Handle() const { return fArchive; }
  // Counts only the bytes handed over by readCallback, not those skipped or jumped over, so
  // passing over packed data does not loosen the ratio limit.
  int64_t Consumed() const { return fConsumed; }
  QString ErrorText() const {
    const char* text = archive_error_string(fArchive);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
  }
  // An exception of the caller's passphrase function, held while libarchive unwinds.
  void RethrowPending() {
    if (fPending) std::rethrow_exception(std::exchange(fPending, nullptr));
  }

private:
  // Hands out a pointer into fBytes without copying; returning 0 tells libarchive that the input
  // has ended. The callbacks together keep fPos between 0 and the size of fBytes.
  static la_ssize_t readCallback(archive*, void* data, const void** block) {
    auto* self = static_cast<Reader*>(data);
    const int64_t left = self->fBytes.size() - self->fPos;
    if (left <= 0) return 0;
    const int64_t n = std::min(left, kBlock);
    *block = self->fBytes.constData() + self->fPos;
    self->fPos += n;
    self->fConsumed += n;
    return static_cast<la_ssize_t>(n);
  }
  static la_int64_t skipCallback(archive*, void* data, la_int64_t request) {
    auto* self = static_cast<Reader*>(data);
    // A request past the end is cut to what is left, and the distance really moved is returned:
    // with 100 bytes left, a request for 500 returns 100.
    const int64_t n = std::clamp<int64_t>(request, 0, self->fBytes.size() - self->fPos);
    self->fPos += n;
    return n;
  }
  // Some formats need to jump about, as a zip keeps its directory at the end. With 1000 bytes,
  // SEEK_END and offset -22 lead to position 978.
  static la_int64_t seekCallback(archive*, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<Reader*>(data);
    int64_t base = 0;
    switch (whence) {
      case SEEK_SET:
        base = 0;
        break;
      case SEEK_CUR:
        base = self->fPos;
        break;
      case SEEK_END:
        base = self->fBytes.size();
        break;
      default:
        return ARCHIVE_FATAL;
    }
    // Offsets can come from damaged headers, so both overflow and a target outside the bytes are
    // refused. A position exactly at the end is allowed; the next read then reports the end of
    // input.
    if (__builtin_add_overflow(base, offset, &base) || base < 0 || base > self->fBytes.size())
      return ARCHIVE_FATAL;
    self->fPos = base;
    return base;
  }
  // libarchive calls this again after each passphrase that fails, until it returns null. Each new
  // answer is stored in the shared list even if it turns out wrong, which is how a repeated answer
  // is recognised and the asking ends.
  static const char* passphraseCallback(archive*, void* data) {
    auto* self = static_cast<Reader*>(data);
    self->fAsked = true;
    if (!self->fPassphrase || self->fGaveUp) return nullptr;
    try {
      const std::optional<QString> answer = self->fPassphrase();
      const std::string p = answer ? answer->toStdString() : std::string();
      const auto& known = self->fShared.passphrases;
      if (!answer || std::find(known.begin(), known.end(), p) != known.end()) {
        self->fGaveUp = true;  // libarchive tried the known ones already: the same again won't do
        return nullptr;
      }
      // The returned text must stay valid after this function ends, so it points into the stored
      // copy and not into the local string.
      return self->fShared.passphrases.emplace_back(p).c_str();  // std::list: stays in place
    } catch (...) {  // must not unwind through libarchive; rethrown once it has returned
      self->fPending = std::current_exception();
      self->fGaveUp = true;
      return nullptr;
    }
  }

  // The three references belong to the Archive that made this Reader, which must outlive it.
  const QByteArray& fBytes;
  Shared& fShared;
  const PassphraseCallback& fPassphrase;
  archive* fArchive = nullptr;
  int64_t fPos = 0;
  int64_t fConsumed = 0;
  bool fOpened = false;
  // Lasts for one Reader, so a later read may ask the user again.
  bool fGaveUp = false;
  bool fAsked = false;
  std::exception_ptr fPending;
};

ArchiveLimits CamArchiveLimits() {
  return ArchiveLimits();
}

Archive::Archive(QByteArray bytes,
                 QString fileName,
                 ArchiveLimits limits,
                 PassphraseCallback passphrase)
    : fBytes(std::move(bytes)),
      fFileName(std::move(fileName)),
      fLimits(limits),
      fPassphrase(std::move(passphrase)),
      fShared(std::make_shared<Shared>()) {
  open();
}

// Copies the outer archive's limits and callback but shares its Shared, so bytes unpacked in here
// count against the same total.
Archive::Archive(NestedKey, QByteArray bytes, QString fileName, const Archive& outer)
    : fBytes(std::move(bytes)),
      fFileName(std::move(fileName)),
      fLimits(outer.fLimits),
      fPassphrase(outer.fPassphrase),
      fDepth(outer.fDepth + 1),
      fShared(outer.fShared) {
  open();
}

Archive::~Archive() = default;

QString Archive::where() const {
  return fFileName.isEmpty() ? QStringLiteral("the archive")
                             : QStringLiteral("archive \"%1\"").arg(fFileName);
}

// Gives an exception held from the passphrase callback precedence over libarchive's error text.
void Archive::raiseFrom(Reader& reader, const QString& what) const {
  reader.RethrowPending();
  throw EArchiveError(QStringLiteral("%1: %2").arg(what, reader.ErrorText()));
}

// Tries the real formats first and raw mode only for bytes that begin as gzip. A compressed tar is
// thus listed as a tar, while "job.gbr.gz" falls through to raw mode.
void Archive::open() {
  {
    Reader reader(fBytes, false, *fShared, fPassphrase);
    if (reader.Opened()) {
      list(reader);
      return;
    }
    // A gzip stream that holds no tar is a single compressed file.
    if (!startsWithGzipMagic(fBytes)) {
      QString text = where();
      text[0] = text[0].toUpper();
      throw EArchiveError(
          QStringLiteral("%1 is not an archive of a known kind (zip, tar, gzip, 7z, RAR)")
              .arg(text));
    }
  }
  // Kept for later, since Read and ReadAll must open the bytes in the same mode as this listing.
  fRaw = true;
  Reader reader(fBytes, true, *fShared, fPassphrase);
  if (!reader.Opened()) raiseFrom(reader, QStringLiteral("Cannot read %1").arg(where()));
  list(reader);
}

// Fills fMembers and fHeaderIndex in step, without unpacking any member's data for the caller. For
// the headers folder, a, link, b the members are a and b and fHeaderIndex is 1, 3.
void Archive::list(Reader& reader) {
  int64_t declaredTotal = 0;
  archive_entry* entry = nullptr;
  for (int header = 0;; ++header) {
    const int rc = archive_read_next_header(reader.Handle(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Warnings are accepted and the entry is used; only results worse than ARCHIVE_WARN end the
    // listing.
    if (rc < ARCHIVE_WARN) raiseFrom(reader, QStringLiteral("Cannot read %1").arg(where()));
    if (header == 0) fFormatName = QString::fromUtf8(archive_format_name(reader.Handle()));
    // A hard link in a tar may carry the type of a regular file, hence the second test. The loop
    // still counts the skipped header, which keeps the positions in fHeaderIndex right.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
    // The name is taken as UTF-8 where libarchive can supply that, and otherwise byte for byte as
    // Latin-1, so that a member with an odd name is still listed.
    ArchiveMember member;
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
      member.name = QString::fromUtf8(utf8);
    else if (const char* raw = archive_entry_pathname(entry))
      member.name = QString::fromLatin1(raw);
    // The outer file's name supplies the member's: "in/job.gbr.gz" gives "job.gbr". Both kinds of
    // slash are cut at, and without a ".gz" ending libarchive's own name stays.
    if (fRaw) {
      const QString base = fFileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
      if (base.endsWith(QStringLiteral(".gz"), Qt::CaseInsensitive)) member.name = base.chopped(3);
    }
    member.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    member.encrypted = archive_entry_is_data_encrypted(entry);
    // A member larger than a member may be is refused when it is read (a reader may never want
    // it); what the headers admit to in all fails here already, before anything unpacks.
    declaredTotal += std::max<int64_t>(member.size, 0);
    // Includes what the tree has already unpacked: with 600 MiB used, a nested archive whose
    // headers declare 500 MiB is refused under the default of 1024 MiB. Members of unstated size
    // add nothing here and are caught in readCurrent.
    if (fShared->used + declaredTotal > fLimits.maxTotalSize)
      throw EArchiveError(QStringLiteral("Member \"%1\" of %2 is too large: with it the archive "
                                         "unpacks to more than the limit of %3 bytes in total")
                              .arg(member.name, where())
                              .arg(fLimits.maxTotalSize));
    // Tested before the member is added, so under the default the 5000th is still accepted and the
    // 5001st raises.
    if (fMembers.size() >= fLimits.maxMembers) {
      QString text = where();
      text[0] = text[0].toUpper();
      throw EArchiveError(QStringLiteral("%1 holds more than %2 members, the most an archive may "
                                         "hold: refused before anything is unpacked")
                              .arg(text)
                              .arg(fLimits.maxMembers));
    }
    fMembers << member;
    fHeaderIndex << header;
    if (fRaw) break;  // a plain gzip file holds exactly one
  }
}

// With duplicate names the first in archive order is found; the comparison regards case.
int Archive::IndexOf(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (fMembers[i].name == name) return i;
  return -1;
}

// Leaves the reader just behind the member's header, where readCurrent expects it. Moving to the
// next header makes libarchive pass over the data of the one before.
void Archive::seekTo(Reader& reader, int index) {
  if (!reader.Opened()) raiseFrom(reader, QStringLiteral("Cannot read %1").arg(where()));
  archive_entry* entry = nullptr;
  for (int header = 0; header <= fHeaderIndex[index]; ++header)
    if (archive_read_next_header(reader.Handle(), &entry) < ARCHIVE_WARN)
      raiseFrom(reader, QStringLiteral("Cannot read %1").arg(where()));
}

// Starts again from the first byte on each call, so reading many members this way repeats work
// that ReadAll does once.
QByteArray Archive::Read(int index) {
  if (index < 0 || index >= Count())
    throw EArchiveError(QStringLiteral("Archive member index out of bounds (%1)").arg(index));
  Reader reader(fBytes, fRaw, *fShared, fPassphrase);
  seekTo(reader, index);
  return readCurrent(reader, fMembers[index]);
}

void Archive::ReadAll(const std::function<void(const ArchiveMember&, const QByteArray&)>& visit,
                      const std::function<bool(int index)>& wanted) {
  if (fMembers.isEmpty()) return;
  Reader reader(fBytes, fRaw, *fShared, fPassphrase);
  if (!reader.Opened()) raiseFrom(reader, QStringLiteral("Cannot read %1").arg(where()));
  archive_entry* entry = nullptr;
  int member = 0;
  // Stops after the last member, so headers behind it are not read again. The header count and the
  // member index advance separately, as in list.
  for (int header = 0; member < Count(); ++header) {
    if (archive_read_next_header(reader.Handle(), &entry) < ARCHIVE_WARN)
      raiseFrom(reader, QStringLiteral("Cannot read %1").arg(where()));
    if (header == fHeaderIndex[member]) {
      // A member not wanted is neither unpacked into memory nor charged to the budget.
      if (!wanted || wanted(member)) {
        const QByteArray data = readCurrent(reader, fMembers[member]);
        visit(fMembers[member], data);
      }
      ++member;
    }
  }
}

std::unique_ptr<Archive> Archive::OpenNested(int index) {
  if (index < 0 || index >= Count())
    throw EArchiveError(QStringLiteral("Archive member index out of bounds (%1)").arg(index));
  // Checked before Read, so nothing is unpacked for a level that is refused. The outermost archive
  // has depth 0: with maxDepth 8, an archive at depth 7 may open one more and one at depth 8 may
  // not.
  if (fDepth + 1 > fLimits.maxDepth)
    throw EArchiveError(
        QStringLiteral("Archive \"%1\" in %2 is nested deeper than the limit of %3 levels")
            .arg(fMembers[index].name, where())
            .arg(fLimits.maxDepth));
  return std::make_unique<Archive>(NestedKey(), Read(index), fMembers[index].name, *this);
}

// Unpacks the member the reader stands at, piece by piece, and tests each bound after each piece,
// so an oversized member is given up at most one chunk past a bound.
QByteArray Archive::readCurrent(Reader& reader, const ArchiveMember& member) {
  const QString name = member.name;
  const auto tooLarge = [&](int64_t limit) {
    return EArchiveError(
        QStringLiteral("Member \"%1\" of %2 is too large: it unpacks to more than %3 bytes")
            .arg(name, where())
            .arg(limit));
  };
  // Refuses on the header's word before unpacking; a size of -1 passes and is held to the same
  // limit as the bytes come out.
  if (member.size > fLimits.maxMemberSize) throw tooLarge(fLimits.maxMemberSize);
  const int64_t consumedBefore = reader.Consumed();
  QByteArray out;
  if (member.size > 0) out.reserve(std::min<qsizetype>(member.size, kMaxReserve));
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    const la_ssize_t n = archive_read_data(reader.Handle(), chunk.data(), chunk.size());
    if (n == 0) break;
    if (n < 0) {
      reader.RethrowPending();
      // Separates three causes: a format that never asked for a passphrase and so cannot decrypt,
      // one that asked but got none, and one for which those given did not fit.
      if (member.encrypted) {
        if (!reader.PassphraseAsked())
          raiseFrom(reader, QStringLiteral("Member \"%1\" of %2 is encrypted in a way that cannot "
                                           "be read here")
                                .arg(name, where()));
        if (fShared->passphrases.empty())
          raiseFrom(reader, QStringLiteral("Member \"%1\" of %2 is encrypted and no passphrase "
                                           "was given")
                                .arg(name, where()));
        raiseFrom(reader,
                  QStringLiteral("Wrong passphrase for member \"%1\" of %2").arg(name, where()));
      }
      raiseFrom(reader, QStringLiteral("Cannot read member \"%1\" of %2").arg(name, where()));
    }
    out.append(chunk.constData(), n);
    const int64_t size = out.size();
    // Counted on the bytes as they come out: a header that understates the size would otherwise
    // have every member read to the member limit, gigabytes for a file of a few megabytes.
    if (member.size >= 0 && size > member.size)
      throw EArchiveError(QStringLiteral("Member \"%1\" of %2 unpacks to more than the %3 bytes "
                                         "its header states: refused as damaged or hostile")
                              .arg(name, where())
                              .arg(member.size));
    if (size > fLimits.maxMemberSize) throw tooLarge(fLimits.maxMemberSize);
    // The shared count does not yet include this member, so its size so far is added here.
    if (fShared->used + size > fLimits.maxTotalSize)
      throw EArchiveError(QStringLiteral("%1 unpacks to more than the limit of %2 bytes in total")
                              .arg(where())
                              .arg(fLimits.maxTotalSize));
    // The block read before this member's data began may hold all of it: allow for one block.
    const int64_t packed = reader.Consumed() - consumedBefore + kBlock;
    // If the member's packed data all lay in the block already read, packed is 4096 and the bound
    // at ratio 1000 is 4,096,000 bytes: 2 MiB passes, 5 MiB is refused. Up to ratioFromSize no
    // ratio is tested, as small repetitive files can compress very well.
    if (size > fLimits.ratioFromSize && static_cast<double>(size) > fLimits.maxRatio * packed)
      throw EArchiveError(QStringLiteral("Member \"%1\" of %2 unpacks to more than %3 times its "
                                         "packed size: refused as a likely archive bomb")
                              .arg(name, where())
                              .arg(fLimits.maxRatio));
  }
  // Charged once the member is complete, and again each time it is read, so reading a member twice
  // uses up twice its size.
  fShared->used += out.size();
  return out;
}

// A refused write is remembered and the rest of the output dropped, rather than failing the
// archive: libarchive does not release a member's deflate state once the archive is in its fatal
// state, so the member is finished and closed normally and the error raised afterwards.
struct TraditionalEncryptedZipWriter::State {
  archive* a = archive_write_new();
  QIODevice* device;
  QString error;
  bool open = false;
  explicit State(QIODevice& out) : device(&out) {}
  // Freeing an archive that is still open makes libarchive finish it, which can call write again.
  // The device must therefore outlive the writer.
  ~State() { archive_write_free(a); }
  [[noreturn]] void fail() const {
    throw EArchiveError(QStringLiteral("Unable to write the archive: ") +
                        QString::fromUtf8(archive_error_string(a)));
  }
  // Reports full success to libarchive even after a refusal; the device's first error text is the
  // one kept, and later output is dropped.
  static la_ssize_t write(archive*, void* client, const void* buffer, size_t length) {
    auto* to = static_cast<State*>(client);
    if (to->error.isEmpty() &&
        to->device->write(static_cast<const char*>(buffer), qint64(length)) != qint64(length))
      to->error = to->device->errorString();
    return la_ssize_t(length);
  }
};

TraditionalEncryptedZipWriter::TraditionalEncryptedZipWriter(const QString& passphrase, QIODevice& out)
    : d(std::make_unique<State>(out)) {
  // The format comes first because the encryption option belongs to it. One byte in the last block
  // keeps libarchive from padding the end of the file to a full block.
  if (archive_write_set_format_zip(d->a) != ARCHIVE_OK ||
      archive_write_set_options(d->a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
      archive_write_set_passphrase(d->a, passphrase.toUtf8().constData()) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(d->a, 1) != ARCHIVE_OK ||
      archive_write_open(d->a, d.get(), nullptr, &State::write, nullptr) != ARCHIVE_OK)
    d->fail();
  d->open = true;
}

TraditionalEncryptedZipWriter::~TraditionalEncryptedZipWriter() = default;

bool TraditionalEncryptedZipWriter::Failed() const {
  return !d->error.isEmpty();
}

// Returns without a word once the device has refused bytes; a caller learns of that from Failed or
// Close. Errors of libarchive or of the source are raised here at once.
void TraditionalEncryptedZipWriter::Add(const QString& name, QIODevice& data) {
  if (Failed()) return;
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
  // The size is stated in the header before any data is written, so the device must know it in
  // advance. With 100 bytes and position 20, the member has 80.
  archive_entry_set_size(e, data.size() - data.pos());
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  const int r = archive_write_header(d->a, e);
  // Freed before the result is tested, as fail throws and would leave the entry behind.
  archive_entry_free(e);
  if (r != ARCHIVE_OK) d->fail();
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    const qint64 n = data.read(chunk.data(), chunk.size());
    if (n < 0)
      throw EArchiveError(QStringLiteral("Unable to read \"%1\": %2").arg(name, data.errorString()));
    if (n == 0) break;
    if (archive_write_data(d->a, chunk.constData(), size_t(n)) != n) d->fail();
  }
}

void TraditionalEncryptedZipWriter::Add(const QString& name, const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);  // shared, not copied
  buffer.open(QIODevice::ReadOnly);
  Add(name, buffer);
}

void TraditionalEncryptedZipWriter::Close() {
  if (!d->open) return;
  // Cleared before closing, so a second call does nothing, even when the first one raised.
  d->open = false;
  if (archive_write_close(d->a) != ARCHIVE_OK) d->fail();
  // A refusal by the device comes to light here, since write kept it from libarchive.
  if (Failed()) throw EArchiveError(QStringLiteral("Unable to write the archive: ") + d->error);
}

void WriteTraditionalEncryptedZip(const std::function<bool(QString& name, QByteArray& data)>& next,
                                  const QString& passphrase,
                                  QIODevice& out) {
  TraditionalEncryptedZipWriter zip(passphrase, out);
  QString name;
  QByteArray data;
  // Failed is asked first, so no further member is produced once the output is lost; Close then
  // raises. If next returns false at once, the result is a zip without members.
  while (!zip.Failed() && next(name, data)) {
    zip.Add(name, data);
    data = QByteArray();  // the member is in the archive: let it go before the next is made
  }
  zip.Close();
}

QByteArray WriteTraditionalEncryptedZip(const QList<QPair<QString, QByteArray>>& members,
                                        const QString& passphrase) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  // Captured by reference, so it keeps the place in the list from one call of the lambda to the
  // next.
  qsizetype i = 0;
  WriteTraditionalEncryptedZip(
      [&](QString& name, QByteArray& data) {
        if (i == members.size()) return false;
        name = members[i].first;
        data = members[i].second;  // shared, not copied
        ++i;
        return true;
      },
      passphrase, out);
  return out.data();
}
