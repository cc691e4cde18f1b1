#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace server {

// The bytes that bodies of requests without a known session may hold in the server at once,
// counted by the lengths they announce; shared by every connection.
struct AnonymousBodyBudget {
  qint64 limit = 0;
  qint64 held = 0;
};

struct GuardOptions {
  qint64 maxBodyBytes = 32ll * 1024 * 1024;
  qint64 anonymousBodyBytes = 64ll * 1024 * 1024;  // AnonymousBodyBudget::limit
  int requestTimeoutMs = 30000;  // a request that stays this long without a byte is dropped
  // Whether a session token is one the server knows: who holds one may send large bodies.
  std::function<bool(const QByteArray& token)> knownSession;
};

// A TCP server that watches the HTTP framing of every connection before the HTTP layer reads it,
// because that layer buffers a whole body before anyone can look at it: a request that announces
// a body above the limit gets 413, one without a length (chunked) 411, header blocks above
// 64 KiB 431, a body without a known session past the shared budget 503, each answered at once
// with a text, and the connection is closed. A request whose header block or body stops coming
// for the timeout gets 408 and is closed, so half-sent requests do not stay for ever.
class GuardedTcpServer final : public QTcpServer {
  Q_OBJECT
public:
  GuardedTcpServer(GuardOptions options, QObject* parent);

protected:
  void incomingConnection(qintptr socketDescriptor) override;

private:
  GuardOptions fOptions;
  std::shared_ptr<AnonymousBodyBudget> fBudget;
};

// Parses the framing of a stream of HTTP/1.1 requests as the bytes come; the guard's state.
class HttpFraming {
public:
  enum class Verdict { Ok, TooLarge, LengthRequired, HeaderTooLarge, BadRequest, Busy, Timeout };
  explicit HttpFraming(qint64 maxBodyBytes,
                       std::shared_ptr<AnonymousBodyBudget> budget = {},
                       std::function<bool(const QByteArray&)> knownSession = {})
      : fMaxBody(maxBodyBytes), fBudget(std::move(budget)), fKnownSession(std::move(knownSession)) {}
  ~HttpFraming() { Release(); }
  HttpFraming(const HttpFraming&) = delete;
  HttpFraming& operator=(const HttpFraming&) = delete;
  Verdict Feed(const QByteArray& bytes);
  // A request has begun and is not all in: its header block or body is still to come.
  bool MidRequest() const { return fInBody || !fHead.isEmpty(); }
  // The current request's share of the budget given back: it is answered or refused.
  void Release();

private:
  Verdict headerDone();

  qint64 fMaxBody;
  std::shared_ptr<AnonymousBodyBudget> fBudget;
  std::function<bool(const QByteArray&)> fKnownSession;
  QByteArray fHead;         // the header block read so far
  qint64 fBodyLeft = 0;     // body bytes still to come for the current request
  qint64 fReserved = 0;     // of the budget, for the current request's body
  bool fInBody = false;
};

}  // namespace server
