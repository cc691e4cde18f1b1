#include "cadreaders/UnixCompress.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes given to the compress decoder: decoded or refused, and refused input stays as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QByteArray bytes = original;
  QString error;
  if (!UnixUncompress(bytes, &error) && bytes != original) std::abort();
  return 0;
}
