#pragma once

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <vector>

class TQelFeature;
class TQelListFeature;

// Loose ends of a drawn board outline, and the short lines that close the gaps between them.
struct OutlineGap {
  TQelPoint from;
  TQelPoint to;
  int64_t Length() const;  // nanometres, rounded
  QString AsText() const;  // "0.28 mm between (x, y) and (x, y)": where the user looks for it
};

struct OutlineGapReport {
  std::vector<OutlineGap> joined;
  std::vector<OutlineGap> remaining;  // ends nearer each other than kGapNamed, left open
};

// What the automatic contour made of a drawn outline (TQelStepItem::AutoContour).
struct AutoContourReport {
  OutlineGapReport gaps;
  QString why;  // when no contour came of the drawing: why not, as "it does not close"
};

// Ends closer than this are one point written with different rounding: joined without a word.
constexpr int32_t kGapUnseen = 1000;
// Ends within kGapSame of each other are one point to the chain sort.
constexpr int32_t kGapSame = 100000;
// Exports that round every segment's end on its own leave ends up to about a quarter millimetre
// apart, and every viewer draws such an outline closed. A gap under 0.3 mm is far narrower than
// the smallest cutter a contour gets (0.8 mm), so the milled edge cannot follow it anyway.
constexpr int32_t kGapJoined = 300000;
// A gap no wider than the pen the outline is drawn with is covered by the strokes' own ink: every
// viewer shows it closed, however wide the pen. A pen this wide is no outline any longer.
constexpr int32_t kGapPenMax = 800000;
// Ends further apart than this are an opening in the drawing, not a slip of the pen.
constexpr int32_t kGapNamed = 1000000;

// The widest gap two strokes' ends are joined across: kGapJoined, or the wider of the two pens
// when that is wider (up to kGapPenMax).
int32_t OutlineGapLimit(const TQelFeature& A, const TQelFeature& B);

// Closes every gap between two ends of segments that are at most OutlineGapLimit apart but do not
// meet exactly, nearest first, each end joined once: a line's end is moved onto the other end;
// between two arcs a line is added (with the first arc's brush), appended to `features` (owned
// there) and listed in `bridges`. Only lines and arcs take part.
OutlineGapReport JoinOutlineGaps(TQelListFeature& features,
                                 std::vector<const TQelFeature*>& bridges);
