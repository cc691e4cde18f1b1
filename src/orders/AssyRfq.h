#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class MemTable;

// What the assembly request-for-quotation dialog decides, without widgets: the providers with
// their check marks, the four input groups and their errors, the text of the request and the
// actions it implies. The dialog (dlgAssyRFQ.h) copies its controls in and shows the results.

struct TZivProvider {
  int32_t Id = 0;
  QString Name;
  QString Place;
  int32_t CountryId = 0;
  int32_t Partner = 0;  // 0 none, 1 partnership, 2 or more partnership and product shared
  int32_t MyOffice = 0;
  QString Url;
  QByteArray Logo;
  bool Checked = false;
  bool Visible = true;
};

struct TAssyRfqGroup {
  bool Complete = false;
  QString Error;  // HTML, red; empty when complete
};

// The provider's web page when it is an http or https address; "" otherwise (shown as text,
// never opened).
QString ProviderWebAddress(const QString& url);

class TAssyRfqInput {
public:
  std::vector<TZivProvider> Providers;
  bool ConfirmPartner = false;
  bool ConfirmShare = false;
  std::array<int32_t, 3> Qty{0, 0, 0};
  std::array<QDate, 3> Dates;
  QDate Today;
  QString Name;
  QString Mail;
  QString ProdNr;
  int32_t Top = 0, Bottom = 0, NonPnP = 0, Fiducials = 0, Unique = 0;
  bool UserBuysParts = false;  // "I will purchase components myself"
  bool UserBuysPCBs = false;   // "I will purchase the PCBs myself"
  QString AddlInfo;

  // Fills the providers from the server's rows; when one belongs to the user's own office only
  // those stay visible; visible partners are checked. False without rows.
  bool LoadSuppliers(MemTable& rows);

  int64_t Total() const { return int64_t(Top) + Bottom + NonPnP + Fiducials; }
  int CheckedCount() const;
  int PartnershipsToCreate() const;  // checked providers without a partnership
  int SharesToCreate() const;        // checked providers the product is not shared with
  int VisibleCount() const;

  TAssyRfqGroup CheckZiv() const;
  TAssyRfqGroup CheckShare() const;
  TAssyRfqGroup CheckQty() const;
  TAssyRfqGroup CheckContact() const;
  bool Complete() const;

  QStringList RfqText() const;
  QStringList Actions() const;
  QString CheckedIds() const;  // comma text

  // The provider list's commands.
  void CheckAll();
  void CheckPartners();
  void CheckOnly(int index);
  void UncheckAll();

  // "Name|mail": false (nothing changed) without "|".
  bool SetContact(const QString& contact);

private:
  bool dateCounts(const QDate& d) const { return d.isValid() && d >= Today.addDays(7); }
};
