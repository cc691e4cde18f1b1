#pragma once

#include "product/ProductBackend.h"

class TdmBrowserZIV;
class TdmOfficeZIV;

// The product model's calls, answered by the session's typed modules.
class ZivProductBackend final : public ProductBackend {
public:
  ZivProductBackend(TdmBrowserZIV& browser, TdmOfficeZIV& office);

  MemTable GetProductSpecs(int32_t prodId) override;
  QString GetPreviousSites(int32_t prodId) override;
  int32_t UpdateProduct(const QString& nvps) override;
  int32_t GetProductId(const QString& prodNr) override;
  MemTable GetMixData(int32_t mixNo) override;
  std::unique_ptr<QBuffer> GetProduct(int32_t prodId) override;
  std::unique_ptr<QBuffer> GetProductFile(int32_t prodId) override;

private:
  TdmBrowserZIV& fBrowser;  // the session's modules; they outlive this object
  TdmOfficeZIV& fOffice;
};
