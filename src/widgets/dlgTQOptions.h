#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SecretStore;

// The program's options: the server, the proxy (its password only in the secret store), the
// call timeout, the default folders of [Paths], the stencil designer's fiducial warning and,
// while a session runs, the default ship and invoice addresses of orders ([Order]).
class TdlgTQOptions final : public QDialog {
  Q_OBJECT
public:
  // True on OK; the settings are then in the file (and the proxy password in the store).
  static bool Execute(const QString& iniPath, SecretStore* store);
  TdlgTQOptions(const QString& iniPath, SecretStore* store, QWidget* parent = nullptr);

  // Writes the dialog's values; what OK does.
  void save();

  // The order defaults come from the orders module (the shell sits below it): a chooser of an
  // address pair (mode 1 ship, 2 invoice; false when the user cancels) and its text.
  struct OrderAddresses {
    std::function<bool()> available;  // a session that can read the addresses
    std::function<bool(int mode, int32_t& addrId, int32_t& attId)> choose;
    std::function<QString(int32_t addrId, int32_t attId)> describe;
  };
  static OrderAddresses& orderAddresses();
  // Runs the chooser for the ship (1) or invoice (2) pair, as the "Change..." buttons do.
  void chooseOrderAddress(int mode);

  QLineEdit* serverEdit() const { return fServer; }
  QLineEdit* proxyHostEdit() const { return fProxyHost; }
  QSpinBox* proxyPortBox() const { return fProxyPort; }
  QLineEdit* proxyUserEdit() const { return fProxyUser; }
  QLineEdit* proxyPasswordEdit() const { return fProxyPassword; }
  QSpinBox* timeoutBox() const { return fTimeout; }
  QLineEdit* pathEdit(int i) const { return fPaths[i]; }  // 0 DocPath, 1 SavePath, 2 LoadPath
  QCheckBox* fiducialWarningBox() const { return fFiducialWarning; }
  QGroupBox* orderBox() const { return fOrder; }
  QLabel* shipLabel() const { return fShipText; }
  QLabel* invoiceLabel() const { return fInvText; }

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
  QGroupBox* fOrder = nullptr;  // null without a session
  QLabel* fShipText = nullptr;
  QLabel* fInvText = nullptr;
  int32_t fOrderIds[4] = {0, 0, 0, 0};  // ShipAddr, ShipAtt, InvAddr, InvAtt
  bool fShipChanged = false;
  bool fInvChanged = false;
  void showOrderAddress(int mode);
};
