#pragma once

#include <QString>

#include <cstdint>

// What the board model needs to know about the running session: who is logged in and which
// application of the program family runs. The backend client implements it and installs it once
// the session is up; the model never talks to the server itself. Without a session, the user and
// application are unknown (0 and empty texts).
class QelSession {
public:
  virtual ~QelSession() = default;

  virtual int32_t UserLicenseID() const = 0;
  virtual QString UserName() const = 0;
  virtual int32_t AppID() const = 0;
  virtual QString AppName() const = 0;
  // The position of a name in the family's table of application names, compared without case;
  // 0 (an unknown application) when it is not there.
  virtual int32_t AppIDOfName(const QString& AName) const = 0;
};

// Installs the session the model uses and returns the one it replaced; nullptr uninstalls. The
// caller keeps ownership.
QelSession* setQelSession(QelSession* ASession);
QelSession* qelSession();
