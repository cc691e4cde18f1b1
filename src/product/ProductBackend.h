#pragma once

#include "platform/Dataset.h"

#include <QString>

#include <cstdint>
#include <memory>

class QBuffer;

// What the product model needs of the application server. The backend client implements it and
// installs it once the session is up; the product model never talks to the network itself.
// Every call raises the backend's error (the server's text, "Error during call to" and the
// resource path) when it fails, and shows the wait cursor while it runs.
class ProductBackend {
public:
  virtual ~ProductBackend() = default;

  // GET browser/product with ProdId: the product's specification rows (none when the server
  // has no such product). Fields read: "onhold", "panelstate", "ownerid", "ownername", "nvps",
  // "ProdCmt", "addl".
  virtual MemTable GetProductSpecs(int32_t prodId) = 0;
  // browser/previoussites: the production sites used before, as text.
  virtual QString GetPreviousSites(int32_t prodId) = 0;
  // PUT browser/updateproduct with {"NVPs": text}: the integer the server answers, the ID of the
  // updated product; 0 or less when the server refused the update.
  virtual int32_t UpdateProduct(const QString& nvps) = 0;
  // GET browser/productid/{prodnr}: the product's ID; 0 or less when the number is unknown.
  virtual int32_t GetProductId(const QString& prodNr) = 0;
  // GET tessant/mix with mixno: the production mix record (none when the mix does not exist).
  virtual MemTable GetMixData(int32_t mixNo) = 0;
  // GET fileservices/product/{prodid}: the product's file archive as a new stream positioned
  // at 0; raises when the product has none.
  virtual std::unique_ptr<QBuffer> GetProduct(int32_t prodId) = 0;
  // GET fileservices/productfile/{prodid}: the same archive, or nullptr when there is none.
  virtual std::unique_ptr<QBuffer> GetProductFile(int32_t prodId) = 0;
};

// Installs the backend the product model uses and returns the one it replaced; nullptr
// uninstalls. The caller keeps ownership.
ProductBackend* setProductBackend(ProductBackend* backend);
ProductBackend* productBackend();
// The installed backend; raises Exception "Not connected to the application server" without one.
ProductBackend& requireProductBackend();
