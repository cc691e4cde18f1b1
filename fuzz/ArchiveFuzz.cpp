#include "platform/Archive.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Small limits, so that bombs among the inputs fail at once instead of eating the run's memory.
ArchiveLimits fuzzLimits() {
  ArchiveLimits limits;
  limits.maxMemberSize = 1 << 20;
  limits.maxTotalSize = 4 << 20;
  limits.maxRatio = 200;
  limits.ratioFromSize = 64 << 10;
  limits.maxDepth = 2;
  return limits;
}

void readEverything(Archive& archive) {
  archive.ReadAll([](const ArchiveMember&, const QByteArray&) {});
  for (int i = 0; i < archive.Count(); ++i) {
    try {
      archive.OpenNested(i)->ReadAll([](const ArchiveMember&, const QByteArray&) {});
    } catch (const EArchiveError&) {  // most members are no archive
    }
  }
}

}  // namespace

// Bytes of a customer's upload: listing and reading every member may only ever raise EArchiveError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    Archive archive(bytes, QStringLiteral("upload.gz"), fuzzLimits(),
                    [] { return std::optional<QString>(QStringLiteral("pass")); });
    readEverything(archive);
  } catch (const EArchiveError&) {
  }
  return 0;
}
