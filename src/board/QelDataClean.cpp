// Feature-list clean-ups: duplicates, covered pads and segments, segment chaining, arc splitting.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace {

void setProgress(qsizetype done, qsizetype count) {
  if (count > 0) QelProgress().SetFraction(static_cast<float>(double(done) / double(count)));
}

// A uniform grid over bound boxes, holding indexes. Big boxes are filed in every cell they
// cover, so the cell is chosen from the typical box size.
class BoxGrid {
public:
  BoxGrid(const std::vector<TQelBox>& boxes) {
    int64_t sum = 0;
    int n = 0;
    for (const TQelBox& b : boxes) {
      if (b.W > b.E) continue;
      sum += std::max<int64_t>(int64_t(b.E) - b.W, int64_t(b.N) - b.S);
      ++n;
    }
    fCell = std::max<int64_t>(1000, n ? 2 * sum / n : 1000);
  }
  void insert(int index, const TQelBox& b) {
    forCells(b, [&](int64_t k) { fCells[k].push_back(index); });
  }
  void remove(int index, const TQelBox& b) {
    forCells(b, [&](int64_t k) {
      auto it = fCells.find(k);
      if (it == fCells.end()) return;
      auto& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), index), v.end());
    });
  }
  std::vector<int> query(const TQelBox& b) const {
    std::vector<int> out;
    forCells(b, [&](int64_t k) {
      auto it = fCells.find(k);
      if (it != fCells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

private:
  template <class F>
  void forCells(const TQelBox& b, F f) const {
    if (b.W > b.E || b.S > b.N) return;
    // One cell beyond each edge: boxes that only touch still meet.
    const int64_t x0 = floorDiv(int64_t(b.W) - 1), x1 = floorDiv(int64_t(b.E) + 1);
    const int64_t y0 = floorDiv(int64_t(b.S) - 1), y1 = floorDiv(int64_t(b.N) + 1);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) f((x << 32) ^ (y & 0xffffffff));
  }
  int64_t floorDiv(int64_t v) const { return v >= 0 ? v / fCell : -((-v + fCell - 1) / fCell); }

  int64_t fCell;
  std::unordered_map<int64_t, std::vector<int>> fCells;
};

// Takes every feature out of the list, in order; the clean-ups work on the vector and put the
// survivors back, so a deletion costs nothing instead of moving every later item.
std::vector<std::unique_ptr<TQelFeature>> takeAll(TQelListFeature& list) {
  std::vector<std::unique_ptr<TQelFeature>> v;
  v.reserve(static_cast<size_t>(list.Count()));
  while (!list.IsEmpty()) {
    std::unique_ptr<TQelObject> o = list.ExtractAt(list.Count() - 1);
    v.emplace_back(static_cast<TQelFeature*>(o.release()));
  }
  std::reverse(v.begin(), v.end());
  return v;
}

void putBack(TQelListFeature& list, std::vector<std::unique_ptr<TQelFeature>>& v) {
  for (auto& f : v)
    if (f) list.Add(std::move(f));
}

bool boxesMeet(const TQelBox& a, const TQelBox& b) {
  return !(a.E < b.W || b.E < a.W || a.N < b.S || b.N < a.S);
}

// Applies a non-separate check result of the later segment P against the earlier segment I.
// Returns true when P survives in I's place (scrCovers).
bool applySegmentResult(TQelFeSegmentCheckResult r, TQelFeSegment& I, const TQelFeSegment& P) {
  switch (r) {
    case scrCovers:
      return true;
    case scrCoveredBy:
      break;
    case scrOverlapStSt: {
      const TQelPoint e = I.EndLocation();
      I.SetLocation(e);
      I.SetEndLocation(P.EndLocation());
      break;
    }
    case scrOverlapStEn:
      I.SetLocation(P.Location());
      break;
    case scrOverlapEnSt:
      I.SetEndLocation(P.EndLocation());
      break;
    case scrOverlapEnEn:
      I.SetEndLocation(P.Location());
      break;
    case scrSeparate:
      break;
  }
  return false;
}

}  // namespace

// Deleting an earlier feature shifts the current one down by one place, where the countdown
// meets it again: each feature is looked at until it deletes nothing more, and the pass ends at
// the list's second survivor.
int TQelListFeature::RemoveDuplicates(bool CheckShapes) {
  SortByEBoundBox();
  std::vector<std::unique_ptr<TQelFeature>> v = takeAll(*this);
  const qsizetype n = qsizetype(v.size());
  int deleted = 0;
  qsizetype steps = 0;
  for (qsizetype A = n - 1; A >= 1; --A) {
    if (!v[size_t(A)]) continue;
    const TQelFeature& a = *v[size_t(A)];
    bool again = false;
    for (qsizetype I = A - 1; I >= 0; --I) {
      if (!v[size_t(I)]) continue;
      if (v[size_t(I)]->BoundBox.E != a.BoundBox.E) break;
      if (a.Colocated(*v[size_t(I)], CheckShapes)) {
        v[size_t(I)].reset();
        ++deleted;
        again = true;
        break;
      }
    }
    // Look at the same feature again while one survives below it.
    if (again) {
      bool below = false;
      for (qsizetype I = A - 1; I >= 0 && !below; --I) below = v[size_t(I)] != nullptr;
      if (below) ++A;
    }
    setProgress(++steps, n);
  }
  putBack(*this, v);
  return deleted;
}

int TQelListFeature::removeCoveredSegmentsPlain(bool CheckShapes) {
  int deleted = 0;
  for (qsizetype P = Count() - 1; P >= 1; --P) {
    TQelFeature* p = GetItem(P);
    if (auto* ps = dynamic_cast<TQelFeSegment*>(p)) {
      for (qsizetype I = 0; I < P; ++I) {
        auto* is = dynamic_cast<TQelFeSegment*>(GetItem(I));
        if (!is) continue;
        const TQelFeSegmentCheckResult r = ps->Check(*is, CheckShapes);
        if (r == scrSeparate) continue;
        if (applySegmentResult(r, *is, *ps))
          Replace(ExtractAt(P), I);
        else
          Delete(P);
        ++deleted;
        break;
      }
    } else {
      for (qsizetype I = 0; I < P; ++I)
        if (p->Colocated(*GetItem(I), CheckShapes)) {
          Delete(P);
          ++deleted;
          break;
        }
    }
  }
  return deleted;
}

// The same decisions as the plain pass: only features whose boxes meet can cover, overlap or
// sit on one another, so each later feature is checked against the earlier ones a grid finds,
// lowest index first. Removed entries leave holes that are closed at the end.
int TQelListFeature::RemoveCoveredSegments(bool CheckShapes) {
  const qsizetype n = Count();
  if (n < 2) return 0;
  std::vector<std::unique_ptr<TQelFeature>> v = takeAll(*this);
  std::vector<TQelBox> boxes(v.size());
  for (size_t i = 0; i < v.size(); ++i) boxes[i] = v[i]->BoundBox;
  BoxGrid grid(boxes);
  for (size_t i = 0; i < v.size(); ++i) grid.insert(int(i), boxes[i]);

  int deleted = 0;
  for (qsizetype P = n - 1; P >= 1; --P) {
    TQelFeature* p = v[size_t(P)].get();
    auto* ps = dynamic_cast<TQelFeSegment*>(p);
    for (int I : grid.query(boxes[size_t(P)])) {
      if (I >= P) break;
      TQelFeature* other = v[size_t(I)].get();
      if (!other || !boxesMeet(other->BoundBox, p->BoundBox)) continue;
      if (ps) {
        auto* is = dynamic_cast<TQelFeSegment*>(other);
        if (!is) continue;
        const TQelFeSegmentCheckResult r = ps->Check(*is, CheckShapes);
        if (r == scrSeparate) continue;
        grid.remove(int(P), boxes[size_t(P)]);
        grid.remove(I, boxes[size_t(I)]);
        if (applySegmentResult(r, *is, *ps)) {
          v[size_t(I)] = std::move(v[size_t(P)]);
          boxes[size_t(I)] = boxes[size_t(P)];
        } else {
          v[size_t(P)].reset();
          boxes[size_t(I)] = is->BoundBox;
        }
        grid.insert(I, boxes[size_t(I)]);
        v[size_t(P)].reset();
        ++deleted;
        break;
      }
      if (p->Colocated(*other, CheckShapes)) {
        grid.remove(int(P), boxes[size_t(P)]);
        v[size_t(P)].reset();
        ++deleted;
        break;
      }
    }
  }
  putBack(*this, v);
  return deleted;
}

int TQelListFeature::RemoveCoveredPadItems() {
  SortByEBoundBox();
  std::vector<std::unique_ptr<TQelFeature>> v = takeAll(*this);
  const qsizetype n = qsizetype(v.size());
  int deleted = 0;
  qsizetype steps = 0;
  for (qsizetype A = n - 1; A >= 1; --A) {
    if (!v[size_t(A)]) continue;
    const TQelFeature& a = *v[size_t(A)];
    if (!dynamic_cast<const TQelFePadItem*>(&a)) continue;
    auto* prim = dynamic_cast<const TQelShPrimitive*>(a.Shape());
    const bool axisParallel = prim && prim->ParallelToAxis(0);
    bool again = false;
    for (qsizetype I = A - 1; I >= 0; --I) {
      if (!v[size_t(I)]) continue;
      const TQelFeature& f = *v[size_t(I)];
      if (f.BoundBox.E < a.BoundBox.W) break;
      if (axisParallel && dynamic_cast<const TQelFePadItem*>(&f) && f.BoundBox.W < a.BoundBox.E &&
          a.BoundBox.Check(f.BoundBox) == crSurrounds) {
        v[size_t(I)].reset();
        ++deleted;
        again = true;
        break;
      }
    }
    if (again) {
      bool below = false;
      for (qsizetype I = A - 1; I >= 0 && !below; --I) below = v[size_t(I)] != nullptr;
      if (below) ++A;
    }
    setProgress(++steps, n);
  }
  putBack(*this, v);
  return deleted;
}

// ---------------------------------------------------------------------------------------------
// Chaining loose segments

namespace {

// Segment ends in square cells of twice the gap, so the points within the gap of any point lie
// in at most four cells. Entries near a point are handed out ordered by X, then Y, then the order
// of first insertion, as the sorted lists gave them (equal keys in a fixed order).
class EndIndex {
public:
  EndIndex(bool ends, int32_t Gap, size_t count)
      : fEnds(ends), fCell(std::max<int64_t>(2 * int64_t(Gap), 1)) {
    fCells.reserve(count);
    fIds.reserve(count);
  }
  TQelPoint pointOf(const TQelFeSegment* s) const {
    return fEnds ? s->EndLocation() : s->Location();
  }
  void insert(TQelFeSegment* s) {
    const TQelPoint p = pointOf(s);
    const uint64_t id = fIds.emplace(s, fIds.size()).first->second;
    fCells[key(cellOf(p.X), cellOf(p.Y))].push_back({p.X, p.Y, id, s});
  }
  bool erase(TQelFeSegment* s) {
    const TQelPoint p = pointOf(s);
    auto cell = fCells.find(key(cellOf(p.X), cellOf(p.Y)));
    if (cell == fCells.end()) return false;
    auto& v = cell->second;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].s == s) {
        v[i] = v.back();
        v.pop_back();
        return true;
      }
    return false;
  }
  // Calls f(segment) for every entry within Gap of P in X and Y, in order; f returns true to stop.
  template <class F>
  void forEachNear(TQelPoint P, int32_t Gap, F f) const {
    std::vector<Entry>& near = fNear;  // reused: this runs for every segment
    near.clear();
    collect(P, Gap, [&](const Entry& e) {
      near.push_back(e);
      return false;
    });
    std::sort(near.begin(), near.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.x, a.y, a.id) < std::tie(b.x, b.y, b.id);
    });
    for (const Entry& e : near)
      if (f(e.s)) return;
  }
  // Some entry other than Except lies within Gap of P.
  bool anyNear(TQelPoint P, int32_t Gap, const TQelFeSegment* Except) const {
    bool found = false;
    collect(P, Gap, [&](const Entry& e) { return found = e.s != Except; });
    return found;
  }

private:
  struct Entry {
    int32_t x, y;
    uint64_t id;
    TQelFeSegment* s;
  };
  int64_t cellOf(int64_t v) const { return v >= 0 ? v / fCell : -((-v + fCell - 1) / fCell); }
  static int64_t key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }
  template <class F>
  void collect(TQelPoint P, int32_t Gap, F f) const {
    const int64_t x0 = int64_t(P.X) - Gap, x1 = int64_t(P.X) + Gap;
    const int64_t y0 = int64_t(P.Y) - Gap, y1 = int64_t(P.Y) + Gap;
    for (int64_t cx = cellOf(x0); cx <= cellOf(x1); ++cx)
      for (int64_t cy = cellOf(y0); cy <= cellOf(y1); ++cy) {
        auto cell = fCells.find(key(cx, cy));
        if (cell == fCells.end()) continue;
        for (const Entry& e : cell->second)
          if (e.x >= x0 && e.x <= x1 && e.y >= y0 && e.y <= y1 && f(e)) return;
      }
  }

  bool fEnds;
  int64_t fCell;
  std::unordered_map<int64_t, std::vector<Entry>> fCells;
  std::unordered_map<const TQelFeSegment*, uint64_t> fIds;
  mutable std::vector<Entry> fNear;
};

}  // namespace

int TQelListFeature::PolygonSort(int32_t Gap,
                                 bool UseTags,
                                 TQelListShape* AShapeList,
                                 bool ISContour) {
  return polygonSort(Gap, UseTags, AShapeList, ISContour, false);
}

int TQelListFeature::polygonSortPlain(int32_t Gap, bool UseTags) {
  return polygonSort(Gap, UseTags, nullptr, false, true);
}

int TQelListFeature::polygonSort(
    int32_t Gap, bool UseTags, TQelListShape* AShapeList, bool ISContour, bool ScanForFreeEnds) {
  // 1. Working lists; non-segments wait in a holding list.
  std::vector<std::unique_ptr<TQelFeature>> held;
  std::vector<std::unique_ptr<TQelFeSegment>> segs;
  for (qsizetype i = Count() - 1; i >= 0; --i) GetItem(i)->SetTag(0);
  for (std::unique_ptr<TQelFeature>& f : takeAll(*this)) {
    if (auto* s = dynamic_cast<TQelFeSegment*>(f.get())) {
      f.release();
      segs.emplace_back(s);
    } else {
      held.push_back(std::move(f));
    }
  }
  EndIndex byStart(false, Gap, segs.size());
  EndIndex byEnd(true, Gap, segs.size());
  std::unordered_map<const TQelFeSegment*, qsizetype> pos;
  pos.reserve(segs.size());
  for (size_t i = 0; i < segs.size(); ++i) {
    byStart.insert(segs[i].get());
    byEnd.insert(segs[i].get());
    pos[segs[i].get()] = qsizetype(i);
  }
  // Positions of the unchained segments with a free start or end. Segments only ever leave the
  // end indexes, so an end once free stays free: looking again at the neighbours of each segment
  // that leaves keeps the set exact, and the search for a chain's first segment never scans.
  std::set<qsizetype> freePos;
  // 1: the start is free, 2: the end is, 0: neither; measured without the segment itself.
  auto freeEnds = [&](const TQelFeSegment* s) {
    if (!byStart.anyNear(s->Location(), Gap, s) && !byEnd.anyNear(s->Location(), Gap, s)) return 1;
    if (!byStart.anyNear(s->EndLocation(), Gap, s) && !byEnd.anyNear(s->EndLocation(), Gap, s))
      return 2;
    return 0;
  };
  auto exchange = [&](qsizetype a, qsizetype b) {
    if (a == b) return;
    std::swap(segs[size_t(a)], segs[size_t(b)]);
    pos[segs[size_t(a)].get()] = a;
    pos[segs[size_t(b)].get()] = b;
    const bool fa = freePos.count(a) > 0;
    const bool fb = freePos.count(b) > 0;
    if (fa != fb) {
      freePos.erase(fa ? a : b);
      freePos.insert(fa ? b : a);
    }
  };
  auto refreshNear = [&](TQelPoint P) {
    std::vector<TQelFeSegment*> near;
    auto collect = [&](TQelFeSegment* n) {
      near.push_back(n);
      return false;
    };
    byStart.forEachNear(P, Gap, collect);
    byEnd.forEachNear(P, Gap, collect);
    for (TQelFeSegment* n : near) {
      const qsizetype at = pos[n];
      if (!freePos.count(at) && freeEnds(n) != 0) freePos.insert(at);
    }
  };
  auto reverse = [&](TQelFeSegment* s) {
    const bool inStart = byStart.erase(s);
    const bool inEnd = byEnd.erase(s);
    s->ChangeDirection();
    if (inStart) byStart.insert(s);
    if (inEnd) byEnd.insert(s);
  };
  const auto shapeTag = [](const TQelFeSegment* s) { return s->Shape() ? s->Shape()->Tag() : 0; };

  const qsizetype count = qsizetype(segs.size());
  for (qsizetype i = 0; i < count; ++i)
    if (freeEnds(segs[size_t(i)].get()) != 0) freePos.insert(i);
  qsizetype chainLength = 0;
  int closed = 0;
  bool contourFlag = false;
  for (qsizetype I = 0; I <= count - 2; ++I) {
    if (chainLength == 0) {
      // The first segment from I on with a free end: the set holds exactly those.
      auto it = freePos.lower_bound(I);
      if (ScanForFreeEnds) {
        qsizetype J = I;
        while (J < count && freeEnds(segs[size_t(J)].get()) == 0) ++J;
        const bool agrees = J < count ? (it != freePos.end() && *it == J) : it == freePos.end();
        if (!agrees) throw EAssertionFailed();  // the set lost track of a free end
      }
      if (it != freePos.end()) {
        const qsizetype J = *it;
        const bool startFree = freeEnds(segs[size_t(J)].get()) == 1;
        exchange(I, J);
        if (!startFree) reverse(segs[size_t(I)].get());
      }
    }
    TQelFeSegment* current = segs[size_t(I)].get();
    int64_t bestDist = std::numeric_limits<int64_t>::max();
    TQelFeSegment* best = nullptr;
    bool reversed = false;
    const TQelPoint end = current->EndLocation();
    for (int pass = 0; pass < 2; ++pass) {
      EndIndex& m = pass == 0 ? byStart : byEnd;
      m.erase(current);
      if (bestDist == 0) continue;
      m.forEachNear(end, Gap, [&](TQelFeSegment* cand) {
        if (UseTags && shapeTag(cand) != shapeTag(current)) return false;
        const TQelPoint q = m.pointOf(cand);
        const int64_t d = Gap == 0 ? 0 : q.SqrDistanceBetween(end);
        if (d < bestDist) {
          bestDist = d;
          best = cand;
          reversed = pass == 1;
        }
        return d == 0;
      });
    }
    // Current has left both indexes: its neighbours may have got a free end.
    freePos.erase(I);
    refreshNear(current->Location());
    refreshNear(current->EndLocation());
    if (best) {
      ++chainLength;
      if (reversed) reverse(best);
    }
    if (!best || I == count - 2) {
      const qsizetype L = (I == count - 2 && best) ? 1 : 0;
      if (best && L == 1) exchange(pos[best], I + 1);
      TQelFeSegment* first = segs[size_t(I - chainLength + L)].get();
      first->SetTag(int32_t(chainLength));
      const TQelFeSegment* last = segs[size_t(I + L)].get();
      if (chainLength > 2 && first->Location().Colocated(last->EndLocation(), Gap, Gap)) {
        ++closed;
        if (ISContour && shapeTag(current) < 40) contourFlag = true;
      }
      chainLength = 0;
    } else {
      exchange(pos[best], I + 1);
    }
    setProgress(I + 2, count);
  }
  for (auto& s : segs) Add(std::move(s));
  if (contourFlag && UseTags) GuessContourTags(AShapeList);
  // Non-segments follow in their old order.
  for (auto& f : held) Add(std::move(f));
  return closed;
}

// When all contour segments share one rout tool, the chain with the largest box is the outer
// contour (tool tag 90) and the others are inner ones (tag 900, on a tool of their own when they
// shared the outer contour's).
void TQelListFeature::GuessContourTags(TQelListShape* AShapeList) {
  PolygonSort(100000, false, nullptr, false);
  int64_t maxArea = 0;
  qsizetype outerStart = 0;
  TQelShape* innerShape = nullptr;
  auto segmentAt = [this](qsizetype i) { return dynamic_cast<TQelFeSegment*>(GetItem(i)); };
  auto inner = [&](qsizetype start, TQelShape* source) {
    if (!innerShape) {
      if (!AShapeList) throw EAssertionFailed();
      std::unique_ptr<TQelShape> c = source->Clone(0, false);
      c->SetTag(900);
      innerShape = AShapeList->Add(std::move(c));
    }
    const qsizetype last = start + GetItem(start)->Tag();
    for (qsizetype k = start; k <= last && k < Count(); ++k) GetItem(k)->SetShape(innerShape);
  };
  qsizetype I = 0;
  while (I < Count() && segmentAt(I)) {
    TQelFeSegment* first = segmentAt(I);
    const int32_t t = first->Tag();
    if (t <= 1) {
      I += t + 1;
      continue;
    }
    TQelBox box = TQelBox::Cleared();
    for (qsizetype k = I; k <= I + t && k < Count(); ++k) box.Union(GetItem(k)->Location());
    const int64_t area = box.ZeroExtent() ? 0 : box.GetArea();
    TQelShape* shape = first->Shape();
    if (area > maxArea) {
      if (maxArea > 0) {
        TQelFeature* outer = GetItem(outerStart);
        if (outer->Shape() == shape)
          inner(outerStart, shape);
        else if (outer->Shape())
          outer->Shape()->SetTag(900);
      }
      if (shape) shape->SetTag(90);
      outerStart = I;
      maxArea = area;
    } else if (GetItem(outerStart)->Shape() == shape) {
      inner(I, shape);
    } else if (shape) {
      shape->SetTag(900);
    }
    I += t + 1;
  }
}

// A region with holes is drawn before the islands that lie inside it.
void TQelListFeature::ReorderPolygonsWithCutouts() {
  for (qsizetype A = Count() - 1; A >= 0; --A) {
    auto* a = dynamic_cast<TQelFePolygonItem*>(GetItem(A));
    if (!a || a->Polygon().CutOuts().Count() == 0) continue;
    for (qsizetype N = 0; N < A; ++N) {
      auto* earlier = dynamic_cast<TQelFePolygonItem*>(GetItem(N));
      if (earlier && earlier->Polygon().Outer().IsInsidePolygon(a->Polygon().Outer(), false)) {
        Move(A, N);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

int TQelListFeature::SplitMultiQuadrantArcs() {
  int added = 0;
  for (qsizetype i = 0; i < Count(); ++i) {
    auto* A = dynamic_cast<TQelFeArc*>(GetItem(i));
    if (!A) continue;
    const TQuadrant q1 = A->QuadrantCenterToLocation();
    const bool fullCircle = A->Location() == A->EndLocation() && A->EndLocation() != A->Center();
    const TQuadrant q2 = fullCircle ? TQuadrant{0} : A->QuadrantCenterToEnd();
    bool share = false;
    for (int q = 0; q < 5; ++q) share = share || (q1.Contains(q) && q2.Contains(q));
    if (share && std::fabs(A->CentralAngle()) <= 90) continue;
    TQelPoint P = A->Center();
    P.Move(A->Radius(), double(A->QuadrantLimit(q1)));
    const TQelPoint E = A->EndLocation();
    A->SetEndLocation(P);
    std::unique_ptr<TQelFeature> rest;
    if (P.Colocated(E, 20000, 20000)) {
      rest = std::make_unique<TQelFeLine>(P, E, A->Shape());
    } else {
      rest = A->Clone(TQelPoint(0, 0), 0, false);
      auto* r = static_cast<TQelFeArc*>(rest.get());
      r->SetLocation(P);
      r->SetEndLocation(E);
    }
    Insert(i + 1, std::move(rest));
    ++added;
  }
  return added;
}
