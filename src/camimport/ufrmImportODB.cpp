// The import window's ODB++ mode (the job's layer tree, its other files and its drill tools with
// via protection) and the old order packages whose drills, routes, values and remarks it takes.
// The decisions live in ImportODB; these handlers apply them to the frames.

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBParser.h"
#include "cadreaders/QelODBTree.h"
#include "camimport/ImportODB.h"
#include "camimport/MainGraphic.h"
#include "camimport/ODBJobOpen.h"
#include "camimport/RouteRules.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/fraTabRoute.h"
#include "camimport/ufrmImport.h"
#include "fileset/LayerMenus.h"
#include "fileset/fraFileGrid.h"
#include "platform/Archive.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "readers/MosParser.h"
#include "specs/fraProdSpecBrd.h"
#include "viewer/QelViewer.h"
#include "widgets/OpenDocument.h"
#include "widgets/OpenDocumentCopy.h"
#include "widgets/frmProgress.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

// A files-list entry's data is the file's bytes (the package takes them from there), its tag the
// file's ID in the file list.
constexpr int kFileIdRole = Qt::UserRole + 1;

struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Lays the files page out again whenever it changes size.
class ResizeWatch final : public QObject {
public:
  ResizeWatch(QObject* parent, std::function<void()> resized)
      : QObject(parent), fResized(std::move(resized)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) fResized();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> fResized;
};

QColor colorOf(int32_t rgb) {
  return rgb < 0 ? QColor() : QColor(QRgb(uint32_t(rgb)));
}

}  // namespace

void TfrmImport::buildODB() {
  // The third cell's text is the layer's path in the job; its tag holds the drill span.
  eltODB->setHeaderLabels(
      {QStringLiteral("Layer"), QStringLiteral("Linked to"), QStringLiteral("Path in the job")});
  pnlFilesODB = eltODB->parentWidget();
  lblODBNote = pnlFilesODB->findChild<QLabel*>();
  pnlFilesODB->installEventFilter(new ResizeWatch(this, [this] { pnlFilesODBResize(); }));

  fODBMnu = new TGerberMenu(
      this, [this](QAction* a) { RunReportingErrors([&] { popODBLayerClick(a->data().toInt()); }); },
      [this](QAction* a) { popODBDrawItem(a); });
  fODBMnu->setObjectName(QStringLiteral("fODBMnu"));
  eltODB->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(eltODB, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QTreeWidgetItem* at = eltODB->itemAt(pos)) eltODB->setCurrentItem(at);
    if (popODBPopup()) fODBMnu->popup(eltODB->viewport()->mapToGlobal(pos));
  });

  connect(eltODBFiles, &QTreeWidget::itemDoubleClicked, this,
          [this] { RunReportingErrors([&] { eltODBFilesDblClick(); }); });

  eltODBTools->setHeaderLabels({QStringLiteral("Tool"), QStringLiteral("Count"),
                                QStringLiteral("Plating"), QStringLiteral("Via protection")});
  eltODBTools->setContextMenuPolicy(Qt::CustomContextMenu);
  popToolsDrill = new QMenu(this);
  popToolsDrill->setObjectName(QStringLiteral("popToolsDrill"));
  mnuViaProtection = popToolsDrill->addMenu(QStringLiteral("&Via protection"));
  mnuViaProtection->setObjectName(QStringLiteral("mnuViaProtection"));
  for (int i = 0; i < int(kViaProtectionItems.size()); ++i) {
    QAction* a = mnuViaProtection->addAction(QString::fromLatin1(kViaProtectionItems[i].caption));
    a->setObjectName(QString::fromLatin1(kViaProtectionItems[i].name));
    a->setData(kViaProtectionItems[i].layer);
    connect(a, &QAction::triggered, this, [this, i] { RunReportingErrors([&] { mnuViaTentedClick(i); }); });
  }
  mnuViaRemove = popToolsDrill->addAction(QStringLiteral("&Remove via protection"));
  mnuViaRemove->setObjectName(QStringLiteral("mnuViaRemove"));
  connect(mnuViaRemove, &QAction::triggered, this,
          [this] { RunReportingErrors([&] { mnuViaRemoveClick(); }); });
  popToolsDrill->addSeparator();
  QAction* about = popToolsDrill->addAction(QStringLiteral("&About via protection"));
  about->setObjectName(QStringLiteral("mnuViaAbout"));
  connect(about, &QAction::triggered, this, [this] { mnuViaAboutClick(); });
  connect(eltODBTools, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QTreeWidgetItem* at = eltODBTools->itemAt(pos)) eltODBTools->setCurrentItem(at);
    popToolsDrillPopup();
    popToolsDrill->popup(eltODBTools->viewport()->mapToGlobal(pos));
  });
}

void TfrmImport::SetODBMode(bool on) {
  for (const char* name : {"actConfigLinkOutline", "actConfigLinkMap", "actConfigHideLinked",
                           "actConfigHideImg", "actConfigHideCommon"})
    if (QAction* a = Action(QString::fromLatin1(name))) a->setEnabled(!on);
  if (on) return;
  fODBJob.reset();  // its board, once adopted, stays the graphic editor's
  eltODB->clear();
  eltODBFiles->clear();
  eltODBTools->clear();  // its rows name layers of the board just cleared
}

// --- loading a job --------------------------------------------------------------------------

void TfrmImport::LoadODBJob() {
  if (!fODBJob && !loadODBJobFirst()) {
    // The set is no job without its job: it leaves, so neither the status bar nor publishing
    // takes the window for one; the user adds it again to read it.
    fg->Grid().Clear();
    fg->Grid().UpdateGrid();
    SetODBMode(false);
    return;
  }
  pnlFilesODBResize();

  TFileGrid& grid = fg->Grid();
  QString archiveName;
  for (qsizetype i = 0; i < grid.FileCount(); ++i)
    if (&grid.Files(i)->Stream() == grid.ODB()) archiveName = grid.Files(i)->Name();
  QSet<int32_t> listed;
  for (int i = 0; i < eltODBFiles->topLevelItemCount(); ++i)
    listed.insert(eltODBFiles->topLevelItem(i)->data(0, kFileIdRole).toInt());
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const TImportFile& f = *grid.Files(i);
    if (listed.contains(f.ID()) || !ODBListsFile(f.Name(), f.FileType(), archiveName)) continue;
    auto* entry = new QTreeWidgetItem(eltODBFiles, {f.Name()});
    entry->setData(0, Qt::UserRole, f.Stream().data());
    entry->setData(0, kFileIdRole, f.ID());
  }
  rebuildODBTools();
}

bool TfrmImport::loadODBJobFirst() {
  TFileGrid& grid = fg->Grid();
  if (!grid.ODB()) return false;
  WaitCursor wait;
  fraLays->SetQuiet(true);
  const auto loud = qScopeGuard([this] { fraLays->SetQuiet(false); });

  // Unpacking and reading a large job take seconds: a worker does it while the window paints and
  // the progress window offers Cancel. The rest adopts the job on this thread.
  std::unique_ptr<TfrmProgress> progress =
      TfrmProgress::_Create(0, 100, QStringLiteral("Reading the ODB++ archive"));
  progress->setWindowTitle(QStringLiteral("Opening ODB++ job"));
  std::optional<ODBJobOpen::Opened> opened;
  try {
    ODBJobOpen open(grid.ODB()->data());
    progress->RunUntilDone(open.Work(), [&] {
      progress->SetInfo(open.Info());
      progress->SetPosition(open.Percent());
    });
    opened = open.Finish();
  } catch (const Exception& e) {  // a damaged archive or job changes nothing
    progress.reset();
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  if (!opened) {  // called off: nothing changed
    progress.reset();
    ShowMsg(QStringLiteral("The ODB++ job was not read: reading was canceled. Add the job again "
                           "to import it."),
            MsgKind::Information);
    return false;
  }
  std::unique_ptr<TODBJob> job = std::move(opened->job);
  const std::unique_ptr<TODBMembers> members = std::move(opened->members);
  progress->show();
  // What follows runs on this thread and adopts the board: a failure is told, not raised into
  // the action that added the files.
  try {
    odbPopulateMatrix(job->OverviewRows(), *eltODB);
    fUnsaved = true;

    std::vector<TODBLayerRow> rows;
    for (int i = 0; i < eltODB->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = eltODB->topLevelItem(i);
      rows.push_back({row->data(0, Qt::UserRole + 1).toInt(), row->data(1, Qt::UserRole).toInt(),
                      row->data(0, Qt::UserRole).toInt()});
    }
    progress->SetInfo(QStringLiteral("Loading the layers into the editor"));
    mg->Graphic().LoadODB(*job, rows);
    const QList<TOdbRow> linked = OdbRows();
    for (const TOdbRow& row : linked)
      if (row.Layer > 0) fraLays->Link(row.Layer, row.Name, row.Span);
    int32_t copper = 0;
    if (fProd) {
      copper =
          ApplyODBLayerDefaults(linked, {fDefaultSolder, fDefaultLegend, fDefaultFinish}, *fProd);
      fProd->SetLayers(copper);
    } else {
      for (const TOdbRow& row : linked) copper += TQelLayerID(row.Layer).IsCopper() ? 1 : 0;
    }
    fraLays->SetCopperLayers(copper);
    fraBrd->SetProduct(fProd.get());

    if (TQelBoard* board = mg->Graphic().Board(); board && board->Step()) {
      TQelListLayer& layers = board->Step()->Layers();
      const TQelLayerItem* contour = layers.GetFirstItemWithLayerID(256);
      if (contour && contour->SetCount() > 0 && contour->ShapeCount() > 0) {
        const TQelShape* first = contour->FShapes.GetItem(0);
        const auto* tool = dynamic_cast<const TQelShDrillTool*>(first);
        const auto* primitive = dynamic_cast<const TQelShPrimitive*>(first);
        const int32_t size = tool ? tool->OrigWidth() : primitive ? primitive->Width() : 0;
        rt->AddRoutes(0, size, false, QStringLiteral("-1=ODB"), 0);
      }
      const TQelLayerItem* l4135 = layers.GetFirstItemWithLayerID(4135);
      if (l4135 && l4135->SetCount() > 0) fraLays->Link(4135, QString(), 0);
    }
    fraLays->ShowSide(false);
    UpdatePlacementActions();
    progress->SetInfo(QStringLiteral("Listing the job's other files"));

    for (auto& [name, bytes] : ODBExtraArchiveFiles(*members, job->Matrix().JobPath())) {
      auto stream = std::make_unique<QBuffer>();
      stream->setData(bytes);
      grid.AddFile(name, std::move(stream));
    }
    fODBJob = std::move(job);
  } catch (const Exception& e) {
    progress.reset();
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
  return true;
}

void TfrmImport::pnlFilesODBResize() {
  if (!pnlFilesODB) return;
  const int note = lblODBNote ? lblODBNote->height() : 0;
  const int h = ODBLayerTreeHeight(eltODB->topLevelItemCount(), pnlFilesODB->height(), note);
  // At most that high, and no less than the floor: a least height of h would hold the page, and
  // the window with it, at the height the page had when the job was read (taller than the
  // screen for a job of many layers), never letting it shrink to the screen again.
  eltODB->setMinimumHeight(std::min(h, 200));
  eltODB->setMaximumHeight(h);
}

void TfrmImport::rebuildODBTools() {
  eltODBTools->clear();
  TQelBoard* board = mg->Graphic().Board();
  const QString report = board && board->Step() ? board->Step()->DrillToolReport(true) : QString();
  for (const ODBToolLayer& layer : ParseODBToolReport(report)) {
    auto* root = new QTreeWidgetItem(eltODBTools, {layer.name});
    for (const ODBToolRow& t : layer.tools) {
      auto* child = new QTreeWidgetItem(
          root, {t.size, t.count, t.unplated ? QStringLiteral("Unplated") : QString(), t.via});
      child->setData(0, Qt::UserRole, t.tag);
    }
  }
  eltODBTools->expandAll();
  eltODBTools->setVisible(!report.trimmed().isEmpty());
}

// --- the files list -------------------------------------------------------------------------

void TfrmImport::eltODBFilesDblClick() {
  const QTreeWidgetItem* entry = eltODBFiles->currentItem();
  if (!entry) return;
  TImportFile* f = fg->Grid().FileByID(entry->data(0, kFileIdRole).toInt());
  if (!f) return;
  // A customer's file is never run: documents open as a private copy under a safe name, and
  // anything else (a script, a program) is only shown as text.
  if (ODBShowsAsText(f->FileType()) || !isOpenableDocument(f->Name(), f->Stream().data()) ||
      !OpenDocumentCopy(f->Name(), f->Stream().data()))
    ShowText(f->Stream());
}

// --- the layer menu -------------------------------------------------------------------------

bool TfrmImport::popODBPopup() const {
  QTreeWidgetItem* row = eltODB->currentItem();
  if (!row) return false;
  return ODBLayerMenuAllowed(eltODB->indexOfTopLevelItem(row), row->data(1, Qt::UserRole).toInt());
}

void TfrmImport::popODBDrawItem(QAction* item) {
  const int32_t layer = item->data().toInt();
  const ODBMenuColors c = ODBMenuColorsFor(layer, fraLays->IsLinked(layer));
  item->setText(item->text().remove(QLatin1Char('&')));
  item->setProperty("qelBackground", colorOf(c.background));
  item->setProperty("qelForeground", colorOf(c.foreground));
  QFont font = item->font();
  font.setBold(c.bold);
  item->setFont(font);
}

void TfrmImport::popODBLayerClick(int32_t L) {
  QTreeWidgetItem* row = eltODB->currentItem();
  if (!row || eltODB->indexOfTopLevelItem(row) <= 0) return;
  TQelBoard* board = mg->Graphic().Board();
  if (!board || !board->Step()) return;
  TQelListLayer& layers = board->Step()->Layers();
  const int32_t itemID = row->data(0, Qt::UserRole).toInt();
  const ODBRelink r = DecideODBRelink(
      itemID, L, [&](int32_t id) { return layers.GetFirstItemWithLayerID(id) != nullptr; });
  switch (r.kind) {
    case ODBRelink::Empty:
    case ODBRelink::NoFreeLayer:
      ShowMsg(r.message, MsgKind::Information);
      return;
    case ODBRelink::Taken:
      ShowMsg(r.message, MsgKind::Warning);
      return;
    case ODBRelink::Link:
      break;
  }
  {
    fraLays->SetQuiet(true);
    const auto loud = qScopeGuard([this] { fraLays->SetQuiet(false); });
    const int32_t old = row->data(1, Qt::UserRole).toInt();
    if (old > 0) fraLays->Unlink(old);
    if (r.layer > 0) fraLays->Link(r.layer, row->text(0), 0);
  }
  // The board is drawn again, fitted to the view.
  mg->Graphic().RelinkLayerItem(itemID, r.layer);
  row->setData(1, Qt::UserRole, r.layer);
  row->setText(1, TQelLayerID(r.layer).LayerName());  // "Not used" after unlinking
  eltODB->resizeColumnToContents(1);
  fUnsaved = true;
}

// --- via protection -------------------------------------------------------------------------

void TfrmImport::popToolsDrillPopup() {
  const QTreeWidgetItem* row = eltODBTools->currentItem();
  const bool tool = row && row->parent();
  const ViaMenuState s = ViaMenuFor(tool, tool ? row->text(3) : QString(),
                                    tool ? row->data(0, Qt::UserRole).toInt() : -1);
  mnuViaProtection->setEnabled(s.protect);
  mnuViaProtection->menuAction()->setEnabled(s.protect);
  mnuViaRemove->setEnabled(s.remove);
}

TQelLayerItem* TfrmImport::odbDrillLayer(const QString& name) const {
  TQelBoard* board = mg->Graphic().Board();
  if (!board || !board->Step()) return nullptr;
  // The tree names a drill layer as the tool report does: by its catalogue name.
  TQelLayerItem* found = nullptr;
  const TQelListLayer& layers = board->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem* l = layers.GetItem(i);
    if (l->Name() == name || l->FLayerID.LayerName() == name) found = l;
  }
  return found;
}

void TfrmImport::mnuViaTentedClick(int item) {
  QTreeWidgetItem* row = eltODBTools->currentItem();
  if (!row || !row->parent() || !row->text(3).isEmpty() || item < 0 ||
      item >= int(kViaProtectionItems.size()))
    return;
  const TQelLayerItem* drill = odbDrillLayer(row->parent()->text(0));
  if (!drill) return;
  const ViaProtectionItem& via = kViaProtectionItems[size_t(item)];
  PlugTool(drill->LayerID(), row->data(0, Qt::UserRole).toInt(), via.layer, false);
  row->setText(3, ViaCellText(QString::fromLatin1(via.caption)));
  mg->Graphic().Redraw();
}

void TfrmImport::mnuViaRemoveClick() {
  QTreeWidgetItem* row = eltODBTools->currentItem();
  if (!row || !row->parent()) return;
  const int32_t layer = ViaLayerOfCell(row->text(3));
  if (layer == 0) return;
  const TQelLayerItem* drill = odbDrillLayer(row->parent()->text(0));
  if (!drill) return;
  PlugTool(drill->LayerID(), row->data(0, Qt::UserRole).toInt(), layer, true);
  row->setText(3, QString());
  mg->Graphic().Redraw();
}

void TfrmImport::mnuViaAboutClick() {
  const QString page = fServices.manualHost + QStringLiteral("/info/vias");
  if (fServices.openDocument)
    fServices.openDocument(page);
  else
    OpenDocument(page);
}

// --- old order packages ---------------------------------------------------------------------

void TfrmImport::LoadOldOrderPackage() {
  TFileGrid& grid = fg->Grid();
  TOldMos* mos = grid.OldMos();
  if (!mos) return;
  fraLays->SetQuiet(true);
  auto loud = qScopeGuard([this] { fraLays->SetQuiet(false); });
  TMainGraphic& g = mg->Graphic();

  const int32_t first = grid.NextAvailableDrillLayer(true);
  for (qsizetype i = 0; i < mos->DrillLayerCount(); ++i) {
    std::unique_ptr<TQelLayerItem> img = mos->GetOldMosDrill(i)->TakeDrillImg();
    if (!img) continue;  // taken when the package was loaded before
    const int32_t fileID = grid.NextAvailableFileID();
    const int32_t layer = first + int32_t(i);
    const QString name = OldMosDrillName(int(i));
    try {
      g.LoadImage(fileID, layer, std::move(img));
    } catch (const ELayerNotVacantException&) {
      continue;  // a file of the set holds that layer: the editor has said so, the others go on
    }
    fraLays->Link(layer, name, 766);
    dt->AddFile(fileID, layer, name, 766);
    if (const TQelLayerItem* loaded = g.GetFile(fileID))
      dt->SetToolList(fileID, loaded->ToolList());
    ToolListChanged(fileID, dt->ToolList(fileID));
  }

  for (qsizetype i = 0; i < mos->RouteCount(); ++i) {
    TOldMosRoute* route = mos->GetOldMosRoute(i);
    const int mode = RouteStrToMode(route->RouteStyle());
    if (mode < 0) continue;
    std::unique_ptr<TQelFeSlotItem> path = route->TakePath();
    if (!path) continue;
    linkWorkLayers();
    const QString ids = g.AddRoute(std::move(path), mode, route->size(), route->plated());
    rt->AddRoutes(mode, route->size(), route->plated(), ids, 0);
  }

  g.SetGraphicMode(gmNone);
  UpdatePlacementActions();
  g.Redraw();
  if (fProd) {
    mos->ExtractBoardSpecs(*fProd);
    fraBrd->SetProduct(fProd.get());
  }
  UpdateCaption();

  if (fServices.access && fServices.access->AllowOffice()) {
    if (!mos->PanelStep().isEmpty()) ShowMsg(mos->PanelStep(), MsgKind::Information);
    for (int32_t r = 1; r <= mos->RemarkCount(); ++r)
      ShowMsg(mos->Remarks(r), MsgKind::Information);
  }
  loud.dismiss();
  fraLays->SetQuiet(false);
  AfterAutoLink();
  fUnsaved = true;
}
