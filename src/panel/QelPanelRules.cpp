// The panel engine's two pure rules: the corner size of a frame and where a frame object stands.

#include "board/QelData.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>

int32_t TQelStepContainer::GetRoundedCornersSize(const TQelBox& AFrame) {
  constexpr int32_t kOpen = 20000000;  // a side without frame counts as 20 mm
  // In the order the smallest margin is looked for: S, W, N, E.
  std::array<int32_t, 4> m = {AFrame.S, AFrame.W, AFrame.N, AFrame.E};
  bool zero = false;
  for (int32_t& v : m)
    if (v == 0) v = kOpen, zero = true;
  // A frame on every side rounds by its second-smallest margin: the smallest may be a narrow
  // strip the corner must not eat into.
  if (!zero) *std::min_element(m.begin(), m.end()) = kOpen;
  return std::min(*std::min_element(m.begin(), m.end()) / 4, 5000000);
}

TQelPoint TQelStepContainer::FrameObjectLocation(const TQelBox& ABox,
                                                 TQelFramePlacementRefPoint RefPoint,
                                                 TQelPoint ADist,
                                                 int ACorner) {
  const int32_t cx = checkedAdd(ABox.W / 2, ABox.E / 2);
  const int32_t cy = checkedAdd(ABox.S / 2, ABox.N / 2);
  const bool west = ACorner == 0 || ACorner == 3;
  const bool south = ACorner == 0 || ACorner == 1;
  // Panel reference points measure inward, board reference points outward.
  bool boards = false;
  bool xCorner = true;
  bool yCorner = true;
  switch (RefPoint) {
    case FPRPPanelXCornerYCorner:
      break;
    case FPRPPanelXCornerYCenter:
      yCorner = false;
      break;
    case FPRPPanelXCenterYCorner:
      xCorner = false;
      break;
    case FPRPPanelXCenterYCenter:
      xCorner = yCorner = false;
      break;
    case FPRPBoardsXCornerYCorner:
      boards = true;
      break;
    case FPRPBoardsXCornerYCenter:
      boards = true, yCorner = false;
      break;
    case FPRPBoardsXCenterYCorner:
      boards = true, xCorner = false;
      break;
    case FPRPBoardsXCenterYCenter:
      boards = true, xCorner = yCorner = false;
      break;
  }
  int32_t x = 0;
  if (!xCorner)
    x = west ? checkedSub(cx, ADist.X) : checkedAdd(cx, ADist.X);
  else if (west)
    x = boards ? checkedSub(ABox.W, ADist.X) : checkedAdd(ABox.W, ADist.X);
  else
    x = boards ? checkedAdd(ABox.E, ADist.X) : checkedSub(ABox.E, ADist.X);
  int32_t y = 0;
  if (!yCorner)
    y = south ? checkedSub(cy, ADist.Y) : checkedAdd(cy, ADist.Y);
  else if (south)
    y = boards ? checkedSub(ABox.S, ADist.Y) : checkedAdd(ABox.S, ADist.Y);
  else
    y = boards ? checkedAdd(ABox.N, ADist.Y) : checkedSub(ABox.N, ADist.Y);
  return {x, y};
}
