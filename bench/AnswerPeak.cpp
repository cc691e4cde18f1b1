// Peak memory of the backend client reading one large answer: a server on this machine answers
// MiB mebibytes (default 1000) with its length announced, or without (--unannounced: the end of
// the connection ends it), and the client reads it within its 1 GiB cap. Prints the process's
// maximum resident set size; not a benchmark of time.
//
//   answer_peak [MiB] [--unannounced]

#include "backend/dmAccessZIV.h"
#include "platform/Exception.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qint64 size = (args.size() > 1 && args[1].toLongLong() > 0 ? args[1].toLongLong() : 1000)
                      << 20;
  const bool announced = !args.contains(QStringLiteral("--unannounced"));

  // The server: one connection, the answer written a mebibyte at a time as the client takes it.
  QTcpServer listener;
  if (!listener.listen(QHostAddress::LocalHost, 0)) return 2;
  const quint16 port = listener.serverPort();
  QThread* server = QThread::create([&listener, size, announced] {
    if (!listener.waitForNewConnection(30000)) return;
    QTcpSocket* socket = listener.nextPendingConnection();
    QByteArray request;
    while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
      request += socket->readAll();
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" +
                  (announced ? "Content-Length: " + QByteArray::number(size) + "\r\n"
                             : QByteArray("Connection: close\r\n")) +
                  "\r\n");
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 sent = 0; sent < size && socket->state() == QAbstractSocket::ConnectedState;) {
      const qint64 n = std::min<qint64>(chunk.size(), size - sent);
      socket->write(chunk.constData(), n);
      sent += n;
      while (socket->bytesToWrite() > (4 << 20)) socket->waitForBytesWritten(30000);
    }
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(30000)) {
    }
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(30000);
  });
  listener.moveToThread(server);
  server->start();

  TdmAccessZIV access;
  access.SetServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
  access.SetTimeoutMs(600000);
  qint64 read = -1;
  try {
    read = access.ExecuteEndpoint(QStringLiteral("fileservices/product/1"), HttpMethod::Get)
               .Body.size();
  } catch (const Exception& e) {
    std::printf("error: %s\n", qPrintable(e.Message()));
  }
  server->wait();
  delete server;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("answer %lld MiB (%s), read %lld bytes, peak %.0f MiB\n",
              static_cast<long long>(size >> 20),
              announced ? "length announced" : "length not announced", static_cast<long long>(read),
              usage.ru_maxrss / 1024.0);
  return 0;
}
