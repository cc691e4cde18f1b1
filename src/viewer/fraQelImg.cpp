#include "viewer/fraQelImg.h"

#include "board/QelData.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelSidebar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setIndent(3);
}

void TStatusPanel::mousePressEvent(QMouseEvent* event) {
  if (onClick && event->button() == Qt::LeftButton) onClick();
}

template <class F>
void TfraQelImg::guarded(F&& body) {
  try {
    body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

TfraQelImg::TfraQelImg(QWidget* AOwner) : QWidget(AOwner) {
  resize(1024, 400);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  img = new TQelImage(this);
  img->setAutoFillBackground(true);
  v->addWidget(img, 1);
  // The status panels sit in a strip that cuts them at the viewer's right edge: their fixed
  // widths must not set the viewer's least width (a document beside the docked product page made
  // the main window wider than the screen), nor be squeezed on top of each other.
  auto* strip = new QScrollArea(this);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setWidgetResizable(true);
  strip->setFixedHeight(21);
  pnlBottom = new QWidget(strip);
  pnlBottom->setFixedHeight(21);
  // The panels' widths are fixed: a small font keeps "…=1.6 dm²" inside them.
  QFont small = pnlBottom->font();
  small.setPixelSize(11);
  pnlBottom->setFont(small);
  auto* h = new QHBoxLayout(pnlBottom);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  auto panel = [&](int width, const QString& caption, const QString& hint) {
    auto* p = new TStatusPanel(pnlBottom);
    p->setFixedWidth(width);
    p->setText(caption);
    p->setToolTip(hint);
    h->addWidget(p);
    return p;
  };
  pnlView = panel(161, QStringLiteral("Normal view"), QStringLiteral("Current view mode\r\n(click to change)"));
  pnlUnit = panel(41, QStringLiteral("mm"), QStringLiteral("Unit of measure\r\n(click to change)"));
  pnlPos = panel(200, QString(), QStringLiteral("Mouse pointer position"));
  pnlBound = panel(161, QString(), QStringLiteral("Product dimensions\r\n(size of bound box)"));
  // The board size is at least as wide as the others but grows to its text, which an inch size
  // or the window's own font (a style sheet's, known only once shown) makes longer.
  pnlBound->setMinimumWidth(161);
  pnlBound->setMaximumWidth(QWIDGETSIZE_MAX);
  pnlBound->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  pnlCount = panel(71, QStringLiteral("instances"), QStringLiteral("Number of boards in panel"));
  pnlOccupancy = panel(121, QStringLiteral("panel occupancy"), QStringLiteral("Panel occupancy"));
  pnlExtra1 = panel(121, QString(), QString());
  pnlExtra2 = panel(121, QString(), QString());
  pnlCount->hide();
  pnlOccupancy->hide();
  pnlExtra1->hide();
  pnlExtra2->hide();
  h->addStretch(1);  // pnlFiller
  strip->setWidget(pnlBottom);
  v->addWidget(strip);

  popView = new QMenu(this);
  mnuRotateCCW = popView->addAction(QStringLiteral("Rotate view 90° CCW"));
  mnuRotateCCW->setShortcut(QKeySequence(Qt::Key_R));
  mnuRotateCW = popView->addAction(QStringLiteral("Rotate view 90° CW"));
  mnuRotateCW->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_R));
  mnuMirror = popView->addAction(QStringLiteral("Mirror view"));
  mnuMirror->setShortcut(QKeySequence(Qt::Key_M));
  popView->addSeparator();
  mnuLine = popView->addAction(QStringLiteral("Highlight min line"));
  mnuLine->setShortcut(QKeySequence(Qt::Key_D));
  mnuLine->setData(68);
  mnuRing = popView->addAction(QStringLiteral("Highlight min ring"));
  mnuRing->setShortcut(QKeySequence(Qt::Key_A));
  mnuRing->setData(65);
  mnuEdge = popView->addAction(QStringLiteral("Highlight min Cu to edge"));
  mnuEdge->setShortcut(QKeySequence(Qt::Key_N));
  mnuEdge->setData(78);
  mnuOutline = popView->addAction(QStringLiteral("Toggle outline mode"));
  mnuOutline->setShortcut(QKeySequence(Qt::Key_O));
  mnuOutline->setData(79);
  popUnit = new QMenu(this);
  mnuUnit = popUnit->addAction(QStringLiteral("Toggle unit"));
  connect(mnuRotateCCW, &QAction::triggered, this, [this] { mnuRotateClick(false); });
  connect(mnuRotateCW, &QAction::triggered, this, [this] { mnuRotateClick(true); });
  connect(mnuMirror, &QAction::triggered, this, [this] { mnuMirrorClick(); });
  for (QAction* a : {mnuLine, mnuRing, mnuEdge, mnuOutline})
    connect(a, &QAction::triggered, this, [this, a] { mnuOutlineClick(a->data().toInt()); });
  connect(mnuUnit, &QAction::triggered, this, [this] { mnuUnitClick(); });
  auto popupAt = [this](QMenu* m, QWidget* p) {
    m->popup(pnlBottom->mapToGlobal(QPoint(p->x(), 0)));
  };
  pnlView->onClick = [this, popupAt] { popupAt(popView, pnlView); };
  pnlUnit->onClick = [this, popupAt] { popupAt(popUnit, pnlUnit); };

  FViewer = std::make_unique<TQelViewer>(img);
  FViewer->onDrawFinished = [this] {
    if (fCloseAfterDraw) {
      fCloseAfterDraw = false;
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
  };
  img->onMouseDown = [this](QMouseEvent* e) { imgMouseDown(e); };
  img->onMouseMove = [this](QMouseEvent* e) { imgMouseMove(e); };
  img->onMouseUp = [this](QMouseEvent* e) { imgMouseUp(e); };
  img->onMouseEnter = [this] { imgMouseEnter(); };
  img->onMouseLeave = [this] { imgMouseLeave(); };
  img->onResize = [this] {
    guarded([&] {
      if (FViewer->Board()) FViewer->DrawStepItem(false);
    });
  };
  img->onDragOver = [this](QDragMoveEvent* e) {
    bool accept = false;
    if (!FDisableMouse) FViewer->DragOver(e->mimeData(), e->position().toPoint(), accept);
    e->setAccepted(accept);
    if (OnImgDragOver) OnImgDragOver(e);
  };
  img->onDragDrop = [this](QDropEvent* e) {
    if (OnImgDragDrop) OnImgDragDrop(e);
  };
}

TfraQelImg::~TfraQelImg() {
  img->onMouseDown = img->onMouseMove = img->onMouseUp = nullptr;
  img->onMouseEnter = img->onMouseLeave = img->onResize = nullptr;
}

void TfraQelImg::closeEvent(QCloseEvent* event) {
  // A draw running events holds the step and the visitor: the frame closes once it is done.
  if (FViewer->Drawing()) {
    fCloseAfterDraw = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TfraQelImg::ShowViewMode() {
  pnlView->setText(FViewer->ViewMode());
}

void TfraQelImg::ClearBound() {
  pnlBound->clear();
  pnlCount->hide();
  pnlCount->clear();
  pnlOccupancy->hide();
  pnlOccupancy->clear();
}

void TfraQelImg::ClearPos() {
  pnlPos->clear();
}

void TfraQelImg::HideBoundAndPos() {
  pnlBound->hide();
  pnlPos->hide();
}

void TfraQelImg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitStatusLine();
}

void TfraQelImg::fitStatusLine() {
  // A narrow viewer leaves out the view mode (it is in the view's menu too) before it cuts the
  // pointer's position, and narrows the position rather than cut the board's size.
  constexpr int kViewWidth = 161;
  const int spacing = pnlBottom->layout()->spacing();
  int needed = pnlBound->sizeHint().width() + 3 * spacing;
  for (const TStatusPanel* p : {pnlUnit, pnlCount, pnlOccupancy, pnlExtra1, pnlExtra2})
    if (p->isVisibleTo(pnlBottom)) needed += p->width() + spacing;
  // The board's size, the unit and a panel's count and occupancy are the frame's least width: a
  // host that lays it out beside side panes (the main window at 1280 x 800 with its product page
  // and cart) leaves it that room, and the panes scroll instead.
  setMinimumWidth(needed);
  // The widest position SetCursorPos writes: relative, six decimals, a large table's extent.
  const int posText = pnlPos->fontMetrics().horizontalAdvance(PositionTextRoom) +
                      2 * pnlPos->margin() + pnlPos->frameWidth() * 2 + 4;
  pnlView->setVisible(width() >= needed + posText + kViewWidth);
  pnlPos->setFixedWidth(
      std::clamp(width() - needed - (pnlView->isVisibleTo(this) ? kViewWidth : 0), 0, posText));
}

void TfraQelImg::SetBoardBound(const TQelBox& Value) {
  if (!FViewer || Value.ZeroExtent()) {
    ClearBound();
    return;
  }
  // Sizes and areas are read by people: the user's decimal separator.
  auto user = [](QString s) { return s.replace(QLatin1Char('.'), userFormat().DecimalSeparator); };
  if (FViewer->MM()) {
    const double w = Value.GetWidth() / 1000000.0, h = Value.GetHeight() / 1000000.0;
    const int p = (w >= 100 || h >= 100) ? 1 : 2;
    pnlBound->setText(user(Format(QStringLiteral("%.*f*%.*f mm=%.*f dm²"), {p, w, p, h, p, w * h / 10000})));
    pnlUnit->setText(QStringLiteral("mm"));
  } else {
    const double w = Value.GetWidth() / 25400000.0, h = Value.GetHeight() / 25400000.0;
    pnlBound->setText(user(Format(QStringLiteral("%f*%f inch=%f inch²"), {w, h, w * h})));
    pnlUnit->setText(QStringLiteral("inch"));
  }
  fitStatusLine();
}

void TfraQelImg::SetCursorPos(TQelPoint Value) {
  TQelBoard* b = FViewer ? FViewer->Board() : nullptr;
  if (FMouseOver && b && b->Step() && !b->Step()->BoundBox().ZeroExtent()) {
    if (!FViewer->XPoint().isEmpty()) {
      pnlPos->setText(FViewer->XPoint());
    } else {
      const TQelPoint z = FViewer->RelZeroPoint();
      const bool rel = !(z == TQelPoint{0, 0});
      const QString l1 = rel ? QStringLiteral("dx") : QStringLiteral("X");
      const QString l2 = rel ? QStringLiteral("dy") : QStringLiteral("Y");
      const double x = rel ? double(Value.X) - z.X : Value.X;
      const double y = rel ? double(Value.Y) - z.Y : Value.Y;
      const double d = FViewer->MM() ? 1000000.0 : 25400000.0;
      pnlPos->setText(l1 + QStringLiteral(": ") + FormatFloat(QStringLiteral("0.00####"), x / d, userFormat()) +
                      QStringLiteral("   ") + l2 + QStringLiteral(": ") +
                      FormatFloat(QStringLiteral("0.00####"), y / d, userFormat()));
    }
  } else {
    ClearPos();
  }
  pnlUnit->setText(FViewer && !FViewer->MM() ? QStringLiteral("inch") : QStringLiteral("mm"));
  if (FViewer) FViewer->SetXPoint(QString());
}

namespace {

// The size a board is known by: its route (the outline the file mapper found), else its copper.
// The step's bound box holds every layer, and a fabrication drawing or a legend text often
// reaches far beyond the board: the seeded 101.6 mm square board would read 104.8 x 127.2 mm
// (issue 121: a board's size is its outline or its copper, never a drawing layer). A panel and
// a board with neither show everything drawn.
TQelBox boardSizeBox(TQelStepItem& step) {
  if (dynamic_cast<TQelStepContainer*>(&step)) return step.BoundBox();
  const auto extent = [](const TQelLayerItem* l) { return l && !l->BoundBox().ZeroExtent(); };
  if (const TQelLayerItem* route = step.FLayers.GetFirstItemWithLayerID(256); extent(route))
    return route->BoundBox();
  TQelBox copper = TQelBox::Cleared();
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem* l = step.FLayers.GetItem(i);
    if (l->FLayerID.IsCopper() && extent(l)) copper.Union(l->BoundBox());
  }
  return copper.ZeroExtent() ? step.BoundBox() : copper;
}

}  // namespace

void TfraQelImg::ShowBound() {
  TQelBoard* b = FViewer ? FViewer->Board() : nullptr;
  if (b && b->Step()) {
    TQelStepItem& step = *b->Step();
    try {
      SetBoardBound(boardSizeBox(step));
    } catch (const std::exception&) {
      ClearBound();
      ShowViewMode();
      return;
    }
    auto* panel = dynamic_cast<TQelStepContainer*>(&step);
    pnlCount->setVisible(panel != nullptr);
    if (panel) pnlCount->setText(QStringLiteral("Boards: ") + QString::number(panel->FInstances.Count()));
    TQelLayerItem* sel = step.FLayers.GetFirstItemWithLayerID(4097);
    if (sel && sel->FeatureCount() > 0) {
      pnlOccupancy->setText(QStringLiteral("Selected features: ") + QString::number(sel->FeatureCount()));
      pnlOccupancy->show();
    } else if (panel) {
      pnlOccupancy->setText(QStringLiteral("Occupancy: ") +
                            FormatFloat(QStringLiteral("0.00"), 100 * panel->Occupancy(), userFormat()) +
                            QLatin1Char('%'));
      pnlOccupancy->show();
    } else {
      pnlOccupancy->hide();
    }
  } else {
    ClearBound();
  }
  ShowViewMode();
  fitStatusLine();
}

void TfraQelImg::SetExtra(int n, bool Hint, const QString& Value) {
  TStatusPanel* p = n == 0 ? pnlExtra1 : n == 1 ? pnlExtra2 : nullptr;
  if (!p) return;
  const QString v = Value.trimmed();
  if (Hint) {
    p->setToolTip(v);
    return;
  }
  p->setText(v);
  if (v.isEmpty()) {
    p->hide();
    p->Tag = 0;
    p->setFixedWidth(121);
    return;
  }
  const int w = std::max(p->Tag, QFontMetrics(p->font()).horizontalAdvance(v + QStringLiteral("MMMM")));
  p->Tag = w;
  p->setFixedWidth(w);
  p->show();
  fitStatusLine();
}

QString TfraQelImg::GetExtra(int n, bool Hint) const {
  const TStatusPanel* p = n == 0 ? pnlExtra1 : n == 1 ? pnlExtra2 : nullptr;
  if (!p) return QString();
  return Hint ? p->toolTip() : p->text();
}

void TfraQelImg::wheelEvent(QWheelEvent* event) {
  FrameMouseWheel(event);
}

void TfraQelImg::FrameMouseWheel(QWheelEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  const QPoint local = img->mapFromGlobal(global);
  // Edges included.
  if (local.x() < 0 || local.y() < 0 || local.x() > img->width() || local.y() > img->height()) {
    event->ignore();
    return;
  }
  event->accept();
  guarded([&] {
    FViewer->MouseWheel(event->angleDelta().y(), shiftStateOf(event->modifiers(), event->buttons()), local);
  });
  QCoreApplication::processEvents();
}

void TfraQelImg::imgMouseDown(QMouseEvent* e) {
  if (OnImgMouseDown) {
    OnImgMouseDown(e);
    return;
  }
  if (FDisableMouse) return;
  guarded([&] {
    FViewer->MouseDown(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
                       e->position().toPoint());
  });
}

void TfraQelImg::imgMouseUp(QMouseEvent* e) {
  if (OnImgMouseUp) {
    OnImgMouseUp(e);
    return;
  }
  if (FDisableMouse) return;
  // As the tables read it, the released button is no longer held.
  guarded([&] {
    FViewer->MouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
                     e->position().toPoint());
  });
}

void TfraQelImg::imgMouseMove(QMouseEvent* e) {
  FMouseOver = true;
  fLastMouse = e->position().toPoint();
  if (OnImgMouseMove) {
    OnImgMouseMove(e);
  } else if (!FDisableMouse) {
    TShiftState s = shiftStateOf(e->modifiers(), e->buttons());
    if (FDisableMeasure) s.Include(ssMiddle);
    guarded([&] { FViewer->MouseMove(s, fLastMouse); });
  }
  if (FViewer->Drawing()) return;  // the mapping belongs to the draw until it ends
  guarded([&] {
    TQelBoard* b = FViewer->Board();
    if (!b || !b->Step() || b->Step()->BoundBox().ZeroExtent())
      ClearPos();
    else
      SetCursorPos(FViewer->ScreenToStepCoordinates(fLastMouse));
  });
}

void TfraQelImg::imgMouseEnter() {
  FMouseOver = true;
  guarded([&] { FViewer->MouseEnter(); });
  if (OnImgMouseEnter) OnImgMouseEnter();
}

void TfraQelImg::imgMouseLeave() {
  if (OnImgMouseLeave) OnImgMouseLeave();
  guarded([&] { FViewer->MouseLeave(); });
  FMouseOver = false;
  ClearPos();
}

void TfraQelImg::mnuRotateClick(bool CW) {
  guarded([&] {
    FViewer->RotateView(true, CW);
    FViewer->DrawStepItem(true);
  });
  ShowBound();
}

void TfraQelImg::mnuMirrorClick() {
  guarded([&] {
    FViewer->MirrorView(true);
    FViewer->DrawStepItem(true);
  });
  ShowBound();
  // The side bar's layer list names the sides as drawn: rebuilt, not only repainted.
  if (auto* bar = dynamic_cast<TfraQelSidebar*>(FSidebar))
    bar->PopulateLayerList();
  else if (FSidebar)
    FSidebar->update();
  else if (OnMirror)
    OnMirror();
}

void TfraQelImg::mnuOutlineClick(int Tag) {
  uint16_t key = uint16_t(Tag);
  FViewer->KeyDown(key, TShiftState(), true);
  ShowBound();
}

void TfraQelImg::mnuUnitClick() {
  FViewer->SetMM(!FViewer->MM());
  ShowBound();
  guarded([&] { SetCursorPos(FViewer->ScreenToStepCoordinates(fLastMouse)); });
}
