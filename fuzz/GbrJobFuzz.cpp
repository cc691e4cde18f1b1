#include "exchange/GbrJob.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Job files arrive with customers' data. Reading any text must either give a job or raise the
// reader's error; the job must write, and once a job has been through the writer (which leaves
// out what it cannot state, such as zero sizes and a finish without a colour) it must read back
// equal and write the same bytes again, but for empty stack-up, rule and file entries: the
// writer drops them by design (a finish without a colour is written as {}, which reads back as an
// empty entry). The product made from it may raise only our errors.
namespace {

TGbrJob withoutEmptyEntries(TGbrJob job) {
  std::erase_if(job.Matls, [](const TGbrJobMatl& m) { return m.IsEmpty(); });
  std::erase_if(job.Rules, [](const TGbrJobRules& r) { return r.IsEmpty(); });
  std::erase_if(job.Files, [](const TGbrJobFile& f) { return f.IsEmpty(); });
  return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool clockFixed = [] {
    setClockForTesting([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC); });
    return true;
  }();
  (void)clockFixed;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList unknown;
  TGbrJob job;
  try {
    job = TGbrJob::Read(text, unknown);
  } catch (const Exception&) {
    return 0;  // not JSON, or a value its key cannot take
  }
  const QString first = job.WriteJSON();
  QStringList none;
  TGbrJob second = TGbrJob::Read(first, none);
  if (!none.isEmpty()) std::abort();  // we write no key we do not read
  TGbrJob third = TGbrJob::Read(second.WriteJSON(), none);
  // A list of only empty entries is written as [], which reads back as no list: compare the
  // texts of the jobs without their empty entries.
  const TGbrJob a = withoutEmptyEntries(second);
  const TGbrJob b = withoutEmptyEntries(third);
  if (!(a == b) || a.WriteJSON() != b.WriteJSON()) std::abort();
  try {
    (void)second.GetProduct();
  } catch (const Exception&) {
  }
  return 0;
}
