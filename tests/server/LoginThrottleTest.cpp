#include "LoginThrottle.h"

#include "RawHttp.h"
#include "ServerDb.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTcpSocket>
#include <QThread>

#include <map>
#include <memory>
#include <vector>

using server::LoginThrottle;

namespace {

// One failed attempt: heard (no wait) and settled as failed.
void fail(LoginThrottle& throttle,
          const QString& user,
          const QString& address,
          const QDateTime& now) {
  const LoginThrottle::Ticket ticket = throttle.Attempt(user, address, now);
  ASSERT_TRUE(ticket.Heard()) << user.toStdString() << " " << address.toStdString();
  throttle.Failed(user, address, ticket, now);
}

// One successful login, heard and settled.
void succeed(LoginThrottle& throttle,
             const QString& user,
             const QString& address,
             const QDateTime& now) {
  const LoginThrottle::Ticket ticket = throttle.Attempt(user, address, now);
  ASSERT_TRUE(ticket.Heard()) << user.toStdString() << " " << address.toStdString();
  throttle.Succeeded(user, address, ticket, now);
}

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Logins written all at once (from `from`, a loopback address) before any answer is read; the
// statuses of their answers, counted.
std::map<int, int> loginsAtOnce(quint16 port,
                                const QList<QByteArray>& bodies,
                                const QString& from = {}) {
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  for (const QByteArray& body : bodies) {
    auto s = std::make_unique<QTcpSocket>();
    if (!from.isEmpty()) s->bind(QHostAddress(from));
    s->connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(s->waitForConnected(10000));
    s->write(
        "POST /credentials/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
    while (s->bytesToWrite() > 0 && s->waitForBytesWritten(10000)) {
    }
    sockets.push_back(std::move(s));
  }
  std::map<int, int> statuses;
  for (auto& s : sockets) {
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && (s->waitForReadyRead(60000) || s->bytesAvailable()))
      answer += s->readAll();
    ++statuses[answer.mid(9, 3).toInt()];
  }
  return statuses;
}

}  // namespace

// The waits a guesser meets, by the clock passed in: none for the first failures, then doubling
// with each further one up to the cap; a success clears the name at its address; an old count is
// forgotten.
TEST(LoginThrottle, WaitsDoubleAfterTheAllowedFailuresAndAreForgotten) {
  LoginThrottle throttle(1000);  // the address allows more than this test fails
  const QString address = QStringLiteral("10.0.0.7");
  succeed(throttle, QStringLiteral("demo"), address, t0);  // the address is the user's own
  for (int i = 0; i < LoginThrottle::kUserFailures; ++i)
    fail(throttle, QStringLiteral("Demo"), address, t0);  // all heard
  // clang-format off
  const struct { int failures; qint64 wait; } waits[] = {{5, 30}, {6, 60}, {7, 120}, {9, 480}, {10, 900}, {40, 900}};
  // clang-format on
  int failures = LoginThrottle::kUserFailures;
  QDateTime now = t0;
  for (const auto& w : waits) {
    while (failures < w.failures) {
      now = now.addSecs(
          LoginThrottle::kMaxWaitSecs);  // the wait is over: one attempt is heard, and fails
      fail(throttle, QStringLiteral("DEMO"), address, now);
      ++failures;
    }
    EXPECT_EQ(throttle.Attempt(QStringLiteral("demo"), address, now).waitSecs, w.wait)
        << w.failures;
  }
  const QDateTime last = now;
  // Refused attempts are not heard and do not count; the user proves itself at the address.
  succeed(throttle, QStringLiteral("demo"), QStringLiteral("10.0.0.8"), last);
  EXPECT_GT(throttle.Attempt(QStringLiteral("demo"), address, last).waitSecs, 0);
  // Failures an hour and more apart start counting again.
  LoginThrottle slow;
  for (int i = 0; i < 10; ++i) fail(slow, QStringLiteral("viewer"), address, t0.addSecs(i * 3700));
  EXPECT_TRUE(slow.Attempt(QStringLiteral("viewer"), address, t0.addSecs(9 * 3700)).Heard());
}

// An attempt counts when it arrives: attempts still being checked use up the allowance, so the
// next one waits for its turn (a burst gets no more tries than the same attempts one after
// another), and is refused once they have failed. Successes free the turn and leave nothing.
TEST(LoginThrottle, AttemptsCountWhenTheyArriveAndWaitForTheirTurn) {
  LoginThrottle throttle;
  const QString address = QStringLiteral("10.0.0.9"), viewer = QStringLiteral("viewer");
  std::vector<LoginThrottle::Ticket> heard;
  for (int i = 0; i < LoginThrottle::kUserFailures; ++i) {
    heard.push_back(throttle.Attempt(viewer, address, t0));
    EXPECT_TRUE(heard.back().Heard()) << i;
  }
  const LoginThrottle::Ticket next = throttle.Attempt(viewer, address, t0);
  EXPECT_TRUE(next.later);
  EXPECT_EQ(next.waitSecs, 0);
  for (const LoginThrottle::Ticket& t : heard) throttle.Failed(viewer, address, t, t0);
  EXPECT_EQ(throttle.Attempt(viewer, address, t0).waitSecs, LoginThrottle::kFirstWaitSecs);
  // Logins that succeed leave nothing behind; the address counts only failures and those under way.
  LoginThrottle busy(3);
  for (int round = 0; round < 10; ++round) {
    std::vector<LoginThrottle::Ticket> tickets;
    for (int i = 0; i < 3; ++i) {
      tickets.push_back(busy.Attempt(QStringLiteral("u%1r%2").arg(i).arg(round), address, t0));
      ASSERT_TRUE(tickets.back().Heard()) << round;
    }
    EXPECT_TRUE(busy.Attempt(QStringLiteral("u9r%1").arg(round), address, t0).later);
    for (int i = 0; i < 3; ++i)
      busy.Succeeded(QStringLiteral("u%1r%2").arg(i).arg(round), address, tickets[size_t(i)], t0);
  }
  EXPECT_EQ(busy.Entries(), 0);
}

// A name's failures from anywhere slow the name down, except at the addresses it has logged in
// from; an address's failures slow down the names never seen there, not its known users.
TEST(LoginThrottle, AccountsAndAddressesAreSlowedWithoutLockingOutTheirUsers) {
  LoginThrottle throttle;
  const QString home = QStringLiteral("10.1.0.1");
  succeed(throttle, QStringLiteral("viewer"), home, t0);
  for (int i = 0; i < LoginThrottle::kAccountFailures; ++i)
    fail(throttle, QStringLiteral("viewer"), QStringLiteral("10.2.0.%1").arg(i), t0);
  EXPECT_EQ(throttle.Attempt(QStringLiteral("viewer"), QStringLiteral("10.2.1.1"), t0).waitSecs,
            LoginThrottle::kFirstWaitSecs);  // a new address: the account waits
  EXPECT_TRUE(throttle.Attempt(QStringLiteral("Viewer"), home, t0).Heard());

  const QString office = QStringLiteral("10.3.0.1");
  succeed(throttle, QStringLiteral("demo"), office, t0);
  for (int i = 0; i < LoginThrottle::kAddressFailures; ++i)
    fail(throttle, QStringLiteral("guess%1").arg(i), office, t0);
  EXPECT_GT(throttle.Attempt(QStringLiteral("partner"), office, t0).waitSecs, 0);
  EXPECT_TRUE(throttle.Attempt(QStringLiteral("demo"), office, t0).Heard());
}

// Names and addresses a guesser makes up do not grow the tables without end: past kMaxEntries the
// oldest counts make room, also within the hour they would otherwise be kept.
TEST(LoginThrottle, TablesAreBounded) {
  LoginThrottle throttle;
  for (int i = 0; i < 3 * LoginThrottle::kMaxEntries; ++i)
    fail(throttle, QStringLiteral("name%1").arg(i),
         QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255),
         t0.addSecs(i / 100));
  EXPECT_LE(throttle.Entries(), 3 * LoginThrottle::kMaxEntries);
}

// Over HTTP: after five wrong passwords the right one is refused too (429, no hashing) from that
// address, other users still log in, and an address that failed twenty times waits for every name
// that has not logged in from it, while a colleague who has is not locked out.
TEST(LoginThrottleHttp, GuessingIsSlowedPerUserAndPerAddress) {
  ServerProcess fresh;
  ASSERT_TRUE(fresh.Started()) << fresh.Error().toStdString();
  const auto attempt = [&](const char* user, const QString& password) {
    return call(
        fresh.Port(), "POST", "credentials/login",
        R"({"UserName":")" + QByteArray(user) + R"(","Password":")" + md5(password) + R"("})");
  };
  for (int i = 0; i < LoginThrottle::kUserFailures; ++i)
    EXPECT_EQ(attempt("viewer", QStringLiteral("guess")).status, 401) << i;
  const RawResponse refused = attempt("viewer", kDemoPassword);
  EXPECT_EQ(refused.status, 429);
  EXPECT_TRUE(refused.body.startsWith("Too many failed logins: try again in"))
      << refused.body.toStdString();
  const qsizetype at = refused.headers.indexOf("Retry-After: ");
  ASSERT_GE(at, 0) << refused.headers.toStdString();
  const int retry =
      refused.headers.mid(at + 13, refused.headers.indexOf('\r', at) - at - 13).toInt();
  EXPECT_TRUE(retry > 0 && retry <= LoginThrottle::kFirstWaitSecs) << retry;
  EXPECT_EQ(attempt("demo", kDemoPassword).status, 200);
  for (int i = LoginThrottle::kUserFailures; i < LoginThrottle::kAddressFailures; ++i)
    EXPECT_EQ(
        attempt(QByteArray("nobody" + QByteArray::number(i)).constData(), QStringLiteral("guess"))
            .status,
        401)
        << i;
  EXPECT_EQ(attempt("partner", kDemoPassword).status, 429);
  EXPECT_EQ(attempt("demo", kDemoPassword).status, 200);
}

// A guesser who takes a new address for each guess still slows the account down; the account's
// owner at an address it has logged in from is not held back.
TEST(LoginThrottleHttp, RotatingAddressesDoNotGiveMoreGuesses) {
  ServerProcess fresh;
  ASSERT_TRUE(fresh.Started()) << fresh.Error().toStdString();
  const auto attempt = [&](const QString& password, const QString& from) {
    return call(fresh.Port(), "POST", "credentials/login",
                R"({"UserName":"viewer","Password":")" + md5(password) + R"("})", {}, from)
        .status;
  };
  const QString home = QStringLiteral("127.0.0.1");
  ASSERT_EQ(attempt(kDemoPassword, home), 200);
  for (int i = 0; i < 2 * LoginThrottle::kAccountFailures; ++i) {
    const int status =
        attempt(QStringLiteral("guess%1").arg(i), QStringLiteral("127.0.7.%1").arg(i + 1));
    EXPECT_EQ(status, i < LoginThrottle::kAccountFailures ? 401 : 429) << i;
  }
  EXPECT_EQ(attempt(kDemoPassword, QStringLiteral("127.0.7.200")), 429);
  EXPECT_EQ(attempt(kDemoPassword, home), 200);
}

// The addresses a user logged in from are kept in the server's database: after a restart, a
// guesser rotating addresses still does not lock the owner out at its own computer.
TEST(LoginThrottleHttp, TheOwnersAddressesOutliveARestart) {
  ServerProcess first;
  ASSERT_TRUE(first.Started()) << first.Error().toStdString();
  const QString home = QStringLiteral("127.0.0.1");
  const auto attempt = [&](quint16 port, const QString& password, const QString& from) {
    return call(port, "POST", "credentials/login",
                R"({"UserName":"Viewer","Password":")" + md5(password) + R"("})", {}, from)
        .status;
  };
  ASSERT_EQ(attempt(first.Port(), kDemoPassword, home), 200);
  // The address is stored after the answer: wait until it is there.
  bool stored = false;
  for (int i = 0; i < 6000 && !stored; ++i, QThread::msleep(10))
    stored = serverDb(first.DbPath(),
                      QStringLiteral("SELECT count(*) FROM loginaddresses WHERE address = ?"), {home})
                 .rows.value(0)
                 .toInt() == 1;
  ASSERT_TRUE(stored);
  first.Stop();

  ServerProcess again({}, first.DbPath());
  ASSERT_TRUE(again.Started()) << again.Error().toStdString();
  for (int i = 0; i < LoginThrottle::kAccountFailures + 2; ++i) {
    const int status = attempt(again.Port(), QStringLiteral("guess%1").arg(i),
                               QStringLiteral("127.0.8.%1").arg(i + 1));
    EXPECT_EQ(status, i < LoginThrottle::kAccountFailures ? 401 : 429) << i;
  }
  EXPECT_EQ(attempt(again.Port(), kDemoPassword, QStringLiteral("127.0.8.200")), 429);
  EXPECT_EQ(attempt(again.Port(), kDemoPassword, home), 200);
}

// Many people behind one address (an office, a load test) logging in at the same moment: each
// login waits for its turn instead of being refused, and their successes never count against the
// name or the address. (The hash is made slow, so that the logins are all there before the first
// is checked.)
TEST(LoginThrottleHttp, AnOfficeBehindOneAddressLogsInAtOnce) {
  ServerProcess fresh({QStringLiteral("--pbkdf2-iterations"), QStringLiteral("100000")});
  ASSERT_TRUE(fresh.Started()) << fresh.Error().toStdString();
  constexpr int kLogins = 3 * LoginThrottle::kAddressFailures;
  const char* const users[] = {"demo", "viewer", "partner", "office"};
  QList<QByteArray> bodies;
  for (int i = 0; i < kLogins; ++i)
    bodies << R"({"UserName":")" + QByteArray(users[i % 4]) + R"(","Password":")" +
                  md5(kDemoPassword) + R"("})";
  const std::map<int, int> statuses = loginsAtOnce(fresh.Port(), bodies);
  EXPECT_EQ(statuses.at(200), kLogins);
  EXPECT_EQ(statuses.size(), 1u);
}

// A stranger guessing a user's password from another computer locks out the stranger, not the
// user; and a thousand attempts written at once get the allowance of attempts, not a thousand
// hashes, because each counts when it arrives.
TEST(LoginThrottleHttp, AStrangerCannotLockOutTheUserAndABurstGetsNoMoreTries) {
  ServerProcess fresh;
  ASSERT_TRUE(fresh.Started()) << fresh.Error().toStdString();
  const auto login = [&](const char* user, const QString& password, const QString& from) {
    return call(
        fresh.Port(), "POST", "credentials/login",
        R"({"UserName":")" + QByteArray(user) + R"(","Password":")" + md5(password) + R"("})", {},
        from);
  };
  const QString stranger = QStringLiteral("127.0.0.2"), user = QStringLiteral("127.0.0.1");
  for (int i = 0; i < 3 * LoginThrottle::kUserFailures; ++i)
    login("viewer", QStringLiteral("guess"), stranger);
  EXPECT_EQ(login("viewer", kDemoPassword, stranger).status, 429);
  EXPECT_EQ(login("viewer", kDemoPassword, user).status, 200);

  // The burst: every request written before any answer is read.
  const QString burstFrom = QStringLiteral("127.0.0.3");
  QList<QByteArray> bodies;
  for (int i = 0; i < 200; ++i)
    bodies << R"({"UserName":"demo","Password":")" + md5(QStringLiteral("guess%1").arg(i)) +
                  R"("})";
  std::map<int, int> statuses = loginsAtOnce(fresh.Port(), bodies, burstFrom);
  EXPECT_EQ(statuses[401], LoginThrottle::kUserFailures) << "attempts hashed";
  EXPECT_EQ(statuses[429], 200 - LoginThrottle::kUserFailures);
  EXPECT_EQ(login("demo", kDemoPassword, burstFrom).status,
            429);  // the right password comes too late
  EXPECT_EQ(login("demo", kDemoPassword, user).status, 200);
}
