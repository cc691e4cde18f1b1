#pragma once

#include "product/trnProduct.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class MemTable;

// One share of a product. For a share the user's company made (`Owned`) the partner is the
// company it is shared with; for a share to the user the partner is the company that shared it.
struct TShareRec {
  int32_t ID = 0;  // 0: not stored on the server yet
  int32_t PartnerID = 0;
  int32_t OwnerID = 0;
  QString Partner;
  QString Owner;
  QString ProdNr;
  QString Alias;
  QString Article;
  QString Descr;
  QDate Expire;       // null: unlimited
  int32_t Scope = 0;  // 0 none, 1 Quote, 2 Order, 3 Manuf
  bool Owned = false;
  QString CmtPublic;
  QString CmtPrivate;

  QString TabString() const;  // "Shared by" for a share to the user, else the partner's name
  QString ScopeString() const;
  QString ExpireString() const;  // "Unlimited" or the date in the user's short format

  // The server's scope texts ("Quote", "Order", "Manuf") and back; unknown texts are 0.
  static int32_t ScopeFromString(const QString& s);
  static QString ScopeToString(int32_t scope);
  // The server's day numbers (days since 1899-12-30, 0 for none) and back.
  static QDate DateFromDayNumber(double day);
  static double DayNumberFromDate(const QDate& date);
};

// A product row of the browser: the product record with what the browser knows around it.
class TTQProduct : public TtrnProduct {
public:
  TTQProduct() = default;

  // The stored owner name; for a product shared to the user, the name of the company that
  // shared it (the partner of its share to the user).
  QString GetOwnerName() const override;

  int32_t ShareState = 0;  // 0 not shared, 1 shared by the user's company, 2 shared to the user
  bool IsGlobal = false;   // a catalogue product every company sees
  QList<int32_t> Folders;  // folder IDs; 3 is the wastebasket, 5 the shopping list
  std::vector<TShareRec> Shares;
  int32_t ReorderCount = 0;
  QDate LastOrdered;  // null: never
  QDate LastShipped;  // null: never
  QString ReqNos;     // requisition (customer order) numbers, comma list

  // Neither shared to the user nor ordered before: the user's company may change it.
  bool CanModify() const { return ShareState < 2 && ReorderCount <= 0; }
  // Shared to the user for quotes only (a scope below Order).
  bool SharedQuoteOnly() const;
  bool InFolder(int32_t folderId) const { return Folders.contains(folderId); }
};

struct TFolderRec {
  int32_t ID = 0;
  int32_t ParentID = 0;
  QString Name;
  // Fixed folders lie below 100; the company's own folders from 100 to 99999.
  bool IsUserFolder() const { return ID >= 100 && ID <= 99999; }
};

class TFolderList {
public:
  // From the table of browser/folders (FolderID, ParentID, Name).
  void Load(const MemTable& table);
  void Clear() { fFolders.clear(); }
  // The folder of that ID; nullptr when there is none.
  const TFolderRec* FolderByID(int32_t id) const;
  int Count() const { return int(fFolders.size()); }
  const TFolderRec& Item(int index) const { return fFolders.at(size_t(index)); }

private:
  std::vector<TFolderRec> fFolders;
};

// The user's products as the browser lists them, with the folder list. One fill per answer of
// the server: products are looked up by number through a hash, never by scanning.
class TTQProductList {
public:
  TFolderList FFolders;

  // Replaces the products with the rows of browser/folderproducts (ProductID, ProductNumber,
  // CustomerProductName, Article, Description, ProductTypeID, ownerid and, where the server
  // answers them, ownername, ShareState, IsGlobal, Folders, ReorderCount, LastOrdered,
  // LastShipped, ReqNos, CmtPopup), sorted by number.
  void LoadProducts(const MemTable& table);
  // Attaches the rows of browser/shares to the products of their numbers. userCompany tells
  // shares made by the user's company (owned) from shares to it; partnerNames names partners
  // by company ID (browser/mypartners), used when the row carries no partner name.
  void LoadShares(const MemTable& table, int32_t userCompany, const QHash<int32_t, QString>& partnerNames = {});

  int Count() const { return int(fItems.size()); }
  TTQProduct* Item(int index) const { return fItems.at(size_t(index)).get(); }
  TTQProduct* FindByNumber(const QString& prodNr) const;  // nullptr when absent
  void Clear();

private:
  std::vector<std::unique_ptr<TTQProduct>> fItems;
  QHash<QString, TTQProduct*> fByNumber;
};
