#include "camimport/SelectOwner.h"

#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"

#include <QScopeGuard>

ProductOwnerSelection::ProductOwnerSelection(TdmAccessZIV& access,
                                             TdmBrowserZIV& browser,
                                             const QString& ProductNr,
                                             const QString& ProductName)
    : fAccess(access), fBrowser(browser), fProductNr(ProductNr), fProductName(ProductName) {}

QString ProductOwnerSelection::PartnerText(MemTable& partners) {
  partners.SetFilter(QStringLiteral("Status like 'OK'"));
  partners.SetFiltered(true);
  QString text;
  for (partners.First(); !partners.Eof(); partners.Next())
    text += partners.FieldByName(QStringLiteral("CID")).AsString() + u'=' +
            partners.FieldByName(QStringLiteral("Name")).AsString() + QStringLiteral("\r\n");
  return text;
}

int32_t ProductOwnerSelection::Run(QString& CompanyName,
                                   const CompanySearch& search,
                                   const OwnerQuestion& ask,
                                   TZivTrnShareProduct* deferredShare) {
  CompanyName.clear();
  if (fAccess.AllowOffice()) {
    QString name;
    const int32_t id = search(fAccess.UserOfficeID(), name);
    // Leaving the search without a company is a cancel, not a vote for the office's own company.
    return id > 0 ? id : kCancelled;
  }

  QString partners;
  {
    if (Busy) Busy(true);
    const auto idle = qScopeGuard([this] {
      if (Busy) Busy(false);
    });
    // A copy: the module refills its list table on the next list call, and a filter left on it
    // would be applied to that call's rows (which have no Status field) and fail it.
    MemTable table = *fBrowser.GetMyPartners();
    partners = PartnerText(table);
  }
  if (partners.trimmed().isEmpty()) return 0;

  fOwnerID = 0;
  fResult = 0;
  fOwnerName.clear();
  fShare = false;
  if (!ask(*this, partners)) return kCancelled;

  if (fResult > 0) CompanyName = fOwnerName;
  if (fResult > 0 && fOwnerID > 0 && fShare) {
    TZivTrnShareProduct share;
    share.Initialize();
    share.PartnerId = fAccess.UserTrnCoID();
    share.OwnerId = fOwnerID;
    share.OwnerName = CompanyName;
    share.ProductNumber = fProductNr;
    share.ProductAlias = fProductName;
    share.ScopeOfVisibility = QStringLiteral("Manuf");
    share.ExpireDate = 0;
    if (deferredShare)
      *deferredShare = share;
    else
      fBrowser.CreateShare(share);
  }
  return fResult;
}

bool ProductOwnerSelection::Confirm(const QString& OwnerID, const QString& OwnerName, bool Share) {
  bool isNumber = false;
  int32_t id = OwnerID.trimmed().toInt(&isNumber);
  if (!isNumber) id = 0;
  const int32_t result = id > 0 ? fAccess.GetBrvCoIDFromTrnCoID(id) : fAccess.UserBrvCoID();
  if (id > 0 && result <= 0) {
    // Returning 0 here would publish the product as the user's own company without a word.
    ShowMsg(OwnerName + QStringLiteral(" has no company account linked to it and cannot own the "
                                       "product. Please choose another owner."),
            MsgKind::Error);
    return false;
  }
  fOwnerID = id;
  fResult = result;
  fOwnerName = id > 0 ? OwnerName : QString();
  fShare = Share;
  return true;
}
