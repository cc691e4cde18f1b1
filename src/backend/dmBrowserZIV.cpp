/*
 * Turns each server request of the product browser into a typed method: it builds a resource path
 * with its query or JSON body, passes it to TdmAccessZIV and converts the answer. Tables go
 * through fetch into member tables that this object owns, and the callers get pointers to them.
 * Many lists share FDMTList, so the next list call loads into the table an earlier caller may
 * still hold. Files come back as new in-memory buffers, which belong to the caller. Rows for the
 * insert and quotation-request tables follow a fixed order: get the table, append rows, post.
 * Failed calls surface as EBackendError, except where a 404 is turned into a null result.
 */
#include "backend/dmBrowserZIV.h"

#include "backend/Base64JsonBody.h"
#include "backend/dmAccessZIV.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

namespace {

// The data must be set before the buffer is opened, because QBuffer refuses setData while it is
// open. The caller gets a stream positioned at 0, and one of size 0 when there are no bytes.
std::unique_ptr<QBuffer> newStream(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadWrite);
  return buffer;
}

// Reads from the start wherever the caller left the position, so a stream that was just written
// needs no rewinding first. The device stays open afterwards, with its position at the end.
QByteArray readAllFrom(QIODevice& device) {
  if (!device.isOpen()) device.open(QIODevice::ReadOnly);
  device.seek(0);
  return device.readAll();
}

// Base64 text is pure ASCII, so the Latin-1 conversion loses nothing. Each 3 bytes become 4
// characters, and a QString takes 2 bytes for each: a 3 MB file needs about 8 MB here, on top of
// the original bytes.
QString base64(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

// Makes a value fit into one segment of a path. A slash is encoded too: "A/1" becomes "A%2F1" and
// does not add a segment. Characters outside ASCII are encoded as UTF-8, so the Latin-1 conversion
// is exact.
QString pathPart(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

// Keeps a reference, not a copy: the access object must outlive this one. dmBrowserZIV() makes a
// new instance when the session's connection is another one.
TdmBrowserZIV::TdmBrowserZIV(TdmAccessZIV& access) : fAccess(access) {}

TdmBrowserZIV::~TdmBrowserZIV() = default;

// Common path of the table methods with at most one parameter; an empty parameter name sends no
// query at all. The result is the given table, or nullptr when the answer holds none, so callers
// must test it before use.
MemTable* TdmBrowserZIV::fetch(const QString& resource, MemTable& table, const QString& param, const QString& value) {
  QUrlQuery query;
  if (!param.isEmpty()) query.addQueryItem(param, value);
  return fAccess.GetEMSFDClientData(resource, table, query);
}

// Takes the raw body without reading it as JSON. An empty body gives an empty stream, not nullptr;
// a failed call raises.
std::unique_ptr<QBuffer> TdmBrowserZIV::fetchBytes(const QString& resource, const QString& param, const QString& value) {
  QUrlQuery query;
  if (!param.isEmpty()) query.addQueryItem(param, value);
  return newStream(fAccess.ExecuteEndpoint(resource, HttpMethod::Get, query).Body);
}

// --- Products ---------------------------------------------------------------------------------

int32_t TdmBrowserZIV::GetProductId(const QString& AProdNo) {
  // Trimmed first, so that " 123 " and "123" share one remembered entry and ask for the same path.
  const QString number = AProdNo.trimmed();
  // Remembers just the last number asked for, which spares repeated calls for the same product.
  // Only a positive ID counts as a hit: a number the server answered with 0 is asked again, so a
  // product published in the meantime is found.
  if (number == fLastProdNo && fLastProdId > 0) return fLastProdId;
  if (number.isEmpty()) return 0;
  const QString resource = QStringLiteral("browser/productid/") + pathPart(number);
  // If the call raises, the two members below keep their earlier pair, which still belongs
  // together. They must be set together for that reason.
  const int32_t id = fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toInt();
  fLastProdNo = number;
  fLastProdId = id;
  return id;
}

// Returns the member table whatever fetch answered, so unlike in the list methods a null test
// tells the caller nothing here.
MemTable* TdmBrowserZIV::GetProductSpecs(int32_t AProdID) {
  fetch(QStringLiteral("browser/product"), FDMTProduct, QStringLiteral("ProdId"), QString::number(AProdID));
  return &FDMTProduct;
}

// A "result" that is missing or not a number reads as 0, as in the other methods here that end in
// a plain toInt(). PublishProduct is stricter and raises when the number is missing.
int32_t TdmBrowserZIV::UpdateProduct(const QString& ANVPs) {
  const QString resource = QStringLiteral("browser/updateproduct");
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Put, QJsonObject{{QStringLiteral("NVPs"), ANVPs}}).Result(resource).toInt();
}

// Sends the fields and the archive as one JSON body, repeats the call once if no answer came,
// shows the server's warnings and returns the product's number. AZip may be null; otherwise it
// stays the caller's and must live until the method returns, since it is read during the sending.
int32_t TdmBrowserZIV::PublishProduct(const QString& ANVPs, int32_t AnOwnerID, QIODevice* AZip, const QList<int32_t>& AnIds) {
  const QString resource = QStringLiteral("browser/publishproduct");
  QJsonArray ids;
  for (int32_t id : AnIds) ids.append(id);
  const QJsonObject fields{{QStringLiteral("NVPs"), ANVPs},
                           {QStringLiteral("OwnerID"), AnOwnerID},
                           {QStringLiteral("RelatedIds"), ids}};
  // A board's package may be hundreds of megabytes: its text is made as the body is sent.
  QBuffer none;  // no archive: "Zip" is empty
  // Both cases give a real device, so the body below needs no special case for a missing archive.
  // An archive that is already open stays as it is; a closed one, like the empty buffer, is opened
  // for reading.
  QIODevice& zip = AZip ? *AZip : none;
  if (!zip.isOpen()) zip.open(QIODevice::ReadOnly);
  // The body refers to data still to be read, so fields, zip and body must all stay in scope until
  // the loop below has ended.
  Base64JsonBody body(fields, QStringLiteral("Zip"), zip);
  // A publish whose answer is lost (the connection cut after the server stored it) is sent once
  // more with the same key: the server recognises it and answers the product it already made,
  // instead of making a second one.
  const QList<QPair<QByteArray, QByteArray>> key = {
      {QByteArrayLiteral("Idempotency-Key"), QUuid::createUuid().toByteArray(QUuid::WithoutBraces)}};
  // The key above is made once, outside the loop, so both attempts carry the same one. Made
  // inside, it would differ on the second attempt and the server could not recognise the repeat. A
  // new call of PublishProduct gets a new key and counts as a new publish.
  EndpointAnswer answer;
  // Ends only by break or throw. Status 0 means that no HTTP answer came: on attempt 1 the catch
  // falls through and attempt 2 sends the body again from position 0; a second failure is
  // rethrown. A status such as 500 is rethrown at once, even on attempt 1.
  for (int attempt = 1;; ++attempt) {
    try {
      answer = fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body, key);
      break;
    } catch (const EBackendError& e) {
      if (e.StatusCode() != 0 || attempt == 2) throw;  // the server answered: its answer stands
    }
  }
  // Parsed once here because two members are needed, "result" and "warnings". The warnings are
  // shown before the number is checked, so the publisher sees them even when the missing number
  // then raises.
  const QJsonObject json = answer.Json(resource);
  const QJsonValue result = json.value(QStringLiteral("result"));
  // The server builds the board of a package of CAM files itself; what its readers found damaged
  // in them is the publisher's to hear, whichever module published.
  if (const QString warnings = json.value(QStringLiteral("warnings")).toString();
      !warnings.isEmpty())
    ShowMsg(QStringLiteral("The product was published, but the server found some of its files "
                           "damaged; its data may be missing or wrong:\r\n") +
                warnings,
            MsgKind::Warning);
  // An answer without the product's number is no publish the module may report as done.
  if (!result.isDouble())
    throw EBackendError(QStringLiteral("The server's answer to ") + resource +
                        QStringLiteral(" holds no product number"));
  return result.toInt();
}

// An ID outside this set, such as 3, raises before anything is sent. A further sequence must be
// added to the set before it can be asked for.
int32_t TdmBrowserZIV::GetSeqNumber(int32_t AnId) {
  static const QSet<int32_t> kAccepted = {2, 4, 5, 6, 15, 61, 63};
  if (!kAccepted.contains(AnId)) throw EBackendError(QStringLiteral("Illegal sequence ID: %1").arg(AnId));
  const QString resource = QStringLiteral("browser/seqnumber/%1").arg(AnId);
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toInt();
}

// The text is handed on as the server sent it, and is "" when the result is not a string.
QString TdmBrowserZIV::GetPreviousSites(int32_t AnId) {
  const QString resource = QStringLiteral("browser/previoussites");
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ProdId"), QString::number(AnId));
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get, query).Result(resource).toString();
}

// Loads into the shared FDMTList: a caller that needs these rows after another list call must copy
// them first.
MemTable* TdmBrowserZIV::GetProductNamesByCompany(int32_t CompanyID) {
  return fetch(QStringLiteral("browser/productnamesbycompany"), FDMTList, QStringLiteral("CompanyID"), QString::number(CompanyID));
}

// With 0 the parameter is left out instead of sent as 0, which makes it a request without a
// company. The parameter is named BrvCompId here, not CompanyID as in the neighbouring methods.
MemTable* TdmBrowserZIV::GetProductBuildupsByCompany(int32_t CompanyID) {
  if (CompanyID == 0) return fetch(QStringLiteral("browser/productbuildupsbycompany"), FDMTList);
  return fetch(QStringLiteral("browser/productbuildupsbycompany"), FDMTList, QStringLiteral("BrvCompId"), QString::number(CompanyID));
}

MemTable* TdmBrowserZIV::GetChooserProducts(int32_t CompanyID) {
  return fetch(QStringLiteral("browser/chooserproducts"), FDMTList, QStringLiteral("CompanyID"),
               QString::number(CompanyID));
}

// --- Product files ----------------------------------------------------------------------------

std::unique_ptr<QBuffer> TdmBrowserZIV::GetProduct(int32_t AProdID) {
  // A 404 raises here like any other failure, unlike in GetProductFile below.
  return fetchBytes(QStringLiteral("fileservices/product/%1").arg(AProdID));
}

// Null means that the server answered 404, which callers can treat as "no such file". Other
// failures, a lost connection among them, still raise, so they are not mistaken for a missing
// file.
std::unique_ptr<QBuffer> TdmBrowserZIV::GetProductFile(int32_t AProdID) {
  try {
    return fetchBytes(QStringLiteral("fileservices/productfile/%1").arg(AProdID));
  } catch (const EBackendError& e) {
    if (e.StatusCode() == 404) return nullptr;
    throw;
  }
}

// The whole file is held in memory as base64 text inside the JSON, whereas PublishProduct makes
// that text while sending. True comes back only when "result" is the JSON value true.
bool TdmBrowserZIV::PostProductFile(int32_t AProdID, QIODevice& AStream) {
  const QString resource = QStringLiteral("fileservices/productfile/%1").arg(AProdID);
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, QJsonObject{{QStringLiteral("Stream"), base64(readAllFrom(AStream))}})
      .Result(resource)
      .toBool();
}

// The server wraps the file in a zip, which is unpacked here, so the caller gets the file's own
// bytes. Null stands for both a 404 and an archive without entries.
std::unique_ptr<QBuffer> TdmBrowserZIV::GetProductContent(int32_t AProdID, const QString& AFileName) {
  const QString resource = QStringLiteral("fileservices/productcontent/%1").arg(AProdID);
  QByteArray zipBytes;
  try {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("FileName"), AFileName);
    zipBytes = fAccess.ExecuteEndpoint(resource, HttpMethod::Get, query).Body;
  } catch (const EBackendError& e) {
    if (e.StatusCode() == 404) return nullptr;
    throw;
  }
  // Kept apart from the call above because its errors are of another type. A damaged archive is
  // reported as EBackendError with the usual resource text, so callers need to catch just one
  // type.
  try {
    const ZipArchive zip(zipBytes);
    if (zip.Count() == 0) return nullptr;
    return newStream(zip.Read(0));  // the answer's zip holds the one file
  } catch (const EZipError& e) {
    throw EBackendError(TdmAccessZIV::ErrorText(e.Message(), resource));
  }
}

QString TdmBrowserZIV::GetProductFileList(int32_t AProdID) {
  const QString resource = QStringLiteral("fileservices/productfilelist/%1").arg(AProdID);
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toString();
}

// Reads the stream from its beginning whatever its position, and sends it whole in the JSON body.
int32_t TdmBrowserZIV::AddFileToProductFile(int32_t AProdID, const QString& AFileName, QIODevice& AStream) {
  const QString resource = QStringLiteral("fileservices/productfileaddfile/%1").arg(AProdID);
  const QJsonObject body{{QStringLiteral("Filename"), AFileName}, {QStringLiteral("Stream"), base64(readAllFrom(AStream))}};
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body).Result(resource).toInt();
}

// --- Lists ------------------------------------------------------------------------------------

MemTable* TdmBrowserZIV::GetHolidays() {
  return fetch(QStringLiteral("browser/holidays"), FDMTList);
}

MemTable* TdmBrowserZIV::GetLeadTimes() {
  return fetch(QStringLiteral("browser/leadtimes"), FDMTList);
}

MemTable* TdmBrowserZIV::GetMyPriceLists() {
  return fetch(QStringLiteral("browser/mypricelists"), FDMTList);
}

MemTable* TdmBrowserZIV::GetOfficeByCompany(int32_t CompanyID) {
  return fetch(QStringLiteral("browser/officebycompany"), FDMTList, QStringLiteral("CompanyID"), QString::number(CompanyID));
}

MemTable* TdmBrowserZIV::GetTemplate(const QString& AName) {
  return fetch(QStringLiteral("browser/template"), FDMTList, QStringLiteral("Name"), AName);
}

MemTable* TdmBrowserZIV::GetMyPartners() {
  return fetch(QStringLiteral("browser/mypartners"), FDMTList);
}

// --- Shares and folders -----------------------------------------------------------------------

int32_t TdmBrowserZIV::CreateShare(const TZivTrnShareProduct& AShare) {
  const QString resource = QStringLiteral("browser/createshare");
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, AShare.ToJson()).Result(resource).toInt();
}

// The answer is dropped: success is a normal return, and a failure reaches the caller only as an
// exception. The same holds for UpdateShare and the two folder methods below.
void TdmBrowserZIV::DeleteShare(int32_t AnId) {
  fAccess.ExecuteEndpoint(QStringLiteral("browser/share/%1").arg(AnId), HttpMethod::Delete);
}

MemTable* TdmBrowserZIV::GetShares() {
  return fetch(QStringLiteral("browser/shares"), FDMTList);
}

MemTable* TdmBrowserZIV::GetFolders() {
  return fetch(QStringLiteral("browser/folders"), FDMTList);
}

MemTable* TdmBrowserZIV::GetFolderProducts(int32_t FolderId) {
  return fetch(QStringLiteral("browser/folderproducts"), FDMTList, QStringLiteral("FolderId"), QString::number(FolderId));
}

void TdmBrowserZIV::AddProductToFolder(const TZivTrnProFolderProduct& AItem) {
  fAccess.ExecuteEndpoint(QStringLiteral("browser/addproducttofolder"), HttpMethod::Post, AItem.ToJson());
}

// Sends the same kind of item as AddProductToFolder; only the path tells the server which of the
// two is meant. It is a POST because the item travels in the body.
void TdmBrowserZIV::RemoveProductFromFolder(const TZivTrnProFolderProduct& AItem) {
  fAccess.ExecuteEndpoint(QStringLiteral("browser/removeproductfromfolder"), HttpMethod::Post, AItem.ToJson());
}

// Uses the same path as DeleteShare, so the HTTP method alone decides between changing and
// deleting.
void TdmBrowserZIV::UpdateShare(int32_t AnId, const TZivTrnShareProduct& AShare) {
  fAccess.ExecuteEndpoint(QStringLiteral("browser/share/%1").arg(AnId), HttpMethod::Put, AShare.ToJson());
}

// Builds its own query because fetch takes a single parameter and adds its value as given. With
// the encoding below, "R&D" goes into the query as "R%26D".
MemTable* TdmBrowserZIV::GetOfficeCompanies(int32_t AnOfficeId, const QString& ASearch) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("OfficeId"), QString::number(AnOfficeId));
  // Percent-encoded whole: a "+", "&" or "#" in a company name stays part of the text.
  query.addQueryItem(QStringLiteral("Search"), QString::fromLatin1(QUrl::toPercentEncoding(ASearch)));
  return fAccess.GetEMSFDClientData(QStringLiteral("browser/officecompanies"), FDMTList, query);
}

// --- Orders and the component-search service --------------------------------------------------

int32_t TdmBrowserZIV::CreateOrder(TEMSOrder& AOrder, bool AddToJO, bool AltShip) {
  // The server answers with two numbers: the internal order number in a header, written into
  // AOrder, and the body's "result", which is returned.
  const QString resource = QStringLiteral("browser/createorder");
  const QJsonObject body{{QStringLiteral("Order"), AOrder.ToJson()},
                         {QStringLiteral("AddToJO"), AddToJO},
                         {QStringLiteral("AltShip"), AltShip}};
  const EndpointAnswer answer = fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body);
  // An absent header reads as "", which fails the conversion just like text that is no number, so
  // one test covers both. The call itself has succeeded by then: this exception does not prove
  // that no order was created.
  bool ok = false;
  const int32_t number = answer.Header("InternOrderNumber").trimmed().toInt(&ok);
  if (!ok) throw EBackendError(QStringLiteral("Failed to get InternOrderNumber"));
  // Set only after the header was read, so a failed call leaves the caller's order unchanged.
  AOrder.InternOrderNumber = number;
  return answer.Result(resource).toInt();
}

// An empty string means that the answer held no token. Nothing is kept here, so each call asks the
// server again.
QString TdmBrowserZIV::GetNexarAccessToken() {
  const QString resource = QStringLiteral("browser/nexaraccesstoken");
  const QJsonValue v = fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource);
  return v.isString() ? v.toString() : QString();
}

int32_t TdmBrowserZIV::LogNexarParts(int32_t AProdId, int32_t ACount) {
  const QString resource = QStringLiteral("browser/lognexarparts");
  const QJsonObject body{{QStringLiteral("ProdId"), AProdId}, {QStringLiteral("Qty"), ACount}};
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body).Result(resource).toInt();
}

// Returns one entry for each element of the server's array, in its order. An element that is no
// string becomes "", so the positions still match the pages.
QStringList TdmBrowserZIV::OrderConfirmation(int32_t AnOrderID, bool Regenerate) {
  const QString resource = QStringLiteral("browser/orderconfirmation/%1").arg(AnOrderID);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("Regenerate"), Regenerate ? QStringLiteral("1") : QStringLiteral("0"));
  const QJsonValue result = fAccess.ExecuteEndpoint(resource, HttpMethod::Get, query).Result(resource);
  // Without this test a missing result would look like a confirmation with no pages, since
  // toArray() gives an empty array for other types.
  if (!result.isArray()) throw EBackendError(TdmAccessZIV::ErrorText(QStringLiteral("The server's answer holds no pages"), resource));
  QStringList pages;
  for (const QJsonValue& page : result.toArray()) pages.append(page.toString());
  return pages;
}

// --- Addresses, contacts, rates ---------------------------------------------------------------

MemTable* TdmBrowserZIV::GetAddresses() {
  // Addresses, contacts and rates have tables of their own, so they stay loaded while list calls
  // refill FDMTList.
  return fetch(QStringLiteral("browser/addresses"), FDMTAddresses);
}

MemTable* TdmBrowserZIV::GetContactPersons() {
  return fetch(QStringLiteral("browser/contactpersons"), FDMTContactPersons);
}

MemTable* TdmBrowserZIV::GetContactInfo(int32_t AddrID, int32_t AttID) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("AddrId"), QString::number(AddrID));
  query.addQueryItem(QStringLiteral("AttId"), QString::number(AttID));
  return fAccess.GetEMSFDClientData(QStringLiteral("browser/contactinfo"), FDMTContactInfo, query);
}

MemTable* TdmBrowserZIV::GetCurrentExchangeRates() {
  return fetch(QStringLiteral("browser/exchangerates"), FDMTExchangeRates);
}

QString TdmBrowserZIV::GetShenzhenPriceLists() {
  const QString resource = QStringLiteral("browser/shenzhenpricelists");
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toString();
}

// --- Quotations, job orders, requests for quotation ------------------------------------------

MemTable* TdmBrowserZIV::GetQuotation(const QString& QuoteNo) {
  // Works on a copy to drop the dashes, so "12-345" and "12345" ask for the same quotation.
  QString number = QuoteNo;
  number.remove(u'-');
  return fetch(QStringLiteral("browser/quotation"), FDMTQuotation, QStringLiteral("QuoteNo"), number);
}

// Call this before appending rows: it loads the table, with its columns, that PostInsertmquotation
// later sends back to the same path.
MemTable* TdmBrowserZIV::GetInsertmquotationFieldDefs() {
  return fetch(QStringLiteral("browser/insertmquotation"), FDMTInsertmquotation);
}

void TdmBrowserZIV::PostInsertmquotation() {
  postAppended(QStringLiteral("browser/insertmquotation"), FDMTInsertmquotation);
}

MemTable* TdmBrowserZIV::GetInsertJOFieldDefs() {
  return fetch(QStringLiteral("browser/insertjo"), FDMTInsertJO);
}

void TdmBrowserZIV::PostInsertJO() {
  // A table without fields was not loaded by GetInsertJOFieldDefs, so it can hold no rows to send
  // and the call ends quietly.
  if (FDMTInsertJO.FieldCount() == 0) return;
  postAppended(QStringLiteral("browser/insertjo"), FDMTInsertJO);
}

MemTable* TdmBrowserZIV::GetRfq(int32_t AProdID, int32_t ASupplierID) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ProdId"), QString::number(AProdID));
  query.addQueryItem(QStringLiteral("SupplierId"), QString::number(ASupplierID));
  return fAccess.GetEMSFDClientData(QStringLiteral("browser/rfq"), FDMTRfq, query);
}

// Sends the rows appended to FDMTRfq since GetRfq or the last successful post; with none it does
// nothing.
void TdmBrowserZIV::PostRfq() {
  postAppended(QStringLiteral("browser/rfq"), FDMTRfq);
}

// Shared last step of the three post methods. With 3 loaded and 2 appended rows, only the 2 are
// sent; marking them as loaded brings the count to 0, so a repeated call returns at once. If the
// post raises, the marking is skipped and the rows stay pending for another try.
void TdmBrowserZIV::postAppended(const QString& resource, MemTable& table) {
  if (table.AppendedCount() <= 0) return;  // nothing new: the server would refuse an empty post
  fAccess.PostEMSFDClientData(resource, table, true);
  table.MarkAllLoaded();  // sent: a second post must not store the rows again
}

// The path's name differs from the method's; the path is what the server knows, so renaming the
// method must not change it.
int32_t TdmBrowserZIV::CreateZivRfq(const QString& ProdNo, const QString& Suppliers, const QString& Content) {
  const QString resource = QStringLiteral("browser/createemsrfq");
  const QJsonObject body{{QStringLiteral("ProdNo"), ProdNo}, {QStringLiteral("Suppliers"), Suppliers}, {QStringLiteral("Content"), Content}};
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body).Result(resource).toInt();
}

MemTable* TdmBrowserZIV::GetZivSuppliers(const QString& ProdNo) {
  return fetch(QStringLiteral("browser/emssuppliers"), FDMTZivSuppliers, QStringLiteral("ProdNo"), ProdNo);
}

// --- History ----------------------------------------------------------------------------------

MemTable* TdmBrowserZIV::GetProdOrderHistory(int32_t AProdID) {
  // Each kind of history has its own table, so several can be shown side by side; asking for
  // another product reloads only the table of that kind.
  return fetch(QStringLiteral("browser/prodorderhistory"), FDMTProdOrderHistory, QStringLiteral("ProdId"), QString::number(AProdID));
}

MemTable* TdmBrowserZIV::GetProdManufHistory(int32_t AProdID) {
  return fetch(QStringLiteral("browser/prodmanufhistory"), FDMTProdManufHistory, QStringLiteral("ProdId"), QString::number(AProdID));
}

MemTable* TdmBrowserZIV::GetProdQuotes(int32_t AProdID) {
  return fetch(QStringLiteral("browser/prodquotes"), FDMTProdQuotes, QStringLiteral("ProdId"), QString::number(AProdID));
}

MemTable* TdmBrowserZIV::GetUserQuotes(int32_t ALicenseID) {
  return fetch(QStringLiteral("browser/userquotes"), FDMTUserQuotes, QStringLiteral("LicenseID"), QString::number(ALicenseID));
}

// 0 comes back both for no reorders and for a result that is not a number.
int32_t TdmBrowserZIV::GetProdReorderCount(int32_t AProdID) {
  const QString resource = QStringLiteral("browser/prodreordercount");
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ProdId"), QString::number(AProdID));
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get, query).Result(resource).toInt();
}

MemTable* TdmBrowserZIV::GetMyOrderHistory() {
  return fetch(QStringLiteral("browser/myorderhistory"), FDMTMyOrderHistory);
}

MemTable* TdmBrowserZIV::GetPackList(int32_t APackListNo) {
  return fetch(QStringLiteral("browser/packlist"), FDMTPackList, QStringLiteral("PLNo"), QString::number(APackListNo));
}

// Returns the file's bytes and puts its name into AFileName. On a 404 the result is null and
// AFileName keeps its earlier value, so test the result before using the name.
std::unique_ptr<QBuffer> TdmBrowserZIV::GetMtsFile(const QString& AKind, int32_t AnId, QString& AFileName) {
  const QString resource = QStringLiteral("browser/mtsfile/%1/%2").arg(pathPart(AKind)).arg(AnId);
  EndpointAnswer answer;
  try {
    answer = fAccess.ExecuteEndpoint(resource, HttpMethod::Get);
  } catch (const EBackendError& e) {
    if (e.StatusCode() == 404) return nullptr;
    throw;
  }
  // The name arrives percent-encoded, since HTTP headers carry plain ASCII reliably: "a%20b.pdf"
  // becomes "a b.pdf". Without the header the name is "".
  AFileName = QUrl::fromPercentEncoding(answer.Header("FileName"));
  return newStream(answer.Body);
}

// --- Catalogues -------------------------------------------------------------------------------

std::unique_ptr<MemTable> TdmBrowserZIV::GetConnectorClasses() {
  // This table belongs to the caller, not to this object, so later calls cannot change it. When
  // the answer holds no table it is freed again and null is returned.
  auto table = std::make_unique<MemTable>();
  if (!fAccess.GetEMSFDClientData(QStringLiteral("browser/connectorclasses"), *table)) return nullptr;
  return table;
}

// The name is part of the path, so it is encoded: a slash in a connector's name must not split it
// into two segments.
QString TdmBrowserZIV::GetConnectorProductByName(const QString& AName) {
  const QString resource = QStringLiteral("browser/connectorproductbyname/") + pathPart(AName);
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toString();
}

MemTable* TdmBrowserZIV::GetTestCatalog() {
  return fetch(QStringLiteral("browser/testcatalog"), FDMTTestCatalog);
}

MemTable* TdmBrowserZIV::GetProdTestFixtures(const QString& ProdNo) {
  return fetch(QStringLiteral("browser/prodtestfixtures"), FDMTProdTestFixtures, QStringLiteral("ProdNo"), ProdNo);
}

// --- Stencil frames ---------------------------------------------------------------------------

int32_t TdmBrowserZIV::PostStencilFrame(const TZivStencilFrame& Record, QIODevice& Stream) {
  const QString resource = QStringLiteral("browser/stencilframe");
  QJsonObject body = Record.ToJson();
  // Added to the record's own fields; insert would replace a field of the same name, so the record
  // must not use "Stream" itself.
  body.insert(QStringLiteral("Stream"), base64(readAllFrom(Stream)));
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body).Result(resource).toInt();
}

// Sends the record's fields alone; the stream goes to the server only with PostStencilFrame.
void TdmBrowserZIV::UpdateStencilFrame(const TZivStencilFrame& Record, int32_t Id) {
  fAccess.ExecuteEndpoint(QStringLiteral("browser/stencilframe/%1").arg(Id), HttpMethod::Put, Record.ToJson());
}

void TdmBrowserZIV::DeleteStencilFrame(int32_t Id) {
  fAccess.ExecuteEndpoint(QStringLiteral("browser/stencilframe/%1").arg(Id), HttpMethod::Delete);
}

// Makes the one shared instance on first use and binds it to the current session. When dmAccessZIV
// points to another connection, a new instance replaces the old one, whose tables and remembered
// product ID go with it. Table pointers and references obtained earlier are then dangling, so call
// this function each time instead of keeping its result.
TdmBrowserZIV& dmBrowserZIV() {
  static std::unique_ptr<TdmBrowserZIV> instance;
  static TdmAccessZIV* forAccess = nullptr;
  // Checked before the instance is handed out, because an existing one would still refer to the
  // connection that has gone.
  if (!dmAccessZIV) throw EBackendError(QStringLiteral("There is no connection to the server"));
  if (!instance || forAccess != dmAccessZIV) {
    instance = std::make_unique<TdmBrowserZIV>(*dmAccessZIV);
    forAccess = dmAccessZIV;
  }
  return *instance;
}
