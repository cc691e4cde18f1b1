/*
 * Lists board colours for the colour dialog and carries a colour change to both the graphic and
 * the configuration. The two changing functions build a complete colour table, write the ini on
 * the way, then hand the table over, reset and redraw.
 */
#include "camimport/ImportColors.h"

#include "camimport/MainGraphic.h"
#include "geometry/QelLayers.h"
#include "platform/IniFile.h"

namespace {

const QString kCustom = QStringLiteral("CustomColors");
constexpr int32_t kWhite = 0xFFFFFF;

}  // namespace

QStringList CustomColorEntries(const QList<int32_t>& layerColors, const std::function<bool(int32_t)>& isBasic) {
  QStringList entries;
  QStringList hexes;
  for (int32_t c : layerColors) {
    if (entries.size() >= 16) break;
    if (isBasic && isBasic(c)) continue;
    // Masking as unsigned keeps exactly six digits even for a negative value: 0x0000FF gives
    // "0000FF".
    const QString hex = QStringLiteral("%1").arg(uint32_t(c) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    if (hexes.contains(hex)) continue;
    hexes << hex;
    // The letter follows the accepted entries, so skipped colours leave no gap and 16 entries end
    // at "P".
    entries << QStringLiteral("Color") + QChar(char16_t(u'A' + entries.size())) + u'=' + hex;
  }
  return entries;
}

void ApplyLayerColor(TMainGraphic& graphic, TIniFile& ini, int32_t layerId, int32_t color, bool drillItem) {
  TQelLayerColors colors = graphic.ColorScheme();
  if (drillItem) {
    for (int32_t id = 512; id <= 527; ++id) colors.SetItem(id, color);
    // The mask ignores the top byte, so a white with other bits set there still removes the key.
    if ((color & kWhite) == kWhite)
      ini.DeleteKey(QStringLiteral("Import"), QStringLiteral("DrillColor"));
    else
      ini.WriteInteger(QStringLiteral("Import"), QStringLiteral("DrillColor"), color);
  } else {
    colors.SetItem(layerId, color);
    ini.WriteInteger(kCustom, QString::number(layerId), color);
  }
  graphic.SetColorScheme(colors);
  graphic.ResetColors();  // the view takes the table again
  graphic.Redraw();
}

void ResetLayerColors(TMainGraphic& graphic, TIniFile& ini, bool classic) {
  TQelLayerColors colors;
  for (int32_t id = 512; id <= 527; ++id) colors.SetItem(id, kWhite);
  // Erasing must come before the classic colours are written, or it would wipe them too.
  ini.EraseSection(kCustom);
  if (classic) {
    for (int32_t id : {768, 1280, 1536, 1282, 1538, 1283, 1539, 1281, 1537, 1024, 1025, 775}) {
      const int32_t c = TQelLayerID(id).ClassicColor();
      colors.SetItem(id, c);
      ini.WriteInteger(kCustom, QString::number(id), c);
    }
  }
  graphic.SetColorScheme(colors);
  graphic.ResetColors();  // the view takes the table again
  graphic.Redraw();
}
