#pragma once

#include "backend/ZivConnection.h"

#include <QString>

#include <memory>
#include <optional>

// The desktop's secret store (the keyring of the session's Secret Service), the only place a
// password of the program is kept. Without a store that answers nothing is kept anywhere.
class SecretStore {
public:
  virtual ~SecretStore() = default;
  // True when the store answers; asked once and remembered.
  virtual bool Available() = 0;
  // The secret under key, nothing when there is none or the store fails.
  virtual std::optional<QString> Read(const QString& key) = 0;
  virtual bool Write(const QString& key, const QString& secret) = 0;
  virtual bool Remove(const QString& key) = 0;
};

// The store of the desktop session, through QtKeychain, under the service kSecretService.
// Never falls back to a plain file.
std::unique_ptr<SecretStore> makeDesktopSecretStore();
inline constexpr char kSecretService[] = "Tarnis Quorvane";

// The keys: a login password by server and user, a proxy password by proxy and user.
QString loginSecretKey(const QString& serverUrl, const QString& userName);
QString proxySecretKey(const QString& proxyHost, const QString& proxyUser);

// The connection settings of the configuration file with the proxy's password from the store
// (none without a store or a proxy).
ConnectionSettings loadConnectionSettings(const QString& iniPath, SecretStore* store);
