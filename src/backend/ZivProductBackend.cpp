#include "backend/ZivProductBackend.h"

#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"

#include <QBuffer>

namespace {
// The modules answer nullptr where the server's answer held no table (any server or proxy may
// send one without "fields"); the product model reads that as no rows.
MemTable tableOf(const MemTable* table) { return table ? *table : MemTable(); }
}  // namespace

ZivProductBackend::ZivProductBackend(TdmBrowserZIV& browser, TdmOfficeZIV& office)
    : fBrowser(browser), fOffice(office) {}

MemTable ZivProductBackend::GetProductSpecs(int32_t prodId) {
  return tableOf(fBrowser.GetProductSpecs(prodId));
}

QString ZivProductBackend::GetPreviousSites(int32_t prodId) {
  return fBrowser.GetPreviousSites(prodId);
}

int32_t ZivProductBackend::UpdateProduct(const QString& nvps) {
  return fBrowser.UpdateProduct(nvps);
}

int32_t ZivProductBackend::GetProductId(const QString& prodNr) {
  return fBrowser.GetProductId(prodNr);
}

// The mix number travels as decimal text.
MemTable ZivProductBackend::GetMixData(int32_t mixNo) {
  return tableOf(fOffice.GetMix(QString::number(mixNo)));
}

std::unique_ptr<QBuffer> ZivProductBackend::GetProduct(int32_t prodId) {
  return fBrowser.GetProduct(prodId);
}

std::unique_ptr<QBuffer> ZivProductBackend::GetProductFile(int32_t prodId) {
  return fBrowser.GetProductFile(prodId);
}
