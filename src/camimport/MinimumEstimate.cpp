#include "camimport/MinimumEstimate.h"

MinimumEstimate::MinimumEstimate(const TFeatureMinima& minima, TMinimaDue due)
    : fTrack(due.Track ? minima.Track() : QPair<int32_t, int32_t>(INT32_MAX, INT32_MAX)),
      fSteps(int(due.Ring) + int(due.NPClear)),
      fWorker([this, minima, due] { run(minima, due); }) {}

void MinimumEstimate::run(TFeatureMinima minima, TMinimaDue due) {
  if (due.Ring) {
    fRing = minima.Ring();
    ++fTaken;
  }
  if (due.NPClear) {
    fNPClear = minima.NPClear();
    ++fTaken;
  }
}

int MinimumEstimate::Percent() const {
  return fSteps == 0 ? 100 : fTaken * 100 / fSteps;
}

std::optional<TFeatureMinima> MinimumEstimate::Finish() {
  if (!fWorker.Finish()) return std::nullopt;
  TFeatureMinima taken;
  taken.Track = [track = fTrack] { return track; };
  taken.Ring = [ring = fRing] { return ring; };
  taken.NPClear = [clear = fNPClear] { return clear; };
  return taken;
}
