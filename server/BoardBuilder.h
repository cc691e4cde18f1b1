#pragma once

#include "CamArchiveBoard.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace server {

class FairPool;
struct HttpError;

// Bounds of building a published board: a hostile archive of a few MB can unpack to CAM text
// that grows a board of many GB, so the board is built in a process of its own whose memory and
// time are limited, and the server only reads its answer.
struct BoardBuildLimits {
  QString program;  // qelserver, run with --build-board; empty: built here without the bounds
  qint64 memoryBytes = 1024ll * 1024 * 1024;
  int timeoutMs = 120000;
};

// Builds the packages board products are stored with (WithBoardOfMembers), a few at a time and
// the rest in turn. Each is built in a process of its own, started and watched from the serving
// thread without holding one of the server's threads: the builder bounds its own memory and time
// and ends with the server however the server ends. Without a builder program they are built on
// threads of this object's own.
class BoardBuilds final : public QObject {
public:
  // The package with its board and the warnings of reading its members, or why there is none
  // (422 when the board needs more memory or time than allowed).
  using Done =
      std::function<void(const PackageAndWarnings& built, const std::optional<HttpError>& failure)>;

  BoardBuilds(BoardBuildLimits limits, int atOnce, QObject* parent);
  ~BoardBuilds() override;

  // `done` is called on this object's thread, unless the object is destroyed first.
  void Build(int user, QByteArray package, QString number, Done done);

private:
  struct Job {
    int user;
    QByteArray package;
    QString number;
    Done done;
  };
  void next();
  void runProcess(Job job);
  void finished(const Job& job,
                const PackageAndWarnings& built,
                const std::optional<HttpError>& failure);

  BoardBuildLimits fLimits;
  int fAtOnce;
  int fRunning = 0;
  std::deque<Job> fWaiting;
  FairPool* fThreads = nullptr;  // a child: the builds without a builder program
};

// The package a board product is stored with, built here at once without bounds (what the
// builder process runs).
PackageAndWarnings PackageWithBoard(const QByteArray& package, const QString& number);

// The builder's side (`qelserver --build-board NUMBER`): the package from standard input; to
// standard output the length of the warnings' UTF-8 in decimal and a line feed, the warnings,
// then the package with its board. Returns the process's exit code.
int BuildBoardProcess(const QString& number);

}  // namespace server
