#pragma once

#include <QStringList>

#include <cstdint>
#include <optional>

// The items of an aperture macro's outline primitive, as every reader takes them: the code 4, the
// exposure, the vertex count n, n + 1 points (the last closes the outline) and the rotation.
// Files leave the rotation out, and other readers draw such an outline unturned, so it may be
// missing: the items are then 5 + 2n instead of 6 + 2n.
struct MacroOutlineForm {
  int32_t vertices = 0;        // n, 0 or more; the readers set their own bounds
  bool rotationGiven = false;  // the last item is the rotation
};

// Nothing when the vertex count is no whole number or the items fit neither form.
std::optional<MacroOutlineForm> MacroOutlineFormOf(const QStringList& items);
