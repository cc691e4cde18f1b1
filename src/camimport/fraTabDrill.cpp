/*
 * Keeps two grids, their popup menus and the scale buttons in step with a list of drill files and
 * the tools in each. A grid or menu signal leads to a handler that changes the file or tool,
 * redraws its row and raises the matching event, if one is set. Code that fills a grid holds
 * fLoading meanwhile, so the itemChanged signals it causes are not taken for user edits. Tool
 * operations act on the active file, whose index is fActiveFileIdx, or -1 for none. Row arguments
 * count from 1 in the selecting and tool methods, but file indexes and showFileRow count from 0.
 */
#include "fraTabDrill.h"

#include "camimport/ImportDialogsLogic.h"
#include "fileset/LayerMenus.h"
#include "geometry/QelLayers.h"
#include "platform/Messages.h"
#include "widgets/OpenDocument.h"
#include "widgets/dmToolBar.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Table items are editable by default, so the flags are set outright to make a cell read-only
// unless asked otherwise. The grid takes ownership once setItem receives the item.
QTableWidgetItem* cell(const QString& text = {}, bool editable = false) {
  auto* item = new QTableWidgetItem(text);
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) f |= Qt::ItemIsEditable;
  item->setFlags(f);
  return item;
}
QTableWidgetItem* checkCell(const QString& text, bool checked) {
  QTableWidgetItem* item = cell(text);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}
// Leaves one blank placeholder row instead of an empty grid. It stands for no file or tool, so
// handlers must compare a row with the file or tool count before using it as an index.
void oneEmptyRow(QTableWidget* g) {
  g->setRowCount(1);
  for (int c = 0; c < g->columnCount(); ++c) g->setItem(0, c, cell());
}
// A cell with no item counts as empty too, so this also holds for rows that were never filled.
bool rowEmpty(QTableWidget* g, int row) {
  for (int c = 0; c < g->columnCount(); ++c)
    if (g->item(row, c) && !g->item(row, c)->text().isEmpty()) return false;
  return true;
}
}  // namespace

// The grids keep the spreadsheet look of the form: a header row, then data rows from index 0 of
// the widget, which the events call rows 1 and up.
TfraTabDrill::TfraTabDrill(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);

  pnlDrillFiles = new QWidget(this);
  pnlDrillFiles->setProperty("helpContext", 4100);
  auto* fl = new QVBoxLayout(pnlDrillFiles);
  fl->setContentsMargins(0, 0, 0, 0);
  grdFiles = new QTableWidget(0, 4, pnlDrillFiles);
  grdFiles->setObjectName(QStringLiteral("grdFiles"));
  grdFiles->setHorizontalHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Depth"), QStringLiteral("Type"), QStringLiteral("Layer")});
  grdFiles->verticalHeader()->hide();
  grdFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  grdFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  fl->addWidget(grdFiles);
  v->addWidget(pnlDrillFiles);

  pnlActive = new QLabel(this);
  v->addWidget(pnlActive);

  auto* pnlTools = new QWidget(this);
  pnlTools->setProperty("helpContext", 4200);
  auto* tl = new QVBoxLayout(pnlTools);
  tl->setContentsMargins(0, 0, 0, 0);
  grdTools = new QTableWidget(0, 6, pnlTools);
  grdTools->setObjectName(QStringLiteral("grdTools"));
  grdTools->setHorizontalHeaderLabels({QStringLiteral("Tool"), QStringLiteral("Plated"), QStringLiteral("Diameter"),
                                       QStringLiteral("Orig dia"), QStringLiteral("Count"), QStringLiteral("Attribute")});
  grdTools->verticalHeader()->hide();
  grdTools->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdTools->setContextMenuPolicy(Qt::CustomContextMenu);
  tl->addWidget(grdTools);
  v->addWidget(pnlTools, 1);

  grpGlobal = new QGroupBox(QStringLiteral("Global Drill Settings"), this);
  grpGlobal->setProperty("helpContext", 4300);
  auto* gl = new QGridLayout(grpGlobal);
  // The index of this combo is passed on as the unit when sizes are formatted, parsed or pasted: 0
  // is mm, 1 mil and 2 inch. The order of the entries must therefore stay as it is.
  cmbUnit = new QComboBox(grpGlobal);
  cmbUnit->addItems({QStringLiteral("mm"), QStringLiteral("mil"), QStringLiteral("inch")});
  gl->addWidget(cmbUnit, 0, 0, 1, 2);
  struct Btn {
    const char* name;
    QString caption;
    int tag;
    const char* hint;
  };
  const Btn buttons[] = {
      {"btnIncreaseFormat", QStringLiteral("x10"), 10, "Enlarge drill images by a factor of 10"},
      {"btnDecreaseFormat", QString::fromUtf8("÷10"), -10, "Shrink drill images by a factor of 10"},
      {"btnInToMm", QString::fromUtf8("÷ 2.54"), 1, "Set measurement unit for drill images to mm (shrinks by a factor of 25.4)"},
      {"btnMmToIn", QStringLiteral("x 2.54"), 2, "Set measurement unit for drill images to inch (enlarges by a factor of 25.4)"},
      {"btnMirror", QStringLiteral("Mirror"), 180, "Mirror drill images about X axis"},
      {"btnRotate", QStringLiteral("Rotate"), 90, "Rotate drill images 90 degrees (You may need to zoom out after rotating)"},
  };
  int k = 0;
  for (const Btn& b : buttons) {
    auto* btn = new QPushButton(b.caption, grpGlobal);
    btn->setObjectName(QLatin1String(b.name));
    btn->setToolTip(QLatin1String(b.hint));
    // The tag is what ApplyHistory receives on a click and what GlobalButton searches for, so each
    // button needs its own value.
    btn->setProperty("tag", b.tag);
    gl->addWidget(btn, 1 + k / 2, k % 2);
    ++k;
    connect(btn, &QPushButton::clicked, this, [this, btn] {
      // The file list takes in the change before the event goes out, so a listener that reads
      // Files() sees the updated state. The button is passed as sender, which lets the listener
      // read its tag.
      fFiles.ApplyHistory(btn->property("tag").toInt());
      if (OnDrillScale) OnDrillScale(btn);
    });
  }
  v->addWidget(grpGlobal);
  // eventFilter reads helpContext from the widget that was entered, so just the panels given that
  // property are watched.
  for (QWidget* w : {pnlDrillFiles, pnlTools, static_cast<QWidget*>(grpGlobal)}) w->installEventFilter(this);

  popToolsDrill = new QMenu(this);
  mnuPaste = popToolsDrill->addAction(QStringLiteral("&Paste tool sizes from clipboard"));
  connect(mnuPaste, &QAction::triggered, this, [this] { PasteTools(QGuiApplication::clipboard()->text()); });
  mnuVia = popToolsDrill->addMenu(QStringLiteral("&Via protection/Press-fit/Countersink"));
  const std::pair<const char*, int32_t> vias[] = {{"&Tented (Type I or II)", 369}, {"&Plugged (Type III or IV)", 371},
                                                   {"&Filled (Type V or VI)", 373}, {"&Capped (Type VII)", 375},
                                                   {"P&ress-fit ", 380},          {"Countersink top", 381},
                                                   {"Countersink bottom", 382}};
  for (const auto& [caption, tag] : vias) {
    QAction* a = mnuVia->addAction(QString::fromLatin1(caption));
    a->setData(tag);
    // The lambda reads fRow when the item is triggered, not when the menu is built, so it acts on
    // the row last pressed or right-clicked. The tag is copied by an init capture because a
    // structured binding cannot be captured directly in C++17.
    connect(a, &QAction::triggered, this, [this, tag = tag] { ChooseViaItem(fRow, tag); });
  }
  mnuVia->addSeparator();
  mnuAboutVia = mnuVia->addAction(QStringLiteral("&About via protection"));
  connect(mnuAboutVia, &QAction::triggered, this, [] { OpenDocument(ViaManualPage()); });
  mnuRemoveVia = popToolsDrill->addAction(QStringLiteral("&Remove via protection"));
  connect(mnuRemoveVia, &QAction::triggered, this, [this] { RemoveViaItem(fRow); });

  popLayerDrill = new TDrillMenu(this, [this](QAction* a) { DrillLayerChosen(a->data().toInt()); });

  connect(grdFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) { filesItemChanged(i); });
  connect(grdTools, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) { toolsItemChanged(i); });
  // Moving sideways within a row changes the current cell but not the file, so it is ignored. The
  // fLoading test keeps row removal and refilling from switching the active file.
  connect(grdFiles, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (!fLoading && row != previous) SelectFileRow(row + 1);
  });
  connect(grdFiles, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
    const int row = grdFiles->rowAt(pos.y());
    if (row < 0 || row >= fFiles.Count()) return;
    // Selecting the active file again would raise OnShowTool and reload the tools for nothing, so
    // a right-click selects just when it lands on another row. The popup is prepared afterwards
    // because it reads the active file.
    if (row + 1 != fActiveFileIdx + 1) SelectFileRow(row + 1);
    PreparePopLayerDrill();
    popLayerDrill->popup(grdFiles->viewport()->mapToGlobal(pos));
  });
  connect(grdTools, &QWidget::customContextMenuRequested, this, [this](QPoint pos) { toolsPopup(pos); });
  connect(grdTools, &QTableWidget::cellPressed, this, [this](int row, int col) {
    fRow = row + 1;
    fCol = col;
  });
  // Connected after the units were added, since adding the first entry to an empty combo already
  // changes its index.
  connect(cmbUnit, &QComboBox::currentIndexChanged, this, [this] { LoadToolTree(); });
  Clear();
  StyleGrids();
}

QString TfraTabDrill::ViaManualUrl() { return ViaManualPage(); }

// A widget without the property yields 0 and is passed over. The event is handed on to the base
// class either way, so watching for help does not swallow it.
bool TfraTabDrill::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    const int help = watched->property("helpContext").toInt();
    if (help) {
      setProperty("helpContext", help);
      if (OnHelp) OnHelp(help);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfraTabDrill::StyleGrids() {
  // A palette brush rather than a style sheet: a sheet would also restyle the check boxes.
  const TdmToolBar& tb = TdmToolBar::Instance();
  QLinearGradient gradient(0, 0, 0, 1);
  // ObjectMode measures the gradient in fractions of the painted object, so (0,0) to (0,1) runs
  // from top to bottom at whatever size.
  gradient.setCoordinateMode(QGradient::ObjectMode);
  gradient.setColorAt(0, tb.DockColor());
  gradient.setColorAt(1, tb.DockGradientEnd());
  for (QTableWidget* g : {grdFiles, grdTools}) {
    QPalette pal = g->palette();
    pal.setBrush(QPalette::Base, QBrush(gradient));
    pal.setColor(QPalette::Text, tb.TextColor());
    g->setPalette(pal);
    g->setWordWrap(false);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
  }
  grdFiles->setColumnWidth(1, 85);
  grdFiles->setColumnWidth(2, 60);
  grdFiles->setColumnWidth(3, 92);
  grdFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grdTools->setColumnWidth(0, 60);
  grdTools->setColumnWidth(1, 55);
  grdTools->setColumnWidth(5, 104);
}

// Drops the files, the layer count and the active file, but keeps fCommonName, so files added
// later are still shortened by it.
void TfraTabDrill::Clear() {
  fLoading = true;
  fFiles.Clear();
  FLayers = 0;
  fActiveFileIdx = -1;
  oneEmptyRow(grdFiles);
  oneEmptyRow(grdTools);
  pnlActive->clear();
  fLoading = false;
  resizeFilesPanel();
}

// Asks the listener to bring FLayers up to date, normally through SetLayers. Callers do this
// before they use the count for depth texts or the layer popup.
void TfraTabDrill::layersReq() {
  if (OnLayersReq) OnLayersReq(this);
}

void TfraTabDrill::resizeFilesPanel() {
  const int rows = grdFiles->rowCount();
  const int h = grdFiles->verticalHeader()->defaultSectionSize();
  // One extra row is allowed for the header, and the total is held between 2 and 9. With a row
  // height of 20, 3 rows give 4 * 20 + 4 = 84 pixels, while 20 rows stop at 9 * 20 + 4 = 184 and
  // the grid scrolls.
  pnlDrillFiles->setFixedHeight(h * std::min(std::max(rows + 1, 2), 9) + 4);
}

// Returns null when no file is active or the index no longer fits the list. The list keeps
// ownership, so the pointer must not be held across a removal.
TDrillFile* TfraTabDrill::ActiveFile() const {
  return fActiveFileIdx >= 0 && fActiveFileIdx < fFiles.Count() ? fFiles.Files(fActiveFileIdx) : nullptr;
}

void TfraTabDrill::showFileRow(int i) {
  const TDrillFile& f = *fFiles.Files(i);
  QString name = f.FileName();
  // Each occurrence is cut, whatever its case: with the common name "board-", the file
  // "Board-top.drl" is shown as "top.drl". The file itself keeps its full name.
  if (!fCommonName.isEmpty()) name.remove(fCommonName, Qt::CaseInsensitive);
  // Callers may already be loading, so the earlier value is put back at the end; setting false
  // there would let the rest of their work look like user edits.
  const bool wasLoading = fLoading;
  fLoading = true;
  QTableWidgetItem* first = grdFiles->item(i, 0);
  // The cells are replaced by new ones, so the visibility tick has to be carried over. A missing
  // item or a placeholder without a check box counts as ticked.
  const bool checked = !first || first->flags().testFlag(Qt::ItemIsUserCheckable) ? (!first || first->checkState() == Qt::Checked) : true;
  grdFiles->setItem(i, 0, checkCell(name, checked));
  grdFiles->setItem(i, 1, cell(f.FileDepth(FLayers)));
  grdFiles->setItem(i, 2, cell(f.FileType()));
  grdFiles->setItem(i, 3, cell(TQelLayerID(f.LayerID()).LayerName()));
  fLoading = wasLoading;
}

void TfraTabDrill::AddFile(int32_t FileID, int32_t LayerID, const QString& FileName, int32_t DrillDepth) {
  layersReq();
  bool added = false;
  const int i = fFiles.AddFile(FileID, LayerID, FileName, DrillDepth, added);
  fLoading = true;
  // The first file takes over the placeholder row; later ones extend the grid, so a file at index
  // 2 makes it 3 rows. When the list reports nothing added, the existing row is just refreshed.
  if (added && !(i == 0 && grdFiles->rowCount() == 1 && rowEmpty(grdFiles, 0))) grdFiles->setRowCount(i + 1);
  if (added) grdFiles->setItem(i, 0, checkCell(FileName, true));
  fLoading = false;
  showFileRow(i);
  if (added) resizeFilesPanel();
  if (i == fActiveFileIdx) LoadToolTree();
}

void TfraTabDrill::RemoveFile(int32_t id) {
  const int i = fFiles.RemoveFile(id);
  if (i < 0) return;
  fLoading = true;
  if (grdFiles->rowCount() > 1) grdFiles->removeRow(i);
  else oneEmptyRow(grdFiles);
  // Removing a file, active or not, leaves none active, since the indexes after it have shifted.
  // LoadToolTree then blanks the tool grid.
  fActiveFileIdx = -1;
  fLoading = false;
  LoadToolTree();
}

void TfraTabDrill::ChangeDepth(int32_t FileID, int32_t DrillDepth) {
  layersReq();
  if (!fFiles.ChangeDepth(FileID, DrillDepth)) return;
  showFileRow(fFiles.IndexOf(FileID));
}

// Updates the tick silently, without raising OnShowDrillImage, and stops at the first file on that
// layer.
void TfraTabDrill::SetVisibility(int32_t LayerID, bool vis) {
  for (int i = 0; i < fFiles.Count(); ++i)
    if (fFiles.Files(i)->LayerID() == LayerID) {
      fLoading = true;
      grdFiles->item(i, 0)->setCheckState(vis ? Qt::Checked : Qt::Unchecked);
      fLoading = false;
      return;
    }
}

void TfraTabDrill::TurnOffAllLayers() {
  fLoading = true;
  for (int i = 0; i < fFiles.Count(); ++i) grdFiles->item(i, 0)->setCheckState(Qt::Unchecked);
  fLoading = false;
}

void TfraTabDrill::reportTool(const TDrillTool& t) {
  if (TDrillFile* f = ActiveFile(); f && OnToolChange) OnToolChange(f->FileID(), t.ToolNr(), t.ManufSize(), t.Plated());
}

void TfraTabDrill::UnplateAll() {
  for (int i = 0; i < fFiles.Count(); ++i) {
    TDrillFile& f = *fFiles.Files(i);
    if (f.Depth() != 766) continue;
    for (int k = 0; k < f.ToolCount(); ++k) {
      TDrillTool& t = *f.Tools(k);
      if (!t.Plated()) continue;
      t.SetPlated(false);
      // Raised directly because reportTool speaks for the active file alone, while this loop
      // passes through the others as well.
      if (OnToolChange) OnToolChange(f.FileID(), t.ToolNr(), t.ManufSize(), false);
    }
    showFileRow(i);
  }
  fActiveFileIdx = fFiles.Count() > 0 ? 0 : -1;
  LoadToolTree();
  // Lets pending events, repaints among them, run before returning. Other handlers can run here
  // too, so no file or tool pointer should be kept across this call.
  QCoreApplication::processEvents();
}

void TfraTabDrill::SetToolList(int32_t FileID, const QString& s) {
  TDrillFile* f = fFiles.ByID(FileID);
  if (!f) return;
  f->SetToolString(s);
  showFileRow(fFiles.IndexOf(FileID));
  // With no file active, the first one in the list becomes active, which need not be the one that
  // just received its tools. Otherwise the tool grid is reloaded just when it shows this file.
  if (fActiveFileIdx < 0) {
    if (fFiles.Count() > 0) fActiveFileIdx = 0;
    LoadToolTree();
  } else if (ActiveFile() == f) {
    LoadToolTree();
  }
}

void TfraTabDrill::SetCommonName(const QString& s) {
  fCommonName = s;
  for (int i = 0; i < fFiles.Count(); ++i) showFileRow(i);
}

void TfraTabDrill::showToolRow(int row, const TDrillTool& t) {
  const int u = cmbUnit->currentIndex();
  const bool wasLoading = fLoading;
  fLoading = true;
  const int r = row - 1;
  QTableWidgetItem* vis = grdTools->item(r, 0);
  // As in a file row, the tick is carried over to the new cell, and a row without a check box
  // starts as shown.
  const bool shown = !vis || !vis->flags().testFlag(Qt::ItemIsUserCheckable) || vis->checkState() == Qt::Checked;
  grdTools->setItem(r, 0, checkCell(QString::number(t.ToolNr()), shown));
  grdTools->setItem(r, 1, checkCell(QString(), t.Plated()));
  grdTools->setItem(r, 2, cell(t.ManSize(u), true));
  grdTools->setItem(r, 3, cell(t.OrgSize(u)));
  grdTools->setItem(r, 4, cell(QString::number(t.HoleCount())));
  grdTools->setItem(r, 5, cell(t.ViaProt()));
  fLoading = wasLoading;
}

void TfraTabDrill::LoadToolTree() {
  TDrillFile* f = ActiveFile();
  fLoading = true;
  if (!f || f->ToolCount() == 0) {
    oneEmptyRow(grdTools);
    pnlActive->setText(f ? QStringLiteral("Active file: ") + f->FileName() : QString());
    fLoading = false;
    return;
  }
  // Clearing the items first means showToolRow finds no old tick to carry over, so the tools of a
  // newly loaded file all start as shown.
  grdTools->clearContents();
  grdTools->setRowCount(f->ToolCount());
  for (int i = 0; i < f->ToolCount(); ++i) showToolRow(i + 1, *f->Tools(i));
  pnlActive->setText(QStringLiteral("Active file: ") + f->FileName());
  fLoading = false;
}

void TfraTabDrill::SelectFileRow(int row) {
  // Before leaving a file, its layer is reported with -1 in place of a tool number and visible
  // set, because the ticks in the tool grid are about to be rebuilt.
  if (TDrillFile* f = ActiveFile(); f && OnShowTool) OnShowTool(f->LayerID(), -1, true);
  fActiveFileIdx = row >= 1 && row <= fFiles.Count() ? row - 1 : -1;
  LoadToolTree();
}

void TfraTabDrill::filesItemChanged(QTableWidgetItem* item) {
  if (fLoading || item->column() != 0 || item->row() >= fFiles.Count()) return;
  if (OnShowDrillImage) OnShowDrillImage(fFiles.Files(item->row())->LayerID(), item->checkState() == Qt::Checked);
}

void TfraTabDrill::toolsItemChanged(QTableWidgetItem* item) {
  TDrillFile* f = ActiveFile();
  if (fLoading || !f || item->row() >= f->ToolCount()) return;
  TDrillTool& t = *f->Tools(item->row());
  switch (item->column()) {
    case 0:
      if (OnShowTool) OnShowTool(f->LayerID(), t.ToolNr(), item->checkState() == Qt::Checked);
      break;
    case 1:
      t.SetPlated(item->checkState() == Qt::Checked);
      showFileRow(fActiveFileIdx);
      // Redrawing replaces the row's cells and deletes the old ones, including item, so item must
      // not be used after this call. The tool reference stays valid because it points into the
      // file.
      showToolRow(item->row() + 1, t);
      reportTool(t);
      break;
    // The text is passed as a temporary copy, so it outlives the cell that EditDiameter replaces.
    case 2: EditDiameter(item->row() + 1, item->text()); break;
    default: break;
  }
}

void TfraTabDrill::EditDiameter(int row, const QString& text) {
  TDrillFile* f = ActiveFile();
  if (!f || row < 1 || row > f->ToolCount()) return;
  TDrillTool& t = *f->Tools(row - 1);
  if (!t.SetManSize(cmbUnit->currentIndex(), text))
    ShowMsg(text + QStringLiteral(" is not a valid floating point value"), MsgKind::Error);
  // Runs for rejected text as well, so the cell goes back to the tool's own formatted size instead
  // of keeping what was typed.
  showToolRow(row, t);
  showFileRow(fActiveFileIdx);
  reportTool(t);
}

void TfraTabDrill::PasteTools(const QString& text) {
  TDrillFile* f = ActiveFile();
  if (!f) return;
  for (const TPastedTool& p : ParsePastedTools(text, cmbUnit->currentIndex())) {
    int row = -1;
    for (int i = 0; i < f->ToolCount(); ++i)
      if (f->Tools(i)->ToolNr() == p.ToolNr) row = i + 1;
    // Pasted tools are matched by number, not by position, and numbers the active file does not
    // have are passed over.
    if (row < 0) continue;
    TDrillTool& t = *f->Tools(row - 1);
    // The new size is written first and checked afterwards, so the old stored value is kept to
    // undo it. A skipped line leaves the plating alone and raises no event.
    const int32_t before = t.StoredManufSize();
    t.SetManSizeValue(p.Unit, p.Size);
    if (t.StoredManufSize() <= 0) {  // out of range: the line is skipped
      t.SetManufSize(before);
      continue;
    }
    t.SetPlated(p.Plated);
    showToolRow(row, t);
    reportTool(t);
  }
  showFileRow(fActiveFileIdx);
}

void TfraTabDrill::toolsPopup(QPoint pos) {
  const int r = grdTools->rowAt(pos.y());
  TDrillFile* f = ActiveFile();
  const bool toolRow = f && r >= 0 && r < f->ToolCount();
  if (toolRow) {
    fRow = r + 1;
    const bool empty = f->Tools(r)->ViaProt().isEmpty();
    mnuVia->menuAction()->setVisible(empty);
    mnuRemoveVia->setVisible(!empty);
  } else {
    // Away from a tool row just the paste entry is left, so a stale fRow cannot be used by the via
    // items.
    mnuVia->menuAction()->setVisible(false);
    mnuRemoveVia->setVisible(false);
  }
  popToolsDrill->popup(grdTools->viewport()->mapToGlobal(pos));
}

void TfraTabDrill::ChooseViaItem(int row, int32_t layerID) {
  TDrillFile* f = ActiveFile();
  if (!f || row < 1 || row > f->ToolCount()) return;
  TDrillTool& t = *f->Tools(row - 1);
  // A tool holds one treatment at a time; the present one must be removed before another can be
  // chosen. Choosing Plugged, for example, passes 371 to the event and stores the text for 371.
  if (!t.ViaProt().isEmpty()) return;
  if (OnPlugTool) OnPlugTool(f->LayerID(), t.ToolNr(), layerID, false);
  t.SetViaProt(ViaProtText(layerID));
  showToolRow(row, t);
}

void TfraTabDrill::RemoveViaItem(int row) {
  TDrillFile* f = ActiveFile();
  if (!f || row < 1 || row > f->ToolCount()) return;
  TDrillTool& t = *f->Tools(row - 1);
  // The tool stores the treatment as text, so its layer is worked back from that text, and this
  // must happen before the text is cleared. A result of 0 means there is nothing to remove.
  const int32_t layer = ViaProtLayerOf(t.ViaProt());
  if (layer == 0) return;
  if (OnPlugTool) OnPlugTool(f->LayerID(), t.ToolNr(), layer, true);
  t.SetViaProt(QString());
  showToolRow(row, t);
}

void TfraTabDrill::PreparePopLayerDrill() {
  TDrillFile* f = ActiveFile();
  if (!f) return;
  layersReq();
  popLayerDrill->ShowPopup(FLayers, f->Depth(), false, false, int32_t(f->DrillType()));
}

// Needs an active file, which DrillLayerChosen has checked. Tools already in the wanted state are
// skipped, so an event goes out just for real changes.
void TfraTabDrill::setPlating(bool plated) {
  TDrillFile* f = ActiveFile();
  for (int k = 0; k < f->ToolCount(); ++k) {
    TDrillTool& t = *f->Tools(k);
    if (t.Plated() == plated) continue;
    t.SetPlated(plated);
    reportTool(t);
  }
  showFileRow(fActiveFileIdx);
  LoadToolTree();
}

void TfraTabDrill::DrillLayerChosen(int32_t tag) {
  TDrillFile* f = ActiveFile();
  if (!f) return;
  // These two tags are plating commands, not depths: -1 plates the tools and -2 unplates them, and
  // they act just on files with depth 766. Other tags are stored as the file's new depth.
  if (tag == -1 || tag == -2) {
    if (f->Depth() == 766) setPlating(tag == -1);
    return;
  }
  f->SetDepth(tag);
  showFileRow(fActiveFileIdx);
  if (OnDepthChange) OnDepthChange(f->FileID(), tag);
}

// Goes through a real click, so the call takes the same path as the user, ApplyHistory first and
// then OnDrillScale. A tag that no button has does nothing.
void TfraTabDrill::GlobalButton(int tag) {
  for (QPushButton* b : grpGlobal->findChildren<QPushButton*>())
    if (b->property("tag").toInt() == tag) b->click();
}

#include "moc_fraTabDrill.cpp"
