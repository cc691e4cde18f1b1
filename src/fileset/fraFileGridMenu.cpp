// The file list frame's grid: its rows, mouse and key handling, the help text for the parent and
// the file context menu.

#include "fileset/FileGridDisplay.h"
#include "fileset/LayerMenus.h"
#include "fileset/LinkFilters.h"
#include "fileset/dlgTxtVwr.h"
#include "fileset/fraFileGrid.h"
#include "fileset/trnFileMapper.h"
#include "platform/Messages.h"
#include "readers/Recognizer.h"
#include "widgets/OpenDocumentCopy.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// Must match the position of "Layer" in the header labels set by the constructor; painting, the
// hand cursor and the popup click depend on it.
constexpr int kLayerColumn = 4;
constexpr int kRowHeight = 18;

// Types that "View file as text" sends straight to the text viewer; mnuContextViewClick treats
// ftText and the remaining types separately.
bool isTextViewerType(TFileType ft) {
  return IsGerberOrDrill(ft) || ft == ftDXF || ft == ft356 || ft == ftUnused;
}

}  // namespace

void TfraFileGrid::buildContextMenu() {
  // The handler is a pointer to a member function, copied into the slot because this lambda has
  // long returned when the entry is triggered. The action is returned so that entries needed later
  // can be kept in a field.
  auto add = [this](QMenu* menu, const QString& caption, auto handler) {
    QAction* a = menu->addAction(caption);
    connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    return a;
  };
  mnuContextView = add(popContext, QStringLiteral("&View file as text"), &TfraFileGrid::mnuContextViewClick);
  mnuContextReport = add(popContext, QStringLiteral("View file's &import report"),
                         &TfraFileGrid::mnuContextReportClick);
  mnuChangeType = popContext->addMenu(QStringLiteral("Change File &Type"));
  // Spelling out the first pair gives the list its element type, which the braced entries after it
  // take on. The numbers are menu tags, turned into a file type by FileTypeOfMenuTag when the
  // entry is chosen.
  for (auto [caption, tag] : {std::pair{"&Gerber", 1}, {"&Drill", 2}, {"&Excellon (with routing)", 6},
                              {"&Text", 3}, {"&HP-GL", 7}, {"IPC-D-356", 8}, {"&Unused", 0}}) {
    QAction* a = mnuChangeType->addAction(QString::fromLatin1(caption));
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { guarded([&] { popChangeFileType(tag); }); });
  }
  add(popContext, QStringLiteral("Du&plicate file"), &TfraFileGrid::mnuContextDuplicateClick);
  add(popContext, QStringLiteral("&Replace file"), &TfraFileGrid::mnuContextReplaceClick);
  popContext->addSeparator();
  add(popContext, QStringLiteral("&Unlink all files"), &TfraFileGrid::mnuContextUnlinkAllClick);
  add(popContext, QStringLiteral("Re-&link files"), &TfraFileGrid::mnuContextRelinkClick);
  // Entries the window does not show; they stay reachable for the owner and tests.
  QList<QAction*> hidden;
  hidden << popContext->addSeparator();
  hidden << (mnuContextDelete = add(popContext, QStringLiteral("&Delete File"), &TfraFileGrid::mnuContextDeleteClick));
  hidden << (mnuContextClear = add(popContext, QStringLiteral("&Clear File List"), &TfraFileGrid::mnuContextClearClick));
  hidden << popContext->addSeparator();
  hidden << popContext->addAction(QStringLiteral("Choose &Filter"));
  hidden << popContext->addAction(QStringLiteral("R&e-load drill files (to choose a different zero suppression)"));
  hidden << popContext->addSeparator();
  hidden << (mnuJson = popContext->addAction(QStringLiteral("File linking as JSON")));
  hidden << (mnuNVPs = popContext->addAction(QStringLiteral("File linking as NVPs")));
  connect(mnuJson, &QAction::triggered, this, [this] { guarded([&] { mnuNVPsClick(true); }); });
  connect(mnuNVPs, &QAction::triggered, this, [this] { guarded([&] { mnuNVPsClick(false); }); });
  for (QAction* a : hidden) a->setVisible(false);
  // Positions count from 0 with the separators included: 0 separator, 1 Delete, 2 Clear, 3
  // separator, 4 Choose Filter, 5 the re-load entry. An entry inserted before these two shifts
  // both numbers.
  hidden[4]->setEnabled(false);
  hidden[5]->setEnabled(false);
}

// Throws the rows away and builds them anew, carrying over the selected index and the header sort
// by hand. Painting is off meanwhile, so the half-filled list is not seen. New items start
// visible, which also ends the hiding done by HideAllBut.
void TfraFileGrid::UpdateGrid() {
  elxGrid->setUpdatesEnabled(false);
  // Has to be read before clear, which removes the current item and would make this -1.
  const qsizetype selected = SelectedIndex();
  // Rows are added in list order; a header sort is applied again once they are all in.
  const int sortColumn = elxGrid->header()->sortIndicatorSection();
  const Qt::SortOrder sortOrder = elxGrid->header()->sortIndicatorOrder();
  elxGrid->setSortingEnabled(false);
  elxGrid->clear();
  const bool sideStyle = fGrid->NameLinking();
  elxGrid->setColumnHidden(2, !sideStyle);
  elxGrid->setColumnHidden(3, !sideStyle);
  const TImportFiles& files = fGrid->ImportFiles();
  if (files.Count() > 0) {
    // Worked out over the whole set, including files the filters below leave out.
    const QString common = fGrid->HideCommon() ? files.CommonPart() : QString();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(files.Count());
    for (qsizetype i = 0; i < files.Count(); ++i) {
      const TImportFile& f = *files[i];
      if (fGrid->HideNonImg() && !f.IsImage()) continue;
      if (fGrid->HideLinked() && f.Layer().ID > 0) continue;
      auto* item = new QTreeWidgetItem;
      item->setText(0, GridFileName(f.Name(), common, fGrid->HideZipFolder()));
      // This is the index in the set, not the row number: if file 0 is filtered out, file 1
      // becomes the first row but still stores 1.
      item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(i));
      item->setText(1, FileTypeName(f.FileType()));
      item->setText(kLayerColumn, GridLayerText(f));
      QFont link = elxGrid->font();
      link.setUnderline(true);
      item->setFont(kLayerColumn, link);
      item->setForeground(kLayerColumn, elxGrid->palette().color(QPalette::Link));
      if (f.Layer().ID > 0) item->setBackground(kLayerColumn, goodGroundColour(elxGrid->palette()));
      if (sideStyle) {
        item->setText(2, GridSideText(f.Side));
        item->setText(3, GridStyleText(f.Style));
      }
      item->setSizeHint(0, QSize(-1, kRowHeight));
      rows << item;
    }
    elxGrid->addTopLevelItems(rows);
  }
  elxGrid->setSortingEnabled(true);
  // A sort column of -1 means that no header sort is set, and the rows stay in list order.
  if (sortColumn >= 0) elxGrid->sortItems(sortColumn, sortOrder);
  // Found by index after sorting. If the filters have dropped that file, nothing is selected.
  SelectIndex(selected);
  UpdateHelpState();
  fitColumns();
  elxGrid->setUpdatesEnabled(true);
}

// Hides existing rows instead of rebuilding, so files the filters left out stay out. Stored
// indexes are never negative, so a single -1 matches no row: with 2 and -1 only file 2 stays
// visible.
void TfraFileGrid::HideAllBut(qsizetype i1, qsizetype i2) {
  if (i1 == -1 && i2 == -1) {
    UpdateGrid();
    return;
  }
  for (int r = 0; r < elxGrid->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = elxGrid->topLevelItem(r);
    const qsizetype i = item->data(0, Qt::UserRole).toLongLong();
    item->setHidden(i != i1 && i != i2);
  }
  SelectIndex(i1);
}

void TfraFileGrid::UpdateHelpState() {
  const int32_t state = GridHelpState(fGrid->ImportFiles());
  // The model resets its state when the set is cleared; the parent is told what it last showed.
  fGrid->SetHelpState(state);
  // Before the first change the property is unset and reads as 0, so a starting state of 0 is not
  // announced.
  if (state == property("qelHelpState").toInt()) return;
  setProperty("qelHelpState", state);
  // The parent's properties are set before OnHelpChanged runs, so its handler can already read the
  // new values.
  if (QWidget* parent = parentWidget()) {
    parent->setProperty("helpContext", state);
    parent->setProperty("helpKeyword", GridHelpHtml(state));
  }
  if (OnHelpChanged) OnHelpChanged(this);
}

// Null without a selection, and also when the stored index lies past the end because the set has
// shrunk since the last redraw. Callers have to test for it.
TImportFile* TfraFileGrid::selectedFile() const {
  const qsizetype i = SelectedIndex();
  return i >= 0 && i < fGrid->FileCount() ? fGrid->Files(i) : nullptr;
}

void TfraFileGrid::showFile(TImportFile& f) {
  if (f.IsImage()) {
    if (fGrid->OnShowImage) {
      // The flag goes through a local variable that the handler may change, and the outcome is
      // stored back in the file.
      bool viewed = f.Viewed;
      fGrid->OnShowImage(f.Stream(), f.FullName(), f.ID(), f.FileType(), viewed);
      f.Viewed = viewed;
    }
  } else if (fGrid->OnClearImage) {
    fGrid->OnClearImage();
  }
}

// The row is made current before anything else, because selectedFile and the popup handlers go by
// the selection. A right press then only opens the context menu, while a left press shows the file
// and, in the Layer column, opens the fitting popup. A press below the rows clears the picture but
// keeps the selection.
void TfraFileGrid::elxGridMouseDown(Qt::MouseButton Button, const QPoint& pos) {
  popLayerOpened = nullptr;
  QTreeWidgetItem* row = elxGrid->itemAt(pos);
  if (!row) {
    if (fGrid->OnClearImage) fGrid->OnClearImage();
    return;
  }
  elxGrid->setFocus();  // the press is taken here, so the grid's own focus handling does not run
  elxGrid->setCurrentItem(row);
  TImportFile* f = selectedFile();
  if (!f) return;
  const TFileType ft = f->FileType();
  const bool textual = f->IsImage() || ft == ftDXF || ft == ft356;
  if (Button == Qt::RightButton) {
    mnuContextView->setText(textual ? QStringLiteral("View file as text") : QStringLiteral("View file"));
    mnuContextReport->setEnabled(f->IsImage() ||
                                 ((ft == ftDXF || ft == ft356) && (f->Viewed || f->Layer().ID >= 0)));
    // Keeps the file's ID, not its index: popup returns at once, and the index could name another
    // file by the time the entry is chosen.
    mnuContextReport->setData(f->ID());
    popContext->popup(elxGrid->viewport()->mapToGlobal(pos));
    return;
  }
  if (Button != Qt::LeftButton) return;
  // Files that are not drawn end up here: text is handed to OnShowText, and the others, or text
  // without that handler, clear the picture.
  if (!f->IsImage() && ft != ftHpgl && ft != ftDXF && ft != ft356) {
    if (ft == ftText && fGrid->OnShowText) {
      // The stream belongs to the file and is read in several places, so it may stand anywhere;
      // the reader needs it at the start.
      f->Stream().seek(0);
      fGrid->OnShowText(f->Stream());
    } else if (fGrid->OnClearImage) {
      fGrid->OnClearImage();
    }
  } else if (fGrid->OnShowImage) {
    bool viewed = f->Viewed;
    fGrid->OnShowImage(f->Stream(), f->FullName(), f->ID(), ft, viewed);
    f->Viewed = viewed;
  }
  // Lets waiting repaints through, so that what the handler has just shown appears before a popup
  // opens.
  QCoreApplication::processEvents();
  if (elxGrid->columnAt(pos.x()) == kLayerColumn) {
    const qsizetype index = SelectedIndex();
    QPoint at;
    if (fGrid->OnFilePopupPosReq) {
      fGrid->OnFilePopupPosReq(at);
    } else {
      // Without a position from the owner, the popup opens at the left edge of the Layer cell, one
      // pixel below the row.
      const QRect rect = elxGrid->visualItemRect(row);
      at = elxGrid->viewport()->mapToGlobal(QPoint(elxGrid->columnViewportPosition(kLayerColumn), rect.bottom() + 1));
    }
    popLayerOpened = LayerPopupFor(index);
    if (popLayerOpened) popLayerOpened->popup(at);
  }
  // The popup may still be open here, since popup does not wait. Its handlers ask SelectedIndex
  // when used, and the rebuild restores the selection by index, so they still find the file.
  UpdateGrid();
}

void TfraFileGrid::elxGridMouseMove(const QPoint& pos) {
  elxGrid->viewport()->setCursor(elxGrid->columnAt(pos.x()) == kLayerColumn ? Qt::PointingHandCursor
                                                                             : Qt::ArrowCursor);
}

void TfraFileGrid::elxGridKeyUp() {
  if (TImportFile* f = selectedFile()) showFile(*f);
}

bool TfraFileGrid::eventFilter(QObject* watched, QEvent* event) {
  // Once shown, the style and the desktop's font are known: the captions' widths with them.
  if (watched == elxGrid && event->type() == QEvent::Show) fitColumns();
  if (watched == elxGrid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint pos = me->position().toPoint();
      const Qt::MouseButton button = me->button();
      guarded([&] { elxGridMouseDown(button, pos); });
      // The press ends here. Passed on, the view would handle it a second time, on rows that
      // elxGridMouseDown has just rebuilt.
      return true;
    }
    if (event->type() == QEvent::MouseMove)
      elxGridMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (watched == elxGrid && event->type() == QEvent::KeyRelease &&
             !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
    // A held key sends repeated releases, which are skipped, so running down the list shows only
    // the file where the key is let go.
    guarded([&] { elxGridKeyUp(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TfraFileGrid::mnuContextViewClick() {
  TImportFile* f = selectedFile();
  if (!f) return;
  if (isTextViewerType(f->FileType())) {
    ShowTextFile(&f->Stream(), f->FullName());
  } else if (f->FileType() == ftText) {
    if (fGrid->OnShowText) {
      f->Stream().seek(0);
      fGrid->OnShowText(f->Stream());
    }
  } else {
    // A customer's file is never run: documents open as a private copy under a safe name, and
    // anything else is only shown as text.
    const QByteArray bytes = f->Stream().data();
    // The order matters: OpenDocumentCopy is tried only after isOpenableDocument has accepted the
    // name and the bytes. If either says no, the text viewer opens instead.
    if (!isOpenableDocument(f->Name(), bytes) || !OpenDocumentCopy(f->Name(), bytes))
      ShowTextFile(&f->Stream(), f->FullName());
  }
}

void TfraFileGrid::mnuContextReportClick() {
  // Looks the file up by the ID stored at the right click; a file that has left the set since then
  // gives a negative index, and nothing is shown.
  const qsizetype index = fGrid->ImportFiles().IndexOf(mnuContextReport->data().toInt());
  if (index < 0) return;
  const TImportFile& f = *fGrid->Files(index);
  const QString report = f.Report.trimmed();
  ShowMsg(report.isEmpty() ? QStringLiteral("Nothing to report") : report, MsgKind::Information, {},
          false, QStringLiteral("Parsing report for ") + f.Name());
}

void TfraFileGrid::popChangeFileType(int32_t tag) {
  TImportFile* f = selectedFile();
  if (!f) return;
  if (f->Layer().ID > 0) {
    ShowMsg(QStringLiteral("The file type of a linked file may not be changed. Please unlink the file "
                           "and try again."),
            MsgKind::Warning);
    return;
  }
  const TFileType ft = FileTypeOfMenuTag(tag);
  if (IsDrawableType(ft)) {
    // Starts as false and is set by the owner if it can draw the stream as the new type. Only then
    // is the type changed, so a failed attempt, or no handler at all, leaves the old type in place
    // with the file marked as not viewed.
    bool viewed = false;
    if (fGrid->OnShowImage) fGrid->OnShowImage(f->Stream(), f->FullName(), f->ID(), ft, viewed);
    if (viewed) f->SetFileType(ft);
    f->Viewed = viewed;
  } else {
    // Nothing to draw (text, unused, netlist): the type changes without asking the owner.
    f->SetFileType(ft);
    f->Viewed = false;
  }
  UpdateGrid();
}

void TfraFileGrid::mnuContextDuplicateClick() {
  TImportFile* f = selectedFile();
  if (!f) return;
  // The copy gets a buffer of its own, so replacing the contents of one file later does not touch
  // the other. Both have the same name and differ in their ID.
  auto bytes = std::make_unique<QBuffer>();
  bytes->setData(f->Stream().data());
  bytes->open(QIODevice::ReadWrite);
  fGrid->ImportFiles().Add(std::make_unique<TImportFile>(fGrid->NextAvailableFileID(), f->FullName(),
                                                         f->FileType(), std::move(bytes)));
  UpdateGrid();
}

void TfraFileGrid::mnuContextReplaceClick() {
  TImportFile* f = selectedFile();
  if (!f || f->Size() == 0) return;
  const QString chosen = AskOpenFileName(QStringLiteral("Replace file"), QString(), f->FullName(),
                                         fGrid->MRUPath());
  if (chosen.isEmpty() || !QFileInfo::exists(chosen)) return;
  QFile file(chosen);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMsg(QStringLiteral("Cannot open ") + chosen, MsgKind::Error);
    return;
  }
  fGrid->SetMRUPath(QFileInfo(chosen).absolutePath());
  QBuffer& stream = f->Stream();
  // QBuffer ignores setData while it is open, so it must be closed first. Opening it again puts
  // the position at the start for the handler below.
  stream.close();
  stream.setData(file.readAll());
  stream.open(QIODevice::ReadWrite);
  // The buffer object, name, ID and layer are unchanged; only the bytes are new, and the owner is
  // told so that it can read them again.
  if (fGrid->OnReplaceFile) {
    bool success = false;
    int32_t actual = f->Layer().ID;
    fGrid->OnReplaceFile(stream, f->FullName(), f->ID(), f->Layer().ID, f->Layer().ID, f->FileType(),
                         success, actual);
  }
  UpdateGrid();
}

void TfraFileGrid::mnuContextUnlinkAllClick() {
  QList<qsizetype> linked;
  for (int r = 0; r < elxGrid->topLevelItemCount(); ++r) {
    // Rows a linking conflict hides are still rows of the set on screen: they are unlinked too.
    const QTreeWidgetItem* item = elxGrid->topLevelItem(r);
    const qsizetype i = item->data(0, Qt::UserRole).toLongLong();
    const TImportFile& f = *fGrid->Files(i);
    if (f.IsGerber() && f.Layer().ID > 0) linked << i;
  }
  // Unlinking waits until the rows have been walked, because the model can redraw through its
  // UpdateGrid hook, and that would delete the items under the loop above.
  for (qsizetype i : linked) fGrid->PerformFileLink(i, -1, true);
  UpdateGrid();
}

void TfraFileGrid::mnuContextRelinkClick() {
  // The filter is chosen from the image files' names, one per line, before linking starts. Without
  // filters the linking runs directly.
  if (TLinkFilters* filters = fGrid->Filters()) {
    QStringList names;
    for (qsizetype i = 0; i < fGrid->FileCount(); ++i)
      if (fGrid->Files(i)->IsImage()) names << fGrid->Files(i)->Name();
    filters->AutoSelectFilter(names.join(u'\n'));
  }
  fGrid->PerformLinking(true);
}

void TfraFileGrid::DeleteFileByID(int32_t id) {
  TImportFiles& files = fGrid->ImportFiles();
  for (qsizetype i = files.Count() - 1; i >= 0; --i) {
    if (files[i]->ID() != id) continue;
    // An answer other than yes leaves the set and the grid untouched.
    if (ShowMsg(QStringLiteral("Delete \"") + files[i]->Name() + QStringLiteral("\" ?"), MsgKind::Confirm,
                {}, true) != mrYes)
      return;
    // Comes before Delete, because PerformFileLink finds the file by its index.
    if (files[i]->Layer().ID >= 0) fGrid->PerformFileLink(i, -1, true);
    // UpdateGrid restores the selection by index, which would now name the next file: with files 0
    // to 3 and file 1 deleted, index 1 is the former file 2. Clearing the current item leaves
    // nothing selected instead.
    elxGrid->setCurrentItem(nullptr);
    files.Delete(i);
    break;
  }
  UpdateGrid();
}

void TfraFileGrid::mnuContextDeleteClick() {
  if (TImportFile* f = selectedFile()) DeleteFileByID(f->ID());
}

void TfraFileGrid::mnuContextClearClick() {
  fGrid->Clear();
  UpdateGrid();
}

// Runs a separate mapper over the current files and only displays the outcome; no link is changed
// here. Access has to be set and the files added before Process, and the method and the text are
// read after it.
void TfraFileGrid::mnuNVPsClick(bool json) {
  TtrnFileMapper mapper;
  mapper.FAccess = fGrid->Access;
  for (qsizetype i = 0; i < fGrid->FileCount(); ++i) mapper.Add(fGrid->Files(i)->AsTtrnFile());
  mapper.Process();
  ShowMsg(mapper.FMethod + QStringLiteral("\r\n") + (json ? mapper.ToJson() : mapper.ToNVPs()),
          MsgKind::Information);
}
