#include "BackendFixture.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>

ServerProcess* BackendTest::server = nullptr;

using AccessTest = BackendTest;

TEST_F(AccessTest, LoginFillsUserRightsAndOffice) {
  access->Login(QStringLiteral("demo"), kDemoPassword);
  EXPECT_TRUE(access->LoggedIn());
  EXPECT_EQ(access->UserName(), QStringLiteral("demo"));
  EXPECT_EQ(access->GetUserString(3), QStringLiteral("demo"));
  EXPECT_EQ(access->UserTrnCoName(), QStringLiteral("Demo Electronics AS"));
  EXPECT_EQ(access->GetUserID(1), 5001);  // BrvCoID
  EXPECT_EQ(access->GetUserID(2), 1);     // TrnCoID
  EXPECT_EQ(access->UserLicenseID(), 1001);
  EXPECT_EQ(access->UserOfficeID(), 1);
  EXPECT_EQ(access->UserCurrencyID(), 1);
  EXPECT_EQ(access->UserCountryAbbr(), QStringLiteral("NO"));
  EXPECT_EQ(access->UserFullAddress().count(QStringLiteral("\r\n")), 2);
  EXPECT_TRUE(access->AllowPublish());
  EXPECT_TRUE(access->GetAllow(6));
  EXPECT_FALSE(access->AllowOffice());
  EXPECT_FALSE(access->GetAllow(10));
  ASSERT_EQ(access->FDMTOfficeInfo.RecordCount(), 1);
  EXPECT_EQ(access->FDMTOfficeInfo.FieldByName(QStringLiteral("URL")).AsString(), QStringLiteral("europe.example.com"));
  EXPECT_TRUE(access->FDMTOfficeInfo.FieldByName(QStringLiteral("officerec")).AsString().contains(QStringLiteral("OfficeID=1")));
  EXPECT_EQ(access->GetBrvCoIDFromTrnCoID(2), 5002);
  EXPECT_EQ(access->GetBrvCoIDFromTrnCoID(3), 0);

  const auto office = loggedIn(QStringLiteral("office"));
  EXPECT_TRUE(office->AllowOffice());
  EXPECT_TRUE(office->AllowMarket());
  const auto viewer = loggedIn(QStringLiteral("viewer"));
  EXPECT_FALSE(viewer->AllowPublish());
}

TEST_F(AccessTest, ErrorTextIsServerTextLineBreakAndResource) {
  // clang-format off
  const struct { const char* name; QString user; QString password; QString text; } cases[] = {
      {"WrongPassword", QStringLiteral("demo"),    QStringLiteral("wrong"), QStringLiteral("Invalid user name or password\nError during call to credentials/login")},
      {"UnknownUser",   QStringLiteral("nobody"),  kDemoPassword,           QStringLiteral("Invalid user name or password\nError during call to credentials/login")},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error([&] { access->Login(c.user, c.password); }), c.text);
    EXPECT_FALSE(access->LoggedIn());
  }
  // A call without a session, and with one the server does not know.
  EXPECT_EQ(error([&] { access->ExecuteEndpoint(QStringLiteral("browser/holidays"), HttpMethod::Get); }),
            QStringLiteral("Not logged in: the request has no session token\nError during call to browser/holidays"));
  access->ConnectionInfo.SessionToken = QStringLiteral("0123456789abcdef");
  EXPECT_EQ(error([&] { access->ExecuteEndpoint(QStringLiteral("browser/holidays"), HttpMethod::Get); }),
            QStringLiteral("Unknown or expired session: please log in again\nError during call to browser/holidays"));
}

TEST_F(AccessTest, LogoutEndsTheSessionOnTheServer) {
  access->Login(QStringLiteral("demo"), kDemoPassword);
  const QString token = access->ConnectionInfo.SessionToken;
  access->Logout();
  EXPECT_FALSE(access->LoggedIn());
  EXPECT_EQ(access->UserName(), QString());
  access->ConnectionInfo.SessionToken = token;  // replaying the old token
  try {
    access->ExecuteEndpoint(QStringLiteral("browser/holidays"), HttpMethod::Get);
    ADD_FAILURE() << "the old session still works";
  } catch (const EBackendError& e) {
    EXPECT_EQ(e.StatusCode(), 401);
  }
}

TEST_F(AccessTest, PasswordHashGoesOnlyOverHttpsOrLoopback) {
  // Refused before anything is sent: no server listens on this documentation address.
  access->SetServerUrl(QStringLiteral("http://192.0.2.10:8711/"));
  const QString text = error([&] { access->Login(QStringLiteral("demo"), kDemoPassword); });
  EXPECT_TRUE(text.contains(QStringLiteral("https://"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("\nError during call to credentials/login")));
  // "localhost" counts as this computer.
  access->SetServerUrl(QStringLiteral("http://localhost:%1").arg(server->Port()));
  access->Login(QStringLiteral("demo"), kDemoPassword);
  EXPECT_TRUE(access->LoggedIn());
}

TEST_F(AccessTest, OfflineModeMakesNoCall) {
  access->SetServerUrl(QStringLiteral("http://127.0.0.1:1/"));  // nothing listens there
  access->SetOfflineMode(true);
  EXPECT_TRUE(access->LoggedIn());
  MemTable table;
  EXPECT_EQ(error([&] { access->GetEMSFDClientData(QStringLiteral("tessant/mix"), table); }),
            QStringLiteral("Call to GetEMSFDClientData not permitted in Offline mode"));
  EXPECT_EQ(error([&] { access->ExecuteEndpoint(QStringLiteral("browser/holidays"), HttpMethod::Get); }),
            QStringLiteral("Call to ExecuteEndpoint not permitted in Offline mode"));
}

TEST_F(AccessTest, UnreachableServerAndSilentServerFailClearly) {
  QTcpServer silent;  // accepts and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  QList<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
  access->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
  access->SetTimeoutMs(300);
  const QString text = error([&] { access->ExecuteEndpoint(QStringLiteral("general/ping"), HttpMethod::Get); });
  EXPECT_TRUE(text.startsWith(QStringLiteral("The server did not answer within 0.3 seconds"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("\nError during call to general/ping")));
  EXPECT_FALSE(access->ServerAvailable());

  silent.close();
  for (QTcpSocket* s : held) s->abort();
  access->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
  access->SetTimeoutMs(5000);
  const QString refused = error([&] { access->ExecuteEndpoint(QStringLiteral("general/ping"), HttpMethod::Get); });
  EXPECT_TRUE(refused.endsWith(QStringLiteral("\nError during call to general/ping"))) << refused.toStdString();
  EXPECT_FALSE(refused.startsWith(QStringLiteral("\n")));

  access->SetServerUrl(server->Url());
  EXPECT_TRUE(access->ServerAvailable());
}

TEST(ConnectionInfo, ApplicationNamesByIdAndName) {
  TConnectionInfoZIV info;
  info.AppId = AIPANEL;
  EXPECT_EQ(info.AppName(), QStringLiteral("Panel Editor"));
  EXPECT_EQ(TConnectionInfoZIV::AppIdOfName(QStringLiteral("panel editor")), 19);
  EXPECT_EQ(TConnectionInfoZIV::AppIdOfName(QStringLiteral("no such program")), -1);
  EXPECT_EQ(TConnectionInfoZIV::AppName(kApplicationNameCount), QString());
}

TEST(ConnectionSettings, DefaultsAndRoundTripThroughTheConfigurationFile) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("tarnis.ini"));
  const ConnectionSettings defaults = ConnectionSettings::Load(ini);
  EXPECT_EQ(defaults.ServerUrl, QString::fromLatin1(kDefaultServerUrl));
  EXPECT_EQ(defaults.TimeoutSeconds, 60);
  ConnectionSettings s;
  s.ServerUrl = QStringLiteral("https://backend.example.com/api/");
  s.ProxyHost = QStringLiteral("proxy.example.com");
  s.ProxyPort = 3128;
  s.ProxyUser = QStringLiteral("me");
  s.TimeoutSeconds = 5;
  s.LastUserName = QStringLiteral("demo");
  s.Save(ini);
  const ConnectionSettings back = ConnectionSettings::Load(ini);
  EXPECT_EQ(back.ServerUrl, s.ServerUrl);
  EXPECT_EQ(back.ProxyHost, s.ProxyHost);
  EXPECT_EQ(back.ProxyPort, 3128);
  EXPECT_EQ(back.ProxyUser, s.ProxyUser);
  EXPECT_EQ(back.TimeoutSeconds, 5);
  EXPECT_EQ(back.LastUserName, s.LastUserName);
  QFile file(ini);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().toLower().contains("password"));  // nothing secret lands in the file
}
