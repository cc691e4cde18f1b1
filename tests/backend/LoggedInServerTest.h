#pragma once

#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "product/ProductBackend.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

// One local server for the suite; connect() gives a connection logged in as a seeded user.
class ServerSuiteTest : public ServerSuite {
protected:
  static std::unique_ptr<TdmAccessZIV> connect(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->SetTimeoutMs(kTestCallTimeoutMs);
    a->Login(user, kDemoPassword);
    return a;
  }

};

// One local server for the suite. Every test starts logged in as "demo", with the product backend
// on that connection and the program's folders under a temporary root, and ends with all of it
// undone. A suite that needs more calls these around its own set-up and tear-down, and returns when
// `HasFatalFailure()` says the server or the login failed.
class LoggedInServerTest : public ServerSuiteTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    setAppPathsRootForTesting(root.path());
    login(QStringLiteral("demo"));
  }
  // A new connection logged in as one of the seeded users, the product backend on it.
  void login(const QString& user) {
    setProductBackend(nullptr);
    products.reset();
    access.reset();
    access = connect(user);
    ASSERT_TRUE(access->LoggedIn()) << user.toStdString();
    products = std::make_unique<ZivProductBackend>(dmBrowserZIV(), dmOfficeZIV());
    setProductBackend(products.get());
  }
  void TearDown() override {
    setProductBackend(nullptr);
    products.reset();
    access.reset();
    setAppPathsRootForTesting({});
  }

  QTemporaryDir root;
  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<ZivProductBackend> products;
};
