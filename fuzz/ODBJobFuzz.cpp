#include "board/QelData.h"
#include "cadreaders/QelODBParser.h"
#include "platform/Archive.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes opened as a job archive (zip, tar.gz ...): a job or one of our own exceptions. The
// step question is answered with the first step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  static const MessageHandler handler = setMessageHandler([](const MessageRequest& r) {
    return r.kind == MsgKind::Confirm ? mrFirstCommand : mrOk;
  });
  (void)handler;
  ArchiveLimits limits;
  limits.maxMemberSize = 4 << 20;
  limits.maxTotalSize = 16 << 20;
  try {
    Archive archive(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), QStringLiteral("job.tgz"), limits);
    TODBJob job(archive, QString(), 2);
    (void)job.OverviewRows();
  } catch (const Exception&) {
  }
  return 0;
}
