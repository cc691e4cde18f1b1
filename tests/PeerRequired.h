#pragma once

// A test that needs an outside program: skipped where the program is missing, failed under CI,
// where a missing program means a lost install step.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>

#define QEL_REQUIRE_PEER(program)                                                   \
  do {                                                                              \
    if (QStandardPaths::findExecutable(QStringLiteral(program)).isEmpty()) {        \
      if (qEnvironmentVariableIsSet("CI")) FAIL() << program " is not installed";   \
      GTEST_SKIP() << program " is not installed";                                  \
    }                                                                               \
  } while (false)
