// qelserver: the local application server. Prints the port it listens on as its first line.
#include "AppServer.h"
#include "BoardBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qelserver"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The local application server (listens on 127.0.0.1 only)."));
  parser.addHelpOption();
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
      QStringLiteral("A request whose header block or body stops coming this long is answered 408 and closed."),
      QStringLiteral("ms"), QStringLiteral("30000"));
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
      QStringLiteral("Logins from one address, failed or being checked, before it waits (many "
                     "users behind one address "
                     "need more)."),
      QStringLiteral("n"), QStringLiteral("20"));
  const QCommandLineOption boardMemoryOption(
      QStringLiteral("board-memory-mb"),
      QStringLiteral("The memory a published board may be built in, in MiB."),
      QStringLiteral("mib"), QStringLiteral("1024"));
  const QCommandLineOption boardTimeoutOption(
      QStringLiteral("board-timeout-ms"),
      QStringLiteral("The time a published board may take to build."), QStringLiteral("ms"),
      QStringLiteral("120000"));
  const QCommandLineOption buildBoardOption(
      QStringLiteral("build-board"),
      QStringLiteral("Internal: build the board of the package on standard input, write the "
                     "package to standard output."),
      QStringLiteral("number"));
  parser.addOptions({portOption, dbOption, passwordOption, maxBodyOption, anonymousBodyOption,
                     timeoutOption, iterationsOption, searchTokenOption, seedBoardOption,
                     requestLogOption, userBodyOption, idleOption, loginAddressOption,
                     boardMemoryOption, boardTimeoutOption, buildBoardOption});
  parser.process(app);
  if (parser.isSet(buildBoardOption))
    return server::BuildBoardProcess(parser.value(buildBoardOption));
  // A write past a file size limit fails as a full disk does, with an answer, instead of ending the
  // server.
  std::signal(SIGXFSZ, SIG_IGN);

  if (!parser.isSet(dbOption)) {
    std::fprintf(stderr, "qelserver: --db <file> is required\n");
    return 2;
  }
  bool okPort = false;
  bool okBody = false;
  bool okIter = false;
  const uint port = parser.value(portOption).toUInt(&okPort);
  const qint64 maxBodyMb = parser.value(maxBodyOption).toLongLong(&okBody);
  const int iterations = parser.value(iterationsOption).toInt(&okIter);
  bool okAnonymous = false;
  bool okTimeout = false;
  const qint64 anonymousMb = parser.value(anonymousBodyOption).toLongLong(&okAnonymous);
  const int timeoutMs = parser.value(timeoutOption).toInt(&okTimeout);
  bool okUserBody = false, okIdle = false, okLogin = false, okBoardMemory = false,
       okBoardTimeout = false;
  const qint64 userBodyMb = parser.value(userBodyOption).toLongLong(&okUserBody);
  const int idleMs = parser.value(idleOption).toInt(&okIdle);
  const int loginAttempts = parser.value(loginAddressOption).toInt(&okLogin);
  const qint64 boardMemoryMb = parser.value(boardMemoryOption).toLongLong(&okBoardMemory);
  const int boardTimeoutMs = parser.value(boardTimeoutOption).toInt(&okBoardTimeout);
  if (!okPort || port > 65535 || !okBody || maxBodyMb <= 0 || maxBodyMb > 1024 || !okIter ||
      iterations < 1000 || !okAnonymous || anonymousMb <= 0 || anonymousMb > 1024 || !okTimeout ||
      timeoutMs < 100 || !okUserBody || userBodyMb <= 0 || userBodyMb > 4096 || !okIdle ||
      idleMs < 100 || !okLogin || loginAttempts < 1 || !okBoardMemory || boardMemoryMb < 16 ||
      boardMemoryMb > 65536 || !okBoardTimeout || boardTimeoutMs < 100) {
    std::fprintf(
        stderr,
        "qelserver: invalid --port, --max-body-mb, --anonymous-body-mb, --user-body-mb, "
        "--request-timeout-ms, "
        "--idle-timeout-ms, --login-address-attempts, --board-memory-mb, --board-timeout-ms or "
        "--pbkdf2-iterations\n");
    return 2;
  }

  server::ServerOptions options;
  options.dbPath = parser.value(dbOption);
  options.demoPassword = parser.value(passwordOption);
  options.maxBodyBytes = maxBodyMb * 1024 * 1024;
  options.anonymousBodyBytes = anonymousMb * 1024 * 1024;
  options.requestTimeoutMs = timeoutMs;
  options.userBodyBytes = userBodyMb * 1024 * 1024;
  options.idleTimeoutMs = idleMs;
  options.loginAddressAttempts = loginAttempts;
  options.boardBuilder = QCoreApplication::applicationFilePath();
  options.boardMemoryBytes = boardMemoryMb * 1024 * 1024;
  options.boardTimeoutMs = boardTimeoutMs;
  options.pbkdf2Iterations = iterations;
  options.searchToken = parser.value(searchTokenOption);
  options.seedBoardDir = parser.value(seedBoardOption);
  options.requestLog = parser.value(requestLogOption);
  try {
    server::AppServer appServer(options);
    const quint16 actual = appServer.Listen(quint16(port));
    if (actual == 0) {
      std::fprintf(stderr, "qelserver: cannot listen on 127.0.0.1:%u\n", port);
      return 1;
    }
    std::printf("%u\n", unsigned(actual));
    std::fflush(stdout);
    return app.exec();
  } catch (const server::HttpError& e) {
    std::fprintf(stderr, "qelserver: %s\n", qPrintable(e.text));
    return 1;
  }
}
