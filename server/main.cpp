// qelserver: the local application server. Prints the port it listens on as its first line.
#include "AppServer.h"
#include "BoardBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <limits>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qelserver"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The local application server (listens on 127.0.0.1 only)."));
  parser.addHelpOption();
  // With 0 the system chooses the port, so a caller learns the real one from the line printed on
  // standard output.
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                                      QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("The SQLite database file (created and seeded when new)."),
                                    QStringLiteral("file"));
  const QCommandLineOption passwordOption(
      QStringLiteral("demo-password"),
      QStringLiteral("Password of the seeded users, used only when the database is created."),
      QStringLiteral("password"), QStringLiteral("demo"));
  const QCommandLineOption maxBodyOption(QStringLiteral("max-body-mb"), QStringLiteral("Largest request body accepted, in MiB."),
                                         QStringLiteral("mib"), QStringLiteral("32"));
  const QCommandLineOption anonymousBodyOption(
      QStringLiteral("anonymous-body-mb"),
      QStringLiteral("The bodies of requests without a session, all together, in MiB."), QStringLiteral("mib"),
      QStringLiteral("64"));
  const QCommandLineOption timeoutOption(
      QStringLiteral("request-timeout-ms"),
      QStringLiteral("A request whose header block is not in this long is answered 408 and closed; "
                     "after it, a body must come and an answer be read at the least rate."),
      QStringLiteral("ms"), QStringLiteral("30000"));
  const QCommandLineOption minRateOption(
      QStringLiteral("min-rate-kib"),
      QStringLiteral("The least rate, in KiB/s, at which a request's body must come and an answer "
                     "be read, after the request timeout."),
      QStringLiteral("kib"), QStringLiteral("16"));
  const QCommandLineOption userUnreadOption(
      QStringLiteral("user-unread-mb"),
      QStringLiteral("The bytes of one user's answers not yet read, in MiB: past it, a call is "
                     "answered 503."),
      QStringLiteral("mib"), QStringLiteral("64"));
  const QCommandLineOption iterationsOption(QStringLiteral("pbkdf2-iterations"),
                                            QStringLiteral("PBKDF2 iterations for passwords set from now on."),
                                            QStringLiteral("n"), QStringLiteral("60000"));
  const QCommandLineOption searchTokenOption(
      QStringLiteral("search-token"),
      QStringLiteral("The component-search token the server hands out and its stand-in service accepts."),
      QStringLiteral("token"));
  const QCommandLineOption seedBoardOption(
      QStringLiteral("seed-board"),
      QStringLiteral("A folder of real CAM files seeded once as the board product 100010."),
      QStringLiteral("folder"));
  const QCommandLineOption requestLogOption(
      QStringLiteral("request-log"), QStringLiteral("Append every call as \"METHOD path app-id\" to this file."),
      QStringLiteral("file"));
  const QCommandLineOption holdCommitsOption(
      QStringLiteral("hold-commits"),
      QStringLiteral("Tests only: while this file exists, a worker's call waits where it commits, "
                     "and one that commits nothing waits at its end."),
      QStringLiteral("file"));
  const QCommandLineOption holdArchiveChecksOption(
      QStringLiteral("hold-archive-checks"),
      QStringLiteral("Tests only: while this file exists, an uploaded archive's check waits."),
      QStringLiteral("file"));
  const QCommandLineOption userBodyOption(
      QStringLiteral("user-body-mb"),
      QStringLiteral("The bodies of one user's requests not yet whole, in MiB."),
      QStringLiteral("mib"), QStringLiteral("64"));
  const QCommandLineOption idleOption(
      QStringLiteral("idle-timeout-ms"),
      QStringLiteral("A connection with no request under way and no answer to come is closed after "
                     "this long."),
      QStringLiteral("ms"), QStringLiteral("15000"));
  const QCommandLineOption loginAddressOption(
      QStringLiteral("login-address-attempts"),
      QStringLiteral("Failed logins from one address, of names that have not logged in from it, "
                     "before further such logins wait (more at once wait for their turn)."),
      QStringLiteral("n"), QStringLiteral("20"));
  const QCommandLineOption boardMemoryOption(
      QStringLiteral("board-memory-mb"),
      QStringLiteral("The memory a published board may be built in, in MiB."),
      QStringLiteral("mib"), QStringLiteral("1024"));
  const QCommandLineOption boardTimeoutOption(
      QStringLiteral("board-timeout-ms"),
      QStringLiteral("The time a published board may take to build."), QStringLiteral("ms"),
      QStringLiteral("120000"));
  // The value goes to BuildBoardProcess as text and has no row in the range table below.
  const QCommandLineOption buildBoardOption(
      QStringLiteral("build-board"),
      QStringLiteral("Internal: build the board of the package on standard input, write the "
                     "package to standard output."),
      QStringLiteral("number"));
  // An option left out of this list is unknown to the parser: giving it on the command line is an
  // error, and asking for its value yields an empty string.
  parser.addOptions(
      {portOption,          dbOption,         passwordOption,     maxBodyOption,
       anonymousBodyOption, timeoutOption,    iterationsOption,   searchTokenOption,
       seedBoardOption,     requestLogOption, holdCommitsOption,  holdArchiveChecksOption,
       userBodyOption,      idleOption,       loginAddressOption, boardMemoryOption,
       boardTimeoutOption,  buildBoardOption, minRateOption,      userUnreadOption});
  // process() ends the program itself on --help, an unknown option or a missing value, so the code
  // below sees a command line that parsed.
  parser.process(app);
  // Stands before the --db check, because the builder works from standard input and needs no
  // database option.
  if (parser.isSet(buildBoardOption))
    return server::BuildBoardProcess(parser.value(buildBoardOption));
  // A write past a file size limit fails as a full disk does, with an answer, instead of ending the
  // server.
  std::signal(SIGXFSZ, SIG_IGN);

  if (!parser.isSet(dbOption)) {
    std::fprintf(stderr, "qelserver: --db <file> is required\n");
    return 2;
  }
  // Every number is checked against its range; the message names each option that is wrong.
  struct Bound {
    // A reference, not a copy: the lookup below recognises an option by its address, so a row must
    // refer to the very object declared above.
    const QCommandLineOption& option;
    // Both ends are allowed values, so port 0 and port 65535 pass.
    qint64 min, max;
    qint64 value = 0;
  };
  // Values bounded by kMax are cast to int further down; the bound keeps those casts from
  // overflowing.
  constexpr qint64 kMax = std::numeric_limits<int>::max();
  Bound bounds[] = {{portOption, 0, 65535},          {maxBodyOption, 1, 1024},
                    {anonymousBodyOption, 1, 1024},  {userBodyOption, 1, 4096},
                    {timeoutOption, 100, kMax},      {idleOption, 100, kMax},
                    {loginAddressOption, 1, kMax},   {boardMemoryOption, 16, 65536},
                    {boardTimeoutOption, 100, kMax}, {iterationsOption, 1000, kMax},
                    {minRateOption, 1, 1 << 20},     {userUnreadOption, 1, 65536}};
  QStringList wrong;
  for (Bound& b : bounds) {
    bool ok = false;
    // A default takes the same path, since value() returns it when the option is not given. Text
    // such as "32x", "1.5" or nothing at all clears ok.
    b.value = parser.value(b.option).toLongLong(&ok);
    if (!ok || b.value < b.min || b.value > b.max)
      wrong
          << QStringLiteral("--%1 (%2 to %3)").arg(b.option.names().first()).arg(b.min).arg(b.max);
  }
  if (!wrong.isEmpty()) {
    // For example, --port 70000 --max-body-mb 0 ends with "invalid --port (0 to 65535),
    // --max-body-mb (1 to 1024)".
    std::fprintf(stderr, "qelserver: invalid %s\n", qPrintable(wrong.join(QStringLiteral(", "))));
    return 2;
  }
  const auto value = [&bounds](const QCommandLineOption& AOption) {
    for (const Bound& b : bounds)
      if (&b.option == &AOption) return b.value;
    // An option without a row reads as 0 and raises no error, so a new numeric option needs its
    // row in bounds as well as its place in addOptions.
    return qint64(0);
  };
  // A 64-bit constant, so the products are computed in 64 bits: the largest, 65536 MiB, is
  // 68719476736 bytes and would not fit an int.
  constexpr qint64 kMiB = 1024 * 1024;
  // The table has limited the port to 65535, so the cast loses nothing.
  const auto port = quint16(value(portOption));

  server::ServerOptions options;
  options.dbPath = parser.value(dbOption);
  options.demoPassword = parser.value(passwordOption);
  options.maxBodyBytes = value(maxBodyOption) * kMiB;
  options.anonymousBodyBytes = value(anonymousBodyOption) * kMiB;
  options.requestTimeoutMs = int(value(timeoutOption));
  // KiB/s become bytes per second: the default 16 gives 16384.
  options.minBytesPerSec = value(minRateOption) * 1024;
  options.userUnreadBytes = value(userUnreadOption) * kMiB;
  options.userBodyBytes = value(userBodyOption) * kMiB;
  options.idleTimeoutMs = int(value(idleOption));
  options.loginAddressAttempts = int(value(loginAddressOption));
  // The server is given the path of this very executable, which has the --build-board mode handled
  // above.
  options.boardBuilder = QCoreApplication::applicationFilePath();
  options.boardMemoryBytes = value(boardMemoryOption) * kMiB;
  options.boardTimeoutMs = int(value(boardTimeoutOption));
  options.pbkdf2Iterations = int(value(iterationsOption));
  // This option and the four below it have no default; one that is not given arrives as an empty
  // string.
  options.searchToken = parser.value(searchTokenOption);
  options.seedBoardDir = parser.value(seedBoardOption);
  options.requestLog = parser.value(requestLogOption);
  options.holdCommits = parser.value(holdCommitsOption);
  options.holdArchiveChecks = parser.value(holdArchiveChecksOption);
  try {
    // Lives inside the try block, so it stays alive while exec() runs and is destroyed before app.
    // An HttpError from the constructor or from Listen ends the program with its text.
    server::AppServer appServer(options);
    const quint16 actual = appServer.Listen(port);
    // 0 means that listening failed; it cannot be confused with a request for port 0, which comes
    // back as the port chosen.
    if (actual == 0) {
      std::fprintf(stderr, "qelserver: cannot listen on 127.0.0.1:%u\n", unsigned(port));
      return 1;
    }
    std::printf("%u\n", unsigned(actual));
    // Standard output is buffered when it goes to a pipe, and exec() does not return while the
    // server runs. Without the flush a parent process waiting for the port would not get it.
    std::fflush(stdout);
    return app.exec();
  } catch (const server::HttpError& e) {
    std::fprintf(stderr, "qelserver: %s\n", qPrintable(e.text));
    return 1;
  }
}
