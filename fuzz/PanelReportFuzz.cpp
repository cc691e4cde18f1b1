#include "exchange/PnlRpt.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Panel reports come inside customers' product files. Any bytes must give a record or raise our
// range error; the derived operations must stay inside the record's lists for every index.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TPnlRpt r;
  try {
    r.Create(&buffer);
  } catch (const Exception&) {
    return 0;
  }
  if (r.UniqTabCnt != int32_t(r.UniqTabs.size()) || r.TabCnt != int32_t(r.Tabs.size()) ||
      r.UniqTabs.size() > r.Tabs.size())
    std::abort();
  const int n = int(r.Instances.size());
  try {
    for (int i = -1; i <= n && i < 64; ++i) (void)r.InstanceBox(i), (void)r.InstanceOffset(i);
    (void)r.FirstInstanceBox();
    (void)r.IsArray();
  } catch (const Exception&) {
  }
  return 0;
}
