#include "board/OutlineGaps.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct End {
  TQelPoint at;
  TQelFeSegment* seg;
  bool isStart;
};

int64_t sqrDist(TQelPoint a, TQelPoint b) {
  const int64_t dx = int64_t(a.X) - b.X, dy = int64_t(a.Y) - b.Y;
  return dx * dx + dy * dy;
}

// Every end of a line or arc, sorted by X so that neighbours are found in a window.
std::vector<End> endsOf(const TQelListFeature& features) {
  std::vector<End> ends;
  for (qsizetype i = 0; i < features.Count(); ++i)
    if (auto* s = dynamic_cast<TQelFeSegment*>(features.GetItem(i))) {
      ends.push_back({s->Location(), s, true});
      ends.push_back({s->EndLocation(), s, false});
    }
  // Y second, so that the report names a gap's ends in the same order every time.
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
    return a.at.X != b.at.X ? a.at.X < b.at.X : a.at.Y < b.at.Y;
  });
  return ends;
}

// Calls f(j) for every end after i within `reach` in X.
template <typename F>
void forNeighbours(const std::vector<End>& ends, size_t i, int32_t reach, F f) {
  for (size_t j = i + 1; j < ends.size() && int64_t(ends[j].at.X) - ends[i].at.X <= reach; ++j)
    f(j);
}

struct Pair {
  int64_t d2;
  size_t a, b;
};

// The width of the pen that draws a stroke; 0 for a stroke without one.
int32_t penWidth(const TQelFeature& f) {
  const TQelShape* pen = f.Shape();
  if (!pen || pen->BoundBox.ZeroExtent()) return 0;
  return std::min(pen->BoundBox.GetWidth(), pen->BoundBox.GetHeight());
}

// Pairs of open ends of different segments within `reach` (for each pair, limit(a, b) when given),
// nearest first.
template <typename Limit>
std::vector<Pair> loosePairs(const std::vector<End>& ends,
                             const std::vector<bool>& loose,
                             int32_t reach,
                             Limit limit) {
  std::vector<Pair> pairs;
  for (size_t i = 0; i < ends.size(); ++i) {
    if (!loose[i]) continue;
    forNeighbours(ends, i, reach, [&](size_t j) {
      if (!loose[j] || ends[j].seg == ends[i].seg) return;
      const int64_t d2 = sqrDist(ends[i].at, ends[j].at);
      const int64_t r = limit(ends[i], ends[j]);
      if (d2 <= r * r) pairs.push_back({d2, i, j});
    });
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& x, const Pair& y) { return x.d2 < y.d2; });
  return pairs;
}

// Takes the nearest pairs first, every end at most once.
std::vector<Pair> nearestFirst(const std::vector<Pair>& pairs, size_t endCount) {
  std::vector<bool> used(endCount, false);
  std::vector<Pair> taken;
  for (const Pair& p : pairs)
    if (!used[p.a] && !used[p.b]) {
      used[p.a] = used[p.b] = true;
      taken.push_back(p);
    }
  return taken;
}

}  // namespace

int32_t OutlineGapLimit(const TQelFeature& A, const TQelFeature& B) {
  return std::max(kGapJoined, std::min(kGapPenMax, std::max(penWidth(A), penWidth(B))));
}

int64_t OutlineGap::Length() const {
  return std::llround(std::sqrt(double(sqrDist(from, to))));
}

QString OutlineGap::AsText() const {
  return FormatFloat(QStringLiteral("0.0##"), Length() / 1e6, userFormat()) +
         QStringLiteral(" mm between ") + from.AsUserText() + QStringLiteral(" and ") +
         to.AsUserText();
}

OutlineGapReport JoinOutlineGaps(TQelListFeature& features,
                                 std::vector<const TQelFeature*>& bridges) {
  OutlineGapReport report;
  const std::vector<End> ends = endsOf(features);
  // An end that meets another exactly is no gap; every other end is, however small: the chain
  // sort would take a hair's gap, but the rout would keep it as a sliver of a step.
  std::vector<bool> open(ends.size(), true);
  for (size_t i = 0; i < ends.size(); ++i)
    forNeighbours(ends, i, 0, [&](size_t j) {
      if (ends[i].at == ends[j].at) open[i] = open[j] = false;
    });
  int32_t reach = kGapJoined;
  for (const End& e : ends) reach = std::max(reach, OutlineGapLimit(*e.seg, *e.seg));
  const auto joinable = [](const End& a, const End& b) { return OutlineGapLimit(*a.seg, *b.seg); };
  for (const Pair& p : nearestFirst(loosePairs(ends, open, reach, joinable), ends.size())) {
    open[p.a] = open[p.b] = false;
    const OutlineGap gap{ends[p.a].at, ends[p.b].at};
    if (gap.Length() >= kGapUnseen) report.joined.push_back(gap);
    // A line's end is moved onto the other end; two arcs keep their curves and get a line.
    const End* moved = dynamic_cast<TQelFeLine*>(ends[p.a].seg)   ? &ends[p.a]
                       : dynamic_cast<TQelFeLine*>(ends[p.b].seg) ? &ends[p.b]
                                                                  : nullptr;
    if (moved) {
      const TQelPoint to = moved == &ends[p.a] ? ends[p.b].at : ends[p.a].at;
      if (moved->isStart)
        moved->seg->SetLocation(to);
      else
        moved->seg->SetEndLocation(to);
      continue;
    }
    auto line = std::make_unique<TQelFeLine>(ends[p.a].at, ends[p.b].at, ends[p.a].seg->Shape());
    bridges.push_back(line.get());
    features.Add(std::move(line));
  }
  const auto named = [](const End&, const End&) { return kGapNamed; };
  for (const Pair& p : nearestFirst(loosePairs(ends, open, kGapNamed, named), ends.size()))
    report.remaining.push_back({ends[p.a].at, ends[p.b].at});
  return report;
}
