#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One target point of the curve editor: the parameter value and the wanted price there.
struct TtrnPriceTarget {
  int32_t X = 0;
  float Y = 0;
  static TtrnPriceTarget Create(int32_t xx, float yy) { return {xx, yy}; }
};
using TtrnPriceTargets = std::vector<TtrnPriceTarget>;

// One piece of a price curve: linear (y = x * slope + intercept) or a power law
// (y = intercept * x^slope) up to and including its break point.
struct TtrnPriceSegment {
  float FBrkPnt = 0;
  float FIntercept = 0;
  bool FLinear = true;
  float FSlope = 0;

  TtrnPriceSegment() = default;
  TtrnPriceSegment(float ASlope, float AIntercept, float ABrk, bool Alinear);
  // Linear unless shape is "EXP" in any case.
  TtrnPriceSegment(float ASlope, float AIntercept, float ABrk, const QString& shape);
  // A literal shape would otherwise pick the Boolean constructor (pointer to bool).
  TtrnPriceSegment(float ASlope, float AIntercept, float ABrk, const char* shape)
      : TtrnPriceSegment(ASlope, AIntercept, ABrk, QString::fromUtf8(shape)) {}
  // One "<Segment .../>" line.
  explicit TtrnPriceSegment(const QString& xml);

  // In single precision; EMathError where the value is not real (a negative x under a
  // non-integral exponent) or not finite.
  float Evaluate(float x) const;
  bool SameAs(const TtrnPriceSegment& seg) const;
  QString Write() const;
};

// A price curve: segments sorted by break point, and the default value where none applies.
class TtrnPriceSegments {
public:
  explicit TtrnPriceSegments(float def = 0) : FDefVal(def) {}
  // Reads a curve text ("<Curve def=...>", segment lines, "</Curve>").
  explicit TtrnPriceSegments(const QString& xml);

  int32_t GetCount() const { return static_cast<int32_t>(FSegments.size()); }
  int32_t Count() const { return GetCount(); }
  // Segment i clamped into range; ERangeError on an empty curve.
  const TtrnPriceSegment& GetSegment(int32_t i) const;
  void SetSegment(int32_t i, const TtrnPriceSegment& seg);  // ERangeError outside 0..Count-1
  void Add(const TtrnPriceSegment& seg);
  void Remove(int32_t n);
  void Sort();

  float Evaluate(float x) const;
  bool SameAs(const TtrnPriceSegments& crv) const;
  QString Write() const;
  int32_t MaxXForDrawing() const;

  void DeleteSegmentsInTargetRange(const TtrnPriceTargets& ta);
  // EMathError, with the curve unchanged, for targets on one X or a logarithm of a value <= 0.
  void AddBestFit(const TtrnPriceTargets& ta, bool lin);
  void AddP2P(const TtrnPriceTargets& ta);
  void AddStairstep(const TtrnPriceTargets& ta);

  float FDefVal = 0;
  std::vector<TtrnPriceSegment> FSegments;
};

// The invariant number pattern of curve and element texts: "0.0#####".
QString priceNumberText(float v);
// An invariant float attribute; def when missing, unreadable or too large for a float.
float priceFloatAttr(const QString& text, float def);
