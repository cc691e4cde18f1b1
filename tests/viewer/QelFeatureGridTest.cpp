// The grid that finds a list's features in a box: every feature the box meets is offered, in list
// order, and few others; an edited list is noticed, so a redraw never works from stale boxes.

#include "viewer/QelFeatureGrid.h"

#include "ViewerTestKit.h"

#include <random>

using namespace viewertest;

namespace {

bool meets(const TQelBox& q, const TQelBox& b) {
  return !(q.E < b.W || b.E < q.W || q.N < b.S || b.N < q.S);
}

// Small pads on a jittered lattice, long lines across the board, and a feature whose box is
// cleared (inside out), as a set holds before its boxes are computed.
void fillSet(TQelLayerItem& l, TQelSetItem& s) {
  auto* dot = shape<TQelShBasic>(l, 300000, ShRound, 0.f);
  auto* brush = shape<TQelShBasic>(l, 150000, ShRound, 0.f);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> jitter(-200000, 200000);
  for (int i = 0; i < 3000; ++i) {
    pad(s, dot, TQelPoint(i % 60 * 500000 + jitter(rng), i / 60 * 500000 + jitter(rng)));
    if (i % 500 == 0) line(s, brush, mm(0, i / 100.0), mm(30, 25 - i / 100.0));
  }
  pad(s, dot, mm(5, 5));
  s.FFeatures.Last()->BoundBox = TQelBox::Cleared();
}

struct MixedSet {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  TQelSetItem& s = set(l);
  MixedSet() { fillSet(l, s); }
};

}  // namespace

TEST(FeatureGrid, OffersEveryFeatureABoxMeetsInListOrder) {
  MixedSet m;
  TQelSetItem& s = m.s;
  const FeatureGrid grid(s.FFeatures);
  // clang-format off
  const struct { const char* name; TQelBox query; } kQueries[] = {
      {"OnePad",            TQelBox(5000000, 5000000, 5000000, 5000000)},
      {"EdgesOnPadEdges",   TQelBox(9850000, 9850000, 10150000, 10150000)},
      {"SmallWindow",       TQelBox(12000000, 3000000, 14500000, 4200000)},
      {"StripAcrossBoard",  TQelBox(-1000000, 7000000, 40000000, 7100000)},
      {"BeyondTheCorner",   TQelBox(29800000, 24800000, 90000000, 90000000)},
      {"WholeBoard",        TQelBox(-50000000, -50000000, 90000000, 90000000)},
      {"OutsideAll",        TQelBox(-9000000, -9000000, -8000000, -8000000)},
  };
  // clang-format on
  std::vector<uint64_t> marks;
  std::vector<uint32_t> found;
  for (const auto& q : kQueries) {
    SCOPED_TRACE(q.name);
    grid.candidates(s.FFeatures, q.query, marks, found);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
    qsizetype meeting = 0;
    for (qsizetype i = 0; i < s.FFeatures.Count(); ++i) {
      if (!meets(q.query, s.FFeatures.GetItem(i)->BoundBox)) continue;
      ++meeting;
      EXPECT_TRUE(std::binary_search(found.begin(), found.end(), uint32_t(i))) << "feature " << i;
    }
    // A small window is answered from its cells, not by offering the whole list.
    if (meeting < 50) {
      EXPECT_LT(found.size(), size_t(s.FFeatures.Count() / 10));
    }
  }
}

// Pads far larger than their pitch, as on a dense board seen whole: a small window still gets a
// few of them.
TEST(FeatureGrid, CrowdedPadsStillComeFromTheirCells) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  TQelSetItem& s = set(l);
  auto* sq = shape<TQelShBasic>(l, 100000, ShSquare, 0.f);
  for (int i = 0; i < 40000; ++i) pad(s, sq, TQelPoint(i % 200 * 10000, i / 200 * 10000));
  const FeatureGrid grid(s.FFeatures);
  std::vector<uint64_t> marks;
  std::vector<uint32_t> found;
  grid.candidates(s.FFeatures, TQelBox(500000, 500000, 600000, 600000), marks, found);
  qsizetype meeting = 0;
  for (qsizetype i = 0; i < s.FFeatures.Count(); ++i)
    meeting += meets(TQelBox(500000, 500000, 600000, 600000), s.FFeatures.GetItem(i)->BoundBox);
  EXPECT_EQ(meeting, 21 * 21);
  EXPECT_GE(found.size(), size_t(meeting));
  EXPECT_LT(found.size(), size_t(4 * meeting));
}

TEST(FeatureGrid, NoticesAnEditedList) {
  MixedSet m;
  TQelSetItem& s = m.s;
  const FeatureGrid grid(s.FFeatures);
  EXPECT_TRUE(grid.matches(s.FFeatures));
  TQelFeature& f = *s.FFeatures.GetItem(100);
  const TQelBox before = f.BoundBox;
  f.BoundBox.MoveBy(TQelPoint(1, 0));
  EXPECT_FALSE(grid.matches(s.FFeatures));
  f.BoundBox = before;
  EXPECT_TRUE(grid.matches(s.FFeatures));
  // Two features trading places: the same boxes, at other indexes.
  std::swap(f.BoundBox, s.FFeatures.GetItem(2000)->BoundBox);
  EXPECT_FALSE(grid.matches(s.FFeatures));
  std::swap(f.BoundBox, s.FFeatures.GetItem(2000)->BoundBox);
  pad(s, s.FFeatures.First()->Shape(), mm(1, 1));
  EXPECT_FALSE(grid.matches(s.FFeatures));
}

// A visitor keeps its grids between draws: a feature moved between two zoomed draws is drawn
// where it went, as a fresh visitor draws it. A long list's grid is checked after the drawing
// (by the bands done first, when drawn in bands), which is then done again; a short one's before.
struct RedrawCase {
  int features;
  int bands;
  const char* name;
};
class FeatureGridRedraw : public testing::TestWithParam<RedrawCase> {};

TEST_P(FeatureGridRedraw, ShowsAMovedFeatureWhereItWent) {
  MixedSet m;
  TQelSetItem& s = m.s;
  Board& b = m.b;
  auto* far = shape<TQelShBasic>(m.l, 100000, ShRound, 0.f);
  for (int i = 0; s.FFeatures.Count() < GetParam().features; ++i)  // beyond the window, to the east
    pad(s, far, TQelPoint(40 * kMm + i % 400 * 200000, i / 400 * 200000));
  b.step().CalculateBoundingBox(true);
  static const TQelLayerColors table = colors();
  TQelLayerColors colours = table;
  const TQelBox area(10 * kMm, 10 * kMm, 14 * kMm, 13 * kMm);  // a corner of the board
  auto draw = [&](TQelDrawVisitor& v) {
    v.SetLayerColors(&colours);
    return v.DrawStepItem(b.step(), 160, 120, area, true)->Image().copy();
  };
  TQelDrawVisitor kept;
  kept.setBandCount(GetParam().bands);
  const QImage first = draw(kept);
  // A pad in the window's middle leaves it, and one far away comes in.
  auto padNear = [&](TQelPoint p) {
    for (qsizetype i = 0; i < s.FFeatures.Count(); ++i) {
      TQelFeature* f = s.FFeatures.GetItem(i);
      if (dynamic_cast<TQelFePadItem*>(f) && std::abs(f->Location().X - p.X) < 300000 &&
          std::abs(f->Location().Y - p.Y) < 300000)
        return f;
    }
    return static_cast<TQelFeature*>(nullptr);
  };
  TQelFeature* leaving = padNear(mm(12, 11.5));
  TQelFeature* coming = padNear(mm(2, 2));
  ASSERT_TRUE(leaving && coming);
  leaving->SetLocation(mm(25, 2));
  coming->SetLocation(mm(11.3, 12.2));
  b.step().CalculateBoundingBox(true);
  const QImage second = draw(kept);
  TQelDrawVisitor fresh;
  EXPECT_GT(differingPixels(first, second), 0);
  EXPECT_EQ(differingPixels(second, draw(fresh)), 0);
}

constexpr int kLong = int(FeatureGridCache::kDeferredCheck) + 1000;
INSTANTIATE_TEST_SUITE_P(,
                         FeatureGridRedraw,
                         testing::Values(RedrawCase{3000, 1, "CheckedBefore"},
                                         RedrawCase{kLong, 1, "CheckedAfter"},
                                         RedrawCase{kLong, 3, "CheckedByBands"}),
                         [](const auto& info) { return std::string(info.param.name); });
