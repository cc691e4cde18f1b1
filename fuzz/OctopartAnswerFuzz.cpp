// Feeds arbitrary bytes to the component-search answer readers behind Search and Parts: they must
// either read records or raise their own error, never crash or hang.
#include "assembly/Octopart.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray answer =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    OctoAnswerErrors errors;
    const TOctoPartResultSet set = ReadSearchAnswer(answer, errors, 200);
    for (const TOctoPartResult& r : set.results)
      for (const TOctoPartSeller& s : r.part.sellers)
        for (const TOctoOffer& o : s.offers) (void)o.PriceFor(100);
    (void)set.IsEmpty();
  } catch (const EOctopartError&) {
  }
  try {
    OctoAnswerErrors errors;
    for (const TOctoPart& p : ReadPartsAnswer(answer, errors, 500)) (void)p.IsEmpty();
  } catch (const EOctopartError&) {
  }
  return 0;
}
