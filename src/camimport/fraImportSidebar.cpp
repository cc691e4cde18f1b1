/*
 * Shows a board's layer stack as a painted list under a copper build chooser, and reports what the
 * user changes through optional callbacks. The layers live in fStack; repaintStack turns them into
 * fLayout and the pixel sizes, paintStack draws from those stored values, and RowAt uses the same
 * values to turn a point back into a layer. FQuiet stops layout and painting while the stack is
 * changing, so it must be off again before repaintStack is called. fSyncing keeps values written
 * into the combo and spin box from coming back as user edits.
 */
#include "fraImportSidebar.h"

#include "geometry/QelLayers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Layer colours are $00BBGGRR.
QColor tcolor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// tcolor takes red from the lowest byte, so 0xAAFFF4 gives red 0xF4, green 0xFF and blue 0xAA.
constexpr int32_t kBoardColor = 0xAAFFF4;
constexpr int32_t kCopperColor = 0x6DB4E7;
}  // namespace

// The scrolled surface of the frame. It keeps no state of its own: as a nested friend it reads the
// frame's private stack and layout and hands mouse events back to it.
class TfraImportSidebar::TPaintBox final : public QWidget {
public:
  // Tracking delivers moves without a pressed button, so FMousePos follows the pointer at all
  // times.
  explicit TPaintBox(TfraImportSidebar* owner) : QWidget(owner), fOwner(owner) { setMouseTracking(true); }

protected:
  void paintEvent(QPaintEvent*) override {
    // fLayout holds indexes into the stack's layers and is not recomputed while quiet, so painting
    // now could use indexes that no longer fit.
    if (fOwner->FQuiet) return;
    QPainter p(this);
    fOwner->paintStack(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Stored before the popup opens: popupChosen looks up the layer under this point once an entry
    // is picked.
    fOwner->FMousePos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) fOwner->click(fOwner->FMousePos);
    else if (e->button() == Qt::RightButton) fOwner->pop->popup(e->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override { fOwner->FMousePos = e->position().toPoint(); }
  void enterEvent(QEnterEvent*) override {
    if (fOwner->OnMouseEnter) fOwner->OnMouseEnter(fOwner);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* he = static_cast<QHelpEvent*>(e);
      const int i = fOwner->RowAt(he->pos());
      if (i >= 0 && !fOwner->fStack.Lays().Lays[size_t(i)].Filename.isEmpty())
        QToolTip::showText(he->globalPos(), fOwner->fStack.Lays().Lays[size_t(i)].Filename, this);
      else
        QToolTip::hideText();
      // Tooltip events end here in both cases, so QWidget's own tooltip handling does not run.
      return true;
    }
    return QWidget::event(e);
  }

private:
  TfraImportSidebar* fOwner;
};

TfraImportSidebar::TfraImportSidebar(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  pnlTop = new QWidget(this);
  // The panel and the scroll area report mouse entry through eventFilter; the paint box does so in
  // its own enterEvent.
  pnlTop->installEventFilter(this);
  auto* h = new QHBoxLayout(pnlTop);
  h->setContentsMargins(2, 2, 2, 2);
  cmb = new QComboBox(pnlTop);
  // An entry's position is the build number given to fStack.SetBuild and read back from
  // fStack.Build(), so the order must not change on its own.
  cmb->addItems({QStringLiteral("No Copper layers"), QStringLiteral("Single Layer , Copper Bottom"),
                 QStringLiteral("Single Layer , Copper Top"), QStringLiteral("Double Layer"), QStringLiteral("Multi Layer")});
  spin = new QSpinBox(pnlTop);
  spin->setRange(4, 30);
  spin->setValue(4);
  spin->setToolTip(QStringLiteral("Number of copper layers in board"));
  h->addWidget(cmb, 1);
  h->addWidget(spin);
  v->addWidget(pnlTop);
  sb = new QScrollArea(this);
  sb->installEventFilter(this);
  // The paint box keeps the fixed size repaintStack gives it, and the area scrolls when it does
  // not fit.
  sb->setWidgetResizable(false);
  pb = new TPaintBox(this);
  sb->setWidget(pb);
  v->addWidget(sb, 1);

  // The unit of the whole drawing: rows, drill columns and check boxes are all one FLayerHt in
  // size.
  FLayerHt = fontMetrics().height() + 2;

  pop = new QMenu(this);
  // The object name is what MenuItem and popupChosen go by. The tag only matters for the numbered
  // copper entries.
  const auto add = [&](const char* name, const QString& caption, int tag) {
    QAction* a = pop->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setData(tag);
    return a;
  };
  add("mnuLayerTop", QStringLiteral("Show top layers"), 0);
  add("mnuLayerBottom", QStringLiteral("Show bottom layers"), 0);
  add("mnuLayerAll", QStringLiteral("Show all layers"), 0);
  add("mnuLayerNone", QStringLiteral("Hide all layers"), 0);
  pop->addSeparator();
  // The temporary Latin-1 buffer lives until the end of the statement, and add copies the name
  // before that.
  for (int n = 1; n <= 10; ++n)
    add(QStringLiteral("mnuLayer%1").arg(n).toLatin1().constData(), QStringLiteral("Show layer %1").arg(n), n);
  add("mnuLayerContour", QStringLiteral("Show contour"), 256);
  add("mnuLayerDrill", QStringLiteral("Show drills"), 512);
  pop->addSeparator();
  add("mnuColorLayer", QStringLiteral("Change layer color..."), 0);
  add("mnuColorDrill", QStringLiteral("Change drill hole color..."), 0);
  add("mnuColorDefault", QStringLiteral("Restore default colors"), 0);
  add("mnuColorClassic", QStringLiteral("Restore classic colors"), 0);
  // The copper count can change between two openings, so the numbered entries are sorted out each
  // time. With 4 copper layers, entries 1 to 4 show and 5 to 10 are hidden.
  connect(pop, &QMenu::aboutToShow, this, [this] {
    for (int n = 1; n <= 10; ++n) MenuItem(QStringLiteral("mnuLayer%1").arg(n))->setVisible(n <= fStack.CopperLayers());
  });
  connect(pop, &QMenu::triggered, this, [this](QAction* a) { popupChosen(a); });

  connect(cmb, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (fSyncing) return;
    fStack.SetBuild(i, spin->value());
    applyBuild();
  });
  connect(spin, &QSpinBox::valueChanged, this, [this](int n) {
    if (fSyncing) return;
    fStack.SetBuild(cmb->currentIndex(), n);
    applyBuild();
  });
  // Comes last because it writes to the combo, the spin box and the paint box, which must exist by
  // then.
  Clear();
}

// Returns null for a name no entry has.
QAction* TfraImportSidebar::MenuItem(const QString& name) const {
  for (QAction* a : pop->actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

void TfraImportSidebar::Clear() {
  FQuiet = true;
  fStack.Clear();
  controlsFromStack();
  FQuiet = false;
  // Unreported: "New product" clears the bar after resetting the product, which must stay as
  // after showing (masks "None") rather than take the double-sided defaults.
  applyBuild(false);
}

// Both setters emit their change signals at once, inside the call; fSyncing makes the two handlers
// ignore them.
void TfraImportSidebar::controlsFromStack() {
  fSyncing = true;
  cmb->setCurrentIndex(fStack.Build());
  spin->setValue(fStack.Spin());
  fSyncing = false;
}

// Run after the build may have changed. The controls are rewritten from the stack first, so they
// show the build it settled on and not merely what was asked for.
void TfraImportSidebar::applyBuild(bool notify) {
  controlsFromStack();
  spin->setVisible(fStack.Build() == cbMulti);
  repaintStack();
  if (notify && OnCuCount) OnCuCount(cmb);
}

void TfraImportSidebar::SetCopperLayers(int32_t n) {
  fStack.SetCopperLayers(n);
  applyBuild();
}

void TfraImportSidebar::Link(int32_t ID, const QString& AFilename, int32_t Depth) {
  const int build = fStack.Build(), spinValue = fStack.Spin();
  fStack.Link(ID, AFilename, Depth);
  // Only a changed build is reported: the owner re-applies its solder mask defaults on each
  // report, which would undo a mask the user set to "None" whenever another file is linked.
  applyBuild(build != fStack.Build() || spinValue != fStack.Spin());
}

void TfraImportSidebar::Unlink(int32_t ID) {
  fStack.Unlink(ID);
  repaintStack();
}

// When the stack reports no change, there is neither a repaint nor a callback.
void TfraImportSidebar::SetVisibility(int32_t ID, bool vis) {
  if (!fStack.SetVisibility(ID, vis)) return;
  repaintStack();
  visChanged(pb);
}

void TfraImportSidebar::ChangeDepth(int32_t ID, int32_t Depth) {
  if (fStack.ChangeDepth(ID, Depth)) repaintStack();
}

// Unlike SetVisibility and the popup entries, this does not fire OnVisChange.
void TfraImportSidebar::ShowSide(bool Bottom) {
  FQuiet = true;
  fStack.ShowSide(Bottom);
  FQuiet = false;
  repaintStack();
}

// Pending events run inside this call with the new flag already set, so other handlers may run
// before it returns.
void TfraImportSidebar::SetQuiet(bool quiet) {
  FQuiet = quiet;
  QCoreApplication::processEvents();
  if (!quiet) repaintStack();
}

void TfraImportSidebar::visChanged(QObject* sender) {
  if (OnVisChange) OnVisChange(sender);
}

void TfraImportSidebar::repaintStack() {
  if (FQuiet) return;
  fLayout = fStack.Layout(FLayerHt);
  FLayersTop = fLayout.headerRows * FLayerHt;
  int widest = 0;
  const QFontMetrics fm = fontMetrics();
  // Drill names are written upright in their own columns, so they do not widen the label column.
  for (const TLay& l : fStack.Lays().Lays)
    if (!l.IsDrillRow()) widest = std::max(widest, fm.horizontalAdvance(TQelLayerID(l.LayerID).LayerName()));
  FLabelWidth = widest + FLayerHt;
  FDrillsLeft = FLabelWidth;
  // The four extra row heights hold the swatch (2.5) and the check box (1) with some room left.
  // With a row height of 17, two drill layers and a label width of 100 the width is 6 * 17 + 100 =
  // 202.
  const int width = (fStack.DrillLayers() + 4) * FLayerHt + FLabelWidth;
  // A stack with few rows is still tall enough for the drill headers.
  const int height = int(std::max<size_t>(fLayout.rowAt.size(), size_t(fLayout.headerRows))) * FLayerHt + 2;
  pb->setFixedSize(width, height);
  setMinimumWidth(width + 4 + (sb->verticalScrollBar() ? sb->verticalScrollBar()->sizeHint().width() : 0));
  pb->update();
}

namespace {
void drawCheck(QPainter& p, const QWidget* w, QRect r, bool checked) {
  QStyleOptionButton o;
  o.initFrom(w);
  o.rect = r.adjusted(1, 1, -1, -1);
  // Replaces the state taken from the widget, so the box looks enabled whatever state the paint
  // box is in.
  o.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p, w);
}
}  // namespace

void TfraImportSidebar::paintStack(QPainter& p) {
  const int h = FLayerHt;
  const int width = pb->width();
  // With a row height of 17 this is lround(42.5) = 43. click repeats the formula and must stay
  // equal to it, or clicks miss the drawn box.
  const int swatch = int(std::lround(2.5 * h));
  p.fillRect(pb->rect(), palette().window());
  const auto& lays = fStack.Lays().Lays;
  for (const TStackItem& it : fLayout.items) {
    const QRect band(0, it.row * h, width, h);
    if (it.kind == TStackItem::Band) p.fillRect(band, tcolor(kBoardColor));
    if (it.kind != TStackItem::Row) continue;
    const TLay& l = lays[size_t(it.lay)];
    p.fillRect(band, tcolor(l.LayColor()));
    p.setPen(Qt::black);
    p.drawText(band.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, TQelLayerID(l.LayerID).LayerName());
    p.fillRect(QRect(width - swatch, band.top(), swatch, h), tcolor(l.DisplayColor));
    if (l.HasBox && l.BoxVisible) drawCheck(p, pb, QRect(width - swatch - h, band.top(), h, h), l.Checked);
  }
  // Drills come after the rows because their bars are painted over the row bands.
  for (const TDrillBar& b : fLayout.drills) {
    const TLay& l = lays[size_t(b.lay)];
    const int x = FDrillsLeft + b.column * h;
    const QRect head(x, 0, h, FLayersTop);
    p.fillRect(head, tcolor(l.LayColor()));
    p.setPen(Qt::gray);
    p.drawRect(head.adjusted(0, 0, -1, -1));
    p.save();
    // The turned name runs upwards from just above the last header row, which is kept free for the
    // check box.
    p.translate(x + h - 3, FLayersTop - h - 2);
    p.rotate(-90);
    p.setPen(Qt::black);
    p.drawText(0, 0, TQelLayerID(l.LayerID).LayerName());
    p.restore();
    if (l.HasBox && l.BoxVisible) drawCheck(p, pb, QRect(x, FLayersTop - h, h, h), l.Checked);
    if (!b.bar) continue;
    // The sleeve is inset by 2 pixels and the hole by 5, so 3 pixels of copper show on each side.
    // At a row height of 17 they are 13 and 7 wide.
    if (b.sleeve) p.fillRect(QRect(x + 2, b.top, h - 4, b.bottom - b.top), tcolor(kCopperColor));
    p.fillRect(QRect(x + 5, b.top, std::max(1, h - 10), b.bottom - b.top), tcolor(l.DisplayColor));  // black by default
  }
}

// In the header rows only the drill columns count; below them a row counts over its full width.
// Negative offsets are turned away first, since integer division would round -5 / 17 to row 0.
int TfraImportSidebar::RowAt(QPoint pt) const {
  const int h = FLayerHt;
  if (pt.y() < 0 || h <= 0) return -1;
  const int row = pt.y() / h;
  if (row < fLayout.headerRows) {
    if (pt.x() < FDrillsLeft) return -1;
    const int col = (pt.x() - FDrillsLeft) / h;
    for (const TDrillBar& b : fLayout.drills)
      if (b.column == col) return b.lay;
    return -1;
  }
  return size_t(row) < fLayout.rowAt.size() ? fLayout.rowAt[size_t(row)] : -1;
}

void TfraImportSidebar::click(QPoint pt) {
  const int h = FLayerHt;
  const int swatch = int(std::lround(2.5 * h));
  const int i = RowAt(pt);
  if (i < 0) return;
  TLay& l = fStack.Lays().Lays[size_t(i)];
  if (!l.HasBox || !l.BoxVisible) return;
  const int row = pt.y() / h;
  // A drill's box sits in the last header row of its column, which RowAt has already matched. A
  // layer's box lies just left of the swatch.
  const bool onBox = l.IsDrillRow() ? row == fLayout.headerRows - 1
                                    : pt.x() >= pb->width() - swatch - h && pt.x() < pb->width() - swatch;
  if (!onBox) return;
  l.Checked = !l.Checked;
  pb->update();
  visChanged(pb);
}

void TfraImportSidebar::TriggerAt(QPoint pt, const QString& item) {
  FMousePos = pt;
  if (QAction* a = MenuItem(item)) popupChosen(a);
}

void TfraImportSidebar::popupChosen(QAction* item) {
  const QString name = item->objectName();
  auto& lays = fStack.Lays().Lays;
  if (name.startsWith(QLatin1String("mnuColor"))) {
    if (name == QLatin1String("mnuColorLayer")) {
      const int i = RowAt(FMousePos);
      // Without a layer under the point or a colour handler, nothing changes.
      if (i < 0 || !OnColor) return;
      int32_t c = lays[size_t(i)].DisplayColor;
      OnColor(item, lays[size_t(i)].LayerID, c);
      lays[size_t(i)].DisplayColor = c;
    } else if (name == QLatin1String("mnuColorDrill")) {
      if (!OnColor) return;
      int32_t c = 0;
      OnColor(item, 512, c);
      // One colour goes to all drill rows, so no row lookup is needed here.
      for (TLay& l : lays)
        if (l.IsDrillRow()) l.DisplayColor = c;
    } else {
      fStack.RestoreColors(name == QLatin1String("mnuColorClassic"));
      if (OnColorReset) OnColorReset(item);
    }
    repaintStack();
    return;
  }
  // Quiet while the boxes change, then one repaint and one report for the whole choice. The colour
  // entries returned above without reporting visibility.
  FQuiet = true;
  const int tag = item->data().toInt();
  if (name == QLatin1String("mnuLayerTop")) fStack.ShowTop();
  else if (name == QLatin1String("mnuLayerBottom")) fStack.ShowBottom();
  else if (name == QLatin1String("mnuLayerAll")) fStack.ShowAll(true);
  else if (name == QLatin1String("mnuLayerNone")) fStack.ShowAll(false);
  else if (name == QLatin1String("mnuLayerContour")) fStack.ShowContour();
  else if (name == QLatin1String("mnuLayerDrill")) fStack.ShowDrills();
  else if (tag >= 1 && tag <= 10) fStack.ShowCopper(tag);
  FQuiet = false;
  repaintStack();
  visChanged(item);
}

bool TfraImportSidebar::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event still goes on to its widget.
  if (event->type() == QEvent::Enter && (watched == pnlTop || watched == sb) && OnMouseEnter) OnMouseEnter(this);
  return QWidget::eventFilter(watched, event);
}

#include "moc_fraImportSidebar.cpp"
