#include "FairPool.h"

#include <algorithm>
#include <memory>

namespace server {

FairPool::FairPool(int threads, QObject* parent) : QObject(parent) {
  fPool.setMaxThreadCount(threads);
  fPool.setExpiryTimeout(-1);
}

FairPool::~FairPool() {
  fWaiting.clear();
  fPool.waitForDone();
}

void FairPool::Start(int user, std::function<void()> work, std::function<void()> done) {
  fWaiting.push_back({user, std::move(work), std::move(done)});
  next();
}

void FairPool::next() {
  while (fRunningTotal < fPool.maxThreadCount() && !fWaiting.empty()) {
    // The first waiting work of the user with the fewest running.
    auto pick = fWaiting.begin();
    for (auto it = fWaiting.begin(); it != fWaiting.end(); ++it)
      if (fRunning.value(it->user) < fRunning.value(pick->user)) pick = it;
    // One user runs on at most half the threads, and the last thread is kept for a user with
    // nothing running: one or two users' long works never take every thread while another
    // user's work waits. (The user picked has the fewest running: if it may not start, none may.)
    const int own = fRunning.value(pick->user);
    if (own > 0 && (own >= std::max(1, fPool.maxThreadCount() / 2) ||
                    fRunningTotal >= fPool.maxThreadCount() - 1))
      break;
    auto job = std::make_shared<Job>(std::move(*pick));
    fWaiting.erase(pick);
    ++fRunning[job->user];
    ++fRunningTotal;
    // The destructor waits for work that runs, and an answer posted to a pool destroyed since
    // is discarded with it.
    fPool.start([this, job] {
      job->work();
      QMetaObject::invokeMethod(
          this,
          [this, job] {
            if (--fRunning[job->user] <= 0) fRunning.remove(job->user);
            --fRunningTotal;
            job->done();
            next();
          },
          Qt::QueuedConnection);
    });
  }
}

}  // namespace server
