#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QJsonObject;
class QNetworkAccessManager;

// The component-search service's failures that are not its own "errors": no endpoint or one we
// refuse, transport and TLS failures, an answer that is not JSON or exceeds the limits.
// StatusCode is the HTTP status, 0 when no answer came.
class EOctopartError : public Exception {
public:
  EOctopartError(const QString& message, int statusCode = 0)
      : Exception(message), fStatusCode(statusCode) {}
  int StatusCode() const noexcept { return fStatusCode; }

private:
  int fStatusCode;
};

// The records mirror the service's objects field by field. Create reads one JSON object (key
// names without regard to case); fields the queries do not ask for stay empty.

struct TOctoArgs {
  QString country;
  QString currency;
  bool distributorApi = false;
  QString distributorApiTimeout;

  void Init();
  void Clear();
  bool IsEmpty() const;
  // ", country: \"US\", currency: \"USD\", distributorApi: false, distributorApiTimeout: \"3s\"",
  // the texts as escaped GraphQL string literals.
  QString ToString() const;
};

struct TOctoCategory {
  QString id, parentId, name, path;
  int32_t numParts = 0;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
};

struct TOctoCompany {
  QString id, name;
  QStringList aliases;
  QString homepageUrl, slug;
  bool isVerified = false;
  bool isDistributorapi = false;  // key "isDistributorApi"
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
};

struct TOctoDescription {
  QString text, creditString, creditUrl;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
};

struct TOctoPricePoint {
  QString _cacheId;
  int32_t quantity = 0;
  float price = 0;
  QString currency;
  float ConvertedPrice = 0;
  QString ConvertedCurrency;
  float ConversionRate = 0;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
};

struct TOctoOffer {
  QString _cacheId, id, sku;
  int32_t inventoryLevel = 0;
  QString packaging;
  int32_t moq = 0;
  std::vector<TOctoPricePoint> prices;  // answer order
  QString clickUrl;
  QDateTime updated;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
  // The price break for an order of qty: the last break in list order whose quantity is at most
  // qty; empty below the minimum order, above the stock or below the first break.
  TOctoPricePoint PriceFor(int32_t qty) const;
};

struct TOctoPartSeller {
  QString _cacheId;
  TOctoCompany company;
  std::vector<TOctoOffer> offers;
  bool isAuthorized = false;
  bool isBroker = false;
  bool isRfq = false;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
  const QString& Name() const { return company.name; }
};

struct TOctoPart {
  QString _cacheId, id, name, mpn, genericMpn;
  TOctoCompany manufacturer;
  QString manufacturerUrl, freeSampleUrl, shortDescription;
  std::vector<TOctoDescription> descriptions;
  TOctoCategory category;
  TOctoPricePoint medianPrice1000;
  int32_t totalAvail = 0;
  float avgAvail = 0;
  std::vector<TOctoPartSeller> sellers;
  int32_t estimatedFactoryLeadDays = 0;
  std::vector<TOctoPart> similarParts;
  QString v3uid, slug;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o, int depth = 0);
  bool IsEmpty() const;
  const QString& ManufName() const { return manufacturer.name; }
};

struct TOctoPartResult {
  QString _cacheId;
  TOctoPart part;
  QString akaMpn, description;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
};

struct TOctoPartResultSet {
  int32_t hits = 0;
  std::vector<TOctoPartResult> results;  // answer order
  QStringList warnings;
  void Clear() { *this = {}; }
  void Create(const QJsonObject& o);
  bool IsEmpty() const;
};

// What an answer held besides its data: the service's "errors" messages, in answer order.
struct OctoAnswerErrors {
  QStringList messages;
};

// The answer readers behind Search and Parts. An empty text gives the empty result. Raise
// EOctopartError when the text is not a JSON object, exceeds kMaxAnswerBytes or nests deeper
// than kMaxAnswerDepth; "errors" is read whether it comes before or after "data".
inline constexpr qsizetype kMaxAnswerBytes = 16 * 1024 * 1024;
inline constexpr int kMaxAnswerDepth = 64;
TOctoPartResultSet ReadSearchAnswer(const QByteArray& answer,
                                    OctoAnswerErrors& errors,
                                    int httpStatus = 200);
std::vector<TOctoPart> ReadPartsAnswer(const QByteArray& answer,
                                       OctoAnswerErrors& errors,
                                       int httpStatus = 200);

// The query texts as sent (lines ended by CR LF); the search text and IDs are escaped GraphQL
// string literals.
QString SearchQueryText(QString q, const TOctoArgs& args, bool sku, int32_t limit, int32_t start);
QString PartsQueryText(const QString& ids, const TOctoArgs& args, bool brokers);
// A GraphQL string literal of text: quoted, with backslash, quote and control characters escaped.
// The search text is the user's or a BOM's (a part number may hold a quote or a backslash): put in
// as it stands it would end the literal early and break or change the query.
QString GraphQLString(const QString& text);
// The request body: the JSON object {"query": text}, written by the JSON writer so that the quotes
// and line ends of the query are escaped as JSON asks; a body put together by hand would not be.
QByteArray GraphQLBody(const QString& query);

// The client of the outside component-search service; one instance, dmOctopart. Calls block the
// caller as the backend client's do: a local event loop (no user input), the program's busy
// hook, and a timeout.
class TdmOctopart {
public:
  TdmOctopart();
  ~TdmOctopart();
  TdmOctopart(const TdmOctopart&) = delete;
  TdmOctopart& operator=(const TdmOctopart&) = delete;

  // The GraphQL endpoint; the program reads "ComponentSearchURL" of section "Connection".
  void SetEndpoint(const QString& url) { fEndpoint = url.trimmed(); }
  const QString& Endpoint() const { return fEndpoint; }
  void SetTimeoutMs(int ms) { fTimeoutMs = ms; }

  // A usable token, or "" when the server hands out none (after telling the user).
  QString Token();
  void SetToken(const QString& value) { FToken = value; }

  // Sends one query text; the answer body, or "" when no token is available (nothing is sent).
  // The HTTP status of the answer is left in LastStatus. Raises EOctopartError.
  QByteArray PostGraphQL(const QString& query);
  int LastStatus() const { return fLastStatus; }

  TOctoPartResultSet Search(const QString& q,
                            int32_t ProdID,
                            const TOctoArgs& args,
                            bool sku,
                            int32_t limit,
                            int32_t start);
  std::vector<TOctoPart> Parts(const QString& ids,
                               int32_t ProdID,
                               const TOctoArgs& args,
                               bool brokers);

private:
  void showErrors(const OctoAnswerErrors& errors) const;
  void logParts(int32_t ProdID, qsizetype count) const;

  std::unique_ptr<QNetworkAccessManager> fNet;
  QString fEndpoint;
  int fTimeoutMs = 60000;
  int fLastStatus = 0;
  QString FToken;
  QDateTime FTokenTime;  // invalid after creation: the first query always asks
};

// The session's instance, made on first use with the endpoint of the configuration file.
TdmOctopart& dmOctopart();
// The setting that names the endpoint, and its default (the local stand-in of the run command).
inline constexpr char kComponentSearchUrlKey[] = "ComponentSearchURL";
inline constexpr char kDefaultComponentSearchUrl[] = "http://127.0.0.1:8711/graphql";
// Only web pages: the service's addresses (slugs, home pages) open when this says "".
QString WebAddressRefusal(const QString& url);
// The service's web site, which slugs and "/distributors/" are appended to, and its home page.
inline constexpr char kOctopartSite[] = "https://octopart.com";

// The terms of the component-search service, as the dialogs show them.
QString OctoTermsText();
// True when the user accepted the terms, now or before ("ADM"/"Terms" of the configuration
// file); the first acceptance is stored.
bool AcceptOctoTerms();
