/*
 * Shows the selected product in panes and runs the share edits, specification edits and PDF
 * documents that start from it. Load keeps the pointers it is given, which must stay valid until
 * the next Load, and refreshes the sheet, buttons, shares, components, build-up and tool list from
 * them. The button handlers then work on that same product. Specification edits first read the
 * record again from the server, then open the dialog, then save. The PDF viewer, share editor and
 * title editor are called through replaceable functions.
 */
#include "app/fraProdSpecs.h"

#include "app/fraProdProps.h"
#include "assembly/fraCompList.h"
#include "backend/SendMail.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "browser/dlgShareEdit.h"
#include "drawings/PDFUtils.h"
#include "drawings/TitleRec.h"
#include "drawings/dlgTitleBlock.h"
#include "platform/CommaText.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "productviewer/fraCompVwr.h"
#include "specs/dlgEditProd.h"
#include "specs/fraStackViewer.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgPdfVwr.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWideFrame = 1400;    // from here the build-up shows beside the components
constexpr int kLoadedWide = 1300;   // when loading, this is enough

// The function-local static is built with its default on first use and returned by reference, so
// that SetPdfShower can swap it in place. The two holders below work the same way.
TfraProdSpecs::PdfShower& pdfShower() {
  static TfraProdSpecs::PdfShower s = [](const QByteArray& pdf, const QString& name, TSendMail* mail) {
    TdlgPdfVwr::Execute(pdf, name, mail);
  };
  return s;
}
// The editor changes the share in place and returns whether the change is accepted; the callers
// drop their copy on false.
TfraProdSpecs::ShareEditor& shareEditor() {
  static TfraProdSpecs::ShareEditor e = [](TShareRec& share, bool adding) {
    return adding ? TdlgShareEdit::Add(share) : TdlgShareEdit::Edit(share);
  };
  return e;
}
// This one returns nothing, so a caller cannot tell a cancelled dialog and goes on with whatever
// the title record then holds.
TfraProdSpecs::TitleEditor& titleEditor() {
  static TfraProdSpecs::TitleEditor e = [](const QString& prodNr, TTitleRec& t) {
    TdlgTitleBlock::EditTitleBlock(prodNr, t, QString(), QString(), QString());
  };
  return e;
}

// Puts the body under a bold caption and makes the new wrapper its parent, so bodies may be
// created without one. Callers hide or show the returned wrapper to take the caption along with
// the body.
QWidget* titled(const QString& title, QWidget* body, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(2, 2, 2, 2);
  auto* l = new QLabel(u"<b>"_s + title + u"</b>"_s, w);
  v->addWidget(l);
  body->setParent(w);
  v->addWidget(body, 1);
  return w;
}

QPushButton* button(const QString& caption, const QString& hint, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setToolTip(hint);
  return b;
}

}  // namespace

// Each setter returns the previous function, so a caller can put it back afterwards.
TfraProdSpecs::PdfShower TfraProdSpecs::SetPdfShower(PdfShower s) { return std::exchange(pdfShower(), std::move(s)); }
TfraProdSpecs::ShareEditor TfraProdSpecs::SetShareEditor(ShareEditor e) {
  return std::exchange(shareEditor(), std::move(e));
}
TfraProdSpecs::TitleEditor TfraProdSpecs::SetTitleEditor(TitleEditor e) {
  return std::exchange(titleEditor(), std::move(e));
}

// The row is set first because minimumSize depends on the current direction: a row needs the sum
// of its panes' widths, a column only the widest. Measured while stacked, the frame would never
// find out that a row no longer fits.
void TfraProdSpecs::FitWidth(int width) {
  fColumns->setDirection(QBoxLayout::LeftToRight);
  if (fColumns->minimumSize().width() > width) fColumns->setDirection(QBoxLayout::TopToBottom);
}

TfraProdSpecs::TfraProdSpecs(QWidget* parent) : QWidget(parent) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(2, 2, 2, 2);
  fColumns = h;

  auto* left = new QWidget(this);
  // No fixed minimum: the button grid's own minimum keeps every caption whole, and a fixed one
  // larger than the dock could give pushed the main window past the screen.
  left->setMaximumWidth(520);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  pnlOnHold = new QLabel(u"<b>This product is ON HOLD</b>"_s, left);
  pnlOnHold->setStyleSheet(warningStyleSheet(left->palette()));
  pnlOnHold->setToolTip(u"This product is ON HOLD"_s);
  pnlOnHold->hide();
  lv->addWidget(pnlOnHold);
  fProps = new TfraProdProps();
  pnlProps = titled(u"Product specifications"_s, fProps, left);
  fProps->hide();
  // Hidden until a product is selected, the sheet still sets the pane's width, so the pane opens
  // as wide as the sheet and its tabs need.
  left->setMinimumWidth(fProps->minimumSizeHint().width());
  lv->addWidget(pnlProps, 3);

  auto* buttons = new QWidget(left);
  auto* g = new QGridLayout(buttons);
  g->setContentsMargins(0, 0, 0, 0);
  btnDocs = button(u"Documentation set"_s, u"Print a documentation set for the selected product"_s, buttons);
  btnBuild = button(u"Buildup drawing"_s, u"Print a stackup drawing for the selected product"_s, buttons);
  btnPnl = button(u"Panel drawing"_s, u"Print a panel drawing for the selected product"_s, buttons);
  btnProdSpecs = button(u"Edit product specs"_s,
                        u"Edit product specifications.\r\nThis operation can only be done with a\r\nproduct that has never been ordered."_s,
                        buttons);
  btnProdID = button(u"Edit product name"_s, u"Edit the product's name, article, and description"_s, buttons);
  btnVariant = button(u"Create variant"_s,
                      u"Create a variant of the product.\r\nMake a variant if you want to change\r\nthe stackup, color, surface "
                      "finish, etc.\r\nof a product that has been purchased."_s,
                      buttons);
  // Two columns: three captions side by side did not fit the pane's width and were clipped.
  g->addWidget(btnDocs, 0, 0);
  g->addWidget(btnBuild, 0, 1);
  g->addWidget(btnPnl, 1, 0);
  g->addWidget(btnProdSpecs, 1, 1);
  g->addWidget(btnProdID, 2, 0);
  g->addWidget(btnVariant, 2, 1);
  // The number passed to btnDocClick picks both the document's caption and the way it is made: 0
  // documentation set, 1 stackup, 2 panel drawing.
  connect(btnDocs, &QPushButton::clicked, this, ReportingErrors([this] { btnDocClick(0); }));
  connect(btnBuild, &QPushButton::clicked, this, ReportingErrors([this] { btnDocClick(1); }));
  connect(btnPnl, &QPushButton::clicked, this, ReportingErrors([this] { btnDocClick(2); }));
  connect(btnProdSpecs, &QPushButton::clicked, this,
          ReportingErrors([this] { btnProdSpecsClick(); }));
  connect(btnProdID, &QPushButton::clicked, this, ReportingErrors([this] { btnProdIDClick(); }));
  connect(btnVariant, &QPushButton::clicked, this, ReportingErrors([this] { btnVariantClick(); }));
  lv->addWidget(buttons);

  auto* share = new QWidget();
  auto* sv = new QVBoxLayout(share);
  sv->setContentsMargins(0, 0, 0, 0);
  tabShare = new QTabBar(share);
  tabShare->setExpanding(false);
  gridShare = new QTableWidget(0, 2, share);
  gridShare->horizontalHeader()->setVisible(false);
  gridShare->verticalHeader()->setVisible(false);
  gridShare->horizontalHeader()->setStretchLastSection(true);
  gridShare->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sv->addWidget(tabShare);
  sv->addWidget(gridShare, 1);
  auto* sb = new QHBoxLayout;
  btnEditShare = new QPushButton(u"Edit share"_s, share);
  btnAddShare = new QPushButton(u"Add share"_s, share);
  btnDeleteShare = new QPushButton(u"Delete share"_s, share);
  for (QPushButton* b : {btnEditShare, btnAddShare, btnDeleteShare}) sb->addWidget(b);
  sv->addLayout(sb);
  connect(btnEditShare, &QPushButton::clicked, this,
          ReportingErrors([this] { btnEditShareClick(); }));
  connect(btnAddShare, &QPushButton::clicked, this,
          ReportingErrors([this] { btnAddShareClick(); }));
  connect(btnDeleteShare, &QPushButton::clicked, this,
          ReportingErrors([this] { btnDeleteShareClick(); }));
  // Runs when the user picks another tab. Code that changes the tabs itself blocks this signal and
  // calls the same two methods once its changes are complete.
  connect(tabShare, &QTabBar::currentChanged, this, [this] {
    showShare();
    updateShareButtons();
  });
  pnlShare = titled(u"Product shares"_s, share, left);
  lv->addWidget(pnlShare, 2);
  h->addWidget(left);

  gridTools = new QTableWidget(0, 3);
  // The untitled third column marks the unplated tools; a blank cell reads as plated.
  gridTools->setHorizontalHeaderLabels({u"Diameter"_s, u"Quantity"_s, QString()});
  gridTools->verticalHeader()->setVisible(false);
  gridTools->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridTools->setColumnWidth(0, 110);
  gridTools->setColumnWidth(1, 70);
  gridTools->horizontalHeader()->setStretchLastSection(true);
  pnlTools = titled(u"Drill/rout tool list"_s, gridTools, this);
  pnlTools->setMinimumWidth(280);
  pnlTools->setMaximumWidth(320);
  h->addWidget(pnlTools);
  fBuild = new TfraStackViewer();
  pnlBuild = titled(u"Product buildup"_s, fBuild, this);
  h->addWidget(pnlBuild, 2);
  fComps = new TfraCompVwr();
  fComps->pnl->hide();
  pnlComps = titled(u"PCBA Components"_s, fComps, this);
  h->addWidget(pnlComps, 3);
  // Nothing is loaded yet; Load decides on each of these buttons.
  for (QPushButton* b : {btnDocs, btnBuild, btnPnl, btnProdSpecs, btnProdID, btnVariant}) b->setEnabled(false);
  pnlTools->hide();
  pnlComps->hide();
  tabShare->hide();
  gridShare->hide();
  updateShareButtons();
}

TfraProdSpecs::~TfraProdSpecs() = default;

void TfraProdSpecs::SetOnLocate(std::function<void(const QString&)> handler) {
  // The handler is copied here before it is moved into the sheet; the other way round this member
  // would be left with a moved-from function.
  fOnLocate = handler;
  fProps->SetOnLocate(std::move(handler));
}

// A null product, step or file list is allowed and disables or hides what depends on it. The order
// matters near the end: loadBuild looks at whether the components pane is shown, so that has to be
// settled first.
void TfraProdSpecs::Load(TTQProduct* AProd, TQelStepItem* AStep, const QStringList* AFiles) {
  fProduct = AProd;
  fStep = AStep;
  fFiles = AFiles;
  TTQProduct* p = fProduct;
  pnlOnHold->setVisible(p && p->OnHold());
  fProps->setVisible(p != nullptr);
  fProps->SetProduct(p);
  btnDocs->setEnabled(fStep != nullptr);
  btnBuild->setEnabled(fStep && p && p->IsBoard());
  // The button follows the file list alone, and the name has to match exactly, including case.
  btnPnl->setEnabled(fFiles && fFiles->contains(u"PanelDrawing.pdf"_s));
  // The common condition for the three edit buttons. Editing the specification also needs
  // CanModify, and a variant needs one of the three kinds tested below.
  const bool nameEditable = p && p->ShareState <= 1 && !p->IsGlobal && !p->InFolder(3);
  btnProdID->setEnabled(nameEditable);
  btnProdSpecs->setEnabled(nameEditable && p->CanModify());
  btnVariant->setEnabled(nameEditable && (p->IsBoard() || p->IsStencil() || p->IsMechPart()));
  loadShares();
  const bool comps = p && p->IsAssy() && fStep;
  pnlComps->setVisible(comps);
  if (comps) fComps->fList->Populate(*fStep);
  loadBuild();
  loadTools();
}

void TfraProdSpecs::loadBuild() {
  TTQProduct* p = fProduct;
  // A board shows its build-up at any width, an assembly only beside its components and above 1300
  // pixels. isVisibleTo asks whether the pane would show if this frame did; isVisible would say no
  // whenever the frame itself is not on screen yet.
  const bool show = p && (p->IsBoard() || (pnlComps->isVisibleTo(this) && width() > kLoadedWide));
  pnlBuild->setVisible(show);
  if (!show) return;
  if (!p->IsAssy()) {
    fBuild->SetProduct(p);
    return;
  }
  // An assembly shows the build-up of the board it is based on. That board is looked up by its
  // number and kept in fBaseProducts, so going back to the same assembly needs no second lookup.
  const QString base = p->BasedOn().trimmed();
  auto it = fBaseProducts.find(base);
  if (it == fBaseProducts.end()) {
    std::shared_ptr<TtrnProduct> baseProduct;
    try {
      // Without a base number or a connection the id is 0 and the server is not asked.
      const int32_t id = base.isEmpty() || !dmAccessZIV ? 0 : dmBrowserZIV().GetProductId(base);
      if (id > 0) baseProduct = std::make_shared<TtrnProduct>(id);
    } catch (const Exception&) {
      // Without the server the assembly shows without its board's build-up; the next load asks
      // again, so nothing is remembered.
      fBuild->Clear();
      return;
    }
    // A null entry is stored too when no product was found, so an unknown number is not looked up
    // again on each load.
    it = fBaseProducts.insert(base, baseProduct);
  }
  // The viewer gets a plain pointer; the shared pointer in fBaseProducts is what keeps the board
  // alive.
  if (*it)
    fBuild->SetProduct(it->get());
  else
    fBuild->Clear();
}

QList<QStringList> TfraProdSpecs::ToolRows(const QString& report) {
  // Turns the report into three cells a line: diameter, quantity and plating. The first field is
  // in nanometres, so a line with the fields 3250000, 12 and NP gives 3.25, 12 and Unplated, with
  // the decimal sign of the user's format.
  QList<QStringList> rows;
  for (const QString& line : report.split(QRegularExpression(u"\r\n|\n|\r"_s), Qt::SkipEmptyParts)) {
    const QStringList f = splitCommaText(line);
    int32_t nm = 0;
    // A line that does not start with a whole number is kept uncut in the first column, so no text
    // of the report is lost. f.value returns an empty string for a missing field, so short lines
    // are fine.
    if (!f.isEmpty() && TryStrToInt(f[0].trimmed(), nm))
      rows.append({FormatFloat(u"0.0#"_s, nm / 1e6, userFormat()), f.value(1),
                   f.value(2).trimmed() == u"NP"_s ? u"Unplated"_s : QString()});
    else
      rows.append({line, QString(), QString()});
  }
  return rows;
}

void TfraProdSpecs::loadTools() {
  TTQProduct* p = fProduct;
  bool show = p && p->IsBoard() && fStep;
  // In share state 2 the tool list needs the right to publish; with no connection that right
  // counts as absent. This is settled before the report is built.
  if (show && p->ShareState == 2 && !(dmAccessZIV && dmAccessZIV->AllowPublish())) show = false;
  QList<QStringList> rows;
  if (show) rows = ToolRows(fStep->DrillToolReport(false));
  pnlTools->setVisible(show && !rows.isEmpty());
  // The row count follows the rows even when the pane is hidden, which clears the tools of the
  // product shown before.
  gridTools->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c) gridTools->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

void TfraProdSpecs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FrameResize();
}

void TfraProdSpecs::FrameResize() {
  // Only a product with its components on show gives up its build-up for lack of room; a board's
  // build-up is left alone.
  if (!pnlComps->isVisibleTo(this)) return;
  const bool wide = width() >= kWideFrame;
  // Returns when the pane already is as the width wants it, so dragging the window edge does work
  // only on crossing 1400 pixels.
  if (wide == pnlBuild->isVisibleTo(this)) return;
  if (wide && fProduct) {
    pnlBuild->setVisible(true);
    if (fProduct->IsAssy()) {
      // Looks only among the boards already fetched, so that resizing never waits for the server.
      auto it = fBaseProducts.find(fProduct->BasedOn().trimmed());
      if (it != fBaseProducts.end() && *it) fBuild->SetProduct(it->get());
    }
  } else {
    pnlBuild->setVisible(false);
  }
}

// --- shares ---------------------------------------------------------------------------------------

void TfraProdSpecs::loadShares() {
  // Emptying and refilling the tabs would otherwise run the tab handler on half-built states;
  // showShare and updateShareButtons follow once at the end.
  const QSignalBlocker block(tabShare);
  while (tabShare->count() > 0) tabShare->removeTab(0);
  if (fProduct)
    for (const TShareRec& s : fProduct->Shares) tabShare->addTab(s.TabString());
  const bool any = fProduct && !fProduct->Shares.empty();
  tabShare->setVisible(any);
  gridShare->setVisible(any);
  if (any) tabShare->setCurrentIndex(0);
  showShare();
  updateShareButtons();
}

void TfraProdSpecs::showShare() {
  gridShare->setRowCount(0);
  // A tab's index is also the index of its share in Shares, so tabs and shares must be added and
  // removed together. With no tabs the index is -1, and the grid stays empty.
  const int i = tabShare->currentIndex();
  if (!fProduct || i < 0 || i >= int(fProduct->Shares.size())) return;
  const TShareRec& s = fProduct->Shares[size_t(i)];
  QList<QStringList> rows;
  // The owner is listed only for a share that comes from somebody else.
  if (!s.Owned) rows.append({u"Product owner:"_s, s.Owner});
  rows.append({u"Product alias:"_s, s.Alias});
  rows.append({u"Article #:"_s, s.Article});
  rows.append({u"Description:"_s, s.Descr});
  rows.append({u"Share type:"_s, s.ScopeString()});
  rows.append({u"Expires:"_s, s.ExpireString()});
  gridShare->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 2; ++c) gridShare->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

void TfraProdSpecs::updateShareButtons() {
  const int i = tabShare->currentIndex();
  // The pointer goes into the Shares container, so it is used only within this call and not kept.
  // It stays null when there is no valid current share, which disables both Edit and Delete.
  const TShareRec* s = fProduct && tabShare->isVisibleTo(this) && i >= 0 && i < int(fProduct->Shares.size())
                           ? &fProduct->Shares[size_t(i)]
                           : nullptr;
  // Both buttons need a share with a positive ID; deleting also requires that the share is owned,
  // while editing does not.
  btnDeleteShare->setEnabled(s && s->ID > 0 && s->Owned);
  btnEditShare->setEnabled(s && s->ID > 0);
  btnAddShare->setEnabled(fProduct && fProduct->ShareState <= 1 && !fProduct->IsGlobal);
}

void TfraProdSpecs::btnAddShareClick() {
  TTQProduct* p = fProduct;
  // Repeats the condition that enables the button, so a direct call cannot get past it.
  if (!p || p->ShareState > 1 || p->IsGlobal) return;
  TShareRec s;
  s.OwnerID = dmAccessZIV ? dmAccessZIV->UserTrnCoID() : 0;
  s.Owner = dmAccessZIV ? dmAccessZIV->UserTrnCoName() : QString();
  s.ProdNr = p->ProdNr();
  s.Alias = p->Name();
  // Article and description are added together or not at all, so each part keeps its place: name
  // Amp with only the description Rev B gives Amp||Rev B, and with neither it stays Amp.
  if (!p->Article().isEmpty() || !p->Description().isEmpty()) s.Alias += u'|' + p->Article() + u'|' + p->Description();
  s.Owned = true;
  // Until here only the local record has changed, so a refused dialog leaves the product as it
  // was.
  if (!shareEditor()(s, true)) return;
  p->Shares.push_back(s);
  // The share is already in the list, and its tab goes to the end as well to keep the indexes
  // equal. With the signal blocked, the display is refreshed by hand below.
  const QSignalBlocker block(tabShare);
  tabShare->addTab(s.TabString());
  tabShare->setCurrentIndex(tabShare->count() - 1);
  tabShare->show();
  gridShare->show();
  showShare();
  updateShareButtons();
}

void TfraProdSpecs::btnEditShareClick() {
  const int i = tabShare->currentIndex();
  if (!fProduct || i < 0 || i >= int(fProduct->Shares.size()) || fProduct->Shares[size_t(i)].ID <= 0) return;
  // The editor works on a copy, which replaces the share only once it is accepted.
  TShareRec s = fProduct->Shares[size_t(i)];
  if (!shareEditor()(s, false)) return;
  fProduct->Shares[size_t(i)] = s;
  tabShare->setTabText(i, s.Partner);
  showShare();
  updateShareButtons();
}

void TfraProdSpecs::btnDeleteShareClick() {
  const int i = tabShare->currentIndex();
  if (!fProduct || i < 0 || i >= int(fProduct->Shares.size())) return;
  const TShareRec& s = fProduct->Shares[size_t(i)];
  if (s.ID <= 0 || !s.Owned) return;
  // The server comes first: if this call throws, the share and its tab both stay. The reference s
  // must not be used after the erase below.
  dmBrowserZIV().DeleteShare(s.ID);
  fProduct->Shares.erase(fProduct->Shares.begin() + i);
  {
    // Removing the current tab selects another one; the refresh waits until the visibility is set,
    // because updateShareButtons reads it.
    const QSignalBlocker block(tabShare);
    tabShare->removeTab(i);
  }
  const bool any = !fProduct->Shares.empty();
  tabShare->setVisible(any);
  gridShare->setVisible(any);
  showShare();
  updateShareButtons();
}

// --- editing --------------------------------------------------------------------------------------

void TfraProdSpecs::AdoptRecord(TTQProduct& product, const QString& spec) {
  // Taken before SetNVPs reads the record into the product. Name, article, description and type
  // come back only where the record leaves them empty or 0; identity, owner and the on-hold state
  // come back in any case. If the article was A-10 and the record has none, A-10 stays; if the
  // record says A-11, that wins.
  const QString name = product.Name();
  const QString article = product.Article();
  const QString description = product.Description();
  const QString number = product.ProdNr();
  const QString owner = product.GetOwnerName();
  const int32_t id = product.ProdID();
  const int32_t type = product.fProdTypeID;
  const bool onHold = product.OnHold();
  product.SetNVPs(spec);
  if (product.Name().isEmpty()) product.SetName(name);
  if (product.Article().isEmpty()) product.SetArticle(article);
  if (product.Description().isEmpty()) product.SetDescription(description);
  if (product.fProdTypeID == 0) product.SetProdTypeID(type);
  product.SetProdID(id);
  product.SetProdNr(number);
  product.SetOnHold(onHold);
  product.SetOwnerName(owner);
}

void TfraProdSpecs::readRecord() {
  // The page may show only what the browser's row knows (its names and kind) when the record
  // could not be read as it was shown; saving that would replace the whole specification on the
  // server. The edit starts from the record as the server holds it now, so the keys the edit does
  // not change (those this program does not know among them) go back as they came.
  QString spec;
  try {
    MemTable* specs = dmBrowserZIV().GetProductSpecs(fProduct->ProdID());
    if (specs && !specs->IsEmpty()) {
      specs->First();
      spec = specs->FieldByName(u"nvps"_s).AsString();
    }
  } catch (const Exception& e) {
    // Thrown on with the product's number and the original message. The product is still untouched
    // here, and the exception also ends the calling edit before its dialog opens.
    throw Exception(
        u"The specification of product %1 could not be read from the server, so it cannot be "
        "changed now; nothing was saved.\r\n%2"_s.arg(fProduct->ProdNr(), e.Message()));
  }
  // An empty result, no rows and a blank text all end here, so an edit never starts from an empty
  // specification.
  if (spec.trimmed().isEmpty())
    throw Exception(
        u"The server holds no specification for product %1, so it cannot be changed here; "
        "nothing was saved."_s.arg(fProduct->ProdNr()));
  AdoptRecord(*fProduct, spec);
  // The sheet is refreshed before the dialog opens, so it shows the record just read even if the
  // user then cancels.
  fProps->SetProduct(fProduct);
}

void TfraProdSpecs::btnProdIDClick() {
  if (!fProduct || fProduct->ShareState > 1) return;
  // Must come before the dialog: it either brings the product up to date or throws, and then
  // neither the dialog nor the save is reached.
  readRecord();
  if (!TdlgEditProd::ModifyProduct(*fProduct, 0)) return;
  fProduct->UpdateToDb();
  fProps->SetProduct(fProduct);
}

void TfraProdSpecs::btnProdSpecsClick() {
  if (!fProduct) return;
  // Asked at the click, since orders may have come in after the button was enabled. Only 0 allows
  // the edit; -1 to -3 each have their own message, and any other number, such as 2 earlier
  // orders, is refused as already ordered.
  switch (const int32_t n = dmBrowserZIV().GetProdReorderCount(fProduct->ProdID())) {
    case 0:
      readRecord();
      if (!TdlgEditProd::ModifyProduct(*fProduct, 1)) return;
      fProduct->UpdateToDb();
      fProps->SetProduct(fProduct);
      return;
    case -3: ShowMsg(u"You may not modify a product while there are active RFQs for the product"_s, MsgKind::Error); return;
    case -2: ShowMsg(u"This product may not be modified"_s, MsgKind::Error); return;
    case -1: ShowMsg(u"You are not authorized to modify this product"_s, MsgKind::Error); return;
    default:
      (void)n;
      ShowMsg(u"You may not modify a product that has previously been ordered"_s, MsgKind::Error);
      return;
  }
}

// --- documents ------------------------------------------------------------------------------------

QString TfraProdSpecs::FixtureWiringText(const QString& publishInfo, const QString& wiringList) {
  // The wiring table starts at a line equal to one of the two headers and runs to the end of the
  // text. With the header as the sixth of 20 lines, the last 15 are returned, header included. The
  // first header is tried on the whole text before the second, and without either the given wiring
  // list is returned.
  QStringList lines = publishInfo.split(QRegularExpression(u"\r\n|\n"_s));
  for (const QString& header : {u"Signal\tDes-Pin\tX-coord\tY-coord\tDiam\tPin Out\tHead"_s,
                                u"Signal\tX-coord\tY-coord\tDiam\tPin Out"_s}) {
    const qsizetype at = lines.indexOf(header);
    if (at >= 0) return lines.mid(at).join(u"\r\n"_s);
  }
  return wiringList;
}

void TfraProdSpecs::btnDocClick(int tag) {
  if (!fProduct) return;
  static const QString kTypes[] = {u"Layout documentation"_s, u"Stackup drawing"_s, u"Panel drawing"_s};
  // The clamp keeps the index within the three captions.
  const QString type = kTypes[std::clamp(tag, 0, 2)];
  TtrnProduct& p = *fProduct;
  TTitleRec info;
  info.DocType = type;
  info.Title = p.ProdNr() + u"\r\n"_s + p.Name();
  info.DrawingNr = p.ProdNr();
  std::unique_ptr<QBuffer> pdf;
  if (tag == 1) {
    // Checked before the title editor opens, so the user does not fill in a title block for a
    // drawing that cannot be made.
    if (p.Buildup().trimmed().isEmpty()) {
      ShowMsg(u"There is no buildup definition for this product"_s, MsgKind::Information);
      return;
    }
    titleEditor()(p.ProdNr(), info);
    pdf = TPDFUtils::ProductStackupDrawing(p.Buildup(), info, fStep ? fStep->GetDrillDepths() : QString());
  } else if (tag == 2) {
    pdf = dmBrowserZIV().GetProductContent(p.ProdID(), u"PanelDrawing.pdf"_s);
    if (!pdf) {
      ShowMsg(u"There is no panel drawing for this product"_s, MsgKind::Information);
      return;
    }
  } else {
    if (!fStep) return;
    if (p.IsTestFixture()) {
      // Content the server does not return reads as empty text, so a missing file does not stop
      // the documentation set.
      const auto text = [&](const QString& name) {
        std::unique_ptr<QBuffer> b = dmBrowserZIV().GetProductContent(p.ProdID(), name);
        return b ? QString::fromUtf8(b->data()) : QString();
      };
      // The empty fallback shows whether a header was found; WiringList.txt is fetched only when
      // it was not.
      const QString wiring = FixtureWiringText(text(u"PublishInfo.txt"_s), QString());
      const QString wiringText = wiring.isEmpty() ? text(u"WiringList.txt"_s) : wiring;
      // The fixture's drawing layers only: outline, active area, label and fixture drawings.
      std::unique_ptr<TQelStepItem> copy = fStep->Clone();
      // The work is done on a clone, so the loaded step keeps its layers. The IDs are gathered
      // first, each once, and deleted afterwards, because deleting inside the loop would shift the
      // layers it is counting through.
      QList<int32_t> others;
      for (qsizetype i = 0; i < copy->Layers().Count(); ++i) {
        const int32_t id = copy->Layers().GetItem(i)->LayerID();
        if (id != 260 && id != 4176 && id != 4182 && id != 4183 && !others.contains(id)) others << id;
      }
      for (int32_t id : others) copy->Layers().DeleteByLayerID(id);
      copy->moveToOrigin();
      pdf = TPDFUtils::DocumentSet(copy.get(), &p, info, wiringText);
    } else {
      pdf = TPDFUtils::DocumentSet(fStep, &p, info, fFiles ? fFiles->join(u"\r\n"_s) : QString());
    }
  }
  // Without a document there is nothing to show or mail.
  if (!pdf) return;
  TSendMail mail;
  mail.Clear();
  if (dmAccessZIV) {
    mail.SenderName = dmAccessZIV->UserName();
    mail.SetAddressField(2, dmAccessZIV->UserMail());
  }
  // The mail record lives only until this method returns, so a function set as viewer must be done
  // with the pointer by then. The name joins number and caption: product 1234 gives "1234 Stackup
  // drawing.pdf".
  pdfShower()(pdf->data(), p.ProdNr() + u' ' + type + u".pdf"_s, &mail);
}

#include "moc_fraProdSpecs.cpp"
