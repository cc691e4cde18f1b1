#pragma once

#include "backend/ZivRecords.h"
#include "platform/Dataset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QBuffer;
class QIODevice;
class TdmAccessZIV;

// The typed calls on the server's product, file, folder, share and order resources. Tables the
// calls answer belong to the module and are refilled by the next call of the same kind; streams
// are new and belong to the caller. Failures raise EBackendError (see TdmAccessZIV).
class TdmBrowserZIV {
public:
  explicit TdmBrowserZIV(TdmAccessZIV& access);
  ~TdmBrowserZIV();

  // Products
  int32_t GetProductId(const QString& AProdNo);  // 0 when the number is unknown
  MemTable* GetProductSpecs(int32_t AProdID);    // no row when there is no such product
  int32_t UpdateProduct(const QString& ANVPs);
  // Raises on a server or connection error; 0 when the server answers without an ID. The archive
  // (a file or a memory stream, read whole from its start) is read as it is sent.
  int32_t PublishProduct(const QString& ANVPs, int32_t AnOwnerID, QIODevice* AZip, const QList<int32_t>& AnIds);
  int32_t GetSeqNumber(int32_t AnId);  // raises "Illegal sequence ID: " + ID outside 2, 4, 5, 6, 15, 61, 63
  QString GetPreviousSites(int32_t AnId);
  MemTable* GetProductNamesByCompany(int32_t CompanyID);
  MemTable* GetProductBuildupsByCompany(int32_t CompanyID);
  // The panel editor's product chooser: the company's board products (0: the user's own) with
  // size, build-up, colours and finish; another company's needs the office right.
  MemTable* GetChooserProducts(int32_t CompanyID);

  // Product files
  std::unique_ptr<QBuffer> GetProduct(int32_t AProdID);      // raises "... not found ..." without one
  std::unique_ptr<QBuffer> GetProductFile(int32_t AProdID);  // nullptr without one
  bool PostProductFile(int32_t AProdID, QIODevice& AStream);
  // The one file of that name from the product's archive; nullptr when the archive has none.
  std::unique_ptr<QBuffer> GetProductContent(int32_t AProdID, const QString& AFileName);
  QString GetProductFileList(int32_t AProdID);  // names, one per line
  int32_t AddFileToProductFile(int32_t AProdID, const QString& AFileName, QIODevice& AStream);

  // Lists of the office and the company
  MemTable* GetHolidays();
  MemTable* GetLeadTimes();
  MemTable* GetMyPriceLists();
  MemTable* GetOfficeByCompany(int32_t CompanyID);  // 0: the user's own company
  MemTable* GetTemplate(const QString& AName);
  MemTable* GetMyPartners();

  // Shares and folders
  int32_t CreateShare(const TZivTrnShareProduct& AShare);
  void DeleteShare(int32_t AnId);
  MemTable* GetShares();
  MemTable* GetFolders();
  MemTable* GetFolderProducts(int32_t FolderId);
  void AddProductToFolder(const TZivTrnProFolderProduct& AItem);
  void RemoveProductFromFolder(const TZivTrnProFolderProduct& AItem);
  // PUT browser/share/{id}: the share's partner, alias, scope and expiry; owner and product stay.
  void UpdateShare(int32_t AnId, const TZivTrnShareProduct& AShare);
  // The companies of a sales office (0: the user's) whose name contains the search text (office
  // users only); no row for an empty text.
  MemTable* GetOfficeCompanies(int32_t AnOfficeId, const QString& ASearch);

  // Orders: stores the answer's "InternOrderNumber" header in the record and returns the new
  // order's ID; raises "Failed to get InternOrderNumber" when that header is missing or no number.
  int32_t CreateOrder(TEMSOrder& AOrder, bool AddToJO, bool AltShip);

  // The order confirmation: one Name=Value page per order position.
  QStringList OrderConfirmation(int32_t AnOrderID, bool Regenerate);

  // The component-search service
  QString GetNexarAccessToken();  // "" when the server holds none
  int32_t LogNexarParts(int32_t AProdId, int32_t ACount);

  // The company's addresses and contacts; FDMTAddresses stays filled for later use.
  MemTable* GetAddresses();
  MemTable* GetContactPersons();
  MemTable* GetContactInfo(int32_t AddrID, int32_t AttID);  // at most one row
  MemTable* GetCurrentExchangeRates();
  QString GetShenzhenPriceLists();  // the Shenzhen site's price-list numbers as one comma text

  // Quotations: the stored one of a number (dashes are removed before asking), the empty table
  // to append a new one to, and sending its appended rows.
  MemTable* GetQuotation(const QString& QuoteNo);
  MemTable* GetInsertmquotationFieldDefs();
  void PostInsertmquotation();
  // Job orders and requests for quotation: the same pattern. PostInsertJO sends nothing while the
  // table has no field definitions.
  MemTable* GetInsertJOFieldDefs();
  void PostInsertJO();
  MemTable* GetRfq(int32_t AProdID, int32_t ASupplierID);  // (0, 0): the empty table
  void PostRfq();
  int32_t CreateZivRfq(const QString& ProdNo, const QString& Suppliers, const QString& Content);
  MemTable* GetZivSuppliers(const QString& ProdNo);

  // A product's history and the company's orders
  MemTable* GetProdOrderHistory(int32_t AProdID);
  MemTable* GetProdManufHistory(int32_t AProdID);
  MemTable* GetProdQuotes(int32_t AProdID);
  // The quotations a licence asked for (quotenumber, ProdNr, days, qty), oldest first.
  MemTable* GetUserQuotes(int32_t ALicenseID);
  // The number of orders of the product; -1 the user may not modify it, -2 it may not be
  // modified, -3 requests for quotation are active.
  int32_t GetProdReorderCount(int32_t AProdID);
  MemTable* GetMyOrderHistory();
  MemTable* GetPackList(int32_t APackListNo);  // no row for an unknown number
  // A production document ("cert" or "qadocs") and its file name; nullptr when there is none.
  std::unique_ptr<QBuffer> GetMtsFile(const QString& AKind, int32_t AnId, QString& AFileName);

  // Catalogues
  std::unique_ptr<MemTable> GetConnectorClasses();  // the caller owns this one
  QString GetConnectorProductByName(const QString& AName);  // the product number; "" when none
  MemTable* GetTestCatalog();
  MemTable* GetProdTestFixtures(const QString& ProdNo);

  // Stencil frames: a new frame with its file (returns the new ID), an existing frame's record
  // (its owner and frame type stay), deleting one.
  int32_t PostStencilFrame(const TZivStencilFrame& Record, QIODevice& Stream);
  void UpdateStencilFrame(const TZivStencilFrame& Record, int32_t Id);
  void DeleteStencilFrame(int32_t Id);

  MemTable FDMTProduct;  // the product dataset: the last GetProductSpecs
  MemTable FDMTList;     // the last list call's table
  MemTable FDMTAddresses;
  MemTable FDMTContactPersons;
  MemTable FDMTContactInfo;
  MemTable FDMTExchangeRates;
  MemTable FDMTQuotation;
  MemTable FDMTInsertmquotation;
  MemTable FDMTInsertJO;
  MemTable FDMTRfq;
  MemTable FDMTZivSuppliers;
  MemTable FDMTProdOrderHistory;
  MemTable FDMTProdManufHistory;
  MemTable FDMTProdQuotes;
  MemTable FDMTUserQuotes;
  MemTable FDMTMyOrderHistory;
  MemTable FDMTPackList;
  MemTable FDMTTestCatalog;
  MemTable FDMTProdTestFixtures;

private:
  MemTable* fetch(const QString& resource, MemTable& table, const QString& param = {}, const QString& value = {});
  std::unique_ptr<QBuffer> fetchBytes(const QString& resource, const QString& param = {}, const QString& value = {});
  void postAppended(const QString& resource, MemTable& table);

  TdmAccessZIV& fAccess;  // owned by the program (the session's connection)
  QString fLastProdNo;    // the one-entry cache of GetProductId
  int32_t fLastProdId = 0;
};

// The session's module; made on first use for dmAccessZIV.
TdmBrowserZIV& dmBrowserZIV();
