// A product's archive as the server sends it, the panel report beside it, and the paste files
// of file mode.
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "opening/QelOpenFiles.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilStrokedPads.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Layer ID that AddInstanceHighlight gives the layer it adds.
constexpr int32_t kInstanceHighlight = 4129;

// Accepts a null step, so callers can pass on whatever the board gave them and test only the
// result. Finds just the first layer of the ID; where a file may have brought several,
// deleteLayers loops instead.
TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) {
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

}  // namespace

// The setting named by Key remembers the tick of the dialog. Once it reads as true the note stays
// away; closing the dialog unticked writes "0", so the note comes back next time. Without the
// question callback nothing is shown and nothing is written.
void StencilDesigner::warnOnce(const QString& Key,
                               const QString& Caption,
                               const QString& Title,
                               const QString& Text) {
  if (settingBool(Key) || !questions.informWithVerification) return;
  const bool ticked = questions.informWithVerification(Caption, Title, Text);
  // Written as the options dialog writes its switches, which reads nothing but whole numbers.
  if (writeSetting) writeSetting(Key, ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

// Unpacks the archive, parses board.qel and hands the finished board to LoadProductBoard. A
// failure up to that point tells the user, returns false and leaves the board already loaded
// alone, but productFiles has been emptied by then. Archive is taken by value because its bytes
// are changed before reading.
bool StencilDesigner::LoadProductArchive(QByteArray Archive,
                                         const QString& ProductName,
                                         const QString& ProductNr,
                                         const QString& OwnerComment) {
  const auto tell = [&](const QString& text) { questions.tellError(text); };
  QByteArray qel;
  productFiles.clear();
  try {
    // Has to come before ZipArchive sees the bytes; it works on this method's own copy, not the
    // caller's.
    RestoreZipSignature(Archive);
    const ZipArchive zip(Archive);
    // The file list is optional, and is read before the board is looked for, so productFiles is
    // filled even when the archive turns out to hold no board.
    if (zip.IndexOf(QStringLiteral("files.txt")) >= 0) productFiles = zip.Read(QStringLiteral("files.txt"));
    if (zip.IndexOf(QStringLiteral("board.qel")) < 0) {
      tell(ProdFileNoBoardText(ProductNr, Archive) + QStringLiteral(" Nothing was loaded."));
      return false;
    }
    qel = zip.Read(QStringLiteral("board.qel"));
  } catch (const Exception& e) {
    tell(QStringLiteral("The product ") + ProductNr + QStringLiteral(" could not be read: ") +
         e.Message());
    return false;
  }
  std::unique_ptr<TQelBoard> board;
  try {
    // QBuffer reads straight from qel without copying it, so qel has to stay alive and unchanged
    // until parsing ends.
    QBuffer stream(&qel);
    stream.open(QIODevice::ReadOnly);
    board = TQelParser::ParseQel(stream);
  } catch (const EUndefinedDCodeException& e) {
    // No repair of the board data: the user sends the files in instead.
    tell(StencilOpenErrorText(e.Message(), true));
    return false;
  } catch (const Exception& e) {
    tell(StencilOpenErrorText(e.Message(), false));
    return false;
  }
  // Shown only once the board has parsed, so a customer comment never appears for a product that
  // could not be read.
  if (!OwnerComment.isEmpty() && questions.inform)
    questions.inform(QStringLiteral("Customer (owner) comment for ") + ProductNr +
                     QStringLiteral("\r\n") + OwnerComment);
  return LoadProductBoard(std::move(board), ProductName, ProductNr);
}

// Finds the report's pads among the paste openings and records the matches as panel fiducials.
// Needs the board and the fisPT and fisPB flags in place first, since a side whose flag is off is
// skipped. Matches are appended to fPanelFidList; the list is not cleared here.
void StencilDesigner::LoadPanelReport(const QString& ReportText) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || ReportText.trimmed().isEmpty()) return;
  // Parsed even when no side has paste, because the hole test below and AddInstanceHighlight read
  // the same report.
  fPanelReport.Create(ReportText);
  for (const bool top : {true, false}) {
    if (!(top ? fisPT : fisPB)) continue;
    TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom);
    if (!paste) continue;
    std::vector<const TQelFeature*> pads;
    for (qsizetype s = 0; s < paste->SetCount(); ++s)
      for (qsizetype i = 0; i < paste->FSets.GetItem(s)->FeatureCount(); ++i) {
        // Only pads with a primitive shape are collected. The static_cast in the matching loop
        // relies on this filter, so loosening it would make that cast invalid.
        const TQelFeature* f = paste->FSets.GetItem(s)->FFeatures.GetItem(i);
        if (dynamic_cast<const TQelFePadItem*>(f) &&
            dynamic_cast<const TQelShPrimitive*>(f->Shape()))
          pads.push_back(f);
      }
    // Ordering by X lets lower_bound find candidates quickly. Pads of equal X stay in no
    // particular order, so Y has to be compared one by one.
    std::sort(pads.begin(), pads.end(), [](const TQelFeature* a, const TQelFeature* b) {
      return a->Location().X < b->Location().X;
    });
    for (const TPnlRptPad& pad : fPanelReport.Pads) {
      // On the top pass top is true and pads with Bottom set are skipped; on the bottom pass top
      // is false and the others are.
      if (pad.Bad || pad.Bottom == top) continue;
      auto it =
          std::lower_bound(pads.begin(), pads.end(), pad.Location.X,
                           [](const TQelFeature* f, int32_t x) { return f->Location().X < x; });
      // Walks the run of pads sharing the X. With pads at X 10, 20, 20, 30 and a report pad at 20,
      // the search lands on the second entry and the loop visits two, then stops at 30. Position
      // and width must match exactly, with no tolerance, and two equal pads on one spot give two
      // fiducials.
      for (; it != pads.end() && (*it)->Location().X == pad.Location.X; ++it) {
        const auto* prim = static_cast<const TQelShPrimitive*>((*it)->Shape());
        if ((*it)->Location().Y == pad.Location.Y && prim->Width() == pad.Size)
          fPanelFidList.Add(std::make_unique<TStFiducialItem>(pad.Location, (*it)->ID(), top,
                                                              pad.Shape, pad.Size));
      }
    }
  }
  // A report without holes, or with none of style hsTool, passes false and so takes back an
  // earlier true.
  SetPanelTooling(std::any_of(fPanelReport.Holes.begin(), fPanelReport.Holes.end(),
                              [](const TPnlRptHole& h) { return h.Style == hsTool; }));
}

// Draws a rectangle around the first board instance of an array, on a layer of its own that starts
// hidden. Depends on LoadPanelReport having filled fPanelReport; a report that is no array adds
// nothing.
void StencilDesigner::AddInstanceHighlight() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || !fPanelReport.IsArray()) return;
  TQelBox box = fPanelReport.FirstInstanceBox();
  box.Expand(200000);
  if (box.GetWidth() <= 0 || box.GetHeight() <= 0) return;
  step->AddLayerItem(std::make_unique<TQelLayerItem>(kInstanceHighlight), QString());
  // The step took ownership of the layer in the call above, so the pointer is fetched back from
  // it.
  TQelLayerItem* layer = step->LastLayer();
  layer->FLayerID.SetVisible(false);
  if (layer->SetCount() == 0) layer->AddSetItem(0);
  // The line is as wide as the rout but at least 1000000: a RoutDia of 800000 draws with 1000000,
  // one of 2400000 with 2400000. The layer owns the shape and the four lines share it.
  auto pen = std::make_unique<TQelShBasic>(std::max(fPanelReport.RoutDia, 1000000), ShRound, 0.0f);
  pen->CalculateBoundingBox();
  TQelShape* shape = layer->FShapes.Add(std::move(pen));
  // The first corner is repeated at the end, so that joining entry i to i + 1 four times closes
  // the rectangle.
  const TQelPoint corners[] = {
      {box.W, box.S}, {box.W, box.N}, {box.E, box.N}, {box.E, box.S}, {box.W, box.S}};
  for (int i = 0; i < 4; ++i) {
    auto line = std::make_unique<TQelFeLine>(corners[i], corners[i + 1], shape);
    line->SetName(QStringLiteral("Instance"));
    line->CalculateBoundingBox();
    layer->LastSet()->AddFeature(std::move(line));
  }
}

// Shifts the whole step so that the lower left corner of the reference box lands on 0,0. The box
// comes from the contour if pasteDataChecked is off, else from the paste layers. Does nothing for
// a product.
void StencilDesigner::MoveDataToOrigin() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (hasProduct || !step) return;
  TQelBox box = TQelBox::Cleared();
  if (!controls.pasteDataChecked) {
    if (TQelLayerItem* contour = layerOf(step, StLayerContour))
      box = contour->CalculateBoundingBox(false);
    if (box.W == 0 && box.S == 0) return;
  }
  // Still cleared when paste data is the chosen reference. Both sides are united into one box, so
  // top and bottom move together and keep their relative position.
  if (box == TQelBox::Cleared()) {
    for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom})
      if (TQelLayerItem* paste = layerOf(step, id); paste && paste->FeatureCount() > 0)
        box.Union(paste->CalculateBoundingBox(true));
    if (box == TQelBox::Cleared()) return;
  }
  // A box with W 500 and S -200 gives a move of -500, 200.
  const TQelPoint v(checkedNeg(box.W), checkedNeg(box.S));
  if (v == TQelPoint()) return;
  // The move is recorded as well as applied: files loaded later are shifted by fLoadedMove to line
  // up with the data already here.
  AddLoadedMove(v);
  fFrameMove = TQelPoint(checkedAdd(fFrameMove.X, v.X), checkedAdd(fFrameMove.Y, v.Y));
  fLoadedMoved = true;
  step->Offset(v);
}

// Reads one side's paste into the board, shifts it to the data already loaded, then builds what
// depends on it. The order matters: strokes are joined and the layer shifted before the work
// copies are made from it.
bool StencilDesigner::LoadPasteFile(bool Top, const QString& FileName, QBuffer& Data) {
  const int32_t id = Top ? StLayerPasteTop : StLayerPasteBottom;
  (Top ? fTopPasteFN : fBotPasteFN) = FileName;
  QString& idName = Top ? controls.idTopName : controls.idBotName;
  // A name already present is kept. From "panel.top.gbr" the suggestion is "panel.top", as only
  // the last suffix is cut.
  if (idName.isEmpty()) idName = QFileInfo(FileName).completeBaseName();
  fIsProductChange = true;
  // The board is lent to the reader and put back on both outcomes. StencilBoard is a plain pointer
  // to the same board, so it must be set again whenever ownedBoard is.
  std::unique_ptr<TQelBoard> board = std::move(ownedBoard);
  QString error;
  if (!LoadStencilLayer(board, Data, id, nullptr, error, QFileInfo(FileName).fileName())) {
    ownedBoard = std::move(board);
    StencilBoard = ownedBoard.get();
    return false;
  }
  ownedBoard = std::move(board);
  StencilBoard = ownedBoard.get();
  TQelStepItem* step = StencilBoard->Step();
  TQelLayerItem* layer = layerOf(step, id);
  if (!layer) return false;
  JoinStrokedPads(*layer);  // openings follow pads, not the strokes a pad may be drawn with
  // The first file loaded decides the shift and later ones reuse it. If the first has its corner
  // at 1000, 2000 and the second at 1200, 2000, the second lands at 200, 0 and stays in register
  // with the first.
  if (fLoadedMoved) {
    layer->Offset(fLoadedMove);
  } else {
    const TQelBox box = layer->CalculateBoundingBox(true);
    const TQelPoint v(checkedNeg(box.W), checkedNeg(box.S));
    layer->Offset(v);
    AddLoadedMove(v);
    fLoadedMoved = true;
  }
  layer->CalculateBoundingBox(true);
  EnsureWorkLayers();
  MakePasteWorkCopies(step, Top);
  controls.selectFrameEnabled = true;
  Top ? SetIsPT(true) : SetIsPB(true);
  MoveDataToOrigin();
  DerivePasteReferences(*step, Top);
  PreparePasteLayer(Top);
  ApplyCornerRadius();
  if (!Top) {
    // Passing false keeps back the product's mirroring note, as file mode gives its own below. The
    // wording there depends on fMirrorBottom, so this call has to come first.
    if (fisPB) ApplyBottomMirroring(false);
    const bool mirrored = fMirrorBottom != mirNone;
    warnOnce(QStringLiteral("WarnedForMirroBotDataGerber"), QStringLiteral("Mirroring status"),
             mirrored ? QStringLiteral("Note: The bottom side data has been mirrored")
                      : QStringLiteral("Note: The bottom side data has NOT been mirrored"),
             mirrored ? QStringLiteral("Please verity that the data has been mirrored accordingly "
                                       "with your needs.The bottom data "
                                       "should show as if viewed from the bottom side of the board "
                                       "in order to be correctly "
                                       "placed in the stencil.")
                      : QStringLiteral("If the imported bottom side data has not been mirrored "
                                       "then you should manually mirror "
                                       "it. The bottom data should show as if viewed from the "
                                       "bottom side of the board in order "
                                       "to be correctly placed in the stencil."));
  }
  return true;
}

// Drops one side's paste layers and file name, and empties that side's work layers while leaving
// them in the step.
void StencilDesigner::DeletePasteData(bool Top) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  Top ? SetIsPT(false) : SetIsPB(false);
  (Top ? fTopPasteFN : fBotPasteFN).clear();
  if (step) {
    for (const int32_t id :
         Top ? QList<int32_t>{StLayerPasteTop, 289} : QList<int32_t>{StLayerPasteBottom, 290}) {
      const qsizetype i = step->FLayers.GetIndexOfFirstItemWithLayerID(id);
      if (i >= 0) step->FLayers.Delete(i);
    }
    for (const int32_t id : Top ? QList<int32_t>{2054, 2056, 294} : QList<int32_t>{2055, 2057, 295})
      if (TQelLayerItem* l = layerOf(step, id)) l->Clear();
  }
  // The shift is forgotten only when nothing loaded remains. As long as another side or the
  // outline is there, a new file still has to line up with it.
  if (!fisPT && !fisPB && !fisOutline) {
    fLoadedMove = TQelPoint();
    fLoadedMoved = false;
  }
}

namespace {

// Refills the two sides' work copies first, first + 1 from a layer (emptied without one).
void refillWorkCopies(TQelStepItem& step, int32_t first, const TQelLayerItem* top, const TQelLayerItem* bottom) {
  // With first 2054, the top source fills 2054 and the bottom source 2055. A work layer that does
  // not exist is skipped, not created, which is why LoadOutlineFile calls EnsureWorkLayers
  // beforehand.
  for (const auto& [id, source] : {std::pair{first, top}, std::pair{first + 1, bottom}}) {
    TQelLayerItem* work = layerOf(&step, id);
    if (!work) continue;
    work->Clear();
    if (source) source->CopyLayerTo(*work, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
  }
}

// Every layer of the ID: a file may bring more than one.
void deleteLayers(TQelStepItem& step, int32_t id) {
  // The index is looked up afresh after each deletion, because deleting moves the layers behind it
  // down.
  for (qsizetype i = step.FLayers.GetIndexOfFirstItemWithLayerID(id); i >= 0;
       i = step.FLayers.GetIndexOfFirstItemWithLayerID(id))
    step.FLayers.Delete(i);
}

}  // namespace

// Replaces the outline, shifts what the file brought into register with the loaded data, and
// refills the work copies from it.
bool StencilDesigner::LoadOutlineFile(const QString& FileName, QBuffer& Data) {
  std::unique_ptr<TQelBoard> board = std::move(ownedBoard);
  // A second outline replaces the first rather than joining it in the contour layer.
  if (TQelStepItem* old = board ? board->Step() : nullptr) {
    deleteLayers(*old, StLayerContour);
    deleteLayers(*old, 260);
  }
  // Remembers which layers were there, so the new ones can be told apart after the read. Taken
  // after the old outline is deleted: a new layer might otherwise be given a deleted one's
  // address, pass for an old one and miss the shift.
  QSet<const TQelLayerItem*> before;
  if (board && board->Step())
    for (qsizetype i = 0; i < board->Step()->FLayers.Count(); ++i)
      before.insert(board->Step()->FLayers.GetItem(i));
  QString error;
  const bool read =
      LoadStencilLayer(board, Data, StLayerContour, nullptr, error, QFileInfo(FileName).fileName());
  ownedBoard = std::move(board);
  StencilBoard = ownedBoard.get();
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* contour = layerOf(step, StLayerContour);
  if (!read || !contour) return false;
  fContFN = FileName;
  fIsProductChange = true;
  TQelLayerItem* outline = layerOf(step, 260);
  // Data already loaded dictates the shift; only an outline that comes first is moved by its own
  // corner.
  TQelPoint v = fLoadedMove;
  if (!fLoadedMoved) {
    const TQelBox box = contour->CalculateBoundingBox(false);
    v = TQelPoint(checkedNeg(box.W), checkedNeg(box.S));
    AddLoadedMove(v);
    fLoadedMoved = true;
  }
  // Everything the file brought (the contour, the board outline it was made from, texts) keeps
  // to the data.
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i)
    if (TQelLayerItem* l = step->FLayers.GetItem(i); !before.contains(l)) {
      l->Offset(v);
      l->CalculateBoundingBox(true);
    }
  MoveDataToOrigin();
  EnsureWorkLayers();
  // Without a board-outline layer its work copies keep to the paste data, as a paste load makes them.
  const TQelLayerItem* pasteTop = layerOf(step, StLayerPasteTop);
  const TQelLayerItem* pasteBottom = layerOf(step, StLayerPasteBottom);
  refillWorkCopies(*step, 2054, contour, contour);
  // With top paste alone, both 2056 and 2057 are filled from the top; with no paste at all, both
  // are emptied.
  if (outline)
    refillWorkCopies(*step, 2056, outline, outline);
  else
    refillWorkCopies(*step, 2056, pasteTop ? pasteTop : pasteBottom, pasteBottom ? pasteBottom : pasteTop);
  controls.loadOutline.caption = QStringLiteral("Delete outline");
  controls.loadOutline.tag = 11;
  SetOutlineLoaded(true);
  return true;
}

// Removes the outline and lets the work copies that came from it fall back: 2054 and 2055 to the
// paste data, 2056 and 2057 to empty.
void StencilDesigner::DeleteOutlineData() {
  if (TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr) {
    deleteLayers(*step, StLayerContour);
    const TQelLayerItem* top = layerOf(step, StLayerPasteTop);
    const TQelLayerItem* bottom = layerOf(step, StLayerPasteBottom);
    // A paste layer without features counts as missing, so the other side's data stands in for it
    // instead of an empty copy.
    if (top && top->HasNoFeatures()) top = nullptr;
    if (bottom && bottom->HasNoFeatures()) bottom = nullptr;
    refillWorkCopies(*step, 2054, top ? top : bottom, bottom ? bottom : top);
    deleteLayers(*step, 260);
    refillWorkCopies(*step, 2056, nullptr, nullptr);
  }
  controls.loadOutline.caption = QStringLiteral("Load outline");
  controls.loadOutline.tag = 1;
  fContFN.clear();
  SetOutlineLoaded(false);
  // The outline need not be tested here, since it has just been reported as unloaded.
  if (!fisPT && !fisPB) {
    fLoadedMove = TQelPoint();
    fLoadedMoved = false;
  }
}
