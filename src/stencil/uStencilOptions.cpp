/*
 * Moves the stencil preferences between the configuration section and TStencilOptions, and holds
 * the two small checks used on the dialog's values. Reading goes group by group: a group's switch
 * is read first, and its values are taken from the file only when the switch is on, so the
 * struct's initial values stand for the rest. Writing is flat and stores the whole struct whatever
 * the switches say. Distances pass through text in both directions, so that either decimal sign
 * can be read back.
 */
#include "stencil/uStencilOptions.h"

#include "platform/IniFile.h"

// Same names and order as the calls in WriteStencilOptions; a key added there belongs here at the
// same place. MirrorVertical is missing because it is derived on reading and has no key.
QStringList StencilOptionKeys() {
  return {"LoadMode", "LoadPath", "AskForScriptOnPublish", "WarnedForMirroBotDataProduct", "WarnedForMirroBotDataGerber",
          "FiducialWarning", "UseSettings", "GrbPreselect", "Thickness", "SelectMode", "GrbCornerRounding", "CornerRadius",
          "GrbSplitOptions", "SplitTarget", "HighlightPadSize", "NewShapeType", "GrbMirroring", "MirrorBottom",
          "MirrorHorizontal", "GrbAdjustment", "Adjustment", "AdjustByCopper", "GrbPlacement", "PlaceCenter", "Place2On2",
          "PlaceDataIndicator", "PlaceSameLocation", "PlaceAuto", "PlaceHorizontal", "PlaceFlip", "PlaceByBoard",
          "CenterDistance", "CenterOffsetX", "CenterOffsetY", "PlaceByFarthestEdge", "FrameOffsetX", "FrameTopDist",
          "FrameBottomDist", "OptionElectroPolish", "OptionCoated", "OptionProtctFrame"};
}

// After the comma is replaced, the text must parse as one number: "1,25" gives 1.25, while
// "1.234,5" becomes "1.234.5", fails and gives Def. Thousands separators are therefore not
// supported.
double ReadStencilDistance(const TIniFile& Ini, const QString& Key, double Def) {
  QString text = Ini.ReadString(StencilSection, Key, QString()).trimmed();
  if (text.isEmpty()) return Def;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v : Def;
}

// Starts from the struct's initial values and overwrites only what is read. The fallback passed to
// each lambda counts when a group is on but its key is absent, and it may differ from the struct's
// value.
TStencilOptions ReadStencilOptions(const TIniFile& Ini) {
  const QString& sec = StencilSection;
  TStencilOptions o;
  auto b = [&](const char* Key, bool Def) { return Ini.ReadBool(sec, QLatin1String(Key), Def); };
  auto i = [&](const char* Key, int32_t Def) { return Ini.ReadInteger(sec, QLatin1String(Key), Def); };
  auto d = [&](const char* Key, double Def) { return ReadStencilDistance(Ini, QLatin1String(Key), Def); };
  // The presence of the key opens the groups, not its value: a stored 0 still lets the switched-on
  // groups load, so the dialog can show them.
  if (Ini.ValueExists(sec, QStringLiteral("UseSettings"))) {
    o.UseSettings = b("UseSettings", true);
    // The assignment inside the condition is intended: it stores the switch and tests it at once.
    // The other groups use the same form.
    if ((o.GrbPreselect = b("GrbPreselect", false))) {
      // A negative stored thickness becomes 0, which means none.
      o.Thickness = std::max(0, i("Thickness", 0));
      o.SelectMode = Ini.ReadString(sec, QStringLiteral("SelectMode"), QString());
      o.OptionElectroPolish = b("OptionElectroPolish", true);
      o.OptionCoated = b("OptionCoated", false);
      o.OptionProtctFrame = b("OptionProtctFrame", false);
    }
    if ((o.GrbCornerRounding = b("GrbCornerRounding", false))) o.CornerRadius = i("CornerRadius", 70);
    if ((o.GrbSplitOptions = b("GrbSplitOptions", false))) {
      o.SplitTarget = i("SplitTarget", 70);
      o.HighlightPadSize = d("HighlightPadSize", 2.0);
      o.NewShapeType = i("NewShapeType", -1);
    }
    // A switched-on group without a MirrorBottom key keeps the struct's values, mirrored and
    // horizontal.
    if ((o.GrbMirroring = b("GrbMirroring", false)) && Ini.ValueExists(sec, QStringLiteral("MirrorBottom"))) {
      o.MirrorBottom = b("MirrorBottom", true);
      // Vertical is the complement of horizontal, so exactly one direction is set while the bottom
      // is mirrored and neither when it is not. StencilOptionsCloseCheck relies on this pairing.
      o.MirrorHorizontal = o.MirrorBottom && b("MirrorHorizontal", true);
      o.MirrorVertical = o.MirrorBottom && !o.MirrorHorizontal;
    }
    if ((o.GrbAdjustment = b("GrbAdjustment", false))) {
      o.Adjustment = i("Adjustment", 0);
      o.AdjustByCopper = b("AdjustByCopper", o.AdjustByCopper);
    }
    if ((o.GrbPlacement = b("GrbPlacement", false))) {
      o.PlaceCenter = b("PlaceCenter", true);
      o.Place2On2 = b("Place2On2", false);
      o.PlaceDataIndicator = b("PlaceDataIndicator", true);
      // One stencil always means individual location in the dialog.
      o.PlaceSameLocation = o.Place2On2 ? false : b("PlaceSameLocation", true);
      o.PlaceAuto = b("PlaceAuto", true);
      // With automatic placement, orientation and flip keep the struct's values even if the file
      // holds others.
      if (!o.PlaceAuto) {
        o.PlaceHorizontal = b("PlaceHorizontal", true);
        o.PlaceFlip = b("PlaceFlip", false);
      }
      o.PlaceByBoard = b("PlaceByBoard", true);
      o.CenterDistance = d("CenterDistance", 0);
      o.CenterOffsetX = d("CenterOffsetX", 0);
      o.CenterOffsetY = d("CenterOffsetY", 0);
      o.PlaceByFarthestEdge = b("PlaceByFarthestEdge", true);
      o.FrameOffsetX = d("FrameOffsetX", 0);
      o.FrameTopDist = d("FrameTopDist", 0);
      o.FrameBottomDist = d("FrameBottomDist", 0);
    }
  }
  // Outside the UseSettings block, because these values apply without the groups. A mode other
  // than 1 or 2 falls back to 0.
  const int mode = i("LoadMode", 0);
  o.LoadMode = mode == 1 || mode == 2 ? mode : 0;
  o.LoadPath = Ini.ReadString(sec, QStringLiteral("LoadPath"), QString());
  o.AskForScriptOnPublish = b("AskForScriptOnPublish", true);
  o.WarnedForMirroBotDataProduct = b("WarnedForMirroBotDataProduct", false);
  o.WarnedForMirroBotDataGerber = b("WarnedForMirroBotDataGerber", false);
  o.FiducialWarning = b("FiducialWarning", true);
  return o;
}

// Values of switched-off groups are written too, so after a write every key in StencilOptionKeys
// exists.
void WriteStencilOptions(TIniFile& Ini, const TStencilOptions& o) {
  const QString& sec = StencilSection;
  auto b = [&](const char* Key, bool V) { Ini.WriteBool(sec, QLatin1String(Key), V); };
  auto i = [&](const char* Key, int32_t V) { Ini.WriteInteger(sec, QLatin1String(Key), V); };
  // Fifteen significant digits keep the text short, 0.1 is stored as "0.1", and the decimal sign
  // is a point in any locale.
  auto d = [&](const char* Key, double V) { Ini.WriteString(sec, QLatin1String(Key), QString::number(V, 'g', 15)); };
  i("LoadMode", o.LoadMode);
  Ini.WriteString(sec, QStringLiteral("LoadPath"), o.LoadPath);
  b("AskForScriptOnPublish", o.AskForScriptOnPublish);
  b("WarnedForMirroBotDataProduct", o.WarnedForMirroBotDataProduct);
  b("WarnedForMirroBotDataGerber", o.WarnedForMirroBotDataGerber);
  b("FiducialWarning", o.FiducialWarning);
  b("UseSettings", o.UseSettings);
  b("GrbPreselect", o.GrbPreselect);
  i("Thickness", o.Thickness);
  Ini.WriteString(sec, QStringLiteral("SelectMode"), o.SelectMode);
  b("GrbCornerRounding", o.GrbCornerRounding);
  i("CornerRadius", o.CornerRadius);
  b("GrbSplitOptions", o.GrbSplitOptions);
  i("SplitTarget", o.SplitTarget);
  d("HighlightPadSize", o.HighlightPadSize);
  i("NewShapeType", o.NewShapeType);
  b("GrbMirroring", o.GrbMirroring);
  b("MirrorBottom", o.MirrorBottom);
  b("MirrorHorizontal", o.MirrorHorizontal);
  b("GrbAdjustment", o.GrbAdjustment);
  i("Adjustment", o.Adjustment);
  b("AdjustByCopper", o.AdjustByCopper);
  b("GrbPlacement", o.GrbPlacement);
  b("PlaceCenter", o.PlaceCenter);
  b("Place2On2", o.Place2On2);
  b("PlaceDataIndicator", o.PlaceDataIndicator);
  b("PlaceSameLocation", o.PlaceSameLocation);
  b("PlaceAuto", o.PlaceAuto);
  b("PlaceHorizontal", o.PlaceHorizontal);
  b("PlaceFlip", o.PlaceFlip);
  b("PlaceByBoard", o.PlaceByBoard);
  d("CenterDistance", o.CenterDistance);
  d("CenterOffsetX", o.CenterOffsetX);
  d("CenterOffsetY", o.CenterOffsetY);
  b("PlaceByFarthestEdge", o.PlaceByFarthestEdge);
  d("FrameOffsetX", o.FrameOffsetX);
  d("FrameTopDist", o.FrameTopDist);
  d("FrameBottomDist", o.FrameBottomDist);
  b("OptionElectroPolish", o.OptionElectroPolish);
  b("OptionCoated", o.OptionCoated);
  b("OptionProtctFrame", o.OptionProtctFrame);
}

// Mirroring matters only when both the settings and the mirroring group are on; otherwise the
// dialog may close at once.
QString StencilOptionsCloseCheck(const TStencilOptions& o, const std::function<bool(const QString&)>& Confirm) {
  if (!o.UseSettings || !o.GrbMirroring) return {};
  if (!o.MirrorBottom) {
    // A missing Confirm counts as a refusal, and the question itself is returned as the non-empty
    // text that keeps the dialog open.
    const QString q = QStringLiteral("It is not common to not mirror the bottom side. Are you sure you want to continue?");
    return Confirm && Confirm(q) ? QString() : q;
  }
  // Equal flags mean that no direction or both are chosen; either way there is no usable
  // direction.
  if (o.MirrorHorizontal == o.MirrorVertical) return QStringLiteral("Please choose a direction of the mirroring.");
  return {};
}

// Only one trailing star is dropped. Zero and negative numbers give 0 just like unreadable text,
// so a caller needs a single test for "none".
int32_t StencilThicknessOfEntry(const QString& Entry) {
  QString t = Entry.trimmed();
  if (t.endsWith(QLatin1Char('*'))) t.chop(1);
  bool ok = false;
  const int v = t.toInt(&ok);
  return ok && v > 0 ? v : 0;
}
