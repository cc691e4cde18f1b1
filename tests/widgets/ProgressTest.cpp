#include "platform/Cancellation.h"
#include "platform/Worker.h"
#include "widgets/frmProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <thread>

namespace {

TEST(TfrmProgress, RangeAndClampedPosition) {
  auto progress = TfrmProgress::_Create(0, 10, "Reading files");
  progress->show();
  EXPECT_EQ(progress->Info(), "Reading files");
  // clang-format off
  const struct { int set; int expected; } cases[] = {{5, 5}, {-3, 0}, {11, 10}, {10, 10}, {INT32_MIN, 0}};
  // clang-format on
  for (const auto& c : cases) {
    progress->SetPosition(c.set);
    EXPECT_EQ(progress->GetPosition(), c.expected) << c.set;
  }
  progress->SetPosition(10);
  progress->SetMax(4);  // shrinking the range pulls the position in
  EXPECT_EQ(progress->Position(), 4);
  progress->SetMin(6);
  EXPECT_EQ(progress->Min(), 6);
  EXPECT_EQ(progress->Max(), 6);
  EXPECT_EQ(progress->Position(), 6);
  progress->SetInfo("Linking layers");
  EXPECT_EQ(progress->findChild<QLabel*>()->text(), "Linking layers");  // text shows at once
  EXPECT_EQ(progress->findChild<QProgressBar*>()->value(), 6);
}

// Work on a worker is called off from the window: Cancel and Esc ask once, and the window stays
// (holding every other window's input) until the work has stopped and the caller frees it.
TEST(TfrmProgress, CancelAsksTheWorkOnceAndTheWindowStays) {
  auto progress = TfrmProgress::_Create(0, 100, "Estimating minimum values...");
  EXPECT_EQ(progress->findChild<QPushButton*>(), nullptr);  // only work that can stop offers it
  int asked = 0;
  progress->AllowCancel([&] { ++asked; });
  progress->show();
  EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
  auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("btnCancel"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Cancel");
  QTest::keyClick(progress.get(), Qt::Key_Escape);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_EQ(progress->Info(), "Cancelling...");
  QTest::keyClick(progress.get(), Qt::Key_Escape);
  EXPECT_EQ(asked, 1);
}

// The window runs the event loop until the worker is done; Cancel calls it off, and once the
// worker is gone the button no longer reaches it (the caller may go on showing its own steps).
TEST(TfrmProgress, RunsUntilTheWorkerIsDoneAndCancelsIt) {
  Worker worker([] {
    for (;;) {
      ThrowIfCancelled();
      std::this_thread::yield();
    }
  });
  auto progress = TfrmProgress::_Create(0, 100, "Reading the ODB++ archive");
  int updates = 0;
  progress->RunUntilDone(worker, [&] {
    progress->SetInfo("Reading the job's layers");
    if (++updates == 1) progress->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
  });
  EXPECT_FALSE(worker.Finish());
  EXPECT_EQ(updates, 1);  // the work's step no longer overwrites "Cancelling..."
  EXPECT_EQ(progress->Info(), "Cancelling...");
  EXPECT_TRUE(progress->isVisible());
  EXPECT_FALSE(progress->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isVisible());
  QTest::keyClick(progress.get(), Qt::Key_Escape);  // nothing left to call off
  EXPECT_TRUE(progress->isVisible());
}

TEST(TfrmProgress, RepaintsAtMostAboutThirtyTimesASecond) {
  auto progress = TfrmProgress::_Create(0, 1000000);
  progress->show();
  QElapsedTimer clock;
  clock.start();
  int64_t calls = 0;
  // At least 300 ms of calls and three frames: a busy machine only stretches the loop, and can never
  // raise the number of frames a span of time allows.
  while ((clock.elapsed() < 300 || progress->refreshCount() < 3 || calls <= 1000) &&
         clock.elapsed() < 120000)
    progress->SetPosition(int32_t(++calls % 1000000));
  const int64_t refreshes = progress->refreshCount();
  EXPECT_GT(calls, 1000);
  EXPECT_GE(refreshes, 3);  // it does show progress
  EXPECT_LE(refreshes, clock.elapsed() / TfrmProgress::kRefreshIntervalMs + 2);
}

TEST(TfrmProgress, AutoStepAdvancesAndWraps) {
  auto progress = TfrmProgress::_Create(0, 3, "Waiting", 10);
  progress->show();
  QTest::qWait(120);  // about a dozen steps: past Max at least twice
  const int position = progress->GetPosition();
  EXPECT_GE(position, 0);
  EXPECT_LE(position, 3);
  const int64_t refreshes = progress->refreshCount();
  EXPECT_GT(refreshes, 0);
  int seen = 0;
  for (int i = 0; i < 4000 && seen < 2; ++i) {  // a generous bound: a busy machine delays timers
    const int before = progress->GetPosition();
    QTest::qWait(15);
    if (progress->GetPosition() != before) ++seen;
  }
  EXPECT_EQ(seen, 2);
}

}  // namespace
