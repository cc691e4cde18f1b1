#pragma once

#include "board/QelSession.h"

class TdmAccessZIV;

// The board model's view of the session: the logged-in user and the running application, read
// live from the connection, so a logout or a change of application shows at once.
class ZivQelSession final : public QelSession {
public:
  explicit ZivQelSession(const TdmAccessZIV& access);

  int32_t UserLicenseID() const override;
  QString UserName() const override;
  int32_t AppID() const override;
  QString AppName() const override;
  int32_t AppIDOfName(const QString& AName) const override;

private:
  const TdmAccessZIV& fAccess;  // the session's connection; it outlives this object
};
