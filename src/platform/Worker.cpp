#include "platform/Worker.h"

#include "platform/Cancellation.h"

#include <QScopeGuard>

#include <utility>

Worker::Worker(std::function<void()> work)
    : fThread([this, work = std::move(work)] { run(work); }) {}

Worker::~Worker() {
  fCancel = true;
  {
    const std::lock_guard lock(fMutex);
    fClosed = true;
  }
  fChanged.notify_all();
  if (fThread.joinable()) fThread.join();
}

void Worker::run(const std::function<void()>& work) {
  const CancelScope cancel(&fCancel);
  const MessageRelayScope relay(
      [this](std::function<void()> question) { ask(std::move(question)); });
  try {
    work();
  } catch (const ECancelled&) {
    fCancelled = true;
  } catch (...) {
    fFailure = std::current_exception();
  }
  {
    const std::lock_guard lock(fMutex);
    fDone = true;
  }
  fChanged.notify_all();
}

void Worker::ask(std::function<void()> question) {
  std::unique_lock lock(fMutex);
  if (fClosed) return;  // unasked: it keeps the answer of a dismissed dialog
  fQuestion = std::move(question);
  fAnswered = false;
  fChanged.notify_all();
  fChanged.wait(lock, [this] { return fAnswered || fClosed; });
  fQuestion = nullptr;
}

bool Worker::ServeQuestion() {
  std::function<void()> question;
  {
    const std::lock_guard lock(fMutex);
    if (!fQuestion || fServing || fAnswered) return false;
    question = fQuestion;  // a copy: the work may stop waiting (closed) while it is asked
    fServing = true;
  }
  const auto hand = qScopeGuard([this] {
    {
      const std::lock_guard lock(fMutex);
      fServing = false;
      fAnswered = true;  // a failed dialog too: the work must not wait for ever
    }
    fChanged.notify_all();
  });
  question();
  return true;
}

bool Worker::Finish() {
  for (;;) {
    {
      std::unique_lock lock(fMutex);
      fChanged.wait(lock, [this] { return fDone || (fQuestion && !fServing && !fAnswered); });
      if (fDone) break;
    }
    ServeQuestion();
  }
  if (fThread.joinable()) fThread.join();
  if (fFailure) std::rethrow_exception(std::exchange(fFailure, nullptr));
  return !fCancelled && !fCancel;  // called off too late to stop: what it made is not wanted
}
