// The "fileservices" family: a product's archive, stored and served back byte for byte.
#include "AppServer.h"
#include "platform/Archive.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "readers/Recognizer.h"

// The lazy bindings come after the library's own declarations.
// clang-format off
#include <archive.h>
#include <archive_entry.h>
#include "platform/LazyArchive.h"
// clang-format on

#include <QBuffer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <optional>

namespace server {

namespace {

// Product files carry "QEL" over the zip signature; the zip layer needs the signature back.
// Returns whether it was marked, so a changed archive can be marked again.
bool restoreZipSignature(QByteArray& bytes) {
  if (bytes.size() < 4 || !bytes.startsWith("QEL")) return false;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  RestoreZipSignature(buffer);
  return true;
}

// The stored archive as it is, empty when there is none.
QByteArray loadArchiveBytes(QSqlDatabase& db, int productId) {
  QSqlQuery q = Exec(db, QStringLiteral("SELECT archive FROM products WHERE id = ?"), {productId});
  return q.next() ? q.value(0).toByteArray() : QByteArray();
}

QByteArray loadArchive(Call& call, int productId) {
  const QByteArray bytes = loadArchiveBytes(call.Db(), productId);
  if (bytes.isEmpty())
    throw HttpError{404, QStringLiteral("The product's file archive was not found")};
  return bytes;
}

// A member name that unpacks to the same file on every client: a relative path of plain segments.
// Refused are absolute and drive paths ("C:/x"), "..", control characters (a NUL cuts the name
// short in C APIs), characters Windows forbids in names, segments Windows changes (a trailing dot
// or space) and its device names (NUL, CON, COM1, ... also with an extension).
bool portableMemberName(const QString& name) {
  static const QRegularExpression kDevice(
      QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  if (name.trimmed().isEmpty() || name.size() > 1024) return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"\\:*?\"<>|").contains(c))
      return false;
  for (const QString& segment : name.split(u'/')) {
    if (segment.isEmpty() || segment == u"." || segment == u".." || segment.endsWith(u'.') ||
        segment.endsWith(u' ') || kDevice.match(segment).hasMatch())
      return false;
  }
  return true;
}

// A name as an error text may show it: control characters as "?", at most 200 characters.
QString shownName(const QString& name) {
  QString shown = name.left(200);
  for (QChar& c : shown)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'?';
  return shown;
}

ZipArchive openArchiveOrFail(QByteArray bytes, ZipArchive::Mode mode) {
  try {
    return ZipArchive(std::move(bytes), mode);
  } catch (const EZipError& e) {
    throw HttpError{409, QStringLiteral("The product's file archive is not a readable zip: ") + e.Message()};
  }
}

}  // namespace

QByteArray ReadArchiveOffThread(const QString& dbPath, int productId) {
  // A connection of the worker thread's own: a connection belongs to the thread that opened it.
  return loadArchiveBytes(ThreadDatabase(dbPath), productId);
}

namespace {

// Whether a member's name says it is an archive a client may unpack in turn.
bool looksLikeArchive(const QString& name) {
  static const QRegularExpression kArchive(QStringLiteral("\\.(zip|tar|tgz|gz|7z|rar)$"),
                                           QRegularExpression::CaseInsensitiveOption);
  return kArchive.match(name).hasMatch();
}

// Whether a member's first bytes are those of an archive a client unpacks: the clients recognise
// files by their content, whatever their names, so the server asks the clients' own recognizer
// (a 7z, which the platform's archive reader also opens, is added here).
bool startsLikeArchive(const QByteArray& bytes) {
  if (bytes.startsWith(QByteArrayLiteral("7z\xbc\xaf\x27\x1c"))) return true;
  QBuffer head;  // the first bytes tell: the rest of a large file is not scanned as text
  head.setData(bytes.left(512));
  head.open(QIODevice::ReadOnly);
  switch (RecognizeFileType(head, false)) {
    case ftZip:
    case ftGzip:
    case ftTar:
    case ftRar:
      return true;
    default:
      return false;
  }
}

// The first bytes of each member, in one pass with nothing else unpacked (a zip's members are
// passed over by their packed sizes): what tells an archive by its content. Empty for a member
// that cannot be read (encrypted, damaged); nullopt when the members cannot be matched with
// `count` regular files (then every member is read whole instead).
std::optional<QList<QByteArray>> memberHeads(const QByteArray& bytes, int count) {
  struct Source {
    const QByteArray& bytes;
    int64_t pos = 0;
    static la_ssize_t read(archive*, void* data, const void** block) {
      auto* self = static_cast<Source*>(data);
      const int64_t n = std::min<int64_t>(self->bytes.size() - self->pos, 64 * 1024);
      *block = self->bytes.constData() + self->pos;
      self->pos += n;
      return static_cast<la_ssize_t>(n);
    }
    static la_int64_t skip(archive*, void* data, la_int64_t request) {
      auto* self = static_cast<Source*>(data);
      const int64_t n = std::clamp<int64_t>(request, 0, self->bytes.size() - self->pos);
      self->pos += n;
      return n;
    }
    static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence) {
      auto* self = static_cast<Source*>(data);
      const int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? self->pos
                                                : self->bytes.size();
      if (offset > self->bytes.size() || base + offset < 0 || base + offset > self->bytes.size())
        return ARCHIVE_FATAL;
      self->pos = base + offset;
      return self->pos;
    }
  } source{bytes};
  const std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
  if (!reader) return std::nullopt;
  archive* a = reader.get();
  archive_read_support_filter_gzip(a);  // the kinds the clients unpack, as Archive reads them
  archive_read_support_format_zip(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_set_callback_data(a, &source);
  archive_read_set_read_callback(a, &Source::read);
  archive_read_set_skip_callback(a, &Source::skip);
  archive_read_set_seek_callback(a, &Source::seek);
  if (archive_read_open1(a) != ARCHIVE_OK) return std::nullopt;
  constexpr qsizetype kHead = 512;  // a tar's signature ends at byte 262
  QList<QByteArray> heads;
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a, &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return std::nullopt;
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
    QByteArray head(kHead, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < kHead) {
      const la_ssize_t n = archive_read_data(a, head.data() + got, size_t(kHead - got));
      if (n <= 0) {
        if (n < 0) got = 0;  // not readable here: known by its name only
        break;
      }
      got += n;
    }
    head.truncate(got);
    heads << head;
  }
  if (heads.size() != count) return std::nullopt;
  return heads;
}

// Checks the names of an archive's members and of the archives inside it (found by name or by
// content), within `budget` bytes unpacked in all and the nesting the clients unpack.
void requirePortable(const QByteArray& bytes, const QString& name, int depth, int64_t& budget) {
  ArchiveLimits limits = CamArchiveLimits();
  limits.maxTotalSize = budget;
  std::unique_ptr<Archive> archive;
  try {
    archive = std::make_unique<Archive>(bytes, name, limits);
  } catch (const EArchiveError&) {
    return;  // no archive the clients could unpack either
  }
  for (const ArchiveMember& member : archive->Members()) {
    if (!portableMemberName(member.name))
      throw HttpError{
          400, QStringLiteral(
                   "The archive holds a file named \"%1\", which is not allowed in an archive")
                   .arg(shownName(member.name))};
  }
  if (depth >= limits.maxDepth) return;  // deeper archives the clients refuse to unpack
  std::vector<int> nested;
  if (const std::optional<QList<QByteArray>> heads = memberHeads(bytes, archive->Count())) {
    for (int i = 0; i < archive->Count(); ++i)
      if (looksLikeArchive(archive->Members()[i].name) || startsLikeArchive(heads->at(i)))
        nested.push_back(i);
  } else {
    int visiting = -1;
    try {
      archive->ReadAll(
          [&](const ArchiveMember& member, const QByteArray& content) {
            if (looksLikeArchive(member.name) || startsLikeArchive(content))
              nested.push_back(visiting);
          },
          [&](int index) {
            visiting = index;
            return true;
          });
    } catch (const EArchiveError&) {
      // A member the clients could not unpack either stops the pass: those named as archives
      // are still opened one by one.
      nested.clear();
      for (int i = 0; i < archive->Count(); ++i)
        if (looksLikeArchive(archive->Members()[i].name)) nested.push_back(i);
    }
  }
  for (const int i : nested) {
    QByteArray inner;
    try {
      inner = archive->Read(i);
    } catch (const EArchiveError&) {
      continue;  // past the bounds, or not readable: the clients could not unpack it either
    }
    budget -= inner.size();
    requirePortable(inner, archive->Members()[i].name, depth + 1, budget);
  }
}

}  // namespace

namespace {
QString& archiveCheckHold() {
  static QString path;
  return path;
}
}  // namespace

void HoldArchiveChecks(const QString& path) {
  archiveCheckHold() = path;
}

void WaitWhileArchiveChecksHeld() {
  const TestHold held(archiveCheckHold());
}

void RequirePortableMembers(const QByteArray& archive) {
  WaitWhileArchiveChecksHeld();
  // Every kind of archive the clients unpack (zip, tar, gzip, 7z, RAR), and the archives inside
  // it: a tar of "../../x" unpacks as far as a zip of it would.
  QByteArray bytes = archive;
  restoreZipSignature(bytes);
  int64_t budget = CamArchiveLimits().maxTotalSize;
  requirePortable(bytes, QStringLiteral("upload"), 0, budget);
}

void AppServer::registerFileRoutes() {
  const auto getArchive = [](Call& call) {
    const ProductRow row = VisibleProduct(call, call.ArgInt(0));
    return Reply::Bytes(loadArchive(call, row.id), "application/octet-stream");
  };
  addRoute("GET", QStringLiteral("fileservices/product/{}"), true, getArchive);
  addRoute("GET", QStringLiteral("fileservices/productfile/{}"), true, getArchive);

  addDatabaseRoute("POST", QStringLiteral("fileservices/productfile/{}"), true, [](Call& call) {
    const ProductRow row = VisibleProduct(call, call.ArgInt(0));
    RequireModify(call, row);
    const QByteArray bytes = call.BodyBase64(QStringLiteral("Stream"));
    if (bytes.isEmpty()) throw HttpError{400, QStringLiteral("The field \"Stream\" is empty")};
    RequirePortableMembers(bytes);
    Transaction tx(call.Db());
    Exec(call.Db(), QStringLiteral("UPDATE products SET archive = ? WHERE id = ?"),
         {bytes, row.id});
    tx.Commit();
    return Reply::Result(true);
  });

  addRoute("GET", QStringLiteral("fileservices/productcontent/{}"), true, [this](Call& call) {
    const ProductRow row = VisibleProduct(call, call.ArgInt(0));
    const QString name = call.Query(QStringLiteral("FileName"));
    if (name.isEmpty())
      throw HttpError{400, QStringLiteral("The parameter \"FileName\" is missing")};
    // Unpacked within the bounds the client keeps for the same archives: a member that would
    // unpack past them (a zip bomb) fails while it streams, not after it has filled memory. A
    // member may still be large: the archive is read and unpacked off the serving thread, by one
    // of the few threads kept for heavy work.
    auto answer = std::make_shared<QByteArray>();
    auto failure = std::make_shared<std::optional<HttpError>>();
    Reply reply;
    reply.heavy = true;
    reply.work = [dbPath = fOptions.dbPath, productId = row.id, name, answer, failure] {
      try {
        QByteArray bytes = ReadArchiveOffThread(dbPath, productId);
        if (bytes.isEmpty()) {
          *failure = HttpError{404, QStringLiteral("The product's file archive was not found")};
          return;
        }
        restoreZipSignature(bytes);
        // A product's archive is a zip: its directory names the member, which alone is unpacked
        // (within the same bounds); listing and reading it as a stream went through every member
        // before it. An archive of another kind is read as such.
        QString found;
        QByteArray content;
        std::unique_ptr<ZipArchive> zip;
        try {
          zip = std::make_unique<ZipArchive>(bytes, ZipArchive::Mode::Read);
        } catch (const EZipError&) {
          // no zip: read below as another kind
        }
        if (zip) {
          const int index = zip->IndexOf(name, Qt::CaseInsensitive);
          if (index >= 0) {
            found = zip->Name(index);
            content = zip->Read(index);
          }
        } else {
          Archive archive(bytes, QStringLiteral("the product's archive"), CamArchiveLimits());
          for (int i = 0; i < archive.Count() && found.isEmpty(); ++i)
            if (archive.Members()[i].name.compare(name, Qt::CaseInsensitive) == 0) {
              found = archive.Members()[i].name;
              content = archive.Read(i);
            }
        }
        if (found.isEmpty()) {
          *failure = HttpError{
              404,
              QStringLiteral("The file \"%1\" was not found in the product's archive").arg(name)};
          return;
        }
        // Stored as it is: the member came compressed in the product's archive and goes over the
        // local connection at once; compressing it again was most of the call's work.
        ZipArchive one(QByteArray(), ZipArchive::Mode::ReadWrite);
        one.AddStored(found, content);
        *answer = one.Commit();
      } catch (const HttpError& e) {
        *failure = e;
      } catch (const Exception& e) {
        *failure = HttpError{422, e.Message()};
      } catch (const std::bad_alloc&) {
        *failure = HttpError{
            507, QStringLiteral(
                     "The server has not the memory to unpack the file now; try again later")};
      }
    };
    reply.after = [answer, failure] {
      if (*failure) throw **failure;
      return Reply::Bytes(*answer, "application/zip");
    };
    return reply;
  });

  // The names of the members, of a zip or of any other kind the upload takes (a tar, a 7z): read
  // on a worker, as an archive may be large.
  addDatabaseRoute("GET", QStringLiteral("fileservices/productfilelist/{}"), true, [](Call& call) {
    const ProductRow row = VisibleProduct(call, call.ArgInt(0));
    QByteArray bytes = loadArchive(call, row.id);
    restoreZipSignature(bytes);
    QStringList names;
    try {
      names = ZipArchive(bytes, ZipArchive::Mode::Read).Names();
    } catch (const EZipError& zipError) {
      try {
        const Archive archive(bytes, QStringLiteral("the product's archive"), CamArchiveLimits());
        for (const ArchiveMember& member : archive.Members()) names << member.name;
      } catch (const EArchiveError&) {
        throw HttpError{409, QStringLiteral("The product's file archive is not a readable archive: ") +
                                 zipError.Message()};
      }
    }
    return Reply::Result(names.join(QStringLiteral("\r\n")));
  });

  addDatabaseRoute(
      "POST", QStringLiteral("fileservices/productfileaddfile/{}"), true, [](Call& call) {
        const ProductRow row = VisibleProduct(call, call.ArgInt(0));
        RequireModify(call, row);
        const QString name = call.BodyString(QStringLiteral("Filename"));
        const QByteArray content = call.BodyBase64(QStringLiteral("Stream"));
        if (!portableMemberName(name))
          throw HttpError{400, QStringLiteral("The file name \"%1\" is not allowed in an archive")
                                   .arg(shownName(name))};
        if (looksLikeArchive(name) || startsLikeArchive(content)) RequirePortableMembers(content);
        // The archive is rewritten without the database's write lock, then stored only if it is
        // still the one read (else read and rewritten again): two files added at once both stay,
        // and other users' writes do not wait for the rewrite.
        constexpr int kAttempts = 5;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
          const QByteArray read = loadArchiveBytes(call.Db(), row.id);
          QByteArray bytes = read;
          const bool marked = restoreZipSignature(bytes);
          ZipArchive zip = openArchiveOrFail(bytes, ZipArchive::Mode::ReadWrite);
          const int existing = zip.IndexOf(name);
          if (existing >= 0)
            zip.Replace(existing, content);
          else
            zip.Add(name, content);
          QByteArray result = zip.Commit();
          if (marked) {
            QBuffer buffer(&result);
            buffer.open(QIODevice::ReadWrite);
            MarkQelSignature(buffer);
          }
          Transaction tx(call.Db());
          if (loadArchiveBytes(call.Db(), row.id) != read) continue;  // changed meanwhile
          Exec(call.Db(), QStringLiteral("UPDATE products SET archive = ? WHERE id = ?"),
               {result, row.id});
          tx.Commit();
          return Reply::Result(zip.Count());
        }
        throw HttpError{503, QStringLiteral("The product's files are being changed by others at "
                                            "the same time; try again")};
      });
}

}  // namespace server
