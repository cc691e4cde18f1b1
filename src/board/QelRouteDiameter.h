#pragma once

// The route-diameter text ("fresedim.txt"): one "code=millimetres" entry a line, telling the
// cutter diameter of each rout tool code.

#include <QString>

#include <cstdint>

// The standard cutter diameters in nanometres, largest first; the first is the default.
inline constexpr int32_t StdRoutDiameters[] = {2400000, 2000000, 1800000,
                                               1600000, 1200000, 1000000};

// The diameter in nanometres the text gives for ACode: codes 60, 70, 80 and 90 always give the
// default; any other code the last entry with that code, or -1 when there is none; codes 80 to
// 94 never give more than the default.
int32_t GetFresedimRouteDiameter(const QString& AText, int32_t ACode);

// The largest standard diameter that does not exceed ADiameter; below the smallest one the
// diameter stays as it is.
int32_t lowerToStdRoutDiameter(int32_t ADiameter);
