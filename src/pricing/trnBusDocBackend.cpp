/*
 * Forwards the user, office and product number lookups to the two backend clients, which are held
 * by reference and so must outlive this object. Products are built directly from their id.
 */
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "pricing/trnBusDoc.h"
#include "product/trnProduct.h"

QString TBackendBusDocServices::UserName() { return fAccess.UserName(); }
bool TBackendBusDocServices::AllowOffice() { return fAccess.AllowOffice(); }
MemTable* TBackendBusDocServices::OfficeByCompany(int32_t companyId) {
  return fBrowser.GetOfficeByCompany(companyId);
}
int32_t TBackendBusDocServices::ProductId(const QString& prodNr) { return fBrowser.GetProductId(prodNr); }
std::unique_ptr<TtrnProduct> TBackendBusDocServices::LoadProduct(int32_t id) {
  return std::make_unique<TtrnProduct>(id);
}

// With no image bytes the default-constructed QImage is returned, which is null.
QImage TBackendBusDocServices::ProductPicture(TtrnProduct& prod) {
  QImage picture;
  const QByteArray jpeg = prod.ProductImageData();  // empty unless an off-the-shelf product has one
  if (!jpeg.isEmpty()) picture.loadFromData(jpeg, "JPEG");
  return picture;
}
