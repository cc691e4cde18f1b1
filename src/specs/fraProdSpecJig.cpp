/*
 * Shows and edits a test fixture and packs its jig, style and material choices into one style ID
 * plus a readable name. Loading takes the ID apart to set the lists and buttons, and writing
 * builds ID and name again from the controls, so the two must change together. Edits go through
 * ProductChange, which first adapts captions and visibility to the current choices and then
 * notifies. Enabling the controls reopens what the two Disable methods close, so those have to be
 * called after it.
 */
#include "specs/fraProdSpecJig.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "specs/ProdSpecFields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The integrated jig of the current line first; the legacy jigs; a custom size last.
const char16_t* const kJigs[] = {
    u"Velkor Integrated Test Jig", u"Legacy box jig",  u"Legacy jig 15/26",
    u"Legacy jig 12/20",           u"Legacy jig 8/12", u"Custom size"};
// The position plus 1 is the material code in the style ID, and 0 means a material known by name
// alone. Reordering the list would change the meaning of stored IDs. The last entry, code 4, is
// what loadProduct selects for the integrated jig.
const char16_t* const kMaterials[] = {u"Transparent plastic", u"Brown bakelite", u"Black bakelite",
                                      u"Black photopolymer plastic"};
// Must equal the length of kJigs: JigCode and loadProduct both use it to count from the list's
// end.
constexpr int kJigCount = 6;
}  // namespace

TfraProdSpecJig::TfraProdSpecJig(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(3);
  // A width of 0 sets no limit, which the remark field uses. Fields start read-only.
  auto edit = [&](const QString& hint, bool integer = false, int width = 70) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setToolTip(hint);
    if (width) e->setMaximumWidth(width);
    if (integer) e->setValidator(new QIntValidator(0, 9999999, e));
    connect(e, &QLineEdit::textChanged, this, [this, e] { ProductChange(e); });
    return e;
  };
  auto pairRow = [&](int r, QLabel* caption, QLineEdit* x, QLineEdit* y) {
    g->addWidget(caption, r, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(x);
    h->addWidget(new QLabel(u"Y"_s, this));
    h->addWidget(y);
    h->addWidget(new QLabel(u"mm"_s, this));
    h->addStretch(1);
    g->addLayout(h, r, 1);
  };
  auto single = [&](int r, const QString& caption, QWidget* w, const QString& unit = {}) {
    g->addWidget(new QLabel(caption, this), r, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(w);
    if (!unit.isEmpty()) h->addWidget(new QLabel(unit, this));
    h->addStretch(1);
    g->addLayout(h, r, 1);
  };
  int r = 0;
  edtSizeX = edit(u"Width of test fixture plate"_s);
  edtSizeY = edit(u"Height of test fixture plate"_s);
  pairRow(r++, new QLabel(u"Fixture size: X"_s, this), edtSizeX, edtSizeY);
  edtThickness = edit(u"Fixture plate thickness"_s, true, 50);
  single(r++, u"Thickness"_s, edtThickness, u"mm"_s);
  edtActiveX = edit(u"Width of area where pins may be placed"_s);
  edtActiveY = edit(u"Height of area where pins may be placed"_s);
  pairRow(r++, new QLabel(u"Active area: X"_s, this), edtActiveX, edtActiveY);
  edtHoleX = edit(u"Distance between fixture mounting holes"_s);
  edtHoleY = edit(u"Distance between fixture mounting holes"_s);
  lblHole = new QLabel(u"Fixture holes: X"_s, this);
  pairRow(r++, lblHole, edtHoleX, edtHoleY);
  edtDia = edit(u"Diameter of fixture mounting holes"_s, false, 60);
  single(r++, u"Hole dia"_s, edtDia, u"mm"_s);
  edtOffset = edit(u"Distance from back edge of active area to center of press shaft"_s, false, 60);
  single(r++, u"Press point offset"_s, edtOffset, u"mm"_s);
  edtGuides = edit(u"Qty guide/support/press pins in fixture"_s, true, 60);
  edtPins = edit(u"Qty test pins in fixture"_s, true, 60);
  {
    g->addWidget(new QLabel(u"Guide pins"_s, this), r, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(edtGuides);
    h->addWidget(new QLabel(u"Pins"_s, this));
    h->addWidget(edtPins);
    h->addStretch(1);
    g->addLayout(h, r++, 1);
  }
  pnlSide = new QWidget(this);
  {
    auto* h = new QHBoxLayout(pnlSide);
    h->setContentsMargins(0, 0, 0, 0);
    // With pnlSide as parent these two form a radio group of their own; the style buttons sit in
    // grpStyle, so picking a style does not clear the side.
    rbTop = new QRadioButton(u"Upper"_s, pnlSide);
    rbBot = new QRadioButton(u"Lower"_s, pnlSide);
    h->addWidget(rbTop);
    h->addWidget(rbBot);
    h->addStretch(1);
    for (QRadioButton* b : {rbTop, rbBot})
      connect(b, &QRadioButton::toggled, this, [this, b] { ProductChange(b); });
  }
  single(r++, u"Fixture mounted"_s, pnlSide);
  lblJig = new QLabel(u"Test jig style"_s, this);
  cmbStyle = new QComboBox(this);
  for (const char16_t* t : kJigs) cmbStyle->addItem(QString::fromUtf16(t));
  cmbStyle->setCurrentIndex(-1);
  connect(cmbStyle, &QComboBox::currentIndexChanged, this, [this] { ProductChange(cmbStyle); });
  g->addWidget(lblJig, r, 0);
  g->addWidget(cmbStyle, r++, 1);
  lblMatl = new QLabel(u"Fixture material"_s, this);
  cmbMatl = new QComboBox(this);
  cmbMatl->setEditable(true);  // a material of the customer's own may be typed
  for (const char16_t* t : kMaterials) cmbMatl->addItem(QString::fromUtf16(t));
  cmbMatl->setCurrentIndex(-1);
  // Follows the text and not the index, because a typed material need not change the index.
  connect(cmbMatl, &QComboBox::currentTextChanged, this, [this] { ProductChange(cmbMatl); });
  g->addWidget(lblMatl, r, 0);
  g->addWidget(cmbMatl, r++, 1);
  grpStyle = new QGroupBox(u"Fixture style"_s, this);
  {
    auto* h = new QHBoxLayout(grpStyle);
    rbFlat = new QRadioButton(u"Lower - flat"_s, grpStyle);
    rbBox = new QRadioButton(u"Lower - box"_s, grpStyle);
    rbWide = new QRadioButton(u"Upper - wide"_s, grpStyle);
    rbNarrow = new QRadioButton(u"Upper - narrow"_s, grpStyle);
    for (QRadioButton* b : {rbFlat, rbBox, rbWide, rbNarrow}) {
      h->addWidget(b);
      connect(b, &QRadioButton::toggled, this, [this, b] { ProductChange(b); });
    }
  }
  g->addWidget(grpStyle, r++, 0, 1, 2);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(u"Fixture style:"_s, this));
    h->addWidget(lblStyle = new QLabel(this));
    h->addStretch(1);
    g->addLayout(h, r++, 0, 1, 2);
  }
  chkCover = new QCheckBox(this);
  connect(chkCover, &QCheckBox::toggled, this, [this] { ProductChange(chkCover); });
  lblCover = new QLabel(u"Protective cover"_s, this);
  edtConn = edit(QString(), true, 50);
  lblConn = new QLabel(u"Connectors"_s, this);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(chkCover);
    h->addWidget(lblCover);
    h->addSpacing(20);
    h->addWidget(lblConn);
    h->addWidget(edtConn);
    h->addStretch(1);
    g->addLayout(h, r++, 0, 1, 2);
  }
  edtRemark = edit(QString(), false, 0);
  single(r++, u"Remarks"_s, edtRemark);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(u"PCB center at:"_s, this));
    h->addWidget(lblBrd = new QLabel(this));
    h->addStretch(1);
    g->addLayout(h, r++, 0, 1, 2);
  }
  lblFlipped = new QLabel(u"PCB is flipped (top side down)"_s, this);
  lblFlipped->hide();
  g->addWidget(lblFlipped, r++, 0, 1, 2);
  g->setRowStretch(r, 1);
  g->setColumnStretch(1, 1);
  // Read-only until a window makes the frame editable.
  for (QWidget* w : {static_cast<QWidget*>(cmbStyle), static_cast<QWidget*>(cmbMatl), static_cast<QWidget*>(chkCover),
                     static_cast<QWidget*>(grpStyle), pnlSide})
    w->setEnabled(false);
}

// Index 0 gives code 5 and the last index, 5, gives code 0. Legacy jig 12/20 at index 3 gives 6 -
// 1 - 3 = 2; no selection, index -1, gives 6.
int32_t TfraProdSpecJig::JigCode() const {
  return kJigCount - 1 - cmbStyle->currentIndex();
}

// The hundreds digit of the style ID: 1 and 2 are lower fixtures, 6 and 7 upper ones, and 0 means
// that no button is checked.
int32_t TfraProdSpecJig::fixtureStyleCode() const {
  if (rbFlat->isChecked()) return 1;
  if (rbBox->isChecked()) return 2;
  if (rbNarrow->isChecked()) return 6;
  if (rbWide->isChecked()) return 7;
  return 0;
}

void TfraProdSpecJig::loadProduct() {
  const TtrnProduct& p = *fProduct;
  if (!p.IsTestFixture()) return;
  edtSizeX->setText(userFloat(u"0.0"_s, p.SizeX()));
  edtSizeY->setText(userFloat(u"0.0"_s, p.SizeY()));
  // Whole millimetres; halves go to the even neighbour.
  edtThickness->setText(QString::number(Round(p.JigThickness() / 1000.0)));
  edtActiveX->setText(userFloat(u"0.0##"_s, p.JigActiveSizeX()));
  edtActiveY->setText(userFloat(u"0.0##"_s, p.JigActiveSizeY()));
  edtHoleX->setText(userFloat(u"0.0##"_s, p.JigHoleSizeX()));
  edtHoleY->setText(userFloat(u"0.0##"_s, p.JigHoleSizeY()));
  // Stored in thousandths of a millimetre: 3175 shows as 3.175.
  edtDia->setText(userFloat(u"0.0##"_s, p.JigHoleDia() / 1000.0));
  edtOffset->setText(userFloat(u"0.0##"_s, p.JigPressPt()));
  edtGuides->setText(QString::number(p.JigGuides()));
  edtPins->setText(QString::number(p.JigPins()));
  (p.JigTopSide() ? rbTop : rbBot)->setChecked(true);
  lblHole->setText(p.JigTopSide() ? u"Slide holes: X"_s : u"Fixture holes: X"_s);
  // The remark is kept in the product's JigConn; the number of connectors is the separate
  // JigConnCnt.
  edtRemark->setText(p.JigConn());
  lblBrd->setText(p.JigBoardPos());
  lblFlipped->setVisible(p.Flipped());
  chkCover->setChecked(p.JigCover());
  edtConn->setText(QString::number(p.JigConnCnt()));

  // Takes the style ID apart: 2603 gives c = 2, f = 603 / 100 = 6 and, further down, e = 3, which
  // is Legacy jig 12/20, upper narrow, black bakelite.
  const int32_t c = p.StyleID() / 1000;
  const int32_t f = p.StyleID() % 1000 / 100;
  chkCover->setVisible(c != 5);
  lblCover->setVisible(c != 5);
  // The reverse of JigCode: c = 2 gives 6 - 2 - 1 = 3. A code above 5 falls outside the list and
  // leaves nothing selected.
  const int position = kJigCount - c - 1;
  cmbStyle->setCurrentIndex(position >= 0 && position < kJigCount ? position : -1);
  lblStyle->setText(c == 5 ? cmbStyle->currentText() : p.StyleName());
  // The integrated jig is always made of black photopolymer.
  const int32_t e = c == 5 ? 4 : p.StyleID() % 100;
  cmbMatl->setCurrentIndex(e >= 1 && e <= 4 ? e - 1 : -1);
  // Material 0 is known by its name alone, to which writeProduct adds words for jig size and
  // style. They are cut off here, so "Aluminium 12/20 Flat" becomes "Aluminium"; left in, they
  // would be added again at the next write. The text has to be set after setCurrentIndex(-1),
  // which empties the edit line.
  if (e == 0) {
    static const QRegularExpression kWords(u"8/12|12/20|15/26|Flat|Box|Submerged"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    cmbMatl->setEditText(QString(p.StyleName()).remove(kWords).trimmed());
  }
  (f == 2 ? rbBox : f == 6 ? rbNarrow : f == 7 ? rbWide : rbFlat)->setChecked(true);
  // Set after the style buttons, whose toggled signals can run refresh and change the same
  // captions and visibility.
  rbFlat->setText(c == 4 ? u"Lower w/PCB"_s : u"Lower - flat"_s);
  rbNarrow->setText(c == 2 ? u"Upper - narrow"_s : u"Upper"_s);
  rbWide->setVisible(c == 2);
  edtConn->setVisible(f == 2);
  lblConn->setVisible(f == 2);
}

void TfraProdSpecJig::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsTestFixture()) return;
  p.SetSizeX(static_cast<float>(readUserFloat(edtSizeX)));
  p.SetSizeY(static_cast<float>(readUserFloat(edtSizeY)));
  p.SetJigConn(edtRemark->text());
  p.SetJigActiveSizeX(static_cast<float>(readUserFloat(edtActiveX)));
  p.SetJigActiveSizeY(static_cast<float>(readUserFloat(edtActiveY)));
  // Rounded, because the floating-point product may fall just short of the whole number and a bare
  // cast would then lose 1.
  p.SetJigHoleDia(static_cast<int32_t>(Round(readUserFloat(edtDia) * 1000)));
  p.SetJigHoleSizeX(static_cast<float>(readUserFloat(edtHoleX)));
  p.SetJigHoleSizeY(static_cast<float>(readUserFloat(edtHoleY)));
  p.SetJigPressPt(static_cast<float>(readUserFloat(edtOffset)));
  p.SetJigGuides(readUserInt(edtGuides));
  p.SetJigPins(readUserInt(edtPins));
  p.SetJigThickness(readUserInt(edtThickness) * 1000);
  p.SetJigTopSide(rbTop->isChecked());
  p.SetJigCover(chkCover->isChecked());
  p.SetJigConnCnt(readUserInt(edtConn));

  // Builds name and ID side by side. The integrated jig (5) and no selection (6) keep the list's
  // text as name and store 5000 or 6000, with material and style 0.
  const int32_t code = JigCode();
  QString name = cmbStyle->currentText();
  int32_t style = 0, material = 0;
  if (code < 5) {
    name = cmbMatl->currentText();
    // Looks for a listed material anywhere in the text, ignoring case. The first hit gives the
    // code; without one it stays 0 and loadProduct falls back on the name.
    for (int i = 0; i < 4; ++i)
      if (name.contains(QString::fromUtf16(kMaterials[i]), Qt::CaseInsensitive)) {
        material = i + 1;
        break;
      }
    // These suffixes are what kWords in loadProduct strips, so a new one has to be added there as
    // well. Jig codes 0 and 4 add no size.
    if (code == 1) name += u" 8/12"_s;
    if (code == 2) name += u" 12/20"_s;
    if (code == 3) name += u" 15/26"_s;
    style = fixtureStyleCode();
    if (style == 1 || style == 6) name += u" Flat"_s;
    if (style == 2) name += u" Box"_s;
  }
  p.SetStyleName(name);
  // Material stays within 0 to 4 and style within 0 to 7, so the digits cannot run into each
  // other: 3 + 6 * 100 + 2 * 1000 = 2603.
  p.SetStyleID(material + style * 100 + code * 1000);
}

// Works from the controls and not from the product, so the form follows an edit before it is
// written back. With no selection a is 6, which hides the style group and the cover just as the
// integrated jig does.
void TfraProdSpecJig::refresh() {
  const int32_t a = JigCode();
  grpStyle->setVisible(a < 5 && fEditable);
  rbFlat->setText(a == 4 ? u"Lower w/PCB"_s : u"Lower - flat"_s);
  rbNarrow->setText(a == 2 ? u"Upper - narrow"_s : u"Upper"_s);
  rbWide->setVisible(a == 2);
  chkCover->setVisible(a < 5);
  lblCover->setVisible(a < 5);
  const bool conn = rbBox->isChecked() || a == 4;
  edtConn->setVisible(conn);
  lblConn->setVisible(conn);
  lblHole->setText(rbTop->isChecked() ? u"Slide holes: X"_s : u"Fixture holes: X"_s);
}

// There is no fLoading test here, so refresh also runs while loadProduct is filling the controls
// and may see them half set.
void TfraProdSpecJig::ProductChange(QObject*) {
  if (!fProduct || !fProduct->IsTestFixture()) return;
  refresh();
  notifyChange(fOstrelMode || fCreatorMode);
}

// SetCreatorMode just stores its flag, so it has to be called before this. In that mode the guide
// and pin fields are skipped and keep the state they had, which is read-only from the constructor
// on.
void TfraProdSpecJig::EnableProductControls(bool Editable) {
  fEditable = Editable;
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    if (e->parent() == cmbMatl) continue;                            // the material box's own line
    if (fCreatorMode && (e == edtGuides || e == edtPins)) continue;  // the designer counts them
    setEditable(e, Editable);
  }
  for (QWidget* w : {static_cast<QWidget*>(cmbStyle), static_cast<QWidget*>(cmbMatl),
                     static_cast<QWidget*>(chkCover), static_cast<QWidget*>(grpStyle), pnlSide})
    w->setEnabled(Editable);
  // Enabling the panel is not enough: Qt remembers a widget that was disabled by its own call, as
  // DisableFixtureSize does with rbTop and rbBot, and keeps it disabled when its parent is
  // enabled.
  for (QRadioButton* b : findChildren<QRadioButton*>()) b->setEnabled(Editable);
  for (QWidget* w : {static_cast<QWidget*>(cmbMatl), static_cast<QWidget*>(lblMatl),
                     static_cast<QWidget*>(cmbStyle), static_cast<QWidget*>(lblJig)})
    w->setVisible(Editable);
  grpStyle->setVisible(Editable && cmbStyle->currentIndex() != 0);
}

// Locks the frame for v = false as well, so whoever leaves variant mode must call
// EnableProductControls(true) before editing.
void TfraProdSpecJig::SetVariantMode(bool v) {
  fVariantMode = v;
  EnableProductControls(false);  // a fixture is never edited as a variant
}

// Call this after loading, since it goes by the side checked at that moment: an upper fixture
// keeps its Y size as it was, a lower one has it closed too.
void TfraProdSpecJig::DisableFixtureSize() {
  for (QLineEdit* e : {edtActiveX, edtActiveY, edtSizeX, edtHoleX, edtHoleY, edtDia})
    setEditable(e, false);
  rbTop->setEnabled(false);
  rbBot->setEnabled(false);
  if (!rbTop->isChecked()) setEditable(edtSizeY, false);
}

void TfraProdSpecJig::DisableBoardPlacement() {
  setEditable(edtOffset, false);
}

// Reports the first problem found, in the order thickness, size, active area. Having no product
// blocks saving without a message, while a product of another kind passes unchecked.
bool TfraProdSpecJig::CanSave() {
  if (!fProduct) return false;
  if (!fProduct->IsTestFixture()) return true;
  QString problem;
  if (readUserInt(edtThickness) <= 0)
    problem = u"You must specify a thickness"_s;
  else if (readUserFloat(edtSizeX) <= 0 || readUserFloat(edtSizeY) <= 0)
    problem = u"You must specify a fixture size"_s;
  else if (readUserFloat(edtActiveX) <= 0 || readUserFloat(edtActiveY) <= 0)
    problem = u"You must specify an active area"_s;
  if (problem.isEmpty()) return true;
  ShowMsg(problem, MsgKind::Error);
  return false;
}

#include "moc_fraProdSpecJig.cpp"
