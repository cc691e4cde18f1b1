#pragma once

// An ODB++ job unpacked and read on a worker: a large rigid-flex job takes seconds, and the
// window must keep painting and offer to call it off meanwhile. The worker builds the job and its
// board alone; the caller takes them with Finish and adopts the board on its own thread. The
// job's question (which step to open) and its warnings are asked on the caller's thread.

#include "platform/Worker.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class TODBJob;
class TODBMembers;

class ODBJobOpen {
public:
  struct Opened {
    std::unique_ptr<TODBMembers> members;  // the archive's members, for the job's other files
    std::unique_ptr<TODBJob> job;          // with its board, which has its step
  };

  // Starts the worker at once on the archive's bytes.
  explicit ODBJobOpen(QByteArray archive);
  // Calls the work off and waits for the worker; what it read is freed.
  ~ODBJobOpen();
  ODBJobOpen(const ODBJobOpen&) = delete;
  ODBJobOpen& operator=(const ODBJobOpen&) = delete;

  Worker& Work() { return fWorker; }
  // What the worker is doing, as the progress window says it, and how far it is, 0 to 100.
  QString Info() const;
  int Percent() const;
  // Waits for the worker (asking its questions): the job, or none when it was called off or the
  // user chose no step. A damaged archive or job raises here.
  std::optional<Opened> Finish();

private:
  void run(const QByteArray& archive);

  std::atomic<bool> fReadingLayers{false};  // the archive is unpacked
  std::atomic<int> fUnpacked{0};
  std::atomic<int> fMembers{0};
  Opened fOpened;  // the worker's until Finish
  Worker fWorker;  // last: it starts once the rest is built
};
