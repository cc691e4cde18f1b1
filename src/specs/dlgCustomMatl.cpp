/*
 * Lets the user type in one board material, or take one from a catalogue, and turns the widgets'
 * state into a TCBDMatl and back. Execute sets the layer style first, because the style decides
 * which groups are shown, and SetMatlRec and MatlRec treat the IPC text according to the group
 * that is not hidden. Changes by the user reach edtNameChange, which enables OK; fLoading holds
 * that back while a record is loaded. A blank name stands for no material: MatlRec then returns an
 * inactive record, and done asks before it lets the dialog close.
 */
#include "specs/dlgCustomMatl.h"

#include "backend/dmAccessZIV.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "specs/dlgCircuitDataMatl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TdlgCustomMatl::Runner& matlRunner() {
  static TdlgCustomMatl::Runner r;
  return r;
}
TdlgCustomMatl::ExecuteFn& catalogueOverride() {
  static TdlgCustomMatl::ExecuteFn fn;
  return fn;
}

// Indexed by the entry of cmbCTI. Each value is the lower bound of its class, so entry 3 (PLC 2)
// stands for 250. The order must match the items added in the constructor and the ranges in
// SetMatlRec.
const int32_t kCtiValues[] = {0, 600, 400, 250, 175, 100};

bool isDielectric(TCBDLayerStyle s) {
  return s == clsDielectric || s == clsCore || s == clsPrepreg;
}

}  // namespace

TdlgCustomMatl::Runner TdlgCustomMatl::SetRunnerForTesting(Runner r) {
  std::swap(matlRunner(), r);
  return r;
}

TdlgCustomMatl::ExecuteFn TdlgCustomMatl::SetCatalogueForTesting(ExecuteFn fn) {
  std::swap(catalogueOverride(), fn);
  return fn;
}

bool TdlgCustomMatl::Execute(TCBDMatl& m, TCBDLayerStyle s) {
  TdlgCustomMatl dlg(QApplication::activeWindow());
  dlg.btnCD->setVisible(!(dmAccessZIV && dmAccessZIV->OfflineMode()));
  dlg.SetStyle(s);
  dlg.SetMatlRec(m);
  const int result = matlRunner() ? matlRunner()(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return false;
  // After OK with a blank name, once the user has confirmed it, this is an inactive record and the
  // result is still true, so callers must look at Active.
  m = dlg.MatlRec();
  return true;
}

TdlgCustomMatl::TdlgCustomMatl(QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"Specify a material definition"_s);
  edtName = new QLineEdit(this);
  edtName->setToolTip(u"The name of the material"_s);
  edtManuf = new QLineEdit(this);
  edtManuf->setToolTip(u"The material manufacturer"_s);
  edtDescr = new QLineEdit(this);
  edtDescr->setToolTip(u"Additional information about the material, if necessary"_s);
  auto* form = new QFormLayout;
  form->addRow(u"Name"_s, edtName);
  form->addRow(u"Manufacturer"_s, edtManuf);
  form->addRow(u"Description"_s, edtDescr);

  pnlSheet = new QGroupBox(u"IPC slash sheet"_s, this);
  pnlSheet->setToolTip(u"Select an IPC standard and enter a slash sheet number.\r\nEnter zero if no slash sheet is specified."_s);
  edtSheet = new QSpinBox(pnlSheet);
  edtSheet->setRange(0, 9999);
  // Radio buttons exclude each other within one parent, so these three and the four under pnlSM
  // form two independent choices.
  rb4101 = new QRadioButton(u"IPC-4101 (rigid)"_s, pnlSheet);
  rb4103 = new QRadioButton(u"IPC-4103 (hi-speed/freq)"_s, pnlSheet);
  rb4204 = new QRadioButton(u"IPC-4204 (flexible)"_s, pnlSheet);
  rb4101->setChecked(true);
  auto* sheet = new QGridLayout(pnlSheet);
  sheet->addWidget(rb4101, 0, 0);
  sheet->addWidget(rb4103, 1, 0);
  sheet->addWidget(rb4204, 2, 0);
  sheet->addWidget(edtSheet, 0, 1);

  const QString tgHint = u"Minimum glass transition temperature.\r\nEnter zero if Tg is unspecified.\r\nA min Tg > 110 will increase material costs."_s;
  edtTg = new QSpinBox(this);
  edtTg->setRange(0, 999);
  edtTg->setToolTip(tgHint);
  lblTg = new QLabel(u"°C (enter zero if not specified)"_s, this);
  lblTg->setToolTip(tgHint);
  fTgCaption = new QLabel(u"Minimum Tg"_s, this);
  const QString ctiHint = u"Comparative tracking index.\r\nShould only be specified when necessary.\r\nSpecifying CTI will increase material costs."_s;
  cmbCTI = new QComboBox(this);
  cmbCTI->addItems({u"Unspecified (CTI<100)"_s, u"PLC 0: CTI>=600"_s, u"PLC 1: CTI>=400"_s, u"PLC 2: CTI>=250"_s,
                    u"PLC 3: CTI>=175"_s, u"PLC 4: CTI>=100"_s});
  cmbCTI->setToolTip(ctiHint);
  lblCTI = new QLabel(u"CTI"_s, this);
  lblCTI->setToolTip(ctiHint);
  chkHalFree = new QCheckBox(u"Halogen-free"_s, this);
  chkHalFree->setToolTip(u"If checked, material is halogen-free"_s);

  pnlSM = new QGroupBox(u"IPC-SM-840 class"_s, this);
  pnlSM->setToolTip(u"Select an IPC-SM-840 class for the material"_s);
  rbT = new QRadioButton(u"Normal (T)"_s, pnlSM);
  rbH = new QRadioButton(u"High reliability (H)"_s, pnlSM);
  rbFT = new QRadioButton(u"Flexible (FT)"_s, pnlSM);
  rbFH = new QRadioButton(u"Flex hi-rel. (FH)"_s, pnlSM);
  rbT->setChecked(true);
  auto* sm = new QGridLayout(pnlSM);
  sm->addWidget(rbT, 0, 0);
  sm->addWidget(rbH, 0, 1);
  sm->addWidget(rbFT, 1, 0);
  sm->addWidget(rbFH, 1, 1);

  btnOK = new QPushButton(u"OK"_s, this);
  btnOK->setDefault(true);
  // OK stays off until something changes. The default radio buttons are checked before the signals
  // are connected, so they do not enable it.
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(u"Cancel"_s, this);
  btnCD = new QPushButton(u"Select from"_s, this);
  btnCD->setToolTip(u"Select a material from the CircuitData material database"_s);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnCD, &QPushButton::clicked, this, [this] { btnCDClick(); });

  auto* tgRow = new QHBoxLayout;
  tgRow->addWidget(fTgCaption);
  tgRow->addWidget(edtTg);
  tgRow->addWidget(lblTg, 1);
  auto* ctiRow = new QHBoxLayout;
  ctiRow->addWidget(lblCTI);
  ctiRow->addWidget(cmbCTI, 1);
  ctiRow->addWidget(chkHalFree);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCD);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form);
  box->addWidget(pnlSheet);
  box->addLayout(tgRow);
  box->addLayout(ctiRow);
  box->addWidget(pnlSM);
  box->addStretch(1);
  box->addLayout(buttons);
  box->setSizeConstraint(QLayout::SetFixedSize);  // the dialog ends below the last visible group

  // textEdited is emitted for typing but not for setText. The signals connected below also fire
  // when code changes a value, which is why SetMatlRec needs fLoading.
  for (QLineEdit* e : {edtName, edtManuf, edtDescr}) connect(e, &QLineEdit::textEdited, this, [this] { edtNameChange(); });
  for (QSpinBox* e : {edtSheet, edtTg}) connect(e, &QSpinBox::valueChanged, this, [this] { edtNameChange(); });
  for (QRadioButton* rb : {rb4101, rb4103, rb4204, rbT, rbH, rbFT, rbFH})
    connect(rb, &QRadioButton::toggled, this, [this] { edtNameChange(); });
  connect(cmbCTI, &QComboBox::currentIndexChanged, this, [this] { edtNameChange(); });
  connect(chkHalFree, &QCheckBox::toggled, this, [this] { edtNameChange(); });
  SetStyle(clsDielectric);
}

void TdlgCustomMatl::edtNameChange() {
  if (!fLoading) btnOK->setEnabled(true);
}

void TdlgCustomMatl::SetStyle(TCBDLayerStyle s) {
  fStyle = s;
  const bool mask = s == clsSolderMask || s == clsCoverLay;
  const bool diel = isDielectric(s);
  pnlSM->setVisible(mask);
  pnlSheet->setVisible(diel);
  for (QWidget* w : std::initializer_list<QWidget*>{edtTg, lblTg, fTgCaption, cmbCTI, lblCTI}) w->setVisible(diel);
  chkHalFree->setVisible(mask || diel);
  fitHeight();
}

void TdlgCustomMatl::fitHeight() {
  adjustSize();
}

void TdlgCustomMatl::SetMatlRec(const TCBDMatl& m) {
  // An inactive record leaves the widgets as they are, so a new material starts from the
  // constructor's defaults.
  if (!m.Active) return;
  fLoading = true;
  edtName->setText(m.Name);
  edtManuf->setText(m.Manuf);
  edtDescr->setText(m.Descr);
  // Back to the defaults first: the IPC text below only moves away from them, and a second load,
  // after the catalogue, would otherwise keep the last record's choice.
  edtSheet->setValue(0);
  rbT->setChecked(true);
  rb4101->setChecked(true);
  const qsizetype slash = m.IPC.indexOf(u'/');
  if (slash >= 0) {
    const QString standard = m.IPC.left(slash);
    const QString part = m.IPC.mid(slash + 1);
    // isHidden tells what SetStyle asked for even before the dialog is on screen, when isVisible
    // would be false for both groups.
    if (!pnlSM->isHidden()) {
      if (part == u"H") rbH->setChecked(true);
      else if (part == u"FT") rbFT->setChecked(true);
      else if (part == u"FH") rbFH->setChecked(true);
    } else if (!pnlSheet->isHidden()) {
      if (standard == u"4103") rb4103->setChecked(true);
      else if (standard == u"4204") rb4204->setChecked(true);
      int32_t n = 0;
      // For "4103/240" the part is 240. Text that is no number leaves the sheet at 0, and 12000 is
      // held to 9999.
      if (TryStrToInt(part, n) && n > 0) edtSheet->setValue(std::min(n, edtSheet->maximum()));
    }
  }
  edtTg->setValue(m.Tg > 0 ? std::min(m.Tg, edtTg->maximum()) : 0);
  chkHalFree->setChecked(m.HalFree);
  const int32_t c = m.CTI;
  // 300 falls in 250 to 399 and selects entry 3, which MatlRec writes back as 250: a value inside
  // a class returns as the class's lower bound.
  cmbCTI->setCurrentIndex(c >= 0 && c <= 99 ? 0 : c >= 100 && c <= 174 ? 5 : c >= 175 && c <= 249 ? 4
                          : c >= 250 && c <= 399 ? 3 : c >= 400 && c <= 599 ? 2 : 1);
  fLoading = false;
}

TCBDMatl TdlgCustomMatl::MatlRec() const {
  TCBDMatl m;
  m.Clear();
  if (edtName->text().trimmed().isEmpty()) return m;
  m.Active = true;
  m.Name = edtName->text().trimmed();
  m.Manuf = edtManuf->text().trimmed();
  m.Descr = edtDescr->text().trimmed();
  // Sheet number 0 leaves IPC as Clear set it, even if 4103 or 4204 is checked. A mask style
  // writes its class in any case, "SM-840/T" by default.
  if (!pnlSheet->isHidden() && edtSheet->value() > 0) {
    m.IPC = (rb4103->isChecked() ? u"4103/"_s : rb4204->isChecked() ? u"4204/"_s : u"4101/"_s) + IntToStr(edtSheet->value());
  } else if (!pnlSM->isHidden()) {
    m.IPC = u"SM-840/"_s + (rbH->isChecked() ? u"H"_s : rbFT->isChecked() ? u"FT"_s : rbFH->isChecked() ? u"FH"_s : u"T"_s);
  }
  // Tg and CTI are read even where the style hides them, so values loaded by SetMatlRec survive
  // the edit of a mask, CTI as its class bound.
  m.Tg = edtTg->value();
  m.HalFree = chkHalFree->isChecked();
  const int i = cmbCTI->currentIndex();
  m.CTI = i >= 1 && i <= 5 ? kCtiValues[i] : 0;
  return m;
}

void TdlgCustomMatl::btnCDClick() {
  TCBDMatl m = MatlRec();
  const bool chosen = catalogueOverride() ? catalogueOverride()(m, fStyle) : TdlgCircuitDataMatl::Execute(m, fStyle);
  if (!chosen) return;
  SetMatlRec(m);
  // SetMatlRec ran with fLoading set, so its changes did not enable OK; a chosen material must be
  // acceptable without further typing.
  btnOK->setEnabled(true);
}

// Accept, reject and Esc all end here, so Cancel with a blank name asks as well. Answering No
// returns before QDialog::done, and the dialog stays open.
void TdlgCustomMatl::done(int r) {
  if (edtName->text().trimmed().isEmpty() &&
      !AskYesNo(u"You must enter a name or the material definition will be ignored.\r\nAre you sure you wish to close the dialog box (without a material definition)?"_s))
    return;
  QDialog::done(r);
}

#include "moc_dlgCustomMatl.cpp"
