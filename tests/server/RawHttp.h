#pragma once

#include "ServerProcess.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTcpSocket>

// The server's tests speak HTTP as bytes: what a hostile or broken client sends is sent as it is.

struct RawResponse {
  int status = 0;
  QByteArray headers;
  QByteArray body;
};

// Sends bytes as they are and reads one response; the request asks to close afterwards. `from`
// is the loopback address to send from (any 127.x.y.z), as if from another computer.
inline RawResponse rawRequest(quint16 port,
                              const QByteArray& bytes,
                              int timeoutMs = 10000,
                              const QString& from = {}) {
  QTcpSocket socket;
  if (!from.isEmpty()) socket.bind(QHostAddress(from));
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(timeoutMs)) return {};
  socket.write(bytes);
  socket.waitForBytesWritten(timeoutMs);
  QByteArray data;
  RawResponse r;
  while (socket.waitForReadyRead(timeoutMs) || socket.bytesAvailable()) {
    data += socket.readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) continue;
    r.headers = data.left(end);
    const qsizetype lengthAt = r.headers.toLower().indexOf("content-length:");
    const qsizetype length = lengthAt < 0 ? 0 : r.headers.mid(lengthAt + 15, r.headers.indexOf('\r', lengthAt) - lengthAt - 15).trimmed().toLongLong();
    if (data.size() >= end + 4 + length) {
      r.body = data.mid(end + 4, length);
      r.status = data.mid(9, 3).toInt();
      return r;
    }
  }
  return r;
}

// How long a call whose answer follows long work (a board built) may stay silent: only a bound
// on a server that hangs, far past what a loaded machine takes.
constexpr int kLongWorkWaitMs = 300000;

inline RawResponse call(quint16 port,
                        const QByteArray& method,
                        const QByteArray& path,
                        const QByteArray& body = {},
                        const QByteArray& extraHeaders = {},
                        const QString& from = {},
                        int silentMs = 10000) {
  QByteArray req = method + " /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
  if (!body.isNull()) req += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
  return rawRequest(port, req + "\r\n" + body, silentMs, from);
}

inline QByteArray md5(const QString& text) {
  return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

inline QByteArray login(quint16 port, const QString& user) {
  const RawResponse r = call(port, "POST", "credentials/login",
                             R"({"UserName":")" + user.toUtf8() + R"(","Password":")" + md5(kDemoPassword) + R"("})");
  return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("SessionToken")).toString().toLatin1();
}

// A client that sends and does not read: a plain socket whose receive buffer is kept small, so
// that what the server answers stays with the server.
class NonReader {
public:
  explicit NonReader(quint16 port) {
    fFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      ::close(fFd);
      fFd = -1;
    }
  }
  ~NonReader() {
    if (fFd >= 0) ::close(fFd);
  }
  NonReader(const NonReader&) = delete;
  NonReader& operator=(const NonReader&) = delete;

  bool Send(const QByteArray& bytes) {
    for (qsizetype at = 0; fFd >= 0 && at < bytes.size();) {
      const ssize_t n =
          ::send(fFd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += n;
    }
    return fFd >= 0;
  }
  // The first bytes of what the server answered, waiting at most timeoutMs for them.
  QByteArray Read(qsizetype bytes, int timeoutMs) {
    QByteArray out;
    while (fFd >= 0 && out.size() < bytes) {
      pollfd p{fFd, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      char buffer[4096];
      const ssize_t n =
          ::recv(fFd, buffer, size_t(std::min<qsizetype>(bytes - out.size(), 4096)), 0);
      if (n <= 0) break;
      out.append(buffer, n);
    }
    return out;
  }
  // Whether the server closes the connection within timeoutMs (what it answered left unread).
  bool ClosedByServer(int timeoutMs) {
    pollfd p{fFd, 0, 0};  // hang-ups and errors are always reported
    return fFd >= 0 && ::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
  }

private:
  int fFd = -1;
};
