#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The local application server as a child process on an ephemeral port, with a database in a
// temporary folder (or a given one, to test restarts). Tests talk to it over real HTTP.
class ServerProcess {
public:
  explicit ServerProcess(const QStringList& extraArgs = {}, const QString& dbPath = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Started() const { return fPort != 0; }
  const QString& Error() const { return fError; }
  quint16 Port() const { return fPort; }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(fPort); }
  const QString& DbPath() const { return fDbPath; }
  qint64 Pid() const { return fProcess.processId(); }
  void Stop();

private:
  QTemporaryDir fDir;
  QProcess fProcess;
  QString fDbPath;
  QString fError;
  quint16 fPort = 0;
};

// The seeded users' password in tests.
inline const QString kDemoPassword = QStringLiteral("demo");

// How long a test's client waits for the local server's answer. A call on a loaded two-core
// machine once took more than 20 s; a hang still fails the test.
constexpr int kTestCallTimeoutMs = 60000;

// One local server for a suite of tests, started before its first test and stopped after its last.
class ServerSuite : public testing::Test {
protected:
  static void SetUpTestSuite() { server = new ServerProcess(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  inline static ServerProcess* server = nullptr;
};
