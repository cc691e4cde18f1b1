/*
 * Holds one process-wide pointer to the backend in use; setProductBackend swaps it without taking
 * ownership, and requireProductBackend turns a missing one into an exception.
 */
#include "product/ProductBackend.h"

#include "platform/Exception.h"

#include <utility>

namespace {
ProductBackend* gBackend = nullptr;  // not owned
}  // namespace

ProductBackend* setProductBackend(ProductBackend* backend) {
  return std::exchange(gBackend, backend);
}

ProductBackend* productBackend() { return gBackend; }

ProductBackend& requireProductBackend() {
  if (!gBackend) throw Exception(QStringLiteral("Not connected to the application server"));
  return *gBackend;
}
