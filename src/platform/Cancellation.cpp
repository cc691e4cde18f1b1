/*
 * Keeps one cancel flag pointer per thread: a CancelScope saves the previous pointer and its
 * destructor puts it back, so scopes nest and must end in reverse order.
 */
#include "platform/Cancellation.h"

namespace {
thread_local const std::atomic<bool>* tCancelFlag = nullptr;
}

ECancelled::ECancelled() : Exception(QStringLiteral("Canceled")) {}

CancelScope::CancelScope(const std::atomic<bool>* flag) : fPrevious(tCancelFlag) {
  tCancelFlag = flag;
}

CancelScope::~CancelScope() {
  tCancelFlag = fPrevious;
}

const std::atomic<bool>* CancelScope::Current() {
  return tCancelFlag;
}

bool CancelRequested() {
  return tCancelFlag && tCancelFlag->load(std::memory_order_relaxed);
}

void ThrowIfCancelled() {
  if (CancelRequested()) throw ECancelled();
}
