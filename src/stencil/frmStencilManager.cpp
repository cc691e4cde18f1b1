/*
 * Shows the stencil frames as a checkable list beside a picture of the focused one, and starts the
 * actions on them. Rows come from FrameManagerRows and hold the frame's id, not a pointer;
 * focusedFrame turns the id back into a frame for each action. An action that changes the list is
 * followed by FillManagerTree, which rebuilds the rows, restores the focus and applies the filters
 * again. fFilling keeps the tree's signals from being taken for the user's clicks during that
 * rebuild.
 */
#include "stencil/frmStencilManager.h"

#include "board/QelData.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "stencil/formAEStencilFrame.h"
#include "stencil/uStencilFrameManager.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilLoad.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelImg.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// The order is shared with the header labels and with the texts given to each row in
// FillManagerTree. colId must stay last, as the loop that greys a row runs up to it.
enum Column { colName, colSize, colThickness, colAdjustment, colCompany, colId };

}  // namespace

TfrmStencilManager::TfrmStencilManager(TStencilFrameList& FrameList,
                                       const QString& ProductOwner,
                                       QWidget* Parent)
    : QDialog(Parent),
      fFrameList(&FrameList),
      fProductOwner(ProductOwner),
      fUser(StencilFrameUserOfSession()) {
  // Both the add and the edit button go through this callable; its result is the dialog code of
  // the editor window.
  openEditor = [this](TStencilFrameList& list, const QString& owner, int32_t id) {
    return TformAEStencilFrame::Execute(list, owner, id, this);
  };
  buildUi();
  FormShow();
}

TfrmStencilManager::~TfrmStencilManager() = default;

void TfrmStencilManager::Execute(TStencilFrameList& FrameList,
                                 const QString& ProductOwner,
                                 QWidget* Parent) {
  TfrmStencilManager form(FrameList, ProductOwner, Parent);
  form.exec();
}

// Override cursors stack, so a nested call leaves the outer wait cursor in place, as when
// trFramesItemChecked moves the current row and the focus handler runs inside it. An error in the
// nested body is shown there, and the outer body goes on.
template <class F>
void TfrmStencilManager::guarded(F&& Body) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  try {
    Body();
  } catch (const Exception& e) {
    // The server's own words: a refusal by another company's rights says why.
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

void TfrmStencilManager::buildUi() {
  setObjectName(QStringLiteral("frmStencilManager"));
  setWindowTitle(QStringLiteral("Tarnis Stencil Frame Manager"));
  resize(1200, 760);
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  main->addLayout(left, 0);
  labHelp = new QLabel(this);
  labHelp->setWordWrap(true);
  left->addWidget(labHelp);
  trFrames = new QTreeWidget(this);
  trFrames->setHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Size [mm]"),
                             QStringLiteral("Thickness [µm]"), QStringLiteral("Adjustment [%]"),
                             QStringLiteral("Company"), QStringLiteral("ID")});
  trFrames->setRootIsDecorated(false);
  trFrames->header()->resizeSections(QHeaderView::ResizeToContents);  // "Thickness [µm]" whole
  trFrames->setMinimumWidth(520);
  left->addWidget(trFrames, 1);
  auto* row1 = new QHBoxLayout;
  auto* row2 = new QHBoxLayout;
  btnAddFrame = new QPushButton(QStringLiteral("Add new"), this);
  btnEdit = new QPushButton(QStringLiteral("Edit"), this);
  btnDeleteFrame = new QPushButton(QStringLiteral("Delete frame"), this);
  BtnDownload = new QPushButton(QStringLiteral("Download frame"), this);
  btnUpload = new QPushButton(QStringLiteral("Upload frame"), this);
  btnSort = new QPushButton(QStringLiteral("Sort"), this);
  btnLicensed = new QPushButton(QStringLiteral("Licensed"), this);
  btnLicensed->setCheckable(true);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {btnAddFrame, btnEdit, btnDeleteFrame, btnClose}) row1->addWidget(b);
  for (QPushButton* b : {BtnDownload, btnUpload, btnSort, btnLicensed}) row2->addWidget(b);
  left->addLayout(row1);
  left->addLayout(row2);
  fImg = std::make_unique<TfraQelImg>(this);
  mImg = fImg.get();
  mImg->setObjectName(QStringLiteral("pnlViewer"));
  main->addWidget(mImg, 1);
  // No row is current yet; trFramesItemFocused enables these buttons once one is.
  btnEdit->setEnabled(false);
  btnDeleteFrame->setEnabled(false);

  connect(trFrames, &QTreeWidget::currentItemChanged, this, [this] {
    if (!fFilling) guarded([this] { trFramesItemFocused(); });
  });
  // itemChanged comes for every change of an item's data, including colours and the check states
  // set while filling. Without both tests, a rebuild would send each frame's state back as if the
  // user had clicked it.
  connect(trFrames, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (!fFilling && column == colName) guarded([&] { trFramesItemChecked(item); });
  });
  connect(btnAddFrame, &QPushButton::clicked, this,
          [this] { guarded([this] { btnAddFrameClick(); }); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { guarded([this] { btnEditClick(); }); });
  connect(btnDeleteFrame, &QPushButton::clicked, this,
          [this] { guarded([this] { btnDeleteFrameClick(); }); });
  connect(BtnDownload, &QPushButton::clicked, this,
          [this] { guarded([this] { BtnDownloadClick(); }); });
  connect(btnUpload, &QPushButton::clicked, this,
          [this] { guarded([this] { btnUploadClick(); }); });
  connect(btnSort, &QPushButton::clicked, this, [this] { btnSortClick(); });
  // toggled, not clicked, so that the setChecked(false) in the add and edit handlers also
  // refreshes the rows.
  connect(btnLicensed, &QPushButton::toggled, this, [this] { applyFilters(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmStencilManager::FormShow() {
  labHelp->setText(QStringLiteral("Use checkboxes to show/hide frames in Stencil Product Creator"));
  // Office users get the transfer, sort and licence buttons with the company and ID columns;
  // others get the adjustment column instead.
  const bool office = fUser.allowOffice;
  for (QPushButton* b : {btnUpload, BtnDownload, btnSort, btnLicensed}) b->setVisible(office);
  btnUpload->setEnabled(false);
  BtnDownload->setEnabled(false);
  trFrames->setColumnHidden(colAdjustment, office);
  trFrames->setColumnHidden(colCompany, !office);
  trFrames->setColumnHidden(colId, !office);
  trFrames->setColumnWidth(colName, office ? 100 : 150);
  setWindowTitle(QStringLiteral("Tarnis Stencil Frame Manager. (") + fUser.userName +
                 QStringLiteral(" - ") + fUser.companyName + QLatin1Char(')'));
  guarded([this] { FillManagerTree(); });
}

// Rebuilds the rows from the list and puts the focus back by id. When FrameManagerRows returns
// false the present rows stay untouched.
void TfrmStencilManager::FillManagerTree() {
  std::vector<FrameManagerRow> rows;
  if (!FrameManagerRows(*fFrameList, fUser, rows)) return;
  // Read before clear() deletes the items; 0 stands for no focused row.
  const int32_t focused =
      trFrames->currentItem() ? trFrames->currentItem()->data(colName, Qt::UserRole).toInt() : 0;
  fFilling = true;
  // Resets the flag on an exception too; if it stayed set, the tree would ignore the user from
  // then on.
  const auto done = qScopeGuard([this] { fFilling = false; });
  trFrames->clear();
  QTreeWidgetItem* again = nullptr;
  for (const FrameManagerRow& r : rows) {
    auto* item = new QTreeWidgetItem(
        trFrames, {r.caption, r.size, r.thickness, r.reduction, r.company, r.idText});
    item->setData(colName, Qt::UserRole, r.id);
    // Kept beside the id so that applyFilters can judge the licence without looking up the frame.
    item->setData(colName, Qt::UserRole + 1, r.frame->LicensedFrame());
    // A fixed row still shows its check state, but the user cannot change it.
    item->setFlags(r.fixed ? item->flags() & ~Qt::ItemIsUserCheckable
                           : item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(colName, r.checked ? Qt::Checked : Qt::Unchecked);
    if (r.fixed)
      item->setToolTip(colName,
                       QStringLiteral("Not offered to your company in Stencil Product Creator"));
    if (r.red) item->setForeground(colName, warningTextColour(palette()));
    if (r.grey)
      for (int c = 0; c <= colId; ++c) item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
    if (r.id == focused) again = item;
  }
  trFrames->resizeColumnToContents(colName);  // the frames' names whole
  // Done while fFilling is still set, so the picture is not downloaded again. If the frame is
  // gone, no row is selected here, and the caller must refresh the buttons and the picture.
  if (again) trFrames->setCurrentItem(again);
  // New rows start visible, so both filters have to be applied again.
  applyFilters();
}

// Hides rows without removing them, reading the texts from the cells, which works for hidden
// columns as well. A row must pass both tests: with Licensed pressed, an unlicensed frame is
// hidden even when its text matches.
void TfrmStencilManager::applyFilters() {
  for (int i = 0; i < trFrames->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = trFrames->topLevelItem(i);
    FrameManagerRow row;
    row.caption = item->text(colName);
    row.company = item->text(colCompany);
    row.idText = item->text(colId);
    const bool unlicensed = !item->data(colName, Qt::UserRole + 1).toBool();
    item->setHidden((btnLicensed->isChecked() && unlicensed) ||
                    !FrameManagerRowMatches(row, fSortText));
  }
}

// Returns a pointer into the list, or nullptr when no row is current or its id is no longer there.
// Look it up afresh for each action instead of keeping it, since the editor reloads the list after
// a save.
TStencilFrame* TfrmStencilManager::focusedFrame() const {
  const QTreeWidgetItem* item = trFrames->currentItem();
  if (!item) return nullptr;
  const int32_t id = item->data(colName, Qt::UserRole).toInt();
  for (qsizetype i = 0; i < fFrameList->Count(); ++i)
    if (fFrameList->Items(i)->Id() == id) return fFrameList->Items(i);
  return nullptr;
}

void TfrmStencilManager::trFramesItemFocused() {
  const TStencilFrame* frame = focusedFrame();
  for (QPushButton* b : {btnEdit, btnDeleteFrame, BtnDownload, btnUpload})
    b->setEnabled(frame != nullptr);
  // Without a frame this shows an empty board, which clears the previous picture.
  showFrame(frame);
}

void TfrmStencilManager::showFrame(const TStencilFrame* Frame) {
  // A fresh board for every frame; the viewer is handed the new one before the old one goes.
  auto board = std::make_unique<TQelBoard>(true);
  if (Frame) {
    std::unique_ptr<QBuffer> file;
    QString code;
    // If the download or the loading of the layer fails, the board is still shown, without the
    // placed texts, so the previous frame's picture does not remain beside the new row.
    if (DownloadFrameGerber(Frame->Id(), file) && file &&
        LoadStencilLayer(board, *file, StLayerFrame, nullptr, code, Frame->Name())) {
      StencilFrameTextValues values;
      // A frame without a company name of its own is drawn with the user's company.
      values.Company = Frame->CompanyName().isEmpty() ? fUser.companyName : Frame->CompanyName();
      TStencilTextList texts;
      PlaceFrameTexts(10000, *board, values, texts);
    }
  }
  TQelStepItem* step = board->Step();
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    TQelLayerItem* l = step->FLayers.GetItem(i);
    const int32_t id = l->LayerID();
    l->FLayerID.SetVisible(id == 256 || id == 1280 || id == StLayerFrame || id == StLayerPasteTop ||
                           id == StLayerPasteBottom || id == StLayerKeepIn);
  }
  TQelViewer* v = mImg->Viewer();
  if (v) v->SetBoard(board.get());
  // Frees the old board, which the viewer has just let go of. Only the ownership moves, so step
  // still points into the living new board.
  mBoard = std::move(board);
  if (!v) return;
  TQelBox box = step->CalculateBoundingBox(true);
  if (!box.ZeroExtent()) {
    box.Expand(5000);
    v->SetZoomBox(box);
  }
  v->DrawStepItem(true);
}

void TfrmStencilManager::trFramesItemChecked(QTreeWidgetItem* Item) {
  // The user can tick a box in a row that is not current, and focusedFrame works on the current
  // row, so the ticked one is made current first.
  trFrames->setCurrentItem(Item);
  TStencilFrame* frame = focusedFrame();
  if (!frame) return;
  // The tree is rebuilt after the signal has returned, also when the server refused: the box
  // then shows the frame as it still is.
  const auto refill = qScopeGuard([this] {
    // Queued because FillManagerTree clears the tree, which would delete Item while Qt is still
    // emitting the signal for it.
    QMetaObject::invokeMethod(
        this, [this] { guarded([this] { FillManagerTree(); }); }, Qt::QueuedConnection);
  });
  SetManagedFrameActive(*fFrameList, *frame, Item->checkState(colName) == Qt::Checked);
}

void TfrmStencilManager::btnAddFrameClick() {
  // With the licence filter on, a new frame without a licence would be missing from the list. The
  // text filter stays in force.
  btnLicensed->setChecked(false);
  if (openEditor(*fFrameList, fProductOwner, -1) != QDialog::Rejected) FillManagerTree();
}

void TfrmStencilManager::btnEditClick() {
  const TStencilFrame* frame = focusedFrame();
  if (!frame) {
    ShowMsg(QStringLiteral("No frame selected.."), MsgKind::Warning);
    return;
  }
  btnLicensed->setChecked(false);
  // The frame pointer is not used after this call, as a save in the editor reloads the list. The
  // rows are rebuilt whatever the result.
  openEditor(*fFrameList, fProductOwner, frame->Id());
  FillManagerTree();
}

void TfrmStencilManager::btnDeleteFrameClick() {
  const TStencilFrame* frame = focusedFrame();
  if (!frame) {
    ShowMsg(QStringLiteral("No frame selected."), MsgKind::Warning);
    return;
  }
  // False leaves the list and the picture as they are.
  if (!DeleteManagedFrame(*fFrameList, *frame, fUser)) return;
  FillManagerTree();
  // The rebuild runs with the signals muted and finds no row for the deleted id, so the buttons
  // and the picture are brought up to date by hand.
  trFramesItemFocused();
}

void TfrmStencilManager::BtnDownloadClick() {
  if (const TStencilFrame* frame = focusedFrame())
    DownloadManagedFrame(frame->Id(), StencilFrameFolder(TIniFile(ConfigIniPath())));
}

void TfrmStencilManager::btnUploadClick() {
  const TStencilFrame* frame = focusedFrame();
  if (!frame) return;
  // After a successful upload the frame is fetched again, so the picture shows the file just sent.
  if (UploadManagedFrame(frame->Id(), StencilFrameFolder(TIniFile(ConfigIniPath()))))
    showFrame(frame);
}

// Asks for a text and hides the rows that do not match it; the order of the rows does not change.
// Cancelling keeps the filter already in force.
void TfrmStencilManager::btnSortClick() {
  TextRequest request;
  request.caption = QStringLiteral("Find customer");
  request.prompt = QStringLiteral("type customer name");
  QString text;
  if (!InputQuery(request, text)) return;
  fSortText = text;
  applyFilters();
}

#include "moc_frmStencilManager.cpp"
