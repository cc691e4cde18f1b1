/*
 * Turns the "Panel" section of an ini file into a TPanelSettings record and back, and converts
 * between a tool index, its list text and the packed corner sums. Read and Write name the keys
 * separately, so a key renamed in one has to be renamed in the other, or the stored value is lost
 * to its default on the next read. Groups of four flags pass through DecodeFlags and EncodeFlags,
 * while the side sums of fiducials and bad marks are split and summed in place.
 */
#include "panel/PanelSettings.h"

#include "platform/IniFile.h"
#include "platform/UserFormat.h"

#include <cmath>

namespace {
const QString kPanel = QStringLiteral("Panel");
}

// Index 6 is answered before the table is used, because RouteWidths also holds a number there that
// would otherwise show as 0.11. Index 2 holds 1800000, which is divided by 1e6 and shown as 1.8;
// an index outside the table gives an empty text.
QString RouteWidthText(int index) {
  if (index == LaserToolIndex) return QStringLiteral("Laser");
  if (index < 0 || index >= int(RouteWidths.size())) return {};
  return FormatFloat(QStringLiteral("0.######"), RouteWidths[size_t(index)] / 1e6, userFormat());
}

int ToolIndexOfText(const QString& text) {
  if (text == QLatin1String("Laser")) return LaserToolIndex;
  double mm = 0;
  if (!TryUserStrToFloat(text, mm, userFormat()) || !std::isfinite(mm)) return 0;
  // Rounding to whole nanometres absorbs the binary error of the product, so an entered 1.8 equals
  // the table's 1800000. The comparison stays in double, so a huge number matches nothing instead
  // of overflowing an integer. The number 0.11 matches the last entry and gives 6, the same as
  // "Laser".
  const double nm = std::round(mm * 1e6);
  for (size_t i = 0; i < RouteWidths.size(); ++i)
    if (double(RouteWidths[i]) == nm) return int(i);
  return 0;
}

TFlags4 DecodeFlags(int32_t value) {
  // For 13 the tests give true, false, true, true, since 13 % 4 is 1 and 13 % 8 is 5. A stored 20
  // gives the third and fourth flags, which EncodeFlags writes back as 12.
  return {value % 2 != 0, value % 4 >= 2, value % 8 >= 4, value >= 8};
}

int32_t EncodeFlags(const TFlags4& flags) {
  return (flags[0] ? 1 : 0) + (flags[1] ? 2 : 0) + (flags[2] ? 4 : 0) + (flags[3] ? 8 : 0);
}

TPanelSettings TPanelSettings::Read(const TIniFile& ini, Reader reader) {
  const auto f = [&](const char* key, double def) { return ini.ReadFloat(kPanel, key, def); };
  const auto i = [&](const char* key, int32_t def) { return ini.ReadInteger(kPanel, key, def); };
  const auto b = [&](const char* key, bool def) { return ini.ReadBool(kPanel, key, def); };
  const bool window = reader == Reader::Window;
  TPanelSettings s;
  s.Tool = i("Tool", DefaultToolIndex);
  // For the dialog the index stays unchecked, so its caller must test it before indexing
  // RouteWidths.
  if (window && (s.Tool < 0 || s.Tool > LaserToolIndex)) s.Tool = DefaultToolIndex;
  s.Frame = f("Frame", 10);
  s.FrameE = f("FrameE", 10);
  s.FrameS = f("FrameS", 10);
  s.FrameW = f("FrameW", 10);
  s.FrameSpaceX = f("FrameSpaceX", 1.6);
  s.FrameSpaceY = f("FrameSpaceY", 1.6);
  s.FrameScoreX = b("FrameScoreX", false);
  s.FrameScoreY = b("FrameScoreY", false);
  // The window starts with copper fill on; the dialog shows an unset fill unchecked.
  s.FrameFillT = b("FrameFillT", window);
  s.FrameFillB = b("FrameFillB", window);
  s.Rounded = i("Rounded", 0);
  s.TabLength = f("TabLength", 2.4);
  s.TabDia = f("TabDia", 0.5);
  s.TabSpace = f("TabSpace", 0.4);
  s.TabOffset = f("TabOffset", 0);
  s.TabHoles = b("TabHoles", true);
  s.RemoveSldMskTabs = b("RemoveSldMskTabs", false);
  s.TabCenters = b("TabCenters", false);
  s.TabCorners = b("TabCorners", false);
  s.TextHt = f("TextHt", 3);
  s.TextRot = i("TextRot", 0);
  const int32_t fidSides = i("FidSides", 0);
  s.FidTop = fidSides % 2 != 0;
  s.FidBottom = fidSides % 4 >= 2;
  // There is no modulo here, so higher sums also set the stencil flag: a stored 9 reads as top and
  // stencil, and Write stores it as 5.
  s.FidStencil = fidSides >= 4;
  s.FidCZDia = f("FidCZDia", 2);
  s.FidSmDia = f("FidSmDia", 2);
  s.FidSmShape = i("FidSmShape", 0);
  s.FidCuDia = f("FidCuDia", 1);
  s.FidCuShape = i("FidCuShape", 0);
  s.FidCorners = DecodeFlags(i("FidCorners", 0));
  s.FidRefX = i("FidRefX", 0);
  s.FidRefY = i("FidRefY", 0);
  s.FidOffsetX = f("FidOffsetX", 15);
  s.FidOffsetY = f("FidOffsetY", 5);
  // The dialog's key and the window's keys hold the same diameter; each reader prefers its own
  // and falls back on the other, so a value fixed in either place is seen in both.
  if (window) {
    // The inner read is the default of the outer one, so the order is ToolingWid, ToolingDia, then
    // 3. The height falls back on the width just found, which keeps both axes equal when no height
    // is stored.
    s.ToolingWid = f("ToolingWid", f("ToolingDia", 3));
    s.ToolingHei = f("ToolingHei", s.ToolingWid);
  } else {
    s.ToolingWid = s.ToolingHei = f("ToolingDia", f("ToolingWid", 3));
  }
  s.ToolingCorners = DecodeFlags(i("ToolingCorners", 0));
  s.ToolingRefX = i("ToolingRefX", 0);
  s.ToolingRefY = i("ToolingRefY", 0);
  s.ToolingOffsetX = f("ToolingOffsetX", 5);
  s.ToolingOffsetY = f("ToolingOffsetY", 5);
  s.BOHDia = f("BOHDia", 0.5);
  s.BOHSpacing = f("BOHSpacing", 0.4);
  s.BOHCorners = DecodeFlags(i("BOHCorners", 0));
  const int32_t badSides = i("BadSides", 0);
  s.BadTop = badSides % 2 != 0;
  s.BadBottom = badSides >= 2;
  s.BadStyle = i("BadStyle", 0);
  s.BadDia = f("BadDia", 3);
  s.BadShape = i("BadShape", 0);
  s.BadPnlCorner = i("BadPnlCorner", 0);
  s.BadPnlOffsetX = f("BadPnlOffsetX", 5);
  s.BadPnlOffsetY = f("BadPnlOffsetY", 15);
  s.BadCorner = i("BadCorner", 1);
  s.BadOffsetX = f("BadOffsetX", -5);
  s.BadOffsetY = f("BadOffsetY", 3);
  return s;
}

void TPanelSettings::Write(TIniFile& ini) const {
  const auto f = [&](const char* key, double v) { ini.WriteFloat(kPanel, key, v); };
  const auto i = [&](const char* key, int32_t v) { ini.WriteInteger(kPanel, key, v); };
  const auto b = [&](const char* key, bool v) { ini.WriteBool(kPanel, key, v); };
  i("Tool", Tool);
  f("Frame", Frame);
  f("FrameE", FrameE);
  f("FrameS", FrameS);
  f("FrameW", FrameW);
  f("FrameSpaceX", FrameSpaceX);
  f("FrameSpaceY", FrameSpaceY);
  b("FrameScoreX", FrameScoreX);
  b("FrameScoreY", FrameScoreY);
  b("FrameFillT", FrameFillT);
  b("FrameFillB", FrameFillB);
  i("Rounded", Rounded);
  f("TabLength", TabLength);
  f("TabDia", TabDia);
  f("TabSpace", TabSpace);
  f("TabOffset", TabOffset);
  b("TabHoles", TabHoles);
  b("RemoveSldMskTabs", RemoveSldMskTabs);
  b("TabCenters", TabCenters);
  b("TabCorners", TabCorners);
  f("TextHt", TextHt);
  i("TextRot", TextRot);
  i("FidSides", (FidTop ? 1 : 0) + (FidBottom ? 2 : 0) + (FidStencil ? 4 : 0));
  f("FidCZDia", FidCZDia);
  f("FidSmDia", FidSmDia);
  i("FidSmShape", FidSmShape);
  f("FidCuDia", FidCuDia);
  i("FidCuShape", FidCuShape);
  i("FidCorners", EncodeFlags(FidCorners));
  i("FidRefX", FidRefX);
  i("FidRefY", FidRefY);
  f("FidOffsetX", FidOffsetX);
  f("FidOffsetY", FidOffsetY);
  // The width goes out under both names so that either reader finds it. A height that differs from
  // it is kept in ToolingHei alone.
  f("ToolingDia", ToolingWid);
  f("ToolingWid", ToolingWid);
  f("ToolingHei", ToolingHei);
  i("ToolingCorners", EncodeFlags(ToolingCorners));
  i("ToolingRefX", ToolingRefX);
  i("ToolingRefY", ToolingRefY);
  f("ToolingOffsetX", ToolingOffsetX);
  f("ToolingOffsetY", ToolingOffsetY);
  f("BOHDia", BOHDia);
  f("BOHSpacing", BOHSpacing);
  i("BOHCorners", EncodeFlags(BOHCorners));
  i("BadSides", (BadTop ? 1 : 0) + (BadBottom ? 2 : 0));
  i("BadStyle", BadStyle);
  f("BadDia", BadDia);
  i("BadShape", BadShape);
  i("BadPnlCorner", BadPnlCorner);
  f("BadPnlOffsetX", BadPnlOffsetX);
  f("BadPnlOffsetY", BadPnlOffsetY);
  i("BadCorner", BadCorner);
  f("BadOffsetX", BadOffsetX);
  f("BadOffsetY", BadOffsetY);
}

// An absent key counts as true.
bool PanelSettingsMru(const TIniFile& ini) { return ini.ReadBool(kPanel, "MRU", true); }
