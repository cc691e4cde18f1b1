#pragma once

#include "server/ServerDb.h"
#include "server/ServerProcess.h"
#include "assembly/Octopart.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>

// One local server for the suite, handing out kSearchToken; each test logs in afresh and gets a
// client of its own pointed at the server's stand-in of the component-search service.
class SearchTest : public ServerSuite {
protected:
  static inline const QString kSearchToken = QStringLiteral("stand-in-token-7f3a");

  static void SetUpTestSuite() {
    server = new ServerProcess({QStringLiteral("--search-token"), kSearchToken});
    if (!server->Started()) return;
    // The products the tests search for (9001 and up): the demo company's, as the server counts
    // search hits only for products the user may read.
    for (int id : {9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010, 9101})
      serverDb(server->DbPath(), QStringLiteral("INSERT INTO products(id, prodno, name, typeid, ownerid) "
                                                "VALUES(%1, 'S%1', 'Searched assembly', 18, 1)")
                                     .arg(id));
  }
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(server->Url());
    access->SetTimeoutMs(20000);
    access->Login(QStringLiteral("demo"), kDemoPassword);
    octo = std::make_unique<TdmOctopart>();
    octo->SetEndpoint(server->Url() + QStringLiteral("graphql"));
    octo->SetTimeoutMs(20000);
    setServerToken(kSearchToken);
  }
  void TearDown() override {
    setClockForTesting({});
    octo.reset();
    access.reset();
  }

  // What the server hands out from now on (the stand-in accepts only that).
  static void setServerToken(const QString& token) {
    serverDb(server->DbPath(), QStringLiteral("UPDATE settings SET value = ? WHERE key = 'nexartoken'"), {token});
  }
  // The parts logged for a product so far, as the server counts them.
  static int loggedParts(int productId) { return dmBrowserZIV().LogNexarParts(productId, 0); }

  static TOctoArgs defaults() {
    TOctoArgs a;
    a.Init();
    return a;
  }

  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmOctopart> octo;
};
