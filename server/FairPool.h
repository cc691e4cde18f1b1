#pragma once

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>

namespace server {

// Runs work on a few threads of its own, fair between users: when a thread frees, the waiting
// work of the user with the fewest works running goes first, so one user's queue of large works
// does not hold up another user's small one; one user runs on at most half the threads, and users
// with work running leave one thread free for a user with none. Its threads live as long as the pool, so what they
// keep per thread (a database connection) is opened once.
class FairPool final : public QObject {
public:
  FairPool(int threads, QObject* parent);
  ~FairPool() override;

  // `work` runs on one of the threads; then `done` on this object's thread (not when the pool is
  // destroyed first).
  void Start(int user, std::function<void()> work, std::function<void()> done);

private:
  struct Job {
    int user;
    std::function<void()> work;
    std::function<void()> done;
  };
  void next();

  QThreadPool fPool;
  std::deque<Job> fWaiting;
  QHash<int, int> fRunning;  // by user
  int fRunningTotal = 0;
};

}  // namespace server
