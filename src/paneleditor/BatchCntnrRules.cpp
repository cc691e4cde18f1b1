/*
 * Supplies the rules for editing objects on a panel frame: which layers and input fields a style
 * offers, whether an object is acceptable, and how lengths and angles turn into text and back. The
 * functions keep no state between calls. Lengths are held in whole nanometres and shown in
 * millimetres, and both number readers go through one parser that turns unusable text into 0.
 */
#include "paneleditor/BatchCntnrRules.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "widgets/ShellUtils.h"

#include <cmath>
#include <limits>

QList<int32_t> FrameLayerChoices(TQelFOStyle style) {
  switch (style) {
    case fosHole:
      return {766, 3882, 3883, 3884};
    case fosDrillText:
      return {766, 3883, 3884};
    case fosLayerNo:
      return {3845};
    case fosText:
    case fosBarCode:
    case fosTarget:
    case fosUser: {
      QList<int32_t> ids;
      // Ten consecutive ids come first, then the six single ones in the order shown.
      for (int32_t id = 3840; id <= 3849; ++id) ids << id;
      return ids << 1280 << 1281 << 768 << 1024 << 769 << 1025;
    }
  }
  return {};
}

FrameObjectFields FrameFieldsShown(TQelFOStyle style, int shapeIndex) {
  FrameObjectFields f;
  f.firstSize = style == fosHole || style == fosDrillText || style == fosText ||
                style == fosLayerNo || style == fosTarget;
  // The shape index matters only here, and only for targets.
  f.secondSize = style == fosLayerNo || (style == fosTarget && shapeIndex >= 4 && shapeIndex <= 9);
  f.mirror = style == fosDrillText || style == fosText || style == fosLayerNo;
  f.rotationEdit = style == fosTarget;
  f.rotationList = style == fosDrillText || style == fosText || style == fosBarCode ||
                   style == fosLayerNo || style == fosUser;
  f.clearance = style == fosTarget || style == fosUser;
  f.invert = style == fosHole;
  f.contentText =
      style == fosDrillText || style == fosText || style == fosBarCode || style == fosUser;
  f.shapeList = style == fosTarget;
  return f;
}

bool FrameObjectValid(const TQelFrameObject& obj) {
  if (obj.Style() != fosUser) return true;
  const QString& c = obj.Content;
  // At least one character must stand between the percent signs, so "%%" is refused and "%a%"
  // passes.
  return c.size() >= 3 && c.startsWith(QLatin1Char('%')) && c.endsWith(QLatin1Char('%'));
}

QString RotationListText(float rot) {
  // Rounding first closes the gaps between the whole-number ranges: 45.4 becomes 45 and gives "0",
  // 45.5 becomes 46 and gives "90".
  const double a = std::nearbyint(double(rot));
  if (a >= 46 && a <= 135) return QStringLiteral("90");
  if (a >= 136 && a <= 225) return QStringLiteral("180");
  if (a >= 226 && a <= 315) return QStringLiteral("270");
  return QStringLiteral("0");
}

QString FrameMmText(int32_t nm) {
  // One to three decimals: 2000000 gives 2.0 and 1234567 gives 1.235, so reading the text back can
  // lose what is below a micrometre.
  return FormatFloat(QStringLiteral("0.0##"), nm / 1e6, userFormat());
}

namespace {

double readUserNumber(const QString& text) {
  double v = 0;
  if (!TryUserStrToFloat(LocalizeDecimalSeparator(text.trimmed()), v, userFormat()) ||
      !std::isfinite(v))
    return 0;
  return v;
}

}  // namespace

int32_t FrameMmValue(const QString& text) {
  const double nm = std::nearbyint(readUserNumber(text) * 1e6);  // halves to even
  // The range is tested while still a double, since converting an out-of-range value to int32_t is
  // undefined. "2200" mm exceeds the limit of about 2147.48 and gives 0.
  if (nm < std::numeric_limits<int32_t>::min() || nm > std::numeric_limits<int32_t>::max())
    return 0;
  return int32_t(nm);
}

float FrameDegValue(const QString& text) {
  const double v = readUserNumber(text);
  // Angles are not reduced to one turn: "450" stays 450.
  return std::fabs(v) > 1e6 ? 0.f : float(v);
}
