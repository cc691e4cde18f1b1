// The panel engine's report read back by the reader the drawings use, and a panel export that
// now carries real drawings.
#include "drawings/PDFUtils.h"
#include "exchange/PnlRpt.h"

#include "PdfPeers.h"
#include "PeerRequired.h"
#include "board/QelFeSegment.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/PanelTestKit.h"
#include "panel/QelPanelExport.h"
#include "platform/ZipHelpers.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

namespace {

// 2 x 3 boards of 70 x 34 mm, 2 mm apart in a 10 / 5 mm frame, with tooling holes, a slot,
// fiducials on both sides and automatic tabs with holes.
std::unique_ptr<TQelBoard> fullPanel() {
  auto doc = makePanel(makeBoard(QStringLiteral("B1"), 70, 34, 2), 2, 3, mmBox(10, 5, 10, 5), mmPoint(2, 2));
  TQelStepContainer& panel = panelOf(*doc);
  if (!panel.FLayers.GetFirstItemWithLayerID(766)) panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  EXPECT_TRUE(panel.PlaceFrameDrills(mm(5), mm(2.5), mm(3), true, true, true, false, false, FPRPPanelXCornerYCorner));
  EXPECT_TRUE(panel.PlaceFrameSlots(mm(30), mm(2.5), mm(6), mm(2), false, true, false, false, false, FPRPPanelXCornerYCorner));
  EXPECT_TRUE(panel.PlaceFrameFiducials(mm(20), mm(2.5), mm(1), mm(2), mm(3), ShRound, ShRound, true, false, true, false,
                                        true, true, false, FPRPPanelXCornerYCorner));
  panel.AddTabs(mm(2.5), mm(0.5), mm(0.8), mm(0.1), true, false);
  return doc;
}

}  // namespace

TEST(PanelReportRoundTrip, ReaderGetsBackWhatTheEngineWrote) {
  auto doc = fullPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const QString text = panel.GetPanelReport(QStringLiteral("Publisher: test\r\nApplication name: x\r\n"));
  TPnlRpt r;
  r.Create(text);
  ASSERT_TRUE(r.Active) << text.toStdString();
  EXPECT_EQ(r.Size, panel.BoundBox().GetSize());
  ASSERT_EQ(r.Instances.size(), size_t(panel.FInstances.Count()));
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    EXPECT_EQ(r.Instances[size_t(i)].Location, panel.FInstances.GetItem(i)->Location()) << i;
    EXPECT_EQ(r.Instances[size_t(i)].Name, "B1");
  }
  ASSERT_EQ(r.Embeddeds.size(), 1u);
  EXPECT_EQ(r.Embeddeds[0].Size, mmPoint(70, 34));
  EXPECT_TRUE(r.IsArray());
  EXPECT_EQ(r.InstCnt, (TQelPoint{2, 3}));
  EXPECT_EQ(r.Frame, mmBox(10, 5, 10, 5));
  EXPECT_EQ(r.TabCnt, panel.GetTabCount()) << text.toStdString();
  EXPECT_GT(r.TabCnt, 0);
  EXPECT_EQ(r.TabWidth, mm(2.5));
  EXPECT_EQ(r.TabDia, mm(0.5));
  int tooling = 0, slotCount = 0;
  for (const TPnlRptHole& h : r.Holes) {
    tooling += h.Style == hsTool && !h.Slot;
    slotCount += h.Slot;
    if (h.Style == hsTool) {
      EXPECT_NE(h.Distance.Anchor, asUnspecified);
    }
  }
  EXPECT_EQ(tooling, 3) << text.toStdString();
  EXPECT_EQ(slotCount, 1);
  int top = 0, bottom = 0;
  for (const TPnlRptPad& p : r.Pads)
    if (!p.Bad) (p.Bottom ? bottom : top) += 1;
  EXPECT_EQ(top, 2) << text.toStdString();
  EXPECT_EQ(bottom, 2);
}

TEST(PanelReportRoundTrip, ExportCarriesDrawingsThatPassQpdf) {
  auto doc = fullPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const PanelDrawingHooks before = setPanelDrawingHooks({});
  installPanelDrawings();
  auto zip = std::make_unique<QBuffer>();
  zip->open(QIODevice::ReadWrite);
  AddPanelDocumentsToZip(panel, *zip, QString(), QStringLiteral("CBD=1600=P 18 x 18 P\r\nSTACKUPNAME=Std\r\n"));
  setPanelDrawingHooks(before);
  for (const char* name : {"PanelDrawing.pdf", "StackupDrawing.pdf", "PanelReport.txt"}) {
    const auto member = ZipExtractFile(*zip, QLatin1String(name));
    ASSERT_NE(member, nullptr) << name;
    if (!QByteArray(name).endsWith(".pdf") || !pdfpeers::haveTools()) continue;
    pdfpeers::expectQpdfClean(pdfpeers::save(member->data(), pdfpeers::scratchPath(QLatin1String("export-") + QLatin1String(name))));
  }
  if (!pdfpeers::haveTools()) return;
  const QString text = pdfpeers::run(QStringLiteral("pdftotext"),
                                     {pdfpeers::scratchPath(QStringLiteral("export-PanelDrawing.pdf")), QStringLiteral("-")})
                           .simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("A = Fiducial: Both sides round 1.0"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("All dimensions in mm")));
}

namespace {

// A 40 x 30 mm board at (12, 7) whose outline (aperture code 92, which the product's route-diameter
// table gives 2.4 mm) becomes its rout as a panel makes it: a panel cut with a 1.6 mm cutter.
std::unique_ptr<TQelStepItem> boardRoutedFromItsOutline() {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  step->SetName(QStringLiteral("R"));
  auto owned = std::make_unique<TQelLayerItem>(260);
  TQelLayerItem& outline = *owned;
  step->AddLayerItem(std::move(owned), QStringLiteral("R-outline.gbr"));
  auto pen = std::make_unique<TQelShBasic>(100000, ShRound, 0.0f);
  pen->SetTag(92);
  TQelShape* brush = outline.FShapes.Add(std::move(pen));
  const TQelPoint corners[5] = {mmPoint(12, 7), mmPoint(52, 7), mmPoint(52, 37), mmPoint(12, 37),
                                mmPoint(12, 7)};
  for (int i = 0; i < 4; ++i)
    outline.AddFeature(std::make_unique<TQelFeLine>(corners[i], corners[i + 1], brush));
  outline.LastSet()->FFeatures.First()->SetTag(3);  // the run: three features follow the first
  auto copper = std::make_unique<TQelLayerItem>(1280);
  TQelShape* pad = copper->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  copper->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(32, 22), pad));
  step->AddLayerItem(std::move(copper), QStringLiteral("R-top.gbr"));
  step->AddRouteLayer(&outline, QStringLiteral("92=2.4"), mm(1.6), true, QString(), false);
  step->CalculateBoundingBox(true);
  return step;
}

}  // namespace

// The rout a panel's boards are cut with is 1.6 mm, whatever the product's table said: the step's
// route width, the report's ROUT WIDTH as the report reader takes it, the drawing's slot width as
// pdftotext reads it, and the flat rout file's aperture, whose tool diameter (when written) is
// its own width, as our reader takes it. A machine that took 2.4 mm milled 0.4 mm into the boards.
TEST(PanelReportRoundTrip, EveryRecordTellsTheCutterTheBoardsAreCutWith) {
  auto board = boardRoutedFromItsOutline();
  const TQelShDrillTool* cutter = board->GetOuterDrillTool();
  ASSERT_NE(cutter, nullptr);
  ASSERT_EQ(cutter->Width(), mm(1.6));
  ASSERT_EQ(cutter->OrigWidth(), mm(2.4));  // the product's own tool, narrowed for the panel
  EXPECT_EQ(board->RouteWidth(), mm(1.6));
  auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(1.6, 1.6));
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddTabs(mm(2.4), 0, 0, 0, true, false);

  TPnlRpt r;
  r.Create(panel.GetPanelReport(QString()));
  EXPECT_EQ(r.RoutDia, mm(1.6));
  EXPECT_EQ(r.TabWidth, mm(2.4));

  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  TQelLayerItem* rout = flat->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_NE(rout, nullptr);
  std::unique_ptr<QBuffer> gerber =
      rout->ExportToGerberStream(CopperLayers{}, 1, false, false, false, false);
  ASSERT_NE(gerber, nullptr);
  QString messages;
  const std::unique_ptr<TQelLayerItem> read =
      TQelInParser::Parse(*gerber, QStringLiteral("R---.gbr"), 256, messages);
  ASSERT_NE(read, nullptr) << messages.toStdString();
  const TQelShape* slotTool = read->FShapes.GetItemByTag(71);
  ASSERT_NE(slotTool, nullptr) << gerber->data().left(600).toStdString();
  EXPECT_EQ(slotTool->BoundBox.GetWidth(), mm(1.6));
  EXPECT_FALSE(slotTool->Attr.contains(QStringLiteral("ToolDiameter=2.4")))
      << slotTool->Attr.toStdString();
  if (slotTool->Attr.contains(QStringLiteral("ToolDiameter"))) {
    EXPECT_TRUE(slotTool->Attr.contains(QStringLiteral("ToolDiameter=1.6")))
        << slotTool->Attr.toStdString();
  }

  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext");
  const std::unique_ptr<QBuffer> pdf = TPDFUtils::PanelDrawing(&panel, TTitleRec(), false, true);
  ASSERT_NE(pdf, nullptr);
  const QString file =
      pdfpeers::save(pdf->data(), pdfpeers::scratchPath(QStringLiteral("rout-width.pdf")));
  const QString text =
      pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Slot width: 1.6; Tab width: 2.4")))
      << text.toStdString();
}
