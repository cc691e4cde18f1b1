/*
 * Estimates what the parts of a component list cost for a number of boards, from distributors'
 * offers. SetCompList parses the list, adds up the count for each part id and fetches the parts;
 * FillSuppliers then lists their sellers with the remembered ticks. PopulateTree prices the
 * fetched parts again whenever the quantity, the method or a tick changes, without another fetch.
 * Quantities and product id have to be set before the list, since setting them neither fetches nor
 * prices anything. The choices are written to the configuration when the dialog ends.
 */
#include "assembly/dlgOctopartOffers.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

const QString kAdm = QStringLiteral("ADM");
const QString kOctopart = QStringLiteral("Octopart");
enum Column { colMPN, colBrand, colQty, colPrice, colDescr, colURL };
constexpr int kTag = Qt::UserRole + 1;    // the price in ten-thousandths
constexpr int kClass = Qt::UserRole + 2;  // the seller class of offer and supplier rows
// Fills the price slots no offer has reached yet. It lies above the 2147483647 limit that
// addPartRow tests when averaging, so unused slots drop out.
constexpr double kEmptySlot = 2147483648.0;

// Seller classes, as the image index of supplier and offer rows.
int sellerClass(const TOctoPartSeller& s) {
  // Authorization is tested first, so an authorized broker is class 2. The numbers are compared
  // elsewhere: CheckSuppliers takes everything above 0 as "not a broker".
  if (s.isAuthorized) return 2;
  return s.isBroker ? 0 : 1;
}

QString classHint(int c) {
  switch (c) {
    case 2:
      return QStringLiteral("Authorized Distributor");
    case 0:
      return QStringLiteral("Non-Authorized Dealer (Broker)");
    default:
      return QStringLiteral("Non-Authorized Stocking Distributor");
  }
}

QIcon classIcon(int c) {
  // Drawn on first use and then reused, as a pixmap needs the running application. c indexes the
  // array directly and has to be 0, 1 or 2.
  static std::array<QIcon, 3> icons;
  if (icons[size_t(c)].isNull()) {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c == 2   ? QColor(0x2e, 0x8b, 0x57)
               : c == 1 ? QColor(0x46, 0x82, 0xb4)
                        : QColor(0xe0, 0x8a, 0x1e));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 10, 10);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    icons[size_t(c)] = QIcon(pm);
  }
  return icons[size_t(c)];
}

QString money(double v) {
  return FormatFloat(QStringLiteral("### ### ##0.00"), v, userFormat()).trimmed();
}

QString count(double v) {
  return FormatFloat(QStringLiteral("### ### ###"), v, userFormat()).trimmed();
}

QString supplierKey(const QString& name) {
  // FillSuppliers reads the remembered tick under this key and saveSettings writes it, so both
  // have to build it here or the ticks are lost.
  return QString(name).replace(u' ', u'_');
}

}  // namespace

// A plain badge with the service's name: no picture of its own is shipped.
QPixmap serviceLogo() {
  QPixmap pm(84, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 92, 168));
  p.drawRoundedRect(QRectF(0.5, 0.5, 83, 21), 5, 5);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 84, 22), Qt::AlignCenter, QStringLiteral("Octopart"));
  return pm;
}

void addPoweredBy(QHBoxLayout* row,
                  QWidget* parent,
                  const std::function<void(const QString& url)>& open) {
  const QString site = QLatin1String(kOctopartSite);
  auto* powered =
      new QLabel(QStringLiteral("Powered by <a href=\"%1\">Octopart</a>").arg(site), parent);
  // The label does not open links by itself; the click is passed to open, so the caller decides
  // how the address is handled.
  QObject::connect(powered, &QLabel::linkActivated, parent, open);
  auto* logo = new QToolButton(parent);
  logo->setObjectName(QStringLiteral("imgLogo"));
  logo->setAutoRaise(true);
  logo->setCursor(Qt::PointingHandCursor);
  logo->setToolTip(site);
  const QPixmap badge = serviceLogo();
  logo->setIcon(QIcon(badge));
  logo->setIconSize(badge.size());
  // open and site are captured by value because the click comes long after this function has
  // returned.
  QObject::connect(logo, &QToolButton::clicked, parent, [open, site] { open(site); });
  row->addWidget(powered);
  row->addWidget(logo);
}

void TdlgOctopartOffers::Execute(const QString& s,
                                 int32_t ProdID,
                                 QString& result,
                                 const QString& q) {
  TdlgOctopartOffers dlg(QApplication::activeWindow());
  // When the terms are refused, result keeps the value the caller gave it.
  if (!AcceptOctoTerms()) return;
  // SetQuantities does not price anything, so it has to run before SetCompList, which fills the
  // tree for the quantity then current.
  dlg.SetQuantities(q);
  dlg.SetProductID(ProdID);  // before the parts are fetched: the usage log names the product
  dlg.SetCompList(s);
  dlg.exec();
  // The dialog's return code is not looked at: the summary is handed back after Cancel as well as
  // after OK.
  result = dlg.Summary();
}

TdlgOctopartOffers::TdlgOctopartOffers(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Component pricing estimator"));
  resize(1150, 700);
  // SetCompList fetches through this function, so another source can be put in its place before
  // the list is set.
  PartsSource = [](const QString& ids, int32_t prodId, const TOctoArgs& args) {
    return dmOctopart().Parts(ids, prodId, args, true);
  };
  auto* root = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  fCmbQty = new QComboBox(this);
  fEdtQty = new QSpinBox(this);
  fEdtQty->setRange(1, 10000000);
  fEdtQty->setValue(1);
  top->addWidget(new QLabel(QStringLiteral("Board quantity:"), this), 0, 0);
  auto* qtyBox = new QHBoxLayout;
  qtyBox->addWidget(fCmbQty);
  qtyBox->addWidget(fEdtQty);
  top->addLayout(qtyBox, 0, 1);
  fMethods = new QButtonGroup(this);
  const QString methods[] = {
      QStringLiteral("Lowest price"), QStringLiteral("Average of lowest 3 prices"),
      QStringLiteral("Average of lowest 5 prices"), QStringLiteral("Average of all prices")};
  auto* methodBox = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(methods[i], this);
    // The id is the method's number: SetMethod casts Method to it, addPartRow compares it with the
    // enum, and it is stored in the configuration. The labels therefore have to stay in the enum's
    // order.
    fMethods->addButton(radio, i);
    methodBox->addWidget(radio);
  }
  top->addLayout(methodBox, 1, 0, 1, 4);
  fCmbCurr = new QComboBox(this);
  fCmbCurr->addItems(kOctoCurrencies);
  fCmbCurr->setEnabled(false);  // chosen once and kept in the configuration
  top->addWidget(new QLabel(QStringLiteral("Currency:"), this), 0, 2);
  top->addWidget(fCmbCurr, 0, 3);
  fLblTotal = new QLabel(this);
  fLblTotalValue = new QLabel(this);
  fLblUnit = new QLabel(this);
  fLblUnitValue = new QLabel(this);
  QFont bold = fLblTotalValue->font();
  bold.setBold(true);
  fLblTotalValue->setFont(bold);
  top->addWidget(fLblTotal, 0, 4);
  top->addWidget(fLblTotalValue, 0, 5);
  top->addWidget(fLblUnit, 1, 4);
  top->addWidget(fLblUnitValue, 1, 5);
  top->setColumnStretch(6, 1);
  root->addLayout(top);

  auto* split = new QSplitter(Qt::Horizontal, this);
  fTree = new QTreeWidget(split);
  fTree->setHeaderLabels({QStringLiteral("Manuf part # / SKU"),
                          QStringLiteral("Brand (Manuf) / Supplier"), QStringLiteral("Qty / Stock"),
                          QStringLiteral("Price"), QStringLiteral("Description"),
                          QStringLiteral("URL")});
  fTree->setUniformRowHeights(true);
  fTree->setContextMenuPolicy(Qt::CustomContextMenu);
  fTree->setColumnWidth(colMPN, 210);
  fTree->setColumnWidth(colBrand, 190);
  fTree->setColumnWidth(colQty, 90);
  fTree->setColumnWidth(colPrice, 90);
  fTree->setColumnWidth(colDescr, 300);
  fSupp = new QTreeWidget(split);
  fSupp->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Slug")});
  fSupp->setRootIsDecorated(false);
  fSupp->setContextMenuPolicy(Qt::CustomContextMenu);
  fSupp->setColumnWidth(0, 190);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  root->addWidget(split, 1);

  auto* buttons = new QHBoxLayout;
  auto* btnTerms = new QPushButton(QStringLiteral("View terms"), this);
  auto* btnOK = new QPushButton(QStringLiteral("OK"), this);
  auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  addPoweredBy(buttons, this, [this](const QString& url) { openWebPage(url); });
  buttons->addWidget(btnTerms);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  connect(btnTerms, &QPushButton::clicked, this,
          [] { ShowMsg(OctoTermsText(), MsgKind::Information); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // FormCreate: the currency, asked once; the method.
  const TIniFile ini(ConfigIniPath());
  int currency = ini.ReadInteger(kAdm, QStringLiteral("Currency"), -1);
  // The question comes up when no currency is stored or the stored index no longer fits the list.
  if (currency < 0 || currency >= kOctoCurrencies.size()) {
    const int answer = ShowMsg(QStringLiteral("Currency for component prices:"), MsgKind::Confirm,
                               kOctoCurrencies, true, QStringLiteral("Select currency"));
    // The commands are numbered from mrFirstCommand, so an answer of mrFirstCommand + 2 is index
    // 2. Any other answer, such as closing the question, selects index 5.
    currency = answer >= mrFirstCommand && answer < mrFirstCommand + kOctoCurrencies.size()
                   ? answer - mrFirstCommand
                   : 5;
  }
  fCmbCurr->setCurrentIndex(currency);
  const int method = ini.ReadInteger(kAdm, QStringLiteral("Method"), 0);
  // button() returns null for an unknown id, so a stored number outside 1 to 3 falls back to
  // method 0.
  fMethods->button(method >= 1 && method <= 3 ? method : 0)->setChecked(true);

  // Connected after the starting values are set, so building the dialog does not price an empty
  // list. idClicked does not follow setChecked, which is why SetMethod calls PopulateTree itself.
  connect(fMethods, &QButtonGroup::idClicked, this, [this] { PopulateTree(); });
  connect(fCmbQty, &QComboBox::currentIndexChanged, this, [this] { PopulateTree(); });
  connect(fEdtQty, &QSpinBox::valueChanged, this, [this] { PopulateTree(); });
  // Ticks live in column 0. The signal also fires for changes made in code, so FillSuppliers and
  // CheckSuppliers block it while they work on the rows.
  connect(fSupp, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == 0) PopulateTree();
  });
  connect(fTree, &QTreeWidget::customContextMenuRequested, this, &TdlgOctopartOffers::treeMenu);
  connect(fSupp, &QTreeWidget::customContextMenuRequested, this, &TdlgOctopartOffers::supplierMenu);
  // Whether the combo is hidden decides which control holds the quantity; SetQuantities shows it
  // once it has numbers to offer.
  fCmbQty->hide();
}

QString TdlgOctopartOffers::Currency() const {
  return fCmbCurr->currentText();
}

void TdlgOctopartOffers::SetMethod(Method m) {
  fMethods->button(int(m))->setChecked(true);
  PopulateTree();
}

void TdlgOctopartOffers::SetQuantities(const QString& q) {
  // Without the block, clearing and filling the combo would run PopulateTree with half-set
  // quantities.
  const QSignalBlocker block(fCmbQty);
  fCmbQty->clear();
  for (const QString& entry : q.trimmed().split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = entry.trimmed().toInt(&ok);
    // Entries that are not whole numbers are dropped: "10, 50,x" offers 10 and 50. If none is
    // left, the spin box stays in use.
    if (ok) fCmbQty->addItem(QString::number(n));
  }
  const bool any = fCmbQty->count() > 0;
  if (any) fCmbQty->setCurrentIndex(0);
  fCmbQty->setVisible(any);
  fEdtQty->setVisible(!any);
}

int TdlgOctopartOffers::BoardQuantity() const {
  // isHidden, not isVisible: Execute prices the list before the dialog is on screen, when
  // isVisible is still false for both controls.
  if (!fCmbQty->isHidden() && fCmbQty->currentIndex() >= 0) {
    bool ok = false;
    const int n = fCmbQty->currentText().toInt(&ok);
    return ok ? n : fEdtQty->value();
  }
  return fEdtQty->value();
}

void TdlgOctopartOffers::SetCompList(const QString& s) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out, including an exception that is not caught below.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  fPNrs.clear();
  fQtys.clear();
  fXcluded.clear();
  TOctoArgs args;
  args.Init();
  args.country = QStringLiteral("NO");
  args.currency = Currency();
  // Keeps the ids in the order of their first line; the hashes below have no order of their own.
  QStringList ids;
  QHash<QString, QString> queries;  // UID -> query
  QHash<QString, int> counts;
  // A part named on two lines (two rows of the list linked to one part) is priced for the
  // instances of both: the first line's count alone would leave the others out of the total.
  const auto addPart = [&](const QString& id, const QString& query, const QString& qty) {
    // Tested before the += below, which creates the entry; the other way round no id would ever be
    // added.
    if (!counts.contains(id)) ids << id;
    queries.insert(id, query);
    // "7=BC547|2" and "7=BC547|3" give 5 for id 7. A count that is not a number adds 0, and the
    // query of the last line is kept.
    counts[id] += qty.toInt();
  };
  for (const QString& line : s.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    // A line reads id=query|count. The first "=" separates, so the query may hold more of them:
    // "7=R=10|4" is id 7, query "R=10", count 4.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QString name = line.left(eq);
    const QString value = line.mid(eq + 1);
    if (name.trimmed().isEmpty() || value.trimmed().isEmpty()) continue;
    const qsizetype bar = value.indexOf(u'|');
    const QString query = bar < 0 ? value : value.left(bar);
    // Without a bar the whole value is the query and the part counts 0 times.
    const QString qty = bar < 0 ? QStringLiteral("0") : value.mid(bar + 1);
    // A part not linked yet has no id to price it by: it is listed under "Parts not found:".
    if (name.startsWith(QStringLiteral("NoUID-"), Qt::CaseInsensitive))
      fXcluded << query + u'=' + qty;
    else
      addPart(name, query, qty);
  }
  for (const QString& id : ids) {
    fPNrs << id + u'=' + queries.value(id);
    fQtys << id + u'=' + QString::number(counts.value(id));
  }
  fTree->headerItem()->setText(colPrice, QStringLiteral("Price (") + Currency() + u')');
  // Emptied before the fetch, so that after a failure no parts of the previous list remain and all
  // ids end up as not found.
  fParts.clear();
  try {
    // One request carries all ids, and a list without linked parts sends none.
    if (!ids.isEmpty()) fParts = PartsSource(ids.join(u','), fProductID, args);
  } catch (const Exception& e) {  // transport, TLS, an answer that is no JSON
    ShowMsg(e.Message(), MsgKind::Error);
  }
  QSet<QString> returned;
  for (const TOctoPart& p : fParts) returned.insert(p.id);
  // Whatever was asked for but did not come back is listed with its query and summed count, beside
  // the parts that had no id.
  for (const QString& id : ids) {
    if (returned.contains(id)) continue;
    fXcluded << queries.value(id) + u'=' + QString::number(counts.value(id));
  }
  // The suppliers come first because PopulateTree reads their ticks; their signals are blocked
  // while they are listed, so it has to be called explicitly.
  FillSuppliers();
  PopulateTree();
}

void TdlgOctopartOffers::FillSuppliers() {
  const QSignalBlocker block(fSupp);
  fSupp->clear();
  const TIniFile ini(ConfigIniPath());
  QSet<QString> listed;
  for (const TOctoPart& part : fParts)
    for (const TOctoPartSeller& s : part.sellers) {
      // A seller can offer several parts but gets one row; the class and slug are taken from where
      // the name first appears.
      if (listed.contains(s.Name())) continue;
      listed.insert(s.Name());
      const int c = sellerClass(s);
      auto* row = new QTreeWidgetItem(fSupp);
      row->setText(0, s.Name());
      row->setText(1, s.company.slug);
      row->setIcon(0, classIcon(c));
      row->setToolTip(0, classHint(c));
      row->setData(0, kClass, c);
      // A supplier with no remembered tick starts ticked when it is an authorized distributor and
      // unticked otherwise.
      row->setCheckState(
          0, ini.ReadBool(kOctopart, supplierKey(s.Name()), c == 2) ? Qt::Checked : Qt::Unchecked);
    }
}

void TdlgOctopartOffers::PopulateTree() {
  // Rebuilds the names of the ticked suppliers, which addPartRow uses to choose the offers that
  // count.
  fSupps.clear();
  for (int i = 0; i < fSupp->topLevelItemCount(); ++i)
    if (fSupp->topLevelItem(i)->checkState(0) == Qt::Checked)
      fSupps << fSupp->topLevelItem(i)->text(0);
  // One batched update: the rows are built detached and handed to the tree at once.
  fTree->setUpdatesEnabled(false);
  fTree->clear();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(qsizetype(fParts.size()) + 1);
  double total = 0;
  // The counts go into a hash so that each part finds its own without searching the lines. The
  // first entry for an id wins.
  fQtyOf.clear();
  for (const QString& line : fQtys) {
    const qsizetype eq = line.indexOf(u'=');
    if (!fQtyOf.contains(line.left(eq))) fQtyOf.insert(line.left(eq), line.mid(eq + 1));
  }
  for (const TOctoPart& part : fParts) addPartRow(part, rows, total);
  fTotal = total;
  const QString currency = Currency();
  fLblTotal->setText(QStringLiteral("Total price: ") + currency);
  fLblTotalValue->setText(money(total));
  fLblUnit->setText(QStringLiteral("Unit (per board) price: ") + currency);
  const int q = BoardQuantity();
  // The combo may hold 0, so the total is divided for quantities above 1 and shown whole
  // otherwise.
  fLblUnitValue->setText(money(q > 1 ? total / q : total));
  if (!fXcluded.isEmpty()) {
    auto* missing = new QTreeWidgetItem;
    missing->setText(colMPN, QStringLiteral("Parts not found:"));
    missing->setText(colQty, QString::number(fXcluded.size()));
    for (const QString& entry : fXcluded) {
      // The last "=" is used because the query may contain one: "R=10=4" gives the name "R=10" and
      // the count 4.
      const qsizetype eq = entry.lastIndexOf(u'=');
      auto* child = new QTreeWidgetItem(missing);
      child->setText(colMPN, entry.left(eq));
      child->setText(colQty, entry.mid(eq + 1));
    }
    rows << missing;
  }
  // From here on the tree owns the rows, and its next clear() deletes them with their children.
  fTree->addTopLevelItems(rows);
  fTree->setUpdatesEnabled(true);
}

// Builds one part's row with an offer row for each usable offer of the ticked suppliers, derives
// the part's price by the chosen method, and adds that price to total. The row is appended to rows
// without a parent.
void TdlgOctopartOffers::addPartRow(const TOctoPart& part,
                                    QList<QTreeWidgetItem*>& rows,
                                    double& total) {
  if (part.IsEmpty()) return;
  auto* row = new QTreeWidgetItem;
  row->setText(colMPN, part.mpn);
  row->setText(colBrand, part.ManufName());
  row->setText(colDescr, part.shortDescription);
  row->setText(colURL, part.slug);
  // The count per board, under the part's id, or its v3uid when the id was not asked for.
  const auto byId = fQtyOf.constFind(part.id);
  const QString countText = byId != fQtyOf.constEnd() ? *byId : fQtyOf.value(part.v3uid);
  const int perBoard = countText.trimmed().toInt();
  // Multiplied in 64 bits: 10000000 boards with 300 pieces each need 3000000000, more than an
  // int32_t holds.
  const int64_t n = int64_t(BoardQuantity()) * perBoard;
  // The clamped number is used to look up the price step; the extended price below is still
  // computed from the full n.
  const int32_t nClamped = int32_t(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
  row->setData(colQty, kTag, qlonglong(n));
  row->setText(colQty, count(double(n)));

  const int method = fMethods->checkedId();
  // One slot for each price that may count, all starting empty. The average of all prices has no
  // fixed number of slots and collects in all instead.
  std::vector<double> best(method == mLowest    ? 1
                           : method == mLowest3 ? 3
                           : method == mLowest5 ? 5
                                                : 0,
                           kEmptySlot);
  std::vector<double> all;
  const QSet<QString> ticked(fSupps.cbegin(), fSupps.cend());
  bool hasOffers = false;
  for (const TOctoPartSeller& seller : part.sellers) {
    if (!ticked.contains(seller.Name())) continue;
    const int c = sellerClass(seller);
    for (const TOctoOffer& offer : seller.offers) {
      const TOctoPricePoint p = offer.PriceFor(nClamped);
      // An offer without a price at this quantity gets no row and does not count as an offer.
      if (p.IsEmpty()) continue;
      hasOffers = true;
      const double extended = double(n) * double(p.ConvertedPrice);
      // Prices are kept as whole ten-thousandths, so 12.5 is stored as 125000; the value used for
      // the method is taken back from this number.
      const int64_t tag = Round(extended * 10000);
      auto* child = new QTreeWidgetItem(row);
      child->setText(colMPN, offer.sku);
      child->setIcon(colMPN, classIcon(c));
      child->setToolTip(colMPN, classHint(c));
      child->setData(colMPN, kClass, c);
      child->setText(colBrand, seller.Name());
      child->setText(colQty, count(offer.inventoryLevel));
      child->setText(colPrice, money(extended));
      child->setData(colPrice, kTag, qlonglong(tag));
      QString each = QStringLiteral("(") + p.currency + money(p.price) + QStringLiteral(" each)");
      if (!offer.packaging.isEmpty()) each += QStringLiteral(", packaging: ") + offer.packaging;
      child->setText(colDescr, each);
      child->setTextAlignment(colQty, Qt::AlignRight | Qt::AlignVCenter);
      child->setTextAlignment(colPrice, Qt::AlignRight | Qt::AlignVCenter);
      const double v = double(tag) / 10000;
      if (v <= 0) continue;  // rounds to nothing: no price to count
      if (method == mAll) {
        all.push_back(v);
      } else if (method == mLowest) {
        best[0] = std::min(best[0], v);
      } else {
        // Keeps the slots in ascending order: with 2, 5 and an empty slot, a price of 3 goes in
        // before the 5 and the last slot drops off, leaving 2, 3 and 5.
        for (size_t i = 0; i < best.size(); ++i)
          if (v < best[i]) {
            best.insert(best.begin() + qsizetype(i), v);
            best.pop_back();
            break;
          }
      }
    }
  }
  if (method == mAll) best = all;
  float sum = 0;
  int k = 0;
  // Divides by the prices found, not by the slots: two offers of 4 and 6 under "Average of lowest
  // 3 prices" give 5.
  for (const double s : best)
    if (s < 2147483647.0) {
      sum += float(s);
      ++k;
    }
  if (k > 0) {
    const float price = sum / float(k);
    const int64_t tag = Round(double(price) * 10000);
    row->setData(colPrice, kTag, qlonglong(tag));
    row->setText(colPrice, money(price));
    // The total adds the rounded price kept in the row. A part without a price adds nothing, so
    // the total covers the priced parts.
    total += double(tag) / 10000;
  } else {
    row->setText(colPrice, QStringLiteral("No price"));
    row->setForeground(colPrice, warningTextColour(palette()));
  }
  // Bold marks a part with at least one offer row, even if its offers round to nothing and the
  // price cell reads "No price".
  if (hasOffers) {
    QFont f = row->font(colMPN);
    f.setBold(true);
    for (int c = 0; c < fTree->columnCount(); ++c) row->setFont(c, f);
    row->setTextAlignment(colQty, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(colPrice, Qt::AlignRight | Qt::AlignVCenter);
  }
  rows << row;
}

QString TdlgOctopartOffers::Summary() const {
  // Chooses between combo and spin box by the same test as BoardQuantity, so the text names the
  // quantity the total was computed for.
  const QString qty = !fCmbQty->isHidden() && fCmbQty->currentIndex() >= 0
                          ? fCmbQty->currentText()
                          : QString::number(fEdtQty->value());
  // The currency is cut from the end of the label that PopulateTree wrote, which relies on
  // three-letter codes: "Total price: EUR" gives "EUR".
  return fLblTotal->text().right(3) + u' ' + fLblTotalValue->text() + QStringLiteral(" for ") +
         qty + QStringLiteral(" boards");
}

void TdlgOctopartOffers::CheckSuppliers(SupplierCheck which) {
  {
    // Blocked within this scope so that the tree is priced once at the end instead of after each
    // changed tick.
    const QSignalBlocker block(fSupp);
    for (int i = 0; i < fSupp->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = fSupp->topLevelItem(i);
      const int c = row->data(0, kClass).toInt();
      bool on = false;
      switch (which) {
        case scAll:
          on = true;
          break;
        case scAuthorized:
          on = c == 2;
          break;
        case scNoBrokers:
          on = c > 0;
          // Classes 1 and 2: stocking and authorized distributors.
          break;
        case scSelected:
          // supplierMenu makes the row under the mouse current before it offers this choice.
          on = row == fSupp->currentItem();
          break;
        case scNone:
          on = false;
          break;
      }
      row->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
  }
  PopulateTree();
}

QString TdlgOctopartOffers::CopyTree() const {
  QString text = QStringLiteral("Line type");
  for (int c = 0; c < fTree->columnCount(); ++c) text += u'\t' + fTree->headerItem()->text(c);
  text += QStringLiteral("\r\n");
  // A std::function because the lambda calls itself for the children, putting each offer directly
  // below its part.
  const std::function<void(const QTreeWidgetItem*)> add = [&](const QTreeWidgetItem* row) {
    QString type = QStringLiteral("Component");
    // Offer rows carry a seller class. Part rows and the entries below "Parts not found:" do not,
    // so they keep the type "Component".
    if (row->parent() && row->data(colMPN, kClass).isValid()) {
      const int c = row->data(colMPN, kClass).toInt();
      type = c == 1   ? QStringLiteral("Distributor")
             : c == 2 ? QStringLiteral("Auth Distributor")
                      : QStringLiteral("Broker");
    }
    text += type;
    for (int c = 0; c < fTree->columnCount(); ++c) text += u'\t' + row->text(c);
    text += QStringLiteral("\r\n");
    for (int i = 0; i < row->childCount(); ++i) add(row->child(i));
  };
  for (int i = 0; i < fTree->topLevelItemCount(); ++i) add(fTree->topLevelItem(i));
  QGuiApplication::clipboard()->setText(text);
  return text;
}

void TdlgOctopartOffers::openWebPage(const QString& url) {
  // An empty answer lets the address through; otherwise the answer is the text shown, and nothing
  // is opened.
  const QString refusal = WebAddressRefusal(url);
  if (!refusal.isEmpty()) {
    ShowMsg(refusal, MsgKind::Warning);
    return;
  }
  OpenDocument(url);
}

void TdlgOctopartOffers::treeMenu(const QPoint& pos) {
  QTreeWidgetItem* row = fTree->itemAt(pos);
  QMenu menu(this);
  QAction* web = menu.addAction(QStringLiteral("View Octopart web page for part"));
  // Part rows are at the top level and keep the page's path in the URL column. On an offer row or
  // an empty spot the path is empty.
  const QString path = row && !row->parent() ? row->text(colURL) : QString();
  // The path is appended directly to the site's address, so it has to begin with a slash. This
  // also disables the entry for the "Parts not found:" row.
  web->setEnabled(path.startsWith(u'/'));
  web->setToolTip(QLatin1String(kOctopartSite) + path);
  QAction* copy = menu.addAction(QStringLiteral("Copy tree to clipboard"));
  menu.setToolTipsVisible(true);
  // The position counts from the viewport, below the header, so it is mapped from there.
  // Dismissing the menu returns null, which matches none of the actions.
  QAction* chosen = menu.exec(fTree->viewport()->mapToGlobal(pos));
  if (chosen == web) openWebPage(QLatin1String(kOctopartSite) + path);
  if (chosen == copy) CopyTree();
}

void TdlgOctopartOffers::supplierMenu(const QPoint& pos) {
  QTreeWidgetItem* row = fSupp->itemAt(pos);
  // Moves the current item to the clicked row, because scSelected ticks the current one.
  if (row) fSupp->setCurrentItem(row);
  QMenu menu(this);
  QAction* all = menu.addAction(QStringLiteral("Check all"));
  QAction* auth = menu.addAction(QStringLiteral("Check only authorized distributors"));
  QAction* noBrokers = menu.addAction(QStringLiteral("Check all except brokers"));
  QAction* selected = menu.addAction(QStringLiteral("Check only selected"));
  selected->setEnabled(row != nullptr);
  QAction* none = menu.addAction(QStringLiteral("Uncheck all"));
  menu.addSeparator();
  QAction* web = menu.addAction(QStringLiteral("View Octopart web page for supplier"));
  const QString slug = row ? row->text(1) : QString();
  const QString target = QLatin1String(kOctopartSite) + QStringLiteral("/distributors/") + slug;
  web->setEnabled(!slug.isEmpty());
  web->setToolTip(target);
  menu.setToolTipsVisible(true);
  QAction* chosen = menu.exec(fSupp->viewport()->mapToGlobal(pos));
  if (chosen == all) CheckSuppliers(scAll);
  if (chosen == auth) CheckSuppliers(scAuthorized);
  if (chosen == noBrokers) CheckSuppliers(scNoBrokers);
  if (chosen == selected) CheckSuppliers(scSelected);
  if (chosen == none) CheckSuppliers(scNone);
  if (chosen == web) openWebPage(target);
}

void TdlgOctopartOffers::saveSettings() {
  // Closing the window can come through both closeEvent and done, as QDialog's closeEvent rejects
  // a visible dialog; the flag keeps the second call from writing again.
  if (fSaved) return;
  fSaved = true;
  TIniFile ini(ConfigIniPath());
  ini.WriteInteger(kAdm, QStringLiteral("Method"), fMethods->checkedId());
  ini.WriteInteger(kAdm, QStringLiteral("Currency"), fCmbCurr->currentIndex());
  // Writes the suppliers listed now; remembered ticks of suppliers outside this list stay in the
  // configuration.
  for (int i = 0; i < fSupp->topLevelItemCount(); ++i)
    ini.WriteBool(kOctopart, supplierKey(fSupp->topLevelItem(i)->text(0)),
                  fSupp->topLevelItem(i)->checkState(0) == Qt::Checked);
}

void TdlgOctopartOffers::closeEvent(QCloseEvent* event) {
  saveSettings();
  QDialog::closeEvent(event);
}

void TdlgOctopartOffers::done(int r) {
  // OK and Cancel both end here through accept and reject, so the method and ticks are remembered
  // after Cancel too.
  saveSettings();
  QDialog::done(r);
}

#include "moc_dlgOctopartOffers.cpp"
