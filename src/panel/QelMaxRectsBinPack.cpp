#include "panel/QelMaxRectsBinPack.h"

#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

constexpr int32_t kNoScore = 2147483647;
constexpr int kRuleCount = 6;

TQelFreeRectChoiceHeuristic ruleOf(int h) { return static_cast<TQelFreeRectChoiceHeuristic>(h); }

bool isFree(const TQelBox& b) { return b.W == 0 && b.S == 0; }

bool inside(const TQelBox& a, const TQelBox& b) { return a.W >= b.W && a.S >= b.S && a.E <= b.E && a.N <= b.N; }

int64_t width64(const TQelBox& b) { return int64_t(b.E) - b.W; }
int64_t height64(const TQelBox& b) { return int64_t(b.N) - b.S; }

int64_t commonLength(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  if (b0 > a1 || a0 > b1) return 0;
  return std::min(a1, b1) - std::max(a0, b0);
}

int64_t boundingArea(const std::vector<TQelBox>& v) {
  if (v.empty()) return 0;
  TQelBox r = TQelBox::Cleared();
  for (const TQelBox& b : v) r.Union(b);
  return width64(r) * height64(r);
}

// How the greedy stage ranks its six results: more boards placed, then the smaller bounding box
// of them all. A panel is ordered by the number of boards it carries, so four small boards beat
// three large ones though the three fill more of the frame. The order search ranks by the count
// alone.
bool placesMore(const std::vector<TQelBox>& a, const std::vector<TQelBox>& b) {
  return a.size() > b.size() || (a.size() == b.size() && boundingArea(a) < boundingArea(b));
}

double totalArea(const std::vector<TQelBox>& v) {
  double sum = 0;
  for (const TQelBox& b : v) sum += double(width64(b) * height64(b));
  return sum;
}

std::vector<TQelBox> boxesOf(const TQelListBox& l) {
  std::vector<TQelBox> v;
  v.reserve(size_t(l.Count()));
  for (qsizetype i = 0; i < l.Count(); ++i) v.push_back(l.GetBox(i));
  return v;
}

void assign(TQelListBox& l, const std::vector<TQelBox>& v, size_t from = 0) {
  l.Clear();
  for (size_t i = from; i < v.size(); ++i) l.Add(v[i]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelBinPackControl

bool TQelBinPackControl::Suspended() const {
  std::lock_guard lock(fGateLock);
  return fSuspended;
}

// A stop requested while the worker was still searching must not leave it parked for good: the
// gate stays open once Interrupt is set (RequestStop sets it before taking the gate's lock).
void TQelBinPackControl::SuspendSelf() {
  std::unique_lock lock(fGateLock);
  fSuspended = true;
  fGate.wait(lock, [this] { return !fSuspended || Interrupt; });
  fSuspended = false;
}

void TQelBinPackControl::Resume() {
  {
    std::lock_guard lock(fGateLock);
    fSuspended = false;
  }
  fGate.notify_all();
}

void TQelBinPackControl::RequestStop() {
  Interrupt = true;
  Resume();
}

// ---------------------------------------------------------------------------------------------
// TQelMaxRectsBinPack

TQelMaxRectsBinPack::TQelMaxRectsBinPack(int32_t Width, int32_t Heigth) : FBinWidth(Width), FBinHeight(Heigth) {
  // The area rule's score must fit 32 bits; bins beyond 2147483647 nm² scale it down.
  FAreaFitDivisor = checkedNarrow<int32_t>(checkedMul<int64_t>(Width, Heigth) / 2147483647 + 1);
  ResetBin();
}

TQelListBox TQelMaxRectsBinPack::UsedRects() const {
  TQelListBox l;
  assign(l, FUsedRects);
  return l;
}

void TQelMaxRectsBinPack::ResetBin() {
  usedChanged();
  if (FLockedCount == 0) {
    FUsedRects.clear();
    FFreeRects.assign(1, TQelBox(0, 0, FBinWidth, FBinHeight));
  } else {
    FUsedRects.resize(size_t(FLockedCount));
    FFreeRects = FLockedFreeRects;
  }
}

void TQelMaxRectsBinPack::PlaceBox(const TQelBox& B) { placeBox(B, false); }

// A box with E = 0 is how a failed scoring comes back and is ignored; locked boxes are forced in,
// since they are counted as placed whatever their coordinates.
void TQelMaxRectsBinPack::placeBox(const TQelBox& B, bool AForce) {
  if (B.E == 0 && !AForce) return;
  // Boxes the splits append are not visited again: the loop only goes down from the old end.
  for (size_t i = FFreeRects.size(); i-- > 0;) {
    if (SplitFreeBox(FFreeRects[i], B)) FFreeRects.erase(FFreeRects.begin() + ptrdiff_t(i));
  }
  PruneFreeBoxes();
  FUsedRects.push_back(B);
}

// Boxes that only touch F along an edge split it too; such a split hands back a copy of F at the
// end of the list, which changes which position wins a tie later on.
bool TQelMaxRectsBinPack::SplitFreeBox(const TQelBox& AF, const TQelBox& U) {
  if (U.N < AF.S || U.S > AF.N || U.E < AF.W || U.W > AF.E) return false;
  const TQelBox F = AF;  // AF refers into the list that grows below
  if (F.S < U.S && U.S < F.N) FFreeRects.emplace_back(F.W, F.S, F.E, U.S);
  if (U.N < F.N) FFreeRects.emplace_back(F.W, U.N, F.E, F.N);
  if (F.W < U.W && U.W < F.E) FFreeRects.emplace_back(F.W, F.S, U.W, F.N);
  if (U.E < F.E) FFreeRects.emplace_back(U.E, F.S, F.E, F.N);
  return true;
}

void TQelMaxRectsBinPack::PruneFreeBoxes() {
  size_t i = 0;
  while (i + 1 < FFreeRects.size()) {
    bool iDeleted = false;
    size_t j = i + 1;
    while (j < FFreeRects.size()) {
      if (inside(FFreeRects[i], FFreeRects[j])) {
        FFreeRects.erase(FFreeRects.begin() + ptrdiff_t(i));
        iDeleted = true;
        break;
      }
      if (inside(FFreeRects[j], FFreeRects[i]))
        FFreeRects.erase(FFreeRects.begin() + ptrdiff_t(j));
      else
        ++j;
    }
    if (!iDeleted) ++i;
  }
}

// Boxes are only appended between resets and swaps, so the index catches up with the tail; every
// other change of the used list drops it (usedChanged).
const TQelMaxRectsBinPack::ContactIndex& TQelMaxRectsBinPack::contactIndex() const {
  if (fContact.count > FUsedRects.size()) usedChanged();
  for (; fContact.count < FUsedRects.size(); ++fContact.count) {
    const TQelBox& P = FUsedRects[fContact.count];
    const auto i = uint32_t(fContact.count);
    fContact.byW[P.W].push_back(i);
    fContact.byE[P.E].push_back(i);
    fContact.byS[P.S].push_back(i);
    fContact.byN[P.N].push_back(i);
  }
  return fContact;
}

void TQelMaxRectsBinPack::usedChanged() const {
  if (fContact.count == 0) return;
  for (auto* m : {&fContact.byW, &fContact.byE, &fContact.byS, &fContact.byN}) m->clear();
  fContact.count = 0;
}

int64_t TQelMaxRectsBinPack::ContactScore(int32_t x, int32_t y, int32_t w, int32_t h) const {
  const int64_t x1 = int64_t(x) + w, y1 = int64_t(y) + h;
  int64_t score = 0;
  if (x == 0 || x1 == FBinWidth) score += h;
  if (y == 0 || y1 == FBinHeight) score += w;
  if (FUsedRects.size() < 64) {  // a walk is cheaper than the index for a few boxes
    for (const TQelBox& P : FUsedRects) {
      if (P.W == x1 || P.E == x) score += commonLength(P.S, P.N, y, y1);
      if (P.S == y1 || P.N == y) score += commonLength(P.W, P.E, x, x1);
    }
    return score;
  }
  // Only the placed boxes with an edge on one of the candidate's four lines can touch it; the
  // index finds them without walking the whole list, which made the contact rule quadratic in
  // the boxes placed. A box with both of its edges on the lines is counted once, as by a walk.
  const ContactIndex& index = contactIndex();
  const auto each = [](const std::unordered_map<int64_t, std::vector<uint32_t>>& m, int64_t key, auto&& f) {
    const auto it = m.find(key);
    if (it != m.end())
      for (const uint32_t i : it->second) f(i);
  };
  each(index.byW, x1, [&](uint32_t i) {
    const TQelBox& P = FUsedRects[i];
    score += commonLength(P.S, P.N, y, y1);
  });
  each(index.byE, x, [&](uint32_t i) {
    const TQelBox& P = FUsedRects[i];
    if (P.W != x1) score += commonLength(P.S, P.N, y, y1);
  });
  each(index.byS, y1, [&](uint32_t i) {
    const TQelBox& P = FUsedRects[i];
    score += commonLength(P.W, P.E, x, x1);
  });
  each(index.byN, y, [&](uint32_t i) {
    const TQelBox& P = FUsedRects[i];
    if (P.S != y1) score += commonLength(P.W, P.E, x, x1);
  });
  return score;
}

TQelMaxRectsBinPack::TScored TQelMaxRectsBinPack::ScoreBox(int32_t Width, int32_t Height,
                                                           TQelFreeRectChoiceHeuristic Method) const {
  using H = TQelFreeRectChoiceHeuristic;
  TScored r;
  bool found = false;
  int64_t best1 = std::numeric_limits<int64_t>::max(), best2 = std::numeric_limits<int64_t>::max();
  int64_t bestContact = -1;
  for (const TQelBox& F : FFreeRects) {
    const int64_t fw = width64(F), fh = height64(F);
    // Turned first, so on a tie the quarter turn wins.
    const std::pair<int32_t, int32_t> orientations[2] = {{Height, Width}, {Width, Height}};
    for (const auto& [pw, ph] : orientations) {
      if (pw > fw || ph > fh) continue;
      const int64_t lh = fw - pw, lv = fh - ph;
      const int64_t shortSide = std::min(lh, lv), longSide = std::max(lh, lv);
      int64_t s1 = 0, s2 = 0;
      bool better = false;
      switch (Method) {
        case H::RectBestShortSideFit: s1 = shortSide, s2 = longSide; break;
        case H::RectBestLongSideFit: s1 = longSide, s2 = shortSide; break;
        case H::RectBestAreaFit: s1 = fw * fh - int64_t(Width) * Height, s2 = shortSide; break;
        case H::RectBottomLeftRule: s1 = int64_t(F.S) + ph, s2 = F.W; break;
        case H::RectLeftBottomRule: s1 = int64_t(F.W) + pw, s2 = F.S; break;
        case H::RectContactPointRule: {
          const int64_t c = ContactScore(F.W, F.S, pw, ph);
          better = c > bestContact;
          if (better) bestContact = c;
          s1 = -c;
          s2 = 0;
          break;
        }
      }
      if (Method != H::RectContactPointRule) {
        better = s1 < best1 || (s1 == best1 && s2 < best2);
        if (better) best1 = s1, best2 = s2;
      }
      if (!better) continue;
      found = true;
      r.Box = TQelBox(F.W, F.S, checkedNarrow<int32_t>(int64_t(F.W) + pw), checkedNarrow<int32_t>(int64_t(F.S) + ph));
      if (Method == H::RectBestAreaFit)
        r.Score1 = checkedNarrow<int32_t>(s1 / FAreaFitDivisor);
      else
        r.Score1 = checkedNarrow<int32_t>(s1);
      r.Score2 = Method == H::RectContactPointRule ? kNoScore : checkedNarrow<int32_t>(s2);
    }
  }
  if (!found) return TScored{};
  return r;
}

void TQelMaxRectsBinPack::PlaceLockedRects(TQelListBox& AInput) {
  FLockedCount = 0;
  for (qsizetype i = AInput.Count(); i-- > 0;) {
    const TQelBox b = AInput.GetBox(i);
    if (isFree(b)) continue;
    placeBox(b, true);
    AInput.Delete(i);
    ++FLockedCount;
  }
  if (FLockedCount > 0) FLockedFreeRects = FFreeRects;
}

void TQelMaxRectsBinPack::PackWithHeuristic(TQelListBox& AInput, TQelFreeRectChoiceHeuristic Method) {
  std::vector<TQelBox> input = boxesOf(AInput);
  const size_t target = input.size() + size_t(FLockedCount);
  while (FUsedRects.size() < target) {
    const size_t first = FUsedRects.size() - size_t(FLockedCount);  // the first waiting box
    size_t chosen = input.size();
    TScored best;
    for (size_t k = first; k < input.size(); ++k) {
      const TScored s = ScoreBox(input[k].E, input[k].N, Method);
      if (s.Box.E == 0 && s.Score1 == kNoScore) continue;  // fits nowhere
      if (chosen == input.size() || s.Score1 < best.Score1 || (s.Score1 == best.Score1 && s.Score2 < best.Score2)) {
        chosen = k;
        best = s;
      }
    }
    if (chosen == input.size()) break;
    std::swap(input[chosen], input[first]);
    const size_t before = FUsedRects.size();
    PlaceBox(best.Box);
    if (FUsedRects.size() == before) break;  // a degenerate box at the origin: no progress
  }
  assign(AInput, input);
}

TQelFreeRectChoiceHeuristic TQelMaxRectsBinPack::PackGreedy(TQelListBox& AInput) {
  std::vector<TQelBox> best(FUsedRects.begin(), FUsedRects.begin() + FLockedCount);
  auto result = TQelFreeRectChoiceHeuristic::RectBestShortSideFit;
  for (int h = 0; h < kRuleCount; ++h) {
    PackWithHeuristic(AInput, ruleOf(h));
    const bool replace = h == 0 || placesMore(FUsedRects, best);
    bool stop = false;
    if (replace) {
      PublishBestFit();
      SwapWithBest(best);
      result = ruleOf(h);
      stop = AInput.Count() == 1;
    }
    ResetBin();
    if (stop) break;
  }
  FUsedRects = std::move(best);
  usedChanged();
  return result;
}

void TQelMaxRectsBinPack::SwapWithBest(std::vector<TQelBox>& ABest) {
  std::swap(FUsedRects, ABest);
  usedChanged();
}

void TQelMaxRectsBinPack::CountIteration() {
  if (FThread) ++FThread->Iterations;
}

bool TQelMaxRectsBinPack::Interrupted() const { return FThread && FThread->Interrupt; }

void TQelMaxRectsBinPack::SuspendThread() {
  if (FThread) FThread->SuspendSelf();
}

TQelFreeRectChoiceHeuristic TQelMaxRectsBinPack::SearchPermutations(TQelListBox& AInput) {
  std::vector<TQelBox> best = std::move(FUsedRects);
  FUsedRects.assign(best.begin(), best.begin() + FLockedCount);
  usedChanged();
  auto result = TQelFreeRectChoiceHeuristic::RectBestShortSideFit;
  while (!Interrupted()) {
    // The ascending list is walked from its end, so the first order places the largest first.
    const std::vector<TQelBox> order = boxesOf(AInput);
    bool stopped = false;
    for (int h = 0; h < kRuleCount && !stopped; ++h) {
      bool failed = false;
      for (size_t i = order.size(); i-- > 0;) {
        const TScored s = ScoreBox(order[i].E, order[i].N, ruleOf(h));
        if (s.Box.E > 0) {
          PlaceBox(s.Box);
          continue;
        }
        // An attempt that places as many boxes as the best takes its place: the dialog then
        // shows the placement the search last reached.
        if (FUsedRects.size() >= best.size()) {
          PublishBestFit();
          SwapWithBest(best);
          result = ruleOf(h);
        }
        CountIteration();
        ResetBin();
        failed = true;
        break;
      }
      if (failed || FUsedRects.size() <= size_t(FLockedCount)) continue;
      result = ruleOf(h);
      if (PublishBestFit()) {
        ++FThread->SolutionsFound;
        if (FThread->StopOnNewSolution) SuspendThread();
      }
      if (Interrupted()) {
        stopped = true;
        break;
      }
      SwapWithBest(best);
      CountIteration();
      ResetBin();
    }
    if (stopped) break;
    if (AInput.NextPermutation() == 0) {
      FThread->AllCombinationsTried = true;
      SuspendThread();
    }
  }
  // On equal counts the working list stays: after a stop on a complete placement it is the one
  // the dialog was shown last.
  if (best.size() > FUsedRects.size()) FUsedRects = std::move(best);
  usedChanged();
  return result;
}

// Hands the working list to the dialog when it is news. Only the boxes after the locked ones are
// compared and handed over: the locked ones never change, and comparing them against a list that
// lacks them made every repeat of a known placement count as a new solution.
bool TQelMaxRectsBinPack::PublishBestFit() {
  if (!FThread || FThread->Interrupt) return false;
  std::unique_lock lock(FThread->HandOff, std::try_to_lock);
  const bool busy = !lock.owns_lock();  // the dialog is reading at this moment
  if (busy) lock.lock();
  TQelListBox working;
  assign(working, FUsedRects, size_t(FLockedCount));
  if (!busy && FThread->PrevUsedRects.Count() > 0) {
    TQelListBox prev = FThread->PrevUsedRects, mine = working;
    if (prev.Colocated(mine)) return false;
  }
  FThread->CurrentUtilization = float(totalArea(FUsedRects) / FBinWidth / FBinHeight);
  FThread->UsedRects = working;
  FThread->PrevUsedRects = working;
  if (FThread->OnNewBestFit) FThread->OnNewBestFit(*this);
  return true;
}

TQelFreeRectChoiceHeuristic TQelMaxRectsBinPack::BinPack(TQelListBox& InputRects, TQelBinPackControl& AThread) {
  FThread = &AThread;
  const float utilization = float(totalArea(boxesOf(InputRects)) / FBinWidth / FBinHeight);
  PlaceLockedRects(InputRects);
  auto result = PackGreedy(InputRects);
  const bool done = utilization > 1 || FUsedRects.size() == size_t(InputRects.Count() + FLockedCount);
  AThread.Utilization = utilization;
  // Set, never cleared: a stop requested during the greedy stage must not be lost, or the search
  // would start with nobody left to end it.
  if (done || AThread.FirstStageOnly) AThread.Interrupt = true;
  AThread.LockedCount = FLockedCount;
  AThread.Iterations = kRuleCount;
  if (!AThread.Interrupt) {
    InputRects.SortByAreaAscending();
    AThread.Permutations = double(CountDistinctOrders(InputRects) * AThread.Iterations + AThread.Iterations);
    result = SearchPermutations(InputRects);
  }
  for (int32_t i = 0; i < FLockedCount; ++i) InputRects.Add(FUsedRects[size_t(i)]);
  return result;
}

long double CountDistinctOrders(const TQelListBox& ASorted) {
  long double n = 1;
  int64_t run = 1;
  for (qsizetype i = 1; i < ASorted.Count(); ++i) {
    n *= (long double)(i + 1);
    if (ASorted.GetBox(i).GetArea() == ASorted.GetBox(i - 1).GetArea()) {
      ++run;
      n /= (long double)run;
    } else {
      run = 1;
    }
  }
  return n;
}
