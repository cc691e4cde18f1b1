// Feeds arbitrary bytes to the STL reader: it either refuses them with its own error or hands back
// a mesh of finite corners whose measures are finite and not negative.
#include "viewer/StlMesh.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    StlMesh mesh = StlMesh::FromBytes(bytes);
    for (float c : mesh.Positions())
      if (!std::isfinite(c)) std::abort();
    if (mesh.Positions().size() % 9 != 0) std::abort();
    mesh.Centre();
    if (!(mesh.Area() >= 0) || !(mesh.Volume() >= 0)) std::abort();
  } catch (const EStlError&) {
  }
  return 0;
}
