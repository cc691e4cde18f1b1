#pragma once

// Which features of a list a box meets, found without testing every feature: zoomed into a large
// board, a redraw then costs what is on the screen rather than what is on the board. A grid of
// cells holds each feature in the cell of its south-west corner; features wider or taller than a
// few cells, and boxes turned inside out, are kept apart and always offered. The index keeps only
// feature indexes and a 64-bit digest of the boxes in order, by which it knows when the list has
// changed under it (matches); which objects carry the boxes does not matter to it.

#include "geometry/QelBase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class TQelListFeature;

class FeatureGrid {
public:
  explicit FeatureGrid(const TQelListFeature& AList);

  // Whether the list's boxes are those the grid was built over, one for one.
  bool matches(const TQelListFeature& AList) const;

  // The indexes, ascending, of the features of AList (the list the grid matches) whose box may
  // meet ABox (edges touching count): every one that does, and perhaps a few more. AMarks is the
  // caller's scratch, so that threads may ask at once.
  void candidates(const TQelListFeature& AList,
                  const TQelBox& ABox,
                  std::vector<uint64_t>& AMarks,
                  std::vector<uint32_t>& AResult) const;

private:
  static uint64_t digest(const TQelListFeature& AList);

  qsizetype fCount = 0;
  uint64_t fDigest = 0;                        // of the boxes in list order
  std::vector<uint32_t> fCellStart;            // fCells + 1 offsets into fCellItems
  std::vector<uint32_t> fCellItems;            // feature indexes, ascending within a cell
  std::vector<uint32_t> fApart;                // wide, tall or inside-out boxes, ascending
  int64_t fOriginX = 0, fOriginY = 0;          // south-west of the corners' extent
  int64_t fCellW = 1, fCellH = 1;              // nanometres
  int fNx = 0, fNy = 0;
  int64_t fReachW = 0, fReachH = 0;            // the largest width and height in the cells
};

// The grids of the lists a visitor draws, shared with the visitors of its bands. A grid is checked
// against its list once a draw (a draw's number, counted by the visitor), rebuilt when the list
// has changed, and dropped when a draw passes its list by.
//
// Checking a long list reads every feature's box, which costs more than drawing a zoomed-in view
// of it; a draw may therefore take a grid it built before at once and leave the check for later
// (deferred): the bands that finish first take the waiting checks (runChecks), and the draw takes
// the rest before its picture counts (settled). Where a list changed, the grid is dropped and the
// draw is done again.
class FeatureGridCache {
public:
  // The grid over AList, checked in draw ADraw (0: checked on every call); null for a list short
  // enough to test box by box.
  const FeatureGrid* grid(const TQelListFeature& AList, uint64_t ADraw, bool ADeferCheck = false);
  // Runs the checks waiting, until none is left; threads may run them at once.
  void runChecks();
  // Runs what checks still wait; false when a grid handed out in draw ADraw was wrong for its list
  // (it is dropped, and the next draw builds it again).
  bool settled(uint64_t ADraw);
  // Forgets the checks waiting: the draw that asked for them stopped half-way.
  void abandonChecks();
  // Frees the grids of lists not drawn since draw ADraw.
  void dropUnusedBefore(uint64_t ADraw);

  // Fewer features than this are tested one by one.
  static constexpr qsizetype kMinFeatures = 256;
  // Lists at least this long have their check deferred when the draw allows it.
  static constexpr qsizetype kDeferredCheck = qsizetype(1) << 15;

private:
  struct Entry {
    std::unique_ptr<FeatureGrid> grid;
    uint64_t checked = 0;
    bool wrong = false;  // a deferred check found the list changed
  };
  std::mutex fMutex;
  std::unordered_map<const TQelListFeature*, Entry> fEntries;  // lists owned by their sets
  std::vector<const TQelListFeature*> fWaiting;  // deferred checks, of lists drawn in this draw
};
