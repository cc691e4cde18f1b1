/*
 * Builds the Statistics tab and carries a bare board's counts, minimum sizes, areas and test
 * points between the product and the edit fields. loadProduct fills the fields and hides groups
 * without data; that visibility then steers writeProduct, which skips most hidden groups so that
 * the product keeps their values. The seven minimum features live as whole µm in fMinTags, and
 * their texts are only drawn from it, so a change of unit does not round what is stored. Typing
 * goes through ProductChange, while the eight hole and tool counts are also watched by
 * eventFilter, which evaluates their formulas when the focus leaves.
 */
#include "specs/fraProdSpecStat.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "specs/ProdSpecFields.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The label links choose between two texts: BOARDS opens this one, the PRODS link opens
// kProdsInfo. loadProduct puts links on the labels only in import mode.
const QString kBoardsInfo =
    u"You should only enter a value for \"Boards/pnl\" if the product you are publishing has already been panelized. This number tells the Tarnis system how many boards are in the panel and will be used in the product description for order confirmation, invoices, etc. \r\n\r\n"
    u"If you plan to step the board up to a panel after you publish, then leave \"Boards/pnl\" empty (zero). It will be updated during panelization. \r\n\r\n"
    u"Warning: The user is responsible for any confusion which may arise about quantities or prices if \"Boards/pnl\" has been incorrectly specified"_s;
const QString kProdsInfo =
    u"You should only enter a value for \"Different brds in pnl\" if the product you are publishing is made up of two or more different boards. This number tells the Tarnis system how many different boards are in the panel and may affect pricing. \r\n\r\n"
    u"If your product consists of only one board (even if stepped up to a panel) then leave \"Different brds in pnl\" empty (zero). \r\n\r\n"
    u"Warning: The user is responsible for any confusion which may arise about quantities or prices if \"Different brds in pnl\" has been incorrectly specified"_s;

// Each mode keeps its unit under its own key, so a choice made in one leaves the other's setting
// alone.
QString minUnitKey(bool ostrel) { return ostrel ? u"MinUnitMP"_s : u"MinUnit"_s; }

}  // namespace

// The order in here matters: lblUnits, fMinTags and unitActions must be filled before the closing
// SetMinUnit, which walks the first two and indexes the third. The fields start read-only until
// EnableProductControls opens them.
TfraProdSpecStat::TfraProdSpecStat(QWidget* parent) : ProdSpecTypeFrame(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(2);
  // Sets the panel member before it returns the grid, so the caller can use that member as a
  // parent right away.
  auto group = [&](QWidget*& pnl) {
    pnl = new QWidget(this);
    auto* g = new QGridLayout(pnl);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(2);
    outer->addWidget(pnl);
    return g;
  };
  auto edit = [&](QWidget* owner) {
    auto* e = new QLineEdit(owner);
    e->setMaximumWidth(80);
    e->setReadOnly(true);
    // textEdited comes from typing only, not from setText, so filling the fields in loadProduct or
    // redrawing them in showMin does not come back as a user's change.
    connect(e, &QLineEdit::textEdited, this, [this, e] { ProductChange(e); });
    return e;
  };
  auto count = [&](QWidget* owner) {
    auto* e = edit(owner);
    // The validator limits the characters, not the result: 3-5 can be typed and gives a negative
    // count. That is why LeaveCountField and CanSave still check the evaluated value.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9+\\-]*"_s), e));
    e->installEventFilter(this);
    return e;
  };
  auto label = [&](QWidget* owner, const QString& text) { return new QLabel(text, owner); };

  // A grid of hole and tool counts under two column titles.
  auto countGrid = [&](QWidget*& pnl, const QString& left, const QString& right, QLineEdit*& holesLeft,
                       QLineEdit*& holesRight, QLineEdit*& toolsLeft, QLineEdit*& toolsRight) {
    QGridLayout* g = group(pnl);
    g->addWidget(label(pnl, left), 0, 1);
    g->addWidget(label(pnl, right), 0, 2);
    g->addWidget(label(pnl, u"Holes"_s), 1, 0);
    g->addWidget(holesLeft = count(pnl), 1, 1);
    g->addWidget(holesRight = count(pnl), 1, 2);
    g->addWidget(label(pnl, u"Tools"_s), 2, 0);
    g->addWidget(toolsLeft = count(pnl), 2, 1);
    g->addWidget(toolsRight = count(pnl), 2, 2);
    return g;
  };

  // The through-hole counts are always there to be typed, also for a board that has no holes yet;
  // the hole statistics below show only with data (or in advanced mode).
  QGridLayout* g = countGrid(pnlThru, u"Plated"_s, u"Unplated"_s, edtHoleP, edtHoleU, edtToolP, edtToolU);
  rowMinHole = new QWidget(pnlThru);
  {
    auto* r = new QHBoxLayout(rowMinHole);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(lblMinHole = label(rowMinHole, u"Min hole dia"_s));
    r->addWidget(edtMinHole = edit(rowMinHole));
    r->addWidget(label(rowMinHole, u"mm"_s));
  }
  g->addWidget(rowMinHole, 3, 0, 1, 3);

  g = group(pnlHoleStat);
  g->addWidget(label(pnlHoleStat, u"Hole density"_s), 4, 0);
  g->addWidget(edtHoleDensity = edit(pnlHoleStat), 4, 1);
  rowHoleClear = new QWidget(pnlHoleStat);
  {
    auto* r = new QHBoxLayout(rowHoleClear);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(label(rowHoleClear, u"Min hole-Cu"_s));
    r->addWidget(edtHoleClear = edit(rowHoleClear));
    // This is entry 0 of lblUnits, and the three rows of pnlMin follow as 1 to 3. SetMinUnit
    // relies on that order, because it treats entry 3, the ring row, differently.
    lblUnits << label(rowHoleClear, u"mm"_s);
    r->addWidget(lblUnits.back());
  }
  g->addWidget(rowHoleClear, 5, 0, 1, 3);

  g = countGrid(pnlBlind, u"Blind top"_s, u"Blind bottom"_s, edtHoleTop, edtHoleBot, edtToolTop, edtToolBot);
  g->addWidget(label(pnlBlind, u"Min blind hole (mm)"_s), 3, 0);
  g->addWidget(edtMinBlind = edit(pnlBlind), 3, 1);

  g = group(pnlBuried);
  g->addWidget(label(pnlBuried, u"Buried drill sets"_s), 0, 0);
  g->addWidget(edtBuried = edit(pnlBuried), 0, 1);
  g->addWidget(label(pnlBuried, u"Min buried hole (mm)"_s), 1, 0);
  g->addWidget(edtMinBuried = edit(pnlBuried), 1, 1);

  g = group(pnlRout);
  g->addWidget(label(pnlRout, u"Rout tools"_s), 0, 0);
  g->addWidget(edtRoutQty = edit(pnlRout), 0, 1);
  g->addWidget(label(pnlRout, u"Min rout (mm)"_s), 1, 0);
  g->addWidget(edtMinRout = edit(pnlRout), 1, 1);
  g->addWidget(label(pnlRout, u"Rout length (m)"_s), 2, 0);
  g->addWidget(edtRoutLength = edit(pnlRout), 2, 1);

  g = group(pnlMin);
  g->addWidget(label(pnlMin, u"Outer"_s), 0, 1);
  g->addWidget(label(pnlMin, u"Min track"_s), 1, 0);
  g->addWidget(edtTrackO = edit(pnlMin), 1, 1);
  g->addWidget(label(pnlMin, u"Min clearance"_s), 2, 0);
  g->addWidget(edtClearO = edit(pnlMin), 2, 1);
  rowRingO = new QWidget(pnlMin);
  {
    auto* r = new QHBoxLayout(rowRingO);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(lblRing = label(rowRingO, u"Min ring"_s));
    r->addWidget(edtRingO = edit(rowRingO));
  }
  g->addWidget(rowRingO, 3, 0, 1, 2);
  pnlInner = new QWidget(pnlMin);
  {
    auto* r = new QVBoxLayout(pnlInner);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(label(pnlInner, u"Inner"_s));
    r->addWidget(edtTrackI = edit(pnlInner));
    r->addWidget(edtClearI = edit(pnlInner));
    r->addWidget(edtRingI = edit(pnlInner));
  }
  g->addWidget(pnlInner, 0, 2, 4, 1);
  for (int row = 1; row <= 3; ++row) {
    lblUnits << label(pnlMin, u"mm"_s);
    g->addWidget(lblUnits.back(), row, 3);
  }
  lblEstimateInfo = label(pnlMin, u"<a href=\"MINS\">Estimated mins</a>"_s);
  lblEstimateInfo->hide();
  connect(lblEstimateInfo, &QLabel::linkActivated, this, [] { OpenDocument(ManualPageUrl(u"MINS"_s)); });
  g->addWidget(lblEstimateInfo, 4, 0, 1, 3);

  g = group(pnlPanel);
  g->addWidget(lblPerPnl = label(pnlPanel, u"Boards/pnl"_s), 0, 0);
  g->addWidget(edtPerPnl = edit(pnlPanel), 0, 1);
  rowProdPnl = new QWidget(pnlPanel);
  {
    auto* r = new QHBoxLayout(rowProdPnl);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(lblProdPnl = label(rowProdPnl, u"Different brds in pnl"_s));
    r->addWidget(edtProdPnl = edit(rowProdPnl));
  }
  g->addWidget(rowProdPnl, 1, 0, 1, 2);
  for (QLabel* l : {lblPerPnl, lblProdPnl})
    connect(l, &QLabel::linkActivated, this, [](const QString& link) {
      ShowMsg(link == u"BOARDS"_s ? kBoardsInfo : kProdsInfo, MsgKind::Information);
    });

  g = group(pnlArea);
  g->addWidget(label(pnlArea, u"Box area (dm²)"_s), 0, 0);
  g->addWidget(edtBoxArea = edit(pnlArea), 0, 1);
  g->addWidget(label(pnlArea, u"Board area (dm²)"_s), 1, 0);
  g->addWidget(edtBrdArea = edit(pnlArea), 1, 1);
  g = group(pnlWeight);
  g->addWidget(label(pnlWeight, u"Estimated weight (g)"_s), 0, 0);
  g->addWidget(edtWeight = edit(pnlWeight), 0, 1);
  g = group(pnlTest);
  g->addWidget(label(pnlTest, u"Test points top / bottom"_s), 0, 0);
  g->addWidget(edtTestTop = edit(pnlTest), 0, 1);
  g->addWidget(edtTestBot = edit(pnlTest), 0, 2);
  outer->addStretch(1);

  // The keys entered here define what a minimum field is: isMinField, the redraw on a change of
  // unit and the highlighting all go by them.
  for (QLineEdit* e :
       {edtTrackO, edtTrackI, edtClearO, edtClearI, edtRingO, edtRingI, edtHoleClear}) {
    fMinTags[e] = 0;
    // Typing keeps the text as typed (a redisplay per key would break "0.1" at "0."); once the
    // edit is done the field shows the value it holds, in the unit's form.
    connect(e, &QLineEdit::editingFinished, this, [this, e] { showMin(e); });
  }

  popUnit = new QMenu(this);
  auto* unitGroup = new QActionGroup(this);
  const QString items[] = {u"Min features in mm"_s, u"Min features in mil"_s, u"Min features in µm"_s,
                           u"Min features in µm (dia-dia)"_s};
  // The index is the unit number that is applied and saved, so reordering the captions would
  // change what an already saved setting means. A tick set by SetMinUnit does not emit triggered,
  // so only a user's choice is written to the ini file.
  for (int i = 0; i < 4; ++i) {
    QAction* a = popUnit->addAction(items[i]);
    a->setCheckable(true);
    unitGroup->addAction(a);
    unitActions << a;
    connect(a, &QAction::triggered, this, [this, i] {
      SetMinUnit(i);
      TIniFile(ConfigIniPath()).WriteInteger(u"Main"_s, minUnitKey(fOstrelMode), i);
    });
  }
  unitActions[3]->setVisible(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popUnit->exec(mapToGlobal(pos)); });
  SetMinUnit(TIniFile(ConfigIniPath()).ReadInteger(u"Main"_s, u"MinUnit"_s, 0));
}

// Redraws one field from its stored value with the field's signals blocked. The caret keeps its
// place unless the new text is shorter: a caret at 5 in a text that shrinks to 4 characters ends
// up at 4.
void TfraProdSpecStat::showMin(QLineEdit* e) {
  const QSignalBlocker block(e);
  const int caret = e->cursorPosition();
  e->setText(MinTagToText(fMinTags[e], fMinUnit, isRing(e)));
  e->setCursorPosition(std::min(caret, static_cast<int>(e->text().size())));
}

// A unit outside 0 to 3, for example from an edited ini file, falls back to 0, which keeps the
// index into unitActions valid. The stored µm values stay as they are, apart from the very large
// ones reset below.
void TfraProdSpecStat::SetMinUnit(int32_t unit) {
  if (unit < 0 || unit > 3) unit = 0;
  fMinUnit = unit;
  // Values this large are zeroed in the map itself, not just in the display, so writeProduct would
  // store the 0 as well. It has to happen before the redraw below.
  for (auto it = fMinTags.begin(); it != fMinTags.end(); ++it)
    if (it.value() >= 214748364) it.value() = 0;
  for (QLineEdit* e : fMinTags.keys()) showMin(e);
  unitActions[unit]->setChecked(true);
  for (int i = 0; i < lblUnits.size(); ++i) lblUnits[i]->setText(MinUnitLabel(unit, i == 3));
  // The two forms differ by a factor of two, so the tooltips must say which applies: a 600 µm pad
  // with a 300 µm hole has a ring of 150 µm by radius and 300 µm by diameter.
  const QString how = unit == muUMDiaDia ? u"Pad diameter minus hole diameter"_s : u"Pad radius minus hole radius"_s;
  const QString note = u"\r\nNote: A small value may lead to increased cost."_s;
  edtRingO->setToolTip(u"Minimum annular ring ("_s + how + u") for outer layers."_s + note);
  edtRingI->setToolTip(u"Minimum annular ring ("_s + how + u") for inner layers."_s + note);
  lblRing->setToolTip(u"Minimum annular ring ("_s + how + u")."_s + note);
}

// Sets the detail level and the unit together, so it overrides an earlier SetShowAdv. With no
// saved unit the mode starts in unit 3, whose menu entry is hidden outside it, and otherwise in
// unit 0.
void TfraProdSpecStat::SetOstrelMode(bool v) {
  fOstrelMode = v;
  unitActions[3]->setVisible(v);
  SetShowAdv(v);
  SetMinUnit(TIniFile(ConfigIniPath()).ReadInteger(u"Main"_s, minUnitKey(v), v ? 3 : 0));
}

// Visibility is worked out in loadProduct, so the switch takes effect by loading again. That also
// replaces any field text not yet written to the product.
void TfraProdSpecStat::SetShowAdv(bool v) {
  fShowAdv = v;
  if (fProduct) {
    LoadingGuard guard(fLoading);
    loadProduct();
  }
}

void TfraProdSpecStat::SetBoxArea(float dm2) { edtBoxArea->setText(userFloat(u"0.0###"_s, dm2)); }

void TfraProdSpecStat::loadProduct() {
  TtrnProduct& p = *fProduct;
  // A product with type ID 0 is displayed like a board, but writeProduct stores the fields only if
  // IsBoard holds.
  if (!(p.IsBoard() || p.ProdTypeID() == 0)) return;
  const std::pair<QLineEdit*, int32_t> counts[] = {{edtHoleP, p.HolesPT()},  {edtHoleU, p.HolesNP()},
                                                   {edtToolP, p.ToolsPT()},  {edtToolU, p.ToolsNP()},
                                                   {edtHoleTop, p.HolesBT()}, {edtHoleBot, p.HolesBB()},
                                                   {edtToolTop, p.ToolsBT()}, {edtToolBot, p.ToolsBB()}};
  for (const auto& [e, v] : counts) e->setText(QString::number(v));
  // Up to three decimals: the value is kept in whole µm, and two decimals would turn 235 µm into
  // 240 µm when an unchanged form is saved.
  edtMinHole->setText(userFloat(u"0.00#"_s, p.MinThru() / 1000.0));
  edtMinBlind->setText(userFloat(u"0.00#"_s, p.MinBlind() / 1000.0));
  edtMinBuried->setText(userFloat(u"0.00#"_s, p.MinBuried() / 1000.0));
  edtBuried->setText(QString::number(p.BuriedDepths()));
  edtRoutQty->setText(QString::number(p.RoutQty()));
  edtMinRout->setText(userFloat(u"0.00#"_s, p.MinRout() / 1000.0));
  edtRoutLength->setText(userFloat(u"0.000"_s, p.RoutLength()));
  fMinTags[edtTrackO] = p.TrackO();
  fMinTags[edtTrackI] = p.TrackI();
  fMinTags[edtClearO] = p.ClearO();
  fMinTags[edtClearI] = p.ClearI();
  fMinTags[edtRingO] = p.RingO();
  fMinTags[edtRingI] = p.RingI();
  fMinTags[edtHoleClear] = p.MinHoleClear();
  // One layer has track and clearance, two add the ring, three or more add the inner column.
  // writeProduct tests this same visibility to decide which minimums it replaces by fixed values.
  pnlMin->setVisible(p.Layers() > 0);
  rowRingO->setVisible(p.Layers() > 1);
  pnlInner->setVisible(p.Layers() > 2);
  for (QLineEdit* e : fMinTags.keys()) showMin(e);
  // A board count of 0 or less and a different-boards count of 1 or less are shown as empty
  // fields.
  edtPerPnl->setText(p.BrdsOnPanel() > 0 ? QString::number(p.BrdsOnPanel()) : QString());
  edtProdPnl->setText(p.ProdsOnPanel() > 1 ? QString::number(p.ProdsOnPanel()) : QString());
  edtBrdArea->setText(userFloat(u"0.0###"_s, p.BoardArea()));
  // Dividing each side by 100 turns mm into dm: 160 x 100 mm gives 1.6 dm².
  SetBoxArea(p.SizeX() / 100 * p.SizeY() / 100);
  edtWeight->setText(QString::number(p.Weight()));
  edtTestTop->setText(QString::number(p.TestPtTop()));
  edtTestBot->setText(QString::number(p.TestPtBot()));
  edtHoleDensity->setText(QString::number(p.HoleDensity()));

  // Outside advanced mode a group appears only when the product has data for it. These conditions
  // also decide what writeProduct saves, so loosening or tightening one changes what gets stored,
  // not just the look.
  const bool adv = fShowAdv;
  const bool thru = adv || p.HolesPT() + p.HolesNP() > 0;
  const bool blind = adv || p.HolesBT() + p.HolesBB() > 0;
  rowMinHole->setVisible(thru);
  pnlBlind->setVisible(blind);
  lblMinHole->setVisible(thru || blind);
  pnlHoleStat->setVisible(adv || p.HoleDensity() + p.MinHoleClear() > 0);
  rowHoleClear->setVisible(adv || p.MinHoleClear() > 0);
  pnlBuried->setVisible(adv || p.BuriedDepths() > 0);
  pnlRout->setVisible(adv || p.RoutQty() > 0);
  pnlArea->setVisible(adv || p.BoardArea() > 0);
  pnlWeight->setVisible(adv || p.Weight() > 0);
  pnlTest->setVisible(adv || p.TestPtTop() + p.TestPtBot() > 0);
  // Each part counts as at least 0, so a negative board count cannot cancel the other one: -1 and
  // 3 give 3 and show the panel, while 0 and 1 give 0 and hide it outside advanced mode.
  const int panelSum = std::max(p.BrdsOnPanel(), 0) + (p.ProdsOnPanel() > 1 ? p.ProdsOnPanel() : 0);
  pnlPanel->setVisible(adv || panelSum > 0);
  rowProdPnl->setVisible(adv || p.ProdsOnPanel() > 1);
  for (QLabel* l : {lblPerPnl, lblProdPnl}) {
    const QString text = l == lblPerPnl ? u"Boards/pnl"_s : u"Different brds in pnl"_s;
    const QString ref = l == lblPerPnl ? u"BOARDS"_s : u"PRODS"_s;
    l->setText(fImportMode ? u"<a href=\""_s + ref + u"\">"_s + text + u"</a>"_s : text);
  }
}

void TfraProdSpecStat::writeProduct() {
  TtrnProduct& p = *fProduct;
  // Runs ahead of the board check, so it is called for other kinds of product too. For a board
  // whose weight field is shown, SetWeight comes later with the number in the field.
  p.EstimateWeight();
  if (!p.IsBoard()) return;
  // A negative result is stored as 0: 12+3 gives 15, but 3-5 gives -2 and so 0.
  auto qty = [](QLineEdit* e) { return std::max(EvalQty(e->text()), 0); };
  p.SetHolesPT(qty(edtHoleP));
  p.SetToolsPT(qty(edtToolP));
  p.SetHolesNP(qty(edtHoleU));
  p.SetToolsNP(qty(edtToolU));
  // Converts mm text to whole µm, 0.235 to 235. Rounding comes before the cast because the cast
  // truncates, and a product a hair under 235 would become 234.
  auto um = [](QLineEdit* e) { return static_cast<int32_t>(Round(readUserFloat(e) * 1000)); };
  // shown asks whether the widget would be visible if this frame were, so the test also works
  // while another tab is in front. For a hidden row nothing is set and the product's value stays.
  if (shown(rowMinHole)) p.SetMinThru(um(edtMinHole));
  if (shown(pnlBlind)) {
    p.SetHolesBT(qty(edtHoleTop));
    p.SetToolsBT(qty(edtToolTop));
    p.SetHolesBB(qty(edtHoleBot));
    p.SetToolsBB(qty(edtToolBot));
    p.SetMinBlind(um(edtMinBlind));
  }
  if (shown(pnlHoleStat) && shown(rowHoleClear)) p.SetMinHoleClear(fMinTags[edtHoleClear]);
  if (shown(pnlBuried)) {
    p.SetBuriedDepths(readUserInt(edtBuried));
    p.SetMinBuried(um(edtMinBuried));
  }
  if (shown(pnlRout)) {
    p.SetRoutQty(readUserInt(edtRoutQty));
    p.SetMinRout(um(edtMinRout));
    p.SetRoutLength(static_cast<float>(readUserFloat(edtRoutLength)));
  }
  // Minimums are not skipped when hidden but overwritten: the outer ones get these fixed µm values
  // and the inner ones 0. A single-layer board keeps its track and clearance and only has its ring
  // replaced, by the separate test on rowRingO.
  if (!shown(pnlMin)) {
    fMinTags[edtTrackO] = 601;
    fMinTags[edtClearO] = 601;
    fMinTags[edtRingO] = 251;
  }
  if (!shown(pnlInner)) {
    fMinTags[edtTrackI] = 0;
    fMinTags[edtClearI] = 0;
    fMinTags[edtRingI] = 0;
  }
  if (!shown(rowRingO)) fMinTags[edtRingO] = 251;
  p.SetTrackO(fMinTags[edtTrackO]);
  p.SetTrackI(fMinTags[edtTrackI]);
  p.SetClearO(fMinTags[edtClearO]);
  p.SetClearI(fMinTags[edtClearI]);
  p.SetRingO(fMinTags[edtRingO]);
  p.SetRingI(fMinTags[edtRingI]);
  // Unlike the groups around them, the panel counts are written even when their panel is hidden,
  // from the text the fields hold.
  p.SetBrdsOnPanel(readUserInt(edtPerPnl));
  p.SetProdsOnPanel(readUserInt(edtProdPnl));
  if (shown(pnlArea)) p.SetBoardArea(static_cast<float>(readUserFloat(edtBrdArea)));
  if (shown(pnlWeight)) p.SetWeight(readUserInt(edtWeight));
  if (shown(pnlTest)) {
    p.SetTestPtTop(readUserInt(edtTestTop));
    p.SetTestPtBot(readUserInt(edtTestBot));
  }
}

void TfraProdSpecStat::ProductChange(QLineEdit* sender) {
  if (!fProduct) return;
  // Inner minimums follow the layer count. Below three layers they are cleared; from three on, an
  // inner value of 0 takes over the outer one, so an outer track of 150 µm also becomes the inner
  // track, while an inner value already set is kept. This runs before the typed text is read, so
  // the copy takes the outer value from before this keystroke.
  if (fProduct->Layers() < 3) {
    fMinTags[edtTrackI] = fMinTags[edtClearI] = fMinTags[edtRingI] = 0;
  } else {
    if (fMinTags[edtTrackI] == 0) fMinTags[edtTrackI] = fMinTags[edtTrackO];
    if (fMinTags[edtClearI] == 0) fMinTags[edtClearI] = fMinTags[edtClearO];
    if (fMinTags[edtRingI] == 0) fMinTags[edtRingI] = fMinTags[edtRingO];
  }
  if (sender && isMinField(sender)) {
    int32_t tag = 0;
    // Text that cannot be read leaves the last good value in the map, and editingFinished later
    // puts that value back in the field.
    if (MinTextToTag(sender->text(), fMinUnit, isRing(sender), tag)) fMinTags[sender] = tag;
    // Once the user edits a minimum feature the values are no longer pure estimates, so the note
    // goes and OnEditMins is sent, except during loading. The hole clearance is exempt because
    // SetEstimatedMins does not set it.
    if (fImportMode && sender != edtHoleClear) {
      lblEstimateInfo->hide();
      if (!fLoading) emit OnEditMins();
    }
  }
  for (QLineEdit* e : {edtTrackI, edtClearI, edtRingI})
    if (e != sender) showMin(e);
  pnlInner->setVisible(fProduct->Layers() > 2);
  if (fImportMode) HighlightControls();
  if (fIsFree && sender == edtPerPnl)
    rowProdPnl->setVisible(!edtPerPnl->text().trimmed().isEmpty() && readUserInt(edtPerPnl) > 1);
  notifyChange(fIsFree || fOstrelMode);
}

// Whatever the tests do not match is named Bottom, so only the eight count fields may be passed.
QString TfraProdSpecStat::countKind(QLineEdit* e) const {
  const QString kind = (e == edtToolP || e == edtToolU || e == edtToolTop || e == edtToolBot) ? u"Tools"_s : u"Holes"_s;
  if (e == edtHoleP || e == edtToolP) return kind + u" Plated"_s;
  if (e == edtHoleU || e == edtToolU) return kind + u" Unplated"_s;
  if (e == edtHoleTop || e == edtToolTop) return kind + u" Top"_s;
  return kind + u" Bottom"_s;
}

// An invalid count gets the focus back with its text untouched, so the user can correct it. A
// valid formula is replaced by its result: 12+3 becomes 15.
bool TfraProdSpecStat::LeaveCountField(QLineEdit* e) {
  const int32_t v = EvalQty(e->text());
  if (v < 0) {
    ShowMsg(e->text() + u" is not a valid formula for Qty "_s + countKind(e) +
                u".\r\nYou must enter a non-negative integer value, or a formula (i+j or i-j) that calculates to a non-negative integer value."_s,
            MsgKind::Error);
    e->setFocus();
    return false;
  }
  e->setText(QString::number(v));
  // Compares with the value noted on entry, so 15 retyped as 12+3 reports nothing. If no entry was
  // noted, the default v makes the two equal, which also reports nothing.
  if ((fIsFree || fOstrelMode) && !e->isReadOnly() && v != fEntered.value(e, v)) notifyChange(true);
  return true;
}

// Notes the evaluated count when the focus arrives and checks it when the focus leaves an editable
// field. The event is then passed on to the base class.
bool TfraProdSpecStat::eventFilter(QObject* watched, QEvent* event) {
  auto* e = qobject_cast<QLineEdit*>(watched);
  if (e && event->type() == QEvent::FocusIn) fEntered[e] = EvalQty(e->text());
  if (e && event->type() == QEvent::FocusOut && !e->isReadOnly()) LeaveCountField(e);
  return ProdSpecTypeFrame::eventFilter(watched, event);
}

void TfraProdSpecStat::EnableProductControls(bool Editable, bool PanelEditable) {
  const QList<QLineEdit*> mins{edtTrackO, edtTrackI, edtClearO, edtClearI, edtRingO, edtRingI, edtHoleClear};
  // In import mode only the minimum features and the panel counts change state, and the other
  // fields are left as they are. PanelEditable also shows or hides the panel group here; outside
  // import mode it is ignored.
  if (fImportMode) {
    for (QLineEdit* e : mins) setEditable(e, Editable);
    setEditable(edtPerPnl, PanelEditable);
    setEditable(edtProdPnl, PanelEditable);
    pnlPanel->setVisible(PanelEditable);
    rowProdPnl->setVisible(PanelEditable);
    return;
  }
  // The box area is worked out from the size and stays read-only everywhere. The hole density can
  // be edited only under the Quote host.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    if (e == edtBoxArea) continue;
    if (e == edtHoleDensity && fHost != ProdSpecHost::Quote) continue;
    setEditable(e, Editable);
  }
  setEditable(edtBoxArea, false);
  if (fHost != ProdSpecHost::Quote) setEditable(edtHoleDensity, false);
}

bool TfraProdSpecStat::CanSave() {
  if (!fProduct) return false;
  if (!fProduct->IsBoard()) return true;
  const int32_t per = readUserInt(edtPerPnl), prods = readUserInt(edtProdPnl);
  // 2 boards per panel with 3 different ones is refused, while 0 with 1 passes, because a single
  // kind of board needs no panel count.
  if (per < prods && prods > 1) {
    ShowMsg(u"Different brds in pnl may not be greater than boards/panel"_s, MsgKind::Error);
    return false;
  }
  const std::pair<QLineEdit*, const char16_t*> checks[] = {
      {edtHoleP, u"Plated holes"},        {edtHoleU, u"Unplated holes"},     {edtHoleTop, u"Blind top holes"},
      {edtHoleBot, u"Blind bottom holes"}, {edtToolP, u"Plated tools"},       {edtToolU, u"Unplated tools"},
      {edtToolTop, u"Blind top tools"},    {edtToolBot, u"Blind bottom tools"}};
  // Covers all eight counts, also those in hidden groups, and stops at the first bad one, so the
  // user gets one error box at a time.
  for (const auto& [e, name] : checks)
    if (EvalQty(e->text()) < 0) {
      ShowMsg(QString::fromUtf16(name) + u" must be a non-negative integer"_s, MsgKind::Error);
      return false;
    }
  return true;
}

// Returns whether at least one field was marked. When highlighting is not allowed it returns false
// and leaves existing marks alone.
bool TfraProdSpecStat::HighlightControls() {
  if (!mayHighlight()) return false;
  bool any = false;
  auto set = [&](QWidget* w, bool on) {
    mark(w, on);
    any = any || on;
  };
  set(edtHoleTop, EvalQty(edtHoleTop->text()) > 0);
  set(edtHoleBot, EvalQty(edtHoleBot->text()) > 0);
  // 0 means no value and is not marked. The limit itself is not marked either: 0.25 mm is, 0.3 mm
  // is not.
  for (QLineEdit* e : {edtMinHole, edtMinBlind, edtMinBuried}) {
    const double v = readUserFloat(e);
    set(e, v > 0 && v < 0.3);
  }
  set(edtBuried, readUserInt(edtBuried) > 0);
  const double rout = readUserFloat(edtMinRout);
  set(edtMinRout, rout > 0 && rout < 0.8);
  // Marks stored values from 1 to 99 µm, whichever unit is displayed.
  for (auto it = fMinTags.cbegin(); it != fMinTags.cend(); ++it) set(it.key(), it.value() > 0 && it.value() < 100);
  set(edtHoleDensity, readUserInt(edtHoleDensity) > 1000);
  return any;
}

// Estimates come in tenths of a µm and are cut to whole µm: 1509 becomes 150. INT32_MAX must be
// caught before the division, or it would pass as a huge size; it gives fixed outer values and 0
// for the inner ones. Clearance has no estimate of its own and takes the track's.
void TfraProdSpecStat::SetEstimatedMins(QPoint track, QPoint ring) {
  fMinTags[edtTrackO] = track.x() == INT32_MAX ? 600 : track.x() / 10;
  fMinTags[edtClearO] = fMinTags[edtTrackO];
  fMinTags[edtTrackI] = track.y() == INT32_MAX ? 0 : track.y() / 10;
  fMinTags[edtClearI] = fMinTags[edtTrackI];
  fMinTags[edtRingO] = ring.x() == INT32_MAX ? 250 : ring.x() / 10;
  fMinTags[edtRingI] = ring.y() == INT32_MAX ? 0 : ring.y() / 10;
  for (QLineEdit* e : fMinTags.keys()) showMin(e);
  if (fImportMode) lblEstimateInfo->show();
}

#include "moc_fraProdSpecStat.cpp"
