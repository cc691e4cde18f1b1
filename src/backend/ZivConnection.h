#pragma once

#include "platform/Exception.h"

#include <QString>

#include <cstdint>

// The backend's error: the server's text, a line break, "Error during call to " and the
// resource path. StatusCode is the HTTP status, 0 when no answer came (connection, timeout).
class EBackendError : public Exception {
public:
  EBackendError(const QString& message, int statusCode = 0) : Exception(message), fStatusCode(statusCode) {}
  int StatusCode() const noexcept { return fStatusCode; }

private:
  int fStatusCode;
};

// The program family's application IDs; the server records which one made a call.
enum TApplicationIdZiv : int32_t {
  AIUNKNOWN = 0,
  AIENGINEERS = 1,  // this program
  AIPANEL = 19,     // the panel editor, also when it runs inside this program
};
constexpr int kApplicationNameCount = 22;

// Sent with every backend call: who calls (application and build) and the session.
struct TConnectionInfoZIV {
  TApplicationIdZiv AppId = AIENGINEERS;
  int32_t BuildNumber = 0;
  QString SessionToken;  // empty before login

  // The display name of the current application ID, and of any ID ("" outside the table).
  QString AppName() const { return AppName(AppId); }
  static QString AppName(int32_t appId);
  // The position of a name in the table of application names (case-insensitive); -1 when absent.
  static int32_t AppIdOfName(const QString& name);
};

// The connection settings of the configuration file, section "Connection".
struct ConnectionSettings {
  QString ServerUrl;        // "ServerURL", e.g. "https://backend.example.com/api/"
  QString ProxyHost;        // "ProxyHost"; empty: the system's proxy settings
  int32_t ProxyPort = 0;    // "ProxyPort"
  QString ProxyUser;        // "ProxyUser"; its password is never stored in the file
  QString ProxyPassword;    // from the desktop's secret store; never loaded or saved here
  int32_t TimeoutSeconds = 60;  // "TimeoutSeconds": a call that takes longer fails
  QString LastUserName;     // "UserName" of section "Login": the last user who logged in

  static ConnectionSettings Load(const QString& iniPath);
  void Save(const QString& iniPath) const;
};
// The default server: the local application server of the run command.
inline constexpr const char* kDefaultServerUrl = "http://127.0.0.1:8711/";
