/*
 * Converts stencil sizes between field texts and nanometres and works out the frames that have no
 * fixed size. SizeFieldToNm reads one field by itself; SizeCampaignFrame reads two, fills gaps
 * from the data, may ask before shrinking, and writes the result back through SizeFieldText.
 * SizeRegistrationFrame uses no texts: two tooling holes and the board box give it size and pads.
 * The two frame sizers add in 64 bits and narrow at the end, and no state is kept between calls.
 */
#include "stencil/uStencilFrameSize.h"

#include "platform/Checked.h"
#include "platform/UserFormat.h"
#include "stencil/uStencilTypes.h"

#include <cmath>

namespace {

constexpr int64_t kMm = 1000000;

}  // namespace

QString SizeFieldText(int64_t Nm) {
  return FormatFloat(QStringLiteral("0.00"), double(Nm) / kMm, userFormat());
}

QString FrameSizeText(double Mm) {
  return FormatFloat(QStringLiteral("0.##"), Mm, userFormat());
}

bool SizeFieldToNm(const QString& Text, char Axis, int32_t& Nm, QString& Error) {
  Error.clear();
  if (Text.trimmed().isEmpty()) return false;
  double mm = 0;
  const bool ok = ReadStencilSizeMm(Text, mm);
  // Stencils stay within 2 m: the limit keeps every frame computation inside 32 bits.
  if (!ok || !(mm >= 1.0 && mm <= 2000.0)) {
    Error = QStringLiteral("Value for %1 not a valid number.").arg(QLatin1Char(Axis));
    return false;
  }
  // 2,000 mm is 2,000,000,000 nm, just under the 32-bit limit of 2,147,483,647, so the cast is
  // only valid after the range check.
  Nm = int32_t(std::llround(mm * kMm));
  return true;
}

bool SizeCampaignFrame(QString& XText,
                       QString& YText,
                       TQelPoint DataSize,
                       const std::function<bool()>& AcceptClamp,
                       TQelPoint& Size,
                       QString& Error) {
  Error.clear();
  int64_t v[2] = {0, 0};
  const QString* texts[2] = {&XText, &YText};
  for (int i = 0; i < 2; ++i) {
    if (texts[i]->trimmed().isEmpty()) continue;
    double mm = 0;
    const bool ok = ReadStencilSizeMm(*texts[i], mm);
    // The negated comparison also rejects NaN, which a plain "greater than 2000" test would let
    // through.
    if (!ok || !(std::abs(mm) <= 2000.0)) {
      Error = QStringLiteral("Value for %1 not a valid number.").arg(QLatin1Char(i == 0 ? 'x' : 'y'));
      return false;
    }
    // Campaign sizes are whole millimetres: 120.4 becomes 120, and 0.4 becomes 0, which then
    // counts as an empty field.
    v[i] = int64_t(std::nearbyint(mm)) * kMm;
  }
  int64_t w = v[0], h = v[1];
  // One missing side discards the other as well: 120 by empty with data of 80 x 50 mm gives 100 x
  // 70, not 120 x 70.
  if (w == 0 || h == 0) {
    if (DataSize.X != 0 || DataSize.Y != 0) {
      w = int64_t(DataSize.X) + 20 * kMm;
      h = int64_t(DataSize.Y) + 20 * kMm;
    } else {
      w = 200 * kMm;
      h = 150 * kMm;
    }
  }
  if (std::max(w, h) > 200 * kMm || (w > 150 * kMm && h > 150 * kMm)) {
    if (!AcceptClamp || !AcceptClamp()) return false;
    // The longer side gets the 200 mm limit, so 180 x 160 becomes 180 x 150. A refusal returns
    // before this with the fields untouched and Error empty.
    if (h >= w) {
      w = std::min(w, 150 * kMm);
      h = std::min(h, 200 * kMm);
    } else {
      w = std::min(w, 200 * kMm);
      h = std::min(h, 150 * kMm);
    }
  }
  XText = SizeFieldText(w);
  YText = SizeFieldText(h);
  Size = TQelPoint(checkedNarrow<int32_t>(w), checkedNarrow<int32_t>(h));
  return true;
}

bool SizeRegistrationFrame(const std::vector<std::pair<TQelPoint, int32_t>>& Holes,
                           const TQelBox& BoardBox,
                           RegistrationFrame& F) {
  std::vector<TQelPoint> h;
  for (const auto& [at, diameter] : Holes)
    if (diameter == 3000000) h.push_back(at);
  if (h.size() != 2) return false;
  const TQelPoint c = BoardBox.GetCenter();
  int s = 0;
  if (h[0].X == h[1].X)
    s = c.X > h[0].X ? 0 : 2;
  else if (h[0].Y == h[1].Y)
    s = c.Y > h[0].Y ? 3 : 1;
  int64_t w = int64_t(BoardBox.E) - BoardBox.W, ht = int64_t(BoardBox.N) - BoardBox.S;
  TQelPoint p0(0, 0), p1(0, 0);
  if (w == 0 && ht == 0) {
    w = 200 * kMm;
    ht = 150 * kMm;
  } else if (s == 0 || s == 2) {
    // Pads sit 30 mm beyond the holes, away from the board. With a box from X 0 to 100 mm and
    // holes at -5, the width is 100 + 49 + 5 + 48.5 = 202.5 mm; holes at 105 on the other side
    // give 105 + 49 + 48.5, the same.
    ht += 40 * kMm;
    const int64_t x = s == 2 ? int64_t(h[0].X) + 30 * kMm : int64_t(h[0].X) - 30 * kMm;
    w = s == 2 ? int64_t(h[0].X) + 49 * kMm : w + 49 * kMm - h[0].X;
    w += 48500000;
    p0 = TQelPoint(checkedNarrow<int32_t>(x), h[0].Y);
    p1 = TQelPoint(checkedNarrow<int32_t>(x), h[1].Y);
  } else {
    w += 40 * kMm;
    ht = s == 1 ? int64_t(h[0].Y) + 49 * kMm : ht + 49 * kMm - h[0].Y;
    const int64_t dy = s == 1 ? 30 * kMm : -30 * kMm;
    ht += 48500000;
    p0 = TQelPoint(h[0].X, checkedNarrow<int32_t>(h[0].Y + dy));
    p1 = TQelPoint(h[1].X, checkedNarrow<int32_t>(h[1].Y + dy));
  }
  F.orientation = s;
  F.size = TQelPoint(checkedNarrow<int32_t>(w), checkedNarrow<int32_t>(ht));
  F.pads[0] = p0;
  F.pads[1] = p1;
  return true;
}
