/*
 * Lists products in a tree, shows how often each occurs on the current board, and can show a
 * picture of the focused one. The first show queues a load: Refresh takes the rows from the row
 * source, hands them to the model and recounts the board. A change of focus or a model reset leads
 * to showPicture, which asks the picture source once per product and then uses its cache. Drags
 * and double clicks are passed on as signals for the owner to act on.
 */
#include "paneleditor/fraProdChooser.h"

#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"
#include "paneleditor/ProdChooserModel.h"
#include "viewer/QelRender.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// A tree whose drags tell the frame when they start and end: the panel editor switches the
// viewer's drag mode meanwhile.
class ChooserTree final : public QTreeView {
public:
  ChooserTree(QWidget* parent, std::function<void()> started, std::function<void()> ended)
      : QTreeView(parent), fStarted(std::move(started)), fEnded(std::move(ended)) {}

protected:
  // The base call returns only after the drop or the cancel, so fEnded marks the real end of the
  // drag. Both callbacks must be set, as they are called without a test.
  void startDrag(Qt::DropActions actions) override {
    fStarted();
    QTreeView::startDrag(actions);  // runs the drag to its end
    fEnded();
  }

private:
  std::function<void()> fStarted;
  std::function<void()> fEnded;
};

// Default row source; without a table the list is simply empty.
std::vector<ChooserRow> serverRows() {
  MemTable* table = dmBrowserZIV().GetChooserProducts(0);
  return table ? ProdChooserModel::RowsFromTable(*table) : std::vector<ChooserRow>();
}

// Default picture source. A null image means there is no step to draw, while an exception from
// opening passes through to showPicture, which displays its message. The board is freed on return;
// only the rendered image remains.
QImage productPicture(const QString& prodNr) {
  std::unique_ptr<TQelBoard> board;
  QBuffer stream;
  // A thumbnail of a published product: its files were checked when it was published.
  static_cast<void>(
      TQelOpenFile::OpenProduct(board, prodNr, stream, fpNonGraphic, QString(), 0, false));
  if (!board || !board->Step()) return {};
  TQelStepItem& step = *board->Step();
  return qelRenderStep(step, step.BoundBox(), QSize(240, 160));
}

}  // namespace

// An empty rows function selects the server as the source.
TfraProdChooser::TfraProdChooser(QWidget* parent, RowSource rows)
    : QWidget(parent),
      fRows(rows ? std::move(rows) : RowSource(serverRows)),
      fPictures(productPicture),
      fModel(new ProdChooserModel(this)),
      fTree(new ChooserTree(
          this, [this] { emit StartDrag(); }, [this] { emit EndDrag(); })),
      fTitle(new QLabel(QStringLiteral("  Product chooser"), this)),
      fPanels(new QCheckBox(QStringLiteral("Show panels"), this)),
      fPicture(new QLabel(this)),
      fColors{palette().color(QPalette::Window), palette().color(QPalette::Button),
              palette().color(QPalette::Window)} {
  setObjectName(QStringLiteral("fraProdChooser"));
  fTree->setObjectName(QStringLiteral("tvProducts"));
  fTree->setModel(fModel);
  fTree->setRootIsDecorated(false);
  fTree->setUniformRowHeights(true);  // 10,000 rows lay out without measuring each
  fTree->setDragEnabled(true);
  fTree->setDragDropMode(QAbstractItemView::DragOnly);
  fTree->setSelectionMode(QAbstractItemView::SingleSelection);
  fTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  fTree->header()->setStretchLastSection(true);
  fPanels->setObjectName(QStringLiteral("cbShowPanels"));
  fPicture->setObjectName(QStringLiteral("imgProduct"));
  fPicture->setAlignment(Qt::AlignCenter);
  fPicture->setMinimumHeight(160);
  fPicture->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(fTitle);
  layout->addWidget(fPanels);
  layout->addWidget(fTree, 1);
  layout->addWidget(fPicture);

  connect(fPanels, &QCheckBox::toggled, this, [this](bool on) { SetShowPanels(on); });
  connect(fTree, &QTreeView::doubleClicked, this, [this] { emit DblClick(); });
  // Has to come after setModel, which gives the tree a new selection model; a connection to the
  // earlier one would miss every focus change.
  connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { showPicture(); });
  // A new filter rebuilds the rows: the focused product stays focused while it is listed.
  connect(fModel, &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { fKeepFocus = SelectedProductNr(); });
  // The tree connected itself to the model in setModel, so it has already dropped its current
  // index when this runs and the focus can be set again. The selection model resets without
  // signals, hence the direct call of showPicture: it clears the picture when the product is no
  // longer listed.
  connect(fModel, &QAbstractItemModel::modelReset, this, [this] {
    const int row = fKeepFocus.isEmpty() ? -1 : fModel->VisibleRowOf(fKeepFocus);
    if (row >= 0) fTree->setCurrentIndex(fModel->index(row, ProdChooserModel::colNumber));
    showPicture();
  });
  applyColors();
}

TfraProdChooser::~TfraProdChooser() = default;

void TfraProdChooser::Refresh() {
  // Set before the rows are fetched, so a queued first load that comes up during the server call's
  // wait finds it and returns.
  fLoaded = true;
  fModel->SetRows(fRows());
  UpdateCounts();
}

// The rows load after the show: the server call's wait runs an event loop, which inside a show
// would run deferred deletions of widgets the window is showing.
void TfraProdChooser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Several shows before the event loop gets to the load queue it only once.
  if (fLoaded || std::exchange(fLoadQueued, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fLoadQueued = false;
        // Refresh may have been called directly between the show and this point.
        if (fLoaded) return;
        try {
          Refresh();
        } catch (const Exception& e) {  // the chooser stays empty and says why
          fTitle->setText(QStringLiteral("  ") + e.Message());
        }
      },
      Qt::QueuedConnection);
}

// Stores the pointer only, without taking ownership; the numbers in the list change with the next
// UpdateCounts, so the board must still exist then.
void TfraProdChooser::SetBoard(TQelBoard* ABoard) {
  fBoard = ABoard;
}

// Index 0 is the tree's background, 1 and 2 are the left and right ends of the title's gradient.
void TfraProdChooser::SetColor(int index, const QColor& color) {
  fColors.at(size_t(index)) = color;
  applyColors();
}

void TfraProdChooser::applyColors() {
  QPalette p = fTree->palette();
  p.setColor(QPalette::Base, fColors[0]);
  fTree->setPalette(p);
  fTitle->setStyleSheet(
      QStringLiteral("QLabel { font-weight: bold; padding: 3px; background: qlineargradient(x1:0, "
                     "y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
          .arg(fColors[1].name(), fColors[2].name()));
}

// Moves the index to the number column, whichever column was clicked, so that its data is the
// product number. Stays invalid when nothing is focused.
QModelIndex TfraProdChooser::FocusedItem() const {
  const QModelIndex current = fTree->currentIndex();
  return current.isValid() ? fModel->index(current.row(), ProdChooserModel::colNumber) : current;
}

QString TfraProdChooser::SelectedProductNr() const {
  const QModelIndex item = FocusedItem();
  return item.isValid() ? item.data().toString() : QString();
}

// On a panel each direct instance counts under its step's trimmed name: three of A and one of B
// give A 3 and B 1. Instances without a step are skipped. A single board counts once, and without
// a board the empty table removes the earlier counts.
void TfraProdChooser::UpdateCounts() {
  QHash<QString, int> counts;
  auto* panel = fBoard ? dynamic_cast<TQelStepContainer*>(fBoard->Step()) : nullptr;
  if (panel) {
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i)
      if (const TQelStepItem* step = panel->FInstances.GetItem(i)->Step())
        ++counts[step->Name().trimmed()];
  } else if (fBoard && fBoard->Step()) {
    counts.insert(fBoard->Step()->Name().trimmed(), 1);
  }
  fModel->SetCounts(counts);
}

void TfraProdChooser::SetShowPanels(bool show) {
  // Otherwise setChecked would send toggled, which calls this method again. Box and model stay in
  // step whether the change comes from the user or from code.
  const QSignalBlocker block(fPanels);
  fPanels->setChecked(show);
  fModel->SetShowPanels(show);
}

bool TfraProdChooser::ShowPanels() const {
  return fModel->ShowPanels();
}

void TfraProdChooser::SetKeyProductNr(const TtrnProduct& AProduct) {
  fModel->SetKeyProduct(&AProduct);
  fTitle->setText(QStringLiteral("  Products to panel with ") + AProduct.ProdNr());
}

// While pictures are off, showPicture returns at once and no product is opened, so the call here
// catches up with the present focus.
void TfraProdChooser::SetShowPictures(bool show) {
  fShowPictures = show;
  fPicture->setVisible(show);
  showPicture();
}

void TfraProdChooser::showPicture() {
  if (!fShowPictures) return;
  const QString number = SelectedProductNr();
  if (number.isEmpty()) {
    fPicture->clear();
    return;
  }
  auto cached = fPictureCache.constFind(number);
  // A null image is cached too, so a product without a picture is not opened again. A failure is
  // not cached: the product is tried again the next time it gets the focus.
  if (cached == fPictureCache.cend()) {
    QImage image;
    try {
      image = fPictures ? fPictures(number) : QImage();
    } catch (const Exception& e) {  // a product without data shows its reason instead
      fPicture->setText(e.Message());
      return;
    }
    cached = fPictureCache.insert(number, image);
  }
  if (cached->isNull())
    fPicture->setText(QStringLiteral("No picture"));
  else
    fPicture->setPixmap(QPixmap::fromImage(*cached));
}

#include "moc_fraProdChooser.cpp"
