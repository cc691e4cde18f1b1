#pragma once

// Helpers shared by the aperture sources only.

#include <QString>

#include <cstdint>

namespace qelshapes {

// Sizes compare as single-precision values within a fixed margin (100 nm for apertures).
bool sameWithin(double a, double b, double margin);
// Single-precision equality with the relative tolerance of the run-time library: 10^-4 of the
// smaller magnitude, at least 10^-4.
bool sameSingle(float a, float b);
bool isZeroAngle(double a);  // within 0.0001 degree
// Into [0, 360); infinite and NaN angles raise ERangeError.
float normalizedAngle(double a);
// Into (-360, 360), keeping the sign; infinite and NaN angles raise ERangeError.
float reducedAngle(double a);
void checkFiniteAngle(double a);
// Nanometres as millimetres, "0.0#####" in the invariant format.
QString mmText(int32_t v);
// A linear size times a factor, rounded ties-to-even; outside 32 bits raises ERangeError.
int32_t scaledSize(int32_t v, double factor);
// The factor by which linear sizes change so that areas change by APercentage percent.
double areaFactor(int32_t APercentage);

}  // namespace qelshapes
