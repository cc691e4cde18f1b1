#include "stencil/uStencilScriptRun.h"

#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cmath>

namespace {

constexpr int32_t kSelection = 4097;

TQelLayerItem* layerOf(TQelBoard* Board, int32_t Id) { return Board ? StencilLayer(*Board, Id) : nullptr; }

void tell(StencilDesigner& D, const QString& Text, MsgKind Kind) { D.questions.tell(Text, Kind); }

void note(StencilDesigner& D, const QString& Text) { tell(D, Text, MsgKind::Information); }
void warn(StencilDesigner& D, const QString& Text) { tell(D, Text, MsgKind::Warning); }
void error(StencilDesigner& D, const QString& Text) { tell(D, Text, MsgKind::Error); }

// A warning with OK and Cancel; true for OK.
bool warnOkCancel(StencilDesigner& D, const QString& Caption, const QString& Text) {
  const QStringList buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
  if (D.questions.show) {
    MessageRequest request;
    request.text = Text;
    request.kind = MsgKind::Warning;
    request.buttons = buttons;
    request.caption = Caption;
    return D.questions.show(request) == mrFirstCommand;
  }
  return D.questions.ask && D.questions.ask(Caption, Text, buttons) == mrFirstCommand;
}

}  // namespace

int SelectFrameForScript(const std::vector<FrameTreeRow>& Rows,
                         int32_t FrameId,
                         const QString& FrameName,
                         QString& SizeX,
                         QString& SizeY) {
  // A company without frames of its own has none a script could name: its list offers the
  // frames whose size is entered, and the second of them gets a stencil of 400 x 325 mm.
  for (const FrameTreeRow& r : Rows)
    if (!r.frame && r.caption == QLatin1String("Define a frame")) {
      if (Rows.size() < 2) return -1;
      SizeX = QStringLiteral("400");
      SizeY = QStringLiteral("325");
      return 1;
    }
  for (size_t i = 0; i < Rows.size(); ++i) {
    const FrameTreeRow& r = Rows[i];
    if (!r.frame) continue;
    if ((FrameId > 0 && r.id == FrameId) || (FrameId == 0 && r.frame->Name() == FrameName) ||
        (FrameId == -2 && r.id > 1000))
      return static_cast<int>(i);
  }
  return -1;
}

std::vector<DataFiducialAperture> DataFiducialApertures(const TQelLayerItem& Paste, int CntMin, int CntMax, double SizeMin,
                                                        double SizeMax) {
  QHash<const TQelShape*, int> index;
  std::vector<DataFiducialAperture> found;
  for (qsizetype i = 0; i < Paste.FShapes.Count(); ++i) {
    const auto* basic = dynamic_cast<const TQelShBasic*>(Paste.FShapes.GetItem(i));
    if (!basic || basic->Style() != ShRound || basic->Width() < SizeMin || basic->Width() > SizeMax) continue;
    index.insert(basic, static_cast<int>(found.size()));
    found.push_back({basic, 0, {}});
  }
  if (found.empty()) return found;
  for (qsizetype s = 0; s < Paste.SetCount(); ++s) {
    const TQelListFeature& fs = Paste.FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f) {
      const TQelFeature* ft = fs.GetItem(f);
      if (!dynamic_cast<const TQelFePadItem*>(ft)) continue;
      const auto it = index.constFind(ft->Shape());
      if (it == index.constEnd()) continue;
      DataFiducialAperture& a = found[size_t(*it)];
      ++a.count;
      // Only apertures within the count range are marked, so more boxes than that are never used.
      if (a.pads.size() <= size_t(std::max(CntMax, 0))) a.pads.push_back(ft->BoundBox);
    }
  }
  std::erase_if(found, [&](const DataFiducialAperture& a) { return a.count < CntMin || a.count > CntMax; });
  return found;
}

int DetectDataFiducials(StencilDesigner& D, int CntMin, int CntMax, double SizeMin, double SizeMax) {
  TQelStepItem* step = D.StencilBoard ? D.StencilBoard->Step() : nullptr;
  if (!step) return 0;
  int marked = 0;
  static const TQelBoxCheckResults kIdentical{crSurrounds, crIdentical};
  for (const bool top : {true, false}) {
    TQelLayerItem* paste = layerOf(D.StencilBoard, top ? StLayerPasteTop : StLayerPasteBottom);
    if (!paste) continue;
    D.controls.fiducialPaste.checked = {top, !top};
    D.controls.fiducialCopper.checked = {false, false};
    paste->CalculateBoundingBox(true);  // the selection below skips layers whose box misses it
    for (const DataFiducialAperture& a : DataFiducialApertures(*paste, CntMin, CntMax, SizeMin, SizeMax)) {
      D.EnsureWorkLayers();
      TQelLayerItem* selection = layerOf(D.StencilBoard, kSelection);
      if (!selection) break;
      selection->Clear();
      for (const TQelBox& b : a.pads) paste->MoveToLayerBySelection(b, *selection, true, kIdentical, false);
      if (selection->FeatureCount() == 0) continue;
      marked = int(selection->FeatureCount());
      D.FSelectMode = smSelectSimilar;
      D.FGMode = gmSelectFiducials;
      D.SetSelectedAsGMode(step);
      if ((selection = layerOf(D.StencilBoard, kSelection))) selection->Clear();
    }
  }
  return marked;
}

int SelectScriptFiducials(StencilDesigner& D, int CntMin, int CntMax, double SizeMin, double SizeMax, bool Panel, bool Data) {
  TQelStepItem* step = D.StencilBoard ? D.StencilBoard->Step() : nullptr;
  if (!step) return 0;
  int marked = 0;
  D.FSelectMode = smSelect;
  D.FGMode = gmSelectFiducials;
  if (Panel) {
    for (qsizetype i = 0; i < D.fPanelFidList.Count(); ++i) {
      const TStFiducialItem& fid = *D.fPanelFidList.Items(i);
      D.controls.fiducialPaste.checked = {fid.top(), !fid.top()};
      D.controls.fiducialCopper.checked = {false, false};
      D.FSelectMode = smSelect;
      D.FGMode = gmSelectFiducials;
      const int n = D.SelectInBox(TQelBox::CreateCentered(std::max(fid.size(), 1), fid.Location()),
                                  fid.top() ? StLayerPasteTop : StLayerPasteBottom, false);
      if (n > 0) {
        marked = n;
        D.SetSelectedAsGMode(step);
        if (TQelLayerItem* selection = layerOf(D.StencilBoard, kSelection)) selection->Clear();
      }
    }
  }
  if (Data) {
    const int n = DetectDataFiducials(D, CntMin, CntMax, SizeMin, SizeMax);
    if (n > 0) marked = n;
  }
  D.FSelectMode = smNone;
  D.FGMode = gmNone;
  return marked;
}

bool ApplyScriptSettings(StencilDesigner& D, const TStencilScriptSettings& S, const ScriptFrameHost& Host) {
  StencilDesignerControls& c = D.controls;
  D.SetFrameLoaded(false);

  // Frame.
  if (S.FrameId >= 0 || S.FrameId == -2) {
    bool found = Host.selectFrame && Host.selectFrame(S.FrameId, S.FrameName, false);
    if (!found && S.FrameId > 0 && Host.selectFrame) found = Host.selectFrame(S.FrameId, S.FrameName, true);
    if (!found)
      error(D, QStringLiteral("The pre-selected frame was not found. Please select a frame in the list, or go into the Frame "
                              "Manager to create a frame."));
  } else if (Host.makeFrameOfSize) {
    Host.makeFrameOfSize(S.SizeX.value_or(0), S.SizeY.value_or(0));
    D.PlaceFrame();
  }

  // Thickness and corner radius.
  if (S.Thickness > 0) {
    D.SetStencilThickness(S.Thickness);
    c.thicknessIndex = Host.thicknessIndex ? Host.thicknessIndex(S.Thickness) : 0;
  } else {
    D.fStencilThickness = -1;
    c.thicknessIndex = 0;
    D.UpdateRatios();
  }
  c.cornerRadiusUm = S.CornerRadius;
  D.ApplyCornerRadius();
  D.UpdatePlacementControls();

  // Placement, with the control events held back.
  const bool wasDisabled = D.fDisableClick;
  D.fDisableClick = true;
  const bool hasFrame = Host.hasFrameLayer ? Host.hasFrameLayer() : D.fisFrame;
  if (S.DataPlaceFrame && !hasFrame) {
    D.fDisableClick = wasDisabled;
    error(D, QStringLiteral("Your script requires positioning by frame edge, but no frame is selected."));
    return false;
  }
  const bool bothSides = D.fisPT && D.fisPB;
  bool join = S.JoinTopBottom;
  if (join && !bothSides) {
    note(D, QStringLiteral("Your script requires top and bottom on the same stencil, but there is only data for one side."));
    join = false;
  }
  bool same = S.SameLocation;
  if (!same && !bothSides) {
    note(D, QStringLiteral("Your script requires individual positioning of data, but you only have data for one side."));
    same = true;
  }
  c.placeCenter = !S.DataPlaceFrame;
  c.joinTopBottom = join;
  c.sameLocation = same;
  D.individualLocation = !same;
  if (S.JoinAutoPlace.has_value() && !*S.JoinAutoPlace) c.dualHorizontal = S.JoinHorizontal;
  c.swapChecked = S.FlipPosition;
  c.toFarthestEdge = S.TopFrameBotOut;
  // The offsets go straight into the Placement panel's entries, the one place the placement
  // and a script saved later read them.
  StencilPlacementSettings& e = D.placementEntries;
  e.frameXMm = S.OffsetXFrame / 1e6;
  e.frameTopMm = S.OffsetYFrameTop / 1e6;
  e.frameBottomMm = S.OffsetYFrameBottom / 1e6;
  e.offsetXMm = S.OffsetX / 1e6;
  e.offsetYMm = S.OffsetY / 1e6;
  c.spacingMm = static_cast<int>(std::lround(S.JoinDistance / 1e6));
  if (D.fisOutline) c.pasteDataChecked = !S.CenterByBoard;
  if (!D.fisOutline) c.pasteDataChecked = true;

  // Mirroring of the bottom data.
  if (D.fisPB) {
    if (!S.MirrorBottom.has_value()) {
      if (!c.mirrorBottomChecked) {
        c.mirrorBottomChecked = true;
        c.mirrorHorizontal = true;
      }
    } else {
      c.mirrorBottomChecked = *S.MirrorBottom;
      if (*S.MirrorBottom) c.mirrorHorizontal = S.MirrorHorizontally;
    }
    D.ApplyBottomMirroring(false);
  }
  D.fDisableClick = wasDisabled;

  if (S.SelectDataFiducials || S.SelectTarnisPanelFiducials)
    SelectScriptFiducials(D, S.FidCntMin, S.FidCntMax, S.FidSizeMin, S.FidSizeMax, S.SelectTarnisPanelFiducials,
                          S.SelectDataFiducials);

  if (S.AdjustGlobal) {
    D.CheckAdjustAll();
    c.adjustValue = S.Adjustment;
    c.copperAsReference = S.AdjustByCopper;
    D.fGlobalAdjustCu = S.AdjustByCopper;
    D.ApplyGlobalAdjustment();
  }

  D.FillAdjustmentTree();
  D.UpdatePlacementControls();
  // The script's location and spacing take effect: bottom data first, then the frame around it.
  D.PlaceBottomData();
  D.PlaceFrame();
  D.PlaceDataIndicators(0, 0);
  D.SetProductChanged(true);
  return true;
}

bool RunScriptFile(StencilDesigner& D, const QString& Folder, const QString& Name, const ScriptFrameHost& Host) {
  if (Name.isEmpty()) return false;
  QFile file(QDir(Folder).filePath(Name + QStringLiteral(".tss")));
  if (!file.open(QIODevice::ReadOnly) || file.size() > StencilScriptMaxBytes) return false;
  const QByteArray bytes = file.readAll();
  if (!IsStencilScript(bytes)) return false;
  TStencilScriptSettings settings;
  try {
    settings = ReadStencilScript(bytes, TStScriptReader::Runner);
  } catch (const EConvertError& e) {
    error(D, e.Message());  // names the key; nothing was applied yet
    return false;
  } catch (const ScriptFormatError&) {
    // The first line was right, so the settings block is what is broken: say so.
    error(D, QStringLiteral("The script ") + Name + QStringLiteral(" has no complete <Settings> block. Nothing was applied."));
    return false;
  }
  D.ScriptDisableUpdate = true;
  bool ok = false;
  try {
    ok = ApplyScriptSettings(D, settings, Host);
  } catch (...) {
    D.ScriptDisableUpdate = false;
    throw;
  }
  D.ScriptDisableUpdate = false;
  if (ok) D.fScriptTxt = StencilScriptFileText(bytes);
  return ok;
}

TStencilScriptSettings ScriptSettingsFromDesigner(const StencilDesigner& D, const ScriptFrameFocus& Frame) {
  const StencilDesignerControls& c = D.controls;
  TStencilScriptSettings s;
  s.FrameId = Frame.id;
  s.FrameName = Frame.name;
  s.FrameStoredLocal = Frame.storedLocal;
  if (Frame.id < 100) {
    s.SizeX = StencilScriptSizeNm(Frame.sizeXText.trimmed());
    s.SizeY = StencilScriptSizeNm(Frame.sizeYText.trimmed());
  }
  s.Thickness = D.fStencilThickness;
  s.JoinTopBottom = c.joinTopBottom;
  s.DataPlaceFrame = !c.placeCenter;
  s.SameLocation = c.sameLocation;
  s.JoinAutoPlace = false;
  s.JoinHorizontal = c.dualHorizontal;
  s.FlipPosition = c.swapChecked;
  // The distances as the Placement panel holds them (whole millimetres there).
  const StencilPlacementSettings& e = D.placementEntries;
  const auto nm = [](double Mm) { return static_cast<int32_t>(std::llround(Mm * 1e6)); };
  s.OffsetX = nm(e.offsetXMm);
  s.OffsetY = nm(e.offsetYMm);
  s.CenterByBoard = !c.pasteDataChecked;
  s.JoinDistance = c.spacingMm * 1000000;
  s.OffsetXFrame = nm(e.frameXMm);
  s.OffsetYFrameTop = nm(e.frameTopMm);
  s.OffsetYFrameBottom = nm(e.frameBottomMm);
  s.TopFrameBotOut = c.toFarthestEdge;
  s.MirrorBottom = c.mirrorBottomChecked;
  s.MirrorHorizontally = c.mirrorHorizontal;
  s.FidCntMin = s.FidCntMax = 0;
  s.AdjustGlobal = D.fGlobalAdjust != 0;
  s.Adjustment = D.fGlobalAdjust;
  s.AdjustByCopper = D.fGlobalAdjustCu;
  s.CornerRadius = c.cornerRadiusUm;
  return s;
}

QString SaveSettingsAsScript(StencilDesigner& D, const ScriptFrameFocus& Frame, const QString& Folder,
                             const ScriptNameQuery& AskName) {
  if (!Frame.focused) {
    warn(D, D.fFrameFromLayerId >= 0 ? QStringLiteral("Sorry, you can´t save a script when having selected the frame from the data.")
                                     : QStringLiteral("You must select a frame in the list."));
    return {};
  }
  if (D.fStencilThickness <= 0 && !Frame.licensed) {
    warn(D, QStringLiteral("You must select a stencil thickness."));
    return {};
  }
  QString name = QStringLiteral("New stencil script");
  for (;;) {
    if (!AskName || !AskName(name)) return {};
    name = name.trimmed();
    if (!StencilScriptNameValid(name)) {
      error(D, QStringLiteral("The script name may not contain any of the following characters: ") + StencilScriptForbiddenChars());
      return {};
    }
    if (!StencilScriptExists(name, Folder)) break;
    if (!warnOkCancel(D, QStringLiteral("Script exists"),
                      QStringLiteral("A script with that name exists. Please type in another name or cancel.")))
      return {};
  }
  // The adjustment field is left as it is: the settings only read it.
  const TStencilScriptSettings s = ScriptSettingsFromDesigner(D, Frame);
  SaveStencilScript(Folder, name, s, TStScriptWriter::Designer);
  return StencilScriptFileText(StencilScriptText(s, TStScriptWriter::Designer));
}
