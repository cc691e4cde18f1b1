#pragma once

// The worker that packs a panel's boards in the background (TQelStepContainer::BinPack) and the
// record through which the packer and the watching dialog talk. Counters and flags are the
// control's atomics, the result lists change hands under its HandOff mutex, and a pause is a
// gate on a condition variable. The final placement is not applied on the worker: Finish, on the
// owner's thread, waits for it and applies it there, so the panel is never changed while the
// window thread may be drawing it.

#include "panel/QelMaxRectsBinPack.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TQelStepContainer;

class TQelBinPackThread : public TQelBinPackControl {
public:
  // Starts the worker at once.
  TQelBinPackThread(TQelStepContainer* AStepContainer, const TQelBox& AFrame);
  // Stops the worker and waits for it; a placement not yet applied is dropped.
  ~TQelBinPackThread();
  TQelBinPackThread(const TQelBinPackThread&) = delete;
  TQelBinPackThread& operator=(const TQelBinPackThread&) = delete;

  // Lock groups: written by the worker before the search starts (Permutations > 0), afterwards
  // only by whoever applies placements on the owner's thread.
  TQelListBox& LockGroupRects() { return FLockGroupRects; }
  const std::vector<int32_t>& LockGroupIDs() const { return FLockGroupIDs; }
  void AddLockGroupID(int32_t ALockGroupID);
  int32_t GetLockGroupID(qsizetype AIndex) const;  // ERangeError outside the list

  void IncIterations() { ++Iterations; }
  // Boxes of the best placement published, a lock group counting as one, locked ones included.
  int32_t BoardsPacked();

  // True once the worker has left BinPack (it may still be unwinding).
  bool Terminated() const { return fTerminated; }
  // ANotice runs on the worker once BinPack has returned (at once, on the caller's thread, when
  // that has happened already); it may only post work to another thread.
  void SetOnTerminated(std::function<void()> ANotice);
  // True once the worker has ended; then AllPlaced is BinPack's result.
  bool AllPlaced() const { return fTerminated && fResult; }
  // Runs the step container's OnThreadTerminate; call it on the owner's thread.
  void TerminateNotice();

  // Waits for the worker, applies the best placement to the panel on the calling thread and
  // returns BinPack's result (every board placed). A failure of the worker is raised here.
  bool Finish();

  // BinPack hands the final placement over (client coordinates, locked boxes excluded).
  void SetFinalPlacement(const TQelListBox& AUsed, bool AResult);
  TQelStepContainer* StepContainer() const { return FStepContainer; }

private:
  void Execute();

  TQelStepContainer* FStepContainer;  // not owned; the panel outlives the thread
  TQelBox FFrame;
  TQelListBox FLockGroupRects;
  std::vector<int32_t> FLockGroupIDs;
  TQelListBox fFinal;  // written by the worker before it ends, read after the join
  bool fHasFinal = false;
  bool fResult = false;
  std::exception_ptr fFailure;
  std::atomic<bool> fTerminated{false};
  std::mutex fNoticeLock;
  std::function<void()> fOnTerminated;  // guarded by fNoticeLock
  bool fNoticeSent = false;             // guarded by fNoticeLock
  bool fFinished = false;
  std::thread fWorker;
};
