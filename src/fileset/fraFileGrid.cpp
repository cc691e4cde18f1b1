/*
 * Builds the file list frame and joins it to the TFileGrid model it owns. The constructor creates
 * the grid and the layer popups, fills the model's View with lambdas that call back into the
 * frame, and only then draws the rows. A row keeps its file's list index in Qt::UserRole of column
 * 0, and selection, popups and layer choices go by that index, because a row's position changes
 * with sorting and filtering. Popup entries carry their choice as an integer in the action's data,
 * which the click handlers pass to the model. Those clicks run inside guarded, so an error from
 * the model ends in a message box.
 */
#include "fileset/fraFileGrid.h"

#include "fileset/LayerMenus.h"
#include "platform/Messages.h"
#include "widgets/frmProgress.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The popup of non-image targets: caption and tag of each entry, in menu order.
struct OtherEntry {
  const char* caption;
  // Becomes the action's data. popLayerOtherPopup looks entries up by these numbers, so a tag
  // changed here must be changed there too; the first entry is found by position and has to stay
  // first.
  int32_t tag;
};
// clang-format off
constexpr OtherEntry kOtherEntries[] = {
    {"&Documentation", 128},
    {"Assembly instructions", 144},
    {"Assembly drawing", 145},
    {"Assembly drawing (bottom)", 146},
    {"Parts list (BOM)", 147},
    {"Pick && Place data (top or both)", 148},
    {"Pick && Place data (bottom)", 149},
    {"IPC-D-356 netlist", 4168},
    {"&Not Used (unlink)", -1},
};
// clang-format on

}  // namespace

TfraFileGrid::TfraFileGrid(QWidget* parent) : QWidget(parent), fGrid(std::make_unique<TFileGrid>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  elxGrid = new QTreeWidget(this);
  elxGrid->setObjectName(QStringLiteral("elxGrid"));
  elxGrid->setRootIsDecorated(false);
  elxGrid->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("File type"),
                            QStringLiteral("Side"), QStringLiteral("Style"),
                            QStringLiteral("Layer")});
  layout->addWidget(elxGrid);
  elxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets the view measure one row and use its height for the others, which is right only while
  // rows do not differ in height.
  elxGrid->setUniformRowHeights(true);
  // Without tracking, Qt reports moves only while a button is held, and elxGridMouseMove could not
  // change the cursor on hover.
  elxGrid->setMouseTracking(true);
  elxGrid->header()->setFixedHeight(19);
  elxGrid->header()->setStretchLastSection(false);
  elxGrid->header()->setSectionResizeMode(0, QHeaderView::Stretch);  // see fitColumns
  // Clicking a header sorts; the rows come in list order until then.
  elxGrid->header()->setSortIndicator(-1, Qt::AscendingOrder);
  elxGrid->setSortingEnabled(true);
  // Two filters are needed: key and show events reach the grid itself, mouse events its viewport.
  elxGrid->installEventFilter(this);
  elxGrid->viewport()->installEventFilter(this);
  popContext = new QMenu(this);
  buildContextMenu();

  popLayerOther = new QMenu(this);
  for (const OtherEntry& e : kOtherEntries) {
    QAction* a = popLayerOther->addAction(QString::fromLatin1(e.caption));
    a->setData(e.tag);
    // The slot holds the action, not the tag, because popLayerOtherPopup may change the first
    // entry's tag each time the menu opens.
    connect(a, &QAction::triggered, this, [this, a] { guarded([&] { popLayerOtherClick(a); }); });
  }
  connect(popLayerOther, &QMenu::aboutToShow, this, [this] { guarded([&] { popLayerOtherPopup(); }); });

  const auto click = [this](QAction* a) { guarded([&] { popLayerListClick(a); }); };
  popLayerGerber = new TGerberMenu(this, click, [this](QAction* a) { popDrawItem(a); });
  popLayerDrill = new TDrillMenu(this, click);
  connect(popLayerDrill, &QMenu::aboutToShow, this, [this] { guarded([&] { popLayerDrillPopup(); }); });

  TFileGridView& view = fGrid->View;
  view.UpdateGrid = [this] { UpdateGrid(); };
  // Qt stacks override cursors, so each call with true needs a matching one with false, or the
  // wait cursor stays.
  view.SetWaitCursor = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  // This delivers waiting input as well as repaints, so the frame's handlers can run while the
  // model is still in the middle of a step.
  view.ProcessMessages = [] { QCoreApplication::processEvents(); };
  view.AskOpenFiles = [this](const QString& folder) {
    return QFileDialog::getOpenFileNames(this, QStringLiteral("Open"), folder);
  };
  view.FocusRow = [this](qsizetype index) { SelectIndex(index); };
  view.HideAllBut = [this](qsizetype a, qsizetype b) { HideAllBut(a, b); };
  // The window exists from here until ProgressClose; the hooks between them test the pointer and
  // do nothing without it.
  view.ProgressOpen = [this](int32_t steps) {
    frmProgress = TfrmProgress::_Create(0, steps, QStringLiteral("Linking files"));
    frmProgress->show();
  };
  view.ProgressStep = [this] {
    if (frmProgress) frmProgress->SetPosition(frmProgress->Position() + 1);
  };
  view.ProgressVisible = [this](bool visible) {
    if (frmProgress) frmProgress->setVisible(visible);
  };
  view.ProgressClose = [this] { frmProgress.reset(); };
  // Grows the Gerber popup until it offers enough copper layers. The test on MoreEntry ends the
  // loop when the menu can grow no further; a smaller count takes nothing away.
  view.CopperLayersChanged = [this](int32_t copper) {
    while (popLayerGerber->CopperCount() < copper && popLayerGerber->MoreEntry()->isEnabled())
      popLayerGerber->More();
  };
  UpdateGrid();
}

void TfraFileGrid::fitColumns() {
  QHeaderView* header = elxGrid->header();
  // The name column keeps at least its caption, and the names: files of one set differ at their
  // ends ("...-B_Mask.gbr", "...-B_Paste.gbr"), so an elided name tells them apart no more. A name
  // longer than forty characters may still be elided.
  int names = 0;
  for (int i = 0; i < elxGrid->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = elxGrid->topLevelItem(i);
    names = std::max(names, QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)));
  }
  // The widest name is capped at forty x's before the margin is added. If an x is 6 pixels wide
  // the cap is 240, so a widest name of 150 gives 162 and one of 300 gives 252.
  names = std::min(names, elxGrid->fontMetrics().horizontalAdvance(QString(40, u'x'))) +
          (elxGrid->rootIsDecorated() ? elxGrid->indentation() : 0) + 12;  // the cell's margins
  int need = std::max(header->sectionSizeHint(0), names);
  for (int c = 1; c < header->count(); ++c) {
    if (header->isSectionHidden(c)) continue;
    elxGrid->resizeColumnToContents(c);
    need += header->sectionSize(c);
  }
  // The scroll bar's width is counted even while it is hidden, so its appearance does not push a
  // column out of view.
  elxGrid->setMinimumWidth(need + 2 * elxGrid->frameWidth() + elxGrid->verticalScrollBar()->sizeHint().width());
}

// The body runs while the members still exist; fGrid is destroyed after it, and the child widgets
// last, by the QWidget base.
TfraFileGrid::~TfraFileGrid() {
  // The model's hooks point into this frame: nothing may call them while it goes.
  fGrid->View = {};
}

// No exception leaves a slot: what the model raises is shown.
void TfraFileGrid::guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

// The index was stored when the row was built, so after a change to the set it can be relied on
// only once UpdateGrid has run.
qsizetype TfraFileGrid::SelectedIndex() const {
  const QTreeWidgetItem* item = elxGrid->currentItem();
  return item ? item->data(0, Qt::UserRole).toLongLong() : -1;
}

// Searches the rows because sorting and filters separate row numbers from list indexes. A file
// without a row leaves nothing selected.
void TfraFileGrid::SelectIndex(qsizetype index) {
  for (int r = 0; r < elxGrid->topLevelItemCount(); ++r)
    if (elxGrid->topLevelItem(r)->data(0, Qt::UserRole).toLongLong() == index) {
      elxGrid->setCurrentItem(elxGrid->topLevelItem(r));
      return;
    }
  elxGrid->setCurrentItem(nullptr);
}

QMenu* TfraFileGrid::LayerPopupFor(qsizetype index) const {
  if (index < 0 || index >= fGrid->FileCount()) return nullptr;
  const TImportFile& f = *fGrid->Files(index);
  if (f.IsGerber()) return popLayerGerber;
  if (f.IsImage() && f.FileType() != ft356) return popLayerDrill;
  return popLayerOther;
}

void TfraFileGrid::popLayerListClick(QAction* Sender) {
  if (!Sender || SelectedIndex() < 0) return;
  fGrid->LayerMenuChosen(SelectedIndex(), Sender->data().toInt());
}

// Null when no entry has the tag. popLayerOtherPopup uses the result untested, so the tags it asks
// for must be in kOtherEntries.
QAction* TfraFileGrid::otherEntry(int32_t tag) const {
  for (QAction* a : popLayerOther->actions())
    if (a->data().toInt() == tag) return a;
  return nullptr;
}

void TfraFileGrid::popLayerOtherPopup() {
  const qsizetype index = SelectedIndex();
  if (index < 0) return;
  // Runs before the targets are read, so that a change the owner makes to the layers here already
  // counts.
  if (fGrid->OnLayersReq) fGrid->OnLayersReq();
  const TOtherTargets t = fGrid->OtherTargets(index);
  QAction* first = popLayerOther->actions().first();
  first->setEnabled(t.Documentation);
  for (int32_t tag : {144, 145, 146, 147, 148, 149}) otherEntry(tag)->setEnabled(t.Assembly);
  otherEntry(4168)->setEnabled(t.Netlist);
  otherEntry(-1)->setEnabled(t.Unlink);
  first->setText(t.FirstIsDocumentation ? QStringLiteral("Documentation")
                                        : QStringLiteral("User layer"));
  // Caption and tag change together: 128 goes with "Documentation", 1792 with "User layer". The
  // click handler reads whichever is set at that moment.
  first->setData(t.FirstIsDocumentation ? 128 : 1792);
  first->setToolTip(QStringLiteral("Include this file with the data uploaded to the Tarnis Repository"));
}

void TfraFileGrid::popLayerOtherClick(QAction* Sender) {
  if (!Sender || SelectedIndex() < 0) return;
  fGrid->OtherTargetChosen(SelectedIndex(), Sender->data().toInt());
}

void TfraFileGrid::popLayerDrillPopup() {
  const qsizetype index = SelectedIndex();
  if (index < 0) return;
  if (fGrid->OnLayersReq) fGrid->OnLayersReq();
  popLayerDrill->ShowPopup(fGrid->CopperLayers(), fGrid->Files(index)->DrillDepth, true, true, -1);
}

void TfraFileGrid::popDrawItem(QAction* Sender) {
  const int32_t tag = Sender->data().toInt();
  QColor background, foreground;
  switch (tag) {
    case 260:
      background = QColor(192, 220, 192);
      foreground = Qt::black;
      break;
    case 768:
    case 1024:
      background = QColor(0, 128, 0);
      foreground = Qt::white;
      break;
    case 769:
    case 1025:
      background = Qt::white;
      foreground = Qt::black;
      break;
    case 1280:
    case 1281:
      background = QColor(255, 128, 64);
      foreground = Qt::black;
      break;
    default:
      break;
  }
  // Tags without a case store invalid colours, which means the entry has none of its own.
  Sender->setProperty("qelBackground", background);
  Sender->setProperty("qelForeground", foreground);
  QFont font = Sender->font();
  // Bold marks the entries whose tag IsLinked does not report as taken.
  font.setBold(!fGrid->ImportFiles().IsLinked(tag));
  Sender->setFont(font);
}

#include "moc_fraFileGrid.cpp"
