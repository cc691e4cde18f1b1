#pragma once

// A large file's bytes as a buffer that does not hold them on the heap. The file is copied once
// into a temporary file of this user's own, whose name is gone at once, and the copy is mapped:
// the bytes stay exactly those read, whatever later becomes of the original (rewritten,
// truncated, deleted), and the system pages them in and out as they are read.

#include <QBuffer>
#include <QFile>

#include <memory>

class MappedFileBuffer : public QBuffer {
public:
  // Files below this size are cheaper held in memory than mapped with a file open for each.
  static constexpr qint64 kMinSize = qint64(1) << 20;

  // The copy of source (open for reading, read from its start); null when no copy can be made
  // (no temporary folder, a full disk, no map): the caller then reads the file into memory.
  // Raises EFileError when source cannot be read or its size changes while it is copied.
  static std::unique_ptr<MappedFileBuffer> Copy(QFile& source);
  ~MappedFileBuffer() override;

  // While the buffer still shows the mapped bytes (nothing was written to it): the copy as a
  // device of its own, open for reading, for a reader that maps the file and gives back what it
  // has read as it goes; null otherwise.
  std::unique_ptr<QFile> OpenCopy() const;
  // The pages read so far leave the process's memory; they come back from the copy when read
  // again. For after a pass over the whole file.
  void ReleasePages() const;
  // The buffer's bytes written to out piece by piece, each piece's pages given back once written,
  // so that writing the file out never holds it whole. False when out refuses bytes.
  bool WriteTo(QIODevice& out) const;

private:
  MappedFileBuffer() = default;
  bool showsMap() const;

  std::unique_ptr<QFile> fCopy;
  uchar* fMap = nullptr;
  qint64 fSize = 0;
};
