#pragma once

#include <QString>

#include <optional>

// The exposure item of an aperture macro primitive, as every reader takes it: a number, as written
// or as the macro's arithmetic worked it out. 0 is off and 1 on; what 2 means is the reader's
// (toggle in the main reader, off in the older one); any other number is on, as other readers draw
// it (0.1 from "$1x0.1", say). Nothing when the item is no number: the primitive is refused.
std::optional<double> MacroExposureValue(const QString& item);
