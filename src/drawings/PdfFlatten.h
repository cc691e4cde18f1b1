#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TQelStepItem;

// A step to draw: a panel's layers with every placed board's layers merged in at its place, so
// the drawing reads one plain step; the panel itself is not changed. A plain board gives null
// (draw the step itself). With layer IDs given, only those layers are made.
std::unique_ptr<TQelStepItem> flattenForDrawing(const TQelStepItem& step, const std::vector<int32_t>& only = {});
