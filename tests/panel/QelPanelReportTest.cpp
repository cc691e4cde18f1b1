// The panel report: the format's example line for line (also under a German locale, see
// CMakeLists), frame-object lines and the marker text of a turned board.

#include "PanelTestKit.h"
#include "board/QelFeTab.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

QStringList reportLines(const TQelStepContainer& panel, const QString& header = QString()) {
  const QString text = panel.GetPanelReport(header);
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  lines.removeLast();
  return lines;
}

// 2 x 3 boards of 70 x 34 mm routed 2 mm, 2 mm apart, frame 10 5 10 5, scored in Y (which
// closes the columns up).
std::unique_ptr<TQelBoard> examplePanel() {
  auto doc = makePanel(makeBoard(QStringLiteral("B1"), 70, 34, 2), 2, 3, mmBox(10, 5, 10, 5),
                       mmPoint(2, 2));
  panelOf(*doc).SetScoring(false, true, mmPoint(2, 2), false, false);
  return doc;
}

}  // namespace

TEST(QelPanelReport, ExampleLineForLine) {
  auto doc = examplePanel();
  const QStringList expected = {
      "Application name: Tarnis CAM",
      "Publisher: someone",
      "ALL DIMENSIONS IN MILLIMETERS",
      "PANEL WIDTH=160",
      "PANEL HEIGHT=116",
      "SCORINGX=NO",
      "SCORINGY=YES",
      "SCORINGPROTECTIONY=YES",
      "ROUT WIDTH=2",
      "EMBEDDED WIDTH BV-B1=70",
      "EMBEDDED HEIGHT BV-B1=34",
      "FRAME SIZE (W S E N)=10 5 10 5",
      "CORNER STYLE=NORMAL",
      "COPPER FILL=NO",
      "DELIVERAS=BOARDS",
      "INSTANCE ARRAY=X2 Y3",
      "INSTANCE SPACING=X0 Y2",
      "INST.1 B1=X10 Y5 ROT0 ",
      "INST.2 B1=X10 Y41 ROT0 ",
      "INST.3 B1=X10 Y77 ROT0 ",
      "INST.4 B1=X80 Y5 ROT0 ",
      "INST.5 B1=X80 Y41 ROT0 ",
      "INST.6 B1=X80 Y77 ROT0 ",
  };
  // A header ending with a line break adds its lines and no empty one.
  EXPECT_EQ(reportLines(panelOf(*doc), QStringLiteral("Application name: Tarnis CAM\r\nPublisher: someone\r\n")),
            expected);
}

TEST(QelPanelReport, PanelWithoutInstancesIsNotAnArray) {
  auto doc = examplePanel();
  TQelStepContainer& panel = panelOf(*doc);
  while (panel.FInstances.Count() > 0) panel.FInstances.Delete(0);
  const QStringList lines = reportLines(panel);
  EXPECT_TRUE(lines.contains(QStringLiteral("FRAME SIZE (W S E N)=0 0 0 0")));
  EXPECT_TRUE(lines.contains(QStringLiteral("INSTANCE ARRAY=NOT ARRANGED AS ARRAY")));
  EXPECT_TRUE(lines.contains(QStringLiteral("INSTANCE SPACING=NOT ARRANGED AS ARRAY")));
  EXPECT_TRUE(lines.filter(QStringLiteral("INST.")).isEmpty());
}

TEST(QelPanelReport, FrameObjectLines) {
  auto doc = examplePanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.BoundBox().SW(), TQelPoint(0, 0));
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  ASSERT_TRUE(panel.PlaceFrameDrills(mm(5), mm(2.5), mm(3), true, false, false, false, false,
                                     FPRPPanelXCornerYCorner));
  ASSERT_TRUE(panel.PlaceFrameSlots(mm(30), mm(2.5), mm(6), mm(2), false, true, false, false,
                                    false, FPRPPanelXCornerYCorner));
  // A hole of another kind in a set of its own name keeps that name as prefix.
  TQelLayerItem* drill = panel.FLayers.GetFirstItemWithLayerID(766);
  TQelShape* tool = drill->GetFrameShape(CTQelShDrillTool, mm(1), ShRound, 0, false);
  drill->GetOrCreateSet(QStringLiteral("TABPREDRILL"))
      ->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(100, 2), tool, false));
  const QStringList lines = reportLines(panel);
  EXPECT_TRUE(lines.contains(QStringLiteral("TOOLING-HOLE=X5 Y2.5 DIA3 (SW X5.0 Y2.5)")))
      << lines.join('\n').toStdString();
  // A 2 mm tool with a 4 mm step: 6 mm long.
  EXPECT_TRUE(lines.contains(QStringLiteral("TOOLING-SLOT=X130 Y2.5 DIA2 LENGHT6 (SE X30.0 Y2.5)")))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("TABPREDRILLHOLE=X100 Y2 DIA1")));
}

// Tab settings come from the last tab shape; each tab's line gives its panel position (its
// place on the board plus the board's location) and its kind by the shape's name.
TEST(QelPanelReport, TabSettingsAndTabLines) {
  // clang-format off
  const struct { const char* name; double lastHoleDia; QStringList settings; } cases[] = {
      {"LastShapeWithoutHoles", 0,   {"TAB COUNT=4", "TAB WIDTH=3", "TAB HOLE DIAMETER=0"}},
      {"LastShapeWithHoles",    0.6, {"TAB COUNT=4", "TAB WIDTH=3", "TAB HOLE DIAMETER=0.6",
                                      "TAB HOLE SPACING=0.25", "TAB HOLE OFFSET=0.1"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = examplePanel();
    TQelStepContainer& panel = panelOf(*doc);
    const auto shape = [&](const char* name, double width, double holeDia) {
      auto s = std::make_unique<TQelShTab>(mm(width), mm(holeDia), mm(0.25), mm(0.1), 0, 0);
      s->SetName(QString::fromLatin1(name));
      return static_cast<TQelShTab*>(panel.FTabShapes.Add(std::move(s)));
    };
    TQelShTab* centre = shape("auto-Hole", 2, 0.5);
    TQelShTab* corner = shape("auto-NonHole", 2, 0);
    const QStringList before = reportLines(panel);
    EXPECT_TRUE(before.contains(QStringLiteral("DELIVERAS=BOARDS")));  // shapes, but no tab
    EXPECT_TRUE(before.filter(QStringLiteral("TAB")).isEmpty());
    TQelShTab* manual = shape("Manual", 3, c.lastHoleDia);
    const auto add = [&](qsizetype inst, double x, double y, TQelShTab* s) {
      panel.FInstances.GetItem(inst)->FTabs.Add(std::make_unique<TQelFeTabItem>(
          mmPoint(x, y), s, mm(2), 0.0f, false, true, false, TlCenter, 0, 0, false));
    };
    add(0, 35, -1, centre);  // the first board stands at (10, 5), the second at (10, 41)
    add(0, -1, -1, corner);
    add(1, 71, 17.5, manual);
    add(1, 35, 35, centre);
    const QStringList lines = reportLines(panel);
    EXPECT_TRUE(lines.contains(QStringLiteral("DELIVERAS=PANEL")));
    QStringList expected = c.settings;
    expected << "TAB=INST.1 X45 Y4 AUTO-CENTER" << "TAB=INST.1 X9 Y4 AUTO-CORNER"
             << "TAB=INST.2 X81 Y58.5 MANUAL" << "TAB=INST.2 X45 Y76 AUTO-CENTER";
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^TAB"))), expected);
    // The settings follow the instance lines, the tab lines follow the settings.
    EXPECT_EQ(lines.indexOf(QStringLiteral("TAB COUNT=4")),
              lines.indexOf(QStringLiteral("INST.6 B1=X80 Y77 ROT0 ")) + 1);
  }
}

// A panel whose box lies away from the origin: the tab lines stand where the report's own pre-drill
// lines put the tab's gap ends, half a tab and half a rout to either side.
TEST(QelPanelReport, TabLinesLineUpWithTheirPreDrillsAwayFromTheOrigin) {
  auto doc = examplePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelBox box = panel.BoundBox();
  box.MoveBy(mmPoint(100, 50));
  panel.SetBoundBox(box);
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  auto shape = std::make_unique<TQelShTab>(mm(2), 0, 0, 0, 0, 0);
  shape->SetName(QStringLiteral("auto-Hole"));
  TQelShTab* centre = static_cast<TQelShTab*>(panel.FTabShapes.Add(std::move(shape)));
  panel.FInstances.GetItem(1)->FTabs.Add(std::make_unique<TQelFeTabItem>(
      mmPoint(35, -1), centre, mm(2), 0.0f, false, true, false, TlCenter, 0, 0, false));
  ASSERT_EQ(panel.PlaceTabPreDrills(), 2);
  const QStringList lines = reportLines(panel);
  // The second board stands at (10, 41) in the frame, the frame's corner at (100, 50).
  EXPECT_TRUE(lines.contains(QStringLiteral("INST.2 B1=X10 Y41 ROT0 ")));
  EXPECT_EQ(lines.filter(QStringLiteral("TAB=")), QStringList{"TAB=INST.2 X145 Y90 AUTO-CENTER"});
  EXPECT_EQ(lines.filter(QStringLiteral("TABPREDRILL")),
            (QStringList{"TABPREDRILLHOLE=X143 Y90 DIA2", "TABPREDRILLHOLE=X147 Y90 DIA2"}));
}

TEST(QelPanelReport, TurnedMarkerInTheInstanceLine) {
  auto doc = examplePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  TQelLayerItem* rout = board.FLayers.GetFirstItemWithLayerID(256);
  auto marker = std::make_unique<TQelShBasic>(100000, ShRound, 0.0f);
  marker->SetTag(50);
  marker->SetName(QStringLiteral("50"));
  TQelShape* m = rout->FShapes.Add(std::move(marker));
  rout->LastSet()->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(3, 2), m));
  TQelInstanceItem& inst = *panel.FInstances.First();
  inst.FRotation = 90;
  inst.FMirror = true;
  // (3, 2) turned a quarter about the board's origin is (-2, 3); plus the location (10, 5) and
  // the marker's shift (-1.7483, 0).
  EXPECT_EQ(reportLines(panel).filter(QStringLiteral("INST.1 ")).value(0),
            QStringLiteral("INST.1 B1=X10 Y5 ROT90 MIRRORED D51X6.2517 D51Y8.0000"));
}

TEST(QelPanelReport, FlattenedMarkerCodes) {
  TQelInstanceItem inst;
  constexpr int32_t c = 13636740, h = 1748300;
  // clang-format off
  const struct { int32_t code; float rot; int32_t expected; TQelPoint offset; } cases[] = {
      {50, 90,  51, {-h, 0}},
      {50, 180, 54, {-c, -h}},
      {50, 270, 55, {0, -c}},
      {50, 45,  50, {0, 0}},
      {53, 270, 52, {0, -h}},
      {50, 0,   50, {0, 0}},
      {52, -90, 52, {0, 0}},  // a negative sum counts as no quarter turn
  };
  // clang-format on
  for (const auto& t : cases) {
    SCOPED_TRACE(t.code * 1000 + t.rot);
    inst.FRotation = t.rot;
    TQelPoint offset(7, 7);
    EXPECT_EQ(inst.GetFlattenedBVNr(t.code, offset), t.expected);
    EXPECT_EQ(offset, t.offset);
  }
  TQelPoint untouched(7, 7);
  EXPECT_EQ(inst.GetFlattenedBVNr(49, untouched), -1);
  EXPECT_EQ(untouched, TQelPoint(7, 7));
}

// Break-out drills, fiducials (round, cross), bad marks (square, with the first five characters
// of their name) on both sides, and annotation fields: only those on a legend or copper layer,
// not on a solder mask.
TEST(QelPanelReport, MarkAndAnnotationLines) {
  auto doc = examplePanel();
  TQelStepContainer& panel = panelOf(*doc);
  const auto layer = [&](int32_t id) -> TQelLayerItem& {
    if (!panel.FLayers.GetFirstItemWithLayerID(id))
      panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
    return *panel.FLayers.GetFirstItemWithLayerID(id);
  };
  const auto pad = [&](int32_t id, const QString& set, std::unique_ptr<TQelShape> shape,
                       TQelPoint at, const QString& name = QString()) {
    TQelLayerItem& L = layer(id);
    TQelShape* s = L.FShapes.Add(std::move(shape));
    s->CalculateBoundingBox();
    auto p = std::make_unique<TQelFePadItem>(at, s);
    if (!name.isEmpty()) p->SetName(name);
    L.GetOrCreateSet(set)->AddFeature(std::move(p));
  };
  TQelLayerItem& drill = layer(766);
  TQelShape* tool = drill.GetFrameShape(CTQelShDrillTool, mm(1.5), ShRound, 0, false);
  drill.GetOrCreateSet(QStringLiteral("BREAK"))
      ->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(40, 3), tool, false));
  pad(769, QStringLiteral("FID"), std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f),
      mmPoint(5, 3));
  pad(1025, QStringLiteral("FID"), std::make_unique<TQelShRect>(mm(2), mm(0.5), ShRect, 0.0f),
      mmPoint(155, 3));
  pad(1281, QStringLiteral("BAD"), std::make_unique<TQelShBasic>(mm(2), ShSquare, 0.0f),
      mmPoint(5, 113), QStringLiteral("BADNW123"));
  // A rectangle rounded at its corners is a round mark by its style, though wider than high.
  pad(1280, QStringLiteral("FID"),
      std::make_unique<TQelShRounded>(mm(3), mm(1), mm(0.5), ShRound, 0.0f, true, true, true,
                                      true),
      mmPoint(155, 113));
  pad(769, QStringLiteral("ANNOT"), std::make_unique<TQelShRect>(mm(8), mm(3), ShRect, 0.0f),
      mmPoint(60, 2.5));
  pad(768, QStringLiteral("ANNOT"), std::make_unique<TQelShRect>(mm(8), mm(3), ShRect, 0.0f),
      mmPoint(100, 2.5));
  const QStringList lines = reportLines(panel);
  const QStringList marks = lines.filter(QRegularExpression(QStringLiteral("^(BREAK|FID|BAD|ANNOT)")));
  // The panel's layers in their list order (1280 and 1281 come before the added ones).
  const QStringList expected = {
      "FID=X155 Y113 SIZE3 ROUND TOP (NE X5.0 Y3.0)",
      "BAD=X5 Y113 SIZE2 SQUARE BOTTOM BADNW (NW X5.0 Y3.0)",
      "BREAKOFF-HOLE=X40 Y3 DIA1.5",
      "FID=X5 Y3 SIZE1 ROUND TOP (SW X5.0 Y3.0)",
      "ANNOT=X60 Y2.5 WIDTH8 HEIGHT3 LEGEND TOP",
      "FID=X155 Y3 SIZE2 CROSS BOTTOM (SE X5.0 Y3.0)",
  };
  EXPECT_EQ(marks, expected) << lines.join('\n').toStdString();
}
