/*
 * Limits password guessing by counting attempts in three tables: by name and address together, by
 * name alone and by address alone. Attempt asks the tables for a verdict and, if the attempt is
 * heard, counts it in them as being checked. Failed or Succeeded must then be called with the same
 * ticket, since they take that count back and record the outcome. A success also marks the name as
 * known at that address, which frees later attempts there from the two broader tables.
 */
#include "LoginThrottle.h"

#include <algorithm>
#include <vector>

namespace server {

namespace {

// The line break keeps the parts apart, so "ab" with "c" and "a" with "bc" get different keys.
QString userKey(const QString& user, const QString& address) {
  return user.toLower() + u'\n' + address;
}

}  // namespace

bool LoginThrottle::known(const QString& user, const QString& address, const QDateTime& now) const {
  const auto name = fKnown.constFind(user.toLower());
  if (name == fKnown.cend()) return false;
  const auto at = name->constFind(address);
  return at != name->cend() && at->secsTo(now) <= kKnownSecs;
}

// Reads one table without changing it; a key with no entry gives an empty ticket, which holds
// nobody back.
LoginThrottle::Ticket LoginThrottle::verdictOf(const QHash<QString, Count>& counts,
                                               const QString& key,
                                               int allowed,
                                               const QDateTime& now) {
  Ticket t;
  const auto it = counts.constFind(key);
  if (it == counts.cend()) return t;
  if (it->until.isValid()) {
    const qint64 ms = now.msecsTo(it->until);
    if (ms > 0) {
      // Rounds up to whole seconds: 1 ms gives 1, 1000 ms gives 1, 1001 ms gives 2.
      t.waitSecs = (ms + 999) / 1000;  // a wait that has begun is not over
      return t;
    }
  }
  // Past the allowance, when the wait is over, one attempt at a time is heard.
  const int failures = it->last.isValid() && it->last.secsTo(now) > kForgetSecs ? 0 : it->failures;
  // With 5 allowed, 3 failures and 2 being checked put a sixth attempt off, as both might fail.
  // With 9 failures and none being checked, one is heard.
  t.later = it->checking > 0 && failures + it->checking >= allowed;
  return t;
}

// All verdicts are gathered before anything is charged, so a refused attempt leaves no trace in
// the tables.
LoginThrottle::Ticket LoginThrottle::Attempt(const QString& user,
                                             const QString& address,
                                             const QDateTime& now) {
  const QString key = userKey(user, address);
  const QString account = user.toLower();
  Ticket ticket;
  // Kept in the ticket so that the outcome is settled in the tables that were charged, even if the
  // name becomes known meanwhile.
  ticket.account = !known(user, address, now);
  ticket.address = ticket.account;  // the name is known where it logged in from, nowhere else
  const Ticket verdicts[] = {
      verdictOf(fByUser, key, kUserFailures, now),
      ticket.account ? verdictOf(fByAccount, account, kAccountFailures, now) : Ticket(),
      ticket.address ? verdictOf(fByAddress, address, fAddressFailures, now) : Ticket()};
  for (const Ticket& v : verdicts) {
    ticket.waitSecs = std::max(ticket.waitSecs, v.waitSecs);
    ticket.later = ticket.later || v.later;
  }
  if (ticket.waitSecs > 0) ticket.later = false;
  if (!ticket.Heard()) return ticket;
  charge(fByUser, key, now);
  if (ticket.account) charge(fByAccount, account, now);
  if (ticket.address) charge(fByAddress, address, now);
  return ticket;
}

void LoginThrottle::charge(QHash<QString, Count>& counts,
                           const QString& key,
                           const QDateTime& now) {
  // Room is made before the new entry exists, so the clearing cannot remove it.
  if (!counts.contains(key)) makeRoom(counts, now);
  ++counts[key].checking;
}

void LoginThrottle::settle(QHash<QString, Count>& counts,
                           const QString& key,
                           bool failed,
                           int allowed,
                           const QDateTime& now) {
  const auto it = counts.find(key);
  if (it == counts.end()) return;  // made room for others meanwhile
  Count& c = *it;
  // Succeeded removes a fByUser entry even while other attempts on it are being checked; one of
  // those may settle a newer entry that never counted it, hence the floor of zero.
  c.checking = std::max(0, c.checking - 1);
  if (failed) {
    if (c.last.isValid() && c.last.secsTo(now) > kForgetSecs) c.failures = 0;
    ++c.failures;
    c.last = now;
    if (c.failures >= allowed) {
      // The wait doubles with each failure: reaching the allowance gives kFirstWaitSecs, three
      // failures later eight times that, up to kMaxWaitSecs. The cap of 20 bounds the shift.
      const int over = std::min(c.failures - allowed, 20);
      c.until = now.addSecs(std::min<qint64>(kFirstWaitSecs << over, kMaxWaitSecs));
    }
  }
  if (c.failures == 0 && c.checking == 0) counts.erase(it);
}

void LoginThrottle::Failed(const QString& user,
                           const QString& address,
                           const Ticket& ticket,
                           const QDateTime& now) {
  settle(fByUser, userKey(user, address), true, kUserFailures, now);
  if (ticket.account) settle(fByAccount, user.toLower(), true, kAccountFailures, now);
  if (ticket.address) settle(fByAddress, address, true, fAddressFailures, now);
}

void LoginThrottle::Succeeded(const QString& user,
                              const QString& address,
                              const Ticket& ticket,
                              const QDateTime& now) {
  // Drops the whole entry, failures and wait included, so this pair starts afresh.
  fByUser.remove(userKey(user, address));
  // The name's failures from elsewhere, and the address's of other names, stay: a guesser with
  // an account of its own does not clear them.
  if (ticket.account) settle(fByAccount, user.toLower(), false, kAccountFailures, now);
  if (ticket.address) settle(fByAddress, address, false, fAddressFailures, now);
  Known(user, address, now);
}

void LoginThrottle::Known(const QString& user, const QString& address, const QDateTime& at) {
  const QString name = user.toLower();
  if (!fKnown.contains(name) && fKnown.size() >= kMaxEntries) {
    // The name that logged in longest ago makes room.
    auto oldest = fKnown.begin();
    QDateTime oldestLogin;
    for (auto it = fKnown.begin(); it != fKnown.end(); ++it)
      for (const QDateTime& at : std::as_const(*it))
        if (!oldestLogin.isValid() || at < oldestLogin) {
          oldestLogin = at;
          oldest = it;
        }
    fKnown.erase(oldest);
  }
  QHash<QString, QDateTime>& addresses = fKnown[name];
  // An older login never replaces a newer one. A missing address yields an invalid date, which
  // sorts before every valid one.
  if (addresses.value(address) > at) return;
  addresses.insert(address, at);
  // Each call adds at most one address, so removing one is enough; it may be the one just added if
  // its login is the oldest.
  if (addresses.size() > kKnownAddresses) {
    auto oldest = addresses.begin();
    for (auto it = addresses.begin(); it != addresses.end(); ++it)
      if (*it < *oldest) oldest = it;
    addresses.erase(oldest);
  }
}

// Entries with attempts being checked survive both passes, so a table full of them can grow past
// kMaxEntries.
void LoginThrottle::makeRoom(QHash<QString, Count>& counts, const QDateTime& now) {
  if (counts.size() < kMaxEntries) return;
  counts.removeIf([&](const auto& entry) {
    const Count& c = entry.value();
    return c.checking == 0 && (!c.last.isValid() || c.last.secsTo(now) > kForgetSecs) &&
           (!c.until.isValid() || c.until <= now);
  });
  // Still full: the tenth added to longest ago goes (attempts under way are kept).
  if (counts.size() < kMaxEntries) return;
  std::vector<QDateTime> lasts;
  lasts.reserve(size_t(counts.size()));
  for (const Count& c : std::as_const(counts))
    if (c.checking == 0) lasts.push_back(c.last);
  if (lasts.empty()) return;
  // With 25 candidates the cut is index 2, the third oldest; with fewer than 10 it is the oldest.
  const auto cut = lasts.begin() + std::ptrdiff_t(lasts.size() / 10);
  std::nth_element(lasts.begin(), cut, lasts.end());
  const QDateTime oldest = *cut;
  // Entries that share the cut's time go too, so more than a tenth may leave.
  counts.removeIf([&](const auto& entry) {
    return entry.value().checking == 0 && entry.value().last <= oldest;
  });
}

}  // namespace server
