#include "drawings/PDFUtils.h"
#include "drawings/PanelTitleBlockHook.h"

#include "PdfPeers.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/PanelTestKit.h"
#include "platform/AppPaths.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

// The panel engine's exports reach the drawings through the slots installed here.
TEST(PanelDrawingInstall, EverySlotAnswersWithAPdfOrTheEditor) {
  QTemporaryDir dir;
  setAppPathsRootForTesting(dir.path());
  // Starting from an empty set means a slot that answers below was filled by the install call, not
  // left by earlier code.
  const PanelDrawingHooks before = setPanelDrawingHooks({});
  installPanelDrawings();
  installPanelTitleBlockEditor([](TdlgTitleBlock& d) {
    d.chkOpt2->setChecked(false);
    d.edtDrawingNr->setText(QStringLiteral("PNL 7"));
  });
  auto doc = makePanel(makeBoard(QStringLiteral("B"), 100, 80), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  TQelStepContainer& panel = panelOf(*doc);
  const PanelDrawingHooks& hooks = panelDrawingHooks();
  PanelTitleBlock title;
  title.Title = QStringLiteral("Panel");
  const PanelTitleOptions chosen = editPanelTitleBlock(QStringLiteral("P7"), title, QStringLiteral("dims"),
                                                       QStringLiteral("tabs"), QString());
  EXPECT_EQ(chosen, panelTitleFirstOption);
  EXPECT_EQ(title.DrawingNr, "PNL 7");
  const QByteArray drawing = hooks.PanelDrawing(panel, title, false, true);
  const QByteArray diagram = hooks.PdfPanel(panel);
  const QByteArray stackup = hooks.ProductStackupDrawing(QStringLiteral("1600=P 18 x 18 P"), title, QStringLiteral("766"));
  // Restored before the PDF checks; the results are already held in local byte arrays.
  setPanelDrawingHooks(before);
  setAppPathsRootForTesting(QString());
  for (const QByteArray* pdf : {&drawing, &diagram, &stackup}) EXPECT_TRUE(pdf->startsWith("%PDF-"));
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  // Numbers the scratch files hook-1.pdf to hook-3.pdf, so none overwrites another.
  int n = 0;
  for (const QByteArray* pdf : {&drawing, &diagram, &stackup})
    pdfpeers::expectQpdfClean(pdfpeers::save(*pdf, pdfpeers::scratchPath(QStringLiteral("hook-%1.pdf").arg(++n))));
}
