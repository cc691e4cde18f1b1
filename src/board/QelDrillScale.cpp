// Drill data read in the wrong unit: the drills' extent against the board's tells by how much,
// and the drill layers are scaled back.

#include "board/QelData.h"
#include "platform/Exception.h"

#include <cmath>

namespace {

constexpr int kMinDrillFeatures = 50;

struct ScaleRow {
  long double centre;
  long double tolerance;
  int count;               // 0.1 this often, or 10 as often as the negative count says
  long double factor = 1;  // used when count is 0: once, by this factor
  bool single = false;     // compared in single precision
};

// The decimal rows first, then the inch and millimetre mix-ups, each scaled by the reciprocal
// of its centre so that a matching ratio comes back to 1.
// clang-format off
const ScaleRow kRows[] = {
    {1000,     200,      3,  1, true},
    {100,      20,       2,  1, true},
    {10,       2,        1,  1, true},
    {0.1L,     0.02L,    -1},
    {0.01L,    0.002L,   -2},
    {3.937L,   0.3937L,  0, 0.254L},
    {0.3937L,  0.03937L, 0, 2.54L},
    {0.03937L, 0.003937L,0, 25.4L},
    {0.003937L,0.0003937L,0, 254},
    {254,      25.4L,    0, 1 / 254.0L},
    {25.4L,    2.54L,    0, 1 / 25.4L},
    {2.54L,    0.254L,   0, 1 / 2.54L},
    {0.254L,   0.0254L,  0, 10 / 2.54L},
};
// clang-format on

bool matches(const ScaleRow& row, float r) {
  if (row.single)
    return std::fabs(r - static_cast<float>(row.centre)) <= static_cast<float>(row.tolerance);
  return std::fabs(static_cast<long double>(r) - row.centre) <= row.tolerance;
}

template <class E>
[[noreturn]] void raisePrefixed(const E& e, const TQelLayerItem* layer) {
  const QString prefix = layer ? QStringLiteral("Error while scaling ") +
                                     layer->FLayerID.LayerName() + QStringLiteral(": ")
                               : QStringLiteral("Error while scaling drill layer: ");
  throw E(prefix + e.Message());
}

}  // namespace

float TQelStepItem::DrillRatio() {
  TQelBox drills = TQelBox::Cleared();
  int drillFeatures = 0;
  bool anyDrill = false;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (!layer.FLayerID.IsDrill()) continue;
    anyDrill = true;
    // The holes' centres measure the drill data; the layer keeps its box with the tools.
    drills.Union(layer.CalculateBoundingBox(false));
    layer.CalculateBoundingBox(true);
    if (layer.SetCount() > 0) drillFeatures += int(layer.LastSet()->FeatureCount());
  }
  if (!anyDrill || drillFeatures < kMinDrillFeatures) return 1.0f;

  TQelBox board = TQelBox::Cleared();
  bool anyBoard = false;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    const TQelLayerItem& layer = *FLayers.GetItem(l);
    const int32_t id = layer.LayerID();
    if (!layer.FLayerID.IsCopper() && (id < 257 || id > 280)) continue;
    anyBoard = true;
    board.Union(layer.BoundBox());
  }
  if (!anyBoard) return 1.0f;
  if (TQelLayerItem* contour = FLayers.GetFirstItemWithLayerID(256))
    board = contour->CalculateBoundingBox(true);
  // A board or drill set without extent says nothing about units.
  if (board.ZeroExtent() || drills.W > drills.E || drills.S > drills.N) return 1.0f;
  const double rx = double(drills.GetWidth()) / double(board.GetWidth());
  const double ry = double(drills.GetHeight()) / double(board.GetHeight());
  return static_cast<float>(std::max(rx, ry));
}

void TQelStepItem::AdjustDrillScale() {
  const float r = DrillRatio();
  const ScaleRow* row = nullptr;
  for (const ScaleRow& candidate : kRows)
    if (matches(candidate, r)) {
      row = &candidate;
      break;
    }
  if (!row) return;
  const TQelLayerItem* current = nullptr;
  try {
    for (qsizetype l = 0; l < FLayers.Count(); ++l) {
      TQelLayerItem& layer = *FLayers.GetItem(l);
      if (!layer.FLayerID.IsDrill()) continue;
      current = &layer;
      if (row->count == 0) {
        layer.Scale(double(row->factor), double(row->factor));
      } else {
        const double f = row->count > 0 ? 0.1 : 10.0;
        for (int n = 0; n < std::abs(row->count); ++n) layer.Scale(f, f);
      }
      layer.CalculateBoundingBox(true);
      current = nullptr;
    }
  } catch (const EIntOverflow& e) {
    raisePrefixed(e, current);
  } catch (const ERangeError& e) {
    raisePrefixed(e, current);
  }
}
