#pragma once

#include "LoginThrottle.h"
#include "platform/Dataset.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUrlQuery>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerRequest;
class QSqlError;
class QSqlQuery;

namespace server {

class BoardBuilds;
class FairPool;

// Answers a request with an HTTP error status and a plain-text reason; the dispatcher turns it
// into the response, so handlers simply throw it.
struct HttpError {
  int status;
  QString text;
};

// The rights by the index the client asks them with (TdmAccessZIV.GetAllow).
enum Right : int {
  rPublish = 1,
  rPlus = 2,
  rPurchase = 3,
  rAdvPrice = 4,
  rDownload = 5,
  rFreePrice = 6,
  rMarket = 9,
  rOffice = 10,
};

struct ServerUser {
  int LicenseID = 0;
  QString UserName;
  int TrnCoID = 0;  // the company in our own register
  QString TrnCoName;
  int BrvCoID = 0;  // the same company in the trading firm's register
  QString BrvCoName;
  int OfficeID = 0;
  int CurrencyID = 0;
  QString CurrencyAbbr;
  int CountryID = 0;
  QString CountryAbbr;
  QString Mail;
  QString FullAddress;
  uint32_t Rights = 0;  // bit n is right n
  bool Allow(int right) const { return (Rights >> right) & 1u; }
};

struct Reply;

// Where an answer made later goes, on the serving thread.
struct Answer {
  std::function<void(Reply)> give;  // once
  std::function<bool()> wanted;     // whether the client still waits for it
};

struct Reply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;

  // A reply that is only known after heavy work (a password's hash): `work` runs on a worker
  // thread, then `after` on the server's thread gives the reply, so the work does not hold up
  // everyone else's calls. `work` touches nothing of the server's.
  std::function<void()> work;
  std::function<Reply()> after;
  // A reply that is known when something else has happened (a login's turn, a board built in a
  // process of its own): `start` runs on the serving thread and hands the reply to the answer.
  std::function<void(Answer answer)> start;
  // Work that takes much memory or time (a board built, a large member unpacked): one user has
  // only a few such calls under way at once, and they go to threads kept for such work.
  bool heavy = false;
  int heavyUser = 0;  // the licence whose call it is (set by the dispatcher)
  // Set once the caller's connection has closed: a worker's write is then not committed.
  std::shared_ptr<std::atomic<bool>> callerGone;

  static Reply Json(const QJsonObject& object);
  static Reply Result(const QJsonValue& value);  // {"result": value}
  static Reply Table(const MemTable& table);
  static Reply Bytes(const QByteArray& bytes, const QByteArray& contentType);
};

// A request as the server keeps it: copied from the HTTP layer, which reuses its request object
// for the connection's next request, so a handler can run on another thread. The accessors are
// named as the HTTP layer's.
class RequestCopy {
public:
  RequestCopy() = default;
  explicit RequestCopy(const QHttpServerRequest& request);

  const QByteArray& Method() const { return fMethod; }  // "GET", "POST", ...
  const QString& Path() const { return fPath; }         // without the slashes around it
  bool CloseAfter() const { return fClose; }            // the client asked to close after it
  QByteArray value(const QByteArray& name) const;       // a header, its name in any case
  const QUrlQuery& query() const { return fQuery; }
  const QByteArray& body() const { return fBody; }
  const QHostAddress& remoteAddress() const { return fRemote; }

private:
  QByteArray fMethod;
  QString fPath;
  QUrlQuery fQuery;
  QList<QPair<QByteArray, QByteArray>> fHeaders;
  QByteArray fBody;
  QHostAddress fRemote;
  bool fClose = false;
};

// One request as a handler sees it.
class Call {
public:
  Call(const RequestCopy& request, QStringList args, QSqlDatabase& db);

  const RequestCopy& Request() const { return fRequest; }
  QSqlDatabase& Db() { return fDb; }
  const ServerUser& User() const { return fUser; }
  void SetUser(const ServerUser& user) { fUser = user; }
  int AppId = 0;
  // Set while the call runs on a worker: true once the caller's connection has closed (a write
  // made later for the call, off the worker, is not committed then either).
  const std::shared_ptr<std::atomic<bool>>& CallerGone() const { return fCallerGone; }
  void SetCallerGone(std::shared_ptr<std::atomic<bool>> gone) { fCallerGone = std::move(gone); }

  // Path parameters ("{prodid}") in order; argInt raises 400 unless it is an integer.
  const QString& Arg(int index) const { return fArgs.at(index); }
  const QStringList& Args() const { return fArgs; }
  int ArgInt(int index) const;
  // Query parameters: names compare without regard to case.
  bool HasQuery(const QString& name) const;
  QString Query(const QString& name) const;
  int QueryInt(const QString& name) const;  // raises 400 when absent or no integer
  int QueryInt(const QString& name, int def) const;

  // The body as a JSON object; raises 400 with the parser's reason when it is none.
  const QJsonObject& Body();
  QString BodyString(const QString& name, bool required = true);
  int64_t BodyInt(const QString& name, bool required = true, int64_t def = 0);
  bool BodyBool(const QString& name, bool required = true, bool def = false);
  QByteArray BodyBase64(const QString& name, bool required = true);

  void Require(int right) const;  // 403 unless the user has it

private:
  const RequestCopy& fRequest;
  QStringList fArgs;
  QSqlDatabase& fDb;
  ServerUser fUser;
  QJsonObject fBody;
  bool fBodyParsed = false;
  std::shared_ptr<std::atomic<bool>> fCallerGone;
};

using Handler = std::function<Reply(Call&)>;

struct ServerOptions {
  QString dbPath;
  QString demoPassword = QStringLiteral("demo");  // the seeded users' password on first start
  qint64 maxBodyBytes = 32ll * 1024 * 1024;
  // Bodies of requests without a known session: the bytes all of them together may announce.
  qint64 anonymousBodyBytes = 64ll * 1024 * 1024;
  qint64 userBodyBytes = 64ll * 1024 * 1024;  // the bodies of one user's requests not yet whole
  int requestTimeoutMs = 30000;  // a request not all in by then (more for a large body) gets 408
  // The least rate, after requestTimeoutMs, at which a body must come and an answer be read.
  qint64 minBytesPerSec = 16 * 1024;
  int idleTimeoutMs = 15000;     // a connection with nothing under way is closed after this long
  // The bytes of one user's answers written and not yet read by the user's clients: a call that
  // would pass it is answered 503 instead.
  qint64 userUnreadBytes = 64ll * 1024 * 1024;
  // Failed logins from one address (of names not known there) before such logins wait.
  int loginAddressAttempts = LoginThrottle::kAddressFailures;
  // The program that builds a published board from its CAM members in a process of its own
  // (qelserver itself, `--build-board`), bounded to boardMemoryBytes and boardTimeoutMs, a few at
  // a time. Empty: built in this process, off the serving thread.
  QString boardBuilder;
  qint64 boardMemoryBytes = 1024ll * 1024 * 1024;
  int boardTimeoutMs = 120000;
  int pbkdf2Iterations = 60000;
  int sessionIdleHours = 12;
  // When set, the component-search token that browser/nexaraccesstoken hands out and POST graphql
  // accepts; stored at start-up. Unset: the stored one stays (none after seeding).
  QString searchToken;
  // When set, a folder of real CAM files seeded once as a board product (SeedCorpusBoard).
  QString seedBoardDir;
  // When set, a file each call is appended to as "METHOD path app-id" (tests watch the app id).
  QString requestLog;
  // Tests only: while this file exists, a worker's call waits where it commits (a transaction's
  // commit, or a write outside one), holding its write turn; a call that committed nothing waits
  // at its end, or, when later work makes its answer, where that work commits or ends.
  QString holdCommits;
  // Tests only: while this file exists, an uploaded archive's check waits.
  QString holdArchiveChecks;
};

// The local application server: HTTP on 127.0.0.1, data in one SQLite file.
class AppServer final : public QAbstractHttpServer {
  Q_OBJECT
public:
  explicit AppServer(const ServerOptions& options, QObject* parent = nullptr);
  ~AppServer() override;

  // Listens on 127.0.0.1 only; port 0 picks a free one. Returns the port, 0 on failure.
  quint16 Listen(quint16 port);

  // Server-side state that handlers share.
  const ServerOptions& Options() const { return fOptions; }
  QByteArray NewSession(int licenseId, int appId);
  void EndSession(const QByteArray& token);
  bool LoadUser(int licenseId, ServerUser& user);

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  // Where a route's handler runs: on the serving thread, or on a thread of the database pool
  // with a connection of that thread's own (work that may take long: many rows written, an
  // archive rewritten), or on a thread kept for heavy work, likewise (a body of tens of MB
  // parsed, an archive decoded and unpacked, and stored). Such a handler touches nothing of the
  // server's but its call; what it answers is carried out on the serving thread.
  enum class Runs { Serving, Database, Heavy };
  struct Route {
    QByteArray method;
    QStringList segments;  // "{}" matches one segment, passed to the handler as an argument
    bool needsSession;
    Handler handler;
    Runs runs;
  };
  struct Session {
    int licenseId;
    int appId;
    QDateTime lastUse;
  };
  // A login waiting for its turn with the login limit, then for its password's hash.
  struct PendingLogin {
    QString userName;
    QString address;
    QByteArray secret;  // what the client sent, lower case
    int appId = 0;
    QDateTime arrived;
    LoginThrottle::Ticket ticket;
    Answer answer;
  };
  void addRoute(const char* method,
                const QString& path,
                bool needsSession,
                Handler handler,
                Runs runs = Runs::Serving);
  void addDatabaseRoute(const char* method,
                        const QString& path,
                        bool needsSession,
                        Handler handler);  // Runs::Database
  void addHeavyRoute(const char* method,
                     const QString& path,
                     bool needsSession,
                     Handler handler);  // Runs::Heavy
  void registerRoutes();
  void registerBrowserRoutes();
  void registerFileRoutes();
  void registerOtherRoutes();
  void registerBusinessRoutes();
  void registerCatalogRoutes();
  void registerSearchRoutes();  // the component-search stand-in
  void registerMaterialRoutes();  // the materials catalogue stand-in
  void registerProductBrowserRoutes();
  void registerChooserRoutes();   // the panel editor's product chooser
  Reply dispatch(const RequestCopy& request);
  // Runs a handler of the serving thread in its write turn (see writeGate); none when a worker
  // holds the turn at the handler's first write (the serving thread does not wait for it).
  static std::optional<Reply> runServing(const Handler& handler, Call& call);
  // A reply whose `job` runs on a worker with the worker's connection; a write it would commit
  // once the caller has gone (`gone`) is rolled back.
  Reply onWorker(std::function<Reply(QSqlDatabase&)> job,
                 std::shared_ptr<std::atomic<bool>> gone) const;
  // Carries a reply out: its work on a pool, its start, until it is an answer to give.
  void carryOut(Reply reply, const Answer& answer, int user);
  Reply publishProduct(Call& call);  // on a thread kept for heavy work
  void logRequest(const QByteArray& method, const QString& path, int appId);
  void send(QTcpSocket* socket, const RequestCopy& request, Reply reply);
  static Reply errorReply(const std::function<Reply()>& make);  // HttpError and Exception as replies
  Reply login(Call& call);
  void pumpLogins();
  void checkPassword(std::shared_ptr<PendingLogin> pending);
  // Keeps the address a user logged in from in the database (see LoginThrottle::Known).
  void storeKnownAddress(const QString& user, const QString& address, const QDateTime& at,
                         int licenseId);
  Reply loggedIn(const PendingLogin& pending, int licenseId);

  ServerOptions fOptions;
  QString fConnectionName;
  QSqlDatabase fDb;
  std::vector<Route> fRoutes;
  QHash<QByteArray, Session> fSessions;
  LoginThrottle fLoginThrottle;
  std::deque<std::shared_ptr<PendingLogin>> fLogins;  // waiting for their turn, in order
  QHash<const QTcpSocket*, int> fConnectionUser;      // the licence of a connection's last call
  FairPool* fDbPool = nullptr;                        // children: database work that may take long,
  FairPool* fUnpackPool = nullptr;                    // large members unpacked,
  BoardBuilds* fBuilds = nullptr;                     // published boards built
  QHash<int, int> fHeavyCalls;                        // by licence: heavy calls running or waiting
};

// The database connection of the calling thread for the file, opened on first use and closed
// when the thread ends: for the server's worker threads, whose threads live as long as it.
QSqlDatabase& ThreadDatabase(const QString& dbPath);

using FieldList = std::vector<std::pair<QString, FieldType>>;

// Small SQL helpers for handlers: positional binding only, never text pasted into SQL.
QSqlQuery Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// A failed statement as the caller sees it: 507 with a clear text when the disk is full or
// failing, else 500 "Database error"; the database's own text goes to the log only.
[[noreturn]] void ThrowDatabaseError(const QSqlError& error, const QString& sql);
// The query's rows as a table with these columns, in the order of the query's columns.
MemTable ToTable(QSqlQuery& query, const FieldList& fields);
// A table with these columns and no rows: what a client fetches to append rows to and post.
MemTable EmptyTable(const FieldList& fields);
// The rows a client posts in the body (the table form): every posted column must be one of
// these, of the same type, and there must be at least one row; raises 400 otherwise, and 413 past
// kMaxPostedRows (a client stores one quotation, job order or request at a time) or when a text
// cell has more than kMaxPostedTextChars characters (a comment's bound: a cell is read back with
// its row on every look at the list).
constexpr int kMaxPostedRows = 1000;
constexpr qsizetype kMaxPostedTextChars = 64 * 1024;
MemTable PostedRows(Call& call, const FieldList& fields);
// A cell of a posted table by column name; null when the table has no such column.
QVariant PostedCell(const MemTable& table, int row, const QString& name);

// The value of the first "Name=" line of a specification text (names without regard to case).
QString NvpValue(const QString& nvps, const QString& name);
// A date as the day number the clients' datasets hold (days since 1899-12-30, time as fraction).
inline double DayNumber(qint64 unixSeconds) {
  return double(unixSeconds) / 86400.0 + 25569.0;
}

// A transaction that rolls back unless committed. It takes the database's write lock when it
// begins: threads of the server write at once, and one that had read in a transaction could not
// write after another thread had.
class Transaction {
public:
  explicit Transaction(QSqlDatabase& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

private:
  QSqlDatabase& fDb;
  bool fDone = false;
};

// Tests only: while the file `hold` exists (a path given to the server for tests; empty: never)
// waits, with "<hold>.held" made to say so; the marker goes when this ends, once what was held is
// settled.
class TestHold {
public:
  explicit TestHold(const QString& hold);
  ~TestHold();
  TestHold(const TestHold&) = delete;
  TestHold& operator=(const TestHold&) = delete;

private:
  QString fMarker;  // empty when it did not wait
};

// The thread's turn to write to the database, held while it lives (see Transaction): a handler of
// the serving thread takes it at its first write and keeps it to its end, or at once.
class WriteTurn {
public:
  enum class When { AtFirstWrite, Now };
  explicit WriteTurn(When when);
  ~WriteTurn();
  WriteTurn(const WriteTurn&) = delete;
  WriteTurn& operator=(const WriteTurn&) = delete;

private:
  bool fTaken = false;
};

// A product as the rights checks see it.
struct ProductRow {
  int id = 0;
  QString prodno;
  int ownerid = 0;
  int typeid_ = 0;
};
// The product of that ID when the user may see it: raises 404 when there is none, 403 when the
// user's company neither owns it nor has it shared, unless the user is an office user.
ProductRow VisibleProduct(Call& call, int productId);
bool FindProduct(QSqlDatabase& db, int productId, ProductRow& row);
bool CanSee(QSqlDatabase& db, const ServerUser& user, const ProductRow& row);
// Raises 403 unless the user may change the product: the owner company with the publish right,
// or an office user.
void RequireModify(const Call& call, const ProductRow& row);

// A share's partner, alias, scope and expiry as the body gives them, checked alike where a share
// is made and where it is changed: a known company (a missing or non-positive one keeps
// `currentPartner`), one of the scopes, and a day number that is not negative (absent: 0, no
// expiry). Raises 400; 413 for an alias of more than 255 characters (one line of the share lists).
struct ShareTerms {
  int partner = 0;
  QString alias;
  QString scope;
  double expire = 0;
};
ShareTerms ShareTermsOf(Call& call, int currentPartner);

// Raises 400 when a member of the zip archive (a product file also) has a name that would not
// unpack as the same file on every client: absolute, a drive, "..", control characters, a device.
// May take long (archives inside are opened): not on the serving thread.
void RequirePortableMembers(const QByteArray& archive);
// Tests only: while this file exists, WaitWhileArchiveChecksHeld waits (see TestHold).
void HoldArchiveChecks(const QString& path);
// Called where an archive's check begins (RequirePortableMembers, a publish's heavy part before it
// decodes the archive): returns at once unless a test holds the checks.
void WaitWhileArchiveChecksHeld();
// A product's stored archive (empty when none), read through a connection of the calling thread's
// own (ThreadDatabase): for heavy work off the serving thread. Raises HttpError.
QByteArray ReadArchiveOffThread(const QString& dbPath, int productId);

// Passwords: PBKDF2-HMAC-SHA256 of what the client sends (the MD5 hex of the password).
QByteArray HashSecret(const QByteArray& secret, const QByteArray& salt, int iterations);
void CreateSchema(QSqlDatabase& db);
void SeedDemoData(QSqlDatabase& db, const ServerOptions& options);
void SeedProductBrowser(QSqlDatabase& db);

}  // namespace server
