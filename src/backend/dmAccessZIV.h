#pragma once

#include "backend/ZivConnection.h"
#include "platform/Dataset.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;

// What one endpoint call answered.
struct EndpointAnswer {
  int Status = 0;
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;

  QByteArray Header(const QByteArray& name) const;  // "" when absent; names without regard to case
  // The body as a JSON object; raises EBackendError (with the resource path) when it is none.
  QJsonObject Json(const QString& resource) const;
  // The member "result" of the JSON object; undefined when the answer holds none.
  QJsonValue Result(const QString& resource) const;
};

enum class HttpMethod { Get, Post, Put, Delete };

// The backend connection, one for the whole session: login, the session token sent with every
// call, the user's data and rights, offline mode, endpoint execution and dataset transfer.
// Calls block the caller, as the callers expect, but run a local event loop meanwhile so the
// windows still repaint; a call that takes longer than the timeout fails with a clear error.
class TdmAccessZIV : public QObject {
  Q_OBJECT
public:
  explicit TdmAccessZIV(QObject* parent = nullptr);
  ~TdmAccessZIV() override;

  // Connection
  void SetServerUrl(const QString& url);  // the base URL that resource paths are appended to
  QString ServerUrl() const { return fBaseUrl.toString(); }
  void ApplySettings(const ConnectionSettings& settings);  // URL, proxy and timeout
  // What the program calls at start-up: the settings of the configuration file and the build
  // number; then ServerAvailable and Login.
  void ApplyConfiguration();
  void SetTimeoutMs(int ms) { fTimeoutMs = ms; }
  // The largest answer read: one that announces more, or sends more, fails with a clear error
  // instead of filling memory. The largest the program receives are product archives.
  static constexpr qint64 kMaxAnswerBytes = qint64{1} << 30;
  void SetMaxAnswerBytes(qint64 bytes) { fMaxAnswerBytes = bytes; }
  TConnectionInfoZIV ConnectionInfo;

  // The program shows the wait cursor while a call runs: it installs this hook (busy true, then
  // false when the call ends).
  std::function<void(bool busy)> BusyHook;

  // True when the server answers its ping; never raises.
  bool ServerAvailable();

  // Sends the user name and the password's MD5 (the peer's protocol). The hash goes only over
  // https or to this computer: over plain http to another host, Login raises before sending.
  void Login(const QString& userName, const QString& password);
  void Logout();
  bool LoggedIn() const { return fOfflineMode || !ConnectionInfo.SessionToken.isEmpty(); }
  bool OfflineMode() const { return fOfflineMode; }
  // The user's link filters shared on the server ("" when none), read and replaced. Virtual so that the import's
  // model code, which reaches the server only through a session pointer, does not bind the network
  // client at link time: the command-line tool carries that code but never has a session.
  virtual QString SharedImportFilters();
  virtual bool PostSharedImportFilters(const QString& text);  // true when the server took them
  void SetOfflineMode(bool offline) { fOfflineMode = offline; }

  // The user, by index and by name; 0 or "" when unknown.
  int32_t GetUserID(int index) const;       // 1 BrvCoID, 2 TrnCoID, 3 LicenseID, 4 OfficeID, 5 CurrencyID
  QString GetUserString(int index) const;   // 2 TrnCoName, 3 UserName
  bool GetAllow(int index) const;
  int32_t UserBrvCoID() const { return GetUserID(1); }
  int32_t UserTrnCoID() const { return GetUserID(2); }
  int32_t UserLicenseID() const { return GetUserID(3); }
  int32_t UserOfficeID() const { return GetUserID(4); }
  int32_t UserCurrencyID() const { return GetUserID(5); }
  int32_t UserCountryID() const;
  QString UserTrnCoName() const { return GetUserString(2); }
  QString UserName() const { return GetUserString(3); }
  QString UserMail() const;
  QString UserCountryAbbr() const;
  QString UserFullAddress() const;
  QString UserCurrencyAbbr() const;
  QString UserBrvCoName() const;
  // Rights by their indexes.
  bool AllowPublish() const { return GetAllow(1); }
  bool AllowPlus() const { return GetAllow(2); }
  bool AllowPurchase() const { return GetAllow(3); }
  bool AllowAdvPrice() const { return GetAllow(4); }
  bool AllowDownload() const { return GetAllow(5); }
  bool AllowFreePrice() const { return GetAllow(6); }
  bool AllowMarket() const { return GetAllow(9); }
  bool AllowOffice() const { return GetAllow(10); }

  // The trading firm's company ID of a backend company; 0 when there is none.
  int32_t GetBrvCoIDFromTrnCoID(int32_t AnId);

  // The user's sales office: "OfficeID", "name", "url", "officerec", "CurrencyID".
  MemTable FDMTOfficeInfo;

  // One call on a resource path ("browser/product"). A failed call raises EBackendError with the
  // server's text, a line break, "Error during call to " and the path; in offline mode it raises
  // "Call to ExecuteEndpoint not permitted in Offline mode".
  EndpointAnswer ExecuteEndpoint(const QString& resource,
                                 HttpMethod method,
                                 const QUrlQuery& params = {},
                                 const QByteArray& jsonBody = {});
  EndpointAnswer ExecuteEndpoint(const QString& resource, HttpMethod method, const QJsonObject& body);
  // The same with a JSON body read from a random-access device as it is sent (from position 0,
  // its whole size), for bodies too large to hold in memory.
  // Extra headers go with it (a publish's idempotency key).
  EndpointAnswer ExecuteEndpoint(const QString& resource,
                                 HttpMethod method,
                                 QIODevice& jsonBody,
                                 const QList<QPair<QByteArray, QByteArray>>& headers = {});

  // GETs a table into target and returns it; nullptr when the answer holds no table. Offline it
  // raises "Call to GetEMSFDClientData not permitted in Offline mode".
  MemTable* GetEMSFDClientData(const QString& resource, MemTable& target, const QUrlQuery& params = {});
  // POSTs a table's appended rows (or all rows) and returns the answer.
  EndpointAnswer PostEMSFDClientData(const QString& resource, const MemTable& table, bool onlyAppended = true);

  // The text of a backend error for a resource.
  static QString ErrorText(const QString& serverText, const QString& resource);

private:
  // A body device, when given, is sent instead of body.
  EndpointAnswer send(const QString& resource,
                      HttpMethod method,
                      const QUrlQuery& params,
                      const QByteArray& body,
                      QIODevice* device = nullptr,
                      const QList<QPair<QByteArray, QByteArray>>& headers = {});
  void clearUser();

  std::unique_ptr<QNetworkAccessManager> fNet;
  QUrl fBaseUrl;
  int fTimeoutMs = 60000;
  qint64 fMaxAnswerBytes = kMaxAnswerBytes;
  bool fOfflineMode = false;
  QJsonObject fUser;    // as the login answered it
  uint64_t fRights = 0;  // bit n is right n
};

// The session's connection; set by the first TdmAccessZIV made, cleared when it goes.
extern TdmAccessZIV* dmAccessZIV;
