/*
 * Derives a wave-solder pallet's minimum thickness, board position and floor depths from the
 * user's choices and checks them. PalletSfcL is the base of the geometry: PalletSfcU and
 * PalletTravel are computed from it, and PalletProblem combines these with PalletMinThick. The
 * functions keep no state and work in millimetres, except that PalletMinThick calculates in whole
 * micrometres.
 */
#include "specs/PalletRules.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

// Adds up the needed height in micrometres, rounds up to whole millimetres and then to a thickness
// from 3, 4, 5, 6, 8, 10 and 12. Example for style 2: floor 3.0 and board 1.6 give 3000 + 1600 +
// 1800 = 6400, rounded up to 7, returned as 8. A greater need than 12 still returns 12.
int32_t PalletMinThick(const PalletChoice& c) {
  int64_t base = Round(c.pcb * 1000) + 1300;
  if (c.style > 1) {
    double deepest = 0;
    for (double d : c.depths) deepest = std::max(deepest, d);
    base = Round(deepest * 1000) + Round(c.pcb * 1000) + 1800;
  }
  const auto e = static_cast<int32_t>((base + 999) / 1000);
  if (e <= 2) return 3;
  if (e == 7 || e == 9 || e == 11) return e + 1;
  return std::min(e, 12);
}

// The board never sits higher than its own thickness allows, hence the outer max with pcb. Example
// for style 2: thickness 8, board 1.6 and deepest floor 3 give g = 4.8 and a result of 3.2, so the
// travel is 4.8.
double PalletSfcL(const PalletChoice& c) {
  if (c.style == 1) return std::max(std::max(c.pcb, 1.4), c.thick - 1.6);
  if (c.style == 2) {
    double deepest = 0.5;
    for (double d : c.depths)
      if (d > 0) deepest = std::max(deepest, d);
    const double g = deepest < 5.5 ? deepest + 1.8 : deepest + 1.3;
    return std::max(c.pcb, c.thick - g);
  }
  return 0;
}

double PalletSfcU(const PalletChoice& c) {
  return PalletSfcL(c) - c.pcb;
}
double PalletTravel(const PalletChoice& c) {
  return c.thick - PalletSfcL(c);
}

// The order matters: small values are cleared first, so the merging compares real depths, and gaps
// are closed before sorting, so zeros stay at the end. Example: 3, 0, 1.5 becomes 3, 1.5, 0 and
// then 1.5, 3, 0.
void NormalisePalletDepths(double& d1, double& d2, double& d3) {
  if (d1 < 0.5)
    d1 = 0;
  else if (d1 < 1.0)
    d1 = 1.0;
  if (d2 < 1.0) d2 = 0;
  if (d3 < 1.0) d3 = 0;
  // Pockets within 0.2 mm of each other are milled as one, to the deeper depth.
  auto merge = [](double& a, double& b) {
    // The 1e-9 keeps a difference of exactly 0.2 inside the limit despite binary rounding. Merges
    // chain: 2.0, 2.2 and 2.4 end as the single depth 2.4.
    if (std::abs(a - b) <= 0.2 + 1e-9) {
      a = std::max(a, b);
      b = 0;
    }
  };
  merge(d1, d2);
  merge(d1, d3);
  merge(d2, d3);
  if (d2 == 0 && d3 > 0) std::swap(d2, d3);
  if (d1 == 0 && d2 > 0) {
    d1 = d2;
    d2 = d3;
    d3 = 0;
  }
  if (d2 > 0 && d2 < d1) std::swap(d1, d2);
  if (d3 > 0 && d3 < d2) std::swap(d2, d3);
  if (d2 > 0 && d2 < d1) std::swap(d1, d2);
}

QString PalletStiffenerText(const QString& caption, double side, double margin) {
  QString text = caption;
  if (side > 0) {
    const double w = side - margin;
    // The first hole needs 40 mm and each further one 60 mm: a length of 180 gives 140 / 60,
    // truncated to 2, plus 1, so 3 holes.
    const int64_t n = Trunc((w - 40) / 60) + 1;
    if (n >= 1)
      text += FormatFloat(u"0.0"_s, w, userFormat()) + u" mm, "_s + QString::number(n) +
              u" holes, 6 cm spacing"_s;
  }
  return text;
}

// The thickness check comes first, but its minimum is capped at 12, so a floor can still be too
// deep further down. Example: thickness 12, board 4 and floor 7 give a travel of 8 and a limit of
// 6.7, and the floor is reported.
QString PalletProblem(const PalletChoice& c) {
  const double t = c.thick;
  if (PalletSfcU(c) < -0.05 || t < PalletMinThick(c))
    return u"The material thickness is too small.\r\nPlease choose a thicker material."_s;
  if (((c.material == 4 || c.material == 31) && (t < 5 || t > 10)) || (c.material == 18 && t == 4))
    return u"The selected material is not available in the specified thickness.\r\n"
           u"Please choose a different material or thickness."_s;
  if (PalletTravel(c) > 8.15)
    return u"The vertical travel is too large.\r\nPlease choose a thinner material."_s;
  if (c.style == 2) {
    const double m = PalletTravel(c) - 1.3;
    // Index 0 is the fixed floor and counts as floor 1 for the user, hence i + 1 in the message.
    for (int i = 1; i <= 3; ++i)
      if (c.depths[i] > 0 && c.depths[i] > m)
        return u"Floor depth "_s + QString::number(i + 1) + u" is too deep.\r\n"_s +
               u"The maximum depth for this material thickness is "_s +
               FormatFloat(u"0.0#"_s, m, userFormat()) +
               u" mm.\r\nPlease choose a different material thickness or floor depth."_s;
  }
  return {};
}

// Positions do not follow the IDs (18 stands before 11), so a list index must be translated
// through id. PalletProblem tests some of these IDs.
const std::array<PalletMaterial, 12>& PalletMaterials() {
  static const std::array<PalletMaterial, 12> list{{
      {u"Economy"_s, 0},
      {u"    Röchling Durostone CHP760"_s, 1},
      {u"    VonRoll CDM ESD 68630 short run"_s, 4},
      {u"Antistatic"_s, 10},
      {u"    Haysite H261"_s, 18},
      {u"    Röchling Durostone CAS761"_s, 11},
      {u"    VonRoll CDM Durapol 68910"_s, 14},
      {u"Antistatic optical"_s, 20},
      {u"    Röchling Durostone CAG762"_s, 21},
      {u"Antistatic flux resistant"_s, 30},
      {u"    Röchling Durostone CFR767"_s, 31},
      {u"    VonRoll CDM ESD 68940"_s, 34},
  }};
  return list;
}
