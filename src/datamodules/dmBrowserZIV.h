#pragma once

#include "datamodules/ZivRecords.h"
#include "platform/Dataset.h"

#include <QByteArray>
#include <QList>
#include <QString>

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
  // Raises on a server or connection error; 0 when the server answers without an ID.
  int32_t PublishProduct(const QString& ANVPs, int32_t AnOwnerID, QIODevice* AZip, const QList<int32_t>& AnIds);
  int32_t GetSeqNumber(int32_t AnId);  // raises "Illegal sequence ID: " + ID outside 2, 4, 5, 6, 15, 61, 63
  QString GetPreviousSites(int32_t AnId);
  MemTable* GetProductNamesByCompany(int32_t CompanyID);
  MemTable* GetProductBuildupsByCompany(int32_t CompanyID);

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

  // Orders: stores the answer's "InternOrderNumber" header in the record and returns the new
  // order's ID; raises "Failed to get InternOrderNumber" when that header is missing or no number.
  int32_t CreateOrder(TEMSOrder& AOrder, bool AddToJO, bool AltShip);

  // The component-search service
  QString GetNexarAccessToken();  // "" when the server holds none
  int32_t LogNexarParts(int32_t AProdId, int32_t ACount);

  MemTable FDMTProduct;  // the product dataset: the last GetProductSpecs
  MemTable FDMTList;     // the last list call's table

private:
  MemTable* fetch(const QString& resource, MemTable& table, const QString& param = {}, const QString& value = {});
  std::unique_ptr<QBuffer> fetchBytes(const QString& resource, const QString& param = {}, const QString& value = {});

  TdmAccessZIV& fAccess;  // owned by the program (the session's connection)
  QString fLastProdNo;    // the one-entry cache of GetProductId
  int32_t fLastProdId = 0;
};

// The session's module; made on first use for dmAccessZIV.
TdmBrowserZIV& dmBrowserZIV();
