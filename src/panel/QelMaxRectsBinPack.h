#pragma once

// Packing boards (or lock groups of boards) into the client area of a panel frame by the
// maximal-rectangles method. A greedy stage tries six choice rules once; when that leaves boards
// out, a search runs through every distinct order of the boxes until the caller stops it. The
// packer runs on a worker thread and hands its results over through TQelBinPackControl.

#include "geometry/QelBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class TQelMaxRectsBinPack;

enum class TQelFreeRectChoiceHeuristic : int {
  RectBestShortSideFit = 0,
  RectBestLongSideFit = 1,
  RectBestAreaFit = 2,
  RectBottomLeftRule = 3,
  RectContactPointRule = 4,
  RectLeftBottomRule = 5,
};

// What the packer shares with the thread that owns it and with the dialog watching it. Counters
// and flags are atomics; the two result lists and CurrentUtilization are written and read only
// while holding HandOff (the "allow update" flag is the mutex being free). Suspending is a pause
// gate: the packer waits on a condition variable until Resume, so no one polls.
class TQelBinPackControl {
public:
  std::atomic<int32_t> Iterations{0};
  std::atomic<double> Permutations{0};
  std::atomic<float> Utilization{0};
  std::atomic<bool> Interrupt{false};
  std::atomic<int32_t> LockedCount{0};
  std::atomic<bool> StopOnNewSolution{false};
  std::atomic<int32_t> SolutionsFound{0};
  std::atomic<bool> AllCombinationsTried{false};
  // Set by a caller without a worker: the packer ends after its greedy stage.
  bool FirstStageOnly = false;

  // Guarded by HandOff.
  std::mutex HandOff;
  float CurrentUtilization = 0;
  TQelListBox UsedRects;
  TQelListBox PrevUsedRects;
  // Called by the packer while it holds HandOff, on the worker thread: it must not lock HandOff.
  std::function<void(TQelMaxRectsBinPack&)> OnNewBestFit;

  bool Suspended() const;
  // Called by the packer: parks the worker until Resume (or RequestStop).
  void SuspendSelf();
  void Resume();
  // Interrupt and wake a parked worker, so BinPack returns with the best placement so far.
  void RequestStop();

private:
  mutable std::mutex fGateLock;
  std::condition_variable fGate;
  bool fSuspended = false;
};

class TQelMaxRectsBinPack {
public:
  TQelMaxRectsBinPack(int32_t Width, int32_t Heigth);

  // Packs InputRects: boxes with their lower-left corner at (0, 0) are sizes to place (E x N);
  // any other box is locked at its own position and placed first. Returns the rule of the best
  // placement; UsedRects then holds it, locked boxes first. InputRects comes back reordered with
  // the locked boxes appended. Runs until AThread.Interrupt is set (at once when everything fits
  // in the greedy stage or the boxes cannot all fit by area). Call once per packer.
  TQelFreeRectChoiceHeuristic BinPack(TQelListBox& InputRects, TQelBinPackControl& AThread);

  TQelListBox UsedRects() const;
  int32_t LockedCount() const { return FLockedCount; }
  int32_t AreaFitDivisor() const { return FAreaFitDivisor; }

  // The position one box of Width x Height gets under Method, with its primary and secondary
  // scores (lower is better); (0, 0, 0, 0) and 2147483647 twice when it fits nowhere. Public so
  // the choice rules can be checked on a prepared free list.
  struct TScored {
    TQelBox Box;
    int32_t Score1 = 2147483647;
    int32_t Score2 = 2147483647;
  };
  TScored ScoreBox(int32_t Width, int32_t Height, TQelFreeRectChoiceHeuristic Method) const;
  void PlaceBox(const TQelBox& B);
  const std::vector<TQelBox>& FreeRects() const { return FFreeRects; }

private:
  void ResetBin();
  void placeBox(const TQelBox& B, bool AForce);
  bool SplitFreeBox(const TQelBox& F, const TQelBox& U);
  void PruneFreeBoxes();
  int64_t ContactScore(int32_t x, int32_t y, int32_t w, int32_t h) const;
  void PlaceLockedRects(TQelListBox& AInput);
  void PackWithHeuristic(TQelListBox& AInput, TQelFreeRectChoiceHeuristic Method);
  TQelFreeRectChoiceHeuristic PackGreedy(TQelListBox& AInput);
  TQelFreeRectChoiceHeuristic SearchPermutations(TQelListBox& AInput);
  void SwapWithBest(std::vector<TQelBox>& ABest);
  bool PublishBestFit();
  void CountIteration();
  bool Interrupted() const;
  void SuspendThread();

  // Placed boxes by the coordinate of each of their edges, for the contact rule.
  struct ContactIndex {
    std::unordered_map<int64_t, std::vector<uint32_t>> byW, byE, byS, byN;
    size_t count = 0;  // FUsedRects[0, count) are indexed
  };
  const ContactIndex& contactIndex() const;
  void usedChanged() const;

  int32_t FAreaFitDivisor = 1;
  int32_t FBinWidth = 0;
  int32_t FBinHeight = 0;
  std::vector<TQelBox> FFreeRects;
  std::vector<TQelBox> FUsedRects;  // the working list while packing; the result afterwards
  TQelBinPackControl* FThread = nullptr;  // not owned
  int32_t FLockedCount = 0;
  std::vector<TQelBox> FLockedFreeRects;
  mutable ContactIndex fContact;
};

// The number of distinct orders of a list sorted by ascending area (boxes of equal area are
// alike): n! / (k1! k2! ...).
long double CountDistinctOrders(const TQelListBox& ASorted);
