#include "HttpGuard.h"

#include <QList>
#include <QTcpSocket>
#include <QTimer>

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
    case HttpFraming::Verdict::Ok: return {};
    case HttpFraming::Verdict::TooLarge:
      status = "413 Payload Too Large";
      text = "The request body is larger than the server accepts (" + QByteArray::number(maxBody) +
             " bytes)";
      break;
    case HttpFraming::Verdict::LengthRequired:
      status = "411 Length Required";
      text = "The request must give its body's length (Content-Length); chunked bodies are not accepted";
      break;
    case HttpFraming::Verdict::HeaderTooLarge:
      status = "431 Request Header Fields Too Large";
      text = "The request's header block is too large";
      break;
    case HttpFraming::Verdict::BadRequest:
      status = "400 Bad Request";
      text = "The request's Content-Length is not a number";
      break;
    case HttpFraming::Verdict::Busy:
      status = "503 Service Unavailable";
      text = "The server holds too many bodies of requests without a session; try again later or log in first";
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

HttpFraming::Verdict HttpFraming::Feed(const QByteArray& bytes) {
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    if (fInBody) {
      const qint64 take = std::min<qint64>(fBodyLeft, bytes.size() - pos);
      fBodyLeft -= take;
      pos += take;
      if (fBodyLeft == 0) {
        fInBody = false;
        Release();  // the body is whole: the HTTP layer answers it now
      }
      continue;
    }
    // Header block: up to and including the blank line.
    const qsizetype before = fHead.size();
    fHead.append(bytes.mid(pos));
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
  if (fBudget) fBudget->held -= fReserved;
  fReserved = 0;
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
    if (name == "transfer-encoding" && value.toLower() != "identity") return Verdict::LengthRequired;
    if (name == "content-length") {
      bool ok = false;
      length = value.toLongLong(&ok);
      if (!ok || length < 0) return Verdict::BadRequest;
      if (length > fMaxBody) return Verdict::TooLarge;
    }
    if (name == "x-session-token") token = value;
  }
  // Bodies of requests without a known session share one budget: held connections that never
  // finish their bodies cannot take the server's memory.
  if (length > 0 && fBudget && !(fKnownSession && !token.isEmpty() && fKnownSession(token))) {
    if (fBudget->held + length > fBudget->limit) return Verdict::Busy;
    fBudget->held += length;
    fReserved = length;
  }
  fBodyLeft = length;
  fInBody = length > 0;
  return Verdict::Ok;
}

GuardedTcpServer::GuardedTcpServer(GuardOptions options, QObject* parent)
    : QTcpServer(parent), fOptions(std::move(options)), fBudget(std::make_shared<AnonymousBodyBudget>()) {
  fBudget->limit = fOptions.anonymousBodyBytes;
}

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

}  // namespace

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    socket->deleteLater();
    return;
  }
  auto framing = std::make_shared<HttpFraming>(fOptions.maxBodyBytes, fBudget, fOptions.knownSession);
  const qint64 maxBody = fOptions.maxBodyBytes;
  // A request that stops coming mid-way: its header block or body not all in for the timeout.
  auto* stalled = new QTimer(socket);
  stalled->setSingleShot(true);
  stalled->setInterval(fOptions.requestTimeoutMs);
  connect(stalled, &QTimer::timeout, socket, [socket, framing, maxBody] {
    if (!framing->MidRequest()) return;
    framing->Release();
    refuse(socket, HttpFraming::Verdict::Timeout, maxBody);
  });
  // Connected before the HTTP layer's own slot (it connects when it takes the pending
  // connection), so it sees each chunk first; peek leaves the bytes for that layer.
  connect(socket, &QTcpSocket::readyRead, socket, [socket, framing, maxBody, stalled] {
    const HttpFraming::Verdict v = framing->Feed(socket->peek(socket->bytesAvailable()));
    if (v == HttpFraming::Verdict::Ok) {
      if (framing->MidRequest())
        stalled->start();
      else
        stalled->stop();
      return;
    }
    stalled->stop();
    framing->Release();
    refuse(socket, v, maxBody);
  });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  addPendingConnection(socket);
}

}  // namespace server
