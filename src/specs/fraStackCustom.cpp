/*
 * Edits a circuit board build-up as a column of row widgets, topmost layer first, and converts it
 * to and from a compact text. SetLayers or SetCBD fills the rows; later edits reach LayerChange,
 * which restarts a single-shot timer, and timTimer then fills empty mirrored fields, works out the
 * thickness of a constrained build and emits OnChange. fRows and the layout fRowBox hold the same
 * rows in the same order, so insertRow and removeRowAt change both together. fSender names the
 * cause of the pending pass and must not point to a deleted row. Call Flush before reading results
 * while a pass may be pending.
 */
#include "specs/fraStackCustom.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnLaminates.h"
#include "widgets/OpenDocument.h"
#include "widgets/UserDoubleSpinBox.h"
#include "specs/dlgCustomMatl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Last entry of the material selector. It has no counterpart in fMatls, so timTimer recognises it
// by an index equal to fMatls.size().
const QString kUserDefined = u"User defined..."_s;

// These styles share the material list and the free or fixed thickness switch; a thermal substrate
// is deliberately not among them.
bool isDiel(TCBDLayerStyle s) {
  return s == clsDielectric || s == clsCore || s == clsPrepreg;
}
bool isMaskOrCover(TCBDLayerStyle s) {
  return s == clsSolderMask || s == clsCoverLay;
}
bool isCopperOrPlating(TCBDLayerStyle s) {
  return s == clsConductor || s == clsPlating;
}

// The material part of a token: after the later of "}" and "\", blanks for "_".
QString materialPart(const QString& token) {
  // indexOf gives -1 for a missing mark, so max picks whichever exists, and p stays -1 when
  // neither does. For "x}A\B_C" the marks are at 1 and 3, and the result is "B C".
  const qsizetype p = std::max(token.indexOf(u'}'), token.indexOf(u'\\'));
  return p < 0 ? QString() : token.mid(p + 1).trimmed().replace(u'_', u' ');
}

}  // namespace

TfraStackCustom::TfraStackCustom(QWidget* parent) : QWidget(parent) {
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(u"Layer style"_s, this), 0, 0);
  top->addWidget(new QLabel(u"Thickness"_s, this), 0, 1);
  top->addWidget(new QLabel(u"Material description"_s, this), 0, 2);
  rbConst = new QRadioButton(u"Constrained build"_s, this);
  rbFree = new QRadioButton(u"Free build"_s, this);
  auto* group = new QButtonGroup(this);
  group->addButton(rbConst);
  group->addButton(rbFree);
  rbConst->setChecked(true);
  chkThermal = new QCheckBox(u"Thermal substrate"_s, this);
  chkThermal->setToolTip(u"Add a thermal substrate to the stackup"_s);
  chkCore = new QCheckBox(u"Core"_s, this);
  chkCore->setToolTip(u"If checked, the thermal substrate will be between the conductor layers.\r\nOtherwise, the thermal substrate will be at the bottom of the stackup."_s);
  chkCore->hide();
  auto* choice = new QHBoxLayout;
  choice->addWidget(rbConst);
  choice->addWidget(rbFree);
  choice->addSpacing(20);
  choice->addWidget(chkThermal);
  choice->addWidget(chkCore);
  choice->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget(scroll);
  fRowBox = new QVBoxLayout(holder);
  fRowBox->setContentsMargins(0, 0, 0, 0);
  fRowBox->setSpacing(1);
  // The stretch stays behind the last row, because insertRow never inserts past RowCount(). It
  // pushes a short stack to the top of the scroll area.
  fRowBox->addStretch(1);
  scroll->setWidget(holder);

  lblThick = new QLabel(u"Nominal thickness"_s, this);
  lblExcl = new QLabel(u"(excluding outer layers)"_s, this);
  edtThick = new UserDoubleSpinBox(this);
  edtThick->setDecimals(3);
  edtThick->setRange(0, 99.999);
  edtThick->setSuffix(u" mm"_s);
  edtThick->setSingleStep(0.1);
  cmbTol = new QComboBox(this);
  // Editable, so a tolerance outside the list can be typed; CBD writes whatever text stands here
  // unless IsStdTol accepts it.
  cmbTol->setEditable(true);
  cmbTol->addItems({u"STD"_s, u"5%"_s, u"2.5%"_s, u"0.05mm"_s});
  cmbTol->setToolTip(u"Standard tolerance is 10% if total thickness >= 0.9mm and 0.10mm for total thickness < 0.9mm.\r\nSelecting a non-standard tolerance may lead to substantially higher production costs."_s);
  cmbMatl = new QComboBox(this);
  lblMatl2 = new QLabel(u"IPC-4101/21, Tg>110"_s, this);
  btnHelp = new QPushButton(u"Help"_s, this);
  auto* bottom = new QGridLayout;
  bottom->addWidget(lblThick, 0, 0);
  bottom->addWidget(edtThick, 0, 1);
  bottom->addWidget(lblExcl, 0, 2);
  bottom->addWidget(new QLabel(u"Thickness tolerance"_s, this), 0, 3);
  bottom->addWidget(cmbTol, 0, 4);
  bottom->addWidget(new QLabel(u"Dielectric material"_s, this), 1, 0);
  bottom->addWidget(cmbMatl, 1, 1, 1, 2);
  bottom->addWidget(lblMatl2, 1, 3, 1, 2);
  bottom->addWidget(btnHelp, 1, 5);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->addLayout(choice);
  box->addLayout(top);
  box->addWidget(scroll, 1);
  box->addLayout(bottom);

  tim = new QTimer(this);
  // Restarting a single-shot timer on each change means the recalculation runs once, 750 ms after
  // the last edit, and not on every keystroke.
  tim->setSingleShot(true);
  tim->setInterval(750);
  connect(tim, &QTimer::timeout, this, [this] { timTimer(); });
  // clicked is emitted for user action but not for setChecked. Code that switches the build type
  // itself therefore has to call rbConstClick as well, as addThermal and removeThermal do.
  connect(rbConst, &QRadioButton::clicked, this, [this] { rbConstClick(); });
  connect(rbFree, &QRadioButton::clicked, this, [this] { rbConstClick(); });
  connect(chkThermal, &QCheckBox::clicked, this, [this] { chkThermalClick(); });
  connect(chkCore, &QCheckBox::clicked, this, [this] { chkThermalClick(); });
  connect(edtThick, &QDoubleSpinBox::valueChanged, this, [this] { LayerChange(edtThick); });
  connect(cmbTol, &QComboBox::currentTextChanged, this, [this] { LayerChange(cmbTol); });
  connect(cmbMatl, &QComboBox::currentIndexChanged, this, [this] { LayerChange(cmbMatl); });
  connect(btnHelp, &QPushButton::clicked, this, [] {
    // The setting is read at the moment of the click, so a changed address works without
    // rebuilding the widget.
    const QString url = TIniFile(ConfigIniPath()).ReadString(u"Connection"_s, u"ManualURL"_s, QString()).trimmed();
    if (url.isEmpty()) {
      ShowMsg(u"No address of the online manual is set (setting \"ManualURL\" of section \"Connection\")."_s,
              MsgKind::Information);
      return;
    }
    OpenDocument(url + (url.endsWith(u'/') ? QString() : u"/"_s) + u"modules/import/custombuild"_s);
  });
  fMatl = TCBDMatl(StdDielectricMatls[0], clsDielectric);
  cmbTol->setToolTip(cmbTol->toolTip());
  cmbTol->lineEdit()->setPlaceholderText({});
}

TfraStackCustom::~TfraStackCustom() = default;

bool TfraStackCustom::isFree() const {
  return rbFree->isChecked();
}

double TfraStackCustom::thickMm() const {
  return edtThick->value();
}

// Sets the thickness without a valueChanged signal. Otherwise the value computed by timTimer would
// go through LayerChange and schedule another pass.
void TfraStackCustom::setThickMm(double mm) {
  const QSignalBlocker b(edtThick);
  edtThick->setValue(mm);
}

// Creates a row, connects it and places it at index, which is clamped to 0..RowCount(). The layer
// number is kept for copper only and is 0 for other styles, whatever the caller passes. fRows owns
// the row; the returned pointer is valid until the row is removed.
TfraStackLayer* TfraStackCustom::insertRow(int32_t index, TCBDLayerStyle style, int32_t layer) {
  index = std::clamp(index, 0, RowCount());
  auto row = std::make_unique<TfraStackLayer>(fRowBox->parentWidget());
  row->setObjectName(u"Row"_s + IntToStr(++fNameCounter));
  row->SetLayer(style == clsConductor ? layer : 0);
  row->SetStyle(style);
  if (isDiel(style)) row->SetMatls(fMatls);
  row->setContextMenuPolicy(Qt::CustomContextMenu);
  // Taken before the move below, which leaves the unique_ptr empty; the lambdas and the layout
  // need the plain pointer.
  TfraStackLayer* raw = row.get();
  connect(raw, &TfraStackLayer::OnChange, this, [this](QObject* sender) { LayerChange(sender); });
  connect(raw, &QWidget::customContextMenuRequested, this, [this, raw](const QPoint& pos) { showRowMenu(raw, pos); });
  fRowBox->insertWidget(index, raw);
  fRows.insert(fRows.begin() + index, std::move(row));
  return raw;
}

// Deletes the row widget by erasing its owner from fRows, so pointers a caller still holds to it
// become invalid. An index out of range is ignored.
void TfraStackCustom::removeRowAt(int32_t index) {
  if (index < 0 || index >= RowCount()) return;
  // A pass may still be pending for this row; without the reset timTimer would hand a dangling
  // pointer to OnChange.
  if (fSender == Row(index)) fSender = nullptr;
  fRowBox->removeWidget(Row(index));
  fRows.erase(fRows.begin() + index);
}

void TfraStackCustom::clearRows() {
  while (RowCount() > 0) removeRowAt(RowCount() - 1);
}

// Returns the row index of copper layer n, or -1 when there is none. Layers are numbered from 1 at
// the top.
int32_t TfraStackCustom::IndexOfLayer(int32_t n) const {
  for (int32_t i = 0; i < RowCount(); ++i)
    if (Row(i)->Layer() == n && Row(i)->Style() == clsConductor) return i;
  return -1;
}

// Discards the present rows and builds the default stack for n copper layers. From two layers up
// this is plating, copper 1, then dielectric and copper in turn, and plating, which makes 2n + 1
// rows: 9 rows for n = 4. With one layer the dielectric lies above the copper, and with none a
// single dielectric remains.
void TfraStackCustom::SetLayers(int32_t n) {
  fLayers = n;
  rbConst->setVisible(n > 0);
  rbFree->setVisible(n > 0);
  chkThermal->setVisible(n > 0);
  {
    const QSignalBlocker b(chkThermal);
    chkThermal->setChecked(false);
    chkCore->setChecked(false);
    chkCore->hide();
  }
  // Up to two layers start as a free build; with more layers the present choice is kept.
  if (n <= 2) rbFree->setChecked(true);
  clearRows();
  if (n == 0) {
    addRow(clsDielectric)->SetIsFree(true);
  } else if (n == 1) {
    addRow(clsDielectric)->SetIsFree(true);
    addRow(clsConductor, 1);
  } else {
    addRow(clsPlating);
    addRow(clsConductor, 1);
    for (int32_t i = 2; i <= n; ++i) {
      TfraStackLayer* d = addRow(clsDielectric);
      if (n == 2) d->SetIsFree(true);
      TfraStackLayer* c = insertRow(RowCount(), clsConductor, i);
      if (i < n) c->SetIsInner(true);
    }
    addRow(clsPlating);
  }
  reloadMaterials();
  // New inner dielectrics do not know the build type yet; this frees them and unlocks the
  // thickness field.
  if (isFree()) rbConstClick();
}

// Rebuilds the material list from the thermal or the standard set, depending on the rows present,
// and adds the custom materials. The selection falls back to the first entry, so a caller that
// wants another material must set it afterwards, as SetCBD does.
void TfraStackCustom::reloadMaterials() {
  fMatls.clear();
  if (IsThermal())
    for (const QString& m : ThermalDielectricMatls) fMatls << m;
  else
    for (const QString& m : StdDielectricMatls) fMatls << m;
  fMatls << fMatlsCustom;
  for (auto& row : fRows)
    if (isDiel(row->Style())) row->SetMatls(fMatls);
  {
    const QSignalBlocker b(cmbMatl);
    cmbMatl->clear();
    for (const QString& m : fMatls) cmbMatl->addItem(TCBDMatl(m, clsDielectric).ShortName());
    cmbMatl->addItem(kUserDefined);
    cmbMatl->setMaxVisibleItems(cmbMatl->count());
    cmbMatl->setCurrentIndex(0);
  }
  if (RowCount() > 0) {
    // Runs the pass at once, so fMatl agrees with the selector when this method returns. OnChange
    // is therefore emitted from inside this call. With no rows the pass is skipped.
    fSender = cmbMatl;
    timTimer();
  }
}

// The normalised text serves only for the comparison with the built-in lists; the custom list
// compares and stores s as given. The selector shows the addition after the next reloadMaterials.
void TfraStackCustom::AddMaterial(const QString& s) {
  const QString text = TCBDMatl(s, clsDielectric).ToCBD();
  const bool known = std::find(StdDielectricMatls.begin(), StdDielectricMatls.end(), text) != StdDielectricMatls.end() ||
                     std::find(ThermalDielectricMatls.begin(), ThermalDielectricMatls.end(), text) != ThermalDielectricMatls.end();
  if (!known && !fMatlsCustom.contains(s)) fMatlsCustom << s;
}

// Applies the chosen build type to the rows and the thickness field; both radio buttons lead here.
// In a free build the user types the thickness, in a constrained one timTimer computes it and the
// field is read-only.
void TfraStackCustom::rbConstClick() {
  const bool free = isFree();
  // A thermal substrate keeps its thickness in a free build: a free carrier would write a
  // negative thickness into the build text.
  for (auto& row : fRows)
    if (isDiel(row->Style())) row->SetIsFree(free);
  // With the substrate at the bottom, the dielectric directly above it must not offer another
  // choice. This is set after the loop because the loop has just called SetIsFree on that row.
  if (RowCount() >= 2 && Row(RowCount() - 1)->IsThermal()) Row(RowCount() - 2)->SetChooseAnotherVisible(false);
  edtThick->setReadOnly(!free);
  edtThick->setButtonSymbols(free ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
  QPalette pal = edtThick->palette();
  pal.setColor(QPalette::Base, free ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
  edtThick->setPalette(pal);
  LayerChange(rbConst);
}

// Records the cause and restarts the waiting time. After a burst of changes timTimer sees only the
// last sender.
void TfraStackCustom::LayerChange(QObject* sender) {
  fSender = sender;
  tim->start();
}

// Runs a pending pass now and does nothing when none is waiting.
void TfraStackCustom::Flush() {
  if (tim->isActive()) timTimer();
}

// Copies thickness and material from the upper half to the mirrored rows below, filling empty
// fields and never overwriting a filled one. Row i is paired with n - 1 - i: with 9 rows, 0 goes
// with 8 and row 4 with itself. The test i < n matters for an empty stack, where n / 2 is 0 as
// well.
void TfraStackCustom::mirrorFill() {
  const int32_t n = RowCount();
  // The first inner copper with a thickness sets the inner copper of the others.
  QString innerText;
  int32_t innerThick = 0;
  for (int32_t i = 0; i <= n / 2 && i < n; ++i) {
    TfraStackLayer* r = Row(i);
    if (r->Style() == clsConductor && r->IsInner() && !r->ThickText().isEmpty()) {
      innerText = r->ThickText();
      innerThick = r->ThickField();
      break;
    }
  }
  for (int32_t i = 0; i <= n / 2 && i < n; ++i) {
    const int32_t m = n - 1 - i;
    TfraStackLayer* r = Row(i);
    TfraStackLayer* mr = Row(m);
    if (r->Style() != clsConductor) {
      if (m == i || r->ThickText().isEmpty() || !mr->ThickText().isEmpty() || mr->Style() == clsPlating) continue;
      // The pair must have the same style, except that the three dielectric styles may be mixed.
      if (mr->Style() != r->Style() && !(isDiel(mr->Style()) && isDiel(r->Style()))) continue;
      mr->SetThickFromText(r->ThickText(), r->ThickField());
      if (isDiel(mr->Style()) && r->ThickText().contains(u'x', Qt::CaseInsensitive)) mr->rbPrepreg->setChecked(true);
      if (!r->MaterialText().isEmpty() && mr->MaterialText().isEmpty()) mr->SetMatl(r->Matl());
    } else if (r->Layer() == 1) {
      if (!r->ThickText().isEmpty() && mr->Style() == clsConductor && mr->ThickText().isEmpty())
        mr->SetThickFromText(r->ThickText(), r->ThickField());
    } else if (r->IsInner() && !innerText.isEmpty()) {
      // Inner copper takes the common inner thickness on both sides: here the upper row itself,
      // below its mirror.
      if (r->ThickText().isEmpty()) r->SetThickFromText(innerText, innerThick);
      if (mr->Style() == clsConductor && mr->IsInner() && mr->ThickText().isEmpty())
        mr->SetThickFromText(innerText, innerThick);
    }
  }
}

// The central recalculation, reached by the timer and by direct calls, hence the stop first.
// Without a sender it refreshes the labels only and emits nothing.
void TfraStackCustom::timTimer() {
  tim->stop();
  lblExcl->setVisible(fLayers >= 3 && !isFree());
  lblThick->setText(isFree() ? u"Nominal thickness"_s : u"Total thickness"_s);
  if (!fSender) return;
  QObject* sender = fSender;
  if (sender == cmbMatl) {
    const int i = cmbMatl->currentIndex();
    // An index inside fMatls is a listed material; the one index beyond it is the user-defined
    // entry, which opens the dialog.
    if (i >= 0 && i < fMatls.size()) {
      fMatl = TCBDMatl(fMatls[i], clsDielectric);
    } else if (i >= 0) {
      TCBDMatl m = fMatl;
      if (TdlgCustomMatl::Execute(m, clsDielectric) && m.Active) {
        fMatl = m;
      } else {
        // A cancelled dialog or an inactive material returns to the first entry. The blocker keeps
        // this index change from starting another pass.
        const QSignalBlocker b(cmbMatl);
        cmbMatl->setCurrentIndex(0);
        fMatl = TCBDMatl(fMatls.value(0), clsDielectric);
      }
    }
  }
  // Must come before the sum below, so that thicknesses just mirrored are counted.
  if (fLayers >= 2) mirrorFill();
  const int32_t n = RowCount();
  if (!isFree()) {
    int32_t i = 0;
    int32_t e = n - 1;
    if (fLayers >= 3) {
      // From three layers up the outer copper and plating are left out. For four layers and 9
      // rows, i = 2 and e = 6 cover the inner dielectrics and copper. A bottom substrate moves the
      // end to the last row, and a mask or cover layer at an end shifts that limit by one.
      i = 2;
      if (!(n > 0 && Row(n - 1)->IsThermal())) e = n - 3;
    }
    if (n > 0 && isMaskOrCover(Row(0)->Style())) ++i;
    if (n > 0 && isMaskOrCover(Row(n - 1)->Style())) --e;
    int64_t sum = 0;
    for (int32_t k = std::max(i, 0); k <= e && k < n; ++k) sum += std::max(0, Row(k)->Thick());
    // Rows count in micrometres and the field in millimetres: 1600 becomes 1.6. A sum of 20 or
    // less is shown as 0. Negative row thicknesses were counted as 0.
    setThickMm(sum > 20 ? double(sum) / 1000.0 : 0.0);
  } else if (thickMm() < 0.01) {
    // A free build without a usable thickness gets 1.6 mm.
    setThickMm(1.6);
  }
  lblMatl2->setText(fMatl.Details());
  // Cleared before the signal, so that a handler which causes a new change does not have its
  // sender wiped out afterwards.
  fSender = nullptr;
  emit OnChange(sender);
}

// Returns 0 while the stack is incomplete, otherwise a number made from the layer count: 4 layers
// give 4021. Copper and plating may be 0 thick but not negative. A free build needs a nominal
// thickness, while in a constrained one any other row of thickness 0 makes the result 0.
int32_t TfraStackCustom::StackupID() const {
  if (isFree()) {
    if (Round(thickMm() * 1000) == 0) return 0;
    for (const auto& r : fRows)
      if (isCopperOrPlating(r->Style()) && r->Thick() < 0) return 0;
  } else {
    for (const auto& r : fRows) {
      if (isCopperOrPlating(r->Style())) {
        if (r->Thick() < 0) return 0;
      } else if (r->Thick() == 0) {
        return 0;
      }
    }
  }
  return fLayers * 1000 + 21;
}

// Empty, "STD" and "10%" count as standard. The comparison is case-sensitive, and CBD leaves the
// tolerance out when this is true.
bool TfraStackCustom::IsStdTol() const {
  const QString t = cmbTol->currentText().trimmed();
  return t.isEmpty() || t == u"STD" || t == u"10%";
}

// Compares thickness and material of mirrored rows, but not their style. A bottom substrate and
// the dielectric above it are skipped: of 11 rows the first 9 are compared, 0 with 8 and so on.
// Fewer than two layers count as symmetric.
bool TfraStackCustom::IsSymmetric() const {
  if (fLayers < 2) return true;
  const int32_t skipped = RowCount() > 0 && Row(RowCount() - 1)->IsThermal() ? 2 : 0;
  const int32_t count = RowCount() - skipped;
  for (int32_t i = 0; i <= count / 2 && i < count; ++i) {
    const TfraStackLayer* a = Row(i);
    const TfraStackLayer* b = Row(count - 1 - i);
    if (a->Thick() != b->Thick() || a->MaterialText() != b->MaterialText()) return false;
  }
  return true;
}

bool TfraStackCustom::IsThermal() const {
  return std::any_of(fRows.begin(), fRows.end(), [](const auto& r) { return r->IsThermal(); });
}

// Writes the thickness in micrometres, "=", the row tokens, then "|" with the common material and
// "{" with the tolerance where they are not standard. A free 1.6 mm build with 5% starts with
// "1600=" and ends with "{5%". SetCBD relies on this order.
QString TfraStackCustom::CBD() const {
  const QString own = fMatl.ToCBD();
  QString tokens;
  for (const auto& r : fRows) {
    QString token = r->CBD();
    if (!own.isEmpty() && materialPart(token) == own) {
      const qsizetype p = std::max(token.indexOf(u'}'), token.indexOf(u'\\'));
      // The common material is written once at the end, so it is dropped here. The cut also takes
      // the blank that separates the tokens, which is therefore put back.
      token = token.left(p) + u' ';
    }
    tokens += token;
  }
  QString s = IntToStr(Round(thickMm() * 1000)) + u'=' + tokens.trimmed();
  if (own != StdDielectricMatls[0]) s += u'|' + own;
  if (!IsStdTol()) s += u'{' + cmbTol->currentText().trimmed();
  return s;
}

// Rebuilds the rows from a build text. It first cuts off the tail, then counts items to learn
// whether the stack starts with copper, then creates the rows, and restores material and tolerance
// last because the earlier steps reset the material.
void TfraStackCustom::SetCBD(const QString& value) {
  tim->setInterval(50000);  // held while the rows are read
  QString s = value.trimmed();
  QString tol = u"STD"_s;
  // The tolerance stands last and is cut first; otherwise it would end up in the material text
  // taken after "|".
  if (const qsizetype p = s.indexOf(u'{'); p >= 0) {
    tol = s.mid(p + 1).trimmed();
    s.truncate(p);
  }
  QString matl;
  if (const qsizetype p = s.indexOf(u'|'); p >= 0) {
    matl = s.mid(p + 1).trimmed();
    s.truncate(p);
  }
  // ALU is short for a dielectric and a substrate. At the end of the text or before "}" it becomes
  // these two items; in the middle a second dielectric follows. "35 ALU 35" turns into "35 x x-t x
  // 35".
  if (s.endsWith(u"ALU"))
    s.replace(u"ALU"_s, u"x x-t"_s);
  else if (s.contains(u"ALU}"))
    s.replace(u"ALU}"_s, u"x x-t}"_s);
  else
    s.replace(u"ALU"_s, u"x x-t x"_s);
  const qsizetype eq = s.indexOf(u'=');
  const int32_t thickness = eq < 0 ? 0 : StrToIntDef(s.left(eq).trimmed(), 0);
  QString body = eq < 0 ? s : s.mid(eq + 1);
  if (body.startsWith(u'<')) body = body.mid(body.indexOf(u'>') + 1);  // a link layer is not edited here
  const QStringList items = body.split(u' ', Qt::SkipEmptyParts);
  const auto lettersOf = [](const QString& item) {
    QString t = item;
    const qsizetype p = std::max(t.indexOf(u'}'), t.indexOf(u'\\'));
    if (p >= 0) t.truncate(p);
    // The search starts at 1 after a leading minus, so a negative thickness is not taken for the
    // separator: "-35-s" gives "s".
    const qsizetype dash = t.indexOf(u'-', t.startsWith(u'-') ? 1 : 0);
    return dash < 0 ? QString() : t.mid(dash + 1).toLower();
  };
  // Items with one of these letters are left out of the free-build test and of the count below.
  const auto skin = [](const QString& letters) {
    return letters.contains(u's') || letters.contains(u'a') || letters.contains(u'm') || letters.contains(u'l');
  };
  bool free = false;
  for (const QString& item : items)
    if (item.startsWith(u'x', Qt::CaseInsensitive) && !skin(lettersOf(item))) free = true;
  // fLayers still holds the count of the previous stack here.
  if (!rbFree->isHidden() || fLayers == 0) {
    if (free) {
      rbFree->setChecked(true);
      setThickMm(thickness / 1000.0);
    } else {
      rbConst->setChecked(true);
    }
  }
  const TCompactBuild parsed(value);
  const QString defMatl = matl.isEmpty() ? QString() : TCBDMatl(matl, clsDielectric).ToCBD();
  {
    const QSignalBlocker b(chkThermal);
    chkThermal->setChecked(false);
    chkCore->setChecked(false);
    chkCore->hide();
  }
  reloadMaterials();
  clearRows();
  fLayers = 0;

  int32_t counted = 0;
  bool thermal = false;
  for (const QString& item : items) {
    const QString letters = lettersOf(item);
    if (item.compare(u"P"_s, Qt::CaseInsensitive) == 0 || item.startsWith(u"SM", Qt::CaseInsensitive) || skin(letters))
      continue;
    ++counted;
    if (letters.contains(u't')) thermal = true;
  }
  // Estimates the copper layers from alternating items: 7 items give 7 / 2 + 1 = 4 layers. A
  // substrate stands in a copper position and is taken off again, so copper, dielectric, substrate
  // count as 3, then 2, then 1.
  int32_t estimate = counted < 2 ? 0 : counted == 2 ? 1 : counted == 3 ? 2 : counted / 2 + 1;
  if (thermal) --estimate;
  // Stacks of two or more layers start with copper, and so does one layer on a substrate. A single
  // layer without one starts with its dielectric, as in SetLayers.
  bool copperPos = estimate > 1 || (estimate == 1 && thermal);
  for (QString item : items) {
    if (!defMatl.isEmpty() && materialPart(item) == defMatl)
      item = item.left(std::max(item.indexOf(u'}'), item.indexOf(u'\\')));
    const QString letters = lettersOf(item);
    TfraStackLayer* row = nullptr;
    bool cu = false;
    if (item.compare(u"P"_s, Qt::CaseInsensitive) == 0) {
      addRow(clsPlating);
      // Plating has no further data to read and does not change whose turn it is, copper or
      // dielectric.
      continue;
    }
    if (item.startsWith(u"SM", Qt::CaseInsensitive)) row = addRow(clsSolderMask);
    else if (letters.contains(u's')) row = addRow(clsStiffener);
    else if (letters.contains(u'a')) row = addRow(clsAdhesive);
    else if (letters.contains(u'l')) row = addRow(clsCoverLay);
    else if (letters.contains(u'g')) row = addRow(clsAirGap);
    else if (copperPos) {
      cu = true;
      // A substrate takes the copper's turn in the alternation but gets no layer number.
      if (!letters.contains(u't')) ++fLayers;
      row = addRow(letters.contains(u't') ? clsThermal : clsConductor, letters.contains(u't') ? 0 : fLayers);
      // Layers 2 to fLay - 1 are inner, so 2 and 3 of four.
      if (!letters.contains(u't') && fLayers >= 2 && fLayers <= parsed.fLay - 1) row->SetIsInner(true);
      copperPos = false;
    } else {
      row = addRow(clsDielectric);
      copperPos = true;
    }
    row->SetCBD(item, cu);
  }
  rbConst->setVisible(fLayers > 0);
  rbFree->setVisible(fLayers > 0);
  chkThermal->setVisible(fLayers > 0);
  if (free) rbFree->setChecked(true);
  else if (rbFree->isHidden()) rbConst->setChecked(true);
  if (IsThermal()) {
    // While this flag is set chkThermalClick returns at once, so the rows just read are not
    // rebuilt.
    fLoading = true;
    chkThermal->setChecked(true);
    chkCore->setVisible(fLayers == 2);
    // A substrate that is not the last row lies between the conductors.
    chkCore->setChecked(!Row(RowCount() - 1)->IsThermal());
    // The rows now contain a substrate, so the list has to switch to the thermal materials.
    reloadMaterials();
    fLoading = false;
  }
  // Set again because the passes run by reloadMaterials may have put in the default. A text value
  // below 10 gives 0, which the timTimer call below replaces by 1.6 mm.
  if (free) setThickMm(thickness >= 10 ? thickness / 1000.0 : 0.0);
  // From here on the waiting time is 500 ms, shorter than the constructor's 750.
  tim->setInterval(500);
  // A sender is needed for the pass to run in full; naming this widget avoids the material branch.
  fSender = this;
  timTimer();
  fMatl = TCBDMatl(matl, clsDielectric);
  // Starts at the user-defined entry, which stays selected when the material is not in the list.
  int index = cmbMatl->count() - 1;
  for (int i = 0; i < fMatls.size(); ++i)
    if (fMatls[i] == fMatl.ToCBD()) {
      index = i;
      break;
    }
  {
    const QSignalBlocker b(cmbMatl);
    cmbMatl->setCurrentIndex(index);
  }
  // Only a listed material goes through LayerChange. For the user-defined entry timTimer would
  // open the dialog during loading, so just the label is updated.
  if (index < fMatls.size()) {
    LayerChange(cmbMatl);
  } else {
    lblMatl2->setText(fMatl.Details());
  }
  if (isFree()) rbConstClick();
  {
    const QSignalBlocker b(cmbTol);
    cmbTol->setCurrentText(tol);
  }
  cmbTol->lineEdit()->setPlaceholderText(IsStdTol() ? QString() : tol);
}

// --- the thermal substrate -----------------------------------------------------------------------

void TfraStackCustom::chkThermalClick() {
  // Serves both check boxes. Ticking Core with a substrate present runs addThermal again, which
  // removes the old one first and so moves it.
  if (fLoading) return;
  if (chkThermal->isChecked()) {
    addThermal();
  } else {
    removeThermal();
    chkCore->setChecked(false);
  }
  // A substrate between the conductors is offered for exactly two copper layers.
  chkCore->setVisible(chkThermal->isChecked() && fLayers == 2);
  // Adding or removing the substrate changes which material list applies; the selection goes back
  // to the first entry.
  reloadMaterials();
  LayerChange(chkThermal);
}

// Inserts the substrate together with a dielectric and turns the build into a constrained one. It
// goes between the two conductors with Core ticked; otherwise it goes to the bottom.
void TfraStackCustom::addThermal() {
  if (IsThermal()) removeThermal();
  rbConst->setChecked(true);
  rbConstClick();
  if (chkCore->isChecked() && fLayers == 2) {
    const int32_t c1 = IndexOfLayer(1);
    const int32_t c2 = IndexOfLayer(2);
    int32_t found = -1;
    if (c2 - c1 == 2 && isDiel(Row(c1 + 1)->Style())) found = c1 + 1;
    for (int32_t k = c1 + 1; found < 0 && k < c2; ++k)
      if (isDiel(Row(k)->Style())) found = k;
    // Whatever was found before, this ends with the lowest dielectric between the two copper rows.
    for (int32_t k = c1 + 1; k < c2; ++k)
      if (isDiel(Row(k)->Style())) found = std::max(found, k);
    if (found < 0) return;
    TfraStackLayer* upper = Row(found);
    upper->SetChooseAnotherVisible(false);
    TfraStackLayer* lower = insertRow(found + 1, clsDielectric);
    lower->SetMatls(fMatls);
    if (upper->IsFree()) lower->SetIsFree(true);
    else lower->SetThickFromText(upper->ThickText(), upper->ThickField());
    lower->SetChooseAnotherVisible(false);
    // Inserting at the same index pushes the new dielectric down. With found = 2, the dielectric
    // stays at 2, the substrate is at 3 and the second dielectric at 4.
    insertRow(found + 1, clsThermal);
  } else if (fLayers == 1) {
    const int32_t c = IndexOfLayer(1);
    // Read before clearRows, which deletes the copper row. The single-layer stack is rebuilt in
    // reverse, with copper on top and the substrate below the dielectric.
    const QString text = c >= 0 ? Row(c)->ThickText() : QString();
    const int32_t thick = c >= 0 ? Row(c)->ThickField() : 0;
    clearRows();
    addRow(clsConductor, 1)->SetThickFromText(text, thick);
    TfraStackLayer* d = addRow(clsDielectric);
    d->SetChooseAnotherVisible(false);
    addRow(clsThermal);
  } else {
    TfraStackLayer* d = addRow(clsDielectric);
    // Thicknesses are in micrometres: 100 for the new dielectric, 20 for the plating rows.
    d->SetThick(100);
    d->SetChooseAnotherVisible(false);
    addRow(clsThermal);
    for (auto& r : fRows)
      if (r->Style() == clsPlating) r->SetThick(20);
  }
}

// Undoes addThermal. A bottom substrate goes with the dielectric above it and the build becomes
// free; a single-layer stack returns to dielectric over copper.
void TfraStackCustom::removeThermal() {
  int32_t t = -1;
  for (int32_t i = 0; i < RowCount(); ++i)
    if (Row(i)->IsThermal()) t = i;
  if (t < 0) return;
  if (t == RowCount() - 1) {
    rbFree->setChecked(true);
    if (fLayers == 1) {
      const int32_t c = IndexOfLayer(1);
      const QString text = c >= 0 ? Row(c)->ThickText() : QString();
      const int32_t thick = c >= 0 ? Row(c)->ThickField() : 0;
      clearRows();
      addRow(clsDielectric)->SetIsFree(true);
      addRow(clsConductor, 1)->SetThickFromText(text, thick);
    } else {
      // The first call removes the substrate, the second the dielectric that has become the last
      // row.
      removeRowAt(RowCount() - 1);
      removeRowAt(RowCount() - 1);
    }
    rbConstClick();
  } else if (t >= 2 && t <= RowCount() - 3) {
    // The substrate and the dielectric below go; the dielectric above keeps the whole height, so
    // the build stays constrained at the same thickness.
    TfraStackLayer* above = Row(t - 1);
    // Must be computed while both rows still exist. Dielectrics of 100 around a substrate of 1500
    // leave one dielectric of 1700.
    if (isDiel(above->Style()) && !above->IsFree())
      above->SetThick(std::max(0, above->Thick()) + std::max(0, Row(t)->Thick()) + std::max(0, Row(t + 1)->Thick()));
    above->SetChooseAnotherVisible(true);
    // The lower row goes first, so that index t still points to the substrate.
    removeRowAt(t + 1);
    removeRowAt(t);
  } else {
    removeRowAt(t);
  }
}

// --- the row menu ---------------------------------------------------------------------------------

QList<TfraStackCustom::RowAction> TfraStackCustom::MenuActions(int32_t r) const {
  // Decides what may be done with row r; RemoveRow relies on it as well as the menu. An index out
  // of range gives an empty list.
  QList<RowAction> shown;
  const int32_t n = RowCount();
  if (r < 0 || r >= n) return shown;
  const TfraStackLayer* row = Row(r);
  const TCBDLayerStyle st = row->Style();
  const auto flexAt = [this, n](int32_t k) { return k >= 0 && k < n && Row(k)->IsFlex(); };
  // True at either end of the stack or next to a row that is not flexible, which is where a
  // flexible section ends.
  const bool edge = r == 0 || r == n - 1 || !flexAt(r - 1) || !flexAt(r + 1);
  // Plating is offered above any copper but the bottom layer, and below any but the top one. Inner
  // copper gets both, a single layer neither.
  if (st == clsConductor && row->Layer() != fLayers) shown << RowAction::PlatingAbove;
  if (st == clsConductor && row->Layer() != 1) shown << RowAction::PlatingBelow;
  if (r == 0 || r == n - 1) shown << RowAction::SolderMask;
  if (row->IsFlex() && (st == clsConductor || st == clsPlating) && edge) shown << RowAction::CoverLay;
  const bool nearEnd = r <= 1 || r >= n - 2;
  const bool platingToEnd = (r == 1 && Row(0)->Style() == clsPlating) || (r == n - 2 && Row(n - 1)->Style() == clsPlating);
  if (row->IsFlex() && (edge || r == 0 || r == n - 1 || (nearEnd && platingToEnd) || (isMaskOrCover(st) && (r == 0 || r == n - 1))))
    shown << RowAction::Stiffener;
  // No bonding layer is offered between two rows that are both copper or plating.
  if (r >= 1 && !(isCopperOrPlating(st) && isCopperOrPlating(Row(r - 1)->Style()))) shown << RowAction::BondAbove;
  if (r < n - 1 && !(isCopperOrPlating(st) && isCopperOrPlating(Row(r + 1)->Style()))) shown << RowAction::BondBelow;
  if (row->CanEditMaterial()) shown << RowAction::Edit;
  // Copper, dielectric and substrate rows cannot be deleted singly, since the layer count depends
  // on them or the Thermal box controls them.
  if (st == clsPlating || st == clsStiffener || st == clsAdhesive || isMaskOrCover(st) || st == clsAirGap || st == clsOther)
    shown << RowAction::Delete;
  return shown;
}

// Inserts a new row relative to row r, where k is the index the new row will have. Plating has no
// name and is added without a question; the other kinds are confirmed first.
void TfraStackCustom::AddLayer(RowAction action, int32_t r) {
  const int32_t n = RowCount();
  if (r < 0 || r >= n) return;
  int32_t k = r;
  TCBDLayerStyle style = clsPlating;
  QString name;
  switch (action) {
    case RowAction::PlatingAbove: k = r; break;
    case RowAction::PlatingBelow: k = r + 1; break;
    // The name begins with "n" because the message puts "a" directly in front of it, which gives
    // "an adhesive".
    case RowAction::BondAbove: k = r, style = clsAdhesive, name = u"n adhesive or bonding layer"_s; break;
    case RowAction::BondBelow: k = r + 1, style = clsAdhesive, name = u"n adhesive or bonding layer"_s; break;
    case RowAction::SolderMask:
      // The mask goes to the nearer end: with 9 rows, 0 to 4 lead to index 0 and 5 to 8 to index
      // 9, after the last row.
      k = r <= (n - 1) / 2 ? 0 : n;
      style = clsSolderMask;
      name = u" solder mask layer"_s;
      break;
    case RowAction::CoverLay:
    case RowAction::Stiffener:
      style = action == RowAction::CoverLay ? clsCoverLay : clsStiffener;
      name = action == RowAction::CoverLay ? u" cover layer"_s : u" stiffener"_s;
      // With flexible material above, the new row goes below this one, otherwise above it. If
      // plating lies there, the next lines step over it so that the new row ends up outside the
      // plating.
      k = r > 0 && Row(r - 1)->IsFlex() ? r + 1 : r;
      if (k == r && r > 0 && Row(r - 1)->Style() == clsPlating) k = r - 1;
      else if (k == r + 1 && r < n - 1 && Row(r + 1)->Style() == clsPlating) k = r + 2;
      break;
    case RowAction::Edit:
    case RowAction::Delete: return;
  }
  if (style == clsAdhesive) {
    // Index 1 and its mirror, count - 1, need a stiffener or cover layer at that end; the index
    // count - 2 is allowed like its mirror, index 2.
    const auto skinAt = [this](int32_t i) {
      return Row(i)->Style() == clsStiffener || Row(i)->Style() == clsCoverLay;
    };
    if (k == 0) return;
    if (k == 1 && !skinAt(0)) return;
    if (k == n - 1 && !skinAt(n - 1)) return;
  }
  if (!name.isEmpty()) {
    QString text = u"You should only add a"_s + name + u" to the stackup "_s +
                   u"if you need to specify a non-standard material.\r\n"_s;
    if (style == clsCoverLay || style == clsStiffener) text += u"Or when specifying a rigid-flex stackup.\r\n"_s;
    if (style != clsAdhesive) text += u"(Be sure to set the "_s + name.trimmed() + u" property for the product.)\r\n"_s;
    text += u"Are you sure you wish to add this layer?"_s;
    if (!AskYesNo(text)) return;
  }
  TfraStackLayer* row = insertRow(k, style);
  if (style == clsStiffener) {
    // The flex section it stiffens: upward from the row above when that is flex, else downward.
    int32_t sum = 0;
    const int32_t m = RowCount();
    const auto counts = [this](int32_t i) {
      const TfraStackLayer* x = Row(i);
      return x->Style() == clsPlating || (x->IsFlex() && !isMaskOrCover(x->Style()));
    };
    if (r > 0 && Row(r - 1)->IsFlex()) {
      int32_t i = k - 1;
      // The first two rows count whatever they are; after that the walk stops at the first row
      // that is neither plating nor flexible, or is a mask or cover layer.
      for (int32_t taken = 0; i >= 0; --i, ++taken) {
        if (taken >= 2 && !counts(i)) break;
        sum += std::max(0, Row(i)->Thick());
      }
    } else {
      int32_t i = k + 1;
      for (int32_t taken = 0; i < m; ++i, ++taken) {
        if (taken >= 2 && !counts(i)) break;
        sum += std::max(0, Row(i)->Thick());
      }
    }
    // Brings stiffener and flexible section to 300 together, but makes the stiffener at least 100:
    // a sum of 120 gives 180, a sum of 250 gives 100.
    row->SetThick(std::max(300 - sum, 100));
  }
  LayerChange(row);
}

void TfraStackCustom::RemoveRow(int32_t r) {
  if (r < 0 || r >= RowCount()) return;
  const TfraStackLayer* row = Row(r);
  // Repeats the menu's rule, so a direct call cannot delete a copper or dielectric row.
  if (!MenuActions(r).contains(RowAction::Delete)) return;
  if (!AskYesNo(u"Are you sure you wish to delete the "_s + row->StyleCaption() + u" layer?"_s)) return;
  removeRowAt(r);
  // The row no longer exists, so the widget itself is named as sender.
  LayerChange(this);
}

void TfraStackCustom::EditRow(int32_t r) {
  if (r < 0 || r >= RowCount() || !Row(r)->CanEditMaterial()) return;
  TfraStackLayer* row = Row(r);
  // The dialog works on a copy; after a cancel or an inactive material the row stays as it was.
  TCBDMatl m = row->Matl();
  if (!TdlgCustomMatl::Execute(m, row->Style()) || !m.Active) return;
  row->SetMatl(m);
  LayerChange(row);
}

void TfraStackCustom::showRowMenu(TfraStackLayer* row, const QPoint& pos) {
  // The index is looked up when the menu opens, because insertions and deletions shift the rows
  // after the connection was made.
  int32_t r = -1;
  for (int32_t i = 0; i < RowCount(); ++i)
    if (Row(i) == row) r = i;
  const QList<RowAction> shown = MenuActions(r);
  if (shown.isEmpty()) return;
  // This table fixes the order of the menu entries; the order in which MenuActions lists them has
  // no effect.
  static const struct {
    RowAction action;
    const char16_t* caption;
  } kItems[] = {
      {RowAction::PlatingAbove, u"Add plating above this layer"}, {RowAction::PlatingBelow, u"Add plating beneath this layer"},
      {RowAction::SolderMask, u"Add solder mask"}, {RowAction::CoverLay, u"Add flexible cover layer"},
      {RowAction::Stiffener, u"Add stiffener"}, {RowAction::BondAbove, u"Add adhesive/bonding layer above this layer"},
      {RowAction::BondBelow, u"Add adhesive/bonding layer beneath this layer"},
      {RowAction::Edit, u"Edit material description"}, {RowAction::Delete, u"Remove this layer"},
  };
  QMenu pop(this);
  bool separated = false;
  for (const auto& item : kItems) {
    if (!shown.contains(item.action)) continue;
    if ((item.action == RowAction::Edit || item.action == RowAction::Delete) && !separated) {
      pop.addSeparator();
      separated = true;
    }
    pop.addAction(QString::fromUtf16(item.caption))->setData(int(item.action));
  }
  const QAction* chosen = pop.exec(row->mapToGlobal(pos));
  if (!chosen) return;
  // Acted on once the row's own event has returned: removing the row frees the widget that
  // asked for the menu.
  const auto act = RowAction(chosen->data().toInt());
  // Captures the index, not the row pointer; the three handlers check its range again. With this
  // widget as context, the call is dropped if the widget is destroyed first.
  QTimer::singleShot(0, this, [this, act, r] {
    if (act == RowAction::Edit) EditRow(r);
    else if (act == RowAction::Delete) RemoveRow(r);
    else AddLayer(act, r);
  });
}

#include "moc_fraStackCustom.cpp"
