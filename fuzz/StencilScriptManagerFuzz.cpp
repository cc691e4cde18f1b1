// Feeds arbitrary bytes to the manager's script reader: it either raises one of the model's
// errors or returns settings that the manager's writer writes and the reader reads back the same.
#include "stencil/uStencilScript.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TStencilScriptSettings s;
  try {
    s = ReadStencilScript(bytes, TStScriptReader::Manager);
  } catch (const Exception&) {
    return 0;
  }
  s.FrameStoredLocal = s.FrameId == 0;
  // Names and values with line breaks cannot be written as one line; the rest must survive.
  if (s.FrameName.contains(QLatin1Char('\n')) || s.FrameName.contains(QLatin1Char('\r'))) return 0;
  const QByteArray written = StencilScriptText(s, TStScriptWriter::Manager);
  TStencilScriptSettings back = ReadStencilScript(written, TStScriptReader::Manager);
  back.FrameStoredLocal = s.FrameStoredLocal;
  if (const QByteArray again = StencilScriptText(back, TStScriptWriter::Manager); again != written) {
    fprintf(stderr, "%s\n----\n%s\n", written.constData(), again.constData());
    std::abort();
  }
  return 0;
}
