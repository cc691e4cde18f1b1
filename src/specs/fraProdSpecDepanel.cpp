/*
 * Shows a depanel fixture's data for viewing or editing and reports changes after a short pause.
 * Loading fills the fields from the product, and writing reads them back, converting area, volume
 * and weight by the unit label beside each. Edits run through ProductChange, which may fill in
 * estimates and then restarts the timer whose timeout sends the notification. The fLoading flag
 * keeps the frame's own field changes from starting that cycle again.
 */
#include "specs/fraProdSpecDepanel.h"

#include "product/trnProduct.h"
#include "specs/MechUnits.h"
#include "specs/ProdSpecFields.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <tuple>

using namespace Qt::StringLiterals;

TfraProdSpecDepanel::TfraProdSpecDepanel(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(3);
  // Fields start read-only until EnableProductControls opens them. Whole-number fields take 0 to
  // 99999 from the keyboard; the others have no validator.
  auto edit = [&](const QString& hint, bool integer, int width = 70) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setToolTip(hint);
    e->setMaximumWidth(width);
    if (integer) e->setValidator(new QIntValidator(0, 99999, e));
    connect(e, &QLineEdit::textChanged, this, [this, e] { ProductChange(e); });
    return e;
  };
  int r = 0;
  g->addWidget(new QLabel(u"Material: White photopolymer plastic"_s, this), r++, 0, 1, 2);
  auto row = [&](const QString& caption, QLineEdit* e, const QString& unit) {
    g->addWidget(new QLabel(caption, this), r, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(e);
    h->addWidget(new QLabel(unit, this));
    h->addStretch(1);
    g->addLayout(h, r++, 1);
  };
  edtHt = edit(u"Minimum required clearance below panel\nfor components mounted on underside"_s,
               true, 50);
  row(u"Component height (below panel):"_s, edtHt, u"mm"_s);
  edtHose = edit(u"Inner diameter of tubing from vacuum pump"_s, true, 50);
  row(u"Vacuum hose inner diameter:"_s, edtHose, u"mm"_s);
  edtDust = edit(
      u"Diameter of the dust suction nozzle\n(for attachment to a vacuum cleaner or similar)"_s,
      true, 50);
  row(u"Dust suction nozzle diameter:"_s, edtDust, u"mm"_s);
  rbOuter = new QRadioButton(u"Outer diameter"_s, this);
  rbInner = new QRadioButton(u"Inner diameter"_s, this);
  {
    auto* h = new QHBoxLayout;
    // Both buttons have this frame as parent, so Qt keeps them exclusive. A switch fires toggled
    // for each of them, and the timer folds the two into one notification.
    for (QRadioButton* b : {rbOuter, rbInner}) {
      b->setToolTip(u"Diameter of dust suction nozzle"_s);
      b->setEnabled(false);
      h->addWidget(b);
      connect(b, &QRadioButton::toggled, this, [this, b] { ProductChange(b); });
    }
    h->addStretch(1);
    g->addLayout(h, r++, 1);
  }
  chkESD = new QCheckBox(u"Anti-static"_s, this);
  chkESD->setToolTip(
      u"Coated with ESD preventative (anti-static) paint.\nChoosing this option will increase the product cost."_s);
  chkESD->setEnabled(false);
  connect(chkESD, &QCheckBox::toggled, this, [this] { ProductChange(chkESD); });
  g->addWidget(chkESD, r++, 1);
  edtSizeX = edit(u"Outer dimensions of frame (excluding vacuum ports)"_s, false);
  edtSizeY = edit(QString(), false);
  edtSizeZ = edit(QString(), false);
  g->addWidget(new QLabel(u"Size: X"_s, this), r, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(edtSizeX);
    h->addWidget(new QLabel(u"Y"_s, this));
    h->addWidget(edtSizeY);
    h->addWidget(new QLabel(u"Z"_s, this));
    h->addWidget(edtSizeZ);
    h->addWidget(new QLabel(u"mm"_s, this));
    h->addStretch(1);
    g->addLayout(h, r++, 1);
  }
  // The references let this assign the class's own pointers. Caption, field and unit also go into
  // fMeasures, so that CreatorMode can hide the whole row.
  auto measure = [&](const QString& caption, QLineEdit*& e, QLabel*& unit, const MeasureText& m) {
    e = edit(QString(), false);
    unit = new QLabel(m.unit, this);
    e->setText(MeasureFieldText(m));
    auto* label = new QLabel(caption, this);
    g->addWidget(label, r, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(e);
    h->addWidget(unit);
    h->addStretch(1);
    g->addLayout(h, r++, 1);
    fMeasures << label << e << unit;
  };
  measure(u"Surface area"_s, edtSfcArea, lblSfcUnit, AreaShown(0));
  measure(u"Volume"_s, edtVolume, lblVolUnit, VolumeShown(0));
  measure(u"Weight"_s, edtWeight, lblWtUnit, WeightShown(0));
  {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(u"PCB placement:  Rotation ="_s, this));
    h->addWidget(lblBrd = new QLabel(this));
    h->addStretch(1);
    g->addLayout(h, r++, 0, 1, 2);
  }
  lblFlipped = new QLabel(u"PCB is flipped (top side down)"_s, this);
  lblFlipped->hide();
  g->addWidget(lblFlipped, r++, 0, 1, 2);
  g->setRowStretch(r, 1);
  g->setColumnStretch(1, 1);

  // Created after the fields, whose setText calls above can already reach ProductChange; there the
  // test for a product must stay ahead of the first use of tim.
  tim = new QTimer(this);
  tim->setSingleShot(true);
  tim->setInterval(300);
  connect(tim, &QTimer::timeout, this, [this] { timTimer(); });
}

void TfraProdSpecDepanel::loadProduct() {
  const TtrnProduct& p = *fProduct;
  if (!p.IsDepanel()) return;
  for (auto [e, v] :
       {std::pair{edtSizeX, p.SizeX()}, {edtSizeY, p.SizeY()}, {edtSizeZ, p.MechSizeZ()}})
    e->setText(userFloat(u"0."_s + QString(SizeDecimals(v), u'0'), v));
  // Number and unit come from one MeasureText and must be set together, since writeProduct
  // converts by the label's text.
  for (auto [e, unit, m] : {std::tuple{edtSfcArea, lblSfcUnit, AreaShown(p.MechSfcArea())},
                            {edtVolume, lblVolUnit, VolumeShown(p.MechVolume())},
                            {edtWeight, lblWtUnit, WeightShown(p.Weight())}}) {
    e->setText(MeasureFieldText(m));
    unit->setText(m.unit);
  }
  edtHt->setText(QString::number(p.DepanelDepth()));
  edtDust->setText(QString::number(p.DepanelDust()));
  edtHose->setText(QString::number(p.DepanelHose()));
  chkESD->setChecked(p.Coated());
  (p.Polish() ? rbInner : rbOuter)->setChecked(true);
  // Rotation and flip are for display; writeProduct does not store them.
  lblBrd->setText(QString::number(p.BoardRot()));
  lblFlipped->setVisible(p.Flipped());
}

void TfraProdSpecDepanel::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsDepanel()) return;
  p.SetSizeX(static_cast<float>(readUserFloat(edtSizeX)));
  p.SetSizeY(static_cast<float>(readUserFloat(edtSizeY)));
  p.SetMechSizeZ(static_cast<float>(readUserFloat(edtSizeZ)));
  // The label tells which unit the number is in, so the product gets dm2, cm3 and grams whatever
  // was shown.
  p.SetMechSfcArea(static_cast<float>(AreaToDm2(readUserFloat(edtSfcArea), lblSfcUnit->text())));
  p.SetMechVolume(static_cast<float>(VolumeToCm3(readUserFloat(edtVolume), lblVolUnit->text())));
  p.SetWeight(WeightToGrams(readUserFloat(edtWeight), lblWtUnit->text()));
  p.SetDepanelDepth(readUserInt(edtHt));
  p.SetDepanelDust(readUserInt(edtDust));
  p.SetDepanelHose(readUserInt(edtHose));
  p.SetCoated(chkESD->isChecked());
  // The Polish flag holds the nozzle choice: set for the inner diameter, clear for the outer, as
  // loadProduct reads it.
  p.SetPolish(rbInner->isChecked());
}

void TfraProdSpecDepanel::ProductChange(QObject*) {
  if (!fProduct) return;
  // A first estimate until the designer measures the fixture; its own edits report nothing. Not
  // while loading: the fields fill one by one, and a stored fixture shows what it holds.
  if (!fLoading && readUserFloat(edtVolume) == 0 && readUserFloat(edtSfcArea) == 0) {
    // The setText calls below fire textChanged and enter ProductChange again; with fLoading set,
    // those nested calls neither estimate nor start the timer.
    LoadingGuard guard(fLoading);
    // A Z other than 0 is kept. Otherwise a component height of 20 gives 20 + 12 = 32 mm.
    if (readUserFloat(edtSizeZ) == 0)
      edtSizeZ->setText(userFloat(u"0.00"_s, readUserInt(edtHt) + 12));
    // Area and volume stay 0 here, so the weight is worked out anew at later changes until one of
    // them is filled in: 260 x 200 / 130 = 400 g.
    edtWeight->setText(userFloat(u"0"_s, readUserFloat(edtSizeX) * readUserFloat(edtSizeY) / 130));
    // The unit has to follow, or writeProduct would read the grams in whatever unit was shown
    // before.
    lblWtUnit->setText(u"g"_s);
    edtSizeZ->setText(userFloat(u"0.00"_s, readUserFloat(edtSizeZ)));
  }
  // A change restarts the wait: keys at 0, 100 and 200 ms give one timeout at about 500 ms. While
  // loading, the timer is stopped but not started.
  tim->stop();
  if (fProduct && !fLoading) tim->start();
}

// Can also be called directly; stopping first drops a pending timeout, so the same change is not
// reported twice.
void TfraProdSpecDepanel::timTimer() {
  tim->stop();
  notifyChange(true);
}

// A field that is read-only at this moment stays closed, so callers must set the read-only flags
// first.
void TfraProdSpecDepanel::setColors(bool editable) {
  for (QLineEdit* e : findChildren<QLineEdit*>()) setEditable(e, !e->isReadOnly() && editable);
}

// This opens the size fields too, so CreatorMode(true) has to come after it to keep them locked.
void TfraProdSpecDepanel::EnableProductControls(bool Editable) {
  fEditable = Editable;
  for (QWidget* w : {static_cast<QWidget*>(chkESD), static_cast<QWidget*>(rbOuter),
                     static_cast<QWidget*>(rbInner)})
    w->setEnabled(Editable);
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(!Editable);
  setColors(Editable);
}

void TfraProdSpecDepanel::CreatorMode(bool Value) {
  // Leaving creator mode gives the sizes back only to an editable frame: a product shown for
  // viewing must not get writable size edits that a later save would take in.
  for (QLineEdit* e : {edtSizeX, edtSizeY, edtSizeZ}) e->setReadOnly(Value || !fEditable);
  setColors(fEditable);
  for (QWidget* w : fMeasures) w->setVisible(!Value);
  ProductChange(this);
}

#include "moc_fraProdSpecDepanel.cpp"
