#pragma once

#include <memory>

class TQelStepItem;

// A step to draw: a copy of a panel flattened by the panel engine (keep-set option off), or for a panel
// without placed boards a copy of its own layers. A plain board gives null (draw the step itself).
std::unique_ptr<TQelStepItem> flattenForDrawing(TQelStepItem& step);
