/*
 * Builds the form for answering a request for quotation and works on its two tables. In the price
 * grid row 0 holds the lead times and column 0 the quantities, so code that reads or writes prices
 * starts at row and column 1. The host sets the product and step; an assembly then takes figures
 * from the board it is based on, and the step supplies the component counts. A click in either
 * table goes through gridClick, which may first ask for the minimum lead time and rewrite the
 * headers, and then reaches the host as OnCellClick. Tool tips over prices come from an event
 * filter on the price grid.
 */
#include "orders/fraRFQ.h"

#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "orders/RfqGrid.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "widgets/UserDoubleSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A table widget has no item for a cell that was never filled, so a null item reads as empty text.
// The methods below rely on this and need no null check to read a cell.
QString cellText(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}

QLabel* label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

TfraRFQ::TfraRFQ(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("fraRFQ"));
  // The default lookups use the session's browser and the product's own loading. They are called
  // only from SetProduct, so replacing them any time before that call takes effect.
  productIdOf = [](const QString& prodNr) { return dmBrowserZIV().GetProductId(prodNr); };
  loadProduct = [](int32_t id) { return std::make_unique<TtrnProduct>(id); };

  auto* layout = new QVBoxLayout(this);
  auto* title = label(QStringLiteral("Request for quotation"), this);
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  title->setFont(big);
  layout->addWidget(title);
  auto* head = new QGridLayout;
  head->addWidget(label(QStringLiteral("Request date: "), this), 0, 0);
  head->addWidget(label(QStringLiteral("From: "), this), 1, 0);
  head->addWidget(label(QStringLiteral("Quotation date: "), this), 0, 2);
  head->addWidget(label(QStringLiteral("By:"), this), 1, 2);
  // The values the host writes: the request's date and requester, the answer's date and supplier.
  fReqDate = label(QString(), this);
  fRequester = label(QString(), this);
  fQuoteDate = label(QString(), this);
  fSupplier = label(QString(), this);
  head->addWidget(fReqDate, 0, 1);
  head->addWidget(fRequester, 1, 1);
  head->addWidget(fQuoteDate, 0, 3);
  head->addWidget(fSupplier, 1, 3);
  for (QLabel* l : {fRequester, fSupplier}) l->setTextFormat(Qt::PlainText);  // names, never markup
  layout->addLayout(head);
  // Shown by the host for a product ordered before; a new request says nothing of earlier orders.
  fRepeat = label(QStringLiteral("REPEAT ORDER"), this);
  fRepeat->setObjectName(QStringLiteral("lblRepeat"));
  QFont bold = fRepeat->font();
  bold.setBold(true);
  fRepeat->setFont(bold);
  fRepeat->hide();
  layout->addWidget(fRepeat);

  auto* quote = new QGroupBox(QStringLiteral("Quotation"), this);
  auto* quoteLayout = new QVBoxLayout(quote);
  auto* charges = new QFormLayout;
  auto* tooling = new UserDoubleSpinBox(quote);
  // Qt's double spin boxes stop at 99.99 unless told otherwise, too low for a tooling charge.
  tooling->setMaximum(1e9);
  tooling->setToolTip(QStringLiteral("Tooling or setup charge specified by supplier"));
  auto* firstRun = new UserDoubleSpinBox(quote);
  firstRun->setMaximum(1e9);
  firstRun->setToolTip(QStringLiteral("Additional tooling or setup charge for the first\ntime a job is purchased, as specified by supplier"));
  auto* currency = new QComboBox(quote);
  currency->addItems({QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("SEK"),
                      QStringLiteral("DKK"), QStringLiteral("NOK"), QStringLiteral("RMB")});
  charges->addRow(QStringLiteral("Tooling/setup charge"), tooling);
  charges->addRow(QStringLiteral("Add'l first run charge"), firstRun);
  charges->addRow(QStringLiteral("Currency"), currency);
  quoteLayout->addLayout(charges);
  quoteLayout->addWidget(label(QStringLiteral("Prices for specified quantities and lead times (in working days), excluding "
                                              "tooling/setup charges"),
                               quote));
  // The widget's own headers are hidden because the first row and column of cells do that job. Of
  // the 5 by 5 cells, 4 by 4 are left for prices.
  fGrid = new QTableWidget(5, 5, quote);
  fGrid->setObjectName(QStringLiteral("grid"));
  fGrid->horizontalHeader()->setVisible(false);
  fGrid->verticalHeader()->setVisible(false);
  fGrid->setMinimumHeight(140);
  // Tool tip events of a table arrive at its viewport, not at the table, so the filter has to sit
  // there. Their positions are then in the coordinates indexAt expects.
  fGrid->viewport()->installEventFilter(this);
  quoteLayout->addWidget(fGrid);
  auto* standard = new QHBoxLayout;
  standard->addWidget(new QLabel(QStringLiteral("Manufacturing standard: Must meet or exceed IPC-601x performance class"), quote));
  fClass = new QLabel(QStringLiteral("2"), quote);  // the request's class, written by the host
  fClass->setObjectName(QStringLiteral("lblClass"));
  standard->addWidget(fClass);
  standard->addStretch(1);
  quoteLayout->addLayout(standard);
  fUser = label(QStringLiteral("User:"), quote);
  fUser->setObjectName(QStringLiteral("lblUser"));
  fUser->setTextFormat(Qt::PlainText);
  quoteLayout->addWidget(fUser);
  layout->addWidget(quote);

  layout->addWidget(label(QStringLiteral("Additional comments from requester: "), this));
  layout->addWidget(new QPlainTextEdit(this));
  layout->addWidget(label(QStringLiteral("Additional comments from supplier: "), this));
  layout->addWidget(new QPlainTextEdit(this));
  layout->addWidget(label(QStringLiteral("Unless otherwise specified below, product is to be manufactured by a UL certified "
                                         "fabricator"),
                          this));
  fCheckList = label(QString(), this);  // the request's check list, written by the host
  fCheckList->setObjectName(QStringLiteral("lblCheckList"));
  fCheckList->setTextFormat(Qt::PlainText);
  layout->addWidget(fCheckList);

  fAssy = new QGroupBox(QStringLiteral("Please quote prices for Assembly"), this);
  fAssy->setObjectName(QStringLiteral("pnlAssembly"));
  auto* assy = new QFormLayout(fAssy);
  assy->addRow(label(QStringLiteral("including cost of bare PCBs"), fAssy));
  fPnPTop = new QLabel(QStringLiteral("0"), fAssy);
  fPnPTop->setObjectName(QStringLiteral("lblPnPTop"));
  fPnPBot = new QLabel(QStringLiteral("0"), fAssy);
  fPnPBot->setObjectName(QStringLiteral("lblPnPBot"));
  fBomRows = new QLabel(QStringLiteral("0"), fAssy);
  fBomRows->setObjectName(QStringLiteral("lblBomRows"));
  assy->addRow(QStringLiteral("PnP components top:"), fPnPTop);
  assy->addRow(QStringLiteral("PnP components bottom:"), fPnPBot);
  assy->addRow(QStringLiteral("Rows in Bill of Materials:"), fBomRows);
  assy->addRow(QStringLiteral("Shipment date for lowest price:"), new QDateEdit(fAssy));
  assy->addRow(QStringLiteral("Shipment date for fastest delivery:"), new QDateEdit(fAssy));
  assy->addRow(label(QStringLiteral("(assumes order placed within one\nworking day from quotation date)"), fAssy));
  layout->addWidget(fAssy);
  // The single row is the heading row, which RefreshCounts skips; the count stays at 0 until rows
  // are added below it.
  fGridBOM = new QTableWidget(1, 4, this);
  fGridBOM->setObjectName(QStringLiteral("gridBOM"));
  fGridBOM->verticalHeader()->setVisible(false);
  layout->addWidget(fGridBOM);

  auto* buttons = new QHBoxLayout;
  auto* view = new QPushButton(QStringLiteral("View (and save) quotation"), this);
  auto* noOffer = new QPushButton(QStringLiteral("No offer"), this);
  noOffer->setToolTip(QStringLiteral("Use this command to respond to the RFQ when you do not wish to offer a quotation for "
                                     "the product."));
  auto* download = new QPushButton(QStringLiteral("Download product data"), this);
  buttons->addWidget(view);
  buttons->addWidget(noOffer);
  buttons->addWidget(download);
  buttons->addWidget(new QCheckBox(QStringLiteral("No GerberX2 Attributes"), this));
  layout->addLayout(buttons);

  // Both tables share this handler, which shows a failure as a message so that no exception leaves
  // the slot. The connections capture it by value, as this local is gone once the constructor
  // returns.
  const auto click = [this](QTableWidget* sender) {
    try {
      gridClick(sender);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  connect(fGrid, &QTableWidget::cellClicked, this, [this, click] { click(fGrid); });
  connect(fGridBOM, &QTableWidget::cellClicked, this, [this, click] { click(fGridBOM); });
}

TfraRFQ::~TfraRFQ() = default;

// The pointer is stored before the early returns, so the price hints have a product even when
// nothing is taken over. For an assembly the host's own object is changed. When no board is named,
// found or loaded, its figures stay as they were.
void TfraRFQ::SetProduct(TtrnProduct* product) {
  fProduct = product;
  if (!product || !product->IsAssy()) return;
  const QString basedOn = product->BasedOn().trimmed();
  // A blank number gives 0 without a lookup, and anything not above 0 counts as not found.
  const int32_t id = basedOn.isEmpty() ? 0 : productIdOf(basedOn);
  if (id <= 0) return;
  // The board is loaded just for reading and is deleted when the method returns.
  const std::unique_ptr<TtrnProduct> board = loadProduct(id);
  if (!board) return;
  product->SetLayers(board->Layers());
  product->SetStyleName(board->StyleName());
  product->SetBuildup(board->Buildups(0));
  product->SetFinishID(board->FinishID());
  product->SetFinishName(board->FinishName());
  product->SetGoldAreaTop(board->GoldAreaTop());
  product->SetGoldAreaBot(board->GoldAreaBot());
  product->SetPeelOffTop(board->PeelOffTop());
  product->SetPeelOffBot(board->PeelOffBot());
  product->SetCarbon(board->Carbon());
  product->SetKapton(board->Kapton());
  product->SetBrdsOnPanel(board->BrdsOnPanel());
}

void TfraRFQ::SetStep(TQelStepItem* step) {
  fStep = step;
  if (step) {
    // Declared outside the branch because counted points into it: the flattened step must live
    // until both layers are counted. A plain step is counted directly, with no flattening.
    std::unique_ptr<TQelStepItem> flat;
    TQelStepItem* counted = step;
    if (auto* panel = dynamic_cast<TQelStepContainer*>(step)) {
      flat = panel->Flatten(false);
      counted = flat.get();
    }
    if (counted) {
      // Of several layers with an ID the lookup finds the last in the list, the one that counts.
      if (TQelLayerItem* top = counted->FLayers.GetFirstItemWithLayerID(4160))
        fPnPTop->setText(QString::number(top->FeatureCount()));
      if (TQelLayerItem* bottom = counted->FLayers.GetFirstItemWithLayerID(4161))
        fPnPBot->setText(QString::number(bottom->FeatureCount()));
    }
  }
  RefreshCounts();
}

// A row counts when its cells, joined and trimmed, leave any text. With three rows below the
// heading, one of them holding only spaces, the label shows 2. It runs when a step is set; after
// later changes to the table it must be called again.
void TfraRFQ::RefreshCounts() {
  int rows = 0;
  for (int r = 1; r < fGridBOM->rowCount(); ++r) {
    QString joined;
    for (int c = 0; c < fGridBOM->columnCount(); ++c) joined += cellText(*fGridBOM, r, c);
    if (!joined.trimmed().isEmpty()) ++rows;
  }
  fBomRows->setText(QString::number(rows));
}

void TfraRFQ::SetUser(const QString& user) { fUser->setText(QStringLiteral("User: ") + user); }

// Without a current cell Qt reports column -1, and column 0 holds quantities, so both fall back to
// the first lead time in column 1.
int32_t TfraRFQ::GetSelDay() const {
  const int column = fGrid->currentColumn() >= 1 ? fGrid->currentColumn() : 1;
  return LeadTimeOfHeader(cellText(*fGrid, 0, column));
}

// Falls back to row 1 in the same way. Text that is no integer gives 0, as does an empty cell, so
// callers must expect 0 as a result.
int32_t TfraRFQ::GetSelQty() const {
  const int row = fGrid->currentRow() >= 1 ? fGrid->currentRow() : 1;
  return cellText(*fGrid, row, 0).trimmed().toInt();
}

// Fills every selected cell with the same price, not just the current one, using two decimals in
// the user's number format. With no cell selected nothing is written.
void TfraRFQ::InsertPrice(float price) {
  const QString text = FormatFloat(QStringLiteral("0.00"), double(price), userFormat());
  for (const QModelIndex& index : fGrid->selectionModel()->selectedIndexes()) {
    const int r = index.row(), c = index.column();
    // A selection may run over the headers; writing there would replace a lead time or a quantity
    // with a price.
    if (r < 1 || c < 1) continue;
    // A price needs both its lead time and its quantity. If only columns 1 and 2 have headers,
    // selecting a row up to column 4 fills just those two.
    if (cellText(*fGrid, 0, c).isEmpty() || cellText(*fGrid, r, 0).isEmpty()) continue;
    QTableWidgetItem* item = fGrid->item(r, c);
    if (!item) {
      item = new QTableWidgetItem;  // the grid takes it
      fGrid->setItem(r, c, item);
    }
    item->setText(text);
  }
}

// The prompt comes before the signal, so the host sees the rewritten headers when OnCellClick
// arrives. Cancelling leaves the headers alone and still emits the signal, and the next click asks
// again.
void TfraRFQ::gridClick(QTableWidget* sender) {
  QStringList headers;
  // The list leaves out the corner cell, so column c is entry c - 1: the header of column 3 is
  // headers[2].
  for (int c = 1; c < fGrid->columnCount(); ++c) headers << cellText(*fGrid, 0, c);
  if (HasMinLeadTimeHeaders(headers)) {
    TextRequest ask;
    ask.caption = QStringLiteral("Minimum lead time");
    ask.prompt = QStringLiteral("Please enter the minimum lead time for this product in working days");
    // Makes the same trimmed conversion as the code after the prompt, so text accepted here also
    // converts there.
    ask.validator = [](const QString& text, QString&) {
      bool ok = false;
      text.trimmed().toInt(&ok);
      return ok;
    };
    QString entered;
    if (InputQuery(ask, entered)) {
      const QStringList changed = ApplyMinLeadTime(headers, entered.trimmed().toInt());
      for (int c = 1; c < fGrid->columnCount(); ++c) {
        // Relies on the changed list keeping the length and order of headers. Headers that stay
        // the same are not written, which spares the table's change signals.
        if (changed[c - 1] == headers[c - 1]) continue;
        QTableWidgetItem* item = fGrid->item(0, c);
        if (item) item->setText(changed[c - 1]);
      }
    }
  }
  emit OnCellClick(sender);
}

// Needs a price cell and a product, whose area goes into the hint along with the price and the
// quantity of that row. Empty text means no hint.
QString TfraRFQ::gridGridHint(int row, int column) const {
  if (row < 1 || column < 1 || !fProduct) return {};
  return PricePerAreaHint(cellText(*fGrid, row, column), fProduct->Area(), cellText(*fGrid, row, 0));
}

bool TfraRFQ::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fGrid->viewport() && event->type() == QEvent::ToolTip) {
    // The cast holds because Qt delivers tool tip events as QHelpEvent.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = fGrid->indexAt(help->pos());
    // Below the last row or beyond the last column the index is invalid, which gives an empty hint
    // and hides a tip still showing from another cell.
    const QString hint = index.isValid() ? gridGridHint(index.row(), index.column()) : QString();
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, fGrid);
    // The event ends here, so the table does not go on to handle the tool tip itself.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

#include "moc_fraRFQ.cpp"
