// The "Test coupon properties" page: the impedance coupon composed of traces, the registration
// control coupon and another board placed as a coupon. Placing is the pointer's.

#include "paneleditor/QelPanelPages.h"

#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/ZStylePictures.h"
#include "paneleditor/dlgChooseCoupon.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

// The index is the style number, 0 to 6, which also numbers RadioButtonZ, ImageZ and the pictures
// of ZStylePicture. A change of order here must be made in all of them, and in the style tests
// further down.
const char* const kZHints[7] = {"Single-ended microstrip\r\nSignal above plane",
                                "Single-ended microstrip\r\nSignal below plane",
                                "Single-ended stripline",
                                "Differential microstrip\r\nSignal above plane",
                                "Differential microstrip\r\nSignal below plane",
                                "Differential stripline\r\nEdge-coupled",
                                "Differential stripline\r\nBroadside-coupled"};

// Styles 3, 4 and 5 are pairs lying side by side in one layer. The single-ended styles 0 to 2 and
// the broadside pair 6 take no spacing, and ButtonZAddClick writes 0 for them.
bool hasSpacing(int style) { return style >= 3 && style <= 5; }

}  // namespace

// The controls are created first, then filled by FillZLayers and connected last, so filling them
// sets off no handler of this page.
void PanelEditorPages::buildCouponPage(QWidget* page) {
  auto* v = new QGridLayout(page);
  auto* z = new QGroupBox(QStringLiteral("IPC-2221 Z coupon"));
  z->setObjectName(QStringLiteral("GroupBoxZCoupon"));
  GroupBoxZCoupon = z;
  auto* g = new QGridLayout(z);
  g->addWidget(new QLabel(QStringLiteral("Signal style:")), 0, 0, 1, 4);
  for (int i = 0; i < 7; ++i) {
    // Each style is a radio button and, beside it, the picture of its cross-section, which
    // chooses the style when clicked.
    auto* r = new QRadioButton;
    // Object names count from 1 while styles count from 0: RadioButtonZ1 and ImageZ1 stand for
    // style 0.
    r->setObjectName(QStringLiteral("RadioButtonZ%1").arg(i + 1));
    r->setToolTip(QLatin1String(kZHints[i]));
    r->setAccessibleName(
        QString::fromLatin1(kZHints[i]).replace(QStringLiteral("\r\n"), QStringLiteral(", ")));
    auto* picture = new QToolButton;
    picture->setObjectName(QStringLiteral("ImageZ%1").arg(i + 1));
    picture->setToolTip(QLatin1String(kZHints[i]));
    picture->setIcon(QIcon(QPixmap::fromImage(ZStylePicture(i))));
    picture->setIconSize(ZStylePicture(i).size());
    picture->setAutoRaise(true);
    picture->setFocusPolicy(Qt::NoFocus);  // the radio button takes the keys
    RadioButtonZ.push_back(r);
    ImageZ.push_back(picture);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(0);
    cell->addWidget(r);
    cell->addWidget(picture);
    cell->addStretch(1);
    // Four styles to a row, below the caption in row 0: style 5 lands in row 2, column 1.
    g->addLayout(cell, 1 + i / 4, i % 4);
    // The clicked signal comes from the user and not from setChecked, so code that checks a button
    // itself has to call RadioButtonZ1Click too, as ImageZ1Click does.
    connect(r, &QRadioButton::clicked, this, [this] { RadioButtonZ1Click(); });
    connect(picture, &QToolButton::clicked, this, [this, i] { ImageZ1Click(i); });
  }
  RadioButtonZ[0]->setChecked(true);
  g->addWidget(new QLabel(QStringLiteral("Signal layer")), 3, 0, 1, 2);
  ComboBoxZLayer = new QComboBox;
  ComboBoxZLayer->setObjectName(QStringLiteral("ComboBoxZLayer"));
  g->addWidget(ComboBoxZLayer, 3, 2, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Width")), 4, 0);
  NumberBoxZWidth = new QSpinBox;
  NumberBoxZWidth->setObjectName(QStringLiteral("NumberBoxZWidth"));
  NumberBoxZWidth->setRange(75, 1500);
  NumberBoxZWidth->setValue(150);
  g->addWidget(NumberBoxZWidth, 4, 1);
  auto* spaceLabel = new QLabel(QStringLiteral("Spacing"));
  spaceLabel->setObjectName(QStringLiteral("LabelZSpace"));
  g->addWidget(spaceLabel, 4, 2);
  NumberBoxZSpace = new QSpinBox;
  NumberBoxZSpace->setObjectName(QStringLiteral("NumberBoxZSpace"));
  NumberBoxZSpace->setRange(75, 1500);
  NumberBoxZSpace->setValue(150);
  // Style 0 is checked at the start and has no spacing.
  NumberBoxZSpace->setEnabled(false);
  g->addWidget(NumberBoxZSpace, 4, 3);
  g->addWidget(new QLabel(QStringLiteral("Signal trace (µm):")), 5, 0, 1, 4);
  ElXTreeZCoupon = new QTreeWidget;
  ElXTreeZCoupon->setObjectName(QStringLiteral("ElXTreeZCoupon"));
  ElXTreeZCoupon->setHeaderLabels({QStringLiteral("Layer"), QStringLiteral("Width"), QStringLiteral("Spacing"),
                                   QStringLiteral("Trace")});
  // The hidden fourth column keeps the trace as text. It is what ButtonZAddClick compares new
  // traces with and what ComposeZCoupon reads back, so the visible columns are for display.
  ElXTreeZCoupon->setColumnHidden(3, true);
  ElXTreeZCoupon->setColumnWidth(0, 90);
  ElXTreeZCoupon->setColumnWidth(1, 50);
  ElXTreeZCoupon->setRootIsDecorated(false);
  ElXTreeZCoupon->setContextMenuPolicy(Qt::CustomContextMenu);
  ElXTreeZCoupon->setMaximumHeight(140);
  g->addWidget(ElXTreeZCoupon, 6, 0, 1, 4);
  ButtonZAdd = new QPushButton(QStringLiteral("Add to\r\ncoupon"));
  ButtonZAdd->setObjectName(QStringLiteral("ButtonZAdd"));
  ButtonZPlace = toolButton("ButtonZPlace", QStringLiteral("Place"), 2);
  ButtonZRemove = new QPushButton(QStringLiteral("Clear all"));
  ButtonZRemove->setObjectName(QStringLiteral("ButtonZRemove"));
  g->addWidget(ButtonZAdd, 7, 0), g->addWidget(ButtonZPlace, 7, 1), g->addWidget(ButtonZRemove, 7, 2);
  v->addWidget(z, 0, 0);
  auto* reg = new QGroupBox(QStringLiteral("Registration control coupon"));
  auto* r = new QHBoxLayout(reg);
  ButtonPlaceCoupon = toolButton("ButtonPlaceCoupon", QStringLiteral("Place"), 2);
  ButtonRemoveCoupon = new QPushButton(QStringLiteral("Clear all"));
  ButtonRemoveCoupon->setObjectName(QStringLiteral("ButtonRemoveCoupon"));
  r->addWidget(ButtonPlaceCoupon), r->addWidget(ButtonRemoveCoupon);
  v->addWidget(reg, 1, 0);
  auto* brd = new QGroupBox(QStringLiteral("Board as coupon"));
  auto* b = new QHBoxLayout(brd);
  ButtonBoardCouponPlace = toolButton("ButtonBoardCouponPlace", QStringLiteral("Place"), 2);
  ButtonBoardCouponRemove = new QPushButton(QStringLiteral("Clear all"));
  ButtonBoardCouponRemove->setObjectName(QStringLiteral("ButtonBoardCouponRemove"));
  b->addWidget(ButtonBoardCouponPlace), b->addWidget(ButtonBoardCouponRemove);
  v->addWidget(brd, 2, 0);
  // This needs the layer box and all seven style buttons to exist. Two layers are the starting
  // point, which leaves the stripline styles disabled until a larger count is set.
  FillZLayers(2);

  connect(ButtonZAdd, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonZAddClick(); }); });
  connect(ButtonZPlace, &QToolButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveClick(ButtonZPlace); }); });
  connect(ButtonZRemove, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonZRemoveClick(); }); });
  connect(ButtonPlaceCoupon, &QToolButton::clicked, this, [this] { ButtonRemoveClick(ButtonPlaceCoupon); });
  connect(ButtonRemoveCoupon, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveCouponClick(); }); });
  connect(ButtonBoardCouponPlace, &QToolButton::clicked, this,
          [this] { guardedCall([&] { ButtonBoardCouponPlaceClick(); }); });
  connect(ButtonBoardCouponRemove, &QPushButton::clicked, this,
          [this] { guardedCall([&] { ButtonBoardCouponRemoveClick(); }); });
  connect(ElXTreeZCoupon, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    PopulateZTraceMenu(menu);
    // The position arrives in the coordinates of the tree's viewport, not of the tree with its
    // header. The menu lives on the stack, which works because exec returns after it has closed.
    menu.exec(ElXTreeZCoupon->viewport()->mapToGlobal(at));
  });
}

// The menu is filled apart from being shown, and its entries are enabled by the state of the list
// at that moment: one needs a current row, the other at least one row.
void PanelEditorPages::PopulateZTraceMenu(QMenu& menu) {
  QAction* del = menu.addAction(QStringLiteral("Delete"));
  QAction* all = menu.addAction(QStringLiteral("Delete all"));
  del->setEnabled(ElXTreeZCoupon->currentItem() != nullptr);
  all->setEnabled(ElXTreeZCoupon->topLevelItemCount() > 0);
  connect(del, &QAction::triggered, this, [this] { guardedCall([&] { mnuZDeleteClick(); }); });
  connect(all, &QAction::triggered, this, [this] { guardedCall([&] { mnuZDeleteAllClick(); }); });
}

void PanelEditorPages::FillZLayers(int layerCount) {
  // A count below 2 is raised to 2, so top and bottom are both listed. Four layers give Copper
  // top, Cu Inner 1, Cu Inner 2 and Copper bot.
  fZLayerCount = std::max(layerCount, 2);
  // Clearing and refilling would otherwise send index changes for a half-filled list.
  const QSignalBlocker block(ComboBoxZLayer);
  ComboBoxZLayer->clear();
  ComboBoxZLayer->addItem(QStringLiteral("Copper top"));
  for (int i = 1; i <= fZLayerCount - 2; ++i) ComboBoxZLayer->addItem(QStringLiteral("Cu Inner ") + QString::number(i));
  ComboBoxZLayer->addItem(QStringLiteral("Copper bot"));
  ComboBoxZLayer->setCurrentIndex(0);
  // Styles 2, 5 and 6 are the striplines, whose signal runs between planes, so they need at least
  // four copper layers.
  for (int style : {2, 5, 6}) {
    RadioButtonZ[size_t(style)]->setEnabled(fZLayerCount > 3);
    ImageZ[size_t(style)]->setEnabled(fZLayerCount > 3);
  }
  // A disabled style must not stay chosen, so the choice falls back to style 0.
  if (!RadioButtonZ[2]->isEnabled())
    for (int style : {2, 5, 6})
      if (RadioButtonZ[size_t(style)]->isChecked()) RadioButtonZ[0]->setChecked(true);
}

namespace {
int checkedStyle(const std::vector<QRadioButton*>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->isChecked()) return int(i);
  // Style 0 stands in when no button is checked, so callers may use the result as an index without
  // testing it.
  return 0;
}
}  // namespace

void PanelEditorPages::ImageZ1Click(int style) {
  // The picture can be asked for a style that the layer count rules out; the radio button's state
  // decides, so both ways of choosing follow one rule.
  if (style < 0 || size_t(style) >= RadioButtonZ.size() ||
      !RadioButtonZ[size_t(style)]->isEnabled())
    return;
  RadioButtonZ[size_t(style)]->setChecked(true);
  RadioButtonZ1Click();
}

void PanelEditorPages::RadioButtonZ1Click() {
  const int style = checkedStyle(RadioButtonZ);
  NumberBoxZSpace->setEnabled(hasSpacing(style));
  if (auto* l = Control("LabelZSpace")) l->setEnabled(hasSpacing(style));
  // The enabled state of style 2 tells whether the board has more than three layers, as
  // FillZLayers set it.
  const bool stripline = RadioButtonZ[2]->isEnabled();
  ComboBoxZLayer->setEnabled(stripline);
  // Without inner signal layers the style itself settles the layer: styles 1 and 4, with the
  // signal below the plane, take the last entry, and the others take the first. The box is locked,
  // so it merely shows the result.
  if (!stripline) ComboBoxZLayer->setCurrentIndex(style == 1 || style == 4 ? ComboBoxZLayer->count() - 1 : 0);
  fForm.RefreshComponentsStatus();
}

void PanelEditorPages::ButtonZAddClick() {
  ReleaseToolButtons();
  const int style = checkedStyle(RadioButtonZ);
  if (ElXTreeZCoupon->topLevelItemCount() >= ZCouponMaxTraces) {
    ShowMsg(QStringLiteral("An impedance coupon holds at most %1 structures").arg(ZCouponMaxTraces), MsgKind::Error);
    return;
  }
  // The text reads style, layer count, signal layer counted from 1, width, spacing. Style 3 on the
  // top of a four-layer board with width 150 and spacing 200 gives 3,4,1,150,200.
  QString text = QString::number(style) + QLatin1Char(',') + QString::number(fZLayerCount) + QLatin1Char(',') +
                 QString::number(ComboBoxZLayer->currentIndex() + 1) + QLatin1Char(',') +
                 QString::number(NumberBoxZWidth->value()) + QLatin1Char(',') +
                 (hasSpacing(style) ? QString::number(NumberBoxZSpace->value()) : QStringLiteral("0"));
  TZTraceRec t = TZTraceRec::Create(text);
  // A negative style marks a text the record refused, and FailMsg then holds the reason.
  if (t.Style < 0) {
    ShowMsg(t.FailMsg(), MsgKind::Error);
    return;
  }
  // Each listed trace is rebuilt from its hidden text. The lambda reads t by reference, so the
  // second call below sees the changed wing.
  const auto conflicts = [&] {
    for (int i = 0; i < ElXTreeZCoupon->topLevelItemCount(); ++i)
      if (t.Conflict(TZTraceRec::Create(ElXTreeZCoupon->topLevelItem(i)->text(3)))) return true;
    return false;
  };
  if (conflicts()) {
    // The second wing takes a trace that shares its layer with one on the first.
    text += QStringLiteral(",T");
    // The flag and the added T must go together: the flag serves the second comparison here, the
    // text is what later reads of the row see.
    t.Wing = true;
    if (conflicts()) {
      ShowMsg(QStringLiteral("The specified impedance trace parameters are in conflict with an existing trace in the "
                             "coupon"),
              MsgKind::Error);
      // A conflict on both wings leaves the list as it was.
      return;
    }
  }
  // Giving the tree as parent appends the row and makes the tree its owner, so it is created after
  // the last check that can refuse the trace.
  auto* row = new QTreeWidgetItem(ElXTreeZCoupon);
  row->setText(0, ComboBoxZLayer->currentText());
  row->setData(0, Qt::UserRole, style);
  row->setIcon(0, QIcon(QPixmap::fromImage(ZStylePicture(style))));
  row->setToolTip(0, QLatin1String(kZHints[style]));
  row->setText(1, QString::number(NumberBoxZWidth->value()));
  row->setData(1, Qt::UserRole, NumberBoxZWidth->value());
  if (hasSpacing(style)) {
    row->setText(2, QString::number(NumberBoxZSpace->value()));
    row->setData(2, Qt::UserRole, NumberBoxZSpace->value());
  }
  row->setText(3, text);
  fForm.RefreshComponentsStatus();
}

void PanelEditorPages::mnuZDeleteClick() {
  // Taking the item out hands its ownership to the caller, and the temporary pointer deletes it at
  // the end of the statement.
  if (QTreeWidgetItem* it = ElXTreeZCoupon->currentItem())
    std::unique_ptr<QTreeWidgetItem>(ElXTreeZCoupon->takeTopLevelItem(ElXTreeZCoupon->indexOfTopLevelItem(it)));
  fForm.RefreshComponentsStatus();
}

void PanelEditorPages::mnuZDeleteAllClick() {
  ElXTreeZCoupon->clear();
  fForm.RefreshComponentsStatus();
}

void PanelEditorPages::ComposeZCoupon() {
  // The record is built afresh from the list, so traces deleted since the last call drop out.
  fZCouponRec.Clear();
  for (int i = 0; i < ElXTreeZCoupon->topLevelItemCount(); ++i)
    fZCouponRec.Add(TZTraceRec::Create(ElXTreeZCoupon->topLevelItem(i)->text(3)));
  // Depth in mm that the coupon needs in the frame; a trace on the second wing makes it deeper.
  const double need = fZCouponRec.GetHasWing() ? 14.5 : 10;
  // The widest side counts, as one side with enough room is sufficient.
  const double m = std::max({fForm.NumberBoxFrameN->value(), fForm.NumberBoxFrameE->value(),
                             fForm.NumberBoxFrameW->value(), fForm.NumberBoxFrameS->value()});
  const double rw = fForm.GetRouteWidth() / 1e6;
  // The route takes its width from the margin. With a route of 2 mm and a coupon of 10, a margin
  // of 12 passes without a question, while 11 leaves 9 and asks.
  if (need <= m - rw) return;
  MessageRequest q;
  q.kind = MsgKind::Confirm;
  q.caption = QStringLiteral("Place Z Coupon");
  q.text = QStringLiteral("The panel frame appears to be too small for the coupon.\r\nWhich side(s) of the panel frame "
                          "should be increased?");
  q.buttons = {QStringLiteral("Left\r\nIncrease the left frame width"),
               QStringLiteral("Right\r\nIncrease the right frame width"),
               QStringLiteral("Left and right\r\nIncrease the left and right frame widths"),
               QStringLiteral("Top\r\nIncrease the top frame width"),
               QStringLiteral("Bottom\r\nIncrease the bottom frame width"),
               QStringLiteral("Top and bottom\r\nIncrease the top and bottom frame widths"),
               QStringLiteral("All\r\nIncrease the frame widths on all four sides"),
               QStringLiteral("None\r\nThere is enough space for the coupon, due to non-rectangular boards. Do not "
                              "change any frame widths.")};
  const int r = ShowMsg(q);
  // Answers count from 100 in the order of the buttons, so 100 to 106 name sides to widen. The
  // last button, 107, and other results leave the margins as they are.
  if (r < 100 || r > 106) return;
  // The new margin just passes the test above: 10 + 2 = 12 mm in that example.
  const double width = need + rw;
  const bool west = r == 100 || r == 102 || r == 106, east = r == 101 || r == 102 || r == 106;
  const bool north = r == 103 || r == 105 || r == 106, south = r == 104 || r == 105 || r == 106;
  const bool was = fForm.fPanelizing;
  fForm.fPanelizing = true;  // one rebuild for all margins
  if (west) fForm.NumberBoxFrameW->setValue(width);
  if (east) fForm.NumberBoxFrameE->setValue(width);
  if (north) fForm.NumberBoxFrameN->setValue(width);
  if (south) fForm.NumberBoxFrameS->setValue(width);
  // The former value is put back, not false, in case a caller had set it already. It has to happen
  // before the single PanelChange below.
  fForm.fPanelizing = was;
  fForm.PanelChange(fForm.NumberBoxFrameW);
}

void PanelEditorPages::ButtonZRemoveClick() {
  ReleaseToolButtons();
  // The facade returns how many it removed; with none there is nothing to redraw.
  if (manip().RemoveZCoupon() > 0) redraw();
}

void PanelEditorPages::ButtonRemoveCouponClick() {
  ReleaseToolButtons();
  if (manip().RemoveCoupon() > 0) redraw();
}

void PanelEditorPages::ButtonBoardCouponRemoveClick() {
  ReleaseToolButtons();
  if (manip().RemoveBrdCoupon() > 0) redraw();
}

void PanelEditorPages::ButtonBoardCouponPlaceClick() {
  // The button is a toggle and this runs for both directions. The board is chosen when it goes
  // down; letting it up just resets the pointer state below.
  if (ButtonBoardCouponPlace->isChecked()) {
    // The widest margin is the size limit for the choice. The 0.0 keeps it from going negative,
    // which ProdChooserModel::SetMaxSize takes as no limit.
    const double m = std::max({0.0, fForm.NumberBoxFrameN->value(), fForm.NumberBoxFrameE->value(),
                               fForm.NumberBoxFrameW->value(), fForm.NumberBoxFrameS->value()});
    fBrdCouponRec = TdlgChooseCoupon::Execute(float(m));
  }
  viewer()->SetUseCrossHair(false);
  // A composed impedance coupon is dropped, so it does not remain pending beside the board chosen
  // here.
  fZCouponRec.Clear();
  fForm.RefreshComponentsStatus();
}
