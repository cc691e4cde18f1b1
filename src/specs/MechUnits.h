#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// How mechanical parts, depanel fixtures and pallets show their measures: the product stores the
// surface area in dm², the volume in cm³ and the weight in whole grams; the frames show each in
// the unit that suits its size and read it back through the unit label.
struct MeasureText {
  double value = 0;
  QString unit;
  int decimals = 0;  // what the field shows
};

// 4 decimals below 1 mm, 3 below 10, 1 above 1000, otherwise 2.
int SizeDecimals(double mm);
MeasureText AreaShown(double dm2);  // "m²" above 100, "cm²" below 1, else "dm²"
MeasureText VolumeShown(double cm3);  // "m³" above 1e6, "dm³" above 1000, "mm³" below 1, else "cm³"
MeasureText WeightShown(int64_t g);  // whole "g" up to 10000, else "kg" with one decimal
double AreaToDm2(double value, const QString& unit);
double VolumeToCm3(double value, const QString& unit);
int32_t WeightToGrams(double value, const QString& unit);

// A field's text in the user's number format, with the measure's decimals (trailing zeros of an
// area or volume dropped).
QString MeasureFieldText(const MeasureText& m);

// Mechanical-part materials: ID, text, whether a part of it can be painted, density in g/cm³.
struct MechMaterial {
  int32_t id;
  QString text;
  bool paintable;
};
const QList<MechMaterial>& MechMaterials();
bool MechPaintable(int32_t id);
// The weight estimate of a material change: 1.35 g/cm³ up to ID 10, 2.7 above.
double MechDensity(int32_t id);
