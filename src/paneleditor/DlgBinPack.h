#pragma once

// The progress dialog of bin packing: it starts the packing worker, shows its progress once a
// second, applies each new best placement to the panel and redraws it, pauses on a solution
// (unless told not to), and lets the user stop or continue. The final placement is applied on
// this (the window) thread once the worker has ended, before ShowDialog returns.

#include "geometry/QelBase.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;
class TQelBinPackThread;
class TQelStepContainer;
class TQelStepItem;
class TQelViewer;

// The estimate "All combinations tried in about ..." in words: the value in the largest unit it
// exceeds (seconds to millennia) and the fraction in the next smaller unit.
struct TBinPackTimeLeft {
  double Value = 0;       // in the unit
  uint8_t UnitIndex = 1;  // 1 seconds ... 10 millennia
  QString Frac;           // " and 30 seconds", or empty
  // "1 minute and 30 seconds"
  QString Text() const;
};
TBinPackTimeLeft BinPackTimeLeft(double seconds);

class TDlgBinPack final : public QDialog {
  Q_OBJECT
public:
  // Packs AStep, the step AQelViewer shows, into the client area inside the margins AFrame.
  // True when every board found a place, or when the panel has none; the dialog appears only
  // when the greedy stage left boards out and a search can run.
  static bool ShowDialog(TQelStepContainer* AStep, const TQelBox& AFrame, TQelViewer* AQelViewer);

  // The dialog over a worker that has begun its search; ShowDialog makes it. Tests drive it.
  TDlgBinPack(TQelStepContainer* AStep,
              const TQelBox& AFrame,
              TQelViewer* AQelViewer,
              std::unique_ptr<TQelBinPackThread> AThread);
  ~TDlgBinPack() override;

  double Permutations() const { return FPermutations; }
  QString InitLabel() const { return FInitLabel; }
  TQelBinPackThread* BinPackThread() const { return FThread.get(); }
  TQelBox Frame() const { return FFrame; }
  int32_t SecSpent() const { return FSecSpent; }

  // Waits for the worker and applies its placement; the step's terminate handler is restored
  // first. True when every board has a place.
  bool FinishPacking();

  // Handlers.
  void UpdateDialogTimerTimer();
  void ButtonAbortClick();
  void ButtonContinueClick();
  void CheckBoxStopOnNewSolutionClick();
  void BinPackFinished(TQelStepItem* Sender);
  // The worker's notice of a new best placement (OnNewBestFit): the next tick applies it.
  void SetRedraw();

  QLabel* Label1;
  QLabel* LabelSolutionFound;
  QPushButton* ButtonAbort;
  QPushButton* ButtonContinue;
  QCheckBox* CheckBoxStopOnNewSolution;
  QTimer* UpdateDialogTimer;

  // The modal result BinPackFinished gives when boards were left out.
  static constexpr int mrAbort = 3;

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void UpdateTimeLeft();
  void CheckSuspended();
  void buildLabel();

  double FPermutations = 0;
  TBinPackTimeLeft fTimeLeft;
  int32_t FSecSpent = 0;
  double FIterPerSec = 0;
  QString FInitLabel;
  TQelViewer* FViewer;  // not owned
  TQelStepContainer* FStep;  // not owned: the panel the viewer shows
  std::unique_ptr<TQelBinPackThread> FThread;
  std::atomic<bool> FRedraw{false};  // set by the worker, read by the timer
  TQelBox FFrame;
  double FPrevUtilization = 0;
  std::function<void(TQelStepItem*)> fSavedTerminate;
  bool fRestored = false;
};

// Makes the board viewer frame pack its batches with this dialog.
void installBinPackDialog();
