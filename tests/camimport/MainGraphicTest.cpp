// The graphic editor's model: its file table, work layers, loading, route tools and transforms.

#include "GraphicFixture.h"
#include "platform/Exception.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportLayers, LookupsTakeTheLastMatchAndFileIDsStartAt1000) {
  TQelLayerItem a(1280), b(1280), c(1281);
  TImportLayers t;
  EXPECT_EQ(t.NextFileID(), 1000);
  t.Add(TImportLayer::Create(7, &a));
  EXPECT_EQ(t.NextFileID(), 1000);
  t.Add(TImportLayer::Create(1000, &b));
  t.Add(TImportLayer::Create(1005, &c));
  EXPECT_EQ(t.NextFileID(), 1006);
  t.Add(TImportLayer::Create(7, &c));
  EXPECT_EQ(t.FileLayer(7), &c);
  EXPECT_EQ(t.LayerByID(1280), &b);
  EXPECT_EQ(t.FileLayer(8), nullptr);
  t.Remove(8);
  EXPECT_EQ(t.Count(), 4);
  t.Remove(7);  // only the last of the two
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(t.FileLayer(7), &a);
  t.ReplaceLayerItem(7, &b);
  EXPECT_EQ(t.IndexOf(&a), -1);
}

TEST(MainGraphic, NewBoardHoldsTheWorkLayersAndDefaultTools) {
  for (const int32_t rout : {2400000, 2000000}) {
    TMainGraphic g;
    g.SetDefaultRout(rout);
    g.Clear();
    const TQelListLayer& layers = g.Board()->Step()->Layers();
    ASSERT_EQ(layers.Count(), 4);
    EXPECT_EQ(layers.GetItem(0)->LayerID(), 4097);
    EXPECT_EQ(layers.GetItem(1)->LayerID(), 256);
    EXPECT_EQ(layers.GetItem(2)->LayerID(), 4099);
    EXPECT_EQ(layers.GetItem(3)->LayerID(), 4096);
    std::vector<int32_t> tags;
    for (qsizetype i = 0; i < g.LayContour()->ShapeCount(); ++i) tags.push_back(g.LayContour()->Shapes().GetItem(i)->Tag());
    EXPECT_EQ(tags, rout == 2400000 ? std::vector<int32_t>({70, 80, 90}) : std::vector<int32_t>({70, 80, 90, 81, 91}));
    EXPECT_EQ(g.OuterTool(91), rout);
  }
}

struct ToolCase {
  const char* what;
  std::vector<std::tuple<int, double, bool>> asks;  // kind, dia mm, plated
  int32_t lastTag;
  int32_t lastDrawn;  // nm
};

TEST(MainGraphic, RouteToolFindsOrAddsWithinTheTagRanges) {
  const std::vector<ToolCase> cases{
      {"unplated slot asked twice", {{2, 2.0, false}, {2, 2.0, false}}, 71, 2000000},
      {"default outer", {{0, 2.4, false}}, 90, 100000},
      {"outer 2.0", {{0, 2.0, false}}, 91, 100000},
      {"unplated inner draws thin", {{1, 1.5, false}}, 81, 100000},
      {"plated inner and slot share", {{1, 1.0, true}, {2, 1.0, true}}, 61, 1000000},
      {"scoring of two widths", {{3, 0.5, false}, {3, 0.6, false}}, 95, 600000},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    g.SetDefaultRout(2400000);
    g.Clear();
    TQelShDrillTool* first = nullptr;
    TQelShDrillTool* last = nullptr;
    for (const auto& [kind, dia, plated] : c.asks) {
      last = g.RouteTool(kind, int32_t(dia * kMm), plated);
      if (!first) first = last;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Tag(), c.lastTag);
    EXPECT_EQ(last->Width(), c.lastDrawn);
    if (c.lastTag != 95) {
      EXPECT_EQ(first, last);
    }
  }
  TMainGraphic g;
  g.SetDefaultRout(2400000);
  g.Clear();
  EXPECT_EQ(g.RouteTool(0, 2000000, false)->Tag(), 91);
  EXPECT_EQ(g.OuterTool(91), 2000000);
  EXPECT_EQ(g.RouteTool(7, 2000000, false), nullptr);
  // A gap below an occupied tag is not reused.
  g.RouteTool(2, 1000000, false);                          // 71
  auto gapTool = std::make_unique<TQelShDrillTool>(3000000, false);
  gapTool->SetTag(74);
  gapTool->SetOrigWidth(3000000);
  g.LayContour()->AddShape(std::move(gapTool));
  EXPECT_EQ(g.RouteTool(2, 1100000, false)->Tag(), 75);
  for (int i = 0; i < 4; ++i) g.RouteTool(2, 1200000 + i * 100000, false);  // 76..79
  const qsizetype before = g.LayContour()->ShapeCount();
  try {
    g.RouteTool(2, 1900000, false);
    ADD_FAILURE() << "a full range must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Error: Cannot create so many different cutting tool sizes."));
  }
  EXPECT_EQ(g.LayContour()->ShapeCount(), before);
}

TEST(MainGraphic, ContourHelpers) {
  auto l = brushLayer(260);
  TQelFeature* line = addLine(*l, mm(0, 0), mm(10, 0), 5);
  EXPECT_TRUE(TMainGraphic::NearEndpoint(*line, TQelPoint(10 * kMm + 100000, 100000)));
  EXPECT_FALSE(TMainGraphic::NearEndpoint(*line, TQelPoint(10 * kMm + 100100, 0)));
  EXPECT_TRUE(TMainGraphic::NearEndpoint(*line, TQelPoint(-100000, -100000)));
  TQelFeArc arc(mm(10, 0), mm(0, 10), mm(0, 0), false, l->Shapes().GetItem(0));
  const std::unique_ptr<TQelPolyStepItem> step = TMainGraphic::SegmentToStep(arc);
  EXPECT_EQ(step->PolyStepType(), psCCWArc);
  EXPECT_EQ(step->Center, mm(0, 0));
  TQelFePadItem pad(mm(1, 1), l->Shapes().GetItem(0));
  try {
    TMainGraphic::SegmentToStep(pad);
    ADD_FAILURE() << "a pad is no contour step";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown object type during contour creation"));
  }
  TQelShDrillTool tool(2400000, false);
  const std::unique_ptr<TQelFeSlotItem> slot = TMainGraphic::SegmentToSlot(*line, &tool, 3, false);
  EXPECT_EQ(slot->Tag(), 3);
  EXPECT_EQ(slot->Location(), mm(0, 0));
  EXPECT_EQ(slot->GetEndLocation(), mm(10, 0));
}

// --- loading -----------------------------------------------------------------------------------

TEST(MainGraphic, LoadImageRefusesAnOccupiedLayerAndUnlinks) {
  TMainGraphic g;
  ScriptedMessages messages;
  g.LoadImage(1, 1280, brushLayer(1280));
  EXPECT_THROW(g.LoadImage(2, 1280, brushLayer(1280)), ELayerNotVacantException);
  EXPECT_THROW(g.LoadImage(3, 256, brushLayer(256)), ELayerNotVacantException);  // the work contour
  EXPECT_EQ(messages.texts().size(), 2);
  EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("You may not link another file to the ")));
  g.LoadImage(4, 1281, nullptr);  // nothing parsed, nothing registered
  EXPECT_FALSE(g.IsParsed(4));
  // Unlinking keeps a Gerber invisible under ID 0; a component layer goes.
  g.LoadImage(1, 0, nullptr);
  ASSERT_NE(g.GetFile(1), nullptr);
  EXPECT_EQ(g.GetFile(1)->LayerID(), 0);
  EXPECT_FALSE(g.GetFile(1)->FLayerID.Visible);
  g.LoadImage(5, 4240, std::make_unique<TQelLayerItem>(4240));
  const qsizetype before = g.Board()->Step()->Layers().Count();
  g.LoadImage(5, 0, nullptr);
  EXPECT_FALSE(g.IsParsed(5));
  EXPECT_EQ(g.Board()->Step()->Layers().Count(), before - 1);
}

// Items whose parsed layer differs from the linked one: the table must never keep a freed item
// (this runs under AddressSanitizer in the sanitizer build).
TEST(MainGraphic, LoadImageWithDifferingParsedIDsKeepsTheTableSound) {
  TMainGraphic g;
  g.LoadImage(1, 1280, brushLayer(1280));
  g.LoadImage(2, 1281, brushLayer(1280));  // parsed as top copper, linked to bottom
  g.LoadImage(3, 512, drillLayer(1280, 1.0, {mm(1, 1)}));
  ASSERT_NE(g.GetFile(1), nullptr);
  ASSERT_NE(g.GetFile(2), nullptr);
  EXPECT_EQ(g.GetFile(1)->LayerID(), 1280);
  EXPECT_EQ(g.GetFile(2)->LayerID(), 1281);
  EXPECT_EQ(g.GetFile(3)->LayerID(), 512);
  // Re-linking file 2 to a drill layer with a fresh parse replaces its item.
  g.LoadImage(2, 513, drillLayer(1281, 0.8, {mm(2, 2)}));
  EXPECT_EQ(g.GetFile(2)->LayerID(), 513);
  for (int i = 0; i < g.Files().Count(); ++i) {
    TQelLayerItem* item = g.Files().GetItem(i).LayerItem;
    EXPECT_GE(g.Board()->Step()->Layers().IndexOf(item), 0) << "entry " << i << " is not on the board";
    EXPECT_EQ(item->FeatureCount(), item->FeatureCount());  // touches the item: ASan reports a freed one
  }
  EXPECT_EQ(g.Files().Count(), 3);
}

TEST(MainGraphic, DrillLoadedAfterAlignmentFollowsTheOffset) {
  TMainGraphic g;
  g.SetDrillOffset(mm(1, 2));
  g.LoadImage(1, 512, drillLayer(512, 1.0, {mm(10, 10)}));
  EXPECT_EQ(g.GetFile(1)->LastSet()->Features().GetItem(0)->Location(), mm(11, 12));
}

TEST(MainGraphic, TransformDrillCommitsAllOrNothing) {
  TMainGraphic g;
  g.LoadImage(1, 512, drillLayer(512, 1.0, {mm(10, 20)}));
  g.LoadImage(2, 513, drillLayer(513, 1.0, {mm(150, 5)}));
  g.TransformDrill(1);
  g.TransformDrill(2);
  const TQelPoint p = g.GetFile(1)->LastSet()->Features().GetItem(0)->Location();
  EXPECT_NEAR(p.X, 10 * kMm, 2);
  EXPECT_NEAR(p.Y, 20 * kMm, 2);
  g.TransformDrill(90);
  EXPECT_NEAR(g.GetFile(1)->LastSet()->Features().GetItem(0)->Location().X, -20 * kMm, 2);
  // The second layer overflows at ten times: the first one must not have moved either.
  ScriptedMessages messages;
  const TQelPoint before1 = g.GetFile(1)->LastSet()->Features().GetItem(0)->Location();
  g.TransformDrill(10);
  g.TransformDrill(10);
  const TQelPoint after1 = g.GetFile(1)->LastSet()->Features().GetItem(0)->Location();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("Nothing has been changed")));
  EXPECT_EQ(after1.X, before1.X * 10);  // the first ten-fold went through, the second did not
}

// Every drill layer takes the drill tab's transformation; copper stays where it is.
TEST(MainGraphic, TransformDrillModes) {
  const struct {
    int mode;
    double x, y;
  } cases[] = {
      {180, -12, -7},     {-10, 1.2, -0.7}, {10, 120, -70}, {90, 7, 12}, {1, 12 / 2.54, -7 / 2.54},
      {2, 30.48, -17.78}, {5, 12, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TMainGraphic g;
    g.LoadImage(1, 512, drillLayer(512, 1.0, {mm(12, -7)}));
    g.LoadImage(2, 4608, drillLayer(4608, 1.0, {mm(12, -7)}));
    auto copper = brushLayer(1280);
    addLine(*copper, mm(12, -7), mm(20, -7), 1);
    g.LoadImage(3, 1280, std::move(copper));
    g.TransformDrill(c.mode);
    for (const int fid : {1, 2}) {
      const TQelPoint p = g.GetFile(fid)->LastSet()->Features().GetItem(0)->Location();
      EXPECT_NEAR(p.X, c.x * kMm, 2) << fid;
      EXPECT_NEAR(p.Y, c.y * kMm, 2) << fid;
    }
    EXPECT_EQ(g.GetFile(3)->LastSet()->Features().GetItem(0)->Location(), mm(12, -7));
  }
}

TEST(MainGraphic, ToolVisibilityAndToolSettings) {
  TMainGraphic g;
  g.LoadImage(1, 528, drillLayer(528, 1.0, {mm(1, 1)}));  // unplated drill layer
  g.SetToolVisibility(528, 1, false);
  g.SetToolVisibility(528, 1, false);
  TQelShape* tool = g.GetFile(1)->Shapes().GetItem(0);
  EXPECT_EQ(tool->Tag(), ~1);
  g.SetTool(528, 1, 2000000, true);  // hidden: not found
  EXPECT_EQ(static_cast<TQelShDrillTool*>(tool)->Width(), 1000000);
  g.ShowAllTools(528);
  EXPECT_EQ(tool->Tag(), 1);
  g.SetTool(528, QStringLiteral("1=2000000;P"));
  EXPECT_EQ(static_cast<TQelShDrillTool*>(tool)->Width(), 2000000);
  EXPECT_EQ(tool->Name(), QStringLiteral("NP"));  // an unplated layer takes no plating
  EXPECT_FALSE(static_cast<TQelFeMech*>(g.GetFile(1)->LastSet()->Features().GetItem(0))->Plating());
  g.ShowDrillFile(528, false);
  g.ShowDrillFile(528, false);
  EXPECT_LT(g.GetFile(1)->Tag(), 0);
  g.SetVisibility(QString());
  for (qsizetype i = 0; i < g.Board()->Step()->Layers().Count(); ++i)
    EXPECT_FALSE(g.Board()->Step()->Layers().GetItem(i)->FLayerID.Visible);
}

// The drill tab hands its tools on as "<tool>=<size>;<P or U>;<holes>": the plating is the second
// field, not what follows the first semicolon (which took every tool of a plated program for an
// unplated one, and the published board's holes with it).
TEST(MainGraphic, ToolListSetsThePlatingOfToolAndHoles) {
  // clang-format off
  const struct { const char* list; bool plated; } cases[] = {
      {"1=300000;P;2", true},
      {"1=300000;U;2", false},
      {"1=300000;P",   true},
      {"1=300000",     false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    TMainGraphic g;
    g.LoadImage(1, 512, drillLayer(512, 0.3, {mm(1, 1), mm(2, 2)}));
    g.SetTool(512, QString::fromLatin1(c.list));
    const TQelShape* tool = g.GetFile(1)->Shapes().GetItem(0);
    EXPECT_EQ(tool->Name() != QStringLiteral("NP"), c.plated);
    const TQelListFeature& holes = g.GetFile(1)->LastSet()->Features();
    for (qsizetype i = 0; i < holes.Count(); ++i)
      EXPECT_EQ(static_cast<const TQelFeMech*>(holes.GetItem(i))->Plating(), c.plated);
    EXPECT_EQ(g.GetFile(1)->DrillToolReport(false).contains(QStringLiteral(",NP")), !c.plated);
  }
}

TEST(MainGraphic, PlugToolRegistersItsTargetLayer) {
  TMainGraphic g;
  g.LoadImage(1, 512, drillLayer(512, 0.3, {mm(1, 1), mm(2, 2)}));
  // A via layer that is on the board without an entry of the file table.
  g.Board()->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(371), QString());
  const int fid = g.PlugTool(512, 1, 371, false);
  EXPECT_EQ(fid, 1000);
  EXPECT_EQ(g.GetFile(1000)->FeatureCount(), 2);
  EXPECT_EQ(g.PlugTool(512, 1, 373, false), 1001);
  EXPECT_EQ(g.PlugTool(512, 1, 371, true), 1000);
  EXPECT_EQ(g.GetFile(1000)->FeatureCount(), 0);
  EXPECT_EQ(g.PlugTool(512, 9, 371, false), -1);
  EXPECT_EQ(g.PlugTool(600, 1, 371, false), -1);
  EXPECT_EQ(g.ViaFilling(), 5);  // 373 holds pads
}

}  // namespace

#include "platform/AppPaths.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(MainGraphic, ColoursComeFromTheUserConfiguration) {
  QTemporaryDir dir;
  const QByteArray old = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
  const QString ini = ConfigIniPath();
  if (!ini.startsWith(dir.path())) {
    qputenv("XDG_DATA_HOME", old);
    GTEST_SKIP() << "the configuration file does not follow XDG_DATA_HOME here";
  }
  const int32_t copperDefault = TQelLayerID(1280).DefaultColor();
  for (const auto& [text, copper, drill] : std::vector<std::tuple<const char*, int32_t, int32_t>>{
           {"[CustomColors]\n[Import]\nDrillColor=255\n", copperDefault, 255},
           {"[CustomColors]\n1280=123\n", 123, 0xFFFFFF},
       }) {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    TMainGraphic g;
    EXPECT_EQ(g.ColorScheme().GetItem(1280), copper) << text;
    EXPECT_EQ(g.ColorScheme().GetItem(512), drill) << text;
    EXPECT_EQ(g.ColorScheme().GetItem(4700), drill) << text;
  }
  QFile::remove(ini);
  qputenv("XDG_DATA_HOME", old);
}

}  // namespace

namespace {

TEST(MainGraphic, ReplaceImageTakesTheOldPlaceAndTheTableFollows) {
  TMainGraphic g;
  g.LoadImage(1, 1280, brushLayer(1280));
  TQelLayerItem* old = g.GetFile(1);
  old->SetName(QStringLiteral("top"));
  auto img = brushLayer(1280);
  TQelLayerItem* raw = img.get();
  g.ReplaceImage(1, 1280, std::move(img));
  EXPECT_EQ(g.GetFile(1), raw);
  EXPECT_EQ(raw->Name(), QStringLiteral("top"));
  EXPECT_EQ(g.Files().Count(), 1);
  EXPECT_EQ(g.Board()->Step()->Layers().GetFirstItemWithLayerID(1280), raw);
  g.ReplaceImage(2, 1281, brushLayer(1281));  // a new file on a free layer is added
  EXPECT_EQ(g.GetFile(2)->LayerID(), 1281);
}

// A drill file read again after the drills were aligned and the file hidden: the new holes
// follow the alignment, and the file stays hidden, as it does when another file is loaded;
// copper is not moved.
TEST(MainGraphic, ReplacedDrillFileKeepsTheAlignmentAndStaysHidden) {
  TMainGraphic g;
  g.LoadImage(1, 512, drillLayer(512, 1.0, {mm(10, 10)}));
  g.SetDrillOffset(mm(1, 2));
  g.ShowDrillFile(512, false);
  ASSERT_LT(g.GetFile(1)->Tag(), 0);
  g.LoadImage(2, 1280, brushLayer(1280));
  EXPECT_LT(g.GetFile(1)->Tag(), 0);
  g.ReplaceImage(1, 512, drillLayer(512, 1.0, {mm(20, 20)}));
  const TQelLayerItem* drill = g.GetFile(1);
  EXPECT_EQ(drill->LastSet()->Features().GetItem(0)->Location(), mm(21, 22));
  EXPECT_LT(drill->Tag(), 0);
  g.RelinkLayerItem(drill->ID(), 512);  // as a job's layer is linked again
  EXPECT_LT(g.GetFile(1)->Tag(), 0);
  g.ShowDrillFile(512, true);
  EXPECT_GE(g.GetFile(1)->Tag(), 0);

  auto copper = brushLayer(1280);
  addLine(*copper, mm(5, 5), mm(6, 5), 1);
  g.ReplaceImage(2, 1280, std::move(copper));
  EXPECT_EQ(g.GetFile(2)->LastSet()->Features().GetItem(0)->Location(), mm(5, 5));
}

TEST(MainGraphic, PreviewDrawsRoutSlotsAndKeepsObjectIDs) {
  TMainGraphic g;
  auto drill = drillLayer(512, 1.0, {mm(1, 1)});
  auto slot = std::make_unique<TQelFeSlotItem>(mm(0, 0), drill->Shapes().GetItem(0), true);
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(mm(5, 0)));
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(mm(5, 5)));
  drill->AddFeature(std::move(slot));
  TQelLayerItem* raw = drill.get();
  TQelBoard* shown = nullptr;
  g.View.showBoard = [&](TQelBoard* b) { shown = b; };
  g.ShowFile(std::move(drill), true);
  EXPECT_EQ(shown, g.PreviewBoard());
  EXPECT_NE(shown, g.Board());
  EXPECT_EQ(raw->LayerID(), 128);
  EXPECT_EQ(raw->FeatureCount(), 4);  // the hole, the slot and its two drawn steps
  EXPECT_EQ(g.Board()->Step()->Layers().Count(), 4);
  // A preview of a plain file takes no object ID: the next board object numbers as before.
  auto plain = std::make_unique<TQelLayerItem>(1280);
  const int32_t ids = QelNextObjectID();
  g.ShowFile(std::move(plain), false);
  EXPECT_EQ(QelNextObjectID(), ids);
}

}  // namespace
