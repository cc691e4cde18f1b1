/*
 * Reads price curves from text, evaluates them, writes them back and rebuilds parts of them from
 * target points. A lookup takes the first segment whose break point reaches x, so the result
 * depends on ascending break points; adding or replacing a segment sorts the list again for that
 * reason. The three fitting methods first clear the segments whose break points lie in the span of
 * the targets, then add their own. Computed values are checked when narrowed to float, and an
 * unreadable number in a text falls back to a default.
 */
#include "pricing/trnPriceSegments.h"

#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "pricing/trnPriceRecords.h"

#include <cmath>
#include <limits>

namespace {

// Absolute, not relative. Writing with six decimals moves a small value by at most 0.0000005,
// which stays within it. From 32 upwards neighbouring floats are already further apart than this,
// so there only equal values match.
constexpr float kSame = 2e-6f;

bool near(float a, float b, float tolerance) {
  return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= tolerance;
}

// A long double such as 1e39 turns into infinity when narrowed to float; the test after the
// conversion catches that as well as a NaN from the calculation.
float checkedFloat(long double v, const char* what) {
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) throw EMathError(QStringLiteral("Price curve: %1").arg(QLatin1String(what)));
  return f;
}

// base^exponent as the run-time library's Power: an exponent of 0 gives 1, an integral exponent an
// integer power (negative bases work), anything else exp(exponent * ln base), which has no real
// value for a negative base.
long double power(long double base, long double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0L) {
    // Repeated squaring; the range test above keeps this conversion valid. For 2 to the power 5, r
    // becomes 2, b goes to 4 and 16, and the last bit makes r 32.
    long long n = static_cast<long long>(std::fabs(exponent));
    long double r = 1, b = base;
    while (n > 0) {
      if (n & 1) r *= b;
      b *= b;
      n >>= 1;
    }
    // A negative exponent is the reciprocal of the positive power: 2 to the power -2 gives 1/4. A
    // zero r would give infinity, so it raises instead.
    if (exponent < 0) {
      if (r == 0) throw EMathError(QStringLiteral("Price curve: division by zero"));
      r = 1 / r;
    }
    return r;
  }
  if (base < 0) throw EMathError(QStringLiteral("Price curve: a negative value to a fractional power"));
  return std::exp(exponent * std::log(base));
}

QString attr(const QStringList& lines, const char* name) {
  return NameValue::Value(lines, QLatin1String(name));
}

}  // namespace

QString priceNumberText(float v) {
  return FormatFloat(QStringLiteral("0.0#####"), static_cast<double>(v));
}

float priceFloatAttr(const QString& text, float def) {
  double v = 0;
  if (!TryStrToFloat(text, v)) return def;
  const float f = static_cast<float>(v);
  return std::isfinite(f) ? f : def;
}

TtrnPriceSegment::TtrnPriceSegment(float ASlope, float AIntercept, float ABrk, bool Alinear)
    : FBrkPnt(ABrk), FIntercept(AIntercept), FLinear(Alinear), FSlope(ASlope) {}

TtrnPriceSegment::TtrnPriceSegment(float ASlope, float AIntercept, float ABrk, const QString& shape)
    : TtrnPriceSegment(ASlope, AIntercept, ABrk,
                       shape.compare(QLatin1String("EXP"), Qt::CaseInsensitive) != 0) {}

TtrnPriceSegment::TtrnPriceSegment(const QString& xml) {
  const QStringList a = priceAttributeLines(xml, QStringLiteral("Segment"));
  FBrkPnt = priceFloatAttr(attr(a, "brk"), 0);
  FIntercept = priceFloatAttr(attr(a, "icpt"), 0);
  FSlope = priceFloatAttr(attr(a, "slope"), 0);
  // A missing or different "lin" value gives a power law, although a default-constructed segment
  // is linear.
  FLinear = attr(a, "lin") == QLatin1String("1");
}

float TtrnPriceSegment::Evaluate(float x) const {
  if (FLinear) return checkedFloat(x * FSlope + FIntercept, "value out of range");
  // Zero has no value under a negative slope, so the power law takes 0.1 in its place: intercept
  // 100 and slope -0.5 give about 316.23 at x = 0. Linear segments use the zero itself.
  const float base = x != 0 ? x : 0.1f;
  return checkedFloat(static_cast<long double>(FIntercept) * power(base, FSlope), "value out of range");
}

bool TtrnPriceSegment::SameAs(const TtrnPriceSegment& seg) const {
  return near(FBrkPnt, seg.FBrkPnt, kSame) && near(FIntercept, seg.FIntercept, kSame) &&
         near(FSlope, seg.FSlope, kSame) && FLinear == seg.FLinear;
}

QString TtrnPriceSegment::Write() const {
  return QStringLiteral("<Segment brk=\"%1\" icpt=\"%2\" lin=\"%3\" slope=\"%4\" />\r\n")
      .arg(priceNumberText(FBrkPnt), priceNumberText(FIntercept), FLinear ? QStringLiteral("1") : QStringLiteral("0"),
           priceNumberText(FSlope));
}

TtrnPriceSegments::TtrnPriceSegments(const QString& xml) {
  const QStringList lines = priceTextLines(xml);
  if (lines.isEmpty()) return;
  FDefVal = priceFloatAttr(attr(priceAttributeLines(lines.front(), QStringLiteral("Curve")), "def"), 0);
  // Lines that do not start with the segment tag, the closing line among them, are passed over.
  // The segments may stand in any order in the text, since Add sorts.
  for (qsizetype i = 1; i < lines.size(); ++i)
    if (lines[i].startsWith(QLatin1String("<Segment"), Qt::CaseInsensitive)) Add(TtrnPriceSegment(lines[i]));
}

// The reference points into the vector, so it must not be kept across a call that adds, removes or
// sorts segments.
const TtrnPriceSegment& TtrnPriceSegments::GetSegment(int32_t i) const {
  if (FSegments.empty()) throw ERangeError(QStringLiteral("The price curve has no segments"));
  return FSegments[static_cast<size_t>(std::clamp(i, 0, GetCount() - 1))];
}

void TtrnPriceSegments::SetSegment(int32_t i, const TtrnPriceSegment& seg) {
  if (i < 0 || i >= GetCount()) throw ERangeError();
  FSegments[static_cast<size_t>(i)] = seg;
  // The new break point may belong elsewhere, so index i can name a different segment after this
  // call.
  Sort();
}

void TtrnPriceSegments::Add(const TtrnPriceSegment& seg) {
  FSegments.push_back(seg);
  Sort();
}

// An index out of range is ignored here, while SetSegment raises for it.
void TtrnPriceSegments::Remove(int32_t n) {
  if (n < 0 || n >= GetCount()) return;
  FSegments.erase(FSegments.begin() + n);
}

// Insertion sort: equal break points keep their order.
void TtrnPriceSegments::Sort() {
  for (size_t i = 1; i < FSegments.size(); ++i) {
    size_t j = i;
    // The strict comparison leaves a new segment behind older ones with the same break point, so
    // Evaluate goes on using the older one.
    while (j > 0 && FSegments[j - 1].FBrkPnt > FSegments[j].FBrkPnt) {
      std::swap(FSegments[j - 1], FSegments[j]);
      --j;
    }
  }
}

// With break points 10 and 50, x = 10 uses the first segment, 11 the second and 51 the default
// value.
float TtrnPriceSegments::Evaluate(float x) const {
  for (const TtrnPriceSegment& s : FSegments)
    if (s.FBrkPnt >= x) return s.Evaluate(x);
  return FDefVal;
}

bool TtrnPriceSegments::SameAs(const TtrnPriceSegments& crv) const {
  if (!near(FDefVal, crv.FDefVal, kSame) || FSegments.size() != crv.FSegments.size()) return false;
  for (size_t i = 0; i < FSegments.size(); ++i)
    if (!FSegments[i].SameAs(crv.FSegments[i])) return false;
  return true;
}

QString TtrnPriceSegments::Write() const {
  QString s = QStringLiteral("<Curve def=\"%1\" >\r\n").arg(priceNumberText(FDefVal));
  for (const TtrnPriceSegment& seg : FSegments) s += seg.Write();
  s += QStringLiteral("</Curve>\r\n");
  return s;
}

int32_t TtrnPriceSegments::MaxXForDrawing() const {
  if (FSegments.empty()) return 100;
  const double last = std::nearbyint(static_cast<double>(FSegments.back().FBrkPnt));
  // The clamp keeps the conversion to a 32-bit integer valid and leaves room for the tenth added
  // below. A last break point of 50 gives 55, and one of 10 gives 12 through the minimum margin of
  // 2.
  const int32_t r = static_cast<int32_t>(std::clamp(last, -1e9, 1e9));
  return r + std::max(2, r / 10);
}

void TtrnPriceSegments::DeleteSegmentsInTargetRange(const TtrnPriceTargets& ta) {
  int32_t lo = 2147483647;
  int32_t hi = 0;
  for (const TtrnPriceTarget& t : ta) {
    lo = std::min(lo, t.X);
    hi = std::max(hi, t.X);
  }
  // Targets at a single X span no range, and without a positive X hi stays 0; in both cases the
  // curve is left as it is.
  if (hi <= 0 || lo == 2147483647 || lo == hi) return;
  // Runs backwards so that a removal does not shift the indexes still to be visited. Both ends
  // count: targets from 10 to 50 remove break points at 10 and at 50.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    const float b = FSegments[static_cast<size_t>(i)].FBrkPnt;
    if (b >= static_cast<float>(lo) && b <= static_cast<float>(hi)) Remove(i);
  }
}

void TtrnPriceSegments::AddBestFit(const TtrnPriceTargets& ta, bool lin) {
  if (ta.empty()) return;
  // Everything is computed and checked before the curve changes.
  long double su = 0, sv = 0, suv = 0, suu = 0;
  float lastX = 0;
  bool oneX = true;
  for (const TtrnPriceTarget& t : ta) {
    long double x = t.X;
    // Zero is fitted as 1, which gives it a logarithm; linear fits use the same replacement.
    if (std::fabs(x) <= 1e-4L) x = 1;
    long double y = t.Y;
    if (&t != &ta.front() && static_cast<float>(x) != lastX) oneX = false;
    lastX = static_cast<float>(x);
    // In logarithms the power law is a straight line, log y = log intercept + slope * log x, so
    // the same sums serve both shapes.
    if (!lin) {
      if (x <= 0 || y <= 0)
        throw EMathError(QStringLiteral("Price curve: an exponential fit needs positive targets"));
      x = std::log10(x);
      y = std::log10(y);
    }
    su += x;
    sv += y;
    suv += x * y;
    suu += x * x;
  }
  const long double n = static_cast<long double>(ta.size());
  const long double mu = su / n, mv = sv / n, muv = suv / n, muu = suu / n;
  const long double denominator = muu - mu * mu;
  // Logarithms of one X rounded apart leave a tiny non-zero denominator, so the
  // single-X case is caught on the X values themselves, not only on the result.
  if (oneX || denominator == 0)
    throw EMathError(QStringLiteral("Price curve: a best fit needs targets at two or more values"));
  // Least squares from the means. Linear targets (10, 100) and (20, 150) give means 15, 125, 2000
  // and 250, so the slope is (2000 - 1875) / 25 = 5 and the intercept 125 - 75 = 50.
  const long double slope = (muv - mu * mv) / denominator;
  long double intercept = mv - slope * mu;
  if (!lin) intercept = std::pow(10.0L, intercept);
  const float fSlope = checkedFloat(slope, "slope out of range");
  const float fIntercept = checkedFloat(intercept, "intercept out of range");
  DeleteSegmentsInTargetRange(ta);
  // lastX was taken before the logarithm and belongs to the last target in the list, so the
  // targets must ascend for the segment to reach them all.
  Add(TtrnPriceSegment(fSlope, fIntercept, lastX, lin));
}

void TtrnPriceSegments::AddP2P(const TtrnPriceTargets& ta) {
  if (ta.size() < 2) return;
  DeleteSegmentsInTargetRange(ta);
  TtrnPriceTarget anchor = ta.front();
  bool made = false;
  float lastSlope = 0, lastIntercept = 0, lastBrk = 0;
  for (size_t i = 1; i < ta.size(); ++i) {
    const TtrnPriceTarget& t = ta[i];
    // A target whose X does not lie beyond the anchor is skipped, which also rules out a division
    // by zero. The 64-bit sum cannot overflow at the largest X.
    if (static_cast<int64_t>(t.X) < static_cast<int64_t>(anchor.X) + 1) continue;
    const long double dx = static_cast<long double>(t.X) - anchor.X;
    const float slope = checkedFloat((static_cast<long double>(t.Y) - anchor.Y) / dx, "slope out of range");
    // Uses the slope as rounded to float, so that the stored line still meets the anchor. Targets
    // (10, 100), (20, 150) and (30, 200) give slope 5 and intercept 50 twice, hence one segment up
    // to 30.
    const float intercept = checkedFloat(anchor.Y - static_cast<long double>(slope) * anchor.X, "intercept out of range");
    if (made && near(slope, lastSlope, kSame) && near(intercept, lastIntercept, kSame)) {
      // Collinear with the segment made last: that segment now reaches this target.
      for (int32_t k = 0; k < GetCount(); ++k) {
        // Add may have sorted the segment to any position, so it is found again by its exact
        // values.
        TtrnPriceSegment& s = FSegments[static_cast<size_t>(k)];
        if (s.FBrkPnt == lastBrk && s.FSlope == lastSlope && s.FIntercept == lastIntercept && s.FLinear) {
          SetSegment(k, TtrnPriceSegment(lastSlope, lastIntercept, static_cast<float>(t.X), true));
          break;
        }
      }
      lastBrk = static_cast<float>(t.X);
    } else {
      Add(TtrnPriceSegment(slope, intercept, static_cast<float>(t.X), true));
      made = true;
      lastSlope = slope;
      lastIntercept = intercept;
      lastBrk = static_cast<float>(t.X);
    }
    // The anchor also moves on after a collinear target, so the next slope is measured from the
    // nearest point.
    anchor = t;
  }
}

void TtrnPriceSegments::AddStairstep(const TtrnPriceTargets& ta) {
  if (ta.empty()) return;
  DeleteSegmentsInTargetRange(ta);
  for (size_t i = 0; i < ta.size(); ++i) {
    const TtrnPriceTarget& t = ta[i];
    // No step is made below 2; such an x falls to the first step that follows.
    if (t.X < 2) continue;
    // Past the last break point Evaluate returns the default, so a last step at that same price
    // adds nothing. With a default of 3, targets (10, 5) and (50, 3) on an empty curve make one
    // step, up to 10.
    if (i + 1 == ta.size() && near(t.Y, FDefVal, 1e-5f)) continue;
    Add(TtrnPriceSegment(0.0f, t.Y, static_cast<float>(t.X), true));
  }
}
