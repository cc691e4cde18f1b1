#pragma once

// A server on this computer that takes connections and never answers: a call to it runs into its
// timeout.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class SilentServer {
public:
  SilentServer() {
    fServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&fServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = fServer.nextPendingConnection()) fHeld.append(s);
    });
  }
  ~SilentServer() {
    for (QTcpSocket* s : fHeld) s->abort();
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool listening() const { return fServer.isListening(); }
  QString url(const QString& path = {}) const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(fServer.serverPort()) + path;
  }

private:
  QTcpServer fServer;
  QList<QTcpSocket*> fHeld;  // children of fServer
};
