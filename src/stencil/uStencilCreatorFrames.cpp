// The creator window's Frame panel: choosing a library, generic, campaign or registration-system
// frame, the size fields, a frame taken from the data and given back, the frame manager, the
// stencil side boxes and the internal product search.
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmLumethZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "panel/QelManipulations.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "stencil/frmStencilManager.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFrameSize.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilLoad.h"
#include "viewer/fraQelVwr.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Lengths are integers at 1,000,000 units per millimetre, so the 5 mm pad below is 5,000,000 units
// across.
constexpr int32_t kMm = 1000000;
// Id of the frame whose size is worked out from the data. SizeCampaignFrame refuses every other
// id, and edtSizeExit uses this id to choose between campaign and generic sizing.
constexpr int32_t kCampaignFrame = 10782;

// Adds the widget to the layout and names it, so that other methods can reach it with findChild.
// Returning the pointer with its own type lets the caller go on setting it up.
template <class W>
W* put(QLayout* l, const QString& name, W* w) {
  w->setObjectName(name);
  l->addWidget(w);
  return w;
}

// Lets FillFrameSystemCombo fill a Qt combo box through its own item interface. The tag is stored
// as the item's user data, which is what SetStencilType later searches with findData.
struct ComboItems final : TStComboItems {
  QComboBox* combo;
  explicit ComboItems(QComboBox* c) : combo(c) {}
  int Count() const override { return combo->count(); }
  void AddItem(const QString& Caption, int32_t Tag) override { combo->addItem(Caption, Tag); }
};

// A missing board, a missing layer and a layer without features all give the cleared box, so
// callers need only one test for "nothing there".
TQelBox layerBox(TQelBoard* board, int32_t id) {
  TQelLayerItem* l = board ? StencilLayer(*board, id) : nullptr;
  return l && l->FeatureCount() > 0 ? l->CalculateBoundingBox(true) : TQelBox::Cleared();
}

// A box whose west edge lies beyond its east edge is empty. It gives 0 by 0 here, not a negative
// width that would upset the size calculation.
TQelPoint sizeOf(const TQelBox& b) {
  return b.W > b.E ? TQelPoint(0, 0) : TQelPoint(b.GetWidth(), b.GetHeight());
}

// Two round 5 mm pads in a set of their own on a paste layer.
void addRegistrationPads(TQelLayerItem& paste, const TQelPoint (&pads)[2]) {
  // Both pads point to this one shape, so it has to be in the layer's shape list before the first
  // pad is made. Boxes are then calculated from the inside out: shape, pads, layer.
  auto shape = std::make_unique<TQelShBasic>(5 * kMm, ShRound, 0.0f);
  shape->CalculateBoundingBox();
  TQelShape* s = paste.FShapes.Add(std::move(shape));
  paste.AddSetItem(0);
  paste.LastSet()->SetName(QStringLiteral("SolderPasteTop"));
  for (const TQelPoint& at : pads) {
    auto pad = std::make_unique<TQelFePadItem>(at, s);
    pad->CalculateBoundingBox();
    paste.LastSet()->AddFeature(std::move(pad));
  }
  paste.CalculateBoundingBox(true);
}

}  // namespace

// Hands out a reference to one static runner shared by every creator window, so an assignment
// through it replaces the manager for all of them. An empty runner makes OpenFrameManager call the
// standard one.
TfrmStencilCreator::FrameManagerRunner& TfrmStencilCreator::frameManagerRunner() {
  static FrameManagerRunner runner = &TfrmStencilManager::Execute;  // tests put their own in
  return runner;
}

void TfrmStencilCreator::buildFrameTools(QVBoxLayout* l) {
  // The row goes into the list panel when that exists, so both buttons hide with it in
  // rbFrameSelectClick. The cast below relies on that panel having a box layout.
  auto* listRow = new QHBoxLayout;
  if (auto* listPanel =
          l->parentWidget()->findChild<QWidget*>(QStringLiteral("pnlSelectFrameList")))
    static_cast<QBoxLayout*>(listPanel->layout())->addLayout(listRow);
  else
    l->addLayout(listRow);
  auto* manager = put(listRow, QStringLiteral("btnFrameManager"), new QPushButton(QStringLiteral("Frame manager")));
  auto* sort = put(listRow, QStringLiteral("btnSortFrames"), new QPushButton(QStringLiteral("Sort")));
  // Turning the frame is no part of choosing it: the button stays in view with either panel.
  auto* toolRow = new QHBoxLayout;
  l->addLayout(toolRow);
  auto* rotate = put(toolRow, QStringLiteral("btnRotateFrame90"),
                     new QPushButton(QStringLiteral("Rotate frame")));
  rotate->setEnabled(false);
  connect(manager, &QPushButton::clicked, this, [this] { guarded([this] { btnFrameManagerClick(); }); });
  connect(sort, &QPushButton::clicked, this, [this] { guarded([this] { FilterFrameTree(); }); });
  connect(rotate, &QPushButton::clicked, this, [this] { guarded([this] { btnRotateFrame90Click(); }); });

  auto* data = put(l, QStringLiteral("pnlSelectFrameData"), new QWidget);
  auto* dl = new QHBoxLayout(data);
  dl->setContentsMargins(0, 0, 0, 0);
  auto* layers = put(dl, QStringLiteral("cmbActiveLayerFrameData"), new QComboBox);
  layers->setProperty("sourceLayers", true);
  layers->installEventFilter(this);
  // The activated signal comes only from a choice by the user, so refilling the combo in code does
  // not change the selected layer. A negative index stores -1 and leaves the display as it is.
  connect(layers, &QComboBox::activated, this, [this, layers](int index) {
    guarded([&] {
      fDesigner->fSelectedLayerID = index < 0 ? -1 : layers->itemData(index).toInt();
      if (fDesigner->fSelectedLayerID >= 0) fDesigner->ShowLayers({fDesigner->fSelectedLayerID}, 1, true, -1);
    });
  });
  auto* select = put(dl, QStringLiteral("btnSelectFrameFromData"), new QPushButton(QStringLiteral("Select from data")));
  // Checkable, so that the click carries the new state: pressed enters frame selection, released
  // leaves it.
  select->setCheckable(true);
  select->setEnabled(false);
  connect(select, &QPushButton::clicked, this, [this](bool down) { guarded([&] { btnSelectFrameFromDataClick(down); }); });
  auto* del = put(dl, QStringLiteral("btnDeleteSelectedFrame"), new QPushButton(QStringLiteral("Delete selected")));
  del->setEnabled(false);
  connect(del, &QPushButton::clicked, this, [this] { guarded([this] { btnDeleteSelectedFrameClick(); }); });
  data->setVisible(false);

  // The side boxes are looked up from two parents above the layout's widget, since they need not
  // lie within this panel.
  QWidget* page = l->parentWidget()->parentWidget();
  for (const bool top : {true, false})
    if (auto* b = page->findChild<QAbstractButton*>(top ? QStringLiteral("cbStencilTop") : QStringLiteral("cbStencilBot")))
      connect(b, &QAbstractButton::clicked, this, [this, top](bool on) {
        if (!fSyncing) guarded([&] { cbStencilSideClick(top, on); });
      });
  // Tag 0 shows the list panel and tag 1 the data panel. The tag is copied by an init-capture,
  // because a structured binding cannot be captured by name before C++20.
  for (const auto& [name, tag] :
       {std::pair{"rbFrameSelectList", 0}, std::pair{"rbFrameSelectData", 1}})
    if (auto* b = l->parentWidget()->findChild<QRadioButton*>(QString::fromLatin1(name)))
      connect(b, &QRadioButton::clicked, this, [this, tag = tag] { guarded([&] { rbFrameSelectClick(tag); }); });
  // The list gives its first row the focus when it gets the focus itself: that is no choice of
  // the user's, so a row without a previous one counts only once it is clicked.
  connect(trFrames, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
    // Refilling the list drops its rows: no row is then no choice either.
    if (!fSyncing && !fFillingTools && previous && item) guarded([&] { trFramesItemFocused(item); });
  });
  // This catches the click on a row that already had the focus, for which no currentItemChanged
  // arrives. When that signal has just loaded the row, "chosen" already holds it and the same
  // click does not load it twice.
  connect(trFrames, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (fSyncing || fFillingTools || trFrames->property("chosen").value<void*>() == item) return;
    guarded([&] { trFramesItemFocused(item); });
  });
  // editingFinished arrives on Enter or when the field loses focus, so the frame is rebuilt once
  // per entry and not at every key.
  for (const char* name : {"edtSizeX", "edtSizeY"})
    if (auto* e = l->parentWidget()->findChild<QLineEdit*>(QString::fromLatin1(name)))
      connect(e, &QLineEdit::editingFinished, this, [this] {
        if (!fSyncing) guarded([this] { edtSizeExit(); });
      });
  if (auto* round = l->parentWidget()->findChild<QAbstractButton*>(QStringLiteral("cbFrameRoundCorners")))
    connect(round, &QAbstractButton::clicked, this, [this](bool on) { guarded([&] { cbFrameRoundCornersClick(on); }); });
  // The frame file comes from this window's server connection.
  frameDownload = [this](int32_t id) {
    std::unique_ptr<QBuffer> stream;
    // Without an access object DownloadFrameGerber fills the stream instead. trFramesItemFocused
    // treats a null stream and an empty one alike, as no frame.
    if (fAccess)
      stream = TdmLumethZIV(*fAccess).GetStencilFrame(id);
    else
      DownloadFrameGerber(id, stream);
    return stream;
  };
}

namespace {

// Finds the frame whose id the row carries. A negative id, such as the -1 of the row that points
// to the frame manager, ends the loop before its first pass and gives null.
TStencilFrame* frameOf(const TStencilFrameList& frames, const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  const int id = item->data(0, Qt::UserRole).toInt();
  for (qsizetype i = 0; id >= 0 && i < frames.Count(); ++i)
    if (frames.Items(i)->Id() == id) return frames.Items(i);
  return nullptr;
}

}  // namespace

TStencilFrame* TfrmStencilCreator::focusedFrame() const {
  return frameOf(fFList, trFrames->currentItem());
}

// Sets the designer's state first, then shows it in the controls, and lets pending events run so
// the window can repaint. User input is held back, so no click can start another action halfway
// through.
void TfrmStencilCreator::SetFrameLoaded(bool On) {
  fDesigner->SetFrameLoaded(On);
  syncControls();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmStencilCreator::FillStencilTypes() {
  if (auto* type = findChild<QComboBox*>(QStringLiteral("cbType"))) {
    ComboItems items(type);
    FillFrameSystemCombo(items);
  }
}

// The designer keeps type and lock even when the combo box does not exist. A type that no item
// carries makes findData return -1, which leaves the combo without a selection.
void TfrmStencilCreator::SetStencilType(int Index, bool Locked) {
  fDesigner->framePanel.stencilType = Index;
  fDesigner->framePanel.typeLocked = Locked;
  if (auto* type = findChild<QComboBox*>(QStringLiteral("cbType"))) {
    FillStencilTypes();
    type->setCurrentIndex(type->findData(Index));
    type->setEnabled(!Locked);
  }
}

// Reads both size fields into board units. A blank field returns false with both results at -1 and
// no message, even with Warn set; a message appears only when the conversion supplies an error
// text.
bool TfrmStencilCreator::GetSizeFromEdits(int32_t& Width, int32_t& Height, bool Warn) {
  readControls();
  CreatorDesigner& d = *fDesigner;
  Width = Height = -1;
  if (d.sizeXText.trimmed().isEmpty() || d.sizeYText.trimmed().isEmpty()) return false;
  QString error;
  if (!SizeFieldToNm(d.sizeXText, 'x', Width, error) || !SizeFieldToNm(d.sizeYText, 'y', Height, error)) {
    if (Warn && !error.isEmpty()) ShowMsg(error, MsgKind::Warning);
    return false;
  }
  return true;
}

// Width and Height are written only on success, so a caller must set its own starting values.
// Inform is true when the frame is picked from the list and false when only a size field was
// edited.
bool TfrmStencilCreator::SizeCampaignFrame(const TStencilFrame& Frame, int32_t& Width, int32_t& Height, bool Inform) {
  CreatorDesigner& d = *fDesigner;
  if (Frame.Id() != kCampaignFrame) return false;
  readControls();
  if (Inform)
    ShowMsg(QStringLiteral("This frame will automatically set the stencil size to the board/data size + 2 cm. You can edit the "
                           "stencil size if needed"),
            MsgKind::Information);
  // An outline layer decides the data size when there is one, otherwise the box of the data does.
  // With nothing to measure the size passed on is 0 by 0.
  const TQelPoint data = sizeOf(d.fisOutline ? layerBox(d.StencilBoard, StLayerContour) : d.GetDataBox(false));
  // The type is locked before the sizing, so it stays locked when the user refuses the offered
  // size.
  SetStencilType(0, true);
  TQelPoint size;
  QString error;
  // The leading :: selects the free function, since the plain name would find this method. The
  // question about the maximum size is passed as a callback, so it appears only if the calculation
  // calls for it.
  const bool ok = ::SizeCampaignFrame(
      d.sizeXText, d.sizeYText, data,
      [] {
        return ShowMsg(QStringLiteral("The selected stencil size exceeds the allowed size for this frame. Will you accept a size "
                                      "of max 200x150 mm (or 150x200)?"),
                       MsgKind::Confirm) == mrYes;
      },
      size, error);
  if (!error.isEmpty()) ShowMsg(error, MsgKind::Warning);
  if (!ok) return false;
  Width = size.X;
  Height = size.Y;
  syncControls();
  return true;
}

// Derives the frame size, the orientation and two pad positions from the holes in the panel report
// and the box of the board.
bool TfrmStencilCreator::SizeRegistrationFrame(const TStencilFrame& Frame, int32_t& Width, int32_t& Height) {
  CreatorDesigner& d = *fDesigner;
  (void)Frame;
  std::vector<std::pair<TQelPoint, int32_t>> holes;
  for (const TPnlRptHole& h : d.fPanelReport.Holes) holes.emplace_back(h.Location, h.Dia);
  const TQelBox board = d.fisOutline ? layerBox(d.StencilBoard, StLayerContour) : d.GetDataBox(false);
  RegistrationFrame r;
  // Nothing in the designer is written before this test, so a panel without the expected holes
  // keeps its size fields and placement. An empty board box is passed on as a default one.
  if (!::SizeRegistrationFrame(holes, board.W > board.E ? TQelBox() : board, r)) {
    ShowMsg(QStringLiteral("There should have been two 3.2 mm holes on this panel. This is not the case."), MsgKind::Information);
    return false;
  }
  Width = r.size.X;
  Height = r.size.Y;
  d.sizeXText = SizeFieldText(Width);
  d.sizeYText = SizeFieldText(Height);
  StencilDesignerControls& c = d.controls;
  c.placeCenter = false;
  c.toFarthestEdge = false;
  d.placementEntries.frameTopMm = 48;
  // The orientation is spread over two flags: 0 sets both, 1 only swapChecked, 2 only
  // dualHorizontal, and any other value neither.
  c.dualHorizontal = r.orientation == 0 || r.orientation == 2;
  c.swapChecked = r.orientation == 0 || r.orientation == 1;
  // Without a board the size and placement still count as success; only the outline and the pads
  // are left out.
  if (!d.StencilBoard) return true;
  MakeFrameOutlineLayer(Width, Height, *d.StencilBoard);
  // A side the product does not have yields a null layer and is skipped, so pads go only onto
  // paste layers that are present.
  for (const auto& [present, id] : {std::pair{d.fisPT, StLayerPasteTop}, std::pair{d.fisPB, StLayerPasteBottom}})
    if (TQelLayerItem* paste = present ? StencilLayer(*d.StencilBoard, id) : nullptr) addRegistrationPads(*paste, r.pads);
  return true;
}

void TfrmStencilCreator::OpenFrameManager() {
  CreatorDesigner& d = *fDesigner;
  if (frameManagerRunner())
    frameManagerRunner()(fFList, d.fProductOwner, this);
  else
    TfrmStencilManager::Execute(fFList, d.fProductOwner, this);
  // The frame layer is removed after the manager closes, whatever was done in it, and the list is
  // then filled again from fFList.
  if (TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr) step->FLayers.DeleteByLayerID(StLayerFrame);
  FillFrameTree(false);
}

// Removes the old frame, then puts in the chosen one by one of four ways: registration, campaign,
// generic or a downloaded library file. Many paths return early, so work needed on every exit
// belongs in the scope guard.
void TfrmStencilCreator::trFramesItemFocused(QTreeWidgetItem* Item) {
  CreatorDesigner& d = *fDesigner;
  // Set before any work starts, so that the click belonging to the same press is recognised in the
  // itemClicked handler.
  trFrames->setProperty("chosen", QVariant::fromValue<void*>(Item));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([this, &d] {
    // A row whose frame did not come may be clicked again to retry, and no frame is no choice
    // made, whatever the row said.
    if (!d.fisFrame) {
      trFrames->setProperty("chosen", QVariant());
      d.framePanel.frameChosen = QStringLiteral("Frame chosen: None");
    }
    // Done in the guard, so that every early return below also refreshes the guidance, the layers
    // and the controls.
    d.guidanceText = UpdateGuidance(d.guidanceInputs());
    d.ShowLayers({StLayerFrame}, 1, true, -1);
    syncControls();
    QApplication::restoreOverrideCursor();
  });
  readControls();
  StencilDesigner::FramePanel& f = d.framePanel;
  StencilDesignerControls& c = d.controls;
  c.selectFromDataEnabled = d.fisPT || d.fisPB;
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  // The keep-in area, the move offset and the corner rounding belong to the old frame and go with
  // it. Left behind, they would affect the next one.
  if (step && step->FLayers.GetFirstItemWithLayerID(StLayerFrame)) {
    f.roundChecked = false;
    step->FLayers.DeleteByLayerID(StLayerFrame);
    d.fFrameMove = TQelPoint(0, 0);
    step->FLayers.DeleteByLayerID(StLayerKeepIn);
  }
  // The previous frame is gone: until the chosen one is in place there is none.
  if (d.fisFrame) d.SetFrameLoaded(false);
  TStencilFrame* frame = frameOf(fFList, Item);
  f.focusedFrameId = frame ? frame->Id() : 0;
  f.focusedFrameLicensed = frame && frame->LicensedFrame();
  if (!frame) {
    d.SetFrameLoaded(false);
    f.frameChosen = QStringLiteral("Frame chosen: None");
    SetStencilType(-1, true);
    // A row with id -1 is a prompt, not a frame. It is deselected under fFillingTools, so that the
    // change of current row is not handled as another choice.
    if (Item && Item->data(0, Qt::UserRole).toInt() == -1) {
      ShowMsg(QStringLiteral("Please click the Frame Manager button to define your own frame."), MsgKind::Information);
      fFillingTools = true;
      trFrames->setCurrentItem(nullptr);
      fFillingTools = false;
      trFrames->clearFocus();
    }
    return;
  }
  // Column 4 supplies the company name; an empty cell keeps the name already set.
  if (!Item->text(4).isEmpty()) d.fCompName = Item->text(4);
  f.frameChosen = QStringLiteral("Frame chosen: ") + frame->Name();
  d.fFrameMove = TQelPoint(0, 0);
  d.fFrameRotate = 0;
  if (!d.fTextList) d.fTextList = std::make_unique<TStencilTextList>();
  d.fTextList->Clear();
  cbThickness->setVisible(true);
  if (d.fisPT || d.fisPB) d.SetProductChanged(true);
  if (!d.StencilBoard) return;

  int32_t w = 0, h = 0;
  TQelPoint size;
  bool placed = false;
  bool adopt = false;
  // Shared ending of the registration, campaign and generic branches, called once their outline
  // layer has been made. Mode 1 is used for registration frames and generic id 1, mode 2 for the
  // rest.
  const auto generated = [&](int mode) {
    // The texts of a frame the designer builds, 5 mm inside its lower-left corner.
    PlaceFrameTexts(mode, *d.StencilBoard, d.GetFrameTextValues(), placed, 0, 0, *d.fTextList, size);
    d.fFixedTextSize = size;
    d.SetFrameLoaded(true);
    SetStencilType(frame->FrameTypeId(), true);
    frame->SetAllowRounding(true);
    c.selectFromDataEnabled = false;
  };
  // Type 7 is tested first, so such a frame is sized from the panel's holes even if it also
  // carries the campaign or generic flag.
  if (frame->FrameTypeId() == 7) {
    if (!SizeRegistrationFrame(*frame, w, h)) return;
    // Clears the thickness so that it has to be chosen again. The -1 is written after
    // SelectThickness so that it is the value that remains.
    SelectThickness(0);
    d.fStencilThickness = -1;
    generated(1);
  } else if (frame->Campaign() || frame->Id() == kCampaignFrame) {
    f.sizeReadOnly = false;
    if (!SizeCampaignFrame(*frame, w, h, true)) return;
    MakeFrameOutlineLayer(w, h, *d.StencilBoard);
    generated(2);
  } else if (frame->Genric() || frame->Id() == 1 || frame->Id() == 2) {
    f.sizeReadOnly = false;
    // The controls are brought up to date first, because GetSizeFromEdits begins by reading them
    // back into the designer.
    syncControls();
    if (!GetSizeFromEdits(w, h, true)) return;
    MakeFrameOutlineLayer(w, h, *d.StencilBoard);
    generated(frame->Id() == 1 ? 1 : 2);
  } else {
    // A library frame has a fixed size, so its fields are locked and later filled from the frame's
    // own measurements.
    f.sizeReadOnly = true;
    // A frame file that does not come, or cannot be loaded, leaves the frame out without a word of
    // its own: the download and the loader report their errors, and "Frame chosen: None" stays.
    std::unique_ptr<QBuffer> stream = frameDownload ? frameDownload(frame->Id()) : nullptr;
    if (!stream || stream->size() == 0) return;
    // The frame file is read on a board of its own, so a refused file leaves the design untouched.
    std::unique_ptr<TQelBoard> scratch;
    QString error;
    if (!LoadStencilLayer(scratch, *stream, StLayerFrame, frame, error, frame->Name()) || !scratch)
      return;
    // Moves the frame layer and, if the file has one, the keep-in layer to the design. A missing
    // layer gives a negative index and is passed over.
    for (const int32_t id : {StLayerFrame, StLayerKeepIn}) {
      TQelListLayer& from = scratch->Step()->FLayers;
      const qsizetype i = from.GetIndexOfFirstItemWithLayerID(id);
      if (i < 0) continue;
      // Extracting takes ownership, so the layer is not destroyed with the scratch board. The
      // pointer is rewrapped because AddLayerItem wants a layer item, which is what this list
      // holds.
      std::unique_ptr<TQelObject> taken = from.ExtractAt(i);
      step->AddLayerItem(std::unique_ptr<TQelLayerItem>(static_cast<TQelLayerItem*>(taken.release())), QString());
    }
    // The frame's default thickness only fills a gap; a thickness that is already set stays.
    if (d.fStencilThickness <= 0 && frame->DefThick() > 0) SelectThickness(frame->DefThick());
    PlaceFrameTexts(frame->Id(), *d.StencilBoard, d.GetFrameTextValues(), placed, *d.fTextList, size);
    d.fFixedTextSize = size;
    d.SetFrameLoaded(true);
    d.sizeXText = FrameSizeText(frame->SizeX());
    d.sizeYText = FrameSizeText(frame->SizeY());
    SetStencilType(frame->FrameTypeId(), true);
    c.selectFromDataEnabled = false;
    // A DefRed of -1 means the frame has no default reduction. With DefRed 10 the target is -10: a
    // current value of 0 or -10 is adopted without a question, while -5 asks first, and only the
    // answer No keeps it.
    if (frame->DefRed() != -1 && (d.fisPT || d.fisPB)) {
      adopt = true;
      if (d.fGlobalAdjust != 0 && d.fGlobalAdjust != -frame->DefRed())
        adopt = ShowMsg(QStringLiteral("The default global reduction is set to ") + QString::number(-frame->DefRed()) +
                            QStringLiteral("%, and the current global reduction is set to ") + QString::number(d.fGlobalAdjust) +
                            QStringLiteral("%.\r\nDo you want to change to the default reduction? (Answer no to keep the current "
                                           "reduction)"),
                        MsgKind::Confirm) != mrNo;
    }
  }
  // Read after the branches, since generated has just allowed rounding for the frames built here.
  f.roundEnabled = frame->AllowRounding();
  if (d.settingBool(QStringLiteral("UseSettings")) && d.settingBool(QStringLiteral("GrbPlacement")) &&
      !d.settingBool(QStringLiteral("PlaceCenter")))
    c.placeCenter = false;
  syncControls();
  calcBoth(nullptr);
  // The question was put earlier, but the reduction is applied only after calcBoth. The second
  // sync then shows the changed value.
  if (adopt) {
    d.AdoptDefaultAdjustment(-frame->DefRed());
    syncControls();
  }
}

// Builds a generic or campaign frame again after its size was edited, repeating the text and
// placement steps of trFramesItemFocused without loading anything.
void TfrmStencilCreator::edtSizeExit() {
  CreatorDesigner& d = *fDesigner;
  TStencilFrame* frame = focusedFrame();
  const bool generic = frame && (frame->Id() == 1 || frame->Id() == 2);
  const bool campaign = frame && frame->Id() == kCampaignFrame;
  if (!generic && !campaign) return;  // library frames' fields are read-only
  readControls();
  StencilDesigner::FramePanel& f = d.framePanel;
  // The frame counts as absent while it is being sized, so a bad entry cannot leave the old one
  // marked as loaded.
  d.SetFrameLoaded(false);
  int32_t w = -1, h = -1;
  const bool sized = campaign ? SizeCampaignFrame(*frame, w, h, false) : GetSizeFromEdits(w, h, true);
  // The test for positive values also catches the -1 starting values and a size of zero.
  if (sized && w > 0 && h > 0 && d.StencilBoard) {
    d.SetFrameLoaded(true);
    f.frameChosen = QStringLiteral("Frame chosen: ") + frame->Name();
    MakeFrameOutlineLayer(w, h, *d.StencilBoard);
    frame->SetAllowRounding(true);
    f.roundEnabled = true;
    if (!d.fTextList) d.fTextList = std::make_unique<TStencilTextList>();
    d.fTextList->Clear();
    d.fFrameMove = TQelPoint(0, 0);
    bool placed = false;
    TQelPoint size;
    PlaceFrameTexts(frame->Id() == 1 ? 1 : 2, *d.StencilBoard, d.GetFrameTextValues(), placed, 0, 0, *d.fTextList, size);
    d.fFixedTextSize = size;
    d.PlaceFrame();
    d.PlaceDataIndicators(0, 0);
    // Corners are rounded last, once the frame has been placed; 5000000 is 5 mm at the scale of
    // kMm.
    if (f.roundChecked) d.RoundFrameCorners(5000000);
  } else {
    f.roundEnabled = false;
    if (frame) frame->SetAllowRounding(false);
    d.SetFrameLoaded(false);
    f.frameChosen = QStringLiteral("Frame chosen: None");
    // A generic row stays current, so the user can correct the size and leave the field again. A
    // campaign row is deselected and has to be chosen anew.
    if (!generic) {
      fFillingTools = true;
      trFrames->setCurrentItem(nullptr);
      fFillingTools = false;
      trFrames->clearFocus();
    }
  }
  d.ShowLayers({StLayerFrame}, 1, true, -1);
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

void TfrmStencilCreator::rbFrameSelectClick(int Tag) {
  CreatorDesigner& d = *fDesigner;
  d.controls.selectFromListChecked = Tag == 0;
  control(QStringLiteral("pnlSelectFrameList"))->setVisible(Tag == 0);
  control(QStringLiteral("pnlSelectFrameData"))->setVisible(Tag == 1);
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

// Releasing the button returns to gmNone. While fDisableClick is set, as during a product search,
// the click does nothing.
void TfrmStencilCreator::btnSelectFrameFromDataClick(bool Down) {
  if (fDesigner->fDisableClick) return;
  enterMode(Down ? gmSelectFrame : gmNone);
}

void TfrmStencilCreator::btnDeleteSelectedFrameClick() {
  CreatorDesigner& d = *fDesigner;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  StencilDesigner::FramePanel& f = d.framePanel;
  f.treeEnabled = true;
  d.controls.selectFromDataEnabled = d.fisPT || d.fisPB;
  f.deleteSelectedEnabled = false;
  const int answer = ShowMsg(
      QStringLiteral("Do you want to copy the frame back to the layer it was selected from or delete it?"), MsgKind::Confirm,
      {QStringLiteral("&Copy back to original layer\r\nRestore the original file to include the selected frame."),
       QStringLiteral("&Delete it\r\nThe selected frame will be deleted and it will not be possible to restore it.")},
      false, QStringLiteral("What to do with the selected frame?"));
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  TQelLayerItem* frame = step ? step->FLayers.GetFirstItemWithLayerID(StLayerFrame) : nullptr;
  // Copying back needs the first answer, a frame layer and a known source layer; fFrameFromLayerId
  // is -1 when there is none.
  if (answer == mrFirstCommand && frame && d.fFrameFromLayerId > 0) {
    // The features named "Fixed" are removed before the copy, so that they do not end up in the
    // source layer.
    DeleteNamedFeatures(*d.StencilBoard, QStringLiteral("Fixed"), StLayerFrame);
    TQelLayerItem* source = step->FLayers.GetFirstItemWithLayerID(d.fFrameFromLayerId);
    // If the source layer has gone it is created again. It is looked up afterwards because the
    // step took ownership of the new item.
    if (!source) {
      step->AddLayerItem(std::make_unique<TQelLayerItem>(d.fFrameFromLayerId), QString());
      source = step->FLayers.GetFirstItemWithLayerID(d.fFrameFromLayerId);
    }
    frame->CopyLayerTo(*source, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
    source->CalculateBoundingBox(true);
  }
  // Forgotten only now, as the copy above needs the id to find its target.
  d.fFrameFromLayerId = -1;
  d.SetFrameLoaded(false);
  d.framePanel.typeLocked = false;
  d.ShowLayers({}, 1, false, -1);
  syncControls();
}

void TfrmStencilCreator::btnFrameManagerClick() {
  CreatorDesigner& d = *fDesigner;
  if (d.fDisableClick) return;
  OpenFrameManager();
  d.ShowLayers({}, 1, true, -1);
  syncControls();
}

void TfrmStencilCreator::cbStencilSideClick(bool Top, bool Checked) {
  CreatorDesigner& d = *fDesigner;
  // Clicks that arrive before the form is activated must not change which sides the product has.
  if (!d.fIsFormActivated) return;
  readControls();
  if (Top) {
    d.SetIsPT(Checked);
    d.controls.stencilTopEnabled = true;
  } else {
    d.SetIsPB(Checked);
    d.controls.stencilBotEnabled = true;
  }
  syncControls();
}

// Turns a typed product number into a loaded product: the server gives the id, its specification
// describes the product, and the new board replaces the current one.
void TfrmStencilCreator::btnBvNrClick() {
  CreatorDesigner& d = *fDesigner;
  auto* edit = findChild<QLineEdit*>(QStringLiteral("edtBvNr"));
  const QString text = edit ? edit->text().trimmed() : QString();
  bool isNumber = false;
  // The conversion serves only as a test; the text itself is searched for, so leading zeros are
  // kept. Empty or non-numeric input ends silently at the next test.
  text.toLongLong(&isNumber);
  if (!isNumber || !fAccess) return;
  const int32_t id = TdmBrowserZIV(*fAccess).GetProductId(text);
  if (id <= 0) {
    ShowMsg(QStringLiteral("Unable to locate product number ") + text, MsgKind::Error);
    return;
  }
  d.fDisableClick = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Runs on every exit, also after an exception, so the window cannot be left with clicks disabled
  // or a wait cursor.
  const auto restore = qScopeGuard([&d] {
    d.fDisableClick = false;
    QApplication::restoreOverrideCursor();
  });
  // The product found, as the server describes it: its name, article and description go into the
  // caption and the identification fields (a record of the number alone left them empty).
  QString nvps;
  TdmBrowserZIV browser(*fAccess);  // owns the specification rows read below
  // With no specification rows nvps stays empty and the product is built from that. Id and number
  // are therefore set separately below.
  if (MemTable* specs = browser.GetProductSpecs(id); specs && specs->RecordCount() > 0) {
    specs->First();
    nvps = specs->FieldByName(QStringLiteral("nvps")).AsString();
  }
  fProduct = std::make_unique<TtrnProduct>(nvps);
  fProduct->SetProdID(id);
  fProduct->SetProdNr(text);
  d.hasProduct = true;
  d.productId = id;
  d.productNr = text;
  d.productName = fProduct->Name();
  d.productArticle = fProduct->Article();
  d.productDescription = fProduct->Description();
  d.fisPILocal = true;
  // The search's product replaces the file-mode board.
  d.StencilManipulator.reset();
  // The viewer lets go of the board before ownedBoard destroys it, and the designer's plain
  // pointer is cleared in between, so neither is left pointing at a deleted board.
  if (d.StencilBoard) fViewer->SetBoard(nullptr);
  d.StencilBoard = nullptr;
  d.ownedBoard.reset();
  d.fDisableClick = false;
  d.LoadProduct();
  // The viewer was left without a board above, so it gets the new one only after LoadProduct has
  // run.
  handBoardToViewer();
  d.BuildScriptMenu();
  d.controls.internalToolbarVisible = false;
  d.ShowLayers(d.visibleLayers, 0, true, -1);
  syncControls();
  tellPrepareTime();
}
