/*
 * Works out how many copies of a board fit a production panel and how many panels fit a raw sheet,
 * and shows the results in three grids that share one tab widget. SetFrameSet sizes the per-frame
 * arrays and FillFrameRows makes the matching grid rows, so both must run before Optimize, which
 * indexes grids and arrays by the same row number. Optimize fills the two frame grids through
 * CalcFrameCell and ends with OptimizeSheets, which fills the sheet grid through CalcSheetRow;
 * both row methods get their layout from MaxBoardsInPanel. The Sel methods then read back the
 * current row of the visible page, ShowPanel rebuilds a board as that panel, and ShowSheet builds
 * the array and paints the sheet. Lengths are int32 nanometres, while areas are shown and compared
 * in dm².
 */
#include "paneleditor/fraOptimalPnl.h"

#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "paneleditor/dlgBatchCntnrSetup.h"
#include "platform/AppPaths.h"
#include "platform/Checked.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <qdrawutil.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("Optimizer");
// Dividing each side by this before multiplying gives dm² directly: 600 mm is 6e8 nm, thus 6 dm.
constexpr double kNmPerDm = 1e8;

QString fmt(const char* pattern, double v) { return FormatFloat(QString::fromLatin1(pattern), v, userFormat()); }

// Panel areas of the frame grids: dm² below 100, then m².
QString areaText(double q) {
  if (q < 100) return fmt("0.0", q) + QStringLiteral(" dm²");
  if (q < 10000) return fmt("0.00", q / 100) + QStringLiteral(" m²");
  return fmt("0.0", q / 100) + QStringLiteral(" m²");
}

// Sheet areas; the scrap keeps one decimal of m² from 10 m² on.
QString sheetAreaText(double a, bool scrap) {
  // The steps drop decimals as the number grows: 2340 dm² reads 23.4 m², and 23400 dm² reads 234
  // m², or 234.0 m² for scrap.
  if (a < 10) return fmt("0.0", a) + QStringLiteral(" dm²");
  if (a < 100) return fmt("0", a) + QStringLiteral(" dm²");
  if (a < 1000) return fmt("0.00", a / 100) + QStringLiteral(" m²");
  if (a < 10000 || scrap) return fmt("0.0", a / 100) + QStringLiteral(" m²");
  return fmt("0", a / 100) + QStringLiteral(" m²");
}

// Rounds up, so 7 boards at 3 per panel need 3 panels. A divisor of 0, meaning nothing fits, gives
// 0 instead of a division by zero, and callers take 0 as "no result".
int32_t ceilDiv(int64_t a, int64_t b) { return b <= 0 ? 0 : int32_t(a / b + (a % b != 0 ? 1 : 0)); }

// A board of this name stands for a bin already filled: its tag is the quantity to cover, and its
// step may be a panel.
bool isFilledBin(const TQelBoard* b) {
  return b && b->Name() == QLatin1String("FCurrBin");
}

// The first column of each grid names its row: drawn like a header section (raised, the header's
// colour, centred text), whatever the row's selection.
class RowHeaderDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p,
             const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.column() != 0) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // The painter is shared with the other cells, so the pen set here must not outlast this one.
    p->save();
    p->fillRect(option.rect, option.palette.button());
    qDrawShadePanel(p, option.rect, option.palette, false, 1);
    p->setPen(option.palette.color(QPalette::ButtonText));
    p->drawText(option.rect.adjusted(2, 1, -2, -1), Qt::AlignCenter,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }
};

QTreeWidget* grid(QWidget* parent, const QStringList& captions) {
  auto* g = new QTreeWidget(parent);
  // The view does not take ownership of a delegate; making the grid its parent is what deletes it.
  g->setItemDelegateForColumn(0, new RowHeaderDelegate(g));
  g->setRootIsDecorated(false);
  g->setColumnCount(int(captions.size()));
  g->setHeaderLabels(captions);
  g->setWordWrap(true);
  return g;
}

// Fills the strip that zone 1 leaves free: zone 2 with boards turned against zone 1, zone 3 with
// boards turned like zone 1 in what zone 2 leaves. P and B already include the spacing. For P 100
// x 80, B 30 x 20, columns first and Cols1 = 2, zone 1 holds 2 x 4; the rest is 40 wide, so zone 2
// gets 2 x 2 of 20 x 30 and zone 3 gets 1 x 1 in the 40 x 20 left over.
void fillZones(TPanelRec& r, TQelPoint P, TQelPoint B, bool allow) {
  r.Cols2 = r.Rows2 = r.Cols3 = r.Rows3 = 0;
  if (!allow) return;
  if (r.ColsFirst) {
    // Cannot go negative: Cols1 is at most P.X / B.X. The same holds for Rows1 in the other
    // branch.
    const int32_t rest = P.X - r.Cols1 * B.X;
    r.Cols2 = rest / B.Y;
    r.Rows2 = P.Y / B.X;
    r.Cols3 = rest / B.X;
    r.Rows3 = (P.Y - r.Rows2 * B.X) / B.Y;
  } else {
    const int32_t rest = P.Y - r.Rows1 * B.Y;
    r.Cols2 = P.X / B.Y;
    r.Rows2 = rest / B.X;
    r.Rows3 = rest / B.Y;
    r.Cols3 = (P.X - r.Cols2 * B.Y) / B.X;
  }
}

}  // namespace

// Tries each split of the panel into a main grid and a remainder, in both directions and with the
// board both ways round, and keeps the best record. Quantity decides first, then the smaller
// Zones(), then the earlier candidate, so the board as given wins over the turned one.
TPanelRec TfraOptimalPnl::MaxBoardsInPanel(TQelPoint PanelSize,
                                           TQelPoint BoardSize,
                                           int32_t Spacing,
                                           bool AllowRotation) {
  TPanelRec best;
  best.Clear();
  // Each board is widened by one spacing, and so is the panel, because the last board in a row
  // needs no gap after it. Panel 100, board 30, spacing 5 gives 105 / 35 = 3, and 3 boards with 2
  // gaps are exactly 100.
  TQelPoint P(checkedAdd(PanelSize.X, Spacing), checkedAdd(PanelSize.Y, Spacing));
  TQelPoint B(checkedAdd(BoardSize.X, Spacing), checkedAdd(BoardSize.Y, Spacing));
  // Keeps the divisions below away from zero and from negative sizes; the caller gets the cleared
  // record.
  if (B.X <= 0 || B.Y <= 0 || P.X <= 0 || P.Y <= 0) return best;
  bool first = true;
  const auto offer = [&](const TPanelRec& c) {
    // The first candidate is taken even with a quantity of 0, so the result is a real candidate
    // from here on.
    if (first || c.Qty() > best.Qty() || (c.Qty() == best.Qty() && c.Zones() < best.Zones())) best = c;
    first = false;
  };
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass turns the whole main grid and runs whatever AllowRotation says; the flag
    // governs only the mixed zones 2 and 3 in fillZones.
    if (pass == 1) std::swap(B.X, B.Y);
    const int32_t maxCols = P.X / B.X, maxRows = P.Y / B.Y;
    // Counting down to 0 includes the layout where zone 1 is empty and zone 2 takes the whole
    // panel. ShowPanel has to handle that case.
    for (int32_t n = maxCols; n >= 0; --n) {
      TPanelRec c;
      c.Clear();
      c.ColsFirst = true;
      c.Cols1 = n;
      c.Rows1 = maxRows;
      c.RotateBrd = pass == 1;
      fillZones(c, P, B, AllowRotation);
      offer(c);
    }
    // The same search with zone 1 cut by rows: it keeps the full width, and the strip beside its
    // last row goes to zones 2 and 3.
    for (int32_t n = maxRows; n >= 0; --n) {
      TPanelRec c;
      c.Clear();
      c.ColsFirst = false;
      c.Cols1 = maxCols;
      c.Rows1 = n;
      c.RotateBrd = pass == 1;
      fillZones(c, P, B, AllowRotation);
      offer(c);
    }
  }
  return best;
}

TPanelRec TfraOptimalPnl::MaxBoardsInPanel(TQelPoint PanelSize, TQelPoint BoardSize, int32_t Spacing) const {
  return MaxBoardsInPanel(PanelSize, BoardSize, Spacing, chkRotate->isChecked());
}

// The order matters: widgets first, then the frame arrays, then the stored settings, and the
// signal connections last, so that loading the settings starts no calculation and calls no
// OnClick.
TfraOptimalPnl::TfraOptimalPnl(QWidget* AOwner, TQelFrameSet AFrames, const QString& AIniPath)
    : QWidget(AOwner), fFrameSet(std::move(AFrames)), fIniPath(AIniPath.isEmpty() ? ConfigIniPath() : AIniPath) {
  lblProd = new QLabel(QStringLiteral("Panel optimizer"), this);
  pages = new QTabWidget(this);
  eltProto = grid(pages, {QStringLiteral("Frame size"), QStringLiteral("0%"), QStringLiteral("1%"),
                          QStringLiteral("2%"), QStringLiteral("3%")});
  eltVol = grid(pages, {QStringLiteral("Frame"), QStringLiteral("pnls"), QStringLiteral("brds"), QStringLiteral("b/p"),
                        QStringLiteral("usage"), QStringLiteral("area"), QStringLiteral("ovp")});
  auto* raw = new QWidget(pages);
  eltRaw = grid(raw, {QStringLiteral("Sheet size"), QStringLiteral("pnl size"), QStringLiteral("pnl/sht"),
                      QStringLiteral("total"), QStringLiteral("area"), QStringLiteral("scrap"),
                      QStringLiteral("borders")});
  auto* proto = new QWidget(pages);
  auto* protoLayout = new QVBoxLayout(proto);
  protoLayout->addWidget(new QLabel(QStringLiteral("Overproduction"), proto));
  protoLayout->addWidget(eltProto);
  // The order of the addTab calls fixes the page numbers 0, 1 and 2 that the rest of the class
  // tests. The hidden page keeps its number, so hiding it does not shift the others.
  pages->addTab(proto, QStringLiteral("Small series"));
  pages->setTabVisible(0, false);
  pages->addTab(eltVol, QStringLiteral("Production panels"));

  lblBoard = new QLabel(QStringLiteral("160 x 100 mm"), raw);
  lblPanel = new QLabel(QStringLiteral("160 x 100 mm to 170 x 110 mm"), raw);
  lblArray = new QLabel(raw);
  spinMin = new QSpinBox(raw);
  spinMax = new QSpinBox(raw);
  // At most 100 mm per side keeps fx * 2000000 in CalcSheetRow at 200,000,000 nm, well inside 32
  // bits.
  for (QSpinBox* s : {spinMin, spinMax}) s->setRange(0, 100);
  spinCols = new QSpinBox(raw);
  spinRows = new QSpinBox(raw);
  // Starting at 1 keeps the number of boards per panel above zero, since it is used as a divisor.
  // OptimizeSheets stops its own search at the same 100.
  for (QSpinBox* s : {spinCols, spinRows}) s->setRange(1, 100);
  edtMinSize = new QDoubleSpinBox(raw);
  edtSpacing = new QDoubleSpinBox(raw);
  for (QDoubleSpinBox* e : {edtMinSize, edtSpacing}) {
    e->setDecimals(1);
    e->setRange(0, 100000);
  }
  chkRotate = new QCheckBox(QStringLiteral("Allow rotation"), raw);
  auto* inputs = new QGridLayout;
  inputs->addWidget(new QLabel(QStringLiteral("Board size:"), raw), 0, 0);
  inputs->addWidget(lblBoard, 0, 1, 1, 4);
  inputs->addWidget(new QLabel(QStringLiteral("Frame width:"), raw), 1, 0);
  inputs->addWidget(new QLabel(QStringLiteral("min"), raw), 1, 1);
  inputs->addWidget(spinMin, 1, 2);
  inputs->addWidget(new QLabel(QStringLiteral("max"), raw), 1, 3);
  inputs->addWidget(spinMax, 1, 4);
  inputs->addWidget(new QLabel(QStringLiteral("mm"), raw), 1, 5);
  inputs->addWidget(new QLabel(QStringLiteral("Panel size:"), raw), 2, 0);
  inputs->addWidget(lblPanel, 2, 1, 1, 5);
  inputs->addWidget(new QLabel(QStringLiteral("Panel array:"), raw), 3, 0);
  inputs->addWidget(spinCols, 3, 2);
  inputs->addWidget(new QLabel(QStringLiteral("x"), raw), 3, 3);
  inputs->addWidget(spinRows, 3, 4);
  inputs->addWidget(lblArray, 3, 5);  // the boards the array holds
  inputs->addWidget(new QLabel(QStringLiteral("Panel size:"), raw), 4, 0);
  inputs->addWidget(new QLabel(QStringLiteral("min"), raw), 4, 1);
  inputs->addWidget(edtMinSize, 4, 2);
  inputs->addWidget(new QLabel(QStringLiteral("mm"), raw), 4, 3);
  inputs->addWidget(new QLabel(QStringLiteral("Board spacing"), raw), 5, 0);
  inputs->addWidget(edtSpacing, 5, 2);
  inputs->addWidget(new QLabel(QStringLiteral("mm"), raw), 5, 3);
  inputs->addWidget(chkRotate, 6, 0, 1, 3);
  auto* rawLayout = new QVBoxLayout(raw);
  rawLayout->addLayout(inputs);
  rawLayout->addWidget(eltRaw);
  pages->addTab(raw, QStringLiteral("Raw material"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblProd);
  layout->addWidget(pages);

  // Passes the member through the setter to give the per-frame arrays their sizes.
  SetFrameSet(std::move(fFrameSet));
  {
    const TIniFile ini(fIniPath);
    pages->setCurrentIndex(ini.ReadInteger(kSection, QStringLiteral("Mode"), 1));
    spinMin->setValue(ini.ReadInteger(kSection, QStringLiteral("RawFrameMin"), 5));
    spinMax->setValue(ini.ReadInteger(kSection, QStringLiteral("RawFrameMax"), 10));
    edtMinSize->setValue(ini.ReadFloat(kSection, QStringLiteral("RawPanelMin"), 150));
    edtSpacing->setValue(ini.ReadFloat(kSection, QStringLiteral("RawPanelSpace"), 1.6));
    chkRotate->setChecked(ini.ReadBool(kSection, QStringLiteral("AllowRotate"), false));
  }

  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* recalculate = new QAction(QStringLiteral("&Recalculate"), this);
  // Exceptions are caught in the slot because they must not travel back through Qt's signal code.
  connect(recalculate, &QAction::triggered, this, [this] {
    try {
      Optimize();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
  addAction(recalculate);
  auto* configure = new QAction(QStringLiteral("&Configure..."), this);
  connect(configure, &QAction::triggered, this, [this] {
    try {
      TdlgBatchCntnrSetup dlg(this, fFrameSet);
      dlg.setWindowTitle(QStringLiteral("Panel setup"));
      dlg.SetBatchPanelVisible(false);
      dlg.exec();
      // The stored set is read again however the dialog was closed. Arrays, then rows, then
      // calculation: Optimize would otherwise index rows that do not match the new set.
      SetFrameSet(LoadStoredFrameSet());
      FillFrameRows();
      Optimize();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
  addAction(configure);

  // Shared reaction to the raw material inputs. With rederive set, OptimizeSheets works out the
  // columns and rows afresh; without it the numbers in the two spin boxes stand. Nothing is
  // calculated while there is no board.
  const auto rawChange = [this](bool rederive) {
    if (!fBoard) return;
    if (rederive) fArrayDerived = false;
    try {
      OptimizeSheets();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
    if (OnClick && !fProdNr.isEmpty()) OnClick(eltRaw->currentItem() ? eltRaw : nullptr);
  };
  // A change of frame width or array size keeps the array as entered.
  for (QSpinBox* s : {spinMin, spinMax, spinCols, spinRows})
    connect(s, &QSpinBox::valueChanged, this, [rawChange] { rawChange(false); });
  // Minimum size and spacing decide how many boards the array needs, so a change here drops the
  // current array and derives a new one.
  for (QDoubleSpinBox* e : {edtMinSize, edtSpacing})
    connect(e, &QDoubleSpinBox::valueChanged, this, [rawChange] { rawChange(true); });
  // clicked comes from the user's action only, not from setChecked in code.
  connect(chkRotate, &QCheckBox::clicked, this, [rawChange] { rawChange(false); });
  connect(pages, &QTabWidget::currentChanged, this, [this] {
    if (!OnClick || fProdNr.isEmpty()) return;
    // A row selected on the page being left must not count as the selection when the user returns
    // to it.
    for (QTreeWidget* g : {eltProto, eltVol, eltRaw}) g->setCurrentItem(nullptr);
    OnClick(nullptr);
  });
  for (QTreeWidget* g : {eltProto, eltVol, eltRaw})
    connect(g, &QTreeWidget::currentItemChanged, this, [this, g] {
      if (!OnClick || fProdNr.isEmpty()) return;
      // The listener gets a grid only if it is the one on the visible page and has a current row;
      // a change in a hidden grid is reported as null.
      QTreeWidget* active = pages->currentIndex() == 0 ? eltProto : pages->currentIndex() == 1 ? eltVol : eltRaw;
      OnClick(g == active && active->currentItem() ? g : nullptr);
    });
}

// Stores the page and the raw material inputs under the keys the constructor reads. With the board
// pointer cleared first, a late change signal ends at the first test of rawChange.
TfraOptimalPnl::~TfraOptimalPnl() {
  fBoard = nullptr;
  try {
    TIniFile ini(fIniPath);
    ini.WriteInteger(kSection, QStringLiteral("Mode"), pages->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("RawFrameMin"), spinMin->value());
    ini.WriteInteger(kSection, QStringLiteral("RawFrameMax"), spinMax->value());
    ini.WriteFloat(kSection, QStringLiteral("RawPanelMin"), edtMinSize->value());
    ini.WriteFloat(kSection, QStringLiteral("RawPanelSpace"), edtSpacing->value());
    ini.WriteBool(kSection, QStringLiteral("AllowRotate"), chkRotate->isChecked());
  } catch (const Exception&) {
    // An unwritable configuration file loses the settings; a destructor cannot tell.
  }
}

// The arrays indexed by frame row always have one entry per frame definition.
void TfraOptimalPnl::SetFrameSet(TQelFrameSet AFrames) {
  fFrameSet = std::move(AFrames);
  const size_t frames = fFrameSet.FItems.size();
  fPanelArray.assign(frames, TPanelRec());
  // Four entries per row, one for each overproduction column, at index column - 1. The production
  // pass uses index 0 of the same area and usage arrays.
  fDm2Array.assign(frames, std::vector<float>(4, 0));
  fPctArray.assign(frames, std::vector<float>(4, 0));
  fProtoPanels.assign(frames, std::vector<int32_t>(4, 0));
  fProtoPerPanel.assign(frames, 0);
}

void TfraOptimalPnl::Initialize() {
  FillFrameRows();
  LoadSheetSet();
}

// Returns to the state without a product. The product number goes first, since the selection
// handlers stay silent while it is empty, and emptying the grids below may change the current
// item. Setting fFrameIdx to -1 makes SelFrame ask for a frame definition again.
void TfraOptimalPnl::Clear() {
  fProdNr.clear();
  fProdLay = fProdQty = fFrameIdx = -1;
  fBestPct = 0;
  fBestDm2 = 100000;
  lblProd->setText(QStringLiteral("Panel optimizer"));
  FillFrameRows();
  fBoard = nullptr;
  fBoardBox = TQelBox();
  fProd = nullptr;
}

void TfraOptimalPnl::FillFrameRows() {
  eltProto->clear();
  eltVol->clear();
  for (const TQelFrame& f : fFrameSet.FItems) {
    for (QTreeWidget* g : {eltProto, eltVol}) {
      auto* item = new QTreeWidgetItem(g, QStringList{f.Descr});
      item->setToolTip(0, f.GetSizeString());
      item->setTextAlignment(0, Qt::AlignCenter);
    }
  }
  // The frame's name whole ("Demo 18 x 24 in"): the other columns are short numbers.
  for (QTreeWidget* g : {eltProto, eltVol}) g->resizeColumnToContents(0);
}

// The layer count is kept for SelFrame, which compares it with the frame definitions when there is
// no board to ask. Names and tooltips are written again, but no figures are recalculated.
void TfraOptimalPnl::SetProdLay(int32_t Value) {
  fProdLay = Value;
  for (int i = 0; i < eltProto->topLevelItemCount() && i < int(fFrameSet.FItems.size()); ++i)
    for (QTreeWidget* g : {eltProto, eltVol}) {
      g->topLevelItem(i)->setText(0, fFrameSet.FItems[size_t(i)].Descr);
      g->topLevelItem(i)->setToolTip(0, fFrameSet.FItems[size_t(i)].GetSizeString());
    }
}

// Keeps the pointer without taking ownership and stores the size of the step's box, so a step
// changed later needs another call. A null board or one without a step leaves an empty box. The
// next OptimizeSheets derives a new array for the new size.
void TfraOptimalPnl::SetBoard(TQelBoard* ABoard) {
  fBoard = ABoard;
  fBoardBox = ABoard && ABoard->Step() ? ABoard->Step()->BoundBox() : TQelBox();
  fArrayDerived = false;
}

// Renews the extra quantities in the column tags along with the captions. It has to come before
// Optimize, which adds those tags to the quantity.
void TfraOptimalPnl::SetProdQty(int32_t Value) {
  fProdQty = Value;
  lblProd->setText(QStringLiteral("Panel optimizer"));
  for (int c = 2; c <= 4; ++c) SetColumnCaption(c, fColArray[size_t(c)]);
}

// Sets a column's tag, the number of extra boards, and a caption that shows it. From 100 boards
// on, c is a percentage: 2 at 250 boards gives "2% (5)". Below 100, c is the number of boards
// itself and the percentage is derived: 2 at 50 boards gives "4% (2)". Without a quantity the tag
// is 0.
void TfraOptimalPnl::SetColumnCaption(int column, int32_t c) {
  QString caption;
  if (fProdQty <= 0) {
    fColTags[size_t(column)] = 0;
    caption = QString::number(c) + QStringLiteral("%");
  } else if (fProdQty >= 100) {
    fColTags[size_t(column)] = int32_t(Round(double(c) * fProdQty / 100));
    caption = QStringLiteral("%1% (%2)").arg(c).arg(fColTags[size_t(column)]);
  } else {
    fColTags[size_t(column)] = c;
    caption = QStringLiteral("%1% (%2)").arg(Round((double(c) + fProdQty) / fProdQty * 100 - 100)).arg(c);
  }
  eltProto->headerItem()->setText(column, caption);
}

// Without a board, the product's size and area stand in for it.
TQelPoint TfraOptimalPnl::boardSize() const {
  if (!fBoard && fProd) return {fProd->SizeXQel(), fProd->SizeYQel()};
  if (fBoardBox.ZeroExtent()) return {};
  return {fBoardBox.GetWidth(), fBoardBox.GetHeight()};
}

double TfraOptimalPnl::boardAreaDm2() const {
  if (!fBoard && fProd) return fProd->Area();
  if (!fBoard || !fBoard->Step()) return 0;
  // 1e16 is kNmPerDm squared. The absolute value is taken because a signed polygon area depends on
  // the direction of its outline.
  return double(std::llabs(fBoard->Step()->FProfile.Area())) / 1e16;
}

// Calculates one cell of the small series grid, or one whole row of the production grid when
// production is set, and updates the running best values that Optimize compares with afterwards.
void TfraOptimalPnl::CalcFrameCell(int row, int column, bool production) {
  // The quantity to cover: a filled bin brings its own in the tag, production takes the ordered
  // quantity, and a small series adds the extra boards of its column.
  const int32_t s = isFilledBin(fBoard) ? fBoard->Tag()
                    : production        ? fProdQty
                                        : fProdQty + fColTags[size_t(column)];
  const TQelFrame& frame = fFrameSet.FItems[size_t(row)];
  const TPanelRec arr = MaxBoardsInPanel(frame.GetClientSize(), boardSize(), frame.RouteDiam);
  // Stored before the test below, so the record matches the current board even when the row stays
  // blank.
  if (production) fPanelArray[size_t(row)] = arr;
  const int32_t qty = arr.Qty();
  const int32_t n = qty == 0 || s <= 0 ? 0 : ceilDiv(s, qty);
  // Optimize has already blanked the cell, and leaving here keeps the best values free of cells
  // without panels.
  if (n == 0) return;
  const double q = double(frame.GetArea(0)) * n;
  const double a = boardAreaDm2();
  // Usage differs by page: production counts the boards that fit a panel, a small series only
  // those asked for. With 1 dm² boards, 5 dm² panels, 4 per panel and 10 wanted, 3 panels are
  // needed: production shows 4 / 5 = 80%, the small series 10 / 15 = 66.7%.
  const double r = production ? a * qty / double(frame.GetArea(0)) * 100 : a * s / q * 100;
  if (production) {
    QTreeWidgetItem* item = eltVol->topLevelItem(row);
    item->setText(1, QString::number(n));
    item->setText(2, QString::number(int64_t(n) * qty));
    item->setText(3, QString::number(qty));
    item->setText(4, fmt("0.0", r) + QStringLiteral("%"));
    item->setText(5, areaText(q));
    // Overproduction in percent: 3 panels of 4 boards for an order of 10 give 12 / 10, thus 20%.
    // Up to 0.05 either way the cell stays blank, as it would read as zero.
    const double k = (double(n) * qty / s - 1) * 100;
    item->setText(6, std::fabs(k) <= 0.05 ? QString() : fmt(k < 100 ? "0.0" : "0", k) + QStringLiteral("%"));
  } else {
    QTreeWidgetItem* item = eltProto->topLevelItem(row);
    item->setText(column, QStringLiteral("%1 panels\n%2%\n%3").arg(n).arg(fmt("0.0", r), areaText(q)));
    fProtoPanels[size_t(row)][size_t(column - 1)] = n;
    fProtoPerPanel[size_t(row)] = qty;
  }
  fDm2Array[size_t(row)][size_t(column - 1)] = float(q);
  fPctArray[size_t(row)][size_t(column - 1)] = float(r);
  fBestPct = std::max(fBestPct, float(r));
  fBestDm2 = std::min(fBestDm2, float(q));
}

void TfraOptimalPnl::mark(QTreeWidgetItem* item, int column, bool on) {
  // An empty brush restores the normal background. Highlighted recognises a mark by this very
  // colour, so both must take it from the same palette.
  item->setBackground(column, on ? QBrush(goodGroundColour(eltProto->palette())) : QBrush());
  if (on) item->setTextAlignment(column, Qt::AlignCenter);
}

bool TfraOptimalPnl::Highlighted(const QTreeWidgetItem* item, int column) const {
  return item->background(column).style() != Qt::NoBrush &&
         item->background(column).color() == goodGroundColour(eltProto->palette());
}

// Recalculates the three pages for the current board, quantity and frame set. Each pass needs its
// cells finished before marking starts, because a cell can only be compared once the best value of
// the whole grid is known.
void TfraOptimalPnl::Optimize() {
  const int frames = int(fFrameSet.FItems.size());
  for (int r = 0; r < frames; ++r) {  // a quantity of 0 or less leaves every cell without panels
    for (int c = 1; c <= 4; ++c) {
      eltProto->topLevelItem(r)->setText(c, QString());
      mark(eltProto->topLevelItem(r), c, false);
      fProtoPanels[size_t(r)][size_t(c - 1)] = 0;
      fDm2Array[size_t(r)][size_t(c - 1)] = 0;
      fPctArray[size_t(r)][size_t(c - 1)] = 0;
    }
    for (int c = 1; c <= 6; ++c) {
      eltVol->topLevelItem(r)->setText(c, QString());
      mark(eltVol->topLevelItem(r), c, false);
    }
  }
  // Start values that a first result replaces: usage can only rise from 0 and area only fall from
  // 100000. Marking is skipped unless both have moved.
  fBestPct = 0;
  fBestDm2 = 100000;
  // Small series first, marks included: the production pass overwrites index 0 of fDm2Array and
  // fPctArray, which belongs to the first column here.
  for (int r = 0; r < frames; ++r)
    for (int c = 1; c <= 4; ++c) CalcFrameCell(r, c, false);
  if (fBestPct > 0 && fBestDm2 < 100000)
    for (int r = 0; r < frames; ++r)
      for (int c = 1; c <= 4; ++c)
        if (fProtoPanels[size_t(r)][size_t(c - 1)] > 0)
          mark(eltProto->topLevelItem(r), c,
               fPctArray[size_t(r)][size_t(c - 1)] > fBestPct - 1 || fDm2Array[size_t(r)][size_t(c - 1)] < fBestDm2 + 1);
  // The production grid has its own best values; those of the small series count only the boards
  // asked for and cannot be compared with them.
  fBestPct = 0;
  fBestDm2 = 100000;
  for (int r = 0; r < frames; ++r) CalcFrameCell(r, 1, true);
  if (fBestPct > 0 && fBestDm2 < 100000)
    for (int r = 0; r < frames; ++r) {
      QTreeWidgetItem* item = eltVol->topLevelItem(r);
      if (item->text(1).isEmpty()) continue;
      // Less than one percentage point below the best usage counts as equally good: with a best of
      // 80, 79.5 is marked and 79 is not. The area column allows less than 1 dm² in the same way.
      mark(item, 4, fBestPct < fPctArray[size_t(r)][0] + 1);
      mark(item, 5, fBestDm2 > fDm2Array[size_t(r)][0] - 1);
    }
  OptimizeSheets();
}

// Reads the Width and Height lines, each a comma-separated list in millimetres, and pairs them by
// position. Other lines are ignored, a repeated key takes its last line, and surplus entries of
// the longer list are dropped. Returns false when no usable pair is left.
bool TfraOptimalPnl::SetSheetSet(const QString& AContent) {
  eltRaw->clear();
  fSheets.clear();
  const QStringList lines = AContent.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  QString widths, heights;
  for (const QString& l : lines) {
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (l.left(eq).trimmed().compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0) widths = l.mid(eq + 1);
    if (l.left(eq).trimmed().compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0) heights = l.mid(eq + 1);
  }
  const QStringList w = widths.split(QLatin1Char(',')), h = heights.split(QLatin1Char(','));
  for (qsizetype i = 0; i < std::min(w.size(), h.size()); ++i) {
    const int wmm = w[i].trimmed().toInt(), hmm = h[i].trimmed().toInt();
    // Text that is not a number converts to 0 and is skipped here too. A skipped pair gets neither
    // a grid row nor an entry in fSheets, so the two keep the same numbering.
    if (wmm <= 0 || hmm <= 0 || wmm > 2147 || hmm > 2147) continue;  // nm must fit 32 bits
    auto* item = new QTreeWidgetItem(eltRaw);
    // The inches are rounded to whole numbers: 610 x 460 mm shows 24" x 18".
    item->setText(0, QStringLiteral("%1 x %2\n(%3\" x %4\")").arg(wmm).arg(hmm).arg(fmt("0", wmm / 25.4), fmt("0", hmm / 25.4)));
    item->setTextAlignment(0, Qt::AlignCenter);
    SheetRow row;
    row.Sheet = TQelPoint(wmm * 1000000, hmm * 1000000);
    fSheets.push_back(row);
  }
  // One layout record per sheet row, to be filled by CalcSheetRow.
  fSheetArray.assign(fSheets.size(), TPanelRec());
  return !fSheets.empty();
}

void TfraOptimalPnl::LoadSheetSet() {
  MemTable* t = nullptr;
  try {
    t = dmBrowserZIV().GetTemplate(QStringLiteral("SheetSet"));
  } catch (const Exception&) {
    t = nullptr;  // no server: the same as no sheet set
  }
  if (!t || t->IsEmpty()) {
    ShowMsg(QStringLiteral("Failed to download raw material sheet set"), MsgKind::Error);
    // The sheet rows stay as they were, since SetSheetSet has not been called.
    return;
  }
  SetSheetSet(t->FieldByName(QStringLiteral("content")).AsString());
}

// Settles the array of boards that makes up one panel, then calculates each sheet row with it. The
// array is either derived from the minimum panel size or taken from the spin boxes, depending on
// fArrayDerived.
void TfraOptimalPnl::OptimizeSheets() {
  // The length the boards themselves must reach: the minimum panel size less the narrowest frame
  // on both sides, so 150 mm with a 5 mm frame leaves 140 mm.
  const int32_t L = roundToNm((edtMinSize->value() - 2.0 * spinMin->value()) * 1e6);
  const int32_t d = roundToNm(edtSpacing->value() * 1e6);
  const TQelPoint b = boardSize();
  int64_t width, height;
  if (fArrayDerived) {
    // One spacing per board, less the one after the last: 3 boards of 60 mm at 1.6 mm give 3 x
    // 61.6 - 1.6 = 183.2 mm.
    width = int64_t(b.X + d) * spinCols->value() - d;
    height = int64_t(b.Y + d) * spinRows->value() - d;
  } else {
    lblBoard->setText(fmt("0.0", b.X / 1e6) + QStringLiteral(" x ") + fmt("0.0", b.Y / 1e6) + QStringLiteral(" mm"));
    int cols = 1, rows = 1;
    // Each direction starts with one board and grows until it reaches L. A 60 mm board at 1.6 mm
    // spacing and L = 140 goes 60, 121.6, 183.2 and stops at 3. A side of zero stays at one board,
    // and 100 is the limit.
    width = b.X;
    height = b.Y;
    while (b.X > 0 && width < L && cols < 100) width += int64_t(b.X) + d, ++cols;
    while (b.Y > 0 && height < L && rows < 100) height += int64_t(b.Y) + d, ++rows;
    // Without the blockers, setValue would signal a change and enter this method again before
    // fArrayDerived is set.
    const QSignalBlocker c(spinCols), r(spinRows);
    spinCols->setValue(cols);
    spinRows->setValue(rows);
    fArrayDerived = true;
  }
  // The sums above are 64-bit because up to 100 boards can pass the 32-bit range; they are
  // narrowed only once complete.
  fArraySize = TQelPoint(checkedNarrow<int32_t>(width), checkedNarrow<int32_t>(height));
  lblArray->setText(QStringLiteral("= ") + QString::number(spinCols->value() * spinRows->value()));
  const double wmm = width / 1e6, hmm = height / 1e6;
  lblPanel->setText(QStringLiteral("from ") + fmt("0.0", 2.0 * spinMin->value() + wmm) + QStringLiteral(" x ") +
                    fmt("0.0", 2.0 * spinMin->value() + hmm) + QStringLiteral(" mm  to  ") +
                    fmt("0.0", 2.0 * spinMax->value() + wmm) + QStringLiteral(" x ") +
                    fmt("0.0", 2.0 * spinMax->value() + hmm) + QStringLiteral(" mm"));
  for (int row = 0; row < int(fSheets.size()); ++row) CalcSheetRow(row);
  HighlightSheetRows();
}

// Finds the frame widths that put the most panels on one sheet, then the sheets, areas and scrap
// for the ordered quantity. The layout record is stored in any case, the figures and texts only
// when there is a result.
void TfraOptimalPnl::CalcSheetRow(int row) {
  SheetRow& s = fSheets[size_t(row)];
  TPanelRec best;
  best.Clear();
  TQelPoint panel;
  int32_t bestX = 0, bestY = 0;
  bool first = true;
  // Runs from the widest frame to the narrowest, and only a strictly larger quantity replaces the
  // best. Among equal results the widest frame therefore wins, first in X, then in Y.
  for (int fx = spinMax->value(); fx >= spinMin->value(); --fx)
    for (int fy = spinMax->value(); fy >= spinMin->value(); --fy) {
      const TQelPoint p(checkedAdd(fArraySize.X, fx * 2000000), checkedAdd(fArraySize.Y, fy * 2000000));
      // No spacing: panels lie edge to edge on the sheet, while the spacing between boards is
      // already part of the array size.
      const TPanelRec c = MaxBoardsInPanel(s.Sheet, p, 0);
      if (first || c.Qty() > best.Qty()) {
        best = c;
        panel = p;
        bestX = fx;
        bestY = fy;
        first = false;
      }
    }
  fSheetArray[size_t(row)] = best;
  const int32_t perPanel = spinCols->value() * spinRows->value();
  // Panels to make, then sheets to cut. For 100 boards at 6 per panel that is 17 panels; at 6
  // panels per sheet, 3 sheets, which give T = 18 panels.
  const int32_t needed = perPanel == 1 ? fProdQty : ceilDiv(fProdQty, perPanel);
  const int32_t qty = best.Qty();
  const int32_t sheets = ceilDiv(needed, qty);
  if (qty == 0 || sheets <= 0) return;  // the row keeps its texts
  const int32_t T = checkedMul(qty, sheets);
  const double A = s.Sheet.X / kNmPerDm * (s.Sheet.Y / kNmPerDm) * sheets;
  // Scrap is what lies outside the panels, so panel frames do not count as scrap. Three 600 x 600
  // mm sheets are 108 dm²; 18 panels of 250 x 200 mm take 90, which leaves 18 dm².
  const double scrap = A - panel.X / kNmPerDm * (panel.Y / kNmPerDm) * T;
  s.Total = T;
  s.PerSheet = qty;
  s.Sheets = sheets;
  // Cut to whole dm² for the comparison in HighlightSheetRows; the texts below use the unrounded
  // values.
  s.AreaDm2 = int64_t(A);
  s.ScrapDm2 = int64_t(scrap);
  s.FrameX = bestX;
  s.FrameY = bestY;
  s.Computed = true;
  QTreeWidgetItem* item = eltRaw->topLevelItem(row);
  item->setText(1, fmt("0", panel.X / 1e6) + QStringLiteral("x") + fmt("0", panel.Y / 1e6));
  item->setText(2, QString::number(qty) + (perPanel > 1 ? QStringLiteral("\n(%1)").arg(int64_t(qty) * perPanel) : QString()));
  item->setText(3, QStringLiteral("%1 / %2").arg(sheets).arg(T) +
                       (perPanel > 1 ? QStringLiteral("\n(%1)").arg(int64_t(T) * perPanel) : QString()));
  item->setText(4, sheetAreaText(A, false));
  item->setText(5, sheetAreaText(scrap, true) + QStringLiteral("\n") + fmt("0.0", A > 0 ? scrap / A * 100 : 0) + QStringLiteral("%"));
  item->setText(6, QString::number(bestX));
}

// Finds the least panel total, area and scrap, each on its own, so the three marks may fall on
// different rows. Rows without a total are left out of the search, and -1 means no value found
// yet.
void TfraOptimalPnl::HighlightSheetRows() {
  int64_t minT = -1, minA = -1, minS = -1;
  for (const SheetRow& s : fSheets) {
    if (s.Total <= 0) continue;
    if (minT < 0 || s.Total < minT) minT = s.Total;
    if (minA < 0 || s.AreaDm2 < minA) minA = s.AreaDm2;
    if (minS < 0 || s.ScrapDm2 < minS) minS = s.ScrapDm2;
  }
  if (minT < 0 || minA < 0 || minS < 0) return;
  for (int row = 0; row < int(fSheets.size()); ++row) {
    const SheetRow& s = fSheets[size_t(row)];
    QTreeWidgetItem* item = eltRaw->topLevelItem(row);
    // The values are whole numbers, so these limits mark rows up to 1 panel, 9 dm² and 1 dm² above
    // the least.
    mark(item, 3, s.Total > 0 && s.Total < minT + 2);
    mark(item, 4, s.Total > 0 && s.AreaDm2 < minA + 10);
    mark(item, 5, s.Total > 0 && s.ScrapDm2 < minS + 2);
  }
}

// Gives the frame for the panel to build. The first two pages return the definition of the current
// row, or of the first row when none is current. The sheet page combines a definition with the
// size and spacing found by the optimizer, and may have to ask the user which one.
TQelFrame TfraOptimalPnl::SelFrame() const {
  const int page = pages->currentIndex();
  if (page < 2) {
    const QTreeWidget* g = page == 0 ? eltProto : eltVol;
    const int row = g->currentItem() ? g->indexOfTopLevelItem(g->currentItem()) : 0;
    return row >= 0 && row < int(fFrameSet.FItems.size()) ? fFrameSet.FItems[size_t(row)] : TQelFrame();
  }
  // A raw-material panel: the chosen definition's objects (none without one) at the row's size.
  if (fFrameIdx == -1) {
    const int layers = fBoard && fBoard->Step() ? fBoard->Step()->GetCopperLayerCount() : fProdLay;
    std::vector<int> candidates;
    for (int i = 0; i < int(fFrameSet.FItems.size()); ++i)
      if (fFrameSet.FItems[size_t(i)].Layers == layers) candidates.push_back(i);
    // Set before the question, so the "Empty frame" button, or no definition with this layer
    // count, ends as no frame.
    fFrameIdx = -1000;
    if (candidates.size() == 1) {
      fFrameIdx = candidates[0];
    } else if (candidates.size() > 1) {
      QStringList buttons;
      for (int i : candidates) buttons << fFrameSet.FItems[size_t(i)].Descr;
      buttons << QStringLiteral("Empty frame");
      const int answer = ShowMsg(QStringLiteral("Select a frame definition for the panel.\n\nThe published panel will "
                                                "include frame objects from the selected frame but the panel size "
                                                "will be as specified by the panel optimizer"),
                                 MsgKind::Confirm, buttons, false, QStringLiteral("Select frame"));
      // The answer is counted from mrFirstCommand in the order of the buttons, so it indexes
      // candidates. "Empty frame" comes last, one past the end, and fails the range test.
      const int chosen = answer - mrFirstCommand;
      if (chosen >= 0 && chosen < int(candidates.size())) fFrameIdx = candidates[size_t(chosen)];
    }
  }
  // No frame chosen: the first definition without its frame objects (its identifier, fill and
  // layer count still hold).
  const bool chosen = fFrameIdx >= 0 && fFrameIdx < int(fFrameSet.FItems.size());
  TQelFrame frame = chosen                      ? fFrameSet.FItems[size_t(fFrameIdx)]
                    : fFrameSet.FItems.empty() ? TQelFrame()
                                               : fFrameSet.FItems[0];
  if (!chosen) frame.Clear();
  QTreeWidgetItem* item = eltRaw->currentItem();
  if (!item) return frame;
  const int row = eltRaw->indexOfTopLevelItem(item);
  const SheetRow& s = fSheets[size_t(row)];
  frame.Index = row;
  frame.Descr = item->text(0).replace(QLatin1Char('\n'), QStringLiteral(", "));
  frame.PanelSize = fArraySize;
  // The box holds four border widths here, not coordinates; ShowPanel reads W and S as the left
  // and bottom margins.
  frame.PanelFrame = TQelBox(s.FrameX * 1000000, s.FrameY * 1000000, s.FrameX * 1000000, s.FrameY * 1000000);
  frame.RouteDiam = roundToNm(edtSpacing->value() * 1e6);
  return frame;
}

TPanelRec TfraOptimalPnl::SelPanelRec() const {
  const int page = pages->currentIndex();
  const QTreeWidget* g = page == 0 ? eltProto : page == 1 ? eltVol : eltRaw;
  if (!g->currentItem()) return TPanelRec();
  const auto row = size_t(g->indexOfTopLevelItem(g->currentItem()));
  // Both frame pages use the same record, because the layout depends on the frame and the board
  // and not on the quantity.
  return page < 2 ? fPanelArray[row] : fSheetArray[row];
}

int32_t TfraOptimalPnl::SelPnlQty() const {
  const int page = pages->currentIndex();
  const QTreeWidget* g = page == 0 ? eltProto : page == 1 ? eltVol : eltRaw;
  if (!g->currentItem()) return 0;
  const auto row = size_t(g->indexOfTopLevelItem(g->currentItem()));
  // The small series page reports its first quantity column, whichever cell was clicked.
  if (page == 0) return fProtoPanels[row][0];
  // Reads the number that CalcFrameCell wrote; a blank cell converts to 0.
  if (page == 1) return g->currentItem()->text(1).toInt();
  return fSheets[row].Sheets;
}

int32_t TfraOptimalPnl::SelBrdQty() const {
  const int page = pages->currentIndex();
  const QTreeWidget* g = page == 0 ? eltProto : page == 1 ? eltVol : eltRaw;
  if (!g->currentItem()) return 0;
  const auto row = size_t(g->indexOfTopLevelItem(g->currentItem()));
  if (page == 0) return checkedMul(fProtoPanels[row][0], fProtoPerPanel[row]);
  if (page == 1) return g->currentItem()->text(2).toInt();
  // Sheets times panels per sheet times boards per panel. It counts the boards produced, which may
  // be more than the quantity ordered.
  return checkedMul(checkedMul(fSheets[row].Sheets, fSheets[row].PerSheet), spinCols->value() * spinRows->value());
}

TQelPoint TfraOptimalPnl::SelSheet() const {
  if (pages->currentIndex() != 2 || !eltRaw->currentItem()) return {};
  return fSheets[size_t(eltRaw->indexOfTopLevelItem(eltRaw->currentItem()))].Sheet;
}

// Replaces the board's step with a panel that holds it, laid out as the selected record says. The
// main zone is made by EmbedStep, the remaining zones are added as instances, and finally the
// whole group is centred in the frame.
void TfraOptimalPnl::ShowPanel(TQelBoard& brd) {
  // A single board only, or a filled bin, which may be a panel.
  if (!brd.Step() || (dynamic_cast<TQelStepContainer*>(brd.Step()) && !isFilledBin(&brd))) return;
  const TQelFrame frame = SelFrame();
  const TPanelRec rec = SelPanelRec();
  // With zone 1 empty, zone 2 becomes the main grid, and its boards are turned the opposite way to
  // RotateBrd.
  const bool zone2Main = rec.Cols1 <= 0 || rec.Rows1 <= 0;
  const int32_t cols = zone2Main ? rec.Cols2 : rec.Cols1, rows = zone2Main ? rec.Rows2 : rec.Rows1;
  const bool mainTurned = zone2Main ? !rec.RotateBrd : rec.RotateBrd;
  // Leaves before the step is detached, so a board that cannot be laid out keeps its step.
  if (cols <= 0 || rows <= 0) return;
  const int32_t rd = frame.RouteDiam;
  // The board gives up its step here and has none until the next statement returns it inside the
  // panel.
  std::unique_ptr<TQelStepItem> own = brd.SetStep(nullptr);
  brd.SetStep(TQelStepItem::EmbedStep(std::move(own), cols, rows, rd, frame.PanelFrame, TQelPoint(rd, rd), false,
                                      false, false, false, PCSNormal, false, mainTurned, true, false, false));
  auto* panel = static_cast<TQelStepContainer*>(brd.Step());
  panel->MakeInstanceNeighbourLists();
  TQelStepItem* board = panel->FEmbeddeds.First();
  // Taken from the unturned board; the cell function swaps the two for a quarter turn.
  const int64_t w = board->BoundBox().GetWidth(), h = board->BoundBox().GetHeight();
  // The pitch of a cell: the board's turned size plus the spacing.
  const auto cell = [&](bool turned) { return turned ? std::pair{h + rd, w + rd} : std::pair{w + rd, h + rd}; };
  const auto addZone = [&](int64_t x0, int64_t y0, int32_t zc, int32_t zr, bool turned) {
    const auto [cx, cy] = cell(turned);
    for (int32_t i = 0; i < zc; ++i)
      for (int32_t j = 0; j < zr; ++j) {
        // A board turned a quarter lies west of its location: it is located at its cell's east edge.
        const int64_t x = x0 + i * cx + (turned ? h : 0), y = y0 + j * cy;
        panel->AddInstance(board, TQelPoint(checkedNarrow<int32_t>(x), checkedNarrow<int32_t>(y)), turned ? 90.f : 0.f,
                           false);
      }
  };
  const int64_t fx = frame.PanelFrame.W, fy = frame.PanelFrame.S;
  const auto [c1x, c1y] = cell(rec.RotateBrd);
  const auto [c2x, c2y] = cell(!rec.RotateBrd);
  // Zone 1 takes no room when it is empty. Zone 2 then starts at the frame's corner, and zone 3 is
  // placed relative to that.
  const int64_t zone1W = zone2Main ? 0 : rec.Cols1 * c1x, zone1H = zone2Main ? 0 : rec.Rows1 * c1y;
  const int64_t z2x = rec.ColsFirst ? fx + zone1W : fx, z2y = rec.ColsFirst ? fy : fy + zone1H;
  // Skipped when zone 2 was already made as the main grid, as its boards would be placed twice.
  if (!zone2Main && rec.Cols2 > 0 && rec.Rows2 > 0) addZone(z2x, z2y, rec.Cols2, rec.Rows2, !rec.RotateBrd);
  if (rec.Cols3 > 0 && rec.Rows3 > 0) {
    // Follows fillZones: zone 3 lies beyond zone 2 in Y when columns come first, and beyond it in
    // X otherwise.
    const int64_t z3x = rec.ColsFirst ? z2x : z2x + rec.Cols2 * c2x;
    const int64_t z3y = rec.ColsFirst ? z2y + rec.Rows2 * c2y : z2y;
    addZone(z3x, z3y, rec.Cols3, rec.Rows3, rec.RotateBrd);
  }
  panel->SetBoundBox(TQelBox(0, 0, frame.PanelSize.X, frame.PanelSize.Y));
  const TQelBox boards = panel->FInstances.BoundBox();
  const TQelPoint client = frame.GetClientSize();
  // Left margin plus half the free width, less where the boards start now. With margin 5, client
  // width 100 and boards 90 wide starting at 7, the shift is 5 + 5 - 7 = 3, so they start at 10
  // with 5 free on each side.
  const int64_t dx = fx + (int64_t(client.X) - boards.GetWidth()) / 2 - boards.W;
  const int64_t dy = fy + (int64_t(client.Y) - boards.GetHeight()) / 2 - boards.S;
  panel->MoveAllInstances(TQelPoint(checkedNarrow<int32_t>(dx), checkedNarrow<int32_t>(dy)));
}

// Does two separate jobs: it turns the board's step into the plain array of one panel, and it
// paints the sheet with its panels. A null image skips the painting. Without a selected row or a
// board the image is only whitened, at its present size.
void TfraOptimalPnl::ShowSheet(TQelBoard* brd, QImage* bmp) {
  QTreeWidgetItem* item = eltRaw->currentItem();
  const int row = item ? eltRaw->indexOfTopLevelItem(item) : -1;
  const SheetRow* s = row >= 0 ? &fSheets[size_t(row)] : nullptr;
  if (brd && s && brd->Step() &&
      (!dynamic_cast<TQelStepContainer*>(brd->Step()) || isFilledBin(brd))) {
    const int32_t d = roundToNm(edtSpacing->value() * 1e6);
    const TQelBox margins(s->FrameX * 1000000, s->FrameY * 1000000, s->FrameX * 1000000, s->FrameY * 1000000);
    std::unique_ptr<TQelStepItem> own = brd->SetStep(nullptr);
    // The array is a single grid of columns and rows; the zones of the sheet's layout concern
    // whole panels and appear only in the picture.
    brd->SetStep(TQelStepItem::EmbedStep(std::move(own), spinCols->value(), spinRows->value(), d, margins,
                                         TQelPoint(d, d), false, false, false, false, PCSNormal, false, false, true,
                                         false, false));
    static_cast<TQelStepContainer*>(brd->Step())->MakeInstanceNeighbourLists();
  }
  if (!bmp) return;
  if (!s || !brd) {
    bmp->fill(Qt::white);
    return;
  }
  // The picture's scale is one pixel per millimetre, with a margin of 10 pixels around the sheet.
  const int sw = int(s->Sheet.X / 1000000), sh = int(s->Sheet.Y / 1000000);
  *bmp = QImage(sw + 20, sh + 20, QImage::Format_RGB32);
  // A newly made QImage has undefined pixels until it is filled.
  bmp->fill(Qt::white);
  QPainter p(bmp);
  const TPanelRec rec = fSheetArray[size_t(row)];
  // A panel is the array plus the frame on both sides. FrameX and FrameY are whole millimetres, so
  // they serve as pixels unchanged.
  const int pw = int(std::lround(fArraySize.X / 1e6)) + 2 * s->FrameX;
  const int ph = int(std::lround(fArraySize.Y / 1e6)) + 2 * s->FrameY;
  // The sheet's array of panels as MaxBoardsInPanel laid it: zone 1 in the record's turn, zone 2
  // turned against it, zone 3 like zone 1, from the sheet's top-left corner.
  const auto size = [&](bool turned) { return turned ? QSize(ph, pw) : QSize(pw, ph); };
  const auto zone = [&](int x0, int y0, int zc, int zr, bool turned) {
    const QSize c = size(turned);
    for (int i = 0; i < zc; ++i)
      for (int j = 0; j < zr; ++j) DrawSheetPanel(p, QRect(x0 + i * c.width(), y0 + j * c.height(), c.width(), c.height()), turned, *s);
  };
  const QSize c1 = size(rec.RotateBrd), c2 = size(!rec.RotateBrd);
  zone(10, 10, rec.Cols1, rec.Rows1, rec.RotateBrd);
  // The same zone geometry as in ShowPanel, except that Y runs downwards here. Zones with a count
  // of 0 need no test, since their loops do not run.
  const int z2x = rec.ColsFirst ? 10 + rec.Cols1 * c1.width() : 10;
  const int z2y = rec.ColsFirst ? 10 : 10 + rec.Rows1 * c1.height();
  zone(z2x, z2y, rec.Cols2, rec.Rows2, !rec.RotateBrd);
  zone(rec.ColsFirst ? z2x : z2x + rec.Cols2 * c2.width(), rec.ColsFirst ? z2y + rec.Rows2 * c2.height() : z2y, rec.Cols3,
       rec.Rows3, rec.RotateBrd);
  // Drawn last so that the red outline of the sheet stays visible over the panels' edges.
  p.setPen(QPen(Qt::red, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(QPoint(10, 10), QPoint(sw + 10, sh + 10)));
}

// Draws one panel with its boards and writes its width along the bottom and its height up the left
// edge, in millimetres. The caller passes a rectangle already turned; this method turns what lies
// inside it.
void TfraOptimalPnl::DrawSheetPanel(QPainter& p, QRect panel, bool turned, const SheetRow& row) const {
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(panel);
  const double bw = fBoardBox.GetWidth() / 1e6, bh = fBoardBox.GetHeight() / 1e6, d = edtSpacing->value();
  // A quarter turn swaps the frame widths, the counts and the board's sides together; swapping
  // only some of them would put the boards outside the rectangle.
  const int fx = turned ? row.FrameY : row.FrameX, fy = turned ? row.FrameX : row.FrameY;
  const int cols = turned ? spinRows->value() : spinCols->value(), rows = turned ? spinCols->value() : spinRows->value();
  const double w = turned ? bh : bw, h = turned ? bw : bh;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(Qt::lightGray));  // silver
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j)
      p.drawRect(QRectF(panel.left() + fx + i * (w + d), panel.top() + fy + j * (h + d), w, h));
  QFont font = p.font();
  font.setPixelSize(16);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(panel.left(), panel.bottom() - 20, panel.width(), 20), Qt::AlignHCenter | Qt::AlignBottom,
             QString::number(panel.width()));
  p.save();
  // After moving to the bottom left corner and turning by -90 degrees, X runs up the left edge and
  // Y into the panel, so the text box covers a 20 pixel strip inside that edge.
  p.translate(panel.left(), panel.bottom());
  p.rotate(-90);
  p.drawText(QRect(0, 0, panel.height(), 20), Qt::AlignHCenter | Qt::AlignTop, QString::number(panel.height()));
  p.restore();
}

#include "moc_fraOptimalPnl.cpp"
