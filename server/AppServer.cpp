#include "AppServer.h"

#include "BoardBuilder.h"
#include "FairPool.h"
#include "HttpGuard.h"
#include "SeedCorpusBoard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QMutex>
#include <QPasswordDigestor>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcServer, "qel.server")

namespace server {

// --- Reply -----------------------------------------------------------------------------------

Reply Reply::Json(const QJsonObject& object) {
  Reply r;
  r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return r;
}

Reply Reply::Result(const QJsonValue& value) {
  return Json(QJsonObject{{QStringLiteral("result"), value}});
}

Reply Reply::Table(const MemTable& table) {
  Reply r;
  r.body = table.ToJsonText();
  return r;
}

Reply Reply::Bytes(const QByteArray& bytes, const QByteArray& contentType) {
  Reply r;
  r.body = bytes;
  r.contentType = contentType;
  return r;
}

// --- Call ------------------------------------------------------------------------------------

RequestCopy::RequestCopy(const QHttpServerRequest& request)
    : fQuery(request.query()), fBody(request.body()), fRemote(request.remoteAddress()) {
  static const QHash<QHttpServerRequest::Method, QByteArray> kMethods = {
      {QHttpServerRequest::Method::Get, "GET"},
      {QHttpServerRequest::Method::Post, "POST"},
      {QHttpServerRequest::Method::Put, "PUT"},
      {QHttpServerRequest::Method::Delete, "DELETE"},
      {QHttpServerRequest::Method::Head, "HEAD"},
      {QHttpServerRequest::Method::Patch, "PATCH"},
      {QHttpServerRequest::Method::Options, "OPTIONS"}};
  fMethod = kMethods.value(request.method(), "?");
  fPath = request.url().path(QUrl::FullyEncoded);
  while (fPath.startsWith(u'/')) fPath.remove(0, 1);
  while (fPath.endsWith(u'/')) fPath.chop(1);
  fHeaders = request.headers();
  fClose = value("Connection").toLower().contains("close");
}

QByteArray RequestCopy::value(const QByteArray& name) const {
  for (const auto& [key, v] : fHeaders)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

Call::Call(const RequestCopy& request, QStringList args, QSqlDatabase& db)
    : fRequest(request), fArgs(std::move(args)), fDb(db) {}

int Call::ArgInt(int index) const {
  bool ok = false;
  const int v = Arg(index).toInt(&ok);
  if (!ok) throw HttpError{400, QStringLiteral("The path parameter \"%1\" must be an integer").arg(Arg(index))};
  return v;
}

bool Call::HasQuery(const QString& name) const {
  for (const auto& item : fRequest.query().queryItems(QUrl::FullyDecoded))
    if (item.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString Call::Query(const QString& name) const {
  for (const auto& item : fRequest.query().queryItems(QUrl::FullyDecoded))
    if (item.first.compare(name, Qt::CaseInsensitive) == 0) return item.second;
  return {};
}

int Call::QueryInt(const QString& name) const {
  if (!HasQuery(name)) throw HttpError{400, QStringLiteral("The parameter \"%1\" is missing").arg(name)};
  bool ok = false;
  const int v = Query(name).trimmed().toInt(&ok);
  if (!ok) throw HttpError{400, QStringLiteral("The parameter \"%1\" must be an integer").arg(name)};
  return v;
}

int Call::QueryInt(const QString& name, int def) const {
  return HasQuery(name) ? QueryInt(name) : def;
}

const QJsonObject& Call::Body() {
  if (fBodyParsed) return fBody;
  const QByteArray body = fRequest.body();
  if (body.trimmed().isEmpty()) throw HttpError{400, QStringLiteral("The request needs a JSON object as its body")};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError)
    throw HttpError{400, QStringLiteral("Malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString())};
  if (!doc.isObject()) throw HttpError{400, QStringLiteral("The request body must be a JSON object")};
  fBody = doc.object();
  fBodyParsed = true;
  return fBody;
}

QString Call::BodyString(const QString& name, bool required) {
  const QJsonValue v = Body().value(name);
  if (v.isUndefined() || v.isNull()) {
    if (required) throw HttpError{400, QStringLiteral("The field \"%1\" is missing").arg(name)};
    return {};
  }
  if (!v.isString()) throw HttpError{400, QStringLiteral("The field \"%1\" must be a text").arg(name)};
  return v.toString();
}

int64_t Call::BodyInt(const QString& name, bool required, int64_t def) {
  const QJsonValue v = Body().value(name);
  if (v.isUndefined() || v.isNull()) {
    if (required) throw HttpError{400, QStringLiteral("The field \"%1\" is missing").arg(name)};
    return def;
  }
  const double d = v.toDouble();
  if (!v.isDouble() || d != std::trunc(d) || std::fabs(d) > 9.0e15)
    throw HttpError{400, QStringLiteral("The field \"%1\" must be an integer").arg(name)};
  return int64_t(d);
}

bool Call::BodyBool(const QString& name, bool required, bool def) {
  const QJsonValue v = Body().value(name);
  if (v.isUndefined() || v.isNull()) {
    if (required) throw HttpError{400, QStringLiteral("The field \"%1\" is missing").arg(name)};
    return def;
  }
  if (!v.isBool()) throw HttpError{400, QStringLiteral("The field \"%1\" must be true or false").arg(name)};
  return v.toBool();
}

QByteArray Call::BodyBase64(const QString& name, bool required) {
  const QString text = BodyString(name, required);
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw HttpError{400, QStringLiteral("The field \"%1\" must be base64 text").arg(name)};
  return *decoded;
}

void Call::Require(int right) const {
  if (!fUser.Allow(right)) throw HttpError{403, QStringLiteral("Your account does not have the right to do this")};
}

// --- SQL helpers ------------------------------------------------------------------------------

TestHold::TestHold(const QString& hold) {
  if (hold.isEmpty() || !QFile::exists(hold)) return;
  fMarker = hold + QStringLiteral(".held");
  QFile(fMarker).open(QIODevice::WriteOnly);
  while (QFile::exists(hold)) QThread::msleep(10);
}

TestHold::~TestHold() {
  if (!fMarker.isEmpty()) QFile::remove(fMarker);
}

namespace {

// The server's threads write one at a time, each in its turn: SQLite's own wait for its write lock
// polls, and under load a thread polled past its timeout while the others kept writing ("database
// is locked"). A write transaction holds the turn from its beginning to its end, a single write
// statement while it runs. A handler on the serving thread reads without the turn (the log keeps
// what was committed readable while a worker writes), takes it at its first write and keeps it to
// its end: what it read must not have been written under it by another thread meanwhile (SQLite
// refuses a write on a connection whose reading began before another connection's write, and
// what was read decided what is written). If another thread had the turn since the handler began,
// the handler runs again from the start holding the turn (it has written nothing yet). The
// serving thread never waits for the turn: when a worker holds it at the handler's first write,
// the call runs again from its start on a worker, which waits for it instead (a small write
// behind a large one held up everyone's calls). Transactions are short: long work (an archive
// rewritten) is done before them. A thread that holds the turn takes it again at no cost.
QMutex& writeGate() {
  static QMutex gate;
  return gate;
}
thread_local int tTurns = 0;
std::atomic<quint64> gTurnsGiven = 0;  // turns given back: writes another thread may have made
// The serving thread's handler that has not written yet: the turns given when it began.
thread_local std::optional<quint64> tReadingSince;
thread_local bool tKeptToHandlerEnd = false;

// Thrown at a handler's first write when another thread wrote since the handler began reading.
struct StaleReads {};
// Thrown on the serving thread at a handler's first write while a worker holds the turn: the
// serving thread never waits for a worker's write, the call runs on a worker instead.
struct TurnTaken {};
// Set while the serving thread runs a handler.
thread_local bool tServing = false;

void takeTurn() {
  if (tTurns++ != 0) return;
  if (!tServing) {
    writeGate().lock();
  } else if (!writeGate().tryLock()) {
    --tTurns;
    throw TurnTaken{};
  }
  if (!tReadingSince) return;
  const bool stale = gTurnsGiven.load() != *tReadingSince;
  tReadingSince.reset();
  if (stale) {
    --tTurns;
    writeGate().unlock();
    throw StaleReads{};
  }
  ++tTurns;  // given back when the handler ends
  tKeptToHandlerEnd = true;
}
void giveTurn() {
  if (--tTurns != 0) return;
  ++gTurnsGiven;
  writeGate().unlock();
}

// Tests hold a worker's call at its commit while a file exists (see ServerOptions::holdCommits).
QString& commitHold() {
  static QString path;
  return path;
}
// Set once a worker's call reached a commit (held there, if at all, not again at its end).
thread_local bool tCommitting = false;
// Set while a worker runs a call: true once the caller's connection has closed.
thread_local const std::atomic<bool>* tCallerGone = nullptr;
// The transactions the thread has begun and not ended: a write outside one commits at once.
thread_local int tOpenTransactions = 0;

// How long a write waits when another program holds the database's write lock: the serving
// thread's connection waits in SQLite (briefly: it holds up everyone meanwhile), a worker's
// connection does not wait in SQLite but here, outside its turn, so that the serving thread
// is not held up behind it.
constexpr int kServingBusyMs = 5000;
constexpr int kWorkerBusyMs = 30000;
thread_local int tBusyRetryMs = 0;  // kWorkerBusyMs on the threads of ThreadDatabase

bool isBusy(const QSqlError& error) {
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
  constexpr int kSqliteBusy = 5, kSqliteLocked = 6;
  return ok && (code == kSqliteBusy || code == kSqliteLocked);
}

// Runs a prepared statement that writes in the thread's turn; keeps the turn when asked and the
// statement ran (a transaction's beginning). Every write of the server goes through here, so a
// statement that commits (a transaction's COMMIT, or a write outside a transaction) is where a
// worker's call commits: a test may hold it there, and nothing is committed for a caller who has
// gone (nobody would learn that it was stored: a caller who gave up tries again or not at all).
// A read of the connection still under way when the connection starts to write: its snapshot is
// older than a commit another connection may have made since, and then SQLite refuses the write
// however long it waits. The SQL of such a read, or nothing.
QString lingeringRead(const QSqlQuery& q) {
  const QVariant connection = q.driver()->handle();
  if (!connection.isValid() || qstrcmp(connection.typeName(), "sqlite3*") != 0) return {};
  sqlite3* db = *static_cast<sqlite3* const*>(connection.data());
  const QVariant own = q.result()->handle();
  const sqlite3_stmt* self =
      own.isValid() ? *static_cast<sqlite3_stmt* const*>(own.data()) : nullptr;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
    if (s != self && sqlite3_stmt_busy(s) && sqlite3_stmt_readonly(s))
      return QString::fromUtf8(sqlite3_sql(s));
  return {};
}

bool execInTurn(QSqlQuery& q, bool keepTurn, bool commits) {
  // A write that begins a write transaction (its own, or a BEGIN) with a read of the connection
  // still open could only succeed by luck: that is a fault of the handler, told at once.
  if (tOpenTransactions == 0) {
    if (const QString read = lingeringRead(q); !read.isEmpty()) {
      qCWarning(lcServer) << "a read is still open where the connection writes:" << read
                          << "before" << q.lastQuery();
      throw HttpError{500, QStringLiteral("Database error")};
    }
  }
  std::optional<TestHold> held;  // settled once the statement has run
  QElapsedTimer waited;
  waited.start();
  for (int pauseMs = 1;; pauseMs = std::min(2 * pauseMs, 50)) {
    const bool own = tTurns == 0;  // a turn held already is not given back to wait
    takeTurn();
    if (commits && tCallerGone) {
      tCommitting = true;
      if (!held) held.emplace(commitHold());
      if (tCallerGone->load()) {
        giveTurn();
        throw HttpError{408, QStringLiteral("The request was given up: nothing was stored")};
      }
    }
    const bool ran = q.exec();
    if (!ran || !keepTurn) giveTurn();
    if (ran || !own || !isBusy(q.lastError()) || waited.elapsed() >= tBusyRetryMs) return ran;
    QThread::msleep(pauseMs);
  }
}

bool isWrite(const QString& sql) {
  static const QRegularExpression kWrite(
      QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|REPLACE|CREATE|ALTER|DROP)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return kWrite.match(sql).hasMatch();
}

}  // namespace

QSqlQuery Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) ThrowDatabaseError(q.lastError(), sql);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!(isWrite(sql) ? execInTurn(q, false, tOpenTransactions == 0) : q.exec()))
    ThrowDatabaseError(q.lastError(), sql);
  return q;
}

void ThrowDatabaseError(const QSqlError& error, const QString& sql) {
  // The database's own text names tables and columns: it goes to the log, never to the caller.
  qCWarning(lcServer) << "database error:" << error.text() << error.nativeErrorCode() << sql;
  constexpr int kSqliteFull = 13, kSqliteIoErr = 10;  // primary result codes (the low byte)
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
  if (ok && (code == kSqliteFull || code == kSqliteIoErr))
    throw HttpError{
        507, QStringLiteral(
                 "The server could not write its database: its disk is full (or failing). Nothing "
                 "was stored; try again later")};
  throw HttpError{500, QStringLiteral("Database error")};
}

MemTable EmptyTable(const FieldList& fields) {
  MemTable table;
  for (const auto& [name, type] : fields) table.AddField(name, type);
  table.MarkAllLoaded();
  return table;
}

MemTable PostedRows(Call& call, const FieldList& fields) {
  // Counted before the table is built: a request of many rows is refused before it costs more.
  if (const qsizetype rows = call.Body().value(QStringLiteral("rows")).toArray().size();
      rows > kMaxPostedRows)
    throw HttpError{413, QStringLiteral("A request may store at most %1 rows, not %2")
                             .arg(kMaxPostedRows)
                             .arg(rows)};
  MemTable posted = MemTable::FromJson(call.Body());  // a malformed table raises, answered with 400
  for (int c = 0; c < posted.FieldCount(); ++c) {
    const MemTable::FieldDef& def = posted.FieldDefAt(c);
    const auto known = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
      return f.first.compare(def.name, Qt::CaseInsensitive) == 0;
    });
    if (known == fields.end()) throw HttpError{400, QStringLiteral("Unknown field \"%1\"").arg(def.name)};
    if (known->second != def.type)
      throw HttpError{400, QStringLiteral("The field \"%1\" must be of type %2").arg(def.name, MemTable::TypeName(known->second))};
  }
  if (posted.IsEmpty()) throw HttpError{400, QStringLiteral("The table holds no row to store")};
  for (int c = 0; c < posted.FieldCount(); ++c) {
    if (posted.FieldDefAt(c).type != FieldType::String) continue;
    for (int r = 0; r < posted.RecordCount(); ++r)
      if (const qsizetype length = posted.Cell(r, c).toString().size(); length > kMaxPostedTextChars)
        throw HttpError{413, QStringLiteral("The field \"%1\" of row %2 may have at most %3 characters, not %4")
                                 .arg(posted.FieldDefAt(c).name)
                                 .arg(r + 1)
                                 .arg(kMaxPostedTextChars)
                                 .arg(length)};
  }
  return posted;
}

QVariant PostedCell(const MemTable& table, int row, const QString& name) {
  const int c = table.FieldIndex(name);
  return c < 0 ? QVariant() : table.Cell(row, c);
}

MemTable ToTable(QSqlQuery& query, const FieldList& fields) {
  MemTable table;
  for (const auto& [name, type] : fields) table.AddField(name, type);
  int row = 0;
  while (query.next()) {
    table.Append();
    for (int c = 0; c < table.FieldCount(); ++c) table.SetCell(row, c, query.value(c));
    ++row;
  }
  table.MarkAllLoaded();
  table.First();
  return table;
}

Transaction::Transaction(QSqlDatabase& db) : fDb(db) {
  QSqlQuery begin(fDb);
  const QString sql = QStringLiteral("BEGIN IMMEDIATE");
  if (!begin.prepare(sql) || !execInTurn(begin, true, false)) ThrowDatabaseError(begin.lastError(), sql);
  ++tOpenTransactions;
}

Transaction::~Transaction() {
  if (fDone) return;
  QSqlQuery rollback(fDb);  // nothing half-done survives a failed call
  rollback.exec(QStringLiteral("ROLLBACK"));
  --tOpenTransactions;
  giveTurn();
}

void Transaction::Commit() {
  QSqlQuery commit(fDb);
  const QString sql = QStringLiteral("COMMIT");
  if (!commit.prepare(sql) || !execInTurn(commit, false, true))
    ThrowDatabaseError(commit.lastError(), sql);
  fDone = true;
  --tOpenTransactions;
  giveTurn();
}

WriteTurn::WriteTurn(When when) {
  if (when == When::Now) {
    takeTurn();
    fTaken = true;
  } else {
    tReadingSince = gTurnsGiven.load();
  }
}

WriteTurn::~WriteTurn() {
  tReadingSince.reset();
  if (tKeptToHandlerEnd) {
    tKeptToHandlerEnd = false;
    giveTurn();
  } else if (fTaken) {
    giveTurn();
  }
}

namespace {

// A connection of one worker thread, closed when the thread ends.
struct ThreadConnection {
  QString name;
  QSqlDatabase db;
  ~ThreadConnection() {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }
};

}  // namespace

QSqlDatabase& ThreadDatabase(const QString& dbPath) {
  thread_local std::map<QString, std::unique_ptr<ThreadConnection>> connections;
  std::unique_ptr<ThreadConnection>& c = connections[dbPath];
  if (!c) {
    auto made = std::make_unique<ThreadConnection>();
    made->name =
        QStringLiteral("qelserver-worker-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    made->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), made->name);
    made->db.setDatabaseName(dbPath);
    made->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));  // see execInTurn
    tBusyRetryMs = kWorkerBusyMs;
    if (!made->db.open()) {
      const QSqlError error = made->db.lastError();
      made.reset();
      ThrowDatabaseError(error, QStringLiteral("open"));
    }
    Exec(made->db, QStringLiteral("PRAGMA synchronous=NORMAL"));  // as the serving connection's
    Exec(made->db, QStringLiteral("PRAGMA foreign_keys=ON"));
    c = std::move(made);
  }
  return c->db;
}

QByteArray HashSecret(const QByteArray& secret, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret, salt, iterations, 32);
}

// --- AppServer --------------------------------------------------------------------------------

AppServer::AppServer(const ServerOptions& options, QObject* parent)
    : QAbstractHttpServer(parent), fOptions(options), fLoginThrottle(options.loginAddressAttempts) {
  fConnectionName = QStringLiteral("qelserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  fDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConnectionName);
  fDb.setDatabaseName(options.dbPath);
  fDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kServingBusyMs));
  if (!fDb.open()) throw HttpError{500, QStringLiteral("Cannot open the database: ") + fDb.lastError().text()};
  Exec(fDb, QStringLiteral("PRAGMA journal_mode=WAL"));
  // With the write-ahead log, a commit is kept safe from a crash of the server without waiting
  // for the disk; only a power loss may take the last ones back. Waiting for the disk at each
  // commit was the most of a small write's time.
  Exec(fDb, QStringLiteral("PRAGMA synchronous=NORMAL"));
  Exec(fDb, QStringLiteral("PRAGMA foreign_keys=ON"));
  CreateSchema(fDb);
  SeedDemoData(fDb, fOptions);
  SeedCorpusBoard(fDb, fOptions.seedBoardDir);
  if (!fOptions.searchToken.isEmpty())
    Exec(fDb, QStringLiteral("UPDATE settings SET value = ? WHERE key = 'nexartoken'"), {fOptions.searchToken});
  // The pools: database work of the routes that may take long, members unpacked (threads kept
  // apart from the builds, so a small read of one user does not wait for another's board), and
  // boards built in processes of their own, two at a time (each may take its memory bound).
  commitHold() = fOptions.holdCommits;
  HoldArchiveChecks(fOptions.holdArchiveChecks);
  QSqlQuery known = Exec(
      fDb, QStringLiteral("SELECT username, address, lastlogin FROM loginaddresses WHERE "
                          "lastlogin > ?"),
      {QDateTime::currentSecsSinceEpoch() - LoginThrottle::kKnownSecs});
  while (known.next())
    fLoginThrottle.Known(known.value(0).toString(), known.value(1).toString(),
                         QDateTime::fromSecsSinceEpoch(known.value(2).toLongLong(), Qt::UTC));
  fDbPool = new FairPool(std::max(2, QThread::idealThreadCount() / 2), this);
  fUnpackPool = new FairPool(4, this);
  fBuilds = new BoardBuilds(
      {fOptions.boardBuilder, fOptions.boardMemoryBytes, fOptions.boardTimeoutMs}, 2, this);
  registerRoutes();
}

AppServer::~AppServer() {
  // The pools end before the connection their work may still be given back through.
  delete fBuilds;
  delete fUnpackPool;
  delete fDbPool;
  fDb.close();
  fDb = QSqlDatabase();
  QSqlDatabase::removeDatabase(fConnectionName);
}

quint16 AppServer::Listen(quint16 port) {
  GuardOptions guard;
  guard.maxBodyBytes = fOptions.maxBodyBytes;
  guard.anonymousBodyBytes = fOptions.anonymousBodyBytes;
  guard.userBodyBytes = fOptions.userBodyBytes;
  guard.requestTimeoutMs = fOptions.requestTimeoutMs;
  guard.minBytesPerSec = fOptions.minBytesPerSec;
  guard.idleTimeoutMs = fOptions.idleTimeoutMs;
  guard.sessionOwner = [this](const QByteArray& token) {
    const auto it = fSessions.constFind(token);
    return it == fSessions.cend() ? 0 : it->licenseId;
  };
  auto* tcp = new GuardedTcpServer(std::move(guard), this);
  if (!tcp->listen(QHostAddress::LocalHost, port)) {
    qCWarning(lcServer) << "cannot listen:" << tcp->errorString();
    tcp->deleteLater();
    return 0;
  }
  bind(tcp);
  tcp->FollowHttpLayer();
  return tcp->serverPort();
}

QByteArray AppServer::NewSession(int licenseId, int appId) {
  QByteArray raw(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                       reinterpret_cast<quint32*>(raw.data() + raw.size()));
  const QByteArray token = raw.toHex();
  fSessions.insert(token, Session{licenseId, appId, QDateTime::currentDateTimeUtc()});
  return token;
}

void AppServer::EndSession(const QByteArray& token) {
  fSessions.remove(token);
}

bool AppServer::LoadUser(int licenseId, ServerUser& user) {
  QSqlQuery q = Exec(fDb,
                     QStringLiteral(
                         "SELECT u.licenseid, u.username, u.companyid, c.name, c.brvcoid, "
                         "u.officeid, u.currencyid, u.currencyabbr, u.countryid, u.countryabbr, "
                         "u.mail, u.fulladdress, u.rights FROM users u JOIN companies c ON "
                         "c.id = u.companyid WHERE u.licenseid = ?"),
                     {licenseId});
  if (!q.next()) return false;
  user.LicenseID = q.value(0).toInt();
  user.UserName = q.value(1).toString();
  user.TrnCoID = q.value(2).toInt();
  user.TrnCoName = q.value(3).toString();
  user.BrvCoID = q.value(4).toInt();
  user.BrvCoName = user.BrvCoID > 0 ? user.TrnCoName : QString();
  user.OfficeID = q.value(5).toInt();
  user.CurrencyID = q.value(6).toInt();
  user.CurrencyAbbr = q.value(7).toString();
  user.CountryID = q.value(8).toInt();
  user.CountryAbbr = q.value(9).toString();
  user.Mail = q.value(10).toString();
  user.FullAddress = q.value(11).toString();
  user.Rights = q.value(12).toUInt();
  return true;
}

void AppServer::addRoute(
    const char* method, const QString& path, bool needsSession, Handler handler, Runs runs) {
  fRoutes.push_back(Route{method, path.split(u'/'), needsSession, std::move(handler), runs});
}

void AppServer::addDatabaseRoute(const char* method,
                                 const QString& path,
                                 bool needsSession,
                                 Handler handler) {
  addRoute(method, path, needsSession, std::move(handler), Runs::Database);
}

void AppServer::addHeavyRoute(const char* method,
                              const QString& path,
                              bool needsSession,
                              Handler handler) {
  addRoute(method, path, needsSession, std::move(handler), Runs::Heavy);
}

Reply AppServer::dispatch(const RequestCopy& request) {
  const QByteArray& method = request.Method();
  const QString& path = request.Path();
  const QStringList segments = path.split(u'/');

  bool pathKnown = false;
  for (const Route& route : fRoutes) {
    if (route.segments.size() != segments.size()) continue;
    QStringList args;
    bool match = true;
    for (qsizetype i = 0; i < segments.size() && match; ++i) {
      if (route.segments[i] == u"{}")
        args.append(QUrl::fromPercentEncoding(segments[i].toUtf8()));
      else
        match = route.segments[i].compare(segments[i], Qt::CaseInsensitive) == 0;
    }
    if (!match) continue;
    pathKnown = true;
    if (route.method != method) continue;

    Call call(request, args, fDb);
    call.AppId = request.value("X-App-Id").toInt();
    if (route.needsSession) {
      const QByteArray token = request.value("X-Session-Token");
      if (token.isEmpty()) throw HttpError{401, QStringLiteral("Not logged in: the request has no session token")};
      auto it = fSessions.find(token);
      const QDateTime now = QDateTime::currentDateTimeUtc();
      if (it != fSessions.end() && it->lastUse.secsTo(now) > qint64(fOptions.sessionIdleHours) * 3600) {
        fSessions.erase(it);
        it = fSessions.end();
      }
      if (it == fSessions.end()) throw HttpError{401, QStringLiteral("Unknown or expired session: please log in again")};
      it->lastUse = now;
      ServerUser user;
      if (!LoadUser(it->licenseId, user)) {
        fSessions.erase(it);
        throw HttpError{401, QStringLiteral("The session's user no longer exists")};
      }
      call.SetUser(user);
      if (call.AppId == 0) call.AppId = it->appId;
    }
    logRequest(method, path, call.AppId);
    if (route.runs == Runs::Serving) {
      if (std::optional<Reply> reply = runServing(route.handler, call)) {
        reply->heavyUser = call.User().LicenseID;
        return std::move(*reply);
      }
      // A worker holds the write turn: the call runs on a worker instead, from its start (it
      // has written nothing), and waits there for the turn.
    }
    // The handler runs on a worker with the worker's connection; its call is made there anew
    // from what was settled here, and its body is parsed there.
    auto gone = std::make_shared<std::atomic<bool>>(false);
    Reply reply = onWorker(
        [handler = route.handler, request, args, user = call.User(), appId = call.AppId,
         gone](QSqlDatabase& db) {
          Call worker(request, args, db);
          worker.SetUser(user);
          worker.AppId = appId;
          worker.SetCallerGone(gone);
          return handler(worker);
        },
        gone);
    reply.heavy = route.runs == Runs::Heavy;
    reply.heavyUser = call.User().LicenseID;
    return reply;
  }
  if (pathKnown) throw HttpError{405, QStringLiteral("The resource does not accept %1").arg(QString::fromLatin1(method))};
  throw HttpError{404, QStringLiteral("Resource not found: %1").arg(path)};
}

std::optional<Reply> AppServer::runServing(const Handler& handler, Call& call) {
  tServing = true;
  const auto done = qScopeGuard([] { tServing = false; });
  for (auto when = WriteTurn::When::AtFirstWrite;; when = WriteTurn::When::Now) {
    try {
      const WriteTurn turn(when);  // see writeGate
      return handler(call);
    } catch (const StaleReads&) {  // run again holding the turn from the start
    } catch (const TurnTaken&) {
      return std::nullopt;
    }
  }
}

Reply AppServer::onWorker(std::function<Reply(QSqlDatabase&)> job,
                          std::shared_ptr<std::atomic<bool>> gone) const {
  auto answer = std::make_shared<Reply>();
  Reply reply;
  reply.callerGone = gone;
  reply.work = [job = std::move(job), dbPath = fOptions.dbPath, answer, gone] {
    tCallerGone = gone.get();
    tCommitting = false;
    const auto done = qScopeGuard([] { tCallerGone = nullptr; });
    *answer = errorReply([&] { return job(ThreadDatabase(dbPath)); });
    // A call that wrote nothing (a read) is held at its end, its answer made. One whose answer
    // later work makes (a board built, then stored) is held where that work commits or ends.
    if (!tCommitting && !answer->start && !answer->work) {
      const TestHold held(commitHold());
    }
  };
  reply.after = [answer] { return std::move(*answer); };
  return reply;
}

void AppServer::logRequest(const QByteArray& method, const QString& path, int appId) {
  if (fOptions.requestLog.isEmpty()) return;
  QFile log(fOptions.requestLog);
  if (log.open(QIODevice::WriteOnly | QIODevice::Append))
    log.write(method + ' ' + path.toUtf8() + ' ' + QByteArray::number(appId) + '\n');
}

Reply AppServer::errorReply(const std::function<Reply()>& make) {
  Reply reply;
  try {
    reply = make();
  } catch (const HttpError& e) {
    reply = Reply::Bytes(e.text.toUtf8(), "text/plain; charset=utf-8");
    reply.status = e.status;
  } catch (const Exception& e) {  // a table or zip the client sent that does not parse
    reply = Reply::Bytes(e.Message().toUtf8(), "text/plain; charset=utf-8");
    reply.status = 400;
  }
  return reply;
}

namespace {

Reply busyReply(const QByteArray& text, int retryAfterSecs) {
  Reply reply = Reply::Bytes(text, "text/plain; charset=utf-8");
  reply.status = 503;
  reply.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(retryAfterSecs)});
  return reply;
}

}  // namespace

bool AppServer::handleRequest(const QHttpServerRequest& httpRequest, QTcpSocket* socket) {
  // Copied: the HTTP layer reuses its request object, and handlers may run on other threads.
  auto request = std::make_shared<const RequestCopy>(httpRequest);
  Reply reply = errorReply([&] { return dispatch(*request); });
  if (reply.heavyUser != 0) {
    if (!fConnectionUser.contains(socket))
      connect(socket, &QObject::destroyed, this,
              [this, socket] { fConnectionUser.remove(socket); });
    fConnectionUser.insert(socket, reply.heavyUser);
  }
  // Heavy work waits for its threads with what it needs in memory (a published archive): one
  // user's few such calls at once are queued, more are refused rather than queued without end.
  constexpr int kMaxHeavyCallsPerUser = 2;
  const bool deferred = reply.work || reply.start;
  if (deferred && reply.heavy && fHeavyCalls.value(reply.heavyUser) >= kMaxHeavyCallsPerUser)
    reply =
        busyReply("You have large files being worked on already; try again when they are done", 10);
  if (!reply.work && !reply.start) {
    send(socket, *request, std::move(reply));
    return true;
  }
  // The connection's next request waits for this answer (the guard holds it); a connection gone
  // meanwhile gets no answer.
  const auto connection = std::make_shared<QPointer<QTcpSocket>>(socket);
  GuardedTcpServer::AnswerBegun(socket);
  const bool heavy = reply.heavy;
  const int user = reply.heavyUser;
  if (heavy) ++fHeavyCalls[user];
  auto given = std::make_shared<bool>(false);
  Answer answer;
  // A write whose caller has gone is not committed.
  QMetaObject::Connection closed;
  if (reply.callerGone)
    closed = connect(socket, &QAbstractSocket::disconnected, this,
                     [gone = reply.callerGone] { *gone = true; });
  answer.give = [this, connection, request, heavy, user, given, closed](Reply done) {
    if (*given) return;
    *given = true;
    disconnect(closed);
    if (heavy && --fHeavyCalls[user] <= 0) fHeavyCalls.remove(user);
    if (QTcpSocket* socket = *connection) {
      GuardedTcpServer::AnswerMade(socket);
      send(socket, *request, std::move(done));
    }
  };
  answer.wanted = [connection] { return !connection->isNull(); };
  if (reply.callerGone)
    answer.wanted = [connection, gone = reply.callerGone] {
      return !connection->isNull() && !*gone;
    };
  carryOut(std::move(reply), answer, user);
  return true;
}

void AppServer::carryOut(Reply reply, const Answer& answer, int user) {
  if (reply.start) {
    reply.start(answer);
    return;
  }
  if (!reply.work) {
    answer.give(std::move(reply));
    return;
  }
  auto made = std::make_shared<Reply>(std::move(reply));
  const auto work = [made] { made->work(); };
  // What comes after may be more work (an archive checked, then a board built).
  const auto after = [this, answer, made, user] {
    carryOut(errorReply(made->after), answer, user);
  };
  (made->heavy ? fUnpackPool : fDbPool)->Start(user, work, after);
}

void AppServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  Reply reply = Reply::Bytes("Resource not found", "text/plain; charset=utf-8");
  reply.status = 404;
  send(socket, RequestCopy(request), std::move(reply));
}

namespace {

QByteArray reasonPhrase(int status) {
  static const QHash<int, QByteArray> kPhrases = {{200, "OK"},
                                                  {400, "Bad Request"},
                                                  {401, "Unauthorized"},
                                                  {403, "Forbidden"},
                                                  {404, "Not Found"},
                                                  {405, "Method Not Allowed"},
                                                  {408, "Request Timeout"},
                                                  {409, "Conflict"},
                                                  {411, "Length Required"},
                                                  {413, "Payload Too Large"},
                                                  {422, "Unprocessable Entity"},
                                                  {429, "Too Many Requests"},
                                                  {500, "Internal Server Error"},
                                                  {503, "Service Unavailable"},
                                                  {507, "Insufficient Storage"}};
  return kPhrases.value(status, "Status");
}

}  // namespace

void AppServer::send(QTcpSocket* socket, const RequestCopy& request, Reply reply) {
  // One user's answers waiting to be read are bounded: while the user's clients leave answers
  // unread, a further large one is refused (one answer always goes, however large).
  const int user = fConnectionUser.value(socket);
  if (user != 0 && reply.body.size() > 64 * 1024) {
    qint64 unread = 0;
    for (auto it = fConnectionUser.cbegin(); it != fConnectionUser.cend(); ++it)
      if (it.value() == user) unread += it.key()->bytesToWrite();
    if (unread > 0 && unread + reply.body.size() > fOptions.userUnreadBytes)
      reply = busyReply(
          "Too many of your answers are waiting to be read; try again when they have been", 10);
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                    reasonPhrase(reply.status) + "\r\nContent-Type: " + reply.contentType +
                    "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  if (request.CloseAfter()) head += "Connection: close\r\n";
  head += "\r\n";
  socket->write(head);
  socket->write(reply.body);
  GuardedTcpServer::AnswerWritten(socket);
  if (request.CloseAfter()) socket->disconnectFromHost();
}

// --- credentials and general ------------------------------------------------------------------

namespace {
// Longer names are no user's: refused before they reach the login limit's tables.
constexpr int kMaxUserNameLength = 256;
// Logins waiting for their turn: past these, more are refused at once.
constexpr int kMaxWaitingLogins = 1000;
constexpr int kMaxWaitingLoginsPerAddress = 200;
}  // namespace

Reply AppServer::login(Call& call) {
  const QString userName = call.BodyString(QStringLiteral("UserName"));
  if (userName.size() > kMaxUserNameLength)
    throw HttpError{400, QStringLiteral("The field \"UserName\" is longer than %1 characters")
                             .arg(kMaxUserNameLength)};
  const QString password = call.BodyString(QStringLiteral("Password"));
  const int appId = int(call.BodyInt(QStringLiteral("AppId"), false, 0));
  call.BodyInt(QStringLiteral("Build"), false, 0);
  static const QRegularExpression kMd5Hex(QStringLiteral("^[0-9a-fA-F]{32}$"));
  if (!kMd5Hex.match(password).hasMatch())
    throw HttpError{
        400, QStringLiteral("The field \"Password\" must be the password's MD5 as 32 hex digits")};
  auto pending = std::make_shared<PendingLogin>();
  pending->userName = userName;
  pending->address = call.Request().remoteAddress().toString();
  pending->secret = password.toLower().toLatin1();
  pending->appId = appId;
  pending->arrived = QDateTime::currentDateTimeUtc();
  const auto fromAddress = std::count_if(fLogins.cbegin(), fLogins.cend(), [&](const auto& p) {
    return p->address == pending->address;
  });
  if (fLogins.size() >= size_t(kMaxWaitingLogins) || fromAddress >= kMaxWaitingLoginsPerAddress)
    return busyReply("Too many logins are waiting at once; try again in a moment", 1);
  // Guessing is slowed down by the login limit, and an attempt counts when its turn comes:
  // attempts past the allowance wait for those being checked, and are refused unheard (no
  // hashing either), even with the right password, once those have failed.
  Reply reply;
  reply.start = [this, pending](Answer answer) {
    pending->answer = std::move(answer);
    fLogins.push_back(pending);
    pumpLogins();
  };
  return reply;
}

void AppServer::pumpLogins() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto it = fLogins.begin(); it != fLogins.end();) {
    const std::shared_ptr<PendingLogin> pending = *it;
    if (!pending->answer.wanted()) {  // the client is gone: nothing is tried for it
      it = fLogins.erase(it);
      continue;
    }
    const LoginThrottle::Ticket ticket =
        fLoginThrottle.Attempt(pending->userName, pending->address, now);
    if (ticket.later) {
      ++it;
      continue;
    }
    it = fLogins.erase(it);
    if (ticket.waitSecs > 0) {
      Reply refused = Reply::Bytes(QStringLiteral("Too many failed logins: try again in %1 seconds")
                                       .arg(ticket.waitSecs)
                                       .toUtf8(),
                                   "text/plain; charset=utf-8");
      refused.status = 429;
      refused.headers.append(
          {QByteArrayLiteral("Retry-After"), QByteArray::number(ticket.waitSecs)});
      pending->answer.give(refused);
      continue;
    }
    pending->ticket = ticket;
    checkPassword(pending);
  }
}

void AppServer::checkPassword(std::shared_ptr<PendingLogin> pending) {
  // From here the attempt counts until it is settled: a failure to read the user settles it as
  // failed.
  bool known = false;
  QByteArray salt, stored;
  int iterations = fOptions.pbkdf2Iterations, licenseId = 0;
  try {
    QSqlQuery q = Exec(
        fDb,
        QStringLiteral("SELECT licenseid, salt, hash, iterations FROM users WHERE username = ?"),
        {pending->userName});
    known = q.next();
    if (known) {
      licenseId = q.value(0).toInt();
      salt = q.value(1).toByteArray();
      stored = q.value(2).toByteArray();
      iterations = q.value(3).toInt();
    }
  } catch (const HttpError& e) {
    fLoginThrottle.Failed(pending->userName, pending->address, pending->ticket,
                          QDateTime::currentDateTimeUtc());
    pending->answer.give(errorReply([&]() -> Reply { throw e; }));
    return;
  }
  // An unknown name costs the same work as a wrong password.
  if (!known) salt = QByteArray(16, 'x');
  // The hash is the work (about 100 ms): done on a worker thread, so the server keeps answering
  // everyone else meanwhile. What it touches is copied in; the session is made back here.
  auto hash = std::make_shared<QByteArray>();
  QThreadPool::globalInstance()->start(
      [this, pending, hash, salt, iterations, stored, known, licenseId] {
        *hash = HashSecret(pending->secret, salt, iterations);
        QMetaObject::invokeMethod(
            this,
            [this, pending, hash, stored, known, licenseId] {
              int diff = hash->size() ^ stored.size();
              for (qsizetype i = 0; i < std::min(hash->size(), stored.size()); ++i)
                diff |= (*hash)[i] ^ stored[i];
              const QDateTime now = QDateTime::currentDateTimeUtc();
              if (!known || diff != 0) {
                fLoginThrottle.Failed(pending->userName, pending->address, pending->ticket, now);
                pending->answer.give(errorReply([]() -> Reply {
                  throw HttpError{401, QStringLiteral("Invalid user name or password")};
                }));
              } else {
                fLoginThrottle.Succeeded(pending->userName, pending->address, pending->ticket, now);
                storeKnownAddress(pending->userName, pending->address, now, licenseId);
                pending->answer.give(errorReply([&] { return loggedIn(*pending, licenseId); }));
              }
              pumpLogins();  // the attempts waiting for this one's turn
            },
            Qt::QueuedConnection);
      });
}

void AppServer::storeKnownAddress(const QString& user,
                                  const QString& address,
                                  const QDateTime& at,
                                  int licenseId) {
  // On a worker: the serving thread does not wait for another's write turn.
  fDbPool->Start(
      licenseId,
      [dbPath = fOptions.dbPath, name = user.toLower(), address, at] {
        try {
          QSqlDatabase& db = ThreadDatabase(dbPath);
          Exec(db,
               QStringLiteral("INSERT OR REPLACE INTO loginaddresses(username, address, lastlogin) "
                              "VALUES(?, ?, ?)"),
               {name, address, at.toSecsSinceEpoch()});
          Exec(db,
               QStringLiteral("DELETE FROM loginaddresses WHERE username = ? AND address NOT IN "
                              "(SELECT address FROM loginaddresses WHERE username = ? "
                              "ORDER BY lastlogin DESC LIMIT ?)"),
               {name, name, LoginThrottle::kKnownAddresses});
        } catch (const HttpError&) {  // logged; the address is known until the server stops
        }
      },
      [] {});
}

Reply AppServer::loggedIn(const PendingLogin& pending, int licenseId) {
  ServerUser user;
  if (!LoadUser(licenseId, user))
    throw HttpError{401, QStringLiteral("Invalid user name or password")};
  const QByteArray token = NewSession(user.LicenseID, pending.appId);
  QJsonArray rights;
  for (int i = 0; i < 32; ++i)
    if (user.Allow(i)) rights.append(i);
  const QJsonObject userJson{{QStringLiteral("LicenseID"), user.LicenseID},
                             {QStringLiteral("UserName"), user.UserName},
                             {QStringLiteral("TrnCoID"), user.TrnCoID},
                             {QStringLiteral("TrnCoName"), user.TrnCoName},
                             {QStringLiteral("BrvCoID"), user.BrvCoID},
                             {QStringLiteral("BrvCoName"), user.BrvCoName},
                             {QStringLiteral("OfficeID"), user.OfficeID},
                             {QStringLiteral("CurrencyID"), user.CurrencyID},
                             {QStringLiteral("CurrencyAbbr"), user.CurrencyAbbr},
                             {QStringLiteral("CountryID"), user.CountryID},
                             {QStringLiteral("CountryAbbr"), user.CountryAbbr},
                             {QStringLiteral("Mail"), user.Mail},
                             {QStringLiteral("FullAddress"), user.FullAddress}};
  QSqlQuery office = Exec(
      fDb, QStringLiteral("SELECT id, name, url, officerec, currencyid FROM offices WHERE id = ?"),
      {user.OfficeID});
  const MemTable officeInfo = ToTable(office, {{QStringLiteral("OfficeID"), FieldType::Integer},
                                               {QStringLiteral("name"), FieldType::String},
                                               {QStringLiteral("url"), FieldType::String},
                                               {QStringLiteral("officerec"), FieldType::String},
                                               {QStringLiteral("CurrencyID"), FieldType::Integer}});
  return Reply::Json({{QStringLiteral("SessionToken"), QString::fromLatin1(token)},
                      {QStringLiteral("User"), userJson},
                      {QStringLiteral("Rights"), rights},
                      {QStringLiteral("OfficeInfo"), officeInfo.ToJson()}});
}

void AppServer::registerRoutes() {
  addRoute("GET", QStringLiteral("general/ping"), false,
           [](Call&) { return Reply::Result(QStringLiteral("ok")); });

  addRoute("POST", QStringLiteral("credentials/login"), false,
           [this](Call& call) { return login(call); });

  addRoute("POST", QStringLiteral("credentials/logout"), true, [this](Call& call) {
    EndSession(call.Request().value("X-Session-Token"));
    return Reply::Result(true);
  });

  registerBrowserRoutes();
  registerFileRoutes();
  registerOtherRoutes();
  registerBusinessRoutes();
  registerCatalogRoutes();
  registerSearchRoutes();
  registerMaterialRoutes();
  registerProductBrowserRoutes();
  registerChooserRoutes();
}

}  // namespace server
