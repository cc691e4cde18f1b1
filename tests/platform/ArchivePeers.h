#pragma once

#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs the archive tools that check our archives and make fixtures for them.
struct PeerResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

inline bool hasPeer(const QString& program) {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

// For a check a test makes with an outside tool on the way: false where the tool is missing, and
// then a failure under CI, where a missing tool means a lost install step.
inline bool usePeer(const QString& program) {
  return peerPresent(program);
}

inline PeerResult runPeer(const QString& program,
                          const QStringList& args,
                          const QString& workDir = {},
                          const QByteArray& input = {}) {
  QProcess process;
  if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
  process.start(program, args);
  if (!process.waitForStarted()) return {};
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(-1);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

