#include "platform/Exception.h"
#include "platform/Messages.h"
#include "pricing/trnPrice.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Price-list texts come from the server: reading any text must end with lists and elements or
// with the reader's named format error (never a crash, a hang or a stack overflow), and the
// elements read, once written, must read back and write to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Replace questions are answered No, without writing them to the log on every run.
  static const bool quiet = (setMessageHandler([](const MessageRequest&) { return mrNo; }), true);
  (void)quiet;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)PriceElementAttributes(text, QStringLiteral("Constraint"));
  try {
    TtrnPriceLists lists;
    lists.Load(text.startsWith(QLatin1String("<TarnisPriceLists"), Qt::CaseInsensitive)
                   ? text
                   : QStringLiteral("<TarnisPriceLists>\r\n") + text);
    for (const auto& [no, list] : lists.Lists()) (void)list->GetSelectors(0);
  } catch (const EPriceListFormat&) {
  }
  try {
    TtrnPriceElementList list;
    ReadPriceElements(text, list);
    QString once;
    for (const auto& e : list) {
      once += e->Write();
      (void)e->Descr();
      (void)e->Style();
    }
    TtrnPriceElementList again;
    ReadPriceElements(once, again);
    QString twice;
    for (const auto& e : again) twice += e->Write();
    if (twice != once) __builtin_trap();
  } catch (const EPriceListFormat&) {
  }
  return 0;
}
