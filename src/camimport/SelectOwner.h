#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class MemTable;
class TdmAccessZIV;
class TdmBrowserZIV;
struct TZivTrnShareProduct;

// Who owns a product about to be published: the user's own company, one of its partners, or for
// the trading firm's office users a company of their office. The question itself is a window
// (`TdlgSelectOwner`); this class is the rest, so callers and tests drive it with their own
// dialogs. Backend errors raise EBackendError.
class ProductOwnerSelection {
public:
  // The result when the user did not confirm: callers stop publishing.
  static constexpr int32_t kCancelled = -2;

  // The office's company search: the office ID, a name in and out; the chosen company's ID in the
  // trading firm's register, 0 when none was chosen.
  using CompanySearch = std::function<int32_t(int32_t officeId, QString& name)>;
  // Shows the owner question modally over the partner text (lines "CID=Name"). Each OK goes to
  // Confirm, and the question closes only when Confirm returns true. False: not confirmed.
  using OwnerQuestion =
      std::function<bool(ProductOwnerSelection& selection, const QString& partners)>;

  ProductOwnerSelection(TdmAccessZIV& access,
                        TdmBrowserZIV& browser,
                        const QString& ProductNr,
                        const QString& ProductName);

  // The owner's company ID (> 0); 0 when the user has no active partner, so the caller takes the
  // user's own company; kCancelled when the question was not confirmed. CompanyName is the
  // chosen partner's name, empty otherwise. A confirmed partner with "share" ticked gets a share
  // record that makes the product visible to the user's company.
  // With deferredShare the share record is filled in there instead of written: a server refuses
  // a share on a number that is not published yet, so publishers write it after publishing
  // (its ProductNumber stays empty when there is no share to write).
  int32_t Run(QString& CompanyName,
              const CompanySearch& search,
              const OwnerQuestion& ask,
              TZivTrnShareProduct* deferredShare = nullptr);

  // The question's OK: OwnerID "0" is the own company, otherwise a partner's backend company ID.
  // A partner without a company linked on the trading firm's side cannot own the product: the
  // user is told and false keeps the question open.
  bool Confirm(const QString& OwnerID, const QString& OwnerName, bool Share);

  // The active partners (the filter "Status like 'OK'" is left on the given table, so callers
  // hand in a copy of the module's shared list table), one line each:
  // CID, "=", the name, CR LF.
  static QString PartnerText(MemTable& partners);

  // Shown while the partner list is fetched (busy true, then false on every exit).
  std::function<void(bool busy)> Busy;

private:
  TdmAccessZIV& fAccess;    // the session's connection, owned by the program
  TdmBrowserZIV& fBrowser;  // the caller's module
  QString fProductNr;
  QString fProductName;
  int32_t fOwnerID = 0;  // the confirmed backend company ID, 0 for the own company
  int32_t fResult = 0;   // the trading firm's company ID of the confirmed owner
  QString fOwnerName;
  bool fShare = false;
};
