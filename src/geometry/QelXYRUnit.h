#pragma once

#include <cstdint>

// Placement (XYR) files carry coordinates in hundredths of a millimetre although their header
// names millimetres; every XYR file in circulation was written so. The writer and both readers
// hold to this one figure: nanometres per written unit.
inline constexpr int32_t QelXYRUnitNm = 10000;
