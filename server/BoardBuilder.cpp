#include "BoardBuilder.h"

#include "AppServer.h"
#include "CamArchiveBoard.h"

#include <sys/resource.h>

#include <QFile>
#include <QProcess>

#include <new>

namespace server {

namespace {

// The builder's exit codes; anything else (a signal, an abort) means it ran out of its bounds.
constexpr int kBuilt = 0;
constexpr int kOutOfMemory = 4;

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

PackageAndWarnings PackageWithBoard(const QByteArray& package,
                                    const QString& number,
                                    const BoardBuildLimits& limits) {
  if (limits.program.isEmpty()) return WithBoardOfMembers(package, number);
  QProcess builder;
  builder.setProgram(limits.program);
  builder.setArguments({QStringLiteral("--build-board"), number});
  const rlim_t memory = rlim_t(limits.memoryBytes);
  builder.setChildProcessModifier([memory] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a builder past its bounds leaves no core file
    if (kLimitMemory) {
      const rlimit data{memory, memory};
      ::setrlimit(RLIMIT_DATA, &data);
    }
  });
  builder.start();
  if (!builder.waitForStarted(30000))
    throw HttpError{
        503, QStringLiteral("The server could not start its board builder; try again later")};
  builder.write(package);
  builder.closeWriteChannel();
  if (!builder.waitForFinished(limits.timeoutMs)) {
    builder.kill();
    builder.waitForFinished(5000);
    throw HttpError{
        422,
        QStringLiteral(
            "Building the board of these CAM files took longer than the %1 s the server allows; "
            "the product was not stored")
            .arg(limits.timeoutMs / 1000)};
  }
  if (builder.exitStatus() != QProcess::NormalExit || builder.exitCode() != kBuilt)
    throw tooLarge(limits);
  return unframed(builder.readAllStandardOutput());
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
