#pragma once

#include <QString>

#include <cstdint>

// The geometry of a bevelled board edge: board thickness T (µm), bevel angle A (whole degrees),
// bevel width W (mm, per side) and the end thickness E (mm) left at the edge. The three values
// live in number boxes with limits and precisions; changing one runs the rule that recomputes
// the others, and a box whose value the rule changes runs the rule again (at most 10 passes, so
// a value that flips between two roundings cannot loop).
class TBevelGeometry {
public:
  enum Box { bxAngle, bxWidth, bxEnd };
  enum Mode { bmAngle = 1, bmEnd = 2 };  // which input is given: the angle, or the end thickness

  // A thickness of 0 or less stands for the standard 1.6 mm board.
  explicit TBevelGeometry(int32_t thickUm = 1600);

  int32_t Thick() const { return fThick; }
  // "1.6 mm": the thickness label's text (invariant point; the label is a fixed format).
  QString ThickText() const;
  double WidthMax() const { return fThick * 1.38 / 1000; }
  double EndMax() const { return fThick / 1000.0; }

  Mode mode = bmAngle;
  int32_t Angle() const { return fAngle; }
  double Width() const { return fWidth; }
  double End() const { return fEnd; }

  // Sets a box as the user or the caller does (limited and rounded like the box), then runs the
  // rule with that box as the changed one when its value changed.
  void SetAngle(int32_t a);
  void SetWidth(double w);
  void SetEnd(double e);
  // Sets a box without running the rule (the dialog's starting values).
  void SetAngleQuiet(int32_t a) { storeAngle(a); }
  void SetWidthQuiet(double w) { storeWidth(w); }
  // Runs the rule with this box as the changed control, then again for every box it changed.
  void Changed(Box box);
  int32_t PassesOfLastChange() const { return fPasses; }

  static constexpr int32_t kMinAngle = 20;
  static constexpr int32_t kMaxAngle = 60;
  static constexpr double kMinWidth = 0.1;
  static constexpr int kMaxPasses = 10;

private:
  // One pass of the rule; returns the boxes it changed, in the order written.
  int rule(Box changed, Box out[3]);
  bool storeAngle(int32_t a);
  bool storeWidth(double w);
  bool storeEnd(double e);

  int32_t fThick = 1600;
  int32_t fAngle = 20;
  double fWidth = 0.1;
  double fEnd = 0;
  int fPasses = 0;
};
