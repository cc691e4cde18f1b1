/*
 * Edits the connection settings, default folders, fiducial warning and order addresses kept in one
 * configuration file, with the proxy password kept in the secret store. The constructor reads all
 * values into the controls, and nothing is written until OK has checked the server address and
 * called save. Order addresses depend on hooks that another module fills in; without them that
 * group is not built and its pointers stay null. The address ids are held in a small array of
 * pairs, which the chooser changes and save writes only for pairs the user picked.
 */
#include "widgets/dlgTQOptions.h"

#include "backend/ZivConnection.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/SecretStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Keys, captions and fPaths share one index, so the two lists must keep the same order and length.
const char* const kPathKeys[] = {"DocPath", "SavePath", "LoadPath"};
const char* const kPathCaptions[] = {"&Documents:", "&Save to:", "&Load from:"};
// Same order as fOrderIds: address and contact of the ship pair at 0 and 1, those of the invoice
// pair at 2 and 3. Mode 1 therefore starts at index 0 and mode 2 at index 2.
const char* const kOrderKeys[] = {"ShipAddr", "ShipAtt", "InvAddr", "InvAtt"};

}  // namespace

// One set of hooks for the whole program, returned by reference so that the providing module can
// assign them. They must be set before a dialog is constructed, because the constructor decides
// then whether to build the order group.
TdlgTQOptions::OrderAddresses& TdlgTQOptions::orderAddresses() {
  static OrderAddresses hooks;
  return hooks;
}

bool TdlgTQOptions::Execute(const QString& iniPath, SecretStore* store) {
  TdlgTQOptions dlg(iniPath, store, QApplication::activeWindow());
  return dlg.exec() == QDialog::Accepted;
}

TdlgTQOptions::TdlgTQOptions(const QString& iniPath, SecretStore* store, QWidget* parent)
    : QDialog(parent),
      fIniPath(iniPath),
      fStore(store),
      fServer(new QLineEdit(this)),
      fProxyHost(new QLineEdit(this)),
      fProxyPort(new QSpinBox(this)),
      fProxyUser(new QLineEdit(this)),
      fProxyPassword(new QLineEdit(this)),
      fTimeout(new QSpinBox(this)),
      fFiducialWarning(new QCheckBox(
          QStringLiteral("Warn if potential fiducials are found when creating a stencil"), this)) {
  setObjectName(QStringLiteral("dlgTQOptions"));
  setWindowTitle(QStringLiteral("Options"));
  const ConnectionSettings settings = ConnectionSettings::Load(iniPath);
  const TIniFile ini(iniPath);
  // Decided once for the dialog's life; save uses the same flag, so a store that was unavailable
  // here is not touched later.
  fStoreAvailable = fStore && fStore->Available();

  fServer->setText(settings.ServerUrl);
  fProxyHost->setText(settings.ProxyHost);
  fProxyHost->setPlaceholderText(QStringLiteral("the system's proxy settings"));
  // The range must come before the value: a spin box starts with a maximum of 99, so a port of
  // 8080 set first would be cut to 99.
  fProxyPort->setRange(0, 65535);
  fProxyPort->setValue(settings.ProxyPort);
  fProxyUser->setText(settings.ProxyUser);
  fProxyPassword->setEchoMode(QLineEdit::Password);
  fProxyPassword->setEnabled(fStoreAvailable);
  fProxyPassword->setPlaceholderText(fStoreAvailable ? QString()
                                                     : QStringLiteral("no secret store: not kept"));
  // The entry is looked up under the saved host and user together. Without a host there is no
  // proxy, so nothing is read.
  if (fStoreAvailable && !settings.ProxyHost.isEmpty())
    fProxyPassword->setText(
        fStore->Read(proxySecretKey(settings.ProxyHost, settings.ProxyUser)).value_or(QString()));
  // The spin box clamps what the file holds: a timeout of 2 is shown as 5, and OK then writes 5.
  fTimeout->setRange(5, 3600);
  fTimeout->setSuffix(QStringLiteral(" s"));
  fTimeout->setValue(settings.TimeoutSeconds);
  // A missing entry counts as 1, so the warning is on until the user turns it off.
  fFiducialWarning->setChecked(
      ini.ReadInteger(QStringLiteral("Stencil"), QStringLiteral("FiducialWarning"), 1) != 0);

  auto* server = new QGroupBox(QStringLiteral("Server"), this);
  auto* serverForm = new QFormLayout(server);
  serverForm->addRow(QStringLiteral("&Address:"), fServer);
  serverForm->addRow(QStringLiteral("&Timeout:"), fTimeout);
  auto* proxy = new QGroupBox(QStringLiteral("Proxy"), this);
  auto* proxyForm = new QFormLayout(proxy);
  proxyForm->addRow(QStringLiteral("&Host:"), fProxyHost);
  proxyForm->addRow(QStringLiteral("&Port:"), fProxyPort);
  proxyForm->addRow(QStringLiteral("&User:"), fProxyUser);
  proxyForm->addRow(QStringLiteral("Pass&word:"), fProxyPassword);
  auto* paths = new QGroupBox(QStringLiteral("Folders"), this);
  auto* pathForm = new QFormLayout(paths);
  for (int i = 0; i < 3; ++i) {
    fPaths[i] = new QLineEdit(
        ini.ReadString(QStringLiteral("Paths"), QString::fromLatin1(kPathKeys[i]), QString()),
        this);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Choose a folder"));
    // The handler captures this pointer by value, so each button keeps its own field after the
    // loop has moved on.
    QLineEdit* edit = fPaths[i];
    connect(browse, &QToolButton::clicked, this, [this, edit] {
      const QString folder =
          QFileDialog::getExistingDirectory(this, QStringLiteral("Folder"), edit->text());
      // An empty answer means the user cancelled; the old folder stays.
      if (!folder.isEmpty()) edit->setText(folder);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(fPaths[i]);
    row->addWidget(browse);
    // A row of a layout gets no buddy by itself: without one the "&" would show as text.
    auto* label = new QLabel(QString::fromLatin1(kPathCaptions[i]), this);
    label->setBuddy(fPaths[i]);
    pathForm->addRow(label, row);
  }
  // The default addresses of orders; 0 stands for the ordering person's own address.
  const OrderAddresses& hooks = orderAddresses();
  // available and choose are checked before available is called, since calling an empty
  // std::function throws. A missing describe is no obstacle: showOrderAddress then falls back to
  // the ids.
  if (hooks.available && hooks.choose && hooks.available()) {
    fOrder = new QGroupBox(QStringLiteral("Order defaults"), this);
    auto* orderForm = new QFormLayout(fOrder);
    for (int i = 0; i < 4; ++i)
      fOrderIds[i] = ini.ReadInteger(QStringLiteral("Order"), QString::fromLatin1(kOrderKeys[i]), 0);
    for (int mode : {1, 2}) {
      // A reference to the member pointer, so creating the label here sets fShipText or fInvText.
      // That must happen before showOrderAddress, which writes to the label.
      QLabel*& text = mode == 1 ? fShipText : fInvText;
      text = new QLabel(this);
      text->setTextFormat(Qt::PlainText);
      auto* change = new QPushButton(QStringLiteral("Change..."), this);
      connect(change, &QPushButton::clicked, this, [this, mode] { chooseOrderAddress(mode); });
      auto* row = new QHBoxLayout;
      row->addWidget(text, 1);
      row->addWidget(change, 0, Qt::AlignTop);
      orderForm->addRow(mode == 1 ? QStringLiteral("Ship to:") : QStringLiteral("Invoice to:"), row);
      showOrderAddress(mode);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // A refused address returns without saving or closing, so the user can correct it. A bare host
  // name has no scheme and is refused too. The check belongs to OK alone; a direct call of save
  // does not run it.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    const QUrl url(fServer->text().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
        url.host().isEmpty()) {
      ShowMsg(QStringLiteral("The server's address must begin with https:// (or http:// for this "
                             "computer) and name a host."),
              MsgKind::Warning);
      return;
    }
    save();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(server);
  layout->addWidget(proxy);
  layout->addWidget(paths);
  layout->addWidget(fFiducialWarning);
  if (fOrder) layout->addWidget(fOrder);
  layout->addWidget(buttons);
  setMinimumWidth(480);
}

// Starts from the settings in the file rather than from empty ones, so values this dialog does not
// show, such as the last user name, survive.
void TdlgTQOptions::save() {
  ConnectionSettings settings = ConnectionSettings::Load(fIniPath);
  // Taken before the fields are overwritten; afterwards the entry of the former host and user
  // could no longer be found.
  const QString oldKey = proxySecretKey(settings.ProxyHost, settings.ProxyUser);
  settings.ServerUrl = fServer->text().trimmed();
  settings.ProxyHost = fProxyHost->text().trimmed();
  settings.ProxyPort = fProxyPort->value();
  settings.ProxyUser = fProxyUser->text().trimmed();
  settings.TimeoutSeconds = fTimeout->value();
  settings.Save(fIniPath);  // never the password: ConnectionSettings keeps it out of the file
  if (fStoreAvailable) {
    const QString key = proxySecretKey(settings.ProxyHost, settings.ProxyUser);
    // When the host or user changed, the password under the old pair is dropped so that it does
    // not linger. An empty password or host also removes the entry of the new pair.
    if (key != oldKey) fStore->Remove(oldKey);
    if (fProxyPassword->text().isEmpty() || settings.ProxyHost.isEmpty())
      fStore->Remove(key);
    else
      fStore->Write(key, fProxyPassword->text());
  }
  TIniFile ini(fIniPath);
  for (int i = 0; i < 3; ++i)
    ini.WriteString(QStringLiteral("Paths"), QString::fromLatin1(kPathKeys[i]),
                    fPaths[i]->text().trimmed());
  ini.WriteInteger(QStringLiteral("Stencil"), QStringLiteral("FiducialWarning"),
                   fFiducialWarning->isChecked() ? 1 : 0);
  // Only a pair the user chose is written: an untouched default stays the ordering person's.
  for (int mode : {1, 2}) {
    if (!(mode == 1 ? fShipChanged : fInvChanged)) continue;
    const int k = mode == 1 ? 0 : 2;
    ini.WriteInteger(QStringLiteral("Order"), QString::fromLatin1(kOrderKeys[k]), fOrderIds[k]);
    ini.WriteInteger(QStringLiteral("Order"), QString::fromLatin1(kOrderKeys[k + 1]), fOrderIds[k + 1]);
  }
}

// Works on copies of the two ids, so a cancel or an exception leaves the current pair intact. A
// chosen pair is only remembered and marked as changed; the file gets it in save.
void TdlgTQOptions::chooseOrderAddress(int mode) {
  const OrderAddresses& hooks = orderAddresses();
  // Without the order group the labels are null as well, so showOrderAddress must not be reached.
  if (!fOrder || !hooks.choose) return;
  const int k = mode == 1 ? 0 : 2;
  int32_t addr = fOrderIds[k], att = fOrderIds[k + 1];
  try {
    if (!hooks.choose(mode, addr, att)) return;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  fOrderIds[k] = addr;
  fOrderIds[k + 1] = att;
  (mode == 1 ? fShipChanged : fInvChanged) = true;
  showOrderAddress(mode);
}

// Only the address id decides whether the default applies: 0 or less shows "Your own address",
// whatever the contact id is.
void TdlgTQOptions::showOrderAddress(int mode) {
  const int k = mode == 1 ? 0 : 2;
  QLabel* text = mode == 1 ? fShipText : fInvText;
  if (fOrderIds[k] <= 0) {
    text->setText(QStringLiteral("Your own address"));
    return;
  }
  QString described;
  try {
    // An unset hook, an empty text and an exception all end in the same fallback, for example
    // "Address 12, contact 3". A failed lookup thus never stops the dialog from opening.
    if (orderAddresses().describe) described = orderAddresses().describe(fOrderIds[k], fOrderIds[k + 1]);
  } catch (const Exception&) {
    described.clear();  // the ids below say what is chosen
  }
  if (described.isEmpty())
    described = QStringLiteral("Address %1, contact %2").arg(fOrderIds[k]).arg(fOrderIds[k + 1]);
  text->setText(described.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

#include "moc_dlgTQOptions.cpp"
