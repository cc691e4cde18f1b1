/*
 * Queries the component-search service and turns its JSON answers into records. Search and Parts
 * build a GraphQL text, PostGraphQL sends it with the access token and waits in a local event
 * loop, and ReadSearchAnswer or ReadPartsAnswer fills the records through their Create methods.
 * Error messages inside an answer are collected and shown beside whatever data came with them,
 * while transport failures and unreadable answers throw EOctopartError. The client keeps the token
 * with its expiry, the endpoint and the last HTTP status, which PostGraphQL must set before the
 * readers use it in their errors.
 */
#include "assembly/Octopart.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcOcto, "qel.octopart")

namespace {

// --- reading ---------------------------------------------------------------------------------

// The service's keys compare without regard to case; most answers use the exact case, so the
// direct lookup comes first.
QJsonValue member(const QJsonObject& o, QLatin1String key) {
  // If an object holds keys that differ only in case, the exact spelling wins. A missing key gives
  // Undefined, which the Qt conversions turn into an empty text, array or object, or zero, so
  // absent fields need no test in the Create methods.
  const auto it = o.constFind(key);
  if (it != o.constEnd()) return *it;
  for (auto i = o.constBegin(); i != o.constEnd(); ++i)
    if (i.key().compare(key, Qt::CaseInsensitive) == 0) return *i;
  return QJsonValue(QJsonValue::Undefined);
}

// Numbers are accepted too, since an ID may come unquoted: 12345 reads as "12345". Null, Booleans
// and nested values give an empty text.
QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = member(o, QLatin1String(key));
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return {};
}

// Limits are applied before the cast, because converting a double outside the range of int32_t is
// undefined. A count of 3000000000 reads as 2147483647, fractions are cut off, and a missing or
// non-numeric value is 0.
int32_t integer(const QJsonObject& o, const char* key) {
  const double d = member(o, QLatin1String(key)).toDouble();
  if (!std::isfinite(d)) return 0;
  if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(d);
}

// A value too large for a float reads as 0 instead of being limited as in integer.
float single(const QJsonObject& o, const char* key) {
  const double d = member(o, QLatin1String(key)).toDouble();
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return 0;
  return float(d);
}

// A Boolean is only a JSON true; anything else reads as false.
bool boolean(const QJsonObject& o, const char* key) {
  return member(o, QLatin1String(key)).toBool(false);
}

QJsonObject object(const QJsonObject& o, const char* key) {
  return member(o, QLatin1String(key)).toObject();
}

// An array of records ends at its end or at a null element.
template <typename T, typename... Extra>
void readArray(const QJsonObject& o, const char* key, std::vector<T>& out, Extra... extra) {
  // The target is emptied even if the key is missing. The extra arguments go on to each record's
  // Create; similarParts uses them to pass its depth.
  out.clear();
  const QJsonArray a = member(o, QLatin1String(key)).toArray();
  out.reserve(size_t(a.size()));
  for (const QJsonValue& v : a) {
    if (v.isNull()) break;
    // Elements of another type are passed over, while a null ends the reading: of [A, 5, B, null,
    // C] the records A and B remain.
    if (!v.isObject()) continue;
    out.emplace_back().Create(v.toObject(), extra...);
  }
}

QStringList readTexts(const QJsonObject& o, const char* key) {
  QStringList out;
  for (const QJsonValue& v : member(o, QLatin1String(key)).toArray())
    if (v.isString()) out.append(v.toString());
  return out;
}

// Texts of nothing but white space count as blank.
bool blank(std::initializer_list<const QString*> texts) {
  for (const QString* t : texts)
    if (!t->trimmed().isEmpty()) return false;
  return true;
}

// The tolerance belongs to the IsEmpty tests: amounts below 0.0001 in size count as not given.
bool zero(float v) {
  return std::fabs(v) < 0.0001f;
}

// Qt's parser accepts far deeper nesting than the records have; a hostile answer is refused
// before it is built into a document.
int nestingDepth(const QByteArray& bytes) {
  // Brackets are counted in the raw bytes in a single pass without recursion, so {"a":[1]} gives
  // 2. Whether they pair up correctly is left to the parser.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string.
      // Brackets inside strings must not count, or a part description could raise the depth.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      // Once the limit is passed the exact depth no longer matters, so the rest is not scanned.
      if (deepest > kMaxAnswerDepth) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// Status 0 means that no HTTP status is known, and nothing is added to the message.
QString statusText(int status) {
  return status > 0 ? QStringLiteral(" (HTTP status %1)").arg(status) : QString();
}

QJsonObject parseAnswer(const QByteArray& answer, OctoAnswerErrors& errors, int httpStatus) {
  // The cheap size test comes first, then the depth scan, and only then the parser that builds the
  // document. The shift by 20 turns bytes into MB for the message: 16777216 would read as 16.
  if (answer.size() > kMaxAnswerBytes)
    throw EOctopartError(
        QStringLiteral("The answer of the component-search service is larger than %1 MB")
            .arg(kMaxAnswerBytes >> 20),
        httpStatus);
  if (nestingDepth(answer) > kMaxAnswerDepth)
    throw EOctopartError(
        QStringLiteral("The answer of the component-search service nests deeper than %1 levels")
            .arg(kMaxAnswerDepth),
        httpStatus);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw EOctopartError(QStringLiteral("unexpected answer from the component-search service") +
                             statusText(httpStatus),
                         httpStatus);
  const QJsonObject root = doc.object();
  // "errors" counts wherever it stands, also after a "data" that holds something.
  for (const QJsonValue& e : member(root, QLatin1String("errors")).toArray()) {
    const QJsonValue message = member(e.toObject(), QLatin1String("message"));
    if (message.isString()) errors.messages.append(message.toString());
  }
  // A null or missing "data" becomes an empty object, from which the callers read an empty result.
  return member(root, QLatin1String("data")).toObject();
}

// --- writing ---------------------------------------------------------------------------------

const QString kCrLf = QStringLiteral("\r\n");

// Each line gets its line break, the last one included.
QString lines(const QStringList& list) {
  QString out;
  for (const QString& l : list) out += l + kCrLf;
  return out;
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

// --- records ---------------------------------------------------------------------------------

void TOctoArgs::Init() {
  // The time limit is a text with its unit, which ToString quotes like the country and the
  // currency.
  country = QStringLiteral("US");
  currency = QStringLiteral("USD");
  distributorApi = false;
  distributorApiTimeout = QStringLiteral("3s");
}

void TOctoArgs::Clear() {
  *this = {};
}

// After Init the arguments are not empty; they are only with blank texts and distributorApi off.
bool TOctoArgs::IsEmpty() const {
  return blank({&country, &currency, &distributorApiTimeout}) && !distributorApi;
}

// The text starts with a comma because it follows the first argument, q or ids, in both queries.
// All four arguments are written even when their values are empty.
QString TOctoArgs::ToString() const {
  return QStringLiteral(", country: ") + GraphQLString(country) + QStringLiteral(", currency: ") +
         GraphQLString(currency) + QStringLiteral(", distributorApi: ") +
         (distributorApi ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(", distributorApiTimeout: ") + GraphQLString(distributorApiTimeout);
}

// Like the other Create methods, this clears the record first, so a reused one keeps nothing from
// an earlier answer when keys are missing.
void TOctoCategory::Create(const QJsonObject& o) {
  Clear();
  id = text(o, "id");
  parentId = text(o, "parentId");
  name = text(o, "name");
  path = text(o, "path");
  numParts = integer(o, "numParts");
}

// Joining the texts before trimming tests them all at once: the result is empty only if each of
// them is blank.
bool TOctoCategory::IsEmpty() const {
  return (id + parentId + name + path).trimmed().isEmpty() && numParts == 0;
}

void TOctoCompany::Create(const QJsonObject& o) {
  Clear();
  id = text(o, "id");
  name = text(o, "name");
  aliases = readTexts(o, "aliases");
  homepageUrl = text(o, "homepageUrl");
  slug = text(o, "slug");
  isVerified = boolean(o, "isVerified");
  isDistributorapi = boolean(o, "isDistributorApi");
}

bool TOctoCompany::IsEmpty() const {
  return (id + name + homepageUrl + slug).trimmed().isEmpty() && aliases.isEmpty() && !isVerified &&
         !isDistributorapi;
}

void TOctoDescription::Create(const QJsonObject& o) {
  Clear();
  // The field named text hides the reading function inside this class, hence the leading colons.
  text = ::text(o, "text");
  creditString = ::text(o, "creditString");
  creditUrl = ::text(o, "creditUrl");
}

bool TOctoDescription::IsEmpty() const {
  return (text + creditString + creditUrl).trimmed().isEmpty();
}

void TOctoPricePoint::Create(const QJsonObject& o) {
  Clear();
  _cacheId = text(o, "_cacheId");
  quantity = integer(o, "quantity");
  price = single(o, "price");
  currency = text(o, "currency");
  ConvertedPrice = single(o, "convertedPrice");
  ConvertedCurrency = text(o, "convertedCurrency");
  ConversionRate = single(o, "conversionRate");
}

bool TOctoPricePoint::IsEmpty() const {
  return (_cacheId + currency + ConvertedCurrency).trimmed().isEmpty() && quantity == 0 &&
         zero(price) && zero(ConvertedPrice) && zero(ConversionRate);
}

void TOctoOffer::Create(const QJsonObject& o) {
  Clear();
  _cacheId = text(o, "_cacheId");
  id = text(o, "id");
  sku = text(o, "sku");
  inventoryLevel = integer(o, "inventoryLevel");
  packaging = text(o, "packaging");
  moq = integer(o, "moq");
  readArray(o, "prices", prices);
  clickUrl = text(o, "clickUrl");
  // A missing or unreadable time gives an invalid QDateTime, which IsEmpty treats as not given.
  updated = QDateTime::fromString(text(o, "updated"), Qt::ISODateWithMs);
}

bool TOctoOffer::IsEmpty() const {
  return (_cacheId + id + sku + packaging + clickUrl).trimmed().isEmpty() && prices.empty() &&
         inventoryLevel == 0 && moq == 0 && !updated.isValid();
}

TOctoPricePoint TOctoOffer::PriceFor(int32_t qty) const {
  TOctoPricePoint result;
  // A quantity below the minimum order or above the stock has no price here; the caller gets an
  // empty price point, to be recognised with IsEmpty.
  if (qty < moq || qty > inventoryLevel) return result;
  // The last matching step wins, so this relies on the prices being listed by rising quantity.
  // With steps at 1, 10 and 100, a quantity of 50 takes the price of step 10. If even the first
  // step is above the quantity, the result stays empty.
  for (const TOctoPricePoint& p : prices)
    if (p.quantity <= qty) result = p;
  return result;
}

void TOctoPartSeller::Create(const QJsonObject& o) {
  Clear();
  _cacheId = text(o, "_cacheId");
  company.Create(object(o, "company"));
  readArray(o, "offers", offers);
  isAuthorized = boolean(o, "isAuthorized");
  isBroker = boolean(o, "isBroker");
  isRfq = boolean(o, "isRfq");
}

bool TOctoPartSeller::IsEmpty() const {
  return _cacheId.trimmed().isEmpty() && company.IsEmpty() && offers.empty() && !isAuthorized &&
         !isBroker && !isRfq;
}

void TOctoPart::Create(const QJsonObject& o, int depth) {
  Clear();
  _cacheId = text(o, "_cacheId");
  id = text(o, "id");
  name = text(o, "name");
  mpn = text(o, "mpn");
  genericMpn = text(o, "genericMpn");
  manufacturer.Create(object(o, "manufacturer"));
  manufacturerUrl = text(o, "manufacturerUrl");
  freeSampleUrl = text(o, "freeSampleUrl");
  shortDescription = text(o, "shortDescription");
  readArray(o, "descriptions", descriptions);
  category.Create(object(o, "category"));
  medianPrice1000.Create(object(o, "medianPrice1000"));
  totalAvail = integer(o, "totalAvail");
  avgAvail = single(o, "avgAvail");
  readArray(o, "sellers", sellers);
  estimatedFactoryLeadDays = integer(o, "estimatedFactoryLeadDays");
  // Similar parts are parts themselves and may hold further ones. The depth grows by one with each
  // level, and at kMaxAnswerDepth the list stays empty, which bounds the recursion.
  if (depth < kMaxAnswerDepth) readArray(o, "similarParts", similarParts, depth + 1);
  v3uid = text(o, "v3uid");
  slug = text(o, "slug");
}

bool TOctoPart::IsEmpty() const {
  return (_cacheId + id + name + mpn + genericMpn + manufacturerUrl + freeSampleUrl +
          shortDescription + v3uid + slug)
             .trimmed()
             .isEmpty() &&
         manufacturer.IsEmpty() && category.IsEmpty() && medianPrice1000.IsEmpty() &&
         descriptions.empty() && sellers.empty() && similarParts.empty() && totalAvail == 0 &&
         estimatedFactoryLeadDays == 0 && zero(avgAvail);
}

void TOctoPartResult::Create(const QJsonObject& o) {
  Clear();
  _cacheId = text(o, "_cacheId");
  part.Create(object(o, "part"));
  akaMpn = text(o, "akaMpn");
  description = text(o, "description");
}

bool TOctoPartResult::IsEmpty() const {
  return (_cacheId + akaMpn + description).trimmed().isEmpty() && part.IsEmpty();
}

void TOctoPartResultSet::Create(const QJsonObject& o) {
  Clear();
  hits = integer(o, "hits");
  readArray(o, "results", results);
  warnings = readTexts(o, "warnings");
}

bool TOctoPartResultSet::IsEmpty() const {
  // A set with hits but without results is not empty: the hit count may be all that the caller
  // needs.
  return hits == 0 && results.empty() && warnings.isEmpty();
}

// --- answers ---------------------------------------------------------------------------------

TOctoPartResultSet ReadSearchAnswer(const QByteArray& answer,
                                    OctoAnswerErrors& errors,
                                    int httpStatus) {
  TOctoPartResultSet result;
  // PostGraphQL returns empty bytes when there is no token. That is no parse error here, just an
  // empty result.
  if (answer.isEmpty()) return result;
  const QJsonObject data = parseAnswer(answer, errors, httpStatus);
  const QJsonValue set = member(data, QLatin1String("supSearch"));
  // A null or missing "supSearch", as may come with errors, leaves the default result.
  if (set.isObject()) result.Create(set.toObject());
  return result;
}

std::vector<TOctoPart> ReadPartsAnswer(const QByteArray& answer,
                                       OctoAnswerErrors& errors,
                                       int httpStatus) {
  std::vector<TOctoPart> result;
  if (answer.isEmpty()) return result;
  const QJsonObject data = parseAnswer(answer, errors, httpStatus);
  // Reading goes on after a null element, unlike in readArray, so one ID without a match does not
  // cut off the parts behind it.
  for (const QJsonValue& v : member(data, QLatin1String("supParts")).toArray())
    if (v.isObject()) result.emplace_back().Create(v.toObject());  // null elements are skipped
  return result;
}

// --- queries ---------------------------------------------------------------------------------

QString GraphQLString(const QString& text) {
  // The result includes the surrounding quotes, for which the two extra characters are reserved.
  // Anything a user types must pass through here before it enters a query; an unescaped quote
  // would end the string and the rest would be read as query syntax.
  QString out;
  out.reserve(text.size() + 2);
  out += u'"';
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"':
        out += QLatin1String("\\\"");
        break;
      case '\\':
        out += QLatin1String("\\\\");
        break;
      case '\n':
        out += QLatin1String("\\n");
        break;
      case '\r':
        out += QLatin1String("\\r");
        break;
      case '\t':
        out += QLatin1String("\\t");
        break;
      case '\b':
        out += QLatin1String("\\b");
        break;
      case '\f':
        out += QLatin1String("\\f");
        break;
      default:
        // Other control characters are not allowed raw in a GraphQL string.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
          out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  out += u'"';
  return out;
}

// The query becomes a JSON string, which adds a second layer of escaping over that of
// GraphQLString. Both are needed, since the service first undoes the JSON and then parses the
// GraphQL.
QByteArray GraphQLBody(const QString& query) {
  return QJsonDocument(QJsonObject{{QStringLiteral("query"), query}})
      .toJson(QJsonDocument::Compact);
}

QString SearchQueryText(QString q, const TOctoArgs& args, bool sku, int32_t limit, int32_t start) {
  // The typed form of the tolerance sign is replaced before quoting, so "10k +/-1%" is searched as
  // "10k ±1%".
  q.replace(QStringLiteral("+/-"), QStringLiteral("±"), Qt::CaseInsensitive);
  QString head = QStringLiteral("supSearch(q: ") + GraphQLString(q) + args.ToString() +
                 QStringLiteral(", limit: ") + QString::number(limit);
  // The first page is asked for by leaving the start argument out.
  if (start > 0) head += QStringLiteral(", start: ") + QString::number(start);
  head += QStringLiteral(") {");
  QStringList l{QStringLiteral("query {"), head};
  l << QStringLiteral("hits") << QStringLiteral("results {") << QStringLiteral("part {")
    << QStringLiteral("mpn") << QStringLiteral("manufacturer {") << QStringLiteral("name")
    << QStringLiteral("isVerified") << QStringLiteral("}") << QStringLiteral("shortDescription")
    << QStringLiteral("slug") << QStringLiteral("id");
  if (sku)
    l << QStringLiteral("sellers(includeBrokers: false) {") << QStringLiteral("company {")
      << QStringLiteral("name") << QStringLiteral("homepageUrl") << QStringLiteral("}")
      << QStringLiteral("isAuthorized") << QStringLiteral("offers {") << QStringLiteral("sku")
      << QStringLiteral("inventoryLevel") << QStringLiteral("packaging") << QStringLiteral("}")
      << QStringLiteral("}");
  // Closes part, results, supSearch and query. The manufacturer and sellers blocks have closed
  // themselves, so the number stays 4 with or without sku; a new block left open above must raise
  // it.
  for (int i = 0; i < 4; ++i) l << QStringLiteral("}");
  return lines(l);
}

QString PartsQueryText(const QString& ids, const TOctoArgs& args, bool brokers) {
  // An empty query tells Parts to return without calling the service.
  if (ids.trimmed().isEmpty()) return {};
  // Blanks next to the commas stay part of the IDs, as the service has always received them.
  QStringList quoted;
  // Each ID is quoted on its own: "a,b" becomes ["a","b"]. Empty pieces are kept, so a trailing
  // comma adds an empty ID.
  for (const QString& id : ids.split(u',')) quoted << GraphQLString(id);
  QStringList l{QStringLiteral("query {"), QStringLiteral("supParts(ids: [") + quoted.join(u',') +
                                               QStringLiteral("]") + args.ToString() +
                                               QStringLiteral(") {")};
  l << QStringLiteral("mpn") << QStringLiteral("manufacturer {") << QStringLiteral("name")
    << QStringLiteral("isVerified") << QStringLiteral("}") << QStringLiteral("shortDescription")
    << QStringLiteral("slug") << QStringLiteral("id") << QStringLiteral("v3uid");
  l << QStringLiteral("sellers(includeBrokers: ") +
           (brokers ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") {");
  l << QStringLiteral("company {") << QStringLiteral("name") << QStringLiteral("homepageUrl")
    << QStringLiteral("}") << QStringLiteral("isAuthorized") << QStringLiteral("isBroker")
    << QStringLiteral("offers {") << QStringLiteral("sku") << QStringLiteral("inventoryLevel")
    << QStringLiteral("packaging") << QStringLiteral("moq") << QStringLiteral("prices {")
    << QStringLiteral("quantity") << QStringLiteral("price") << QStringLiteral("currency")
    << QStringLiteral("convertedPrice");
  // Closes prices, offers, sellers, supParts and query.
  for (int i = 0; i < 5; ++i) l << QStringLiteral("}");
  return lines(l);
}

// An empty result means that the address may be opened; otherwise it is the message for the user.
// The host is tested separately because an address can have the right scheme and still name no
// host.
QString WebAddressRefusal(const QString& url) {
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  if (!u.isValid() || (scheme != u"http" && scheme != u"https") || u.host().isEmpty())
    return QStringLiteral("Only web pages (http and https) are opened; refused: ") + url;
  return {};
}

// --- the client ------------------------------------------------------------------------------

TdmOctopart::TdmOctopart() : fNet(std::make_unique<QNetworkAccessManager>()) {
  // The "token" header must reach no other host: redirects are not followed. Certificate checks
  // stay on (the default); no code path ignores TLS errors.
  fNet->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  fEndpoint = QString::fromLatin1(kDefaultComponentSearchUrl);
}

TdmOctopart::~TdmOctopart() = default;

QString TdmOctopart::Token() {
  // The token is reused until its expiry time, so most calls need no request for a new one.
  if (FTokenTime.isValid() && currentDateTime() < FTokenTime) return FToken;
  FToken = dmBrowserZIV().GetNexarAccessToken();
  // FTokenTime is not moved on failure; it is still invalid or past, so the next call asks again.
  if (FToken.isEmpty()) {
    ShowMsg(QStringLiteral("User access to Nexar not yet supported"), MsgKind::Error);
    return {};
  }
  // The token is taken to last 240 minutes, less one minute so that it does not run out during a
  // call: it is renewed after 239 minutes.
  FTokenTime = currentDateTime().addSecs(-60).addSecs(240 * 60);
  return FToken;
}

QByteArray TdmOctopart::PostGraphQL(const QString& query) {
  // Resetting first keeps the status of an earlier call out of errors raised before a reply
  // exists.
  fLastStatus = 0;
  const QString token = Token();
  if (token.isEmpty()) {
    ShowMsg(QStringLiteral("No valid Nexar API token available"), MsgKind::Error);
    return {};
  }
  const QUrl url(fEndpoint, QUrl::StrictMode);
  if (fEndpoint.isEmpty() || !url.isValid() || url.host().isEmpty())
    throw EOctopartError(
        QStringLiteral("The address of the component-search service (setting \"%1\" of section "
                       "\"Connection\") is not valid: %2")
            .arg(QLatin1String(kComponentSearchUrlKey), fEndpoint));
  const QString scheme = url.scheme().toLower();
  // Over plain http the token header would travel unencrypted, so that is allowed only when the
  // request stays on this computer.
  if (scheme != u"https" && !(scheme == u"http" && isLoopbackHost(url.host())))
    throw EOctopartError(
        QStringLiteral(
            "The component-search service is reached only over https (plain http only on "
            "this computer); refused: ") +
        fEndpoint);

  QNetworkRequest request(url);
  request.setTransferTimeout(0);  // our own timer covers the whole call
  request.setRawHeader("Accept", "application/json, text/plain; q=0.9");
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("token", token.toUtf8());  // the bare token; never logged
  QNetworkReply* reply = fNet->post(request, GraphQLBody(query));
  // The reply is deleted on every way out, also when one of the checks below throws. It is
  // declared before the loop and so outlives it; the connections made with the loop as context are
  // gone by then.
  const std::unique_ptr<QNetworkReply> owner(reply);

  // The hook is copied, so the same function that switched the busy state on also switches it off,
  // even if BusyHook is replaced during the wait.
  const auto busy = dmAccessZIV ? dmAccessZIV->BusyHook : std::function<void(bool)>();
  if (busy) busy(true);
  const auto busyOff = qScopeGuard([&] {
    if (busy) busy(false);
  });
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  bool tooLarge = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    // The flag is set before abort, because abort makes the reply emit finished, which ends the
    // loop. Afterwards only the flag tells a timeout from other failures.
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     // The announced total lets an oversized answer be stopped early. It is -1
                     // when the server gives no length, so the bytes received are tested as well.
                     if (received > kMaxAnswerBytes || total > kMaxAnswerBytes) {
                       tooLarge = true;
                       reply->abort();
                     }
                   });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(fTimeoutMs);
  // A reply that has already finished will not emit finished again, and the loop would wait for a
  // signal that is gone.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);  // no clicks re-enter mid-call

  // Without an HTTP response the attribute is missing and the status reads as 0.
  fLastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Our own aborts are tested before the status, because an aborted reply may have status 0 too
  // and would then be reported as unreachable. A limit of 2500 ms is shown as 2.5 seconds.
  if (timedOut)
    throw EOctopartError(
        QStringLiteral("The component-search service did not answer within %1 seconds")
            .arg(FormatFloat(QStringLiteral("0.###"), fTimeoutMs / 1000.0, userFormat())));
  if (tooLarge)
    throw EOctopartError(
        QStringLiteral("The answer of the component-search service is larger than %1 MB")
            .arg(kMaxAnswerBytes >> 20),
        fLastStatus);
  // With the manual policy a redirect arrives as an ordinary reply. It is reported here with its
  // target, before its body can be taken for an answer.
  if (fLastStatus >= 300 && fLastStatus < 400)
    throw EOctopartError(
        QStringLiteral(
            "The component-search service redirected the request to %1; it was not followed")
            .arg(QString::fromUtf8(reply->rawHeader("Location"))),
        fLastStatus);
  if (fLastStatus == 0)
    throw EOctopartError(QStringLiteral("The component-search service could not be reached: ") +
                         reply->errorString());
  // An error status still carries the service's answer ("errors"): it is read like any other.
  return reply->readAll();
}

// One box per message, but at most five: an answer may carry any number of errors, and a box for
// each would keep the user clicking through them before the window answers again.
void TdmOctopart::showErrors(const OctoAnswerErrors& errors) const {
  constexpr int kMaxBoxes = 5;
  const QStringList& m = errors.messages;
  for (qsizetype i = 0; i < m.size() && i < kMaxBoxes; ++i) {
    QString text = QStringLiteral("Nexar server error: ") + m[i];
    // The fifth box also tells how many messages are left out: with 8 messages it adds "(and 3
    // more errors)".
    if (i == kMaxBoxes - 1 && m.size() > kMaxBoxes)
      text += QStringLiteral("\r\n(and %1 more errors)").arg(m.size() - kMaxBoxes);
    ShowMsg(text, MsgKind::Error);
  }
}

void TdmOctopart::logParts(int32_t ProdID, qsizetype count) const {
  // Searches that found nothing are not logged.
  if (count <= 0) return;
  try {
    dmBrowserZIV().LogNexarParts(ProdID, int32_t(count));
  } catch (const Exception& e) {
    // The parts came back: a usage log that fails must not take them from the user.
    qCWarning(lcOcto) << "usage log failed:" << e.Message();
  }
}

TOctoPartResultSet TdmOctopart::Search(const QString& q,
                                       int32_t ProdID,
                                       const TOctoArgs& args,
                                       bool sku,
                                       int32_t limit,
                                       int32_t start) {
  const QByteArray answer = PostGraphQL(SearchQueryText(q, args, sku, limit, start));
  OctoAnswerErrors errors;
  // The status comes from the PostGraphQL call just above and goes into the error if the answer
  // cannot be read.
  TOctoPartResultSet result = ReadSearchAnswer(answer, errors, fLastStatus);
  // Errors do not discard the result: parts that came with them are still logged and returned.
  showErrors(errors);
  logParts(ProdID, qsizetype(result.results.size()));
  return result;
}

std::vector<TOctoPart> TdmOctopart::Parts(const QString& ids,
                                          int32_t ProdID,
                                          const TOctoArgs& args,
                                          bool brokers) {
  const QString query = PartsQueryText(ids, args, brokers);
  // Without IDs there is no request, no message and no log entry.
  if (query.isEmpty()) return {};
  const QByteArray answer = PostGraphQL(query);
  OctoAnswerErrors errors;
  std::vector<TOctoPart> result = ReadPartsAnswer(answer, errors, fLastStatus);
  showErrors(errors);
  logParts(ProdID, qsizetype(result.size()));
  return result;
}

TdmOctopart& dmOctopart() {
  static std::unique_ptr<TdmOctopart> instance;
  // The client is created on first use and then shared, so its token serves all callers.
  if (!instance) {
    instance = std::make_unique<TdmOctopart>();
    // The network manager must go before the application object does.
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QObject::destroyed, [] { instance.reset(); });
    // The endpoint is read only when the client is created; a later change of the setting has no
    // effect on an existing client.
    const TIniFile ini(ConfigIniPath());
    instance->SetEndpoint(ini.ReadString(QStringLiteral("Connection"),
                                         QLatin1String(kComponentSearchUrlKey),
                                         QString::fromLatin1(kDefaultComponentSearchUrl)));
  }
  return *instance;
}

QString OctoTermsText() {
  return QStringLiteral(
             "The component search facility (the \"Service\") uses the Octopart component "
             "database. Its content is "
             "the property of Octopart and subject to Octopart's terms and conditions (%1/terms). "
             "By using the "
             "Service you agree to those terms.\r\n\r\n"
             "The Service is provided as is. All use of its results is at your own risk: the maker "
             "of this program "
             "and its sales partners disclaim all warranties and all responsibility for the "
             "accuracy, fitness and "
             "usability of the results, and for any damages or losses that their use may "
             "cause.\r\n\r\n"
             "Prices are supplied for estimation only and bind neither the maker of this program "
             "nor its partners. "
             "Ask the component supplier for actual availability and pricing.")
      .arg(QLatin1String(kOctopartSite));
}

bool AcceptOctoTerms() {
  TIniFile ini(ConfigIniPath());
  const QString section = QStringLiteral("ADM");
  const QString key = QStringLiteral("Terms");
  // The question appears only while no acceptance is stored. A refusal is not stored, so the next
  // call asks again.
  if (!ini.ReadBool(section, key, false) &&
      !AskYesNo(OctoTermsText() +
                QStringLiteral("\r\n\r\nDo you accept all of these terms and conditions?")))
    return false;
  ini.WriteBool(section, key, true);
  return true;
}
