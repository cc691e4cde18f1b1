/*
 * Shows and edits the specification of one product, with identity lines above a set of tabs that
 * hold one frame each. SetProduct hands the product to the frames and the product's kind decides
 * which tabs show; Product gathers the edits back into that same object, which the container
 * points to but does not delete. A change in a frame comes through ProductChange, which updates
 * dependent controls and passes it on only in a mode meant for editing. The free-price mode works
 * on the product itself, so its specifications and options are kept aside and put back on leaving.
 * EnableProductControls turns the current modes into what is visible and editable, so mode flags
 * must be set before it runs.
 */
#include "specs/fraProdSpec.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/trnImageUtils.h"
#include "product/trnProduct.h"
#include "widgets/dmImageList.h"
#include "specs/ProdSpecFields.h"
#include "specs/ProdSpecSession.h"
#include "specs/fraProdSpecAssy.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecDepanel.h"
#include "specs/fraProdSpecJig.h"
#include "specs/fraProdSpecMech.h"
#include "specs/fraProdSpecOTS.h"
#include "specs/fraProdSpecOpt.h"
#include "specs/fraProdSpecPallet.h"
#include "specs/fraProdSpecStat.h"
#include "specs/fraProdSpecStencil.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QPainter>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Read by TSpecTab value, so the order must follow that enumeration. MarkHighlightedTabs also
// takes the plain captions from here before it adds its star.
const char16_t* const kTabCaptions[stCount] = {u"Specifications", u"Specifications", u"Specifications",
                                               u"Specifications", u"Statistics",     u"Specifications",
                                               u"Specifications", u"Assy",           u"Specifications",
                                               u"Options"};
}  // namespace

// The pages and their layouts are built before the frames, because SetTypeFrame puts each frame
// into the layout of its page.
TfraProdSpec::TfraProdSpec(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* middle = new QHBoxLayout;

  pnlIdent = new QWidget(this);
  pnlIdent->installEventFilter(this);
  auto* g = new QGridLayout(pnlIdent);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(2);
  auto edit = [&] {
    auto* e = new QLineEdit(pnlIdent);
    e->setReadOnly(true);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, QPalette().color(QPalette::Window));
    e->setPalette(pal);
    // textEdited comes from typing only, so filling the fields from a product does not report a
    // change.
    connect(e, &QLineEdit::textEdited, this, [this, e] { ProductChange(e); });
    // A value longer than its field shows its start, as it is read, not the end setText scrolls to;
    // while the user edits, the cursor stays where the typing is.
    connect(e, &QLineEdit::textChanged, e, [e] {
      if (e->isReadOnly()) e->setCursorPosition(0);
    });
    return e;
  };
  lblProdLabel = new QLabel(u"Product No."_s, pnlIdent);
  edtProdNr = edit();
  // Room for the longest product numbers ("CONN0042", "100100-01").
  edtProdNr->setMinimumWidth(edtProdNr->fontMetrics().horizontalAdvance(u"0000000000-00"_s) + 12);
  lblBaseLabel = new QLabel(u"Based on"_s, pnlIdent);
  lblBaseNr = new QLabel(pnlIdent);
  lblBaseLabel->hide();
  lblBaseNr->hide();
  imgType = new QLabel(pnlIdent);
  imgType->setFixedSize(32, 32);
  imgOnHold = new QLabel(pnlIdent);
  imgOnHold->setToolTip(u"This product is ON HOLD"_s);
  imgOnHold->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
  imgOnHold->hide();
  lblName = new QLabel(u"Name"_s, pnlIdent);
  edtName = edit();
  lblArt = new QLabel(u"Article No."_s, pnlIdent);
  edtArt = edit();
  lblDescr = new QLabel(u"Description"_s, pnlIdent);
  edtDescr = edit();
  lblIcons = new QLabel(u"Spec icons"_s, pnlIdent);
  imgIcons = new QLabel(pnlIdent);
  imgIcons->setFixedSize(260, 20);
  // Without tracking, moves would arrive only with a button pressed, and the hint for the icon
  // under the pointer could not follow.
  imgIcons->setMouseTracking(true);
  imgIcons->installEventFilter(this);
  lblIcons->hide();
  imgIcons->hide();
  g->addWidget(lblProdLabel, 0, 0);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(edtProdNr);
    h->addStretch(1);
    h->addWidget(imgOnHold);
    h->addWidget(imgType);
    g->addLayout(h, 0, 1);
  }
  // "Based on" and its number under the product number, as the other identity lines: beside it
  // they wanted more room than a narrow specification pane has, and were cut.
  g->addWidget(lblBaseLabel, 1, 0);
  g->addWidget(lblBaseNr, 1, 1);
  g->addWidget(lblName, 2, 0);
  g->addWidget(edtName, 2, 1);
  g->addWidget(lblArt, 3, 0);
  g->addWidget(edtArt, 3, 1);
  g->addWidget(lblDescr, 4, 0);
  g->addWidget(edtDescr, 4, 1);
  g->addWidget(lblIcons, 5, 0);
  g->addWidget(imgIcons, 5, 1);
  outer->addWidget(pnlIdent);

  pnlSpecs = new QWidget(this);
  auto* s = new QVBoxLayout(pnlSpecs);
  s->setContentsMargins(0, 0, 0, 0);
  pag = new QTabWidget(pnlSpecs);
  s->addWidget(pag);
  middle->addWidget(pnlSpecs);
  outer->addLayout(middle, 1);
  // Every page is added up front, in order, so that a tab index is a TSpecTab value. Pages are
  // later hidden or shown but not removed, which keeps that true.
  for (int t = 0; t < stCount; ++t) {
    fTabs[t] = new QWidget(pag);
    auto* l = new QVBoxLayout(fTabs[t]);
    l->setContentsMargins(0, 0, 0, 0);
    pag->addTab(fTabs[t], QString::fromUtf16(kTabCaptions[t]));
    pag->setTabVisible(t, false);
    fTabs[t]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  }
  // Page changes caused by loading a product are not recorded, so LoadProductIdent can return to
  // the page used before.
  connect(pag, &QTabWidget::currentChanged, this, [this](int index) {
    if (!fLoading) fPrevPage = index;
  });

  pnlBottom = new QWidget(this);
  auto* b = new QHBoxLayout(pnlBottom);
  chkFreePriceInfo = new QCheckBox(u"Change product specs for quote"_s, pnlBottom);
  chkFreePriceInfo->setToolTip(
      u"When checked, you may modify the board specifications used for quotations. This will not change the product. While in this mode it is not possible to add the product to the shopping basket."_s);
  // toggled: the mode is entered and left also when code sets the box.
  connect(chkFreePriceInfo, &QCheckBox::toggled, this, [this] { FreePriceClick(); });
  b->addWidget(chkFreePriceInfo);
  outer->addWidget(pnlBottom);

  popType = new QMenu(this);
  // The tags are product type IDs and go unchanged to MarkKind.
  for (auto [text, tag] : {std::pair{u"Mark as &normal"_s, 1}, {u"Mark as &flex"_s, 5}, {u"Mark as &rigid-flex"_s, 9},
                           {u"Mark as &aluminum"_s, 13}}) {
    QAction* a = popType->addAction(text);
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { MarkKind(tag); });
  }
  popType->addSeparator();
  // The object name is how loadIdentAndTabs finds this action again to hide it for assemblies.
  popType->addAction(u"Edit based on product"_s, this, [this] { EditBasedOn(); })->setObjectName(u"EditBasedOn"_s);
  // The actions are addressed by position, so the four kinds must stay first in the menu and in
  // this order. The kind a board already has is disabled: with type 3, for example, "Mark as
  // normal" cannot be picked.
  connect(popType, &QMenu::aboutToShow, this, [this] {
    const QList<QAction*> acts = popType->actions();
    const bool board = fProduct && fProduct->IsBoard();
    const int32_t t = fProduct ? fProduct->ProdTypeID() : 0;
    acts[0]->setEnabled(board && t != 1 && t != 3 && t != 4);
    acts[1]->setEnabled(board && t != 5 && t != 7 && t != 8);
    acts[2]->setEnabled(board && !fProduct->IsRigidFlex());
    acts[3]->setEnabled(board && !fProduct->IsMBB());
  });
  pnlIdent->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pnlIdent, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The property is set by EnableProductControls; the menu opens only while the product is
    // editable in Ostrel mode.
    if (pnlIdent->property("typeMenu").toBool()) popType->exec(pnlIdent->mapToGlobal(pos));
  });

  const ProdSpecSession session = CurrentProdSpecSession();
  // Depends on the session alone for now, as there is no product yet; SetProduct decides again by
  // the kind.
  pnlBottom->setVisible(session.connected && session.allowFreePrice);

  // The frames are created here because later methods use several of them without a null check.
  fraBrd = new TfraProdSpecBrd(fTabs[stBoard]);
  fraStat = new TfraProdSpecStat(fTabs[stStats]);
  fraOpt = new TfraProdSpecOpt(fTabs[stOptions]);
  SetTypeFrame(stBoard, fraBrd);
  SetTypeFrame(stStats, fraStat);
  SetTypeFrame(stOptions, fraOpt);
  SetTypeFrame(stStencil, fraStencil = new TfraProdSpecStencil(fTabs[stStencil]));
  SetTypeFrame(stJig, fraJig = new TfraProdSpecJig(fTabs[stJig]));
  SetTypeFrame(stMech, fraMech = new TfraProdSpecMech(fTabs[stMech]));
  SetTypeFrame(stDepanel, fraDepanel = new TfraProdSpecDepanel(fTabs[stDepanel]));
  SetTypeFrame(stAssy, fraAssy = new TfraProdSpecAssy(fTabs[stAssy]));
  SetTypeFrame(stPallet, fraPallet = new TfraProdSpecPallet(fTabs[stPallet]));
  SetTypeFrame(stOTS, fraOTS = new TfraProdSpecOTS(fTabs[stOTS]));
  fraStat->SetMinUnit(TIniFile(ConfigIniPath()).ReadInteger(u"Main"_s, u"MinUnit"_s, 0));
  // Numbers are shown and read in the user's format by the frames; the process-wide format is
  // never changed here. That format comes from the locale's data, in which the decimal and the
  // thousands separator differ for every locale there is, so there is no clash of the two to mend.
}

// A frame plugged in takes over the mode and host already set, so the order of those calls does
// not matter. A null frame only empties the slot, and setTabShown then keeps the tab hidden.
void TfraProdSpec::SetTypeFrame(TSpecTab tab, ProdSpecTypeFrame* frame) {
  fFrames[tab] = frame;
  if (!frame) return;
  frame->setParent(fTabs[tab]);
  fTabs[tab]->layout()->addWidget(frame);
  frame->SetOstrelMode(fOstrelMode);
  frame->SetHost(fHost);
  connect(frame, &ProdSpecTypeFrame::OnProdChange, this, [this](QObject* sender) { ProductChange(sender); });
}

void TfraProdSpec::SetHost(ProdSpecHost h) {
  fHost = h;
  for (ProdSpecTypeFrame* f : fFrames)
    if (f) f->SetHost(h);
}

bool TfraProdSpec::TabShown(TSpecTab tab) const { return pag->isTabVisible(tab); }
TSpecTab TfraProdSpec::ActiveTab() const { return static_cast<TSpecTab>(pag->currentIndex()); }
QString TfraProdSpec::TabCaption(TSpecTab tab) const { return pag->tabText(tab); }

// A tab without a frame stays hidden whatever is asked.
void TfraProdSpec::setTabShown(TSpecTab tab, bool on) {
  const bool shown = on && fFrames[tab];
  pag->setTabVisible(tab, shown);
  // The container asks its window for the room of the pages it shows: a hidden kind's frame gives
  // no size to the page stack.
  const QSizePolicy::Policy policy = shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
  fTabs[tab]->setSizePolicy(policy, policy);
}

// The order is fixed and is the one in which CanSave asks the frames.
void TfraProdSpec::giveProductToFrames(TtrnProduct* p) {
  for (TSpecTab t : {stAssy, stBoard, stStats, stStencil, stJig, stOptions, stOTS, stMech, stDepanel, stPallet})
    if (fFrames[t]) fFrames[t]->SetProduct(p);
}

// Null drops only the values kept for restoring; fProduct stays set, and FreeAndNilProduct is the
// call that clears it.
void TfraProdSpec::SetProduct(TtrnProduct* P) {
  if (!P) {
    fOrgNVPs.clear();
    fOrgOpts.clear();
    return;
  }
  // Must come before fProduct changes. Unchecking runs FreePriceClick, which writes the kept
  // specifications and options into fProduct; after the switch they would overwrite those of the
  // new product.
  chkFreePriceInfo->setChecked(false);  // leaves the free-price mode on the product held so far
  for (ProdSpecTypeFrame* f : fFrames)
    if (f) f->SetIsFree(false);
  fProduct = P;
  if (P->IsEmpty()) {
    fOrgNVPs.clear();
    fOrgOpts.clear();
  } else {
    fOrgNVPs = P->NVPs();
    fOrgOpts = P->OptionStr();
  }
  // The frames have the product before LoadProductIdent runs, since that asks the options frame
  // whether it is empty and the frames which controls to highlight.
  giveProductToFrames(P);
  LoadProductIdent();
  const ProdSpecSession session = CurrentProdSpecSession();
  fraOTS->SetCurrencyID(session.loggedIn ? session.currencyID : 1);
  // A variant is editable from the start and has no free-price bar.
  if (fVariantMode) {
    pnlBottom->hide();
    EnableProductControls(true);
  } else {
    pnlBottom->setVisible(!fOstrelMode && (P->IsBoard() || P->IsMechPart()) && session.connected &&
                          session.loggedIn && session.allowFreePrice);
  }
  // A board not stored yet opens in the free-price mode, editable.
  if (P->ProdID() < 1 && P->IsBoard() && bottomShown()) chkFreePriceInfo->setChecked(true);
  // The layouts take the new texts' widths at once, not at the next event loop or the first show: a
  // window that gives the container its minimum right after a product was set reads this product's
  // in the style's fonts and margins, not the last product's.
  ensurePolished();
  for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
  for (QLayout* l : findChildren<QLayout*>()) l->invalidate();  // nested layouts keep their own
  // Emitted whatever the mode, unlike the changes that go through ProductChange.
  emit OnProdChange(this);
}

// Needs a product. It is called again after each change, as an edit of the board can change its
// type.
void TfraProdSpec::refreshKindIcon() {
  const int32_t t = fProduct->ProdTypeID();
  imgType->setPixmap(TdmImageList::Instance().imgProduct(t).pixmap(32, 32));
  // Type IDs outside the image list are recorded as 0, so -1 gives 0.
  imgType->setProperty("iconIndex", t < 0 || t >= TdmImageList::kProductTypeCount ? 0 : t);
  imgType->setToolTip(fProduct->ProdTypeDescr());
}

// The guard covers only the inner block. The tabs are switched under it without touching
// fPrevPage, and afterwards the remembered page is opened if the new product shows it. A user who
// was on the statistics page therefore stays there from one board to the next.
void TfraProdSpec::LoadProductIdent() {
  {
    LoadingGuard guard(fLoading);
    loadIdentAndTabs();
  }
  if (fPrevPage >= 0 && fPrevPage < stCount && TabShown(static_cast<TSpecTab>(fPrevPage))) pag->setCurrentIndex(fPrevPage);
}

// Expects a product and runs under the loading guard, so nothing it sets is passed on as a user's
// change.
void TfraProdSpec::loadIdentAndTabs() {
  TtrnProduct& p = *fProduct;
  edtProdNr->setText(p.ProdNr());
  edtProdNr->show();
  lblProdLabel->show();
  // The tooltip repeats the text because a long value is cut off in its field.
  for (auto [e, text] : {std::pair{edtName, p.Name()}, {edtArt, p.Article()}, {edtDescr, p.Description()}}) {
    e->setText(text);
    e->setToolTip(text);
  }
  refreshKindIcon();
  QAction* basedOnItem = popType->findChild<QAction*>(u"EditBasedOn"_s);
  if (!basedOnItem)
    for (QAction* a : popType->actions())
      if (a->objectName() == u"EditBasedOn"_s) basedOnItem = a;
  // An assembly has no "Based on" line, and the menu entry to edit it goes too.
  if (p.IsAssy()) {
    lblBaseLabel->hide();
    lblBaseNr->hide();
    if (basedOnItem) basedOnItem->setVisible(false);
  } else {
    QString text, hint;
    BasedOnDisplay(p.BasedOn(), text, hint);
    lblBaseNr->setText(text);
    lblBaseNr->setToolTip(hint);
    lblBaseLabel->setToolTip(hint);
    lblBaseLabel->setVisible(!p.BasedOn().trimmed().isEmpty());
    // isVisibleTo reads the state the label will have once the window shows; isVisible would be
    // false before that and would hide the number.
    lblBaseNr->setVisible(lblBaseLabel->isVisibleTo(this));
    if (basedOnItem) basedOnItem->setVisible(true);
  }
  imgOnHold->setVisible(p.OnHold());
  const bool icons = fOstrelMode && p.IsBoard();
  lblIcons->setVisible(icons);
  imgIcons->setVisible(icons);
  // The strip is drawn once per load at the label's fixed size. Hints for the single icons come
  // later, from the mouse position in eventFilter.
  if (icons) {
    TIconSpecs specs;
    specs.Load(p);
    QPixmap strip(imgIcons->size());
    strip.fill(Qt::white);
    QPainter painter(&strip);
    TdmImageList::Instance().DrawSpecsCanvas(painter, QRect(0, 0, strip.width() - 1, strip.height() - 1), false,
                                             QColor(0xEA, 0xFF, 0xD5), QColor(0xEA, 0xFF, 0xD5), specs);
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    imgIcons->setPixmap(strip);
  }

  // SpecTabsFor decides from the product and these flags which tabs show and which one opens;
  // setTabShown still has the last word on tabs without a frame.
  SpecTabFlags flags;
  flags.showOpt = fShowOpt;
  flags.optionsEmpty = fraOpt->IsEmpty();
  flags.ostrel = fOstrelMode;
  flags.assyMode = fAssyMode;
  const SpecTabs tabs = SpecTabsFor(p, flags);
  for (int t = 0; t < stCount; ++t) setTabShown(static_cast<TSpecTab>(t), tabs.visible[t]);
  TSpecTab active = tabs.active;
  if (!TabShown(active)) {
    // A kind whose frame is not plugged in: the first tab that shows, if any.
    for (int t = 0; t < stCount; ++t)
      if (TabShown(static_cast<TSpecTab>(t))) {
        active = static_cast<TSpecTab>(t);
        break;
      }
  }
  if (TabShown(active)) pag->setCurrentIndex(active);
  // Cancels the return to the earlier page, so LoadProductIdent leaves the tab chosen above in
  // front.
  if (tabs.resetPrevPage) fPrevPage = -1;
  // With no tab to show, the whole panel goes instead of leaving an empty tab box.
  pnlSpecs->setVisible(TabShown(stBoard) || [&] {
    for (int t = 0; t < stCount; ++t)
      if (TabShown(static_cast<TSpecTab>(t))) return true;
    return false;
  }());
  // Applies the present state again, read back from the name field, because the set of visible
  // tabs has changed and a frame is enabled only while its tab shows.
  EnableProductControls(!edtName->isReadOnly());
  MarkHighlightedTabs();
}

// Writes the edits into the held product and returns it, or null when there is none. The call can
// raise EProductSpecError from the board frame, which callers have to expect. A frame is read only
// when the product is of its kind, so values left in the other frames do not get in.
TtrnProduct* TfraProdSpec::Product() {
  if (!fProduct) return nullptr;
  TtrnProduct& p = *fProduct;
  if (p.IsBoard()) fraBrd->Product();  // first: it raises before anything is written
  if (p.IsBoard()) fraStat->Product();
  if ((p.IsBoard() || p.IsAssy()) && fFrames[stAssy]) fFrames[stAssy]->Product();
  if (p.IsStencil() && fFrames[stStencil]) fFrames[stStencil]->Product();
  if (p.IsTestFixture() && fFrames[stJig]) fFrames[stJig]->Product();
  if (p.IsOTS() && fFrames[stOTS]) fFrames[stOTS]->Product();
  if ((p.IsMechPart() || p.IsPallet()) && fFrames[stMech]) fFrames[stMech]->Product();
  if (p.IsDepanel() && fFrames[stDepanel]) fFrames[stDepanel]->Product();
  if (p.IsPallet() && fFrames[stPallet]) fFrames[stPallet]->Product();
  if (TabShown(stOptions)) fraOpt->Product();
  // Comes after the frames have written, so that the estimate uses the new values.
  if (p.IsBoard()) p.EstimateWeight();
  p.SetName(edtName->text());
  p.SetArticle(edtArt->text());
  p.SetDescription(edtDescr->text());
  // The stored ID, numbers and texts are removed from the object itself, including the article and
  // description set just above; the name stays. The area is set before the weight is estimated a
  // second time.
  if (bottomShown() && chkFreePriceInfo->isChecked()) {
    // A quotation variant, not the stored product.
    p.SetProdID(0);
    p.SetArticle({});
    p.SetDescription({});
    p.SetBasedOn({});
    p.SetProdNr({});
    p.SetBoardArea(p.Area());
    p.EstimateWeight();
    p.SetImportSrc({});
  }
  return fProduct;
}

// The sender tells which dependent controls to update. Every sender also gets the kind icon
// refreshed.
void TfraProdSpec::ProductChange(QObject* sender) {
  if (!fProduct) return;
  if (sender == fraBrd) {
    // The statistics controls appear from tag 3000 upwards; 2999 and below hide them.
    fraStat->pnlInner->setVisible(fraBrd->StackupTag() > 2999);
    fraStat->SetBoxArea(fraBrd->BoxArea());
    try {
      // The board frame writes into the product straight away so that its type, and with it the
      // icon, follows the edit. If that raises, the next line is skipped.
      fraBrd->Product();
      fProduct->SetProdTypeID(fProduct->ProdTypeID());
    } catch (const EProductSpecError&) {
      // A board without a build-up text keeps its stored type; the error is shown when the
      // window reads the product to save it, not on every keystroke.
    }
  }
  // The option needs more than one piece per panel: 1 disables it, 2 enables it if the UL option
  // is enabled too.
  if (sender == fraStat)
    fraOpt->chkNoXOut->setEnabled(fraOpt->chkULCert->isEnabled() && readUserInt(fraStat->edtPerPnl) > 1);
  refreshKindIcon();
  // Changes made while a product loads stay inside, and so do those outside the free-price, Ostrel
  // and creator modes.
  if (!fLoading && (chkFreePriceInfo->isChecked() || fOstrelMode || fCreatorMode)) emit OnProdChange(this);
}

// Runs on every toggle, by the user or by code. The frames learn the mode even when there is no
// product yet; the rest needs one.
void TfraProdSpec::FreePriceClick() {
  const bool on = chkFreePriceInfo->isChecked();
  SetShowAdv(on);
  for (ProdSpecTypeFrame* f : fFrames)
    if (f) f->SetIsFree(on);
  if (!fProduct) return;
  if (on) {
    // Taken on entry, before any edit, so edits made outside the mode earlier are part of what is
    // restored.
    fOrgNVPs = fProduct->NVPs();
    fOrgOpts = fProduct->OptionStr();
    EnableProductControls(true);
  } else {
    // Leaving restores the product as it was when the mode was entered.
    fProduct->SetNVPs(fOrgNVPs);
    fProduct->SetOptionStr(fOrgOpts);
    // The frames still show the quotation's values, so they are given the product again before the
    // identity lines and tabs are reloaded. Controls are locked last, because LoadProductIdent
    // re-applies the editable state it finds.
    giveProductToFrames(fProduct);
    LoadProductIdent();
    EnableProductControls(false);
  }
  emit OnFreeClick(chkFreePriceInfo);
}

// Applies one editable state to the identity lines and the frames, according to the modes set. It
// is called again whenever a mode, the product or the visible tabs change, so it must give the
// same result when repeated.
void TfraProdSpec::EnableProductControls(bool Editable) {
  for (QLineEdit* e : {edtName, edtArt, edtDescr, edtProdNr}) {
    QPalette pal = e->palette();
    // The product number keeps the window colour, as it is not opened for typing here.
    pal.setColor(QPalette::Base, Editable && e != edtProdNr ? QPalette().color(QPalette::Base)
                                                            : QPalette().color(QPalette::Window));
    e->setPalette(pal);
  }
  // Outside Ostrel mode an edited product shows no number and no "Based on", since the edit no
  // longer stands for the stored product.
  if (!fOstrelMode) {
    lblProdLabel->setVisible(!Editable);
    edtProdNr->setVisible(!Editable);
    lblBaseLabel->setVisible(!Editable && !lblBaseNr->text().trimmed().isEmpty());
    lblBaseNr->setVisible(lblBaseLabel->isVisibleTo(this));
  }
  // Article and description disappear only when editing outside all three modes, as in a
  // free-price quotation, where Product clears both anyway.
  const bool artShown = fVariantMode || fCreatorMode || fOstrelMode || !Editable;
  for (QWidget* w : {static_cast<QWidget*>(lblArt), static_cast<QWidget*>(edtArt), static_cast<QWidget*>(lblDescr),
                     static_cast<QWidget*>(edtDescr)})
    w->setVisible(artShown);
  for (QLineEdit* e : {edtName, edtArt, edtDescr}) e->setReadOnly(!Editable);
  pnlIdent->setProperty("typeMenu", Editable && fOstrelMode);
  // A frame on a hidden tab is locked even when Editable is true, so tabs have to be shown or
  // hidden before this call.
  for (TSpecTab t : {stBoard, stStencil, stJig, stOTS, stMech, stDepanel, stAssy, stPallet})
    if (fFrames[t]) fFrames[t]->EnableProductControls(Editable && TabShown(t));
  fraStat->EnableProductControls(Editable && TabShown(stStats), true);
  // In a quote the options frame decides by its own rule which options may be changed.
  if (fHost == ProdSpecHost::Quote)
    fraOpt->EnableQuoteOptions(Editable && TabShown(stOptions));
  else
    fraOpt->EnableProductControls(Editable && TabShown(stOptions));
}

// Opens just these two fields while the rest may stay locked. The next EnableProductControls sets
// them back to the common state.
void TfraProdSpec::EnableArtAndDescr() {
  for (QWidget* w : {static_cast<QWidget*>(lblArt), static_cast<QWidget*>(edtArt), static_cast<QWidget*>(lblDescr),
                     static_cast<QWidget*>(edtDescr)})
    w->show();
  for (QLineEdit* e : {edtArt, edtDescr}) {
    e->setReadOnly(false);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, QPalette().color(QPalette::Base));
    e->setPalette(pal);
  }
}

// Does nothing unless the options tab shows. The listed tabs are first switched together, and
// those that do not fit the product's kind are then hidden, so passing false brings back only the
// fitting ones.
void TfraProdSpec::EnableOrderOptions(bool OrderOnly) {
  if (!TabShown(stOptions)) return;
  for (TSpecTab t : {stBoard, stStencil, stJig, stOTS, stStats, stMech, stAssy, stPallet}) setTabShown(t, !OrderOnly);
  if (fProduct) {
    const TtrnProduct& p = *fProduct;
    if (!(p.IsBoard() || p.ProdTypeID() == 21)) setTabShown(stBoard, false);
    if (!p.IsBoard()) setTabShown(stStats, false);
    if (!(p.IsBoard() || p.IsAssy())) setTabShown(stAssy, false);
    if (!p.IsStencil()) setTabShown(stStencil, false);
    if (!p.IsTestFixture()) setTabShown(stJig, false);
    if (!p.IsOTS()) setTabShown(stOTS, false);
    if (!p.IsDepanel()) setTabShown(stDepanel, false);
    if (!p.IsPallet()) setTabShown(stPallet, false);
    if (!(p.IsMechPart() || p.IsPallet())) setTabShown(stMech, false);
  }
  fraOpt->EnableOrderOptions(OrderOnly);
}

void TfraProdSpec::EnableQuoteOptions(bool Editable) {
  if (TabShown(stOptions)) fraOpt->EnableQuoteOptions(Editable);
}

void TfraProdSpec::HideSpecs() { pnlSpecs->hide(); }

// Only forgets the pointer; the product is not deleted here.
void TfraProdSpec::FreeAndNilProduct() { fProduct = nullptr; }

// Looks at the permission alone, not at the connection or login. Without a product the bar follows
// that permission; with one it stays only for boards and mechanical parts.
void TfraProdSpec::SetFreePriceVisibility() {
  const ProdSpecSession session = CurrentProdSpecSession();
  pnlBottom->setVisible(session.allowFreePrice);
  if (fProduct && !fProduct->IsBoard() && !fProduct->IsMechPart()) pnlBottom->hide();
}

// Takes effect at once if a board is loaded; otherwise the flag waits for the next product, when
// SpecTabsFor reads it. Passing false does not hide the tab here.
void TfraProdSpec::SetAssyMode(bool v) {
  fAssyMode = v;
  if (fProduct && fProduct->IsBoard() && (fOstrelMode || fAssyMode)) {
    setTabShown(stAssy, true);
    if (TabShown(stAssy)) pag->setCurrentIndex(stAssy);
  }
}

void TfraProdSpec::SetCreatorMode(bool v) {
  fCreatorMode = v;
  fraJig->SetCreatorMode(v);
  fraDepanel->CreatorMode(v);
}

// The flag is set first because EnableProductControls reads it to keep the article and description
// visible.
void TfraProdSpec::SetVariantMode(bool v) {
  fVariantMode = v;
  fraBrd->SetVariantMode(v);
  fraStencil->SetVariantMode(v);
  fraMech->SetVariantMode(v);
  EnableProductControls(v);
  fraJig->SetVariantMode(v);
  setTabShown(stStats, false);
  pnlBottom->hide();
}

// Ends with the controls locked in either direction. The flag goes in first, as
// EnableProductControls reads it, and the options tab is allowed from the next load on, even when
// v is false.
void TfraProdSpec::SetOstrelMode(bool v) {
  fOstrelMode = v;
  for (ProdSpecTypeFrame* f : fFrames)
    if (f) f->SetOstrelMode(v);
  pnlBottom->setVisible(!v);
  fShowOpt = true;
  EnableProductControls(false);
  fHighlight = v;
  SetShowAdv(v);
  // Each mode has its own setting and its own default: 3 in Ostrel mode, otherwise 0.
  fraStat->SetMinUnit(TIniFile(ConfigIniPath()).ReadInteger(u"Main"_s, v ? u"MinUnitMP"_s : u"MinUnit"_s, v ? 3 : 0));
}

void TfraProdSpec::SetShowAdv(bool v) {
  fShowAdv = v;
  fraStat->SetShowAdv(v);
}

int32_t TfraProdSpec::MinUnit() const { return fraStat->MinUnit(); }
void TfraProdSpec::SetMinUnit(int32_t v) { fraStat->SetMinUnit(v); }

// Takes the specification panel without the board frame, then adds the height the frame needs and
// the identity lines: 600 - 540 + 300 + 120 = 480. Products other than boards use the stencil
// frame's need.
int TfraProdSpec::VariantModeHeight() const {
  const bool board = fProduct && fProduct->IsBoard();
  const int frameHeight = board ? fraBrd->VariantModeHeight() : fraStencil->VariantModeHeight();
  return pnlSpecs->height() - fraBrd->height() + frameHeight + pnlIdent->height();
}

void TfraProdSpec::MarkHighlightedTabs() {
  if (!fHighlight) return;
  // The captions are reset first, so a second call does not turn "Statistics*" into "Statistics**"
  // and a tab with nothing to highlight loses its star.
  for (TSpecTab t : {stBoard, stStats, stStencil, stOptions}) pag->setTabText(t, QString::fromUtf16(kTabCaptions[t]));
  for (TSpecTab t : {stBoard, stStats, stStencil, stOptions})
    if (fFrames[t] && fFrames[t]->HighlightControls()) pag->setTabText(t, pag->tabText(t) + u"*"_s);
}

// Stops at the first frame that refuses, so the user deals with one problem at a time. The name is
// required only while it can be edited.
bool TfraProdSpec::CanSave() {
  if (!fProduct) return false;
  for (TSpecTab t : {stAssy, stBoard, stStats, stStencil, stJig, stOptions, stOTS, stMech, stDepanel, stPallet})
    if (fFrames[t] && !fFrames[t]->CanSave()) return false;
  if (!edtName->isReadOnly() && edtName->text().trimmed().isEmpty()) {
    ShowMsg(u"You must specify a product name"_s, MsgKind::Error);
    return false;
  }
  if (!edtProdNr->isReadOnly() && edtProdNr->text().trimmed().isEmpty()) {
    ShowMsg(u"You must specify a product number"_s, MsgKind::Error);
    return false;
  }
  return true;
}

void TfraProdSpec::CopyProductId() {
  if (fProduct) QGuiApplication::clipboard()->setText(QString::number(fProduct->ProdID()));
}

// Writes the type directly into the product and reports the change whatever the mode. Assemblies
// and a missing product are ignored.
void TfraProdSpec::MarkKind(int32_t typeId) {
  if (!fProduct || fProduct->IsAssy()) return;
  fProduct->SetProdTypeID(typeId);
  fraBrd->AdjustHeightForProdType();
  emit OnProdChange(this);
}

// Cancel changes nothing. An empty answer is accepted: it clears the value and hides the line.
void TfraProdSpec::EditBasedOn() {
  if (!fProduct || fProduct->IsAssy()) return;
  QString value = fProduct->BasedOn();
  TextRequest ask;
  ask.caption = u"Edit \"Based on\" product number"_s;
  ask.prompt = u"Product number"_s;
  ask.value = value;
  if (!InputQuery(ask, value)) return;
  value = value.trimmed();
  lblBaseNr->setText(value);
  lblBaseNr->setVisible(!value.isEmpty());
  lblBaseLabel->setVisible(!value.isEmpty());
  fProduct->SetBasedOn(value);
  // The label matches none of the senders ProductChange treats specially, so this refreshes the
  // icon and passes the change on if the mode allows.
  ProductChange(lblBaseNr);
}

// Ctrl and a click on the identity panel copies the product ID; with a second modifier held it
// does not. Both cases only watch, and the event goes on to the base class.
bool TfraProdSpec::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlIdent && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->modifiers() == Qt::ControlModifier)
    CopyProductId();
  if (watched == imgIcons && event->type() == QEvent::MouseMove && fProduct) {
    TIconSpecs specs;
    specs.Load(*fProduct);
    const int x = static_cast<int>(static_cast<QMouseEvent*>(event)->position().x());
    // The hint depends on the horizontal position, so it is fetched again at each move.
    QString hint = fProduct->SpecsHint(x);
    hint.replace(u"<br>"_s, u"\r\n"_s);
    imgIcons->setToolTip(hint);
  }
  return QWidget::eventFilter(watched, event);
}

#include "moc_fraProdSpec.cpp"
