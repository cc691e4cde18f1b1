#include "board/QelFeSlot.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "readers/MosParser.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Old order packages from their bytes. Plain zips read as well as password-protected ones, so the
// fuzzer reaches the members' records; the seeds in fuzz/corpus/OldMosFuzz are such packages. Every
// query a caller makes of a package runs on what was read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (setMessageHandler([](const MessageRequest&) { return mrOk; }), true);
  (void)quiet;
  if (size > 1000000) return 0;
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  buffer.open(QIODevice::ReadOnly);
  TOldMos mos(buffer);
  for (qsizetype i = 0; i < mos.LayerCount(); ++i) {
    mos.GetAptTables(i);
    mos.GetAperturesByName(mos.GetOldMosLayer(i)->Filename());
  }
  for (qsizetype i = 0; i < mos.RouteCount(); ++i) mos.GetOldMosRoute(i)->TakePath();
  for (int32_t i = 0; i <= std::min(mos.RemarkCount(), 50); ++i) mos.Remarks(i);
  mos.PanelStep();
  TtrnProduct product;
  mos.ExtractBoardSpecs(product);
  return 0;
}
