/*
 * Shows the order options of a board or assembly as check boxes, radio buttons and a quantity
 * field, and keeps them in step with the product. Values go from product to widgets in loadProduct
 * and come back by two routes: ProductChange stores a single edit at once, and writeProduct stores
 * what the visible panels hold. Visibility is therefore part of the data flow, since writeProduct
 * and both highlight methods pass over hidden panels. The Enable methods settle what shows before
 * they settle what can be edited, because enableAll reads the visibility they set.
 */
#include "specs/fraProdSpecOpt.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "specs/ProdSpecFields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfraProdSpecOpt::TfraProdSpecOpt(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  // The box is assigned through the reference before connect, because the handler copies the
  // pointer it finds at that moment. Boxes start disabled, and ProductChange stores a box only
  // while it is enabled.
  auto box = [&](QCheckBox*& chk, QWidget* owner, QLayout* l, const QString& caption) {
    chk = new QCheckBox(caption, owner);
    chk->setEnabled(false);
    l->addWidget(chk);
    // toggled, not clicked: setting a box from code runs the same handler as a click.
    connect(chk, &QCheckBox::toggled, this, [this, chk] { ProductChange(chk); });
  };

  pnlBoard = new QGroupBox(u" Board product options"_s, this);
  auto* b = new QVBoxLayout(pnlBoard);
  auto* classRow = new QHBoxLayout;
  lblIPC = new QLabel(u"<a href=\"IPC\">Performance class:</a>"_s, pnlBoard);
  connect(lblIPC, &QLabel::linkActivated, this, [] { OpenDocument(ManualPageUrl(u"IPC"_s)); });
  classRow->addWidget(lblIPC);
  auto* classes = new QButtonGroup(this);
  for (auto [rb, text] : {std::pair{&rbIPC2, u"2 (std)"_s}, {&rbIPC2P, u"2+"_s}, {&rbIPC3, u"3"_s}}) {
    *rb = new QRadioButton(text, pnlBoard);
    (*rb)->setEnabled(false);
    classes->addButton(*rb);
    classRow->addWidget(*rb);
    QRadioButton* r = *rb;
    // Choosing another class toggles two buttons, one off and one on. Only the one switched on
    // reports, so a choice counts as one change.
    connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
      if (on) ProductChange(r);
    });
  }
  classRow->addStretch(1);
  b->addLayout(classRow);
  box(chkImpCtl, pnlBoard, b, u"Impedance control"_s);
  box(chkNoMark, pnlBoard, b, u"Disallow manufacturer marking"_s);
  box(chkNoShave, pnlBoard, b, u"Copper shaving not allowed"_s);
  box(chkULCert, pnlBoard, b, u"UL-certified fabricator"_s);
  box(chkNoXOut, pnlBoard, b, u"No X-out in panel"_s);
  box(chkEltest, pnlBoard, b, u"El-test of all boards"_s);
  outer->addWidget(pnlBoard);

  pnlPkg = new QGroupBox(u" Packaging options"_s, this);
  auto* k = new QVBoxLayout(pnlPkg);
  box(chk1601, pnlPkg, k, u"Packaging in accordance with IPC-1602"_s);
  rowPkgQty = new QWidget(pnlPkg);
  auto* q = new QHBoxLayout(rowPkgQty);
  q->setContentsMargins(0, 0, 0, 0);
  q->addWidget(new QLabel(u"Items per product pkg (enter 0 to ignore)"_s, rowPkgQty));
  edtPkg = new QLineEdit(rowPkgQty);
  edtPkg->setValidator(new QIntValidator(0, 1000000, edtPkg));
  edtPkg->setMaximumWidth(60);
  edtPkg->setReadOnly(true);
  // textEdited fires for typing but not for setText, so loadProduct can fill the field without
  // reporting a change.
  connect(edtPkg, &QLineEdit::textEdited, this, [this] { ProductChange(edtPkg); });
  q->addWidget(edtPkg);
  k->addWidget(rowPkgQty);
  rowShip = new QWidget(pnlPkg);
  auto* s = new QHBoxLayout(rowShip);
  s->setContentsMargins(0, 0, 0, 0);
  s->addWidget(new QLabel(u"Ship terms:"_s, rowShip));
  auto* ship = new QButtonGroup(this);
  for (auto [rb, text] : {std::pair{&rbDDP, u"DDP (std)"_s}, {&rbEXW, u"EXW"_s}, {&rbDAP, u"DAP"_s}}) {
    *rb = new QRadioButton(text, rowShip);
    ship->addButton(*rb);
    s->addWidget(*rb);
    QRadioButton* r = *rb;
    connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
      if (on) ProductChange(r);
    });
  }
  // While this row is hidden, writeProduct leaves the product's two shipping flags as they were
  // and enableAll keeps the three buttons disabled.
  rowShip->hide();
  k->addWidget(rowShip);
  outer->addWidget(pnlPkg);

  pnlQC = new QGroupBox(u" Quality control options"_s, this);
  auto* c = new QVBoxLayout(pnlQC);
  box(chkMeasureHoleCu, pnlQC, c, u"Measure via wall copper thickness"_s);
  box(chkMeasureSM, pnlQC, c, u"Measure solder mask thickness over copper"_s);
  outer->addWidget(pnlQC);

  pnlRestricted = new QGroupBox(u" Restricted options"_s, this);
  auto* r = new QVBoxLayout(pnlRestricted);
  box(chkNoPrice, pnlRestricted, r, u"Prevent price quotes on this product"_s);
  box(chkNoMasks, pnlRestricted, r, u"Prototype board (no legend or soldermask)"_s);
  outer->addWidget(pnlRestricted);

  pnlImportSrc = new QWidget(this);
  auto* i = new QHBoxLayout(pnlImportSrc);
  lblImportSrc = new QLabel(pnlImportSrc);
  i->addWidget(lblImportSrc);
  outer->addWidget(pnlImportSrc);
  outer->addStretch(1);

  // The panels have to be hidden explicitly: isVisibleTo counts a widget as shown unless it or a
  // parent was hidden, even before the window opens. This makes IsEmpty true until a product is
  // loaded.
  pnlQC->hide();
  chkNoMasks->hide();
  pnlRestricted->hide();
  pnlImportSrc->hide();
  pnlBoard->hide();
  pnlPkg->hide();
  layoutBoardPanel(false);
}

bool TfraProdSpecOpt::isAssy() const { return fProduct && fProduct->IsAssy(); }

// An empty product gets no options, even if its kind is board or assembly. Without a product the
// answer is false, so the Enable methods can also run before one is set.
bool TfraProdSpecOpt::optionsApply() const {
  return fProduct && !fProduct->IsEmpty() && (fProduct->IsBoard() || fProduct->IsAssy());
}

// Only an assembly shows the test row. For a board it is hidden, and writeProduct then leaves the
// product's Eltest flag alone.
void TfraProdSpecOpt::layoutBoardPanel(bool assy) {
  // The grid of rows is the layout's business; what matters is which rows show.
  chkEltest->setVisible(assy);
}

// Sets the values of hidden boxes as well as visible ones. setChecked emits toggled, and
// ProductChange drops those signals only while fLoading is set.
void TfraProdSpecOpt::loadProduct() {
  TtrnProduct& p = *fProduct;
  const bool assy = p.IsAssy();
  // One box serves two flags: ProtectFrame for an assembly and NoXOut for a board. Its caption
  // must match the kind, because HighlightedOptions copies the caption into its text.
  chkNoXOut->setText(assy ? u"Exclude cost of PCBs from price"_s : u"No X-out in panel"_s);
  chkEltest->setText(assy ? u"Function test of all PCBAs"_s : u"El-test of all boards"_s);
  const bool boardOrAssy = p.IsBoard() || assy;
  // This test does not look at IsEmpty. EnableProductControls does, through optionsApply, and can
  // hide the panel again for an empty product.
  pnlBoard->setVisible(boardOrAssy);
  pnlPkg->setVisible(boardOrAssy && ownerShowsPackaging());
  pnlRestricted->hide();
  pnlQC->hide();
  pnlImportSrc->setVisible(fHost == ProdSpecHost::Tolvenard);
  chkImpCtl->setVisible(p.IsBoard());
  chkNoShave->setVisible(p.IsBoard());
  chkULCert->setVisible(ownerShowsULRows());
  chkNoXOut->setVisible(ownerShowsULRows());
  chkNoMasks->hide();
  chkNoPrice->hide();
  layoutBoardPanel(assy);

  (p.IPCClass() == 3 ? rbIPC3 : p.IPCClass() == 4 ? rbIPC2P : rbIPC2)->setChecked(true);
  chkImpCtl->setChecked(p.ImpCtl());
  chkNoMark->setChecked(p.ProhibitMark());
  chkNoShave->setChecked(p.NoShave());
  chkULCert->setChecked(p.ULCert());
  chkNoXOut->setChecked(assy ? p.ProtectFrame() : p.NoXOut());
  // Loaded even where packaging is hidden, because EnableQuoteOptions and EnableOrderOptions can
  // show the panel later. Without this, writeProduct could then store a tick left from the
  // previous product.
  chk1601->setChecked(p.Pkg1601());
  edtPkg->setText(QString::number(p.PkgQty()));
  chkNoPrice->setChecked(p.ProhibitPrice());
  (p.NoShipCost() ? rbEXW : p.NoCustoms() ? rbDAP : rbDDP)->setChecked(true);
  chkNoMasks->setChecked(p.NoMasks());
  chkEltest->setChecked(p.Eltest());
  chkMeasureHoleCu->setChecked(p.MeasureHoleCu());
  chkMeasureSM->setChecked(p.MeasureSolder());
  const QString src = p.ImportSrc();
  // Only the start of the source counts, in upper or lower case: "gbrjob-7" gives the GbrJob text.
  // Any other source empties the label.
  lblImportSrc->setText(src.startsWith(u"OrcadXfr"_s, Qt::CaseInsensitive) ? u"Imported from OrCad->Tarnis interface"_s
                        : src.startsWith(u"GbrJob"_s, Qt::CaseInsensitive) ? u"Imported with GbrJob file"_s
                                                                           : QString());
}

// shown() asks whether a widget is visible relative to this tab, so values are still written while
// another tab is in front. A row hidden for this kind or host keeps the product's stored value.
void TfraProdSpecOpt::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (shown(pnlBoard)) {
    // Code 4 means class 2+ and code 3 means class 3. loadProduct selects class 2 for any other
    // code, so a product loaded with code 1 is written back as 2.
    p.SetIPCClass(rbIPC3->isChecked() ? 3 : rbIPC2P->isChecked() ? 4 : 2);
    if (shown(chkImpCtl)) p.SetImpCtl(chkImpCtl->isChecked());
    if (shown(chkNoMark)) p.SetProhibitMark(chkNoMark->isChecked());
    if (shown(chkNoShave)) p.SetNoShave(chkNoShave->isChecked());
    if (shown(chkULCert)) p.SetULCert(chkULCert->isChecked());
    if (shown(chkNoXOut)) {
      if (p.IsAssy())
        p.SetProtectFrame(chkNoXOut->isChecked());
      else
        p.SetNoXOut(chkNoXOut->isChecked());
    }
    if (shown(chkEltest)) p.SetEltest(chkEltest->isChecked());
  }
  if (shown(pnlPkg)) {
    if (shown(chk1601)) p.SetPkg1601(chk1601->isChecked());
    if (shown(rowPkgQty)) p.SetPkgQty(readUserInt(edtPkg));
    if (shown(rowShip)) {
      // The three terms are held in two flags: EXW sets NoShipCost, DAP sets NoCustoms and DDP
      // clears both. If both flags are set on load, NoShipCost wins and EXW is selected.
      p.SetNoShipCost(rbEXW->isChecked());
      p.SetNoCustoms(rbDAP->isChecked());
    }
  }
  if (shown(pnlRestricted)) {
    p.SetProhibitPrice(chkNoPrice->isChecked());
    if (shown(chkNoMasks)) p.SetNoMasks(chkNoMasks->isChecked());
  }
  if (shown(pnlQC)) {
    if (shown(chkMeasureHoleCu)) p.SetMeasureHoleCu(chkMeasureHoleCu->isChecked());
    if (shown(chkMeasureSM)) p.SetMeasureSolder(chkMeasureSM->isChecked());
  }
}

// Callers must set visibility first, because most of the tests here use shown(). The class buttons
// and the first three boxes depend on opts as well, while packaging and shipping need only
// Editable and a visible widget.
void TfraProdSpecOpt::enableAll(bool Editable, bool opts) {
  const bool on = Editable && opts;
  // The casts give the braced list one element type; radio buttons and check boxes mixed would not
  // compile.
  for (QWidget* w : {static_cast<QWidget*>(rbIPC2), static_cast<QWidget*>(rbIPC2P), static_cast<QWidget*>(rbIPC3),
                     static_cast<QWidget*>(chkImpCtl), static_cast<QWidget*>(chkNoMark),
                     static_cast<QWidget*>(chkNoShave)})
    w->setEnabled(on);
  chkULCert->setEnabled(on && shown(chkULCert));
  // For a board the option needs more than one board on the panel: with BrdsOnPanel() at 1 the box
  // stays disabled, with 2 it can be enabled. An assembly skips this test because the box then
  // stands for ProtectFrame.
  chkNoXOut->setEnabled(on && shown(chkNoXOut) && ((fProduct && fProduct->BrdsOnPanel() > 1) || isAssy()));
  chk1601->setEnabled(Editable && shown(pnlPkg));
  setEditable(edtPkg, Editable && shown(pnlPkg) && shown(rowPkgQty));
  for (QWidget* w : {static_cast<QWidget*>(chkNoPrice), static_cast<QWidget*>(rbDDP), static_cast<QWidget*>(rbEXW),
                     static_cast<QWidget*>(rbDAP), static_cast<QWidget*>(chkEltest),
                     static_cast<QWidget*>(chkNoMasks)})
    w->setEnabled(Editable && shown(w));
  chkMeasureHoleCu->setEnabled(Editable && shown(pnlQC));
  chkMeasureSM->setEnabled(Editable && shown(pnlQC));
}

void TfraProdSpecOpt::EnableProductControls(bool Editable) {
  const bool opts = optionsApply();
  pnlBoard->setVisible(opts);
  pnlRestricted->hide();
  chkNoPrice->hide();
  chkULCert->setVisible(ownerShowsULRows());
  chkNoXOut->setVisible(ownerShowsULRows());
  layoutBoardPanel(isAssy());
  pnlPkg->setVisible(opts && ownerShowsPackaging());
  pnlQC->hide();
  enableAll(Editable, opts);
}

// Shows packaging whatever the host, unlike EnableProductControls, and then applies the defaults
// from the configuration file. The UL and X-out rows keep the visibility they had.
void TfraProdSpecOpt::EnableQuoteOptions(bool Editable) {
  const bool opts = optionsApply();
  pnlBoard->setVisible(opts);
  pnlPkg->setVisible(opts);
  layoutBoardPanel(isAssy());
  // Must come before the presets: a preset ticks its box through setChecked, and ProductChange
  // passes the tick to the product only if the box is already enabled.
  enableAll(Editable, opts);
  const TIniFile ini(ConfigIniPath());
  // A preset can only switch an option on. A box that is hidden or already ticked is left alone,
  // and a setting of false never clears a tick.
  auto preset = [&](QCheckBox* c, const QString& key, bool def) {
    if (shown(c) && !c->isChecked() && ini.ReadBool(u"Order"_s, key, def)) c->setChecked(true);
  };
  preset(chkImpCtl, u"ImpCtl"_s, false);
  preset(chkULCert, u"ULCert"_s, true);
  preset(chk1601, u"Pkg1601"_s, false);
  preset(chkNoMasks, u"NoMasks"_s, false);
  if (!isAssy()) preset(chkEltest, u"Eltest"_s, true);
  // A ticked box that is disabled, as for a panel with a single board, is cleared. ProductChange
  // ignores disabled boxes, so this clearing alone does not alter the product's flag.
  if (!chkNoXOut->isChecked()) {
    if (chkNoXOut->isEnabled() && ini.ReadBool(u"Order"_s, u"NoXOut"_s, true) && !isAssy()) chkNoXOut->setChecked(true);
  } else if (!chkNoXOut->isEnabled()) {
    chkNoXOut->setChecked(false);
  }
}

// Works like EnableQuoteOptions for visibility and editing, but reads no presets, so opening an
// order does not add options to it.
void TfraProdSpecOpt::EnableOrderOptions(bool Editable) {
  const bool opts = optionsApply();
  pnlBoard->setVisible(opts);
  pnlPkg->setVisible(opts);
  pnlQC->hide();
  pnlRestricted->hide();
  chkNoPrice->hide();
  layoutBoardPanel(isAssy());
  enableAll(Editable, opts);
  chkNoPrice->setEnabled(false);
}

// Refuses only when there is no product. Otherwise it may change the form before allowing the
// save: a board in class 2+ or 3 gets the UL box ticked, even if the user had cleared it, while
// class 2 keeps the user's choice.
bool TfraProdSpecOpt::CanSave() {
  if (!fProduct) return false;
  if (!fProduct->IsBoard() || !shown(chkULCert) || !shown(rbIPC3)) return true;
  // The better performance classes need a UL-certified fabricator.
  if (rbIPC2P->isChecked() || rbIPC3->isChecked()) chkULCert->setChecked(true);
  return true;
}

// The import source panel is not counted, so a tab that shows nothing else is still empty.
bool TfraProdSpecOpt::IsEmpty() const {
  return !shown(pnlBoard) && !shown(pnlPkg) && !shown(pnlQC) && !shown(pnlRestricted);
}

// Returns true if at least one visible option departs from the standard choice. The UL box works
// the other way round from the rest of the board options: it is marked when it is not ticked.
bool TfraProdSpecOpt::HighlightControls() {
  if (!mayHighlight()) return false;
  bool any = false;
  // Hidden widgets are neither marked nor counted. Visible ones are passed to mark with false too,
  // so an option that returns to its standard value is updated.
  auto set = [&](QWidget* w, bool panelShown, bool on) {
    if (!panelShown || !shown(w)) return;
    mark(w, on);
    any = any || on;
  };
  const bool board = shown(pnlBoard);
  set(rbIPC3, board, rbIPC3->isChecked());
  set(rbIPC2P, board, rbIPC2P->isChecked());
  for (QCheckBox* c : {chkImpCtl, chkNoMark, chkNoShave, chkNoXOut}) set(c, board, c->isChecked());
  set(chkULCert, board, !chkULCert->isChecked());
  set(chkEltest, board, isAssy() ? chkEltest->isChecked() : !chkEltest->isChecked());
  const bool pkg = shown(pnlPkg);
  set(chk1601, pkg, chk1601->isChecked());
  set(edtPkg, pkg && shown(rowPkgQty), readUserInt(edtPkg) > 0);
  set(rbEXW, pkg && shown(rowShip), rbEXW->isChecked());
  set(rbDAP, pkg && shown(rowShip), rbDAP->isChecked());
  set(chkNoPrice, shown(pnlRestricted), chkNoPrice->isChecked());
  set(chkNoMasks, shown(pnlRestricted), chkNoMasks->isChecked());
  set(chkMeasureHoleCu, shown(pnlQC), chkMeasureHoleCu->isChecked());
  set(chkMeasureSM, shown(pnlQC), chkMeasureSM->isChecked());
  return any;
}

// Class 3 with impedance control gives "IPC Performance class 3", a line break and "Impedance
// control"; the final loop removes the last break. UL certification, package quantity and shipping
// terms are not listed.
QString TfraProdSpecOpt::HighlightedOptions() const {
  QString s;
  if (shown(pnlBoard)) {
    if (rbIPC3->isChecked()) s += u"IPC Performance class 3\r\n"_s;
    if (rbIPC2P->isChecked()) s += u"Performance class 2+\r\n"_s;
    for (QCheckBox* c : {chkImpCtl, chkNoMark, chkNoShave, chkNoXOut})
      if (shown(c) && c->isChecked()) s += c->text() + u"\r\n"_s;
    if (isAssy() && shown(chkEltest) && chkEltest->isChecked()) s += chkEltest->text() + u"\r\n"_s;
  }
  if (shown(pnlPkg) && chk1601->isChecked()) s += chk1601->text() + u"\r\n"_s;
  // No separate test of pnlQC is needed, because isVisibleTo also returns false when a parent is
  // hidden.
  for (QCheckBox* c : {chkMeasureHoleCu, chkMeasureSM})
    if (shown(c) && c->isChecked()) s += c->text() + u"\r\n"_s;
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}

// Copies the one edited value to the product. due records whether something was stored, and
// notifyChange receives true for that or when fIsFree or fOstrelMode is set.
void TfraProdSpecOpt::ProductChange(QObject* sender) {
  if (!fProduct || fLoading) return;
  TtrnProduct& p = *fProduct;
  bool due = false;
  auto* chk = qobject_cast<QCheckBox*>(sender);
  // A disabled box can still be toggled from code. Its value is not stored, and due stays false.
  if (chk && chk->isEnabled()) {
    const bool v = chk->isChecked();
    if (chk == chkImpCtl) p.SetImpCtl(v);
    else if (chk == chkNoMark) p.SetProhibitMark(v);
    else if (chk == chkNoShave) p.SetNoShave(v);
    else if (chk == chkULCert) p.SetULCert(v);
    else if (chk == chkNoXOut) (p.IsAssy() ? p.SetProtectFrame(v) : p.SetNoXOut(v));
    else if (chk == chk1601) p.SetPkg1601(v);
    else if (chk == chkNoPrice) p.SetProhibitPrice(v);
    else if (chk == chkNoMasks) p.SetNoMasks(v);
    else if (chk == chkEltest) p.SetEltest(v);
    else if (chk == chkMeasureHoleCu) p.SetMeasureHoleCu(v);
    else if (chk == chkMeasureSM) p.SetMeasureSolder(v);
    due = true;
  }
  if (sender == rbIPC2 || sender == rbIPC2P || sender == rbIPC3) {
    p.SetIPCClass(rbIPC2P->isChecked() ? 4 : rbIPC3->isChecked() ? 3 : 2);
    due = true;
  }
  if (sender == rbDDP || sender == rbEXW || sender == rbDAP) {
    // Both flags are written together, so moving from EXW to DAP clears NoShipCost in the same
    // step as it sets NoCustoms.
    p.SetNoCustoms(rbDAP->isChecked());
    p.SetNoShipCost(rbEXW->isChecked());
    due = true;
  }
  if (sender == edtPkg) {
    p.SetPkgQty(readUserInt(edtPkg));
    due = true;
  }
  if (fImportMode) HighlightControls();
  notifyChange(fIsFree || fOstrelMode || due);
}

#include "moc_fraProdSpecOpt.cpp"
