/*
 * Runs the shopping cart: it keeps the positions in fPositions, shows them as a tree and turns
 * them into an order. Changes to the list end in LoadTree, which reprices the positions, rebuilds
 * the tree and refreshes totals and buttons; a removal gets there through a short timer. Init has
 * to run before positions are added, as it sets the ids, currencies and rates that pricing and
 * ordering use. The address frame lies over the list and reports back through AddressFrameClosed;
 * several other actions cancel it first. While fBusy is set, ordering, removing and emptying are
 * blocked.
 */
#include "orders/fraCart.h"

#include "backend/SendMail.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/AddressTree.h"
#include "orders/fraAddress.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnOrderConfDoc.h"
#include "pricing/trnPriceList.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgPdfVwr.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcCartFrame, "qel.orders.cart")

constexpr int kPosIdRole = Qt::UserRole + 1;
// AddPosition flags products in this folder, and btnOrderClick offers to take them out of it after
// ordering.
constexpr int kShoppingListFolder = 5;
constexpr int kNameColumn = 1;

// The cart's cells wrap at the width their column has, and a row is as high as its wrapped cells:
// a long product name reads whole on two lines where the pane is narrow.
class WrappingCells final : public QStyledItemDelegate {
public:
  explicit WrappingCells(QTreeWidget* tree) : QStyledItemDelegate(tree), fTree(tree) {}
  // Gives a long name the width of its column and the height its wrapped text needs. A name of 300
  // pixels in a column of 180 yields a hint 180 wide and two or more lines high; one of 150 keeps
  // its natural size.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    // The name column takes what the others leave; the others are as wide as their values.
    if (index.column() != kNameColumn) return natural;
    const int width = fTree->header()->sectionSize(kNameColumn);
    if (natural.width() <= width) return natural;
    o.features |= QStyleOptionViewItem::WrapText;
    o.rect = QRect(0, 0, std::max(width, 1), 1 << 16);  // a valid rectangle: the style wraps only in one
    const QWidget* w = o.widget;
    // An option without a widget falls back to the application's style.
    const QSize wrapped = (w ? w->style() : QApplication::style())->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), w);
    return QSize(width, wrapped.height());
  }

private:
  QTreeWidget* fTree;
};

// Escaping comes first, so the line-break tags put in afterwards work as markup while characters
// of the text do not. One arg call takes both strings, so a percent sign with a digit in an
// address is not mistaken for a placeholder. The caption is not escaped and must be plain text.
QString html(const QString& boldCaption, const QString& text) {
  return QStringLiteral("<B>%1</B>:<BR>%2").arg(boldCaption, text.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<BR>")));
}

}  // namespace

TfraCart::TfraCart(TdmAccessZIV& access, TdmBrowserZIV& browser, TBusDocServices& docs, QWidget* owner)
    : QWidget(owner), fAccess(access), fBrowser(browser), fDocs(docs) {
  // The order code calls the viewer through this member and reads the result as whether the
  // document was shown.
  showPdf = [](const QByteArray& pdf, const QString& name, TSendMail* mail) { return TdlgPdfVwr::Execute(pdf, name, mail); };
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  fTop = top;
  tree = new QTreeWidget(this);
  tree->setHeaderLabels({QStringLiteral("Product #"), QStringLiteral("Product name"), QStringLiteral("Quantity"),
                         QStringLiteral("Unit price"), QStringLiteral("Line price"), QStringLiteral("Price"),
                         QStringLiteral("Ship date"), QStringLiteral(" ")});
  // Each column as wide as its title and values, the name taking the rest: every price in sight.
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  tree->header()->setStretchLastSection(false);
  // In a pane narrower than the lines, a name and a line's description ("Tooling charge") wrap
  // onto more lines rather than lose their end; the rows take the height they need at the width
  // the name column has.
  tree->setWordWrap(true);
  tree->setTextElideMode(Qt::ElideNone);
  tree->setItemDelegate(new WrappingCells(tree));
  // Row heights depend on the name column's width, so a new width needs a new layout. It is queued
  // to run after the header has finished its own resize instead of in the middle of it.
  connect(tree->header(), &QHeaderView::sectionResized, tree, [this](int section) {
    if (section == kNameColumn) QMetaObject::invokeMethod(tree, [this] { tree->doItemsLayout(); }, Qt::QueuedConnection);
  });
  top->addWidget(tree, 1);
  pnlOrder = new QWidget(this);
  auto* order = new QVBoxLayout(pnlOrder);
  order->setContentsMargins(0, 0, 0, 0);
  lblOrderedBy = new QLabel(pnlOrder);
  edtReq = new QLineEdit(pnlOrder);
  edtReq->setToolTip(QStringLiteral("Enter your order number here"));
  edtReq->installEventFilter(this);
  lblShipTo = new QLabel(pnlOrder);
  lblInvoiceTo = new QLabel(pnlOrder);
  btnShip = new QPushButton(QStringLiteral("Change"), pnlOrder);
  btnInvoice = new QPushButton(QStringLiteral("Change"), pnlOrder);
  order->addWidget(lblOrderedBy);
  order->addWidget(new QLabel(QStringLiteral("Your requisition number"), pnlOrder));
  order->addWidget(edtReq);
  for (auto [label, button] : {std::pair{lblShipTo, btnShip}, std::pair{lblInvoiceTo, btnInvoice}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(label, 1);
    row->addWidget(button, 0, Qt::AlignTop);
    order->addLayout(row);
  }
  order->addStretch();
  top->addWidget(pnlOrder);
  layout->addLayout(top, 1);
  // A tree receives mouse presses on its viewport, so the filter sits there and not on the tree.
  tree->viewport()->installEventFilter(this);

  auto* bottom = new QHBoxLayout;
  btnClear = new QPushButton(QStringLiteral("Empty cart"), this);
  bottom->addWidget(btnClear);
  pnlShip = new QWidget(this);
  pnlShip->setToolTip(QStringLiteral("Red ship dates include holidays. You must select an alternative:\n"
                                     "Accept the shipment dates (selected lead time + all holidays).\n"
                                     "Consider fabrication and shipment alternative, at additional cost."));
  auto* ship = new QVBoxLayout(pnlShip);
  auto* shipCaption = new QLabel(QStringLiteral("Red ship dates include holidays"), pnlShip);
  shipCaption->setStyleSheet(warningStyleSheet(palette()));
  rbAccept = new QRadioButton(QStringLiteral("I accept the shipment date(s)"), pnlShip);
  rbAlternatives = new QRadioButton(QStringLiteral("Contact me about alternatives"), pnlShip);
  ship->addWidget(shipCaption);
  ship->addWidget(rbAccept);
  ship->addWidget(rbAlternatives);
  // Hidden means that no holiday choice is needed: LoadTree shows the panel when a position has
  // holidays, and updateOrderButton and btnOrderClick read that state.
  pnlShip->hide();
  bottom->addWidget(pnlShip);
  bottom->addStretch();
  lblDiscount = new QLabel(this);
  lblAdjust = new QLabel(this);
  lblPrice = new QLabel(this);
  for (QLabel* l : {lblDiscount, lblAdjust, lblPrice}) {
    l->setAlignment(Qt::AlignRight);
    bottom->addWidget(l);
  }
  auto* terms = new QVBoxLayout;
  chkTerms = new QCheckBox(QStringLiteral("I have read and accept the"), this);
  lblTerms = new QLabel(QStringLiteral("<a href=\"terms\">terms and conditions of sale</a>"), this);
  btnOrder = new QPushButton(QStringLiteral("Place order"), this);
  btnOrder->setEnabled(false);
  terms->addWidget(chkTerms);
  terms->addWidget(lblTerms);
  terms->addWidget(btnOrder);
  bottom->addLayout(terms);
  layout->addLayout(bottom);

  // Over the list, right-aligned to the order panel; shown by the "Change" buttons.
  fAddrFrame = new TfraAddress(browser, this);
  connect(fAddrFrame, &TfraAddress::OnCloseFrame, this, [this] { AddressFrameClosed(); });

  // Single shot: a removal is followed by one delayed LoadTree, and another removal within the 300
  // ms starts the wait again.
  tim = new QTimer(this);
  tim->setInterval(300);
  tim->setSingleShot(true);

  // An exception must not leave a slot, as Qt's event loop does not handle it.
  connect(btnOrder, &QPushButton::clicked, this, [this] {
    try {
      btnOrderClick();
    } catch (const Exception& e) {  // the server refused: the cart stays as it is
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnShip, &QPushButton::clicked, this, [this] { btnShipClick(); });
  connect(btnInvoice, &QPushButton::clicked, this, [this] { btnInvoiceClick(); });
  connect(chkTerms, &QCheckBox::toggled, this, [this] { chkTermsClick(); });
  // Changing from one radio button to the other toggles both, so the handler runs twice; the
  // second run merely computes the same button state again.
  connect(rbAccept, &QRadioButton::toggled, this, [this] { chkTermsClick(); });
  connect(rbAlternatives, &QRadioButton::toggled, this, [this] { chkTermsClick(); });
  connect(lblTerms, &QLabel::linkActivated, this, [this] { lblTermsClick(); });
  connect(tim, &QTimer::timeout, this, [this] { timTimer(); });
  // Column 7 holds "Remove" on position rows; their child lines have a parent and carry no
  // position id.
  connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 7 && !item->parent() && !fBusy) RemovePosition(item->data(7, kPosIdRole).toInt());
  });
}

TfraCart::~TfraCart() = default;

// Empties the cart and loads what belongs to the current user. The order counts: the user's own
// ids are the fallback for the saved ones, both currency ids must be set before RefreshRates looks
// up their rates, and LoadTree prices with the result.
void TfraCart::Init() {
  fAddrFrame->hide();
  btnShip->setEnabled(true);
  btnInvoice->setEnabled(true);
  fPositions.clear();
  tree->clear();
  edtReq->clear();
  MemTable* contacts = fBrowser.GetContactPersons();
  const CartContact me = FindOrderingContact(*contacts, fAccess.UserLicenseID(), fAccess.UserName());
  fMyAddrID = me.AddrID;
  fMyAttID = me.AttID;
  if (me.Found) {
    lblOrderedBy->setText(html(QStringLiteral("Ordered by"), me.FirstName + QStringLiteral("\r\n") + me.Department));
  } else {
    lblOrderedBy->setText(withStyleColours(QStringLiteral("<font color=\"warning\"><B>Unable to locate user data</B><BR>"
                                                           "Please contact our support by e-mail or telephone.</font>"),
                                            palette()));
  }
  const TIniFile ini(ConfigIniPath());
  // Addresses saved in the configuration win; each missing entry falls back by itself to the
  // user's own id.
  fInvAddrID = ini.ReadInteger(QStringLiteral("Order"), QStringLiteral("InvAddr"), fMyAddrID);
  fInvAttID = ini.ReadInteger(QStringLiteral("Order"), QStringLiteral("InvAtt"), fMyAttID);
  fShipAddrID = ini.ReadInteger(QStringLiteral("Order"), QStringLiteral("ShipAddr"), fMyAddrID);
  fShipAttID = ini.ReadInteger(QStringLiteral("Order"), QStringLiteral("ShipAtt"), fMyAttID);
  showAddresses();
  // Empty parts are dropped: "3,,7" gives two entries and an empty text none.
  fShenzhen = fBrowser.GetShenzhenPriceLists().split(u',', Qt::SkipEmptyParts);
  // Both fields are optional; without a row or a field the member keeps the value it had.
  MemTable* office = fBrowser.GetOfficeByCompany(0);
  if (office->RecordCount() > 0) {
    office->SetRecNo(0);
    if (office->HasField(QStringLiteral("officerec")))
      fOfficeRec = TtrnPriceOffice(office->FieldByName(QStringLiteral("officerec")).AsString());
    if (office->HasField(QStringLiteral("CurrencyID"))) fFCurrID = office->FieldByName(QStringLiteral("CurrencyID")).AsInteger();
  }
  fRCurrID = fAccess.UserCurrencyID();
  RefreshRates();
  LoadTree();  // the emptied cart's buttons and count
  // Comes after LoadTree, which writes the same label in whole units.
  lblPrice->setText(QStringLiteral("Total price:<BR>%1 0.00").arg(fAccess.UserCurrencyAbbr()));
}

// Looks up the rates of the two currencies for the user's office. btnOrderClick calls it again, so
// an order carries the rates of that moment and not those of Init.
void TfraCart::RefreshRates() {
  MemTable* rates = fBrowser.GetCurrentExchangeRates();
  const int32_t officeId = fAccess.UserOfficeID();
  fFRate = CartExchangeRate(*rates, officeId, fFCurrID);
  fRRate = CartExchangeRate(*rates, officeId, fRCurrID);
  // The inverse of the rate of currency 1: a rate of 0.8 gives 1.25.
  fNokRate = 1.0f / CartExchangeRate(*rates, officeId, 1);
}

QString TfraCart::ContactInfo(int32_t addrId, int32_t attId) {
  return ContactInfoText(fBrowser, addrId, attId);
}

void TfraCart::showAddresses() {
  lblShipTo->setText(html(QStringLiteral("Ship to"), ContactInfo(fShipAddrID, fShipAttID)));
  lblInvoiceTo->setText(html(QStringLiteral("Invoice to"), ContactInfo(fInvAddrID, fInvAttID)));
}

// The lines' width with every column whole, the name at its title's or its longest value's width
// on one line (or, wrapping, at its title's).
int TfraCart::linesWidth(bool namesOnOneLine) const {
  // The name column stretches with the pane, so its present width says nothing about the need and
  // is replaced: with a header of 700, a name column of 150 and a longest name of 260 the columns
  // need 810. The frame and a vertical scroll bar are added even when no bar shows.
  const QHeaderView& header = *tree->header();
  QStyleOptionViewItem option;
  option.initFrom(tree);
  // A plain delegate measures names unwrapped; the tree's own would answer with the current column
  // width for long ones.
  const QStyledItemDelegate oneLine;
  int name = header.sectionSizeHint(kNameColumn);
  for (QTreeWidgetItemIterator it(tree); *it && namesOnOneLine; ++it)
    name = std::max(name, oneLine.sizeHint(option, tree->indexFromItem(*it, kNameColumn)).width());
  return header.length() - header.sectionSize(kNameColumn) + name + 2 * tree->frameWidth() +
         style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

int TfraCart::WholeLinesWidth() const {
  const QMargins m = layout()->contentsMargins();
  // The larger of the two widths is enough, because a narrow cart stacks the list and the order
  // panel.
  return std::max(linesWidth(false), pnlOrder->minimumSizeHint().width()) + m.left() + m.right();
}

QSize TfraCart::minimumSizeHint() const {
  // The height of 0 leaves the base class's height as it is; just the width can grow.
  return QWidget::minimumSizeHint().expandedTo(QSize(WholeLinesWidth(), 0));
}

QSize TfraCart::sizeHint() const {
  const QMargins m = layout()->contentsMargins();
  return QWidget::sizeHint().expandedTo(QSize(linesWidth() + m.left() + m.right(), 0));
}

void TfraCart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Beside the order panel while every column fits there, else above it: the lines' prices read
  // without scrolling sideways.
  const QMargins m = layout()->contentsMargins();
  // Lines of 620, a spacing of 6 and a panel of 200 need 826. With margins of 9 a cart 850 wide
  // offers 832 and puts them side by side; at 840 it offers 822 and stacks them.
  const bool beside = linesWidth() + fTop->spacing() + pnlOrder->minimumSizeHint().width() <=
                      width() - m.left() - m.right();
  fTop->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The address list covers the cart's lines: left of the order panel, or over the list above it.
int TfraCart::addressRight() const {
  // A last column, not a width: the address frame ends one pixel before the panel, and ShowFrame
  // adds 1 to get the width.
  return fTop->direction() == QBoxLayout::LeftToRight ? pnlOrder->x() - 1
                                                      : tree->geometry().right();
}

int TfraCart::addressHeight() const {
  // The address frame starts at the cart's top, so when stacked it must reach the list's last
  // pixel row; bottom is inclusive, hence the 1.
  return fTop->direction() == QBoxLayout::LeftToRight ? pnlOrder->height()
                                                      : tree->geometry().bottom() + 1;
}

// Both buttons stay off while the frame is open, and AddressFrameClosed turns them on again.
// ShowFrame makes the frame visible before it reads the addresses, so after an exception the same
// method is called to hide it; the frame's ids are 0 by then and no address changes.
void TfraCart::btnShipClick() {
  btnShip->setEnabled(false);
  btnInvoice->setEnabled(false);
  try {
    fAddrFrame->ShowFrame(1, addressRight(), addressHeight(), fShipAddrID, fShipAttID);
  } catch (const Exception& e) {
    AddressFrameClosed();
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// Works as for shipping, but with mode 2, where an address without a contact person may be saved.
void TfraCart::btnInvoiceClick() {
  btnShip->setEnabled(false);
  btnInvoice->setEnabled(false);
  try {
    fAddrFrame->ShowFrame(2, addressRight(), addressHeight(), fInvAddrID, fInvAttID);
  } catch (const Exception& e) {
    AddressFrameClosed();
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// A ship pair needs a contact person; an invoice pair an address, with or without one. A
// cancelled frame reports 0 for both and changes nothing. The choice holds for this cart only.
void TfraCart::AddressFrameClosed() {
  fAddrFrame->hide();
  btnShip->setEnabled(true);
  btnInvoice->setEnabled(true);
  const int32_t addr = fAddrFrame->AddrID(), att = fAddrFrame->AttID();
  if (fAddrFrame->Mode() % 4 == 1 && att > 0) {
    fShipAddrID = addr;
    fShipAttID = att;
  } else if (fAddrFrame->Mode() % 4 == 2 && addr > 0) {
    fInvAddrID = addr;
    fInvAttID = att;
  } else {
    return;
  }
  // The new ids are already stored; an exception here costs the refreshed labels, not the choice.
  try {
    showAddresses();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// Cancels an open frame: HideFrame clicks its Cancel button, the signal reaches AddressFrameClosed
// at once, and the "Change" buttons come back on. The visibility check keeps a closed frame from
// being cancelled again.
void TfraCart::HideAddressFrame() {
  if (fAddrFrame->isVisible()) fAddrFrame->HideFrame();
}

bool TfraCart::eventFilter(QObject* watched, QEvent* event) {
  // A press in the requisition field or on the list closes the address frame and is then passed
  // on, so it still places the cursor or hits the row.
  if (event->type() == QEvent::MouseButtonPress && (watched == edtReq || watched == tree->viewport())) HideAddressFrame();
  return QWidget::eventFilter(watched, event);
}

void TfraCart::AddPosition(const TtrnPriceQuote& quote, const TtrnProduct& product, const QString& quoteNo) {
  const bool shenzhen = product.IsBoard() && IsShenzhenSite(PriceLists(), quote.SiteID, fShenzhen);
  // A product row of the browser knows its folders; other product records lie in none.
  const auto* listed = dynamic_cast<const TTQProduct*>(&product);
  TCartPos p = CartPosFromQuote(quote, product, quoteNo, fOfficeRec, shenzhen, listed && listed->InFolder(kShoppingListFolder));
  // Ids count up and are not taken back on removal, so a row still drawn for a removed position
  // cannot point at another one.
  p.PosId = fNextPosId++;
  // A new position with holidays calls for a new choice. A checked auto-exclusive button refuses
  // to be unchecked, so exclusiveness is lifted while both are cleared.
  if (p.HasHolidays) {
    for (QRadioButton* rb : {rbAccept, rbAlternatives}) {
      rb->setAutoExclusive(false);
      rb->setChecked(false);
      rb->setAutoExclusive(true);
    }
  }
  fPositions.push_back(p);
  LoadTree();
}

// An index out of range gives a default position instead of an error.
TCartPos TfraCart::GetPositions(int index) const {
  return index >= 0 && index < Count() ? fPositions[size_t(index)] : TCartPos();
}

// Whole units with the user's grouping: a bare number text of Qt turns a million into
// "1.23457e+06".
QString TfraCart::money(Amount a) const {
  return FormatFloat(QStringLiteral(",0"), a.toDouble(), userFormat());
}

// Rebuilds the tree from fPositions; nothing is updated in place, so rows the user opened or
// closed return to their default state. Pricing comes before the rows and totals that read its
// results, and the order button comes after the loop because it depends on whether pnlShip was
// shown there.
void TfraCart::LoadTree() {
  pnlShip->hide();
  tree->clear();
  Reprice(fPositions, fRCurrID, fNokRate);
  // Divides a line's total by its quantity: with a point as decimal sign, 125 for 50 pieces shows
  // as 2.50 and 100 for 32 as 3.125. A quantity of 0 leaves the cell empty.
  const auto unit = [&](Amount a, int qty) {
    return qty > 0 ? FormatFloat(QStringLiteral(",0.00#"), a.toDouble() / qty, userFormat())
                   : QString();
  };
  for (const TCartPos& p : fPositions) {
    auto* node = new QTreeWidgetItem(tree);
    node->setText(0, p.ProductNr);
    node->setText(1, p.ProductName);
    node->setToolTip(1, p.ProductName);  // the name gives way to the prices in a narrow pane
    node->setText(2, TtrnProduct::QtyText(p.ProductType, p.Qty));
    // The prices the order will carry: whole units per line, the position's price their sum.
    node->setText(3, unit(p.OrderedTotal(), p.Qty));
    node->setText(5, money(p.OrderedTotal()));
    node->setText(6, DateToStr(p.Due, userFormat()));
    if (p.HasHolidays) {
      node->setForeground(6, warningTextColour(tree->palette()));
      pnlShip->show();
    }
    node->setText(7, QStringLiteral("Remove"));
    node->setForeground(7, tree->palette().color(QPalette::Link));
    // The click handler reads this id back to know which position to remove.
    node->setData(7, kPosIdRole, p.PosId);
    // Adds one line under the position: the name in column 1, its price in column 4, the tag as
    // data on column 0. The position's own price stands in column 5, so parts and sum do not share
    // a column.
    const auto child = [&](const QString& name, int32_t tag, const QString& price, const QColor& color = QColor()) {
      auto* c = new QTreeWidgetItem(node);
      c->setText(1, name);
      c->setToolTip(1, name);
      c->setText(4, price);
      c->setData(0, Qt::UserRole, tag);
      if (color.isValid()) {
        c->setForeground(1, color);
        c->setForeground(4, color);
      }
      return c;
    };
    // This line is present for each position; the ones after it appear when their amount is above
    // zero.
    QTreeWidgetItem* line = child(p.Descr, p.DescrID, money(p.OrderedLinePrice()));
    line->setText(2, TtrnProduct::QtyText(p.ProductType, p.Qty));
    line->setText(3, unit(p.OrderedLinePrice(), p.Qty));
    if (p.StartLinePrice() > Amount()) child(QStringLiteral("Tooling charge"), 6279, money(p.OrderedStartLine()));
    if (p.Stepping > Amount()) child(QStringLiteral("Panel Stepping"), 188, money(p.OrderedStepping()));
    // The colour marks a discount to which the cart itself contributed (DiscountCart above zero);
    // any other keeps the plain text colour.
    if (p.DiscountPrice() > Amount())
      child(QStringLiteral("Discount"), 198, money(p.OrderedDiscount()), p.DiscountCart > Amount() ? goodTextColour(tree->palette()) : QColor());
    if (p.ShipAdjust > Amount())
      child(p.IsStencil ? QStringLiteral("Shipping and handling, stencil without PCBs") : QStringLiteral("Freight"),
            p.IsStencil ? 203 : 33, money(p.OrderedShipAdjust()), warningTextColour(tree->palette()));
    // Opened where the cart changed the quote's price, so the user sees why.
    node->setExpanded(p.DiscountCart > Amount() || p.ShipAdjust > Amount());
  }
  btnClear->setEnabled(!fPositions.empty() && !fBusy);
  const QString curr = fAccess.UserCurrencyAbbr();
  lblPrice->setText(QStringLiteral("Total price:<BR>%1 %2").arg(curr, money(CartOrderedTotal(fPositions))));
  // The shipping total decides whether its label is visible, while the figure in the label is
  // added up from the positions' own freight amounts.
  const Amount adjust = CartTotalShipAdjust(fPositions), discount = CartTotalDiscount(fPositions);
  lblAdjust->setVisible(adjust > Amount());
  Amount adjustLines;  // as the positions' freight lines show it
  for (const TCartPos& p : fPositions) adjustLines = adjustLines + p.OrderedShipAdjust();
  lblAdjust->setText(QStringLiteral("Shipping adjustment:<BR>%1 %2").arg(curr, money(adjustLines)));
  lblDiscount->setVisible(discount > Amount());
  lblDiscount->setText(QStringLiteral("Total discount:<BR>%1 %2").arg(curr, money(discount)));
  updateOrderButton();
  // Sent on each rebuild, also when the count has not changed.
  emit OnCountChange();
}

void TfraCart::chkTermsClick() {
  HideAddressFrame();
  updateOrderButton();
}

void TfraCart::updateOrderButton() {
  // isHidden reports the panel's own state; isVisible would also be false while the cart's window
  // is not shown, and the choice would then be skipped.
  const bool shipChosen = pnlShip->isHidden() || rbAccept->isChecked() || rbAlternatives->isChecked();
  // Ticking the terms is not enough: without an identified contact person (fMyAttID above 0) the
  // button stays disabled.
  btnOrder->setEnabled(!fBusy && fMyAttID > 0 && chkTerms->isChecked() && !fPositions.empty() && shipChosen);
}

// LoadTree and updateOrderButton read fBusy too, so a rebuild during an order does not enable the
// buttons again.
void TfraCart::setBusy(bool busy) {
  fBusy = busy;
  btnClear->setEnabled(!busy && !fPositions.empty());
  updateOrderButton();
}

void TfraCart::RemovePosition(int32_t posId) {
  // The lookup is by id and run twice, because an iterator kept across the question could be
  // invalid after a change to the list.
  const auto find = [&] {
    return std::find_if(fPositions.begin(), fPositions.end(), [&](const TCartPos& p) { return p.PosId == posId; });
  };
  auto it = find();
  if (it == fPositions.end()) return;
  const QString name = it->ProductName;
  if (!AskYesNo(QStringLiteral("Are you sure you want to remove product %1 from the cart?").arg(name))) return;
  it = find();  // the cart may have changed while the question was open
  if (it == fPositions.end() || it->ProductName != name) return;
  fPositions.erase(it);
  // The rebuild deletes the tree's items, including the one whose click is still being handled, so
  // it is left to the timer.
  tim->start();
}

void TfraCart::timTimer() {
  tim->stop();
  LoadTree();
}

void TfraCart::btnClearClick() {
  if (fPositions.empty()) return;
  const QString count = fPositions.size() == 1 ? QStringLiteral("There is one item")
                                               : QStringLiteral("There are %1 items").arg(fPositions.size());
  if (!AskYesNo(count + QStringLiteral(" in the shopping cart.\r\nAre you sure you wish to empty the cart?"))) return;
  emptyCart();
}

// Clearing the terms box makes the user accept them anew for the next order. LoadTree then resets
// totals, holiday panel and buttons from the empty list.
void TfraCart::emptyCart() {
  HideAddressFrame();
  fPositions.clear();
  edtReq->clear();
  chkTerms->setChecked(false);
  LoadTree();
}

void TfraCart::lblTermsClick() {
  HideAddressFrame();
  // Entry 0 is the fallback for offices without one of their own; with neither, the click opens
  // nothing.
  const QString url = termsUrls.value(fAccess.UserOfficeID(), termsUrls.value(0));
  if (!url.isEmpty()) OpenDocument(url);
}

// Places the order in three stages: build and send it, offer the confirmation, then offer to tidy
// up the shopping list and empty the cart. Until a positive order id comes back, each exit leaves
// the positions in place so that the user can try again, and exceptions go to the button's
// handler, which shows them.
void TfraCart::btnOrderClick() {
  HideAddressFrame();
  if (fPositions.empty() || fBusy) return;
  setBusy(true);
  // Ends the busy state on each early return and on an exception.
  auto idle = qScopeGuard([this] { setBusy(false); });
  RefreshRates();
  CartOrderContext ctx;
  ctx.Now = currentDateTime().toSecsSinceEpoch();
  ctx.SalesOfficeId = fAccess.UserOfficeID();
  ctx.MyAddrID = fMyAddrID;
  ctx.MyAttID = fMyAttID;
  ctx.ShipAddrID = fShipAddrID;
  ctx.ShipAttID = fShipAttID;
  ctx.InvAddrID = fInvAddrID;
  ctx.InvAttID = fInvAttID;
  ctx.Requisition = edtReq->text();
  ctx.RCurrID = fRCurrID;
  ctx.FCurrID = fFCurrID;
  ctx.RRate = fRRate;
  ctx.FRate = fFRate;
  ctx.NokRate = fNokRate;
  TEMSOrder order = BuildCartOrder(fPositions, ctx);
  // The panel's own state, not whether a window shows it: the choice is the order's, on screen or
  // not.
  const bool altShip = !pnlShip->isHidden() && !rbAccept->isChecked();
  const int32_t orderId = fBrowser.CreateOrder(order, true, altShip);  // a backend error leaves the cart as it is
  if (orderId <= 0) {
    ShowMsg(QStringLiteral("Something went wrong while placing the order. No order id returned."), MsgKind::Error);
    return;
  }
  // The order exists from here on: a confirmation that cannot be fetched or shown is told as a
  // placed order, never as a failed one.
  const auto placed = [] { ShowMsg(QStringLiteral("Your order has been placed."), MsgKind::Error); };
  try {
    TOrderConfRec conf;
    conf.Pages = fBrowser.OrderConfirmation(orderId, false);
    // Without pages there is nothing to offer, so the plain message is given and the question
    // skipped.
    if (conf.Count() == 0) {
      placed();
    } else {
      const QString number = conf.GetInfo(3);
      if (AskYesNo(QStringLiteral("Your order number %1 has been placed.\r\nWould you like to view the preliminary "
                                  "order confirmation now?")
                       .arg(number))) {
        // The viewer gets a pointer to this local object, so it must be done with it when showPdf
        // returns.
        TSendMail mail;
        const QByteArray pdf = CreateOrderConfPdf(conf, fDocs);
        // An empty document is not passed to the viewer; both this and a viewer that returns false
        // lead to the plain message.
        if (pdf.isEmpty() || !showPdf(pdf, QStringLiteral("Order Confirmation ") + number, &mail)) placed();
      }
    }
  } catch (const Exception& e) {
    // Caught here and not left to the button's handler, whose error message would read as a failed
    // order.
    qCWarning(lcCartFrame) << "order" << orderId << "placed, confirmation not fetched or shown:" << e.Message();
    placed();
  }
  // fBusy is still set, so a click handled during this call cannot order again or remove a
  // position.
  QCoreApplication::processEvents();
  emit OnOrderPlaced();
  // Collected while the positions still exist; the ShoppingList flag dates from when each position
  // was added.
  std::vector<int32_t> listed;
  for (const TCartPos& p : fPositions)
    if (p.ShoppingList) listed.push_back(p.ProductId);
  if (!listed.empty() &&
      AskYesNo(QStringLiteral("%1 of the ordered products are in the Shopping List.\r\nWould you like to remove them from "
                              "the list?")
                   .arg(listed.size())))
    for (int32_t id : listed)
      fBrowser.RemoveProductFromFolder(TZivTrnProFolderProduct::Create(kShoppingListFolder, fAccess.UserTrnCoID(), id));
  // emptyCart sets the buttons through LoadTree, so fBusy must be off before it runs. The guard is
  // dismissed because its work is done by hand here.
  idle.dismiss();
  fBusy = false;
  emptyCart();
}

#include "moc_fraCart.cpp"
