// The standard board marks: unit sizes and strokes from the box, mirroring, shape reuse, every
// feature named and inside its box.

#include "GraphicFixture.h"
#include "board/QelFeSegment.h"
#include "camimport/QelSymbols.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using DrawMark = void (TQelSymbols::*)(TQelLayerItem*, const TQelBox&, bool);

struct MarkKind {
  const char* name;
  DrawMark draw;
};

const MarkKind kMarks[] = {
    {"CeMark", &TQelSymbols::CE},           {"ESDMark", &TQelSymbols::ESD},
    {"PbMark", &TQelSymbols::PbFree},       {"RecycleMark", &TQelSymbols::Recycle},
    {"RoHSMark", &TQelSymbols::RoHS},       {"WEEEMark", &TQelSymbols::WEEE}};

TQelBox box(double w, double h, double x = 50, double y = 50) {
  return TQelBox(mm(x - w / 2, y - h / 2), mm(x + w / 2, y + h / 2));
}

// The brush of the mark's first stroke (regions have none).
int32_t firstStroke(const TQelLayerItem& l) {
  for (const TQelFeature* f : featuresOf(l))
    if (dynamic_cast<const TQelFeSegment*>(f)) return static_cast<const TQelShPrimitive*>(f->Shape())->Width();
  return -1;
}

std::map<QString, int> countKinds(const TQelLayerItem& l) {
  std::map<QString, int> n;
  for (const TQelFeature* f : featuresOf(l)) ++n[f->ClassName()];
  return n;
}

}  // namespace

TEST(QelSymbols, UnitAndStrokeFollowTheBox) {
  struct Case {
    DrawMark draw;
    double w, h;
    int32_t unit;
    int32_t stroke;  // the width of the first stroke's brush
  } cases[] = {
      {&TQelSymbols::CE, 10, 10, 100000, 1000000},
      {&TQelSymbols::CE, 10, 5, 71429, 714290},
      {&TQelSymbols::RoHS, 5, 20, 151515, 454545},
      {&TQelSymbols::PbFree, 4, 4, 40000, 200000},
      {&TQelSymbols::PbFree, 2, 2, 20000, 125000},  // held at the smallest brush
      {&TQelSymbols::WEEE, 10, 13.5, 100000, 300000},
      {&TQelSymbols::ESD, 7, 9, 70000, 140000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    auto l = brushLayer(769);
    TQelSymbols s;
    (s.*c.draw)(l.get(), box(c.w, c.h), false);
    EXPECT_EQ(s.ScaleY, c.unit);
    EXPECT_EQ(s.ScaleX, c.unit);
    ASSERT_GT(l->FeatureCount(), 0);
    EXPECT_EQ(firstStroke(*l), c.stroke);
  }
}

TEST(QelSymbols, CeMarkIsTenByFourteenSevenths) {
  auto l = brushLayer(769);
  TQelSymbols().CE(l.get(), box(10, 10), false);
  const TQelBox b = l->CalculateBoundingBox(true);
  EXPECT_NEAR(b.GetWidth(), 10 * kMm, 1000);
  EXPECT_NEAR(b.GetHeight(), 7 * kMm, 1000);
  EXPECT_EQ(b.GetCenter(), mm(50, 50));
}

TEST(QelSymbols, RoHSTurnsInATallBox) {
  for (const bool tall : {false, true}) {
    auto l = brushLayer(769);
    TQelSymbols().RoHS(l.get(), tall ? box(5, 20) : box(20, 5), false);
    const TQelBox b = l->CalculateBoundingBox(true);
    EXPECT_EQ(tall, b.GetHeight() > b.GetWidth());
    // The turned mark is the plain one turned a quarter: same extents swapped.
    const int32_t longSide = std::max(b.GetWidth(), b.GetHeight());
    EXPECT_LE(longSide, 20 * kMm);
    EXPECT_GT(longSide, 15 * kMm);
  }
  // The o turns with the letters: its arcs sit between R and H along the long side.
  auto l = brushLayer(769);
  TQelSymbols().RoHS(l.get(), box(5, 20), false);
  int arcsNearO = 0;
  for (const TQelFeature* f : featuresOf(*l))
    if (auto* a = dynamic_cast<const TQelFeArc*>(f))
      if (a->Center() == TQelPoint(mm(50, 50).X + 2 * 151515, mm(50, 50).Y - 12 * 151515)) ++arcsNearO;
  EXPECT_EQ(arcsNearO, 4);
}

TEST(QelSymbols, MirroredCeReadsFromTheOtherSide) {
  for (const bool mirrored : {false, true}) {
    auto l = brushLayer(769);
    TQelSymbols s;
    s.CE(l.get(), box(10, 10), mirrored);
    EXPECT_EQ(s.ScaleX, mirrored ? -100000 : 100000);
    int arcs = 0;
    for (const TQelFeature* f : featuresOf(*l))
      if (auto* a = dynamic_cast<const TQelFeArc*>(f)) {
        ++arcs;
        EXPECT_EQ(a->ClockWise(), !mirrored);
      }
    EXPECT_EQ(arcs, 4);
    // The C's centre is 1.5 mm left of the middle, or right of it when mirrored.
    const auto* c = dynamic_cast<const TQelFeArc*>(featuresOf(*l).front());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Center().X, mm(50, 0).X + (mirrored ? 1 : -1) * 1500000);
  }
}

TEST(QelSymbols, EveryMarkIsNamedInsideItsBoxAndReusesItsShapes) {
  struct Expect {
    int regions, lines, arcs, pads;
  };
  const std::map<QString, Expect> kinds = {
      {"CeMark", {0, 1, 4, 5}},      {"ESDMark", {5, 20, 0, 0}},  {"PbMark", {0, 6, 10, 0}},
      {"RecycleMark", {6, 0, 0, 0}}, {"RoHSMark", {0, 16, 10, 0}}, {"WEEEMark", {0, 32, 8, 2}}};
  for (const MarkKind& k : kMarks) {
    SCOPED_TRACE(k.name);
    auto l = brushLayer(769);
    const TQelBox b = box(20, 27);
    TQelSymbols s;
    (s.*k.draw)(l.get(), b, false);
    for (const TQelFeature* f : featuresOf(*l)) EXPECT_EQ(f->Name(), QString::fromLatin1(k.name));
    // Inside the box but for half a stroke: the frame and the crossing strokes run on its edge.
    const TQelBox drawn = l->CalculateBoundingBox(true);
    const int32_t half = 2 * s.ScaleY;
    const TQelBox room(TQelPoint(b.W - half, b.S - half), TQelPoint(b.E + half, b.N + half));
    EXPECT_TRUE(room.PointInside(drawn.W, drawn.S) && room.PointInside(drawn.E, drawn.N))
        << drawn.W << "," << drawn.S << " " << drawn.E << "," << drawn.N;
    auto n = countKinds(*l);
    const Expect& e = kinds.at(k.name);
    EXPECT_EQ(n["TQelFePolygonItem"], e.regions);
    EXPECT_EQ(n["TQelFeLine"], e.lines);
    EXPECT_EQ(n["TQelFeArc"], e.arcs);
    EXPECT_EQ(n["TQelFePadItem"], e.pads);
    for (const TQelFeature* f : featuresOf(*l))
      if (auto* p = dynamic_cast<const TQelFePolygonItem*>(f)) { EXPECT_GT(p->Polygon().Area(), 0); }
    // A second mark of the same size adds features, not shapes.
    const qsizetype shapes = l->ShapeCount();
    (s.*k.draw)(l.get(), box(20, 27, 80, 80), true);
    EXPECT_EQ(l->ShapeCount(), shapes);
  }
}

TEST(QelSymbols, NullLayerDrawsNothing) {
  for (const MarkKind& k : kMarks) {
    TQelSymbols s;
    EXPECT_NO_THROW((s.*k.draw)(nullptr, box(10, 10), false)) << k.name;
  }
}
