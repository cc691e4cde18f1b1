#include "BackendFixture.h"
#include "FakeAnswer.h"
#include "backend/dmBrowserZIV.h"
#include "ScopedUserFormat.h"
#include "SilentServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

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

// The waited time reads in the user's number format: a fixed decimal comma, then the system's own
// (ctest runs this again under a German locale).
TEST_F(AccessTest, TimeoutInTheUsersNumberFormat) {
  SilentServer silent;
  ASSERT_TRUE(silent.listening());
  access->SetServerUrl(silent.url());
  access->SetTimeoutMs(250);
  inCommaAndSystemFormats([&] {
    const QString text = error([&] { access->ExecuteEndpoint(QStringLiteral("general/ping"), HttpMethod::Get); });
    EXPECT_TRUE(text.startsWith(ScopedUserFormat::inUserFormat(QStringLiteral("The server did not answer within 0.25 seconds\n"))))
        << text.toStdString();
  });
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

// A 200 that ends before its length, an answer that announces or sends more than the client reads:
// each a clear error, never a body passed on as if it were whole.
TEST_F(AccessTest, CutAndOversizedAnswersFailClearly) {
  const QByteArray json = R"({"result":"ok"})";
  // clang-format off
  const struct { const char* name; QByteArray head; QByteArray body; qint64 endless; const char* text; } cases[] = {
      {"CutBeforeLength",   "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 1000\r\n", QByteArray(400, 'P'), 0,
                            "The connection was cut: the server's answer ended after"},
      {"AnnouncesTooMuch",  "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 5000000000\r\n", QByteArray(400, 'P'), 0,
                            "larger than the 1048576 bytes the program reads"},
      {"SendsTooMuch",      "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n", {}, qint64{64} << 20,
                            "larger than the 1048576 bytes the program reads"},
      {"ErrorCutToo",       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 1000\r\n", "Database", 0,
                            "Error during call to fileservices/product/1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAnswer fake(c.head, c.body, c.endless);
    access->SetServerUrl(fake.Url());
    access->SetTimeoutMs(20000);
    access->SetMaxAnswerBytes(1 << 20);
    const QString text = error([&] { access->ExecuteEndpoint(QStringLiteral("fileservices/product/1"), HttpMethod::Get); });
    EXPECT_TRUE(text.contains(QLatin1String(c.text))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nError during call to fileservices/product/1"))) << text.toStdString();
  }
  // A whole answer of the announced length still passes.
  FakeAnswer whole("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n", json);
  access->SetServerUrl(whole.Url());
  EXPECT_EQ(access->ExecuteEndpoint(QStringLiteral("general/ping"), HttpMethod::Get).Body, json);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// While the client's thread is held up (a large answer copied into its buffer, a window busy
// painting), the network layer takes no more than a few mebibytes of the answer ahead of it: the
// server's writes stall. Unbounded, the network thread took the whole answer into memory beside
// the client's own buffer of it, twice the answer at the peak. Counted in bytes the server got rid
// of while the client read nothing: its socket's buffers and the kernel's hold some tens of
// mebibytes at most, the answer is larger. (Under the sanitizers the bytes are too slow to come.)
TEST_F(AccessTest, AnAnswerIsNotTakenFarAheadOfTheClient) {
  constexpr qint64 total = qint64{160} << 20;
  std::atomic<qint64> flushed{0};  // handed to the kernel by the server
  std::atomic<bool> sending{false};
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
  const quint16 port = listener.serverPort();
  std::unique_ptr<QThread> server(QThread::create([&] {
    if (!listener.waitForNewConnection(30000)) return;
    QTcpSocket* socket = listener.nextPendingConnection();
    QByteArray request;
    while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
      request += socket->readAll();
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  QByteArray::number(total) + "\r\n\r\n");
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 sent = 0; sent < total && socket->state() == QAbstractSocket::ConnectedState;) {
      socket->write(chunk);
      sent += chunk.size();
      while (socket->bytesToWrite() > chunk.size() && socket->waitForBytesWritten(30000)) {
      }
      flushed = sent - socket->bytesToWrite();
      sending = true;
    }
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(30000)) {
    }
    socket->disconnectFromHost();
  }));
  listener.moveToThread(server.get());
  server->start();

  // Once the answer comes, the client's thread is held until the server can hand over no more
  // (or all of it): from then on only the network layer takes what comes.
  qint64 ahead = -1;
  QTimer hold;
  hold.setInterval(1);
  QObject::connect(&hold, &QTimer::timeout, [&] {
    if (!sending || ahead >= 0) return;
    qint64 last = -1;
    QElapsedTimer still;
    while (flushed < total) {
      if (flushed != last) {
        last = flushed;
        still.restart();
      } else if (still.elapsed() > 2000) {
        break;
      }
      QThread::msleep(10);
    }
    ahead = flushed;
  });
  access->BusyHook = [&](bool busy) { busy ? hold.start() : hold.stop(); };
  access->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
  access->SetTimeoutMs(120000);
  const qint64 read =
      access->ExecuteEndpoint(QStringLiteral("fileservices/product/1"), HttpMethod::Get)
          .Body.size();
  access->BusyHook = nullptr;
  server->wait();
  EXPECT_EQ(read, total);
  ASSERT_GE(ahead, 0) << "the client was never held up while the answer came";
  EXPECT_LT(ahead, qint64{64} << 20) << "taken ahead of the client: " << (ahead >> 20) << " MiB";
}
#endif

// An error page is no message: what a server puts in a failed answer's body (a stack trace, a
// secret, an endless stream) is shown by its first lines, cut to a readable length and without
// control characters, and no more of it is read than that needs.
TEST_F(AccessTest, AnErrorBodyIsShownCutToAReadableLength) {
  QByteArray trace = "Stack trace:\n";
  for (int i = 0; i < 2000; ++i)
    trace += "  at frame " + QByteArray::number(i) + " of the server\n";
  trace += "DB_PASSWORD=hunter2\n";
  const QByteArray proxyPage =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>502 Bad Gateway</title>\n"
      "<style>body { font-family: sans-serif; }</style><script>var x = \"<b>hunter2</b>\";</script>"
      "</head>\n<body><center><h1>502 Bad Gateway</h1></center><hr><center>The upstream server did "
      "not answer &amp; may be down (d&#233;j&#xE0; 30&nbsp;s).</center>\n<hr><center>proxy</center>"
      "</body></html>\n";
  // clang-format off
  const struct { const char* name; QByteArray head; QByteArray body; qint64 endless; const char* shown; } cases[] = {
      {"StackTrace",   "HTTP/1.1 500 Internal Server Error\r\nContent-Length: " + QByteArray::number(trace.size()) + "\r\n", trace, 0,
                       "Stack trace:\n  at frame 0 of the server"},
      {"EndlessError", "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\n", "Upstream failed: ", qint64{64} << 20, "Upstream failed: xxx"},
      {"Escapes",      "HTTP/1.1 400 Bad Request\r\nContent-Length: 16\r\n", "bad \x1b[31mred\x07 ok", 0, "bad  [31mred  ok"},
      // A proxy's error page is shown by its text: its title, then its body's text.
      {"ProxyPage",    "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(proxyPage.size()) + "\r\n", proxyPage, 0,
                       "502 Bad Gateway\nThe upstream server did not answer & may be down (d\xe9j\xe0 30 s).\nproxy"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAnswer fake(c.head, c.body, c.endless);
    access->SetServerUrl(fake.Url());
    access->SetTimeoutMs(20000);
    const QString text = error(
        [&] { access->ExecuteEndpoint(QStringLiteral("browser/holidays"), HttpMethod::Get); });
    EXPECT_TRUE(text.startsWith(QLatin1String(c.shown))) << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nError during call to browser/holidays")))
        << text.right(200).toStdString();
    EXPECT_LE(text.size(), 500);
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(text.contains(QChar(0x1b)));
    EXPECT_FALSE(text.contains(u'<')) << text.toStdString();
  }
}

// The client's side of the publish key: the server stores the publish and the connection is cut
// before its answer; the client sends it again with the same key and returns the product the
// server names. A server that answers (an error too) is not asked twice; an answer without the
// product's number is an error, not a publish done.
TEST_F(AccessTest, PublishCutAfterItsCommitIsSentAgainWithTheSameKey) {
  // clang-format off
  const struct { const char* name; QList<QByteArray> answers; int requests; int result; const char* error; } cases[] = {
      {"CutThenAnswered", {QByteArray(), "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"result\":42}"}, 2, 42, ""},
      {"CutTwice",        {QByteArray(), QByteArray(), QByteArray(), QByteArray()},                     2, 0, "Error during call to browser/publishproduct"},
      {"Refused",         {"HTTP/1.1 409 Conflict\r\nContent-Length: 5\r\n\r\nTaken"},                   1, 0, "Taken\nError during call"},
      {"AnsweredNoNumber",{"HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n{\"result\":null}"},            1, 0, "holds no product number"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTcpServer fake;
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    QList<QByteArray> keys;
    QList<QByteArray> answers = c.answers;
    QObject::connect(&fake, &QTcpServer::newConnection, [&] {
      QTcpSocket* s = fake.nextPendingConnection();
      auto got = std::make_shared<QByteArray>();
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, got, &keys, &answers] {
        *got += s->readAll();
        const qsizetype end = got->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = got->left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qint64 length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (got->size() < end + 4 + length) return;  // the whole request first, as a server stores it
        const qsizetype k = head.indexOf("idempotency-key:");
        keys << (k < 0 ? QByteArray() : got->mid(k + 16, got->indexOf('\r', k) - k - 16).trimmed());
        const QByteArray answer = answers.isEmpty() ? QByteArray() : answers.takeFirst();
        if (answer.isEmpty())
          s->abort();  // stored, and the answer lost
        else
          s->write(answer), s->disconnectFromHost();
        got->clear();
      });
    });
    access->SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(fake.serverPort()));
    TdmBrowserZIV browser(*access);
    int result = 0;
    const QString text = error([&] { result = browser.PublishProduct(QStringLiteral("ProductName=Cut"), 0, nullptr, {}); });
    // Qt's own network layer may send a request again once its connection closes; every send
    // carries the one key.
    if (c.requests == 1)
      EXPECT_EQ(keys.size(), 1);
    else
      EXPECT_GE(keys.size(), c.requests);
    EXPECT_FALSE(keys.value(0).isEmpty());
    for (const QByteArray& k : keys) EXPECT_EQ(k, keys.value(0));
    EXPECT_EQ(result, c.result);
    if (*c.error)
      EXPECT_TRUE(text.contains(QLatin1String(c.error))) << text.toStdString();
    else
      EXPECT_EQ(text, QStringLiteral("<no error>"));
  }
}
