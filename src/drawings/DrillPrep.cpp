/*
 * Turns a step's drill layer into a copy whose tools are compensated, rounded, merged and
 * numbered. PrepareDrillLayer clones the layer, may split off the non-plated holes and add the
 * contour's plated routs as slots, and then has PrepareDrillTools regroup the result. The
 * contour's features are cloned or rebuilt, not moved. PrepareDrillTools relies on one link
 * throughout: a tool's tag is the index of the set that holds its features, while set 0 is the
 * common set they come from.
 */
#include "drawings/DrillPrep.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "drawings/ProductionJob.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <vector>

namespace {

constexpr int32_t kContour = 256;
constexpr int32_t kTabRemoval = 262;
constexpr int32_t kDrillThroughNP = 765;
constexpr int32_t kDrillThrough = 766;

// Tags 60 to 69 on the contour's shapes mark plated routs; a feature without a shape is not one.
bool isPlatedRout(const TQelFeature& fe) {
  const TQelShape* sh = fe.Shape();
  return sh && sh->Tag() >= 60 && sh->Tag() <= 69;
}

TQelLayerItem* contourOf(const TQelStepItem& step) {
  return step.FLayers.GetFirstItemWithLayerID(kContour);
}

// The last tool of the table with the same properties, or null.
TQelShape* lastSameTool(const TQelLayerItem& layer, const TQelShape& tool) {
  for (qsizetype i = layer.ShapeCount() - 1; i >= 0; --i)
    if (layer.FShapes.GetItem(i)->SameProperties(tool)) return layer.FShapes.GetItem(i);
  return nullptr;
}

// Widens to 64 bits before subtracting: a distance of 2000000 already squares to 4000000000000.
// The root is not needed, since results are only compared with each other.
int64_t sqrDist(TQelPoint a, TQelPoint b) {
  const int64_t dx = static_cast<int64_t>(a.X) - b.X;
  const int64_t dy = static_cast<int64_t>(a.Y) - b.Y;
  return dx * dx + dy * dy;
}

int32_t toolWidth(const TQelShape& sh) {
  if (const auto* p = dynamic_cast<const TQelShPrimitive*>(&sh)) return p->Width();
  if (const auto* d = dynamic_cast<const TQelShDrillTool*>(&sh)) return d->Width();
  return sh.BoundBox.GetWidth();
}

int32_t intOrZero(const QString& s) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : 0;
}

}  // namespace

// Counts by tag alone, so it includes features that are neither slot nor segment, which
// AddPlatedRoutSlots passes over.
int PlatedRoutCount(const TQelStepItem& step) {
  const TQelLayerItem* contour = contourOf(step);
  if (!contour || contour->SetCount() == 0) return 0;
  int n = 0;
  for (qsizetype s = 0; s < contour->SetCount(); ++s)
    for (const auto& o : contour->FSets.GetItem(s)->FFeatures)
      n += isPlatedRout(*static_cast<TQelFeature*>(o.get()));
  return n;
}

void AddPlatedRoutSlots(TQelLayerItem& target, const TQelStepItem& step) {
  const TQelLayerItem* contour = contourOf(step);
  if (!contour) return;
  for (qsizetype s = 0; s < contour->SetCount(); ++s) {
    for (const auto& o : contour->FSets.GetItem(s)->FFeatures) {
      auto& fe = *static_cast<TQelFeature*>(o.get());
      if (!isPlatedRout(fe)) continue;
      auto* slot = dynamic_cast<TQelFeSlotItem*>(&fe);
      auto* seg = dynamic_cast<TQelFeSegment*>(&fe);
      if (!slot && !seg) continue;
      std::unique_ptr<TQelShape> fresh;
      // A slot keeps a clone of its own shape, while a segment or arc gets a drill tool as wide as
      // its line.
      if (slot)
        fresh = fe.Shape()->Clone(0, false);
      else
        fresh = std::make_unique<TQelShDrillTool>(toolWidth(*fe.Shape()), true);
      // Routs with equal tools share one entry in the target. The lookup covers tools added
      // earlier in this loop, so ten equal segments add one tool at most.
      TQelShape* tool = lastSameTool(target, *fresh);
      if (!tool) {
        target.AddShape(std::move(fresh));
        tool = target.LastShape();
      }
      std::unique_ptr<TQelFeature> made;
      if (slot) {
        made = slot->Clone(TQelPoint(0, 0), 0, false);
        // The new slot must refer to the target's tool, not to a shape that belongs to the contour
        // layer.
        made->SetShape(tool);
      } else {
        auto ns = std::make_unique<TQelFeSlotItem>(seg->Location(), tool, true);
        if (auto* arc = dynamic_cast<TQelFeArc*>(seg))
          ns->Segments().AddArc(arc->EndLocation(), arc->Center(),
                                arc->ClockWise() ? psCWArc : psCCWArc);
        else
          ns->Segments().AddLine(seg->EndLocation());
        ns->SetPlating(true);
        // Comes after the segment is added, so that the box covers the whole slot.
        ns->CalculateBoundingBox();
        made = std::move(ns);
      }
      target.AddFeature(std::move(made));
    }
  }
}

// Returns null when the step has no such layer. np is cleared first, so no layer from an earlier
// call survives, and it is filled only for layer 766 with extractNP set.
std::unique_ptr<TQelLayerItem> PrepareDrillLayer(const TQelStepItem& step,
                                                 int32_t layerId,
                                                 const TToolCompRec& comp,
                                                 const TQelBox& activeArea,
                                                 bool extractNP,
                                                 bool addRouts,
                                                 std::unique_ptr<TQelLayerItem>& np) {
  np.reset();
  const TQelLayerItem* source = step.FLayers.GetFirstItemWithLayerID(layerId);
  if (!source) return nullptr;
  std::unique_ptr<TQelLayerItem> copy = source->Clone(0, 0, 0, false);
  copy->SetName(source->Name());  // the non-plated layer's name is made from it
  // The split comes before the routs are added, so the plated slots stay in the plated copy.
  if (extractNP && layerId == kDrillThrough) np = copy->ExtractNPFromLnDrillThrough();
  if (addRouts && PlatedRoutCount(step) > 0) AddPlatedRoutSlots(*copy, step);
  if (copy->SetCount() == 0) return copy;
  // Compensation must come before the tools are prepared, because rounding, merging and numbering
  // work on the final widths.
  comp.CompensateTools(*copy);
  PrepareDrillTools(*copy, activeArea, QString(), false);
  if (np) {
    const QString name = copy->Name();
    // Keeps the prefix up to and including the first dash: a name "1234-x" gives "1234-" plus the
    // non-plated suffix, a name without a dash the suffix alone.
    const qsizetype dash = name.indexOf(u'-');
    np->SetName((dash < 0 ? QString() : name.left(dash + 1)) + np->FLayerID.FileSuffix(false));
    PrepareDrillTools(*np, activeArea, QString(), false);
  }
  return copy;
}

void PrepareDrillTools(TQelLayerItem& layer,
                       const TQelBox& activeArea,
                       const QString& testHoles,
                       bool ordering) {
  if (!layer.FLayerID.IsDrill() && layer.LayerID() != kTabRemoval) return;
  // The distribution below reads set 0 only, so all features have to be in one set first.
  if (layer.SetCount() > 0) layer.MergeAllSets();
  layer.RemoveDuplicates(true);
  // The size before compensation goes to the same 10 µm grid: tools compare on it too, and two
  // drills of 800.4 and 799.6 µm are one 0.80 mm tool on the shop floor.
  auto to10um = [](int32_t w) {
    // Widths are in nanometres: 804900 gives 80.49 and becomes 800000, while 805100 becomes
    // 810000.
    return checkedNarrow<int32_t>(checkedMul<int64_t>(Round(w / 10000.0), 10000));
  };
  for (qsizetype i = 0; i < layer.ShapeCount(); ++i)
    if (auto* tool = dynamic_cast<TQelShDrillTool*>(layer.FShapes.GetItem(i))) {
      tool->SetWidth(to10um(tool->Width()));
      tool->SetOrigWidth(to10um(tool->OrigWidth()));
    }
  // Merging has to follow the rounding, since only then do 800400 and 799600 compare as equal.
  layer.MergeSimilarShapes();
  layer.PurgeShapes();
  if (layer.ShapeCount() == 0) return;

  if (layer.SetCount() == 0) layer.AddSetItem(0);
  TQelListShape& tools = layer.FShapes;
  tools.SortByToolSize();
  // Frame tools go first, keeping their order among themselves.
  std::vector<TQelShape*> frame;
  for (qsizetype i = 0; i < tools.Count(); ++i)
    if (tools.GetItem(i)->Name() == QStringLiteral("FRAMEOBJECTFIRST")) frame.push_back(tools.GetItem(i));
  // Each move puts a tool at the front, so going backwards keeps the order: for A and B, B moves
  // first and A then lands before it.
  for (qsizetype k = static_cast<qsizetype>(frame.size()) - 1; k >= 0; --k)
    tools.Move(tools.IndexOf(frame[k]), 0);

  // Three tools get the tags 1 to 3 and the sets 1 to 3; the merged set stays at index 0.
  for (qsizetype i = 0; i < tools.Count(); ++i) {
    tools.GetItem(i)->SetTag(static_cast<int32_t>(i + 1));
    layer.AddSetItem(0);
  }
  TQelListFeature& set0 = layer.FSets.GetItem(0)->FFeatures;
  // Features go from the last to the first, each appended to its tool's set; that reverses their
  // order, which is what the drilling lists have always shown.
  for (qsizetype f = set0.Count() - 1; f >= 0; --f) {
    const TQelShape* sh = set0.GetItem(f)->Shape();
    const int32_t tag = sh ? sh->Tag() : 0;
    // A feature without a shape or with a tag outside the new sets stays in set 0.
    if (tag <= 0 || tag >= layer.SetCount()) continue;
    layer.FSets.GetItem(tag)->FFeatures.Add(set0.ExtractAt(f));
  }

  // Orders each tool's features by always going to the nearest one left, starting from the origin:
  // locations 30, 10 and 20 on a line come out as 10, 20, 30. On a tie the earlier one in the list
  // wins. All end up in set 0, tool after tool, and the tool sets are deleted.
  if (ordering) {
    for (qsizetype s = 1; s < layer.SetCount(); ++s) {
      TQelListFeature& from = layer.FSets.GetItem(s)->FFeatures;
      TQelPoint at(0, 0);
      while (!from.IsEmpty()) {
        qsizetype best = 0;
        int64_t bestD = sqrDist(at, from.GetItem(0)->Location());
        for (qsizetype k = 1; k < from.Count(); ++k) {
          const int64_t d = sqrDist(at, from.GetItem(k)->Location());
          if (d < bestD) {
            bestD = d;
            best = k;
          }
        }
        at = from.GetItem(best)->Location();
        set0.Add(from.ExtractAt(best));
      }
    }
    while (layer.SetCount() > 1) layer.FSets.Delete(layer.SetCount() - 1);
  }

  if (testHoles.isEmpty()) return;
  QString t = testHoles;
  // A "V" stacks the test holes upwards instead of to the right. "5000000X-3000000V" starts at
  // (5000000, -3000000), and the next tool's hole is at y -1000000. The "V" must go before the
  // numbers are read, or the second one would not parse and would count as 0.
  TQelPoint step = t.contains(u'V') ? TQelPoint(0, 2000000) : TQelPoint(2000000, 0);
  t.remove(u'V');
  TQelPoint start(0, 0);
  const qsizetype x = t.indexOf(u'X');
  if (x >= 0) start = TQelPoint(intOrZero(t.left(x)), intOrZero(t.mid(x + 1)));
  if (activeArea.PointInside(start)) return;
  // With ordering the tool sets are gone by now, so the loop below, which needs them, can't be
  // used.
  if (ordering) {
    layer.AddTestDrills(start, step);
    return;
  }
  TQelPoint at = start;
  // One hole per tool, in tag order; a tag without a tool takes up no position.
  for (qsizetype s = 1; s < layer.SetCount(); ++s) {
    TQelShape* tool = tools.GetItemByTag(static_cast<int32_t>(s));
    if (!tool) continue;
    layer.FSets.GetItem(s)->AddFeature(std::make_unique<TQelFeHoleItem>(at, tool, true));
    at = TQelPoint(checkedAdd(at.X, step.X), checkedAdd(at.Y, step.Y));
  }
}
