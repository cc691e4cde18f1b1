#include "specs/dlgConnChooser.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/ZipHelpers.h"
#include "pricing/trnPriceList.h"
#include "product/trnProduct.h"
#include "specs/ConnDrawing.h"
#include "specs/ConnRules.h"
#include "specs/fraConnChooser.h"
#include "utils/Iso3166.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScopeGuard>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum Role { rolId = Qt::UserRole, rolRules, rolImage, rolLeaf };

}  // namespace

QString TdlgConnChooser::SelectConn() {
  TdlgConnChooser dlg(QApplication::activeWindow());
  dlg.exec();
  return dlg.ProdNr();
}

TdlgConnChooser::TdlgConnChooser(QWidget* parent) : QDialog(parent) {
  setWindowTitle(u"Connector Chooser"_s);
  resize(1100, 680);
  auto* v = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actReload = bar->addAction(u"Reload"_s, this, ReportingErrors([this] { Reload(); }));
  actReload->setToolTip(u"Reload connector list"_s);
  actClose = bar->addAction(u"Close"_s, this, [this] { reject(); });
  actClose->setToolTip(u"Close the Connector Chooser module"_s);
  actBuy = bar->addAction(u"Buy"_s, this, ReportingErrors([this] { Buy(); }));
  actBuy->setToolTip(u"Purchase the selected connector"_s);
  actBuy->setEnabled(false);
  v->addWidget(bar);

  auto* split = new QSplitter(this);
  elt = new QTreeWidget(split);
  elt->setHeaderLabels({u"Connector type"_s, u"Variants"_s, u"Specs"_s, u"Price"_s, u"Description"_s});
  for (int c = 1; c < 5; ++c) elt->setColumnHidden(c, c != 4);
  elt->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  elt->header()->setSectionResizeMode(4, QHeaderView::ResizeToContents);
  connect(elt, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* n) { RunReportingErrors([&] { focusChanged(n); }); });

  auto* right = new QWidget(split);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  fraProd = new TfraConnChooser(right);
  connect(fraProd, &TfraConnChooser::OnProdChange, this, ReportingErrors([this] {
    showPicture();
    ProdChange();
  }));
  rv->addWidget(fraProd, 3);

  pnlPrice = new QWidget(right);
  auto* g = new QGridLayout(pnlPrice);
  g->addWidget(new QLabel(u" Price"_s, pnlPrice), 0, 0, 1, 6);
  lblQty = new QLabel(u"Qty"_s, pnlPrice);
  edtQty = new QLineEdit(u"1000"_s, pnlPrice);
  edtQty->setValidator(new QIntValidator(1, 10000000, edtQty));
  connect(edtQty, &QLineEdit::textChanged, this, ReportingErrors([this] { ProdChange(); }));
  lblDay = new QLabel(u"Days"_s, pnlPrice);
  edtDay = new QLineEdit(u"10"_s, pnlPrice);
  edtDay->setReadOnly(true);
  lblPrice = new QLabel(u"Price"_s, pnlPrice);
  edtPrice = new QLineEdit(pnlPrice);
  edtPrice->setReadOnly(true);
  lblFactory = new QLabel(u"RMB"_s, pnlPrice);
  edtFactory = new QLineEdit(pnlPrice);
  edtFactory->setReadOnly(true);
  lblCurrency = new QLabel(u"USD"_s, pnlPrice);
  lblNoPrice = new QLabel(u"No price available\r\nUse the Buy button to request a quotation"_s, pnlPrice);
  for (QLineEdit* e : {edtQty, edtDay, edtPrice, edtFactory}) e->setMaximumWidth(90);
  g->addWidget(lblQty, 1, 0);
  g->addWidget(edtQty, 1, 1);
  g->addWidget(lblDay, 1, 2);
  g->addWidget(edtDay, 1, 3);
  g->addWidget(lblPrice, 2, 0);
  g->addWidget(edtPrice, 2, 1);
  g->addWidget(lblCurrency, 2, 2);
  g->addWidget(lblFactory, 2, 2);
  g->addWidget(edtFactory, 2, 3);
  g->addWidget(lblNoPrice, 3, 0, 1, 6);
  g->setColumnStretch(5, 1);
  rv->addWidget(pnlPrice);
  img = new QLabel(right);
  img->setAlignment(Qt::AlignCenter);
  img->setMinimumHeight(140);
  // The picture fits the room the layout gives; it claims none of its own, or a large picture
  // would widen the window instead of being shrunk.
  img->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  img->installEventFilter(this);
  img->hide();
  rv->addWidget(img, 2);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  v->addWidget(split, 1);

  auto* factory = new QShortcut(QKeySequence(u"Ctrl+Alt+F"_s), this);
  connect(factory, &QShortcut::activated, this, [this] { ToggleFactory(); });
  updatePriceView(0);
}

TdlgConnChooser::~TdlgConnChooser() = default;

QString TdlgConnChooser::ProdNr() const { return fBuy ? fraProd->ProdNr() : QString(); }

void TdlgConnChooser::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (fShown) return;
  fShown = true;
  // The catalogue and the price list load after the show: the server calls wait in an event loop,
  // which inside a show would run deferred deletions of widgets the dialog is showing.
  QMetaObject::invokeMethod(
      this,
      [this] {
        try {
          PrepareShow();
        } catch (const Exception& e) {
          ShowMsg(e.Message(), MsgKind::Error);
        }
      },
      Qt::QueuedConnection);
}

void TdlgConnChooser::PrepareShow() {
  fShown = true;  // once per showing, also when the caller prepared it before showing
  fBuy = false;
  TdmAccessZIV* access = dmAccessZIV;
  fCountry = access ? Iso3166StringToCountryId(access->UserCountryAbbr()) : 0;
  fCurrID = access ? access->UserCurrencyID() : 0;
  // The user's currency: the login names it; an older server only gives its number.
  fCurrency = access ? access->UserCurrencyAbbr() : QString();
  if (fCurrency.isEmpty() && fCurrID > 0) fCurrency = CurrencyCodeByID(fCurrID);
  fPriceList.reset();
  if (access && !access->OfflineMode()) {
    MemTable* lists = dmBrowserZIV().GetMyPriceLists();
    if (lists) {
      lists->SetFilter(u"ListNo = 13"_s);
      lists->SetFiltered(true);
      lists->First();
      if (!lists->Eof()) {
        try {
          fPriceList = std::make_unique<TtrnPriceList>(lists->FieldByName(u"XML"_s).AsString());
        } catch (const EPriceListFormat&) {
          fPriceList.reset();  // a broken list prices nothing; "Buy" still asks for a quotation
        }
      }
      lists->SetFiltered(false);
    }
    if (access->FDMTOfficeInfo.HasField(u"officerec"_s) && !access->FDMTOfficeInfo.IsEmpty()) {
      access->FDMTOfficeInfo.First();
      fOfficeRec = TtrnPriceOffice(access->FDMTOfficeInfo.FieldByName(u"officerec"_s).AsString());
    }
  }
  fraProd->Clear();
  img->hide();
  Reload();
}

QTreeWidgetItem* TdlgConnChooser::focusedLeaf() const {
  QTreeWidgetItem* n = elt->currentItem();
  return n && n->data(0, rolLeaf).toBool() ? n : nullptr;
}

int32_t TdlgConnChooser::FocusedId() const {
  QTreeWidgetItem* n = focusedLeaf();
  return n ? n->data(0, rolId).toInt() : 0;
}

bool TdlgConnChooser::FocusId(int32_t id) {
  for (QTreeWidgetItemIterator it(elt); *it; ++it)
    if ((*it)->parent() && (*it)->data(0, rolLeaf).toBool() && (*it)->data(0, rolId).toInt() == id) {
      elt->setCurrentItem(*it);
      elt->scrollToItem(*it);
      return true;
    }
  return false;
}

void TdlgConnChooser::Reload() {
  const int32_t remembered = FocusedId();
  elt->clear();
  std::unique_ptr<MemTable> rows = dmBrowserZIV().GetConnectorClasses();
  if (!rows) return;
  QString prevClass, prevPitch, prevSmt;
  QTreeWidgetItem *classNode = nullptr, *pitchNode = nullptr, *smtNode = nullptr;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString cls = rows->FieldByName(u"class"_s).AsString();
    const QString pitch = rows->FieldByName(u"pitch"_s).AsString();
    const QString smt = rows->FieldByName(u"smt"_s).AsString();
    if (!classNode || cls != prevClass) {
      classNode = new QTreeWidgetItem(elt, {cls});
      prevClass = cls;
      prevPitch.clear();
      prevSmt.clear();
      pitchNode = nullptr;
      smtNode = nullptr;
    }
    if (!pitchNode || pitch != prevPitch) {
      pitchNode = new QTreeWidgetItem(classNode, {pitch});
      prevPitch = pitch;
      prevSmt.clear();
      smtNode = nullptr;
    }
    if (smt != prevSmt) {
      smtNode = new QTreeWidgetItem(pitchNode, {smt});
      prevSmt = smt;
    }
    if (!smtNode) continue;  // a row without a mounting style under a fresh pitch: no leaf
    const QString descr = rows->FieldByName(u"description"_s).AsString();
    auto* leaf = new QTreeWidgetItem(smtNode);
    leaf->setText(0, ConnLeafCaption(descr, cls, pitch, smt));
    leaf->setText(1, rows->FieldByName(u"variants"_s).AsString());
    leaf->setText(2, rows->FieldByName(u"specs"_s).AsString());
    leaf->setText(4, descr);
    leaf->setData(0, rolId, rows->FieldByName(u"id"_s).AsInteger());
    leaf->setData(0, rolRules, rows->FieldByName(u"price"_s).AsString());
    if (rows->FieldDefAt(rows->FieldIndex(u"image"_s)).type == FieldType::Blob)
      leaf->setData(0, rolImage, rows->FieldByName(u"image"_s).AsBytes());
    leaf->setData(0, rolLeaf, true);
  }
  elt->expandAll();
  if (remembered > 0) FocusId(remembered);
  fitTree();
}

// The catalogue's names and descriptions read whole: the tree takes the width of its columns
// where the window has it, up to half of it, and the variant frame the rest.
void TdlgConnChooser::fitTree() {
  auto* split = qobject_cast<QSplitter*>(elt->parentWidget());
  if (!split) return;
  for (int c : {0, 4}) elt->resizeColumnToContents(c);
  const QHeaderView& header = *elt->header();
  const int needs = header.length() + 2 * elt->frameWidth() +
                    elt->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, elt);
  const int total = std::max(split->width(), width() - 20);
  const int left = std::min(needs, total / 2);
  if (left > split->sizes().value(0)) split->setSizes({left, total - left});
}

void TdlgConnChooser::focusChanged(QTreeWidgetItem*) {
  actBuy->setEnabled(false);
  QTreeWidgetItem* leaf = focusedLeaf();
  if (!leaf) {
    fraProd->Clear();
    img->hide();
    updatePriceView(0);
    return;
  }
  fraProd->Load(leaf->text(4), leaf->text(1), leaf->text(2), leaf->text(3));
  showPicture();
  actBuy->setEnabled(true);
}

// The catalogue keeps one picture per connector row, made with one contact count, while the count
// (and the plating or housing colour) is chosen here: a picture of 6 pins beside "Pins: 2 pins"
// contradicts the choice and misleads the buyer about what is ordered. So when the chosen variant
// names its contacts, the connector is drawn with exactly those; otherwise the row's own picture
// shows when it is a JPEG, and no picture at all when it is not.
void TdlgConnChooser::showPicture() {
  fPicture = QPixmap();
  QTreeWidgetItem* leaf = focusedLeaf();
  if (leaf) fPicture = QPixmap::fromImage(DrawConnContacts(ConnChosenContacts(fraProd->Variant())));
  if (leaf && fPicture.isNull()) {
    // The picture is read from memory: no file of a fixed name in the shared temporary folder.
    const QByteArray bytes = leaf->data(0, rolImage).toByteArray();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!IsJpegStream(buffer) || !fPicture.loadFromData(bytes, "JPG")) fPicture = QPixmap();
  }
  if (fPicture.isNull()) {
    img->clear();
    img->hide();
    return;
  }
  img->show();
  fitPicture();
}

// A picture larger than its control is shrunk to fit, keeping its proportions; a smaller one shows
// as it is. The fit is made again whenever the control's size changes: a size read while the
// control was hidden is not the room it gets once shown.
void TdlgConnChooser::fitPicture() {
  if (fPicture.isNull()) return;
  const QSize room = img->contentsRect().size();
  if (room.isEmpty()) return;
  if (fPicture.width() > room.width() || fPicture.height() > room.height())
    img->setPixmap(fPicture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    img->setPixmap(fPicture);
}

bool TdlgConnChooser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == img && event->type() == QEvent::Resize) fitPicture();
  return QDialog::eventFilter(watched, event);
}

void TdlgConnChooser::ProdChange() {
  edtPrice->setText(u"0"_s);
  int64_t price = 0;
  fBuyPrice.clear();
  QTreeWidgetItem* leaf = focusedLeaf();
  if (!leaf) {
    updatePriceView(0);
    return;
  }
  const QString name = fraProd->ProdName();
  const int64_t a = ConnRulePrice(name, leaf->data(0, rolRules).toString());
  edtFactory->setText(QString::number(ConnFactoryPrice(a)));
  if (a > 0 && fPriceList) {
    QString text = dmBrowserZIV().GetConnectorProductByName(name);
    if (!text.contains(u"ProductPrice="_s, Qt::CaseInsensitive)) {
      ConnProductText t;
      t.name = name;
      t.description = fraProd->Description();
      t.styleId = leaf->data(0, rolId).toInt();
      t.styleName = leaf->text(0);
      t.price = ConnCurvePriceText(double(a));
      t.text = fraProd->DescriptionText();
      text = ConnProductNVPs(t);
    }
    try {
      const TtrnProduct p(text);
      const TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(
          edtQty->text().toInt(), edtDay->text().toInt(), fCountry, dmAccessZIV ? dmAccessZIV->UserOfficeID() : 0);
      TtrnPriceQuote quote = fPriceList->Evaluate(p, order);
      quote.ApplyRate(fOfficeRec.Rate(fCurrency), false);
      if (quote.Valid) price = Round(quote.RetailTotal().toDouble());
      if (price > 0) fBuyPrice = p.ProdPrice();
    } catch (const Exception&) {
      price = 0;  // a price the list cannot compute shows as none; "Buy" asks for a quotation
    }
  }
  edtPrice->setText(QString::number(price));
  updatePriceView(price);
}

void TdlgConnChooser::updatePriceView(int64_t price) {
  const bool shown = price > 0;
  for (QWidget* w : {static_cast<QWidget*>(lblQty), static_cast<QWidget*>(edtQty), static_cast<QWidget*>(lblDay),
                     static_cast<QWidget*>(edtDay), static_cast<QWidget*>(lblPrice), static_cast<QWidget*>(edtPrice)})
    w->setVisible(shown);
  // The quantity stays editable while a price exists for some quantity: hiding it would leave no
  // way back from a quantity that has none.
  if (focusedLeaf() && fPriceList) {
    lblQty->setVisible(true);
    edtQty->setVisible(true);
  }
  lblFactory->setVisible(shown && fFactory);
  edtFactory->setVisible(shown && fFactory);
  lblCurrency->setVisible(shown && !fFactory);
  lblCurrency->setText(fCurrency);
  lblPrice->setText(fFactory ? u"Fact\r\nPrice"_s : u"Price"_s);
  lblNoPrice->setVisible(!shown);
}

void TdlgConnChooser::ToggleFactory() {
  fFactory = !fFactory;
  updatePriceView(edtPrice->text().toLongLong());
}

void TdlgConnChooser::Buy() {
  QTreeWidgetItem* leaf = focusedLeaf();
  const QString name = fraProd->ProdName();
  if (!leaf || name.isEmpty()) return;
  TdmBrowserZIV& browser = dmBrowserZIV();
  QString number = browser.GetConnectorProductByName(name);
  if (number.isEmpty()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    number = ConnProductNumber(browser.GetSeqNumber(61));
    TdmAccessZIV& access = *dmAccessZIV;
    ConnProductText t;
    t.prodNr = number;
    t.name = name;
    t.description = fraProd->Description();
    t.styleId = leaf->data(0, rolId).toInt();
    t.styleName = leaf->text(0);
    t.publisherId = QString::number(access.UserLicenseID());
    t.publisherName = t.publisherId + u": "_s + access.UserName() + u", "_s + access.UserTrnCoName();
    t.price = fBuyPrice;
    t.text = fraProd->DescriptionText();
    // A product the server did not store has no number to hand back: saying it was bought would
    // report the failure as a purchase, so the dialog says so and stays open.
    if (browser.PublishProduct(ConnProductNVPs(t), 0, nullptr, {}) == 0) {
      ShowMsg(u"Failed to publish product"_s, MsgKind::Error);
      return;
    }
  }
  fBuy = true;
  fraProd->SetProdNr(number);
  accept();
}

#include "moc_dlgConnChooser.cpp"
