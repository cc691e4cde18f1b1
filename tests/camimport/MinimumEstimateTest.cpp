// The minimum values' measures taken on a worker. The worker is held at a gate the test opens, so
// nothing here depends on how fast either thread runs.

#include "camimport/MinimumEstimate.h"

#include "platform/Cancellation.h"

#include <gtest/gtest.h>

#include <QThread>

#include <future>

namespace {

// Measures that count their calls and note the thread they ran on; the clearance waits at a gate.
struct Measures {
  Measures() {
    minima.Track = [this] {
      trackThread = QThread::currentThread();
      return QPair<int32_t, int32_t>(120000, INT32_MAX);
    };
    minima.Ring = [this] {
      ++ringCalls;
      ringThread = QThread::currentThread();
      return QPair<int32_t, int32_t>(150000, 50000);
    };
    minima.NPClear = [this] {
      gate.get_future().wait();
      ThrowIfCancelled();  // as the board's measures ask between their steps
      if (fail) throw Exception(QStringLiteral("No memory for the grid"));
      return 250000;
    };
  }
  TFeatureMinima minima;
  std::promise<void> gate;
  QThread* trackThread = nullptr;
  QThread* ringThread = nullptr;
  std::atomic<int> ringCalls{0};
  bool fail = false;
};

TEST(MinimumEstimate, TakesTheDueMeasuresOnTheWorkerAndHandsThemOver) {
  Measures m;
  MinimumEstimate estimate(m.minima, TMinimaDue{true, true, true});
  EXPECT_EQ(m.trackThread, QThread::currentThread());  // it tidies shape lists the window draws
  EXPECT_FALSE(estimate.Done());
  m.gate.set_value();
  const std::optional<TFeatureMinima> taken = estimate.Finish();
  ASSERT_TRUE(taken);
  EXPECT_TRUE(estimate.Done());
  EXPECT_EQ(estimate.Percent(), 100);
  EXPECT_NE(m.ringThread, QThread::currentThread());
  using Pair = QPair<int32_t, int32_t>;
  EXPECT_EQ(taken->Track(), Pair(120000, INT32_MAX));
  EXPECT_EQ(taken->Ring(), Pair(150000, 50000));
  EXPECT_EQ(taken->NPClear(), 250000);
  EXPECT_EQ(m.ringCalls, 1);  // the answers are kept, not measured again
}

TEST(MinimumEstimate, MeasuresOnlyWhatIsDue) {
  Measures m;
  m.gate.set_value();
  MinimumEstimate estimate(m.minima, TMinimaDue{false, false, true});
  ASSERT_TRUE(estimate.Finish());
  EXPECT_EQ(m.trackThread, nullptr);
  EXPECT_EQ(m.ringCalls, 0);
}

TEST(MinimumEstimate, CalledOffGivesNoMeasures) {
  Measures m;
  MinimumEstimate estimate(m.minima, TMinimaDue{true, true, true});
  estimate.Cancel();
  m.gate.set_value();
  EXPECT_FALSE(estimate.Finish());
}

TEST(MinimumEstimate, AFailureOfTheWorkerReachesTheCaller) {
  Measures m;
  m.fail = true;
  m.gate.set_value();
  MinimumEstimate estimate(m.minima, TMinimaDue{false, true, true});
  EXPECT_THROW(estimate.Finish(), Exception);
}

}  // namespace
