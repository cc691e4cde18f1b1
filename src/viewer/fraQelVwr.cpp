#include "viewer/fraQelVwr.h"

#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "opening/QelOpenFiles.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"
#include "readers/Recognizer.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelPanelGeometry.h"
#include "viewer/QelViewer.h"
#include "viewer/dlgQelInspector.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSplitter>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The hourglass while the frame loads, restored on every path.
struct WaitCursor {
  explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor) {
    QApplication::setOverrideCursor(shape);
  }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

TfraQelVwr::BatchPacker& batchPacker() {
  static TfraQelVwr::BatchPacker packer;
  return packer;
}

std::unique_ptr<TQelBoard> emptyBoard() {
  return std::make_unique<TQelBoard>(true);
}

std::unique_ptr<TQelLayerItem> extractLayer(TQelListLayer& layers, qsizetype i) {
  return std::unique_ptr<TQelLayerItem>(static_cast<TQelLayerItem*>(layers.ExtractAt(i).release()));
}

// Lays an assembly's own board stream over the bare board's step: each of its layers, taken from
// the last to the first, replaces the step's layers of the same ID.
void layOver(TQelStepItem& base, QIODevice& assyQel) {
  std::unique_ptr<TQelBoard> assy = TQelParser::ParseQel(assyQel);
  if (!assy || !assy->Step()) return;
  TQelListLayer& layers = assy->Step()->FLayers;
  for (qsizetype i = layers.Count() - 1; i >= 0; --i) {
    std::unique_ptr<TQelLayerItem> layer = extractLayer(layers, i);
    base.FLayers.DeleteByLayerID(layer->LayerID());
    base.AddLayerItem(std::move(layer), QString());
  }
}

// A product's package from the server with its zip signature restored; raises when the server has
// none.
std::unique_ptr<QBuffer> downloadPackage(int32_t id) {
  std::unique_ptr<QBuffer> package = dmBrowserZIV().GetProduct(id);
  if (!package) throw Exception(QStringLiteral("The product data was not found on the server"));
  if (!package->isOpen()) package->open(QIODevice::ReadWrite);
  RestoreZipSignature(*package);
  return package;
}

}  // namespace

TfraQelVwr::TfraQelVwr(QWidget* AOwner) : QWidget(AOwner) {
  setFocusPolicy(Qt::StrongFocus);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  split = new QSplitter(Qt::Horizontal, this);
  pnlSidebar = new QWidget(split);
  auto* s = new QHBoxLayout(pnlSidebar);
  s->setContentsMargins(0, 0, 0, 0);
  FSidebar = new TfraQelSidebar(pnlSidebar);
  s->addWidget(FSidebar);
  FImg = new TfraQelImg(split);
  split->addWidget(pnlSidebar);
  split->addWidget(FImg);
  split->setStretchFactor(1, 1);
  split->setSizes({165, 800});
  h->addWidget(split);
  FImg->SetSidebar(FSidebar);
  FViewer = FImg->Viewer();
  FSidebar->SetViewer(FViewer);
  try {
    const QStringList colours =
        TIniFile(ConfigIniPath()).ReadSectionValues(QStringLiteral("CustomColors"));
    if (!colours.isEmpty()) FViewer->Visitor()->LayerColors()->Populate(colours);
  } catch (const Exception&) {
    // An unreadable configuration keeps the default colours, as a missing section does.
  }
  FProdMs = std::make_unique<QBuffer>();
  FProdMs->open(QIODevice::ReadWrite);
  FImg->setEnabled(false);
}

TfraQelVwr::~TfraQelVwr() {
  // The viewer (in the image frame, a child) lets go of the board when it goes, so it must go
  // while the board is still here: children are deleted only after the members.
  std::unique_ptr<TfraQelImg> img(FImg);
  FViewer = nullptr;
  FSidebar->SetViewer(nullptr);
}

template <class F>
void TfraQelVwr::guarded(F&& body) {
  try {
    body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

// --- the board ------------------------------------------------------------------------------

std::unique_ptr<TQelBoard> TfraQelVwr::SetBoard(std::unique_ptr<TQelBoard> Value) {
  std::unique_ptr<TQelBoard> old;
  const bool given = Value != nullptr;
  if (Value.get() != FBoard.get()) old = std::exchange(FBoard, given ? std::move(Value) : emptyBoard());
  showBoard(given);
  if (FDontFreeOldBoardonAssign) return old;
  return nullptr;  // old is freed here, after the viewer let go of it
}

void TfraQelVwr::showBoard(bool given) {
  FImg->setEnabled(given);
  // The viewer takes the new board before the old one goes: it still looks at the old one.
  FViewer->SetBoard(FBoard.get());
  bool redrawEmbeddeds = true;
  if (given) {
    FViewer->Initialize(false);
    passULMarks();
    AdjustDefaultLayers();
    redrawEmbeddeds = FForceRedraw || !dynamic_cast<TQelStepContainer*>(FBoard->Step());
  } else {
    FViewer->SetPanelFrame(TQelBox(0, 0, 0, 0));
    FViewer->SetZoomBox(TQelBox(0, 0, 0, 0));
  }
  FViewer->DrawStepItem(redrawEmbeddeds);
  if (given) PopulateLayerList();
}

void TfraQelVwr::holdViewer() {
  // The opener may replace and free the board it is given while a download lets events run:
  // meanwhile the viewer looks at a board of its own.
  fPlaceholder = emptyBoard();
  FViewer->SetBoard(fPlaceholder.get());
}

void TfraQelVwr::releaseViewer() {
  FViewer->SetBoard(FBoard ? FBoard.get() : fPlaceholder.get());
  if (FBoard) fPlaceholder.reset();
}

void TfraQelVwr::passULMarks() {
  QList<int> codes;
  if (FBoard && FBoard->Step()) {
    const TULMarks marks = FBoard->Step()->GetULLayers();
    for (int code = 40; code <= 43; ++code)
      if (marks.Contains(code)) codes << code;
  }
  FSidebar->SetULLayer(codes);
}

void TfraQelVwr::AdjustDefaultLayers() {
  if (!FBoard || !FBoard->Step()) return;
  TQelListLayer& layers = FBoard->Step()->FLayers;
  const uint8_t view = layers.SetDefaultViewerVisibility(FProdNr);
  // A board none of whose layers the view mode names (one Gerber file of a kind the file names
  // do not tell) would open as a black picture: then all of its layers show.
  const auto shown = [&layers](qsizetype i) { return layers.GetItem(i)->FLayerID.LayerStyle() != lyInternal; };
  bool anyVisible = false;
  for (qsizetype i = 0; i < layers.Count() && !anyVisible; ++i)
    anyVisible = shown(i) && layers.GetItem(i)->FLayerID.Visible;
  if (!anyVisible)
    for (qsizetype i = 0; i < layers.Count(); ++i)
      if (shown(i)) layers.GetItem(i)->FLayerID.SetVisible(true);
  if (view == 2 || view == 5) FViewer->ZoomToStep();
}

void TfraQelVwr::PopulateLayerList() {
  FSidebar->PopulateLayerList();
  FImg->ShowBound();
}

void TfraQelVwr::afterLoad(bool sortLayers) {
  TQelStepItem* step = FBoard->Step();
  if (sortLayers) step->SortLayersForDrawing(false);
  FViewer->SetBoard(FBoard.get());
  FImg->setEnabled(true);
  FBoard->CalculateGlobalBoundingBox();
  FViewer->Initialize(false);
  passULMarks();
  FImg->ShowViewMode();
  AdjustDefaultLayers();
  PopulateLayerList();
  FViewer->DrawStepItem(true);
  FImg->ShowBound();
}

void TfraQelVwr::Load(QIODevice* qel, QIODevice* files, const TtrnProduct& prod) {
  if (!qel) return;
  WaitCursor wait;
  DeleteAppTempFilesByExt(prod.ProdNr());
  qel->seek(0);
  std::unique_ptr<TQelBoard> board;
  if (prod.IsAssy()) {
    TdmBrowserZIV& browser = dmBrowserZIV();
    const int32_t id = browser.GetProductId(prod.BasedOn());
    if (id < 1) return;
    {
      std::unique_ptr<QBuffer> package = downloadPackage(id);
      std::unique_ptr<QBuffer> member = ZipExtractFile(*package, QStringLiteral("board.qel"));
      QBuffer none;
      none.open(QIODevice::ReadOnly);
      board = TQelParser::ParseQel(member ? static_cast<QIODevice&>(*member) : none);
    }
    TQelStepItem* base = board->Step();
    layOver(*base, *qel);
    if (TQelLayerItem* top = base->FLayers.GetFirstItemWithLayerID(4240))
      top->FLayerID.SetVisible(true);
    else if (TQelLayerItem* bottom = base->FLayers.GetFirstItemWithLayerID(4241))
      bottom->FLayerID.SetVisible(true);
  } else {
    board = TQelParser::ParseQel(*qel);
  }
  // From here the new board is the frame's; the old one is freed when Load ends, also when
  // something below raises, but only after the viewer has the new one.
  std::unique_ptr<TQelBoard> old = std::exchange(FBoard, std::move(board));
  FViewer->SetBoard(FBoard.get());
  FSidebar->PopulateFilesList(files, prod.ProdTypeID());
  FProdNr = prod.ProdNr();
  FSidebar->SetProductNr(prod.ProdNr());
  afterLoad(true);
}

void TfraQelVwr::Files(const QString& AFile) {
  loadProduct(AFile);
}

void TfraQelVwr::SetProdNr(const QString& Value) {
  if (Value.isEmpty()) {
    FProdNr.clear();
    FImg->ClearBound();
    FSidebar->SetZipStream(nullptr);
    SetBoard(nullptr);  // the new empty board replaces the old one in the viewer, then frees it
    return;
  }
  FProdNr = Value;
  loadProduct(Value);
}

void TfraQelVwr::loadProduct(const QString& number) {
  fNoBoardReason.clear();
  const int32_t id = dmBrowserZIV().GetProductId(number);
  if (id <= 0) {
    fNoBoardReason = QStringLiteral("There is no product with the number %1.").arg(number);
    return;
  }
  WaitCursor wait;
  FProdNr = number;
  FSidebar->SetProductNr(number);
  const auto finish = qScopeGuard([this] {
    if (!FBoard) return;
    if (auto* panel = dynamic_cast<TQelStepContainer*>(FBoard->Step()); panel && FFlatten) {
      std::unique_ptr<TQelStepItem> flat = viewerpanel::FlattenPanel(*panel);
      FBoard->SetStep(std::move(flat));  // the panel step goes here; the viewer is given the board next
    }
    // Measured before the viewer takes it: the viewer's first view is made from these boxes.
    FBoard->CalculateGlobalBoundingBox();
    FViewer->SetBoard(FBoard.get());
    FImg->setEnabled(true);
    passULMarks();
  });
  const TtrnProduct product(id);
  if (product.IsConnector() || product.IsOTS() || product.IsMechPart()) {
    fNoBoardReason = QStringLiteral("Product %1 is a %2: it has no board.").arg(number, product.ProdTypeDescr());
    return;
  }
  std::unique_ptr<QBuffer> package;
  try {
    package = downloadPackage(id);
  } catch (const Exception&) {
    ShowMsg(QStringLiteral("Unable to display product ") + number +
                QStringLiteral(" because the product data was not found on the server"),
            MsgKind::Error);
    return;
  }
  std::unique_ptr<QBuffer> board = ZipExtractFile(*package, QStringLiteral("board.qel"));
  std::unique_ptr<QBuffer> files = ZipExtractFile(*package, QStringLiteral("files.txt"));
  if (board) {
    Load(board.get(), files.get(), product);
    return;
  }
  FSidebar->PopulateFilesList(files.get(), product.ProdTypeID());
  fNoBoardReason = ProdFileNoBoardText(number, package->data());
}

void TfraQelVwr::clearProdMs() {
  FProdMs = std::make_unique<QBuffer>();
  FProdMs->open(QIODevice::ReadWrite);
}

void TfraQelVwr::SetProdNrAssy(const QString& Value) {
  if (FProdNr.isEmpty() || !FBoard || !FBoard->Step()) return;
  WaitCursor wait;
  DeleteAppTempFilesByExt(Value);
  FSidebar->SetFileMode(fmAll);
  FSidebar->SetProductNr(Value);
  TQelStepItem* step = FBoard->Step();
  clearProdMs();
  // A damaged or cut-short Gerber file still becomes a layer: its reader's critical warnings are
  // all that tells, so they reach the user once the layers are shown.
  TQelOpened read;
  {
    const auto idle = qScopeGuard([step] { step->SetLoadStage(LSIdle); });
    step->SetLoadStageInfo(Value);
    step->SetLoadStage(LSDownloading);
    QString drills;
    TQelOpenFile::DownloadFile(Value, *FProdMs, drills, false);
    FProdMs->seek(0);
    if (FProdMs->size() > 0) {
      // An assembly published with its own board stream holds its component layers there, and
      // the assembly data manager saves them there: read from the Gerber members alone it would
      // open with no components, and its next save would write that emptied list over the
      // stored placements. So the stream is laid over the board as opening the assembly by
      // number lays it, and the Gerber members read next take the place of its layers.
      if (std::unique_ptr<QBuffer> qel = ZipExtractFile(*FProdMs, QStringLiteral("board.qel"))) layOver(*step, *qel);
      FProdMs->seek(0);
      QList<bool> remove;
      {
        const ZipArchive zip(*FProdMs);
        for (int i = 0; i < zip.Count(); ++i) {
          const QString name = zip.Name(i);
          remove << true;
          if (IsVersionedFileName(name)) continue;
          if (!name.endsWith(QLatin1String(".gbr"), Qt::CaseInsensitive)) {
            remove.last() = false;
            continue;
          }
          step->SetLoadStageInfo(name);
          step->SetLoadStage(LSParsing);
          std::unique_ptr<QBuffer> member = ZipReadEntry(zip, i);
          if (RecognizeFileType(*member, false) != ftXGerber) continue;
          member->seek(0);
          QString report;
          std::unique_ptr<TQelLayerItem> layer =
              TQelInParser::Parse(*member, name, 0, false, report, ftXGerber);
          const QString warnings = TQelInParser::CriticalWarnings(report, name);
          if (!warnings.isEmpty())
            read.ReadReport +=
                (read.ReadReport.isEmpty() ? QString() : QStringLiteral("\r\n")) + warnings;
          if (!layer) continue;
          step->SetLoadStageInfo(layer->FLayerID.LayerName());
          step->FLayers.DeleteByLayerID(layer->LayerID());
          step->AddLayerItem(std::move(layer), QString());
        }
      }
      ZipDeleteMarked(remove, *FProdMs);
    }
  }
  FSidebar->SetZipStream(FProdMs.get());
  FImg->setEnabled(true);
  FBoard->CalculateGlobalBoundingBox();
  passULMarks();
  FImg->ShowViewMode();
  AdjustDefaultLayers();
  if (TQelLayerItem* top = step->FLayers.GetFirstItemWithLayerID(4240))
    top->FLayerID.SetVisible(true);
  PopulateLayerList();
  FViewer->DrawStepItem(true);
  FImg->ShowBound();
  FProdNr = Value;
  ShowOpenWarnings(read, Value);
}

void TfraQelVwr::SetMixNr(const QString& AMixNr) {
  FMixNr = AMixNr;
  FSidebar->SetProductNr(AMixNr);
  FViewer->Initialize(false);
  std::unique_ptr<TQelBoard> board;  // the old board goes once the viewer has the new one
  WaitCursor wait;
  const auto show = qScopeGuard([&] {
    FForceRedraw = true;
    SetBoard(std::move(board));
    FForceRedraw = false;
  });
  TQelOpenFile::OpenMix(board, AMixNr, *FProdMs, fpNonGraphic, FShowMixFrame);
  clearProdMs();
  FSidebar->PopulateFilesList(FProdMs.get(), 14);
  FImg->setEnabled(true);
}

TfraQelVwr::BatchPacker TfraQelVwr::setBatchPacker(BatchPacker packer) {
  return std::exchange(batchPacker(), std::move(packer));
}

bool TfraQelVwr::SetBatch(const QString& ABatch,
                          TQelPoint Dimensions,
                          const TQelBox& FrameOffset,
                          int32_t ARouteWidth,
                          int32_t AKeepOutDist) {
  auto board = std::make_unique<TQelBoard>(false);
  board->SetStep(std::make_unique<TQelStepContainer>(board.get()));
  SetBoard(std::move(board));
  bool result = true;
  std::exception_ptr failure;
  {
    WaitCursor wait(Qt::BusyCursor);
    try {
      QStringList lines = ABatch.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
      lines.removeAll(QString());
      for (const QString& line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString number = eq < 0 ? line : line.left(eq);
        AddToBatch(number, StrToInt(eq < 0 ? QString() : line.mid(eq + 1)), ARouteWidth, AKeepOutDist);
      }
      auto* panel = static_cast<TQelStepContainer*>(FBoard->Step());
      panel->SetBoundBox(TQelBox(0, 0, Dimensions.X, Dimensions.Y));
      panel->AddFrameLayers();
      if (!lines.isEmpty()) {
        if (batchPacker()) {
          result = batchPacker()(*panel, FrameOffset, *FViewer);
        } else {
          ShowMsg(QStringLiteral("The boards of the batch were placed at the origin: packing is not "
                                 "available in this program."),
                  MsgKind::Warning);
          result = false;
        }
      }
      FViewer->SetPanelFrame(FrameOffset);
    } catch (...) {
      failure = std::current_exception();
    }
    clearProdMs();
    FSidebar->SetZipStream(FProdMs.get());
  }
  // A count that is no integer, or a product that fails, goes to the caller once the package
  // and the cursor are restored; the boards read so far stay on the panel, shown.
  showBoard(true);
  if (failure) std::rethrow_exception(failure);
  return result;
}

void TfraQelVwr::AddToBatch(const QString& AProdNr,
                            int ANumOfInstances,
                            int32_t ARouteWidth,
                            int32_t AKeepOutDist) {
  auto* panel = FBoard ? dynamic_cast<TQelStepContainer*>(FBoard->Step()) : nullptr;
  if (!panel) throw EAssertionFailed(QStringLiteral("A batch needs a panel"));
  const TQelStepItem* first = panel->FEmbeddeds.Count() > 0 ? panel->FEmbeddeds.First() : nullptr;
  if (ARouteWidth == 0) ARouteWidth = first ? first->RouteWidth() : 2400000;
  if (AKeepOutDist == 0 && first && !first->KeepOutBox().ZeroExtent())
    AKeepOutDist = std::max<int32_t>(0, first->BoundBox().W - first->KeepOutBox().W);
  clearProdMs();
  panel->FOnLoadStageChange = [this](TQelStepItem* s) { FSidebar->LoadStageChanged(s); };
  const qsizetype before = panel->FEmbeddeds.Count();
  holdViewer();
  {
    const auto back = qScopeGuard([this] { releaseViewer(); });
    ShowOpenWarnings(
        TQelOpenFile::OpenProduct(FBoard, AProdNr, *FProdMs, fpNonGraphic, QString(), 0, false),
        AProdNr);
  }
  panel = dynamic_cast<TQelStepContainer*>(FBoard->Step());
  if (!panel || panel->FEmbeddeds.Count() <= before) return;  // nothing was embedded
  TQelStepItem* step = panel->FEmbeddeds.Last();
  for (qsizetype i = step->FLayers.Count() - 1; i >= 0; --i)
    if (step->FLayers.GetItem(i)->LayerID() < 1) step->FLayers.Delete(i);
  if (ARouteWidth < AKeepOutDist) step->AddProfileKeepOut(AKeepOutDist);
  for (int n = 0; n < ANumOfInstances; ++n)
    panel->AddInstance(std::make_unique<TQelInstanceItem>(step, TQelPoint(0, 0), 0.f, false));
}

// --- keys and wheel -------------------------------------------------------------------------

void TfraQelVwr::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(Key, Shift);
  if (Key == 'I' && Shift == TShiftState{ssAlt, ssCtrl}) {
    TdlgQelInspector::Execute(FViewer->Board());
    return;
  }
  guarded([&] {
    FViewer->KeyDown(Key, Shift, false);
    FSidebar->KeyDown(Key, Shift);
    if (Key == 'U' && Shift.Contains(ssCtrl)) {
      FImg->ShowBound();
      FImg->SetCursorPos(FViewer->ScreenToStepCoordinates(
          FViewer->Image()->mapFromGlobal(QCursor::pos())));
    }
  });
  FImg->ShowViewMode();
}

void TfraQelVwr::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(Key, Shift);
  guarded([&] { FViewer->KeyUp(Key, Shift); });
}

void TfraQelVwr::keyPressEvent(QKeyEvent* event) {
  uint16_t key = vkFromQtKey(event->key());
  if (key == 0) return QWidget::keyPressEvent(event);
  KeyDown(key, shiftStateOf(event->modifiers()));
}

void TfraQelVwr::keyReleaseEvent(QKeyEvent* event) {
  uint16_t key = vkFromQtKey(event->key());
  if (key == 0) return QWidget::keyReleaseEvent(event);
  KeyUp(key, shiftStateOf(event->modifiers()));
}

void TfraQelVwr::MouseWheel(TShiftState Shift, int WheelDelta, QPoint MousePos, bool& Handled) {
  if (Handled) return;
  const QRect rect(FImg->mapToGlobal(QPoint(0, 0)), FImg->size());
  if (!rect.contains(MousePos)) return;
  Handled = true;
  guarded([&] { FViewer->MouseWheel(WheelDelta, Shift, FViewer->Image()->mapFromGlobal(MousePos)); });
}

// --- forwarded ------------------------------------------------------------------------------

void TfraQelVwr::ShowBound() {
  FImg->ShowBound();
}
void TfraQelVwr::ShowSide(int i) {
  FSidebar->ShowSide(i);
}
void TfraQelVwr::ShowViewMode() {
  FImg->ShowViewMode();
}
void TfraQelVwr::HideBoundAndPos() {
  FImg->HideBoundAndPos();
}
void TfraQelVwr::ClearLayerSelection() {
  FSidebar->ClearLayerSelection();
}
QString TfraQelVwr::CustomHlp() const {
  return FSidebar->CustomHlp();
}
void TfraQelVwr::SetCustomHlp(const QString& V) {
  FSidebar->SetCustomHlp(V);
}
bool TfraQelVwr::DisableMeasure() const {
  return FImg->DisableMeasure();
}
void TfraQelVwr::SetDisableMeasure(bool V) {
  FImg->SetDisableMeasure(V);
}
bool TfraQelVwr::DisableMouse() const {
  return FImg->DisableMouse();
}
void TfraQelVwr::SetDisableMouse(bool V) {
  FImg->SetDisableMouse(V);
}
TFileMode TfraQelVwr::FileMode() const {
  return FSidebar->FileMode();
}
void TfraQelVwr::SetFileMode(TFileMode V) {
  FSidebar->SetFileMode(V);
}
bool TfraQelVwr::ImgEnabled() const {
  return FImg->img->isEnabled();
}
void TfraQelVwr::SetImgEnabled(bool V) {
  FImg->img->setEnabled(V);
  if (V) FImg->setEnabled(true);
}
QListWidget* TfraQelVwr::LayerList() const {
  return FSidebar->LayerList();
}
QList<int> TfraQelVwr::ULLayer() const {
  return FSidebar->ULLayer();
}
void TfraQelVwr::SetULLayer(const QList<int>& marks) {
  FSidebar->SetULLayer(marks);
}
TZipStream* TfraQelVwr::ZipFiles() const {
  return FSidebar->ZipFiles();
}
QIODevice* TfraQelVwr::ZipStream() const {
  return FSidebar->ZipStream();
}
void TfraQelVwr::SetZipStream(QIODevice* V) {
  FSidebar->SetZipStream(V);
}
QString TfraQelVwr::ExtraText(int i) const {
  return i == 0 || i == 1 ? FImg->GetExtra(i, false) : QString();
}
void TfraQelVwr::SetExtraText(int i, const QString& V) {
  if (i == 0 || i == 1) FImg->SetExtra(i, false, V);
}
QString TfraQelVwr::ExtraHint(int i) const {
  return i == 0 || i == 1 ? FImg->GetExtra(i, true) : QString();
}
void TfraQelVwr::SetExtraHint(int i, const QString& V) {
  if (i == 0 || i == 1) FImg->SetExtra(i, true, V);
}

#include "moc_fraQelVwr.cpp"
