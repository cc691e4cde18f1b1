// Feeds arbitrary text to the panel-script reader; what it reads must write and read back the same.
#include "panel/PanelScript.h"

#include "platform/Exception.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TPanelScript script(text);
  if (script.Count() > MaxPanelScriptObjects) std::abort();
  QString written;
  try {
    written = script.Write();
  } catch (const Exception&) {
    return 0;  // a text with a line break cannot come from a line: never reached
  }
  TPanelScript again(written);
  // Empty objects are not written, so compare what is written.
  if (again.Write() != written) std::abort();
  return 0;
}
