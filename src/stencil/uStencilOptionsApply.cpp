/*
 * Carries the stored preferences into a running designer. Values that the designer holds go
 * straight into its controls and placement entries, followed by the designer's own apply or update
 * calls where they must take effect; what only the window can show is returned in
 * StencilOptionsForWindow. It reads the file directly instead of using ReadStencilOptions, so a
 * group that is off leaves the designer's present values alone, apart from the mirroring default
 * for bottom data.
 */
#include "stencil/uStencilOptionsApply.h"

#include "stencil/uStencilDesigner.h"
#include "stencil/uStencilOptions.h"

#include "platform/IniFile.h"

#include <cmath>

namespace {

// A stored distance as a Placement panel entry: within ±2 m, to the nanometre.
double entryMm(double Mm) { return double(std::llround(std::clamp(Mm, -2000.0, 2000.0) * 1e6)) / 1e6; }

}  // namespace

StencilOptionsForWindow LoadStencilOptionsIntoDesigner(StencilDesigner& D, const TIniFile& Ini,
                                                       const std::function<int(int32_t)>& ThicknessIndex) {
  const QString& sec = StencilSection;
  auto b = [&](const char* Key, bool Def) { return Ini.ReadBool(sec, QLatin1String(Key), Def); };
  auto i = [&](const char* Key, int32_t Def) { return Ini.ReadInteger(sec, QLatin1String(Key), Def); };
  auto has = [&](const char* Key) { return Ini.ValueExists(sec, QLatin1String(Key)); };
  StencilOptionsForWindow w;
  w.fiducialWarning = b("FiducialWarning", true);
  // Stricter than the dialog's reading: the key must exist and be on, or only the fiducial warning
  // is returned.
  if (!has("UseSettings") || !b("UseSettings", false)) return w;
  StencilDesignerControls& c = D.controls;

  if (b("GrbPreselect", false)) {
    if (has("Thickness")) {
      const int32_t um = i("Thickness", 0);
      // With 150 stored and ThicknessIndex answering 4, entry 4 is chosen and the designer gets
      // 150. With no match the list goes to entry 0 and the designer's thickness is not touched.
      const int index = um > 0 && ThicknessIndex ? ThicknessIndex(um) : 0;
      c.thicknessIndex = index;
      if (index > 0) D.SetStencilThickness(um);
    }
    w.preselect = true;
    c.polishChecked = b("OptionElectroPolish", true);
    w.coated = b("OptionCoated", false);
    w.protectFrame = b("OptionProtctFrame", false);
  }
  if (b("GrbCornerRounding", false)) {
    c.cornerRadiusUm = i("CornerRadius", 70);
    D.ApplyCornerRadius();
  }
  if (b("GrbSplitOptions", false)) {
    w.largePadSizeSet = true;
    w.largePadSizeMm = ReadStencilDistance(Ini, QStringLiteral("HighlightPadSize"), 2.0);
  }

  // The earlier state is saved and put back, not simply cleared, so a caller that had already set
  // the flag keeps it.
  const bool wasDisabled = D.fDisableClick;
  D.fDisableClick = true;
  if (b("GrbMirroring", false)) {
    c.mirrorBottomChecked = b("MirrorBottom", true);
    c.mirrorHorizontal = b("MirrorHorizontal", true);
  } else if (D.fisPB) {
    c.mirrorBottomChecked = true;
    c.mirrorHorizontal = true;
  }
  D.ApplyBottomMirroring(false);
  D.fDisableClick = wasDisabled;

  if (b("GrbAdjustment", false)) {
    c.adjustValue = i("Adjustment", 0);  // filled in, not applied
    c.copperAsReference = b("AdjustByCopper", c.copperAsReference);
  }
  if (b("GrbPlacement", false)) {
    // Joining needs both sides, so the stored choice is ignored when one is absent.
    if (D.fisPT && D.fisPB) c.joinTopBottom = b("Place2On2", false);
    w.dataIndicator = b("PlaceDataIndicator", true);
    D.addIndicatorsChecked = w.dataIndicator;
    c.sameLocation = b("PlaceSameLocation", true);
    // The designer keeps the inverse of the stored key; both fields must change together.
    D.individualLocation = !c.sameLocation;
    if (!b("PlaceAuto", true)) c.dualHorizontal = b("PlaceHorizontal", true);
    c.swapChecked = b("PlaceFlip", false);
    // Also inverted, and read only once a frame is there.
    if (D.fisFrame) c.pasteDataChecked = !b("PlaceByBoard", true);
    // Centre or frame edge is not set here: PlaceCenter is read when a frame is chosen.
    c.spacingMm = static_cast<int>(std::lround(ReadStencilDistance(Ini, QStringLiteral("CenterDistance"), 0)));
    // entryMm limits and rounds these: 2500 becomes 2000, and 0.1234567 becomes 0.123457.
    StencilPlacementSettings& e = D.placementEntries;
    e.offsetXMm = entryMm(ReadStencilDistance(Ini, QStringLiteral("CenterOffsetX"), 0));
    e.offsetYMm = entryMm(ReadStencilDistance(Ini, QStringLiteral("CenterOffsetY"), 0));
    c.toFarthestEdge = b("PlaceByFarthestEdge", true);
    e.frameXMm = entryMm(ReadStencilDistance(Ini, QStringLiteral("FrameOffsetX"), 0));
    e.frameTopMm = entryMm(ReadStencilDistance(Ini, QStringLiteral("FrameTopDist"), 0));
    e.frameBottomMm = entryMm(ReadStencilDistance(Ini, QStringLiteral("FrameBottomDist"), 0));
    // Runs last, when all placement values above are in place.
    D.UpdatePlacementControls();
  }
  return w;
}
