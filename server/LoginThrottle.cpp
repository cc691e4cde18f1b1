#include "LoginThrottle.h"

#include <algorithm>

namespace server {

namespace {

qint64 waitOf(const QHash<QString, LoginThrottle::Count>& counts, const QString& key, const QDateTime& now) {
  const auto it = counts.constFind(key);
  if (it == counts.cend() || !it->until.isValid()) return 0;
  const qint64 ms = now.msecsTo(it->until);
  return ms <= 0 ? 0 : (ms + 999) / 1000;  // a wait that has begun is not over
}

}  // namespace

qint64 LoginThrottle::WaitSecs(const QString& user, const QString& address, const QDateTime& now) const {
  return std::max(waitOf(fByUser, user.toLower(), now), waitOf(fByAddress, address, now));
}

void LoginThrottle::add(QHash<QString, Count>& counts, const QString& key, int allowed, const QDateTime& now) {
  forgetOld(counts, now);
  Count& c = counts[key];
  if (c.last.isValid() && c.last.secsTo(now) > kForgetSecs) c = Count{};
  ++c.failures;
  c.last = now;
  if (c.failures >= allowed) {
    const int over = std::min(c.failures - allowed, 20);
    c.until = now.addSecs(std::min<qint64>(kFirstWaitSecs << over, kMaxWaitSecs));
  }
}

void LoginThrottle::forgetOld(QHash<QString, Count>& counts, const QDateTime& now) {
  // Only when the table has grown: names tried once are not kept for ever.
  if (counts.size() < 10000) return;
  counts.removeIf([&](const auto& entry) { return entry.value().last.secsTo(now) > kForgetSecs; });
}

void LoginThrottle::Failed(const QString& user, const QString& address, const QDateTime& now) {
  add(fByUser, user.toLower(), kUserFailures, now);
  add(fByAddress, address, kAddressFailures, now);
}

void LoginThrottle::Succeeded(const QString& user) {
  fByUser.remove(user.toLower());
}

}  // namespace server
