/*
 * Asks the user for the name, article number, description and owner of a product about to be
 * published. ShowDialog is the way in: it fills the dialog from its reference arguments, sets up
 * the owner group, runs the dialog until it is cancelled or the name passes CheckProductName, and
 * writes the answers back. PublisherTag holds the company picked with the select button and,
 * together with the radio buttons, decides whether Publish is enabled.
 */
#include "paneleditor/QelPublishForm.h"

#include "backend/dmBrowserZIV.h"
#include "browser/dlgSelectCompany.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A static inside a function exists from its first use on, so a runner can be set at any time,
// even during start-up.
TDlgPublish::Runner& runner() {
  static TDlgPublish::Runner r = [](TDlgPublish& dlg) { return dlg.exec(); };
  return r;
}
}  // namespace

// Replaces the way the dialog is run and returns the previous one, so that the caller can put it
// back. An empty runner restores the normal exec().
TDlgPublish::Runner TDlgPublish::setRunner(Runner r) {
  Runner previous = std::move(runner());
  runner() = r ? std::move(r) : [](TDlgPublish& dlg) { return dlg.exec(); };
  return previous;
}

TDlgPublish::TDlgPublish(TdmBrowserZIV& browser, QWidget* parent)
    : QDialog(parent), fBrowser(browser) {
  setObjectName(QStringLiteral("DlgPublish"));
  setWindowTitle(QStringLiteral("Product Identification"));
  resize(311, 186);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(label, e);
    return e;
  };
  EditName = edit("EditName", QStringLiteral("Name"));
  EditArt = edit("EditArt", QStringLiteral("Art. #"));
  EditDescr = edit("EditDescr", QStringLiteral("Descr."));
  layout->addLayout(form);
  grpOwner = new QGroupBox(QStringLiteral("Product will be owned by"));
  grpOwner->setObjectName(QStringLiteral("grpOwner"));
  auto* owner = new QVBoxLayout(grpOwner);
  rbPublisher = new QRadioButton(QStringLiteral("My company"));
  rbPublisher->setObjectName(QStringLiteral("rbPublisher"));
  rbPublisher->setChecked(true);
  auto* row = new QHBoxLayout;
  row->addWidget(rbPublisher, 1);
  btnSelect = new QPushButton(QStringLiteral("Select owner"));
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnSelect->hide();
  btnSelect->setEnabled(false);
  row->addWidget(btnSelect);
  owner->addLayout(row);
  rbPartner = new QRadioButton(QStringLiteral("Partner company"));
  rbPartner->setObjectName(QStringLiteral("rbPartner"));
  owner->addWidget(rbPartner);
  grpOwner->hide();
  layout->addWidget(grpOwner);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonOK = new QPushButton(QStringLiteral("Publish"));
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton(QStringLiteral("Cancel"));
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
  // clicked() comes from the user and not from setChecked(), so ShowDialog has to call
  // rbPublisherClick itself after preselecting a button.
  connect(rbPublisher, &QRadioButton::clicked, this, [this] { rbPublisherClick(); });
  connect(rbPartner, &QRadioButton::clicked, this, [this] { rbPublisherClick(); });
}

QStringList TDlgPublish::productNames() const {
  QStringList result;
  MemTable* names = fBrowser.GetProductNamesByCompany(0);
  const int column = names ? names->FieldIndex(QStringLiteral("ProdName")) : -1;
  // Without a table or the column the list stays empty, and CheckProductName then accepts any name
  // without asking.
  if (column >= 0)
    for (int r = 0; r < names->RecordCount(); ++r) result << names->Cell(r, column).toString();
  return result;
}

bool TDlgPublish::CheckProductName() {
  // The comparison is exact and case-sensitive: "Panel A" does not clash with "panel a".
  if (!productNames().contains(EditName->text())) return true;
  MessageRequest q;
  q.text = QStringLiteral("A product named ") + EditName->text() +
           QStringLiteral(" already exists. Are you sure you wish to create a new product with the "
                          "same name?");
  q.kind = MsgKind::Confirm;
  q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
  return ShowMsg(q) == mrFirstCommand;
}

void TDlgPublish::btnSelectClick() {
  // The button's text is a company name only after one has been picked; before that it is a prompt
  // and must not be passed on.
  QString name = PublisherTag > 0 ? rbPublisher->text() : QString();
  const int32_t id = TdlgSelectCompany::SelectBrvCo(SelectorTag, name, &fBrowser);
  PublisherTag = id;
  if (id > 0) {
    rbPublisher->setText(name);
    ButtonOK->setEnabled(true);
  }
}

void TDlgPublish::rbPublisherClick() {
  // Acts only when the select button is in use; otherwise Publish stays enabled.
  if (!btnSelect->isVisible() && !btnSelect->property("shown").toBool()) return;
  btnSelect->setEnabled(rbPublisher->isChecked());
  // Choosing the publisher button while PublisherTag is still -1 disables Publish until
  // btnSelectClick gets an id above 0.
  ButtonOK->setEnabled(rbPartner->isChecked() || (rbPublisher->isChecked() && PublisherTag > 0));
}

// Returns true only if the user published. The arguments are overwritten on cancel as well, so
// callers must test the result before using them.
bool TDlgPublish::ShowDialog(QString& Name,
                             QString& Art,
                             int32_t& SelectorID,
                             QString& OwnerName,
                             QString& Descr,
                             TdmBrowserZIV& browser) {
  TDlgPublish dlg(browser, QApplication::activeWindow());
  dlg.EditName->setText(Name);
  dlg.EditArt->setText(Art);
  dlg.EditDescr->setText(Descr);
  const bool owned = !OwnerName.isEmpty();
  dlg.grpOwner->setVisible(owned);
  dlg.rbPartner->setText(OwnerName);
  dlg.SelectorTag = SelectorID;
  if (!owned) {
    dlg.resize(dlg.width(), 186 - dlg.grpOwner->sizeHint().height());
  } else if (SelectorID > 0) {
    // With the partner preselected, Publish is enabled from the start.
    dlg.rbPartner->setChecked(true);
    dlg.rbPublisher->setText(QStringLiteral("Select owner -->"));
    dlg.PublisherTag = -1;
    dlg.btnSelect->show();
    dlg.btnSelect->setProperty("shown", true);  // also while the dialog is not on screen
    dlg.rbPublisherClick();
  }
  bool published = false;
  // Answering No to the duplicate question runs the same dialog again, with everything typed still
  // in place.
  while (runner()(dlg) == QDialog::Accepted) {
    if (dlg.CheckProductName()) {
      published = true;
      break;
    }
  }
  Name = dlg.EditName->text();
  Art = dlg.EditArt->text();
  Descr = dlg.EditDescr->text();
  OwnerName.clear();
  // Saved because SelectorID is cleared next, while the branches below still depend on the
  // incoming value.
  const int32_t selectorIn = SelectorID;
  SelectorID = 0;
  // An empty OwnerName with SelectorID 0 has two meanings: with a selector passed in, the partner
  // was kept; without one, the user's own company was chosen or no owner was offered.
  if (owned) {
    if (selectorIn > 0) {
      if (dlg.rbPublisher->isChecked()) {
        OwnerName = dlg.rbPublisher->text();
        SelectorID = dlg.PublisherTag;
      }
    } else if (dlg.rbPartner->isChecked()) {
      OwnerName = dlg.rbPartner->text();
    }
  }
  return published;
}

#include "moc_QelPublishForm.cpp"
