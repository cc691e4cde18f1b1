/*
 * Looks up RAL colours and converts between RGB, HSL and NCS notation. Lookups by code scan the
 * table, while lookups by colour go through a hash built on first use, which RalMatchIndex probes
 * again for neighbouring colours. HSL serves as the link to NCS, with hue, saturation and
 * luminance on a scale of 240. ParseColorName takes apart the texts that RalCaption and
 * NcsColorName build, so their layouts must change together.
 */
#include "specs/RALColors.h"

#include "platform/NumberFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct RalEntry {
  int32_t code;
  const char16_t* name;
  int r, g, b;
};

constexpr RalEntry kRal[] = {
#include "specs/RALClassic.inc"
};
constexpr int kRalCount = static_cast<int>(std::size(kRal));
// Guards against rows lost or added by accident in the included table.
static_assert(kRalCount == 213);

// Colour value to its first table position: exact hits without a scan.
const QHash<TColorValue, int>& colorIndex() {
  static const QHash<TColorValue, int> index = [] {
    QHash<TColorValue, int> h;
    // Several rows may share a colour; inserting from the end lets the lowest position overwrite
    // the later ones.
    for (int i = kRalCount - 1; i >= 0; --i) h.insert(RalColorAt(i), i);  // the first position wins
    return h;
  }();
  return index;
}

int firstIndexOf(int64_t value) {
  // The argument is 64 bits wide because RalMatchIndex may step below 0 or above 0xFFFFFF; such
  // values count as no match instead of being cut to a wrong colour.
  if (value < 0 || value > 0xFFFFFF) return -1;
  return colorIndex().value(static_cast<TColorValue>(value), -1);
}

// Hue shares go to tens; blackness and chromaticness between 5 and 95 to fives; then the ends.
int ncsRound(int v, bool hueShare) {
  // Examples: a hue share of 77 becomes 80 and a blackness of 52 becomes 50, while 3 stays 3. The
  // upper end is 98, not 100, so the result fits into two digits.
  if (hueShare)
    v = static_cast<int>(Round(v / 10.0)) * 10;
  else if (v >= 5 && v <= 95)
    v = static_cast<int>(Round(v / 5.0)) * 5;
  if (v < 2) return 0;
  if (v > 97) return 98;
  return v;
}

QString twoDigits(int v) {
  return QString::number(v).rightJustified(2, u'0');
}

bool twoDigitNumber(QStringView s, int& v) {
  if (s.size() != 2 || !s[0].isDigit() || !s[1].isDigit()) return false;
  v = (s[0].unicode() - u'0') * 10 + (s[1].unicode() - u'0');
  return true;
}

int round255(double v) {
  return static_cast<int>(Round(v));
}

}  // namespace

int RalCount() {
  return kRalCount;
}
// The accessors by index do not check it: it must lie between 0 and RalCount() - 1. A result of -1
// from the search functions has to be handled first.
int32_t RalCodeAt(int index) {
  return kRal[index].code;
}
QString RalNameAt(int index) {
  return QString::fromUtf16(kRal[index].name);
}
TColorValue RalColorAt(int index) {
  return RgbValue(kRal[index].r, kRal[index].g, kRal[index].b);
}

int RalIndexOf(int32_t code) {
  for (int i = 0; i < kRalCount; ++i)
    if (kRal[i].code == code) return i;
  return -1;
}

QString RalName(int32_t code) {
  const int i = RalIndexOf(code);
  return i < 0 ? QString() : RalNameAt(i);
}

// For an unknown code the colour is still assigned, to kNoRalColor, so the caller never keeps an
// old value.
bool RalColor(int32_t code, TColorValue& color) {
  const int i = RalIndexOf(code);
  color = i < 0 ? kNoRalColor : RalColorAt(i);
  return i >= 0;
}

QString RalCaption(int32_t code) {
  return u"RAL "_s + QString::number(code) + u' ' + RalName(code);
}

// An exact hit wins whatever the tolerance, and a tolerance below 1 allows nothing else. The first
// match in search order is returned, which need not be the nearest: a difference of 15 in blue
// alone is tried before a difference of 1 in red.
int RalMatchIndex(TColorValue color, int tolerance) {
  const int exact = firstIndexOf(color);
  if (exact >= 0 || tolerance < 1) return exact;
  // The cap bounds the search at 16 * 16 * 16 sets of differences with eight lookups each.
  const int e = std::min(tolerance, 15);
  // The channel differences grow red first, then green, then blue; within one set of
  // differences the eight signed neighbours compete by table position. The arithmetic is on the
  // whole value, so a channel pushed past its end borrows from or carries into the next one.
  const int64_t c = color;
  for (int dr = 0; dr <= e; ++dr)
    for (int dg = 0; dg <= e; ++dg)
      for (int db = 0; db <= e; ++db) {
        int best = -1;
        for (int sr : {1, -1})
          for (int sg : {1, -1})
            for (int sb : {1, -1}) {
              const int i = firstIndexOf(c + sr * dr + sg * 256 * dg + sb * 65536 * db);
              if (i >= 0 && (best < 0 || i < best)) best = i;
            }
        if (best >= 0) return best;
      }
  return -1;
}

bool RalFromColor(TColorValue color, int32_t& code, int tolerance) {
  const int i = RalMatchIndex(color, tolerance);
  code = i < 0 ? 0 : kRal[i].code;
  return i >= 0;
}

// Starts from the pure hue, pulls it towards the middle grey 128 as saturation falls, then towards
// white or black by luminance. Example: 0, 120, 180 goes from (255, 0, 0) through (192, 64, 64) to
// (224, 160, 160). Rounding after each step is part of the result, so merging the steps would
// shift colours. Arguments out of range give black.
void HslToRgb(int hue, int sat, int lum, int& red, int& green, int& blue) {
  red = green = blue = 0;
  if (hue < 0 || hue >= 240 || sat < 0 || sat > 240 || lum < 0 || lum > 240) return;
  // Each sixth of the circle spans 40 hue units, over which one channel runs through 255.
  constexpr double k = 255.0 / 40;
  double c[3];
  if (hue <= 40) {
    c[0] = 255, c[1] = round255(hue * k), c[2] = 0;
  } else if (hue <= 80) {
    c[0] = round255(255 - (hue - 40) * k), c[1] = 255, c[2] = 0;
  } else if (hue <= 120) {
    c[0] = 0, c[1] = 255, c[2] = round255((hue - 80) * k);
  } else if (hue <= 160) {
    c[0] = 0, c[1] = round255(255 - (hue - 120) * k), c[2] = 255;
  } else if (hue <= 200) {
    c[0] = round255((hue - 160) * k), c[1] = 0, c[2] = 255;
  } else {
    c[0] = 255, c[1] = 0, c[2] = round255(255 - (hue - 200) * k);
  }
  const double f = std::abs(sat - 240) / 240.0;
  for (double& v : c) v = round255(v - (v - 128) * f);
  const double r = (lum - 120) / 120.0;
  for (double& v : c) {
    if (r > 0)
      v = round255(v + r * (255 - v));
    else if (r < 0)
      v = round255(v + r * v);
  }
  red = static_cast<int>(c[0]);
  green = static_cast<int>(c[1]);
  blue = static_cast<int>(c[2]);
}

// Hue is counted in sixths from the largest channel and then scaled, so pure red gives 0, 240, 120
// and pure blue has hue 160. Greys have no hue and get 0 for hue and saturation, which also avoids
// dividing by a zero difference.
void RgbToHsl(int red, int green, int blue, int& hue, int& sat, int& lum) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx)
      h = (g - b) / d;
    else if (g == mx)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
    if (h < 0) h += 1;
  }
  hue = static_cast<int>(Round(h * 240));
  sat = static_cast<int>(Round(s * 240));
  lum = static_cast<int>(Round(l * 240));
}

// Finds the sector between two elementary hues, then the share of the second one, then blackness
// and chromaticness. Example: 0, 240, 120 lies 10 of 43 steps into the sector from R to Y, a share
// of 77 rounded to 80, and gives "0098-Y80R". A hue outside 0 to 239 gives an empty text.
QString HslToNcs(int hue, int sat, int lum) {
  QChar first, second;
  int p = 0, n = 0;
  if ((hue >= 230 && hue <= 239) || (hue >= 0 && hue <= 32)) {
    // This sector crosses the zero point: 230 to 239 become steps 0 to 9, and 0 to 32 become steps
    // 10 to 42.
    first = u'Y', second = u'R', p = hue >= 230 ? hue - 230 : hue + 10, n = 43;
  } else if (hue >= 33 && hue <= 106) {
    first = u'G', second = u'Y', p = hue - 33, n = 74;
  } else if (hue >= 107 && hue <= 130) {
    first = u'B', second = u'G', p = hue - 107, n = 24;
  } else if (hue >= 131 && hue <= 229) {
    first = u'R', second = u'B', p = hue - 131, n = 99;
  } else {
    return {};
  }
  const int q = ncsRound(static_cast<int>(Round((1 - static_cast<double>(p) / n) * 100)), true);
  QString hueText;
  if (q == 0)
    hueText = u"-"_s + first;
  else if (q >= 96 && q <= 100)
    hueText = u"-"_s + second;
  else
    hueText = u"-"_s + first + twoDigits(q) + second;
  const double s = sat / 240.0, l = lum / 240.0;
  // Goes through the HSV value and saturation: what v lacks to 1 is the blackness, and sv is the
  // share of the remainder that is colour. Black has v = 0 and needs the guard before the
  // division.
  const double v = l + s * std::min(l, 1 - l);
  const double sv = v == 0 ? 0 : 2 * (1 - l / v);
  const int b = ncsRound(static_cast<int>(Round((1 - v) * 100)), false);
  const int c = ncsRound(static_cast<int>(Round((100 - b) * sv)), false);
  // Without chromaticness there is no hue to name; black comes out as "9800-N".
  if (c == 0) hueText = u"-N"_s;
  return twoDigits(b) + twoDigits(c) + hueText;
}

// Reverses HslToNcs up to its rounding. The digits are read backwards from the hyphen, so a prefix
// before them does no harm. Failure is recognised by sat and lum staying -1; hue may already be
// set when the digits turn out invalid.
void NcsToHsl(const QString& ncs, int& hue, int& sat, int& lum) {
  hue = sat = lum = -1;
  const qsizetype hyphen = ncs.indexOf(u'-');
  if (hyphen < 4) return;
  const QString h = ncs.mid(hyphen + 1).toUpper();
  if (h == u"N"_s) {
    hue = 0;
  } else if (h == u"Y"_s) {
    // A pure hue lies at the start of the sector in which it is the second letter, so these
    // numbers must agree with the starts in kSectors.
    hue = 33;
  } else if (h == u"G"_s) {
    hue = 107;
  } else if (h == u"B"_s) {
    hue = 131;
  } else if (h == u"R"_s) {
    hue = 230;
  } else {
    if (h.size() != 4) return;
    static const struct {
      char16_t from, to;
      int n, start;
    } kSectors[] = {
        {u'Y', u'R', 43, 230}, {u'G', u'Y', 74, 33}, {u'B', u'G', 24, 107}, {u'R', u'B', 99, 131}};
    int q = 0;
    if (!twoDigitNumber(QStringView(h).mid(1, 2), q)) return;
    for (const auto& s : kSectors)
      if (h[0] == s.from && h[3] == s.to) {
        // "Y10R" gives 0.9 * 43 + 230 = 268.7, rounded to 269, which wraps to 29.
        hue = static_cast<int>(Round((1 - q / 100.0) * s.n + s.start));
        if (hue >= 240) hue -= 240;
      }
    if (hue < 0) return;
  }
  int b = 0, c = 0;
  if (!twoDigitNumber(QStringView(ncs).mid(hyphen - 4, 2), b) ||
      !twoDigitNumber(QStringView(ncs).mid(hyphen - 2, 2), c) || b + c > 100)
    return;
  const double v = (100 - b) / 100.0;
  // Two digits keep b at 99 or less, so the divisor is at least 1.
  const double sv = c / static_cast<double>(100 - b);
  const double l = (1 - sv / 2) * v;
  // White has l = 1, where the divisor would be zero.
  const double s = l == 0 || l >= 1 ? 0 : (v - l) / std::min(l, 1 - l);
  sat = std::clamp(static_cast<int>(Round(s * 240)), 0, 240);
  lum = std::clamp(static_cast<int>(Round(l * 240)), 0, 240);
}

ColorNameParts ParseColorName(const QString& text) {
  ColorNameParts parts;
  if (text.startsWith(u"RAL"_s, Qt::CaseInsensitive)) {
    int32_t code = 0;
    const QString digits = text.mid(4, 4);
    if (digits.size() == 4 &&
        std::all_of(digits.begin(), digits.end(), [](QChar ch) { return ch.isDigit(); }) &&
        TryStrToInt(digits, code)) {
      parts.kind = ColorNameParts::Kind::Ral;
      parts.ralCode = code;
    }
  } else if (text.startsWith(u"NCS"_s, Qt::CaseInsensitive)) {
    const qsizetype open = text.indexOf(u'(');
    // The shortest notation, such as "0500-N", has six characters, which puts the bracket at
    // position 11. The length open - 5 leaves out the "NCS " prefix and the blank before the
    // bracket.
    if (open >= 11) {
      parts.kind = ColorNameParts::Kind::Ncs;
      parts.ncs = text.mid(4, open - 5);
    }
  }
  return parts;
}

// ParseColorName depends on the single blank after "NCS" and the one before the bracket.
QString NcsColorName(const QString& ncs, TColorValue color) {
  return u"NCS "_s + ncs + u" (RGB "_s + QString::number(RedOf(color)) + u',' +
         QString::number(GreenOf(color)) + u',' + QString::number(BlueOf(color)) + u')';
}

QString RgbColorName(TColorValue color) {
  return u"Red:"_s + QString::number(RedOf(color)) + u",Green:"_s +
         QString::number(GreenOf(color)) + u",Blue:"_s + QString::number(BlueOf(color));
}
