#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class SecretStore;

// The program's options: the server, the proxy (its password only in the secret store), the
// call timeout, the default folders of [Paths] and the stencil designer's fiducial warning.
class TdlgTQOptions final : public QDialog {
  Q_OBJECT
public:
  // True on OK; the settings are then in the file (and the proxy password in the store).
  static bool Execute(const QString& iniPath, SecretStore* store);
  TdlgTQOptions(const QString& iniPath, SecretStore* store, QWidget* parent = nullptr);

  // Writes the dialog's values; what OK does.
  void save();

  QLineEdit* serverEdit() const { return fServer; }
  QLineEdit* proxyHostEdit() const { return fProxyHost; }
  QSpinBox* proxyPortBox() const { return fProxyPort; }
  QLineEdit* proxyUserEdit() const { return fProxyUser; }
  QLineEdit* proxyPasswordEdit() const { return fProxyPassword; }
  QSpinBox* timeoutBox() const { return fTimeout; }
  QLineEdit* pathEdit(int i) const { return fPaths[i]; }  // 0 DocPath, 1 SavePath, 2 LoadPath
  QCheckBox* fiducialWarningBox() const { return fFiducialWarning; }

private:
  QString fIniPath;
  SecretStore* fStore;  // the program's; may be null
  bool fStoreAvailable = false;
  QLineEdit* fServer;
  QLineEdit* fProxyHost;
  QSpinBox* fProxyPort;
  QLineEdit* fProxyUser;
  QLineEdit* fProxyPassword;
  QSpinBox* fTimeout;
  QLineEdit* fPaths[3];
  QCheckBox* fFiducialWarning;
};
