#include "app/SingleInstance.h"

#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

QString instanceLockPath(const QString& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

std::unique_ptr<QLockFile> acquireInstanceLock(const QString& lockPath) {
  auto lock = std::make_unique<QLockFile>(lockPath);
  // Age is no sign of a dead owner here: the first copy may run for days. A lock is stale only
  // when the process that wrote it is gone.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) return lock;
  // Whatever stopped us, a copy that cannot prove it is alone does not start.
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  ShowMsg(program + QStringLiteral(" already running. Closing..."), MsgKind::Information);
  return nullptr;
}
