#include "platform/Exception.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Small limits, so that archive bombs among the inputs fail at once instead of eating the run.
ArchiveProbeLimits fuzzLimits() {
  ArchiveProbeLimits limits;
  limits.maxMemberSize = 1 << 20;
  limits.maxTotalSize = 8 << 20;
  limits.maxMembers = 2000;
  return limits;
}

}  // namespace

// Any upload: typing it, with and without the look into archives, and reading its X2 attributes
// must end in a type and leave the stream at the promised position; nothing may be raised.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(buffer.size() / 2);  // recognition must start from the beginning anyway
  const TFileType probed = RecognizeFileType(buffer, true, fuzzLimits());
  if (buffer.pos() != 0 || probed > ft356) std::abort();
  const TFileType plain = RecognizeFileType(buffer, false, fuzzLimits());
  if (buffer.pos() != 0 || plain > ft356) std::abort();
  // Only the archive probe may change the answer, and only for archives.
  if (probed != plain && plain != ftZip && plain != ftGzip && plain != ftTar) std::abort();
  GetX2FileFunction(buffer);
  if (buffer.pos() != buffer.size()) std::abort();
  const int level = GerberAttributeLevel(buffer);
  if (buffer.pos() != 0 || level < 0 || level > 4) std::abort();
  return 0;
}
