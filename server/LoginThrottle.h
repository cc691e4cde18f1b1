#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace server {

// Slows down password guessing: after a few failed logins for one user name, or many from one
// address, further attempts are refused unheard for a while that doubles with each failure (up
// to a quarter of an hour), so a guesser gets a handful of tries an hour instead of thousands. A
// login that succeeds clears its user name's count. The time is passed in, so tests need no clock.
class LoginThrottle {
public:
  static constexpr int kUserFailures = 5;      // failures of one user name before it waits
  static constexpr int kAddressFailures = 20;  // failures from one address before it waits
  static constexpr qint64 kFirstWaitSecs = 30;
  static constexpr qint64 kMaxWaitSecs = 15 * 60;
  static constexpr qint64 kForgetSecs = 60 * 60;  // a count not added to for this long is dropped

  // Seconds until the next attempt for this user name from this address is heard; 0 when now.
  qint64 WaitSecs(const QString& user, const QString& address, const QDateTime& now) const;
  void Failed(const QString& user, const QString& address, const QDateTime& now);
  void Succeeded(const QString& user);

  struct Count {
    int failures = 0;
    QDateTime last;
    QDateTime until;  // no attempt is heard before this
  };

private:
  static void add(QHash<QString, Count>& counts, const QString& key, int allowed, const QDateTime& now);
  static void forgetOld(QHash<QString, Count>& counts, const QDateTime& now);

  QHash<QString, Count> fByUser;  // user names in lower case
  QHash<QString, Count> fByAddress;
};

}  // namespace server
