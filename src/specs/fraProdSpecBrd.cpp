/*
 * Shows and edits the bare-board data of a product: size, stackup, finish, solder mask, legend,
 * drilling and edge options, and for a film (type 21) the size alone. loadProduct copies the
 * product into the controls, user input goes through ProductChange, and writeProduct copies the
 * controls back. The stackup lives outside the controls, in fStackupTag, fBuild and fBuildChanged,
 * which the stackup methods must update together. Choosing a stackup can change the product's type
 * at once, before any save, because AdjustHeightForProdType asks the product which rows to show.
 * Lists must be filled before IDs are selected in them, or the selection finds nothing.
 */
#include "specs/fraProdSpecBrd.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"
#include "widgets/OpenDocument.h"
#include "specs/ProdSpecFields.h"
#include "specs/ProdSpecSession.h"
#include "specs/dlgConfigBevel.h"
#include "specs/dlgSelectStackup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// True when type is kind itself or one of its variants at kind + 2 and kind + 3. For kind 1 that
// accepts 1, 3 and 4, but not 2. SelectStackup uses it to keep a variant type when the new build
// is of the same family.
bool inFamily(int32_t kind, int32_t type) {
  return type == kind || type == kind + 2 || type == kind + 3;
}
}  // namespace

// Builds the whole control tree once, with everything locked: edits read-only, combos and check
// boxes disabled. Rows are never rebuilt for another product type; later calls only show, hide and
// enable what is created here.
TfraProdSpecBrd::TfraProdSpecBrd(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(2);
  // Width 0 means no width limit. textEdited fires for typing but not for setText, so filling the
  // fields from a product does not come back as a user change.
  auto edit = [&](QWidget* owner, int width = 70) {
    auto* e = new QLineEdit(owner);
    e->setReadOnly(true);
    if (width) e->setMaximumWidth(width);
    connect(e, &QLineEdit::textEdited, this, [this, e] { ProductChange(e); });
    // A value longer than its field shows its start, as it is read, not the end setText scrolls to;
    // while the user edits, the cursor stays where the typing is.
    connect(e, &QLineEdit::textChanged, e, [e] {
      if (e->isReadOnly()) e->setCursorPosition(0);
    });
    return e;
  };
  // activated fires only when the user picks an item, so selecting an ID from code never reaches
  // ProductChange. The box starts hidden because a read-only edit in the same cell shows the value
  // until editing begins.
  auto combo = [&](QWidget* owner) {
    auto* c = new QComboBox(owner);
    c->setEnabled(false);
    c->hide();
    c->setMaxVisibleItems(30);  // every item at once
    connect(c, &QComboBox::activated, this, [this, c] { ProductChange(c); });
    return c;
  };
  auto label = [&](QWidget* owner, const QString& text) { return new QLabel(text, owner); };

  pnlTop = new QWidget(this);
  auto* t = new QGridLayout(pnlTop);
  t->setContentsMargins(0, 0, 0, 0);
  t->setVerticalSpacing(2);
  int row = 0;
  t->addWidget(lblSize = label(pnlTop, u"Board size: X"_s), row, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(edtSizeX = edit(pnlTop));
    h->addWidget(label(pnlTop, u"Y"_s));
    h->addWidget(edtSizeY = edit(pnlTop));
    h->addWidget(label(pnlTop, u"mm"_s));
    h->addStretch(1);
    t->addLayout(h, row++, 1);
  }
  // The stackup rows sit in a widget of their own so that a film can hide them in one call while
  // the size row above stays.
  rowStackup = new QWidget(pnlTop);
  {
    auto* h = new QGridLayout(rowStackup);
    h->setContentsMargins(0, 0, 0, 0);
    h->setVerticalSpacing(2);
    int r = 0;
    h->addWidget(lblStackup = label(rowStackup, u"Stackup"_s), r, 0);
    auto* sh = new QHBoxLayout;
    sh->addWidget(edtStackup = edit(rowStackup, 0));
    btnSelect = new QPushButton(u"Select"_s, rowStackup);
    btnSelect->hide();
    connect(btnSelect, &QPushButton::clicked, this, [this] { SelectStackup(); });
    sh->addWidget(btnSelect);
    h->addLayout(sh, r++, 1, 1, 2);
    lblFinish = label(rowStackup, u"<a href=\"FINISH\">Surface finish</a>"_s);
    connect(lblFinish, &QLabel::linkActivated, this, [] { OpenDocument(ManualPageUrl(u"FINISH"_s)); });
    h->addWidget(lblFinish, r, 0);
    // Combo and edit share one grid cell. EnableProductControls shows the combo while editing and
    // the edit otherwise; showing both would draw one over the other. The mask, legend and cover
    // rows work the same way.
    h->addWidget(cmbFinish = combo(rowStackup), r, 1, 1, 2);
    h->addWidget(edtFinish = edit(rowStackup, 0), r++, 1, 1, 2);
    h->addWidget(label(rowStackup, u"Top"_s), r, 1);
    h->addWidget(label(rowStackup, u"Bottom"_s), r++, 2);
    h->addWidget(label(rowStackup, u"Soldermask"_s), r, 0);
    h->addWidget(cmbSolderT = combo(rowStackup), r, 1);
    h->addWidget(edtSolderT = edit(rowStackup, 0), r, 1);
    h->addWidget(cmbSolderB = combo(rowStackup), r, 2);
    h->addWidget(edtSolderB = edit(rowStackup, 0), r++, 2);
    h->addWidget(label(rowStackup, u"Legend"_s), r, 0);
    h->addWidget(cmbLegendT = combo(rowStackup), r, 1);
    h->addWidget(edtLegendT = edit(rowStackup, 0), r, 1);
    h->addWidget(cmbLegendB = combo(rowStackup), r, 2);
    h->addWidget(edtLegendB = edit(rowStackup, 0), r++, 2);
  }
  t->addWidget(rowStackup, row++, 0, 1, 2);
  rowCmt = new QWidget(pnlTop);
  {
    auto* h = new QHBoxLayout(rowCmt);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(lblCmt = label(rowCmt, u"Other spec."_s));
    h->addWidget(edtCmt = edit(rowCmt, 0));
  }
  t->addWidget(rowCmt, row++, 0, 1, 2);
  outer->addWidget(pnlTop);

  pnlBoard = new QWidget(this);
  auto* b = new QVBoxLayout(pnlBoard);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(2);
  pnlMiddle = new QWidget(pnlBoard);
  auto* m = new QGridLayout(pnlMiddle);
  m->setContentsMargins(0, 0, 0, 0);
  m->setVerticalSpacing(2);
  row = 0;
  m->addWidget(label(pnlMiddle, u"Hard gold (cm²)"_s), row, 0);
  m->addWidget(edtGoldT = edit(pnlMiddle), row, 1);
  m->addWidget(edtGoldB = edit(pnlMiddle), row++, 2);
  // Adds one row with a top and a bottom check box and assigns the members through the references.
  // Unlike activated, toggled also fires when code calls setChecked, so loading a product does
  // reach ProductChange, which has to test fLoading.
  auto pair = [&](QLabel*& lbl, const QString& text, QCheckBox*& top, QCheckBox*& bot) {
    m->addWidget(lbl = label(pnlMiddle, text), row, 0);
    for (QCheckBox** c : {&top, &bot}) {
      *c = new QCheckBox(pnlMiddle);
      (*c)->setEnabled(false);
      // The handler needs its own copy of the pointer: c is a loop variable that is gone by the
      // time the signal fires.
      QCheckBox* box = *c;
      connect(box, &QCheckBox::toggled, this, [this, box] { ProductChange(box); });
    }
    m->addWidget(top, row, 1);
    m->addWidget(bot, row++, 2);
  };
  pair(lblPeel, u"Peel-off mask"_s, chkPeelTop, chkPeelBot);
  pair(lblDRout, u"Depth routing"_s, chkDRoutT, chkDRoutB);
  rowStiff = new QWidget(pnlMiddle);
  pair(lblStiff, u"Flex stiffener"_s, chkStiffT, chkStiffB);
  rowCover = new QWidget(pnlMiddle);
  m->addWidget(lblCovLay = label(pnlMiddle, u"Cover layer"_s), row, 0);
  m->addWidget(cmbCoverT = combo(pnlMiddle), row, 1);
  m->addWidget(edtCoverT = edit(pnlMiddle, 0), row, 1);
  m->addWidget(cmbCoverB = combo(pnlMiddle), row, 2);
  m->addWidget(edtCoverB = edit(pnlMiddle, 0), row++, 2);
  rowTCond = new QWidget(pnlMiddle);
  m->addWidget(lblTCond = label(pnlMiddle, u"Thermal cond."_s), row, 0);
  m->addWidget(edtMinTCond = edit(pnlMiddle), row, 1);
  m->addWidget(lblTCondUnit = label(pnlMiddle, u"W/m-K"_s), row++, 2);
  m->setColumnStretch(3, 1);
  b->addWidget(pnlMiddle);

  auto* bottom = new QGridLayout;
  bottom->setVerticalSpacing(2);
  int r = 0, col = 0;
  // Fills the grid downwards, four boxes to a column, so the order of the calls below sets the
  // layout. The first four land in column 0, and Carbon to Bevel in column 1, rows 0 to 3.
  auto single = [&](QLabel*& lbl, const QString& text, QCheckBox*& chk) {
    chk = new QCheckBox(pnlBoard);
    chk->setEnabled(false);
    QCheckBox* box = chk;
    connect(box, &QCheckBox::toggled, this, [this, box] { ProductChange(box); });
    lbl = label(pnlBoard, text);
    auto* cell = new QHBoxLayout;
    cell->addWidget(chk);
    cell->addWidget(lbl);
    cell->addStretch(1);
    bottom->addLayout(cell, r, col);
    if (++r == 4) {
      r = 0;
      ++col;
    }
  };
  single(lblScoring, u"Scoring"_s, chkScoring);
  single(lblSink, u"Countersink"_s, chkSink);
  single(lblUVias, u"Microvias"_s, chkUVias);
  single(lblSlots, u"Plated slots"_s, chkSlots);
  single(lblCarbon, u"Carbon print"_s, chkCarbon);
  single(lblKapton, u"Kapton tape"_s, chkKapton);
  single(lblHalfMoon, u"Castellated holes"_s, chkHalfMoon);
  single(lblBevel, u"Bevelled edge"_s, chkBevel);
  btnBevel = new QPushButton(pnlBoard);
  btnBevel->hide();
  connect(btnBevel, &QPushButton::clicked, this, [this] { ConfigBevel(); });
  lblBevelConfig = label(pnlBoard, {});
  lblBevelConfig->hide();
  // Row 4 of column 1 is the cell right under the bevel box. The button and the label share it,
  // and updateBevelControls shows one of them at most. Adding or reordering check boxes moves the
  // bevel box away from this cell.
  bottom->addWidget(btnBevel, 4, 1);
  bottom->addWidget(lblBevelConfig, 4, 1);
  b->addLayout(bottom);
  auto* vh = new QHBoxLayout;
  lblVia = label(pnlBoard, u"<a href=\"VIA\">Via fill type</a>"_s);
  connect(lblVia, &QLabel::linkActivated, this, [] { OpenDocument(ManualPageUrl(u"VIA"_s)); });
  vh->addWidget(lblVia);
  // This combo holds the same items for every user, so it is filled here and not in fillLists. Its
  // items carry no IDs: the index itself is the product's via filling value.
  cmbVia = new QComboBox(pnlBoard);
  cmbVia->addItems(ViaFillingItems());
  cmbVia->setEnabled(false);
  cmbVia->hide();
  connect(cmbVia, &QComboBox::activated, this, [this] { ProductChange(cmbVia); });
  vh->addWidget(cmbVia);
  vh->addWidget(edtVia = edit(pnlBoard, 0));
  rowFlex = new QWidget(pnlBoard);
  {
    auto* h = new QHBoxLayout(rowFlex);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(lblFlex = label(rowFlex, u"Flex layers"_s));
    h->addWidget(edtFlex = edit(rowFlex, 40));
  }
  vh->addWidget(rowFlex);
  b->addLayout(vh);
  outer->addWidget(pnlBoard);
  outer->addStretch(1);
  rowCmt->hide();
}

bool TfraProdSpecBrd::isFlexKind() const { return fProduct && fProduct->IsFlex(); }

// Fills the ID lists on first use and again only when the session's office permission differs from
// the one they were built for. Refilling drops each selection, so loadProduct calls this before it
// selects anything.
void TfraProdSpecBrd::fillLists() {
  const bool office = CurrentProdSpecSession().allowOffice;
  if (fListsFilled && office == fListsForOffice) return;
  fListsFilled = true;
  fListsForOffice = office;
  const std::pair<QComboBox*, SpecList> lists[] = {{cmbFinish, SpecList::Finish},   {cmbSolderT, SpecList::SolderMask},
                                                   {cmbSolderB, SpecList::SolderMask}, {cmbLegendT, SpecList::Legend},
                                                   {cmbLegendB, SpecList::Legend},     {cmbCoverT, SpecList::Cover},
                                                   {cmbCoverB, SpecList::Cover}};
  for (const auto& [c, list] : lists) {
    const QSignalBlocker block(c);
    c->clear();
    for (const SpecOption& o : SpecListItems(list, office)) c->addItem(o.text, o.id);
    // A combo box selects the first item added to it when it was empty. Without this reset, an
    // untouched list would report that item's ID as the user's choice.
    c->setCurrentIndex(-1);
  }
}

// Gives the ID a list stands for, whether or not the list contains it. With no selection and
// nothing stored, the missing property converts to 0.
int32_t TfraProdSpecBrd::selectedID(const QComboBox* c) {
  if (c->currentIndex() >= 0) return c->currentData().toInt();
  // An ID the user may not choose (an office-only item) stays what the product had: a
  // read-only pass through the frame must not erase it.
  return c->property("storedID").toInt();
}

// findData returns -1 for an ID that is not in the list, which clears the selection. loadTagged
// relies on that to notice such an ID.
void TfraProdSpecBrd::selectID(QComboBox* c, int32_t id) {
  const QSignalBlocker block(c);
  c->setCurrentIndex(c->findData(id));
}

// Loads one ID-based choice into its combo and its read-only twin. The text is the product's free
// text when the ID is the list's "other" entry, else the selected item's text. If that leaves the
// edit empty, the name stored with the product is shown.
void TfraProdSpecBrd::loadTagged(QComboBox* c, QLineEdit* e, SpecList list, int32_t id, const QString& productName) {
  const int32_t sel = SpecListSelectID(list, id);
  selectID(c, sel);
  // Only an ID without a list entry is remembered. If the product has 9 and the list does not, the
  // index is -1 and storedID becomes 9, which selectedID then returns. For a listed ID it is reset
  // to 0, so a value from the previously loaded product cannot leak in.
  c->setProperty("storedID", c->currentIndex() < 0 && id > 0 ? id : 0);
  c->setProperty("storedName", productName);
  if (id == SpecListOtherID(list))
    e->setText(fProduct->fMatlCmt);
  else
    e->setText(c->currentIndex() < 0 ? QString() : c->currentText());
  if (e->text().isEmpty()) e->setText(productName);
  fitToText(e);
}

void TfraProdSpecBrd::loadProduct() {
  // The destructor adjusts the visible rows on every way out, including the early return for
  // products that are not boards, and after the controls have their final values.
  struct Finally {
    TfraProdSpecBrd* f;
    ~Finally() { f->AdjustHeightForProdType(); }
  } finally{this};
  TtrnProduct& p = *fProduct;
  if (!p.IsEmpty()) fillLists();
  // The parsed build is replaced even for products that return early below, so no build of the
  // previous product stays behind. Clearing fBuildChanged makes writeProduct keep the product's
  // own text until a stackup is chosen.
  fBuild = TCompactBuild(p.Buildup());
  fBuildChanged = false;
  // Besides boards, type 0 and films (21) are loaded. For a film only the size fields are filled;
  // the other controls are left as they were and are hidden.
  if (!(p.IsBoard() || p.ProdTypeID() == 0 || p.ProdTypeID() == 21)) return;
  const int32_t type = p.ProdTypeID();
  lblSize->setText(type == 14 ? u"Frame size: X"_s : type == 21 ? u"Film size: X"_s : u"Board size: X"_s);
  edtSizeX->setText(userFloat(u"0.00"_s, p.SizeX()));
  edtSizeY->setText(userFloat(u"0.00"_s, p.SizeY()));
  if (type != 21) {
    fStackupTag = p.StyleID();
    edtStackup->setText(p.StyleName());
    edtStackup->setToolTip(p.StyleName());
    fitToText(edtStackup);
    lblStackup->setToolTip(p.Buildup() + u"\r\n"_s + p.Build().MaterialText());
    loadTagged(cmbFinish, edtFinish, SpecList::Finish, p.FinishID(), p.FinishName());
    chkScoring->setChecked(p.Scoring());
    chkBevel->setChecked(p.Bevel());
    fBevelAngle = p.BevelAngle();
    fBevelBackoff = p.BevelBackoff();
    // Ticking the bevel box above may already have refreshed the caption, but with the previous
    // product's angle and backoff. This call must follow the two assignments.
    updateBevelControls();
    chkSink->setChecked(p.Countersink());
    chkUVias->setChecked(p.Microvias());
    chkSlots->setChecked(p.PlatedSlots());
    chkCarbon->setChecked(p.Carbon());
    chkKapton->setChecked(p.Kapton());
    chkHalfMoon->setChecked(p.HalfMoon());
    // A stored value outside the list is shown as the nearest end: -1 becomes 0, and a value past
    // the last entry becomes the last one.
    cmbVia->setCurrentIndex(std::clamp(p.ViaFilling(), 0, static_cast<int32_t>(cmbVia->count() - 1)));
    edtVia->setText(cmbVia->currentText());
    edtFlex->setText(QString::number(p.FlexLayers()));
    loadTagged(cmbSolderT, edtSolderT, SpecList::SolderMask, p.SolderTopID(), p.SolderTopName());
    loadTagged(cmbSolderB, edtSolderB, SpecList::SolderMask, p.SolderBotID(), p.SolderBotName());
    loadTagged(cmbLegendT, edtLegendT, SpecList::Legend, p.LegendTopID(), p.LegendTopName());
    loadTagged(cmbLegendB, edtLegendB, SpecList::Legend, p.LegendBotID(), p.LegendBotName());
    edtCmt->setText(p.fMatlCmt);
    edtGoldT->setText(userFloat(u"0.00"_s, p.GoldAreaTop()));
    edtGoldB->setText(userFloat(u"0.00"_s, p.GoldAreaBot()));
    chkPeelTop->setChecked(p.PeelOffTop());
    chkPeelBot->setChecked(p.PeelOffBot());
    chkDRoutT->setChecked(p.DepthRoutT());
    chkDRoutB->setChecked(p.DepthRoutB());
    chkStiffT->setChecked(p.StiffenerTop());
    chkStiffB->setChecked(p.StiffenerBot());
    loadTagged(cmbCoverT, edtCoverT, SpecList::Cover, p.CoverLayerTop(), p.CoverLayerTopName());
    loadTagged(cmbCoverB, edtCoverB, SpecList::Cover, p.CoverLayerBot(), p.CoverLayerBotName());
    edtMinTCond->setText(userFloat(u"0.00"_s, p.MinTCond()));
  }
  // Variant mode stays on across products, so its editable state is applied again to the one just
  // loaded.
  if (fVariantMode) EnableProductControls(true);
}

// Collects the current choices, including IDs kept for items missing from the lists. Saving, the
// save check and the visibility of the comment row all use this one snapshot, so they judge the
// same values.
BrdChoices TfraProdSpecBrd::choices() const {
  BrdChoices c;
  c.stackupTag = fStackupTag;
  c.legendTop = selectedID(cmbLegendT);
  c.legendBot = selectedID(cmbLegendB);
  c.solderTop = selectedID(cmbSolderT);
  c.solderBot = selectedID(cmbSolderB);
  c.finish = selectedID(cmbFinish);
  c.otherText = edtCmt->text();
  return c;
}

// Copies the controls into the product, for boards only; a film edited here is not written. Throws
// EProductSpecError when no build-up text can be found.
void TfraProdSpecBrd::writeProduct() {
  TtrnProduct& p = *fProduct;
  if (!p.IsBoard()) return;
  // The build-up text is settled first: when neither the frame's build nor the catalogue has
  // one, nothing of the product is touched.
  // An unchanged stack-up keeps the product's own text: the parsed copy's normal form may differ
  // from it (a rigid-flex build's thickness read back as that of its flex part).
  QString cbd = fBuildChanged ? fBuild.fCBD : p.Buildup();
  // The catalogue is asked by tag only when the chosen source has no text of its own.
  if (cbd.isEmpty()) cbd = StdBuildupCBD(fStackupTag);
  if (cbd.isEmpty())
    throw EProductSpecError(u"Unable to retrieve compact build description for stackup "_s +
                            QString::number(fStackupTag));

  p.SetSizeX(static_cast<float>(readUserFloat(edtSizeX)));
  p.SetSizeY(static_cast<float>(readUserFloat(edtSizeY)));
  p.SetStyleID(fStackupTag);
  p.SetStyleName(edtStackup->text());
  // Without a stack-up (tag 0) the layer count stays; saving asks for a stack-up anyway.
  if (fStackupTag > 0) p.SetLayers(fStackupTag / 1000);
  // Writes an ID and its name as a pair. The name is the selected item's text; for a kept,
  // unlisted ID it is the name loaded with it, so the two stay matched; with neither, it is
  // whatever the read-only field shows.
  auto tagged = [](QComboBox* c, QLineEdit* e, auto setId, auto setName) {
    const int32_t id = selectedID(c);
    setId(id);
    if (c->currentIndex() >= 0)
      setName(c->currentText());
    else
      setName(c->property("storedID").toInt() > 0 ? c->property("storedName").toString() : e->text());
  };
  tagged(cmbFinish, edtFinish, [&](int32_t v) { p.SetFinishID(v); }, [&](const QString& v) { p.SetFinishName(v); });
  tagged(cmbSolderT, edtSolderT, [&](int32_t v) { p.SetSolderTopID(v); }, [&](const QString& v) { p.SetSolderTopName(v); });
  tagged(cmbSolderB, edtSolderB, [&](int32_t v) { p.SetSolderBotID(v); }, [&](const QString& v) { p.SetSolderBotName(v); });
  tagged(cmbLegendT, edtLegendT, [&](int32_t v) { p.SetLegendTopID(v); }, [&](const QString& v) { p.SetLegendTopName(v); });
  tagged(cmbLegendB, edtLegendB, [&](int32_t v) { p.SetLegendBotID(v); }, [&](const QString& v) { p.SetLegendBotName(v); });
  // The free text is saved only while one of the choices calls for it. Text left over from an
  // "other" choice that was since changed is dropped.
  p.fMatlCmt = OtherChoiceOpen(choices()) ? edtCmt->text() : QString();
  p.SetGoldAreaTop(static_cast<float>(readUserFloat(edtGoldT)));
  p.SetGoldAreaBot(static_cast<float>(readUserFloat(edtGoldB)));
  p.SetScoring(chkScoring->isChecked());
  p.SetPeelOffTop(chkPeelTop->isChecked());
  p.SetPeelOffBot(chkPeelBot->isChecked());
  // The build-up must be stored before the type is taken from p.Build() below, so that the type
  // follows the new text and not the former one.
  p.SetBuildup(cbd);
  const int32_t type = p.ProdTypeID();
  // Only types 1, 3 and 4 take their type from the build here. Other board types keep the one they
  // have.
  if (type == 1 || type == 3 || type == 4) p.SetProdTypeID(p.Build().fProdType);
  // An index of -1, no selection, is stored as 0.
  p.SetViaFilling(cmbVia->currentIndex() > 0 ? cmbVia->currentIndex() : 0);
  p.SetMicrovias(chkUVias->isChecked());
  p.SetPlatedSlots(chkSlots->isChecked());
  p.SetBevel(chkBevel->isChecked());
  p.SetBevelAngle(fBevelAngle);
  p.SetBevelBackoff(fBevelBackoff);
  p.SetCountersink(chkSink->isChecked());
  p.SetCarbon(chkCarbon->isChecked());
  p.SetKapton(chkKapton->isChecked());
  p.SetDepthRoutB(chkDRoutB->isChecked());
  p.SetDepthRoutT(chkDRoutT->isChecked());
  p.SetHalfMoon(chkHalfMoon->isChecked());
  // Stiffeners, flex layers and thermal conductivity are written as off or 0 when their controls
  // are not shown. A value entered before the product changed to a type without them is thereby
  // removed.
  p.SetStiffenerBot(shown(chkStiffB) && chkStiffB->isChecked());
  p.SetStiffenerTop(shown(chkStiffT) && chkStiffT->isChecked());
  tagged(cmbCoverT, edtCoverT, [&](int32_t v) { p.SetCoverLayerTop(v); }, [&](const QString& v) { p.SetCoverLayerTopName(v); });
  tagged(cmbCoverB, edtCoverB, [&](int32_t v) { p.SetCoverLayerBot(v); }, [&](const QString& v) { p.SetCoverLayerBotName(v); });
  p.SetFlexLayers(shown(edtFlex) ? readUserInt(edtFlex) : 0);
  p.SetMinTCond(shown(edtMinTCond) ? static_cast<float>(readUserFloat(edtMinTCond)) : 0.0f);
}

// While the box is ticked, an enabled box gives the button that opens the bevel dialog and a
// disabled one a plain label with the same caption; unticked, neither shows. Call it after any
// change to the box's checked or enabled state, or to the angle or backoff.
void TfraProdSpecBrd::updateBevelControls() {
  const QString caption = BevelCaption(fBevelAngle, fBevelBackoff);
  btnBevel->setText(caption);
  lblBevelConfig->setText(caption);
  btnBevel->setVisible(chkBevel->isChecked() && chkBevel->isEnabled());
  lblBevelConfig->setVisible(chkBevel->isChecked() && !chkBevel->isEnabled());
}

// Shows the rows that fit the product's current type and the edit state. It reads both the product
// and the controls, so it must run after either changes.
void TfraProdSpecBrd::AdjustHeightForProdType() {
  if (!fProduct) return;
  const TtrnProduct& p = *fProduct;
  if (p.ProdTypeID() == 21) {
    rowStackup->hide();
    rowCmt->hide();
    pnlBoard->hide();
    return;
  }
  rowStackup->show();
  pnlBoard->show();
  rowCmt->setVisible(OtherChoiceOpen(choices()) && p.IsBoard());
  const bool flex = p.IsFlex();
  const bool mbb = p.IsMBB();
  for (QWidget* w : {static_cast<QWidget*>(chkStiffT), static_cast<QWidget*>(chkStiffB), static_cast<QWidget*>(lblStiff)})
    w->setVisible(flex);
  // The cover layer pair is switched here and not in EnableProductControls, because it depends on
  // the flex type as well as on editing, and the type can change during an edit when another
  // stackup is chosen.
  const bool editing = fEditable;
  cmbCoverT->setVisible(flex && editing);
  cmbCoverB->setVisible(flex && editing);
  cmbCoverT->setEnabled(flex && editing);
  cmbCoverB->setEnabled(flex && editing);
  edtCoverT->setVisible(flex && !editing);
  edtCoverB->setVisible(flex && !editing);
  lblCovLay->setVisible(flex);
  rowFlex->setVisible(p.IsRigidFlex());
  for (QWidget* w : {static_cast<QWidget*>(edtMinTCond), static_cast<QWidget*>(lblTCond), static_cast<QWidget*>(lblTCondUnit)})
    w->setVisible(mbb);
  // Sent last, so that a listener measuring the frame sees the final set of rows.
  emit OnChangeHt();
}

// Switches the frame between display and editing. In variant mode the size stays locked even when
// Editable is true, while the other choices open up.
void TfraProdSpecBrd::EnableProductControls(bool Editable) {
  fEditable = Editable;
  // A new, empty board gets its lists when it becomes editable, or nothing could be chosen.
  if (Editable) fillLists();
  setEditable(edtSizeX, Editable && !fVariantMode);
  setEditable(edtSizeY, Editable && !fVariantMode);
  for (QComboBox* c : {cmbFinish, cmbSolderT, cmbSolderB, cmbLegendT, cmbLegendB}) {
    c->setEnabled(Editable);
    c->setVisible(Editable);
  }
  // These fields only mirror a combo or the chosen stackup, so they stay read-only even while
  // editing; typing in them would separate the text from the ID.
  for (QLineEdit* e : {edtStackup, edtFinish, edtSolderT, edtSolderB, edtLegendT, edtLegendB, edtVia, edtCoverT, edtCoverB})
    setEditable(e, false);
  for (QLineEdit* e : {edtCmt, edtGoldT, edtGoldB, edtMinTCond, edtFlex}) setEditable(e, Editable);
  // findChildren searches nested panels too, so a check box added anywhere in the frame is
  // covered. The import exceptions below must come after this loop, or it would enable them again.
  for (QCheckBox* c : findChildren<QCheckBox*>()) c->setEnabled(Editable);
  cmbVia->setEnabled(Editable);
  cmbVia->setVisible(Editable);
  btnSelect->setVisible(Editable);
  for (QLineEdit* e : {edtFinish, edtSolderT, edtSolderB, edtLegendT, edtLegendB, edtVia}) e->setVisible(!Editable);
  if (fImportMode) {
    chkPeelTop->setEnabled(false);
    chkPeelBot->setEnabled(false);
  }
  // Must follow the check box loop, since it reads whether the bevel box is enabled.
  updateBevelControls();
  AdjustHeightForProdType();
}

// The flag is set first because EnableProductControls reads it to decide on the size fields.
// Leaving variant mode also ends editing.
void TfraProdSpecBrd::SetVariantMode(bool v) {
  fVariantMode = v;
  EnableProductControls(v);
}

// Works on the figures in the fields, saved or not. Dividing each side in mm by 100 gives dm, so
// the result is in dm²: 100 by 160 gives 1 × 1.6 = 1.6.
float TfraProdSpecBrd::BoxArea() const {
  return static_cast<float>(readUserFloat(edtSizeX) / 100 * readUserFloat(edtSizeY) / 100);
}

int TfraProdSpecBrd::VariantModeHeight() const {
  return pnlBoard->y() + pnlMiddle->height() + lblBevel->y() + lblBevel->height() + 3;
}

// The common handler for user changes, also called by the stackup and bevel methods with their
// button as sender. It runs during loading too, through the check boxes; then it leaves out the
// text copying, the warnings and the row adjustment.
void TfraProdSpecBrd::ProductChange(QObject* sender) {
  if (!fProduct) return;
  updateBevelControls();
  if (!fLoading) {
    if (sender == cmbFinish) edtFinish->setText(cmbFinish->currentText());
    const std::pair<QComboBox*, QLineEdit*> pairs[] = {{cmbSolderT, edtSolderT}, {cmbSolderB, edtSolderB},
                                                       {cmbLegendT, edtLegendT}, {cmbLegendB, edtLegendB},
                                                       {cmbCoverT, edtCoverT},   {cmbCoverB, edtCoverB}};
    for (const auto& [c, e] : pairs)
      if (sender == c) e->setText(c->currentText());
    if (sender == cmbVia) edtVia->setText(cmbVia->currentText());
    const int32_t st = selectedID(cmbSolderT), lt = selectedID(cmbLegendT);
    const int32_t sb = selectedID(cmbSolderB), lb = selectedID(cmbLegendB);
    // Mask and legend IDs are compared directly, and only above 2: 3 and 3 warns, 2 and 2 does
    // not. Testing the sender keeps the message from returning when some unrelated field changes.
    if ((sender == cmbSolderT || sender == cmbLegendT) && st > 2 && st == lt)
      ShowMsg(u"WARNING: Notation color is the same as solder mask color on top side"_s, MsgKind::Information, {},
              false, u"Information"_s);
    if ((sender == cmbSolderB || sender == cmbLegendB) && sb > 2 && sb == lb)
      ShowMsg(u"WARNING: Notation color is the same as solder mask color on bottom side"_s, MsgKind::Information, {},
              false, u"Information"_s);
  }
  if (fImportMode) HighlightControls();
  if (!fLoading) AdjustHeightForProdType();
  // The flag is true for a new size or stackup, and for any change at all when fIsFree or
  // fOstrelMode is set.
  notifyChange(fIsFree || fOstrelMode || sender == edtSizeX || sender == edtSizeY || sender == btnSelect);
}

// Without a product nothing can be saved, and a product that is not a board passes without checks.
// For a board, the first call that finds a problem shows it to the user, so this is not a silent
// query.
bool TfraProdSpecBrd::CanSave() {
  if (!fProduct) return false;
  if (!fProduct->IsBoard()) return true;
  const QString problem = BoardSaveProblem(choices());
  if (problem.isEmpty()) return true;
  ShowMsg(problem, MsgKind::Error);
  return false;
}

// Marks the choices that differ from the plain ones and returns whether at least one was marked.
// It reads the controls and fBuild, not the product's stored values, so unsaved choices count.
bool TfraProdSpecBrd::HighlightControls() {
  // A film shows only its size: the hidden board choices it carries are not marked.
  if (!mayHighlight() || !fProduct->IsBoard()) return false;
  bool any = false;
  // Passes false on as well as true, so each check reports its present state on every run, and
  // collects the method's result on the way.
  auto set = [&](QWidget* w, bool on) {
    mark(w, on);
    any = any || on;
  };
  set(edtFinish, selectedID(cmbFinish) != 6);
  const std::pair<QLabel*, QCheckBox*> labels[] = {{lblScoring, chkScoring}, {lblSink, chkSink},   {lblUVias, chkUVias},
                                                   {lblBevel, chkBevel},     {lblSlots, chkSlots}, {lblCarbon, chkCarbon},
                                                   {lblKapton, chkKapton},   {lblHalfMoon, chkHalfMoon}};
  for (const auto& [l, c] : labels) set(l, c->isChecked());
  set(edtVia, cmbVia->currentIndex() > 0);
  set(lblFlex, readUserInt(edtFlex) > 0);
  // Mask IDs 2 and 6 go unmarked, while the legend loop below exempts 2 and 5. Any other ID is
  // marked, including 0 for no choice.
  for (QComboBox* c : {cmbSolderT, cmbSolderB}) {
    const int32_t id = selectedID(c);
    set(c == cmbSolderT ? edtSolderT : edtSolderB, id != 2 && id != 6);
  }
  for (QComboBox* c : {cmbLegendT, cmbLegendB}) {
    const int32_t id = selectedID(c);
    set(c == cmbLegendT ? edtLegendT : edtLegendB, id != 2 && id != 5);
  }
  set(edtCmt, !edtCmt->text().isEmpty());
  set(edtGoldT, readUserFloat(edtGoldT) > 0);
  set(edtGoldB, readUserFloat(edtGoldB) > 0);
  set(lblPeel, chkPeelTop->isChecked() || chkPeelBot->isChecked());
  set(lblDRout, chkDRoutT->isChecked() || chkDRoutB->isChecked());
  // Flex-only controls are tested only while shown, since their boxes may still hold values that
  // do not apply to this type.
  if (shown(chkStiffT)) set(lblStiff, chkStiffT->isChecked() || chkStiffB->isChecked());
  if (shown(lblCovLay)) set(lblCovLay, selectedID(cmbCoverT) > 2 || selectedID(cmbCoverB) > 2);
  // Without a parsed build there is no copper figure to judge. A maximum of exactly 45 is not
  // marked.
  if (!fBuild.fCBD.isEmpty()) set(edtStackup, fBuild.MaxCu() > 45);
  return any;
}

// Takes over a stackup chosen elsewhere, without opening a dialog. The product's type changes at
// once, while the tag, name and build-up text reach the product only through writeProduct.
void TfraProdSpecBrd::SetStackup(int32_t ID, const QString& Descr, const QString& CBD) {
  if (!fProduct) return;
  fStackupTag = ID;
  edtStackup->setText(Descr);
  edtStackup->setToolTip(Descr);
  fBuild = TCompactBuild(CBD.isEmpty() ? StdBuildupCBD(fProduct->StyleID()) : CBD);
  // From here on writeProduct saves the text in fBuild in place of the product's own.
  fBuildChanged = true;
  lblStackup->setToolTip(fBuild.fCBD + u"\r\n"_s + fBuild.MaterialText());
  // The type must be set before the rows are adjusted, because the flex and other type-dependent
  // rows are chosen by asking the product.
  fProduct->SetProdTypeID(fBuild.fProdType);
  AdjustHeightForProdType();
  ProductChange(btnSelect);
}

// Turns the right-click menu of the Select button on or off. The menu is created on the first call
// that allows it and then reused.
void TfraProdSpecBrd::AllowCustomStackupFetch(bool Allow) {
  if (Allow && !popSelect) {
    popSelect = new QMenu(this);
    popSelect->addAction(u"Get custom stackup by product number..."_s, this, [this] { GetCustomStackup(); });
  }
  btnSelect->setContextMenuPolicy(Allow ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
  // Removes the earlier connection before a new one is made. Otherwise two calls with true would
  // open the menu twice for one click.
  disconnect(btnSelect, &QWidget::customContextMenuRequested, nullptr, nullptr);
  if (Allow)
    connect(btnSelect, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popSelect->exec(btnSelect->mapToGlobal(pos)); });
}

// Lets the user choose a stackup and applies it to the frame, and to the product's type where the
// family changes. Both dialogs' answers are brought to the form "id=name" so that one piece of
// code can read them.
void TfraProdSpecBrd::SelectStackup() {
  if (!fProduct) return;
  // With no stackup yet, a tag is made up from the layer count: 4 layers give 4001. The dialogs
  // receive the tag divided by 1000, which is the 4 again.
  if (fStackupTag <= 0) fStackupTag = fProduct->Layers() * 1000 + 1;
  const QString depths = OnDepthsReq ? OnDepthsReq(btnSelect) : u"766"_s;
  // A tag ending in 021, such as 4021, is a custom stackup, which is defined by its text, so the
  // current text is handed to the dialog. For other tags it starts empty.
  QString cbd = fStackupTag % 1000 == 21 ? fBuild.fCBD : QString();
  const bool agent = CurrentProdSpecSession().allowOffice;
  QString result;
  if (fImportMode || fVariantMode) {
    QString descr = QString::number(fStackupTag);
    const int32_t id = TdlgSelectStackup::ChooseStackup(fStackupTag / 1000, descr, cbd, agent, 0, depths);
    if (id < 0) return;
    result = QString::number(id) + u"="_s + descr;
  } else {
    result = TdlgSelectStackup::ChooseFreeStackup(fStackupTag / 1000, cbd, agent);
  }
  if (result == u"-1"_s) return;
  // For "4021=Name" the tag becomes 4021 and the name "Name". If the left part is not a number,
  // the former tag stays.
  const int eq = result.indexOf(u'=');
  fStackupTag = StrToIntDef(result.left(eq), fStackupTag);
  const QString name = result.mid(eq + 1);
  edtStackup->setText(name);
  edtStackup->setToolTip(name);
  // A choice that comes without its own build-up text gets the catalogue's text for the new tag.
  if (cbd.isEmpty()) cbd = StdBuildupCBD(fStackupTag);
  fBuild = TCompactBuild(cbd);
  fBuildChanged = true;
  lblStackup->setToolTip(cbd + u"\r\n"_s + fBuild.MaterialText());
  TtrnProduct& p = *fProduct;
  const int32_t kind = fBuild.fProdType;
  // A type of the same family is left alone: with build kind 1, a product of type 3 stays 3.
  // Otherwise the product takes the new build-up and type now, so that the rows can follow.
  if (!inFamily(kind, p.ProdTypeID())) {
    if (kind != 9) p.SetFlexLayers(0);
    p.SetBuildup(cbd);
    p.SetProdTypeID(kind);
    p.SetProdTypeID(p.ProdTypeID());
    AdjustHeightForProdType();
  }
  // Asked after the type switch, so the answer fits the new stackup. Products that are not
  // rigid-flex get 0 layers, whatever the field showed.
  p.SetFlexLayers(p.IsRigidFlex() ? fBuild.fFlexLay : 0);
  edtFlex->setText(QString::number(p.FlexLayers()));
  ProductChange(btnSelect);
}

// Fetches the custom build-up of another product as a starting point. The number must belong to a
// board with a custom stackup and the same layer count; otherwise a message is shown and the
// frame's stackup is unchanged.
void TfraProdSpecBrd::GetCustomStackup() {
  if (!fProduct || fProduct->Layers() < 0) return;
  QString number;
  TextRequest ask;
  ask.caption = u"Get custom stackup"_s;
  ask.prompt = u"Product number:"_s;
  if (!InputQuery(ask, number)) return;
  try {
    const int32_t id = requireProductBackend().GetProductId(number);
    if (id <= 0) {
      ShowMsg(u"Product "_s + number + u" not found"_s, MsgKind::Error);
      return;
    }
    const TtrnProduct other(id);
    if (!other.IsBoard() || !other.CustomStackup() || other.Layers() != fProduct->Layers()) {
      ShowMsg(u"No custom stackup with "_s + QString::number(fProduct->Layers()) + u" layers found for "_s + number,
              MsgKind::Error);
      return;
    }
    fBuild = TCompactBuild(other.Buildup());
    fBuildChanged = true;
    // The ending 021 marks the tag as custom, so 4 layers give 4021. SelectStackup then passes the
    // fetched text in fBuild to the dialog; with another ending it would be ignored.
    fStackupTag = fProduct->Layers() * 1000 + 21;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  // The user still confirms the fetched build-up in the dialog. The call is outside the try block,
  // so only errors of the lookup are reported here.
  SelectStackup();
}

void TfraProdSpecBrd::ConfigBevel() {
  int32_t thick = fBuild.fThk;
  // For more than two layers, unless fFree is set, the outer copper is added to fThk. A 4-layer
  // build with fThk 1500 and 35 on layers 1 and 4 gives 1570.
  if (fBuild.fLay > 2 && !fBuild.fFree) thick += fBuild.LayerCuThickness(1) + fBuild.LayerCuThickness(fBuild.fLay);
  // The dialog works on copies, so cancelling leaves the stored angle and backoff as they were.
  int32_t angle = fBevelAngle, backoff = fBevelBackoff;
  if (!TdlgConfigBevel::Execute(thick, angle, backoff)) return;
  fBevelAngle = angle;
  fBevelBackoff = backoff;
  updateBevelControls();
  ProductChange(btnBevel);
}

#include "moc_fraProdSpecBrd.cpp"
