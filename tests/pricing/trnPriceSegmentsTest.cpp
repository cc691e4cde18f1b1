#include "PricingFixtures.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

TtrnPriceSegments twoSegments() {
  TtrnPriceSegments c(7);
  c.Add(TtrnPriceSegment(2, 100, 100, true));  // added out of order: sorted on the way in
  c.Add(TtrnPriceSegment(0, 5, 10, true));
  return c;
}

TEST(PriceCurve, Evaluation) {
  const TtrnPriceSegments c = twoSegments();
  // clang-format off
  const struct { float x, y; } kPoints[] = {
      {-50, 5}, {0, 5}, {10, 5},            // the first segment reaches down without limit
      {10.5f, 121}, {100, 300},             // the second up to and including its break point
      {100.5f, 7}, {1e9f, 7},               // the default above
  };
  // clang-format on
  for (const auto& p : kPoints) EXPECT_FLOAT_EQ(c.Evaluate(p.x), p.y) << p.x;
  EXPECT_EQ(TtrnPriceSegments(12.5f).Evaluate(3), 12.5f);

  const TtrnPriceSegment e(-0.5f, 10, 100, false);
  EXPECT_FLOAT_EQ(e.Evaluate(0), 10 * std::pow(0.1f, -0.5f));
  EXPECT_FLOAT_EQ(e.Evaluate(4), 5);
  EXPECT_FLOAT_EQ(TtrnPriceSegment(2, 3, 100, false).Evaluate(-2), 12);  // integral power of a negative x
  EXPECT_FLOAT_EQ(TtrnPriceSegment(0, 3, 100, "exp").Evaluate(-2), 3);
  EXPECT_THROW(e.Evaluate(-4), EMathError);  // no real value: an error, never a NaN
  EXPECT_THROW(TtrnPriceSegment(200, 1, 1e30f, "EXP").Evaluate(1e10f), EMathError);  // beyond a float
}

TEST(PriceCurve, SegmentsAndDrawingRange) {
  TtrnPriceSegments c;
  EXPECT_EQ(c.MaxXForDrawing(), 100);
  EXPECT_THROW(c.GetSegment(0), ERangeError);
  c.Add(TtrnPriceSegment(1, 1, 95, true));
  EXPECT_EQ(c.MaxXForDrawing(), 104);
  c.SetSegment(0, TtrnPriceSegment(1, 1, 5, true));
  EXPECT_EQ(c.MaxXForDrawing(), 7);
  EXPECT_EQ(c.GetSegment(-3).FBrkPnt, 5);  // clamped
  EXPECT_THROW(c.SetSegment(1, TtrnPriceSegment()), ERangeError);
  c.Add(TtrnPriceSegment(2, 0, 5, true));  // an equal break point keeps its order
  EXPECT_EQ(c.GetSegment(1).FSlope, 2);
  c.Remove(7);
  c.Remove(0);
  EXPECT_EQ(c.GetCount(), 1);
  EXPECT_EQ(c.GetSegment(0).FSlope, 2);
}

TEST(PriceCurve, TextRoundTrip) {
  TtrnPriceSegments c(12.5f);
  c.Add(TtrnPriceSegment(0.25f, 3, 100, true));
  c.Add(TtrnPriceSegment(0.1234567f, -2, 1000, false));
  const QString text = c.Write();
  EXPECT_EQ(text,
            "<Curve def=\"12.5\" >\r\n"
            "<Segment brk=\"100.0\" icpt=\"3.0\" lin=\"1\" slope=\"0.25\" />\r\n"
            "<Segment brk=\"1000.0\" icpt=\"-2.0\" lin=\"0\" slope=\"0.123457\" />\r\n"
            "</Curve>\r\n");
  const TtrnPriceSegments back(text);
  EXPECT_TRUE(back.SameAs(c));
  EXPECT_EQ(back.Write(), text);
  // Indented segment lines and the closing line are not segments; unreadable numbers read as 0
  // and anything but lin="1" is exponential.
  const TtrnPriceSegments odd(QStringLiteral("<Curve def=\"x\">\r\n <Segment brk=\"1\" lin=\"1\" />\r\n"
                                             "<SEGMENT brk=\"2\" icpt=\"nan\" lin=\"yes\" slope=\"1e99\" />\r\n</Curve>"));
  ASSERT_EQ(odd.GetCount(), 1);
  EXPECT_EQ(odd.FDefVal, 0);
  EXPECT_EQ(odd.GetSegment(0).FBrkPnt, 2);
  EXPECT_EQ(odd.GetSegment(0).FIntercept, 0);
  EXPECT_EQ(odd.GetSegment(0).FSlope, 0);  // too large for a float: unreadable
  EXPECT_FALSE(odd.GetSegment(0).FLinear);
}

TEST(PriceCurve, RandomCurvesReadBackTheSame) {
  QRandomGenerator rng(104);
  for (int i = 0; i < 300; ++i) {
    TtrnPriceSegments c(static_cast<float>(rng.bounded(100000.0) - 50000));
    const int n = rng.bounded(6);
    for (int k = 0; k < n; ++k)
      c.Add(TtrnPriceSegment(static_cast<float>(rng.bounded(20.0) - 10), static_cast<float>(rng.bounded(2000.0) - 1000),
                             static_cast<float>(rng.bounded(100000)), rng.bounded(2) == 0));
    const TtrnPriceSegments back(c.Write());
    ASSERT_TRUE(back.SameAs(c)) << c.Write().toStdString();
    ASSERT_EQ(back.Write(), c.Write());
  }
}

TEST(PriceCurve, PointToPointAndStairstep) {
  TtrnPriceSegments p;
  p.AddP2P({{1, 10}, {2, 20}, {3, 30}});
  ASSERT_EQ(p.GetCount(), 1);
  EXPECT_FLOAT_EQ(p.GetSegment(0).FSlope, 10);
  EXPECT_FLOAT_EQ(p.GetSegment(0).FIntercept, 0);
  EXPECT_EQ(p.GetSegment(0).FBrkPnt, 3);

  TtrnPriceSegments skip;
  skip.AddP2P({{1, 10}, {1, 15}, {2, 20}, {4, 20}});
  ASSERT_EQ(skip.GetCount(), 2);
  EXPECT_FLOAT_EQ(skip.GetSegment(0).FSlope, 10);
  EXPECT_EQ(skip.GetSegment(1).FBrkPnt, 4);
  EXPECT_FLOAT_EQ(skip.GetSegment(1).FSlope, 0);

  TtrnPriceSegments s(3);
  s.AddStairstep({{1, 5}, {10, 4}, {100, 3}});
  ASSERT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetSegment(0).FBrkPnt, 10);
  EXPECT_EQ(s.Evaluate(10), 4);
}

TEST(PriceCurve, BestFitReplacesOnlyItsRangeAndFailsBeforeChanging) {
  TtrnPriceSegments c(1);
  c.Add(TtrnPriceSegment(0, 9, 5, true));
  c.Add(TtrnPriceSegment(0, 8, 50, true));
  c.Add(TtrnPriceSegment(0, 7, 500, true));
  c.AddBestFit({{10, 20}, {20, 40}, {100, 200}}, true);
  ASSERT_EQ(c.GetCount(), 3);
  EXPECT_EQ(c.GetSegment(0).FBrkPnt, 5);
  EXPECT_EQ(c.GetSegment(1).FBrkPnt, 100);
  EXPECT_NEAR(c.GetSegment(1).FSlope, 2, 1e-5);
  EXPECT_NEAR(c.GetSegment(1).FIntercept, 0, 1e-4);
  EXPECT_EQ(c.GetSegment(2).FBrkPnt, 500);

  TtrnPriceSegments power;
  power.AddBestFit({{1, 100}, {10, 10}, {100, 1}}, false);  // y = 100 x^-1
  ASSERT_EQ(power.GetCount(), 1);
  EXPECT_NEAR(power.GetSegment(0).FSlope, -1, 1e-5);
  EXPECT_NEAR(power.GetSegment(0).FIntercept, 100, 1e-3);
  EXPECT_FALSE(power.GetSegment(0).FLinear);

  const QString before = c.Write();
  EXPECT_THROW(c.AddBestFit({{40, 1}, {40, 2}}, true), EMathError);          // one X
  EXPECT_THROW(c.AddBestFit({{40, 1}}, true), EMathError);                   // one target
  // One X in log-log space: rounded logarithms must not make a slope out of nothing.
  for (int x : {3, 5, 7, 33, 4711})
    EXPECT_THROW(c.AddBestFit({{x, 10}, {x, 13}, {x, 16}}, false), EMathError) << x;
  EXPECT_THROW(c.AddBestFit({{0, 10}, {1, 20}}, false), EMathError);         // 0 counts as 1
  EXPECT_THROW(c.AddBestFit({{10, 1}, {400, 0}}, false), EMathError);        // log of 0
  EXPECT_THROW(c.AddBestFit({{-10, 1}, {400, 2}}, false), EMathError);       // log of a negative X
  EXPECT_EQ(c.Write(), before);
  c.AddBestFit({}, true);
  EXPECT_EQ(c.Write(), before);
}

TEST(PriceCurve, BestFitRemovesBreakPointsOnBothEndsOfItsRange) {
  TtrnPriceSegments c(1);
  c.Add(TtrnPriceSegment(0, 9, 9, true));     // just below the lowest target X: stays
  c.Add(TtrnPriceSegment(0, 8, 10, true));    // exactly at the lowest target X: goes
  c.Add(TtrnPriceSegment(0, 7, 100, true));   // exactly at the highest target X: goes
  c.Add(TtrnPriceSegment(0, 6, 101, true));   // just above: stays
  c.AddBestFit({{10, 20}, {20, 40}, {100, 200}}, true);
  ASSERT_EQ(c.GetCount(), 3);
  EXPECT_EQ(c.GetSegment(0).FBrkPnt, 9);
  EXPECT_EQ(c.GetSegment(0).FIntercept, 9);
  EXPECT_EQ(c.GetSegment(1).FBrkPnt, 100);
  EXPECT_NEAR(c.GetSegment(1).FSlope, 2, 1e-5);
  EXPECT_EQ(c.GetSegment(2).FBrkPnt, 101);
}

}  // namespace
