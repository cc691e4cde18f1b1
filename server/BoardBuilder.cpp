#include "BoardBuilder.h"

#include "AppServer.h"
#include "CamArchiveBoard.h"
#include "FairPool.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <new>

namespace server {

namespace {

// The builder's exit codes; anything else (a signal, an abort) means it ran out of its bounds.
constexpr int kBuilt = 0;
constexpr int kOutOfMemory = 4;
// The builder's own bound on its time, past the server's: the server ends it first when it can.
constexpr int kOwnBoundSlackSecs = 10;

// AddressSanitizer reserves terabytes of address space for its shadow: a memory limit would stop
// a sanitized builder before it starts.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif
#else
constexpr bool kLimitMemory = true;
#endif

HttpError tooLarge(const BoardBuildLimits& limits) {
  return HttpError{
      422, QStringLiteral(
               "The board of these CAM files needs more than the %1 MiB the server builds a board "
               "in; the product was not stored")
               .arg(limits.memoryBytes >> 20)};
}

HttpError tooLong(const BoardBuildLimits& limits) {
  return HttpError{
      422, QStringLiteral(
               "Building the board of these CAM files took longer than the %1 s the server allows; "
               "the product was not stored")
               .arg(limits.timeoutMs / 1000)};
}

// What the builder writes: the warnings, then the package (see BuildBoardProcess).
QByteArray framed(const PackageAndWarnings& built) {
  const QByteArray warnings = built.warnings.toUtf8();
  return QByteArray::number(warnings.size()) + '\n' + warnings + built.package;
}

PackageAndWarnings unframed(const QByteArray& output) {
  const qsizetype end = output.indexOf('\n');
  bool ok = false;
  const qsizetype length = end > 0 && end <= 20 ? output.left(end).toLongLong(&ok) : -1;
  if (!ok || length < 0 || length > output.size() - end - 1)
    throw HttpError{500, QStringLiteral("The server's board builder gave no answer it could read; "
                                        "the product was not stored")};
  return {output.mid(end + 1 + length), QString::fromUtf8(output.mid(end + 1, length))};
}

}  // namespace

PackageAndWarnings PackageWithBoard(const QByteArray& package, const QString& number) {
  return WithBoardOfMembers(package, number);
}

BoardBuilds::BoardBuilds(BoardBuildLimits limits, int atOnce, QObject* parent)
    : QObject(parent), fLimits(std::move(limits)), fAtOnce(atOnce) {
  if (fLimits.program.isEmpty()) fThreads = new FairPool(atOnce, this);
}

BoardBuilds::~BoardBuilds() {
  fWaiting.clear();
}

void BoardBuilds::Build(int user, QByteArray package, QString number, Done done) {
  if (fThreads) {
    auto built = std::make_shared<PackageAndWarnings>();
    auto failure = std::make_shared<std::optional<HttpError>>();
    fThreads->Start(
        user,
        [built, failure, package = std::move(package), number = std::move(number)] {
          try {
            *built = PackageWithBoard(package, number);
          } catch (const std::bad_alloc&) {
            *failure = HttpError{
                422, QStringLiteral("The board of these CAM files is too large to build; the "
                                    "product was not stored")};
          }
        },
        [built, failure, done = std::move(done)] { done(*built, *failure); });
    return;
  }
  fWaiting.push_back({user, std::move(package), std::move(number), std::move(done)});
  next();
}

void BoardBuilds::next() {
  while (fRunning < fAtOnce && !fWaiting.empty()) {
    Job job = std::move(fWaiting.front());
    fWaiting.pop_front();
    ++fRunning;
    runProcess(std::move(job));
  }
}

void BoardBuilds::finished(const Job& job,
                           const PackageAndWarnings& built,
                           const std::optional<HttpError>& failure) {
  --fRunning;
  job.done(built, failure);
  next();
}

void BoardBuilds::runProcess(Job job) {
  auto* builder = new QProcess(this);
  builder->setProgram(fLimits.program);
  builder->setArguments({QStringLiteral("--build-board"), job.number});
  const rlim_t memory = rlim_t(fLimits.memoryBytes);
  const unsigned ownBound = unsigned(fLimits.timeoutMs / 1000 + kOwnBoundSlackSecs);
  const pid_t server = ::getpid();
  // Started from the serving thread, which lives as long as the server: the builder is killed
  // when the server ends, also by a signal it cannot catch; and it ends itself past its time.
  builder->setChildProcessModifier([memory, ownBound, server] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != server) ::_exit(3);  // the server ended before the line above took effect
    ::alarm(ownBound);                      // kept across exec: SIGALRM ends the builder
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a builder past its bounds leaves no core file
    if (kLimitMemory) {
      const rlimit data{memory, memory};
      ::setrlimit(RLIMIT_DATA, &data);
    }
  });
  struct State {
    Job job;
    bool settled = false;
  };
  auto state = std::make_shared<State>(State{std::move(job)});
  auto* timer = new QTimer(builder);
  timer->setSingleShot(true);
  // Settles the build once, whichever comes first: the builder's end, its failure to start, the
  // server's deadline.
  const auto settle = [this, builder, state, timer](const PackageAndWarnings& built,
                                                    const std::optional<HttpError>& failure) {
    if (state->settled) return;
    state->settled = true;
    timer->stop();
    builder->disconnect(this);
    builder->deleteLater();
    finished(state->job, built, failure);
  };
  connect(timer, &QTimer::timeout, this, [this, builder, settle] {
    builder->kill();
    settle({}, tooLong(fLimits));
  });
  connect(builder, &QProcess::started, this, [builder, state, timer, this] {
    timer->start(fLimits.timeoutMs);
    builder->write(state->job.package);
    builder->closeWriteChannel();
    state->job.package.clear();
  });
  connect(builder, &QProcess::errorOccurred, this, [settle](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      settle({}, HttpError{503, QStringLiteral("The server could not start its board builder; "
                                               "try again later")});
  });
  connect(builder, &QProcess::finished, this,
          [this, builder, settle](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != kBuilt) {
              settle({}, tooLarge(fLimits));
              return;
            }
            try {
              settle(unframed(builder->readAllStandardOutput()), std::nullopt);
            } catch (const HttpError& e) {
              settle({}, e);
            }
          });
  builder->start();
}

int BuildBoardProcess(const QString& number) {
  QFile in;
  QFile out;
  if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) return 2;
  try {
    const QByteArray answer = framed(WithBoardOfMembers(in.readAll(), number));
    return out.write(answer) == answer.size() && out.flush() ? kBuilt : 2;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

}  // namespace server
