/*
 * Shows orders as a tree of periods beside six charts and a delivery summary, with the figures
 * computed by fHistory. RefreshHistory drives it: the first show queues it, and the filter
 * controls, the Clear button and a double-click in the tree call it again. It empties the charts,
 * lets LoadOrders fetch or reuse the orders, has Summarize carry the filter's result into the
 * tree, then draws the charts. Tree rows and fHistory share their indices, so both must be built
 * together. The chosen period in fParent lasts for a single refresh, so code that sets it
 * refreshes straight away with the filter's signals blocked.
 */
#include "orders/dlgOrderHist.h"

#include "backend/dmBrowserZIV.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "widgets/ShellUtils.h"
#include "widgets/dmImageList.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPeriodRole = Qt::UserRole;       // period index (both item kinds)
constexpr int kOrderRole = Qt::UserRole + 1;    // order index within the period; -1 a period item
// Area to Late hold figures: their headers, the orders' cells and the periods' totals all align
// right, so each figure stands under its own header.
constexpr int kFirstFigureColumn = 2;
constexpr int kLastFigureColumn = 8;
constexpr Qt::Alignment kFigureAlignment = Qt::AlignRight | Qt::AlignVCenter;
// Indexed by layer class. The pie slices and the shared legend both look their colour up here by
// the same index, so the list needs six entries in the order of TOrderHistory::LayerClassNames().
const QColor kLayerColours[] = {QColor(0x4f, 0x81, 0xbd), QColor(0xc0, 0x50, 0x4d), QColor(0x9b, 0xbb, 0x59),
                                QColor(0x80, 0x64, 0xa2), QColor(0xf7, 0x96, 0x46), QColor(0x7f, 0x7f, 0x7f)};

// The least height of a chart: five charts and the delivery summary stacked in the window's
// right half leave it whole, frame included, on a 1280 x 800 screen.
constexpr int kLeastChartHeight = 120;

// The legend starts hidden: showBars turns it on for the bar charts, while the pies keep it off
// and share the one legend label below them. Animations are off, so a refresh on each typed key
// shows its final figures at once.
QChartView* newChartView(const QString& title, QWidget* parent) {
  auto* chart = new QChart;  // the view takes it
  chart->setTitle(title);
  chart->legend()->setVisible(false);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setMargins(QMargins(2, 2, 2, 2));
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(kLeastChartHeight);
  return view;
}

// Series go with the chart; axes the chart lets go of are the caller's, so they leave with the
// next turn of the event loop.
void clearChart(QChart* c) {
  c->removeAllSeries();
  // axes() returns a list of its own, so taking axes off the chart inside the loop does not
  // disturb the walk.
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    axis->deleteLater();
  }
}

// Orders and m² as bars on the left axis; the cost in thousands, a different order of magnitude,
// as a line on an axis of its own at the right.
void showBars(QChart* chart, const TOrderHistBars& bars) {
  // Only adds to the chart, so the caller must have emptied it, or the old bars and axes would
  // stay beside the new ones. Ownership passes upwards: the sets go to the bar series, the series
  // and axes to the chart. A series and an axis must both be on the chart before attachAxis can
  // join them, which fixes the order of the steps below.
  auto* series = new QBarSeries;
  auto* qty = new QBarSet(QStringLiteral("Qty"));
  auto* m2 = new QBarSet(QStringLiteral("m²"));
  for (double v : bars.Qty) qty->append(v);
  for (double v : bars.M2) m2->append(v);
  series->append(qty);
  series->append(m2);
  chart->addSeries(series);
  auto* cost = new QLineSeries;
  cost->setName(QStringLiteral("Cost"));
  cost->setPointsVisible(true);
  cost->setColor(QColor(0xe0, 0x6c, 0x00));
  // A bar group is centred on its index, so the cost of class i is placed at x = i and the line's
  // point stands over the middle of that group.
  for (size_t i = 0; i < bars.Cost.size(); ++i) cost->append(double(i), bars.Cost[i]);
  chart->addSeries(cost);

  QFont small = chart->font();
  small.setPointSizeF(7);
  // Up to a dozen classes are named under their bars; the 31 lead-time days are too many for
  // names of their own, so a numbered axis marks every fifth day.
  if (bars.Labels.size() <= 12) {
    auto* x = new QBarCategoryAxis;
    x->append(bars.Labels);
    x->setLabelsFont(small);
    // Labels are turned upright only when they are both many and long: nine labels with one of
    // four characters are turned, nine of three characters stay level, and so do eight of any
    // length.
    bool longLabels = false;
    for (const QString& l : bars.Labels) longLabels = longLabels || l.size() > 3;
    if (bars.Labels.size() > 8 && longLabels) x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    cost->attachAxis(x);
  } else {
    auto* x = new QValueAxis;
    // Half a unit of room on both sides keeps the first and last bar group whole: 31 labels give
    // -0.5 to 30.5. With the anchor at 0 and an interval of 5 the ticks fall on 0, 5, 10 up to 30,
    // so the number shown is the index of the bar.
    x->setRange(-0.5, double(bars.Labels.size()) - 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0);
    x->setTickInterval(5);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setLabelsFont(small);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    cost->attachAxis(x);
  }
  // The figures' axis: nice numbers, each tick labelled in the user's number format (a chart's own
  // labels would print a decimal point and no grouping, whatever the user reads).
  const auto valueAxis = [&](const std::vector<double>& a, const std::vector<double>& b, Qt::Alignment side) {
    double top = 0;
    for (double d : a) top = std::max(top, d);
    for (double d : b) top = std::max(top, d);
    QValueAxis nice;
    // A tenth of headroom keeps the tallest bar off the upper edge. When there is nothing above
    // zero the range becomes 0 to 1, since an empty range would leave no step to compute.
    nice.setRange(0, top > 0 ? top * 1.1 : 1);
    nice.applyNiceNumbers();
    // At least two ticks, or the division for the step below would be by zero.
    const int ticks = std::max(2, nice.tickCount());
    // Nice numbers over a small total step by halves or quarters: as many decimals as the step
    // has, or neighbouring ticks read the same ("0 1 1 2").
    const double step = (nice.max() - nice.min()) / (ticks - 1);
    // Multiplies the step by ten until it is whole, at most three times. A step of 5 needs no
    // decimals and gives ",0"; 0.5 becomes 5 after one round and gives ",0.0"; 0.25 becomes 2.5
    // and then 25 and gives ",0.00". The small tolerance absorbs the rounding error of binary
    // fractions.
    int decimals = 0;
    for (double scaled = step; decimals < 3 && std::abs(scaled - std::round(scaled)) > 1e-6; scaled *= 10) ++decimals;
    const QString pattern = QStringLiteral(",0") + (decimals ? u'.' + QString(decimals, u'0') : QString());
    auto* y = new QCategoryAxis;
    y->setLabelsFont(small);
    y->setRange(nice.min(), nice.max());
    y->setStartValue(nice.min());
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The category axis takes a label only if its text is new and its value lies above the one
    // before. The ticks are therefore added in rising order, and the decimals chosen above also
    // keep a label from being dropped as a duplicate.
    for (int i = 0; i < ticks; ++i) {
      const double v = nice.min() + i * step;
      y->append(FormatFloat(pattern, v, userFormat()), v);
    }
    chart->addAxis(y, side);
    return y;
  };
  // Orders and area share one scale, so the axis reaches up to the larger of the two. The cost
  // passes an empty second list and gets a scale from its own values.
  series->attachAxis(valueAxis(bars.Qty, bars.M2, Qt::AlignLeft));
  QCategoryAxis* right = valueAxis(bars.Cost, {}, Qt::AlignRight);
  right->setTitleText(QStringLiteral("Cost (1000)"));
  right->setTitleFont(small);
  cost->attachAxis(right);
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->legend()->setFont(small);
}

}  // namespace

void TdlgOrderHist::ShowHistory() {
  // The orders and the date come in as functions, so the dialog itself knows neither the backend
  // nor the clock. Nothing is fetched here: exec shows the dialog, and its first show queues the
  // load.
  TdlgOrderHist dlg([] { return dmBrowserZIV().GetMyOrderHistory(); }, [] { return currentDateTime().date(); },
                    QApplication::activeWindow());
  dlg.exec();
}

TdlgOrderHist::TdlgOrderHist(std::function<MemTable*()> fetch, std::function<QDate()> today, QWidget* parent)
    : QDialog(parent), fFetch(std::move(fetch)), fToday(std::move(today)) {
  setObjectName(QStringLiteral("dlgOrderHist"));
  setWindowTitle(QStringLiteral("Order history and statistics"));
  // Opens within a screen of 1280 x 800 with room for the window manager's title bar.
  resize(1200, 760);
  auto* layout = new QVBoxLayout(this);

  auto* filterRow = new QHBoxLayout;
  fChkFilter = new QCheckBox(QStringLiteral("Show order history for product number"), this);
  fChkFilter->setObjectName(QStringLiteral("chkFilter"));
  fEdtFilter = new QLineEdit(this);
  fEdtFilter->setObjectName(QStringLiteral("edtFilter"));
  fEdtFilter->setMaximumWidth(140);
  fBtnClear = new QPushButton(QStringLiteral("Clear"), this);
  fBtnClear->setObjectName(QStringLiteral("btnClear"));
  // Stays hidden until a double-click on a period narrows the view to that period.
  fBtnClear->setVisible(false);
  fLblRange = new QLabel(this);
  fLblRange->setObjectName(QStringLiteral("lblRange"));
  fLblRange->setTextFormat(Qt::PlainText);  // shows what the user typed
  QFont bold = fLblRange->font();
  bold.setBold(true);
  fLblRange->setFont(bold);
  filterRow->addWidget(fChkFilter);
  filterRow->addWidget(fEdtFilter);
  filterRow->addWidget(fBtnClear);
  filterRow->addSpacing(20);
  filterRow->addWidget(fLblRange, 1);
  layout->addLayout(filterRow);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  fTree = new QTreeWidget(left);
  fTree->setObjectName(QStringLiteral("eltOrders"));
  fTree->setHeaderLabels({QStringLiteral("Product"), QStringLiteral("Order#"), QStringLiteral("Area"), QStringLiteral("Cost"),
                          QStringLiteral("Qty"), QStringLiteral("Date"), QStringLiteral("Hours"), QStringLiteral("Stackup"),
                          QStringLiteral("Late")});
  for (int c = kFirstFigureColumn; c <= kLastFigureColumn; ++c)
    fTree->headerItem()->setTextAlignment(c, kFigureAlignment);
  fTree->setUniformRowHeights(true);
  fTree->setContextMenuPolicy(Qt::CustomContextMenu);
  fTree->header()->resizeSection(0, 150);
  leftLayout->addWidget(fTree, 1);
  // Makes a read-only box for one of the totals under the tree. Summarize fills the three boxes
  // from what the filter leaves visible.
  const auto total = [left](const char* name) {
    auto* e = new QLineEdit(left);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
  };
  fEdtOrders = total("edtOrders");
  fEdtArea = total("edtArea");
  fEdtPrice = total("edtPrice");
  auto* totalsRow = new QHBoxLayout;
  totalsRow->addWidget(new QLabel(QStringLiteral("Orders:"), left));
  totalsRow->addWidget(fEdtOrders);
  totalsRow->addWidget(new QLabel(QStringLiteral("Area:"), left));
  totalsRow->addWidget(fEdtArea);
  totalsRow->addWidget(new QLabel(QStringLiteral("Cost:"), left));
  totalsRow->addWidget(fEdtPrice);
  leftLayout->addLayout(totalsRow);

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* upper = new QHBoxLayout;
  // The position in fViews is the number that chart() takes and the drawing methods use: 0 year, 1
  // area, 2 delivery days, 3 to 5 the pies. The views are created in layout order, not in index
  // order.
  fViews[0] = newChartView(QStringLiteral("Orders by year"), right);
  upper->addWidget(fViews[0], 3);
  auto* delivery = new QGroupBox(QStringLiteral("Delivery summary"), right);
  auto* deliveryForm = new QFormLayout(delivery);
  const char* const deliveryCaptions[] = {"Delivered early:", "Delivered on time:", "1 day late:", "2 days late:",
                                          "Over 2 days late:", "To be delivered:", "Total jobs:", "Delivery precision:"};
  // The first seven rows are filled by position from the counts in DeliverySummary and the eighth
  // with the precision, so the captions and those counts must keep the same order.
  for (int i = 0; i < 8; ++i) {
    fDelivery[i] = new QLabel(delivery);
    fDelivery[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    deliveryForm->addRow(QString::fromLatin1(deliveryCaptions[i]), fDelivery[i]);
  }
  upper->addWidget(delivery, 1);
  rightLayout->addLayout(upper, 1);
  auto* pies = new QGroupBox(QStringLiteral("     Orders by layer count"), right);
  auto* pieRow = new QHBoxLayout(pies);
  const char* const pieTitles[] = {"Orders", "Cost", "Area"};
  for (int i = 0; i < 3; ++i) {
    fViews[3 + i] = newChartView(QString::fromLatin1(pieTitles[i]), pies);
    pieRow->addWidget(fViews[3 + i]);
  }
  auto* pieBox = new QVBoxLayout;
  pieBox->setContentsMargins(0, 0, 0, 0);
  pieBox->addWidget(pies, 1);
  // One legend for the three pies, in the order of the layer classes' size.
  QString legend;
  const QStringList names = TOrderHistory::LayerClassNames();
  // Lists the class indices in display order. Name and colour are both taken by class index, so
  // reordering this list moves the entries without changing which colour belongs to which class.
  for (int c : {4, 3, 2, 1, 0, 5})
    legend += QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2&nbsp;&nbsp;&nbsp;")
                  .arg(kLayerColours[c].name(), names[c]);
  auto* legendLabel = new QLabel(legend, right);
  legendLabel->setObjectName(QStringLiteral("lblLayerLegend"));
  legendLabel->setAlignment(Qt::AlignHCenter);
  pieBox->addWidget(legendLabel);
  rightLayout->addLayout(pieBox, 1);
  // Holds the area and delivery-day charts in a widget of their own, because resizeEvent measures
  // its height to share it between the two.
  fLower = new QWidget(right);
  auto* lowerLayout = new QVBoxLayout(fLower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  fViews[1] = newChartView(QStringLiteral("Orders by area"), fLower);
  fViews[2] = newChartView(QStringLiteral("Orders by delivery days"), fLower);
  lowerLayout->addWidget(fViews[1]);
  lowerLayout->addWidget(fViews[2]);
  rightLayout->addWidget(fLower, 2);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  layout->addWidget(splitter, 1);

  // Qt does not support exceptions that leave a slot, so an Exception from a refresh ends here as
  // a message. The connections below capture this helper by value, as the local is gone once the
  // constructor returns.
  const auto guarded = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  // A tick and a typed character both lead to a full refresh. Code that changes both controls
  // together therefore blocks their signals and refreshes once itself.
  connect(fChkFilter, &QCheckBox::toggled, this, [this, guarded] { guarded([this] { chkFilterClick(); }); });
  connect(fEdtFilter, &QLineEdit::textChanged, this, [this, guarded] { guarded([this] { chkFilterClick(); }); });
  connect(fBtnClear, &QPushButton::clicked, this, [this, guarded] { guarded([this] { btnClearClick(); }); });
  connect(fTree, &QTreeWidget::itemDoubleClicked, this,
          [this, guarded](QTreeWidgetItem* item) { guarded([this, item] { eltOrdersDblClick(item); }); });
  connect(fTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [this] { mnuTreeCopyClick(); });
    // The tree reports the position relative to its viewport, not to the whole widget with its
    // header, so the viewport has to do the mapping.
    menu.exec(fTree->viewport()->mapToGlobal(pos));
  });
}

TdlgOrderHist::~TdlgOrderHist() = default;

QChart* TdlgOrderHist::chart(int index) const { return fViews[index]->chart(); }

// The orders load after the show: the server call's wait runs an event loop, which inside a show
// would run deferred deletions of widgets the dialog is showing.
void TdlgOrderHist::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows, for example after the dialog was hidden, find the flag set and do not load again.
  if (fShown) return;
  fShown = true;
  // With the dialog as the context object, the queued call is dropped if the dialog is destroyed
  // before the event loop reaches it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        try {
          RefreshHistory();
        } catch (const Exception& e) {
          ShowMsg(e.Message(), MsgKind::Error);
        }
      },
      Qt::QueuedConnection);
}

void TdlgOrderHist::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Splits the lower area between its two charts and gives the year chart the same height as its
  // minimum. A lower area of 400 gives 200 - 4 = 196; one of 200 would give 96, so the least
  // height of 120 applies.
  const int half = fLower->height() / 2;
  fViews[1]->setFixedHeight(std::max(kLeastChartHeight, half - 4));
  fViews[0]->setMinimumHeight(std::max(kLeastChartHeight, half - 4));
}

void TdlgOrderHist::clearCharts() {
  for (QChartView* view : fViews) clearChart(view->chart());
}

void TdlgOrderHist::RefreshHistory() {
  if (fRefreshing) return;  // clearing the filter box below would refresh again
  fRefreshing = true;
  // Resets the flag on each way out, the early return and an exception from the fetch included. A
  // flag left set would make all later refreshes return at once.
  const auto done = qScopeGuard([this] { fRefreshing = false; });
  // The chart methods for lead time, area and layers only add series, so the charts must be empty
  // before they run.
  clearCharts();
  fLblRange->clear();
  LoadOrders();
  // With no visible order, the area, delivery-day and layer charts stay empty and the range label
  // stays blank.
  if (fHistory.VisibleOrders() == 0) {
    DeliverySummary();  // nothing shown: no job of an earlier filter counts on
    fParent = -1;
    return;
  }
  // The year chart is missing from this list because Summarize has drawn it already, within
  // LoadOrders.
  ChartByLeadTime();
  ChartByArea();
  ChartByLayers();
  DeliverySummary();
  if (fParent >= 0)
    fLblRange->setText(QStringLiteral("Order history for ") + fHistory.Periods()[size_t(fParent)].Caption);
  else if (fChkFilter->isChecked() && !fEdtFilter->text().isEmpty())
    fLblRange->setText(QStringLiteral("Order history for ") + fEdtFilter->text());
  else
    fLblRange->setText(QStringLiteral("Order history for all products"));
  // The chosen period counts for this refresh alone: the next one, say after a key typed in the
  // filter box, starts again without a period.
  fParent = -1;
}

void TdlgOrderHist::LoadOrders() {
  // Once loaded, the orders and their tree rows stay for the life of the dialog, and a refresh
  // merely recomputes what is hidden and the sums. Tree items handed to a double-click handler
  // therefore survive the refresh it starts.
  if (fLoaded) {
    Summarize();
    return;
  }
  fTree->clear();
  fHistory.Clear();
  MemTable* rows = fFetch();
  ++fFetches;
  // No orders yet: nothing was built, so the filter the user ticks and types stays as it is (every
  // key refreshes, and asks again).
  if (!rows || rows->FieldCount() == 0 || rows->IsEmpty()) return;
  const auto after = qScopeGuard([this] {
    const QSignalBlocker b1(fChkFilter), b2(fEdtFilter);
    fChkFilter->setChecked(false);
    fEdtFilter->clear();
  });
  if (!fHistory.Load(*rows, fToday())) return;  // fetched again next time
  // Set only after a successful load, so an empty answer or a failed one leads to another fetch at
  // the next refresh.
  fLoaded = true;
  buildTree();
  Summarize();
}

void TdlgOrderHist::buildTree() {
  // Builds the rows in the order of Periods() and Orders, which Summarize relies on when it
  // matches them by index; sorting the tree would break that. Painting is off meanwhile, and the
  // items are added in batches, so the tree does not redraw row by row.
  fTree->setUpdatesEnabled(false);
  QList<QTreeWidgetItem*> top;
  const auto& periods = fHistory.Periods();
  top.reserve(qsizetype(periods.size()));
  for (size_t p = 0; p < periods.size(); ++p) {
    auto* item = new QTreeWidgetItem(QStringList{periods[p].Caption});  // the tree takes it below
    // A period row gets just its caption here. Its count, area and cost depend on the filter and
    // are written by Summarize.
    item->setData(0, kPeriodRole, int(p));
    // The -1 marks a period row, and eltOrdersDblClick tells the two kinds of rows apart by it.
    item->setData(0, kOrderRole, -1);
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    for (int c = kFirstFigureColumn; c <= kLastFigureColumn; ++c)
      item->setTextAlignment(c, kFigureAlignment);
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(periods[p].Orders.size()));
    for (size_t o = 0; o < periods[p].Orders.size(); ++o) {
      const TOrderHistOrder& order = periods[p].Orders[o];
      auto* child = new QTreeWidgetItem(QStringList{
          order.ProdNr, order.OrderNo, order.AreaText, FormatGrouped(order.Retail), QString::number(order.Qty),
          order.Ordered.isValid() ? DateToStr(order.Ordered, userFormat()) : QString(), QString::number(order.Hours),
          QString::number(order.Stackup), QString::number(order.Late)});
      child->setData(0, kPeriodRole, int(p));
      child->setData(0, kOrderRole, int(o));
      child->setData(0, Qt::UserRole + 2, order.Id);
      child->setIcon(0, TdmImageList::Instance().imgProduct(order.ProdType));
      for (int c = kFirstFigureColumn; c <= kLastFigureColumn; ++c)
        child->setTextAlignment(c, kFigureAlignment);
      children << child;
    }
    item->addChildren(children);
    top << item;
  }
  fTree->addTopLevelItems(top);
  fTree->setUpdatesEnabled(true);
}

void TdlgOrderHist::Summarize() {
  // fHistory decides from the tick, the text and the chosen period what is hidden; the rest of the
  // method copies its decisions and texts into the tree and the total boxes.
  TOrderHistFilter filter;
  filter.FilterChecked = fChkFilter->isChecked();
  filter.Text = fEdtFilter->text();
  filter.ChosenPeriod = fParent;
  fHistory.Summarize(filter);
  fTree->setUpdatesEnabled(false);
  const auto& periods = fHistory.Periods();
  for (int p = 0; p < fTree->topLevelItemCount() && p < int(periods.size()); ++p) {
    QTreeWidgetItem* item = fTree->topLevelItem(p);
    const TOrderHistPeriod& period = periods[size_t(p)];
    for (int o = 0; o < item->childCount(); ++o) {
      const bool hidden = period.Orders[size_t(o)].Hidden;
      // Changes a row only when its state differs, since each typed key passes over all the orders
      // and most changes would have no effect.
      if (item->child(o)->isHidden() != hidden) item->child(o)->setHidden(hidden);
    }
    item->setHidden(period.Hidden);
    item->setText(1, period.CountText);
    item->setText(2, period.AreaText);
    item->setText(3, period.CostText);
    // Each refresh folds the periods again, so the user is back at the overview of totals.
    item->setExpanded(false);
  }
  fTree->setUpdatesEnabled(true);
  fEdtOrders->setText(QString::number(fHistory.VisibleOrders()));
  fEdtArea->setText(TOrderHistory::AreaText(fHistory.TotalAreaDm2()));
  fEdtPrice->setText(FormatGrouped(fHistory.TotalCost()));
  ChartByYear();
}

void TdlgOrderHist::ChartByYear() {
  // Clears its own chart and so can be called from Summarize without relying on what ran before.
  QChart* c = chart(0);
  clearChart(c);
  showBars(c, fHistory.ByYear());
}

void TdlgOrderHist::ChartByLeadTime() { showBars(chart(2), fHistory.ChartByLeadTime()); }
void TdlgOrderHist::ChartByArea() { showBars(chart(1), fHistory.ChartByArea()); }

void TdlgOrderHist::ChartByLayers() {
  const auto values = fHistory.ChartByLayers();
  const QStringList names = TOrderHistory::LayerClassNames();
  // The first index of the values picks the measure, in the order orders, cost, area, which
  // matches the views 3 to 5. The second is the layer class, shared with the names and the
  // colours.
  for (int chartIndex = 0; chartIndex < 3; ++chartIndex) {
    auto* series = new QPieSeries;
    for (int c = 0; c < 6; ++c) {
      QPieSlice* slice = series->append(names[c], values[size_t(chartIndex)][size_t(c)]);
      slice->setColor(kLayerColours[c]);
    }
    QChart* ch = chart(3 + chartIndex);
    ch->addSeries(series);
    ch->legend()->setVisible(false);
  }
}

void TdlgOrderHist::DeliverySummary() {
  const TOrderHistory::Delivery d = fHistory.DeliverySummary();
  // Same order as the captions set in the constructor, with the total seventh and the precision, a
  // ready-made text, in the last label.
  const int counts[] = {d.Early, d.OnTime, d.Late1, d.Late2, d.LateMore, d.Pending, d.Total()};
  for (int i = 0; i < 7; ++i) fDelivery[i]->setText(QString::number(counts[i]));
  fDelivery[7]->setText(d.Precision());
}

void TdlgOrderHist::btnClearClick() {
  // Drops the period but leaves the filter box and its text alone, so a product filter typed in
  // the meantime still applies to the refresh.
  fParent = -1;
  fBtnClear->setVisible(false);
  RefreshHistory();
}

void TdlgOrderHist::eltOrdersDblClick(QTreeWidgetItem* item) {
  if (!item) return;
  if (item->data(0, kOrderRole).toInt() < 0) {
    fParent = item->data(0, kPeriodRole).toInt();
    {
      // Without the blockers, removing the tick would start a refresh of its own, which ends by
      // setting fParent to -1. The refresh below would then show all periods instead of the chosen
      // one.
      const QSignalBlocker b1(fChkFilter), b2(fEdtFilter);
      fChkFilter->setChecked(false);
      fEdtFilter->clear();
    }
    RefreshHistory();
    fBtnClear->setVisible(true);
  } else {
    const QString prodNr = item->text(0);
    {
      // Blocked so that tick and text take effect together in the one refresh below, not first
      // with the old text and then with the new.
      const QSignalBlocker b1(fChkFilter), b2(fEdtFilter);
      fChkFilter->setChecked(true);
      fEdtFilter->setText(prodNr);
    }
    RefreshHistory();
  }
}

QString TdlgOrderHist::mnuTreeCopyClick() { return CopyTreeToClipboard(*fTree, 6); }

#include "moc_dlgOrderHist.cpp"
