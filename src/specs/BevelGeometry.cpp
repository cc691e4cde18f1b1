/*
 * Keeps a bevel's angle, width and end consistent with the board thickness. A setter clamps and
 * stores its value and, if that changed anything, Changed runs rule until no further value moves
 * or the pass limit is reached. The mode decides which value is the result: the end in bmAngle,
 * otherwise the angle.
 */
#include "specs/BevelGeometry.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr float kPi = 3.14159265358979f;
float radians(float deg) { return deg * kPi / 180.0f; }
float degrees(float rad) { return rad * 180.0f / kPi; }
// The boxes show 3 decimals but keep the value they were given; the rule computes in single
// precision, so a value that did not change compares equal.
double box3(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

TBevelGeometry::TBevelGeometry(int32_t thickUm) : fThick(thickUm <= 0 ? 1600 : thickUm) {}

QString TBevelGeometry::ThickText() const {
  return FormatFloat(QStringLiteral("0.0##"), fThick / 1000.0) + QStringLiteral(" mm");
}

bool TBevelGeometry::storeAngle(int32_t a) {
  a = std::clamp(a, kMinAngle, kMaxAngle);
  // Compared after clamping, so an out-of-range entry that lands on the current angle starts no
  // recalculation.
  if (a == fAngle) return false;
  fAngle = a;
  return true;
}

bool TBevelGeometry::storeWidth(double w) {
  w = box3(std::clamp(w, kMinWidth, WidthMax()));
  if (w == fWidth) return false;
  fWidth = w;
  return true;
}

bool TBevelGeometry::storeEnd(double e) {
  e = box3(std::clamp(e, 0.0, EndMax()));
  if (e == fEnd) return false;
  fEnd = e;
  return true;
}

void TBevelGeometry::SetAngle(int32_t a) {
  if (storeAngle(a)) Changed(bxAngle);
}
void TBevelGeometry::SetWidth(double w) {
  if (storeWidth(w)) Changed(bxWidth);
}
void TBevelGeometry::SetEnd(double e) {
  if (storeEnd(e)) Changed(bxEnd);
}

// Uses the store methods, not the setters, so changes are reported through out and Changed is not
// re-entered.
int TBevelGeometry::rule(Box changed, Box out[3]) {
  int n = 0;
  const float t = static_cast<float>(fThick) / 1000.0f;
  const float w = static_cast<float>(fWidth);
  if (mode == bmAngle) {
    // With 1.6 mm thickness, 45 degrees and width 0.5 the end is 1.6 - 2 * 0.5 = 0.6; a width of
    // 1.0 gives -0.4 and needs the correction below.
    float e = t - 2.0f * w * std::tan(radians(static_cast<float>(fAngle)));
    if (e < 0.0f || e > t) {
      e = e < 0.0f ? 0.0f : t;
      // The bevels just meet: adapt the input that was not typed.
      if (changed == bxWidth) {
        if (storeAngle(static_cast<int32_t>(Round(degrees(std::atan((t / 2.0f) / w)))))) out[n++] = bxAngle;
      } else if (storeWidth((t / 2.0f) / std::tan(radians(static_cast<float>(fAngle))))) {
        out[n++] = bxWidth;
      }
    }
    if (storeEnd(e)) out[n++] = bxEnd;
  } else {
    const float e = static_cast<float>(fEnd);
    // The same relation solved for the angle: thickness 1.6, end 0.6 and width 0.5 give atan(0.5 /
    // 0.5), 45 degrees.
    float a = degrees(std::atan(((t - e) / 2.0f) / w));
    if (a < kMinAngle || a > kMaxAngle) {
      a = a < kMinAngle ? static_cast<float>(kMinAngle) : static_cast<float>(kMaxAngle);
      if (changed == bxWidth) {
        if (storeEnd(t - 2.0f * w * std::tan(radians(a)))) out[n++] = bxEnd;
      } else if (storeWidth((t / 2.0f - e / 2.0f) / std::tan(radians(a)))) {
        out[n++] = bxWidth;
      }
    }
    if (storeAngle(static_cast<int32_t>(Round(a)))) out[n++] = bxAngle;
  }
  return n;
}

void TBevelGeometry::Changed(Box box) {
  std::deque<Box> pending{box};
  fPasses = 0;
  // Rounding the angle to whole degrees can shift the other values again, so kMaxPasses bounds the
  // loop.
  while (!pending.empty() && fPasses < kMaxPasses) {
    const Box current = pending.front();
    pending.pop_front();
    Box out[3];
    const int n = rule(current, out);
    ++fPasses;
    for (int i = 0; i < n; ++i) pending.push_back(out[i]);
  }
}
