// Feeds arbitrary sets to the file-to-layer mapper: the input's first line holds the file names
// (separated by '|'), the rest is cut into the files' contents. No server and a scratch
// configuration, so only the built-in Brenvik filter and the name analysis take part.
#include "fileset/trnFileMapper.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool scratch = [] {
    setAppPathsRootForTesting(QDir::tempPath() + QStringLiteral("/filemapperfuzz"));
    return true;
  }();
  (void)scratch;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype nl = bytes.indexOf('\n');
  const QStringList names =
      QString::fromUtf8(nl < 0 ? bytes : bytes.left(nl)).split(QLatin1Char('|')).mid(0, 64);
  const QByteArray rest = nl < 0 ? QByteArray() : bytes.mid(nl + 1);
  std::list<QBuffer> streams;
  TtrnFileMapper mapper;
  const qsizetype part = names.isEmpty() ? 0 : rest.size() / names.size() + 1;
  for (qsizetype i = 0; i < names.size(); ++i) {
    QBuffer& b = streams.emplace_back();
    b.setData(rest.mid(i * part, part));
    b.open(QIODevice::ReadOnly);
    mapper.Add(names[i], &b, ftUnused);
  }
  try {
    mapper.Process();
  } catch (const Exception&) {
    // A damaged job file fails as its reader fails; anything else is a fault.
    bool job = false;
    for (const TtrnFile& f : mapper.FFiles) job = job || f.FileType == ftGerberJob;
    if (!job) std::abort();
  }
  if (mapper.GetCount() != names.size()) std::abort();
  (void)mapper.ToJson();
  (void)mapper.ToNVPs();
  return 0;
}
