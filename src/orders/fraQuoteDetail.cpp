/*
 * Shows one stored quotation: its details, a price grid of 6 lead times by 8 quantities, the
 * product's specification and two lists of related quotations. SetQuoteNr drives it: it clears the
 * frame, fetches the record and fills the parts from it, ending with fQuoteRec, which the PDF is
 * made from. Double-clicking a price panel goes through OrderCell and TakeCell, which put the cell
 * into fPrice for the cart. Activating a history row leads back into SetQuoteNr. Where a cell lies
 * is shared state: fPnlArray, fDay and fQty use the same zero-based positions, and -1 in fDay or
 * fQty marks an unused column or row.
 */
#include "orders/fraQuoteDetail.h"

#include "backend/SendMail.h"
#include "backend/ZivConnection.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/QuoteEval.h"
#include "orders/QuotePnl.h"
#include "orders/QuoteRecord.h"
#include "orders/fraCart.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnPriceList.h"
#include "product/trnProduct.h"
#include "productviewer/QelProdVwr.h"
#include "specs/fraProdSpec.h"
#include "utils/TextFormat.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgPdfVwr.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kAllowOffice = 10;  // the right that makes a user one of the maker's office
// Compared with the width of the whole frame in resizeEvent: at 1250 the user history appears
// beside the product history, at 1249 it is hidden.
constexpr int kUserHistoryMinWidth = 1250;
// The price area inside its panel: room above for the lead times, left for the quantities.
constexpr int kAreaLeft = 48;
// Room for two text lines of 16 pixels, the title "Days" and the lead times below it, with 2
// pixels left above the frame.
constexpr int kAreaTop = 34;
constexpr int kSpecWidth = 265;  // the specification pane of an ordinary product

// Runs in the constructor's initialiser list, so without a connection the exception leaves before
// the first child widget is made and fAccess is never bound to nothing. A connection passed in
// wins over the session's.
TdmAccessZIV& sessionAccess(TdmAccessZIV* given) {
  if (given) return *given;
  if (!dmAccessZIV) throw Exception(QStringLiteral("No connection to the server"));
  return *dmAccessZIV;
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// The text can be selected with the mouse so that the user can copy it; the object name lets the
// label be found from outside.
QLabel* value(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// A caption without its count: "User quote history (12)" reads "User quote history".
QString withoutCount(const QString& text) {
  // Cuts at the first bracket, and a caption without one comes back unchanged. LoadHistory relies
  // on this to replace a count instead of adding a second one behind it.
  const qsizetype open = text.indexOf(QLatin1Char('('));
  return open < 0 ? text : text.left(open).trimmed();
}

}  // namespace

// Builds the widgets once; a later quotation refills them and makes anew just the price panels and
// the product.
TfraQuoteDetail::TfraQuoteDetail(QWidget* owner, TdmAccessZIV* access, TdmBrowserZIV* browser)
    : QWidget(owner),
      fAccess(sessionAccess(access)),
      fBrowser(browser ? *browser : dmBrowserZIV()) {
  setObjectName(QStringLiteral("fraQuoteDetail"));
  fQuoteRec.Initialize();
  fPrice.Clear();
  fDay.fill(-1);
  fQty.fill(-1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);

  // --- the quotation's details above the price area
  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("pnlLeft"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(2);
  pnlDetails = new QWidget(left);
  auto* grid = new QGridLayout(pnlDetails);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  lblQuoteNr = value(pnlDetails, "lblQuoteNr");
  QFont big = lblQuoteNr->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.2);
  lblQuoteNr->setFont(big);
  lblAssy = value(pnlDetails, "lblAssy");
  lblAssy->setStyleSheet(warningStyleSheet(palette()));
  popQuoteNr = new QMenu(this);
  popQuoteNr->addAction(QStringLiteral("&Copy quote number"), this,
                        [this] { mnuCopyQuoteNrClick(); });
  for (QLabel* l : {lblQuoteNr, lblAssy}) {
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    // The label is captured because two labels share one menu, and the position given is relative
    // to the label that was clicked.
    connect(l, &QLabel::customContextMenuRequested, this,
            [this, l](const QPoint& pos) { popQuoteNr->popup(l->mapToGlobal(pos)); });
  }
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(lblQuoteNr);
  numberRow->addWidget(lblAssy);
  numberRow->addStretch(1);
  grid->addWidget(caption(QStringLiteral("Quotation"), pnlDetails), 0, 0);
  grid->addLayout(numberRow, 0, 1, 1, 2);
  lblCompany = value(pnlDetails, "lblCompany");
  lblUser = value(pnlDetails, "lblUser");
  lblLicenseLink = new QLabel(QStringLiteral("<a href=\"LIC\">Tarnis license</a>:"), pnlDetails);
  lblLicenseLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblLicense = value(pnlDetails, "lblLicense");
  lblOffice = value(pnlDetails, "lblOffice");
  lblRequester = value(pnlDetails, "lblRequester");
  lblSentToCaption = caption(QStringLiteral("Sent to:"), pnlDetails);
  lblSentTo = value(pnlDetails, "lblSentTo");
  lblOwnerLink = new QLabel(QStringLiteral("<a href=\"OWNER\">Product owner</a>:"), pnlDetails);
  lblOwnerLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblOwner = value(pnlDetails, "lblOwner");
  lblValid = value(pnlDetails, "lblValid");
  lblValidDays = value(pnlDetails, "lblValidDays");
  int row = 1;
  // The shared row counter moves on with each call, so the order of the calls below is the order
  // on screen. The value spans two columns, the second of which takes the spare width.
  const auto addRow = [&](QWidget* cap, QWidget* val) {
    grid->addWidget(cap, row, 0);
    grid->addWidget(val, row++, 1, 1, 2);
  };
  addRow(caption(QStringLiteral("Company:"), pnlDetails), lblCompany);
  addRow(caption(QStringLiteral("User:"), pnlDetails), lblUser);
  addRow(lblLicenseLink, lblLicense);
  addRow(caption(QStringLiteral("Sales office:"), pnlDetails), lblOffice);
  addRow(caption(QStringLiteral("Requested via:"), pnlDetails), lblRequester);
  addRow(lblSentToCaption, lblSentTo);
  addRow(lblOwnerLink, lblOwner);
  auto* validRow = new QHBoxLayout;
  validRow->setSpacing(4);
  validRow->addWidget(lblValid);
  validRow->addWidget(lblValidDays);
  validRow->addStretch(1);
  grid->addWidget(caption(QStringLiteral("Valid for:"), pnlDetails), row, 0);
  grid->addLayout(validRow, row++, 1);
  btnPrint = new QPushButton(QStringLiteral("PDF"), pnlDetails);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->setToolTip(QStringLiteral("Show quotation\r\nas printable PDF"));
  btnVwr = new QPushButton(QStringLiteral("Viewer"), pnlDetails);
  btnVwr->setObjectName(QStringLiteral("btnVwr"));
  btnVwr->setToolTip(QStringLiteral("Open product in\r\nproduct viewer"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnPrint);
  buttons->addWidget(btnVwr);
  grid->addLayout(buttons, row, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  leftLayout->addWidget(pnlDetails);

  // --- the price area: 6 lead times by 8 quantities of 60 x 40 pixels
  pnlPrices = new QWidget(left);
  pnlPrices->setObjectName(QStringLiteral("pnlPrices"));
  // The extra 2 pixels are the frame's line, one on each side. With cells of 60 by 40 the area is
  // 362 by 322, and pnlPrices becomes 48 + 362 + 2 = 412 wide and 34 + 322 + 2 = 358 high.
  const int areaWidth = 6 * TQuotePnl::kWidth + 2;
  const int areaHeight = 8 * TQuotePnl::kHeight + 2;
  pnlPrices->setFixedSize(kAreaLeft + areaWidth + 2, kAreaTop + areaHeight + 2);
  auto* days = new QLabel(QStringLiteral("Days"), pnlPrices);
  days->setGeometry(kAreaLeft, 0, areaWidth, 16);
  days->setAlignment(Qt::AlignCenter);
  auto* qty = new QLabel(QStringLiteral("Qty"), pnlPrices);
  qty->setGeometry(0, kAreaTop - 16, kAreaLeft - 4, 16);
  qty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (int d = 0; d < 6; ++d) {
    lblDay[size_t(d)] = new QLabel(pnlPrices);
    // Lines up with the column of panels below: the added 1 skips the frame's line, so the third
    // lead time (d = 2) starts at 48 + 1 + 120 = 169.
    lblDay[size_t(d)]->setGeometry(kAreaLeft + 1 + TQuotePnl::kWidth * d, 16, TQuotePnl::kWidth,
                                   16);
    lblDay[size_t(d)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  for (int q = 0; q < 8; ++q) {
    lblQty[size_t(q)] = new QLabel(pnlPrices);
    // The label is 16 pixels high and starts 24 below the top of its 40 pixel row, so it ends
    // level with the row's bottom edge. For q = 1 the top is 34 + 1 + 40 + 24 = 99.
    lblQty[size_t(q)]->setGeometry(0, kAreaTop + 1 + TQuotePnl::kHeight * q + 24, kAreaLeft - 4,
                                   16);
    lblQty[size_t(q)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  auto* bevel = new QFrame(pnlPrices);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setLineWidth(1);
  bevel->setGeometry(kAreaLeft, kAreaTop, areaWidth, areaHeight);
  // The frame is also the parent of the price panels. ShowPrices therefore places them relative to
  // its corner, without kAreaLeft and kAreaTop.
  bvlPrices = bevel;
  bvlPrices->setObjectName(QStringLiteral("bvlPrices"));
  leftLayout->addWidget(pnlPrices);
  lblCurrency = new QLabel(left);
  lblCurrency->setObjectName(QStringLiteral("lblCurrency"));
  lblCurrency->setContentsMargins(kAreaLeft, 0, 0, 0);
  leftLayout->addWidget(lblCurrency);
  leftLayout->addStretch(1);
  left->setFixedWidth(pnlPrices->width() + 4);
  layout->addWidget(left);

  // --- the specification
  pnlSpec = new QWidget(this);
  pnlSpec->setObjectName(QStringLiteral("pnlSpec"));
  auto* specLayout = new QVBoxLayout(pnlSpec);
  specLayout->setContentsMargins(0, 0, 0, 0);
  fSpec = new TfraProdSpec(pnlSpec);
  fSpec->SetHighlight(true);
  fSpec->SetShowOpt(true);
  fSpec->EnableProductControls(false);
  specLayout->addWidget(fSpec);
  pnlSpec->setFixedWidth(kSpecWidth);
  layout->addWidget(pnlSpec);

  // --- the two quote histories
  popTree = new QMenu(this);
  // Builds one history pane and hands its widgets back through the reference parameters, so both
  // panes work alike and differ in their titles, third column and members.
  const auto history = [this](const QString& title, const QString& other, QLabel*& lbl, QTreeWidget*& tree,
                              QLineEdit*& filter, QPushButton*& clear, QPushButton*& load) {
    auto* panel = new QWidget(this);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    lbl = new QLabel(title, panel);
    tree = new QTreeWidget(panel);
    tree->setHeaderLabels({QStringLiteral("Quotation"), QStringLiteral("Date"), other, QStringLiteral("Days"),
                           QStringLiteral("Qty")});
    tree->setRootIsDecorated(false);
    // Each column as wide as its title and values: the days and quantities in sight beside the
    // number.
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The trees' background gradient ends in this pink.
    tree->setStyleSheet(
        QStringLiteral("QTreeWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 white, stop:1 #FFD5FF); }"));
    // The slots keep this copy of the pointer, as they run long after this call and its reference
    // parameters are gone.
    QTreeWidget* t = tree;
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this, t](const QPoint& pos) { popTreePopup(t, pos); });
    // A row opens its quotation here; the other columns name a product or a user and open nothing.
    connect(tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int column) {
      LinkClick(item->data(column, Qt::UserRole).toString());
    });
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter:"), panel));
    filter = new QLineEdit(panel);
    filterRow->addWidget(filter, 1);
    clear = new QPushButton(QStringLiteral("X"), panel);
    clear->setFixedWidth(24);
    QLineEdit* f = filter;
    connect(clear, &QPushButton::clicked, f, &QLineEdit::clear);
    connect(filter, &QLineEdit::textChanged, this, [t](const QString& text) { FilterHistory(*t, text); });
    filterRow->addWidget(clear);
    load = new QPushButton(QStringLiteral("Load"), panel);
    load->setToolTip(QStringLiteral("Reload the product's order history from the database"));
    filterRow->addWidget(load);
    v->addWidget(lbl);
    v->addWidget(tree, 1);
    v->addLayout(filterRow);
    panel->setMinimumWidth(220);
    return panel;
  };
  pnlProductHistory =
      history(QStringLiteral("Product quote history"), QStringLiteral("User"), lblProductHistory, eltQuoteProduct,
              edtProductFilter, btnProductFilter, btnProductRefresh);
  pnlUserHistory = history(QStringLiteral("User quote history"), QStringLiteral("Product"), lblUserHistory,
                           eltQuoteUser, edtUserFilter, btnUserFilter, btnUserRefresh);
  connect(btnProductRefresh, &QPushButton::clicked, this, [this] { guarded([this] { LoadHistory(false); }); });
  connect(btnUserRefresh, &QPushButton::clicked, this, [this] { guarded([this] { LoadHistory(true); }); });
  layout->addWidget(pnlProductHistory, 1);
  layout->addWidget(pnlUserHistory, 1);
  // Starts hidden; resizeEvent shows it once the frame is wide enough.
  pnlUserHistory->hide();

  // btnPrintClick and btnVwrClick call these two function objects instead of the dialogs
  // themselves, so assigning others after construction changes what opens.
  showPdf = [](const QByteArray& pdf, const QString& name, TSendMail* mail) {
    return TdlgPdfVwr::Execute(pdf, name, mail);
  };
  // The right is asked for at each click, not when the frame is built, so the viewer gets the
  // user's current one.
  showProduct = [this](const QString& nr) {
    TfrmProdVwr::ShowProduct(nr, fAccess.GetAllow(kAllowOffice), vmProd);
  };
  connect(btnPrint, &QPushButton::clicked, this, [this] { guarded([this] { btnPrintClick(); }); });
  connect(btnVwr, &QPushButton::clicked, this, [this] { guarded([this] { btnVwrClick(); }); });
  // Has to come last, since Clear touches the labels, trees, buttons and specification frame made
  // above. It also gives fProd its first, empty product.
  Clear();
}

// Members are destroyed before the QWidget base deletes the child widgets, so fProd goes while
// fSpec still exists. Detaching the product first keeps fSpec from holding a pointer to a deleted
// one.
TfraQuoteDetail::~TfraQuoteDetail() {
  fSpec->SetProduct(nullptr);  // the frame goes with this widget; the product with this object
}

// Turns an Exception into a message, so that it doesn't escape into Qt's event loop; any other
// type passes through. Nothing is rolled back: the frame stays as far as the action had got.
void TfraQuoteDetail::guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// Takes positions counted from 1, lead time first, while the array is indexed by quantity first:
// Panel(3, 2) reads fPnlArray[1][2]. Null means either a position outside the grid or a cell
// without a price.
TQuotePnl* TfraQuoteDetail::Panel(int d, int q) const {
  if (d < 1 || d > 6 || q < 1 || q > 8) return nullptr;
  return fPnlArray[size_t(q - 1)][size_t(d - 1)];
}

// Takes over the product and destroys the previous one in the last line. The pane's width is
// worked out afresh on each call, so it can shrink again: a hint of 310 gives 310, and a following
// one of 200 gives 265.
void TfraQuoteDetail::setProduct(std::unique_ptr<TtrnProduct> product) {
  // The specification frame gets the new product before the old one goes.
  fSpec->SetProduct(product.get());
  fSpec->pnlBottom->hide();  // a stored quotation is shown, never re-priced from here
  // As wide as the specification's texts need (a build-up's whole name), at least the usual room.
  pnlSpec->setFixedWidth(std::max(kSpecWidth, fSpec->minimumSizeHint().width()));
  fProd = std::move(product);
}

// Brings the frame back to showing no quotation; the constructor and SetQuoteNr both start from
// this state. An empty product replaces the old one, so fProd is never null afterwards and the
// handlers can use it without a check. The filter texts are left as the user typed them.
void TfraQuoteDetail::Clear() {
  for (QLabel* l : {lblQuoteNr, lblAssy, lblCompany, lblUser, lblLicense, lblOffice, lblRequester,
                    lblSentTo, lblOwner, lblValid, lblValidDays, lblCurrency})
    l->clear();
  lblSentToCaption->hide();
  lblSentTo->hide();
  lblOwner->hide();
  lblOwnerLink->hide();
  fInfo = StoredQuoteInfo();
  fCountryID = 0;
  setProduct(std::make_unique<TtrnProduct>(QString()));
  fRate = 1.0f;
  fDay.fill(-1);
  fQty.fill(-1);
  for (QLabel* l : lblDay) l->clear();
  for (QLabel* l : lblQty) l->clear();
  FreePanels();
  for (QTreeWidget* t : {eltQuoteUser, eltQuoteProduct}) t->clear();
  for (QLabel* l : {lblUserHistory, lblProductHistory}) l->setText(withoutCount(l->text()));
  // Without a quotation there is no licence or product to load a history for; SetQuoteNr enables
  // the buttons once it has found a record.
  for (QPushButton* b : {btnUserRefresh, btnProductRefresh}) {
    b->setEnabled(false);
    b->setText(QStringLiteral("Load"));
  }
  btnPrint->setEnabled(false);
  btnVwr->setEnabled(false);
  fProdID = 0;
  fQuoteNr.clear();  // a cleared frame shows no number, so any number shows again
  fFound = false;
  fPrice.Clear();
  fQuoteRec.Initialize();
}

// Hiding takes the panels off the screen at once, while the deletion waits for the event loop.
// Emptying the slots right away lets ShowPrices fill them in the same call.
void TfraQuoteDetail::FreePanels() {
  for (auto& row : fPnlArray)
    for (TQuotePnl*& p : row) {
      if (!p) continue;
      p->hide();
      p->deleteLater();  // may be the panel whose double-click is being handled
      p = nullptr;
    }
}

// The number is compared as given, so the number on show with dashes added counts as another one
// and is fetched again. An unknown number leaves an empty frame with fFound false, yet it is
// remembered, and asking for it again does nothing.
void TfraQuoteDetail::SetQuoteNr(const QString& nr) {
  if (nr == fQuoteNr) return;
  // Cleared before the call, so if the call fails the frame is empty and doesn't show the old
  // quotation under a new request.
  Clear();
  MemTable* rows = fBrowser.GetQuotation(nr);
  // Kept only once the server answered: after a failed call the same number may be asked again.
  fQuoteNr = nr;
  if (!rows || rows->IsEmpty()) return;  // an unknown number: nothing to print, view or order
  MemTable& ds = *rows;
  ds.First();
  // A column absent from the result reads as an empty text, and as 0 in the helper below, so a
  // record without it still shows.
  const auto text = [&ds](const char* field) {
    const QString name = QString::fromLatin1(field);
    return ds.HasField(name) ? ds.FieldByName(name).AsString() : QString();
  };
  const auto integer = [&ds](const char* field) {
    const QString name = QString::fromLatin1(field);
    return ds.HasField(name) ? ds.FieldByName(name).AsInteger() : 0;
  };
  QString stored = nr;
  stored.remove(QLatin1Char('-'));
  lblQuoteNr->setText(FormatQuoteNumber(stored));
  lblCompany->setText(text("Company"));
  lblUser->setText(text("Contact"));
  lblOffice->setText(text("Office"));
  lblOwner->setText(text("Owner"));
  // An OwnerID of 0, which is also what an absent column gives, hides both the owner and its
  // caption.
  const bool owned = integer("OwnerID") > 0;
  lblOwner->setVisible(owned);
  lblOwnerLink->setVisible(owned);
  // The order matters: ShowInfo reads the number and office labels filled above and sets
  // fCountryID, which ShowPrices needs to choose the panels' list numbers.
  ShowInfo(text("nvps"));
  ShowProduct(text("ProdNVPs"));
  ShowPrices(text("Prices"));
  // Comes after ShowProduct because the record is built with the product made there; a later
  // setProduct replaces that product, so the record has to be built anew with it.
  fQuoteRec.Create(ds, fProd.get());
  fFound = true;
  for (QPushButton* b : {btnPrint, btnVwr, btnUserRefresh, btnProductRefresh}) b->setEnabled(true);
}

// With no stored details it returns early and leaves what Clear set: a rate of 1, country 0 and -1
// for all lead times and quantities. TakeCell then finds no cell, so nothing can be ordered.
void TfraQuoteDetail::ShowInfo(const QString& nvps) {
  fInfo = ReadStoredQuoteInfo(nvps);
  if (fInfo.Empty) {
    lblCurrency->setText(QStringLiteral("Quotation details no longer available"));
    return;
  }
  lblLicense->setText(fInfo.LicenseID);
  lblOffice->setText(StoredQuoteOfficeText(lblOffice->text(), fInfo.OfficeID));
  lblAssy->setText(fInfo.Assy ? QStringLiteral("for Assembly") : QString());
  lblRequester->setText(TConnectionInfoZIV::AppName(fInfo.AppID) + QStringLiteral(" bld ") +
                        fInfo.Build);
  lblSentTo->setText(fInfo.Email);
  lblSentTo->setVisible(!fInfo.Email.isEmpty());
  lblSentToCaption->setVisible(!fInfo.Email.isEmpty());
  lblCurrency->setText(QStringLiteral("All prices in ") + fInfo.Currency);
  fRate = fInfo.Rate;
  fCountryID = fInfo.CountryID;
  lblValid->setText(QString::number(fInfo.Valid));
  // The outcome is kept nowhere but in the text of lblValidDays. OrderCell looks for the word
  // "expired" there, so changing this wording changes which quotations can be ordered.
  const bool expired =
      StoredQuoteExpired(lblQuoteNr->text(), fInfo.Valid, currentDateTime().date());
  lblValidDays->setText(expired ? QStringLiteral("days (expired)") : QStringLiteral("days"));
  // These keep the stored positions, unused ones included: {5, -1, 10, -1, -1, -1} heads the first
  // and third columns and leaves the others blank.
  fDay = fInfo.Days;
  fQty = fInfo.Qtys;
  for (size_t d = 0; d < fDay.size(); ++d)
    lblDay[d]->setText(fDay[d] == -1 ? QString() : QString::number(fDay[d]));
  for (size_t q = 0; q < fQty.size(); ++q)
    lblQty[q]->setText(fQty[q] == -1 ? QString() : QString::number(fQty[q]));
}

void TfraQuoteDetail::ShowProduct(const QString& prodNVPs) {
  setProduct(std::make_unique<TtrnProduct>(prodNVPs));
  // Set both ways, because the button hidden for an assembly must come back when the next
  // quotation is for a plain product.
  btnVwr->setVisible(!fProd->IsAssy());
  fProdID = fProd->ProdID();
}

void TfraQuoteDetail::LoadPriceLists() {
  QuotePriceCache::Ensure(fBrowser);
}

// Day and Qty of a stored price are positions from 1, not days or pieces, and index the array
// unchecked, so they must lie within 1 to 6 and 1 to 8. Day 2 with Qty 3 goes to fPnlArray[2][1],
// at left 1 + 60 = 61 and top 1 + 80 = 81 inside the frame. The price lists are loaded only when
// there are prices to show.
void TfraQuoteDetail::ShowPrices(const QString& prices) {
  const std::vector<StoredQuotePrice> cells = ReadStoredQuotePrices(prices);
  if (cells.empty()) return;
  LoadPriceLists();
  for (const StoredQuotePrice& p : cells) {
    TQuotePnl*& slot = fPnlArray[size_t(p.Qty - 1)][size_t(p.Day - 1)];
    if (slot) continue;  // a cell named twice: the first line counts, as on the printed quotation
    const std::optional<QString> listName = StoredQuoteListName(p.ListNo, PriceLists());
    const std::optional<int32_t> panelNo = QuotePanelListNo(p.ListNo, fCountryID);
    // The slot stays empty when the list can't be resolved, so a later line for the same cell can
    // still fill it.
    if (!listName || !panelNo) continue;
    slot = TQuotePnl::CreateWithPrice(bvlPrices, p.Start, p.Total(), *panelNo,
                                      1 + TQuotePnl::kHeight * (p.Qty - 1),
                                      1 + TQuotePnl::kWidth * (p.Day - 1), *listName);
    connect(slot, &TQuotePnl::OnDblClick, this, [this](TQuotePnl* panel) { OrderCell(panel); });
  }
}

// Finds the panel by its address and turns its position into the real values: in fPnlArray[2][1],
// with fDay[1] = 10 and fQty[2] = 50, fPrice is made for 10 days and 50 pieces. Unused rows and
// columns are skipped, so a panel there can't be ordered. When it returns false, fPrice is
// untouched.
bool TfraQuoteDetail::TakeCell(TQuotePnl* panel) {
  for (size_t q = 0; q < fQty.size(); ++q) {
    if (fQty[q] == -1) continue;
    for (size_t d = 0; d < fDay.size(); ++d) {
      if (fDay[d] == -1 || fPnlArray[q][d] != panel) continue;
      if (panel->ListNo() <= 0) return false;  // a "NA" panel has no price to order
      fPrice = StoredQuoteCell(fDay[d], fQty[q], fInfo.CurrID, panel->ListNo(), panel->Board(),
                               panel->Start());
      return true;
    }
  }
  return false;
}

// Checks first, asks second and changes the cart last. A refusal leaves fPrice as it was; after
// that the chosen cell stays in fPrice even if the user answers no or no cart is set.
void TfraQuoteDetail::OrderCell(TQuotePnl* panel) {
  const QString refusal =
      StoredQuoteOrderRefusal(fProdID, lblValidDays->text().contains(QLatin1String("expired")));
  if (!refusal.isEmpty()) {
    ShowMsg(refusal, MsgKind::Error);
    return;
  }
  fPrice.Clear();
  if (!panel || !TakeCell(panel)) return;
  if (!AskYesNo(StoredQuoteOrderQuestion(fPrice))) return;
  if (!fCart) return;
  // If AddPosition throws an Exception, the user sees its message and OnCart isn't raised, so the
  // owner hears only of positions that were added.
  guarded([this] {
    fCart->AddPosition(fPrice, *fProd, lblQuoteNr->text());
    emit OnCart(this);
  });
}

void TfraQuoteDetail::btnPrintClick() {
  if (!fFound) return;
  QByteArray pdf;
  {
    // The block ends before the viewer opens, so the wait cursor covers just the making of the
    // PDF. The guard also restores it when that throws, before guarded shows the message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TBackendBusDocServices services(fAccess, fBrowser);
    pdf = CreateQuotePdf(fQuoteRec, services);
  }
  const QString number = lblQuoteNr->text();
  // The viewer attaches the PDF under its name plus ".pdf" when the user mails it.
  TSendMail mail;
  mail.SenderName = fAccess.UserName();
  mail.SetAddressField(2, fAccess.UserMail());
  mail.Subject = QStringLiteral("Quotation: ") + number;
  mail.BodyText = QStringLiteral("Quotation ") + number + QStringLiteral(" for product ") +
                  fProd->ProdNr() + QStringLiteral(", ") + fProd->Name() +
                  QStringLiteral(" is attached");
  mail.CopyToSender = false;
  mail.ProdName = fProd->Name();
  mail.ProdNo = fProd->ProdNr();
  mail.ProdArticle = fProd->Article();
  // The mail is a local object handed over by address, so showPdf must be done with it when it
  // returns.
  showPdf(pdf, QStringLiteral("Quotation ") + number, &mail);
}

// A stored quotation may be for a product without a number, and the viewer is opened by number, so
// there is nothing to show then.
void TfraQuoteDetail::btnVwrClick() {
  if (!fFound || fProd->ProdNr().isEmpty()) return;
  showProduct(fProd->ProdNr());
}

// Receives the text LoadHistory stored in the activated column: a plain quotation number, or a
// PROD= or LIC= link, which is ignored. Showing the new quotation empties both trees, so the
// histories have to be loaded again for it.
void TfraQuoteDetail::LinkClick(const QString& target) {
  if (target.contains(QLatin1String("PROD="), Qt::CaseInsensitive) ||
      target.contains(QLatin1String("LIC="), Qt::CaseInsensitive))
    return;
  guarded([this, target] { SetQuoteNr(target); });
}

// Fills one of the two trees. Without a licence number or product ID nothing is asked of the
// server: the tree stays empty, the caption shows (0) and the button still turns to "Reload".
void TfraQuoteDetail::LoadHistory(bool user) {
  QTreeWidget& tree = user ? *eltQuoteUser : *eltQuoteProduct;
  QLabel& caption = user ? *lblUserHistory : *lblProductHistory;
  QPushButton& load = user ? *btnUserRefresh : *btnProductRefresh;
  tree.clear();
  // The quotations of the quotation's user (its licence), or of its product; a quotation of no
  // stored product has no product history.
  MemTable* rows = nullptr;
  if (user && fInfo.LicenseNo > 0)
    rows = fBrowser.GetUserQuotes(fInfo.LicenseNo);
  else if (!user && fProdID > 0)
    rows = fBrowser.GetProdQuotes(fProdID);
  const QString otherField = user ? QStringLiteral("ProdNr") : QStringLiteral("UserName");
  const QString otherLink = user ? QStringLiteral("PROD=") : QStringLiteral("LIC=");
  if (rows) {
    for (rows->First(); !rows->Eof(); rows->Next()) {
      // Dashes are removed because the plain number serves as the link, gives the date and is
      // compared with the number on show.
      const QString number = rows->FieldByName(QStringLiteral("quotenumber")).AsString().remove(u'-');
      const QString other = rows->HasField(otherField) ? rows->FieldByName(otherField).AsString() : QString();
      auto* item = new QTreeWidgetItem(&tree, {FormatQuoteNumber(number), DateToStr(QuoteNumberDate(number), userFormat()), other,
                                               rows->FieldByName(QStringLiteral("days")).AsString(),
                                               rows->FieldByName(QStringLiteral("qty")).AsString()});
      // All columns but the third open the row's quotation; the third carries its prefix so that
      // LinkClick can tell it apart.
      for (int c : {0, 1, 3, 4}) item->setData(c, Qt::UserRole, number);
      item->setData(2, Qt::UserRole, otherLink + other);
      if (number == StoredQuoteNumber(fQuoteNr)) {  // the quotation shown
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
      }
    }
  }
  // The old count is cut off first, so "User quote history (12)" becomes "User quote history
  // (15)". The count takes in rows that the filter hides.
  caption.setText(QStringLiteral("%1 (%2)").arg(withoutCount(caption.text())).arg(tree.topLevelItemCount()));
  load.setText(QStringLiteral("Reload"));
  // New rows start visible while the filter field keeps its text, so the filter has to be applied
  // again after each load.
  FilterHistory(tree, (user ? edtUserFilter : edtProductFilter)->text());
}

// A row stays when any of its columns contains the text, whatever the case: "10" keeps a row with
// 10 days and also one with a quantity of 100. Blank text shows all rows. Rows are hidden, not
// removed, so a shorter text brings them back.
void TfraQuoteDetail::FilterHistory(QTreeWidget& tree, const QString& text) {
  const QString wanted = text.trimmed();
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree.topLevelItem(i);
    bool match = wanted.isEmpty();
    for (int c = 0; c < tree.columnCount() && !match; ++c) match = item->text(c).contains(wanted, Qt::CaseInsensitive);
    item->setHidden(!match);
  }
}

// Copies the number as it is displayed, not the form in which SetQuoteNr received it.
void TfraQuoteDetail::mnuCopyQuoteNrClick() {
  QApplication::clipboard()->setText(lblQuoteNr->text());
}

// Both trees share this menu, so it is rebuilt on each click and its action bound to the tree
// clicked. The position is relative to the viewport, not to the tree with its header, hence the
// mapping through the viewport.
void TfraQuoteDetail::popTreePopup(QTreeWidget* tree, const QPoint& pos) {
  popTree->clear();
  QAction* copy = popTree->addAction(QStringLiteral("&Copy list to clipboard"), this,
                                     [tree] { CopyTreeToClipboard(*tree); });
  copy->setEnabled(tree->topLevelItemCount() > 0);
  popTree->popup(tree->viewport()->mapToGlobal(pos));
}

void TfraQuoteDetail::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Hiding the pane keeps its rows and filter, so a history already loaded is there again when the
  // frame grows wide enough.
  pnlUserHistory->setVisible(event->size().width() >= kUserHistoryMinWidth);
}

#include "moc_fraQuoteDetail.cpp"
