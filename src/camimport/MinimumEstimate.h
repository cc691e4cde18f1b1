#pragma once

// The measures EstimateMinimumValues asks for, taken on a worker thread: on a board of routs
// beside many copper polygons they take seconds, and the window must keep painting and offer to
// call them off meanwhile. The track is measured at once on the calling thread (it tidies the
// layers' shape lists, which drawing reads); the ring and the clearance to unplated holes and
// routs on the worker, which only reads the board apart from the clearance's markers on the two
// nearest features. The caller leaves the board unchanged and draws no such markers until
// Finish.

#include "camimport/ImportChecks.h"
#include "platform/Worker.h"

#include <atomic>
#include <optional>

class MinimumEstimate {
public:
  // Starts the worker at once; measures that are not due are not taken.
  MinimumEstimate(const TFeatureMinima& minima, TMinimaDue due);
  // Calls the work off and waits for the worker (fWorker, destroyed first).
  MinimumEstimate(const MinimumEstimate&) = delete;
  MinimumEstimate& operator=(const MinimumEstimate&) = delete;

  bool Done() const { return fWorker.Done(); }
  // The part of the due measures taken, 0 to 100, the measure under way with the part it has
  // done (the measures report it in the progress record, QelProgress).
  int Percent() const;
  // Asks the worker to stop at its next point where the board is as it found it.
  void Cancel() { fWorker.Cancel(); }
  Worker& Work() { return fWorker; }
  // Waits for the worker: the measures taken, as functions that return them (for
  // EstimateMinimumValues), or none when the work was called off. A failure of the worker is
  // raised here.
  std::optional<TFeatureMinima> Finish();

private:
  void run(TFeatureMinima minima, TMinimaDue due);

  QPair<int32_t, int32_t> fTrack{INT32_MAX, INT32_MAX};
  QPair<int32_t, int32_t> fRing{INT32_MAX, INT32_MAX};
  int32_t fNPClear = 0;
  int fSteps = 0;  // due on the worker
  std::atomic<int> fTaken{0};
  mutable std::atomic<int> fShown{0};  // the largest Percent given
  Worker fWorker;  // last: it starts once the rest is built
};
