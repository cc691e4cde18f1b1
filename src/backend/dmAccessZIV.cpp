#include "backend/dmAccessZIV.h"

#include "backend/dmLumethZIV.h"
#include "platform/AppPaths.h"
#include "platform/UserFormat.h"
#include "utils/TextFormat.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

const QByteArray kSessionHeader = "X-Session-Token";

bool isLoopbackHost(const QString& host) {
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// What the network layer holds of an answer not yet taken into the answer's buffer.
constexpr qint64 kReadBufferBytes = 4 << 20;

// Of an error answer, the bytes read: its first lines are the message, the rest (a page, a
// stack trace) is nothing a user reads, and may be endless.
constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;

// The server's text of an error as a message shows it: its first lines, cut to a readable
// length, without control characters (a page or a stack trace is not shown whole).
QString shownServerText(const QByteArray& body) {
  constexpr qsizetype kMaxChars = 400;
  constexpr qsizetype kMaxLines = 8;
  QString text = QString::fromUtf8(body.left(4 * kMaxChars)).trimmed();
  for (QChar& c : text)
    if ((c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f) c = u' ';
  bool cut = body.size() > 4 * kMaxChars;
  QStringList lines = text.split(u'\n');
  if (lines.size() > kMaxLines) {
    lines.resize(kMaxLines);
    cut = true;
  }
  text = lines.join(u'\n');
  if (text.size() > kMaxChars) {
    text.truncate(kMaxChars);
    cut = true;
  }
  return cut ? text.trimmed() + QStringLiteral(" …") : text;
}

// Whether an error answer is a page (a proxy's or a web server's) rather than a text.
bool isHtmlPage(const QByteArray& contentType, const QByteArray& body) {
  const QByteArray start = body.left(512).trimmed().toLower();
  return contentType.toLower().contains("html") || start.startsWith("<!doctype html") ||
         start.startsWith("<html");
}

// The text a reader sees of an HTML page: its title, then the text of its body with each block
// on a line of its own, scripts and styles left out, entities decoded, a line repeated at once
// (the title as the heading) shown once.
QString plainOfHtml(const QByteArray& page) {
  QString html = QString::fromUtf8(page);
  static const QRegularExpression kHidden(
      QStringLiteral("<(script|style|noscript)\\b.*?</\\1\\s*>|<!--.*?-->"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  html.remove(kHidden);
  static const QRegularExpression kBlock(
      QStringLiteral("<\\s*/?\\s*(br|p|div|h[1-6]|li|tr|td|th|hr|title|center|pre|table|body|"
                     "head|blockquote|section|header|footer)\\b[^>]*>"),
      QRegularExpression::CaseInsensitiveOption);
  html.replace(kBlock, QStringLiteral("\n"));
  QString text = StripHtmlTags(html);
  static const QRegularExpression kNumeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
  for (QRegularExpressionMatch m = kNumeric.match(text); m.hasMatch(); m = kNumeric.match(text)) {
    bool ok = false;
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    text.replace(m.capturedStart(), m.capturedLength(),
                 ok && code > 0 && code < 0x110000
                     ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                     : QString());
  }
  const std::pair<const char*, const char*> kNamed[] = {{"&nbsp;", " "}, {"&lt;", "<"},
                                                        {"&gt;", ">"},   {"&quot;", "\""},
                                                        {"&#39;", "'"},  {"&amp;", "&"}};
  for (const auto& [entity, plain] : kNamed)
    text.replace(QLatin1String(entity), QLatin1String(plain));
  QStringList lines;
  for (const QString& line : text.split(u'\n')) {
    const QString simple = line.simplified();
    if (!simple.isEmpty() && (lines.isEmpty() || lines.last() != simple)) lines << simple;
  }
  return lines.join(u'\n');
}

}  // namespace

// --- EndpointAnswer ---------------------------------------------------------------------------

QByteArray EndpointAnswer::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QJsonObject EndpointAnswer::Json(const QString& resource) const {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(Body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw EBackendError(TdmAccessZIV::ErrorText(QStringLiteral("The server's answer is not a JSON object"), resource), Status);
  return doc.object();
}

QJsonValue EndpointAnswer::Result(const QString& resource) const {
  return Json(resource).value(QStringLiteral("result"));
}

// --- TdmAccessZIV -----------------------------------------------------------------------------

TdmAccessZIV::TdmAccessZIV(QObject* parent) : QObject(parent), fNet(std::make_unique<QNetworkAccessManager>()) {
  // Never follow a redirect to another host with our session token; certificate checks stay on
  // (the default), and no code path ignores TLS errors.
  fNet->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  SetServerUrl(QString::fromLatin1(kDefaultServerUrl));
  if (!dmAccessZIV) dmAccessZIV = this;
}

TdmAccessZIV::~TdmAccessZIV() {
  if (dmAccessZIV == this) dmAccessZIV = nullptr;
}

void TdmAccessZIV::SetServerUrl(const QString& url) {
  QString text = url.trimmed();
  if (!text.endsWith(u'/')) text += u'/';
  fBaseUrl = QUrl(text);
}

void TdmAccessZIV::ApplySettings(const ConnectionSettings& settings) {
  SetServerUrl(settings.ServerUrl);
  fTimeoutMs = settings.TimeoutSeconds * 1000;
  if (settings.ProxyHost.isEmpty()) {
    fNet->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
  } else {
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, settings.ProxyHost, quint16(settings.ProxyPort));
    proxy.setUser(settings.ProxyUser);
    proxy.setPassword(settings.ProxyPassword);
    fNet->setProxy(proxy);
  }
}

void TdmAccessZIV::ApplyConfiguration() {
  ApplySettings(ConnectionSettings::Load(ConfigIniPath()));
  ConnectionInfo.BuildNumber = GetBuildNumber();
}

QString TdmAccessZIV::ErrorText(const QString& serverText, const QString& resource) {
  return serverText + QStringLiteral("\nError during call to ") + resource;
}

EndpointAnswer TdmAccessZIV::send(const QString& resource,
                                  HttpMethod method,
                                  const QUrlQuery& params,
                                  const QByteArray& body,
                                  QIODevice* device,
                                  const QList<QPair<QByteArray, QByteArray>>& headers) {
  QUrl url = fBaseUrl.resolved(QUrl(resource));
  if (!params.isEmpty()) url.setQuery(params);
  QNetworkRequest request(url);
  request.setTransferTimeout(0);  // our own timer below covers the whole call
  request.setRawHeader("Accept", "application/json");
  request.setRawHeader("X-App-Id", QByteArray::number(int(ConnectionInfo.AppId)));
  request.setRawHeader("X-Build-Number", QByteArray::number(ConnectionInfo.BuildNumber));
  if (!ConnectionInfo.SessionToken.isEmpty()) request.setRawHeader(kSessionHeader, ConnectionInfo.SessionToken.toLatin1());
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  if (!body.isNull() || device)
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

  QNetworkReply* reply = nullptr;
  if (device && (method == HttpMethod::Post || method == HttpMethod::Put)) {
    // Read as it is sent: with its length given, the client neither buffers the device whole nor
    // sends it chunked (which servers may refuse).
    device->seek(0);
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    reply = method == HttpMethod::Post ? fNet->post(request, device) : fNet->put(request, device);
  } else {
    switch (method) {
      case HttpMethod::Get: reply = fNet->get(request); break;
      case HttpMethod::Post: reply = fNet->post(request, body.isNull() ? QByteArray("") : body); break;
      case HttpMethod::Put: reply = fNet->put(request, body.isNull() ? QByteArray("") : body); break;
      case HttpMethod::Delete: reply = fNet->deleteResource(request); break;
    }
  }
  const std::unique_ptr<QNetworkReply> owner(reply);
  // The network layer buffers what has come until it is read; unbounded, it held most of a large
  // answer a second time beside the answer's own buffer. Bounded, it stops taking from the server.
  reply->setReadBufferSize(kReadBufferBytes);
  if (BusyHook) BusyHook(true);
  const auto busyOff = qScopeGuard([this] {
    if (BusyHook) BusyHook(false);
  });

  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  bool tooLarge = false;
  bool errorCut = false;  // an error answer's body past kMaxErrorBodyBytes, left unread
  int status = 0;
  EndpointAnswer answer;
  connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  // The answer is taken as it comes, so its size is checked before it is all in memory: first
  // the length the server announces, then what it actually sends. It is read into one buffer,
  // sized once when the length is announced, so the cap is not doubled by copies on the way. Of
  // an error answer only the first kMaxErrorBodyBytes are read.
  const auto take = [&] {
    if (tooLarge || errorCut || !reply->isOpen()) return;
    if (status == 0) status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = status != 0 && (status < 200 || status >= 300);
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 cap = failed ? kMaxErrorBodyBytes : fMaxAnswerBytes;
    if (!failed && ((announced.isValid() && announced.toLongLong() > cap) ||
                    answer.Body.size() + reply->bytesAvailable() > cap)) {
      tooLarge = true;
      // Not from inside the reply's own signal: it would report its error twice.
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
      return;
    }
    if (announced.isValid() && answer.Body.capacity() < std::min(announced.toLongLong(), cap))
      answer.Body.reserve(qsizetype(std::min(announced.toLongLong(), cap)));
    const qint64 n = std::min(reply->bytesAvailable(), cap - answer.Body.size());
    if (n > 0) {
      const qsizetype at = answer.Body.size();
      answer.Body.resize(at + qsizetype(n));
      const qint64 got = reply->read(answer.Body.data() + at, n);
      answer.Body.resize(at + qsizetype(std::max<qint64>(0, got)));
    }
    if (failed && answer.Body.size() >= cap && reply->bytesAvailable() + answer.Body.size() > cap) {
      errorCut = true;
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
  };
  connect(reply, &QNetworkReply::metaDataChanged, &loop, take);
  connect(reply, &QNetworkReply::readyRead, &loop, take);
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(fTimeoutMs);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);  // no clicks re-enter mid-call

  take();
  answer.Status =
      status != 0 ? status : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.Headers = reply->rawHeaderPairs();
  if (timedOut)
    throw EBackendError(
        ErrorText(QStringLiteral("The server did not answer within %1 seconds")
                      .arg(FormatFloat(QStringLiteral("0.###"), fTimeoutMs / 1000.0, userFormat())),
                  resource));
  if (tooLarge)
    throw EBackendError(
        ErrorText(QStringLiteral("The server's answer is larger than the %1 bytes the program reads").arg(fMaxAnswerBytes), resource));
  if (answer.Status == 0) throw EBackendError(ErrorText(reply->errorString(), resource));
  // A success whose connection closed before its announced length is no answer: the caller
  // would otherwise read a cut archive or table as if it were whole.
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  const bool decoded = !reply->rawHeader("Content-Encoding").isEmpty();  // the length is of the encoded bytes
  if (answer.Status >= 200 && answer.Status < 300 && !errorCut &&
      (reply->error() != QNetworkReply::NoError ||
       (announced.isValid() && !decoded && answer.Body.size() != announced.toLongLong())))
    throw EBackendError(ErrorText(QStringLiteral("The connection was cut: the server's answer ended after %1 of %2 bytes (%3)")
                                      .arg(answer.Body.size())
                                      .arg(announced.isValid() ? announced.toString() : QStringLiteral("?"))
                                      .arg(reply->errorString()),
                                  resource));  // no whole answer: as if none came
  if (answer.Status < 200 || answer.Status >= 300) {
    // A page is shown by its text, not as the markup that was sent.
    const QByteArray page = isHtmlPage(reply->rawHeader("Content-Type"), answer.Body)
                                ? plainOfHtml(answer.Body).toUtf8()
                                : answer.Body;
    QString text = shownServerText(page);
    if (text.isEmpty())
      text = QStringLiteral("%1 %2").arg(answer.Status).arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    throw EBackendError(ErrorText(text, resource), answer.Status);
  }
  return answer;
}

EndpointAnswer TdmAccessZIV::ExecuteEndpoint(const QString& resource, HttpMethod method, const QUrlQuery& params, const QByteArray& jsonBody) {
  if (fOfflineMode) throw EBackendError(QStringLiteral("Call to ExecuteEndpoint not permitted in Offline mode"));
  return send(resource, method, params, jsonBody);
}

EndpointAnswer TdmAccessZIV::ExecuteEndpoint(const QString& resource, HttpMethod method, const QJsonObject& body) {
  return ExecuteEndpoint(resource, method, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

EndpointAnswer TdmAccessZIV::ExecuteEndpoint(const QString& resource,
                                             HttpMethod method,
                                             QIODevice& jsonBody,
                                             const QList<QPair<QByteArray, QByteArray>>& headers) {
  if (fOfflineMode) throw EBackendError(QStringLiteral("Call to ExecuteEndpoint not permitted in Offline mode"));
  return send(resource, method, {}, {}, &jsonBody, headers);
}

MemTable* TdmAccessZIV::GetEMSFDClientData(const QString& resource, MemTable& target, const QUrlQuery& params) {
  if (fOfflineMode) throw EBackendError(QStringLiteral("Call to GetEMSFDClientData not permitted in Offline mode"));
  const EndpointAnswer answer = send(resource, HttpMethod::Get, params, {});
  const QJsonObject json = answer.Json(resource);
  if (!json.contains(QStringLiteral("fields"))) {
    target.Clear();
    return nullptr;
  }
  // A filter set on the table stays on it across refills, as callers set it once.
  const QString filter = target.Filter();
  const bool filtered = target.Filtered();
  try {
    target = MemTable::FromJson(json);
    target.SetFilter(filter);
    target.SetFiltered(filtered);
  } catch (const EDatabaseError& e) {
    throw EBackendError(ErrorText(e.Message(), resource), answer.Status);
  }
  return &target;
}

EndpointAnswer TdmAccessZIV::PostEMSFDClientData(const QString& resource, const MemTable& table, bool onlyAppended) {
  return ExecuteEndpoint(resource, HttpMethod::Post, {}, table.ToJsonText(onlyAppended));
}

bool TdmAccessZIV::ServerAvailable() {
  try {
    return send(QStringLiteral("general/ping"), HttpMethod::Get, {}, {}).Status == 200;
  } catch (const EBackendError&) {
    return false;
  }
}

void TdmAccessZIV::Login(const QString& userName, const QString& password) {
  const QString resource = QStringLiteral("credentials/login");
  if (fOfflineMode) throw EBackendError(QStringLiteral("Call to Login not permitted in Offline mode"));
  if (fBaseUrl.scheme() != u"https" && !isLoopbackHost(fBaseUrl.host()))
    throw EBackendError(ErrorText(QStringLiteral("Logging in over an unencrypted connection is only allowed to this "
                                                 "computer; the server's address must begin with https://"),
                                  resource));
  clearUser();
  const QByteArray md5 = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
  const QJsonObject body{{QStringLiteral("UserName"), userName},
                         {QStringLiteral("Password"), QString::fromLatin1(md5)},
                         {QStringLiteral("AppId"), int(ConnectionInfo.AppId)},
                         {QStringLiteral("Build"), ConnectionInfo.BuildNumber}};
  const EndpointAnswer answer = send(resource, HttpMethod::Post, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
  const QJsonObject json = answer.Json(resource);
  const QString token = json.value(QStringLiteral("SessionToken")).toString();
  if (token.isEmpty()) throw EBackendError(ErrorText(QStringLiteral("The server's answer holds no session"), resource), answer.Status);
  fUser = json.value(QStringLiteral("User")).toObject();
  for (const QJsonValue& r : json.value(QStringLiteral("Rights")).toArray())
    if (r.toInt() >= 0 && r.toInt() < 64) fRights |= uint64_t(1) << r.toInt();
  try {
    FDMTOfficeInfo = MemTable::FromJson(json.value(QStringLiteral("OfficeInfo")).toObject());
  } catch (const EDatabaseError&) {
    FDMTOfficeInfo.Clear();  // an answer without office information leaves the table empty
  }
  ConnectionInfo.SessionToken = token;
}

void TdmAccessZIV::Logout() {
  if (ConnectionInfo.SessionToken.isEmpty() || fOfflineMode) {
    clearUser();
    return;
  }
  const auto clear = qScopeGuard([this] { clearUser(); });
  send(QStringLiteral("credentials/logout"), HttpMethod::Post, {}, QByteArray("{}"));
}

void TdmAccessZIV::clearUser() {
  ConnectionInfo.SessionToken.clear();
  fUser = {};
  fRights = 0;
  FDMTOfficeInfo.Clear();
}

int32_t TdmAccessZIV::GetUserID(int index) const {
  static const char* const kNames[] = {nullptr, "BrvCoID", "TrnCoID", "LicenseID", "OfficeID", "CurrencyID"};
  if (index < 1 || index > 5) return 0;
  return fUser.value(QLatin1String(kNames[index])).toInt();
}

QString TdmAccessZIV::GetUserString(int index) const {
  if (index == 2) return fUser.value(QStringLiteral("TrnCoName")).toString();
  if (index == 3) return fUser.value(QStringLiteral("UserName")).toString();
  return {};
}

bool TdmAccessZIV::GetAllow(int index) const {
  return index >= 0 && index < 64 && ((fRights >> index) & 1u);
}

int32_t TdmAccessZIV::UserCountryID() const {
  return fUser.value(QStringLiteral("CountryID")).toInt();
}
QString TdmAccessZIV::UserMail() const {
  return fUser.value(QStringLiteral("Mail")).toString();
}
QString TdmAccessZIV::UserCountryAbbr() const {
  return fUser.value(QStringLiteral("CountryAbbr")).toString();
}
QString TdmAccessZIV::UserFullAddress() const {
  return fUser.value(QStringLiteral("FullAddress")).toString();
}
QString TdmAccessZIV::UserCurrencyAbbr() const {
  return fUser.value(QStringLiteral("CurrencyAbbr")).toString();
}
QString TdmAccessZIV::UserBrvCoName() const {
  return fUser.value(QStringLiteral("BrvCoName")).toString();
}

int32_t TdmAccessZIV::GetBrvCoIDFromTrnCoID(int32_t AnId) {
  if (AnId == UserTrnCoID() && AnId != 0) return UserBrvCoID();
  QUrlQuery params;
  params.addQueryItem(QStringLiteral("TrnCoID"), QString::number(AnId));
  const QString resource = QStringLiteral("general/brvcoid");
  return ExecuteEndpoint(resource, HttpMethod::Get, params).Result(resource).toInt();
}

#include "moc_dmAccessZIV.cpp"

QString TdmAccessZIV::SharedImportFilters() {
  return TdmLumethZIV(*this).GetImportFilters();
}

bool TdmAccessZIV::PostSharedImportFilters(const QString& text) {
  return TdmLumethZIV(*this).PostImportFilters(text);
}
