/*
 * Reads related products, comments and mix records from the server and posts new comments. Each
 * read passes its keys as a URL query and names one of the module's own tables as the target, so a
 * repeated read of one kind uses the same table again. The post sends JSON and returns a number.
 */
#include "backend/dmOfficeZIV.h"

#include "backend/dmAccessZIV.h"

#include <memory>

MemTable* TdmOfficeZIV::GetRelatedProducts(int32_t AProdID) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ProdId"), QString::number(AProdID));
  return fAccess.GetEMSFDClientData(QStringLiteral("office/relatedproducts"), FDMTRelated, query);
}

int32_t TdmOfficeZIV::PostComment(const TZivComment& AComment) {
  const QString resource = QStringLiteral("office/comment");
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, AComment.ToJson()).Result(resource).toInt();
}

MemTable* TdmOfficeZIV::GetComments(int32_t AParentType, int32_t AParentId) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ParentType"), QString::number(AParentType));
  query.addQueryItem(QStringLiteral("ParentId"), QString::number(AParentId));
  return fAccess.GetEMSFDClientData(QStringLiteral("office/comments"), FDMTComments, query);
}

MemTable* TdmOfficeZIV::GetMix(const QString& AMixNo) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("mixno"), AMixNo);
  return fAccess.GetEMSFDClientData(QStringLiteral("tessant/mix"), FDMTMix, query);
}

TdmOfficeZIV& dmOfficeZIV() {
  static std::unique_ptr<TdmOfficeZIV> instance;
  static TdmAccessZIV* forAccess = nullptr;
  if (!dmAccessZIV) throw EBackendError(QStringLiteral("There is no connection to the server"));
  // Replacing the module after a change of connection destroys its tables too, so references and
  // table pointers must not be kept across it.
  if (!instance || forAccess != dmAccessZIV) {
    instance = std::make_unique<TdmOfficeZIV>(*dmAccessZIV);
    forAccess = dmAccessZIV;
  }
  return *instance;
}
