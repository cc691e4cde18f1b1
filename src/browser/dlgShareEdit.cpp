/*
 * Edits one share of a product with a partner and saves it on the server. The constructor fills
 * the form from a copy of the share; OK runs accept, which calls store and closes the dialog only
 * when the server took the record. Add and Edit run the dialog modally and copy the stored share
 * back to the caller, so a cancelled dialog leaves the caller's record as it was.
 */
#include "browser/dlgShareEdit.h"

#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Scopes in the order the box lists them, with the record's numbers.
const std::pair<int32_t, const char*> kScopes[] = {{1, "Quote"}, {2, "Order"}, {3, "Manuf"}, {0, "None"}};

}  // namespace

TdlgShareEdit::TdlgShareEdit(const TShareRec& share, bool adding, TdmBrowserZIV& browser, QWidget* parent)
    : QDialog(parent), fShare(share), fAdding(adding), fBrowser(browser) {
  setWindowTitle(adding ? QStringLiteral("Create product share") : QStringLiteral("Edit product share"));
  auto* form = new QFormLayout(this);
  fPartner = new QComboBox(this);
  fPartner->setObjectName(QStringLiteral("cbPartner"));
  // The partners come from the server; a failure leaves the list empty and is said once.
  try {
    MemTable* partners = fBrowser.GetMyPartners();
    for (partners->First(); !partners->Eof(); partners->Next())
      if (partners->FieldByName(QStringLiteral("Status")).AsString().compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0)
        fPartner->addItem(partners->FieldByName(QStringLiteral("Name")).AsString(),
                          partners->FieldByName(QStringLiteral("CID")).AsInteger());
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  const int partnerAt = fPartner->findData(share.PartnerID);
  // A combo box selects its first item by itself when filled, so index -1 has to be set
  // explicitly. It also results when an edited share's partner isn't listed with status OK; store
  // then asks for a choice.
  fPartner->setCurrentIndex(partnerAt);  // none chosen for a new share
  fAlias = new QLineEdit(share.Alias, this);
  fAlias->setObjectName(QStringLiteral("edAlias"));
  fScope = new QComboBox(this);
  fScope->setObjectName(QStringLiteral("cbScope"));
  for (const auto& [scope, text] : kScopes) fScope->addItem(QString::fromLatin1(text), scope);
  // Scope 2 is found at index 1, "Order"; a number not in kScopes gives -1, which qMax turns into
  // index 0, "Quote".
  fScope->setCurrentIndex(qMax(0, fScope->findData(share.Scope)));
  fExpires = new QCheckBox(QStringLiteral("Expires on"), this);
  fExpires->setObjectName(QStringLiteral("chkExpires"));
  // An invalid date means the share doesn't expire. The box then proposes a day one year ahead,
  // which counts only if the user ticks "Expires on".
  fExpire = new QDateEdit(
      share.Expire.isValid() ? share.Expire : currentDateTime().date().addYears(1), this);
  fExpire->setObjectName(QStringLiteral("edExpire"));
  fExpire->setCalendarPopup(true);
  fExpires->setChecked(share.Expire.isValid());
  // Set by hand because the connection below is made after the check box got its state.
  fExpire->setEnabled(share.Expire.isValid());
  connect(fExpires, &QCheckBox::toggled, fExpire, &QWidget::setEnabled);
  form->addRow(QStringLiteral("Product:"), new QLabel(share.ProdNr, this));
  form->addRow(QStringLiteral("Partner:"), fPartner);
  form->addRow(QStringLiteral("Product alias:"), fAlias);
  form->addRow(QStringLiteral("Share type:"), fScope);
  form->addRow(fExpires, fExpire);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// The OK button's connection to QDialog::accept reaches this override, since accept is virtual.
void TdlgShareEdit::accept() {
  if (store()) QDialog::accept();
}

bool TdlgShareEdit::store() {
  if (fPartner->currentIndex() < 0) {
    ShowMsg(QStringLiteral("Please choose the partner to share the product with."), MsgKind::Warning);
    return false;
  }
  // Changes go into a copy, and fShare takes them only after the server call succeeded, so a
  // refused save can be corrected and tried again.
  TShareRec s = fShare;
  s.PartnerID = fPartner->currentData().toInt();
  s.Partner = fPartner->currentText();
  s.Alias = fAlias->text().trimmed();
  s.Scope = fScope->currentData().toInt();
  s.Expire = fExpires->isChecked() ? fExpire->date() : QDate();
  const QString scopeText = s.Scope == 0 ? QStringLiteral("None") : TShareRec::ScopeToString(s.Scope);
  const TZivTrnShareProduct record = TZivTrnShareProduct::Create(
      s.PartnerID, s.OwnerID, TShareRec::DayNumberFromDate(s.Expire), scopeText, s.Alias, s.ProdNr, s.Owner);
  try {
    // A new share gets its ID from the server here, and Add passes it on to the caller.
    if (fAdding)
      s.ID = fBrowser.CreateShare(record);
    else
      fBrowser.UpdateShare(s.ID, record);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);  // the server's reason; nothing is stored
    return false;
  }
  fShare = s;
  return true;
}

bool TdlgShareEdit::Add(TShareRec& share, TdmBrowserZIV* browser) {
  TdlgShareEdit dlg(share, true, browser ? *browser : dmBrowserZIV(), QApplication::activeWindow());
  if (dlg.exec() != QDialog::Accepted) return false;
  share = dlg.Share();
  return true;
}

bool TdlgShareEdit::Edit(TShareRec& share, TdmBrowserZIV* browser) {
  // UpdateShare finds the record by its ID, so a share that has none yet is refused before the
  // dialog opens.
  if (share.ID <= 0) return false;
  TdlgShareEdit dlg(share, false, browser ? *browser : dmBrowserZIV(), QApplication::activeWindow());
  if (dlg.exec() != QDialog::Accepted) return false;
  share = dlg.Share();
  return true;
}

#include "moc_dlgShareEdit.cpp"
