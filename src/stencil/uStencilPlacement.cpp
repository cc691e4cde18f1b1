// Placement arithmetic of the stencil frame. Boxes can lie anywhere in the 32-bit plane, so sums of
// their extents are taken in 64 bits and only the result is narrowed.
#include "stencil/uStencilPlacement.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"

#include <cmath>
#include <utility>

namespace {

// Turns boxes and panel entries into move vectors and rebuilds the frame's cutting outline.
// BottomDataOffset and FrameMoveFor are two halves of one layout: they read the same edge
// distances and flags, so a sign changed in one needs the matching change in the other. Neither
// moves anything itself; the caller applies the result. FrameCuttingBox supplies the frame box for
// them from the same named sets that RoundFrameOutline replaces.
int64_t width(const TQelBox& b) { return int64_t(b.E) - b.W; }
int64_t height(const TQelBox& b) { return int64_t(b.N) - b.S; }
TQelPoint centre(const TQelBox& b) { return b.GetCenter(); }
TQelPoint narrowed(int64_t x, int64_t y) { return {checkedNarrow<int32_t>(x), checkedNarrow<int32_t>(y)}; }
// Half of an extent rounded as the frame-edge rule wants it: ties to even.
int64_t halfOf(int64_t v) { return int64_t(std::nearbyint(double(v) / 2.0)); }

const QString kCutting = QStringLiteral("CuttingOutside");

}  // namespace

int32_t WholeMmToNm(double Mm) {
  // NaN has to be refused here, since it would pass the range test below: NaN > 2147.0 is false.
  if (!std::isfinite(Mm)) throw ERangeError();
  const double whole = std::nearbyint(Mm);  // the default rounding mode: ties to even
  // 2147 mm gives 2,147,000,000 and fits in 32 bits; 2148 mm would not. The rounded value is
  // tested, so 2147.4 passes.
  if (std::abs(whole) > 2147.0) throw ERangeError();
  return int32_t(whole) * 1000000;
}

TQelPoint BottomDataOffset(const TQelBox& F, const TQelBox& D, const StencilPlacementSettings& s) {
  int64_t x = 0, y = 0;
  if (!s.center) {
    const int64_t yt = WholeMmToNm(s.frameTopMm), yb = WholeMmToNm(s.frameBottomMm);
    if (!s.horizontal) {
      // With farthest, a distance runs from the frame edge to the far side of the data next to it.
      // Frame height 500, data height 100 and two distances of 150 give 300 - 500 - 100 = -300:
      // top data at 0 to 100, frame at -350 to 150, bottom data at -300 to -200.
      y = s.farthest ? yt + yb - height(F) - height(D) : yt + yb - height(F) + height(D);
      if (s.swap) y = -y;
    } else {
      x = s.farthest ? width(F) + width(D) - yt - yb : width(F) - width(D) - yt - yb;
      if (s.swap) x = -x;
    }
  } else {
    const int64_t gap = WholeMmToNm(s.spacingMm);
    if (!s.horizontal)
      y = -(height(D) + gap);
    else  // the board outline puts the bottom data right of the top data, the paste data left
      x = s.byBoard ? width(D) + gap : -(width(D) + gap);
    if (s.swap) (s.horizontal ? x : y) = -(s.horizontal ? x : y);
  }
  return narrowed(x, y);
}

TQelPoint FrameMoveFor(const TQelBox& F, const TQelBox& D, const StencilPlacementSettings& s) {
  const TQelPoint cF = centre(F), cD = centre(D);
  // The offsets are subtracted because they place the data within the frame: a positive X offset
  // moves the frame left, so the data lies right of its centre.
  if (s.center)
    return narrowed(int64_t(cD.X) - cF.X - WholeMmToNm(s.offsetXMm), int64_t(cD.Y) - cF.Y - WholeMmToNm(s.offsetYMm));
  const int64_t across = WholeMmToNm(s.frameXMm), yt = WholeMmToNm(s.frameTopMm);
  if (!s.horizontal) {
    const int64_t x = int64_t(cD.X) - cF.X - across;
    const int64_t top = cF.Y + halfOf(height(F)), bottom = cF.Y - halfOf(height(F));
    int64_t y;
    if (!s.swap)
      y = (s.farthest ? D.S : D.N) - top + yt;
    else
      y = (s.farthest ? D.N : D.S) - bottom - yt;
    return narrowed(x, y);
  }
  const int64_t y = int64_t(cD.Y) - cF.Y - across;
  // Without swap the frame's west edge ends yt left of the chosen data edge. With D.E = 100, yt =
  // 150 and F.W = -250 the move is 100 - 150 + 250 = 200, which puts that edge at -50.
  int64_t x;
  if (!s.swap)
    x = int64_t(s.farthest ? D.E : D.W) - yt - F.W;
  else
    x = int64_t(s.farthest ? D.W : D.E) + yt - F.E;
  return narrowed(x, y);
}

int DefaultEdgeOffsetMm(int64_t SizeNm) {
  // 125 mm gives 12.5 + 5 = 17.5, rounded to 18, so 180 mm; 135 mm gives 18.5, which also rounds
  // to 18.
  return 10 * int(std::nearbyint(double(SizeNm) / 10000000.0 + 5.0));
}

FrameEdgeOffsetLabels EdgeOffsetLabels(bool Horizontal, bool Swap) {
  FrameEdgeOffsetLabels l;
  if (Horizontal) {
    l.across = QStringLiteral("Y offset");
    l.top = QStringLiteral("X offset\r\nleft");
    l.bottom = QStringLiteral("X offset\r\nright");
  } else {
    l.across = QStringLiteral("X offset");
    l.top = QStringLiteral("Y offset\r\ntop");
    l.bottom = QStringLiteral("Y offset\r\nbottom");
  }
  // An entry stays with its data set, so when the sets change sides the captions change places.
  if (Swap) std::swap(l.top, l.bottom);
  return l;
}

TQelPoint QuarterTurn(TQelPoint P) { return {checkedNeg(P.Y), P.X}; }

TQelBox FrameCuttingBox(TQelLayerItem& Frame) {
  TQelBox box = TQelBox::Cleared();
  bool any = false;
  for (qsizetype s = 0; s < Frame.FSets.Count(); ++s) {
    TQelSetItem* set = Frame.FSets.GetItem(s);
    if (set->Name() != kCutting || set->FeatureCount() == 0) continue;
    box.Union(set->CalculateBoundingBox(false));
    any = true;
  }
  return any ? box : Frame.CalculateBoundingBox(false);
}

bool RoundFrameOutline(TQelLayerItem& Frame, int32_t r) {
  const TQelBox b = Frame.CalculateBoundingBox(false);
  TQelShape* brush = nullptr;
  bool found = false;
  for (qsizetype s = 0; s < Frame.FSets.Count() && !found; ++s) {
    TQelSetItem* set = Frame.FSets.GetItem(s);
    if (set->Name() != kCutting) continue;
    found = true;
    // Read now, because the features that refer to the brush are deleted below. Without one, the
    // shape tagged 90 is used, or else a new brush with that tag.
    if (set->FeatureCount() > 0) brush = set->FFeatures.GetItem(set->FeatureCount() - 1)->Shape();
  }
  if (!found) return false;
  if (!brush) brush = Frame.FShapes.GetItemByTag(90);
  if (!brush) {
    auto b = std::make_unique<TQelShBrush>(10000, ShRound, 0.0f);
    b->SetTag(90);
    brush = Frame.FShapes.Add(std::move(b));
  }
  // Deleting from the end keeps the indexes still to be visited valid.
  for (qsizetype s = Frame.FSets.Count() - 1; s >= 0; --s)
    if (Frame.FSets.GetItem(s)->Name() == kCutting) Frame.FSets.Delete(s);

  const TQelPoint sw = b.SW(), nw = b.NW(), ne = b.NE(), se = b.SE();
  auto at = [](TQelPoint p, int32_t dx, int32_t dy) { return TQelPoint(checkedAdd(p.X, dx), checkedAdd(p.Y, dy)); };
  auto set = std::make_unique<TQelSetItem>(0, kCutting);
  auto line = [&](TQelPoint a, TQelPoint e) { set->AddFeature(std::make_unique<TQelFeLine>(a, e, brush)); };
  auto arc = [&](TQelPoint a, TQelPoint e, TQelPoint c) { set->AddFeature(std::make_unique<TQelFeArc>(a, e, c, true, brush)); };
  // Each piece starts where the last one ended, and the final arc returns to the first point. For
  // a box from (0, 0) to (100, 100) and r = 10, this line runs from (0, 10) to (0, 90), and the
  // arc goes on to (10, 100) around (10, 90).
  line(at(sw, 0, r), at(nw, 0, -r));
  arc(at(nw, 0, -r), at(nw, r, 0), at(nw, r, -r));
  line(at(nw, r, 0), at(ne, -r, 0));
  arc(at(ne, -r, 0), at(ne, 0, -r), at(ne, -r, -r));
  line(at(ne, 0, -r), at(se, 0, r));
  arc(at(se, 0, r), at(se, -r, 0), at(se, -r, r));
  line(at(se, -r, 0), at(sw, r, 0));
  arc(at(sw, r, 0), at(sw, 0, r), at(sw, r, r));
  Frame.FSets.Add(std::move(set));
  Frame.CalculateBoundingBox(true);
  return true;
}
