// Tidying a layer's apertures and features: drawn pads turned into flashes, equal apertures
// merged, unused ones dropped, features filtered against a reference layer or by size, apertures
// and regions grown or shrunk, and pad areas changed by a percentage.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeature.h"
#include "board/QelRefFeatureIndex.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// Start of the temporary names that changeFeatureArea gives the apertures it adds, so that later
// features of the same run find them. forgetChangedShapeNames clears these names when the run
// ends.
const QString kChangedShape = QStringLiteral("NewChangedShape");
constexpr int32_t kMaxPadSize = 25400000;  // drawn pads larger than an inch are left alone
// PadsFromLines counts down from here by the number of lines converted so far, so two shapes made
// in one pass do not carry the same tag.
constexpr int32_t kLineShapeTagBase = 1932735283;

// Doubles compared like the platform's default tolerance does.
bool sameValue(double a, double b) {
  // The tolerance is relative to the smaller value but at least 1e-12. Near 90 it is 9e-11;
  // against 0 the relative part vanishes and the floor of 1e-12 applies.
  const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= eps;
}

// Compares with whole quarter turns from -270 to 270 only; the angle is not reduced first, so 360
// does not match.
bool isQuarterTurn(double angle) {
  for (const double q : {0.0, 90.0, -90.0, 180.0, -180.0, 270.0, -270.0})
    if (sameValue(angle, q)) return true;
  return false;
}

// Check answers from the side of the box it is called on, so the inner box asks here. Touching
// edges are no obstacle: an identical box counts as within.
bool liesWithin(const TQelBox& inner, const TQelBox& outer) {
  const TQelBoxCheckResult r = inner.Check(outer);
  return r == crSurroundedBy || r == crIdentical;
}

// The table's equal shape, or the new one appended; the new one is freed when an equal exists.
TQelShape* useOrAppend(TQelLayerItem& layer, std::unique_ptr<TQelShape> shape) {
  // The box is worked out before the shape can enter the table, so features that are pointed at it
  // next can derive their own boxes from it.
  shape->CalculateBoundingBox();
  if (auto* equal = static_cast<TQelShape*>(layer.FShapes.SameProperties(*shape))) return equal;
  return layer.FShapes.Add(std::move(shape));
}

// Replaces the feature at index in constant time; the old one is freed.
void replaceAt(TQelSetItem& set, qsizetype index, std::unique_ptr<TQelFeature> feature) {
  // The new feature is appended, swapped with the old one and the old one then deleted from the
  // end. The other features keep their positions and the count is unchanged, so callers may go on
  // looping by index, but a pointer to the old feature is dead afterwards.
  TQelListFeature& list = set.FFeatures;
  list.Add(std::move(feature));
  list.Exchange(index, list.Count() - 1);
  list.Delete(list.Count() - 1);
}

// Deletes every feature gone() picks in one pass, keeping the order of the others.
template <class Pred>
int deleteWhere(TQelListFeature& list, Pred gone) {
  // Taking items from the end spares the list from shifting the rest at each step. It leaves them
  // here in reverse order, which the backward walk below turns round again.
  std::vector<std::unique_ptr<TQelObject>> all;
  all.reserve(size_t(list.Count()));
  while (!list.IsEmpty()) all.push_back(list.ExtractAt(list.Count() - 1));
  int deleted = 0;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (gone(static_cast<const TQelFeature*>(it->get()))) {
      // A picked feature stays in the vector and is freed on return, so gone() may still compare
      // addresses during the pass, while callers must drop their pointers to it afterwards.
      ++deleted;
      continue;
    }
    list.Add(std::move(*it));
  }
  return deleted;
}

// Puts a flash of shape at the centre of box in place of the feature at index.
void replaceByPad(TQelSetItem& set, qsizetype index, TQelShape* shape, const TQelBox& box) {
  // The pad only refers to the shape, which has to be in the layer's table already. The box is
  // read before replaceAt frees the old feature, so it may come from that feature.
  auto pad = std::make_unique<TQelFePadItem>(box.GetCenter(), shape);
  pad->CalculateBoundingBox();
  replaceAt(set, index, std::move(pad));
}

// Moves features from a converted aperture to its replacement. The two are linked by tag: an
// aperture tagged -12 is replaced by the one tagged 12. Lines and other segments keep their brush,
// and a feature whose counterpart is not found keeps its aperture.
int reassignReplacedShapes(TQelLayerItem& layer) {
  int changed = 0;
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    const TQelListFeature& features = layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) {
      TQelFeature* f = features.GetItem(i);
      if (dynamic_cast<TQelFeSegment*>(f) || !f->Shape() || f->Shape()->Tag() >= 0) continue;
      if (TQelShape* replacement = layer.FShapes.GetItemByTag(checkedNeg(f->Shape()->Tag()))) {
        f->SetShape(replacement);
        f->CalculateBoundingBox();
        ++changed;
      }
    }
  }
  return changed;
}

// The result adds up converted apertures and the features moved to them, so it is no count of
// pads: two apertures flashed by ten pads give 12.
int ReplaceUserShapes(TQelLayerItem& layer) {
  const int converted = layer.FShapes.ConvertUserShapesToRounded();
  return converted == 0 ? 0 : converted + reassignReplacedShapes(layer);
}

int ReplaceRectShapes(TQelLayerItem& layer) {
  const int converted = layer.FShapes.ConvertRectToRounded();
  return converted == 0 ? 0 : converted + reassignReplacedShapes(layer);
}

// The index wraps round the closed contour, so callers can count on from a starting step: index 11
// of 8 steps is step 3. The list must not be empty.
TQelPoint stepEnd(const TQelListPolyStep& steps, qsizetype index) {
  return steps.GetItem(index % steps.Count())->EndLocation;
}

// The aperture of a region that is a plain, rounded or chamfered rectangle, or null.
std::unique_ptr<TQelShape> padShapeOfRegion(TQelFePolygonItem& region) {
  // Works on the outer contour alone, so the caller has to rule out cut-outs first. A
  // sharp-cornered rectangle is measured from two adjacent sides; otherwise the contour must pass
  // as a rectangle with rounded or chamfered corners.
  TQelPolygon& outer = region.Polygon().Outer();
  TQelListPolyStep& steps = outer.Segments();
  if (steps.GetIsRectangular()) {
    // Here a is the length of step 1 and b that of step 2. They become height and width, which is
    // why 90 degrees are added to the angle of step 1: at -90 the rotation is 0, and at 90 it is
    // 180, which is folded to 0 as the same rectangle.
    const int32_t a =
        checkedNarrow<int32_t>(Round(stepEnd(steps, 0).DistanceBetween(stepEnd(steps, 1))));
    const int32_t b =
        checkedNarrow<int32_t>(Round(stepEnd(steps, 1).DistanceBetween(stepEnd(steps, 2))));
    double rotation = steps.AngleToPrev(1) + 90;
    if (sameValue(std::fabs(rotation), 180)) rotation = 0;
    // Compared as float, sides that differ by less than its precision count as equal: 20000000 and
    // 20000001 nm give a square.
    if (float(a) == float(b)) return std::make_unique<TQelShBasic>(b, ShSquare, float(rotation));
    return std::make_unique<TQelShRect>(b, a, ShRect, float(rotation));
  }
  // Both are filled in by GetIsRectangularRounded: the step from which the corners and sides are
  // counted below, and whether the corners are arcs or chamfers.
  qsizetype l = 0;
  TQelShapeEnum kind = ShRound;
  if (!steps.GetIsRectangularRounded(l, kind)) return nullptr;
  const qsizetype n = steps.Count();
  const double r = steps.AngleToPrev((l + 4) % n);
  int32_t width = 0;
  int32_t height = 0;
  double rotation = 0;
  // At a quarter turn the bounding box already holds the final width and height, so the rotation
  // stays 0 even when the side runs at 90 degrees.
  if (isQuarterTurn(r)) {
    const TQelBox box = outer.CalculateBoundingBox();
    width = box.GetWidth();
    height = box.GetHeight();
  } else {
    // Sides and corners alternate, with step l a side along the width. For a W by H contour with
    // corner cut c, step l ends at (W-c, 0), l+2 at (W, H-c), l+3 at (W-c, H) and l+5 at (0, H-c).
    // The pairs l+5, l+2 and l+3, l are therefore a full width and a full height apart, corners
    // included.
    width =
        checkedNarrow<int32_t>(Round(stepEnd(steps, l + 5).DistanceBetween(stepEnd(steps, l + 2))));
    height =
        checkedNarrow<int32_t>(Round(stepEnd(steps, l + 3).DistanceBetween(stepEnd(steps, l))));
    rotation = r;
  }
  const TQelPolyStepItem& corner = *steps.GetItem((l + 1) % n);
  // An arc corner gives its radius directly. A chamfer is the diagonal of a square whose side is
  // the cut, so a corner step 141421 nm long gives a cut of 100000 nm.
  const double cut = kind == ShRound
                         ? corner.Radius()
                         : stepEnd(steps, l).DistanceBetween(corner.EndLocation) / std::sqrt(2.0);
  return std::make_unique<TQelShRounded>(width, height, checkedNarrow<int32_t>(Round(cut)), kind,
                                         float(rotation), true, true, true, true);
}

// Turns regions into flashes where padShapeOfRegion finds an aperture. A region with cut-outs is
// left alone, since an aperture made from its outer contour would fill the holes.
int PadsFromPolygons(TQelLayerItem& layer) {
  int converted = 0;
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    TQelSetItem& set = *layer.FSets.GetItem(s);
    for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
      auto* region = dynamic_cast<TQelFePolygonItem*>(set.FFeatures.GetItem(i));
      if (!region || region->Polygon().CutOuts().Count() > 0 ||
          !region->Polygon().Outer().IsValid(0, 0))
        continue;
      std::unique_ptr<TQelShape> shape = padShapeOfRegion(*region);
      if (!shape) continue;
      // Tags do not take part in the comparison: a tag is only found for a shape that is new.
      shape->CalculateBoundingBox();
      auto* used = static_cast<TQelShape*>(layer.FShapes.SameProperties(*shape));
      if (!used) {
        const TQelListShape& table = layer.FShapes;
        // The search for a free tag starts at the last aperture's tag but not below 100: after a
        // last tag of 37 it starts at 100, after 250 at 250.
        shape->SetTag(table.IsEmpty() ? 100
                                      : table.NextUnusedTag(std::max(100, table.Last()->Tag())));
        used = layer.FShapes.Add(std::move(shape));
      }
      // This call frees the region, so the region pointer must not be used after it. The pad takes
      // over index i, and the loop goes on without adjusting it.
      replaceByPad(set, i, used, region->Polygon().Outer().CalculateBoundingBox());
      ++converted;
    }
  }
  return converted;
}

// Turns straight strokes into flashes of the same extent: a round pen gives an oval, a rectangular
// or square pen a rectangle or square. The aperture's size comes from the line's bounding box.
int PadsFromLines(TQelLayerItem& layer) {
  int converted = 0;
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    TQelSetItem& set = *layer.FSets.GetItem(s);
    for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
      auto* line = dynamic_cast<TQelFeLine*>(set.FFeatures.GetItem(i));
      if (!line) continue;
      const auto* brush = dynamic_cast<const TQelShPrimitive*>(line->Shape());
      if (!brush ||
          !(brush->Style() == ShRound || brush->Style() == ShRect || brush->Style() == ShSquare))
        continue;
      // No deviation from the axes is accepted, because the shapes below are made at 0 or 90
      // degrees and sized from an upright box, which a slanted stroke does not fill.
      if (!line->ParallelToXAxis(0) && !line->ParallelToYAxis(0)) continue;
      const TQelBox box = line->CalculateBoundingBox();
      const int32_t w = box.GetWidth();
      const int32_t h = box.GetHeight();
      if (w > kMaxPadSize || h > kMaxPadSize) continue;
      std::unique_ptr<TQelShape> shape;
      // An oval is stored with its longer side as width, so a standing one is turned: a box 1 mm
      // wide and 3 mm high becomes a 3 by 1 mm oval at 90 degrees.
      if (brush->Style() == ShRound)
        shape = std::make_unique<TQelShRect>(std::max(w, h), std::min(w, h), ShOval,
                                             w > h ? 0.0f : 90.0f);
      else if (w == h)
        shape = std::make_unique<TQelShBasic>(w, ShSquare, 0.0f);
      else
        shape = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
      // The tag matters only if useOrAppend keeps the shape; when the table holds an equal one,
      // shape and tag are discarded together.
      shape->SetTag(kLineShapeTagBase - converted);
      replaceByPad(set, i, useOrAppend(layer, std::move(shape)), box);
      ++converted;
    }
  }
  return converted;
}

// Features by Location.X, not owned: the windows of the outline passes search this order.
std::vector<TQelFeature*> sortedByX(const TQelSetItem& set) {
  // This is a separate view of the set: erasing from it or sorting it leaves the set's own order
  // alone. The pointers hold as long as the set does not free those features.
  std::vector<TQelFeature*> out;
  out.reserve(size_t(set.FeatureCount()));
  for (qsizetype i = 0; i < set.FeatureCount(); ++i) out.push_back(set.FFeatures.GetItem(i));
  // The stable sort keeps features with the same X in the order of the set, so the result does not
  // vary between runs.
  std::stable_sort(out.begin(), out.end(), [](const TQelFeature* a, const TQelFeature* b) {
    return a->Location().X < b->Location().X;
  });
  return out;
}

// Widens [lo, hi] over the features whose Location.X lies in [x0, x1].
void widenWindow(
    const std::vector<TQelFeature*>& sorted, int32_t x0, int32_t x1, qsizetype& lo, qsizetype& hi) {
  // The vector must not be empty. The starting indices may lie one step outside, as p - 1 and p +
  // 1 do at the ends, and are clamped here. The entries at the starting indices are not tested
  // against x0 and x1, so callers still have to check what they find in the window.
  const qsizetype n = qsizetype(sorted.size());
  lo = std::clamp<qsizetype>(lo, 0, n - 1);
  hi = std::clamp<qsizetype>(hi, 0, n - 1);
  while (lo > 0 && sorted[size_t(lo - 1)]->Location().X >= x0) --lo;
  while (hi < n - 1 && sorted[size_t(hi + 1)]->Location().X <= x1) ++hi;
}

bool axisParallel(const TQelFeLine& line) {
  return line.ParallelToXAxis(0) || line.ParallelToYAxis(0);
}

// An empty set returns at once, because deleteWhere would otherwise take the whole list apart and
// rebuild it for nothing.
void deleteFeatures(TQelSetItem& set, const std::unordered_set<const TQelFeature*>& gone) {
  if (!gone.empty())
    deleteWhere(set.FFeatures, [&](const TQelFeature* f) { return gone.count(f) > 0; });
}

// Replaces a rectangle drawn as four lines and filled inside by one rounded flash. The search runs
// on a copy sorted by X, from which used features are erased at once, while the set itself keeps
// them until the end, so no pointer dies during the search.
int PadsFromOutlines(TQelLayerItem& layer) {
  if (layer.PolygonSort(0, true) == 0) return 0;
  int converted = 0;
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    TQelSetItem& set = *layer.FSets.GetItem(s);
    std::vector<TQelFeature*> sorted = sortedByX(set);
    std::unordered_set<const TQelFeature*> gone;  // deleted from the set in one pass at the end
    // A candidate is four neighbours in the sorted view: the first carries tag 3, the fourth ends
    // exactly where the first starts, and all four are lines parallel to an axis.
    for (qsizetype i = 0; i + 3 < qsizetype(sorted.size()); ++i) {
      auto* first = dynamic_cast<TQelFeLine*>(sorted[size_t(i)]);
      if (!first || first->Tag() != 3 || !dynamic_cast<const TQelShPrimitive*>(first->Shape()))
        continue;
      auto* last = dynamic_cast<TQelFeLine*>(sorted[size_t(i + 3)]);
      if (!last || last->EndLocation() != first->Location()) continue;
      TQelBox b = TQelBox::Cleared();
      bool parallel = true;
      for (qsizetype k = i; k <= i + 3 && parallel; ++k) {
        auto* line = dynamic_cast<TQelFeLine*>(sorted[size_t(k)]);
        parallel = line && axisParallel(*line);
        if (parallel) b.Union(line->CalculateBoundingBox());
      }
      if (!parallel) continue;
      // The static cast relies on the dynamic_cast that the first line's shape passed above.
      const auto* brush = static_cast<const TQelShPrimitive*>(first->Shape());
      // The box b reaches to the outer edge of the strokes, where a round pen leaves corners of
      // half its width: a 0.2 mm pen gives a radius of 0.1 mm. Other pens get a radius of 0.
      const int32_t radius = brush->Style() == ShRound ? brush->Width() / 2 : 0;
      if (b.GetWidth() > kMaxPadSize || b.GetHeight() > kMaxPadSize) continue;

      qsizetype lo = i, hi = i;
      widenWindow(sorted, b.W, b.E, lo, hi);
      // Collects what lies completely in the outline's box, the four sides and the fill alike,
      // since the flash replaces them together.
      std::vector<qsizetype> inside;
      bool coversCentre = false;
      for (qsizetype k = lo; k <= hi; ++k) {
        const TQelBox fb = sorted[size_t(k)]->CalculateBoundingBox();
        if (!liesWithin(fb, b)) continue;
        inside.push_back(k);
        if (fb.PointInside(b.GetCenter())) coversCentre = true;
      }
      // With nothing over the centre the outline is an open frame, and a flash would fill it. In a
      // 2 by 1 mm frame drawn with a 0.2 mm pen the sides reach only 0.2 mm inwards, so without a
      // fill it stays as drawn.
      if (!coversCentre) continue;
      for (const qsizetype k : inside) gone.insert(sorted[size_t(k)]);
      // Erasing from the highest index down keeps the lower indices in the list valid.
      for (auto it = inside.rbegin(); it != inside.rend(); ++it) sorted.erase(sorted.begin() + *it);
      TQelShape* shape = useOrAppend(
          layer, std::make_unique<TQelShRounded>(b.GetWidth(), b.GetHeight(), radius, ShRound, 0.0f,
                                                 true, true, true, true));
      auto pad = std::make_unique<TQelFePadItem>(b.GetCenter(), shape);
      pad->CalculateBoundingBox();
      // The pad goes to the end of the set but not into the sorted view, so it is not examined
      // again in this pass.
      set.AddFeature(std::move(pad));
      ++converted;
      i = std::max<qsizetype>(-1, inside.front() - 1);  // resume at the lowest deleted index
    }
    deleteFeatures(set, gone);
  }
  return converted;
}

// Replaces a rectangular pad and the round-pen lines that trace its edge by one rounded flash. As
// in PadsFromOutlines, used features leave the sorted view at once and the set at the end.
int PadsFromFramedRects(TQelLayerItem& layer) {
  int converted = 0;
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    TQelSetItem& set = *layer.FSets.GetItem(s);
    std::vector<TQelFeature*> sorted = sortedByX(set);
    std::unordered_set<const TQelFeature*> deleted;  // deleted from the set at the end
    for (qsizetype p = 0; p < qsizetype(sorted.size()); ++p) {
      auto* pad = dynamic_cast<TQelFePadItem*>(sorted[size_t(p)]);
      const auto* prim = pad ? dynamic_cast<const TQelShPrimitive*>(pad->Shape()) : nullptr;
      if (!prim || !(prim->Style() == ShRect || prim->Style() == ShSquare)) continue;
      const TQelBox pb = pad->CalculateBoundingBox();
      qsizetype lo = p - 1, hi = p + 1;
      widenWindow(sorted, pb.W, pb.E, lo, hi);
      std::vector<qsizetype> lines;
      // The first line accepted fixes the pen. Later lines must use the very same aperture object,
      // so they need no second look at its style.
      const TQelShape* previous = nullptr;
      TQelBox e = TQelBox::Cleared();
      for (qsizetype k = lo; k <= hi; ++k) {
        // The window holds a whole column of a dense layer: the cheap test first, then the cast.
        if (!pb.PointInside(sorted[size_t(k)]->Location())) continue;
        const auto* line = dynamic_cast<const TQelFeLine*>(sorted[size_t(k)]);
        if (!line || !pb.PointInside(line->EndLocation())) continue;
        if (previous) {
          if (line->Shape() != previous) continue;
        } else {
          const auto* brush = dynamic_cast<const TQelShPrimitive*>(line->Shape());
          if (!brush || brush->Style() != ShRound) continue;
        }
        previous = line->Shape();
        lines.push_back(k);
        // The end points are collected, not the stroke boxes, because the path of the pen's centre
        // is what gets compared with the pad's edge.
        e.Union(line->Location());
        e.Union(line->EndLocation());
      }
      // The centre lines must span exactly the pad's box. Lines that merely cross the pad, or stop
      // short of its edge, leave it unchanged.
      if (lines.empty() || e != pb) continue;
      const int32_t r = static_cast<const TQelShPrimitive*>(previous)->Width() / 2;
      // The pen runs centred on the edge, so the copper extends half a pen width beyond it on each
      // side: a 2.0 by 1.0 mm pad traced with a 0.2 mm pen becomes 2.2 by 1.2 mm with a corner
      // radius of 0.1 mm.
      TQelShape* shape = useOrAppend(
          layer, std::make_unique<TQelShRounded>(checkedAdd(e.GetWidth(), checkedMul(2, r)),
                                                 checkedAdd(e.GetHeight(), checkedMul(2, r)), r,
                                                 ShRound, 0.0f, true, true, true, true));
      // The pad's index may fall between those of the lines. Sorting makes the backward erase
      // valid and puts the lowest index in front, where the search resumes.
      std::vector<qsizetype> gone = lines;
      gone.push_back(p);
      std::sort(gone.begin(), gone.end());
      for (const qsizetype k : gone) deleted.insert(sorted[size_t(k)]);
      for (auto it = gone.rbegin(); it != gone.rend(); ++it) sorted.erase(sorted.begin() + *it);
      auto flash = std::make_unique<TQelFePadItem>(pb.GetCenter(), shape);
      flash->CalculateBoundingBox();
      set.AddFeature(std::move(flash));
      ++converted;
      p = std::max<qsizetype>(-1, gone.front() - 1);
    }
    deleteFeatures(set, deleted);
  }
  return converted;
}

// A copy of the reference line or region with its area changed; the original's place is kept by
// the caller.
std::unique_ptr<TQelFeature> changedClone(const TQelFeature& reference, int32_t APercentage) {
  // Starting from the reference gives the result of a single change, however often the layer was
  // changed before. Only lines and regions are accepted; other features throw.
  std::unique_ptr<TQelFeature> copy = reference.Clone(TQelPoint(), 0, false);
  if (!copy) throw EAssertionFailed();
  if (auto* line = dynamic_cast<TQelFeLine*>(copy.get()))
    line->ChangeArea(APercentage);
  else if (auto* region = dynamic_cast<TQelFePolygonItem*>(copy.get()))
    region->ChangeArea(APercentage);
  else
    throw EAssertionFailed();
  return copy;
}

// How one area change finds references and its own changed apertures. A whole-layer change
// builds the reference index and the name table once; a single feature looks up directly.
struct AreaChangeLookup {
  // Null when the change has no reference layer; reference() then finds nothing and the feature
  // itself is the starting point.
  TQelLayerItem* refLayer = nullptr;
  std::unique_ptr<RefFeatureIndex> refIndex;
  // The layer's apertures by name, first of a name wins as in the list's own lookup.
  std::unique_ptr<QHash<QString, TQelShape*>> shapesByName;
  // The reference layer's lines of dark sets by the x of their middle, made on first use.
  std::unique_ptr<std::vector<std::pair<TQelPoint, const TQelFeLine*>>> refLines;

  // The lookup through the index or the sets comes first. For a line its answer stands if the
  // middles agree within 20 µm; otherwise lineReference is tried, and if that fails too the first
  // answer is returned, which may be null.
  const TQelFeature* reference(const TQelFeature& f) {
    if (!refLayer) return nullptr;
    const TQelFeature* r = refIndex ? refIndex->find(f) : refLayer->FSets.GetFeatureByRefFeature(f);
    if (auto* line = dynamic_cast<const TQelFeLine*>(&f)) {
      auto* found = dynamic_cast<const TQelFeLine*>(r);
      if (!found || !middle(*found).Colocated(middle(*line), kSameMiddle, kSameMiddle))
        if (const TQelFeLine* byMiddle = lineReference(*line)) return byMiddle;
    }
    return r;
  }

  static constexpr int32_t kSameMiddle = 20000;
  static TQelPoint middle(const TQelFeLine& l) { return l.Location().MidPoint(l.EndLocation()); }

  // A changed line keeps its middle and its axis but its start moves (by about 5 % of its
  // length at -20 %), so the search by start loses any line longer than 0.4 mm after one change
  // and a second change would shorten it and thin its pen again. When that search finds no line
  // of the same middle, the counterpart is the reference line of the same middle that this one
  // lies on, running the same way.
  const TQelFeLine* lineReference(const TQelFeLine& line) {
    // A line without length has no direction to compare, so it gets no counterpart here. Such
    // lines are also left out of refLines, which keeps the division by the length below from
    // meeting zero.
    const TQelPoint a = line.Location(), b = line.EndLocation();
    if (a == b) return nullptr;
    if (!refLines) {
      refLines = std::make_unique<std::vector<std::pair<TQelPoint, const TQelFeLine*>>>();
      for (qsizetype s = 0; s < refLayer->SetCount(); ++s) {
        const TQelSetItem* set = refLayer->FSets.GetItem(s);
        if (set->FColor != 0) continue;
        for (qsizetype i = 0; i < set->FeatureCount(); ++i)
          if (auto* l = dynamic_cast<const TQelFeLine*>(set->FFeatures.GetItem(i)))
            if (l->Location() != l->EndLocation()) refLines->emplace_back(middle(*l), l);
      }
      std::stable_sort(refLines->begin(), refLines->end(),
                       [](const auto& x, const auto& y) { return x.first.X < y.first.X; });
    }
    const TQelPoint mid = middle(line);
    // Taken as doubles because the difference of two int32 coordinates can exceed the int32 range.
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    // Jumps to the first middle that can be near enough in X; the loop stops at the first one
    // beyond the window. The 64-bit bounds cannot wrap near the ends of the coordinate range.
    auto it =
        std::lower_bound(refLines->begin(), refLines->end(), int64_t(mid.X) - kSameMiddle,
                         [](const auto& entry, int64_t x) { return int64_t(entry.first.X) < x; });
    const TQelFeLine* best = nullptr;
    double bestDist = 0;
    for (; it != refLines->end() && int64_t(it->first.X) <= int64_t(mid.X) + kSameMiddle; ++it) {
      if (!it->first.Colocated(mid, kSameMiddle, kSameMiddle)) continue;
      const TQelFeLine* r = it->second;
      const double rx = double(r->EndLocation().X) - r->Location().X;
      const double ry = double(r->EndLocation().Y) - r->Location().Y;
      // Same way along, and this line's start no further off the reference's axis than the
      // middles may be apart.
      if (rx * dx + ry * dy <= 0) continue;
      // The cross product divided by the reference's length is the distance of this line's start
      // from the reference's axis. For a reference from (0, 0) to (1000000, 0) and a start at
      // (100000, 15000) it is 1.5e10 / 1e6 = 15000, within the limit of 20000.
      const double off =
          std::fabs(rx * (double(a.Y) - r->Location().Y) - ry * (double(a.X) - r->Location().X)) /
          std::hypot(rx, ry);
      if (off > kSameMiddle) continue;
      const double d = it->first.DistanceBetween(mid);
      // The nearest middle wins; at equal distance the earlier entry in the sorted list is kept.
      if (!best || d < bestDist) {
        best = r;
        bestDist = d;
      }
    }
    return best;
  }
  TQelShape* shapeNamed(const TQelLayerItem& layer, const QString& name) const {
    if (!shapesByName) return layer.FShapes.GetItemByName(name);
    return shapesByName->value(name, nullptr);
  }
  // Keeps the name table in step with an aperture just appended. Without a table, as in a change
  // of a single feature, it does nothing. The aperture must have its name by now.
  void added(TQelShape* shape) {
    if (shapesByName && !shapesByName->contains(shape->Name()))
      shapesByName->insert(shape->Name(), shape);
  }
  // Call this after refLayer is set and before the first lookup. When the layer is its own
  // reference no index is built, and reference() asks the sets directly.
  void index(const TQelLayerItem& layer) {
    if (refLayer && refLayer != &layer)
      refIndex = std::make_unique<RefFeatureIndex>(refLayer->FSets);
    shapesByName = std::make_unique<QHash<QString, TQelShape*>>();
    for (qsizetype i = 0; i < layer.FShapes.Count(); ++i) added(layer.FShapes.GetItem(i));
  }
};

// Changes one feature's area from its reference counterpart, so repeated changes never add up.
void changeFeatureArea(TQelLayerItem& layer,
                       TQelSetItem& set,
                       qsizetype index,
                       int32_t APercentage,
                       AreaChangeLookup& lookup) {
  // Finds the reference, picks or makes the changed aperture, then changes the geometry if needed.
  // Pads only get the new aperture, lines also change their own extent, and regions without an
  // aperture change their contour.
  TQelFeature* f = set.FFeatures.GetItem(index);
  const TQelFeature* r = lookup.reference(*f);
  // Without a counterpart the feature is its own reference, so in that case the change applies to
  // its present size.
  if (!r) r = f;
  if (!r->Shape()) {
    if (auto* region = dynamic_cast<TQelFePolygonItem*>(f)) {
      if (r == f)
        region->ChangeArea(APercentage);
      else
        replaceAt(set, index, changedClone(*r, APercentage));
      // Fetched again by index, because replaceAt may have freed the feature that f and region
      // point to.
      set.FFeatures.GetItem(index)->CalculateBoundingBox();
    }
    return;
  }
  const auto* fRounded = dynamic_cast<const TQelShRounded*>(f->Shape());
  const int32_t cut = fRounded ? fRounded->Cut() : 0;
  // The name joins the reference aperture's ID with this feature's corner cut, so features that
  // share an aperture but differ in cut stay apart: ID 12 without a cut gives a suffix of 12, with
  // a cut of 50000 it gives 12 - 50000000 = -49999988.
  const QString key =
      kChangedShape + QString::number(checkedSub(r->Shape()->ID(), checkedMul(1000, cut)));
  TQelShape* shape = lookup.shapeNamed(layer, key);
  if (!shape) {
    std::unique_ptr<TQelShape> copy = r->Shape()->Clone(0, false);
    auto* copyRounded = dynamic_cast<TQelShRounded*>(copy.get());
    // A cut that was raised on this layer, for example by SetMinimumShRoundedCut, would be lost by
    // starting from the reference, so the larger one is carried over before the area changes.
    if (copyRounded && fRounded && copyRounded->Cut() < fRounded->Cut())
      copyRounded->SetCut(fRounded->Cut());
    copy->ChangeArea(APercentage);
    copy->CalculateBoundingBox();
    // An equal aperture is reused under its own name. The key is not recorded then, so the next
    // feature with this key makes and compares a copy again.
    if (auto* equal = static_cast<TQelShape*>(layer.FShapes.SameProperties(*copy))) {
      shape = equal;
    } else {
      copy->SetName(key);
      shape = layer.FShapes.Add(std::move(copy));
      lookup.added(shape);
    }
  }
  if (dynamic_cast<TQelFeLine*>(f)) {
    if (r == f)
      static_cast<TQelFeLine*>(f)->ChangeArea(APercentage);
    else
      replaceAt(set, index, changedClone(*r, APercentage));
  }
  // A replaced line has freed f, so the feature is read from the set again. It then gets an
  // aperture of this layer's table, whatever the clone brought along.
  TQelFeature* now = set.FFeatures.GetItem(index);
  now->SetShape(shape);
  now->CalculateBoundingBox();
}

// The names hold no percentage. If one stayed, the next change would find it and reuse an aperture
// sized for the previous percentage.
void forgetChangedShapeNames(TQelLayerItem& layer) {
  for (qsizetype i = 0; i < layer.FShapes.Count(); ++i) {
    TQelShape* sh = layer.FShapes.GetItem(i);
    if (sh->Name().contains(kChangedShape, Qt::CaseInsensitive)) sh->SetName(QString());
  }
}

void ChangeAreaInBox(TQelLayerItem& layer,
                     const TQelBox& ASelection,
                     int32_t APercentage,
                     const TQelFeature* AFeature,
                     TQelLayerItem* ARefLayer) {
  if (ASelection.ZeroExtent() || !TQelObject::OKAreaChange(APercentage)) return;
  // Sorts the reference layer's own lists in place, before index() reads them; positions noted
  // earlier in those lists no longer apply.
  if (ARefLayer)
    for (qsizetype s = 0; s < ARefLayer->SetCount(); ++s)
      ARefLayer->FSets.GetItem(s)->FFeatures.SortByEBoundBox();
  AreaChangeLookup lookup;
  lookup.refLayer = ARefLayer;
  lookup.index(layer);
  // Decided once, before the boxes start to change. If the whole layer lies in the selection and
  // no single feature is named, the test of each feature can be skipped.
  const bool inside = liesWithin(layer.BoundBox(), ASelection);
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    TQelSetItem& set = *layer.FSets.GetItem(s);
    if (!inside && set.CalculateBoundingBox(true).Check(ASelection) == crSeparate) continue;
    // changeFeatureArea replaces features in place, so the count stays the same and no feature is
    // visited twice.
    for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
      const TQelFeature* f = set.FFeatures.GetItem(i);
      if ((inside && !AFeature) || liesWithin(f->BoundBox, ASelection) || f == AFeature)
        changeFeatureArea(layer, set, i, APercentage, lookup);
    }
  }
  forgetChangedShapeNames(layer);
}

// Reference features sorted by E: is there one whose box meets box? The cursor remembers where
// the last hit was, since the callers ask in falling order of E.
bool sweepHit(const TQelListFeature& refs, const TQelBox& box, int32_t maxW, qsizetype& cursor) {
  // The lists must be in rising order of E, the boxes current, and maxW no smaller than the widest
  // reference box; otherwise hits are missed. The starting cursor may be far too large, as it is
  // clamped to the last entry.
  const qsizetype last = refs.Count() - 1;
  if (last < 0) return false;
  cursor = std::clamp<qsizetype>(cursor, 0, last);
  const auto scan = [&](qsizetype from, qsizetype to) {
    for (qsizetype j = from; j >= to; --j) {
      const TQelBox& rb = refs.GetItem(j)->BoundBox;
      // Everything before this entry ends even further left, so nothing there can reach the box.
      if (rb.E < box.W) return false;
      if (box.E >= rb.W && rb.InterSectsWith(box)) {
        cursor = j;
        return true;
      }
    }
    return false;
  };
  if (scan(cursor, 0)) return true;
  // References above the cursor may still reach back to the box. None begins before its E minus
  // maxW: with maxW 500 and box.E 1000 the cursor climbs until it meets an E of 1500 or more. Then
  // only the newly covered stretch is scanned.
  const qsizetype lo = cursor;
  while (cursor < last && int64_t(refs.GetItem(cursor)->BoundBox.E) - maxW < box.E) ++cursor;
  return cursor > lo && scan(cursor, lo);
}

}  // namespace

// Runs the conversions in a fixed order. The result adds up apertures and features, so it serves
// as a measure of change rather than a number of pads.
int TQelLayerItem::GetRoundRects() {
  for (qsizetype i = 0; i < FShapes.Count(); ++i) {
    TQelShape* sh = FShapes.GetItem(i);
    // Replacements are found by the opposite sign of a tag, and 0 has none, so untagged apertures
    // take their ID first.
    if (sh->Tag() == 0) sh->SetTag(sh->ID());
  }
  int n = ReplaceUserShapes(*this);
  // Outlines and framed pads have to come before PadsFromLines, which would turn their short sides
  // into separate pads and leave no lines to recognise.
  n += PadsFromOutlines(*this);
  n += PadsFromFramedRects(*this);
  n += PadsFromLines(*this);
  n += PadsFromPolygons(*this);
  // Comes last, when the rectangular apertures that the line and region passes may have added are
  // in the table too.
  n += ReplaceRectShapes(*this);
  return n;
}

// Of equal apertures the one with the lowest index survives, since j stays above i. Comparing runs
// from the end and features are moved over by ReplaceShape.
int TQelLayerItem::MergeSimilarShapes() {
  int merged = 0;
  const qsizetype rounds = FShapes.Count();
  for (qsizetype i = 0; i < rounds && i < FShapes.Count(); ++i) {
    qsizetype j = FShapes.Count() - 1;
    while (j > i) {
      const bool wasLast = j == FShapes.Count() - 1;
      if (FShapes.GetItem(i)->SameProperties(*FShapes.GetItem(j)) && ReplaceShape(j, i)) {
        ++merged;
        if (!wasLast) continue;  // another shape has moved into j
      }
      --j;
    }
  }
  return merged;
}

// Features hold plain pointers to apertures, so they are moved to the replacement before the old
// one is deleted. Returns false for equal or invalid indices and changes nothing then. After
// success, indices held by the caller may name other apertures.
bool TQelLayerItem::ReplaceShape(qsizetype ReplaceIndex, qsizetype NewIndex) {
  const qsizetype n = FShapes.Count();
  if (ReplaceIndex == NewIndex || ReplaceIndex < 0 || NewIndex < 0 || ReplaceIndex >= n ||
      NewIndex >= n)
    return false;
  TQelShape* old = FShapes.GetItem(ReplaceIndex);
  TQelShape* replacement = FShapes.GetItem(NewIndex);
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    const TQelListFeature& features = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i)
      if (features.GetItem(i)->Shape() == old) features.GetItem(i)->SetShape(replacement);
  }
  FShapes.Delete(ReplaceIndex);
  return true;
}

// Brushes of lines count as used just like pad apertures. A layer without sets keeps its table as
// it is.
void TQelLayerItem::PurgeShapes() {
  if (FShapes.IsEmpty() || FSets.IsEmpty()) return;
  std::unordered_set<const TQelShape*> used;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    const TQelListFeature& features = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) used.insert(features.GetItem(i)->Shape());
  }
  // Going down, a deletion affects only positions that have already been checked.
  for (qsizetype i = FShapes.Count() - 1; i >= 0; --i)
    if (!used.count(FShapes.GetItem(i))) FShapes.Delete(i);
}

int TQelLayerItem::DeleteNonOverlappingFeatures(TQelLayerItem& ARefLayer) {
  // With nothing to overlap, the whole layer goes, apertures included. The features are cleared
  // first because they point into the aperture table.
  if (ARefLayer.FSets.IsEmpty()) {
    const int former = int(FeatureCount());
    FSets.Clear();
    FShapes.Clear();
    return former;
  }
  // The sweep may stop looking once a reference box ends more than the widest reference box
  // beyond the feature: lines and regions count too, not only the table's apertures, or a long
  // line would be missed.
  int32_t maxW = std::max(0, ARefLayer.FShapes.GetMaxWidth());
  // Besides finding the widest box, this pass refreshes the boxes that the sort and sweepHit rely
  // on. Overlap is judged by bounding boxes, not by the exact shapes.
  for (qsizetype k = 0; k < ARefLayer.FSets.Count(); ++k) {
    TQelListFeature& refs = ARefLayer.FSets.GetItem(k)->FFeatures;
    for (qsizetype j = 0; j < refs.Count(); ++j)
      maxW = std::max(maxW, refs.GetItem(j)->CalculateBoundingBox().GetWidth());
    refs.SortByEBoundBox();
  }
  const TQelBox refBox = ARefLayer.BoundBox();
  int deleted = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelListFeature& features = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) features.GetItem(i)->CalculateBoundingBox();
    features.SortByEBoundBox();
    // One cursor for each reference set, made anew for each set of this layer because the sweep
    // starts again at the right. QelMaxInt stands for the last entry, as sweepHit clamps it.
    std::vector<qsizetype> cursors(size_t(ARefLayer.FSets.Count()), QelMaxInt);
    std::unordered_set<const TQelFeature*> gone;
    const qsizetype count = features.Count();
    // Going from the last feature down gives the falling order of E that sweepHit expects.
    // Deletion waits until after the loop, so the indices hold.
    for (qsizetype i = count - 1; i >= 0; --i) {
      const TQelBox box = features.GetItem(i)->BoundBox;
      // An identical box lies inside too: a strict test would drop a layer's only feature when
      // it matches the reference's only one.
      const TQelBoxCheckResult within = refBox.Check(box);
      // Stays false, and the feature goes, when its box is not completely inside the overall box
      // of the reference layer; the sets are not searched then.
      bool hit = false;
      if (within == crSurrounds || within == crIdentical)
        for (qsizetype k = 0; k < ARefLayer.FSets.Count() && !hit; ++k)
          hit = sweepHit(ARefLayer.FSets.GetItem(k)->FFeatures, box, maxW, cursors[size_t(k)]);
      if (!hit) gone.insert(features.GetItem(i));
      QelProgress().SetFraction(float(count - i) / float(count));
    }
    deleted += deleteWhere(features, [&](const TQelFeature* f) { return gone.count(f) > 0; });
  }
  return deleted;
}

// With LowerThan, segments shorter than the limit go, otherwise those that reach it. At a limit of
// 1000 a segment of exactly 1000 stays in the first case and goes in the second.
int TQelLayerItem::DeleteSegmentsByLength(int32_t ALimit, bool LowerThan) {
  int deleted = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    deleted += deleteWhere(FSets.GetItem(s)->FFeatures, [&](const TQelFeature* f) {
      const auto* segment = dynamic_cast<const TQelFeSegment*>(f);
      return segment && (segment->Length() < ALimit) == LowerThan;
    });
  }
  return deleted;
}

// The size compared is the longer side of a region's bounding box, not the length of its contour.
// The limit itself counts as not lower, as in DeleteSegmentsByLength.
int TQelLayerItem::DeletePolygonsByLength(int32_t ALimit, bool LowerThan) {
  int deleted = 0;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelListFeature& features = FSets.GetItem(s)->FFeatures;
    // The test below reads the stored box through a const pointer, so the boxes are brought up to
    // date first.
    for (qsizetype i = 0; i < features.Count(); ++i) features.GetItem(i)->CalculateBoundingBox();
    deleted += deleteWhere(features, [&](const TQelFeature* f) {
      if (!dynamic_cast<const TQelFePolygonItem*>(f)) return false;
      return (std::max(f->BoundBox.GetWidth(), f->BoundBox.GetHeight()) < ALimit) == LowerThan;
    });
  }
  return deleted;
}

void TQelLayerItem::Compensate(int32_t Addsize) {
  if (Addsize == 0) return;
  FShapes.Compensate(FLayerID.IsCopperNeg() ? checkedNeg(Addsize) : Addsize);
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelSetItem& set = *FSets.GetItem(s);
    // Regions in a set of non-zero colour take the opposite sign: an Addsize of 50000 grows
    // regions of colour 0 by 50000 and compensates the others by -50000.
    const int32_t by = set.Color() == 0 ? Addsize : checkedNeg(Addsize);
    for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
      TQelFeature* f = set.FFeatures.GetItem(i);
      if (auto* region = dynamic_cast<TQelFePolygonItem*>(f)) region->Polygon().Compensate(by);
      // Done for pads and lines too, because their apertures changed size in the table above.
      f->CalculateBoundingBox();
    }
  }
}

// Selects with the layer's own box. As an identical box counts as within, features need no test of
// their own as long as FBoundBox matches BoundBox().
void TQelLayerItem::ChangeAreaAllObjects(int32_t APercentage, TQelLayerItem* ARefLayer) {
  if (OKAreaChange(APercentage)) ChangeAreaSelectedObjects(FBoundBox, APercentage, ARefLayer);
}

void TQelLayerItem::ChangeAreaSelectedObjects(const TQelBox& ASelection,
                                              int32_t APercentage,
                                              TQelLayerItem* ARefLayer) {
  ChangeAreaInBox(*this, ASelection, APercentage, nullptr, ARefLayer);
}

// Changes one feature without building the index tables, which pay off only for many. With a
// reference, a line or region may be replaced, so the caller must not use AFeature afterwards.
void TQelLayerItem::ChangeAreaFeature(TQelFeature* AFeature,
                                      int32_t APercentage,
                                      TQelLayerItem* ARefLayer) {
  if (!AFeature || !OKAreaChange(APercentage)) return;
  TQelSetItem* set = FSets.GetSetByFeature(AFeature);
  if (!set) return;
  if (ARefLayer)
    for (qsizetype s = 0; s < ARefLayer->SetCount(); ++s)
      ARefLayer->FSets.GetItem(s)->FFeatures.SortByEBoundBox();
  AreaChangeLookup lookup;
  lookup.refLayer = ARefLayer;
  // The index is looked up only now, because the sort above would have moved the feature if the
  // layer serves as its own reference.
  changeFeatureArea(*this, *set, set->FFeatures.IndexOf(AFeature), APercentage, lookup);
  forgetChangedShapeNames(*this);
}

// Raises small corner cuts and leaves larger ones alone. The original aperture is not altered,
// since other sets may use it; the features of this set move to a copy.
void TQelLayerItem::SetMinimumShRoundedCut(int32_t ACut, qsizetype ASetIndex) {
  if (ASetIndex < 0 || ASetIndex >= FSets.Count()) return;
  const TQelListFeature& features = FSets.GetItem(ASetIndex)->FFeatures;
  for (qsizetype i = 0; i < features.Count(); ++i) {
    TQelFeature* f = features.GetItem(i);
    const auto* rounded = dynamic_cast<const TQelShRounded*>(f->Shape());
    if (!rounded || rounded->Cut() >= ACut) continue;
    // A negative ID would make the subtraction below overflow.
    if (rounded->ID() < 0) throw ERangeError();
    // The tag is derived from the original's ID, so further features with the same aperture find
    // the copy made for the first one: ID 12 gives 2147483647 - 12 = 2147483635.
    const int32_t tag = QelMaxInt - rounded->ID();
    TQelShape* shape = FShapes.GetItemByTag(tag);
    if (!shape) {
      auto copy = std::make_unique<TQelShRounded>(*rounded);
      copy->SetCut(ACut);
      copy->SetTag(tag);
      copy->CalculateBoundingBox();
      shape = FShapes.Add(std::move(copy));
    }
    f->SetShape(shape);
    f->CalculateBoundingBox();
  }
}
