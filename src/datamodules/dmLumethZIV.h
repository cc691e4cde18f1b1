#pragma once

#include <QString>

class TdmAccessZIV;

// The "lumeth" resources: the shared link filters. Offline, nothing is fetched or posted.
class TdmLumethZIV {
public:
  explicit TdmLumethZIV(TdmAccessZIV& access) : fAccess(access) {}

  // The shared filter file, "#NL#" for each line break; "" offline.
  QString GetImportFilters();
  // Sends the whole filter file ("#NL#" for line breaks); false offline.
  bool PostImportFilters(const QString& AImportFilters);

private:
  TdmAccessZIV& fAccess;  // the session's connection
};

// The session's module, made on first use for dmAccessZIV.
TdmLumethZIV& dmLumethZIV();
