// Polygons, their standard outlines and paste shapes, polygon lists, regions and polygon apertures.
#include "geometry/QelBasePolygon.h"

#include "geometry/ContourFixtures.h"

#include "platform/BinaryStream.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <functional>
#include <vector>

using namespace contour_fixtures;

namespace {

bool hasEnd(const TQelPolygon& p, TQelPoint e, int32_t tolerance = 0) {
  for (qsizetype i = 0; i < p.Segments().Count(); ++i)
    if (p.Segments().GetItem(i)->EndLocation.Colocated(e, tolerance, tolerance)) return true;
  return false;
}

// Distance of P from the infinite line through A and B.
double lineDistance(TQelPoint P, TQelPoint A, TQelPoint B) {
  const double dx = double(B.X) - A.X, dy = double(B.Y) - A.Y;
  return std::fabs(dx * (double(P.Y) - A.Y) - dy * (double(P.X) - A.X)) / std::hypot(dx, dy);
}

// Each named corner (V between the lines V-A and V-B) is rounded by an arc of radius r that
// touches both lines: the arc whose centre lies nearest V has its centre r away from each.
struct Corner {
  TQelPoint V, A, B;
};
void expectRoundedCorners(const TQelPolygon& p, double r, const std::vector<Corner>& corners) {
  for (const auto& [V, A, B] : corners) {
    SCOPED_TRACE(V.AsText().toStdString());
    const TQelPolyStepItem* arc = nullptr;
    for (qsizetype i = 0; i < p.Segments().Count(); ++i) {
      const TQelPolyStepItem* s = p.Segments().GetItem(i);
      if (s->IsArc() && (!arc || s->Center.DistanceBetween(V) < arc->Center.DistanceBetween(V))) arc = s;
    }
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->Radius(), r, 2);
    EXPECT_NEAR(lineDistance(arc->Center, V, A), r, 2);
    EXPECT_NEAR(lineDistance(arc->Center, V, B), r, 2);
  }
}

std::unique_ptr<TQelPolygon> squarePolygon(int32_t x, int32_t y, int32_t side, bool ccw) {
  auto p = std::make_unique<TQelPolygon>(TQelPoint(x, y));
  auto steps = square(x, y, side, ccw);
  for (qsizetype i = 0; i < steps->Count(); ++i) p->AddSegment(steps->GetItem(i)->Clone(TQelPoint(), 0, false));
  return p;
}

}  // namespace

TEST(QelPolygon, StandardOutlines) {
  auto circle = TQelPolygon::CreateCircle(1000000);
  EXPECT_EQ(circle->Start, TQelPoint(0, 1000000));
  ASSERT_EQ(circle->Segments().Count(), 4);
  EXPECT_GT(circle->Segments().Area(), 0);
  EXPECT_TRUE(circle->IsValid(0, 0));

  auto lying = TQelPolygon::CreateOval(2000000, 1000000, 0);
  EXPECT_EQ(lying->Start, TQelPoint(500000, -500000));
  EXPECT_EQ(lying->Segments().GetItem(0)->Center, TQelPoint(500000, 0));
  EXPECT_EQ(lying->Segments().GetItem(3)->Center, TQelPoint(-500000, 0));
  EXPECT_EQ(lying->EndPoint(), lying->Start);
  auto turned = TQelPolygon::CreateOval(2000000, 1000000, 90);
  EXPECT_EQ(turned->Start, TQelPoint(500000, 500000));
  EXPECT_EQ(turned->CalculateBoundingBox(), TQelBox(-500000, -1000000, 500000, 1000000));
  auto upright = TQelPolygon::CreateOval(1000000, 3000000, 0);
  EXPECT_EQ(upright->Start, TQelPoint(-500000, -1000000));
  EXPECT_EQ(upright->Segments().GetItem(2)->EndLocation, TQelPoint(500000, 1000000));

  auto rect = TQelPolygon::CreateRectangle(1000001, 3);
  EXPECT_EQ(rect->CalculateBoundingBox(), TQelBox(-500000, -1, 500000, 1));
  EXPECT_TRUE(rect->Segments().GetIsClockWise());
  auto shaped = TQelPolygon::CreateRectangle(TQelBox(0, 0, 5000000, 5000000), {PCSRounded, 1000000});
  EXPECT_EQ(shaped->Segments().Count(), 8);
  EXPECT_EQ(shaped->Start, shaped->EndPoint());

  auto diamond = TQelPolygon::CreateRegularPolygon(1000000, 4, 45);
  EXPECT_EQ(diamond->Start, TQelPoint(707107, 707107));
  EXPECT_EQ(diamond->Segments().GetItem(0)->EndLocation, TQelPoint(-707107, 707107));
  EXPECT_GT(diamond->Segments().Area(), 0);
  EXPECT_THROW(TQelPolygon::CreateRegularPolygon(1000000, 2, 0), EAssertionFailed);
}

TEST(QelPolygon, PasteShapes) {
  auto cross = TQelPolygon::CreatePasteCrossPolygon1(2000000, 2000000, 200000, 100000);
  EXPECT_EQ(cross->Start, TQelPoint(858579, 1000000));
  ASSERT_EQ(cross->Segments().Count(), 6);
  EXPECT_EQ(cross->Segments().GetItem(1)->EndLocation, TQelPoint(50000, 50000));
  EXPECT_EQ(cross->Segments().GetItem(4)->EndLocation, TQelPoint(1000000, 1000000));
  EXPECT_GT(cross->Segments().Area(), 0);
  auto mirrored = TQelPolygon::CreatePasteCrossPolygon2(2000000, 2000000, 200000, 100000, 0);
  EXPECT_EQ(mirrored->Start, TQelPoint(858579, -1000000));
  EXPECT_LT(mirrored->Segments().Area(), 0);

  // Corner radius 0 is raised to 5000; the V notch of the east side faces north after 90 degrees.
  auto bow = TQelPolygon::CreatePasteBowTie(2000000, 1000000, 300000, 0, 0, 0, 0);
  EXPECT_NEAR(bow->Segments().GetItem(0)->Radius(), 5000, 1);
  EXPECT_TRUE(hasEnd(*bow, TQelPoint(700000, 0)));
  EXPECT_TRUE(bow->Segments().GetIsClockWise());
  EXPECT_TRUE(bow->IsValid(2, 2));
  auto north = TQelPolygon::CreatePasteBowTie(2000000, 1000000, 300000, 0, 90, 0, 0);
  EXPECT_TRUE(hasEnd(*north, TQelPoint(0, 700000), 2));
  EXPECT_NEAR(north->CalculateBoundingBox().N, 1000000, 10000);

  // The roundings of the notch's two outer corners and of the nose's corners touch both edges.
  constexpr int32_t r = 100000;
  auto rounded = TQelPolygon::CreatePasteBowTie(2000000, 1000000, 300000, r, 0, 0, 0);
  expectRoundedCorners(*rounded, r, {{{1000000, 500000}, {0, 500000}, {700000, 0}},
                                     {{1000000, -500000}, {0, -500000}, {700000, 0}}});
  auto pointed = TQelPolygon::CreatePasteHomePlate(2000000, 1000000, 400000, r, 0, 0, 0);
  expectRoundedCorners(*pointed, r, {{{600000, 500000}, {0, 500000}, {1000000, 0}},
                                     {{1000000, 0}, {600000, 500000}, {600000, -500000}},
                                     {{600000, -500000}, {0, -500000}, {1000000, 0}}});
  auto flat = TQelPolygon::CreatePasteHomePlate(2000000, 1000000, 400000, r, 400000, 0, 0);
  expectRoundedCorners(*flat, r, {{{600000, 500000}, {0, 500000}, {1000000, 200000}},
                                  {{1000000, 200000}, {600000, 500000}, {1000000, -200000}},
                                  {{1000000, -200000}, {1000000, 200000}, {600000, -500000}},
                                  {{600000, -500000}, {0, -500000}, {1000000, -200000}}});

  for (const int32_t nose : {0, 200000}) {
    SCOPED_TRACE(nose);
    auto plate = TQelPolygon::CreatePasteHomePlate(2000000, 1000000, 400000, 50000, nose, 0, 0);
    EXPECT_TRUE(plate->Segments().GetIsClockWise());
    EXPECT_TRUE(plate->IsValid(2, 2));
    const TQelBox b = plate->CalculateBoundingBox();
    EXPECT_NEAR(b.E, 1000000, 60000);  // the nose reaches X = Width / 2, less its rounding
    EXPECT_LE(b.E, 1000000);
    EXPECT_EQ(b.W, -1000000);
  }
}

TEST(QelPolygon, AreaChangeAndReversal) {
  auto sq = squarePolygon(1000000, 1000000, 4000000, true);
  const TQelBox before = sq->CalculateBoundingBox();
  for (const int pct : {0, 100, -100}) {
    sq->ChangeArea(pct);
    EXPECT_EQ(sq->CalculateBoundingBox(), before) << pct;
  }
  sq->ChangeArea(-75);
  const TQelBox half = sq->CalculateBoundingBox();
  EXPECT_NEAR(half.GetWidth(), 2000000, 10);
  EXPECT_NEAR(half.GetCenter().X, 3000000, 10);
  EXPECT_NEAR(half.GetCenter().Y, 3000000, 10);

  auto circle = TQelPolygon::CreateCircle(1000000);
  circle->ReverseDirection();
  EXPECT_EQ(circle->Start, TQelPoint(0, 1000000));
  EXPECT_TRUE(circle->Segments().GetIsClockWise());
  EXPECT_EQ(circle->Segments().GetItem(0)->EndLocation, TQelPoint(1000000, 0));
  EXPECT_EQ(circle->Segments().GetItem(0)->PolyStepType(), psCWArc);
  EXPECT_EQ(circle->EndPoint(), circle->Start);

  // An obround's two ends turn about different centres: each reversed arc keeps its own.
  const int32_t M = 1000000;
  TQelPolygon obround(TQelPoint(0, 0));
  obround.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * M, 0)));
  obround.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * M, 2 * M), TQelPoint(10 * M, M), psCCWArc));
  obround.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 2 * M)));
  obround.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 0), TQelPoint(0, M), psCCWArc));
  obround.ReverseDirection();
  EXPECT_EQ(obround.Start, TQelPoint(0, 0));
  // clang-format off
  const struct { TQelPoint end, centre; TQelPolyStepType type; } reversed[] = {
      {{0, 2 * M}, {0, M}, psCWArc},
      {{10 * M, 2 * M}, {}, psLine},
      {{10 * M, 0}, {10 * M, M}, psCWArc},
      {{0, 0}, {}, psLine},
  };
  // clang-format on
  ASSERT_EQ(obround.Segments().Count(), 4);
  for (qsizetype i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TQelPolyStepItem& step = *obround.Segments().GetItem(i);
    EXPECT_EQ(step.EndLocation, reversed[i].end);
    EXPECT_EQ(step.PolyStepType(), reversed[i].type);
    if (reversed[i].type != psLine) {
      EXPECT_EQ(step.Center, reversed[i].centre);
    }
  }
  EXPECT_TRUE(obround.Segments().GetIsClockWise());
}

TEST(QelPolygon, InsideTests) {
  auto big = squarePolygon(0, 0, 10000000, true);
  auto small = squarePolygon(2000000, 2000000, 1000000, false);
  EXPECT_TRUE(small->IsInsidePolygon(*big, false));
  EXPECT_FALSE(big->IsInsidePolygon(*small, false));
  EXPECT_TRUE(small->HasVertexInsidePolygon(*big));
  // Touching the square's corners is allowed for two vertices only: from the centre out to two
  // corners and back lies inside it, out to three corners does not.
  TQelPolygon two(TQelPoint(5000000, 5000000));
  for (TQelPoint e : {TQelPoint(0, 0), TQelPoint(10000000, 0), TQelPoint(5000000, 5000000)})
    two.AddSegment(std::make_unique<TQelPolyStepItem>(e));
  EXPECT_TRUE(two.IsInsidePolygon(*big, true));
  TQelPolygon three(TQelPoint(5000000, 5000000));
  for (TQelPoint e : {TQelPoint(0, 0), TQelPoint(10000000, 0), TQelPoint(10000000, 10000000),
                      TQelPoint(5000000, 5000000)})
    three.AddSegment(std::make_unique<TQelPolyStepItem>(e));
  EXPECT_FALSE(three.IsInsidePolygon(*big, true));
  EXPECT_TRUE(small->IsInsideQelBox(TQelBox(2000000, 2000000, 3000000, 3000000)));
  EXPECT_FALSE(small->IsInsideQelBox(TQelBox(2000001, 2000000, 3000000, 3000000)));
  auto open = squarePolygon(0, 0, 1000, true);
  open->Start = TQelPoint(1, 0);
  EXPECT_FALSE(open->IsValid(0, 0));
  EXPECT_TRUE(open->IsValid(1, 0));
  TQelPolygon there(TQelPoint(0, 0));  // out and back: closed, but no outline
  there.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(1000, 0)));
  there.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 0)));
  EXPECT_FALSE(there.IsValid(0, 0));
}

TEST(QelPolygon, ListOperations) {
  TQelListPolygon list;
  const char* names[] = {"TAB NW", "tab", "NW", "Other"};
  for (const char* n : names) list.Add(squarePolygon(0, 0, 1000000, true))->SetName(QString::fromLatin1(n));
  list.Add(squarePolygon(50000000, 0, 1000000, true))->SetName(QStringLiteral("TAB SE"));  // outside
  EXPECT_EQ(list.Area(), 5 * 1000000000000LL);
  int64_t largest = 0;
  EXPECT_EQ(list.LargestArea(largest), list.GetItem(0));
  EXPECT_EQ(largest, 1000000000000LL);
  EXPECT_EQ(list.DeleteInsideSelection(TQelBox(500000, 500000, 600000, 600000), QStringLiteral("TAB")), 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0)->Name(), "NW");
  // Whole names of the list only: "Other" is no part of "Others, Another".
  EXPECT_EQ(list.DeleteInsideSelection(TQelBox(500000, 500000, 600000, 600000),
                                       QStringLiteral("Others, Another")),
            0);
  EXPECT_EQ(list.DeleteInsideSelection(TQelBox(500000, 500000, 600000, 600000),
                                       QStringLiteral("Others, other")),
            1);
  ASSERT_EQ(list.Count(), 2);
  int64_t d = 0;
  EXPECT_EQ(list.ClosestPointTo(TQelPoint(50999999, 2), d), TQelPoint(51000000, 0));
  EXPECT_EQ(TQelListPolygon().LargestArea(largest), nullptr);
}

TEST(QelPolygon, SplitSelfIntersectingPolygonKeepsTheLargest) {
  // A square with a small loop on its east side that crosses itself: one crossing.
  auto p = std::make_unique<TQelPolygon>(TQelPoint(0, 0));
  for (const TQelPoint v : {TQelPoint(10000000, 0), TQelPoint(10000000, 4000000), TQelPoint(12000000, 6000000),
                            TQelPoint(12000000, 4000000), TQelPoint(10000000, 6000000), TQelPoint(10000000, 10000000),
                            TQelPoint(0, 10000000), TQelPoint(0, 0)})
    p->AddSegment(std::make_unique<TQelPolyStepItem>(v));
  auto parts = p->SplitSelfIntersectingPolygon();
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(parts->Count(), 1);
  EXPECT_EQ(std::llabs(parts->GetItem(0)->Segments().Area()), 1000000000000LL);  // the loop's triangle
  EXPECT_EQ(std::llabs(p->Segments().Area()), 101000000000000LL);
  EXPECT_TRUE(p->IsValid(0, 0));
  EXPECT_EQ(squarePolygon(0, 0, 1000, true)->SplitSelfIntersectingPolygon(), nullptr);

  // The loop cut off (three steps) is far larger than the rest (a 1 mm square drawn with many
  // steps): the polygon takes the loop over and hands the square back. The loop's crossing lies at
  // (1.1979167, 0.5) mm, so the loop is 178.62 mm2 and the square with its notch 1.0198 mm2.
  const int32_t M = 1000000;
  auto eight = std::make_unique<TQelPolygon>(TQelPoint(0, 0));
  for (const TQelPoint v :
       {TQelPoint(M / 4, 0), TQelPoint(M / 2, 0), TQelPoint(3 * M / 4, 0), TQelPoint(M, 0),
        TQelPoint(M, 400000), TQelPoint(20 * M, 10 * M), TQelPoint(20 * M, -9 * M),
        TQelPoint(M, 600000), TQelPoint(M, M), TQelPoint(3 * M / 4, M), TQelPoint(M / 2, M),
        TQelPoint(M / 4, M), TQelPoint(0, M), TQelPoint(0, M / 2), TQelPoint(0, 0)})
    eight->AddSegment(std::make_unique<TQelPolyStepItem>(v));
  auto rest = eight->SplitSelfIntersectingPolygon();
  ASSERT_NE(rest, nullptr);
  ASSERT_EQ(rest->Count(), 1);
  const TQelPolygon& square = *rest->GetItem(0);
  // The crossing is rounded to whole nanometres.
  EXPECT_NEAR(double(std::llabs(eight->Segments().Area())), 178619791666666.7, 1e7);
  EXPECT_NEAR(double(std::llabs(square.Segments().Area())), 1019791666666.7, 1e7);
  EXPECT_EQ(eight->Start, eight->EndPoint());
  EXPECT_EQ(square.Start, square.EndPoint());
  EXPECT_TRUE(hasEnd(*eight, TQelPoint(20 * M, -9 * M)));
  EXPECT_TRUE(hasEnd(square, TQelPoint(0, M / 2)));
}

// Copies and transforms move the start point with the steps.
TEST(QelPolygon, TransformsMoveTheStartToo) {
  const int32_t M = 1000000;
  // clang-format off
  const struct { const char* name; std::function<void(TQelPolygon&)> change; TQelPoint start; TQelBox box; } cases[] = {
      {"Mirror",   [](TQelPolygon& p) { p.Mirror(M, false); }, {M, 2 * M},  {M, -2 * M, 2 * M, 2 * M}},
      {"Rotate90", [](TQelPolygon& p) { p.Rotate90(false); },  {0, -M},     {0, -2 * M, 4 * M, -M}},
      {"Move",     [](TQelPolygon& p) { p.Move(M, TQelPoint(M, 10 * M)); }, {M, M},     {}},  // each point its own way
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = squarePolygon(M, 0, M, true);  // (1, 0) to (2, 1) mm, then stretched upwards
    p->Scale(1, 4);
    ASSERT_EQ(p->CalculateBoundingBox(), TQelBox(M, 0, 2 * M, 4 * M));
    c.change(*p);
    EXPECT_EQ(p->Start, c.start);
    if (!c.box.ZeroExtent()) {
      EXPECT_EQ(p->CalculateBoundingBox(), c.box);
    }
  }
  auto p = squarePolygon(M, 0, M, true);
  const auto copy = p->Clone(TQelPoint(0, 5 * M), 90, false);
  EXPECT_EQ(copy->Start, TQelPoint(0, 6 * M));
  EXPECT_TRUE(copy->CalculateBoundingBox().Colocated(TQelBox(-M, 6 * M, 0, 7 * M), 1, 1));
  EXPECT_EQ(copy->GetStartLocation(0), copy->Start);
  EXPECT_EQ(copy->GetStartLocation(2), copy->Segments().GetItem(1)->EndLocation);
  double distance = 0;
  TQelPoint nearest;
  EXPECT_EQ(copy->GetIndexOfClosestEdgeTo(TQelPoint(-M / 2, 8 * M), nearest, distance), 1);
  EXPECT_EQ(nearest, TQelPoint(-M / 2, 7 * M));
  EXPECT_DOUBLE_EQ(distance, M);

  // Only the last vertex of the small square lies inside the big one.
  auto big = squarePolygon(0, 0, 10 * M, true);
  auto straddling = std::make_unique<TQelPolygon>(TQelPoint(-5 * M, -5 * M));
  for (const TQelPoint v : {TQelPoint(-4 * M, -5 * M), TQelPoint(M, M), TQelPoint(-5 * M, -5 * M)})
    straddling->AddSegment(std::make_unique<TQelPolyStepItem>(v));
  EXPECT_TRUE(straddling->HasVertexInsidePolygon(*big));
  straddling->Segments().GetItem(1)->EndLocation = TQelPoint(-M, -M);
  EXPECT_FALSE(straddling->HasVertexInsidePolygon(*big));

  const auto fromPath = std::make_unique<TQelPolygon>(toPath({{0, 0}, {M, 0}, {M, M}, {0, M}}));
  EXPECT_EQ(fromPath->Segments().Count(), 4);
  EXPECT_EQ(fromPath->Start, TQelPoint(0, M));
  EXPECT_EQ(fromPath->Segments().Area(), int64_t(M) * M);
}

TEST(QelRegion, AreaAndCompensation) {
  for (const bool outerCCW : {true, false}) {
    for (const bool holeCCW : {true, false}) {
      SCOPED_TRACE(QString("outer %1 hole %2").arg(outerCCW).arg(holeCCW).toStdString());
      TQelPolygonAdv region(squarePolygon(0, 0, 10000000, outerCCW));
      region.CutOuts().Add(squarePolygon(4000000, 4000000, 2000000, holeCCW));
      EXPECT_EQ(region.Area(), 96000000000000LL);
      EXPECT_TRUE(region.IsValid(0, 0));
      region.Compensate(200000);
      EXPECT_EQ(region.Area(), 10200000LL * 10200000 - 1800000LL * 1800000);
      EXPECT_EQ(region.CalculateBoundingBox(), TQelBox(-100000, -100000, 10100000, 10100000));
    }
  }
}

TEST(QelRegion, Validity) {
  TQelPolygonAdv region(squarePolygon(0, 0, 1000000, true));
  auto hole = squarePolygon(100000, 100000, 1000, true);
  hole->Start = TQelPoint(100001, 100000);
  region.CutOuts().Add(std::move(hole));
  EXPECT_FALSE(region.IsValid(0, 0));
  EXPECT_TRUE(region.IsValid(1, 1));
  region.Outer().Start = TQelPoint(1, 0);
  EXPECT_FALSE(region.IsValid(1000, 1000));  // the outer must close exactly
  // Openings of an emptied outline take nothing away from nothing.
  TQelPolygonAdv emptied;
  emptied.CutOuts().Add(squarePolygon(0, 0, 1000, true));
  EXPECT_EQ(emptied.Area(), 0);
}

TEST(QelShPolygonShape, RectangleAperture) {
  auto shape = TQelShPolygonShape::CreateOuterRectangle(2000000, 1000000);
  EXPECT_EQ(shape->BoundBox, TQelBox(-1000000, -500000, 1000000, 500000));
  EXPECT_EQ(shape->ShapeStyle(), ShsPolygonShape);
  EXPECT_EQ(shape->StyleDescr(), "Polygon");
  EXPECT_EQ(shape->Area(), 2000000000000LL);
  EXPECT_EQ(shape->ClassID(), CTQelShPolygonShape);

  shape->Rotate(90);
  EXPECT_EQ(shape->Polygon().CalculateBoundingBox(), TQelBox(-500000, -1000000, 500000, 1000000));
  EXPECT_EQ(shape->BoundBox, TQelBox(-1000000, -500000, 1000000, 500000));  // not recalculated
  shape->Rotate(45);
  EXPECT_NEAR(shape->Polygon().CalculateBoundingBox().E, 1060660, 2);
  EXPECT_TRUE(shape->ChangeArea(-75));
  EXPECT_FALSE(shape->ChangeArea(150));
}

TEST(QelShPolygonShape, CutOutsCopiesAndStream) {
  TQelShPolygonShape shape(squarePolygon(0, 0, 10000000, true));
  shape.Polygon().CutOuts().Add(squarePolygon(1000000, 1000000, 1000000, true));
  shape.Polygon().CutOuts().Add(squarePolygon(5000000, 5000000, 1000000, true));
  shape.Attr = QStringLiteral("attr");
  const QStringList lines = shape.ToString().split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[lines.size() - 2].startsWith("Cutout 0 "));
  EXPECT_TRUE(lines.last().startsWith("Cutout 1 "));

  const std::unique_ptr<TQelShape> copy = shape.Clone(0, false);
  EXPECT_TRUE(copy->SameProperties(shape));
  EXPECT_NE(copy->ID(), shape.ID());
  const std::unique_ptr<TQelShape> turned = shape.Clone(90, false);
  EXPECT_FALSE(turned->SameProperties(shape));
  EXPECT_EQ(turned->BoundBox, TQelBox(-10000000, 0, 10000000, 10000000));  // grown, not recalculated

  // Region record: header, outer polygon record (header, start, step list), cut-out list.
  QBuffer bytes;
  bytes.open(QIODevice::ReadWrite);
  shape.Polygon().WriteToStream(bytes);
  bytes.seek(0);
  EXPECT_EQ(BinaryStream::readUInt8(bytes), CTQelPolygonAdv);
  BinaryStream::readInt32(bytes);
  EXPECT_EQ(BinaryStream::readUInt8(bytes), CTQelPolygon);
  BinaryStream::readInt32(bytes);
  EXPECT_EQ(BinaryStream::readInt32(bytes), 0);  // start
  EXPECT_EQ(BinaryStream::readInt32(bytes), 0);
  EXPECT_EQ(BinaryStream::readUInt8(bytes), CTQelListPolyStep);
  EXPECT_EQ(BinaryStream::readInt32(bytes), 4);
  bytes.seek(bytes.pos() + 4 * 13);
  EXPECT_EQ(BinaryStream::readUInt8(bytes), CTQelListPolygon);
  EXPECT_EQ(BinaryStream::readInt32(bytes), 2);
}

namespace {

// A 10 mm square with a 2 mm square hole from (4, 4) mm to (6, 6) mm.
std::unique_ptr<TQelPolygonAdv> squareWithHole() {
  auto region = std::make_unique<TQelPolygonAdv>(squarePolygon(0, 0, 10000000, true));
  region->CutOuts().Add(squarePolygon(4000000, 4000000, 2000000, true));
  return region;
}

TQelBox holeBox(const TQelPolygonAdv& region) {
  return region.CutOuts().GetItem(0)->CalculateBoundingBox();
}

}  // namespace

// Every transform moves the holes with the outline; the measures that name the cut-outs use them.
TEST(QelRegion, TransformsAndMeasuresReachTheCutOuts) {
  const int32_t M = 1000000;
  // clang-format off
  const struct { const char* name; std::function<void(TQelPolygonAdv&)> change; TQelBox outer, hole; } cases[] = {
      {"Mirror",   [](TQelPolygonAdv& r) { r.Mirror(0, true); },             {-10 * M, 0, 0, 10 * M},  {-6 * M, 4 * M, -4 * M, 6 * M}},
      {"Offset",   [](TQelPolygonAdv& r) { r.Offset(TQelPoint(M, 2 * M)); }, {M, 2 * M, 11 * M, 12 * M}, {5 * M, 6 * M, 7 * M, 8 * M}},
      {"Rotate90", [](TQelPolygonAdv& r) { r.Rotate90(true); },              {-10 * M, 0, 0, 10 * M},  {-6 * M, 4 * M, -4 * M, 6 * M}},
      {"Scale",    [](TQelPolygonAdv& r) { r.Scale(2, 1); },                 {0, 0, 20 * M, 10 * M},   {8 * M, 4 * M, 12 * M, 6 * M}},
      // A quarter of the area halves every side, each contour about its own middle.
      {"ChangeArea", [](TQelPolygonAdv& r) { r.ChangeArea(-75); },           {5 * M / 2, 5 * M / 2, 15 * M / 2, 15 * M / 2}, {9 * M / 2, 9 * M / 2, 11 * M / 2, 11 * M / 2}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto region = squareWithHole();
    c.change(*region);
    EXPECT_EQ(region->CalculateBoundingBox(), c.outer);
    EXPECT_EQ(holeBox(*region), c.hole);
  }

  // Move takes every point 1 mm towards the one point given: here (4, -5) mm.
  auto moved = squareWithHole();
  moved->Move(M, TQelPoint(4 * M, -5 * M));
  EXPECT_EQ(moved->Outer().Start, TQelPoint(624695, -780869));  // (4, -5) / sqrt(41) mm
  EXPECT_EQ(moved->CutOuts().GetItem(0)->Start, TQelPoint(4 * M, 3 * M));

  // A copy turns and shifts the holes too (turning by single-precision polar form: a few nm).
  const auto copy = squareWithHole()->Clone(TQelPoint(M, 0), 90, false);
  EXPECT_TRUE(copy->CalculateBoundingBox().Colocated(TQelBox(-9 * M, 0, M, 10 * M), 2, 2));
  ASSERT_EQ(copy->CutOuts().Count(), 1);
  EXPECT_TRUE(holeBox(*copy).Colocated(TQelBox(-5 * M, 4 * M, -3 * M, 6 * M), 2, 2));

  const auto region = squareWithHole();
  int64_t sqr = 0;
  // A hole's corner is nearer than any corner of the outline.
  EXPECT_EQ(region->ClosestPointTo(TQelPoint(5100000, 5100000), sqr), TQelPoint(6 * M, 6 * M));
  EXPECT_EQ(sqr, 2LL * 900000 * 900000);
  EXPECT_EQ(region->ClosestPointTo(TQelPoint(10100000, 9 * M), sqr), TQelPoint(10 * M, 10 * M));
  double distance = 0;
  // The hole's edge is 1 mm away, but only the outer contour is measured.
  region->ShortestDistanceTo(TQelPoint(5 * M, 5 * M), distance);
  EXPECT_DOUBLE_EQ(distance, 5 * M);
  TQelListPolyStep probe;
  probe.AddLine(TQelPoint(5 * M, 11 * M));
  probe.AddLine(TQelPoint(5 * M, 14 * M));
  EXPECT_EQ(region->ShortestDistanceTo(probe, distance), TQelPoint(5 * M, 10 * M));
  EXPECT_DOUBLE_EQ(distance, M);

  region->Clear();
  EXPECT_EQ(region->Outer().Segments().Count(), 0);
  EXPECT_EQ(region->CutOuts().Count(), 0);
}

TEST(QelShPolygonShape, EditsAndRecord) {
  const int32_t M = 1000000;
  TQelShPolygonShape shape(squareWithHole()->Outer().Clone(TQelPoint(), 0, false));
  shape.Polygon().CutOuts().Add(squarePolygon(4 * M, 4 * M, 2 * M, true));
  shape.Compensate(200000);  // the outline grows and the hole shrinks, small steps kept
  EXPECT_EQ(shape.Area(), 10200000LL * 10200000 - 1800000LL * 1800000);

  shape.Rotate90(true);
  EXPECT_EQ(shape.BoundBox, TQelBox(-10100000, -100000, 100000, 10100000));  // recalculated
  shape.Mirror(true);
  EXPECT_EQ(shape.Polygon().CalculateBoundingBox(), TQelBox(-100000, -100000, 10100000, 10100000));
  EXPECT_EQ(shape.BoundBox, TQelBox(-100000, -100000, 10100000, 10100000));  // turned over with it
  EXPECT_EQ(shape.Polygon().CutOuts().GetItem(0)->CalculateBoundingBox(),
            TQelBox(4100000, 4100000, 5900000, 5900000));

  // Drawn step by step, the aperture's box follows every new end.
  TQelShPolygonShape drawn(TQelPoint(0, 0));
  for (const TQelPoint p : {TQelPoint(M, 0), TQelPoint(M, 2 * M), TQelPoint(0, 0)})
    drawn.AddSegmentToOuter(p);
  EXPECT_EQ(drawn.BoundBox, TQelBox(0, 0, M, 2 * M));
  EXPECT_TRUE(drawn.IsValid(0, 0));

  // The aperture's record: shape header and texts, then the whole region with its hole.
  shape.Purpose = QStringLiteral("SMDPad");
  shape.Attr = QStringLiteral("a");
  QBuffer bytes;
  bytes.open(QIODevice::ReadWrite);
  shape.WriteToStream(bytes);
  bytes.seek(0);
  EXPECT_EQ(BinaryStream::readUInt8(bytes), CTQelShPolygonShape);
  EXPECT_EQ(BinaryStream::readInt32(bytes), shape.ID());
  EXPECT_EQ(BinaryStream::readString(bytes), "SMDPad");
  EXPECT_EQ(BinaryStream::readString(bytes), "a");
  QBuffer region;
  region.open(QIODevice::ReadWrite);
  shape.Polygon().WriteToStream(region);
  EXPECT_EQ(bytes.readAll(), region.data());
}
