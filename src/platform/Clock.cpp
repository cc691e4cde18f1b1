#include "platform/Clock.h"

#include <cmath>
#include <mutex>

namespace {

struct Sources {
  std::mutex mutex;
  std::function<QDateTime()> clock;
  std::function<QUuid()> guids;
};

Sources& sources() {
  static Sources s;
  return s;
}

constexpr qint64 kMsecsPerDay = 86400000;

// Day 0 of the date numbers stored files and the server carry.
QDate delphiEpoch() {
  return QDate(1899, 12, 30);
}

}  // namespace

QDateTime currentDateTime() {
  std::function<QDateTime()> clock;
  {
    const std::lock_guard lock(sources().mutex);
    clock = sources().clock;
  }
  return clock ? clock() : QDateTime::currentDateTime();
}

QUuid newGuid() {
  std::function<QUuid()> source;
  {
    const std::lock_guard lock(sources().mutex);
    source = sources().guids;
  }
  return source ? source() : QUuid::createUuid();
}

void setClockForTesting(std::function<QDateTime()> clock) {
  const std::lock_guard lock(sources().mutex);
  sources().clock = std::move(clock);
}

void setGuidSourceForTesting(std::function<QUuid()> source) {
  const std::lock_guard lock(sources().mutex);
  sources().guids = std::move(source);
}

// Before day 0 the whole part counts back while the fraction still counts forward from
// midnight: -1.25 is 1899-12-29 06:00, so the fraction carries the sign of the days.
double toDelphiDateTime(const QDateTime& dt) {
  const double days = static_cast<double>(delphiEpoch().daysTo(dt.date()));
  const double fraction = static_cast<double>(dt.time().msecsSinceStartOfDay()) / kMsecsPerDay;
  return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDelphiDateTime(double days) {
  if (!std::isfinite(days) || std::fabs(days) > 1e8) return {};
  const double whole = std::trunc(days);
  qint64 msecs = std::llround(std::fabs(days - whole) * kMsecsPerDay);
  QDate date = delphiEpoch().addDays(static_cast<qint64>(whole));
  if (msecs >= kMsecsPerDay) {  // rounded up to midnight: the next calendar day
    msecs -= kMsecsPerDay;
    date = date.addDays(1);
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}
