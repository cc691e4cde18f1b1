// Where slots meet the board document: building from a route layer's first set and writing a
// path back into a layer as separate lines and arcs.
#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"

namespace {
const TQelList& firstSetFeatures(const TQelLayerItem& ALayerItem) {
  if (ALayerItem.FSets.IsEmpty()) throw EAssertionFailed();
  return ALayerItem.FSets.First()->Features();
}
}  // namespace

TQelFeSlotItem::TQelFeSlotItem(const TQelLayerItem& ALayerItem,
                               qsizetype StartIndex,
                               TQelShDrillTool* ADrillTool,
                               TQelListPolyStep* AProfile)
    : TQelFeSlotItem(firstSetFeatures(ALayerItem), StartIndex, ADrillTool, AProfile) {}

void TQelFeSlotItem::CloneToSegments(TQelLayerItem& ALayer) const {
  const int32_t tag = FShape ? FShape->Tag() : 0;
  TQelShape* brush = ALayer.FShapes.GetItemByTag(tag);
  if (!brush) {
    auto round = std::make_unique<TQelShBasic>(RouteWidth(), ShRound, 0);
    round->SetTag(tag);
    brush = round.get();
    ALayer.AddShape(std::move(round));
  }
  for (std::unique_ptr<TQelFeature>& feature : SegmentFeatures(brush))
    ALayer.AddFeature(std::move(feature));
}
