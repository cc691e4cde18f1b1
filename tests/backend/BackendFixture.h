#pragma once

#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"

#include <gtest/gtest.h>

#include <memory>

// One server for the suite; each test gets its own connection.
class BackendTest : public ServerSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(server->Url());
    access->SetTimeoutMs(kTestCallTimeoutMs);
  }
  // A connection logged in as one of the seeded users.
  std::unique_ptr<TdmAccessZIV> loggedIn(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->Login(user, kDemoPassword);
    return a;
  }
  static QString error(const std::function<void()>& call) {
    try {
      call();
    } catch (const EBackendError& e) {
      return e.Message();
    }
    return QStringLiteral("<no error>");
  }

  std::unique_ptr<TdmAccessZIV> access;
};
