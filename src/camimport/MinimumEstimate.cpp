#include "camimport/MinimumEstimate.h"

#include "platform/Cancellation.h"

MinimumEstimate::MinimumEstimate(const TFeatureMinima& minima, TMinimaDue due) {
  if (due.Track) fTrack = minima.Track();
  fSteps = int(due.Ring) + int(due.NPClear);
  fWorker = std::thread([this, minima, due] { run(minima, due); });
}

MinimumEstimate::~MinimumEstimate() {
  fCancel = true;
  if (fWorker.joinable()) fWorker.join();
}

void MinimumEstimate::run(TFeatureMinima minima, TMinimaDue due) {
  const CancelScope scope(&fCancel);
  try {
    if (due.Ring) {
      fRing = minima.Ring();
      ++fTaken;
    }
    if (due.NPClear) {
      fNPClear = minima.NPClear();
      ++fTaken;
    }
  } catch (const ECancelled&) {
    fCancelled = true;
  } catch (...) {
    fFailure = std::current_exception();
  }
  fDone = true;
}

int MinimumEstimate::Percent() const {
  return fSteps == 0 ? 100 : fTaken * 100 / fSteps;
}

std::optional<TFeatureMinima> MinimumEstimate::Finish() {
  if (fWorker.joinable()) fWorker.join();
  if (fFailure) std::rethrow_exception(std::exchange(fFailure, nullptr));
  if (fCancelled) return std::nullopt;
  TFeatureMinima taken;
  taken.Track = [track = fTrack] { return track; };
  taken.Ring = [ring = fRing] { return ring; };
  taken.NPClear = [clear = fNPClear] { return clear; };
  return taken;
}
