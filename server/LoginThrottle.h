#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace server {

// Slows down password guessing without locking out the users it protects. An attempt counts when
// it arrives, before its password is checked, so a burst written at once gets no more tries than
// the same attempts one by one; past the allowance an attempt waits for its turn until the ones
// under way are settled (see Ticket::later), and is refused once they have failed.
// Failures are counted three ways:
// - per user name from one address: a stranger guessing a user's password waits;
// - per user name from anywhere but the addresses it has logged in from: a guesser who rotates
//   addresses waits too, while the user at its own computer does not;
// - per address, of the names that have never logged in from it: one computer guessing many
//   names waits, while the colleagues behind the same address who have logged in there before
//   are not locked out by it.
// Logins that succeed are never counted as failures. After the allowed failures, further attempts
// are refused for a while that doubles with each failure, up to a quarter of an hour. A login that
// succeeds clears its name's count at its address. The tables are bounded: counts are forgotten
// an hour after their last failure, and past kMaxEntries the oldest make room. The time is passed
// in, so tests need no clock.
class LoginThrottle {
public:
  static constexpr int kUserFailures = 5;      // of one name from one address
  static constexpr int kAccountFailures = 10;  // of one name from addresses it is not known at
  static constexpr int kAddressFailures = 20;  // default: from one address, of names unknown there
  static constexpr qint64 kFirstWaitSecs = 30;
  static constexpr qint64 kMaxWaitSecs = 15 * 60;
  static constexpr qint64 kForgetSecs = 60 * 60;  // a count not added to for this long is dropped
  static constexpr qint64 kKnownSecs =
      30 * 24 * 3600;                         // an address a name logged in from is known this long
  static constexpr int kKnownAddresses = 16;  // per name, the latest
  static constexpr int kMaxEntries = 10000;   // of each table

  explicit LoginThrottle(int addressFailures = kAddressFailures)
      : fAddressFailures(addressFailures) {}

  // What became of an attempt, and what it was counted against (Failed and Succeeded need it).
  struct Ticket {
    qint64 waitSecs = 0;   // > 0: refused, to be tried again after this many seconds
    bool later = false;    // not its turn yet: the allowance is taken by attempts being checked
    bool account = false;  // counted per name: the address is not one the name is known at
    bool address = false;  // counted per address: the name is not known there
    bool Heard() const { return waitSecs == 0 && !later; }
  };
  // An attempt for this user name from this address. When heard, it counts until Failed or
  // Succeeded settles it; refused or later, it counts nothing (ask again when told to).
  Ticket Attempt(const QString& user, const QString& address, const QDateTime& now);
  void Failed(const QString& user,
              const QString& address,
              const Ticket& ticket,
              const QDateTime& now);
  void Succeeded(const QString& user,
                 const QString& address,
                 const Ticket& ticket,
                 const QDateTime& now);
  // The name logged in from this address at `at` (Succeeded says so; the server tells the
  // logins it stored before a restart).
  void Known(const QString& user, const QString& address, const QDateTime& at);
  qsizetype Entries() const { return fByAddress.size() + fByUser.size() + fByAccount.size(); }

  struct Count {
    int failures = 0;
    int checking = 0;  // attempts heard whose password is still being checked
    QDateTime last;
    QDateTime until;  // no attempt is heard before this
  };

private:
  bool known(const QString& user, const QString& address, const QDateTime& now) const;
  static Ticket verdictOf(const QHash<QString, Count>& counts,
                          const QString& key,
                          int allowed,
                          const QDateTime& now);
  static void charge(QHash<QString, Count>& counts, const QString& key, const QDateTime& now);
  static void settle(QHash<QString, Count>& counts,
                     const QString& key,
                     bool failed,
                     int allowed,
                     const QDateTime& now);
  static void makeRoom(QHash<QString, Count>& counts, const QDateTime& now);

  int fAddressFailures;
  QHash<QString, Count> fByUser;     // "name in lower case\naddress"
  QHash<QString, Count> fByAccount;  // "name in lower case"
  QHash<QString, Count> fByAddress;
  QHash<QString, QHash<QString, QDateTime>> fKnown;  // by name in lower case: address, last login
};

}  // namespace server
