/*
 * Runs the batch packing search under a modal progress dialog. ShowDialog creates the worker and
 * waits until it either gives up searching or publishes how many combinations it will try; only in
 * the second case does a dialog appear. From then on the worker only raises a redraw flag, and a
 * one-second tick on the window thread copies the new placement into the step, redraws the viewer
 * and rebuilds the label. The lists shared with the worker are read under its HandOff mutex. The
 * worker's end arrives through the step's terminate handler, which the dialog borrows and must
 * give back before it dies.
 */
#include "paneleditor/DlgBinPack.h"

#include "board/QelData.h"
#include "panel/QelBinPackThread.h"
#include "platform/UserFormat.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// What one unit holds of the one below it (index 1 seconds ... 9 centuries): a value moves up a
// unit while it exceeds this, and a fraction is shown in the unit below with it.
constexpr double kUnitSteps[] = {0, 60, 60, 24, 7, 30.4375 / 7, 365.25 / 30.4375, 10, 10, 10};

// Index 0 is a blank filler, so the names line up with UnitIndex, which starts at 1. The table has
// one row more than kUnitSteps because millennia, index 10, have no unit above them.
QString unitName(int index, bool singular) {
  static const char* const names[][2] = {
      {"", ""},
      {"second", "seconds"},
      {"minute", "minutes"},
      {"hour", "hours"},
      {"day", "days"},
      {"week", "weeks"},
      {"month", "months"},
      {"year", "years"},
      {"decade", "decades"},
      {"century", "centuries"},
      {"millennium", "millenniums"},
  };
  return QString::fromLatin1(names[index][singular ? 0 : 1]);
}

// Four significant digits shown with two decimals, in the user's format.
QString percentText(double v) {
  // Zero is skipped because its logarithm is minus infinity. For 12.3456 the exponent is 1, the
  // scale 10^(4-1-1) = 100 and the result 12.35; for 123.456 the scale is 10 and the text ends in
  // "123.50".
  if (v != 0 && std::isfinite(v)) {
    const double scale = std::pow(10.0, 4 - std::floor(std::log10(std::fabs(v))) - 1);
    v = std::round(v * scale) / scale;
  }
  return FormatFloat(QStringLiteral("0.00"), v, userFormat());
}

QString thousandsText(double v) { return FormatFloat(QStringLiteral("#,##0"), v, userFormat()); }

constexpr char kSolutionFound[] =
    "Solution found. Click Stop to use this solution.\nClick Continue to search for another solution.";

}  // namespace

TBinPackTimeLeft BinPackTimeLeft(double seconds) {
  TBinPackTimeLeft r;
  r.Value = seconds;
  // The comparison is strict, so exactly 60 stays "60 seconds" while 90 becomes 1.5 minutes. The
  // bound of 10 is tested first and keeps the index inside kUnitSteps, also for an infinite value,
  // which climbs to millennia.
  while (r.UnitIndex < 10 && r.Value > kUnitSteps[r.UnitIndex]) {
    r.Value /= kUnitSteps[r.UnitIndex];
    ++r.UnitIndex;
  }
  // Seconds have no smaller unit, so the fraction starts at minutes. With 1.5 minutes the fraction
  // 0.5 times kUnitSteps[1] = 60 gives " and 30 seconds"; a count that rounds down to zero leaves
  // Frac empty.
  if (r.UnitIndex >= 2 && std::isfinite(r.Value)) {
    const double fraction = r.Value - std::floor(r.Value);
    const auto n = int64_t(std::floor(fraction * kUnitSteps[r.UnitIndex - 1]));
    if (n > 0) r.Frac = QStringLiteral(" and %1 %2").arg(n).arg(unitName(r.UnitIndex - 1, n == 1));
  }
  return r;
}

QString TBinPackTimeLeft::Text() const {
  const double whole = std::floor(Value);
  // The double is checked before the cast, since converting an infinite, NaN or too large value to
  // an integer is undefined. Such values show as 2147483647, and negative ones as 0.
  const int64_t shown = !std::isfinite(whole) || whole > 2147483647.0 ? 2147483647 : int64_t(std::max(0.0, whole));
  return QStringLiteral("%1 %2").arg(shown).arg(unitName(UnitIndex, shown == 1)) + Frac;
}

// ---------------------------------------------------------------------------------------------

TDlgBinPack::TDlgBinPack(TQelStepContainer* AStep,
                         const TQelBox& AFrame,
                         TQelViewer* AQelViewer,
                         std::unique_ptr<TQelBinPackThread> AThread)
    : QDialog(nullptr), FViewer(AQelViewer), FStep(AStep), FThread(std::move(AThread)), FFrame(AFrame) {
  setWindowTitle(QStringLiteral("Bin packing..."));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

  Label1 = new QLabel(QStringLiteral("Trying to pack xx boards (yy% of client area)\n"
                                     "Best fit so far: 0 boards (0% of client area)\n"
                                     "Combinations tried: 0\n"
                                     "Elapsed time: 0"),
                      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  LabelSolutionFound = new QLabel(QString::fromLatin1(kSolutionFound), this);
  LabelSolutionFound->setObjectName(QStringLiteral("LabelSolutionFound"));
  LabelSolutionFound->setStyleSheet(warningStyleSheet(palette(), QStringLiteral("font-weight: bold;")));
  LabelSolutionFound->hide();
  ButtonAbort = new QPushButton(QStringLiteral("Stop"), this);
  ButtonAbort->setObjectName(QStringLiteral("ButtonAbort"));
  ButtonContinue = new QPushButton(QStringLiteral("Continue"), this);
  ButtonContinue->setObjectName(QStringLiteral("ButtonContinue"));
  ButtonContinue->hide();
  CheckBoxStopOnNewSolution = new QCheckBox(QStringLiteral("Stop on new solution"), this);
  CheckBoxStopOnNewSolution->setObjectName(QStringLiteral("CheckBoxStopOnNewSolution"));
  CheckBoxStopOnNewSolution->setChecked(true);
  CheckBoxStopOnNewSolution->hide();
  UpdateDialogTimer = new QTimer(this);
  UpdateDialogTimer->setInterval(1000);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CheckBoxStopOnNewSolution);
  buttons->addStretch();
  buttons->addWidget(ButtonContinue);
  buttons->addWidget(ButtonAbort);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(LabelSolutionFound);
  layout->addLayout(buttons);

  connect(ButtonAbort, &QPushButton::clicked, this, [this] { ButtonAbortClick(); });
  connect(ButtonContinue, &QPushButton::clicked, this, [this] { ButtonContinueClick(); });
  connect(CheckBoxStopOnNewSolution, &QCheckBox::clicked, this, [this] { CheckBoxStopOnNewSolutionClick(); });
  connect(UpdateDialogTimer, &QTimer::timeout, this, [this] { UpdateDialogTimerTimer(); });

  if (FViewer) FViewer->Initialize(true);  // boards parked outside the frame stay in view
  // The previous handler is kept so that FinishPacking or the destructor can put it back. While
  // the dialog lives, the end of the worker leads to BinPackFinished.
  fSavedTerminate = FStep->FOnThreadTerminate;
  FStep->FOnThreadTerminate = [this](TQelStepItem* sender) { BinPackFinished(sender); };
  // The worker's end reaches this thread as a queued call; the step outlives the dialog, and the
  // handler is restored before the thread is freed, so a late call finds no freed dialog.
  TQelStepContainer* step = FStep;
  FThread->SetOnTerminated([this, step] {
    QMetaObject::invokeMethod(
        this, [step] { if (step->FOnThreadTerminate) step->FOnThreadTerminate(step); }, Qt::QueuedConnection);
  });
  // The worker may have found a placement before OnNewBestFit was set, and no notice will come for
  // it. Raising the flag here makes the first tick apply it.
  SetRedraw();
  {
    std::lock_guard lock(FThread->HandOff);  // data before code: the worker calls it under the lock
    FThread->OnNewBestFit = [this](TQelMaxRectsBinPack&) { SetRedraw(); };
  }

  QString text = Label1->text();
  text.replace(QStringLiteral("xx"), QString::number(FStep->FInstances.Count()));
  text.replace(QStringLiteral("yy"), percentText(double(FThread->Utilization) * 100));
  Label1->setText(text);
  FPermutations = FThread->Permutations;
  // Keeps the text up to and including "far: " (five characters) as a fixed head, for example
  // "Trying to pack 12 boards (85.30% of client area)" and the start of the next line. buildLabel
  // appends the changing figures to it, so the wording of Label1 above must keep that marker.
  FInitLabel = text.left(text.indexOf(QStringLiteral("far: ")) + 5);

  UpdateDialogTimer->start();  // before the first tick, which stops it when the worker is parked
  UpdateDialogTimerTimer();
  {
    std::lock_guard lock(FThread->HandOff);
    FPrevUtilization = FThread->CurrentUtilization;
  }
}

TDlgBinPack::~TDlgBinPack() {
  // After FinishPacking the handler is already back, and writing it again could overwrite one set
  // since. Without the restore on the other paths the step would keep a lambda that points to a
  // destroyed dialog.
  if (!fRestored) FStep->FOnThreadTerminate = fSavedTerminate;
  if (FThread) {
    // The worker calls OnNewBestFit under this lock, so once it is held no call is running and
    // none can follow after the reset. The guard ends with this block, before the thread is freed:
    // the worker may still need the mutex to finish, and the mutex belongs to the thread object.
    std::lock_guard lock(FThread->HandOff);
    FThread->OnNewBestFit = nullptr;
  }
  FThread.reset();  // stops and waits; a placement not applied is dropped
}

bool TDlgBinPack::FinishPacking() {
  // The timer stops first, so no tick applies an interim placement or reads the worker while the
  // final one is being made.
  UpdateDialogTimer->stop();
  FStep->FOnThreadTerminate = fSavedTerminate;
  fRestored = true;
  {
    std::lock_guard lock(FThread->HandOff);
    FThread->OnNewBestFit = nullptr;
  }
  return FThread->Finish();
}

bool TDlgBinPack::ShowDialog(TQelStepContainer* AStep, const TQelBox& AFrame, TQelViewer* AQelViewer) {
  if (AStep->FInstances.Count() == 0) return true;  // nothing to pack
  // The loop below polls every 10 ms for one of two outcomes: Interrupt, meaning there is nothing
  // to search, or a positive Permutations. The dialog's constructor copies Permutations once, so
  // it must not run before that value is there.
  auto thread = std::make_unique<TQelBinPackThread>(AStep, AFrame);
  while (!thread->Interrupt && thread->Permutations <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (thread->Interrupt) {
    // No search: the greedy stage placed everything, or the boards cannot all fit by area. The
    // boards left out are parked outside, which is no success.
    return thread->Finish();
  }
  std::unique_ptr<TDlgBinPack> dlg;
  {
    // The busy cursor covers only the construction, which already runs a first tick with its
    // placement and drawing. The scope guard takes it off before exec, and also if the constructor
    // throws.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    dlg = std::make_unique<TDlgBinPack>(AStep, AFrame, AQelViewer, std::move(thread));
  }
  const int modal = dlg->exec();
  // Must follow exec in every case, because a dialog closed by its close box returns while the
  // worker may still be running. Only then is the final placement in the step and ready to be
  // drawn.
  const bool placed = dlg->FinishPacking();
  if (AQelViewer) AQelViewer->DrawStepItem(false);
  // Closing the dialog gives Rejected, which counts as no success whatever the placement was.
  return modal == QDialog::Accepted && placed;
}

void TDlgBinPack::SetRedraw() { FRedraw = true; }

void TDlgBinPack::UpdateDialogTimerTimer() {
  TQelBinPackThread& t = *FThread;
  // Nothing is applied while the step is loading, nor once the worker is interrupted, since
  // FinishPacking then applies the last placement. If the lock is taken, FRedraw stays set and a
  // later tick tries again.
  if (FStep->LoadStage() == LSIdle && FRedraw && !t.Interrupt) {
    std::unique_lock lock(t.HandOff, std::try_to_lock);  // only when the lists are free
    if (lock.owns_lock()) {
      std::vector<int32_t> ids = t.LockGroupIDs();
      // EffectuateBinPack gets the rectangles and their group IDs as parallel lists. The copy is
      // cut or padded with zeros to the number of rectangles, so each rectangle has an entry.
      ids.resize(size_t(t.LockGroupRects().Count()));
      FStep->EffectuateBinPack(FFrame, t.UsedRects, t.LockGroupRects(), ids);
      const double current = t.CurrentUtilization;
      lock.unlock();  // drawing needs no list of the worker's
      if (FViewer) {
        // The view is set up afresh only when the utilization differs from that of the last
        // applied placement; otherwise a redraw is enough.
        if (current != FPrevUtilization) FViewer->Initialize(true);
        FViewer->DrawStepItem(false);
      }
      FRedraw = false;
      FPrevUtilization = current;
    }
  }
  // Counts ticks, not clock time. The timer stands still while the worker is parked, so waiting
  // for the user does not spoil the estimate.
  ++FSecSpent;
  UpdateTimeLeft();
  CheckSuspended();
  buildLabel();
}

void TDlgBinPack::UpdateTimeLeft() {
  const double it = FThread->Iterations, s = FSecSpent;
  // The total time is projected from the share done, less the time spent. After 10 seconds with
  // 2,000 of 10,000 combinations tried that is 10 * 10000 / 2000 - 10 = 40 seconds, at 200 per
  // second. Before the first iteration the estimate is 0, which avoids a division by zero.
  fTimeLeft = BinPackTimeLeft(it > 0 ? s * FPermutations / it - s : 0);
  FIterPerSec = s > 0 ? it / s : 0;
}

void TDlgBinPack::buildLabel() {
  TQelBinPackThread& t = *FThread;
  double current;
  {
    // The lock covers just this one read, so the worker is not held up while the text is built.
    std::lock_guard lock(t.HandOff);
    current = t.CurrentUtilization;
  }
  const double it = t.Iterations;
  QStringList lines;
  lines << FInitLabel + QString::number(t.BoardsPacked()) + QStringLiteral(" boards (") +
               percentText(current * 100) + QStringLiteral("% of client area)");
  lines << QStringLiteral("Combinations tried: ") + thousandsText(it) + QStringLiteral(" out of ") +
               thousandsText(FPermutations) + QStringLiteral(" (") +
               percentText(FPermutations > 0 ? it / FPermutations * 100 : 0) + QStringLiteral("%)");
  lines << QStringLiteral("Combinations per second: ") + thousandsText(FIterPerSec);
  lines << QStringLiteral("All combinations tried in about ") + fTimeLeft.Text();
  // The date only fills the value, as a time format is applied to it. The seconds wrap after a
  // day: 90061 shows as 1 hour, 1 minute and 1 second.
  const QDateTime elapsed(QDate(1899, 12, 30), QTime(0, 0).addSecs(FSecSpent % 86400));
  lines << QStringLiteral("Elapsed time: ") + FormatDateTime(userFormat().LongTimeFormat, elapsed, userFormat());
  if (t.SolutionsFound > 0) lines << QStringLiteral("Solutions found: ") + QString::number(t.SolutionsFound);
  Label1->setText(lines.join(QLatin1Char('\n')));
}

void TDlgBinPack::CheckSuspended() {
  if (!FThread->Suspended()) return;
  // A parked worker changes nothing, so ticking ends until ButtonContinueClick starts it again.
  // When all combinations are tried, Continue stays hidden and Stop is the button left.
  UpdateDialogTimer->stop();
  if (FThread->AllCombinationsTried) {
    LabelSolutionFound->setAlignment(Qt::AlignRight);
    LabelSolutionFound->setText(QStringLiteral("\nAll combinations tried. Click Stop."));
    CheckBoxStopOnNewSolution->hide();
  } else {
    ButtonContinue->show();
    CheckBoxStopOnNewSolution->show();
  }
  LabelSolutionFound->show();
}

void TDlgBinPack::ButtonAbortClick() {
  // The dialog stays open here. It closes when the worker's end reaches BinPackFinished, and the
  // new caption bridges that wait.
  FThread->RequestStop();  // resumes a parked worker too
  ButtonAbort->setText(QStringLiteral("Aborting.."));
}

void TDlgBinPack::ButtonContinueClick() {
  FThread->Resume();
  // The timer is started and the controls are hidden before the tick, because the worker may park
  // again at once; CheckSuspended then stops the timer and shows the controls, and a later start
  // or hide would undo that.
  UpdateDialogTimer->start();
  LabelSolutionFound->hide();
  ButtonContinue->hide();
  UpdateDialogTimerTimer();
}

void TDlgBinPack::CheckBoxStopOnNewSolutionClick() {
  FThread->StopOnNewSolution = CheckBoxStopOnNewSolution->isChecked();
}

void TDlgBinPack::BinPackFinished(TQelStepItem*) {
  // Runs on the window thread through the queued call set up in the constructor, and ends exec.
  // mrAbort is 3, so it can't be mistaken for Accepted (1) or Rejected (0).
  done(FThread->AllPlaced() ? QDialog::Accepted : mrAbort);
}

// The close box stops the worker like "Stop", and the dialog closes at once.
void TDlgBinPack::closeEvent(QCloseEvent* event) {
  FThread->RequestStop();
  QDialog::closeEvent(event);
}

void TDlgBinPack::reject() {
  // The Escape key comes here without a close event, so the worker has to be told to stop here as
  // well.
  FThread->RequestStop();
  QDialog::reject();
}

void installBinPackDialog() {
  // The panel and viewer references need to live only for the call: ShowDialog is modal and has
  // waited for its worker by the time it returns.
  TfraQelVwr::setBatchPacker([](TQelStepContainer& panel, const TQelBox& frameOffset, TQelViewer& viewer) {
    return TDlgBinPack::ShowDialog(&panel, frameOffset, &viewer);
  });
}

#include "moc_DlgBinPack.cpp"
