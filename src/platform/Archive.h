#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// A customer's archive that cannot be read: unknown format, damage, a missing or wrong passphrase,
// or a limit below that it breaks.
struct EArchiveError : Exception {
  using Exception::Exception;
};

// Bounds that make hostile archives (zip bombs, archives nested without end, archives of countless
// members) fail early with a clear message that names the bound, instead of filling memory. The
// defaults are the bounds of a customer's archive of CAM files, and of the product archives and
// packages made of them: a board's archive has tens of files, none needs more than 256 MiB nor the
// whole more than 1 GiB. Every archive is somebody's upload or download, so every reader keeps to
// them unless it asks for others.
struct ArchiveLimits {
  int64_t maxMemberSize = int64_t{256} << 20;  // decompressed bytes of one member
  int64_t maxTotalSize = int64_t{1} << 30;     // decompressed bytes read from an archive and all
                                               // archives opened inside it
  double maxRatio = 1000;                      // decompressed : compressed bytes of one member ...
  int64_t ratioFromSize = int64_t{1} << 20;    // ... once it has grown past this size
  int maxDepth = 8;                            // archives inside archives, below the outermost
  // Members of one archive, counted when it is listed, before anything unpacks. An ODB++ job is
  // the largest archive a customer sends (a few hundred to a few thousand files).
  int maxMembers = 5000;
};

// The bounds of a customer's archive of CAM files: the defaults above.
ArchiveLimits CamArchiveLimits();

struct ArchiveMember {
  QString name;       // the path as stored, '/' separated; may hold "..": never a disk path
  int64_t size = -1;  // decompressed size from the header; -1 when the header has none
  bool encrypted = false;
};

// Reads zip (with passphrases, including AES), tar, tar.gz, gzip (one member, named after the
// archive without ".gz"), 7z and RAR 2.9 to 5 from bytes in memory. Not readable, with an error
// that says so: encrypted 7z and RAR archives, RAR sets split over several volumes, RAR archives
// older than 2.9. Only regular files are members; directories and links are left out.
class Archive {
public:
  // Asked when an encrypted member is read; nullopt gives up. A passphrase the user gives twice
  // counts as giving up, so a caller that always answers the same cannot loop for ever.
  using PassphraseCallback = std::function<std::optional<QString>()>;

  // fileName only names the archive in messages and the member of a gzip file. Raises when the
  // bytes hold no archive of a known kind or its headers are damaged.
  explicit Archive(QByteArray bytes,
                   QString fileName = {},
                   ArchiveLimits limits = {},
                   PassphraseCallback passphrase = {});
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const QList<ArchiveMember>& Members() const { return fMembers; }
  int Count() const { return static_cast<int>(fMembers.size()); }
  int IndexOf(const QString& name) const;  // -1 when absent
  QString FormatName() const { return fFormatName; }

  // The decompressed bytes of one member; raises beyond the limits, on a bad passphrase, and as
  // soon as a member unpacks to more bytes than its header states (a hostile header understates
  // what it holds so that the limits would let it through).
  QByteArray Read(int index);
  // Every member in archive order, in one pass (solid and compressed tar archives would otherwise
  // be decompressed again for each member); with wanted, only the members it takes (by index) are
  // unpacked and visited, the others passed over.
  void ReadAll(const std::function<void(const ArchiveMember&, const QByteArray&)>& visit,
               const std::function<bool(int index)>& wanted = {});
  // Member index read and opened as an archive one level deeper; it shares this archive's limits,
  // passphrase callback and total-size budget. Raises once the nesting passes maxDepth.
  std::unique_ptr<Archive> OpenNested(int index);

private:
  struct Shared;
  class Reader;
  struct NestedKey {
    explicit NestedKey() = default;
  };

public:
  // For OpenNested only: NestedKey is private.
  Archive(NestedKey, QByteArray bytes, QString fileName, const Archive& outer);

private:
  void open();
  void list(Reader& reader);
  void seekTo(Reader& reader, int index);
  QString where() const;
  [[noreturn]] void raiseFrom(Reader& reader, const QString& what) const;
  QByteArray readCurrent(Reader& reader, const ArchiveMember& member);

  QByteArray fBytes;
  QString fFileName;
  ArchiveLimits fLimits;
  PassphraseCallback fPassphrase;
  int fDepth = 0;
  std::shared_ptr<Shared> fShared;  // budget and passphrases, shared with nested archives
  bool fRaw = false;                // a plain gzip file: one member, no archive format inside
  QString fFormatName;
  QList<ArchiveMember> fMembers;
  QList<int> fHeaderIndex;  // position of each member among all headers, links and folders included
};

// A zip written to a device as its members come, each encrypted with the zip format's
// traditional password scheme (see below). A member is read from its device in pieces, so a
// member of hundreds of megabytes is never held whole. Raises EArchiveError when the archive cannot
// be made or out refuses bytes; after a refusal the rest is dropped and Close raises.
class TraditionalEncryptedZipWriter {
public:
  TraditionalEncryptedZipWriter(const QString& passphrase, QIODevice& out);
  ~TraditionalEncryptedZipWriter();
  TraditionalEncryptedZipWriter(const TraditionalEncryptedZipWriter&) = delete;
  TraditionalEncryptedZipWriter& operator=(const TraditionalEncryptedZipWriter&) = delete;
  // data's bytes from its position to its end (open for reading, its size known).
  void Add(const QString& name, QIODevice& data);
  void Add(const QString& name, const QByteArray& data);
  // Whether out has refused bytes: nothing more is worth adding.
  bool Failed() const;
  // Writes the archive's directory.
  void Close();

private:
  struct State;
  std::unique_ptr<State> d;
};

// A zip of the members, in order, each encrypted with the zip format's traditional password
// scheme. That scheme is weak: it keeps a file from being opened by accident, no more. Raises
// Exception when the archive cannot be written.
QByteArray WriteTraditionalEncryptedZip(const QList<QPair<QString, QByteArray>>& members,
                                        const QString& passphrase);
// The same written to out as it is made, with the members asked for one at a time: next fills
// in a member's name and bytes and returns true, or returns false after the last. Only one
// member is held at once. Raises Exception when the archive cannot be made or out refuses bytes.
void WriteTraditionalEncryptedZip(const std::function<bool(QString& name, QByteArray& data)>& next,
                                  const QString& passphrase,
                                  QIODevice& out);
