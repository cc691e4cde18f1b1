/*
 * Reads and writes the shared import filters as one string through the session's connection.
 * Offline, both calls return before any request is made. The accessor at the end keeps one module
 * and ties it to the current connection.
 */
#include "datamodules/dmLumethZIV.h"

#include "datamodules/dmAccessZIV.h"

#include <QJsonObject>

#include <memory>

QString TdmLumethZIV::GetImportFilters() {
  if (fAccess.OfflineMode()) return {};
  const QString resource = QStringLiteral("lumeth/importfilters");
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toString();
}

bool TdmLumethZIV::PostImportFilters(const QString& AImportFilters) {
  if (fAccess.OfflineMode()) return false;
  const QString resource = QStringLiteral("lumeth/importfilters");
  return fAccess
      .ExecuteEndpoint(resource, HttpMethod::Post, QJsonObject{{QStringLiteral("ImportFilters"), AImportFilters}})
      .Result(resource)
      .toBool();
}

TdmLumethZIV& dmLumethZIV() {
  static std::unique_ptr<TdmLumethZIV> instance;
  static TdmAccessZIV* forAccess = nullptr;
  if (!dmAccessZIV) throw EBackendError(QStringLiteral("There is no connection to the server"));
  // The module holds a reference to its connection, so a changed dmAccessZIV needs a new module.
  // That destroys the old one: fetch the module for each use and don't store the reference.
  if (!instance || forAccess != dmAccessZIV) {
    instance = std::make_unique<TdmLumethZIV>(*dmAccessZIV);
    forAccess = dmAccessZIV;
  }
  return *instance;
}
