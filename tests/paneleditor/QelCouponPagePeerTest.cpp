// Coupons and a DataMatrix placed with the pointer on a four-layer panel, flattened, written as
// Gerber and drawn by gerbv; the DataMatrix read back by dmtxread.

#include "paneleditor/QelPanelPages.h"

#include "panel/PanelTestKit.h"
#include "backend/dmAccessZIV.h"
#include "board/QelFeItems.h"
#include "SavedProductFile.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "platform/AppPaths.h"
#include "platform/ArchivePeers.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A 60 x 40 mm four-layer board routed with 2.4 mm, with a legend.
void fourLayers(std::unique_ptr<TQelBoard>& board, const QString&) {
  std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("C4"), 60, 40, 2.4);
  // Each layer gets one 1 mm round pad at (30, 20), the centre of the 60 x 40 board. The layer
  // owns the shape and the feature only points to it, so the shape must go into the same layer's
  // FShapes first. Layer 1280, which the tests render, is not added here.
  for (int32_t id : {1282, 1283, 769}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.f));
    layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(30, 20), pad));
    step->AddLayerItem(std::move(layer), TQelLayerID(id).LayerName());
  }
  board = std::make_unique<TQelBoard>(false);
  board->SetStep(std::move(step));
}

// Exports one layer to name.gbr in dir, has gerbv draw it as name.png and returns the picture's
// path. The path is empty when the export gives no stream. A failed gerbv is recorded as a test
// failure but still returns the path, so callers check the picture themselves.
QString render(TQelLayerItem& layer, const QString& dir, const QString& name) {
  const std::unique_ptr<QBuffer> out =
      layer.ExportToGerberStream(CopperLayers{2}, 0, true, false, true, false);
  if (!out) return {};
  const QString gbr = QDir(dir).filePath(name + QStringLiteral(".gbr"));
  const QString png = QDir(dir).filePath(name + QStringLiteral(".png"));
  writeTestFile(gbr, out->data());
  // White ink on black at 500 dpi: one pixel is 25.4 / 500, about 0.05 mm.
  const PeerResult r = runPeer(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png,
                                                          QStringLiteral("-B0.1"), QStringLiteral("-D500"),
                                                          QStringLiteral("-b#000000"), QStringLiteral("-f#FFFFFFFF"), gbr});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return png;
}

}  // namespace

TEST(CouponPagePeer, CouponsAndACodePlacedWithThePointerReachGerbv) {
  QEL_REQUIRE_PEER("gerbv");
  QEL_REQUIRE_PEER("dmtxread");
  QLocale::setDefault(QLocale::c());
  // The folder and the access object are declared before the form, so they are destroyed after it;
  // the form holds a pointer to access.
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  TdmAccessZIV access;
  access.SetOfflineMode(true);
  TFormMain form(&access);
  form.resize(1400, 900);
  // fourLayers ignores the number it is asked for: whatever AddProductToPanel names, the board is
  // C4.
  form.SetProductFetcher(fourLayers);
  form.FormShow();
  form.AddProductToPanel(&form, QStringLiteral("C4"), 0, 0);
  auto* rw = form.findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  // The same width as the board's own rout; the 12.4 mm expected below is 10 + 2.4.
  rw->setCurrentIndex(rw->findText(QStringLiteral("2.4")));
  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(1);
  form.Action(QStringLiteral("ActionPanelize"))->trigger();
  auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  ASSERT_NE(panel, nullptr);
  TQelViewer* v = form.VwrFrame()->Viewer();
  PanelEditorPages& p = *form.Pages();
  p.ProductBuildup = [] { return QStringLiteral("1600=P 18 x 35 x 35 x 18 P"); };

  // The impedance coupon: one trace needs 10 mm beside a 2.4 mm rout; "All" gives 12.4 mm.
  form.Action(QStringLiteral("ActionInsertCoupon"))->trigger();
  ASSERT_EQ(p.ComboBoxZLayer->count(), 4);
  EXPECT_TRUE(p.RadioButtonZ[2]->isEnabled());
  p.ButtonZAddClick();
  // The answer must be scripted before the click, because the question is asked while the click is
  // being handled.
  ScriptedMessages msgs({106});
  p.ButtonZPlace->click();
  EXPECT_EQ(msgs.requests().size(), 1u);
  for (const char* n : {"NumberBoxFrameW", "NumberBoxFrameE", "NumberBoxFrameN", "NumberBoxFrameS"})
    EXPECT_NEAR(form.findChild<QDoubleSpinBox*>(QLatin1String(n))->value(), 12.4, 0.005) << n;
  // Fetched again in case the wider frames replaced the step; the box below must also be that of
  // the enlarged panel.
  panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  v->DrawStepItem(true);
  TQelBox b = panel->BoundBox();
  // Maps a panel position to a viewer pixel and calls the page's mouse handlers directly, without
  // Qt events. The move comes first so that the page knows the position before the press; the
  // release passes no button because none is held any more.
  const auto click = [&](TQelPoint at) {
    const QPoint s = v->StepToScreenCoordinates(at);
    p.ImageMouseMove({}, s);
    p.ImageMouseDown(mbLeft, {ssLeft}, s);
    p.ImageMouseUp(mbLeft, {}, s);
  };
  // 6 mm in from the edge is about the middle of the 12.4 mm frame; the other two clicks use the
  // same distance.
  click({b.W + mm(6), (b.S + b.N) / 2});  // the west frame
  p.ReleaseToolButtons();
  // The registration coupon on the east frame.
  p.ButtonPlaceCoupon->click();
  click({b.E - mm(6), (b.S + b.N) / 2});
  p.ReleaseToolButtons();
  // A DataMatrix on the legend of the south frame.
  form.Action(QStringLiteral("ActionInsertText"))->trigger();
  p.ComboTextLayer->setCurrentIndex(p.ComboTextLayer->findText(QStringLiteral("Legend top")));
  // Called by hand once the index is set, so that the page works with the layer just chosen.
  p.ComboTextLayerChange();
  p.EditText->setText(QStringLiteral("123456"));
  p.RadioButtonDatamatrix->click();
  p.ButtonPlaceBarCode->click();
  // Checked before the click, so that a refused code shows up here and not as an empty set further
  // down.
  ASSERT_TRUE(p.ButtonPlaceBarCode->isChecked());
  click({(b.W + b.E) / 2, b.S + mm(6)});

  // Adds up the features of the set with this name over all the panel's layers; a layer without
  // the set adds nothing, so 0 means that nothing was placed.
  const auto setCount = [&](const QString& name) {
    int n = 0;
    for (qsizetype i = 0; i < panel->Layers().Count(); ++i)
      if (TQelSetItem* s = panel->Layers().GetItem(i)->FSets.GetItemByName(name)) n += int(s->FeatureCount());
    return n;
  };
  EXPECT_GT(setCount(QStringLiteral("ZCoupon")), 0);
  EXPECT_GT(setCount(QStringLiteral("Coupon")), 0);
  EXPECT_GT(setCount(QStringLiteral("DataMatrix")), 0);

  std::unique_ptr<TQelStepItem> flat = panel->Flatten(false);
  QTemporaryDir out;
  const QString copper = render(*flat->Layers().GetFirstItemWithLayerID(1280), out.path(), QStringLiteral("top"));
  ASSERT_FALSE(copper.isEmpty());
  const QImage top(copper);
  // A null image means that gerbv left no readable picture, which the path alone does not tell.
  ASSERT_FALSE(top.isNull());
  const QString legend = render(*flat->Layers().GetFirstItemWithLayerID(769), out.path(), QStringLiteral("legend"));
  // dmtxread stops after one code (-N1) and ends it with a newline (-n), which trimmed() removes
  // before the comparison.
  const PeerResult code = runPeer(QStringLiteral("dmtxread"), {QStringLiteral("-n"), QStringLiteral("-N1"), legend});
  EXPECT_EQ(code.out.trimmed(), QByteArray("123456"));
}

// A saved panel's registration coupon carries the product number in its DataMatrix; the panel left
// open keeps the placeholder.
TEST(CouponPagePeer, SaveAsWritesTheProductNumberIntoTheCouponCode) {
  QEL_REQUIRE_PEER("gerbv");
  QEL_REQUIRE_PEER("dmtxread");
  QLocale::setDefault(QLocale::c());
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  TdmAccessZIV access;
  access.SetOfflineMode(true);
  TFormMain form(&access);
  form.SetProductFetcher(fourLayers);
  form.FormShow();
  form.AddProductToPanel(&form, QStringLiteral("C4"), 0, 0);
  // Set after the board has been added, so that adding it cannot replace the number. The folder
  // and the extension must not reach the code: Q7654321 is expected.
  form.SetProdNrProperty(QStringLiteral("/boards/Q7654321.qel"));
  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
  form.findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(1);
  // With 12 mm frames set before panelizing, the coupon placed 6 mm from the west edge is centred
  // across its frame.
  for (const char* n : {"NumberBoxFrameW", "NumberBoxFrameE", "NumberBoxFrameN", "NumberBoxFrameS"})
    form.findChild<QDoubleSpinBox*>(QLatin1String(n))->setValue(12);
  form.Action(QStringLiteral("ActionPanelize"))->trigger();
  auto* panel = dynamic_cast<TQelStepContainer*>(form.Board()->Step());
  ASSERT_NE(panel, nullptr);
  const TQelBox b = panel->BoundBox();
  // Placed through the manipulator without the pointer, with the build-up passed in directly.
  // Without a coupon there would be no code to read, so a refusal ends the test.
  ASSERT_TRUE(form.Manipulator()->PlaceCoupon({b.W + mm(6), (b.S + b.N) / 2}, QStringLiteral("1600=P 18 x 35 x 35 x 18 P")));
  const QString file = root.filePath(QStringLiteral("Q7654321.qel"));
  form.SaveAs(file);

  QTemporaryDir out;
  // Flattens the panel, draws its layer 1280 and returns the text dmtxread finds. A missing layer
  // returns a marker text, so the comparison fails with a reason. The name keeps the two pictures
  // apart in the shared folder.
  const auto decoded = [&](TQelStepContainer& p, const QString& name) {
    std::unique_ptr<TQelStepItem> flat = p.Flatten(false);
    TQelLayerItem* copper = flat->Layers().GetFirstItemWithLayerID(1280);
    if (!copper) return QByteArray("no copper");
    const QString png = render(*copper, out.path(), name);
    return runPeer(QStringLiteral("dmtxread"), {QStringLiteral("-n"), QStringLiteral("-N1"), png}).out.trimmed();
  };
  // Read after SaveAs on purpose: it shows that saving left the open panel's code alone.
  EXPECT_EQ(decoded(*panel, QStringLiteral("open")), QByteArray("123456"));
  const std::unique_ptr<TQelBoard> reopened = reopenSavedProduct(file);
  ASSERT_TRUE(reopened);
  // Points into the board that reopened owns, so reopened must outlive its use.
  auto* saved = dynamic_cast<TQelStepContainer*>(reopened->Step());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(decoded(*saved, QStringLiteral("saved")), QByteArray("Q7654321"));
}
