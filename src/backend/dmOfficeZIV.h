#pragma once

#include "backend/ZivRecords.h"
#include "platform/Dataset.h"

#include <cstdint>

class TdmAccessZIV;

// The "office" and "tessant" resources: related products, comments and production data.
class TdmOfficeZIV {
public:
  explicit TdmOfficeZIV(TdmAccessZIV& access) : fAccess(access) {}

  // "prodtype", "ProdNo", "prodname", "Article", "Description" of the products related to one
  // (the boards of a panel, the panels a board is on); only those the user may see.
  MemTable* GetRelatedProducts(int32_t AProdID);
  int32_t PostComment(const TZivComment& AComment);  // the new comment's ID
  MemTable* GetComments(int32_t AParentType, int32_t AParentId);
  // The mix record: "NVPs" and "Frame"; no row for an unknown mix.
  MemTable* GetMix(const QString& AMixNo);

  MemTable FDMTRelated;
  MemTable FDMTComments;
  MemTable FDMTMix;

private:
  TdmAccessZIV& fAccess;  // the session's connection
};

// The session's module, made on first use for dmAccessZIV.
TdmOfficeZIV& dmOfficeZIV();
