#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Bytes that claim to be a zip archive (a product file after its signature was restored): reading
// may only raise EZipError, and an archive that opens for writing must survive an edit and a commit
// with its other members, in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const ZipArchive zip(bytes);
    for (int i = 0; i < zip.Count(); ++i) {
      try {
        zip.Read(i);
      } catch (const EZipError&) {  // a damaged member does not spoil the others
      }
    }
  } catch (const EZipError&) {
    return 0;
  }
  try {
    ZipArchive zip(bytes, ZipArchive::Mode::ReadWrite);
    if (zip.Count() > 0) zip.Delete(0);
    zip.Add(QStringLiteral("fuzz-added.txt"), QByteArray("added"));
    const QStringList names = zip.Names();
    const ZipArchive written(zip.Commit());
    if (written.Names() != names || written.Read(written.Count() - 1) != "added") __builtin_trap();
  } catch (const EZipError&) {  // e.g. the input already holds a member of the added name
  }
  return 0;
}
