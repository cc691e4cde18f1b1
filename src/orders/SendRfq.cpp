// SendRfq: a request for quotation of a product to the user's sales office, with its job entry.

#include "orders/HistoryGrids.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "pricing/trnBusDoc.h"
#include "product/trnProduct.h"

#include <QRegularExpression>

namespace {

int32_t orderTypeOf(TtrnProduct& p) {
  if (p.IsBoard()) return 1;
  if (p.IsStencil()) return 3;
  if (p.IsAssy()) return 5;
  if (p.IsMechPart()) return 8;
  if (p.IsTestFixture()) return 7;
  return 6;
}

}  // namespace

int32_t RfqCompanyId(int32_t office) {
  // Requests go only to the offices that answer them; other offices' companies (business
  // documents know more) never receive one.
  switch (office) {
    case 1:
    case 3:
    case 7: return OfficeCompanyId(office);
    default: return 0;
  }
}

bool SendRfq(TtrnProduct& product,
             const QString& qtys,
             const QString& days,
             const QString& comment,
             const QString& options,
             TdmAccessZIV& access,
             TdmBrowserZIV& browser) {
  // A request names a product the server holds; one read from a file or changed for the quotation
  // has no such number, and the server would only answer that it knows no product -1.
  if (product.ProdID() <= 0) return false;
  const int32_t company = RfqCompanyId(access.UserOfficeID());
  if (company == 0) return false;
  const QDateTime now = currentDateTime();

  MemTable* rfq = browser.GetRfq(0, 0);
  rfq->Append();
  rfq->SetFieldValue(QStringLiteral("OrderTypeID"), orderTypeOf(product));
  rfq->SetFieldValue(QStringLiteral("ProductID"), product.ProdID());
  rfq->SetFieldValue(QStringLiteral("RequesterID"), company);
  rfq->SetFieldValue(QStringLiteral("SupplierID"), company);
  rfq->SetFieldValue(QStringLiteral("Sent"), toDelphiDateTime(now));
  rfq->SetFieldValue(QStringLiteral("Quote"), 0);
  rfq->SetFieldValue(QStringLiteral("OK"), 0);
  rfq->SetFieldValue(QStringLiteral("ReqComment"), comment);
  rfq->SetFieldValue(QStringLiteral("IPC"), RfqIpcClass(options));
  rfq->SetFieldValue(QStringLiteral("Qtys"), qtys);
  rfq->SetFieldValue(QStringLiteral("Days"), days);
  rfq->SetFieldValue(QStringLiteral("Prices"), QString());
  rfq->SetFieldValue(QStringLiteral("LicenseID"), access.UserLicenseID());
  rfq->SetFieldValue(QStringLiteral("ProdNVP"), RfqProdNvp(options));
  rfq->SetFieldValue(QStringLiteral("Active"), true);
  browser.PostRfq();

  MemTable* jo = browser.GetInsertJOFieldDefs();
  jo->Append();
  const qint64 seconds = now.toSecsSinceEpoch();
  jo->SetFieldValue(QStringLiteral("orderdate"), seconds);
  jo->SetFieldValue(QStringLiteral("deliverydate"), seconds);
  jo->SetFieldValue(QStringLiteral("days"), 0);
  jo->SetFieldValue(QStringLiteral("status"), QStringLiteral("RFQ from TQ"));
  jo->SetFieldValue(QStringLiteral("filetype"), QStringLiteral("RFQ"));
  jo->SetFieldValue(QStringLiteral("productno"), product.ProdNr());
  jo->SetFieldValue(QStringLiteral("office"), access.UserOfficeID());
  jo->SetFieldValue(QStringLiteral("pcbname"), product.Name());
  jo->SetFieldValue(QStringLiteral("customer"), access.UserBrvCoName());
  browser.PostInsertJO();
  return true;
}
