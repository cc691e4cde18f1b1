/*
 * Checks the conversion between QDateTime and day numbers counted from 1899-12-30, and the
 * replaceable sources of the current time and of new GUIDs. A table of dates is converted both
 * ways; odd, rounded and impossible numbers are then tried in one direction. Replaced sources stay
 * in force until they are reset.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST(Clock, DelphiDateNumbers) {
  // clang-format off
  const struct { const char* name; QDateTime dt; double days; } kDates[] = {
      {"DayZero",          at(1899, 12, 30),             0},
      {"Y2K",              at(2000, 1, 1),               36526},
      {"Noon",             at(2000, 1, 1, 12),           36526.5},
      {"Evening",          at(2025, 3, 9, 18),           45725.75},
      {"Minute",           at(2025, 3, 9, 14, 5),        45725 + (14 * 60 + 5) / 1440.0},
      {"Millisecond",      at(2000, 1, 1, 0, 0, 0, 1),   36526 + 1 / 86400000.0},
      {"LeapDay1900Gone",  at(1900, 3, 1),             61},  // no 1900-02-29 here, unlike spreadsheets
      {"DayBefore",        at(1899, 12, 29),             -1},
      {"BeforeWithTime",   at(1899, 12, 29, 6),          -1.25},  // the fraction counts forward
      {"LongBefore",       at(1800, 1, 1, 18),           -36522.75},
  };
  // clang-format on
  for (const auto& c : kDates) {
    SCOPED_TRACE(c.name);
    // 1e-9 days is about 0.09 ms, well below the millisecond that QDateTime resolves.
    EXPECT_NEAR(toDelphiDateTime(c.dt), c.days, 1e-9);
    // The way back must hit the exact millisecond. For -1.25 the whole part gives 1899-12-29 and
    // the fraction adds a quarter of a day, 06:00.
    EXPECT_EQ(fromDelphiDateTime(c.days), c.dt);
  }
}

TEST(Clock, DelphiDateEdges) {
  // Half a day before day zero is the same moment as half a day after it, as stored
  // date numbers read.
  EXPECT_EQ(fromDelphiDateTime(-0.5), at(1899, 12, 30, 12));
  // A fraction that rounds to midnight belongs to the next calendar day.
  EXPECT_EQ(fromDelphiDateTime(36526.9999999999), at(2000, 1, 2));
  // This is day -1 plus almost a full day, so rounding carries forward to day 0, not back to day
  // -2.
  EXPECT_EQ(fromDelphiDateTime(-1.9999999999), at(1899, 12, 30));
  EXPECT_FALSE(fromDelphiDateTime(std::nan("")).isValid());
  EXPECT_FALSE(fromDelphiDateTime(INFINITY).isValid());
  // Finite, but far beyond any date, so testing for NaN and infinity alone would not catch it.
  EXPECT_FALSE(fromDelphiDateTime(1e300).isValid());
}

TEST(Clock, InjectedClockAndGuids) {
  const QDateTime fixed = at(2026, 3, 1, 9, 30);
  setClockForTesting([&] { return fixed; });
  int n = 0;
  setGuidSourceForTesting(
      [&] { return QUuid(0x12345678, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uchar>(++n)); });
  EXPECT_EQ(currentDateTime(), fixed);
  EXPECT_EQ(newGuid().toString(), "{12345678-0000-0000-0000-000000000001}");
  EXPECT_EQ(newGuid().toString(), "{12345678-0000-0000-0000-000000000002}");

  // Empty functions bring the real sources back. Both lambdas hold references to locals of this
  // test, so they must not stay installed after it.
  setClockForTesting({});
  setGuidSourceForTesting({});
  const QDateTime before = QDateTime::currentDateTime();
  const QDateTime now = currentDateTime();
  EXPECT_LE(before, now);
  EXPECT_LE(now, QDateTime::currentDateTime());
  const QUuid a = newGuid();
  EXPECT_FALSE(a.isNull());
  EXPECT_NE(a, newGuid());
  EXPECT_EQ(n, 2);
}

}  // namespace
