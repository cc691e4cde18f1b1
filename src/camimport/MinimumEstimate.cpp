#include "camimport/MinimumEstimate.h"

#include "geometry/QelBase.h"

#include <algorithm>

MinimumEstimate::MinimumEstimate(const TFeatureMinima& minima, TMinimaDue due)
    : fTrack(due.Track ? minima.Track() : QPair<int32_t, int32_t>(INT32_MAX, INT32_MAX)),
      fSteps(int(due.Ring) + int(due.NPClear)),
      fWorker([this, minima, due] { run(minima, due); }) {}

void MinimumEstimate::run(TFeatureMinima minima, TMinimaDue due) {
  // Each measure tells how far it is through the progress record, which Percent reads.
  QelProgress().Init(1);
  if (due.Ring) {
    fRing = minima.Ring();
    QelProgress().Init(1);
    ++fTaken;
  }
  if (due.NPClear) {
    fNPClear = minima.NPClear();
    ++fTaken;
  }
}

int MinimumEstimate::Percent() const {
  if (fSteps == 0) return 100;
  const int taken = fTaken;
  // The measure under way counts with the part it has done, so the bar moves while it works.
  const int current = taken < fSteps ? int(QelProgress().Percent()) : 0;
  // Never back: the record is reset between the measures.
  const int now = std::min(100, (taken * 100 + current) / fSteps);
  int shown = fShown;
  while (now > shown && !fShown.compare_exchange_weak(shown, now)) {
  }
  return std::max(now, shown);
}

std::optional<TFeatureMinima> MinimumEstimate::Finish() {
  if (!fWorker.Finish()) return std::nullopt;
  TFeatureMinima taken;
  taken.Track = [track = fTrack] { return track; };
  taken.Ring = [ring = fRing] { return ring; };
  taken.NPClear = [clear = fNPClear] { return clear; };
  return taken;
}
