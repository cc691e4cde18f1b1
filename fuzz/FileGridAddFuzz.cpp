// Bytes as a customer's file: added as a loose file, opened as an archive of any kind the reader
// knows (zip, tar, gzip, 7z, RAR), split as a drill file, and headed as basic Gerber. Nothing may
// crash, and what is added must have a plain name and a fresh ID.
#include "fileset/FileGrid.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MessageHandler quiet =
      setMessageHandler([](const MessageRequest&) { return mrCancel; });
  (void)quiet;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TFileGrid grid;
  auto stream = std::make_unique<QBuffer>();
  stream->setData(bytes);
  grid.AddFile(QStringLiteral("customer.bin"), std::move(stream));
  grid.ExtractZip(bytes, QStringLiteral("customer.zip"));
  grid.SplitDrillPrograms(QStringLiteral("a/b/drill.txt"), &bytes);
  grid.SetNOR01(true);
  grid.InsertGerberHeaders();

  QSet<int32_t> ids;
  int drills = 0;
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const TImportFile* f = grid.Files(i);
    if (ids.contains(f->ID())) std::abort();
    ids.insert(f->ID());
    if (i > 0 && f->Name().isEmpty()) std::abort();
    if (f->Name().contains(QLatin1Char('/')) || f->Name().contains(QLatin1Char('\\')) ||
        f->Name() == QLatin1String(".."))
      std::abort();
    if (f->Name().endsWith(QLatin1String("drill.txt"))) ++drills;
  }
  if (drills > 100 + 1) std::abort();  // the split's programs plus an archive member of that name
  return 0;
}
