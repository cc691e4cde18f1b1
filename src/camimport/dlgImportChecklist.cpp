/*
 * Shows two lists of review items and tells the caller whether the user may go on. The item ticks
 * are working aids and are never read back; Approved looks at chkConfirm, whose click also ticks
 * or clears the lists. Showing the dialog marks it as cancelled, and the Close button is what
 * clears that mark, so a caller shows it, waits until it closes and then asks MayPublish.
 * SetInternal decides whether the factory list can be used and where it stands.
 */
#include "dlgImportChecklist.h"

#include "camimport/ImportDialogsLogic.h"
#include "platform/Messages.h"
#include "widgets/OpenDocument.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The length is taken with std::size where the list is built, so an entry can be added or removed
// here alone. The texts go through fromLatin1, which limits them to Latin-1 characters.
const char* const kCustomerItems[] = {
    "All files are correctly mapped to their corresponding board layers",
    "Each image pattern is correctly displayed",
    "Tool sizes for all drill holes are correct",
    "Drill depth (through, blind, etc) is specified for each drill file",
    "Drill holes are aligned with their corresponding copper pads",
    "The outer contour of the board has been correctly specified",
    "Cutouts, routing and scoring (if any) have been specified",
    "Boards/panel is correctly specified (blank if not panelized) for the product (in its current state)",
    "The correct board stackup has been specified",
    "Soldermask color, legend color and surface finish have been specified",
    "Minimum track width and clearance have been correctly specified",
    "I have reviewed and agree to the terms and conditions of sale"};
const char* const kFactoryItems[] = {"Track/clearance tolerances specified by customer are correct",
                                     "Minimum tolerances are consistent with stackup",
                                     "Zero-point of all files is correct",
                                     "Solder mask openings are aligned with pads",
                                     "Openings in solder mask for vias (not required if finish is HASL)",
                                     "Holes are aligned with pads",
                                     "Holes have sufficient annular ring",
                                     "Contour file is OK",
                                     "Clearance between copper and routing/scoring OK",
                                     "There is no image data outside of the board contour",
                                     "Manufacturer's identifier (BV-dot) placed",
                                     "UL-symbol placed (if required)"};

// Passing the list to each item's constructor appends the item and gives the list ownership of it.
QListWidget* checkList(QWidget* parent, const char* const* items, size_t n) {
  auto* list = new QListWidget(parent);
  for (size_t i = 0; i < n; ++i) {
    auto* item = new QListWidgetItem(QString::fromLatin1(items[i]), list);
    // Qt::ItemIsSelectable is left out on purpose of use: a row can be ticked but not highlighted.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for items that have a check state, so even the unticked state must
    // be set.
    item->setCheckState(Qt::Unchecked);
  }
  return list;
}
void setAll(QListWidget* list, bool checked) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
}  // namespace

TdlgImportChecklist::TdlgImportChecklist(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Approval checklist"));
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The layout starts empty; arrange fills it and finds it again through layout().
  new QVBoxLayout(this);

  auto* cust = new QGroupBox(QStringLiteral("To be reviewed by customer"), this);
  pnlCust = cust;
  auto* cl = new QVBoxLayout(cust);
  eltCust = checkList(cust, kCustomerItems, std::size(kCustomerItems));
  cl->addWidget(eltCust);
  btnTerms = new QPushButton(QStringLiteral("View terms and conditions of sale"), cust);
  cl->addWidget(btnTerms, 0, Qt::AlignLeft);
  // The address is worked out at the click, so a SetOfficeUrl call made after construction still
  // counts.
  connect(btnTerms, &QPushButton::clicked, this, [this] { OpenDocument(TermsAddress()); });

  auto* fact = new QGroupBox(QStringLiteral("To be reviewed by factory"), this);
  pnlFactory = fact;
  auto* fl = new QVBoxLayout(fact);
  eltFactory = checkList(fact, kFactoryItems, std::size(kFactoryItems));
  fl->addWidget(eltFactory);

  pnlConfirm = new QWidget(this);
  auto* pl = new QHBoxLayout(pnlConfirm);
  chkConfirm = new QCheckBox(pnlConfirm);
  pl->addWidget(chkConfirm, 0, Qt::AlignTop);
  // A wrapping label takes the lines its width needs: a box of fixed height cut the sentence.
  auto* text = new QLabel(QStringLiteral("I confirm that I have reviewed each of the items checked "
                                         "above and that the data provided accurately reflects the "
                                         "product to be manufactured."),
                          pnlConfirm);
  text->setObjectName(QStringLiteral("lblConfirm"));
  text->setWordWrap(true);
  text->setBuddy(chkConfirm);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pl->addWidget(text, 1);
  btnClose = new QPushButton(QStringLiteral("Close"), pnlConfirm);
  // Enter therefore acts as Close, which clears fCancelled, while Escape goes through reject and
  // leaves it set.
  btnClose->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlConfirm);
  btnCancel->hide();
  pl->addWidget(btnClose);
  pl->addWidget(btnCancel);

  // The clicked signal reports user clicks only, so a setChecked call from code changes approval
  // without touching the lists.
  connect(chkConfirm, &QCheckBox::clicked, this, [this](bool on) { checkAll(on); });
  // The flag is cleared before accept, because accept hides the dialog and signals its end, and a
  // listener may call MayPublish at once.
  connect(btnClose, &QPushButton::clicked, this, [this] {
    fCancelled = false;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // This makes the first arrangement, so it must come after the three panels and eltFactory exist.
  SetInternal(false);
  resize(640, 640);
}

void TdlgImportChecklist::arrange() {
  auto* v = static_cast<QVBoxLayout*>(layout());
  while (v->count() > 0) v->takeAt(0);
  // The factory list takes the free space when it is in use; otherwise the confirmation sits under
  // the customer's list and the idle factory list goes to the bottom.
  v->addWidget(pnlCust, fInternal ? 0 : 1);
  // The panel with stretch 1 gets the spare height: the factory list for internal users, the
  // customer list for others.
  if (fInternal) {
    v->addWidget(pnlFactory, 1);
    v->addWidget(pnlConfirm);
  } else {
    v->addWidget(pnlConfirm);
    v->addWidget(pnlFactory);
  }
}

// Disabling the factory list keeps the ticks it already has. The layout is rebuilt on each call
// because the order of the panels depends on fInternal.
void TdlgImportChecklist::SetInternal(bool internal) {
  fInternal = internal;
  eltFactory->setEnabled(internal);
  arrange();
}

bool TdlgImportChecklist::Approved() const { return chkConfirm->isChecked(); }

void TdlgImportChecklist::SetPublishing(bool publishing) {
  btnClose->setText(publishing ? QStringLiteral("Publish") : QStringLiteral("Close"));
  btnCancel->setVisible(publishing);
}

QString TdlgImportChecklist::TermsAddress() const { return TermsUrl(fOfficeUrl, DefaultTermsPage()); }

// The order of the tests matters: a cancelled dialog returns false silently, even with chkConfirm
// ticked, and the reminder appears only when the user pressed Close or Publish without confirming.
bool TdlgImportChecklist::MayPublish() const {
  if (fCancelled) return false;
  if (Approved()) return true;
  // A reminder of what to do, not a failure: an information box.
  ShowMsg(
      QStringLiteral(
          "You must confirm that you have reviewed the checklist in order to publish a product"),
      MsgKind::Information);
  return false;
}

void TdlgImportChecklist::showEvent(QShowEvent* event) {
  fCancelled = true;  // until "Close" or "Publish" says otherwise
  QDialog::showEvent(event);
}

// The factory list is skipped unless the user is internal, so its ticks stay as they were.
// chkConfirm is not changed here.
void TdlgImportChecklist::checkAll(bool checked) {
  setAll(eltCust, checked);
  if (fInternal) setAll(eltFactory, checked);
}

// Ctrl+Alt+A ticks the items but leaves chkConfirm alone, so it does not approve anything. Both
// modifiers must still be held when A is released; further ones, such as Shift, do not prevent it.
void TdlgImportChecklist::keyReleaseEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  if (event->key() == Qt::Key_A && mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier)) {
    checkAll(true);
    return;
  }
  QDialog::keyReleaseEvent(event);
}

#include "moc_dlgImportChecklist.cpp"
