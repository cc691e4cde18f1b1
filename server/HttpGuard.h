#pragma once

#include <QByteArray>
#include <QTcpServer>

class QTcpSocket;

namespace server {

// A TCP server that watches the HTTP framing of every connection before the HTTP layer reads it,
// because that layer buffers a whole body before anyone can look at it: a request that announces
// a body above the limit gets 413, one without a length (chunked) 411, and header blocks above
// 64 KiB 431, each answered at once with a text, and the connection is closed.
class GuardedTcpServer final : public QTcpServer {
  Q_OBJECT
public:
  GuardedTcpServer(qint64 maxBodyBytes, QObject* parent);

protected:
  void incomingConnection(qintptr socketDescriptor) override;

private:
  qint64 fMaxBodyBytes;
};

// Parses the framing of a stream of HTTP/1.1 requests as the bytes come; the guard's state.
class HttpFraming {
public:
  enum class Verdict { Ok, TooLarge, LengthRequired, HeaderTooLarge, BadRequest };
  explicit HttpFraming(qint64 maxBodyBytes) : fMaxBody(maxBodyBytes) {}
  Verdict Feed(const QByteArray& bytes);

private:
  Verdict headerDone();

  qint64 fMaxBody;
  QByteArray fHead;         // the header block read so far
  qint64 fBodyLeft = 0;     // body bytes still to come for the current request
  bool fInBody = false;
};

}  // namespace server
