#pragma once

#include "backend/ZivConnection.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SecretStore;
class TdmAccessZIV;

// The login window: server, user name, password, "Remember password" (only when the desktop's
// secret store answers) and "Work offline". A wrong password or an unreachable server shows the
// server's text in the window and the user tries again; Cancel gives up. The server and the user
// name are kept in the configuration file, a password only in the secret store.
class TdlgLogin final : public QDialog {
  Q_OBJECT
public:
  enum class Outcome { Cancelled, LoggedIn, Offline };

  // Logs the connection in for an application of the program family; the store may be null.
  static Outcome Execute(TdmAccessZIV& access,
                         SecretStore* store,
                         const QString& iniPath,
                         TApplicationIdZiv appId);

  TdlgLogin(TdmAccessZIV& access,
            SecretStore* store,
            const QString& iniPath,
            TApplicationIdZiv appId,
            QWidget* parent = nullptr);
  Outcome outcome() const { return fOutcome; }

  // The controls, for tests and for the program's start-up.
  QLineEdit* serverEdit() const { return fServer; }
  QLineEdit* userEdit() const { return fUser; }
  QLineEdit* passwordEdit() const { return fPassword; }
  QCheckBox* rememberBox() const { return fRemember; }
  QLabel* errorLabel() const { return fError; }
  QPushButton* loginButton() const { return fLogin; }
  QPushButton* offlineButton() const { return fOffline; }

  void tryLogin();
  void workOffline();
  // Cancel: a connection that was offline before stays offline.
  void reject() override;

private:
  void fillStoredPassword();

  TdmAccessZIV& fAccess;
  SecretStore* fStore;  // the program's; may be null
  QString fIniPath;
  TApplicationIdZiv fAppId;
  bool fStoreAvailable = false;
  bool fPasswordFromStore = false;
  bool fWasOffline = false;
  Outcome fOutcome = Outcome::Cancelled;
  QLineEdit* fServer;
  QLineEdit* fUser;
  QLineEdit* fPassword;
  QCheckBox* fRemember;
  QLabel* fError;
  QPushButton* fLogin;
  QPushButton* fOffline;
};
