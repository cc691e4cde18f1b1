// The bin-packing dialog offscreen: the time-left words, every state of the dialog as the worker
// goes through it, the results of ShowDialog with and without a search, and a batch of products
// of the local server packed through the viewer frame's hook.

#include "paneleditor/DlgBinPack.h"

#include "WindowFit.h"
#include "backend/LoggedInServerTest.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "panel/BinPackTestKit.h"
#include "panel/QelBinPackThread.h"
#include "platform/AppPaths.h"
#include "platform/UserFormat.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace {

const TQelBox kFrame = mmBox(10, 10, 10, 10);

// clang-format off
const struct { double seconds; const char* text; } kTimeLeft[] = {
    {0.5,                 "0 seconds"},                       // below a second: plural, no fraction
    {1,                   "1 second"},
    {60,                  "60 seconds"},                      // a unit is left only above its step
    {90,                  "1 minute and 30 seconds"},
    {150,                 "2 minutes and 30 seconds"},
    {5400,                "1 hour and 30 minutes"},
    {2 * 86400,           "2 days"},
    {10 * 86400,          "1 week and 3 days"},
    {45 * 86400,          "1 month and 2 weeks"},             // 1.478 months; 0.478 x 4.348 weeks
    {400 * 86400,         "1 year and 1 month"},
    {40 * 365.25 * 86400, "4 decades"},
    {1e12,                "31 millenniums and 6 centuries"},  // 31,688 years
    {1e30,                "2147483647 millenniums"},          // the whole number is capped
};
// clang-format on

TEST(TDlgBinPack, TimeLeftInWords) {
  for (const auto& c : kTimeLeft) EXPECT_EQ(BinPackTimeLeft(c.seconds).Text(), c.text) << c.seconds;
}

// A viewer frame showing a batch panel, as the product viewer has it.
struct Shown {
  Batch b;
  TfraQelVwr frame;
  TQelStepContainer* panel;
  explicit Shown(const std::function<void(Batch&)>& fill) {
    fill(b);
    panel = b.panel;
    frame.resize(700, 500);
    frame.SetBoard(std::move(b.doc));
  }
  std::vector<TQelInstanceItem*> instances() const {
    std::vector<TQelInstanceItem*> v;
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) v.push_back(panel->FInstances.GetItem(i));
    return v;
  }
};

// Runs ShowDialog while `drive` works the dialog from the event loop; drive returns true when done.
bool showDialogDriven(Shown& s, const std::function<void(TDlgBinPack&)>& drive) {
  QTimer poll;
  poll.setInterval(5);
  bool driven = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TDlgBinPack*>(QApplication::activeModalWidget());
    if (!dlg || driven) return;
    driven = true;
    drive(*dlg);
  });
  poll.start();
  const bool result = TDlgBinPack::ShowDialog(s.panel, kFrame, s.frame.Viewer());
  EXPECT_TRUE(driven);
  return result;
}

// Ticks the dialog (as its timer would) until the worker has parked.
void tickUntilParked(TDlgBinPack& dlg) {
  // A state to wait for, not a time: a loaded machine may take long, the loop ends when parked.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!dlg.LabelSolutionFound->isVisibleTo(&dlg) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dlg.UpdateDialogTimerTimer();
  }
}

QStringList lines(const QLabel* l) { return l->text().split(QLatin1Char('\n')); }

bool inClient(const TQelInstanceItem* i, const TQelBox& client) {
  const TQelBox a = i->BoundBox();
  return a.W >= client.W && a.S >= client.S && a.E <= client.E && a.N <= client.N;
}

}  // namespace

TEST(TDlgBinPack, SolutionContinueAllCombinationsAndStop) {
  setUserFormatForTesting(UserFormatSettings{});
  Shown s(searchPanel);
  QStringList searching, solution, exhausted;
  bool continueShownOnSolution = false, boxShownOnSolution = false, timerOffOnSolution = false;
  bool boxHiddenAtTheEnd = false, rightAligned = false;
  QString stopCaption;
  const bool ok = showDialogDriven(s, [&](TDlgBinPack& dlg) {
    searching = lines(dlg.Label1);
    EXPECT_EQ(dlg.windowTitle(), "Bin packing...");
    const QStringList cut = unreachableOnSmallScreen(dlg);  // fits a 1280 x 800 screen
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_EQ(dlg.ButtonAbort->text(), "Stop");
    tickUntilParked(dlg);  // parked on its first solution
    solution = lines(dlg.Label1);
    EXPECT_EQ(dlg.LabelSolutionFound->text(),
              "Solution found. Click Stop to use this solution.\nClick Continue to search for another solution.");
    continueShownOnSolution = dlg.ButtonContinue->isVisibleTo(&dlg);
    boxShownOnSolution = dlg.CheckBoxStopOnNewSolution->isVisibleTo(&dlg) && dlg.CheckBoxStopOnNewSolution->isChecked();
    timerOffOnSolution = !dlg.UpdateDialogTimer->isActive();

    dlg.CheckBoxStopOnNewSolution->click();  // cleared: run to the last order
    EXPECT_FALSE(dlg.BinPackThread()->StopOnNewSolution);
    dlg.ButtonContinue->click();
    EXPECT_FALSE(dlg.ButtonContinue->isVisibleTo(&dlg));
    // The worker may have tried the remaining orders before the click's first tick: then that
    // tick already shows the end and stops the timer. Either way the old solution's words are
    // gone, and the label and the timer never both show or both stop.
    EXPECT_NE(dlg.LabelSolutionFound->isVisibleTo(&dlg), dlg.UpdateDialogTimer->isActive());
    if (dlg.LabelSolutionFound->isVisibleTo(&dlg)) {
      EXPECT_EQ(lines(dlg.LabelSolutionFound).value(1), "All combinations tried. Click Stop.");
    }
    tickUntilParked(dlg);
    exhausted = lines(dlg.LabelSolutionFound);
    rightAligned = dlg.LabelSolutionFound->alignment() & Qt::AlignRight;
    boxHiddenAtTheEnd = !dlg.CheckBoxStopOnNewSolution->isVisibleTo(&dlg);
    dlg.ButtonAbort->click();
    stopCaption = dlg.ButtonAbort->text();
  });
  EXPECT_TRUE(ok);
  ASSERT_GE(searching.size(), 5);
  EXPECT_TRUE(searching[0].startsWith("Trying to pack 4 boards (")) << searching[0].toStdString();
  ASSERT_EQ(solution.size(), 7);
  EXPECT_EQ(solution[1], "Best fit so far: 4 boards (85.00% of client area)");
  EXPECT_TRUE(solution[2].startsWith("Combinations tried: ")) << solution[2].toStdString();
  EXPECT_TRUE(solution[2].endsWith(" out of 150 (" + solution[2].section('(', 1))) << solution[2].toStdString();
  EXPECT_TRUE(solution[3].startsWith("Combinations per second: "));
  EXPECT_TRUE(solution[4].startsWith("All combinations tried in about "));
  EXPECT_TRUE(solution[5].startsWith("Elapsed time: "));
  EXPECT_EQ(solution[6], "Solutions found: 1");
  EXPECT_TRUE(continueShownOnSolution);
  EXPECT_TRUE(boxShownOnSolution);
  EXPECT_TRUE(timerOffOnSolution);
  EXPECT_EQ(exhausted, (QStringList{"", "All combinations tried. Click Stop."}));
  EXPECT_TRUE(rightAligned);
  EXPECT_TRUE(boxHiddenAtTheEnd);
  EXPECT_EQ(stopCaption, "Aborting..");
  for (TQelInstanceItem* i : s.instances()) EXPECT_TRUE(inClient(i, mmBox(10, 10, 107.6, 107.6)));
  EXPECT_FALSE(s.panel->FOnThreadTerminate);  // restored
  setUserFormatForTesting(std::nullopt);
}

TEST(TDlgBinPack, StoppedWithoutACompletePlacementOrClosedIsNoSuccess) {
  const auto partial = [](Batch& b) {
    for (int i = 0; i < 2; ++i) b.place(b.board(57.6, 57.6));  // two 60 x 60 cannot share 100 x 100
    b.place(b.board(7.6, 7.6));
    b.finish(117.6, 117.6);
  };
  {
    Shown s(partial);
    int result = -1;
    EXPECT_FALSE(showDialogDriven(s, [&](TDlgBinPack& dlg) {
      tickUntilParked(dlg);  // every order tried, none complete
      EXPECT_EQ(lines(dlg.LabelSolutionFound).value(1), "All combinations tried. Click Stop.");
      QObject::connect(&dlg, &QDialog::finished, [&](int r) { result = r; });
      dlg.ButtonAbort->click();
    }));
    EXPECT_EQ(result, TDlgBinPack::mrAbort);
    int parked = 0;
    for (TQelInstanceItem* i : s.instances()) parked += i->Location().X >= mm(117.6);
    EXPECT_EQ(parked, 1);
  }
  {
    Shown s(partial);
    EXPECT_FALSE(showDialogDriven(s, [](TDlgBinPack& dlg) { dlg.close(); }));  // the close box
  }
}

TEST(TDlgBinPack, NoDialogWithoutASearch) {
  const auto count = [](int boards) {
    return [boards](Batch& b) {
      TQelStepItem* s = b.board(100, 80);
      for (int i = 0; i < boards; ++i) b.place(s);
      b.finish(300, 200);
    };
  };
  // clang-format off
  const struct { const char* name; int boards; bool result; } cases[] = {
      {"everything fits",        4, true},
      {"more than the area",     9, false},  // parked boards are no success
      {"an empty panel",         0, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown s(count(c.boards));
    bool dialogSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { dialogSeen |= QApplication::activeModalWidget() != nullptr; });
    poll.start(1);
    EXPECT_EQ(TDlgBinPack::ShowDialog(s.panel, kFrame, s.frame.Viewer()), c.result);
    EXPECT_FALSE(dialogSeen);
    int inside = 0;
    for (TQelInstanceItem* i : s.instances()) inside += inClient(i, mmBox(10, 10, 290, 190));
    EXPECT_EQ(inside, std::min(c.boards, 4));
  }
}

namespace {

class BatchOnServer : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    previous = TfraQelVwr::setBatchPacker({});
    installBinPackDialog();
  }
  void TearDown() override {
    TfraQelVwr::setBatchPacker(previous);
    LoggedInServerTest::TearDown();
  }

  TfraQelVwr::BatchPacker previous;
};

}  // namespace

TEST_F(BatchOnServer, TwoProductsArePackedIntoTheClientArea) {
  TfraQelVwr frame;
  frame.resize(800, 600);
  const TQelBox offset = mmBox(5, 5, 5, 5);
  ASSERT_TRUE(frame.SetBatch("100001=2\r\n100005=3\r\n", mmPoint(300, 200), offset, 0, 0));
  auto* panel = dynamic_cast<TQelStepContainer*>(frame.Board()->Step());
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->FInstances.Count(), 5);
  ASSERT_EQ(panel->FEmbeddeds.Count(), 2);
  std::vector<TQelBox> boxes;
  for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
    const TQelInstanceItem* inst = panel->FInstances.GetItem(i);
    EXPECT_TRUE(inClient(inst, mmBox(5, 5, 295, 195))) << i;
    for (const TQelBox& o : boxes) {
      const TQelBox a = inst->BoundBox();
      EXPECT_FALSE(a.W < o.E && o.W < a.E && a.S < o.N && o.S < a.N) << i;
    }
    boxes.push_back(inst->BoundBox());
  }

  // Far more boards than the panel holds: the rest are parked outside and the batch says so.
  ASSERT_FALSE(frame.SetBatch("100001=30\r\n100005=30\r\n", mmPoint(150, 100), offset, 0, 0));
  panel = dynamic_cast<TQelStepContainer*>(frame.Board()->Step());
  int outside = 0;
  for (qsizetype i = 0; i < panel->FInstances.Count(); ++i)
    outside += panel->FInstances.GetItem(i)->Location().X >= mm(150);
  EXPECT_GT(outside, 0);
}
