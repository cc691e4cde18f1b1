// The designer's paste layers and their companions: untouched copies, references, work copies,
// the global opening adjustment with its deviation check, and the controls that follow a side
// gaining or losing paste data.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Layer numbers come in top and bottom pairs, and the methods below pick one by side. They must
// match the numbers used by whatever else fills or shows these layers.
constexpr int32_t kPasteOrigTop = 289, kPasteOrigBottom = 290;
constexpr int32_t kRefCopperTop = 291, kRefCopperBottom = 292;
constexpr int32_t kRefPasteTop = 294, kRefPasteBottom = 295;
constexpr int32_t kErrorsTop = 2062, kErrorsBottom = 2063;
constexpr int32_t kCopperTop = 1280, kCopperBottom = 1281;
constexpr int32_t kTestPadsTop = 4168, kTestPadsBottom = 4169;
constexpr int32_t kOutline = 260;
// A set's tag otherwise holds the percentage of its last adjustment. This value marks openings
// that no global adjustment has touched yet, so they are not mistaken for ones with an adjustment
// of their own.
constexpr int32_t kNeverAdjusted = 1000;
// Used for the openings of both sides, the bottom included. Sets with another name are passed over
// by the deviation check and never count as specifically adjusted.
const QString kOpeningSet = QStringLiteral("SolderPasteTop");

// Accepts a null step, so callers can pass the step of a board that may not be loaded and test
// only the result.
TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) { return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr; }

// The new layer is appended and then fetched as the last one, so nothing may be added between the
// two calls.
TQelLayerItem& ensureLayer(TQelStepItem& step, int32_t id) {
  if (TQelLayerItem* l = step.FLayers.GetFirstItemWithLayerID(id)) return *l;
  step.AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
  return *step.LastLayer();
}

void copyInto(const TQelLayerItem& source, TQelLayerItem& dest) {
  source.CopyLayerTo(dest, true, 0, 0, 0.0f, false, 0, 0, 0, 0);  // an empty selection copies everything
}

// True for openings given a percentage of their own. With an old global value of -10, a set tagged
// -20 is specific, while sets tagged -10 or 1000 are not.
bool isSpecific(const TQelSetItem& set, int oldTag) {
  return set.Name() == kOpeningSet && set.Tag() != oldTag && set.Tag() != kNeverAdjusted;
}

}  // namespace

// The references have to be made first, because the second call only changes layers that already
// exist.
void StencilDesigner::DerivePasteReferences(TQelStepItem& Step, bool Top) {
  Step.GetRoundRectsAndReferenceForPaste(Top);
  UnnameReferenceLayers(Step);
}

// Covers both sides at once, whichever side was just derived.
void StencilDesigner::UnnameReferenceLayers(TQelStepItem& Step) {
  for (qsizetype i = 0; i < Step.FLayers.Count(); ++i) {
    TQelLayerItem* l = Step.FLayers.GetItem(i);
    for (const int32_t id : {kRefCopperTop, kRefCopperBottom, kRefPasteTop, kRefPasteBottom})
      if (l->LayerID() == id) l->SetName(QString());
  }
}

// Can be called again without harm to earlier work: the untouched copy is made only when absent,
// and a work layer is filled only while it is empty.
void StencilDesigner::MakePasteWorkCopies(TQelStepItem* Step, bool Top) {
  if (!Step) return;
  TQelLayerItem* paste = layerOf(Step, Top ? StLayerPasteTop : StLayerPasteBottom);
  const int32_t origId = Top ? kPasteOrigTop : kPasteOrigBottom;
  // The copy must be taken before any adjustment changes the paste layer. Overwriting it on a
  // later call would lose the openings as loaded.
  if (paste && !layerOf(Step, origId)) {
    auto orig = std::make_unique<TQelLayerItem>(origId);
    copyInto(*paste, *orig);
    Step->AddLayerItem(std::move(orig), QString());
    Step->LastLayer()->SetName(QStringLiteral("-qt.gbr"));
  }
  TQelLayerItem* contour = layerOf(Step, StLayerContour);
  TQelLayerItem* outline = layerOf(Step, kOutline);
  // Each row fills two neighbouring layers, first and first + 1, from one source. Contour and
  // outline fall back to the paste layer; the drill row has no fallback and is skipped when there
  // is no such layer.
  const struct {
    int32_t first;
    TQelLayerItem* source;
  } copies[] = {
      {2054, contour ? contour : paste},
      {2056, outline ? outline : paste},
      {2058, layerOf(Step, StLayerDrillThrough)},
  };
  for (const auto& c : copies) {
    if (!c.source) continue;
    for (const int32_t id : {c.first, c.first + 1}) {
      TQelLayerItem& work = ensureLayer(*Step, id);
      if (work.HasNoFeatures()) copyInto(*c.source, work);
    }
  }
}

// Expects the reference layers to exist already; without paste or the copper reference it does
// nothing. Later steps recognise the openings by the names and tags given here.
void StencilDesigner::PreparePasteLayer(bool Top) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  TQelLayerItem* copperRef = layerOf(step, Top ? kRefCopperTop : kRefCopperBottom);
  if (!paste || !copperRef) return;
  copperRef->FLayerID.SetVisible(false);
  if (TQelLayerItem* pasteRef = layerOf(step, Top ? kRefPasteTop : kRefPasteBottom)) pasteRef->FLayerID.SetVisible(false);
  // The name keeps the cut as loaded, so a later corner radius can tell its own rounding apart.
  for (qsizetype i = 0; i < paste->FShapes.Count(); ++i) {
    TQelShape* sh = paste->FShapes.GetItem(i);
    // Only shapes without a name are named, so a second call cannot replace the loaded cut with a
    // changed one. A cut of 70 gives "70(R)".
    if (const auto* rounded = dynamic_cast<const TQelShRounded*>(sh); rounded && sh->Name().isEmpty())
      sh->SetName(QString::number(rounded->Cut()) + QStringLiteral("(R)"));
  }
  // All sets get the opening name and the never-adjusted tag, so the first global adjustment takes
  // them along without asking about specific values.
  for (qsizetype s = 0; s < paste->SetCount(); ++s) {
    paste->FSets.GetItem(s)->SetName(kOpeningSet);
    paste->FSets.GetItem(s)->SetTag(kNeverAdjusted);
  }
}

// The old percentage is passed by value, because the call replaces fGlobalAdjust while it still
// needs the old one to tell specific sets apart. The deviation check has to follow, since it looks
// for sets tagged with the new value.
void StencilDesigner::ApplyGlobalAdjustment() {
  int answer = 0;
  ApplyGlobalAdjustmentToStep(StencilBoard ? StencilBoard->Step() : nullptr, answer, fGlobalAdjust);
  CheckReductionDeviations(false);
  FillAdjustmentTree();
  ApplyCornerRadius();
}

// Answer carries the user's choice between calls: 0 not asked yet, 101 keep specific openings, 102
// cancel. A caller that passes the same variable for several steps is asked once at most, and
// after a cancel the remaining steps are left alone.
void StencilDesigner::ApplyGlobalAdjustmentToStep(TQelStepItem* Step, int& Answer, int OldTag) {
  if (!Step || Answer == 102) return;
  bool specific = false;
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom})
    if (TQelLayerItem* paste = layerOf(Step, id))
      for (qsizetype s = 0; s < paste->SetCount(); ++s) specific = specific || isSpecific(*paste->FSets.GetItem(s), OldTag);
  // Both sides were searched before this point, so one question covers top and bottom. Without an
  // ask callback Answer stays 0 and specific openings are adjusted like the others.
  if (specific && Answer == 0 && questions.ask)
    Answer = questions.ask(
        QStringLiteral("Change previously selected adjustments?"),
        QStringLiteral("Some openings have been set to a specific adjustment. Do you want to set all openings to the global "
                       "adjustment?"),
        {QStringLiteral("&Yes\r\nSet all previous adjustments to the new global value."),
         QStringLiteral("&No\r\nKeep the previous selected adjustments"), QStringLiteral("&Cancel\r\nDo nothing")});
  if (Answer == 102) return;
  const bool keep = specific && Answer == 101;

  for (const bool top : {true, false}) {
    TQelLayerItem* paste = layerOf(Step, top ? StLayerPasteTop : StLayerPasteBottom);
    if (!paste) continue;
    // Specific sets leave the layer while it is adjusted, because the area change and the
    // retagging below work on everything still in it.
    std::vector<std::unique_ptr<TQelObject>> kept;
    if (keep)
      for (qsizetype s = paste->SetCount() - 1; s >= 0; --s)
        if (isSpecific(*paste->FSets.GetItem(s), OldTag)) {
          // Put swaps in an empty set and hands over the real one, so the Delete that follows
          // destroys only the placeholder. Walking from the end keeps the indexes still to be
          // visited valid.
          kept.push_back(paste->FSets.Put(s, std::make_unique<TQelSetItem>(0, QString())));
          paste->FSets.Delete(s);
        }
    // Taken over only once a paste layer is found, so a step without paste leaves the adjustment
    // in force unchanged.
    fGlobalAdjust = controls.adjustValue;
    fGlobalAdjustCu = controls.copperAsReference;
    TQelLayerItem* ref = layerOf(Step, top ? kRefPasteTop : kRefPasteBottom);
    // Copper replaces the paste reference only if its layer exists; otherwise the paste reference
    // stays in use.
    if (controls.copperAsReference)
      if (TQelLayerItem* cu = layerOf(Step, top ? kRefCopperTop : kRefCopperBottom)) ref = cu;
    paste->CalculateBoundingBox(true);
    paste->ChangeAreaAllObjects(fGlobalAdjust, ref);
    // Records the new percentage on each set left in the layer, which also ends the never-adjusted
    // state. The sets held aside keep their own tags.
    for (qsizetype s = 0; s < paste->SetCount(); ++s) paste->FSets.GetItem(s)->SetTag(fGlobalAdjust);
    // Either side's adjustment is unsaved work, also on a board with bottom paste alone.
    fIsProductChange = true;
    // They were collected from the end, so adding them in reverse restores their order among
    // themselves, though they now stand behind the other sets.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) paste->FSets.Add(std::move(*it));
  }
}

// Compares each globally adjusted opening with the reference opening at the same place and copies
// those more than 10 % off into the side's error layer. Silent suppresses the message only; the
// error layers and their buttons are updated either way.
bool StencilDesigner::CheckReductionDeviations(bool Silent) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  bool found = false;
  for (const bool top : {true, false}) {
    if (!(top ? fisPT : fisPB)) continue;
    TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom);
    TQelLayerItem* ref = layerOf(step, top ? kRefPasteTop : kRefPasteBottom);
    if (!paste || !ref || paste->FeatureCount() == 0) continue;
    TQelLayerItem& result = ensureLayer(*step, top ? kErrorsTop : kErrorsBottom);
    // Results of an earlier run are dropped, and one fresh set is added for LastSet to return
    // below.
    result.Clear();
    result.AddSetItem(0);

    // Reference openings by exact location; a reference 1 nm off pairs with nothing.
    std::vector<std::tuple<int32_t, int32_t, int64_t>> refs;
    for (qsizetype s = 0; s < ref->SetCount(); ++s) {
      const TQelListFeature& fs = ref->FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < fs.Count(); ++f) refs.emplace_back(fs.GetItem(f)->Location().X, fs.GetItem(f)->Location().Y, fs.GetItem(f)->Area());
    }
    // The binary search below needs this order: X, then Y, then area.
    std::sort(refs.begin(), refs.end());

    for (qsizetype s = 0; s < paste->SetCount(); ++s) {
      const TQelSetItem* set = paste->FSets.GetItem(s);
      // Sets with a percentage of their own are left out, because the expected area is worked out
      // from the global value alone.
      if (set->Name() != kOpeningSet || set->Tag() != fGlobalAdjust) continue;
      for (qsizetype f = 0; f < set->FFeatures.Count(); ++f) {
        const TQelFeature* a = set->FFeatures.GetItem(f);
        const TQelPoint at = a->Location();
        // The smallest possible area makes the search stop at the first entry for this location.
        // If several references share it, the one with the smallest area is compared.
        const auto b = std::lower_bound(refs.begin(), refs.end(), std::make_tuple(at.X, at.Y, INT64_MIN));
        if (b == refs.end() || std::get<0>(*b) != at.X || std::get<1>(*b) != at.Y) continue;
        // With a reference area of 1000000 and an adjustment of -10, 900000 is expected, and areas
        // from 810000 to 990000 pass.
        const double expected = std::round(double(std::get<2>(*b)) * (1.0 + fGlobalAdjust / 100.0));
        const double area = double(a->Area());
        if (area >= expected * 0.9 && area <= expected * 1.1) continue;
        // The copy needs a shape from the result layer's own list, not the paste layer's. An
        // identical shape already there is shared, so many equal openings add only one.
        auto copy = a->Clone(TQelPoint(), 0.0f, false);
        if (const TQelShape* sh = a->Shape()) {
          const qsizetype same = result.IdenticalShapeIndex(*sh);
          copy->SetShape(same >= 0 ? result.FShapes.GetItem(same) : result.FShapes.Add(sh->Clone(0.0f, false)));
        }
        result.LastSet()->AddFeature(std::move(copy));
        found = true;
      }
    }
    (top ? controls.errorsTopEnabled : controls.errorsBotEnabled) = result.FeatureCount() > 0;
  }
  // Asked whenever openings differ from the paste data as loaded, also with no adjustment in
  // force: then it is the product's own paste that was reduced against the copper the openings
  // were built from, which the message names as one of its causes. It speaks of reduced pads
  // only where an adjustment reduced them.
  if (found && !Silent) {
    fWarnedPotentialReductionError = true;
    // The buttons and the tab by the names the window shows.
    const QString text =
        (fGlobalAdjust != 0 ? QStringLiteral("It seems that some of the reduced pads vary")
                            : QStringLiteral("It seems that some of the openings vary")) +
        QStringLiteral(
            " significantly in size from the original paste data.\r\nIt may have been caused "
            "because your paste data (or parts of it) has been reduced from the start, or that "
            "Tarnis was not able to locate the correct reference pad.\r\nUse the buttons "
            "\"Potential errors top/bot\" on the Reduce tab to investigate. It might be a good "
            "solution to set the original stencil data as reference.");
    // On the Reduce panel a plain notice is enough. Elsewhere the user is offered the jump, where
    // 100 is the answer of the first button.
    if (controls.shownPanel == 3) {
      if (questions.inform) questions.inform(text);
    } else if (questions.ask &&
               questions.ask(QString(), text + QStringLiteral("\r\nDo you want to jump to the Reduce tab?"),
                             {QStringLiteral("&Yes"), QStringLiteral("&No")}) == 100) {
      InsertPanel(3);
    }
  }
  return found;
}

// Numbers outside 1 to 10 are ignored. The shown panel and the help state are set together so that
// they cannot drift apart.
void StencilDesigner::InsertPanel(int Panel) {
  if (Panel < 1 || Panel > 10) return;
  controls.shownPanel = Panel;
  fHelpState = Panel;
}

void StencilDesigner::RefreshDataStatus() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  for (const bool top : {true, false}) {
    const bool on = top ? fisPT : fisPB;
    // A product's side counts as found only with openings: the empty layers made for a product
    // without paste wait for a transfer.
    const TQelLayerItem* paste = layerOf(step, top ? StLayerPasteTop : StLayerPasteBottom);
    // Without a product the side's flag alone decides; with one, the flag, the layer and at least
    // one opening are all needed.
    const bool data = hasProduct ? on && paste && paste->FeatureCount() > 0 : on;
    const QString caption =
        hasProduct ? (data ? QStringLiteral("Data found") : QStringLiteral("No data found"))
                   : (data ? QStringLiteral("Data loaded") : QStringLiteral("Load gerber->"));
    (top ? controls.stencilTopCaption : controls.stencilBotCaption) = caption;
    (top ? controls.stencilTopRed : controls.stencilBotRed) = !data;
  }
}

// Apply follows the adjust-all box and not Value.
void StencilDesigner::EnableAdjustControls(bool Value) {
  controls.adjustAllEnabled = Value;
  controls.adjustEnabled = Value;
  controls.cornerRadiusEnabled = Value;
  controls.applyEnabled = controls.adjustAllChecked;
}

void StencilDesigner::CheckAdjustAll() {
  controls.adjustAllChecked = true;
  controls.applyEnabled = true;
}

// One of the three states is enough, so clearing a single one does not disable Apply while another
// is still set.
bool StencilDesigner::ApplyAdjustEnabled() const {
  return controls.adjustAllChecked || modeControls.adjustAllChecked || controls.applyEnabled;
}

// The value has to be stored before the adjustment runs, since that reads it from the controls.
// While ScriptDisableUpdate is set, the controls are filled in but the openings stay unchanged.
void StencilDesigner::AdoptDefaultAdjustment(int Adjustment) {
  controls.adjustValue = Adjustment;
  CheckAdjustAll();
  if (!ScriptDisableUpdate) ApplyGlobalAdjustment();
}

void StencilDesigner::TagPasteShapes(bool Top) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  TQelLayerItem* paste = layerOf(step, Top ? StLayerPasteTop : StLayerPasteBottom);
  if (!paste) return;
  // Only shapes with tag 0 get a number, so tags already given survive another call. Paste and
  // copper each count from 100, so an equal tag in the two layers does not mean an equal shape.
  const auto number = [](TQelLayerItem& layer) {
    int32_t next = 100;
    for (qsizetype i = 0; i < layer.FShapes.Count(); ++i)
      if (TQelShape* sh = layer.FShapes.GetItem(i); sh->Tag() == 0) sh->SetTag(next++);
  };
  number(*paste);
  if (TQelLayerItem* copper = layerOf(step, Top ? kCopperTop : kCopperBottom)) number(*copper);
}

namespace {

void setSide(SideRadios& r, bool top, bool enabled) { (top ? r.enabled.top : r.enabled.bottom) = enabled; }

}  // namespace

// Call it after the side's layers have been added or removed, because the copper, test-pad and
// data states are looked up in the step. The flag is set first, since RefreshDataStatus and the
// checks for either side read it.
void StencilDesigner::SetIsPT(bool Value) {
  fisPT = Value;
  UpdatePlacementControls();
  TagPasteShapes(true);
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  StencilDesignerControls& c = controls;
  setSide(c.fiducialPaste, true, Value);
  // Copper can be chosen for fiducials only if the side also has a copper layer.
  setSide(c.fiducialCopper, true, Value && layerOf(step, kCopperTop));
  // The pad-size view takes the top when it comes and the bottom when it goes.
  c.largePadsTopChecked = Value;
  for (SideRadios* r : {&c.adjustSelected, &c.deleteSide, &c.splitSide, &c.widthHeightSide, &c.textPaste, &c.stepSide, &c.transferSide})
    setSide(*r, true, Value);
  c.textPaste.checked.top = Value;
  // Loading the top takes the text panel's choice from a bottom loaded before.
  if (Value) c.textPaste.checked.bottom = false;
  c.stencilTopEnabled = c.stencilTopChecked = Value;
  c.idTopEnabled = Value;
  if (!Value) c.idTopName.clear(), c.idTopArticle.clear(), c.idTopDescription.clear();
  c.footprintSide.enabled.top = Value && layerOf(step, kTestPadsTop);
  c.footprintSide.checked.top = c.footprintSide.enabled.top;
  if (hasProduct) {
    c.loadTop.visible = false;
  } else {
    c.loadTop.caption = Value ? QStringLiteral("Delete data") : QStringLiteral("Load top");
    // The load button doubles as the delete button, so tag and caption must change together: 1
    // loads the top, 11 deletes it.
    c.loadTop.tag = Value ? 11 : 1;
  }
  RefreshDataStatus();
  const bool either = fisPT || fisPB;
  c.eitherSideControlsEnabled = either;
  c.cornerRadiusEnabled = either;
  c.footprintSwitchEnabled = c.footprintSide.enabled.top || c.footprintSide.enabled.bottom;
  if (allowOffice) c.internalToolbarVisible = !either;
  c.createScriptEnabled = either && fisFrame;
  // This sets cornerRadiusEnabled once more, so a chosen frame alone is enough to enable it.
  EnableAdjustControls(either || fisFrame);
}

// Counterpart of SetIsPT with the same order of steps, plus the mirroring that only the bottom
// has. Where both sides compete for a choice, the top wins.
void StencilDesigner::SetIsPB(bool Value) {
  fisPB = Value;
  UpdatePlacementControls();
  TagPasteShapes(false);
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  StencilDesignerControls& c = controls;
  setSide(c.fiducialPaste, false, Value);
  setSide(c.fiducialCopper, false, Value && layerOf(step, kCopperBottom));
  for (SideRadios* r : {&c.adjustSelected, &c.deleteSide, &c.splitSide, &c.widthHeightSide, &c.textPaste, &c.stepSide, &c.transferSide})
    setSide(*r, false, Value);
  // Bottom data becomes the text panel's choice only while there is no top data.
  c.textPaste.checked.bottom = Value && !fisPT;
  c.stencilBotEnabled = c.stencilBotChecked = Value;
  c.idBotEnabled = Value;
  if (!Value) {
    c.idBotName.clear(), c.idBotArticle.clear(), c.idBotDescription.clear();
    fMirrorBottom = mirNone;
  }
  c.mirrorBottomEnabled = c.mirrorDirectionsEnabled = Value;
  // Each call sets the mirroring choice anew, from the preferences if both switches are on and
  // otherwise to horizontal. With mirroring off in the preferences, the direction keeps its
  // previous value.
  if (settingBool(QStringLiteral("UseSettings")) && settingBool(QStringLiteral("GrbMirroring"))) {
    c.mirrorBottomChecked = settingBool(QStringLiteral("MirrorBottom"));
    if (c.mirrorBottomChecked) c.mirrorHorizontal = settingBool(QStringLiteral("MirrorHorizontal"), true);
  } else {
    c.mirrorBottomChecked = c.mirrorHorizontal = true;
  }
  c.footprintSide.enabled.bottom = Value && layerOf(step, kTestPadsBottom);
  // Preselected only if the step has no test-pad layer for the top, so the two sides are not both
  // checked.
  c.footprintSide.checked.bottom = c.footprintSide.enabled.bottom && !layerOf(step, kTestPadsTop);
  if (hasProduct) {
    c.loadBottom.visible = false;
  } else {
    c.loadBottom.caption = Value ? QStringLiteral("Delete data") : QStringLiteral("Load bottom");
    // Same scheme as the top button: 2 loads the bottom, 12 deletes it.
    c.loadBottom.tag = Value ? 12 : 2;
  }
  RefreshDataStatus();
  const bool either = fisPT || fisPB;
  c.eitherSideControlsEnabled = either;
  c.cornerRadiusEnabled = either;
  c.footprintSwitchEnabled = c.footprintSide.enabled.top || c.footprintSide.enabled.bottom;
  if (allowOffice) c.internalToolbarVisible = !either;
  c.createScriptEnabled = either && fisFrame;
  EnableAdjustControls(either || fisFrame);
}
