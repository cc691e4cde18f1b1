#pragma once

#include "platform/Exception.h"

// The one error of the CAM writers: a layer that cannot be written as asked.
struct EQelExportException : Exception {
  using Exception::Exception;
};
