#include "backend/ZivQelSession.h"

#include "backend/dmAccessZIV.h"

ZivQelSession::ZivQelSession(const TdmAccessZIV& access) : fAccess(access) {}

int32_t ZivQelSession::UserLicenseID() const {
  return fAccess.UserLicenseID();
}

QString ZivQelSession::UserName() const {
  return fAccess.UserName();
}

int32_t ZivQelSession::AppID() const {
  return fAccess.ConnectionInfo.AppId;
}

QString ZivQelSession::AppName() const {
  return fAccess.ConnectionInfo.AppName();
}

// The connection's table answers -1 for a name it lacks; the model stores that as an unknown
// application.
int32_t ZivQelSession::AppIDOfName(const QString& AName) const {
  const int32_t id = TConnectionInfoZIV::AppIdOfName(AName);
  return id < 0 ? int32_t(AIUNKNOWN) : id;
}
