#include "LoginThrottle.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>


using server::LoginThrottle;

// The waits a guesser meets, by the clock passed in: none for the first failures, then doubling
// with each further one up to the cap; a success clears the user name; an old count is forgotten.
TEST(LoginThrottle, WaitsDoubleAfterTheAllowedFailuresAndAreForgotten) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  LoginThrottle throttle;
  const QString address = QStringLiteral("10.0.0.7");
  for (int i = 1; i < LoginThrottle::kUserFailures; ++i) {
    throttle.Failed(QStringLiteral("Demo"), address, t0);
    EXPECT_EQ(throttle.WaitSecs(QStringLiteral("demo"), address, t0), 0) << i;
  }
  // clang-format off
  const struct { int failures; qint64 wait; } waits[] = {{5, 30}, {6, 60}, {7, 120}, {9, 480}, {10, 900}, {40, 900}};
  // clang-format on
  int failures = LoginThrottle::kUserFailures - 1;
  for (const auto& w : waits) {
    while (failures < w.failures) {
      throttle.Failed(QStringLiteral("DEMO"), address, t0);
      ++failures;
    }
    EXPECT_EQ(throttle.WaitSecs(QStringLiteral("demo"), QStringLiteral("10.0.0.8"), t0), w.wait) << w.failures;
  }
  EXPECT_EQ(throttle.WaitSecs(QStringLiteral("demo"), address, t0.addSecs(900)), 0);  // the wait is over
  // The address has as many failures: every name from it waits; other addresses do not.
  EXPECT_GT(throttle.WaitSecs(QStringLiteral("partner"), address, t0), 0);
  EXPECT_EQ(throttle.WaitSecs(QStringLiteral("partner"), QStringLiteral("10.0.0.8"), t0), 0);
  throttle.Succeeded(QStringLiteral("demo"));
  EXPECT_EQ(throttle.WaitSecs(QStringLiteral("demo"), QStringLiteral("10.0.0.8"), t0), 0);
  // Failures an hour and more apart start counting again.
  LoginThrottle slow;
  for (int i = 0; i < 10; ++i) slow.Failed(QStringLiteral("viewer"), address, t0.addSecs(i * 3700));
  EXPECT_EQ(slow.WaitSecs(QStringLiteral("viewer"), address, t0.addSecs(9 * 3700)), 0);
}

// Over HTTP: after five wrong passwords the right one is refused too (429, no hashing), other
// users still log in, and an address that failed twenty times waits whatever name it tries.
TEST(LoginThrottleHttp, GuessingIsSlowedPerUserAndPerAddress) {
  ServerProcess fresh;
  ASSERT_TRUE(fresh.Started()) << fresh.Error().toStdString();
  const auto attempt = [&](const char* user, const QString& password) {
    return call(fresh.Port(), "POST", "credentials/login",
                R"({"UserName":")" + QByteArray(user) + R"(","Password":")" + md5(password) + R"("})");
  };
  for (int i = 0; i < LoginThrottle::kUserFailures; ++i) EXPECT_EQ(attempt("viewer", QStringLiteral("guess")).status, 401) << i;
  const RawResponse refused = attempt("viewer", kDemoPassword);
  EXPECT_EQ(refused.status, 429);
  EXPECT_TRUE(refused.body.startsWith("Too many failed logins: try again in")) << refused.body.toStdString();
  const qsizetype at = refused.headers.indexOf("Retry-After: ");
  ASSERT_GE(at, 0) << refused.headers.toStdString();
  const int retry = refused.headers.mid(at + 13, refused.headers.indexOf('\r', at) - at - 13).toInt();
  EXPECT_TRUE(retry > 0 && retry <= LoginThrottle::kFirstWaitSecs) << retry;
  EXPECT_EQ(attempt("demo", kDemoPassword).status, 200);
  for (int i = LoginThrottle::kUserFailures; i < LoginThrottle::kAddressFailures; ++i)
    EXPECT_EQ(attempt(QByteArray("nobody" + QByteArray::number(i)).constData(), QStringLiteral("guess")).status, 401) << i;
  EXPECT_EQ(attempt("demo", kDemoPassword).status, 429);
}
