#include "ServerProcess.h"
#include "TestPaths.h"

#include <QDeadlineTimer>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

ServerProcess::ServerProcess(const QStringList& extraArgs, const QString& dbPath) {
  fDbPath = dbPath.isEmpty() ? fDir.filePath(QStringLiteral("server.db")) : dbPath;
  fProcess.setProgram(qelserverPath());
  fProcess.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), fDbPath,
                                    QStringLiteral("--pbkdf2-iterations"), QStringLiteral("20000")} +
                        extraArgs);
  fProcess.setProcessChannelMode(QProcess::SeparateChannels);
  // The server ends with the test however the test ends: the destructor stops it, and a test that
  // crashed, aborted or was killed by CTest's timeout takes it along, as the kernel kills the
  // child when the thread that started it dies (tests start servers on their main thread).
  const pid_t parent = ::getpid();
  fProcess.setChildProcessModifier([parent] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);  // the test died before the line above took effect
  });
  fProcess.start();
  if (!fProcess.waitForStarted(60000)) {
    fError = fProcess.errorString();
    return;
  }
  // The first line on stdout is the port.
  // Seeding a board takes seconds of CPU: on a busy machine, many more of the clock.
  QDeadlineTimer deadline(180000);
  while (!fProcess.canReadLine() && !deadline.hasExpired() && fProcess.state() == QProcess::Running)
    fProcess.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
  const QByteArray line = fProcess.readLine().trimmed();
  bool ok = false;
  fPort = quint16(line.toUInt(&ok));
  if (!ok || fPort == 0) {
    fPort = 0;
    fError = QStringLiteral("no port from qelserver: ") + QString::fromUtf8(line + fProcess.readAllStandardError());
  }
}

ServerProcess::~ServerProcess() {
  Stop();
}

void ServerProcess::Stop() {
  if (fProcess.state() == QProcess::NotRunning) return;
  fProcess.terminate();
  if (!fProcess.waitForFinished(5000)) {
    fProcess.kill();
    fProcess.waitForFinished(5000);
  }
  fPort = 0;
}
