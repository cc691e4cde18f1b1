/*
 * Keeps secrets in a map that tests can read and fill directly, with one flag, fixed at
 * construction, that makes reads and writes fail when it is false.
 */
#pragma once

#include "widgets/SecretStore.h"

#include <QMap>

// A secret store in memory; "available" as the test says.
class FakeSecretStore final : public SecretStore {
public:
  explicit FakeSecretStore(bool available = true) : fAvailable(available) {}
  bool Available() override { return fAvailable; }
  std::optional<QString> Read(const QString& key) override {
    if (!fAvailable || !fSecrets.contains(key)) return std::nullopt;
    return fSecrets.value(key);
  }
  bool Write(const QString& key, const QString& secret) override {
    if (!fAvailable) return false;
    fSecrets[key] = secret;
    return true;
  }
  bool Remove(const QString& key) override {
    // Removing an absent key still succeeds, since the result is the flag alone.
    fSecrets.remove(key);
    return fAvailable;
  }
  QMap<QString, QString> fSecrets;

private:
  bool fAvailable;
};
