/*
 * Edits a pallet's size, material, thicknesses and pocket depths, and checks the choice against
 * the pallet rules once the user pauses. An edit does not touch the product: ProductChange
 * restarts a timer, and when that runs out timTimer tidies the depths, refills the calculated
 * fields, shows any problem and reports the change. writeProduct reads the values back from the
 * widgets, so some labels hold state as well. fStyle, taken from the product's style number,
 * decides which panels show and whether a material applies.
 */
#include "specs/fraProdSpecPallet.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "specs/MechUnits.h"
#include "specs/ProdSpecFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {
// Thicknesses offered, in mm. The constructor preselects index 2, which is 5, and thickness()
// falls back to 5 as well, so a change to this list must keep the two in agreement.
constexpr int kThicknesses[] = {3, 4, 5, 6, 8, 10, 12};
}

TfraProdSpecPallet::TfraProdSpecPallet(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  // textChanged also fires when code calls setText, so filling these fields reaches ProductChange.
  // It is fLoading that keeps the timer from starting then.
  auto edit = [&](QWidget* owner, const QString& hint, int width = 70) {
    auto* e = new QLineEdit(owner);
    e->setReadOnly(true);
    e->setToolTip(hint);
    e->setMaximumWidth(width);
    connect(e, &QLineEdit::textChanged, this, [this, e] { ProductChange(e); });
    return e;
  };
  auto grid = [&](QWidget*& panel) {
    panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(3);
    g->setColumnStretch(2, 1);
    outer->addWidget(panel);
    return g;
  };
  QGridLayout* s = grid(pnlSize);
  edtSizeX = edit(pnlSize, u"Length of the pallet along direction of travel"_s);
  edtSizeY = edit(pnlSize, u"Width of leading/trailing edges of pallet"_s);
  s->addWidget(new QLabel(u"Length"_s, pnlSize), 0, 0);
  s->addWidget(edtSizeX, 0, 1);
  s->addWidget(new QLabel(u"mm"_s, pnlSize), 0, 2);
  s->addWidget(new QLabel(u"Width"_s, pnlSize), 1, 0);
  s->addWidget(edtSizeY, 1, 1);
  s->addWidget(new QLabel(u"mm"_s, pnlSize), 1, 2);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(u"PCB placement:  Rotation ="_s, pnlSize));
    h->addWidget(lblBrd = new QLabel(pnlSize));
    h->addStretch(1);
    s->addLayout(h, 2, 0, 1, 3);
  }
  lblFlipped = new QLabel(u"PCB is flipped (top side down)"_s, pnlSize);
  lblFlipped->hide();
  s->addWidget(lblFlipped, 3, 0, 1, 3);
  lblStiffY = new QLabel(u"Stiffeners: vert: "_s, pnlSize);
  lblStiffX = new QLabel(u"horizontal: "_s, pnlSize);
  s->addWidget(lblStiffY, 4, 0, 1, 3);
  s->addWidget(lblStiffX, 5, 0, 1, 3);

  QGridLayout* m = grid(pnlMatl);
  cmbMatl = new QComboBox(pnlMatl);
  for (const PalletMaterial& pm : PalletMaterials()) cmbMatl->addItem(pm.text, pm.id);
  cmbMatl->setCurrentIndex(-1);
  cmbMatl->setMaxVisibleItems(12);
  cmbMatl->setEnabled(false);
  // Connected only after the list is filled, since addItem and setCurrentIndex emit this signal
  // too, and tim is not created until the end of the constructor.
  connect(cmbMatl, &QComboBox::currentIndexChanged, this, [this] { ProductChange(cmbMatl); });
  m->addWidget(new QLabel(u"Material:"_s, pnlMatl), 0, 0);
  m->addWidget(cmbMatl, 0, 1, 1, 3);
  cmbThick = new QComboBox(pnlMatl);
  // Padded to three characters, as in "  5". loadProduct searches by text and has to pad in the
  // same way to find the entry.
  for (int t : kThicknesses) cmbThick->addItem(QString::number(t).rightJustified(3, u' '));
  cmbThick->setCurrentIndex(2);
  cmbThick->setEnabled(false);
  connect(cmbThick, &QComboBox::currentIndexChanged, this, [this] { ProductChange(cmbThick); });
  m->addWidget(new QLabel(u"Material\nthickness"_s, pnlMatl), 1, 0);
  m->addWidget(cmbThick, 1, 1);
  m->addWidget(new QLabel(u"mm"_s, pnlMatl), 1, 2);
  edtThick = edit(pnlMatl, u"PCB thickness"_s);
  m->addWidget(new QLabel(u"PCB\nthick"_s, pnlMatl), 2, 0);
  m->addWidget(edtThick, 2, 1);
  m->addWidget(new QLabel(u"mm"_s, pnlMatl), 2, 2);
  m->addWidget(new QLabel(u"Distance from top of pallet material to PCB"_s, pnlMatl), 3, 0, 1, 4);
  int r = 4;
  // These three fields are calculated by timTimer, so they have no change handler. Their object
  // names matter: EnableProductControls uses them to keep the fields read-only.
  for (auto [e, caption] : {std::pair{&edtSfcU, u"Top side"_s},
                            {&edtSfcL, u"Bottom"_s},
                            {&edtTravel, u"Vertical travel of solder wave"_s}}) {
    *e = new QLineEdit(pnlMatl);
    (*e)->setObjectName(e == &edtSfcU   ? u"edtSfcU"_s
                        : e == &edtSfcL ? u"edtSfcL"_s
                                        : u"edtTravel"_s);
    (*e)->setReadOnly(true);
    (*e)->setMaximumWidth(70);
    m->addWidget(new QLabel(caption, pnlMatl), r, 0);
    m->addWidget(*e, r, 1);
    m->addWidget(new QLabel(u"mm"_s, pnlMatl), r++, 2);
  }
  chkPb = new QCheckBox(u"Pb-Free solder process"_s, pnlMatl);
  chkPb->setToolTip(u"If checked, a Pb-Free symbol is engraved on the pallet"_s);
  chkPb->setEnabled(false);
  connect(chkPb, &QCheckBox::toggled, this, [this] { ProductChange(chkPb); });
  m->addWidget(chkPb, r, 0, 1, 4);

  QGridLayout* d = grid(pnlDepths);
  d->addWidget(new QLabel(u"Pallet floor depths (solder-side component pockets)"_s, pnlDepths), 0,
               0, 1, 4);
  edtDepth1 = edit(pnlDepths, u"Minimum 1.0 mm"_s, 60);
  edtDepth2 = edit(pnlDepths, QString(), 60);
  edtDepth3 = edit(pnlDepths, QString(), 60);
  d->addWidget(edtDepth1, 1, 0);
  d->addWidget(edtDepth2, 1, 1);
  d->addWidget(edtDepth3, 1, 2);
  d->addWidget(new QLabel(u"mm"_s, pnlDepths), 1, 3);

  QGridLayout* o = grid(pnlOther);
  r = 0;
  for (auto [e, unit, caption] : {std::tuple{&edtSfcArea, &lblSfcUnit, u"Surface area"_s},
                                  {&edtVolume, &lblVolUnit, u"Volume"_s},
                                  {&edtWeight, &lblWtUnit, u"Weight"_s}}) {
    *e = edit(pnlOther, QString());
    *unit = new QLabel(pnlOther);
    o->addWidget(new QLabel(caption, pnlOther), r, 0);
    o->addWidget(*e, r, 1);
    o->addWidget(*unit, r++, 2);
  }
  // The panel is hidden, but its fields still carry area, volume and weight from loadProduct to
  // writeProduct.
  pnlOther->hide();
  outer->addStretch(1);

  // Single shot, restarted by each edit: the check runs 1.5 seconds after the last change, so
  // half-typed numbers are not judged at each key.
  tim = new QTimer(this);
  tim->setSingleShot(true);
  tim->setInterval(1500);
  connect(tim, &QTimer::timeout, this, [this] { timTimer(); });
}

// Returns 0 for a style without materials, -1 when no listed material is selected, and otherwise
// the material's id. writeProduct relies on the negative value to leave the stored style alone.
int32_t TfraProdSpecPallet::MatlID() const {
  if (fStyle != 1 && fStyle != 2) return 0;
  return cmbMatl->currentIndex() < 0 ? -1 : cmbMatl->currentData().toInt();
}

double TfraProdSpecPallet::thickness() const {
  int32_t t = 0;
  return TryStrToInt(cmbThick->currentText().trimmed(), t) ? t : 5;
}

// The first depth is fixed at 0.5 mm and has no field. writeProduct uses the same value for index
// 0, so the two must change together.
PalletChoice TfraProdSpecPallet::choice() const {
  PalletChoice c;
  c.style = fStyle;
  c.material = MatlID();
  c.thick = thickness();
  c.pcb = readUserFloat(edtThick);
  c.depths = {0.5, readUserFloat(edtDepth1), readUserFloat(edtDepth2), readUserFloat(edtDepth3)};
  return c;
}

void TfraProdSpecPallet::loadProduct() {
  const TtrnProduct& p = *fProduct;
  if (!p.IsPallet()) return;
  // The style number combines style and material: 203 is style 2 with material 3. Material ids
  // must stay below 100 for this split to work.
  fStyle = p.StyleID() / 100;
  const bool matl = fStyle == 1 || fStyle == 2;
  pnlSize->show();
  pnlMatl->setVisible(matl);
  pnlDepths->setVisible(fStyle == 2);
  pnlOther->hide();
  for (auto [e, v] : {std::pair{edtSizeX, p.SizeX()}, {edtSizeY, p.SizeY()}})
    e->setText(userFloat(u"0."_s + QString(SizeDecimals(v), u'0'), v));
  lblBrd->setText(QString::number(p.BoardRot()));
  lblFlipped->setVisible(p.Flipped());
  if (matl) {
    // An id that is not in the list gives index -1, so nothing is selected and MatlID() returns
    // -1.
    cmbMatl->setCurrentIndex(cmbMatl->findData(p.StyleID() % 100));
    const int t = cmbThick->findText(QString::number(Round(p.MechSizeZ())).rightJustified(3, u' '));
    if (t >= 0) cmbThick->setCurrentIndex(t);
    // For a pallet, Reduction holds the PCB thickness in thousandths of a mm, so 1600 shows as
    // 1.6, and Polish holds the Pb-free mark.
    edtThick->setText(userFloat(u"0.0##"_s, p.Reduction() / 1000.0));
    chkPb->setChecked(p.Polish());
  }
  if (fStyle == 2) {
    edtDepth1->setText(userFloat(u"0.0##"_s, p.Depth(1)));
    edtDepth2->setText(userFloat(u"0.0##"_s, p.Depth(2)));
    edtDepth3->setText(userFloat(u"0.0##"_s, p.Depth(3)));
  }
  for (auto [e, unit, m] : {std::tuple{edtSfcArea, lblSfcUnit, AreaShown(p.MechSfcArea())},
                            {edtVolume, lblVolUnit, VolumeShown(p.MechVolume())},
                            {edtWeight, lblWtUnit, WeightShown(p.Weight())}}) {
    // Text and unit must be set as a pair, because writeProduct converts the number back according
    // to the unit in the label.
    e->setText(MeasureFieldText(m));
    unit->setText(m.unit);
  }
  // Called directly so that the calculated fields are right at once, without waiting for the
  // timer. A rule problem in the loaded pallet is also shown here.
  timTimer();
}

void TfraProdSpecPallet::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsPallet()) return;
  // The stored style stays unless a listed material is chosen: a pallet of another style, or of
  // a material this list lacks, keeps what it had.
  p.SetSizeX(static_cast<float>(readUserFloat(edtSizeX)));
  p.SetSizeY(static_cast<float>(readUserFloat(edtSizeY)));
  p.SetBoardRot(StrToIntDef(lblBrd->text().trimmed(), 0));
  // The label's visibility is the stored flag. isVisibleTo is used so that the answer does not
  // depend on whether this tab is in front.
  p.SetFlipped(lblFlipped->isVisibleTo(this));
  if (pnlMatl->isVisibleTo(this)) {
    if (MatlID() >= 0) {
      // Joins what loadProduct split: material 3 in style 2 gives 203.
      p.SetStyleID(MatlID() + fStyle * 100);
      p.SetStyleName(cmbMatl->currentText());
    }
    p.SetMechSizeZ(static_cast<float>(thickness()));
    p.SetReduction(static_cast<int32_t>(Round(readUserFloat(edtThick) * 1000)));
    p.SetPolish(chkPb->isChecked());
  } else {
    p.SetMechSizeZ(0);
    p.SetReduction(0);
  }
  // Only a style with pocket depths stores them, in thousandths of a mm, so 1.25 becomes 1250 and
  // the fixed first depth 500. With the panel hidden, all four are set to 0.
  const bool depths = pnlDepths->isVisibleTo(this);
  const double values[] = {0.5, readUserFloat(edtDepth1), readUserFloat(edtDepth2),
                           readUserFloat(edtDepth3)};
  for (int i = 0; i < 4; ++i) {
    if (depths)
      p.SetDepthUm(i, static_cast<int32_t>(Round(values[i] * 1000)));
    else
      p.SetDepth(i, 0);
  }
  p.SetMechSfcArea(static_cast<float>(AreaToDm2(readUserFloat(edtSfcArea), lblSfcUnit->text())));
  p.SetMechVolume(static_cast<float>(VolumeToCm3(readUserFloat(edtVolume), lblVolUnit->text())));
  p.SetWeight(WeightToGrams(readUserFloat(edtWeight), lblWtUnit->text()));
}

// Stops a pending check even during loading, but starts a new one only for an edit. The change is
// reported later, by timTimer.
void TfraProdSpecPallet::ProductChange(QObject*) {
  if (!fProduct) return;
  tim->stop();
  if (fProduct && !fLoading) tim->start();
}

void TfraProdSpecPallet::timTimer() {
  tim->stop();
  // Remembered before the guard is set, so that the last line can tell a user's edit from a call
  // made during loading.
  const bool wasLoading = fLoading;
  {
    // The setText calls below fire textChanged. With fLoading set, ProductChange does not start
    // the timer again for them.
    LoadingGuard guard(fLoading);
    double d1 = readUserFloat(edtDepth1), d2 = readUserFloat(edtDepth2),
           d3 = readUserFloat(edtDepth3);
    // The depths are written back to the fields before choice() reads them, so PalletProblem
    // judges the normalised values.
    NormalisePalletDepths(d1, d2, d3);
    edtDepth1->setText(userFloat(u"0.0##"_s, d1));
    edtDepth2->setText(userFloat(u"0.0##"_s, d2));
    edtDepth3->setText(userFloat(u"0.0##"_s, d3));
    edtSfcL->setText(userFloat(u"0.0#"_s, SfcL()));
    edtSfcU->setText(userFloat(u"0.0#"_s, SfcU()));
    edtTravel->setText(userFloat(u"0.0#"_s, Travel()));
    // The vertical stiffeners depend on the width and the horizontal ones on the length.
    lblStiffY->setText(PalletStiffenerText(u"Stiffeners: vert: "_s, readUserFloat(edtSizeY), 20));
    lblStiffX->setText(PalletStiffenerText(u"horizontal: "_s, readUserFloat(edtSizeX), 42));
    // Only pallets with a material have rules to break.
    const QString problem = fStyle == 1 || fStyle == 2 ? PalletProblem(choice()) : QString();
    if (!problem.isEmpty()) ShowMsg(problem, MsgKind::Error);
  }
  if (!wasLoading) notifyChange(true);
}

void TfraProdSpecPallet::EnableProductControls(bool Editable) {
  for (QComboBox* c : {cmbMatl, cmbThick}) c->setEnabled(Editable);
  chkPb->setEnabled(Editable);
  // Finds the fields in all panels, hidden ones included. A new calculated field would become
  // editable unless its object name is added to this test.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    const QString n = e->objectName();
    setEditable(e, Editable && n != u"edtSfcL"_s && n != u"edtSfcU"_s && n != u"edtTravel"_s);
  }
}

#include "moc_fraProdSpecPallet.cpp"
