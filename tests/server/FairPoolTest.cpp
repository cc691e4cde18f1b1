// The server's pools of threads, driven directly: works that block until the test lets them go
// show which have started, with no clock involved.
#include "FairPool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>

#include <atomic>

namespace {

constexpr int kEventWaitMs = 60000;  // an event that never comes fails the test, not a slow one

// Two users who queue more long works than there are threads take no more than half of them each
// and leave one for a user with nothing running: that user's work starts at once, and the others'
// works start as threads free.
TEST(FairPool, AUserWithNothingRunningFindsAThread) {
  constexpr int kThreads = 4;
  server::FairPool pool(kThreads, nullptr);
  QSemaphore started, letGo;
  std::atomic<int> busyStarted = 0;
  int done = 0;
  for (int user : {1, 1, 1, 2, 2, 2})
    pool.Start(
        user,
        [&] {
          ++busyStarted;
          started.release();
          letGo.acquire();
        },
        [&] { ++done; });
  ASSERT_TRUE(started.tryAcquire(kThreads - 1, kEventWaitMs));
  QSemaphore small;
  pool.Start(3, [&] { small.release(); }, [&] { ++done; });
  EXPECT_TRUE(small.tryAcquire(1, kEventWaitMs)) << "the third user's work did not start";
  EXPECT_EQ(busyStarted, kThreads - 1);  // the first user's third work and the second's two wait

  letGo.release(6);
  while (done < 7) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  EXPECT_EQ(busyStarted, 6);
}

}  // namespace
