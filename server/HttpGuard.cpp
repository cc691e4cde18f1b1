#include "HttpGuard.h"

#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <climits>

namespace server {

namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// After refusing, the client may still be sending its body; closing at once would reset the
// connection and could discard our answer before the client reads it. So we read and drop what
// comes until the client has been quiet for a while, a minute at most, then close. (A fixed
// while was too short for a slow client: it was cut off mid-body and never read the answer.)
constexpr int kLingerIdleMs = 2000;
constexpr int kLingerMaxMs = 60000;

QByteArray refusal(HttpFraming::Verdict verdict, qint64 maxBody) {
  QByteArray status;
  QByteArray text;
  switch (verdict) {
    case HttpFraming::Verdict::Ok:
      return {};
    case HttpFraming::Verdict::TooLarge:
      status = "413 Payload Too Large";
      text = "The request body is larger than the server accepts (" + QByteArray::number(maxBody) +
             " bytes)";
      break;
    case HttpFraming::Verdict::LengthRequired:
      status = "411 Length Required";
      text =
          "The request must give its body's length (Content-Length); chunked bodies are not "
          "accepted";
      break;
    case HttpFraming::Verdict::HeaderTooLarge:
      status = "431 Request Header Fields Too Large";
      text = "The request's header block is too large";
      break;
    case HttpFraming::Verdict::BadRequest:
      status = "400 Bad Request";
      text = "The request's Content-Length is not a number";
      break;
    case HttpFraming::Verdict::BadRequestLine:
      status = "400 Bad Request";
      text = "The request does not begin with an HTTP request line (METHOD /path HTTP/1.1)";
      break;
    case HttpFraming::Verdict::Busy:
      status = "503 Service Unavailable";
      text = "The server holds too many request bodies of this kind at once; try again later";
      break;
    case HttpFraming::Verdict::Timeout:
      status = "408 Request Timeout";
      text = "The request was not sent in time";
      break;
  }
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

}  // namespace

bool BodyBudgets::Take(int room, qint64 bytes) {
  qint64& held = fHeld[room];
  if (held + bytes > limitOf(room)) {
    if (held == 0) fHeld.remove(room);
    return false;
  }
  held += bytes;
  return true;
}

void BodyBudgets::Give(int room, qint64 bytes) {
  const auto it = fHeld.find(room);
  if (it == fHeld.end()) return;
  *it -= bytes;
  if (*it <= 0) fHeld.erase(it);
}

qint64 BodyBudgets::limitOf(int room) const {
  if (room == kAnonymous) return fAnonymousLimit;
  if (room == kSmall) return fSmallLimit;
  return fUserLimit;
}

HttpFraming::Verdict HttpFraming::Feed(const QByteArray& bytes) {
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    if (fInBody) {
      const qint64 take = std::min<qint64>(fBodyLeft, bytes.size() - pos);
      // Counted as it arrives: a length announced and never sent holds no room.
      if (fBudgets && !fBudgets->Take(fRoom, take)) return Verdict::Busy;
      fHeld += fBudgets ? take : 0;
      fBodyLeft -= take;
      pos += take;
      if (fBodyLeft == 0) {
        fInBody = false;
        Release();  // the body is whole: the HTTP layer answers it now
      }
      continue;
    }
    if (fHead.isEmpty()) {
      // Empty lines between requests are allowed and ignored.
      while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;
      if (pos == bytes.size()) break;
      ++fRequestsBegun;
      fBodyLength = 0;
    }
    // Header block: up to and including the blank line.
    const qsizetype before = fHead.size();
    fHead.append(bytes.mid(pos));
    // The request line is checked as soon as it is in: what is no HTTP is answered at once.
    const qsizetype lineEnd = fHead.indexOf('\n');
    if (lineEnd >= 0 && before <= lineEnd) {
      static const QRegularExpression kRequestLine(
          QStringLiteral("^[A-Z]{1,20} [!-~]+ HTTP/1\\.[01]\r?$"));
      if (!kRequestLine.match(QString::fromLatin1(fHead.left(lineEnd))).hasMatch())
        return Verdict::BadRequestLine;
    }
    const qsizetype end = fHead.indexOf("\r\n\r\n");
    if (end < 0) {
      if (fHead.size() > kMaxHeaderBytes) return Verdict::HeaderTooLarge;
      return Verdict::Ok;
    }
    if (end + 4 > kMaxHeaderBytes) return Verdict::HeaderTooLarge;
    pos += end + 4 - before;
    fHead.truncate(end);
    const Verdict v = headerDone();
    fHead.clear();
    if (v != Verdict::Ok) return v;
  }
  return Verdict::Ok;
}

void HttpFraming::Release() {
  if (fBudgets && fHeld > 0) fBudgets->Give(fRoom, fHeld);
  fHeld = 0;
}

HttpFraming::Verdict HttpFraming::headerDone() {
  qint64 length = 0;
  QByteArray token;
  const QList<QByteArray> lines = fHead.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "transfer-encoding" && value.toLower() != "identity")
      return Verdict::LengthRequired;
    if (name == "content-length") {
      bool ok = false;
      length = value.toLongLong(&ok);
      if (!ok || length < 0) return Verdict::BadRequest;
      if (length > fMaxBody) return Verdict::TooLarge;
    }
    if (name == "x-session-token") token = value;
  }
  const int owner = fSessionOwner && !token.isEmpty() ? fSessionOwner(token) : 0;
  fRoom = owner > 0                                ? owner
          : length <= BodyBudgets::kSmallBodyBytes ? BodyBudgets::kSmall
                                                   : BodyBudgets::kAnonymous;
  fBodyLength = length;
  fBodyLeft = length;
  fInBody = length > 0;
  return Verdict::Ok;
}

GuardedTcpServer::GuardedTcpServer(GuardOptions options, QObject* parent)
    : QTcpServer(parent),
      fOptions(std::move(options)),
      fBudgets(std::make_shared<BodyBudgets>(
          fOptions.anonymousBodyBytes, fOptions.smallBodyBytes, fOptions.userBodyBytes)) {}

namespace {

// Answers a refusal and keeps reading what still comes for a while, then closes.
void refuse(QTcpSocket* socket, HttpFraming::Verdict verdict, qint64 maxBody) {
  // Take the socket away from the HTTP layer: this emission reaches no later slot.
  QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
  if (socket->isTransactionStarted()) socket->commitTransaction();
  socket->readAll();
  socket->write(refusal(verdict, maxBody));
  auto* idle = new QTimer(socket);
  idle->setSingleShot(true);
  QObject::connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, idle] {
    socket->readAll();
    idle->start(kLingerIdleMs);
  });
  idle->start(kLingerIdleMs);
  QTimer::singleShot(kLingerMaxMs, socket, [socket] { socket->disconnectFromHost(); });
}

// The timers of one connection: the deadline of the request under way and the idle limit.
struct ConnectionClock {
  QTimer* deadline = nullptr;
  QTimer* idle = nullptr;
  QElapsedTimer requestStart;
  int requestSeen = 0;  // HttpFraming::RequestsBegun() when the deadline was set
};

// When the request under way must next be checked; negative when it is late now: its header
// block not in after the timeout, or its body behind the least rate since the request began.
qint64 nextCheckMs(const HttpFraming& framing, const ConnectionClock& clock, int timeoutMs) {
  const qint64 elapsed = clock.requestStart.elapsed();
  if (!framing.InBody()) return elapsed >= timeoutMs ? -1 : timeoutMs - elapsed;
  const qint64 dueBy =
      timeoutMs + framing.BodyReceived() * 1000 / GuardedTcpServer::kMinBodyBytesPerSec;
  return elapsed >= dueBy ? -1 : dueBy - elapsed + 1;
}

}  // namespace

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    socket->deleteLater();
    return;
  }
  auto framing =
      std::make_shared<HttpFraming>(fOptions.maxBodyBytes, fBudgets, fOptions.sessionOwner);
  const qint64 maxBody = fOptions.maxBodyBytes;
  const int requestTimeoutMs = fOptions.requestTimeoutMs;
  auto clock = std::make_shared<ConnectionClock>();
  // A request that is not all in by its deadline, however its bytes trickle.
  clock->deadline = new QTimer(socket);
  clock->deadline->setSingleShot(true);
  connect(clock->deadline, &QTimer::timeout, socket,
          [socket, framing, clock, maxBody, requestTimeoutMs] {
            if (!framing->MidRequest()) return;
            const qint64 next = nextCheckMs(*framing, *clock, requestTimeoutMs);
            if (next >= 0) {
              clock->deadline->start(int(std::min<qint64>(next, INT_MAX)));
              return;
            }
            framing->Release();
            refuse(socket, HttpFraming::Verdict::Timeout, maxBody);
          });
  // A connection that sends nothing, or nothing more after its answer, is closed; one whose
  // request is under way has its deadline, one whose answer is being made or sent waits for it.
  clock->idle = new QTimer(socket);
  clock->idle->setSingleShot(true);
  clock->idle->setInterval(fOptions.idleTimeoutMs);
  const auto answering = fOptions.answering;
  connect(clock->idle, &QTimer::timeout, socket, [socket, framing, clock, answering] {
    if (framing->MidRequest() || socket->bytesToWrite() > 0 || (answering && answering(socket))) {
      clock->idle->start();
      return;
    }
    socket->disconnectFromHost();
  });
  connect(socket, &QTcpSocket::bytesWritten, clock->idle, [clock] { clock->idle->start(); });
  clock->idle->start();
  // Connected before the HTTP layer's own slot (it connects when it takes the pending
  // connection), so it sees each chunk first; peek leaves the bytes for that layer.
  connect(socket, &QTcpSocket::readyRead, socket,
          [socket, framing, maxBody, clock, requestTimeoutMs] {
            clock->idle->start();
            const HttpFraming::Verdict v = framing->Feed(socket->peek(socket->bytesAvailable()));
            if (v != HttpFraming::Verdict::Ok) {
              clock->deadline->stop();
              framing->Release();
              refuse(socket, v, maxBody);
              return;
            }
            if (!framing->MidRequest()) {
              clock->deadline->stop();
              return;
            }
            if (framing->RequestsBegun() !=
                clock->requestSeen) {  // a new request: its deadline starts now
              clock->requestSeen = framing->RequestsBegun();
              clock->requestStart.start();
              clock->deadline->start(requestTimeoutMs);
            }
          });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  addPendingConnection(socket);
}

}  // namespace server
