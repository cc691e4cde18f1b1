#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace server {

// Slows down password guessing. An attempt counts when it arrives, before its password is
// checked, so a burst written at once gets no more tries than the same attempts one by one.
// Counts are kept per address and per user name from that address: a stranger who guesses a
// user's password waits, and so does everyone at the stranger's address after many failures,
// but the user logging in from elsewhere does not. After the allowed attempts have failed (or
// are still being checked), further ones are refused unheard for a while that doubles with each
// failure, up to a quarter of an hour. A login that succeeds clears its name's count at its
// address. Both tables are bounded: counts are forgotten an hour after their last failure, and
// past kMaxEntries the oldest count makes room. The time is passed in, so tests need no clock.
class LoginThrottle {
public:
  static constexpr int kUserFailures = 5;  // attempts of one name from one address before it waits
  static constexpr int kAddressFailures = 20;  // default: attempts from one address before it waits
  static constexpr qint64 kFirstWaitSecs = 30;
  static constexpr qint64 kMaxWaitSecs = 15 * 60;
  static constexpr qint64 kBusyWaitSecs =
      1;  // the wait while the allowed attempts are being checked
  static constexpr qint64 kForgetSecs = 60 * 60;  // a count not added to for this long is dropped
  static constexpr int kMaxEntries = 10000;       // of each table

  explicit LoginThrottle(int addressFailures = kAddressFailures)
      : fAddressFailures(addressFailures) {}

  // Seconds until an attempt for this user name from this address is heard; 0 when it is heard
  // now, and then it counts until Failed or Succeeded settles it.
  qint64 Attempt(const QString& user, const QString& address, const QDateTime& now);
  void Failed(const QString& user, const QString& address, const QDateTime& now);
  void Succeeded(const QString& user, const QString& address);
  qsizetype Entries() const { return fByAddress.size() + fByUser.size(); }

  struct Count {
    int failures = 0;
    int checking = 0;  // attempts heard whose password is still being checked
    QDateTime last;
    QDateTime until;  // no attempt is heard before this
  };

private:
  static qint64 waitOf(const QHash<QString, Count>& counts,
                       const QString& key,
                       int allowed,
                       const QDateTime& now);
  static void settle(QHash<QString, Count>& counts,
                     const QString& key,
                     bool failed,
                     int allowed,
                     const QDateTime& now);
  static void makeRoom(QHash<QString, Count>& counts, const QDateTime& now);

  int fAddressFailures;
  QHash<QString, Count> fByUser;  // "name in lower case\naddress"
  QHash<QString, Count> fByAddress;
};

}  // namespace server
