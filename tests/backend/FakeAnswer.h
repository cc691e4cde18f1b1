#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

// A small server that answers every request with the same bytes and then closes, or holds the
// connection open when asked: what a cut connection or an endless answer looks like to the client.
class FakeAnswer {
public:
  FakeAnswer(QByteArray head, QByteArray body, qint64 endlessBytes = 0) {
    EXPECT_TRUE(fServer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&fServer, &QTcpServer::newConnection, [this, head, body, endlessBytes] {
      QTcpSocket* s = fServer.nextPendingConnection();
      // Answer once the request's head is in; then send, and close (or keep sending).
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, head, body, endlessBytes] {
        if (s->property("answered").toBool() || !s->peek(1 << 16).contains("\r\n\r\n")) return;
        s->setProperty("answered", true);
        s->write(head + "\r\n" + body);
        if (endlessBytes == 0) {
          s->disconnectFromHost();
          return;
        }
        auto sent = std::make_shared<qint64>(0);
        const auto more = [s, sent, endlessBytes] {
          while (s->bytesToWrite() < (1 << 20) && *sent < endlessBytes) {
            s->write(QByteArray(64 * 1024, 'x'));
            *sent += 64 * 1024;
          }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
      });
    });
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(fServer.serverPort()); }

private:
  QTcpServer fServer;
};
