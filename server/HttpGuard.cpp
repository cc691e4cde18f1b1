#include "HttpGuard.h"

#include <sys/socket.h>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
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
// The guard of a connection is the socket's child of this name.
const char* const kGuardName = "qel-connection-guard";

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

namespace {
// Rooms of which one address holds at most a share.
bool sharedByAddress(int room) {
  return room <= BodyBudgets::kAnonymous && room != BodyBudgets::kWholeLogin;
}
}  // namespace

bool BodyBudgets::Take(int room, const QString& address, qint64 bytes) {
  const bool shared = sharedByAddress(room);
  const QPair<int, QString> sender{room, address};
  const qint64 held = fHeld.value(room);
  const qint64 heldBySender = shared ? fHeldByAddress.value(sender) : 0;
  const qint64 limit = limitOf(room);
  if (held + bytes > limit || (shared && heldBySender + bytes > limit / kAddressShare))
    return false;
  fHeld[room] = held + bytes;
  if (shared) fHeldByAddress[sender] = heldBySender + bytes;
  return true;
}

void BodyBudgets::Give(int room, const QString& address, qint64 bytes) {
  const auto give = [bytes](auto& table, const auto& key) {
    const auto it = table.find(key);
    if (it == table.end()) return;
    *it -= bytes;
    if (*it <= 0) table.erase(it);
  };
  give(fHeld, room);
  if (sharedByAddress(room)) give(fHeldByAddress, QPair<int, QString>{room, address});
}

qint64 BodyBudgets::limitOf(int room) const {
  if (room == kAnonymous) return fAnonymousLimit;
  if (room == kSmall) return fSmallLimit;
  if (room == kLogin || room == kWholeLogin) return kLoginRoomBytes;
  return fUserLimit;
}

HttpFraming::Verdict HttpFraming::Feed(const QByteArray& bytes) {
  qsizetype pos = 0;
  const qint64 start = fFed;
  fFed += bytes.size();
  while (pos < bytes.size()) {
    if (fInBody) {
      const qint64 take = std::min<qint64>(fBodyLeft, bytes.size() - pos);
      // Counted as it arrives: a length announced and never sent holds no room. A login body
      // that comes whole at once, with no request of its connection waiting before it, goes to
      // the HTTP layer now and is given back at once: it is not refused for the room that
      // bodies trickled from many addresses hold.
      const bool wholeAtOnce =
          take == fBodyLength && fRoom == BodyBudgets::kLogin && fWholeEnds.empty();
      if (fBudgets && !fBudgets->Take(fRoom, fAddress, take)) {
        if (!wholeAtOnce || !fBudgets->Take(BodyBudgets::kWholeLogin, fAddress, take))
          return Verdict::Busy;
        fRoom = BodyBudgets::kWholeLogin;
      }
      fHeld += fBudgets ? take : 0;
      fBodyLeft -= take;
      pos += take;
      if (fBodyLeft == 0) {
        fInBody = false;
        requestWhole(start + pos);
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
    if (!fInBody) requestWhole(start + pos);
  }
  return Verdict::Ok;
}

void HttpFraming::requestWhole(qint64 end) {
  // The body's bytes stay counted until the HTTP layer takes the request: until then they are
  // held in the connection's buffer.
  fWholeEnds.push_back(end);
  fWholeHeld.push_back({fRoom, fHeld});
  fHeld = 0;
}

void HttpFraming::Taken(qint64 bytes) {
  fTaken += bytes;
  while (!fWholeEnds.empty() && fWholeEnds.front() <= fTaken) {
    if (fBudgets && fWholeHeld.front().second > 0)
      fBudgets->Give(fWholeHeld.front().first, fAddress, fWholeHeld.front().second);
    fWholeEnds.pop_front();
    fWholeHeld.pop_front();
  }
}

void HttpFraming::Release() {
  if (fBudgets && fHeld > 0) fBudgets->Give(fRoom, fAddress, fHeld);
  fHeld = 0;
}

HttpFraming::~HttpFraming() {
  Release();
  if (fBudgets)
    for (const auto& [room, held] : fWholeHeld)
      if (held > 0) fBudgets->Give(room, fAddress, held);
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
          : length <= BodyBudgets::kLoginBodyBytes ? BodyBudgets::kLogin
          : length <= BodyBudgets::kSmallBodyBytes ? BodyBudgets::kSmall
                                                   : BodyBudgets::kAnonymous;
  fBodyLength = length;
  fBodyLeft = length;
  fInBody = length > 0;
  return Verdict::Ok;
}

namespace {

// One connection's guard: it reads what comes before the HTTP layer does, and hands that layer
// one whole request at a time. Bytes the HTTP layer is not to see yet are held in a read
// transaction of the socket; while a whole request waits for the answer before it, the socket
// reads no more.
class ConnectionGuard final : public QObject {
public:
  ConnectionGuard(QTcpSocket* socket,
                  const GuardOptions& options,
                  std::shared_ptr<BodyBudgets> budgets)
      : QObject(socket),
        fSocket(socket),
        fOptions(options),
        fFraming(options.maxBodyBytes,
                 std::move(budgets),
                 options.sessionOwner,
                 socket->peerAddress().toString()) {
    setObjectName(QLatin1String(kGuardName));
    fDeadline.setSingleShot(true);
    fWriteDeadline.setSingleShot(true);
    fIdle.setSingleShot(true);
    fIdle.setInterval(fOptions.idleTimeoutMs);
    connect(&fDeadline, &QTimer::timeout, this, [this] { checkRequestDeadline(); });
    connect(&fWriteDeadline, &QTimer::timeout, this, [this] { checkWriteDeadline(); });
    connect(&fIdle, &QTimer::timeout, this, [this] { idle(); });
    connect(socket, &QTcpSocket::readyRead, this, [this] { beforeHttpLayer(); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
      fIdle.start();
      resume();
    });
    fIdle.start();
  }

  // Connected after the HTTP layer's own slot: what it took of the bytes it was shown.
  void FollowHttpLayer() {
    connect(fSocket, &QTcpSocket::readyRead, this, [this] { afterHttpLayer(); });
  }

  void AnswerBegun() { ++fAnswersBeingMade; }
  void AnswerMade() { fAnswersBeingMade = std::max(0, fAnswersBeingMade - 1); }

  void AnswerWritten() {
    if (fRefused) return;
    if (fSocket->bytesToWrite() > 0 && !fWriteClock.isValid()) {
      fWriteClock.start();
      fWriteTotal = fSocket->bytesToWrite();
      fWriteDeadline.start(0);
    }
    resume();
  }

private:
  bool busy() const { return fSocket->bytesToWrite() > 0 || fAnswersBeingMade > 0; }

  void beforeHttpLayer() {
    if (fRefused) return;
    fIdle.start();
    QByteArray fresh;
    if (fHolding) {
      fresh = fSocket->read(fSocket->bytesAvailable());  // past what the transaction read before
    } else {
      const qint64 available = fSocket->bytesAvailable();
      if (available > fFedAhead) fresh = fSocket->peek(available).mid(fFedAhead);
      fFedAhead = available;
    }
    if (!fresh.isEmpty()) {
      const HttpFraming::Verdict v = fFraming.Feed(fresh);
      if (v != HttpFraming::Verdict::Ok) {
        refuse(v);
        return;
      }
      if (fFraming.MidRequest() && fFraming.RequestsBegun() != fRequestSeen) {
        fRequestSeen = fFraming.RequestsBegun();  // a new request: its deadline starts now
        fRequestClock.start();
        fDeadline.start(fOptions.requestTimeoutMs);
      }
      if (!fFraming.MidRequest()) fDeadline.stop();
    }
    settle();
    fInHttpLayer = true;
    fAvailableBeforeHttp = fSocket->bytesAvailable();
  }

  void afterHttpLayer() {
    if (fRefused || !fInHttpLayer) return;
    fInHttpLayer = false;
    const qint64 available = fSocket->bytesAvailable();
    if (!fHolding) {
      if (available < fAvailableBeforeHttp) fFraming.Taken(fAvailableBeforeHttp - available);
      fFedAhead = available;
    }
    settle();
  }

  // The HTTP layer is shown the next whole request when no answer of this connection waits;
  // else what has come is held, and once a whole request waits, no more is read.
  void settle() {
    if (fRefused || fInHttpLayer) return;
    const bool waiting = busy();
    const bool letThrough = fFraming.WholeAhead() > 0 && !waiting;
    if (letThrough && fHolding) {
      fSocket->rollbackTransaction();
      fHolding = false;
      fFedAhead = fSocket->bytesAvailable();
    } else if (!letThrough && !fHolding && fSocket->bytesAvailable() > 0 &&
               !fSocket->isTransactionStarted()) {
      fSocket->startTransaction();
      fSocket->skip(fSocket->bytesAvailable());  // fed already
      fHolding = true;
      fFedAhead = 0;
    }
    const bool pause = waiting || fFraming.WholeAhead() > 0;
    if (pause != fPaused) {
      fPaused = pause;
      // A limit below what the buffer holds stops reading from the network; 0 lifts it.
      fSocket->setReadBufferSize(pause ? 1 : 0);
      if (pause) {
        fDeadline.stop();  // a request the server does not read is not late
      } else if (fFraming.MidRequest()) {
        fRequestClock.start();
        fDeadline.start(fOptions.requestTimeoutMs);
      }
    }
  }

  // An answer was written or made, or taken by the client: the next request may go through.
  void resume() {
    if (fRefused) return;
    if (fSocket->bytesToWrite() == 0) {
      fWriteClock.invalidate();
      fWriteDeadline.stop();
    }
    const bool wasHolding = fHolding;
    settle();
    if (wasHolding && !fHolding && fSocket->bytesAvailable() > 0)
      QMetaObject::invokeMethod(fSocket, &QIODevice::readyRead, Qt::QueuedConnection);
  }

  // How long the bytes of a transfer begun `elapsedMs` ago may still take, `done` of them being
  // through: the grace, then the least rate. Negative when it is late.
  qint64 dueInMs(qint64 elapsedMs, qint64 done) const {
    const qint64 dueBy =
        fOptions.requestTimeoutMs + done * 1000 / std::max<qint64>(1, fOptions.minBytesPerSec);
    return elapsedMs >= dueBy ? -1 : dueBy - elapsedMs + 1;
  }

  // The request under way: its header block in within the timeout, its body coming at the least
  // rate since the request began.
  void checkRequestDeadline() {
    if (fRefused || !fFraming.MidRequest() || fPaused) return;
    const qint64 elapsed = fRequestClock.elapsed();
    const qint64 next =
        fFraming.InBody()
            ? dueInMs(elapsed, fFraming.BodyReceived())
            : (elapsed >= fOptions.requestTimeoutMs ? -1 : fOptions.requestTimeoutMs - elapsed);
    if (next >= 0) {
      fDeadline.start(int(std::min<qint64>(next, INT_MAX)));
      return;
    }
    refuse(HttpFraming::Verdict::Timeout);
  }

  // The answer being read: taken by the client at the least rate since it was written, or the
  // connection is closed, and the answer with it.
  void checkWriteDeadline() {
    if (fRefused || !fWriteClock.isValid()) return;
    const qint64 left = fSocket->bytesToWrite();
    if (left == 0) return;
    const qint64 next = dueInMs(fWriteClock.elapsed(), fWriteTotal - left);
    if (next >= 0) {
      fWriteDeadline.start(int(std::min<qint64>(next, INT_MAX)));
      return;
    }
    // Reset: a plain close would leave the unread answer with the system, which keeps offering
    // it to a client that takes nothing.
    fRefused = true;
    const linger reset{1, 0};
    ::setsockopt(int(fSocket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    fSocket->abort();
  }

  // A connection that sends nothing, or nothing more after its answer, is closed; one whose
  // request is under way has its deadline, one whose answer is being made or read waits for it.
  void idle() {
    if (fRefused) return;
    if (fFraming.MidRequest() || fFraming.WholeAhead() > 0 || busy()) {
      fIdle.start();
      return;
    }
    fSocket->disconnectFromHost();
  }

  // Answers a refusal and keeps reading what still comes for a while, then closes.
  void refuse(HttpFraming::Verdict verdict) {
    fRefused = true;
    fDeadline.stop();
    fWriteDeadline.stop();
    fIdle.stop();
    fFraming.Release();
    QTcpSocket* socket = fSocket;
    // Take the socket away from the HTTP layer: this emission reaches no later slot.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted()) socket->commitTransaction();
    socket->setReadBufferSize(0);
    socket->readAll();
    socket->write(refusal(verdict, fOptions.maxBodyBytes));
    auto* linger = new QTimer(socket);
    linger->setSingleShot(true);
    QObject::connect(linger, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, linger] {
      socket->readAll();
      linger->start(kLingerIdleMs);
    });
    linger->start(kLingerIdleMs);
    QTimer::singleShot(kLingerMaxMs, socket, [socket] { socket->disconnectFromHost(); });
  }

  QTcpSocket* fSocket;           // the parent
  const GuardOptions& fOptions;  // the server's, which outlives its connections
  HttpFraming fFraming;
  bool fHolding = false;  // in a read transaction of ours: the HTTP layer sees nothing
  bool fPaused = false;   // the socket reads nothing from the network
  bool fRefused = false;
  bool fInHttpLayer = false;
  qint64 fFedAhead = 0;  // not holding: bytes at the front of the socket's buffer already fed
  qint64 fAvailableBeforeHttp = 0;
  int fRequestSeen = 0;  // HttpFraming::RequestsBegun() when the deadline was set
  int fAnswersBeingMade = 0;
  QElapsedTimer fRequestClock;
  QElapsedTimer fWriteClock;  // valid while an answer is being read
  qint64 fWriteTotal = 0;
  QTimer fDeadline;
  QTimer fWriteDeadline;
  QTimer fIdle;
};

ConnectionGuard* guardOf(QTcpSocket* socket) {
  return static_cast<ConnectionGuard*>(
      socket->findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly));
}

}  // namespace

GuardedTcpServer::GuardedTcpServer(GuardOptions options, QObject* parent)
    : QTcpServer(parent),
      fOptions(std::move(options)),
      fBudgets(std::make_shared<BodyBudgets>(
          fOptions.anonymousBodyBytes, fOptions.smallBodyBytes, fOptions.userBodyBytes)) {}

void GuardedTcpServer::FollowHttpLayer() {
  // Emitted after the HTTP layer's own slot, which takes the new connections and connects to them.
  connect(this, &QTcpServer::newConnection, this, &GuardedTcpServer::connectionsTaken);
}

void GuardedTcpServer::connectionsTaken() {
  for (QTcpSocket* socket : std::as_const(fNewSockets))
    if (ConnectionGuard* guard = guardOf(socket)) guard->FollowHttpLayer();
  fNewSockets.clear();
}

void GuardedTcpServer::AnswerBegun(QTcpSocket* socket) {
  if (ConnectionGuard* guard = socket ? guardOf(socket) : nullptr) guard->AnswerBegun();
}

void GuardedTcpServer::AnswerMade(QTcpSocket* socket) {
  if (ConnectionGuard* guard = socket ? guardOf(socket) : nullptr) guard->AnswerMade();
}

void GuardedTcpServer::AnswerWritten(QTcpSocket* socket) {
  if (ConnectionGuard* guard = socket ? guardOf(socket) : nullptr) guard->AnswerWritten();
}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    socket->deleteLater();
    return;
  }
  // Connected before the HTTP layer's own slot (it connects when it takes the pending
  // connection), so it sees each chunk first.
  new ConnectionGuard(socket, fOptions, fBudgets);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QObject::destroyed, this, [this, socket] { fNewSockets.removeAll(socket); });
  fNewSockets.append(socket);
  addPendingConnection(socket);
}

}  // namespace server
