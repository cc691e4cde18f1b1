// The alignment pick, the contour editor, endpoint marks and the take-over of an ODB++ job.

#include "GraphicFixture.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "cadreaders/QelODBParser.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The mode is passed in and out: it stays as given when exactly one item lies in the box and
// becomes pmNone otherwise, so it has to be set again before each pick.
TEST(ReferencePoint, OnePickOrAnError) {
  TMainGraphic g;
  g.LoadImage(1, 512, drillLayer(512, 0.5, {mm(10, 10), mm(20, 10)}));
  auto comps = brushLayer(4240);
  comps->AddFeature(std::make_unique<TQelFePadItem>(mm(5, 5), comps->Shapes().GetItem(0)));
  comps->AddFeature(std::make_unique<TQelFePadItem>(mm(6, 5), comps->Shapes().GetItem(0)));
  g.LoadImage(2, 4240, std::move(comps));
  ScriptedMessages messages;
  TPadMode mode = pmDrill;
  TQelPoint p;
  g.SetGraphicMode(gmDrillAlign);
  g.GetReferencePoint(TQelBox(mm(9, 9), mm(11, 11)), mode, p);
  EXPECT_EQ(mode, pmDrill);
  EXPECT_EQ(p, mm(10, 10));
  mode = pmDrill;
  g.GetReferencePoint(TQelBox(mm(0, 0), mm(30, 30)), mode, p);
  EXPECT_EQ(mode, pmNone);
  mode = pmDrill;
  g.GetReferencePoint(TQelBox(mm(40, 40), mm(50, 50)), mode, p);
  EXPECT_EQ(mode, pmNone);  // nothing there: no message
  g.SetGraphicMode(gmPnPAlign);
  mode = pmPnP;
  // Both pads, at (5, 5) and (6, 5), lie in this box, while the drill holes are outside it.
  g.GetReferencePoint(TQelBox(mm(0, 0), mm(8, 8)), mode, p);
  EXPECT_EQ(mode, pmNone);
  // Four picks, two messages: neither the good pick nor the empty one says anything.
  EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("Please select only one drill hole"),
                                           QStringLiteral("Please select only one Pick&Place symbol")}));
}

// The editor hands the contour to the callback as text, one line per segment, and takes the edits
// from the text that comes back. An empty answer changes nothing.
TEST(ContourEditor, DeletesAndAddsSegments) {
  TMainGraphic g;
  auto l = brushLayer(4097);
  addLine(*l, mm(0, 0), mm(10, 0), 1);
  TQelFeature* gap = addLine(*l, mm(10, 0), mm(10, 10), 2);
  addLine(*l, mm(10, 12), mm(0, 0), 3);
  EXPECT_EQ(g.EditContour(nullptr, {}), 0);
  QString shown;
  EXPECT_EQ(g.EditContour(l.get(), [&](const QString& s) { shown = s; return QString(); }), 1);
  const QStringList lines = shown.split(QStringLiteral("\r\n"));
  // Three segments give three lines, so there is no line break after the last.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], QStringLiteral("-") + QString::number(gap->ID()) + QStringLiteral("=Line;(10.0, 0.0);(10.0, 10.0)"));
  // Taken before the edit, which deletes the segment that gap points to.
  const QString id = QString::number(gap->ID());
  // A bare ID deletes that segment and a pair of points adds a line. The new line ends at (10,
  // 12), where the third segment starts, and so closes the 2 mm gap; one gone and one added leaves
  // three.
  EXPECT_EQ(g.EditContour(l.get(), [&](const QString&) { return id + QStringLiteral("\r\nx=(10, 0);(10, 12)"); }), 4);
  EXPECT_EQ(l->FeatureCount(), 3);
  EXPECT_EQ(static_cast<TQelFeSegment*>(l->LastFeature())->EndLocation(), mm(10, 12));
  EXPECT_EQ(g.ContourEditor(), QStringLiteral("Contour edits:\r\n   Delete segment #:") + id +
                                   QStringLiteral("\r\n   Add line:(10, 0);(10, 12)\r\n"));
}

TEST(EndpointMarks, ShownAndHiddenAgain) {
  TMainGraphic g;
  auto l = brushLayer(260, 0.3);
  addLine(*l, mm(0, 0), mm(10, 0), 1);
  addLine(*l, mm(10, 0), mm(10, 10), 2);
  g.SelectIntoHighlight(featuresOf(*l));
  g.ShowEndpoints();
  TQelLayerItem* hl = g.LayHighlight();
  EXPECT_EQ(hl->FeatureCount(), 6);  // two marks per line
  EXPECT_NE(hl->Shapes().GetItemByName(QStringLiteral("EP0")), nullptr);
  EXPECT_NE(hl->Shapes().GetItemByName(QStringLiteral("EP180")), nullptr);
  // While the marks are shown the lines are thinned from 0.3 mm to 0.05 mm; hiding the marks has
  // to restore the old width.
  EXPECT_EQ(static_cast<TQelShBasic*>(hl->Shapes().GetItem(0))->Width(), 50000);
  g.HideEndpoints();
  EXPECT_EQ(hl->FeatureCount(), 2);
  EXPECT_EQ(static_cast<TQelShBasic*>(hl->Shapes().GetItem(0))->Width(), 300000);
  // The marks never become routes.
  EXPECT_EQ(g.AddRoutes(2, 1000000, false, 0), QStringLiteral("1=1,2"));
}

// Each end gets an arrow head pointing away from the segment: two 1 x 0.05 mm bars turned 30
// degrees either way of the direction, their centres 0.5 mm back from the end.
TEST(EndpointMarks, ArrowHeadsPointAwayFromTheSegment) {
  // The number in a name is the direction of the head in degrees. The counter-clockwise arc leaves
  // (10, 0) going north, so its start mark points south, 270, and it arrives at (0, 10) going
  // west. West is called 180 on the line but -180 on the arcs. The clockwise arc runs the same
  // path backwards and has the two names swapped.
  const struct {
    const char* what;
    bool arc, cw;
    TQelPoint from, to;
    const char *startName, *endName;
  } cases[] = {
      {"line east", false, false, mm(0, 0), mm(10, 0), "EP180", "EP0"},
      {"ccw arc", true, false, mm(10, 0), mm(0, 10), "EP270", "EP-180"},
      {"cw arc", true, true, mm(0, 10), mm(10, 0), "EP-180", "EP270"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMainGraphic g;
    auto l = brushLayer(260);
    if (c.arc) {
      auto a = std::make_unique<TQelFeArc>(c.from, c.to, mm(0, 0), c.cw, l->Shapes().GetItem(0));
      l->AddFeature(std::move(a));
    } else {
      addLine(*l, c.from, c.to, 1);
    }
    g.SelectIntoHighlight(featuresOf(*l));
    g.ShowEndpoints();
    const TQelListFeature& fs = g.LayHighlight()->LastSet()->Features();
    // The segment comes first, then the mark at its start, then the one at its end; the indices
    // below rely on this order.
    ASSERT_EQ(fs.Count(), 3);
    EXPECT_EQ(fs.GetItem(1)->Location(), c.from);
    EXPECT_EQ(fs.GetItem(1)->Shape()->Name(), QString::fromLatin1(c.startName));
    EXPECT_EQ(fs.GetItem(2)->Location(), c.to);
    EXPECT_EQ(fs.GetItem(2)->Shape()->Name(), QString::fromLatin1(c.endName));
  }
  // The head at the east end of a line pointing east: its bars lie west of the end.
  TMainGraphic g;
  auto l = brushLayer(260);
  addLine(*l, mm(0, 0), mm(10, 0), 1);
  g.SelectIntoHighlight(featuresOf(*l));
  g.ShowEndpoints();
  const auto* head = dynamic_cast<const TQelShUserShape*>(
      g.LayHighlight()->Shapes().GetItemByName(QStringLiteral("EP0")));
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->Prims().Count(), 2);
  // Half a bar is 500000 units: times the cosine of 30 degrees that is 433013, times the sine
  // 250000. So each bar reaches from its centre exactly to the tip at the origin.
  const std::vector<std::pair<TQelPoint, float>> bars{{{-433013, -250000}, 30.0f},
                                                      {{-433013, 250000}, -30.0f}};
  for (const auto& [centre, turn] : bars) {
    int found = 0;
    for (qsizetype i = 0; i < 2; ++i) {
      const auto* bar = dynamic_cast<const TQelShRect*>(head->Prims().GetItem(i));
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->Width(), 1000000);
      EXPECT_EQ(bar->Height(), 50000);
      const TQelPoint at = head->Locs().GetPoint(i);
      // The bars may come in either order, hence the count. Positions may be one unit off from
      // rounding, and angles are compared within one full turn so that -30 and 330 are equal.
      found += std::abs(at.X - centre.X) <= 1 && std::abs(at.Y - centre.Y) <= 1 &&
               std::abs(std::fmod(bar->Rotation() + 360.0, 360.0) -
                        std::fmod(turn + 360.0, 360.0)) < 1e-3;
    }
    EXPECT_EQ(found, 1) << centre.Y << " turned " << turn;
  }
}

TEST(LoadODB, TakesOverTheJobBoard) {
  TODBMembers m;
  // The smallest job the test needs: one step with one signal layer holding a single pad, and a
  // closed profile of 30 x 20 mm.
  m.add(QStringLiteral("j/matrix/matrix"), "STEP {\nNAME=a\n}\nLAYER {\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=top\n}\n");
  m.add(QStringLiteral("j/steps/a/stephdr"), "U=1\n");
  m.add(QStringLiteral("j/steps/a/profile"), "U MM\nS P 0\nOB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOS 0 0\nOE\nSE\n");
  m.add(QStringLiteral("j/steps/a/layers/top/features"), "U MM\n$0 r300\nP 1 1 0 P 0 0;0=0\n");
  ScriptedMessages messages;
  auto job = std::make_unique<TODBJob>(m, QString(), 2);
  // Remembered to show below that the editor holds this very board and not a copy.
  TQelBoard* board = job->Board();
  TMainGraphic g;
  g.LoadODB(*job, {{7, 1280, 0}});
  job.reset();  // the job leaves the board to the editor
  ASSERT_EQ(g.Board(), board);
  const TQelListLayer& layers = board->Step()->Layers();
  for (const int32_t id : {4097, 256, 4099, 4096}) {  // each work layer once (drawing order sorts them)
    int n = 0;
    for (qsizetype i = 0; i < layers.Count(); ++i) n += layers.GetItem(i)->LayerID() == id;
    EXPECT_EQ(n, 1) << id;
  }
  EXPECT_EQ(g.LayHighlight()->LayerID(), 4097);
  EXPECT_EQ(g.LaySymbol()->LayerID(), 4099);
  EXPECT_EQ(g.LayRemark()->LayerID(), 4096);
  EXPECT_EQ(g.LayContour()->LayerID(), 256);
  ASSERT_NE(g.GetFile(7), nullptr);
  EXPECT_EQ(g.GetFile(7)->LayerID(), 1280);
  // The contour can only come from the job's profile, whose width is 30 mm.
  EXPECT_TRUE(g.ValidContour());
  EXPECT_EQ(g.BoardSize().GetWidth(), 30 * kMm);
  auto* tool = dynamic_cast<TQelShDrillTool*>(g.LayContour()->LastShape());
  ASSERT_NE(tool, nullptr);
  // The outer tool is drawn 0.1 mm wide, while OuterTool answers with the cutter's own width.
  EXPECT_EQ(tool->Width(), 100000);
  EXPECT_EQ(g.OuterTool(tool->Tag()), tool->OrigWidth());
  EXPECT_EQ(g.GraphicMode(), gmNone);
}

}  // namespace

#include "board/QelProdFile.h"
#include "platform/ZipArchive.h"

#include <QBuffer>

namespace {

// Saving renames, renumbers and merges layers, so it must work on a copy. The test compares the
// live layers before and after, then reads the saved stream back and checks what became of each
// layer.
TEST(QelStream, BuiltOnACopy) {
  TMainGraphic g;
  g.SetDefaultRout(2400000);
  g.Clear();
  auto outline = brushLayer(260);
  addRect(*outline, 0, 0, 40, 30, 1);
  g.LoadImage(1, 260, std::move(outline));
  // Makes the outer route from the outline just loaded, so it has to follow that LoadImage.
  g.AutoContour();
  g.LoadImage(2, 1280, brushLayer(1280));
  g.LoadImage(3, 512, drillLayer(512, 1.0, {mm(5, 5)}));
  g.LoadImage(4, 765, drillLayer(765, 2.0, {mm(9, 9)}, false));
  g.Board()->Changes().Add(std::make_unique<TQelChangeDef>(csUser, QStringLiteral("Imported"), QString()));
  std::vector<std::pair<int32_t, QString>> before;
  // A reference to the editor's own list, so the second loop would see any change the save made.
  const TQelListLayer& live = g.Board()->Step()->Layers();
  for (qsizetype i = 0; i < live.Count(); ++i) before.emplace_back(live.GetItem(i)->LayerID(), live.GetItem(i)->Name());
  const std::unique_ptr<QBuffer> out = g.GetQelStream(QStringLiteral("My Board"), QStringLiteral("Layers=2"),
                                                      QString(), QString(), QStringLiteral("pcb"));
  std::vector<std::pair<int32_t, QString>> after;
  for (qsizetype i = 0; i < live.Count(); ++i) after.emplace_back(live.GetItem(i)->LayerID(), live.GetItem(i)->Name());
  EXPECT_EQ(before, after);
  // The live tool must keep its thin drawn width. The -1 makes the check fail, and not crash, if
  // the tag is missing.
  EXPECT_EQ(g.LayContour()->Shapes().GetItemByTag(90) ? static_cast<TQelShDrillTool*>(g.LayContour()->Shapes().GetItemByTag(90))->Width() : -1, 100000);

  ZipArchive zip(out->data());
  // The list names the 2.4 mm cutter although the route is drawn 0.1 mm wide.
  EXPECT_EQ(zip.Read(QStringLiteral("fresedim.txt")), QByteArray("90=2.4\r\n"));
  QBuffer copy;
  copy.setData(out->data());
  copy.open(QIODevice::ReadOnly);
  const std::unique_ptr<TQelBoard> back = CreateFromProdFile(copy);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Step()->Name(), QStringLiteral("pcb"));
  // The board's history is written with the copy, the save last.
  ASSERT_EQ(back->Changes().Count(), 2);
  EXPECT_EQ(back->Changes().GetItem(0)->Summary(), QStringLiteral("Imported"));
  EXPECT_EQ(back->Changes().GetItem(1)->Style(), csSave);
  TQelListLayer& layers = back->Step()->Layers();
  TQelLayerItem* outlineBack = layers.GetFirstItemWithLayerID(260);
  ASSERT_NE(outlineBack, nullptr);
  // In the saved board 260 belongs to the route, and the outline loaded as 260 has moved to 264.
  EXPECT_EQ(outlineBack->FeatureCount(), 4);  // the outer route as four lines
  EXPECT_EQ(layers.GetFirstItemWithLayerID(264)->FeatureCount(), 4);  // the file's own outline
  ASSERT_NE(layers.GetFirstItemWithLayerID(766), nullptr);             // 512 and 765 merged
  // One hole from each of the two drill files.
  EXPECT_EQ(layers.GetFirstItemWithLayerID(766)->FeatureCount(), 2);
  EXPECT_EQ(layers.GetFirstItemWithLayerID(765), nullptr);
  // The highlight layer is a work layer and is not saved.
  EXPECT_EQ(layers.GetFirstItemWithLayerID(4097), nullptr);
  // The space in the given name has become an underscore.
  EXPECT_TRUE(layers.GetFirstItemWithLayerID(1280)->Name().startsWith(QStringLiteral("My_Board")));
}

}  // namespace
