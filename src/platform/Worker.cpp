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
  const MessageRelayScope relay([this](const MessageRequest& request) { return ask(request); });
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

int Worker::ask(const MessageRequest& request) {
  std::unique_lock lock(fMutex);
  if (fClosed) return mrCancel;
  fQuestion = request;
  fAnswer.reset();
  fChanged.notify_all();
  fChanged.wait(lock, [this] { return fAnswer.has_value() || fClosed; });
  fQuestion.reset();
  return fAnswer ? *std::exchange(fAnswer, std::nullopt) : mrCancel;
}

bool Worker::ServeQuestion() {
  MessageRequest request;
  {
    const std::lock_guard lock(fMutex);
    if (!fQuestion || fServing || fAnswer) return false;
    request = *fQuestion;
    fServing = true;
  }
  int answer = mrCancel;  // also when the dialog fails: the work must not wait for ever
  const auto hand = qScopeGuard([&] {
    {
      const std::lock_guard lock(fMutex);
      fServing = false;
      fAnswer = answer;
    }
    fChanged.notify_all();
  });
  answer = ShowMsg(request);
  return true;
}

bool Worker::Finish() {
  for (;;) {
    {
      std::unique_lock lock(fMutex);
      fChanged.wait(lock, [this] { return fDone || (fQuestion && !fServing && !fAnswer); });
      if (fDone) break;
    }
    ServeQuestion();
  }
  if (fThread.joinable()) fThread.join();
  if (fFailure) std::rethrow_exception(std::exchange(fFailure, nullptr));
  return !fCancelled && !fCancel;  // called off too late to stop: what it made is not wanted
}
