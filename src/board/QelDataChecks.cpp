// A step's design-rule minima: annular ring, hole diameter, clearance of unplated holes and slots.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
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

// Copper features filed by bound box in square cells, to find those near a point. The cells'
// numbers share one array, counted before it is filled, so it is no larger than they need.
class FeatureGrid {
public:
  FeatureGrid(const CopperFeatures& features, int64_t cell)
      : fCount(features.size()), fCell(cell) {
    features.forEach([&](size_t i, const TQelFeature& f) {
      if (!forCells(f.BoundBox, [&](int64_t k) { ++fCells[k].end; })) fLoose.push_back(uint32_t(i));
    });
    uint32_t at = 0;
    for (auto& [k, range] : fCells) {
      range.begin = at;
      at += range.end;
      range.end = range.begin;  // the fill's cursor, the range's end once filled
    }
    fMembers.resize(at);
    features.forEach([&](size_t i, const TQelFeature& f) {
      forCells(f.BoundBox, [&](int64_t k) { fMembers[fCells[k].end++] = uint32_t(i); });
    });
  }
  // Visit(index) for every feature whose box may lie within Radius of P, each once, in order.
  template <class Visit>
  void forEachNear(TQelPoint P, int64_t Radius, Visit&& visit) const {
    const int64_t w = cellOf(int64_t(P.X) - Radius), e = cellOf(int64_t(P.X) + Radius);
    const int64_t s = cellOf(int64_t(P.Y) - Radius), n = cellOf(int64_t(P.Y) + Radius);
    if ((e - w + 1) * (n - s + 1) > int64_t(fCells.size()) * 4) {
      for (size_t i = 0; i < fCount; ++i) visit(i);
      return;
    }
    std::vector<uint32_t> out = fLoose;
    for (int64_t x = w; x <= e; ++x)
      for (int64_t y = s; y <= n; ++y) {
        auto it = fCells.find(key(x, y));
        if (it != fCells.end())
          out.insert(out.end(), fMembers.begin() + it->second.begin,
                     fMembers.begin() + it->second.end);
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
    std::unique_ptr<TQelLayerItem> sorted = copper.Clone(0, 0, 0, false);
    for (qsizetype s = 0; s < sorted->FSets.Count(); ++s)
      sorted->FSets.GetItem(s)->FFeatures.SortByXCoordinate();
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
          QString style;
          const int32_t pad = sorted->MaxPadWidthAtPoint(hole.Location(), style, drillWidth);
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
  const FeatureGrid grid(copper, InitialSearchMargin / 4);
  ClearanceResult r;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t h = 0; h < holes.size(); ++h) {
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

// Every copper feature against every unplated rout of the contour layer, in feature order. Copper
// far from all routs cannot give the minimum, and a rigid-flex outline of hundreds of steps made
// the plain product of the two lists take the better part of a minute: the first pass measures
// only the copper that a grid finds near a rout's steps, and is exact when the minimum lies within
// that reach; otherwise every pair is measured.
int32_t TQelStepItem::MinimumNPSlotClearance() {
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->HasNoFeatures() || rout->FSets.IsEmpty()) return 0;
  const TQelListFeature& last = rout->LastSet()->FFeatures;
  std::vector<TQelFeSlotItem*> slotFeatures;
  for (qsizetype i = 0; i < last.Count(); ++i) {
    auto* m = dynamic_cast<TQelFeSlotItem*>(last.GetItem(i));
    if (m && !m->Plating()) slotFeatures.push_back(m);
  }
  const CopperFeatures copper(FLayers);
  ClearanceResult r;
  // near[k][i]: copper feature i lies within reach of rout k (empty: measure every pair).
  std::vector<std::vector<bool>> near;
  const auto measure = [&](size_t i, TQelFeature& f) {
    for (size_t k = 0; k < slotFeatures.size(); ++k) {
      TQelFeSlotItem* slot = slotFeatures[k];
      if (!near.empty() && !near[k][i]) continue;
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
  };
  if (!slotFeatures.empty() && copper.size() > 0) {
    const FeatureGrid grid(copper, InitialSearchMargin / 4);
    near.assign(slotFeatures.size(), std::vector<bool>(copper.size(), false));
    for (size_t ks = 0; ks < slotFeatures.size(); ++ks) {
      TQelFeSlotItem* slot = slotFeatures[ks];
      // The rout's width counts whole: however the distance is taken, to the path or its edge,
      // copper outside this reach of every step is farther than the margin.
      const int64_t reach =
          InitialSearchMargin +
          std::max<int64_t>(slot->Shape() ? slot->Shape()->BoundBox.GetWidth() : 0, 0);
      TQelPoint from = slot->Location();
      for (qsizetype k = 0; k < slot->Segments().Count(); ++k) {
        const TQelPolyStepItem& step = *slot->Segments().GetItem(k);
        TQelBox box = TQelBox::Cleared();
        box.Union(from);
        box.Union(step.EndLocation);
        if (step.IsArc()) {  // the whole circle: an arc never leaves it
          const double radius = std::hypot(double(step.EndLocation.X) - step.Center.X,
                                           double(step.EndLocation.Y) - step.Center.Y);
          const int32_t rr = int32_t(std::ceil(radius)) + 1;
          box.Union(TQelPoint(step.Center.X - rr, step.Center.Y - rr));
          box.Union(TQelPoint(step.Center.X + rr, step.Center.Y + rr));
        }
        // Tiles of the step's box, each searched round its centre.
        const int64_t tile = InitialSearchMargin;
        for (int64_t x = box.W; x <= int64_t(box.E); x += tile)
          for (int64_t y = box.S; y <= int64_t(box.N); y += tile) {
            const int64_t e = std::min<int64_t>(x + tile, box.E),
                          n = std::min<int64_t>(y + tile, box.N);
            const TQelPoint centre(int32_t((x + e) / 2), int32_t((y + n) / 2));
            const int64_t half =
                int64_t(std::ceil(std::hypot(double(e - x), double(n - y)) / 2)) + 1;
            grid.forEachNear(centre, half + reach, [&](size_t i) { near[ks][i] = true; });
          }
        from = step.EndLocation;
      }
    }
    copper.forEach(measure);
  }
  if (!r.found || r.minimum > double(InitialSearchMargin)) {
    r = ClearanceResult();
    near.clear();
    copper.forEach(measure);
  }
  return finishClearance(r, QStringLiteral("MinimumNPSlotClearance"));
}

int32_t TQelStepItem::MinimumNPClearance() {
  QelProgress().Init(2);
  const int32_t h = MinimumNPHoleClearance();
  QelProgress().Advance(1);
  const int32_t s = MinimumNPSlotClearance();
  QelProgress().Advance(1);
  auto mark = [this](const QString& win, const QString& lose) {
    ReplaceTmp(win, QStringLiteral("HIGHLIGHTME!"));
    ReplaceTmp(lose, QString());
    if (auto* panel = dynamic_cast<TQelStepContainer*>(this))
      for (qsizetype i = 0; i < panel->FEmbeddeds.Count(); ++i) {
        panel->FEmbeddeds.GetItem(i)->ReplaceTmp(win, QStringLiteral("HIGHLIGHTME!"));
        panel->FEmbeddeds.GetItem(i)->ReplaceTmp(lose, QString());
      }
  };
  if ((h != 0 && h < s) || (h > 0 && s == 0)) {
    mark(QStringLiteral("MinimumNPHoleClearance"), QStringLiteral("MinimumNPSlotClearance"));
    return h;
  }
  if (s != 0) {
    mark(QStringLiteral("MinimumNPSlotClearance"), QStringLiteral("MinimumNPHoleClearance"));
    return s;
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
