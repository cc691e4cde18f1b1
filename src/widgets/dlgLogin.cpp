/*
 * Asks for server, user name and password, and drives one connection object until it is logged in,
 * set offline or left as it was. The constructor loads the last server and user name and, if the
 * secret store answers, the matching password. A failed try keeps the window open with the error
 * shown, and a successful one saves the settings and closes it. The outcome starts as Cancelled
 * and changes only just before the window is accepted, so callers can read it after any way of
 * closing.
 */
#include "widgets/dlgLogin.h"

#include "backend/dmAccessZIV.h"
#include "platform/IniFile.h"
#include "widgets/SecretStore.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgLogin::Outcome TdlgLogin::Execute(TdmAccessZIV& access,
                                      SecretStore* store,
                                      const QString& iniPath,
                                      TApplicationIdZiv appId) {
  TdlgLogin dlg(access, store, iniPath, appId, QApplication::activeWindow());
  dlg.exec();
  return dlg.outcome();
}

TdlgLogin::TdlgLogin(TdmAccessZIV& access,
                     SecretStore* store,
                     const QString& iniPath,
                     TApplicationIdZiv appId,
                     QWidget* parent)
    : QDialog(parent),
      fAccess(access),
      fStore(store),
      fIniPath(iniPath),
      fAppId(appId),
      fServer(new QLineEdit(this)),
      fUser(new QLineEdit(this)),
      fPassword(new QLineEdit(this)),
      fRemember(new QCheckBox(QStringLiteral("Remember password"), this)),
      fError(new QLabel(this)) {
  // Enter reaches tryLogin through the default button. The button box's accepted signal is left
  // unconnected, so a click on "Log in" closes the window only when tryLogin itself accepts.
  setObjectName(QStringLiteral("dlgLogin"));
  setWindowTitle(QStringLiteral("Log in - ") + TConnectionInfoZIV::AppName(appId));
  const ConnectionSettings settings = ConnectionSettings::Load(iniPath);
  fServer->setObjectName(QStringLiteral("edServer"));
  fServer->setText(settings.ServerUrl);
  fUser->setObjectName(QStringLiteral("edUserName"));
  fUser->setText(settings.LastUserName);
  fPassword->setObjectName(QStringLiteral("edPassword"));
  fPassword->setEchoMode(QLineEdit::Password);
  fError->setObjectName(QStringLiteral("lblError"));
  fError->setWordWrap(true);
  fError->setStyleSheet(warningStyleSheet(palette()));
  fError->hide();

  // Must be read before any try, since tryLogin switches offline mode off and reject needs the
  // earlier state to restore it.
  fWasOffline = access.OfflineMode();
  // Asked once and kept: the later uses of the store rely on this flag, which also covers a null
  // store.
  fStoreAvailable = fStore && fStore->Available();
  fRemember->setVisible(fStoreAvailable);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Server:"), fServer);
  form->addRow(QStringLiteral("&User name:"), fUser);
  form->addRow(QStringLiteral("&Password:"), fPassword);
  form->addRow(QString(), fRemember);
  auto* buttons = new QDialogButtonBox(this);
  fLogin = buttons->addButton(QStringLiteral("&Log in"), QDialogButtonBox::AcceptRole);
  fOffline = buttons->addButton(QStringLiteral("Work &offline"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  fLogin->setDefault(true);
  connect(fLogin, &QPushButton::clicked, this, &TdlgLogin::tryLogin);
  connect(fOffline, &QPushButton::clicked, this, &TdlgLogin::workOffline);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(fUser, &QLineEdit::editingFinished, this, &TdlgLogin::fillStoredPassword);
  connect(fServer, &QLineEdit::editingFinished, this, &TdlgLogin::fillStoredPassword);
  // textEdited fires for the user's typing but not for setText, so filling in the stored password
  // does not clear the flag again.
  connect(fPassword, &QLineEdit::textEdited, this, [this] { fPasswordFromStore = false; });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(fError);
  layout->addWidget(buttons);
  setMinimumWidth(420);

  fillStoredPassword();
  (fUser->text().isEmpty() ? fUser : fPassword)->setFocus();
}

// Looks up the password for the server and user now in the fields. The key is built from trimmed
// texts, just as in tryLogin; otherwise a saved password would not be found again.
void TdlgLogin::fillStoredPassword() {
  if (!fStoreAvailable || fUser->text().isEmpty()) return;
  const auto stored =
      fStore->Read(loginSecretKey(fServer->text().trimmed(), fUser->text().trimmed()));
  if (!stored) return;
  fPassword->setText(*stored);
  fRemember->setChecked(true);
  fPasswordFromStore = true;
}

void TdlgLogin::tryLogin() {
  const QString server = fServer->text().trimmed();
  const QString user = fUser->text().trimmed();
  ConnectionSettings settings =
      loadConnectionSettings(fIniPath, fStoreAvailable ? fStore : nullptr);
  settings.ServerUrl = server;
  // The connection must be online and carry the new settings before Login is called.
  fAccess.SetOfflineMode(false);
  fAccess.ApplySettings(settings);
  fAccess.ConnectionInfo.AppId = fAppId;
  const QString key = loginSecretKey(server, user);
  try {
    fAccess.Login(user, fPassword->text());
  } catch (const Exception& e) {
    // A remembered password the server refuses is of no more use: forget it.
    const auto* backend = dynamic_cast<const EBackendError*>(&e);
    // Only a 401 for a password that came from the store deletes the entry; an unreachable server
    // or a mistyped password leaves it alone. The flag is set only after a successful read, so
    // fStore cannot be null here.
    if (fPasswordFromStore && backend && backend->StatusCode() == 401) {
      fStore->Remove(key);
      fPasswordFromStore = false;
      fRemember->setChecked(false);
    }
    fError->setText(e.Message());
    fError->show();
    fPassword->setFocus();
    fPassword->selectAll();
    return;
  }
  // Reached only after a successful login, so failed tries never change the configuration file.
  // The proxy password is cleared first because this copy was loaded with the store's help.
  settings.LastUserName = user;
  settings.ProxyPassword.clear();
  settings.Save(fIniPath);
  if (fStoreAvailable) {
    // An unticked box also removes a password saved earlier for this server and user.
    if (fRemember->isChecked())
      fStore->Write(key, fPassword->text());
    else
      fStore->Remove(key);
  }
  fOutcome = Outcome::LoggedIn;
  accept();
}

void TdlgLogin::workOffline() {
  fAccess.SetOfflineMode(true);
  fOutcome = Outcome::Offline;
  accept();
}

void TdlgLogin::reject() {
  // A failed try switched offline mode off; without a session the calls would only fail.
  if (fOutcome == Outcome::Cancelled && !fAccess.LoggedIn()) fAccess.SetOfflineMode(fWasOffline);
  QDialog::reject();
}

#include "moc_dlgLogin.cpp"
