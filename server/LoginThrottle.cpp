#include "LoginThrottle.h"

#include <algorithm>
#include <vector>

namespace server {

namespace {

QString userKey(const QString& user, const QString& address) {
  return user.toLower() + u'\n' + address;
}

}  // namespace

qint64 LoginThrottle::waitOf(const QHash<QString, Count>& counts,
                             const QString& key,
                             int allowed,
                             const QDateTime& now) {
  const auto it = counts.constFind(key);
  if (it == counts.cend()) return 0;
  if (it->until.isValid()) {
    const qint64 ms = now.msecsTo(it->until);
    if (ms > 0) return (ms + 999) / 1000;  // a wait that has begun is not over
  }
  // Past the allowance, when the wait is over, one attempt at a time is heard.
  const int failures = it->last.isValid() && it->last.secsTo(now) > kForgetSecs ? 0 : it->failures;
  return it->checking > 0 && failures + it->checking >= allowed ? kBusyWaitSecs : 0;
}

qint64 LoginThrottle::Attempt(const QString& user, const QString& address, const QDateTime& now) {
  const QString key = userKey(user, address);
  const qint64 wait = std::max(waitOf(fByUser, key, kUserFailures, now),
                               waitOf(fByAddress, address, fAddressFailures, now));
  if (wait > 0) return wait;
  if (!fByUser.contains(key)) makeRoom(fByUser, now);
  ++fByUser[key].checking;
  if (!fByAddress.contains(address)) makeRoom(fByAddress, now);
  ++fByAddress[address].checking;
  return 0;
}

void LoginThrottle::settle(QHash<QString, Count>& counts,
                           const QString& key,
                           bool failed,
                           int allowed,
                           const QDateTime& now) {
  const auto it = counts.find(key);
  if (it == counts.end()) return;  // made room for others meanwhile
  Count& c = *it;
  c.checking = std::max(0, c.checking - 1);
  if (failed) {
    if (c.last.isValid() && c.last.secsTo(now) > kForgetSecs) c.failures = 0;
    ++c.failures;
    c.last = now;
    if (c.failures >= allowed) {
      const int over = std::min(c.failures - allowed, 20);
      c.until = now.addSecs(std::min<qint64>(kFirstWaitSecs << over, kMaxWaitSecs));
    }
  }
  if (c.failures == 0 && c.checking == 0) counts.erase(it);
}

void LoginThrottle::Failed(const QString& user, const QString& address, const QDateTime& now) {
  settle(fByUser, userKey(user, address), true, kUserFailures, now);
  settle(fByAddress, address, true, fAddressFailures, now);
}

void LoginThrottle::Succeeded(const QString& user, const QString& address) {
  fByUser.remove(userKey(user, address));
  // The address keeps its failures: a guesser with an account of its own does not clear them.
  settle(fByAddress, address, false, fAddressFailures, QDateTime());
}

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
  const auto cut = lasts.begin() + std::ptrdiff_t(lasts.size() / 10);
  std::nth_element(lasts.begin(), cut, lasts.end());
  const QDateTime oldest = *cut;
  counts.removeIf([&](const auto& entry) {
    return entry.value().checking == 0 && entry.value().last <= oldest;
  });
}

}  // namespace server
