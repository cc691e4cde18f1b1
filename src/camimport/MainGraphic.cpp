// Construction, reset and the loading and showing of layers.

#include "camimport/MainGraphic.h"
#include "camimport/GraphicModeRules.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBParser.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {

std::unique_ptr<TQelShDrillTool> contourTool(int32_t tag, int32_t dia, int32_t drawn) {
  auto tool = std::make_unique<TQelShDrillTool>(drawn, false);
  tool->SetOrigWidth(dia);
  tool->SetTag(tag);
  tool->SetName(QStringLiteral("NP"));
  return tool;
}

std::unique_ptr<TQelShBasic> roundBrush(int32_t width, int32_t tag) {
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->SetTag(tag);
  return s;
}

// The drawing order is kept in the layers' tags, where a hidden drill file keeps its mark (a
// negative tag): the sort would show every hidden file again, so the marks are put back.
void sortKeepingHidden(TQelStepItem& step) {
  // The marked layers are collected before the sort, because the sort writes new tags over the
  // marks. Complementing the new tag hides the layer again at its new place: 5 becomes -6, and 0
  // becomes -1, which a plain minus sign could not mark.
  std::vector<TQelLayerItem*> hidden;
  TQelListLayer& layers = step.Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i)
    if (layers.GetItem(i)->Tag() < 0) hidden.push_back(layers.GetItem(i));
  step.SortLayersForDrawing(true);
  for (TQelLayerItem* l : hidden) l->SetTag(~l->Tag());
}

}  // namespace

TMainGraphic::TMainGraphic() {
  FBoard = NewBoard();
  FBoardFile = std::make_unique<TQelBoard>(true);
  FGrayedColors = TQelLayerColors::CreateGrayed();
  ReadColors();
}

TMainGraphic::~TMainGraphic() = default;

void TMainGraphic::ReadColors() {
  FColors.Clear();
  const QString path = ConfigIniPath();
  int32_t drill = 0xFFFFFF;  // white, also without a configuration file
  if (!path.isEmpty() && QFileInfo::exists(path)) {
    const TIniFile ini(path);
    const QStringList lines = ini.ReadSectionValues(QStringLiteral("CustomColors"));
    if (!lines.isEmpty()) FColors.Populate(lines);
    drill = ini.ReadInteger(QStringLiteral("Import"), QStringLiteral("DrillColor"), drill);
  }
  // The drill ranges are filled last, so DrillColor wins over a [CustomColors] line for one of
  // these IDs.
  for (int32_t id = 512; id <= 767; ++id) FColors.SetItem(id, drill);
  for (int32_t id = 4608; id <= 5291; ++id) FColors.SetItem(id, drill);
}

// Besides returning a board, this points FLayHighlight, FLayContour, FLaySymbol and FLayRemark at
// its layers and refills FOuterTools. The result has to become FBoard, or its work layers have to
// be moved there as LoadODB does; otherwise the four pointers dangle once it is freed.
std::unique_ptr<TQelBoard> TMainGraphic::NewBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step = *board->Step();

  auto hl = std::make_unique<TQelLayerItem>(4097);
  hl->SetName(QStringLiteral("HighLight"));
  FLayHighlight = hl.get();
  step.AddLayerItem(std::move(hl), QString());

  auto contour = std::make_unique<TQelLayerItem>(256);
  contour->SetName(QStringLiteral("Contour"));
  contour->AddShape(contourTool(70, kDefaultRouteDia, kDefaultRouteDia));
  contour->AddShape(contourTool(80, kDefaultRouteDia, kContourLineWidth));
  contour->AddShape(contourTool(90, kDefaultRouteDia, kContourLineWidth));
  // Slot n of FOuterTools belongs to the outer tool with tag 90 + n. A default cutter other than
  // kDefaultRouteDia gets the tags 81 and 91, hence slot 1; the other slots keep kDefaultRouteDia.
  FOuterTools.fill(kDefaultRouteDia);
  if (FDefaultRout != kDefaultRouteDia) {
    contour->AddShape(contourTool(81, FDefaultRout, kContourLineWidth));
    contour->AddShape(contourTool(91, FDefaultRout, kContourLineWidth));
    FOuterTools[1] = FDefaultRout;
  }
  FLayContour = contour.get();
  step.AddLayerItem(std::move(contour), QString());

  auto symbol = std::make_unique<TQelLayerItem>(4099);
  symbol->SetName(QStringLiteral("Symbol"));
  for (int32_t tag = 40; tag <= 43; ++tag) symbol->AddShape(roundBrush(100000, tag));
  for (int32_t tag = 50; tag <= 57; ++tag) symbol->AddShape(roundBrush(0, tag));
  auto font = std::make_unique<TQelShFont>(1000000, FSSmall);
  font->SetTag(100);
  symbol->AddShape(std::move(font));
  FLaySymbol = symbol.get();
  step.AddLayerItem(std::move(symbol), QString());

  auto remark = std::make_unique<TQelLayerItem>(4096);
  remark->SetName(QStringLiteral("Remarks"));
  remark->AddShape(roundBrush(100000, 100));
  auto rfont = std::make_unique<TQelShFont>(2000000, FSNormal);
  rfont->SetTag(101);
  remark->AddShape(std::move(rfont));
  FLayRemark = remark.get();
  step.AddLayerItem(std::move(remark), QString());
  return board;
}

void TMainGraphic::Clear() {
  // The work-layer pointers and the file table refer into the old board: reset them with it.
  FFiles.Clear();
  // FBoard already holds the new board when the view is told to let go of the old one, so a view
  // that turns to the current board finds a living one. The old board is freed only after that
  // call.
  std::unique_ptr<TQelBoard> old = std::exchange(FBoard, NewBoard());
  if (View.releaseBoard) View.releaseBoard(old.get());
  old.reset();
  // Set here as well as in SetGraphicMode, which returns at once when the mode already is gmNone.
  FSelectMode = smSelectChain;
  fMessageToCAM.clear();
  fContourEditor.clear();
  FMarkNoNotExistAsked = false;
  FNoOutlineTold = false;
  FDrillOffset = TQelPoint(0, 0);
  FRouteHighlight = false;
  FContourIDs.clear();
  SetGraphicMode(gmNone);
  // The symbol bar starts on "Top" and "Legend top"; with the top legend taken as made, that
  // choice asks nothing about a legend layer the new import has not linked yet.
  FMarkTopCreated = true;
  rbLayerClick(true);
  FMarkTopCreated = false;
  FMarkBotCreated = false;
  if (View.boardSizeChanged) View.boardSizeChanged();
}

// The mode asked for is not always the mode set: GraphicModeLayout is told which mask and legend
// layers are linked and may answer with another mode and a warning. The steps after it work from
// FGraphicMode, so a caller should read the mode back instead of relying on m.
void TMainGraphic::SetGraphicMode(TGraphicMode m) {
  if (m == FGraphicMode) return;
  TGraphicModeLayers layers;
  layers.MaskTop = FFiles.LayerByID(768) != nullptr;
  layers.LegendTop = FFiles.LayerByID(769) != nullptr;
  layers.MaskBot = FFiles.LayerByID(1024) != nullptr;
  layers.LegendBot = FFiles.LayerByID(1025) != nullptr;
  const TGraphicModeLayout layout = GraphicModeLayout(m, layers, FSelectMode);
  if (!layout.Warning.isEmpty()) ShowMsg(layout.Warning, MsgKind::Warning);
  FGraphicMode = layout.Mode;
  ResetAlignment();
  // Hidden before the switch, since gmRouteSelect shows the layer again through
  // GrayInactiveLayers; in the other order the highlight would stay invisible in that mode.
  if (FLayHighlight) FLayHighlight->FLayerID.Visible = false;
  FHelpContext = layout.HelpContext;
  switch (FGraphicMode) {
    case gmNone:
      FSelectMode = smSelectChain;
      ClearSelection();
      Redraw();
      break;
    case gmDrillAlign:
      if (FBoard) OffsetDrillsToCopper();
      break;
    case gmRouteSelect:
      if (FLayContour) FLayContour->FLayerID.Visible = true;
      GrayInactiveLayers();
      break;
    default: break;
  }
  // False means that the hook has changed the mode itself and that the inner call has raised
  // OnGModeChange; raising it here too would report one change twice.
  if (View.applyMode && !View.applyMode()) return;
  if (OnGModeChange) OnGModeChange(this);
}

// Layer 0 ends the current mode. The value is stored first, because GrayInactiveLayers colours the
// layer that FActiveLayer names.
void TMainGraphic::SetActiveLayer(int32_t Value) {
  FActiveLayer = Value;
  if (Value != 0)
    GrayInactiveLayers();
  else
    SetGraphicMode(gmNone);
}

void TMainGraphic::GrayInactiveLayers() {
  // The reset comes first: it takes back the colour given to the layer that was active before,
  // which would otherwise still stand out beside the new one.
  FGrayedColors.ResetGrayed();
  FGrayedColors.SetItem(FActiveLayer, 0xFF0000);
  if (View.setColors) View.setColors(&FGrayedColors);
  if (FLayHighlight) FLayHighlight->FLayerID.Visible = true;
}

int32_t TMainGraphic::ZoomMargin() const {
  return View.zoomMargin ? View.zoomMargin() : FLocalZoomMargin;
}

void TMainGraphic::SetZoomMargin(int32_t v) {
  FLocalZoomMargin = v;
  if (View.setZoomMargin) View.setZoomMargin(v);
}

// Searches the board itself, so it also finds work layers and layers that no file is registered
// for, whereas FFiles.LayerByID asks the file table.
TQelLayerItem* TMainGraphic::boardLayer(int32_t id) const {
  return FBoard->Step()->Layers().GetFirstItemWithLayerID(id);
}

void TMainGraphic::forEachDrillLayer(const std::function<void(TQelLayerItem&)>& f) const {
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i)
    if (layers.GetItem(i)->FLayerID.IsDrill()) f(*layers.GetItem(i));
}

void TMainGraphic::boardRefresh() {
  if (ValidContour())
    FBoard->CalculateBoundingBox(true);
  else
    FBoard->CalculateGlobalBoundingBox();
  sortKeepingHidden(*FBoard->Step());
  if (fDrawingHolds > 0) {
    fShowPending = true;
    return;
  }
  if (View.showBoard) View.showBoard(FBoard.get());
}

TMainGraphic::DrawingHold::~DrawingHold() {
  TMainGraphic& g = fGraphic;
  if (--g.fDrawingHolds > 0) return;
  // Both flags are cleared before the view is called, so a hold begun inside a hook starts with
  // nothing pending. Showing the board includes drawing it, which is why a pending redraw is
  // dropped when a show is due.
  const bool show = std::exchange(g.fShowPending, false), redraw = std::exchange(g.fRedrawPending, false);
  // Drawing throws nothing the user could act on; one escaping a destructor would end the program.
  try {
    if (show && g.View.showBoard)
      g.View.showBoard(g.FBoard.get());
    else if (redraw && g.View.redraw)
      g.View.redraw();
  } catch (const std::exception& e) {
    qWarning("board not shown: %s", e.what());
  }
}

void TMainGraphic::Redraw() {
  if (fDrawingHolds > 0) {
    fRedrawPending = true;
    return;
  }
  if (View.redraw) View.redraw();
}

// --- loading ---------------------------------------------------------------------------------

void TMainGraphic::LoadImage(int32_t FileID, int32_t LayerID, std::unique_ptr<TQelLayerItem> img) {
  // A LayerID of 0 loads the file unlinked, a state that many files may share, so only positive
  // IDs are checked for a taken layer. The throw comes before the first change: board and file
  // table stay as they were, and img is freed with the parameter.
  if (LayerID > 0) {
    if (TQelLayerItem* taken = boardLayer(LayerID)) {
      const QString name = taken->FLayerID.LayerName();
      ShowMsg(QStringLiteral("You may not link another file to the ") + name +
                  QStringLiteral(" layer"),
              MsgKind::Warning);
      throw ELayerNotVacantException(name);
    }
  }
  const TQelLayerID T(LayerID);
  TQelStepItem& step = *FBoard->Step();
  // Four cases follow. A file not loaded yet is added; a loaded file that is now linked as drill
  // data is exchanged for the new image; a component file being unlinked is dropped; in the
  // remaining case the item stays and just its layer ID and visibility change, with img unused.
  TQelLayerItem* current = FFiles.FileLayer(FileID);
  if (!current) {
    if (!img) return;
    // The item takes its linked ID before the board's add: the add then looks at the layer the
    // user chose (vacant, checked above) and cannot replace or refuse it behind the table's back.
    img->FLayerID.ID = LayerID;
    // Earlier alignments have moved the drill layers by FDrillOffset in total; a drill file that
    // arrives later gets the same shift so that it lies on the others.
    if (T.IsDrill()) img->Offset(FDrillOffset);
    TQelLayerItem* raw = img.get();
    const int added = step.AddLayerItem(std::move(img), QString());
    if (added == -1) return;  // refused and freed: not registered
    FFiles.Add(TImportLayer::Create(FileID, raw));
  } else if (T.IsDrill() && !current->FLayerID.IsDrill() && img) {
    // The table entry goes before the item leaves the board, so FFiles never points at an item
    // that has been removed. The new image is then registered under the same file ID.
    FFiles.RemoveItem(current);
    step.Layers().Remove(current);
    TQelLayerItem* raw = img.get();
    img->FLayerID.ID = LayerID;
    if (step.AddLayerItem(std::move(img), QString()) != -1)
      FFiles.Add(TImportLayer::Create(FileID, raw));
  } else if (LayerID == 0 && current->FLayerID.IsComponent()) {
    // Dropping the entry makes IsParsed false for this file, so linking it again needs a new
    // image.
    FFiles.Remove(FileID);
    step.Layers().Remove(current);
  }
  // Looked up again because the branches above may have exchanged or dropped the item; current may
  // no longer be valid here.
  if (TQelLayerItem* item = FFiles.FileLayer(FileID)) {
    item->FLayerID.ID = LayerID;
    item->FLayerID.Visible = LayerID > 0;
  }
  boardRefresh();
}

void TMainGraphic::ReplaceImage(int32_t FileID, int32_t LayerID, std::unique_ptr<TQelLayerItem> img) {
  if (!img) return;
  TQelLayerItem* raw = img.get();
  TQelListLayer& layers = FBoard->Step()->Layers();
  if (TQelLayerID(LayerID).IsDrill()) img->Offset(FDrillOffset);
  const qsizetype at = layers.GetIndexOfFirstItemWithLayerID(LayerID);
  if (at >= 0) {
    // The new image takes over the old item's place in the list, its name, visibility and tag. The
    // tag matters because a negative one marks a hidden drill file, which would otherwise reappear
    // on replacement.
    TQelLayerItem* old = layers.GetItem(at);
    img->SetName(old->Name());
    img->SetTag(old->Tag());
    img->FLayerID.Visible = old->FLayerID.Visible;
    FFiles.RemoveItem(old);  // the old item is freed below: no entry may keep it
    layers.Put(at, std::move(img));
  } else {
    FBoard->Step()->AddLayerItem(std::move(img), QString());
  }
  // An entry is still there when the file was registered with a different item than the one just
  // replaced; it is pointed at the new item, so the file ID does not get a second entry.
  if (FFiles.IndexOfFileID(FileID) >= 0)
    FFiles.ReplaceLayerItem(FileID, raw);
  else
    FFiles.Add(TImportLayer::Create(FileID, raw));
  boardRefresh();
}

// Modes 1 and 2 are the two inch and metric corrections, with the inverse factors 1/2.54 and 2.54:
// a hole at 2540000 goes to 1000000 in mode 1 and back in mode 2. Modes 10 and -10 shift the
// decimal point, 90 rotates and 180 mirrors. Another mode returns without touching anything.
void TMainGraphic::TransformDrill(int mode) {
  std::function<void(TQelLayerItem&)> op;
  switch (mode) {
    case 1: op = [](TQelLayerItem& l) { l.Scale(0.3937007874015748, 0.3937007874015748); }; break;
    case 2: op = [](TQelLayerItem& l) { l.Scale(2.54, 2.54); }; break;
    case 10: op = [](TQelLayerItem& l) { l.Scale(10, 10); }; break;
    case -10: op = [](TQelLayerItem& l) { l.Scale(0.1, 0.1); }; break;
    case 90: op = [](TQelLayerItem& l) { l.Rotate90(true); }; break;
    case 180: op = [](TQelLayerItem& l) { l.Mirror(0, true); }; break;
    default: return;
  }
  // Every layer is tried on a copy first, so an overflow leaves all drill layers as they were.
  bool fits = true;
  try {
    forEachDrillLayer([&](TQelLayerItem& l) {
      std::unique_ptr<TQelLayerItem> copy = l.Clone(0, 0, 0, false);
      op(*copy);
    });
  } catch (const EIntOverflow&) {
    fits = false;
  } catch (const ERangeError&) {
    fits = false;
  }
  if (fits) {
    forEachDrillLayer(op);
  } else {
    ShowMsg(QStringLiteral(
                "The drill transformation operation caused the drill image to exceed the maximum "
                "limits of ±2.1 meters.\r\n\r\nNothing has been changed: the drill layers are as "
                "they were before.\r\n\r\nAvoid multiplying too large. Try aligning the drill "
                "layers with the board before transforming.\r\nIf you are unable to properly "
                "scale the drill file, use the Help|Request assistance feature."),
            MsgKind::Error);
  }
  FBoard->CalculateGlobalBoundingBox();
  if (View.fitZoom) View.fitZoom();  // the caller draws
}

// Copies the holes of one drill tool as round pads onto layer LayerID, or takes those pads off
// again with Remove. The result is the file ID of the target layer, or -1 when the drill layer or
// the tool is not found.
int TMainGraphic::PlugTool(int32_t DrillID, int32_t ToolID, int32_t LayerID, bool Remove) {
  TQelLayerItem* drill = boardLayer(DrillID);
  if (!drill) return -1;
  TQelLayerItem* target = boardLayer(LayerID);
  if (!target) {
    auto layer = std::make_unique<TQelLayerItem>(LayerID);
    target = layer.get();
    FBoard->Step()->AddLayerItem(std::move(layer), QString());
  }
  // A target layer that no file put there is registered too, so the caller always gets an ID.
  if (FFiles.IndexOf(target) < 0) FFiles.Add(TImportLayer::Create(FFiles.NextFileID(), target));
  TQelShape* toolShape = drill->Shapes().GetItemByTag(ToolID);
  // A hidden tool carries the complement of its number as tag, so tool 3 is also looked for under
  // -4.
  if (!toolShape) toolShape = drill->Shapes().GetItemByTag(~ToolID);
  auto* tool = dynamic_cast<TQelShDrillTool*>(toolShape);
  if (!tool) return -1;
  TQelShape* pad = nullptr;
  // A plugged pad is recognised by two things: its tag is the drill layer's ID and its width is
  // the tool's. This is how a later call with Remove finds the shape again, so both must stay as
  // roundBrush is given them below. Tools of equal width share one pad shape.
  for (qsizetype i = 0; i < target->ShapeCount(); ++i) {
    auto* p = dynamic_cast<TQelShPrimitive*>(target->Shapes().GetItem(i));
    if (p && p->Tag() == DrillID && p->Width() == tool->Width()) pad = p;
  }
  if (!pad) {
    target->AddShape(roundBrush(tool->Width(), DrillID));
    pad = target->LastShape();
  }
  if (Remove) {
    if (TQelSetItem* set = target->SetCount() ? target->LastSet() : nullptr) {
      TQelListFeature& fs = set->Features();
      // Counting down keeps the indices still to come valid while features are deleted.
      for (qsizetype i = fs.Count() - 1; i >= 0; --i)
        if (fs.GetItem(i)->Shape() == pad) fs.Delete(i);
    }
  } else if (drill->SetCount()) {
    const TQelListFeature& fs = drill->LastSet()->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (fs.GetItem(i)->Shape() == tool)
        target->AddFeature(std::make_unique<TQelFePadItem>(fs.GetItem(i)->Location(), pad));
  }
  return FFiles.GetItem(FFiles.IndexOf(target)).FileID;
}

void TMainGraphic::ShowFile(std::unique_ptr<TQelLayerItem> img, bool Drill) {
  if (!img) return;
  // The global object ID counter is put back after the empty preview board is made, so previewing
  // a file does not use up IDs for it.
  const int32_t savedID = QelNextObjectID();
  std::unique_ptr<TQelBoard> old = std::exchange(FBoardFile, std::make_unique<TQelBoard>(true));
  SetQelNextObjectID(savedID);
  if (View.releaseBoard) View.releaseBoard(old.get());
  old.reset();
  if (Drill && img->SetCount()) {
    TQelListFeature& fs = img->LastSet()->Features();
    // Each slot is also drawn as strokes along its segments, made with a round brush as wide as
    // its tool. The strokes are appended behind the slots in the last set, and counting down keeps
    // the loop from running into them.
    for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
      auto* slot = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i));
      if (!slot || !slot->Shape()) continue;
      auto* tool = dynamic_cast<TQelShDrillTool*>(slot->Shape());
      const int32_t w = tool ? tool->Width() : 0;
      TQelShape* brush = nullptr;
      // A brush of the right width is reused, so many slots of one tool need a single brush. A
      // slot whose shape is not a drill tool counts as width 0.
      for (qsizetype k = img->ShapeCount() - 1; k >= 0 && !brush; --k) {
        auto* b = dynamic_cast<TQelShBasic*>(img->Shapes().GetItem(k));
        if (b && b->Width() == w) brush = b;
      }
      if (!brush) {
        img->AddShape(roundBrush(w, 0));
        brush = img->LastShape();
      }
      for (std::unique_ptr<TQelFeature>& seg : slot->SegmentFeatures(brush))
        img->AddFeature(std::move(seg));
    }
  }
  // The preview has its own fixed layer ID, whatever layer the image was read for; this touches
  // neither the import board nor FFiles.
  img->FLayerID = TQelLayerID(128);
  img->FLayerID.Visible = true;
  FBoardFile->Step()->AddLayerItem(std::move(img), QString());
  FBoardFile->CalculateGlobalBoundingBox();
  if (View.showBoard) View.showBoard(FBoardFile.get());
}

void TMainGraphic::ShowTwoFiles(std::unique_ptr<TQelLayerItem> img1,
                                std::unique_ptr<TQelLayerItem> img2) {
  const int32_t savedID = QelNextObjectID();
  std::unique_ptr<TQelBoard> old = std::exchange(FBoardFile, std::make_unique<TQelBoard>(true));
  SetQelNextObjectID(savedID);
  if (View.releaseBoard) View.releaseBoard(old.get());
  old.reset();
  if (img1) {
    img1->FLayerID = TQelLayerID(1281);
    img1->FLayerID.Visible = true;
    FBoardFile->Step()->AddLayerItem(std::move(img1), QString());
  }
  if (img2) {
    img2->FLayerID = TQelLayerID(1280);
    img2->FLayerID.Visible = true;
    FBoardFile->Step()->AddLayerItem(std::move(img2), QString());
  }
  // These two colours live in the same table that GrayInactiveLayers resets, so they last until
  // the next graying. The view gets a pointer to the model's table, not to a temporary one.
  FGrayedColors.ResetGrayed();
  FGrayedColors.SetItem(1280, 0x0000FF);
  FGrayedColors.SetItem(1281, 0xFFFF00);
  if (View.setColors) View.setColors(&FGrayedColors);
  FBoardFile->CalculateGlobalBoundingBox();
  if (View.showBoard) View.showBoard(FBoardFile.get());
}

void TMainGraphic::ShowDrillFile(int32_t LayerID, bool vis) {
  TQelLayerItem* l = FFiles.LayerByID(LayerID);
  // The tag is complemented only when the present state differs from the wanted one, because a
  // second complement would undo the first: 4 becomes -5 when hidden and 4 again when shown.
  if (l && (l->Tag() >= 0) != vis) l->SetTag(~l->Tag());
}

void TMainGraphic::ShowAllTools(int32_t LayerID) {
  TQelLayerItem* l = FFiles.LayerByID(LayerID);
  if (!l) return;
  // Tools use the same hidden mark as drill files: a negative tag is complemented back to the tool
  // number, and visible tools are left alone.
  for (qsizetype i = 0; i < l->ShapeCount(); ++i)
    if (l->Shapes().GetItem(i)->Tag() < 0) l->Shapes().GetItem(i)->SetTag(~l->Shapes().GetItem(i)->Tag());
}

void TMainGraphic::SetToolVisibility(int32_t layerID, int32_t ToolNr, bool vis) {
  TQelLayerItem* l = FFiles.LayerByID(layerID);
  if (!l) return;
  TQelShape* s = l->Shapes().GetItemByTag(ToolNr);
  if (!s) s = l->Shapes().GetItemByTag(~ToolNr);
  if (s && (s->Tag() >= 0) != vis) s->SetTag(~s->Tag());
}

void TMainGraphic::SetTool(int32_t LayerID, int32_t ToolNr, int32_t Size, bool Plated) {
  TQelLayerItem* l = FFiles.LayerByID(LayerID);
  if (!l) return;
  // Plating is kept only on a plated drill layer; elsewhere a request for it is turned into
  // non-plated.
  if (!l->FLayerID.IsDrillPlt()) Plated = false;
  auto* tool = dynamic_cast<TQelShDrillTool*>(l->Shapes().GetItemByTag(ToolNr));
  if (!tool) return;
  tool->SetWidth(Size);
  tool->SetName(Plated ? QString() : QStringLiteral("NP"));
  // Plating is stored twice, in the tool's name ("NP" for non-plated, empty for plated) and in
  // each hole or slot made with it. All sets of the layer are walked so that the two agree.
  for (qsizetype s = 0; s < l->SetCount(); ++s) {
    const TQelListFeature& fs = l->FSets.GetItem(s)->Features();
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* m = dynamic_cast<TQelFeMech*>(fs.GetItem(i)); m && m->Shape() == tool)
        m->SetPlating(Plated);
  }
}

void TMainGraphic::SetTool(int32_t LayerID, const QString& ToolList) {
  if (!FFiles.LayerByID(LayerID)) return;
  for (const QString& line : ToolList.split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                            Qt::SkipEmptyParts)) {
    // "<tool>=<size>;<P or U>;<holes>", as the drill tab and the layer's tool list write it; the
    // plating is the second field, whatever follows it.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const int32_t nr = line.left(eq).trimmed().toInt();
    // "3=800000;P;12" sets tool 3 to size 800000, plated. value() gives an empty text for a field
    // that is not there, so a line that ends after the size is taken as non-plated.
    const QStringList fields = line.mid(eq + 1).split(QLatin1Char(';'));
    const int32_t size = fields.value(0).trimmed().toInt();
    const bool plated = fields.value(1).trimmed() == QLatin1String("P");
    SetTool(LayerID, nr, size, plated);
  }
}

void TMainGraphic::SetVisibility(const QString& csvLayerID) {
  const QStringList ids = csvLayerID.split(QLatin1Char(','), Qt::SkipEmptyParts);
  TQelStepItem* step = FBoard->Step();
  TQelListLayer& layers = step->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem* l = layers.GetItem(i);
    // The list is complete: a layer not named in it is switched off, work layers included, and an
    // empty list hides the whole board. IDs are compared as text, so a blank beside a comma would
    // keep an ID from matching.
    l->FLayerID.Visible = ids.contains(QString::number(l->LayerID()));
    // On a panel the embedded steps have layers of their own, which would keep their old
    // visibility without this copy.
    if (auto* panel = dynamic_cast<TQelStepContainer*>(step))
      panel->CopyLayerVisibilityToEmbeddeds(*l);
  }
  if (View.showLayers) View.showLayers(FBoard.get());
}

namespace {

// A panel's rows name the layer items of its embedded steps: the item is looked for there too.
void relinkItem(TQelStepItem& step, int32_t itemID, int32_t layerID) {
  // The search stops at the first match within a step but still goes down into the embedded steps.
  // The sort is needed because the drawing order depends on the layer ID that has just changed,
  // and it runs only in the step where the item was found.
  TQelListLayer& layers = step.Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem* item = layers.GetItem(i);
    if (item->ID() != itemID) continue;
    item->FLayerID.SetID(layerID);
    item->FLayerID.SetVisible(layerID > 0);
    sortKeepingHidden(step);
    break;
  }
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&step))
    for (qsizetype e = 0; e < panel->Embeddeds().Count(); ++e)
      relinkItem(*panel->Embeddeds().GetItem(e), itemID, layerID);
}

}  // namespace

void TMainGraphic::RelinkLayerItem(int32_t itemID, int32_t layerID) {
  relinkItem(*FBoard->Step(), itemID, layerID);
  // A layer item given another layer (or none) changes what the board shows: the view fits it again.
  if (View.showBoard) View.showBoard(FBoard.get());
}

void TMainGraphic::TurnOffAllLayers() {
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) layers.GetItem(i)->FLayerID.Visible = false;
  Redraw();
}

void TMainGraphic::ResetColors() {
  // Ends the graying by handing the view the normal table; FGrayedColors itself is left as it is.
  if (View.setColors) View.setColors(&FColors);
}

// --- ODB++ jobs ------------------------------------------------------------------------------

void TMainGraphic::LoadODB(TODBJob& job, const std::vector<TODBLayerRow>& elt) {
  TQelBoard* jobBoard = job.Board();
  if (!jobBoard || !jobBoard->Step()) return;
  TQelListLayer& layers = jobBoard->Step()->Layers();
  // The table is built while the job still has its board. The layer items do not move when the
  // board changes hands, so the pointers stored here stay good afterwards.
  TImportLayers files;
  for (const TODBLayerRow& row : elt) {
    TQelLayerItem* l = nullptr;
    // A linked row is found by its layer ID, an unlinked one by the object ID of its item. A row
    // with neither, or without a match on the board, gets no table entry.
    if (row.LinkedLayerID > 0)
      l = layers.GetFirstItemWithLayerID(row.LinkedLayerID);
    else if (row.ObjectID > 0)
      for (qsizetype i = 0; i < layers.Count() && !l; ++i)
        if (layers.GetItem(i)->ID() == row.ObjectID) l = layers.GetItem(i);
    if (l) files.Add(TImportLayer::Create(row.FileID, l));
  }
  // From here on FBoard owns the job's board and will free it; the flag tells the job that its
  // board has been taken over.
  job.SetBoardAttached(true);
  std::unique_ptr<TQelBoard> old = std::exchange(FBoard, std::unique_ptr<TQelBoard>(jobBoard));
  if (View.releaseBoard) View.releaseBoard(old.get());
  old.reset();
  FFiles = files;

  // NewBoard has now pointed the four work layer pointers into this temporary board, which is
  // freed at the end of the method. Each layer must therefore be moved to the job's board or have
  // its pointer redirected.
  std::unique_ptr<TQelBoard> fresh = NewBoard();  // work layers built as for a new board
  TQelListLayer& work = fresh->Step()->Layers();
  // Moves ownership of a layer out of the temporary board without copying it, so the pointer that
  // NewBoard stored stays valid. NewBoard made each of the IDs asked for below, so the index is
  // found.
  const auto take = [&](int32_t id) {
    const qsizetype at = work.GetIndexOfFirstItemWithLayerID(id);
    return std::unique_ptr<TQelLayerItem>(static_cast<TQelLayerItem*>(work.ExtractAt(at).release()));
  };
  layers.Insert(0, take(4097));
  // A job that brings its own contour layer keeps it. FLayContour has to be redirected to it,
  // because the contour layer made by NewBoard is not taken over and goes with the temporary
  // board.
  if (TQelLayerItem* contour = layers.GetFirstItemWithLayerID(256)) {
    FLayContour = contour;
    FOuterTools.fill(kDefaultRouteDia);
    if (contour->ShapeCount()) {
      auto* tool = dynamic_cast<TQelShDrillTool*>(contour->LastShape());
      if (tool) {
        // Only an outer tool tag has a slot in the table: tag 92 with a diameter of 2000000 puts
        // 2000000 into slot 2, while the others stay at kDefaultRouteDia. The tool is then drawn
        // as a thin line, like the contour tools that NewBoard makes.
        const int32_t tag = tool->Tag();
        if (tag < 90 || tag > 94) throw ERangeError(QStringLiteral("Range check error"));
        FOuterTools[size_t(tag - 90)] = tool->OrigWidth();
        tool->SetWidth(kContourLineWidth);
      }
    }
  } else {
    layers.Insert(1, take(256));
  }
  layers.Insert(2, take(4099));
  layers.Insert(3, take(4096));
  // The refresh comes after all four work layers are in place, since it computes the board's box,
  // sorts the layers for drawing and hands the board to the view.
  boardRefresh();
  if (View.boardSizeChanged) View.boardSizeChanged();
  SetGraphicMode(gmNone);
}
