/*
 * Moves a stencil's size, frame, thickness, openings, layers, fiducials and extra-cost options
 * between the product and the controls. Loading, writing and change reports do nothing for a
 * product of another kind. Thickness has two controls: the text field holds the value that is
 * saved, and in variant mode a list of fixed thicknesses takes its place on screen and copies its
 * choice into it.
 */
#include "specs/fraProdSpecStencil.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "specs/ProdSpecFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

TfraProdSpecStencil::TfraProdSpecStencil(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(3);
  auto edit = [&](int width, bool integer) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    if (width) e->setMaximumWidth(width);
    if (integer) e->setValidator(new QIntValidator(-999999, 9999999, e));
    // textChanged also fires for setText, and cmbThicknessChange depends on that: it only fills
    // the field, and the report to ProductChange follows from here.
    connect(e, &QLineEdit::textChanged, this, [this, e] { ProductChange(e); });
    return e;
  };
  auto check = [&](const QString& caption) {
    auto* c = new QCheckBox(caption, this);
    c->setEnabled(false);
    connect(c, &QCheckBox::toggled, this, [this, c] { ProductChange(c); });
    return c;
  };
  auto row = [&](int r, const QString& caption, std::initializer_list<QWidget*> widgets) {
    g->addWidget(new QLabel(caption, this), r, 0);
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    h->addStretch(1);
    g->addLayout(h, r, 1);
  };
  edtStencilX = edit(80, false);
  edtStencilY = edit(80, false);
  row(0, u"Stencil size: X"_s,
      {edtStencilX, new QLabel(u"Y"_s, this), edtStencilY, new QLabel(u"mm"_s, this)});
  cmbFrameType = new QComboBox(this);
  cmbFrameType->setEnabled(false);
  // Items are added in ID order from 0, so the list index equals the frame ID, and loadProduct and
  // writeProduct use it as such. The signal is connected after filling, because the first item
  // added would already change the current index.
  for (int id = 0; id <= 7; ++id) cmbFrameType->addItem(TtrnProduct::SpecCodeName(3, id), id);
  cmbFrameType->setMaxVisibleItems(8);
  cmbFrameType->setCurrentIndex(-1);
  connect(cmbFrameType, &QComboBox::currentIndexChanged, this,
          [this] { ProductChange(cmbFrameType); });
  row(1, u"Frame type:"_s, {cmbFrameType});
  edtThickness = edit(60, true);
  cmbThickness = new QComboBox(this);
  cmbThickness->addItems({u"30"_s, u"50"_s, u"80"_s, u"100"_s, u"120"_s, u"130"_s, u"150"_s,
                          u"180"_s, u"200"_s, u"250"_s});
  cmbThickness->setCurrentIndex(-1);
  cmbThickness->hide();
  connect(cmbThickness, &QComboBox::currentIndexChanged, this, [this] { cmbThicknessChange(); });
  row(2, u"Thickness"_s, {edtThickness, cmbThickness, new QLabel(u"μm"_s, this)});
  edtReduction = edit(60, true);
  row(3, u"Reduction %"_s, {edtReduction});
  edtOpenings = edit(80, true);
  row(4, u"Qty openings"_s, {edtOpenings});
  edtRegions = edit(60, true);
  edtRegions->setToolTip(u"Number of etched thicknesses"_s);
  row(5, u"Qty step\nthicknesses"_s, {edtRegions});
  chkStencilTop = check(u"Top"_s);
  chkStencilBottom = check(u"Bottom"_s);
  row(6, u"Layer"_s, {chkStencilTop, chkStencilBottom});
  edtFiducials = edit(0, false);
  edtFiducials->setToolTip(u"D-code(s) for fiducial marks"_s);
  chkFids = check(u"Etch both sides"_s);
  row(7, u"Fiducials"_s, {edtFiducials, chkFids});
  // The extra-cost options carry their captions as labels of their own: the marks colour them.
  auto option = [&](int r, const QString& caption, QCheckBox*& box, QLabel*& label) {
    box = check(QString());
    label = new QLabel(caption, this);
    auto* h = new QHBoxLayout;
    h->addWidget(box);
    h->addWidget(label);
    h->addStretch(1);
    g->addLayout(h, r, 1);
  };
  option(8, u"Coated"_s, chkCoated, lblCoated);
  option(9, u"Polish"_s, chkPolish, lblPolish);
  option(10, u"Protect frame"_s, chkProtectFrame, lblProtectFrame);
  g->setRowStretch(11, 1);
  g->setColumnStretch(1, 1);
}

void TfraProdSpecStencil::loadProduct() {
  const TtrnProduct& p = *fProduct;
  if (!p.IsStencil()) return;
  edtStencilX->setText(userFloat(u"0.00"_s, p.SizeX()));
  edtStencilY->setText(userFloat(u"0.00"_s, p.SizeY()));
  // An ID beyond the list leaves nothing selected, and CanSave then asks for a frame type.
  cmbFrameType->setCurrentIndex(p.StencilFrameID() < cmbFrameType->count() ? p.StencilFrameID()
                                                                           : -1);
  edtThickness->setText(QString::number(p.StencilThickness()));
  edtReduction->setText(QString::number(p.Reduction()));
  edtOpenings->setText(QString::number(p.Holes()));
  edtRegions->setText(QString::number(p.Steps()));
  edtFiducials->setText(p.Fiducials());
  chkFids->setChecked(p.FidSide());
  // "Both" and an empty text serve both sides.
  chkStencilTop->setChecked(p.Layer() != u"Bottom"_s);
  chkStencilBottom->setChecked(p.Layer() != u"Top"_s);
  chkCoated->setChecked(p.Coated());
  chkPolish->setChecked(p.Polish());
  chkProtectFrame->setChecked(p.ProtectFrame());
  // Loading may have changed the thickness, so the list has to be matched to the field again.
  if (fVariantMode) EnableProductControls(true);
}

void TfraProdSpecStencil::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsStencil()) return;
  p.SetSizeX(static_cast<float>(readUserFloat(edtStencilX)));
  p.SetSizeY(static_cast<float>(readUserFloat(edtStencilY)));
  // No selection counts as frame 0. Frame and thickness share one number: frame 3 with 150 µm
  // gives 30150, so the thickness must stay below 10000 for the two to remain distinct.
  const int frame = std::max(cmbFrameType->currentIndex(), 0);
  p.SetStyleID(frame * 10000 + readUserInt(edtThickness));
  QString name = edtThickness->text();
  // Frame 0 is left out of the name, which is then the thickness alone, such as 150.
  if (frame > 0) name += u' ' + cmbFrameType->currentText();
  p.SetStyleName(name);
  p.SetHoles(readUserInt(edtOpenings));
  p.SetSteps(readUserInt(edtRegions));
  p.SetReduction(readUserInt(edtReduction));
  const bool top = chkStencilTop->isChecked(), bottom = chkStencilBottom->isChecked();
  // With neither box ticked this would give Top, but CanSave refuses that state.
  p.SetLayer(top && bottom ? u"Both"_s : bottom ? u"Bottom"_s : u"Top"_s);
  p.SetFiducials(edtFiducials->text());
  p.SetFidSide(chkFids->isChecked());
  p.SetCoated(chkCoated->isChecked());
  p.SetPolish(chkPolish->isChecked());
  p.SetProtectFrame(chkProtectFrame->isChecked());
}

// In variant mode the text fields stay read-only whatever Editable says, and only the lists and
// check boxes open up.
void TfraProdSpecStencil::EnableProductControls(bool Editable) {
  for (QLineEdit* e : {edtStencilX, edtStencilY, edtThickness, edtReduction, edtOpenings,
                       edtRegions, edtFiducials})
    setEditable(e, Editable && !fVariantMode);
  for (QComboBox* c : {cmbFrameType, cmbThickness}) c->setEnabled(Editable);
  for (QCheckBox* c : findChildren<QCheckBox*>()) c->setEnabled(Editable);
  if (fVariantMode) {
    if (Editable) {
      // Matching the list to the field is not a user's choice, so its signal is held back. A
      // thickness missing from the list, such as 140, leaves the list blank while the field keeps
      // 140, which is what gets saved.
      const QSignalBlocker block(cmbThickness);
      cmbThickness->setCurrentIndex(
          cmbThickness->findText(QString::number(readUserInt(edtThickness))));
    }
    edtThickness->setVisible(!Editable);
    cmbThickness->setVisible(Editable);
  } else {
    edtThickness->show();
    cmbThickness->hide();
  }
}

void TfraProdSpecStencil::SetVariantMode(bool v) {
  fVariantMode = v;
  EnableProductControls(v);
}

// Gives the height down to just below the Coated row, so the options under it fall outside. A box
// at y 200 with height 20 gives 222. The position comes from the layout, so it is meaningful only
// once that has been applied.
int TfraProdSpecStencil::VariantModeHeight() const {
  return chkCoated->mapTo(this, QPoint(0, 0)).y() + chkCoated->height() + 2;
}

// Ignores a cleared list and a choice equal to the field's value, so only a real change reaches
// the field.
void TfraProdSpecStencil::cmbThicknessChange() {
  if (cmbThickness->currentIndex() < 0) return;
  int32_t v = 0;
  if (!TryStrToInt(cmbThickness->currentText(), v) || v == readUserInt(edtThickness)) return;
  edtThickness->setText(QString::number(v));  // its change event reports the change
}

void TfraProdSpecStencil::ProductChange(QObject*) {
  // A product of another kind leaves the frame silent until a stencil is given.
  if (!fProduct || !fProduct->IsStencil()) return;
  notifyChange(fIsFree || fOstrelMode);
}

// The extra-cost options are marked on their labels, not on the boxes. Returns whether anything
// was marked, and false with the marks untouched when highlighting is not allowed.
bool TfraProdSpecStencil::HighlightControls() {
  if (!mayHighlight()) return false;
  bool any = false;
  auto set = [&](QWidget* w, bool on) {
    mark(w, on);
    any = any || on;
  };
  set(edtRegions, readUserInt(edtRegions) > 0);
  set(lblCoated, chkCoated->isChecked());
  set(lblPolish, chkPolish->isChecked());
  set(lblProtectFrame, chkProtectFrame->isChecked());
  return any;
}

// Stops at the first problem, so one error box appears at a time. A product of another kind
// passes, since this frame writes nothing to it.
bool TfraProdSpecStencil::CanSave() {
  if (!fProduct) return false;
  if (!fProduct->IsStencil()) return true;
  if (cmbFrameType->currentIndex() < 0) {
    ShowMsg(u"You must select a frame type"_s, MsgKind::Error);
    return false;
  }
  if (!chkStencilTop->isChecked() && !chkStencilBottom->isChecked()) {
    ShowMsg(u"You must select a layer"_s, MsgKind::Error);
    return false;
  }
  return true;
}

#include "moc_fraProdSpecStencil.cpp"
