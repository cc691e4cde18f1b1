/*
 * Tests the single-instance guard with real processes: acquireInstanceLock runs here, and probe()
 * starts this same executable again to compete for the same lock file. A refusal is seen as a null
 * result with one message in this process, or as exit code 1 with that message on the probe's
 * output. Each test keeps its lock in its own temporary folder, so no test sees another's.
 */
#include "app/SingleInstance.h"

#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ProbeResult {
  int exitCode = -1;
  QString output;
};

// Runs this executable as a second copy that tries to take the lock.
ProbeResult probe(const QString& lockPath, bool crash = false) {
  QStringList args{QStringLiteral("--probe-instance-lock"), lockPath};
  if (crash) args << QStringLiteral("--crash");
  QProcess process;
  process.start(QCoreApplication::applicationFilePath(), args);
  EXPECT_TRUE(process.waitForFinished(-1)) << "the probe did not end";
  // Trimming drops the line end, so the output can be compared with refusal() exactly.
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed()};
}

// Built from the running file's name, which the probe shares, so one text fits both processes.
QString refusal() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
         QStringLiteral(" already running. Closing...");
}

// Collects what the guard tells the user in this process.
struct MessageLog {
  QStringList texts;
  MessageHandler previous;
  MessageLog() {
    // The handler captures this, so the log must not be copied or moved while installed.
    previous = setMessageHandler([this](const MessageRequest& request) {
      texts << request.text;
      return mrOk;
    });
  }
  ~MessageLog() { setMessageHandler(previous); }
};

}  // namespace

TEST(SingleInstance, SecondCopyIsRefusedWhileTheFirstRuns) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarnis.lock"));
  {
    // Declared before the lock, so it is destroyed after it; the block's end frees the lock for
    // the last probe.
    MessageLog log;
    const auto first = acquireInstanceLock(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(log.texts.isEmpty());

    const ProbeResult second = probe(path);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.output, refusal());

    // A first copy that has run for hours still holds the lock.
    QFile lockFile(path);
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    // Sets the file 10800 seconds back: a guard judging by age alone would let the next probe in.
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600),
                                     QFileDevice::FileModificationTime));
    lockFile.close();
    EXPECT_EQ(probe(path).exitCode, 1);
  }
  // The first copy has ended: the next one starts without a word.
  const ProbeResult next = probe(path);
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.output, QString());
  EXPECT_FALSE(QFile::exists(path)) << "a copy that ends normally removes its lock";
}

TEST(SingleInstance, LockOfACrashedCopyDoesNotBlockTheNextStart) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarnis.lock"));
  const ProbeResult crashed = probe(path, true);
  ASSERT_EQ(crashed.exitCode, 3);
  // Without a leftover file, the acquisition below would prove nothing.
  ASSERT_TRUE(QFile::exists(path)) << "the crashed copy should have left its lock behind";

  MessageLog log;
  EXPECT_NE(acquireInstanceLock(path), nullptr);
  EXPECT_TRUE(log.texts.isEmpty());
}

TEST(SingleInstance, LockThatCannotBeMadeCountsAsARunningCopy) {
  QTemporaryDir dir;
  MessageLog log;
  // Only the temporary folder itself exists, so no file can be created at this path.
  EXPECT_EQ(acquireInstanceLock(dir.filePath(QStringLiteral("missing/folder/Tarnis.lock"))),
            nullptr);
  EXPECT_EQ(log.texts, QStringList{refusal()});
}
