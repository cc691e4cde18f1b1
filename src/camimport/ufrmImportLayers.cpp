// The import window's handlers that keep the file list, the layer side bar, the drill tab and the
// graphic editor in step: automatic linking, the copper count and solder masks, visibility, drill
// tools and depths, routes, and layer colours.

#include "board/QelData.h"
#include "camimport/ImportColors.h"
#include "camimport/ImportParsing.h"
#include "camimport/ImportWindowRules.h"
#include "camimport/MainGraphic.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/fraTabRoute.h"
#include "camimport/ufrmImport.h"
#include "fileset/LinkFilters.h"
#include "fileset/OutlineGuess.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "product/trnProduct.h"
#include "specs/fraProdSpecBrd.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QStackedWidget>

// Seeds the drill transform from the link filter before files are linked. Without a filter the
// current values stay. AutoAdjustDrillFormat reads the same scale and makes no correction if it is
// not 1.
void TfrmImport::BeforeAutoLink() {
  if (const TLinkFilter* filter = fg->Grid().Filter()) {
    TDrillFiles& d = dt->Files();
    d.HistoryMirror = filter->DrillMirror();
    d.HistoryRotate = filter->DrillRot();
    d.HistoryScale = filter->DrillScale();
  }
}

// Brings the side bar and drill tab up to date with the links just made. The side bar stays quiet
// throughout, so LayerVisibilityChanged does not run for each single switch.
void TfrmImport::AfterAutoLink() {
  fraLays->SetQuiet(true);
  const TImportFiles& files = fg->Grid().ImportFiles();
  const int32_t count =
      CopperCountFromLinks(fraLays->CopperLayers(), [&](int32_t id) { return files.IsLinked(id); });
  if (count != fraLays->CopperLayers()) {
    const int32_t kind = CopperKindIndex(count, files.IsLinked(1280), files.IsLinked(1536));
    // The spin box is filled before the list index changes, because the index change runs its
    // handler at once and that handler must find the new count.
    if (kind == 4) fraLays->spin->setValue(count);
    fraLays->cmb->setCurrentIndex(kind);  // the list's change handler runs with it
    fraLays->SetCopperLayers(count);
    if (count == 1 && files.IsLinked(1280)) fraLays->cmb->setCurrentIndex(2);
  }
  for (int32_t id : {260, 1280, 768, 769})
    if (files.IsLinked(id)) fraLays->SetVisibility(id, true);
  // Both ends of a range are included, and unlinked IDs are skipped. Each linked drill layer is
  // switched on in the side bar, the drill tab and the editor, which hold their visibility
  // separately.
  const auto showDrills = [&](int32_t from, int32_t to) {
    for (int32_t id = from; id <= to; ++id) {
      if (!files.IsLinked(id)) continue;
      fraLays->SetVisibility(id, true);
      dt->SetVisibility(id, true);
      mg->Graphic().ShowDrillFile(id, true);
    }
  };
  showDrills(512, 527);
  showDrills(528, 543);
  showDrills(4609, 5291);
  showDrills(720, 751);
  LinkLoneOutline();
  if (Action(QStringLiteral("actConfigLinkOutline"))->isChecked() && !fg->Grid().IsOldMos() &&
      mg->Graphic().Board())
    AutoContourBusy();
  fraLays->ShowSide(false);
  fraLays->SetVisibility(260, true);
  // Passing the list box as sender makes CopperCountChanged apply the solder mask rules for the
  // board kind too.
  if (fraLays->CopperLayers() < 2) CopperCountChanged(fraLays->cmb);
  fraLays->SetQuiet(false);
  UpdateLinkModeText();
}

// Looks for an outline by geometry when nothing is linked to 260: the boxes of all copper layers
// are joined, and the unlinked candidates are judged against that area. A negative index means
// none was found.
void TfrmImport::LinkLoneOutline() {
  TFileGrid& grid = fg->Grid();
  if (grid.ImportFiles().IsLinked(260) || grid.IsODB()) return;
  const TImportLayers& layers = mg->Graphic().Files();
  TQelBox copper = TQelBox::Cleared();
  for (int i = 0; i < layers.Count(); ++i)
    if (const TQelLayerItem* l = layers.GetItem(i).LayerItem;
        l && TQelLayerID(l->LayerID()).IsCopper())
      copper.Union(l->BoundBox());
  const qsizetype i = LoneOutlineFile(grid.ImportFiles(), copper);
  if (i < 0) return;
  grid.PerformFileLink(i, 260, true);
  // Linking can be declined or fail, so the file is marked only if it really ended up on 260.
  if (TImportFile& f = *grid.ImportFiles()[i]; f.Layer().ID == 260) {
    // Found by what it draws: its style is the outline's, whatever its name suggested.
    f.LinkMethod = kLoneOutlineMethod;
    f.Style = TQelLayerID(260).LayerStyle();
    f.Side = TQelLayerID(260).LayerSide();
    grid.UpdateGrid();
  }
}

void TfrmImport::SetBoardLayerCount(int32_t count) {
  fraLays->SetCopperLayers(count);
  dt->SetLayers(count);
}

void TfrmImport::LayersRequest() {
  fg->Grid().SetCopperLayers(fraLays->CopperLayers());
  dt->SetLayers(fraLays->CopperLayers());
}

// Carries the copper count into the product and grid, then the masks that follow from the board
// kind. Without a product, or with an imported stack-up, it changes nothing.
void TfrmImport::CopperCountChanged(QObject* sender) {
  QCoreApplication::processEvents();
  if (fBrdSpecSID > 0 || !fProd) return;  // the stack-up came with an imported specification
  TtrnProduct& p = *fProd;
  const int32_t count = fraLays->CopperLayers();
  // The thousands of the style ID hold its copper count: 4012 gives 4, so a count of 6 resets the
  // style while a count of 4 keeps it.
  if (count != p.StyleID() / 1000) {
    // A stack-up for another copper count no longer fits, and none is chosen for the user: the
    // stack-up box asks again, so the board frame shows no build the product does not carry.
    p.SetStyleID(0);
    p.SetStyleName(QStringLiteral("Choose stackup -->"));
    p.SetBuildup(QString());
  }
  p.SetLayers(count);
  fg->Grid().SetCopperLayers(count);
  // Mask defaults depend on the kind chosen in the list, so a change of the number alone leaves
  // them as they are.
  if (sender == fraLays->cmb) {
    const SolderDefaults s =
        SolderMasksForKind(fraLays->cmb->currentIndex(),
                           {p.SolderTopID(), p.SolderBotID(), false, false}, fDefaultSolder);
    if (s.SolderTopID != p.SolderTopID())
      p.SetSolderTopID(s.SolderTopID),
          p.SetSolderTopName(TtrnProduct::SpecCodeName(1, s.SolderTopID));
    if (s.SolderBotID != p.SolderBotID())
      p.SetSolderBotID(s.SolderBotID),
          p.SetSolderBotName(TtrnProduct::SpecCodeName(1, s.SolderBotID));
    if (s.clearGoldTop) p.SetGoldAreaTop(0);
    if (s.clearGoldBot) p.SetGoldAreaBot(0);
  }
  // This runs after the mask defaults so that it has the last word: a thermal item at either end
  // of the build sets that side's solder to 2.
  const TCompactBuild build = p.Build();
  if (build.HasThermalCarrier() && build.ItemCount() > 0) {
    if (build.GetItem(0).fStyle == clsThermal) p.SetSolderTopID(2);
    if (build.GetItem(build.ItemCount() - 1).fStyle == clsThermal) p.SetSolderBotID(2);
  }
  fraBrd->SetProduct(fProd.get());
}

void TfrmImport::ApplyVisibleLayers() {
  mg->Graphic().SetVisibility(fraLays->VisibleLayers());
}

// Rebuilds drill visibility from nothing: everything is switched off first, then the drill IDs in
// the side bar's comma-separated list are switched on again.
void TfrmImport::LayerVisibilityChanged() {
  if (fraLays->Quiet()) return;
  TMainGraphic& g = mg->Graphic();
  dt->TurnOffAllLayers();
  for (int32_t id = 512; id <= 527; ++id) g.ShowDrillFile(id, false);
  for (const QString& text : fraLays->VisibleLayers().split(u',', Qt::SkipEmptyParts)) {
    const int32_t id = text.trimmed().toInt();
    if (!TQelLayerID(id).IsDrill()) continue;
    g.ShowDrillFile(id, true);
    dt->SetVisibility(id, true);
  }
  ApplyVisibleLayers();
  // On the outline page the route tab does the drawing, so the editor is not redrawn directly.
  if (fPage == ImportPage::Outline)
    rt->ShowFrame();
  else
    g.Redraw();
}

// The value -1 marks an estimate as due for renewal. A feature state of 1 survives when
// keepUserFeatures is true; the hole clearance is reset either way. With estimates disabled,
// neither changes.
void TfrmImport::markEstimatesStale(bool keepUserFeatures) {
  if (fDisableEstimates) return;
  if (!keepUserFeatures || fMinFeatureState != 1) fMinFeatureState = -1;
  fMinHoleClearState = -1;
}

void TfrmImport::DrillDepthChanged(int32_t FileID, int32_t depth) {
  fg->Grid().ChangeDrillDepth(FileID, depth);
  const int32_t layer = fg->Grid().LayerOf(FileID);
  // The side bar is keyed by layer, not file, so a file without a layer has no entry there to
  // update.
  if (layer > 0) fraLays->ChangeDepth(layer, depth);
  dt->ChangeDepth(FileID, depth);
  markEstimatesStale(true);
}

void TfrmImport::DrillScaled(QObject* sender) {
  // The button's tag selects the transform; a missing sender gives 0.
  mg->Graphic().TransformDrill(sender ? sender->property("tag").toInt() : 0);
  mg->Graphic().Redraw();
  markEstimatesStale(true);
  // Scaled holes may now reach the outline, or no longer do.
  fraBrd->chkHalfMoon->setChecked(mg->Graphic().HasHalfMoon());
}

void TfrmImport::PlugTool(int32_t DrillID, int32_t ToolID, int32_t LayerID, bool Remove) {
  mg->Graphic().PlugTool(DrillID, ToolID, LayerID, Remove);
  // The layer is linked only if it is not yet, since linking again with an empty name would
  // replace the entry's own.
  if (!fraLays->IsLinked(LayerID)) fraLays->Link(LayerID, QString(), 0);
  fraLays->SetVisibility(LayerID, true);
}

void TfrmImport::ShowDrillImage(int32_t LayerID, bool vis) {
  fraLays->SetVisibility(LayerID, vis);
}

void TfrmImport::ShowTool(int32_t LayerID, int32_t ToolNr, bool vis) {
  // A negative number stands for all tools and shows them whatever vis says.
  if (ToolNr < 0)
    mg->Graphic().ShowAllTools(LayerID);
  else
    mg->Graphic().SetToolVisibility(LayerID, ToolNr, vis);
  mg->Graphic().Redraw();
}

void TfrmImport::ToolChanged(int32_t FileID, int32_t ToolNr, int32_t Size, bool Plated) {
  mg->Graphic().SetTool(fg->Grid().LayerOf(FileID), ToolNr, Size, Plated);
  mg->Graphic().Redraw();
  markEstimatesStale(true);
}

void TfrmImport::ToolListChanged(int32_t FileID, const QString& list) {
  // The layer comes from the drill tab, where LinkFileToLayer has just added the file; ToolChanged
  // asks the grid instead.
  mg->Graphic().SetTool(dt->LayerOf(FileID), list);
  mg->Graphic().Redraw();
  markEstimatesStale(true);
}

// Colours are packed with red in the low byte, so 255 is pure red and 0xFF0000 is blue. The color
// argument is both the starting value and the result, and it keeps its value if the user cancels.
void TfrmImport::LayerColorChange(QObject* item, int32_t layerId, int32_t& color) {
  const bool drill = item && item->objectName() == QLatin1String("mnuColorDrill");
  const TQelLayerColors& scheme = mg->Graphic().ColorScheme();
  QList<int32_t> layerColors;
  const TQelListLayer& layers = mg->Graphic().Board()->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) layerColors << scheme.GetItem(layers.GetItem(i)->LayerID());
  const auto basic = [](int32_t c) {
    for (int i = 0; i < 48; ++i) {
      const QColor q = QColorDialog::standardColor(i);
      if (int32_t(q.red() | (q.green() << 8) | (q.blue() << 16)) == c) return true;
    }
    return false;
  };
  const QStringList custom = CustomColorEntries(layerColors, basic);
  // Drill colours start from the scheme's entry for 512. For other layers a color of 0 counts as
  // not given, and the scheme's entry is used.
  int32_t chosen = drill ? scheme.GetItem(512) : (color ? color : scheme.GetItem(layerId));
  bool ok = false;
  if (fServices.chooseColor) {
    ok = fServices.chooseColor(chosen, custom);
  } else {
    for (int i = 0; i < custom.size(); ++i) {
      // The text after the equals sign is hexadecimal in the same byte order: FF00 gives red 0,
      // green 255, blue 0.
      const uint32_t c = custom[i].section(u'=', 1).toUInt(nullptr, 16);
      QColorDialog::setCustomColor(
          i, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    const QColor start(chosen & 0xFF, (chosen >> 8) & 0xFF, (chosen >> 16) & 0xFF);
    const QColor q = QColorDialog::getColor(start, this);
    ok = q.isValid();
    if (ok) chosen = q.red() | (q.green() << 8) | (q.blue() << 16);
  }
  if (!ok) return;
  TIniFile ini(ConfigIniPath());
  ApplyLayerColor(mg->Graphic(), ini, layerId, chosen, drill);
  color = chosen;
}

void TfrmImport::LayerColorsReset(QObject* item) {
  TIniFile ini(ConfigIniPath());
  ResetLayerColors(mg->Graphic(), ini,
                   item && item->objectName() == QLatin1String("mnuColorClassic"));
}

// Makes sure both route layers are linked and visible. The earlier quiet state is put back rather
// than cleared, because LinkFileToLayer calls this inside its own quiet section, which must go on
// afterwards.
void TfrmImport::linkWorkLayers() {
  const bool quiet = fraLays->Quiet();
  fraLays->SetQuiet(true);
  for (int32_t id : {256, 4099}) {
    if (!fraLays->IsLinked(id)) fraLays->Link(id, QString(), 0);
    fraLays->SetVisibility(id, true);
  }
  fraLays->SetQuiet(quiet);
}

// The contour's routes are only entered on the route tab here, as unplated and with depth 0;
// AddRoutes below also creates them in the editor.
void TfrmImport::AutoContourDone(const QString& info, int mode, int dia) {
  linkWorkLayers();
  rt->AddRoutes(mode, dia, false, info, 0);
  UpdatePlacementActions();
}

void TfrmImport::AddRoutes(int mode, int32_t dia, bool plated, int32_t depth) {
  linkWorkLayers();
  // The editor comes first because it returns the IDs under which the tab lists the new routes;
  // DeleteRoutes later passes such IDs back.
  const QString ids = mg->Graphic().AddRoutes(mode, dia, plated, depth);
  rt->AddRoutes(mode, dia, plated, ids, depth);
  UpdatePlacementActions();
  // The sign of the depth picks the product flag: -500 sets the B one, 500 the T one, and 0 sets
  // neither.
  if (depth != 0 && fProd) {
    if (depth < 0)
      fProd->SetDepthRoutB(true);
    else
      fProd->SetDepthRoutT(true);
    fraBrd->SetProduct(fProd.get());
  }
}

void TfrmImport::DeleteRoutes(const QString& ids, bool empty) {
  // With no routes left, both work layers leave the side bar; otherwise they are kept linked and
  // visible.
  if (empty) {
    fraLays->Unlink(256);
    fraLays->Unlink(4099);
  } else {
    linkWorkLayers();
  }
  mg->Graphic().DeleteRoutes(ids);
  UpdatePlacementActions();
}
