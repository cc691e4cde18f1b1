#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <functional>
#include <memory>

class QTcpSocket;

namespace server {

// The body bytes the server holds for requests not yet whole, counted as they arrive (an
// announced length costs nothing until it is sent) and shared by every connection. Bodies of
// requests without a known session share one room, small ones (a login) another of their own, so
// large anonymous bodies cannot crowd out the logins; each user's bodies have a room of their own.
// Of each anonymous room, one address holds at most a share: many connections from one computer
// cannot fill the room every other computer's logins need.
class BodyBudgets {
public:
  static constexpr int kAnonymous = 0;
  static constexpr int kSmall = -1;  // anonymous bodies of at most kSmallBodyBytes
  static constexpr qint64 kSmallBodyBytes = 64 * 1024;
  // Anonymous bodies the size of a login's (its JSON is well under 1 KiB) have a room no larger
  // body takes: however many computers fill the room of small bodies, logins still come in.
  static constexpr int kLogin = -2;
  static constexpr qint64 kLoginBodyBytes = 4 * 1024;
  static constexpr qint64 kLoginRoomBytes = 4 * 1024 * 1024;
  // Login bodies that come whole at once when the login room is full (filled by bodies trickled
  // from many addresses, which a local process has plenty of): held only until the HTTP layer
  // takes them, at once unless an answer of their connection is still being made. What bounds
  // the trickled bodies is their room and their deadline; these need no share per address.
  static constexpr int kWholeLogin = -3;
  static constexpr int kAddressShare = 16;  // an address holds at most 1/16 of an anonymous room

  BodyBudgets(qint64 anonymousLimit, qint64 smallLimit, qint64 userLimit)
      : fAnonymousLimit(anonymousLimit), fSmallLimit(smallLimit), fUserLimit(userLimit) {}
  // Takes bytes into the room (a licence ID, or kAnonymous / kSmall / kLogin / kWholeLogin) for a
  // sender at `address`;
  // false when the room, or the address's share of an anonymous room, is full.
  bool Take(int room, const QString& address, qint64 bytes);
  void Give(int room, const QString& address, qint64 bytes);
  qint64 Held(int room) const { return fHeld.value(room); }

private:
  qint64 limitOf(int room) const;

  qint64 fAnonymousLimit;
  qint64 fSmallLimit;
  qint64 fUserLimit;
  QHash<int, qint64> fHeld;                           // rooms that hold nothing are removed
  QHash<QPair<int, QString>, qint64> fHeldByAddress;  // of the anonymous rooms, by sender
};

struct GuardOptions {
  qint64 maxBodyBytes = 32ll * 1024 * 1024;
  qint64 anonymousBodyBytes = 64ll * 1024 * 1024;  // the anonymous room of BodyBudgets
  qint64 smallBodyBytes = 16ll * 1024 * 1024;      // the room of small anonymous bodies
  qint64 userBodyBytes = 64ll * 1024 * 1024;       // each user's room
  // A request's header block must be in this long after its first byte, and from then on its
  // body must have come at minBytesPerSec on average since that first byte: a deadline for the
  // whole request (its body's length / minBytesPerSec after the grace), not for each byte, so a
  // body trickled a byte at a time is cut off while a customer's slow line keeps well ahead.
  // An answer is held to the same terms: a client that does not read it is cut off.
  int requestTimeoutMs = 30000;
  qint64 minBytesPerSec = 16 * 1024;  // 128 kbit/s
  // A connection with no request under way and no answer to come is closed after this long.
  int idleTimeoutMs = 15000;
  // The licence a session token is of; 0 when the server knows no such session.
  std::function<int(const QByteArray& token)> sessionOwner;
};

// Parses the framing of a stream of HTTP/1.1 requests as the bytes come; the guard's state.
class HttpFraming {
public:
  enum class Verdict {
    Ok,
    TooLarge,
    LengthRequired,
    HeaderTooLarge,
    BadRequest,
    BadRequestLine,
    Busy,
    Timeout
  };
  explicit HttpFraming(qint64 maxBodyBytes,
                       std::shared_ptr<BodyBudgets> budgets = {},
                       std::function<int(const QByteArray&)> sessionOwner = {},
                       QString address = {})
      : fMaxBody(maxBodyBytes),
        fBudgets(std::move(budgets)),
        fSessionOwner(std::move(sessionOwner)),
        fAddress(std::move(address)) {}
  ~HttpFraming();
  HttpFraming(const HttpFraming&) = delete;
  HttpFraming& operator=(const HttpFraming&) = delete;
  // The bytes that follow those fed before: each byte of the stream is fed once.
  Verdict Feed(const QByteArray& bytes);
  // A request has begun and is not all in: its header block or body is still to come.
  bool MidRequest() const { return fInBody || !fHead.isEmpty(); }
  // Requests begun on this connection so far; the body length of the last, once its header is in.
  int RequestsBegun() const { return fRequestsBegun; }
  qint64 BodyLength() const { return fBodyLength; }
  bool InBody() const { return fInBody; }
  qint64 BodyReceived() const { return fBodyLength - fBodyLeft; }
  // Whole requests fed and not yet taken by the HTTP layer.
  qsizetype WholeAhead() const { return qsizetype(fWholeEnds.size()); }
  // The HTTP layer took this many bytes from the front of the stream.
  void Taken(qint64 bytes);
  // The current request's bytes given back to their room: it is refused.
  void Release();

private:
  Verdict headerDone();
  void requestWhole(qint64 end);

  qint64 fMaxBody;
  std::shared_ptr<BodyBudgets> fBudgets;
  std::function<int(const QByteArray&)> fSessionOwner;
  QString fAddress;
  QByteArray fHead;      // the header block read so far
  qint64 fBodyLeft = 0;  // body bytes still to come for the current request
  qint64 fBodyLength = 0;
  int fRoom = BodyBudgets::kAnonymous;  // where the current body's bytes are counted
  qint64 fHeld = 0;                     // of that room, the current body's bytes
  bool fInBody = false;
  int fRequestsBegun = 0;
  qint64 fFed = 0;                // bytes of the stream fed so far
  qint64 fTaken = 0;              // of them, taken by the HTTP layer
  std::deque<qint64> fWholeEnds;  // where the whole requests not yet taken end in the stream
  std::deque<std::pair<int, qint64>> fWholeHeld;  // and the room and bytes their bodies hold
};

// A TCP server that watches the HTTP framing of every connection before the HTTP layer reads it,
// because that layer buffers a whole body before anyone can look at it: a request that announces
// a body above the limit gets 413, one without a length (chunked) 411, header blocks above
// 64 KiB 431, a request line that is no HTTP 400, a body past its room 503, each answered at once
// with a text, and the connection is closed. A request not all in by its deadline gets 408 and is
// closed, so half-sent and trickled requests do not stay for ever; an idle connection is closed.
// The HTTP layer sees a request only once it is whole, and only while no answer of the same
// connection is waiting to be made or read: the requests behind it stay unread (the client's
// own sending slows down), so a client that sends and never reads holds one answer, not all of
// them; an answer not read by its deadline closes the connection.
class GuardedTcpServer final : public QTcpServer {
  Q_OBJECT
public:
  GuardedTcpServer(GuardOptions options, QObject* parent);

  // Called once the HTTP layer is bound to this server: from then on the guard also sees what
  // the HTTP layer took of each connection.
  void FollowHttpLayer();
  // An answer to a request of the connection is being made (work off the serving thread, a login
  // waiting for its turn): the connection's next request waits until it is made. The count is the
  // connection's own and goes with it: a connection opened later at the same address in memory
  // does not wait for the answer of one that has gone.
  static void AnswerBegun(QTcpSocket* socket);
  static void AnswerMade(QTcpSocket* socket);
  // An answer was written to the connection: the guard watches it being read, and lets the next
  // request through once it is.
  static void AnswerWritten(QTcpSocket* socket);

protected:
  void incomingConnection(qintptr socketDescriptor) override;

private:
  void connectionsTaken();

  GuardOptions fOptions;
  std::shared_ptr<BodyBudgets> fBudgets;
  QList<QTcpSocket*> fNewSockets;  // handed over, not yet followed after the HTTP layer
};

}  // namespace server
