// A step's design-rule minima: annular ring, hole diameter, clearance of unplated holes and slots.

#include "board/PadWidthIndex.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "platform/Cancellation.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>
#include <unordered_map>

namespace {

bool isPlatedHole(const TQelFeature& f) {
  auto* h = dynamic_cast<const TQelFeHoleItem*>(&f);
  return h && h->Plating() && !(h->Shape() && h->Shape()->Name() == QLatin1String("NP"));
}

bool isUnplatedHole(const TQelFeature& f) {
  auto* h = dynamic_cast<const TQelFeHoleItem*>(&f);
  return h && !h->Plating() && h->Shape() && h->Shape()->Name() == QLatin1String("NP");
}

// The features that add copper: dark sets of positive copper layers, clear sets of negative ones,
// numbered in layer, set and list order. They are reached through their sets, not copied into a
// list of their own: a large board has millions.
class CopperFeatures {
public:
  explicit CopperFeatures(const TQelListLayer& layers) {
    for (qsizetype l = 0; l < layers.Count(); ++l) {
      const TQelLayerItem& layer = *layers.GetItem(l);
      const bool pos = layer.FLayerID.IsCopperPos();
      const bool neg = layer.FLayerID.IsCopperNeg();
      if (!pos && !neg) continue;
      for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
        const TQelSetItem& set = *layer.FSets.GetItem(s);
        if ((pos && set.FColor != 0) || (neg && set.FColor == 0) || set.FFeatures.Count() == 0)
          continue;
        fSets.push_back(&set.FFeatures);
        fEnds.push_back(size() + size_t(set.FFeatures.Count()));
      }
    }
  }
  size_t size() const { return fEnds.empty() ? 0 : fEnds.back(); }
  TQelFeature& at(size_t i) const {
    const size_t s = size_t(std::upper_bound(fEnds.begin(), fEnds.end(), i) - fEnds.begin());
    return *fSets[s]->GetItem(qsizetype(i - (s ? fEnds[s - 1] : 0)));
  }
  // Visit(index, feature) for each, in order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    size_t i = 0;
    for (const TQelListFeature* set : fSets)
      for (qsizetype k = 0; k < set->Count(); ++k) visit(i++, *set->GetItem(k));
  }

private:
  std::vector<const TQelListFeature*> fSets;
  std::vector<size_t> fEnds;  // one past each set's last number
};

// Boxes filed by number in square cells, to find those near a point or a box: copper features
// near an unplated hole, the steps of a rout near a copper feature. The cells' numbers share one
// array, counted before it is filled, so it is no larger than they need.
class CellGrid {
public:
  // Each(visit) calls visit(number, box) for every box, numbered from 0 in order.
  template <class Each>
  CellGrid(size_t count, int64_t cell, Each&& each) : fCount(count), fCell(cell) {
    each([&](size_t i, const TQelBox& b) {
      if (!forCells(b, [&](int64_t k) { ++fCells[k].end; })) fLoose.push_back(uint32_t(i));
    });
    uint32_t at = 0;
    for (auto& [k, range] : fCells) {
      range.begin = at;
      at += range.end;
      range.end = range.begin;  // the fill's cursor, the range's end once filled
    }
    fMembers.resize(at);
    each([&](size_t i, const TQelBox& b) {
      forCells(b, [&](int64_t k) { fMembers[fCells[k].end++] = uint32_t(i); });
    });
  }
  // Visit(number) for every box whose cells meet the range W..E, S..N, and every box filed in no
  // cell; a number may come more than once. False, having visited nothing, when the range spans
  // far more cells than are filled: looking at every box is then the cheaper way.
  template <class Visit>
  bool forEachInRange(int64_t W, int64_t S, int64_t E, int64_t N, Visit&& visit) const {
    const int64_t w = cellOf(W), e = cellOf(E), s = cellOf(S), n = cellOf(N);
    if ((e - w + 1) * (n - s + 1) > int64_t(fCells.size()) * 4) return false;
    for (uint32_t i : fLoose) visit(size_t(i));
    for (int64_t x = w; x <= e; ++x)
      for (int64_t y = s; y <= n; ++y) {
        auto it = fCells.find(key(x, y));
        if (it == fCells.end()) continue;
        for (uint32_t k = it->second.begin; k < it->second.end; ++k) visit(size_t(fMembers[k]));
      }
    return true;
  }
  // Visit(number) for every box that may lie within Radius of P, each once, in order.
  template <class Visit>
  void forEachNear(TQelPoint P, int64_t Radius, Visit&& visit) const {
    std::vector<uint32_t> out;
    if (!forEachInRange(int64_t(P.X) - Radius, int64_t(P.Y) - Radius, int64_t(P.X) + Radius,
                        int64_t(P.Y) + Radius, [&](size_t i) { out.push_back(uint32_t(i)); })) {
      for (size_t i = 0; i < fCount; ++i) visit(i);
      return;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    for (uint32_t i : out) visit(size_t(i));
  }

private:
  struct Range {
    uint32_t begin = 0, end = 0;
  };
  // Into(key) for each cell the box lies in; false for empty boxes and huge planes, which are
  // filed in no cell but always looked at.
  template <class Into>
  bool forCells(const TQelBox& b, Into&& into) const {
    if (b.W > b.E || b.S > b.N) return false;
    const int64_t w = cellOf(b.W), e = cellOf(b.E), s = cellOf(b.S), n = cellOf(b.N);
    if ((e - w + 1) * (n - s + 1) > 4096) return false;
    for (int64_t x = w; x <= e; ++x)
      for (int64_t y = s; y <= n; ++y) into(key(x, y));
    return true;
  }
  int64_t cellOf(int64_t v) const { return v >= 0 ? v / fCell : -((-v + fCell - 1) / fCell); }
  static int64_t key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }

  size_t fCount;
  int64_t fCell;
  std::unordered_map<int64_t, Range> fCells;
  std::vector<uint32_t> fMembers;
  std::vector<uint32_t> fLoose;
};

// The square of how far apart two boxes lie (0 when they meet).
double boxGapSquared(const TQelBox& a, const TQelBox& b) {
  const double dx = std::max({double(a.W) - b.E, 0.0, double(b.W) - a.E});
  const double dy = std::max({double(a.S) - b.N, 0.0, double(b.S) - a.N});
  return dx * dx + dy * dy;
}

// The boxes of an unplated rout's steps, its start included, an arc's box taken over its whole
// circle: every way the clearance measures the rout's path (to its edges, to its arcs or to their
// chords) finds a point inside one of these boxes.
class RoutSteps {
public:
  explicit RoutSteps(const TQelFeSlotItem& slot)
      : fHalf(slot.RouteWidth() / 2), fAll(TQelBox::Cleared()) {
    TQelPoint from = slot.Location();
    fBoxes.push_back(TQelBox(from.X, from.Y, from.X, from.Y));
    for (qsizetype k = 0; k < slot.Segments().Count(); ++k) {
      const TQelPolyStepItem& step = *slot.Segments().GetItem(k);
      TQelBox box = TQelBox::Cleared();
      box.Union(from);
      box.Union(step.EndLocation);
      if (step.IsArc()) {
        const double r = std::max(step.Center.DistanceBetween(from),
                                  step.Center.DistanceBetween(step.EndLocation));
        const int64_t rr = int64_t(std::ceil(r)) + 1;
        box.Union(clamped(int64_t(step.Center.X) - rr, int64_t(step.Center.Y) - rr));
        box.Union(clamped(int64_t(step.Center.X) + rr, int64_t(step.Center.Y) + rr));
      }
      fBoxes.push_back(box);
      from = step.EndLocation;
    }
    int64_t extent = 0;
    for (const TQelBox& b : fBoxes) {
      fAll.Union(b);
      extent += std::max<int64_t>(int64_t(b.E) - b.W, int64_t(b.N) - b.S);
    }
    // Cells about twice a step's size: a step lies in a few of them.
    fGrid.emplace(fBoxes.size(), std::max<int64_t>(100000, 2 * extent / int64_t(fBoxes.size())),
                  [&](auto&& visit) {
                    for (size_t i = 0; i < fBoxes.size(); ++i) visit(i, fBoxes[i]);
                  });
  }
  int32_t Half() const { return fHalf; }  // half the tool, as the clearance takes it off
  // Whether some step's box lies nearer than Reach to Box.
  bool Within(const TQelBox& box, double reach) const {
    const double squared = reach * reach;
    if (reach <= 0 || boxGapSquared(fAll, box) >= squared) return false;
    const int64_t r = int64_t(std::ceil(reach));
    bool near = false;
    const auto look = [&](size_t i) { near = near || boxGapSquared(fBoxes[i], box) < squared; };
    if (!fGrid->forEachInRange(int64_t(box.W) - r, int64_t(box.S) - r, int64_t(box.E) + r,
                               int64_t(box.N) + r, look))
      for (size_t i = 0; i < fBoxes.size() && !near; ++i) look(i);
    return near;
  }

private:
  static TQelPoint clamped(int64_t x, int64_t y) {
    return TQelPoint(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
  }

  int32_t fHalf;
  TQelBox fAll;
  std::vector<TQelBox> fBoxes;
  std::optional<CellGrid> fGrid;
};

// Where a copper feature's clearance to a rout is measured from, and how far beyond that box the
// copper may reach: its clearance is no smaller than the box's gap to the rout's path, less half
// the tool and the reach. A track is measured from its centre line less half its brush, a region
// from its outlines; a pad from its location less its radius or from the edge of its box, both
// inside the box with its location and within half the box's larger side or the radius.
struct CopperReach {
  TQelBox box;
  double reach = 0;
};

// The classes are told by their type alone: a dynamic cast of each of a million features took
// most of the measure's time.
CopperReach copperReach(const TQelFeature& f) {
  const std::type_info& type = typeid(f);
  const double brush = f.Shape() ? f.Shape()->BoundBox.GetWidth() / 2.0 : 0.0;
  if (type == typeid(TQelFeLine)) {
    TQelBox b = TQelBox::Cleared();
    b.Union(f.Location());
    b.Union(static_cast<const TQelFeLine&>(f).EndLocation());
    return {b, brush};
  }
  if (type == typeid(TQelFeArc)) return {f.BoundBox, brush};
  if (type == typeid(TQelFePolygonItem)) return {f.BoundBox, 0.0};
  TQelBox b = f.BoundBox;
  b.Union(f.Location());
  double reach = std::max(f.BoundBox.GetWidth(), f.BoundBox.GetHeight()) / 2.0;
  if (f.Shape() && f.Shape()->ShapeStyle() == ShsRound)
    reach = std::max(reach, double(f.Shape()->Radius()));
  return {b, reach};
}

// The box of a feature lies no nearer to P than this.
double boxDistance(const TQelBox& b, TQelPoint P) {
  const double dx = std::max({double(b.W) - P.X, 0.0, double(P.X) - b.E});
  const double dy = std::max({double(b.S) - P.Y, 0.0, double(P.Y) - b.N});
  return std::sqrt(dx * dx + dy * dy);
}

// The first search reaches this far; a step whose nearest copper lies farther is searched whole.
constexpr int64_t InitialSearchMargin = 2000000;

}  // namespace

TQelPoint TQelStepItem::MinimumAnnularRing() {
  TQelPoint ring(QelMaxInt, QelMaxInt);
  const int n = GetCopperLayerCount();
  for (qsizetype c = 0; c < FLayers.Count(); ++c) {
    const TQelLayerItem& copper = *FLayers.GetItem(c);
    if (!copper.FLayerID.IsCopper()) continue;
    std::optional<PadWidthIndex> pads;  // built when a drill reaches the layer
    const bool inner = copper.FLayerID.IsCopperInner();
    for (qsizetype d = 0; d < FLayers.Count(); ++d) {
      const TQelLayerItem& drill = *FLayers.GetItem(d);
      if (!drill.FLayerID.IsDrill() || drill.FSets.IsEmpty()) continue;
      if (drill.FLayerID.IsDrillNP()) continue;
      if (!drill.FLayerID.IsConnected(copper.LayerID(), n)) continue;
      for (qsizetype s = 0; s < drill.FSets.Count(); ++s) {
        const TQelListFeature& fl = drill.FSets.GetItem(s)->FFeatures;
        for (qsizetype i = 0; i < fl.Count(); ++i) {
          const TQelFeature& hole = *fl.GetItem(i);
          if (!isPlatedHole(hole)) continue;
          const int32_t drillWidth = hole.Shape()->BoundBox.GetWidth();
          if (!pads) pads.emplace(copper);
          const int32_t pad = pads->MaxPadWidthAt(hole.Location(), drillWidth);
          // No covering pad is no ring at all, not a ring of a thousand metres.
          if (pad == QelMaxInt) continue;
          const int32_t r = checkedSub(pad, drillWidth) / 2;
          int32_t& target = inner ? ring.Y : ring.X;
          target = std::min(target, r);
        }
      }
    }
  }
  FMinRing = ring;
  return ring;
}

int32_t TQelStepItem::MinimumHoleDiameter(TQelDrillLayerIDs DrillLayerIDs) const {
  int32_t best = -1;
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const TQelLayerItem& l = *FLayers.GetItem(i);
    const TQelLayerID& id = l.FLayerID;
    if (!id.IsDrill()) continue;
    bool take = true;
    switch (DrillLayerIDs) {
      case DLIDAll:
        break;
      case DLIDBuried:
        take = id.IsBuried();
        break;
      case DLIDBlind:
        take = id.IsBlind();
        break;
      case DLIDAllButBuriedAndBlind:
        take = !id.IsBuried() && !id.IsBlind();
        break;
    }
    if (!take) continue;
    // Tools below 20 µm are stray apertures, not holes; they must not hide the layer's holes.
    const int32_t w = l.FShapes.MinimumWidth(20000);
    if (w < 0) continue;
    if (best < 0 || w < best) best = w;
  }
  return best < 0 ? 10000000 : best;
}

namespace {

struct ClearanceResult {
  bool found = false;
  double minimum = 0;  // clearances of overlapping features are negative
  TQelFeature* hole = nullptr;
  TQelFeature* copper = nullptr;
};

void considerPair(ClearanceResult& r, TQelFeature& hole, TQelFeature& f) {
  const TQelBoxCheckResult c = hole.BoundBox.Check(f.BoundBox);
  if (c == crSurrounds || c == crIdentical) return;
  double d = 0;
  f.ShortestDistanceTo(hole.Location(), d);
  d -= hole.Shape()->BoundBox.GetWidth() / 2.0;
  if (!r.found || d < r.minimum) {
    r.found = true;
    r.minimum = d;
    r.hole = &hole;
    r.copper = &f;
  }
}

std::vector<TQelFeature*> unplatedHoles(const TQelListLayer& layers) {
  std::vector<TQelFeature*> out;
  for (qsizetype l = 0; l < layers.Count(); ++l) {
    const TQelLayerItem& layer = *layers.GetItem(l);
    if (!layer.FLayerID.IsDrill()) continue;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fl.Count(); ++i)
        if (isUnplatedHole(*fl.GetItem(i))) out.push_back(fl.GetItem(i));
    }
  }
  return out;
}

int32_t finishClearance(const ClearanceResult& r, const QString& marker) {
  if (!r.found) return 0;
  r.hole->SetTempStr(marker + r.hole->TempStr());
  r.copper->SetTempStr(marker + r.copper->TempStr());
  return checkedNarrow<int32_t>(Round(r.minimum));
}

}  // namespace

// Every unplated hole is measured against every copper feature that could be nearer than the
// best clearance found so far; a grid finds those, so no neighbour is skipped.
int32_t TQelStepItem::MinimumNPHoleClearance() {
  const std::vector<TQelFeature*> holes = unplatedHoles(FLayers);
  if (holes.empty()) return 0;
  const CopperFeatures copper(FLayers);
  if (copper.size() == 0) return 0;
  const CellGrid grid(copper.size(), InitialSearchMargin / 4, [&](auto&& visit) {
    copper.forEach([&](size_t i, const TQelFeature& f) { visit(i, f.BoundBox); });
  });
  ClearanceResult r;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t h = 0; h < holes.size(); ++h) {
      ThrowIfCancelled();  // nothing is marked before the end
      TQelFeature& hole = *holes[h];
      const double half = hole.Shape()->BoundBox.GetWidth() / 2.0;
      int64_t radius =
          pass == 0 ? InitialSearchMargin + int64_t(std::ceil(half)) : int64_t(1) << 40;
      if (r.found)
        radius = std::min<int64_t>(radius,
                                   std::max<int64_t>(0, int64_t(std::ceil(r.minimum + half)) + 1));
      grid.forEachNear(hole.Location(), radius, [&](size_t i) {
        TQelFeature& f = copper.at(i);
        // Only from outside its box is a feature no nearer than the box; from inside, the hole's
        // centre may lie within the copper, a clearance below minus the hole's radius.
        const double outside = boxDistance(f.BoundBox, hole.Location());
        if (r.found && outside > 0 && outside - half > r.minimum) return;
        considerPair(r, hole, f);
      });
      QelProgress().SetFraction(float(double(h + 1) / double(holes.size())));
    }
    // Pairs beyond the first reach were not looked at: exact only when the minimum lies within it.
    if (pass == 1 || (r.found && r.minimum <= double(InitialSearchMargin))) break;
    r = ClearanceResult();
  }
  return finishClearance(r, QStringLiteral("MinimumNPHoleClearance"));
}

int32_t TQelStepItem::minimumNPHoleClearancePlain() {
  ClearanceResult r;
  const CopperFeatures copper(FLayers);
  for (TQelFeature* hole : unplatedHoles(FLayers))
    copper.forEach([&](size_t, TQelFeature& f) { considerPair(r, *hole, f); });
  return finishClearance(r, QStringLiteral("MinimumNPHoleClearance"));
}

// Every copper feature against every unplated rout of the contour layer, in feature order. A rigid-
// flex outline has hundreds of steps, each measured for every pair: a pair is measured only while
// the boxes of the rout's steps leave room for it to come nearer than the best so far, which skips
// no pair that could set or tie the minimum.
int32_t TQelStepItem::MinimumNPSlotClearance() {
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->HasNoFeatures() || rout->FSets.IsEmpty()) return 0;
  const TQelListFeature& last = rout->LastSet()->FFeatures;
  std::vector<TQelFeSlotItem*> slotFeatures;
  std::vector<RoutSteps> steps;
  for (qsizetype i = 0; i < last.Count(); ++i) {
    auto* m = dynamic_cast<TQelFeSlotItem*>(last.GetItem(i));
    if (!m || m->Plating()) continue;
    slotFeatures.push_back(m);
    steps.emplace_back(*m);
  }
  const CopperFeatures copper(FLayers);
  ClearanceResult r;
  // Rounding of the measures (chords, square roots) stays far below this, in nanometres.
  constexpr double Slack = 4;
  copper.forEach([&](size_t i, TQelFeature& f) {
    ThrowIfCancelled();  // nothing is marked before the end
    if (i % 4096 == 0) QelProgress().SetFraction(float(double(i) / double(copper.size())));
    const CopperReach from = copperReach(f);
    for (size_t k = 0; k < slotFeatures.size(); ++k) {
      TQelFeSlotItem* slot = slotFeatures[k];
      if (r.found && !steps[k].Within(from.box, r.minimum + steps[k].Half() + from.reach + Slack))
        continue;
      if (slot->CoversFeature(f)) continue;
      double d = QelNoDistance;
      f.ShortestDistanceTo(*slot, d);
      if (d >= QelNoDistance) continue;
      if (!r.found || d < r.minimum) {
        r.found = true;
        r.minimum = d;
        r.hole = slot;
        r.copper = &f;
      }
    }
  });
  return finishClearance(r, QStringLiteral("MinimumNPSlotClearance"));
}

int32_t TQelStepItem::MinimumNPClearance() {
  const auto replace = [this](const QString& from, const QString& to) {
    ReplaceTmp(from, to);
    if (auto* panel = dynamic_cast<TQelStepContainer*>(this))
      for (qsizetype i = 0; i < panel->FEmbeddeds.Count(); ++i)
        panel->FEmbeddeds.GetItem(i)->ReplaceTmp(from, to);
  };
  const auto mark = [&](const QString& win, const QString& lose) {
    replace(win, QStringLiteral("HIGHLIGHTME!"));
    replace(lose, QString());
  };
  QelProgress().Init(2);
  const int32_t h = MinimumNPHoleClearance();
  QelProgress().Advance(1);
  int32_t s = 0;
  try {
    s = MinimumNPSlotClearance();
  } catch (const ECancelled&) {
    replace(QStringLiteral("MinimumNPHoleClearance"), QString());  // called off: as it was found
    throw;
  }
  QelProgress().Advance(1);
  // Copper that a hole or a rout cuts into measures below 0, so the pair that overlaps most wins
  // and is marked; its clearance is none, 0, not a negative width that the product would take as
  // its minimum.
  if ((h != 0 && h < s) || (h > 0 && s == 0)) {
    mark(QStringLiteral("MinimumNPHoleClearance"), QStringLiteral("MinimumNPSlotClearance"));
    return std::max(h, 0);
  }
  if (s != 0) {
    mark(QStringLiteral("MinimumNPSlotClearance"), QStringLiteral("MinimumNPHoleClearance"));
    return std::max(s, 0);
  }
  return h;
}

void TQelStepItem::HighlightMinRing() {
  if (FMinRing == TQelPoint(QelMaxInt, QelMaxInt) || FMinRing.X == 0 || FMinRing.Y == 0)
    MinimumAnnularRing();
  int copperLayers = 0;
  int64_t drillFeatures = 0;
  for (qsizetype i = 0; i < FLayers.Count(); ++i) {
    const TQelLayerItem& l = *FLayers.GetItem(i);
    if (l.FLayerID.IsCopper()) ++copperLayers;
    if (l.FLayerID.IsDrill()) drillFeatures += l.FeatureCount();
  }
  QelProgress().Init(static_cast<uint8_t>(std::min(copperLayers, 255)));
  int64_t counted = 0;
  for (qsizetype c = 0; c < FLayers.Count(); ++c) {
    const TQelLayerItem& copper = *FLayers.GetItem(c);
    if (!copper.FLayerID.IsCopper()) continue;
    const int32_t ring = copper.FLayerID.IsCopperInner() ? FMinRing.Y : FMinRing.X;
    if (ring != QelMaxInt) {
      // The copper layer's pads with a primitive shape, by X, to find those beside a hole.
      std::vector<TQelFeature*> pads;
      for (qsizetype s = 0; s < copper.FSets.Count(); ++s) {
        const TQelListFeature& fl = copper.FSets.GetItem(s)->FFeatures;
        for (qsizetype i = 0; i < fl.Count(); ++i)
          if (dynamic_cast<TQelFePadItem*>(fl.GetItem(i)) &&
              dynamic_cast<const TQelShPrimitive*>(fl.GetItem(i)->Shape()))
            pads.push_back(fl.GetItem(i));
      }
      std::sort(pads.begin(), pads.end(), [](const TQelFeature* a, const TQelFeature* b) {
        return a->Location().X < b->Location().X;
      });
      const bool isNeg = copper.FLayerID.IsCopperNeg();
      for (qsizetype d = 0; d < FLayers.Count(); ++d) {
        const TQelLayerItem& drill = *FLayers.GetItem(d);
        if (!drill.FLayerID.IsDrill() || drill.FSets.IsEmpty() || drill.FLayerID.IsDrillNP())
          continue;
        for (qsizetype s = 0; s < drill.FSets.Count(); ++s) {
          const TQelListFeature& fl = drill.FSets.GetItem(s)->FFeatures;
          for (qsizetype i = 0; i < fl.Count(); ++i) {
            ++counted;
            if (drillFeatures > 0)
              QelProgress().SetFraction(float(double(counted) / double(drillFeatures)));
            const TQelFeature& hole = *fl.GetItem(i);
            if (!isPlatedHole(hole)) continue;
            const int64_t limit =
                int64_t(hole.Shape()->BoundBox.GetWidth()) + 50 + 2 * int64_t(ring);
            const TQelPoint at = hole.Location();
            auto it = std::lower_bound(
                pads.begin(), pads.end(), int64_t(at.X) - 20000,
                [](const TQelFeature* f, int64_t x) { return f->Location().X < x; });
            for (; it != pads.end() && int64_t((*it)->Location().X) <= int64_t(at.X) + 20000;
                 ++it) {
              TQelFeature* pad = *it;
              if (!pad->Location().Colocated(at, 20000, 20000)) continue;
              if (pad->Shape()->MinPadWidth(isNeg) > limit) continue;
              if (!pad->TempStr().startsWith(QLatin1String("HIGHLIGHTME!")))
                pad->SetTempStr(QStringLiteral("HIGHLIGHTME!") + pad->TempStr());
            }
          }
        }
      }
    }
    QelProgress().Advance(1);
  }
}
