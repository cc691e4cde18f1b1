#pragma once

// Work run on a thread of its own for an owner whose thread keeps turning its event loop
// meanwhile (a window that paints and offers Cancel). Cancel reaches the work through
// ThrowIfCancelled; the work's messages and questions wait until the owner asks them on its own
// thread (ServeQuestion, or Finish), since only that thread may show a dialog.

#include "platform/Messages.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class Worker {
public:
  // Starts the work at once.
  explicit Worker(std::function<void()> work);
  // Calls the work off, answers a question it waits on with Cancel, and waits for it.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool Done() const { return fDone; }
  // Asks the work to stop at its next ThrowIfCancelled.
  void Cancel() { fCancel = true; }
  // Asks the question the work waits on, if any, on this thread through the installed handlers
  // and hands the answer over; false when none waits. Re-entered while the question is shown, it
  // asks nothing.
  bool ServeQuestion();
  // Waits for the work, asking its questions meanwhile: false when the work was called off (even
  // when it had ended before it could notice). A failure of the work is raised here. Not to be
  // called while serving one of its questions.
  bool Finish();

private:
  void run(const std::function<void()>& work);
  void ask(std::function<void()> question);  // on the worker

  std::atomic<bool> fCancel{false};
  std::atomic<bool> fDone{false};
  bool fCancelled = false;  // written by the worker, read after the join
  std::exception_ptr fFailure;
  std::mutex fMutex;  // guards the question, fAnswered, fServing and fClosed
  std::condition_variable fChanged;
  std::function<void()> fQuestion;  // waiting to be asked; it holds its answer
  bool fAnswered = false;
  bool fServing = false;  // the owner is asking fQuestion
  bool fClosed = false;   // nobody answers any more: every question is cancelled
  std::thread fThread;    // last: it starts once the rest is built
};
