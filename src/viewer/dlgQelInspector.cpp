/*
 * Lists a board's objects in a tree beside a viewer, and lets a double-click on a row zoom to that
 * object and highlight it. Execute makes the dialog and has fill clone the step into a second
 * board, which goes to the viewer before the tree is built from it; the addresses kept in the rows
 * therefore point into the viewer's board and hold only as long as it does. The highlight layer,
 * added to the clone, is what eltDblClick fills, chkHighlightClick shows or hides and redraw
 * brings to the screen.
 */
#include "viewer/dlgQelInspector.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeature.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelObjectVisitor.h"
#include "geometry/QelLayers.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

enum Column { colObject, colIdx, colID, colName, colBox, colInfo };
// The row's bound box W, S, E, N live in the Idx, ID, Name and Bound box cells, as the tags did.
constexpr int kBoxRole = Qt::UserRole;
// Both pointer roles sit on the Object cell, as a quintptr. A row that has neither set reads back
// as 0, which eltDblClick takes as "nothing to highlight".
constexpr int kFeatureRole = Qt::UserRole + 1;
constexpr int kCutOutRole = Qt::UserRole + 2;

// Makes a row under parent or, when parent is null, at the top level of tree. A negative idx or id
// leaves its cell blank. The box is stored twice: as text to read, and as its four integers by
// role, so that eltDblClick needs no parsing.
QTreeWidgetItem* row(QTreeWidgetItem* parent,
                     QTreeWidget* tree,
                     const QString& text,
                     const TQelBox& box,
                     qsizetype idx,
                     int32_t id,
                     const QString& name) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(colObject, text);
  if (idx >= 0) item->setText(colIdx, QString::number(idx));
  if (id >= 0) item->setText(colID, QString::number(id));
  item->setText(colName, name);
  item->setText(colBox, box.AsString(4));
  item->setData(colIdx, kBoxRole, box.W);
  item->setData(colID, kBoxRole, box.S);
  item->setData(colName, kBoxRole, box.E);
  item->setData(colBox, kBoxRole, box.N);
  return item;
}

// The first main window among the top-level widgets; with none the result is null and the
// inspector opens without a parent.
QMainWindow* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w)) return m;
  return nullptr;
}

}  // namespace

TdlgQelInspector::TdlgQelInspector(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);  // the board copy goes with the window
  setWindowTitle(QStringLiteral("QEL Object Inspector"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* pnlTop = new QWidget(this);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(pnlTop);
  bar->addAction(QStringLiteral("Exit"), this, [this] {
    // The result is set by hand because close() is what sets off the deletion asked for by
    // WA_DeleteOnClose.
    setResult(QDialog::Rejected);
    close();
  });
  top->addWidget(bar);
  top->addStretch(1);
  chkHighlight = new QCheckBox(QStringLiteral("Highlight"), pnlTop);
  connect(chkHighlight, &QCheckBox::clicked, this, [this] { chkHighlightClick(); });
  top->addWidget(chkHighlight);
  v->addWidget(pnlTop);
  auto* split = new QSplitter(Qt::Horizontal, this);
  elt = new QTreeWidget(split);
  elt->setHeaderLabels({QStringLiteral("Object"), QStringLiteral("Idx"), QStringLiteral("ID"),
                        QStringLiteral("Name"), QStringLiteral("Bound box"), QStringLiteral("Info")});
  connect(elt, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { eltDblClick(item); });
  fProdVwr = new TfraQelVwr(split);
  fProdVwr->SetFileMode(fmNone);
  split->setStretchFactor(1, 1);
  split->setSizes({450, 900});
  v->addWidget(split, 1);
}

TdlgQelInspector* TdlgQelInspector::Execute(TQelBoard* brd) {
  if (!brd || !brd->Step()) return nullptr;
  auto* dlg = new TdlgQelInspector(mainWindow());  // a child of the main window, freed on close
  try {
    // Filled before it is shown, so a failure here leaves no half-built window on the screen: the
    // dialog is deleted, the message shown and the caller gets nullptr.
    dlg->fill(*brd);
  } catch (const Exception& e) {
    dlg->deleteLater();
    ShowMsg(e.Message(), MsgKind::Error);
    return nullptr;
  }
  // Maximised over the main window's screen; without a window manager (Xvfb) the size is set.
  if (QScreen* screen = dlg->screen()) dlg->setGeometry(screen->availableGeometry());
  dlg->showMaximized();
  // Lets the pending show and resize events run, so the caller gets a window that is already laid
  // out.
  QApplication::processEvents();
  return dlg;
}

void TdlgQelInspector::fill(const TQelBoard& brd) {
  auto copy = std::make_unique<TQelBoard>(false);
  copy->SetStep(brd.Step()->Clone());
  auto highlight = std::make_unique<TQelLayerItem>(4097);
  // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and the
  // layer list owns the layer.
  fHighlight = highlight.get();
  copy->Step()->FLayers.Add(std::move(highlight));
  copy->CalculateGlobalBoundingBox();
  fProdVwr->SetBoard(std::move(copy));  // the frame owns the copy; brd is never changed
  // Hidden until a row is double-clicked or the box is ticked; the layer list is filled after
  // this, so that it is built from the hidden state.
  fHighlight->FLayerID.SetVisible(false);
  fProdVwr->PopulateLayerList();
  fProdVwr->Viewer()->Initialize(false);
  fProdVwr->Viewer()->DrawStepItem(true);
  fProdVwr->Img()->setEnabled(true);

  // Painting is held back while the rows are added, as a large board may give very many of them.
  elt->setUpdatesEnabled(false);
  TQelBoard* board = fProdVwr->Board();
  QTreeWidgetItem* root = row(nullptr, elt, QStringLiteral("TQelBoard"), board->BoundBox(), -1,
                              board->ID(), board->Name());
  addStep(*board->Step(), root);
  // The board and its first step start open. The columns are sized after that, so that the opened
  // rows count towards the widths.
  elt->expandItem(root);
  if (root->childCount() > 0) elt->expandItem(root->child(0));
  elt->setUpdatesEnabled(true);
  for (int c = 0; c < elt->columnCount(); ++c) elt->resizeColumnToContents(c);
}

// Adds the step S under P, then its layers, sets, features and cut-outs, each a level deeper. The
// embedded steps of a panel become siblings of the step row, not children of it, and the recursion
// hangs each one's own step row below them.
void TdlgQelInspector::addStep(TQelStepItem& S, QTreeWidgetItem* P) {
  QTreeWidgetItem* step = row(P, nullptr, QStringLiteral("TQelStepItem (%1)").arg(S.FLayers.Count()),
                              S.BoundBox(), -1, S.ID(), S.Name());
  for (qsizetype l = 0; l < S.FLayers.Count(); ++l) {
    TQelLayerItem* layer = S.FLayers.GetItem(l);
    QTreeWidgetItem* lr =
        row(step, nullptr, QStringLiteral("TQelLayerItem (%1)").arg(layer->FSets.Count()),
            layer->BoundBox(), l, layer->ID(), layer->FLayerID.LayerName());
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
      TQelSetItem* set = layer->FSets.GetItem(s);
      // The Name cell of a set shows its polarity: Clear for any colour other than 0, Dark for 0.
      QTreeWidgetItem* sr =
          row(lr, nullptr, QStringLiteral("TQelSetItem (%1)").arg(set->FFeatures.Count()),
              set->BoundBox(), s, set->ID(),
              set->Color() != 0 ? QStringLiteral("Clear") : QStringLiteral("Dark"));
      for (qsizetype f = 0; f < set->FFeatures.Count(); ++f) {
        TQelFeature* feature = set->FFeatures.GetItem(f);
        QString text = feature->ClassName();
        auto* polygon = dynamic_cast<TQelFePolygonItem*>(feature);
        // For a feature that is not a polygon the count is 0, so the cut-out loop below never
        // touches the null pointer.
        const qsizetype cuts = polygon ? polygon->Polygon().CutOuts().Count() : 0;
        if (cuts > 0) text += QStringLiteral(" (%1)").arg(cuts);
        QTreeWidgetItem* fr =
            row(sr, nullptr, text, feature->BoundBox, f, feature->ID(), feature->Name());
        fr->setData(colObject, kFeatureRole, QVariant::fromValue(quintptr(feature)));
        fr->setToolTip(colObject, feature->ToString());
        for (qsizetype c = 0; c < cuts; ++c) {
          TQelPolygon* cut = polygon->Polygon().CutOuts().GetItem(c);
          QTreeWidgetItem* cr = row(fr, nullptr, QStringLiteral("Cutout"),
                                    cut->CalculateBoundingBox(), c, cut->ID(), QString());
          // A cut-out is no feature, so its address goes under a role of its own; reading it back
          // as a TQelFeature would be a wrong cast.
          cr->setData(colObject, kCutOutRole, QVariant::fromValue(quintptr(cut)));
        }
      }
    }
  }
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&S)) {
    for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e) {
      // The number in brackets is how many embedded steps there are, not which one this is: with
      // two of them both rows read "Embedded step (2)" and the Idx cells tell them apart as 0 and
      // 1.
      QTreeWidgetItem* er = row(
          P, nullptr, QStringLiteral("Embedded step (%1)").arg(panel->FEmbeddeds.Count()),
          panel->FEmbeddeds.GetItem(e)->BoundBox(), e, -1, QString());
      addStep(*panel->FEmbeddeds.GetItem(e), er);
    }
  }
}

// Replaces the highlight with a clone of the row's object and zooms to the row's box. Rows for a
// board, step, layer or set carry no object address, so they empty the highlight and only zoom.
void TdlgQelInspector::eltDblClick(QTreeWidgetItem* item) {
  if (!item || !fHighlight) return;
  TQelBox box(item->data(colIdx, kBoxRole).toInt(), item->data(colID, kBoxRole).toInt(),
              item->data(colName, kBoxRole).toInt(), item->data(colBox, kBoxRole).toInt());
  // A margin of a fifth of the longer side goes on every edge: a box of 1000 by 400 grows by 200
  // each way to 1400 by 800. The 64-bit type keeps the sums from overflowing near the int32 limits
  // before CreateLimited gets them.
  const int64_t grow = std::max<int64_t>(box.GetWidth(), box.GetHeight()) / 5;
  box = TQelBox::CreateLimited(box.W - grow, box.S - grow, box.E + grow, box.N + grow);
  try {
    fHighlight->Clear();
    if (auto* cut = reinterpret_cast<TQelPolygon*>(item->data(colObject, kCutOutRole).value<quintptr>())) {
      auto outline = std::make_unique<TQelPolygonAdv>(cut->Clone(TQelPoint(0, 0), 0, false));
      fHighlight->AddFeature(std::make_unique<TQelFePolygonItem>(std::move(outline)));
    } else if (auto* feature = reinterpret_cast<TQelFeature*>(
                   item->data(colObject, kFeatureRole).value<quintptr>())) {
      std::unique_ptr<TQelFeature> copy = feature->Clone(TQelPoint(0, 0), 0, false);
      if (TQelShape* shape = feature->Shape()) {
        // The shape is cloned into the highlight layer's own list and the copy pointed at it, so
        // the layer holds both the feature and the shape it refers to. This has to come before
        // AddFeature, which takes the copy away.
        const qsizetype at = fHighlight->AddShape(shape->Clone(0, false));
        copy->SetShape(static_cast<TQelShape*>(fHighlight->FShapes.GetItem(at)));
      }
      fHighlight->AddFeature(std::move(copy));
    }
    fHighlight->CalculateBoundingBox(true);
    fHighlight->FLayerID.SetVisible(true);
    // setChecked does not emit clicked, so chkHighlightClick does not run and the scene is drawn
    // once, by redraw below.
    chkHighlight->setChecked(true);
    TQelViewer* viewer = fProdVwr->Viewer();
    viewer->SetZoomBox(box);
    viewer->ZoomInCentered(0.1f);
    redraw();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// The global box comes first because the highlight layer may have gained or lost features; the
// layer list is refilled so that it follows the layer's visibility.
void TdlgQelInspector::redraw() {
  fProdVwr->Board()->CalculateGlobalBoundingBox();
  fProdVwr->Viewer()->DrawStepItem(true);
  fProdVwr->PopulateLayerList();
}

void TdlgQelInspector::chkHighlightClick() {
  if (!fHighlight) return;
  fHighlight->FLayerID.SetVisible(chkHighlight->isChecked());
  redraw();
}

void TdlgQelInspector::keyPressEvent(QKeyEvent* event) {
  // Every key goes to the viewer, the arrows too (they pan); none moves the dialog's focus.
  uint16_t key = vkFromQtKey(event->key());
  // A code of 0 stands for a key without a mapping and is dropped. The event is accepted in either
  // case and QDialog's handler is not called, so Escape does not close the window.
  if (key != 0) fProdVwr->KeyDown(key, shiftStateOf(event->modifiers()));
  event->accept();
}

// A wheel turn goes to the viewer with its global position, wherever in the dialog it was made.
// The frame's corner is mapped to global coordinates to be comparable with that position.
void TdlgQelInspector::wheelEvent(QWheelEvent* event) {
  bool handled = false;
  const QPoint global = event->globalPosition().toPoint();
  const QRect frame(fProdVwr->mapToGlobal(QPoint(0, 0)), fProdVwr->size());
  if (global.x() > frame.left() && global.y() < frame.bottom()) fProdVwr->setFocus();
  fProdVwr->MouseWheel(shiftStateOf(event->modifiers()), event->angleDelta().y(), global, handled);
  event->accept();
}

#include "moc_dlgQelInspector.cpp"
