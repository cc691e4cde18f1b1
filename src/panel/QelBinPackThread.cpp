/*
 * Runs the step container's BinPack on a worker and carries its result or exception back to the
 * owner. The worker hands its placement to SetFinalPlacement; Finish joins first and then applies
 * it, so these plain fields need no lock.
 */
#include "panel/QelBinPackThread.h"

#include "board/QelData.h"
#include "platform/Exception.h"

#include <algorithm>
#include <mutex>

TQelBinPackThread::TQelBinPackThread(TQelStepContainer* AStepContainer, const TQelBox& AFrame)
    : FStepContainer(AStepContainer), FFrame(AFrame) {
  StopOnNewSolution = true;
  // Started last, after the stop flag is set, because the worker may use the object immediately.
  fWorker = std::thread([this] { Execute(); });
}

TQelBinPackThread::~TQelBinPackThread() {
  RequestStop();
  if (fWorker.joinable()) fWorker.join();
}

void TQelBinPackThread::Execute() {
  try {
    if (FStepContainer) FStepContainer->BinPack(FFrame, this);
  } catch (...) {  // raised again on the owner's thread by Finish
    fFailure = std::current_exception();
  }
  Interrupt = true;
  fTerminated = true;
  std::function<void()> notice;
  {
    std::lock_guard lock(fNoticeLock);
    // Flag and copy share one lock with SetOnTerminated, so a notice registered during the ending
    // is neither lost nor run twice. It runs outside the lock.
    fNoticeSent = true;
    notice = fOnTerminated;
  }
  if (notice) notice();
}

void TQelBinPackThread::SetOnTerminated(std::function<void()> ANotice) {
  {
    std::lock_guard lock(fNoticeLock);
    if (!fNoticeSent) {
      fOnTerminated = std::move(ANotice);
      return;
    }
  }
  if (ANotice) ANotice();
}

void TQelBinPackThread::AddLockGroupID(int32_t ALockGroupID) {
  // The rectangle must be added first: the list grows to the rectangle count and the last entry
  // takes the ID.
  FLockGroupIDs.resize(size_t(FLockGroupRects.Count()));
  if (FLockGroupIDs.empty()) throw ERangeError(QStringLiteral("Range check error"));
  FLockGroupIDs.back() = ALockGroupID;
}

int32_t TQelBinPackThread::GetLockGroupID(qsizetype AIndex) const {
  if (AIndex < 0 || AIndex >= qsizetype(FLockGroupIDs.size()))
    throw ERangeError(QStringLiteral("Range check error"));
  return FLockGroupIDs[size_t(AIndex)];
}

int32_t TQelBinPackThread::BoardsPacked() {
  std::lock_guard lock(HandOff);
  return int32_t(std::max(UsedRects.Count(), PrevUsedRects.Count())) + LockedCount;
}

void TQelBinPackThread::TerminateNotice() {
  if (FStepContainer && FStepContainer->FOnThreadTerminate) FStepContainer->FOnThreadTerminate(FStepContainer);
}

void TQelBinPackThread::SetFinalPlacement(const TQelListBox& AUsed, bool AResult) {
  fFinal = AUsed;
  fHasFinal = true;
  fResult = AResult;
}

bool TQelBinPackThread::Finish() {
  if (fFinished) return fResult;
  RequestStop();
  if (fWorker.joinable()) fWorker.join();
  // Set before the rethrow, so a second call returns fResult without raising again.
  fFinished = true;
  if (fFailure) std::rethrow_exception(fFailure);
  if (fHasFinal && FStepContainer) FStepContainer->EffectuateBinPack(FFrame, fFinal, FLockGroupRects, FLockGroupIDs);
  return fResult;
}
