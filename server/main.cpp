// qelserver: the local application server. Prints the port it listens on as its first line.
#include "AppServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
  parser.addOptions({portOption, dbOption, passwordOption, maxBodyOption, anonymousBodyOption, timeoutOption, iterationsOption,
                     searchTokenOption,
                     seedBoardOption, requestLogOption});
  parser.process(app);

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
  if (!okPort || port > 65535 || !okBody || maxBodyMb <= 0 || maxBodyMb > 1024 || !okIter || iterations < 1000 ||
      !okAnonymous || anonymousMb <= 0 || anonymousMb > 1024 || !okTimeout || timeoutMs < 100) {
    std::fprintf(stderr,
                 "qelserver: invalid --port, --max-body-mb, --anonymous-body-mb, --request-timeout-ms or "
                 "--pbkdf2-iterations\n");
    return 2;
  }

  server::ServerOptions options;
  options.dbPath = parser.value(dbOption);
  options.demoPassword = parser.value(passwordOption);
  options.maxBodyBytes = maxBodyMb * 1024 * 1024;
  options.anonymousBodyBytes = anonymousMb * 1024 * 1024;
  options.requestTimeoutMs = timeoutMs;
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
