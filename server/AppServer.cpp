#include "AppServer.h"

#include "HttpGuard.h"
#include "SeedCorpusBoard.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QPasswordDigestor>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QThreadPool>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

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

Call::Call(const QHttpServerRequest& request, QStringList args, QSqlDatabase& db)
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

QSqlQuery Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) ThrowDatabaseError(q.lastError(), sql);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) ThrowDatabaseError(q.lastError(), sql);
  return q;
}

void ThrowDatabaseError(const QSqlError& error, const QString& sql) {
  // The database's own text names tables and columns: it goes to the log, never to the caller.
  qCWarning(lcServer) << "database error:" << error.text() << sql;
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
  if (!fDb.transaction()) ThrowDatabaseError(fDb.lastError(), QStringLiteral("BEGIN"));
}

Transaction::~Transaction() {
  if (!fDone) fDb.rollback();  // nothing half-done survives a failed call
}

void Transaction::Commit() {
  if (!fDb.commit()) ThrowDatabaseError(fDb.lastError(), QStringLiteral("COMMIT"));
  fDone = true;
}

QByteArray HashSecret(const QByteArray& secret, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret, salt, iterations, 32);
}

// --- AppServer --------------------------------------------------------------------------------

AppServer::AppServer(const ServerOptions& options, QObject* parent)
    : QAbstractHttpServer(parent), fOptions(options), fLoginThrottle(options.loginAddressAttempts) {
  fHeavyPool.setMaxThreadCount(2);
  fConnectionName = QStringLiteral("qelserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  fDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConnectionName);
  fDb.setDatabaseName(options.dbPath);
  if (!fDb.open()) throw HttpError{500, QStringLiteral("Cannot open the database: ") + fDb.lastError().text()};
  Exec(fDb, QStringLiteral("PRAGMA journal_mode=WAL"));
  Exec(fDb, QStringLiteral("PRAGMA foreign_keys=ON"));
  CreateSchema(fDb);
  SeedDemoData(fDb, fOptions);
  SeedCorpusBoard(fDb, fOptions.seedBoardDir);
  if (!fOptions.searchToken.isEmpty())
    Exec(fDb, QStringLiteral("UPDATE settings SET value = ? WHERE key = 'nexartoken'"), {fOptions.searchToken});
  registerRoutes();
}

AppServer::~AppServer() {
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
  guard.idleTimeoutMs = fOptions.idleTimeoutMs;
  guard.sessionOwner = [this](const QByteArray& token) {
    const auto it = fSessions.constFind(token);
    return it == fSessions.cend() ? 0 : it->licenseId;
  };
  guard.answering = [this](const QTcpSocket* socket) { return fAnswering.contains(socket); };
  auto* tcp = new GuardedTcpServer(std::move(guard), this);
  if (!tcp->listen(QHostAddress::LocalHost, port)) {
    qCWarning(lcServer) << "cannot listen:" << tcp->errorString();
    tcp->deleteLater();
    return 0;
  }
  bind(tcp);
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

void AppServer::addRoute(const char* method, const QString& path, bool needsSession, Handler handler) {
  fRoutes.push_back(Route{method, path.split(u'/'), needsSession, std::move(handler)});
}

Reply AppServer::dispatch(const QHttpServerRequest& request) {
  static const QHash<QHttpServerRequest::Method, QByteArray> kMethods = {
      {QHttpServerRequest::Method::Get, "GET"},       {QHttpServerRequest::Method::Post, "POST"},
      {QHttpServerRequest::Method::Put, "PUT"},       {QHttpServerRequest::Method::Delete, "DELETE"},
      {QHttpServerRequest::Method::Head, "HEAD"},     {QHttpServerRequest::Method::Patch, "PATCH"},
      {QHttpServerRequest::Method::Options, "OPTIONS"}};
  const QByteArray method = kMethods.value(request.method(), "?");
  QString path = request.url().path(QUrl::FullyEncoded);
  while (path.startsWith(u'/')) path.remove(0, 1);
  while (path.endsWith(u'/')) path.chop(1);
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
    Reply reply = route.handler(call);
    reply.heavyUser = call.User().LicenseID;
    return reply;
  }
  if (pathKnown) throw HttpError{405, QStringLiteral("The resource does not accept %1").arg(QString::fromLatin1(method))};
  throw HttpError{404, QStringLiteral("Resource not found: %1").arg(path)};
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

bool AppServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  Reply reply = errorReply([&] { return dispatch(request); });
  // Heavy work waits for its threads with what it needs in memory (a published archive): one
  // user's few such calls at once are queued, more are refused rather than queued without end.
  constexpr int kMaxHeavyCallsPerUser = 2;
  if (reply.work && reply.heavy && fHeavyCalls.value(reply.heavyUser) >= kMaxHeavyCallsPerUser) {
    reply =
        Reply::Bytes("You have large files being worked on already; try again when they are done",
                     "text/plain; charset=utf-8");
    reply.status = 503;
    reply.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("10")});
  }
  if (!reply.work) {
    send(request, socket, reply);
    return true;
  }
  // The request lives as long as its connection; a connection gone meanwhile gets no answer.
  const QPointer<QTcpSocket> connection(socket);
  const QHttpServerRequest* pending = &request;
  const QTcpSocket* key = socket;  // only a key: the socket may be gone when the work is done
  ++fAnswering[key];
  auto deferred = std::make_shared<Reply>(std::move(reply));
  QThreadPool& pool = deferred->heavy ? fHeavyPool : *QThreadPool::globalInstance();
  if (deferred->heavy) ++fHeavyCalls[deferred->heavyUser];
  pool.start([this, deferred, connection, pending, key] {
    deferred->work();
    QMetaObject::invokeMethod(
        this,
        [this, deferred, connection, pending, key] {
          if (--fAnswering[key] <= 0) fAnswering.remove(key);
          if (deferred->heavy && --fHeavyCalls[deferred->heavyUser] <= 0)
            fHeavyCalls.remove(deferred->heavyUser);
          const Reply done = errorReply(deferred->after);
          if (connection) send(*pending, connection, done);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void AppServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  Reply reply = Reply::Bytes("Resource not found", "text/plain; charset=utf-8");
  reply.status = 404;
  send(request, socket, reply);
}

void AppServer::send(const QHttpServerRequest& request, QTcpSocket* socket, const Reply& reply) {
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
  responder.writeHeader("Content-Type", reply.contentType);
  responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
  for (const auto& [name, value] : reply.headers) responder.writeHeader(name, value);
  responder.writeBody(reply.body);
}

// --- credentials and general ------------------------------------------------------------------

namespace {
// Longer names are no user's: refused before they reach the login limit's tables.
constexpr int kMaxUserNameLength = 256;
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
  // Guessing is slowed down per address and per user name from that address: an attempt counts
  // when it arrives, and while one waits, attempts are refused unheard (no hashing either), even
  // with the right password.
  const QString address = call.Request().remoteAddress().toString();
  if (const qint64 wait =
          fLoginThrottle.Attempt(userName, address, QDateTime::currentDateTimeUtc());
      wait > 0) {
    Reply refused = Reply::Bytes(
        QStringLiteral("Too many failed logins: try again in %1 seconds").arg(wait).toUtf8(),
        "text/plain; charset=utf-8");
    refused.status = 429;
    refused.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(wait)});
    return refused;
  }
  // From here the attempt counts until `after` settles it (it runs also when the connection is
  // gone); an error before the hash is handed on settles it as failed.
  auto unsettled = qScopeGuard([this, &userName, &address] {
    fLoginThrottle.Failed(userName, address, QDateTime::currentDateTimeUtc());
  });
  QSqlQuery q =
      Exec(call.Db(),
           QStringLiteral("SELECT licenseid, salt, hash, iterations FROM users WHERE username = ?"),
           {userName});
  const bool known = q.next();
  // An unknown name costs the same work as a wrong password.
  const QByteArray salt = known ? q.value(1).toByteArray() : QByteArray(16, 'x');
  const int iterations = known ? q.value(3).toInt() : fOptions.pbkdf2Iterations;
  const QByteArray stored = known ? q.value(2).toByteArray() : QByteArray();
  const int licenseId = known ? q.value(0).toInt() : 0;
  // The hash is the work (about 100 ms): done on a worker thread, so the server keeps answering
  // everyone else meanwhile. What it touches is copied in; the session is made back here.
  auto hash = std::make_shared<QByteArray>();
  Reply reply;
  reply.work = [hash, secret = password.toLower().toLatin1(), salt, iterations] {
    *hash = HashSecret(secret, salt, iterations);
  };
  unsettled.dismiss();
  reply.after = [this, hash, stored, known, licenseId, userName, address, appId]() -> Reply {
    int diff = hash->size() ^ stored.size();
    for (qsizetype i = 0; i < std::min(hash->size(), stored.size()); ++i)
      diff |= (*hash)[i] ^ stored[i];
    if (!known || diff != 0) {
      fLoginThrottle.Failed(userName, address, QDateTime::currentDateTimeUtc());
      throw HttpError{401, QStringLiteral("Invalid user name or password")};
    }
    fLoginThrottle.Succeeded(userName, address);

    ServerUser user;
    if (!LoadUser(licenseId, user))
      throw HttpError{401, QStringLiteral("Invalid user name or password")};
    const QByteArray token = NewSession(user.LicenseID, appId);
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
        fDb,
        QStringLiteral("SELECT id, name, url, officerec, currencyid FROM offices WHERE id = ?"),
        {user.OfficeID});
    const MemTable officeInfo =
        ToTable(office, {{QStringLiteral("OfficeID"), FieldType::Integer},
                         {QStringLiteral("name"), FieldType::String},
                         {QStringLiteral("url"), FieldType::String},
                         {QStringLiteral("officerec"), FieldType::String},
                         {QStringLiteral("CurrencyID"), FieldType::Integer}});
    return Reply::Json({{QStringLiteral("SessionToken"), QString::fromLatin1(token)},
                        {QStringLiteral("User"), userJson},
                        {QStringLiteral("Rights"), rights},
                        {QStringLiteral("OfficeInfo"), officeInfo.ToJson()}});
  };
  return reply;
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
