// The reduction panel's remaining actions: loaded corner cuts restored before a new corner
// radius, the adjustment rows, the ratio apertures, the potential errors and the thickness.
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "stencil/uStencilDesigner.h"

#include <QRegularExpression>

namespace {

constexpr int32_t kSelection = 4097;
constexpr int32_t kErrorsTop = 2062, kErrorsBottom = 2063;
// Set tag that the "Global" row highlights along with the sets at the global adjustment. It lies
// outside -100 to 100, so a percentage row cannot match it.
constexpr int32_t kNeverAdjusted = 1000;

// A null step gives a null layer, so callers need a single check for both a missing board and a
// missing layer.
TQelLayerItem* layerOf(TQelStepItem* step, int32_t id) {
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

void copyAll(TQelLayerItem& from, TQelLayerItem& to) {
  from.CopyLayerTo(to, true, 0, 0, 0, false, -QelMaxInt, -QelMaxInt, QelMaxInt, QelMaxInt);
  to.CalculateBoundingBox(true);
}

}  // namespace

// The loaded cut is kept in the shape's name as leading digits before "(R)": a shape named
// "250(R)" gets its cut set back to 250. Shapes without that prefix, or that are not rounded, stay
// as they are.
void StencilDesigner::RestoreOriginalCuts(TQelStepItem* Step) {
  static const QRegularExpression kCut(QStringLiteral("^(\\d+)\\(R\\)"));
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) {
    TQelLayerItem* paste = layerOf(Step, id);
    if (!paste) continue;
    for (qsizetype i = 0; i < paste->FShapes.Count(); ++i) {
      auto* rounded = dynamic_cast<TQelShRounded*>(paste->FShapes.GetItem(i));
      if (!rounded) continue;
      const QRegularExpressionMatch m = kCut.match(rounded->Name());
      if (!m.hasMatch()) continue;
      rounded->SetCut(m.captured(1).toInt());
      rounded->CalculateBoundingBox();
    }
  }
}

void StencilDesigner::CornerRadiusTimer() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  // Must run before ApplyCornerRadius; otherwise the new radius would be applied on top of the
  // cuts left by the previous one. A null step is accepted.
  RestoreOriginalCuts(step);
  ApplyCornerRadius();
  fIsProductChange = true;
  ShowLayers({}, 1, false, -1);
}

// Marks on the selection layer what one adjustment row stands for. A row outside the list, such as
// -1, clears the selection and leaves the mode.
void StencilDesigner::HighlightAdjustmentRow(TQelStepItem* Step, int Row) {
  if (!Step) return;
  // Has to come first: the selection layer is used right after without a null check.
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(Step, kSelection);
  selection->Clear();
  if (Row < 0 || Row >= adjustmentRows.size()) {
    SetGMode(gmNone);
    return;
  }
  SetGMode(gmShowAdjustments);
  const auto& [sideText, value] = adjustmentRows[Row];
  const bool top = sideText == QStringLiteral("Top");
  const bool fiducial = value.contains(QStringLiteral("Fiducia"));
  const int32_t pasteId = top ? StLayerPasteTop : StLayerPasteBottom;
  TQelLayerItem* layer =
      layerOf(Step, fiducial ? (top ? StLayerFiducialsTop : StLayerFiducialsBottom) : pasteId);
  if (layer) {
    if (fiducial) {
      copyAll(*layer, *selection);
    } else {
      const bool global = value.contains(QStringLiteral("Global"));
      bool ok = false;
      // Rows show the resulting size while sets are tagged with the change, so "90%" looks for tag
      // -10 and "110%" for tag 10. Text without a leading number leaves ok false and selects
      // nothing.
      const int tag = value.section(QLatin1Char('%'), 0, 0).toInt(&ok) - 100;
      for (qsizetype s = 0; s < layer->SetCount(); ++s) {
        const int32_t t = layer->FSets.GetItem(s)->Tag();
        const bool take = global ? (t == fGlobalAdjust || t == kNeverAdjusted)
                                 : ok && tag >= -100 && tag <= 100 && t == tag;
        if (take) layer->CopySetTo(s, *selection, true, -1);
      }
      selection->CalculateBoundingBox(true);
    }
  }
  ShowLayers({pasteId, kSelection}, 1, false, -1);
}

// Highlights the openings behind one of the ratio panel's minima while the button is down and
// returns how many there are. Which is 0 for thickness, 1 for aspect ratio and 2 for area ratio.
// The tags come from the last UpdateRatios, so that must have run on the current shapes.
int StencilDesigner::ShowRatioApertures(int Which, bool Down) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return 0;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  selection->Clear();
  if (!Down) {
    SetGMode(gmNone);
    ShowLayers({}, 1, false, -1);
    return 0;
  }
  static const TGraphicsMode kModes[] = {gmShowMinThicknessApertures, gmShowMinAspectApertures,
                                         gmShowMinAreaApertures};
  SetGMode(kModes[std::clamp(Which, 0, 2)]);
  const int tag = Which == 0 ? FMaxRecStencilAptTag : Which == 1 ? FAspectMinTag : FAreaMinTag;
  const bool bottom = Which == 0 ? FMaxRecStencilAptBottom : Which == 1 ? FAspectMinBottom : FAreaMinBottom;
  // Undoes the offset UpdateRatios added: bottom tag 1000042 is shape 42 on the bottom paste
  // layer.
  const int32_t id = bottom ? tag - 1000000 : tag;
  const int32_t pasteId = bottom ? StLayerPasteBottom : StLayerPasteTop;
  int n = 0;
  if (TQelLayerItem* paste = layerOf(step, pasteId)) {
    // LastSet below needs a set to add to, and the layer has just been cleared.
    if (selection->SetCount() == 0) selection->AddSetItem(0);
    TQelShape* copy = nullptr;
    for (qsizetype s = 0; s < paste->SetCount(); ++s) {
      const TQelListFeature& fs = paste->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        const TQelFeature* f = fs.GetItem(i);
        if (!f->Shape() || f->Shape()->ID() != id) continue;
        // The shape is cloned at the first match and shared by all copied features, so the
        // selection layer does not refer to shapes owned by the paste layer.
        if (!copy) copy = selection->FShapes.GetOrAddShape(f->Shape()->Clone(0, false));
        std::unique_ptr<TQelFeature> c = f->Clone(TQelPoint(0, 0), 0, false);
        c->SetShape(copy);
        c->CalculateBoundingBox();
        selection->LastSet()->AddFeature(std::move(c));
        ++n;
      }
    }
    selection->CalculateBoundingBox(true);
  }
  ShowLayers({pasteId, kSelection}, 1, true, -1);
  return n;
}

void StencilDesigner::ShowReductionErrors(bool Top, bool Down) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  EnsureWorkLayers();
  TQelLayerItem* selection = layerOf(step, kSelection);
  selection->Clear();
  if (!Down) {
    SetGMode(gmNone);
    ShowLayers({}, 1, false, -1);
    return;
  }
  SetGMode(gmShowReductionBugs);
  if (TQelLayerItem* errors = layerOf(step, Top ? kErrorsTop : kErrorsBottom)) copyAll(*errors, *selection);
  // With fManualZoom set the last argument is -1, as in the other calls here; otherwise it names
  // the selection layer.
  ShowLayers({Top ? StLayerPasteTop : StLayerPasteBottom, kSelection}, 1, false,
             fManualZoom ? -1 : kSelection);
}

void StencilDesigner::SetStencilThickness(int Micrometres) {
  // Stored before UpdateRatios, which reads this field rather than taking a parameter.
  fStencilThickness = Micrometres;
  UpdateRatios();
  controls.thicknessEtchRepeat = QString::number(Micrometres);
}

void StencilDesigner::ThicknessChosen(int Index, const QString& Text) {
  if (fDisableClick) return;
  guidanceText = UpdateGuidance(guidanceInputs());
  if (Index <= 0) {
    fStencilThickness = -1;
    controls.thicknessIndex = 0;
    UpdateRatios();
    return;
  }
  QString t = Text.trimmed();
  // An entry may carry a trailing asterisk: "150*" is read as 150.
  if (t.endsWith(QLatin1Char('*'))) t.chop(1);
  SetStencilThickness(t.toInt());
  controls.thicknessIndex = Index;
  // The new thickness can make another opening the smallest, so a highlight still showing from the
  // old one is removed.
  if (FGMode == gmShowMinThicknessApertures || FGMode == gmShowMinAspectApertures ||
      FGMode == gmShowMinAreaApertures)
    ShowRatioApertures(0, false);
  if (hasThickerEtchRegion && hasThickerEtchRegion(fStencilThickness)) {
    if (questions.inform)
      questions.inform(QStringLiteral(
          "You have defined etch layers thicker then the selected stencil size. Please select a thicker stencil. If you "
          "want a thinner stencil, then you must delete the etch layers thicker then the desired thickness."));
    // The refused thickness is taken back to 0, and the ratios are computed again because
    // SetStencilThickness already did so with the refused value.
    controls.thicknessIndex = 0;
    fStencilThickness = 0;
    UpdateRatios();
  }
}
