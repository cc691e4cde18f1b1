// The panel engine's report read back by the reader the drawings use, and a panel export that
// now carries real drawings.
#include "drawings/PDFUtils.h"
#include "exchange/PnlRpt.h"

#include "PdfPeers.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/PanelTestKit.h"
#include "panel/QelPanelExport.h"
#include "platform/ZipHelpers.h"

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
