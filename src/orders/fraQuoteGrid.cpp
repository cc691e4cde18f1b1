/*
 * Lets the user tick lead times and quantities and shows one price for each pair in a grid. A tick
 * in either check group runs through that group's handler, which enforces the limit, rewrites the
 * column or row headers, wipes the old prices and emits OnChkChange. Prices therefore have to be
 * handed in through SetQuotes after the selection is settled, and Refresh then formats them for
 * the chosen price mode. The item texts are the data: values are parsed from them, and "Click"
 * marks an item still free for the user's own value. The flags fRebuilding and fLoading keep
 * changes made by the code itself from running the handlers again.
 */
#include "orders/fraQuoteGrid.h"

#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "utils/TextFormat.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The target "#" is a dummy: the receiver of linkActivated ignores it and goes by the item's
// index. The text is escaped because the label renders rich text.
QString linkHtml(const QString& text) {
  return QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped());
}

// These texts are parsed by itemValue and matched by writeSelection, so a new entry must be a
// plain number or a number followed by " wk".
const QStringList kDayItems = {
    QStringLiteral("1"),    QStringLiteral("2"),    QStringLiteral("3"),   QStringLiteral("4"),
    QStringLiteral("5"),    QStringLiteral("6"),    QStringLiteral("7"),   QStringLiteral("8"),
    QStringLiteral("9"),    QStringLiteral("10"),   QStringLiteral("12"),  QStringLiteral("15"),
    QStringLiteral("4 wk"), QStringLiteral("6 wk"), QStringLiteral("8 wk")};
const QStringList kQtyItems = {
    QStringLiteral("1"),   QStringLiteral("2"),   QStringLiteral("3"),    QStringLiteral("4"),
    QStringLiteral("5"),   QStringLiteral("10"),  QStringLiteral("25"),   QStringLiteral("50"),
    QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("5000")};
// Serves both as caption and as marker for an item without a value; code compares against it, so
// the wording must stay the same everywhere.
const QString kClick = QStringLiteral("Click");
constexpr int kFreeQtyItems = 8;

}  // namespace

// --- the check group
// ------------------------------------------------------------------------------

CheckLinkGroup::CheckLinkGroup(const QString& title,
                               int columns,
                               const QStringList& items,
                               QWidget* parent)
    : QGroupBox(title, parent) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(0);
  // The index i captured by the two lambdas is the item's identity in every signal, so items may
  // change their text later but not their position.
  for (int i = 0; i < items.size(); ++i) {
    Item item;
    auto* cell = new QWidget(this);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    item.box = new QCheckBox(cell);
    item.label = new QLabel(cell);
    item.label->setTextFormat(Qt::RichText);
    h->addWidget(item.box);
    h->addWidget(item.label, 1);
    layout->addWidget(cell, i / columns, i % columns);
    connect(item.box, &QCheckBox::toggled, this, [this, i] { emit checkChanged(i); });
    connect(item.label, &QLabel::linkActivated, this, [this, i] { emit anchorClicked(i); });
    fItems.push_back(item);
    // Items that start as "Click" become links; the fixed ones stay plain text and so cannot be
    // edited.
    SetItem(i, items[i], items[i] == kClick);
  }
}

// Changes text and link state but leaves the tick alone, and emits nothing. A caller changing the
// value of a ticked item has to get the headers rebuilt itself. An index out of range throws,
// since at() checks it.
void CheckLinkGroup::SetItem(int i, const QString& text, bool link) {
  Item& item = fItems.at(size_t(i));
  item.text = text;
  item.link = link;
  item.label->setText(link ? linkHtml(text) : text.toHtmlEscaped());
}

bool CheckLinkGroup::Checked(int i) const {
  return fItems.at(size_t(i)).box->isChecked();
}

// Emits checkChanged through the box if the state really changes, so the owner's handler runs
// inside this call unless a flag holds it back.
void CheckLinkGroup::SetChecked(int i, bool on) {
  fItems.at(size_t(i)).box->setChecked(on);
}

int CheckLinkGroup::CheckedCount() const {
  return int(std::count_if(fItems.begin(), fItems.end(),
                           [](const Item& it) { return it.box->isChecked(); }));
}

// --- the grid -----------------------------------------------------------------------------------

TfraQuoteGrid::TfraQuoteGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraQuoteGrid"));
  fQuotes.Clear();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* left = new QVBoxLayout;
  QStringList days = kDayItems;
  days << kClick;
  cgDay = new CheckLinkGroup(QStringLiteral("Lead time (working days)"), 8, days, this);
  cgDay->setObjectName(QStringLiteral("cgDay"));
  dtp = new QDateEdit(this);
  dtp->setObjectName(QStringLiteral("dtp"));
  // Has to be on before calendarWidget() is used below, because Qt returns null there for an
  // editor without a calendar pop-up.
  dtp->setCalendarPopup(true);
  dtp->setToolTip(
      QStringLiteral("Select a date less than 4 weeks in the future to remove the date"));
  dtp->hide();
  auto* mid = new QHBoxLayout;
  QStringList qtys = kQtyItems;
  for (int i = 0; i < kFreeQtyItems; ++i) qtys << kClick;
  cgQty = new CheckLinkGroup(QStringLiteral("Quantity"), 2, qtys, this);
  cgQty->setObjectName(QStringLiteral("cgQty"));
  grid = new QTableWidget(kMaxQtys + 1, kMaxDays + 1, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setColumnWidth(0, 56);
  for (int c = 1; c <= kMaxDays; ++c) grid->setColumnWidth(c, 78);
  // Every cell gets its item here, as the other methods use grid->item(r, c) without a null check.
  // Row 0 and column 0 are the headers, so prices count from 1.
  for (int r = 0; r <= kMaxQtys; ++r)
    for (int c = 0; c <= kMaxDays; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(r == 0 || c == 0 ? Qt::AlignCenter
                                              : (Qt::AlignRight | Qt::AlignVCenter));
      if (r == 0 || c == 0) {
        // Enabled but not selectable, which keeps the headers out of the selection that SelCol and
        // SelRow read.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
      }
      grid->setItem(r, c, item);
    }
  for (int r = 0; r <= kMaxQtys; ++r) grid->setRowHeight(r, 21);
  // Every cell in sight: the grid is small and fixed, a scroll bar would hide quantities.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Repeats the column widths 56 and 78 and the row height 21 set above, plus frame and margin.
  // With the scroll bars off, a change to one without the other would cut off cells.
  grid->setFixedSize(56 + 6 * 78 + 2 * grid->frameWidth() + 2,
                     (kMaxQtys + 1) * 21 + 2 * grid->frameWidth() + 2);
  mid->addWidget(cgQty);
  mid->addWidget(grid, 0, Qt::AlignTop);
  mid->addStretch(1);
  left->addWidget(cgDay);
  left->addWidget(dtp);
  left->addLayout(mid, 1);

  auto* right = new QVBoxLayout;
  rgMode = new QGroupBox(QStringLiteral("Show price as"), this);
  rgMode->setObjectName(QStringLiteral("rgMode"));
  new QVBoxLayout(rgMode);
  fModes = new QButtonGroup(this);
  rgPanels = new QGroupBox(QStringLiteral("Quantity of"), this);
  rgPanels->setObjectName(QStringLiteral("rgPanels"));
  auto* pl = new QVBoxLayout(rgPanels);
  rbPanels = new QRadioButton(QStringLiteral("Panels"), rgPanels);
  rbBoards = new QRadioButton(QStringLiteral("Boards"), rgPanels);
  rbPanels->setChecked(true);
  pl->addWidget(rbPanels);
  pl->addWidget(rbBoards);
  rgPanels->hide();
  chkNoStart = new QCheckBox(QStringLiteral("Prices excluding\none-time costs"), this);
  chkNoStart->setObjectName(QStringLiteral("chkNoStart"));
  right->addWidget(rgMode);
  right->addWidget(rgPanels);
  right->addWidget(chkNoStart);
  right->addStretch(1);
  layout->addLayout(left, 1);
  layout->addLayout(right);
  // The form's own four captions stand until a product needs another set.
  buildModes({QStringLiteral("Total price"), QStringLiteral("Price/panel"),
              QStringLiteral("Price/board"), QStringLiteral("Price/dm²")});

  connect(cgDay, &CheckLinkGroup::checkChanged, this, [this](int i) { cgDayCheckBoxClick(i); });
  connect(cgQty, &CheckLinkGroup::checkChanged, this, [this](int) { cgQtyCheckBoxClick(); });
  connect(cgDay, &CheckLinkGroup::anchorClicked, this, [this](int i) {
    if (i == cgDay->Count() - 1) cgDayCheckboxAnchorClick();
  });
  connect(cgQty, &CheckLinkGroup::anchorClicked, this,
          [this](int i) { cgQtyCheckboxAnchorClick(i); });
  // The two radio buttons exclude each other, so listening to one catches a switch in either
  // direction and rebuilds the rows once.
  connect(rbBoards, &QRadioButton::toggled, this, [this] { cgQtyCheckBoxClick(); });
  connect(fModes, &QButtonGroup::idClicked, this, [this] { Refresh(); });
  connect(chkNoStart, &QCheckBox::toggled, this, [this] { Refresh(); });
  // Clear and SelectCell empty the selection too; the check keeps that from being announced as a
  // chosen cell.
  connect(grid, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!grid->selectedItems().isEmpty()) emit OnCellSelect(grid);
  });
  connect(dtp->calendarWidget(), &QCalendarWidget::clicked, this, [this](const QDate& d) {
    dtpDateSelected(d);
    dtp->hide();
  });
  // Closing the pop-up without a choice hides the picker as well.
  dtp->calendarWidget()->window()->installEventFilter(this);
}

// Turns an item's text into a number, counting a week as five working days: "12" gives 12 and "4
// wk" gives 20. Text that is no number, such as "Click", gives 0, which callers take as "no
// value".
int32_t TfraQuoteGrid::itemValue(const QString& text) {
  QString s = StripHtmlTags(text).trimmed();
  int factor = 1;
  if (s.contains(QLatin1String(" wk"), Qt::CaseInsensitive)) {
    s.remove(QLatin1String(" wk"), Qt::CaseInsensitive);
    factor = 5;
  }
  int32_t v = 0;
  if (!TryStrToInt(s.trimmed(), v)) return 0;
  return v * factor;
}

// The radio button alone is not enough: without a product, or with one board per panel, quantities
// count as they stand. This check also keeps orderUnits from dividing by zero.
bool TfraQuoteGrid::boardsChosen() const {
  return fProduct && fProduct->BrdsOnPanel() > 1 && rbBoards->isChecked();
}

// Converts boards to whole panels, rounding up so that the panels cover the boards asked for: 10
// boards at 4 per panel give (10 + 3) / 4 = 3.
int32_t TfraQuoteGrid::orderUnits(int32_t value) const {
  if (!boardsChosen()) return value;
  const int32_t per = fProduct->BrdsOnPanel();
  return (value + per - 1) / per;
}

// The ticked lead times in working days, ascending, so entry c - 1 belongs to grid column c. Equal
// values are kept: a ticked "4 wk" and a date item also reading "4 wk" fill two columns.
std::vector<int32_t> TfraQuoteGrid::Days() const {
  std::vector<int32_t> v;
  for (int i = 0; i < cgDay->Count(); ++i)
    if (cgDay->Checked(i) && itemValue(cgDay->ItemText(i)) > 0)
      v.push_back(itemValue(cgDay->ItemText(i)));
  std::sort(v.begin(), v.end());
  if (v.size() > size_t(kMaxDays)) v.resize(kMaxDays);
  return v;
}

// The ticked quantities in order units, ascending, one per grid row. Different board counts can
// end up equal: at 4 boards per panel, 5 and 8 both become 2 and still take a row each.
std::vector<int32_t> TfraQuoteGrid::Qtys() const {
  std::vector<int32_t> v;
  for (int i = 0; i < cgQty->Count(); ++i) {
    if (!cgQty->Checked(i)) continue;
    const int32_t units = orderUnits(itemValue(cgQty->ItemText(i)));
    if (units > 0) v.push_back(units);
  }
  std::sort(v.begin(), v.end());
  if (v.size() > size_t(kMaxQtys)) v.resize(kMaxQtys);
  return v;
}

namespace {
QString joinNumbers(const std::vector<int32_t>& v) {
  QStringList s;
  for (int32_t n : v) s << QString::number(n);
  return s.join(u',');
}
}  // namespace

// Weeks come out as working days, for example "5,10,20", a form SetDayStr reads back by turning 20
// into "4 wk".
QString TfraQuoteGrid::DayStr() const {
  return joinNumbers(Days());
}
// Gives order units: with boards chosen these are panels, not the numbers on the ticked items.
QString TfraQuoteGrid::QtyStr() const {
  return joinNumbers(Qtys());
}

// Unticks from the front of the group until the limit holds, so the items further down keep their
// ticks. Each untick fires checkChanged; callers set fRebuilding first so that the handler does
// not start over.
void TfraQuoteGrid::enforceLimit(CheckLinkGroup& group, int limit) {
  for (int i = 0; i < group.Count() && group.CheckedCount() > limit; ++i)
    if (group.Checked(i)) group.SetChecked(i, false);
}

void TfraQuoteGrid::cgDayCheckBoxClick(int index) {
  if (fLoading && index == cgDay->Count() - 1) return;
  // An item still reading "Click" has no value: ticking it takes no place among the six.
  if (cgDay->Checked(index) && itemValue(cgDay->ItemText(index)) <= 0) {
    // Unticking fires this handler again with the box now clear, and that inner call rebuilds the
    // headers; hence the plain return.
    cgDay->SetChecked(index, false);
    return;
  }
  if (fRebuilding) return;
  fRebuilding = true;
  enforceLimit(*cgDay, kMaxDays);
  fRebuilding = false;
  buildDayHeaders();
}

// Rewrites the column headers, then drops the prices, which belonged to the old columns.
// OnChkChange comes last, so a listener sees the new headers and an empty grid.
void TfraQuoteGrid::buildDayHeaders() {
  const std::vector<int32_t> days = Days();
  // Each header is the text of the item with that value, in the order of Days.
  for (int c = 1; c <= kMaxDays; ++c) {
    QString text;
    if (c <= int(days.size())) {
      for (int i = 0; i < cgDay->Count(); ++i)
        if (cgDay->Checked(i) && itemValue(cgDay->ItemText(i)) == days[size_t(c - 1)]) {
          text = StripHtmlTags(cgDay->ItemText(i));
          break;
        }
    }
    grid->item(0, c)->setText(text);
  }
  Clear();
  emit OnChkChange(this);
}

// The quantity counterpart of the day handler, also run when the user switches between panels and
// boards. It cleans up the ticks under fRebuilding, then writes the row headers from scratch.
void TfraQuoteGrid::cgQtyCheckBoxClick() {
  if (fRebuilding) return;
  fRebuilding = true;
  for (int i = 0; i < cgQty->Count(); ++i)  // "Click" items take no place among the eight
    if (cgQty->Checked(i) && itemValue(cgQty->ItemText(i)) <= 0) cgQty->SetChecked(i, false);
  enforceLimit(*cgQty, kMaxQtys);
  fRebuilding = false;
  std::vector<std::pair<int32_t, int32_t>> rows;  // value, order units
  for (int i = 0; i < cgQty->Count(); ++i) {
    if (!cgQty->Checked(i)) continue;
    const int32_t v = itemValue(cgQty->ItemText(i));
    if (v > 0) rows.emplace_back(v, orderUnits(v));
  }
  // Sorted by order units, as Qtys sorts, so that header r names the quantity whose units are
  // entry r - 1 there.
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  for (int r = 1; r <= kMaxQtys; ++r) {
    QString text;
    if (r <= int(rows.size())) {
      const auto& [value, units] = rows[size_t(r - 1)];
      // With boards chosen the header shows both numbers: 10 boards at 4 per panel read "10:3".
      text =
          boardsChosen() ? QStringLiteral("%1:%2").arg(value).arg(units) : QString::number(value);
    }
    grid->item(r, 0)->setText(text);
  }
  Clear();
  emit OnChkChange(this);
}

// Fills the message only on failure. Zero and negative numbers pass on purpose, as the caller
// takes them as a request to remove the quantity.
bool TfraQuoteGrid::IsInt(const QString& text, QString& message) {
  int32_t v = 0;
  if (TryStrToInt(text.trimmed(), v)) return true;
  message = QStringLiteral("\"%1\" is not a valid integer value").arg(text);
  return false;
}

// Asks for a free item's quantity. Cancelling changes nothing; a positive number is stored and
// ticked, anything else turns the item back into "Click". It stays a link either way and can be
// edited again.
void TfraQuoteGrid::cgQtyCheckboxAnchorClick(int index) {
  TextRequest request;
  request.caption = QStringLiteral("Specify quantity");
  request.prompt = QStringLiteral("Quantity (or zero to remove)");
  const QString current = cgQty->ItemText(index);
  request.value = current == kClick ? QString() : current;
  request.validator = [](const QString& text, QString& message) { return IsInt(text, message); };
  QString entered;
  if (!InputQuery(request, entered)) return;
  const int32_t v = StrToIntDef(entered.trimmed(), 0);
  fRebuilding = true;  // the rows are rebuilt once below
  if (v > 0) {
    cgQty->SetItem(index, QString::number(v), true);
    cgQty->SetChecked(index, true);
  } else {
    cgQty->SetItem(index, kClick, true);
    cgQty->SetChecked(index, false);
  }
  fRebuilding = false;
  cgQtyCheckBoxClick();
}

// Presets the date picker from the date item and opens its calendar. An item reading "6 wk" has
// the value 30, which gives 6 weeks and a date 42 days ahead; one still reading "Click" starts at
// 12 weeks.
void TfraQuoteGrid::cgDayCheckboxAnchorClick() {
  const int date = cgDay->Count() - 1;
  // Presetting the picker must not count as a choice: dtpDateSelected and the date item's own
  // handler both return while this is set.
  fLoading = true;
  const QDate today = currentDateTime().date();
  int weeks = int(std::lround(itemValue(cgDay->ItemText(date)) / 5.0));
  if (weeks == 0) weeks = 12;
  dtp->setMinimumDate(today);  // a lead time counts from today on
  dtp->setDate(today.addDays(7 * weeks));
  fLoading = false;
  dtp->show();
  dtp->setFocus();
  // Opened as a click on its arrow opens it: the date edit has no call of its own for that.
  QStyleOptionComboBox opt;
  opt.initFrom(dtp);
  opt.editable = true;
  opt.frame = true;
  opt.subControls = QStyle::SC_All;
  const QPoint arrow = dtp->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, dtp).center();
  // Built after show(), so the position is that of the visible editor. sendEvent delivers it
  // before returning, which is why an event on the stack will do.
  QMouseEvent press(QEvent::MouseButtonPress, arrow, dtp->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dtp, &press);
}

// Only watches the calendar window being hidden and passes the event on, so the pop-up's own
// handling is unaffected.
bool TfraQuoteGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched == dtp->calendarWidget()->window()) dtp->hide();
  return QWidget::eventFilter(watched, event);
}

void TfraQuoteGrid::dtpDateSelected(const QDate& date) {
  if (fLoading) return;
  const int date_ = cgDay->Count() - 1;
  const qint64 d = std::abs(currentDateTime().date().daysTo(date));
  if (d >= 20) {
    // Calendar days become whole weeks, rounded down: 30 days ahead give "4 wk", which itemValue
    // then reads as 20 working days.
    cgDay->SetItem(date_, QStringLiteral("%1 wk").arg(d / 7), true);
    // A box emits toggled only when its state changes, so one already ticked needs its handler
    // called by hand. The branch below does the same for a box already clear.
    if (cgDay->Checked(date_))
      cgDayCheckBoxClick(date_);  // the value changed: the headers follow
    else
      cgDay->SetChecked(date_, true);
  } else {
    cgDay->SetItem(date_, kClick, true);
    if (cgDay->Checked(date_))
      cgDay->SetChecked(date_, false);
    else
      buildDayHeaders();
  }
}

// Replaces the whole selection by a comma-separated list. Each entry first looks for an item with
// the same text, then for a free "Click" item to fill; one that finds neither is skipped. For lead
// times only the last item can be filled, so just one unlisted value fits.
void TfraQuoteGrid::writeSelection(CheckLinkGroup& group, const QString& s, bool days) {
  if (group.Count() == 0) return;
  for (int i = 0; i < group.Count(); ++i) group.SetChecked(i, false);
  for (QString entry : splitCommaText(s)) {
    entry = entry.trimmed();
    if (entry.isEmpty()) continue;
    int32_t v = 0;
    // Longer lead times are listed in weeks, so the number is converted before matching: 20
    // becomes "4 wk", and 60 becomes "12 wk", which goes into the date item.
    if (days && TryStrToInt(entry, v) && v >= 20) entry = QStringLiteral("%1 wk").arg(v / 5);
    int match = -1;
    for (int i = 0; i < group.Count() && match < 0; ++i)
      if (group.ItemText(i).compare(entry, Qt::CaseInsensitive) == 0) match = i;
    for (int i = 0; i < group.Count() && match < 0; ++i)
      if (group.ItemText(i).contains(kClick)) {
        if (days && i != group.Count() - 1) continue;
        // The text has to be in place before the tick below, because the handler reads the value
        // at once and would untick an item still reading "Click".
        group.SetItem(i, entry, true);
        match = i;
      }
    if (match >= 0) group.SetChecked(match, true);  // the group's rule keeps the limit
  }
}

void TfraQuoteGrid::SetDayStr(const QString& s) {
  writeSelection(*cgDay, s, true);
}
void TfraQuoteGrid::SetQtyStr(const QString& s) {
  writeSelection(*cgQty, s, false);
}

// 0 means no selection, as column 0 holds headers and cannot be selected; SelRow works the same
// way.
int32_t TfraQuoteGrid::SelCol() const {
  const QList<QTableWidgetItem*> sel = grid->selectedItems();
  return sel.isEmpty() ? 0 : sel.first()->column();
}

int32_t TfraQuoteGrid::SelRow() const {
  const QList<QTableWidgetItem*> sel = grid->selectedItems();
  return sel.isEmpty() ? 0 : sel.first()->row();
}

// Without a selected price cell this returns a cleared quote, so callers need no separate check
// before reading it.
TtrnPriceQuote TfraQuoteGrid::SelQuote() const {
  const int32_t c = SelCol(), r = SelRow();
  if (c < 1 || c > kMaxDays || r < 1 || r > kMaxQtys) {
    TtrnPriceQuote empty;
    empty.Clear();
    return empty;
  }
  return fQuotes.GetQuote(c, r);
}

void TfraQuoteGrid::SetQuotes(const TtrnPriceQuoteArray& quotes) {
  fQuotes = quotes;
  Refresh();
}

// With three captions there is no price per panel, so the button with id 2 is the price per dm²,
// which is mode 3 in the four-caption set. No checked button counts as mode 0, the total.
int32_t TfraQuoteGrid::DisplayMode() const {
  const int index = fModes->checkedId();
  if (index < 0) return 0;
  return fModes->buttons().size() == 3 && index == 2 ? 3 : index;
}

// Formats the stored quotes again without changing them, so a new mode or the one-time cost option
// needs no new prices. Cells beyond the ticked days and quantities are left as Clear emptied them.
void TfraQuoteGrid::Refresh() {
  const int32_t days = DayCnt(), qtys = QtyCnt();
  const int32_t mode = DisplayMode();
  for (int c = 1; c <= days; ++c)
    for (int r = 1; r <= qtys; ++r)
      grid->item(r, c)->setText(
          fQuotes.GetQuote(c, r).RetailToGrid(mode, fProduct, chkNoStart->isChecked()));
}

// Empties the price cells, the selection and the stored quotes together, so that no old price can
// be selected or refreshed back. The headers stay.
void TfraQuoteGrid::Clear() {
  for (int r = 1; r <= kMaxQtys; ++r)
    for (int c = 1; c <= kMaxDays; ++c) grid->item(r, c)->setText(QString());
  grid->clearSelection();
  fQuotes.Clear();
}

// A position outside the price cells just leaves nothing selected and emits no signal.
void TfraQuoteGrid::SelectCell(int32_t col, int32_t row) {
  grid->clearSelection();
  if (col < 1 || col > kMaxDays || row < 1 || row > kMaxQtys) return;
  grid->setCurrentCell(row, col);
  grid->item(row, col)->setSelected(true);
  emit OnCellSelect(grid);
}

// Writes a price as text into the selected cell, or into the first one if none within the ticked
// range is selected. The stored quotes are not touched, so the next Refresh or Clear replaces it.
// Returns false when no day or no quantity is ticked.
bool TfraQuoteGrid::InsertPrice(float price) {
  const int32_t days = DayCnt(), qtys = QtyCnt();
  if (days == 0 || qtys == 0) return false;
  int32_t c = SelCol(), r = SelRow();
  const bool inGrid = c >= 1 && c <= days && r >= 1 && r <= qtys;
  if (!inGrid) c = r = 1;
  grid->item(r, c)->setText(FormatFloat(QStringLiteral(",0.00"), double(price), userFormat()));
  // Selected after the text is written, so a listener to OnCellSelect already finds the price in
  // the cell.
  if (!inGrid) SelectCell(c, r);
  return true;
}

namespace {

QStringList modeCaptions(int count) {
  if (count == 4)
    return {QStringLiteral("Total price"), QStringLiteral("Price per panel"),
            QStringLiteral("Price per board"), QStringLiteral("Price per dm²")};
  if (count == 3)
    return {QStringLiteral("Total price"), QStringLiteral("Price per board"),
            QStringLiteral("Price per dm²")};
  return {QStringLiteral("Total price"), QStringLiteral("Unit price")};
}

}  // namespace

// Replaces the mode buttons; each id is its caption's position, which DisplayMode relies on. The
// list must not be empty, as button 0 is checked at the end.
void TfraQuoteGrid::buildModes(const QStringList& captions) {
  // buttons() returns a list of its own, so removing and deleting while looping over it is fine.
  for (QAbstractButton* b : fModes->buttons()) {
    fModes->removeButton(b);
    delete b;
  }
  for (int i = 0; i < captions.size(); ++i) {
    auto* b = new QRadioButton(captions[i], rgMode);
    rgMode->layout()->addWidget(b);
    fModes->addButton(b, i);
  }
  // Falls back to the total price. Checking by code does not emit idClicked, so no Refresh follows
  // from here.
  fModes->button(0)->setChecked(true);
}

// Fits the price modes and the panel or board choice to the product: four modes for a panel, three
// for a board, two otherwise or for null. Only the pointer is kept, so the product has to live
// until another one or null is set.
void TfraQuoteGrid::SetProduct(TtrnProduct* product) {
  const int count = !product ? 2 : product->IsPanel() ? 4 : product->IsBoard() ? 3 : 2;
  if (count != fModes->buttons().size()) buildModes(modeCaptions(count));
  const bool changed = product != fProduct;
  fProduct = product;
  const bool boards = product && product->BrdsOnPanel() > 1;
  rgPanels->setVisible(boards);
  // The choice is hidden for such a product, so it must not stay on boards. Switching back fires
  // the toggle and rewrites the row headers, which is why fProduct is set before this.
  if (!boards && !rbPanels->isChecked()) rbPanels->setChecked(true);
  if (changed) Clear();
}

#include "moc_fraQuoteGrid.cpp"
