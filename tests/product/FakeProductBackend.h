/*
 * Stands in for the product server: constructing the object installs it as the current backend,
 * and destroying it puts the previous one back, so nested fakes must go in reverse order of
 * construction. A test fills the public maps, runs the product code, then reads calls and updates.
 * Each overridden method goes through call() before it looks at its map, so a request is logged
 * even when failWith makes it raise.
 */
#pragma once

#include "platform/Dataset.h"
#include "product/ProductBackend.h"

#include <QBuffer>
#include <QMap>
#include <QStringList>

#include <memory>
#include <optional>

// The server side of the product model in memory: specification rows by product ID, mixes by
// number, and a record of every call. An installed error makes every call raise it, as the
// backend client does on a failed request.
class FakeProductBackend final : public ProductBackend {
public:
  FakeProductBackend() { fPrevious = setProductBackend(this); }
  ~FakeProductBackend() override { setProductBackend(fPrevious); }

  MemTable GetProductSpecs(int32_t prodId) override {
    call(QStringLiteral("GetProductSpecs %1").arg(prodId));
    // An ID without an entry gets a table with the columns but no row, so the caller sees an empty
    // answer instead of an unknown field.
    return specs.value(prodId, emptySpecs());
  }
  QString GetPreviousSites(int32_t prodId) override {
    call(QStringLiteral("GetPreviousSites %1").arg(prodId));
    return previousSites.value(prodId);
  }
  int32_t UpdateProduct(const QString& nvps) override {
    call(QStringLiteral("UpdateProduct"));
    // Reached only when call() returns, so an update that raises shows up in calls but not in
    // updates.
    updates << nvps;
    return updateAnswer;
  }
  int32_t GetProductId(const QString& prodNr) override {
    call(QStringLiteral("GetProductId ") + prodNr);
    return productIds.value(prodNr, 0);
  }
  MemTable GetMixData(int32_t mixNo) override {
    call(QStringLiteral("GetMixData %1").arg(mixNo));
    return mixes.value(mixNo);
  }
  std::unique_ptr<QBuffer> GetProduct(int32_t prodId) override {
    call(QStringLiteral("GetProduct %1").arg(prodId));
    // A missing archive raises here, while GetProductFile answers a null pointer for the same ID.
    if (!files.contains(prodId)) throw Exception(QStringLiteral("The product's file archive was not found"));
    return stream(files.value(prodId));
  }
  std::unique_ptr<QBuffer> GetProductFile(int32_t prodId) override {
    call(QStringLiteral("GetProductFile %1").arg(prodId));
    return files.contains(prodId) ? stream(files.value(prodId)) : nullptr;
  }

  // A specification table with the fields the product record reads, holding one row.
  static MemTable specRow(const QString& nvps, const QString& owner = QStringLiteral("Acme"),
                          const QVariant& onHold = true) {
    MemTable t = emptySpecs();
    t.Append();
    // These names differ in case from the columns emptySpecs adds, so the field lookup has to
    // ignore case.
    t.SetFieldValue(QStringLiteral("onhold"), onHold);
    t.SetFieldValue(QStringLiteral("panelstate"), 3);
    t.SetFieldValue(QStringLiteral("ownerid"), 77);
    t.SetFieldValue(QStringLiteral("ownername"), owner);
    t.SetFieldValue(QStringLiteral("nvps"), nvps);
    t.SetFieldValue(QStringLiteral("ProdCmt"), QStringLiteral("@OC: IMPCTL=1"));
    return t;
  }
  static MemTable emptySpecs() {
    MemTable t;
    t.AddField(QStringLiteral("OnHold"), FieldType::Boolean);
    t.AddField(QStringLiteral("PanelState"), FieldType::Integer);
    t.AddField(QStringLiteral("OwnerId"), FieldType::Integer);
    t.AddField(QStringLiteral("OwnerName"), FieldType::String);
    t.AddField(QStringLiteral("nvps"), FieldType::String);
    t.AddField(QStringLiteral("ProdCmt"), FieldType::String);
    t.AddField(QStringLiteral("addl"), FieldType::Blob);
    return t;
  }

  QMap<int32_t, MemTable> specs;
  QMap<int32_t, QString> previousSites;
  QMap<QString, int32_t> productIds;
  QMap<int32_t, MemTable> mixes;
  QMap<int32_t, QByteArray> files;  // product archives by product ID
  int32_t updateAnswer = 1;
  QStringList updates;
  QStringList calls;
  std::optional<QString> failWith;  // the backend error text every call raises

private:
  static std::unique_ptr<QBuffer> stream(const QByteArray& bytes) {
    auto b = std::make_unique<QBuffer>();
    // The data must be set before open, because QBuffer ignores setData while it is open. The
    // buffer works on its own copy, so writing to it leaves files unchanged.
    b->setData(bytes);
    b->open(QIODevice::ReadWrite);
    return b;
  }
  void call(const QString& what) {
    calls << what;
    if (failWith) throw Exception(*failWith);
  }

  // Not owned; it is only kept for the destructor to install again.
  ProductBackend* fPrevious = nullptr;
};
