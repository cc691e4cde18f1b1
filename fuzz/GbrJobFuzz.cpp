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
// equal and write the same bytes again. The product made from it may raise only our errors.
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
  const QString written = second.WriteJSON();
  TGbrJob third = TGbrJob::Read(written, none);
  if (!(third == second) || third.WriteJSON() != written) std::abort();
  try {
    (void)second.GetProduct();
  } catch (const Exception&) {
  }
  return 0;
}
