// scripts/point-at-local-server on a settings file as the program writes it (Windows line ends,
// keys in [Connection]): addresses at the local server follow the run's port, others stay.
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The settings file after the script ran on `before` with the given port.
QByteArray pointed(const QByteArray& before, const QString& port) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("tarnis.ini"));
  // A null `before` leaves the path without a file, so the script has to create it; an empty but
  // non-null array would write an empty file instead.
  if (!before.isNull()) {
    // Opened without the Text flag, so the line ends reach the disk as given. The end of this
    // block closes the file, which flushes it before the script reads it.
    QFile file(ini);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
  }
  const QString script = QDir(testDataDir() + QStringLiteral("/../../scripts"))
                             .filePath(QStringLiteral("point-at-local-server"));
  QProcess run;
  run.start(QStringLiteral("bash"), {script, ini, port});
  // -1 switches off the default limit of 30 seconds, so a slow machine does not fail the test.
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QFile file(ini);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

}  // namespace

TEST(PointAtLocalServer, AddressesFollowThePortOfTheRun) {
  const struct {
    const char* what;
    QByteArray before, after;
  } kCases[] = {
      {"no settings file yet", QByteArray(),
       "[Connection]\r\nComponentSearchURL=http://127.0.0.1:9000/graphql\r\nServerURL=http://"
       "127.0.0.1:9000/\r\n"},
      {"a local address with a trailing slash",
       "[Connection]\r\nServerURL=http://127.0.0.1:8711/\r\nComponentSearchURL=http://"
       "127.0.0.1:8711/graphql\r\n",
       "[Connection]\r\nServerURL=http://127.0.0.1:9000/\r\nComponentSearchURL=http://"
       "127.0.0.1:9000/graphql\r\n"},
      {"a local address without one",
       "[Connection]\r\nServerURL=http://127.0.0.1:8711\r\nComponentSearchURL=http://"
       "127.0.0.1:8711\r\n",
       "[Connection]\r\nServerURL=http://127.0.0.1:9000/\r\nComponentSearchURL=http://"
       "127.0.0.1:9000/graphql\r\n"},
      {"Unix line ends", "[Connection]\nServerURL=http://127.0.0.1:8711\n",
       "[Connection]\nComponentSearchURL=http://127.0.0.1:9000/graphql\r\nServerURL=http://"
       "127.0.0.1:9000/\n"},
      {"another host stays",
       "[Connection]\r\nServerURL=https://qel.example.com/\r\nComponentSearchURL=http://"
       "127.0.0.1:8711.example.com/\r\n",
       "[Connection]\r\nServerURL=https://qel.example.com/\r\nComponentSearchURL=http://"
       "127.0.0.1:8711.example.com/\r\n"},
      {"other sections and keys stay",
       "[Main]\r\nLast=1\r\n[Connection]\r\nServerURL=http://127.0.0.1:1\r\n",
       "[Main]\r\nLast=1\r\n[Connection]\r\nComponentSearchURL=http://127.0.0.1:9000/graphql\r\n"
       "ServerURL=http://127.0.0.1:9000/\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // 9000 is the port of no `before` text, so an address left unchanged by mistake shows up as a
    // difference.
    EXPECT_EQ(pointed(c.before, QStringLiteral("9000")).toStdString(), c.after.toStdString());
  }
}
