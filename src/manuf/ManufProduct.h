#pragma once

#include "product/trnProduct.h"

#include <QString>

#include <cstdint>

class MemTable;
class TQelStepItem;

// The manufacturing view of a product: the product record plus the comments and states that the
// server sends with its specification rows, and the derived names the package builder uses.
class TManufProduct : public TtrnProduct {
public:
  TManufProduct() = default;
  // Loads the product with this server ID (cleared when the server has no such product) and its
  // specification rows.
  explicit TManufProduct(int32_t id);
  // The bare board (or panel) of an assembly, loaded with this server ID (see ReadBareBoardRows).
  TManufProduct(int32_t id, const TManufProduct& assembly);
  // From a Name=Value text; the comments stay empty (tests and offline tools).
  explicit TManufProduct(const QString& nvps) : TtrnProduct(nvps) {}

  // Reads the specification rows from the first on until a row has a PosId above 0 (else the
  // last row counts): owner, on-hold, CAM engineer, comments, wastebasket and ship-to.
  void ReadSpecRows(MemTable& rows);
  // The bare board of an assembly reads its own first row for owner, on-hold, CAM engineer,
  // comment, wastebasket and owner comment, and takes them from the assembly when it has no row;
  // ship-to and order comment are always the assembly's, whose order this is.
  void ReadBareBoardRows(MemTable& rows, const TManufProduct& assembly);

  // The number with trailing letters cut off: "12345AB" gives "12345". The stem of every file name.
  QString ProdNumeric() const;
  // Signed for CAM: a CAM engineer is named, and not as "Unknown" or "None".
  bool HasCAM() const;
  // The first letters of the CAM engineer's name parts, upper case.
  QString CAMInitials() const;
  // Removes lines tagged for other readers ("@ASSY", "@MANU", "@OC", "@SHIP", "requires ul") and
  // empty lines; "@Product" becomes "Product".
  static QString StripCmt(const QString& cmt);
  // The "@OC" lines of the owner, ship-to and product comments with "@MANU" and "@OC:" removed.
  QString CmtOC() const;
  // The manufacturing specification text of the product for a board step and an order type.
  QString ManufProductInfo(TQelStepItem* step, int32_t orderType);

  QString fOwnerCmt;
  QString fShipCmt;
  QString fShipName;
  int32_t fShipID = 0;
  QString fOrderCmt;
  bool fWaste = false;
  int32_t fPosId = 0;

private:
  void readOwnerFields(MemTable& rows);
};
