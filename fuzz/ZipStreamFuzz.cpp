// Product packages from outside through the package in memory: listing, the user's documents,
// the file modes of every member and extraction by name.

#include "platform/Exception.h"
#include "viewer/QelVwrTypes.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const TZipStream zip(bytes);
    (void)zip.UserFiles();
    (void)zip.ReplacedFileName(QStringLiteral("board.qel"));
    for (int i = 0; i < zip.Count() && i < 64; ++i) {
      const QString name = zip.FileName(i);
      TFileType type = ftOther;
      try {
        if (std::unique_ptr<QBuffer> member = zip.FilesByName(name)) type = RecognizeFileType(*member, true);
      } catch (const Exception&) {
        // a damaged member: its listing still goes on
      }
      for (int mode = fmNone; mode <= fmAll; ++mode)
        (void)ShowPackageFileInList(name, type, TFileMode(mode), i % 30);
    }
  } catch (const Exception&) {
    // refused packages end here; anything else is a finding
  }
  return 0;
}
