// Frame marks of a panel: break-out drills along the channels, bad-board marks at the boards'
// corners, and a DataMatrix that cannot be drawn.

#include "PanelTestKit.h"
#include "board/QelFeText.h"
#include "platform/Exception.h"
#include "writers/QelBarCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

namespace {

// 2 x 1 boards of 20 x 10 mm (cut with 2.4 mm), 3 mm apart, a 10 mm frame; the drill layer and
// the bottom solder mask the marks need.
std::unique_ptr<TQelBoard> marksPanel() {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10),
                       mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  for (int32_t id : {766, 768, 769, 1024})
    if (!panel.FLayers.GetFirstItemWithLayerID(id)) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  return doc;
}

std::vector<TQelPoint> featureLocations(const TQelStepContainer& panel, int32_t id, const QString& set) {
  std::vector<TQelPoint> at;
  const TQelLayerItem* L = panel.FLayers.GetFirstItemWithLayerID(id);
  const TQelSetItem* S = L ? L->FSets.GetItemByName(set) : nullptr;
  for (qsizetype f = 0; S && f < S->FFeatures.Count(); ++f) at.push_back(S->FFeatures.GetItem(f)->Location());
  return at;
}

}  // namespace

// Columns beside the boards whose south side faces the frame, rows below and above the board whose
// west side does, at the pitch of diameter plus spacing; a hole whose square (grown by half the
// cutter) reaches into a board is left out, and so is one too near a hole already there.
TEST(QelPanelFrameMarks, BreakOutDrillsRunAlongTheChannelsAtTheirPitch) {
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.BoundBox(), mmBox(0, 0, 63, 30));
  const int placed = panel.PlaceBreakOutDrills(mm(1), mm(0.5), true, true, true, true);
  const std::vector<TQelPoint> holes = featureLocations(panel, 766, QStringLiteral("BREAK"));
  ASSERT_EQ(int(holes.size()), placed);
  // Pitch 1.5 mm over 30 mm: the first hole 0.7485 mm up, the last below 29.2515 mm. The square
  // of 1 + 2.4 mm meets a board's rout (1.2 mm around the board, 10 to 20 mm high) for centres
  // from 7.1 mm to 22.9 mm: five holes below the boards, five above.
  std::map<int32_t, std::vector<int32_t>> columns;
  for (const TQelPoint& h : holes) columns[h.X].push_back(h.Y);
  const std::vector<int32_t> expectedY = {748500,   2248500,  3748500,  5248500,  6748500,
                                          23248500, 24748500, 26248500, 27748500, 29248500};
  for (const int32_t x : {mm(10) - 1000, mm(30) + 1000, mm(33) - 1000, mm(53) + 1000}) {
    SCOPED_TRACE(x);
    std::vector<int32_t> ys = columns[x];
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, expectedY);
  }
  for (const TQelPoint& h : holes) {
    // No hole cuts into a board (20 x 10 mm at (10, 10) and (33, 10)).
    const bool inRow = h.Y + mm(0.5) > mm(10) && h.Y - mm(0.5) < mm(20);
    EXPECT_FALSE(inRow && ((h.X + mm(0.5) > mm(10) && h.X - mm(0.5) < mm(30)) ||
                           (h.X + mm(0.5) > mm(33) && h.X - mm(0.5) < mm(53))))
        << h.X << "," << h.Y;
  }
  // Every hole has its solder-mask opening on both sides.
  EXPECT_EQ(featureLocations(panel, 768, QStringLiteral("BREAK")).size(), holes.size());
  EXPECT_EQ(featureLocations(panel, 1024, QStringLiteral("BREAK")).size(), holes.size());
  // A second run finds every place taken.
  EXPECT_EQ(panel.PlaceBreakOutDrills(mm(1), mm(0.5), true, true, true, true), 0);
  // Without a side nothing is drilled.
  EXPECT_EQ(panel.PlaceBreakOutDrills(mm(1), mm(0.5), false, false, false, false), 0);
}

// Only the chosen sides: "Left" alone gives the columns left of each board.
TEST(QelPanelFrameMarks, BreakOutDrillsOnlyOnTheChosenSides) {
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  EXPECT_EQ(panel.PlaceBreakOutDrills(mm(1), mm(0.5), false, false, true, false), 20);
  for (const TQelPoint& h : featureLocations(panel, 766, QStringLiteral("BREAK")))
    EXPECT_TRUE(h.X == mm(10) - 1000 || h.X == mm(33) - 1000) << h.X;
}

// A channel line that crosses another board gives no holes at all; the board's other side still
// gets its column, or row, wherever a hole's square (grown by half the cutter) stays off the
// boards. Rows lie on the board's own south and north edge lines, out in the frame.
TEST(QelPanelFrameMarks, BreakOutDrillsSkipAChannelThatCrossesABoard) {
  const auto holesAt = [](TQelStepContainer& panel, TQelPoint second, TQelBox box, bool rows) {
    panel.AddInstance(panel.FEmbeddeds.First(), second, 0, false);
    panel.CalculateBoundingBox(true);
    EXPECT_EQ(panel.BoundBox(), box);
    panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
    panel.PlaceBreakOutDrills(mm(1), mm(0.5), rows, false, !rows, !rows);
    std::vector<TQelPoint> holes = featureLocations(panel, 766, QStringLiteral("BREAK"));
    std::sort(holes.begin(), holes.end(),
              [](TQelPoint a, TQelPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
    return holes;
  };
  {
    SCOPED_TRACE("columns");
    // Boards (10, 10)-(30, 20) and (5, 25)-(25, 35): the first board's left column would run
    // through the second board; the second board has the first below it, so no columns of its own.
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(10, 10, 15, 25),
                         TQelPoint());
    const std::vector<TQelPoint> holes =
        holesAt(panelOf(*doc), mmPoint(5, 25), mmBox(0, 0, 45, 45), false);
    // Pitch 1.5 mm over 45 mm from 0.7485 mm up; the square of 3.4 mm meets the first board's
    // rout (8.8 to 21.2 mm high) for centres from 7.1 to 22.9 mm.
    std::vector<TQelPoint> expected;
    for (int k = 0; k < 30; ++k)
      if (k < 5 || k > 14) expected.push_back(TQelPoint(mm(30) + 1000, 748500 + k * mm(1.5)));
    EXPECT_EQ(holes, expected);
  }
  {
    SCOPED_TRACE("rows");
    // Boards (10, 10)-(30, 20) and (35, 16)-(55, 26): the first board's top row would run through
    // the second board, whose own top row is free.
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(10, 10, 35, 16),
                         TQelPoint());
    const std::vector<TQelPoint> holes =
        holesAt(panelOf(*doc), mmPoint(35, 16), mmBox(0, 0, 65, 36), true);
    // Pitch 1.5 mm over 65 mm from 0.9995 mm on; the square of 3.4 mm meets the second board's
    // rout (33.8 to 56.2 mm) for centres from 32.1 to 57.9 mm.
    std::vector<TQelPoint> expected;
    for (int k = 0; k < 43; ++k)
      if (k < 21 || k > 37) expected.push_back(TQelPoint(999500 + k * mm(1.5), mm(26)));
    EXPECT_EQ(holes, expected);
  }
}

// Board marks go to the corner of each board where the panel's instance tests see the board: its
// box in panel coordinates, also when the panel's box does not start at the origin.
TEST(QelPanelFrameMarks, BoardMarksSitAtTheBoardsCorners) {
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelBox shifted = panel.BoundBox();
  shifted.MoveBy(mm(5), mm(7));
  panel.SetBoundBox(shifted);
  const TQelPoint none(QelMaxInt, QelMaxInt);
  panel.PlaceBadMarks(none, mmPoint(-2, -2), mm(1), ShRound, 1, 1, true, false, false);
  const std::vector<TQelPoint> marks = featureLocations(panel, 1280, QStringLiteral("BAD"));
  ASSERT_EQ(marks.size(), 2u);
  for (qsizetype i = 0; i < 2; ++i) {
    const TQelBox board = panel.FInstances.GetItem(i)->AbsoluteBoundBox();
    EXPECT_EQ(marks[size_t(i)], TQelPoint(board.W - mm(2), board.S - mm(2))) << i;
  }
}

// Bad-board marks count their corners 0 top left, 1 bottom left, 2 top right, 3 bottom right:
// the panel's mark measured inward from the panel's corner, one mark a board at its corner plus
// the distance as given; the solder mask's pad is 0.5 mm larger than the copper's.
TEST(QelPanelFrameMarks, BadMarksByTheirOwnCornerNumbers) {
  const TQelPoint none(QelMaxInt, QelMaxInt);
  // clang-format off
  const struct { uint8_t corner; TQelPoint panelMark; TQelPoint boardDist; std::vector<TQelPoint> boardMarks; } cases[] = {
      {0, mmPoint(2, 27),  mmPoint(-2, 2),  {mmPoint(8, 22),  mmPoint(31, 22)}},
      {1, mmPoint(2, 3),   mmPoint(-2, -2), {mmPoint(8, 8),   mmPoint(31, 8)}},
      {2, mmPoint(61, 27), mmPoint(2, 2),   {mmPoint(32, 22), mmPoint(55, 22)}},
      {3, mmPoint(61, 3),  mmPoint(2, -2),  {mmPoint(32, 8),  mmPoint(55, 8)}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.corner));
    auto doc = marksPanel();  // 63 x 30 mm, boards (10, 10)-(30, 20) and (33, 10)-(53, 20)
    TQelStepContainer& panel = panelOf(*doc);
    panel.PlaceBadMarks(mmPoint(2, 3), none, mm(1), ShRound, c.corner, 0, true, false, false);
    EXPECT_EQ(featureLocations(panel, 1280, QStringLiteral("BAD")), std::vector<TQelPoint>{c.panelMark});
    panel.PlaceBadMarks(none, c.boardDist, mm(1), ShRound, 0, c.corner, true, false, false);
    std::vector<TQelPoint> expected{c.panelMark};
    expected.insert(expected.end(), c.boardMarks.begin(), c.boardMarks.end());
    EXPECT_EQ(featureLocations(panel, 1280, QStringLiteral("BAD")), expected);
    EXPECT_EQ(featureLocations(panel, 768, QStringLiteral("BAD")), expected);
  }
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.PlaceBadMarks(mmPoint(2, 3), mmPoint(-2, -2), mm(1), ShRound, 1, 1, true, false, false);
  const TQelSetItem& copper =
      *panel.FLayers.GetFirstItemWithLayerID(1280)->FSets.GetItemByName(QStringLiteral("BAD"));
  const TQelSetItem& mask =
      *panel.FLayers.GetFirstItemWithLayerID(768)->FSets.GetItemByName(QStringLiteral("BAD"));
  ASSERT_EQ(copper.FeatureCount(), 3);
  EXPECT_EQ(copper.FFeatures.GetItem(0)->Name(), QStringLiteral("PANEL"));
  EXPECT_EQ(copper.FFeatures.GetItem(2)->Name(),
            QStringLiteral("BOARD") + QString::number(panel.FInstances.GetItem(1)->ID()));
  EXPECT_EQ(copper.FFeatures.GetItem(0)->Shape()->GetRadius() * 2, mm(1));
  EXPECT_EQ(mask.FFeatures.GetItem(0)->Shape()->GetRadius() * 2, mm(1.5));
}

// A drill-dot text is drilled in the frame only: its box (9 x 10 tool diameters a character,
// reaching west when mirrored, turned about its south-west corner past 45 degrees) must lie inside
// the panel and off the boards. A refused text drills nothing; a placed one leaves the location
// past its last character.
TEST(QelPanelFrameMarks, DrillTextsStayInTheFrame) {
  // clang-format off
  const struct { const char* name; TQelPoint at; float rot; bool mirrored; int32_t layer; bool placed; TQelBox box; } cases[] = {
      {"InTheFrame",          mmPoint(2, 2),   0,  false, 766, true,  mmBox(2, 2, 11, 7)},
      {"OverABoard",          mmPoint(12, 12), 0,  false, 766, false, {}},
      {"PastTheEastEdge",     mmPoint(56, 2),  0,  false, 766, false, {}},
      {"MirroredReachesWest", mmPoint(62, 2),  0,  true,  766, true,  mmBox(53, 2, 62, 7)},
      {"TurnedGoesUp",        mmPoint(60, 2),  90, false, 766, true,  mmBox(55, 2, 60, 11)},
      {"NoSuchLayer",         mmPoint(2, 2),   0,  false, 765, false, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = marksPanel();  // 63 x 30 mm, boards (10, 10)-(30, 20) and (33, 10)-(53, 20)
    TQelStepContainer& panel = panelOf(*doc);
    TQelPoint at = c.at;
    EXPECT_EQ(panel.PlaceDrillText(at, QStringLiteral("AB"), mm(0.5), c.rot, c.mirrored, c.layer),
              c.placed);
    const std::vector<TQelPoint> holes = featureLocations(panel, 766, QStringLiteral("DRILLTEXT"));
    if (!c.placed) {
      EXPECT_TRUE(holes.empty());
      EXPECT_EQ(at, c.at);
      continue;
    }
    EXPECT_GT(holes.size(), 10u);
    for (TQelPoint h : holes) EXPECT_TRUE(c.box.PointInside(h)) << h.AsText().toStdString();
    EXPECT_NE(at, c.at);
    const TQelLayerItem& drill = *panel.FLayers.GetFirstItemWithLayerID(766);
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(
        drill.FSets.GetItemByName(QStringLiteral("DRILLTEXT"))->FFeatures.First()->Shape());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Width(), mm(0.5));
  }
}

// The drawing of a DataMatrix raises for a text its encoder cannot take: nothing is placed and
// the reason reaches the caller, which shows it.
TEST(QelPanelFrameMarks, ADataMatrixThatCannotBeDrawnLeavesTheLayerAsItWas) {
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem* legend = panel.FLayers.GetFirstItemWithLayerID(769);
  const qsizetype before = legend->FeatureCount();
  EXPECT_THROW(panel.PlaceDataMatrix(TQelLayerID(769), mmPoint(5, 5), QStringLiteral("\u20ac\u20ac"), false),
               Exception);
  EXPECT_EQ(legend->FeatureCount(), before);
  EXPECT_TRUE(panel.PlaceDataMatrix(TQelLayerID(769), mmPoint(5, 5), QStringLiteral("123456"), false));
  EXPECT_GT(legend->FeatureCount(), before);
}

// An annotation field is a pad over the box and an opening of the box (grown by 0.3 mm) in the
// copper fill of the mask's side. A field the panel refuses cuts nothing: the fill keeps every
// opening it had, and the mask no pad.
TEST(QelPanelFrameMarks, ARefusedAnnotationFieldLeavesTheCopperFillWhole) {
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  const TQelFePolygonItem* fill = panel.GetCopperFillPolygon(1280);
  ASSERT_NE(fill, nullptr);
  const qsizetype openings = fill->Polygon().CutOuts().Count();
  // clang-format off
  const struct { const char* name; TQelBox box; } kRefused[] = {
      {"PastThePanelEdge", mmBox(56, 2, 66, 8)},  // in the frame, but reaching out of the panel
      {"NoArea",           mmBox(2, 2, 2, 8)},
  };
  // clang-format on
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(panel.PlaceAnnotationField(TQelLayerID(768), c.box));
    EXPECT_EQ(fill->Polygon().CutOuts().Count(), openings);
    EXPECT_EQ(featureLocations(panel, 768, QStringLiteral("ANNOT")).size(), 0u);
  }
  ASSERT_TRUE(panel.PlaceAnnotationField(TQelLayerID(768), mmBox(2, 2, 8, 6)));
  EXPECT_EQ(featureLocations(panel, 768, QStringLiteral("ANNOT")),
            std::vector<TQelPoint>{mmPoint(5, 4)});
  ASSERT_EQ(fill->Polygon().CutOuts().Count(), openings + 1);
  const TQelPolygon* opening = fill->Polygon().CutOuts().GetItemByName(QStringLiteral("ANNOT"));
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->CalculateBoundingBox(), mmBox(1.7, 1.7, 8.3, 6.3));
}

namespace {

// One opening of a copper fill: its layer, name, extent and outline, 'C' for a circle of four
// arcs, 'R' for straight sides only, 'O' for the rest (an oval).
struct Cut {
  int32_t layer;
  QString name;
  TQelBox box;
  char outline;
  bool operator==(const Cut&) const = default;
  bool operator<(const Cut& o) const {
    return std::tie(layer, name, box.W, box.S, box.E, box.N) <
           std::tie(o.layer, o.name, o.box.W, o.box.S, o.box.E, o.box.N);
  }
};

void PrintTo(const Cut& c, std::ostream* os) {
  *os << c.layer << " \"" << c.name.toStdString() << "\" ";
  ::PrintTo(c.box, os);
  *os << " " << c.outline;
}

// The marks panel with a copper fill on both outer layers and on an inner one.
std::unique_ptr<TQelBoard> filledPanel() {
  auto doc = marksPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  auto inner = std::make_unique<TQelLayerItem>(1282);
  inner->AddFeature(std::make_unique<TQelFePolygonItem>(panel.BoundBox().SW()));
  panel.FLayers.Add(std::move(inner));
  return doc;
}

// The named openings of the fills; the boards' own openings have no name.
std::vector<Cut> namedCuts(const TQelStepContainer& panel) {
  std::vector<Cut> cuts;
  for (int32_t id : {1280, 1281, 1282}) {
    const TQelFePolygonItem* fill = panel.GetCopperFillPolygon(id);
    if (!fill) continue;
    const TQelListPolygon& openings = fill->Polygon().CutOuts();
    for (qsizetype i = 0; i < openings.Count(); ++i) {
      const TQelPolygon& o = *openings.GetItem(i);
      if (o.Name().isEmpty()) continue;
      int arcs = 0;
      for (qsizetype k = 0; k < o.Segments().Count(); ++k) arcs += o.Segments().GetItem(k)->IsArc();
      const char outline = arcs == 0 ? 'R' : arcs == o.Segments().Count() ? 'C' : 'O';
      cuts.push_back({id, o.Name(), o.CalculateBoundingBox(), outline});
    }
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

std::vector<Cut> onLayers(std::initializer_list<int32_t> ids,
                          const QString& name,
                          TQelBox box,
                          char outline) {
  std::vector<Cut> cuts;
  for (int32_t id : ids) cuts.push_back({id, name, box, outline});
  return cuts;
}

}  // namespace

// Every frame object cuts its opening into the copper fill, of its size grown by the backoff, in
// its style and under the name by which it is carried along and removed: tooling holes and slots
// and single frame drills through every copper layer, a fiducial's clear zone only on its side,
// a bad mark on the copper it is drawn on, a text on the top mask on the top copper, and bar
// codes drawn on copper through every copper layer.
TEST(QelPanelFrameMarks, FrameObjectsCutTheirOpeningsIntoTheCopperFill) {
  const std::initializer_list<int32_t> all = {1280, 1281, 1282};
  const QString text = QStringLiteral("AB");
  const TQelBox textBox =
      TQelFeTextItem::PreCalculateBoundingBox(mmPoint(2, 24), text, mm(2), 0, false);
  const TQelPoint bar = TQelBarCode::BarCode128Extent(QStringLiteral("12"), 200000);
  const int32_t dm = TQelBarCode::DatamatrixExtent(QStringLiteral("12"), 300000).X;
  const auto grown = [](TQelBox b, int32_t by) {
    b.Expand(by);
    return b;
  };
  const auto both = [](std::vector<Cut> a, const std::vector<Cut>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const TQelPoint none(QelMaxInt, QelMaxInt);
  // clang-format off
  const struct { const char* name; std::function<bool(TQelStepContainer&)> place; std::vector<Cut> cuts; } cases[] = {
      {"ToolingHoles", [](TQelStepContainer& p) {
         return p.PlaceFrameDrills(mm(3), mm(3), mm(3), true, false, true, false, false, FPRPPanelXCornerYCorner); },
       both(onLayers(all, "TOOL SW", mmBox(1.1, 1.1, 4.9, 4.9), 'C'),
            onLayers(all, "TOOL NE", mmBox(58.1, 25.1, 61.9, 28.9), 'C'))},
      {"ToolingSlot", [](TQelStepContainer& p) {
         return p.PlaceFrameSlots(mm(3), mm(3), mm(3), mm(1.5), false, true, false, false, false, FPRPPanelXCornerYCorner); },
       onLayers(all, "TOOL SE", mmBox(58.1, 1.85, 61.9, 4.15), 'O')},
      {"FrameDrill", [](TQelStepContainer& p) { return p.PlaceFrameDrill(mmPoint(4, 26), mm(2), 766, false); },
       onLayers(all, "TOOL SW", mmBox(2.6, 24.6, 5.4, 27.4), 'C')},
      {"TopFiducial", [](TQelStepContainer& p) {
         return p.PlaceFrameFiducials(mm(3), mm(3), mm(1), mm(2), mm(4), ShRound, ShRound,
                                      false, false, false, true, true, false, false, FPRPPanelXCornerYCorner); },
       onLayers({1280}, "FID NW", mmBox(1, 25, 5, 29), 'C')},
      {"BottomSquareFiducial", [](TQelStepContainer& p) {
         return p.PlaceFrameFiducials(mm(3), mm(3), mm(1), mm(2), mm(4), ShRound, ShSquare,
                                      false, true, false, false, false, true, false, FPRPPanelXCornerYCorner); },
       onLayers({1281}, "FID SE", mmBox(58, 1, 62, 5), 'R')},
      {"BadMark", [none](TQelStepContainer& p) {
         return p.PlaceBadMarks(mmPoint(8, 3), none, mm(1.5), ShRound, 2, 0, true, false, false); },
       onLayers({1280}, "BAD", mmBox(53.7, 25.7, 56.3, 28.3), 'C')},
      {"TextOnTheTopMask", [text](TQelStepContainer& p) {
         return p.PlaceText(TQelLayerID(768), mmPoint(2, 24), text, mm(2), 0, false, false); },
       onLayers({1280}, "Text", grown(textBox, mm(0.3)), 'R')},
      {"BarCodeOnCopper", [](TQelStepContainer& p) {
         return p.PlaceBarCode(TQelLayerID(1280), mmPoint(2, 22), QStringLiteral("12"), false, true).Outcome ==
                TQelStepContainer::BarCodePlacement::Placed; },
       onLayers(all, "BARCODE", grown(TQelBox(mm(2), mm(22), mm(2) + bar.X, mm(22) + bar.Y), mm(0.9)), 'R')},
      {"DataMatrixOnCopper", [](TQelStepContainer& p) {
         return p.PlaceDataMatrix(TQelLayerID(1281), mmPoint(5, 25), QStringLiteral("12"), true); },
       onLayers(all, "DataMatrix", grown(TQelBox(mm(5) - dm / 2, mm(25) - dm / 2, mm(5) + dm - dm / 2, mm(25) + dm - dm / 2), mm(0.9)), 'R')},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = filledPanel();
    TQelStepContainer& panel = panelOf(*doc);
    ASSERT_TRUE(c.place(panel));
    std::vector<Cut> expected = c.cuts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namedCuts(panel), expected);
  }

  // Break-out drills: one round opening of the diameter plus 0.8 mm about every hole, on every
  // copper layer.
  auto doc = filledPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_GT(panel.PlaceBreakOutDrills(mm(1), mm(0.5), true, true, true, true), 0);
  std::vector<Cut> expected;
  for (const TQelPoint& h : featureLocations(panel, 766, QStringLiteral("BREAK")))
    for (int32_t id : all)
      expected.push_back({id, QStringLiteral("BREAK"), TQelBox::CreateCentered(mm(1.8), h), 'C'});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namedCuts(panel), expected);
}

namespace {

// One solder-mask or cover-layer opening of a frame object: layer, set, name, place, and its
// aperture: 'B' a plain flash, 'R' of the rectangle family, with style and extent.
struct MaskPad {
  int32_t layer;
  QString set;
  QString name;
  TQelPoint at;
  char kind;
  TQelShapeEnum style;
  int32_t width, height;
  bool operator==(const MaskPad&) const = default;
  bool operator<(const MaskPad& o) const {
    return std::tie(layer, set, name, at.X, at.Y) < std::tie(o.layer, o.set, o.name, o.at.X, o.at.Y);
  }
};

void PrintTo(const MaskPad& m, std::ostream* os) {
  *os << m.layer << " " << m.set.toStdString() << "/" << m.name.toStdString() << " at "
      << m.at.X << "," << m.at.Y << " " << m.kind << int(m.style) << " " << m.width << "x"
      << m.height;
}

std::vector<MaskPad> maskPads(const TQelStepContainer& panel) {
  std::vector<MaskPad> pads;
  for (int32_t id : {768, 1024, 384, 385}) {
    const TQelLayerItem* L = panel.FLayers.GetFirstItemWithLayerID(id);
    for (const char* name : {"TOOL", "FID", "BARCODE", "DataMatrix"}) {
      const TQelSetItem* S = L ? L->FSets.GetItemByName(QLatin1String(name)) : nullptr;
      for (qsizetype f = 0; S && f < S->FeatureCount(); ++f) {
        const TQelFeature& pad = *S->FFeatures.GetItem(f);
        // The extent as imaged: an upright oval is a lying one turned a quarter.
        const TQelBox extent = pad.Shape()->BoundBox;
        MaskPad m{id,  QLatin1String(name), pad.Name(),          pad.Location(),
                  '?', ShVirtual,           extent.GetWidth(), extent.GetHeight()};
        if (const auto* r = dynamic_cast<const TQelShRect*>(pad.Shape()))
          m.kind = 'R', m.style = r->Style();
        else if (const auto* b = dynamic_cast<const TQelShBasic*>(pad.Shape()))
          m.kind = 'B', m.style = b->Style();
        pads.push_back(m);
      }
    }
  }
  std::sort(pads.begin(), pads.end());
  return pads;
}

// The same opening on each of the given layers.
std::vector<MaskPad> padOn(std::initializer_list<int32_t> layers, const char* set, const char* name,
                           TQelPoint at, char kind, TQelShapeEnum style, double w, double h) {
  std::vector<MaskPad> pads;
  for (int32_t id : layers)
    pads.push_back({id, QLatin1String(set), QLatin1String(name), at, kind, style, mm(w), mm(h)});
  return pads;
}

}  // namespace

// The solder-mask openings the board maker images for every frame object, on the cover layers
// too: round tooling holes 0.2 mm over the drill, oval slots 0.2 mm over both sides, fiducial
// openings of the own size and style on the chosen side only, the bar code's rectangle and the
// DataMatrix's square 0.9 mm beyond the code; a bar code kept to the legend opens nothing.
TEST(QelPanelFrameMarks, FrameObjectsOpenTheSolderMask) {
  const std::initializer_list<int32_t> both = {768, 1024, 384, 385};
  const TQelPoint bar = TQelBarCode::BarCode128Extent(QStringLiteral("12"), 200000);
  const int32_t dm = TQelBarCode::DatamatrixExtent(QStringLiteral("12"), 300000).X;
  const auto centre = [](const TQelBox& b) {
    return TQelPoint(int32_t((int64_t(b.W) + b.E) / 2), int32_t((int64_t(b.S) + b.N) / 2));
  };
  const TQelBox barBox(mm(2), mm(22), mm(2) + bar.X, mm(22) + bar.Y);
  const TQelBox dmBox(mm(5) - dm / 2, mm(25) - dm / 2, mm(5) + dm - dm / 2, mm(25) + dm - dm / 2);
  const auto join = [](std::vector<MaskPad> a, const std::vector<MaskPad>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // clang-format off
  const struct { const char* name; std::function<bool(TQelStepContainer&)> place; std::vector<MaskPad> pads; } cases[] = {
      {"ToolingHoles", [](TQelStepContainer& p) {
         return p.PlaceFrameDrills(mm(3), mm(3), mm(3), true, false, true, false, false, FPRPPanelXCornerYCorner); },
       join(padOn(both, "TOOL", "SW", mmPoint(3, 3), 'B', ShRound, 3.2, 3.2),
            padOn(both, "TOOL", "NE", mmPoint(60, 27), 'B', ShRound, 3.2, 3.2))},
      {"ToolingSlot", [](TQelStepContainer& p) {
         return p.PlaceFrameSlots(mm(3), mm(3), mm(3), mm(1.5), false, true, false, false, false, FPRPPanelXCornerYCorner); },
       padOn(both, "TOOL", "SE", mmPoint(60, 3), 'R', ShOval, 3.2, 1.7)},
      {"UprightToolingSlot", [](TQelStepContainer& p) {
         return p.PlaceFrameSlots(mm(3), mm(3), mm(1.5), mm(3), false, false, false, true, false, FPRPPanelXCornerYCorner); },
       padOn(both, "TOOL", "NW", mmPoint(3, 27), 'R', ShOval, 1.7, 3.2)},
      {"FrameDrill", [](TQelStepContainer& p) { return p.PlaceFrameDrill(mmPoint(4, 26), mm(2), 766, false); },
       padOn(both, "TOOL", "SW", mmPoint(4, 26), 'B', ShRound, 2.2, 2.2)},
      {"TopFiducial", [](TQelStepContainer& p) {
         return p.PlaceFrameFiducials(mm(3), mm(3), mm(1), mm(2), mm(4), ShRound, ShSquare,
                                      false, false, false, true, true, false, false, FPRPPanelXCornerYCorner); },
       padOn({768, 384}, "FID", "NW", mmPoint(3, 27), 'B', ShSquare, 2, 2)},
      {"BottomOvalFiducial", [](TQelStepContainer& p) {
         return p.PlaceFrameFiducials(mm(3), mm(3), mm(1), mm(2.5), mm(4), ShRound, ShOval,
                                      false, true, false, false, false, true, false, FPRPPanelXCornerYCorner); },
       padOn({1024, 385}, "FID", "SE", mmPoint(60, 3), 'R', ShOval, 2.5, 2.5)},
      {"BarCodeOnCopper", [](TQelStepContainer& p) {
         return p.PlaceBarCode(TQelLayerID(1280), mmPoint(2, 22), QStringLiteral("12"), false, true).Outcome ==
                TQelStepContainer::BarCodePlacement::Placed; },
       padOn(both, "BARCODE", "SW", centre(barBox), 'R', ShRect, (bar.X + mm(1.8)) / 1e6, (bar.Y + mm(1.8)) / 1e6)},
      {"BarCodeOnTheLegend", [](TQelStepContainer& p) {
         return p.PlaceBarCode(TQelLayerID(769), mmPoint(2, 22), QStringLiteral("12"), false, false).Outcome ==
                TQelStepContainer::BarCodePlacement::Placed; },
       {}},
      {"DataMatrixOnCopper", [](TQelStepContainer& p) {
         return p.PlaceDataMatrix(TQelLayerID(1281), mmPoint(5, 25), QStringLiteral("12"), true); },
       padOn(both, "DataMatrix", "SW", centre(dmBox), 'B', ShSquare, (dm + mm(1.8)) / 1e6, (dm + mm(1.8)) / 1e6)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = marksPanel();
    TQelStepContainer& panel = panelOf(*doc);
    for (int32_t id : {384, 385}) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
    ASSERT_TRUE(c.place(panel));
    std::vector<MaskPad> expected = c.pads;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(maskPads(panel), expected);
  }
}
