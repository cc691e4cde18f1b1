/*
 * Prices a product for the chosen quantities and lead times and turns the result into a numbered
 * quotation. SetProduct fills the option controls from the product and the user's settings;
 * btnPriceClick writes them back, settles the currency, evaluates the price lists into the grid
 * and stores the quotation on the server. The grid's prices, fQuote, fCurrency and fQuoteNo then
 * feed the cell texts, the PDF and the file name. Init should come before pricing, as it reads the
 * office record used for currency, evaluation and texts. Backend calls may run a local event loop,
 * so the longer actions mark the frame busy.
 */
#include "orders/fraQuot.h"

#include "backend/SendMail.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/HistoryGrids.h"
#include "orders/LabelHtml.h"
#include "orders/fraQuoteGrid.h"
#include "platform/AppPaths.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnPriceList.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgPdfVwr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <utility>

namespace {

// The price texts' notes have the colours they have on paper (dark red, red, dark blue); on the
// screen's surface they take the style's warning and good-news colours.
QString onScreen(QString html, const QWidget& view) {
  // Only the exact attribute form is replaced, in either case: color="#CC0000" becomes
  // color="warning". withStyleColours then turns these names into colours that suit the view's
  // palette. Other colours pass through this loop unchanged.
  const std::pair<const char*, const char*> meanings[] = {{"#880000", "warning"}, {"#CC0000", "warning"}, {"#0044AA", "good"}};
  for (const auto& [paper, meaning] : meanings)
    html.replace(QStringLiteral("color=\"%1\"").arg(QLatin1String(paper)),
                 QStringLiteral("color=\"%1\"").arg(QLatin1String(meaning)), Qt::CaseInsensitive);
  return withStyleColours(html, view.palette());
}

// One value for the label, the printed quotation and the stored row, so the three agree.
constexpr int kValidDays = 30;

// The frame holds the result as a reference, so a missing session connection must stop the
// construction here.
TdmAccessZIV& sessionAccess(TdmAccessZIV* given) {
  if (given) return *given;
  if (!dmAccessZIV) throw Exception(QStringLiteral("No connection to the server"));
  return *dmAccessZIV;
}

// CalcPrices shows one of these two texts when no cell has a valid price: this one for a product
// with an ID above 0, the next for the others.
const QString kNoPricesRfq = QStringLiteral(
    "<P><B><h2>No prices found</B><BR>\r\nClick on a cell in the price grid<BR>to display the "
    "reason(s)<BR>why no "
    "price was found.\r\n\r\nIf online prices are not available for<BR>your product "
    "specifications,<BR>click the "
    "<I>Send RFQ</I> button to generate<BR>a Request For Quotation (RFQ)<BR>or contact your sales "
    "office<BR>for a "
    "price quote.</P>");
const QString kNoPrices = QStringLiteral(
    "<P><B><h2>No prices found</B><BR>\r\nClick on a cell in the price grid<BR>to display the "
    "reason(s)<BR>why no "
    "price was found.\r\n\r\nIf online prices are not available for<BR>your product "
    "specifications,<BR>please "
    "contact your sales office<BR>for a price quote.</P>");

// Boards keep their own defaults; so do the kinds ordered by count (mechanical parts, connectors).
QString daysKey(const TtrnProduct& p) {
  // CalcPrices saves the selection under this key and DefaultCheckBoxes reads it back, so both
  // must take the key from here.
  return p.IsBoard() ? QStringLiteral("Days") : QStringLiteral("Days1");
}
// The grouping differs from that of the lead times: a connector shares "Qtys" with the boards but
// keeps its days under "Days1".
QString qtysKey(const TtrnProduct& p) {
  return p.IsBoard() || p.IsMechPart() || p.IsConnector() ? QStringLiteral("Qtys")
                                                          : QStringLiteral("Qtys1");
}

QCheckBox* optionBox(const QString& caption, const QString& hint, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setToolTip(hint);
  return box;
}

}  // namespace

TfraQuot::TfraQuot(QWidget* owner, TdmAccessZIV* access, TdmBrowserZIV* browser)
    : QWidget(owner),
      fAccess(sessionAccess(access)),
      fBrowser(browser ? *browser : dmBrowserZIV()) {
  setObjectName(QStringLiteral("fraQuot"));
  // Puts the record into a defined state before any pricing; CalcPrices resets it again for each
  // new result.
  fQuote.Initialize();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  fGrid = new TfraQuoteGrid(this);
  layout->addWidget(fGrid);

  auto* lower = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  btnPrice = new QPushButton(QStringLiteral("Get Price"), this);
  btnPrice->setObjectName(QStringLiteral("btnPrice"));
  btnPrice->setToolTip(QStringLiteral("Get online prices for this product"));
  btnPrint = new QPushButton(QStringLiteral("View as PDF"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->setToolTip(QStringLiteral("View, mail, or print the quotation"));
  btnRFQ = new QPushButton(QStringLiteral("Send RFQ"), this);
  btnRFQ->setObjectName(QStringLiteral("btnRFQ"));
  btnRFQ->setToolTip(
      QStringLiteral("Request a quotation for this product.\n(This might take a couple of "
                     "days.)\n\nIn some cases suppliers can give "
                     "a better\nprice than shown in their online price list."));
  btnBasket = new QPushButton(QStringLiteral("Add selection to shopping cart"), this);
  btnBasket->setObjectName(QStringLiteral("btnBasket"));
  btnBasket->setToolTip(
      QStringLiteral("Purchase this product, with selected quantity and lead time.\n(Note, you "
                     "must complete the purchase in the "
                     "Shopping Cart.)"));
  btnBasket->hide();
  auto* quoteLine = new QHBoxLayout;
  quoteLine->addWidget(new QLabel(QStringLiteral("Quote no:"), this));
  lblQuoteNo = new QLabel(QStringLiteral("_"), this);
  lblQuoteNo->setObjectName(QStringLiteral("lblQuoteNo"));
  lblQuoteNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  quoteLine->addWidget(lblQuoteNo, 1);
  auto* validLine = new QHBoxLayout;
  validLine->addWidget(new QLabel(QStringLiteral("Quotation valid"), this));
  lblValid = new QLabel(QString::number(kValidDays), this);
  validLine->addWidget(lblValid);
  validLine->addWidget(new QLabel(QStringLiteral("days"), this));
  validLine->addStretch(1);
  lblShared = new QLabel(
      QStringLiteral(
          "This product is shared for quotes only.\nTo order, contact the product owner."),
      this);
  lblModified = new QLabel(
      QStringLiteral("The product specifications have\nbeen modified for this quotation."), this);
  lblModified->setObjectName(QStringLiteral("lblModified"));
  lblNoPurchase = new QLabel(
      QStringLiteral("You are not authorized to purchase.\nContact your administrator for help."),
      this);
  lblNoPurchase->setObjectName(QStringLiteral("lblNoPurchase"));
  // All three start hidden. SetProduct and SetModifiedCopy decide which of them apply.
  for (QLabel* l : {lblShared, lblModified, lblNoPurchase}) {
    l->setStyleSheet(warningStyleSheet(palette()));
    l->hide();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{btnPrice, btnPrint, btnRFQ, btnBasket})
    buttons->addWidget(w);
  buttons->addLayout(quoteLine);
  buttons->addLayout(validLine);
  buttons->addWidget(lblShared);
  buttons->addWidget(lblModified);
  buttons->addWidget(lblNoPurchase);
  buttons->addStretch(1);

  pnlOptions = new QGroupBox(QStringLiteral(" Order options:"), this);
  pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
  auto* opts = new QGridLayout(pnlOptions);
  lblIPC = new QLabel(QStringLiteral("<a href=\"#\">Perf. class</a>"), pnlOptions);
  cbIPC = new QComboBox(pnlOptions);
  // The item's index plus 2 is the class number: 0 is class 2, 1 is class 3, and 2 is class 4,
  // shown as "2+". SetProduct and btnPriceClick both convert this way, so the order of the items
  // must stay.
  cbIPC->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2+")});
  cbIPC->setToolTip(
      QStringLiteral("2 = IPC-601x Performance class 2\n3 = IPC-601x Performance class 3\n2+ = "
                     "Tarnis performance class 2+:\n    "
                     "Hole copper plating as in class 3\n    Min. annular ring as in class 3\n    "
                     "Otherwise as in class 2\n\nNote: "
                     "Class 3 or 2+ is an extra cost option."));
  chkULCert = optionBox(QStringLiteral("UL-certified fabricator"),
                        QStringLiteral("This option may exclude the least expensive suppliers"),
                        pnlOptions);
  // This box and chkNoXOut have a second meaning for assemblies: SetProduct changes their captions
  // and btnPriceClick writes them to other properties.
  chkImpCtl = optionBox(QStringLiteral("Impedance control"), {}, pnlOptions);
  chkNoMarks = optionBox(
      QStringLiteral("No manuf. marks"),
      QStringLiteral("Manufacturer shall not add any identifier or other markings to the PCB"),
      pnlOptions);
  chkNoXOut = optionBox(QStringLiteral("No X-out in panel"), {}, pnlOptions);
  edPkgQty = new QSpinBox(pnlOptions);
  edPkgQty->setRange(0, 1000000);
  edPkgQty->setToolTip(
      QStringLiteral("Enter the desired number of boards per package. \nEnter zero to let the "
                     "supplier choose the package quantity."));
  chkPkg1601 = optionBox(
      QStringLiteral("IPC-1602 pkg"),
      QStringLiteral("Requires packaging in antistatic moisture barrier bag\nwith desiccant and "
                     "humidity indicator card.\nNote: This is an extra cost option."),
      pnlOptions);
  chkNoShave = optionBox(
      QStringLiteral("No shaving"),
      QStringLiteral(
          "Manufacturer may not shave (retract)\ncopper away from the outline or cutouts. "
          "\nBurrs are accepted."),
      pnlOptions);
  opts->addWidget(lblIPC, 0, 0);
  opts->addWidget(cbIPC, 0, 1);
  opts->addWidget(chkULCert, 1, 0, 1, 2);
  opts->addWidget(chkImpCtl, 2, 0, 1, 2);
  opts->addWidget(chkNoMarks, 3, 0, 1, 2);
  opts->addWidget(chkNoXOut, 4, 0, 1, 2);
  opts->addWidget(new QLabel(QStringLiteral("Qty per pkg"), pnlOptions), 5, 0);
  opts->addWidget(edPkgQty, 5, 1);
  opts->addWidget(chkPkg1601, 6, 0, 1, 2);
  opts->addWidget(chkNoShave, 7, 0, 1, 2);
  pnlOptions->hide();

  htmlBreakdown = new QTextBrowser(this);
  htmlBreakdown->setObjectName(QStringLiteral("htmlBreakdown"));
  // Without this a click on a link would make the browser load its target in place of the price
  // text.
  htmlBreakdown->setOpenLinks(false);
  htmlInfo = new QTextBrowser(this);
  htmlInfo->setObjectName(QStringLiteral("htmlInfo"));
  htmlInfo->setOpenLinks(false);
  htmlInfo->setMaximumWidth(260);
  lower->addLayout(buttons);
  lower->addWidget(pnlOptions);
  lower->addWidget(htmlBreakdown, 1);
  lower->addWidget(htmlInfo);
  layout->addLayout(lower, 1);
  // No product is set yet. SetProduct enables the first two, and printing waits for a valid price.
  btnPrice->setEnabled(false);
  btnRFQ->setEnabled(false);
  btnPrint->setEnabled(false);

  showPdf = [](const QByteArray& pdf, const QString& name, TSendMail* mail) {
    return TdlgPdfVwr::Execute(pdf, name, mail);
  };
  openDocument = [](const QString& url) { return OpenDocument(url); };

  // These three go through guarded, which also drops clicks while a backend call is running; the
  // connections below only report errors.
  connect(btnPrice, &QPushButton::clicked, this, [this] { guarded([this] { btnPriceClick(); }); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { guarded([this] { btnPrintClick(); }); });
  connect(btnRFQ, &QPushButton::clicked, this, [this] { guarded([this] { btnRFQClick(); }); });
  // No exception leaves a slot: what the handlers raise is shown to the user.
  connect(btnBasket, &QPushButton::clicked, this, ReportingErrors([this] { btnBasketClick(); }));
  connect(lblIPC, &QLabel::linkActivated, this, ReportingErrors([this] { lblIPCClick(); }));
  connect(fGrid, &TfraQuoteGrid::OnCellSelect, this, ReportingErrors([this] { GridCellSelect(); }));
  // The clicked signal comes from the user only, not from setChecked, so filling the boxes in
  // SetProduct does not clear the grid. The activated signal of the combo box works the same way.
  for (QCheckBox* b : {chkULCert, chkImpCtl, chkNoMarks, chkNoXOut, chkPkg1601, chkNoShave})
    connect(b, &QCheckBox::clicked, this, ReportingErrors([this] { chkULCertClick(); }));
  connect(cbIPC, &QComboBox::activated, this, ReportingErrors([this] { chkULCertClick(); }));
  connect(edPkgQty, &QSpinBox::valueChanged, this, ReportingErrors([this] {
            // Unlike the signals above, valueChanged also fires when SetProduct sets the value.
            // The focus test lets only a change made in the field itself clear the prices.
            if (edPkgQty->hasFocus()) chkULCertClick();
          }));
}

TfraQuot::~TfraQuot() = default;  // the shared price lists stay for the other screens

// An action that arrives while the frame is busy is dropped, not queued. Otherwise it runs and its
// errors are shown to the user.
void TfraQuot::guarded(const std::function<void()>& action) {
  if (fBusy) return;
  RunReportingErrors(action);
}

// Each call with true needs one with false, or the wait cursor stays on Qt's override stack; the
// callers use a scope guard for that. The flag does not count, so busy sections must follow one
// another and not nest: an inner end would enable the frame while the outer call still runs.
void TfraQuot::setBusy(bool busy) {
  fBusy = busy;
  // The whole frame: a second click during a backend call's local event loop re-entered the
  // handler.
  setEnabled(!busy);
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
  emit busyChanged(busy);
}

void TfraQuot::clearTexts() {
  htmlBreakdown->clear();
  htmlInfo->clear();
}

// Reads the office record once. A null or empty table also counts as done and leaves the record as
// it was, while an exception leaves fInited false so that a later call tries again.
void TfraQuot::Init() {
  if (fInited) return;
  MemTable* office = fBrowser.GetOfficeByCompany(0);
  if (office && !office->IsEmpty()) {
    office->First();
    fOfficeRec = TtrnPriceOffice(office->FieldByName(QStringLiteral("officerec")).AsString());
  }
  fInited = true;
}

// The note that the specifications were modified goes with the copy the wrapper changes, not
// with every product the server does not hold: a panel not yet published or a product read from a
// file was not modified by anyone, and the note would say it was.
void TfraQuot::SetModifiedCopy(TtrnProduct* copy) {
  // Must come first: SetProduct hides the note and decides whether the purchase warning shows,
  // which the next line asks for. isVisibleTo is used because isVisible would be false while the
  // frame itself is hidden.
  SetProduct(copy);
  lblModified->setVisible(copy && copy->ProdID() <= 0 && !lblNoPurchase->isVisibleTo(this));
}

void TfraQuot::SetProduct(TtrnProduct* product) {
  // The same pointer changes nothing, so a product edited in place is not read again and its
  // prices stay on screen.
  if (product == fProduct) return;
  fProduct = product;
  fGrid->SetProduct(product);
  clearTexts();
  btnPrice->setEnabled(product != nullptr);
  btnRFQ->setEnabled(product != nullptr);
  btnBasket->hide();
  lblShared->hide();
  lblModified->hide();
  lblNoPurchase->hide();
  lblQuoteNo->clear();
  lblValid->setText(QString::number(kValidDays));
  pnlOptions->hide();
  // Without a product everything is now cleared, hidden or disabled, and there are no options to
  // fill in.
  if (!product) return;

  const bool purchase = fAccess.AllowPurchase();
  btnBasket->setVisible(purchase && product->AllowOrder() && product->ProdID() > 0);
  lblNoPurchase->setVisible(!purchase);
  // Explains a missing cart button when the user's own rights are not the cause. With purchase
  // rights, product ID 12 and ordering not allowed, the button and the rights warning are both
  // hidden, so this note shows.
  lblShared->setVisible(product->ProdID() > 0 && !btnBasket->isVisibleTo(this) &&
                        !lblNoPurchase->isVisibleTo(this));
  setToolTip(
      lblShared->isVisibleTo(this)
          ? QStringLiteral(
                "Note: Your partner has only shared this product with you for Quotation purposes. \n"
                "In order to purchase this product, your partner must first share the product for "
                "Ordering.")
          : QString());
  // Stays disabled until there are prices or a cell is chosen for this product.
  btnBasket->setEnabled(false);
  btnPrint->setEnabled(false);

  const bool assy = product->IsAssy();
  pnlOptions->setVisible(assy || product->IsBoard());
  chkNoShave->setVisible(product->IsBoard());
  const TIniFile ini(ConfigIniPath());
  const int32_t preferred = ini.ReadInteger(QStringLiteral("Order"), QStringLiteral("IPCClass"), 2);
  // Combines the user's preferred class with the product's, and the product's requirement is not
  // lowered. A class 2 product with preference 3 shows 3, a class 3 product shows 3 whatever the
  // preference, and a class 4 product shows 4 unless 3 is preferred. With any other class the
  // preference stands alone.
  int32_t shown = preferred;
  switch (product->IPCClass()) {
    case 2:
      shown = preferred >= 2 ? preferred : 2;
      break;
    case 3:
      shown = 3;
      break;
    case 4:
      shown = preferred == 3 ? 3 : 4;
      break;
    default:
      break;
  }
  // Turns the class into an item index, so 4 gives 2. The clamp catches odd settings: a preference
  // of 7 would give 5 and becomes 2.
  cbIPC->setCurrentIndex(std::clamp(shown - 2, 0, 2));
  // Either the product or the user's setting is enough to tick the box, and a missing setting
  // counts as ticked.
  chkULCert->setChecked(product->ULCert() ||
                        ini.ReadBool(QStringLiteral("Order"), QStringLiteral("ULCert"), true));
  if (assy) {
    chkImpCtl->setText(QStringLiteral("Function test of all"));
    chkImpCtl->setToolTip(QStringLiteral(
        "All PCBAs must be function tested in accordance\nwith customer-supplied test "
        "procedure.\nNote: This is an extra cost option."));
    chkImpCtl->setChecked(product->Eltest());
    chkNoXOut->setText(QStringLiteral("Exclude PCB cost"));
    chkNoXOut->setToolTip(QStringLiteral("Exclude cost of PCBs from quoted price"));
    chkNoXOut->setEnabled(true);
    chkNoXOut->setChecked(product->ProtectFrame());
  } else {
    chkImpCtl->setText(QStringLiteral("Impedance control"));
    chkImpCtl->setToolTip(QStringLiteral(
        "Manufacturer shall control that impedance requirements are met.\nNote: This "
        "is an extra cost option."));
    chkImpCtl->setChecked(product->ImpCtl());
    chkNoXOut->setText(QStringLiteral("No X-out in panel"));
    chkNoXOut->setToolTip(QStringLiteral(
        "Panels with failed boards will not be accepted.\nNote: This is an extra cost "
        "option."));
    // Applies to panels only: for a single board the box is disabled and unticked, even when the
    // setting asks for it.
    chkNoXOut->setEnabled(product->IsPanel());
    chkNoXOut->setChecked(product->IsPanel() &&
                          (product->NoXOut() ||
                           ini.ReadBool(QStringLiteral("Order"), QStringLiteral("NoXOut"), false)));
  }
  chkNoMarks->setChecked(product->ProhibitMark());
  chkNoShave->setChecked(product->NoShave());
  chkPkg1601->setChecked(product->Pkg1601() ||
                         ini.ReadBool(QStringLiteral("Order"), QStringLiteral("Pkg1601"), false));
  edPkgQty->setValue(product->PkgQty());

  // The price lists are shared with other screens, so they are made ready here and checked again
  // in CalcPrices, just before use.
  QuotePriceCache::Ensure(fBrowser);
  DefaultCheckBoxes();
}

// Fills in the saved selection only where nothing is ticked, so choices already made in the grid
// are kept. Days and quantities are tested separately. With nothing saved, boards start without
// lead times and the other kinds with 10.
void TfraQuot::DefaultCheckBoxes() {
  if (!fProduct) return;
  const TIniFile ini(ConfigIniPath());
  if (fGrid->cgDay->CheckedCount() == 0)
    fGrid->SetDayStr(ini.ReadString(QStringLiteral("Defaults"), daysKey(*fProduct),
                                    fProduct->IsBoard() ? QString() : QStringLiteral("10")));
  if (fGrid->cgQty->CheckedCount() == 0) {
    // Despite its name this is true for boards too. Kinds under "Qtys" start with no quantity, the
    // others with 1.
    const bool byCount = qtysKey(*fProduct) == QLatin1String("Qtys");
    fGrid->SetQtyStr(ini.ReadString(QStringLiteral("Defaults"), qtysKey(*fProduct),
                                    byCount ? QString() : QStringLiteral("1")));
  }
}

TtrnPriceQuote TfraQuot::SelQuote() const {
  return fGrid->SelQuote();
}

void TfraQuot::InsertPrice(float price) {
  if (!fProduct) return;
  if (!fGrid->InsertPrice(price)) selectionMissing();  // says which of the two is missing
}

// Returns true when the caller must stop. Quantities are tested first, so with both missing the
// user hears about quantities only.
bool TfraQuot::selectionMissing() const {
  if (fGrid->QtyCnt() == 0) {
    ShowMsg(QStringLiteral("Please select one or more desired quantities"), MsgKind::Error);
    return true;
  }
  if (fGrid->DayCnt() == 0) {
    ShowMsg(QStringLiteral("Please select one or more desired lead times"), MsgKind::Error);
    return true;
  }
  return false;
}

// The order matters: the options go into the product before it is evaluated, the currency is
// settled before the evaluation uses it, and the number is shown only after the server has taken
// the quotation.
void TfraQuot::btnPriceClick() {
  if (fBusy) return;
  // Products whose options panel is hidden keep their own values, as the controls do not speak for
  // them.
  if (fProduct && pnlOptions->isVisibleTo(this)) {
    fProduct->SetIPCClass(cbIPC->currentIndex() + 2);
    fProduct->SetULCert(chkULCert->isChecked());
    // The two shared boxes are function test and excluded PCB cost for an assembly, impedance
    // control and X-out for the rest.
    if (fProduct->IsAssy()) {
      fProduct->SetEltest(chkImpCtl->isChecked());
      fProduct->SetProtectFrame(chkNoXOut->isChecked());
    } else {
      fProduct->SetImpCtl(chkImpCtl->isChecked());
      if (fProduct->IsPanel()) fProduct->SetNoXOut(chkNoXOut->isChecked());
    }
    fProduct->SetProhibitMark(chkNoMarks->isChecked());
    fProduct->SetNoShave(chkNoShave->isChecked());
    fProduct->SetPkg1601(chkPkg1601->isChecked());
    fProduct->SetPkgQty(edPkgQty->value());
  }
  // Before the evaluation, which may not run: a quotation stored without prices is still the
  // customer's, in the customer's currency.
  if (fProduct) resolveCurrency();
  CalcPrices();
  // Throws when storing fails, which skips the lines below, so no number is shown and printing
  // stays disabled.
  StoreQuote(true);
  lblQuoteNo->setText(fQuoteNo);
  lblValid->setText(QString::number(kValidDays));
  btnPrint->setEnabled(fGrid->Quotes().ValidCount() > 0);
}

// Evaluates the selection and fills both the grid and fQuote. It returns early, leaving fQuote as
// it was, when there is no product, the grid is not ready or no price list is loaded.
void TfraQuot::CalcPrices() {
  if (!fProduct || !fGrid->IsReady()) return;
  setBusy(true);
  const auto done = qScopeGuard([this] { setBusy(false); });
  QuotePriceCache::Ensure(fBrowser);  // again when another screen cleared them or they aged
  if (PriceLists().Count() == 0) return;
  clearTexts();
  // Remembers the selected cell, to select it again once the new prices are in. Prices start at
  // column and row 1, so a selection of 0 or less becomes 1.
  const int32_t selCol = std::max(fGrid->SelCol(), 1), selRow = std::max(fGrid->SelRow(), 1);

  TQuoteEvalInput in;
  in.Days = fGrid->Days();
  in.Qtys = fGrid->Qtys();
  in.CountryID = fAccess.UserCountryID();
  in.Office = &fOfficeRec;
  in.Currency = fCurrency;
  const TtrnPriceQuoteArray a = EvaluateQuotes(PriceLists(), *fProduct, in);
  fGrid->SetQuotes(a);
  fGrid->SelectCell(selCol, selRow);
  // Comes after SelectCell on purpose: a selection that raises OnCellSelect runs GridCellSelect,
  // which clears this text.
  if (a.ValidCount() == 0) {
    // Only a stored product can be asked for (a copy changed for the quotation or a product read
    // from a file is not): the others are sent to their sales office.
    htmlBreakdown->setHtml(fProduct->ProdID() > 0 ? kNoPricesRfq : kNoPrices);  // its own breaks are <BR>
    btnBasket->setEnabled(fAccess.AllowPurchase() && fProduct->ProdID() > 0);
  }
  // The record is reset before it is filled, so nothing from an earlier result remains. The
  // quotation number is added later by StoreQuote.
  fQuote.Initialize();
  fQuote.Create(a);
  fQuote.Office = fAccess.UserOfficeID();
  fQuote.Prod = fProduct;
  fQuote.Valid = kValidDays;
  fQuote.CyName = CurrencyCodeByID(fCurrency.CurrID);
  fQuote.User = fAccess.UserName() + QStringLiteral("\r\n") + fAccess.UserFullAddress();
  fQuote.License = fAccess.UserLicenseID();

  // Keeps the selection as the default that DefaultCheckBoxes offers for the next product of this
  // kind.
  TIniFile ini(ConfigIniPath());
  ini.WriteString(QStringLiteral("Defaults"), daysKey(*fProduct), fGrid->DayStr());
  ini.WriteString(QStringLiteral("Defaults"), qtysKey(*fProduct), fGrid->QtyStr());
}

// When OfficeHasRate accepts the user's currency, no exchange table is needed and no server call
// is made. Only otherwise are the current rates fetched, with the frame busy meanwhile.
void TfraQuot::resolveCurrency() {
  const int32_t currency = fAccess.UserCurrencyID();
  if (OfficeHasRate(currency)) {
    fCurrency = ResolveQuoteCurrency(currency, fOfficeRec, nullptr);
    return;
  }
  setBusy(true);
  const auto done = qScopeGuard([this] { setBusy(false); });
  fCurrency = ResolveQuoteCurrency(currency, fOfficeRec, fBrowser.GetCurrentExchangeRates());
}

// Takes a new number on every call. With store false it stops there and nothing is sent.
void TfraQuot::StoreQuote(bool store) {
  if (!fProduct) return;
  fQuoteNo = numbers.Next();
  fQuote.QuoteNr = fQuoteNo;  // the printed quotation carries the number stored and shown
  if (!store) return;
  setBusy(true);
  const auto done = qScopeGuard([this] { setBusy(false); });
  TQuoteNvpsInfo info;
  info.CurrID = fCurrency.CurrID;
  info.Rate = fCurrency.Rate;
  info.LicenseID = fAccess.UserLicenseID();
  info.Build = fAccess.ConnectionInfo.BuildNumber;
  info.AppID = int32_t(fAccess.ConnectionInfo.AppId);
  info.OfficeID = fOfficeRec.ID;
  info.Qtys = fGrid->QtyStr();
  info.Days = fGrid->DayStr();
  info.Valid = kValidDays;
  info.Options = QuoteOptionText(*fProduct);
  // The row combines the grid's prices with the number of lead times and quantities, while info
  // carries the same selections as text.
  const TQuoteRow row = MakeQuoteRow(*fProduct, fGrid->Quotes(), fGrid->DayCnt(), fGrid->QtyCnt(),
                                     fQuoteNo, info, fAccess.UserBrvCoID());
  try {
    // The server supplies the table's fields first, the row is appended to that table, and the
    // post then sends it, so these calls must keep their order.
    MemTable* table = fBrowser.GetInsertmquotationFieldDefs();
    if (!table) throw Exception(QStringLiteral("The server gave no quotation table"));
    AppendQuoteRow(*table, row);
    fBrowser.PostInsertmquotation();
  } catch (...) {
    // A number the server never received names no quotation, and the number shown before belongs
    // to prices that are no longer on screen: neither may be shown, printed, put into a request
    // or ordered against. The server's reason goes on to the user.
    fQuoteNo.clear();
    fQuote.QuoteNr.clear();
    lblQuoteNo->clear();
    btnPrint->setEnabled(false);
    // Passes through btnPriceClick, whose remaining steps are skipped, up to guarded, which shows
    // the message.
    throw;
  }
}

void TfraQuot::GridCellSelect() {
  // The texts of the cell before go first: a cell whose texts cannot be made shows none.
  clearTexts();
  btnBasket->setEnabled(false);
  const int32_t c = fGrid->SelCol(), r = fGrid->SelRow();
  // Columns are lead times and rows are quantities, both counted from 1. A header cell, or one
  // beyond the current selection, leaves the texts empty and the cart button disabled.
  if (fProduct && c >= 1 && c <= fGrid->DayCnt() && r >= 1 && r <= fGrid->QtyCnt()) {
    const TtrnPriceQuote q = fGrid->Quotes().GetQuote(c, r);
    // Office rights are tested first, so a user who has both rights gets level 3.
    const int32_t level = fAccess.AllowOffice() ? 3 : fAccess.AllowAdvPrice() ? 2 : 0;
    htmlBreakdown->setHtml(onScreen(LabelHtmlToRichText(q.PriceBreakdown(*fProduct, level)), *htmlBreakdown));
    htmlInfo->setHtml(onScreen(LabelHtmlToRichText(q.PriceInfo(*fProduct, fOfficeRec)), *htmlInfo));
    // Enabled last: if making either text throws, the button stays disabled.
    btnBasket->setEnabled(true);
  }
}

// Serves all the option controls, not just the UL box. Prices on screen no longer match the
// changed options, so they are removed; the product itself gets the new options only at the next
// Get Price.
void TfraQuot::chkULCertClick() {
  fGrid->Clear();
  btnBasket->setEnabled(false);
  clearTexts();
}

// Sends the selected quantities and lead times with a text made of the remark, the quotation
// number and the product's comment. Prices are not needed, but a selection is. Cancelling the
// remark ends it, while an empty remark is accepted.
void TfraQuot::btnRFQClick() {
  if (fBusy || !fProduct) return;
  if (selectionMissing()) return;
  TextRequest request;
  request.caption = QStringLiteral("Add remark to RFQ");
  request.prompt = QStringLiteral("Remark:");
  QString remark;
  if (!InputQuery(request, remark)) return;
  QString text;
  if (!remark.isEmpty())
    text = QStringLiteral("Customer remark: \r\n") + remark + QStringLiteral("\r\n\r\n");
  const QString shown = lblQuoteNo->text();
  // The underscore is the label's text from construction, before any number was shown, so it must
  // not be sent as one.
  if (!shown.isEmpty() && shown != QLatin1String("_"))
    text += QStringLiteral("Quote no.: ") + shown + QStringLiteral("\r\n");
  // Only a product from the browser has this comment; for other kinds the cast gives null and
  // nothing is added.
  if (const auto* browserProduct = dynamic_cast<const TTQProduct*>(fProduct))
    text += browserProduct->CmtPopup();
  bool sent = false;
  {
    // The inner block ends the busy state before the result is shown, so the message appears with
    // the normal cursor.
    setBusy(true);
    const auto done = qScopeGuard([this] { setBusy(false); });
    sent = SendRfq(*fProduct, fGrid->QtyStr(), fGrid->DayStr(), text, fProduct->OptionStr(),
                   fAccess, fBrowser);
  }
  if (sent)
    ShowMsg(
        QStringLiteral(
            "Your RFQ has been generated. You should receive a response within one working day."),
        MsgKind::Information);
  else
    ShowMsg(QStringLiteral("Unable to generate RFQ"), MsgKind::Error);
}

// Prints the record made by the last pricing and needs at least one valid price. The block ends
// the busy state before the viewer opens, so the frame is not left disabled behind it.
void TfraQuot::btnPrintClick() {
  if (fBusy || fGrid->Quotes().ValidCount() == 0) return;
  QByteArray pdf;
  {
    setBusy(true);
    const auto done = qScopeGuard([this] { setBusy(false); });
    TBackendBusDocServices services(fAccess, fBrowser);
    pdf = CreateQuotePdf(fQuote, services);
  }
  TSendMail mail;
  showPdf(pdf, fQuoteNo + QStringLiteral(".pdf"), &mail);
}

void TfraQuot::btnBasketClick() {
  // The frame passes itself, so the receiver can read the selected price and the product from it.
  emit OnCart(this);
}

void TfraQuot::lblIPCClick() {
  const TIniFile ini(ConfigIniPath());
  // The page name is appended directly, so an address given in the settings must end with a slash.
  openDocument(ini.ReadString(QStringLiteral("Connection"), QStringLiteral("ManualURL"),
                              QStringLiteral("https://www.tarnis.example/manual/")) +
               QStringLiteral("info/perfclass"));
}

#include "moc_fraQuot.cpp"
