/*
 * Keeps the state of a stencil frame being created or changed, on a board of its own. The frame
 * layer is filled from a listed template, from an entered size or from Gerber files; texts,
 * outline and keep-in area are then worked into it, and SaveFrame sends the result to the server.
 * Text positions live both as features on the layer and in fTextList, and fIsBvNo tells whether
 * the product number has its place, so these have to change together. Start comes first, and
 * ValidateFrame has to be called before SaveFrame, which does not call it. Field sizes are
 * millimetres, board coordinates nanometres.
 */
#include "stencil/uStencilFrameEditor.h"

#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "readers/Recognizer.h"
#include "stencil/uStencilFrameSize.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPublish.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Nanometres in a millimetre.
constexpr int32_t kMm = 1000000;
// FrameTemplateRows skips this frame even when it is asked for by its ID.
constexpr int32_t kCampaignFrame = 10782;
constexpr int32_t kMarksMode = 10000;  // PlaceFrameTexts: any mode but 1 and 2 reads the marks

// These two frames have no fixed size: SizeExit builds their outline from the entered one instead
// of a download. Their IDs also serve as the text mode in placeTemplateTexts.
bool isGeneric(int32_t id) {
  return id == 1 || id == 2;
}

// A size field in millimetres, either decimal separator; 0 when it is no number.
double fieldMm(const QString& text) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  double v = 0;
  // Infinity and NaN also give 0, so that callers can multiply and round the result.
  return TryStrToFloat(t, v) && std::isfinite(v) ? v : 0.0;
}

// Copies every set of From into new sets of To, each feature on a copy of its aperture that keeps
// the aperture's tag: the tags are the D-codes of the frame file. (The layer's own set copy swaps
// names and tags of the whole destination table, which would scramble the tags already there.)
void copyLayerInto(const TQelLayerItem& From, TQelLayerItem& To) {
  // One map for all sets, so an aperture shared by several features is copied once and stays
  // shared.
  std::unordered_map<const TQelShape*, TQelShape*> shapes;
  for (qsizetype s = 0; s < From.FSets.Count(); ++s) {
    const TQelSetItem& src = *From.FSets.GetItem(s);
    TQelSetItem* dst = To.FSets.GetItem(To.AddSetItem(src.Color()));
    dst->SetName(src.Name());
    for (qsizetype f = 0; f < src.FFeatures.Count(); ++f) {
      const TQelFeature& feature = *src.FFeatures.GetItem(f);
      std::unique_ptr<TQelFeature> copy = feature.Clone(TQelPoint(0, 0), 0, false);
      copy->SetTag(feature.Tag());
      if (const TQelShape* sh = feature.Shape()) {
        // A reference into the map: the slot is null at the first use of an aperture, and the
        // assignment below fills it for the next feature.
        TQelShape*& mapped = shapes[sh];
        if (!mapped) {
          std::unique_ptr<TQelShape> c = sh->Clone(0, false);
          c->SetTag(sh->Tag());
          c->SetName(sh->Name());
          mapped = To.FShapes.Add(std::move(c));
        }
        copy->SetShape(mapped);
      }
      dst->AddFeature(std::move(copy));
    }
  }
  To.CalculateBoundingBox(true);
}

// 0 for a layer without shapes, so that the next tag, one higher, starts at 1.
int32_t highestShapeTag(const TQelLayerItem& Layer) {
  int32_t hi = 0;
  for (qsizetype i = 0; i < Layer.FShapes.Count(); ++i)
    hi = std::max(hi, Layer.FShapes.GetItem(i)->Tag());
  return hi;
}

// Texts of equal height and style share one font. A new font gets no tag here; PlaceTexts deals
// with that after its loop.
TQelShFont* fontOf(TQelLayerItem& Layer, int32_t Height, TQelFontStyleEnum Style) {
  for (qsizetype i = 0; i < Layer.FShapes.Count(); ++i)
    if (auto* f = dynamic_cast<TQelShFont*>(Layer.FShapes.GetItem(i));
        f && f->CellHeight() == Height && f->Style() == Style)
      return f;
  return Layer.FShapes.Add(std::make_unique<TQelShFont>(Height, Style));
}

// Name is what ClearTexts later searches for, so a text added under another name would survive it.
void addText(TQelLayerItem& Layer,
             TQelPoint At,
             const QString& Text,
             TQelShFont* Font,
             const QString& Name) {
  auto text = std::make_unique<TQelFeTextItem>(At, Font, Text, 0.0f, false, false);
  text->SetName(Name);
  text->CalculateBoundingBox();
  if (Layer.SetCount() == 0) Layer.AddSetItem(0);
  Layer.LastSet()->AddFeature(std::move(text));
}

}  // namespace

// Without a session, or offline, the defaults of StencilFrameUser are returned.
StencilFrameUser StencilFrameUserOfSession() {
  StencilFrameUser u;
  if (!dmAccessZIV || dmAccessZIV->OfflineMode()) return u;
  u.allowOffice = dmAccessZIV->AllowOffice();
  u.brvCoId = dmAccessZIV->UserBrvCoID();
  u.trnCoId = dmAccessZIV->UserTrnCoID();
  u.officeId = dmAccessZIV->UserOfficeID();
  u.companyName = dmAccessZIV->UserTrnCoName();
  u.userName = dmAccessZIV->UserName();
  return u;
}

// "120*" gives 120. Anything that is not a whole number gives -1, the value that also stands for
// an undefined default thickness.
int32_t ThicknessItemValue(const QString& Item) {
  QString t = Item.trimmed();
  if (t.endsWith(QLatin1Char('*'))) t.chop(1);
  int32_t v = 0;
  return TryStrToInt(t, v) ? v : -1;
}

// An undefined thickness (-1) selects entry 0, which defThickFromList turns back into -1. With the
// items "", "100" and "120*", 120 selects index 2, while 130 is not listed and leaves Current as
// it is.
int SelectDefaultThickness(const QStringList& Items, int32_t Um, int Current) {
  if (Um <= 0) return Items.isEmpty() ? Current : 0;
  for (int i = 0; i < Items.size(); ++i)
    if (ThicknessItemValue(Items[i]) == Um) return i;
  return Current;
}

// A FrameID of -1 lists the active frames with owner 0; any other value lists just the frame with
// that ID. The rows point into Frames, so they must not be used beyond the life of its entries.
std::vector<FrameTemplateRow> FrameTemplateRows(const TStencilFrameList& Frames, int32_t FrameID) {
  std::vector<FrameTemplateRow> rows;
  for (qsizetype i = 0; i < Frames.Count(); ++i) {
    const TStencilFrame& f = *Frames.Items(i);
    if (!f.Active() || f.Id() == kCampaignFrame) continue;
    if (FrameID == -1 ? f.OwnerId() != 0 : f.Id() != FrameID) continue;
    FrameTemplateRow row;
    row.frame = &f;
    row.id = f.Id();
    row.caption = f.Id() == 1   ? QStringLiteral("Generic frame")
                  : f.Id() == 2 ? QStringLiteral("Annotated frame")
                                : f.Name();
    row.size = isGeneric(f.Id()) ? QStringLiteral("Enter size")
                                 : QString::number(Round(f.SizeX())) + QLatin1Char('x') +
                                       QString::number(Round(f.SizeY()));
    row.thickness = f.DefThick() == -1 ? QString() : QString::number(f.DefThick());
    // The reduction is stored without its sign and shown with one: 10 appears as "-10".
    row.reduction =
        f.DefRed() == -1 ? QString() : QStringLiteral("-") + QString::number(f.DefRed());
    row.red = isGeneric(f.Id());
    rows.push_back(row);
  }
  return rows;
}

// --- the editor ---------------------------------------------------------------------------------

namespace {

// Stands in for a combo box, so that the shared fill functions can write into a string list. The
// second value of each item is dropped; the position is what fields.thickness refers to.
struct ItemsRecorder : TStComboItems {
  QStringList captions;
  int Count() const override { return int(captions.size()); }
  void AddItem(const QString& Caption, int32_t) override { captions << Caption; }
};

// While a further frame file loads, the layers of the earlier ones wait under their negative
// IDs, so the loader's checks (the outline aperture, the usable area) see the new file alone.
void setAside(TQelStepItem& step, int32_t id) {
  if (TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id)) l->FLayerID = TQelLayerID(-id);
}

// The new file's layers of that ID join the layer set aside, which takes the ID back.
void joinSetAside(TQelStepItem& step, int32_t id) {
  TQelLayerItem* kept = step.FLayers.GetFirstItemWithLayerID(-id);
  // With nothing set aside, as for the first file, the new layer simply keeps the ID it was loaded
  // under.
  if (!kept) return;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    if (TQelLayerItem* added = step.FLayers.GetItem(i); added->LayerID() == id)
      added->CopyLayerTo(*kept, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  // The new layers have to be deleted before the kept one takes the ID back, or the deletion by ID
  // would hit the kept one too.
  step.FLayers.DeleteByLayerID(id);
  kept->FLayerID = TQelLayerID(id);
  kept->CalculateBoundingBox(true);
}

}  // namespace

// FrameList is not owned, and SaveFrame reloads it. A FrameID of -1 makes SaveFrame post a new
// frame; other IDs update the record of a listed one.
StencilFrameEditor::StencilFrameEditor(TStencilFrameList* FrameList,
                                       const StencilFrameUser& User,
                                       int32_t FrameID)
    : fFrameID(FrameID),
      fFrameList(FrameList),
      fUser(User),
      mBoard(std::make_unique<TQelBoard>(true)) {
  ItemsRecorder thickness;
  FillThicknessCombo(thickness, fStencilTypes, kFrameEditorThicknesses, true);
  fThicknessItems = thickness.captions;
  ItemsRecorder systems;
  FillFrameSystemCombo(systems);
  fFrameSystems = systems.captions;
}

StencilFrameEditor::~StencilFrameEditor() = default;

QString StencilFrameEditor::Caption() const {
  return Editing() ? QStringLiteral("Modify stencil frame")
                   : QStringLiteral("Create stencil frame");
}

// Null while no frame is loaded, so callers have to test it.
TQelLayerItem* StencilFrameEditor::FrameLayer() const {
  return StencilLayer(*mBoard, StLayerFrame);
}

// fisFrame is cleared along with the frame layer, so that it does not outlive it.
void StencilFrameEditor::deleteLayer(int32_t LayerID) {
  if (TQelStepItem* step = mBoard->Step()) step->FLayers.DeleteByLayerID(LayerID);
  if (LayerID == StLayerFrame) fisFrame = false;
}

// Editing locks the size and leaves the other fields for Start to fill; adding resets them, with
// thickness entry 0 meaning undefined.
void StencilFrameEditor::SetupMode(bool Editing) {
  fields.sizeEnabled = !Editing;
  fields.loadFromGerber = false;
  fIsBvNo = false;
  fisFrame = false;
  if (Editing) {
    fHelp = QStringLiteral(
        "<b>Edit the current frame.</b> You may edit the stencil name, location of annotation "
        "text, default thickness, "
        "and default reduction<br>If other changes are needed, you must de-activate the frame in "
        "the Frame Manager and "
        "add a new frame.<br><b>The default thickness and reduction may be left undefined.</b> If "
        "defined, these "
        "settings are preset for each stencil product, but may be changed while creating a stencil "
        "product.");
  } else {
    fHelp = QStringLiteral(
        "<b>Add a new frame</b>. You may choose one of the predefined frames in the list or you "
        "may load one from an "
        "existing gerber file.<br>You must add the location of the Tarnis Product Number "
        "(Bv-number) in the frame (if "
        "it is not already present). The frames in red are generic frames - you must define a size "
        "for those "
        "frames.<br><b>The default thickness and reduction may be left undefined.</b> If defined, "
        "these settings are "
        "preset for each stencil product, but may be changed while creating a stencil product.");
    fields.name.clear();
    fields.sizeX = fields.sizeY = QStringLiteral("0");
    fields.adjustment = 0;
    fields.thickness = 0;
  }
}

// When editing, the rows hold just the edited frame, or nothing if it is inactive, in which case
// the fields stay unfilled. fFrameList must not be null here.
void StencilFrameEditor::Start() {
  SetupMode(Editing());
  if (!Editing()) return;
  const TStencilFrame* frame = nullptr;
  for (const FrameTemplateRow& row : FrameTemplateRows(*fFrameList, fFrameID)) frame = row.frame;
  if (!frame) return;
  FocusTemplate(frame);
  fisFrame = true;
  // Name and size are set after FocusTemplate because that returns early when no frame file
  // arrives; the record's values then still show.
  fields.name = frame->Name();
  fields.sizeX = FrameSizeText(frame->SizeX());
  fields.sizeY = FrameSizeText(frame->SizeY());
  // The keep-in area is preset to 80 % of the frame in whole millimetres: 584 gives 467.
  fields.keepX = int32_t(Round(frame->SizeX() * 0.8));
  fields.keepY = int32_t(Round(frame->SizeY() * 0.8));
  fields.adjustment = -frame->DefRed();
  fields.thickness = SelectDefaultThickness(fThicknessItems, frame->DefThick(), fields.thickness);
}

// The session's company stands in when there is no template or the template is the user's own. A
// frame of another owner shows that owner's company.
QString StencilFrameEditor::companyText(const TStencilFrame* Frame) const {
  if (!Frame || Frame->OwnerId() == fUser.brvCoId) return fUser.companyName;
  return Frame->CompanyName();
}

// Generic frames pass their ID, 1 or 2, as the mode; other frames have the marks in their file
// read. The result becomes fIsBvNo, on which ValidateFrame insists.
void StencilFrameEditor::placeTemplateTexts(const TStencilFrame& Frame) {
  StencilFrameTextValues values;
  values.Company = companyText(&Frame);
  const int mode = isGeneric(Frame.Id()) ? Frame.Id() : kMarksMode;
  fIsBvNo = PlaceFrameTexts(mode, *mBoard, values, fTextList) && FrameLayer();
  RetagLayerShapes(FrameLayer());
}

// Drops the old frame, keep-in area and texts before anything is loaded, so a failed download
// leaves an empty board rather than the previous frame. A null Frame just clears. Calling it
// replaces what the user placed by hand.
void StencilFrameEditor::FocusTemplate(const TStencilFrame* Frame) {
  deleteLayer(StLayerFrame);
  deleteLayer(StLayerKeepIn);
  fTemplate = Frame;
  fTextList.Clear();
  fIsBvNo = false;
  if (!Frame) return;
  if (isGeneric(Frame->Id())) {
    fields.sizeEnabled = !Editing();
    // SizeExit reads fTemplate, which therefore had to be set above.
    SizeExit();
  } else {
    fields.sizeEnabled = false;
    std::unique_ptr<QBuffer> file;
    // No file came: the template is taken without its frame layer (the download tells its errors).
    if (!DownloadFrameGerber(Frame->Id(), file) || !file) return;
    QString code;
    // Leaving here, or on a missing download, keeps the size, thickness and reduction fields at
    // their previous values.
    if (!LoadStencilLayer(mBoard, *file, StLayerFrame, nullptr, code, Frame->Name())) return;
    fields.frameType = Frame->FrameTypeId();
    fields.frameTypeEnabled = false;
    fields.selectOutlineEnabled = false;
    fisFrame = true;
    placeTemplateTexts(*Frame);
    fields.sizeX = FrameSizeText(Frame->SizeX());
    fields.sizeY = FrameSizeText(Frame->SizeY());
    fields.keepX = int32_t(Round(Frame->SizeX() * 0.8));
    fields.keepY = int32_t(Round(Frame->SizeY() * 0.8));
  }
  // A default thickness that is not in the list leaves the present choice.
  fields.thickness = SelectDefaultThickness(fThicknessItems, Frame->DefThick(), fields.thickness);
  fields.defRed = Frame->DefRed() != -1;
  // Turns the stored 10 into -10 for the field; FrameFromFields reverses the sign.
  fields.adjustment = fields.defRed ? -Frame->DefRed() : 0;
  fields.loadFromGerber = false;
}

// Rebuilds a generic frame from the size fields and does nothing for other frames. The old layer
// and texts go before the size is checked, so after a bad entry ValidateFrame reports that no
// frame is selected.
void StencilFrameEditor::SizeExit() {
  if (!fTemplate || !isGeneric(fTemplate->Id())) return;
  deleteLayer(StLayerFrame);
  fTextList.Clear();
  fIsBvNo = false;
  // The generic frames are rectangles of the entered size; a size out of range builds none.
  int32_t x = 0, y = 0;
  QString error;
  if (!SizeFieldToNm(fields.sizeX, 'x', x, error) || !SizeFieldToNm(fields.sizeY, 'y', y, error))
    return;
  MakeFrameOutlineLayer(x, y, *mBoard);
  fisFrame = true;
  placeTemplateTexts(*fTemplate);
}

// With fTemplate null, companyText falls back to the session's company and FrameFromFields does
// not mark the frame as licensed.
void StencilFrameEditor::StartLoadFromGerber() {
  fields.loadFromGerber = true;
  fields.treeEnabled = false;
  fTemplate = nullptr;
  deleteLayer(StLayerFrame);
}

// Merges all usable files into one frame layer. A file that fails is passed over, and the result
// is true as soon as one of them left a frame layer.
bool StencilFrameEditor::LoadFrameGerbers(const std::vector<FrameFile>& Files) {
  fIsBvNo = false;
  fTextList.Clear();
  deleteLayer(StLayerFrame);
  for (const FrameFile& chosen : Files) {
    QBuffer file;
    file.setData(chosen.bytes);
    file.open(QIODevice::ReadOnly);
    const TFileType type = RecognizeFileType(file, false);
    // A file that is not Gerber is skipped: no frame layer appears for it.
    if (type != ftGerber && type != ftXGerber && type != ftXGbrNoApt) continue;
    for (const int32_t id : {StLayerFrame, StLayerKeepIn}) setAside(*mBoard->Step(), id);
    QString code;
    const bool loaded = LoadStencilLayer(mBoard, file, StLayerFrame, nullptr, code,
                                         QFileInfo(chosen.name).fileName());
    // Runs before the test of loaded, so the layers of earlier files get their IDs back even when
    // this file fails.
    for (const int32_t id : {StLayerFrame, StLayerKeepIn}) joinSetAside(*mBoard->Step(), id);
    if (!loaded || !FrameLayer()) continue;
    fisFrame = true;
    // The user then has to mark the outline, and PickOutline gives it tag 90.
    if (code == QLatin1String("NoD90")) {
      ShowMsg(
          QStringLiteral("Please select the desired outline of the frame. (Press Select Outline "
                         "and mark the outline "
                         "of the stencil frame.)"),
          MsgKind::Information);
      fields.selectOutlineEnabled = true;
    }
  }
  TQelLayerItem* frame = FrameLayer();
  if (!frame) return false;
  StencilFrameTextValues values;
  values.Company = companyText(fTemplate);
  // Texts are placed once, after all files are joined, so the marks may come from any of them.
  fIsBvNo = PlaceFrameTexts(kMarksMode, *mBoard, values, fTextList);
  const TQelBox box = frame->CalculateBoundingBox(false);
  const int64_t w = box.GetWidth(), h = box.GetHeight();
  int32_t fx = 0, fy = 0;
  QString error;
  SizeFieldToNm(fields.sizeX, 'x', fx, error);
  SizeFieldToNm(fields.sizeY, 'y', fy, error);
  // The comparison is exact to the nanometre, while the question shows and transfers whole
  // millimetres: 584.2 is offered as 584. Answering No keeps the fields and still counts as
  // loaded.
  if (w != fx || h != fy) {
    const QString text =
        QStringLiteral(
            "Size specified and size of gerber frame does not match. Do you whish to transfer size "
            "from gerber to specifications?\r\nSize of gerber frame is: ") +
        QString::number(Round(w / 1e6)) + QLatin1Char('x') + QString::number(Round(h / 1e6));
    MessageRequest q;
    q.text = text;
    q.kind = MsgKind::Warning;
    q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
    if (ShowMsg(q) == mrFirstCommand) {
      fields.sizeX = QString::number(Round(w / 1e6));
      fields.sizeY = QString::number(Round(h / 1e6));
    }
  }
  return true;
}

// Tests the features on the highlight layer, so PickOutline must have put its selection on the
// board before. A single segment passes only if its own two ends meet.
bool StencilFrameEditor::OutlineIsClosed() const {
  const TQelLayerItem* sel = StencilLayer(*mBoard, StLayerHighlight);
  if (!sel || sel->HasNoFeatures()) return false;
  TQelListFeature chain;
  for (qsizetype s = 0; s < sel->FSets.Count(); ++s) {
    const TQelListFeature& fs = sel->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      if (chain.Count() == 0 && !dynamic_cast<const TQelFeSegment*>(fs.GetItem(i))) return false;
      // Sorting works on clones, which leaves the selection itself as it was picked.
      chain.Add(fs.GetItem(i)->Clone(TQelPoint(0, 0), 0.0f, false));
    }
  }
  TQelListShape shapes;
  chain.PolygonSort(100, false, &shapes, false);
  // One chain: each segment starts where the one before it ends.
  for (qsizetype i = 0; i < chain.Count(); ++i) {
    if (!dynamic_cast<const TQelFeSegment*>(chain.GetItem(i))) return false;
    if (i == 0) continue;
    const auto* prev = static_cast<const TQelFeSegment*>(chain.GetItem(i - 1));
    // Neighbours must meet within 100 nm, while the gap between the end of the chain and its start
    // may be up to 1000 nm.
    if (!prev->EndLocation().Colocated(chain.GetItem(i)->Location(), 100, 100)) return false;
  }
  const auto* first = static_cast<const TQelFeSegment*>(chain.GetItem(0));
  const auto* last = static_cast<const TQelFeSegment*>(chain.GetItem(chain.Count() - 1));
  // The casts after the loop are sound because it has checked that every feature is a segment. The
  // difference is taken in 64 bits, as coordinates of opposite sign could exceed 32 bits.
  return std::abs(int64_t(first->Location().X) - last->EndLocation().X) <= 1000 &&
         std::abs(int64_t(first->Location().Y) - last->EndLocation().Y) <= 1000;
}

void StencilFrameEditor::RemoveSelectedOutlineFeatures() {
  TQelLayerItem* frame = FrameLayer();
  const TQelLayerItem* sel = StencilLayer(*mBoard, StLayerHighlight);
  if (!frame || !sel) return;
  // The picked copies carry the IDs of their originals in their tags.
  std::unordered_map<int32_t, bool> picked;
  for (qsizetype s = 0; s < sel->FSets.Count(); ++s)
    for (qsizetype i = 0; i < sel->FSets.GetItem(s)->FeatureCount(); ++i)
      picked[sel->FSets.GetItem(s)->FFeatures.GetItem(i)->Tag()] = true;
  // Both loops run backwards, so a deletion does not shift the entries still to be visited. Sets
  // left without features go as well.
  for (qsizetype s = frame->FSets.Count() - 1; s >= 0; --s) {
    TQelListFeature& fs = frame->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = fs.Count() - 1; i >= 0; --i)
      if (picked.count(fs.GetItem(i)->ID())) fs.Delete(i);
    if (fs.Count() == 0) frame->FSets.Delete(s);
  }
}

// Selects lines and arcs in Box, checks that they form one closed chain and asks the user. Only an
// accepted outline changes the frame layer, and only then is the result true. The highlight layer
// is removed on every way out after the selection.
bool StencilFrameEditor::PickOutline(const TQelBox& Box) {
  TQelLayerItem* frame = FrameLayer();
  if (!frame) return false;
  // An earlier selection has to go first, because OutlineIsClosed looks the layer up by its ID.
  deleteLayer(StLayerHighlight);
  auto selection = std::make_unique<TQelLayerItem>(StLayerHighlight);
  selection->FLayerID.SetVisible(true);
  TQelClassIDs segments;
  segments.Include(CTQelFeLine);
  segments.Include(CTQelFeArc);
  frame->CalculateBoundingBox(true);
  frame->SelectFeatures(Box, *selection, 1000, segments);
  // The board takes ownership in the next line; this pointer keeps the layer within reach.
  TQelLayerItem* sel = selection.get();
  mBoard->Step()->AddLayerItem(std::move(selection), QString());
  fisFrame = true;  // deleteLayer of 4097 must not switch the text tools off
  if (sel->HasNoFeatures()) {
    deleteLayer(StLayerHighlight);
    return false;
  }
  if (!OutlineIsClosed()) {
    ShowMsg(QStringLiteral("The selected outline is not closed and cannot be selected as the frame "
                           "outline. Please "
                           "contact your local sales office for support."),
            MsgKind::Information);
    deleteLayer(StLayerHighlight);
    return false;
  }
  // Purged first, so that the count below covers only apertures the outline is drawn with.
  PurgeUnusedShapes(*sel);
  bool accepted = false;
  // An outline drawn with more than one aperture is turned down without a question, by the same
  // branch as the answer No.
  if (sel->FShapes.Count() == 1 &&
      AskYesNo(QStringLiteral("Accept the selected outline as the frame outline?"))) {
    // The originals go first, otherwise the outline would lie on the frame layer twice. The tag is
    // set before copying, since copyLayerInto carries aperture tags over.
    RemoveSelectedOutlineFeatures();
    sel->FShapes.GetItem(0)->SetTag(90);
    copyLayerInto(*sel, *frame);
    if (TQelFeature* lastFeature = frame->LastFeature()) lastFeature->SetTag(90);
    PurgeUnusedShapes(*frame);
    fields.treeEnabled = false;
    fields.selectOutlineEnabled = false;
    accepted = true;
  } else {
    // After a refusal the size is reset and the template list becomes available again.
    fields.sizeX = fields.sizeY = QStringLiteral("0");
    fields.treeEnabled = true;
    fields.selectOutlineEnabled = true;
  }
  deleteLayer(StLayerHighlight);
  fisFrame = FrameLayer() != nullptr;
  return accepted;
}

// Measures the checked texts without touching the board; the width is that of the widest one.
// Placeholders stand for the values that are known only per product.
TQelPoint StencilFrameEditor::MeasureTexts(const FrameTextChecks& Checks,
                                           const QString& Height,
                                           const QString& FreeText) const {
  // Out-of-range heights are limited here, where PlaceTexts refuses them: 150 mm is measured as
  // 100. An unreadable height becomes 0 and gives an empty size.
  const int32_t cell =
      int32_t(std::clamp<int64_t>(Round(fieldMm(Height) * kMm), 0, 100 * int64_t(kMm)));
  const QString company = companyText(fTemplate).isEmpty() ? QStringLiteral("\"Company name\"")
                                                           : companyText(fTemplate);
  const std::pair<FrameTextBox, QString> order[] = {
      {FrameTextBox::Company, company},
      {FrameTextBox::ProductName, QStringLiteral("\"Product name\"")},
      {FrameTextBox::ProductNumber, QStringLiteral("\"Product number\"")},
      {FrameTextBox::Article, QStringLiteral("\"Product article\"")},
      {FrameTextBox::Description, QStringLiteral("\"Product description\"")},
      {FrameTextBox::Thickness, QStringLiteral("\"Frame thickness\"")},
      {FrameTextBox::PasteSide, QStringLiteral("\"Paste side\"")},
      {FrameTextBox::Free, FreeText},
  };
  int32_t width = 0, height = 0;
  int n = 0;
  for (const auto& [box, text] : order) {
    if (!Checks[size_t(box)] || cell <= 0) continue;
    const TQelBox b =
        TQelFeTextItem::PreCalculateBoundingBox(TQelPoint(0, 0), text, cell, 0.0f, false);
    width = std::max(width, b.GetWidth());
    height = b.GetHeight();
    ++n;
  }
  if (n > 1) height -= n * 50000;
  return TQelPoint(width, height);
}

// Puts the free text at At and stacks the checked fixed texts upwards from there in the order of
// the table. Returns false without a frame, with a height outside 0 to 100 mm, or when nothing was
// placed.
bool StencilFrameEditor::PlaceTexts(TQelPoint At,
                                    const FrameTextChecks& Checks,
                                    const QString& Height,
                                    const QString& FreeText) {
  TQelLayerItem* frame = FrameLayer();
  if (!frame) return false;
  const int64_t cell64 = Round(fieldMm(Height) * kMm);
  if (cell64 <= 0 || cell64 > 100 * int64_t(kMm)) return false;
  const int32_t cell = int32_t(cell64);
  int n = 0;
  if (Checks[size_t(FrameTextBox::Free)] && !FreeText.isEmpty()) {
    auto font = std::make_unique<TQelShFont>(cell, FSNormal);
    // The next tag above those in use, so the free text's font does not share a D-code: with 58 as
    // the highest it gets 59.
    font->SetTag(highestShapeTag(*frame) + 1);
    addText(*frame, At, FreeText, frame->FShapes.Add(std::move(font)), QStringLiteral("Free"));
    n = 1;
  }
  const QString company =
      fUser.companyName.isEmpty() ? QStringLiteral("\"Company name\"") : fUser.companyName;
  // The tag tells the kinds of text apart in fTextList; 50 is the product number.
  const struct {
    FrameTextBox box;
    int32_t tag;
    QString text;
  } fixed[] = {
      {FrameTextBox::PasteSide, 51, QStringLiteral("\"Paste side\"")},
      {FrameTextBox::Thickness, 58, QStringLiteral("\"Frame thickness\"")},
      {FrameTextBox::Article, 54, QStringLiteral("\"Product article\"")},
      {FrameTextBox::Description, 55, QStringLiteral("\"Product description\"")},
      {FrameTextBox::ProductNumber, 50, QStringLiteral("\"Product number\"")},
      {FrameTextBox::ProductName, 52, QStringLiteral("\"Product name\"")},
      {FrameTextBox::Company, 56, company},
  };
  for (const auto& t : fixed) {
    if (!Checks[size_t(t.box)]) continue;
    // Steps of 5 mm whatever the text height. With a free text and two fixed ones, they lie at At,
    // 5 mm and 10 mm above it. An unchecked text takes no step.
    const TQelPoint at(At.X, int32_t(checkedAdd(int64_t(At.Y), int64_t(n) * 5 * kMm)));
    addText(*frame, at, t.text, fontOf(*frame, cell, FSNormalBold), QStringLiteral("Fixed"));
    // The feature is the placeholder the user sees; this entry is what SaveFrame hands to
    // PlaceFixedFrameTexts. One without the other would make the display and the file differ.
    fTextList.Add(std::make_unique<TStencilText>(at, cell, t.tag));
    if (t.tag == 50) fIsBvNo = true;
    ++n;
  }
  // A font that fontOf added last may still have tag 0; it gets one before the shapes are
  // retagged.
  if (frame->FShapes.Count() > 0 && frame->FShapes.Last()->Tag() == 0)
    frame->FShapes.Last()->SetTag(100);
  RetagLayerShapes(frame);
  frame->CalculateBoundingBox(true);
  return n > 0;
}

// Removes only texts that carry one of the two names, so lettering from the frame file under other
// names stays. The product number has to be placed again before ValidateFrame passes.
void StencilFrameEditor::ClearTexts() {
  fTextList.Clear();
  DeleteNamedFeatures(*mBoard, QStringLiteral("Fixed"), StLayerFrame);
  DeleteNamedFeatures(*mBoard, QStringLiteral("Free"), StLayerFrame);
  fIsBvNo = false;
}

// Draws a rectangle of keepX by keepY millimetres around the centre of everything on the board.
// Each call adds four more lines; ClearKeep has to come first if they are to replace the old ones.
void StencilFrameEditor::AddKeep() {
  TQelStepItem* step = mBoard->Step();
  TQelLayerItem* keep = StencilLayer(*mBoard, StLayerKeepIn);
  if (!keep) {
    step->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerKeepIn), QString());
    keep = StencilLayer(*mBoard, StLayerKeepIn);
  }
  // An existing first shape serves as the pen; otherwise a round one of size 0 with tag 97 is
  // made.
  TQelShape* pen = keep->FShapes.Count() > 0 ? keep->FShapes.GetItem(0) : nullptr;
  if (!pen) {
    auto round = std::make_unique<TQelShBasic>(0, ShRound, 0.0f);
    round->SetTag(97);
    round->CalculateBoundingBox();
    pen = keep->FShapes.Add(std::move(round));
  }
  const TQelBox all = step->CalculateBoundingBox(true);
  // 64 bits, because two edges at 1,500 mm already sum to 3,000,000,000. With a board from 0 to
  // 600 mm and keepX 480, the centre is 300 and the sides lie at 60 and 540.
  const int64_t cx = (int64_t(all.W) + all.E) / 2, cy = (int64_t(all.S) + all.N) / 2;
  const int64_t hw = int64_t(fields.keepX) * kMm / 2, hh = int64_t(fields.keepY) * kMm / 2;
  const TQelPoint sw(checkedNarrow<int32_t>(cx - hw), checkedNarrow<int32_t>(cy - hh));
  const TQelPoint nw(sw.X, checkedNarrow<int32_t>(cy + hh));
  const TQelPoint ne(checkedNarrow<int32_t>(cx + hw), nw.Y);
  const TQelPoint se(ne.X, sw.Y);
  if (keep->SetCount() == 0) keep->AddSetItem(0);
  TQelSetItem* set = keep->LastSet();
  set->AddFeature(std::make_unique<TQelFeLine>(sw, nw, pen));
  set->AddFeature(std::make_unique<TQelFeLine>(nw, ne, pen));
  set->AddFeature(std::make_unique<TQelFeLine>(ne, se, pen));
  set->AddFeature(std::make_unique<TQelFeLine>(se, sw, pen));
  keep->CalculateBoundingBox(true);
}

void StencilFrameEditor::ClearKeep() {
  TQelLayerItem* keep = StencilLayer(*mBoard, StLayerKeepIn);
  // The layer and its shapes stay, so the next AddKeep draws with the same pen.
  if (keep && keep->SetCount() > 0) keep->FSets.GetItem(0)->FFeatures.Clear();
}

// Returns either the message for the first rule broken or a code: "2" for a new frame, "1" for an
// existing one. Callers must compare with these codes, as an empty string is never returned.
QString StencilFrameEditor::ValidateFrame() const {
  if (fields.name.trimmed().isEmpty()) return QStringLiteral("Type a name for the Stencil frame");
  if (!FrameLayer()) return QStringLiteral("No frame selected");
  // Sizes stay within 1..2,000 mm: beyond, the nanometre sizes leave 32 bits.
  int32_t x = 0, y = 0;
  QString error;
  if (!SizeFieldToNm(fields.sizeX, 'x', x, error) || !SizeFieldToNm(fields.sizeY, 'y', y, error))
    return QStringLiteral("Frame size not specified correctly");
  if (!fIsBvNo)
    return QStringLiteral(
        "You must add the location for the Brenvik product number, for identification.");
  return fFrameID <= 0 ? QStringLiteral("2") : QStringLiteral("1");
}

// "584.2" gives 584200000; a field that is no number gives 0.
TQelPoint StencilFrameEditor::GetFrameSizeNm() const {
  return TQelPoint(checkedNarrow<int32_t>(Round(fieldMm(fields.sizeX) * kMm)),
                   checkedNarrow<int32_t>(Round(fieldMm(fields.sizeY) * kMm)));
}

// Entry 0 means undefined and gives -1, as does an index outside the list.
int32_t StencilFrameEditor::defThickFromList() const {
  if (fields.thickness <= 0 || fields.thickness >= fThicknessItems.size()) return -1;
  return ThicknessItemValue(fThicknessItems[fields.thickness]);
}

// An adjustment of -10 is stored as 10, and -1 stands for no default reduction. SaveFrame sets the
// owner afterwards.
std::unique_ptr<TStencilFrame> StencilFrameEditor::FrameFromFields() const {
  auto f = std::make_unique<TStencilFrame>(
      fFrameID, 0, defThickFromList(), fields.defRed ? -fields.adjustment : -1, fields.frameType,
      fieldMm(fields.sizeX), fieldMm(fields.sizeY), fields.name.trimmed(), QString(), true,
      fTemplate && fTemplate->LicensedFrame(), false);
  return f;
}

// A new frame is exported and posted together with its record; an existing one gets only a new
// name, thickness and reduction. Both need a frame layer on the board. False means that nothing
// was sent, for instance after the owner dialog was cancelled.
bool StencilFrameEditor::SaveFrame() {
  TQelLayerItem* frame = FrameLayer();
  if (!frame) return false;
  if (fFrameID == -1) {
    std::unique_ptr<TStencilFrame> record = FrameFromFields();
    if (fUser.allowOffice) {
      const int answer =
          ShowMsg(QStringLiteral("Who should the stencil frame belong to?"), MsgKind::Confirm,
                  {QStringLiteral("&Public\r\nAdd as a public frame. The frame will be available "
                                  "as a template for all customers."),
                   QStringLiteral(
                       "&Select customer\r\nSelect the customer in the select customer dialog.")});
      if (answer == mrFirstCommand) {
        record->SetOwnerId(0);
      } else if (answer == mrFirstCommand + 1) {
        QString company;
        int32_t owner = 0;
        if (!SelectStencilProductOwner(company, owner, QString(), record->Name(),
                                       {true, fUser.brvCoId}))
          return false;
        record->SetOwnerId(owner);
        record->SetCompanyName(company);
      } else {
        return false;
      }
    } else {
      // The second company ID is used only when the first is 0.
      record->SetOwnerId(fUser.brvCoId != 0 ? fUser.brvCoId : fUser.trnCoId);
    }
    // The file is made on a copy: should the server refuse it, the texts stay texts and the user
    // can save again.
    TQelBoard file(true);
    auto layer = std::make_unique<TQelLayerItem>(StLayerFrame);
    copyLayerInto(*frame, *layer);
    // The keep-in lines go into the same layer, so that the one exported file holds both.
    if (TQelLayerItem* keep = StencilLayer(*mBoard, StLayerKeepIn)) copyLayerInto(*keep, *layer);
    TQelLayerItem* copy = layer.get();
    file.Step()->AddLayerItem(std::move(layer), frame->Name());
    // Works on the copy alone. Purging follows because shapes may have lost their last user, and
    // retagging comes after that, so that only the remaining shapes are numbered.
    PlaceFixedFrameTexts(file, fTextList, 0, 0);
    PurgeUnusedShapes(*copy);
    RetagLayerShapes(copy);
    // Looks at the finished copy itself instead of relying on fIsBvNo, so it has to follow the
    // placing of the texts.
    if (!FrameHasNumberMark(file)) return false;
    copy->CalculateBoundingBox(true);
    std::unique_ptr<QBuffer> stream = ExportStencilFrameGerber(*copy);
    if (!stream) return false;
    TZivStencilFrame r;
    StencilFrameToRecord(*record, r);
    stream->open(QIODevice::ReadOnly);
    // The upload has to read from the first byte.
    stream->seek(0);
    fSavedId = dmBrowserZIV().PostStencilFrame(r, *stream);
    // Brings in the new frame as the server stored it. Pointers taken from the list earlier,
    // fTemplate among them, should be regarded as stale after this.
    if (fFrameList) LoadStencilFrames(*fFrameList);
    return true;
  }
  // An existing frame: only its record changes; the frame file on the server stays as it is (the
  // manager's upload replaces it). The list's frame changes only through the reload, so a refused
  // change leaves it as the server has it.
  const TStencilFrame* listed = nullptr;
  for (qsizetype i = 0; fFrameList && i < fFrameList->Count(); ++i)
    if (fFrameList->Items(i)->Id() == fFrameID) listed = fFrameList->Items(i);
  if (!listed) return false;
  // Starts from a full copy, so that owner, size, type and the other properties go back to the
  // server unchanged.
  TStencilFrame edited = *listed;
  edited.SetName(fields.name.trimmed());
  edited.SetDefThick(defThickFromList());
  edited.SetDefRed(fields.defRed ? -fields.adjustment : -1);
  TZivStencilFrame r;
  StencilFrameToRecord(edited, r);
  dmBrowserZIV().UpdateStencilFrame(r, fFrameID);
  LoadStencilFrames(*fFrameList);
  return true;
}
