#include "platform/Messages.h"
#include "readers/AptParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Aperture-list reports: the first byte picks the layout (its low bits the tag, 29 and above
// none; its high bit a ".MAT" file name), the rest is the report's bytes. Whatever the report,
// every line of the result is a definition.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (setMessageHandler([](const MessageRequest&) { return mrOk; }), true);
  (void)quiet;
  if (size < 1 || size > 100000) return 0;
  const int tag = (data[0] & 0x7f) % 30;
  const QString fileName = QString::fromLatin1((data[0] & 0x80) ? "board.MAT" : "board.apt");
  const QByteArray report(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
  const QString definitions = AptListToGerber(tag, report, fileName);
  for (const QString& line : definitions.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (!(line.startsWith(QLatin1String("%ADD")) || line.startsWith(QLatin1String("%AMHEAT"))) ||
        !line.endsWith(QLatin1String("*%")))
      __builtin_trap();
  return 0;
}
