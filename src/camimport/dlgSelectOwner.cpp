/*
 * Asks whether a new product belongs to the user's own company or to a partner. SelectProductOwner
 * hands the flow to a ProductOwnerSelection and supplies it with callbacks for the busy cursor,
 * the company search and this dialog. The dialog passes the choice to a confirm hook and closes
 * with OK only if the hook agrees. The owner id is text, with "0" for the user's own company.
 * Partners must be loaded before the dialog runs.
 */
#include "camimport/dlgSelectOwner.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "camimport/SelectOwner.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "browser/dlgSelectCompany.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// LoadPartners stores the partner id under this role and OKButtonClick reads it back.
constexpr int kTagRole = Qt::UserRole;

}  // namespace

// The hook may be empty, in which case OK accepts at once. The flags leave out the close button.
TdlgSelectOwner::TdlgSelectOwner(ConfirmHook confirm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fConfirm(std::move(confirm)) {
  setWindowTitle(QStringLiteral("Select product owner"));
  auto* layout = new QVBoxLayout(this);
  rbCreator =
      new QRadioButton(QStringLiteral("The new product is to be owned by my company"), this);
  rbCreator->setObjectName(QStringLiteral("rbCreator"));
  rbCreator->setChecked(true);
  rbPartner = new QRadioButton(
      QStringLiteral("The new product is to be owned by my partner (selected below)"), this);
  rbPartner->setObjectName(QStringLiteral("rbPartner"));
  eltPartners = new QTreeWidget(this);
  eltPartners->setObjectName(QStringLiteral("eltPartners"));
  eltPartners->setColumnCount(1);
  eltPartners->setHeaderHidden(true);
  eltPartners->setRootIsDecorated(false);
  // The list and chkShare start disabled to match the preselected rbCreator, because
  // rbCreatorClick runs only on clicks.
  eltPartners->setEnabled(false);
  chkShare = new QCheckBox(QStringLiteral("Also make the product visible to my company"), this);
  chkShare->setObjectName(QStringLiteral("chkShare"));
  chkShare->setEnabled(false);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->hide();  // Escape still cancels
  layout->addWidget(rbCreator);
  layout->addWidget(rbPartner);
  layout->addWidget(eltPartners);
  layout->addWidget(chkShare);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Both buttons share one slot, which reads the resulting state and so need not know which was
  // clicked.
  connect(rbCreator, &QRadioButton::clicked, this, &TdlgSelectOwner::rbCreatorClick);
  connect(rbPartner, &QRadioButton::clicked, this, &TdlgSelectOwner::rbCreatorClick);
  connect(OKButton, &QPushButton::clicked, this, &TdlgSelectOwner::OKButtonClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(440, 300);
}

void TdlgSelectOwner::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs on every show, so the choice falls back to the own company until OK sets it. Centring here
// uses the size the dialog has when shown.
void TdlgSelectOwner::FormShow() {
  fOwnerID = QStringLiteral("0");
  // The call needs this->, since the new variable already hides the member function of the same
  // name.
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

// Takes "id=name" lines separated by CR LF. Only the first equals sign splits, so "12=North=East"
// gives id 12 and the name "North=East"; lines without one are skipped. Items are appended, so a
// second call adds to the first.
void TdlgSelectOwner::LoadPartners(const QString& s) {
  for (const QString& line : s.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    auto* item = new QTreeWidgetItem(eltPartners, QStringList{line.mid(eq + 1)});
    item->setData(0, kTagRole, line.left(eq).toInt());
  }
}

void TdlgSelectOwner::rbCreatorClick() {
  const bool partner = rbPartner->isChecked();
  eltPartners->setEnabled(partner);
  chkShare->setEnabled(partner);
}

// The choice is stored before the hook is asked. With the partner option and no current row, the
// user gets a message and the dialog stays open.
void TdlgSelectOwner::OKButtonClick() {
  if (rbCreator->isChecked()) {
    fOwnerID = QStringLiteral("0");
    fOwnerName.clear();
  } else {
    const QTreeWidgetItem* item = eltPartners->currentItem();
    if (!item) {
      ShowMsg(QStringLiteral("You must either select a partner or choose the first option"),
              MsgKind::Error);
      return;
    }
    fOwnerID = QString::number(item->data(0, kTagRole).toInt());
    fOwnerName = item->text(0);
  }
  try {
    // A refusal by the hook keeps the dialog open, and nothing is reported from here.
    if (fConfirm && !fConfirm(fOwnerID, fOwnerName, chkShare->isChecked())) return;
  } catch (const Exception& e) {  // a failed server call: the user may try again or leave
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  accept();
}

int32_t TdlgSelectOwner::SelectProductOwner(TdmAccessZIV& access,
                                            TdmBrowserZIV& browser,
                                            const QString& ProductNr,
                                            const QString& ProductName,
                                            QString& CompanyName,
                                            TZivTrnShareProduct* deferredShare) {
  ProductOwnerSelection selection(access, browser, ProductNr, ProductName);
  // Override cursors form a stack in Qt, so each call with true needs a matching one with false,
  // or the wait cursor stays.
  selection.Busy = [](bool busy) {
    if (busy)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  };
  const auto search = [&browser](int32_t officeId, QString& name) {
    return TdlgSelectCompany::SelectBrvCo(officeId, name, &browser);
  };
  // The dialog lives only within this call, so its hook can hold the selection by reference.
  // Leaving with Escape returns false.
  const auto ask = [](ProductOwnerSelection& sel, const QString& partners) {
    TdlgSelectOwner dlg([&sel](const QString& id, const QString& name,
                               bool share) { return sel.Confirm(id, name, share); },
                        QApplication::activeWindow());
    dlg.LoadPartners(partners);
    return dlg.exec() == QDialog::Accepted;
  };
  return selection.Run(CompanyName, search, ask, deferredShare);
}

int32_t TdlgSelectOwner::SelectProductOwner(const QString& ProductNr,
                                            const QString& ProductName,
                                            QString& CompanyName) {
  // Q_ASSERT does nothing in release builds, so the caller must make sure that dmAccessZIV is set
  // before the next line dereferences it.
  Q_ASSERT(dmAccessZIV);
  return SelectProductOwner(*dmAccessZIV, dmBrowserZIV(), ProductNr, ProductName, CompanyName);
}

#include "moc_dlgSelectOwner.cpp"
