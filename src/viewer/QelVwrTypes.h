#pragma once

// A product package held in memory, and the choice of package files a side bar lists.

#include "readers/Recognizer.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;

// Ordinals are kept: windows store the mode they show.
enum TFileMode : uint8_t {
  fmNone,
  fmHideAssy,
  fmOther,
  fmPanel,
  fmAssy,
  fmNoAssy,
  fmGraphic,
  fmAll
};

// Members larger than this (decompressed, as the zip directory states) are not extracted: a
// package from outside must not make us allocate without bound.
inline constexpr qint64 kZipStreamMaxMember = 512LL * 1024 * 1024;

// A product package (a plain zip archive) held once in memory. Every extraction opens a fresh
// read-only view over the same bytes, copying only the member asked for, so no archive stays open
// between calls. Member names match exactly first, then without regard to case: products carry
// their own members with exact names ("board.qel", "BoardSpecs.txt"), while names that people
// type or that other programs wrote may differ in case only.
class TZipStream {
public:
  // Copies Value's whole content. Raises EZipError when it holds no plain zip archive (a product
  // file needs its zip signature restored first).
  explicit TZipStream(QIODevice& Value);
  explicit TZipStream(const QByteArray& Value);
  ~TZipStream();
  TZipStream(const TZipStream&) = delete;
  TZipStream& operator=(const TZipStream&) = delete;

  int Count() const { return FCount; }
  // Raises EListError for an index out of range.
  QString FileName(int i) const;
  const QStringList& Names() const { return FFiles; }
  // Member i as a new stream at position 0; nullptr for an index out of range. Raises EZipError
  // for a damaged member or one above kZipStreamMaxMember.
  std::unique_ptr<QBuffer> Files(int i) const;
  // The member named s as a new stream at position 0; nullptr when there is none.
  std::unique_ptr<QBuffer> FilesByName(const QString& s) const;
  bool FileExists(const QString& s) const { return indexOfName(s) >= 0; }
  // The package's bytes themselves (not a copy); the object keeps them.
  QBuffer& Stream() { return FStream; }
  const QByteArray& Bytes() const { return fBytes; }

  // The product's own files, which are not the user's documents. With dwg, the panel report and
  // the drawings count as internal too; older copies of them always do.
  static bool IsInternFile(const QString& s, bool dwg);
  // The user's documents, each name followed by CR LF, in member order.
  QString UserFiles() const;
  // A member name for a new file s that does not collide: s itself when free, else s + ".v" + n.
  QString ReplacedFileName(const QString& s) const;

private:
  void open();
  int indexOfName(const QString& s) const;
  std::unique_ptr<QBuffer> extract(int i) const;

  int FCount = 0;
  QStringList FFiles;  // member names in the order of the central directory
  QByteArray fBytes;   // the package's bytes, held once
  QBuffer FStream;     // a device over fBytes for callers that want a stream
};

// Whether a package member of that name and content type is listed in the file mode: the user's
// documents, panel files, assembly files, CAM and model files each in the modes that show them.
bool ShowPackageFileInList(const QString& name, TFileType fileType, TFileMode mode, int32_t prodTypeID);
