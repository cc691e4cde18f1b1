/*
 * Converts stored measures into a unit that suits their size, and back. The Shown functions choose
 * value and unit label, MeasureFieldText formats by that label, and the To functions use it to
 * return to the stored unit, so the labels must be spelled alike throughout. Material names,
 * paintability and densities are kept here too.
 */
#include "specs/MechUnits.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <QList>

#include <cmath>

using namespace Qt::StringLiterals;

int SizeDecimals(double mm) {
  if (mm < 1) return 4;
  if (mm < 10) return 3;
  if (mm > 1000) return 1;
  return 2;
}

MeasureText AreaShown(double dm2) {
  // The bounds are exclusive: 100 dm² stays as it is, while 250 becomes 2.5 m².
  if (dm2 > 100) return {dm2 / 100, u"m²"_s, 3};
  if (dm2 < 1) return {dm2 * 100, u"cm²"_s, 3};
  return {dm2, u"dm²"_s, 3};
}

MeasureText VolumeShown(double cm3) {
  if (cm3 > 1000000) return {cm3 / 1000000, u"m³"_s, 3};
  if (cm3 > 1000) return {cm3 / 1000, u"dm³"_s, 3};
  if (cm3 < 1) return {cm3 * 1000, u"mm³"_s, 3};
  return {cm3, u"cm³"_s, 3};
}

MeasureText WeightShown(int64_t g) {
  if (g < 10001) return {static_cast<double>(g), u"g"_s, 0};
  // One decimal is shown, so 12345 g reads 12.3 kg, and that text converts back to 12300 g.
  return {g / 1000.0, u"kg"_s, 1};
}

double AreaToDm2(double value, const QString& unit) {
  if (unit == u"m²"_s) return value * 100;
  if (unit == u"cm²"_s) return value / 100;
  // Any other label counts as the stored unit.
  return value;
}

double VolumeToCm3(double value, const QString& unit) {
  if (unit == u"m³"_s) return value * 1000000;
  if (unit == u"dm³"_s) return value * 1000;
  if (unit == u"mm³"_s) return value / 1000;
  return value;
}

int32_t WeightToGrams(double value, const QString& unit) {
  // Kilograms are rounded to whole grams, whereas a gram entry loses its fraction: 12.7 g gives
  // 12.
  if (unit == u"kg"_s) return static_cast<int32_t>(Round(value * 1000));
  return static_cast<int32_t>(Trunc(value));
}

QString MeasureFieldText(const MeasureText& m) {
  if (m.unit == u"g"_s) return FormatFloat(u"0"_s, m.value, userFormat());
  if (m.unit == u"kg"_s) return FormatFloat(u"0.0"_s, m.value, userFormat());
  return FormatFloat(u"0.###"_s, m.value, userFormat());
}

const QList<MechMaterial>& MechMaterials() {
  // Built on the first call and then kept, so the names stay as they were at that time.
  static const QList<MechMaterial> list = [] {
    QList<MechMaterial> l;
    for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 99})
      l.append({id, TtrnProduct::SpecCodeName(4, id), MechPaintable(id)});
    return l;
  }();
  return list;
}

bool MechPaintable(int32_t id) {
  switch (id) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 11:
    case 17:
    case 99:
      return true;
    default:
      return false;
  }
}

double MechDensity(int32_t id) {
  return id <= 10 ? 1.35 : 2.7;
}
