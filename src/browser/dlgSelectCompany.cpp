/*
 * Lets the user search a sales office's companies by name and pick one. Search asks the browser
 * module for matches and stores each company's ID in its list row, from where SelectedID reads it
 * back. SelectBrvCo wraps this in a modal dialog and hands the choice to the caller.
 */
#include "browser/dlgSelectCompany.h"

#include "backend/dmBrowserZIV.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TdlgSelectCompany::TdlgSelectCompany(int32_t oid, const QString& start, TdmBrowserZIV& browser, QWidget* parent)
    : QDialog(parent), fOffice(oid), fBrowser(browser) {
  setWindowTitle(QStringLiteral("Select product owner"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  fSearch = new QLineEdit(start, this);
  fSearch->setObjectName(QStringLiteral("edSearch"));
  fSearch->setPlaceholderText(QStringLiteral("Part of the company's name"));
  auto* find = new QPushButton(QStringLiteral("&Search"), this);
  row->addWidget(fSearch);
  row->addWidget(find);
  layout->addLayout(row);
  fList = new QListWidget(this);
  fList->setObjectName(QStringLiteral("lstCompanies"));
  layout->addWidget(fList);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setEnabled(false);
  layout->addWidget(buttons);
  connect(find, &QPushButton::clicked, this, &TdlgSelectCompany::Search);
  connect(fSearch, &QLineEdit::returnPressed, this, &TdlgSelectCompany::Search);
  // Connected before the first Search below, so that a single match selected there also enables
  // OK.
  connect(fList, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
  connect(fList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(420, 360);
  if (!start.trimmed().isEmpty()) Search();
}

void TdlgSelectCompany::Search() {
  // Cleared before the server call, so a failed search doesn't leave the previous results to
  // choose from.
  fList->clear();
  const QString text = fSearch->text().trimmed();
  if (text.isEmpty()) return;
  try {
    MemTable* t = fBrowser.GetOfficeCompanies(fOffice, text);
    for (t->First(); !t->Eof(); t->Next()) {
      auto* item = new QListWidgetItem(t->FieldByName(QStringLiteral("Name")).AsString(), fList);
      item->setData(Qt::UserRole, t->FieldByName(QStringLiteral("BrvCoID")).AsInteger());
    }
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  // A single match is selected at once and needs only OK; with several, the user has to choose.
  if (fList->count() == 1) fList->setCurrentRow(0);
}

// Returns 0 without a current row, which SelectBrvCo treats like a cancelled dialog.
int32_t TdlgSelectCompany::SelectedID() const {
  const QListWidgetItem* item = fList->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

QString TdlgSelectCompany::SelectedName() const {
  const QListWidgetItem* item = fList->currentItem();
  return item ? item->text() : QString();
}

int32_t TdlgSelectCompany::SelectBrvCo(int32_t oid, QString& BrvCo, TdmBrowserZIV* browser) {
  TdlgSelectCompany dlg(oid, BrvCo, browser ? *browser : dmBrowserZIV(), QApplication::activeWindow());
  // BrvCo is changed only after this check, so on cancel the caller keeps the text it passed in.
  if (dlg.exec() != QDialog::Accepted || dlg.SelectedID() <= 0) return 0;
  BrvCo = dlg.SelectedName();
  return dlg.SelectedID();
}

#include "moc_dlgSelectCompany.cpp"
