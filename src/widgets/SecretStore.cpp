/*
 * Keeps passwords in the desktop's keyring by running QtKeychain's asynchronous jobs as blocking
 * calls. Read, write and removal first ask Available(), then build a job on the stack, give it its
 * key and wait for it in runJob. loadConnectionSettings adds the proxy password from the store to
 * settings that come from the file.
 */
#include "widgets/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "qel.secrets")

// Runs a keychain job to its end; the jobs are asynchronous, the callers are not.
QKeychain::Error runJob(QKeychain::Job& job) {
  // The job lives on its caller's stack, and its error and text are read after it ends, so it must
  // not delete itself.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);  // a password in a plain file is what the store is for avoiding
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  // Clicks and keys wait meanwhile, so they cannot start a second action inside this one.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
    qCInfo(lcSecrets).noquote() << "secret store:" << job.errorString();  // never the secret
  return job.error();
}

class DesktopSecretStore final : public SecretStore {
public:
  bool Available() override {
    if (!fAvailable) {
      QKeychain::ReadPasswordJob probe(QString::fromLatin1(kSecretService));
      probe.setKey(QStringLiteral("probe"));
      // An entry under this key need not exist: "not found" also proves that the store answered.
      const QKeychain::Error error = runJob(probe);
      fAvailable = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }
    return *fAvailable;
  }
  std::optional<QString> Read(const QString& key) override {
    if (!Available()) return std::nullopt;
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kSecretService));
    job.setKey(key);
    if (runJob(job) != QKeychain::NoError) return std::nullopt;
    return job.textData();
  }
  bool Write(const QString& key, const QString& secret) override {
    if (!Available()) return false;
    QKeychain::WritePasswordJob job(QString::fromLatin1(kSecretService));
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job) == QKeychain::NoError;
  }
  bool Remove(const QString& key) override {
    if (!Available()) return false;
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kSecretService));
    job.setKey(key);
    const QKeychain::Error error = runJob(job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
  }

private:
  // Empty until the first probe; after that a "no" is kept as well, for the life of this object.
  std::optional<bool> fAvailable;
};

}  // namespace

std::unique_ptr<SecretStore> makeDesktopSecretStore() {
  return std::make_unique<DesktopSecretStore>();
}

QString loginSecretKey(const QString& serverUrl, const QString& userName) {
  return QStringLiteral("login %1 %2").arg(serverUrl, userName);
}

QString proxySecretKey(const QString& proxyHost, const QString& proxyUser) {
  return QStringLiteral("proxy %1 %2").arg(proxyHost, proxyUser);
}

ConnectionSettings loadConnectionSettings(const QString& iniPath, SecretStore* store) {
  ConnectionSettings settings = ConnectionSettings::Load(iniPath);
  // When the store answers but has no entry, the password becomes empty.
  if (store && !settings.ProxyHost.isEmpty() && store->Available())
    settings.ProxyPassword =
        store->Read(proxySecretKey(settings.ProxyHost, settings.ProxyUser)).value_or(QString());
  return settings;
}
