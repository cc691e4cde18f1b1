#pragma once

// Work that a worker thread runs for someone who may call it off. The worker installs the
// caller's flag for its thread with a CancelScope; the work asks ThrowIfCancelled at points where
// stopping leaves the model as it found it, and the worker catches ECancelled. Work run on a
// thread without a scope is never called off.

#include "platform/Exception.h"

#include <atomic>

struct ECancelled : Exception {
  ECancelled();  // "Canceled"
  using Exception::Exception;
};

class CancelScope {
public:
  explicit CancelScope(const std::atomic<bool>* flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  // The flag of this thread's innermost scope, or none; a worker's own helper threads install it
  // again, so they stop too.
  static const std::atomic<bool>* Current();

private:
  const std::atomic<bool>* fPrevious;
};

bool CancelRequested();
void ThrowIfCancelled();
