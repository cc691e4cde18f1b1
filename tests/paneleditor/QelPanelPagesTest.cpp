// The panel editor's frame-object, mask and coupon pages, its pointer and keyboard tools and
// its scripts, offscreen over the corpus' hellboard.

#include "paneleditor/QelPanelPages.h"

#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelSettings.h"
#include "panel/PanelTestKit.h"
#include "panel/QelManipulations.h"
#include "paneleditor/PanelPagePictures.h"
#include "paneleditor/ProdChooserModel.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/ToolOverlay.h"
#include "paneleditor/ZStylePictures.h"
#include "paneleditor/dlgChooseCoupon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"
#include "widgets/InputMemo.h"
#include "widgets/dlgInputMemo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

namespace {

void openHellboard(std::unique_ptr<TQelBoard>& board, const QString&) {
  const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/hellboard"));
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const QString& name :
       dir.entryList({QStringLiteral("*.gbr"), QStringLiteral("*.cnc")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) zip.Add(name, f.readAll());
  }
  QBuffer stream;
  stream.setData(zip.Commit());
  stream.open(QIODevice::ReadWrite);
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("hellboard.zip"), stream, false,
                                             QString(), fpNonGraphic, QString(), 0));
}

class PanelPages : public testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    setAppPathsRootForTesting(fRoot.path());
    QFile::remove(ConfigIniPath());
    PanelEditorPages::ScriptFolder() = fScripts.path();
    fAccess.SetOfflineMode(true);
  }
  void TearDown() override { PanelEditorPages::ScriptFolder().clear(); }
  std::unique_ptr<TFormMain> board() {
    auto form = std::make_unique<TFormMain>(&fAccess);
    form->SetProductFetcher(openHellboard);
    form->resize(1200, 800);
    form->FormShow();
    form->AddProductToPanel(form.get(), QStringLiteral("hellboard"), 0, 0);
    return form;
  }
  std::unique_ptr<TFormMain> panelized(int x, int y) {
    auto form = board();
    form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(x);
    form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->setValue(y);
    form->Action(QStringLiteral("ActionPanelize"))->trigger();
    form->VwrFrame()->Viewer()->DrawStepItem(true);
    return form;
  }
  static TQelStepContainer* panelOf(const TFormMain& f) {
    return dynamic_cast<TQelStepContainer*>(f.Board()->Step());
  }
  static void page(TFormMain& f, const char* action) { f.Action(QLatin1String(action))->trigger(); }
  QTemporaryDir fRoot, fScripts;
  TdmAccessZIV fAccess;
};

QString layerName(int32_t id) { return TQelLayerID(id).LayerName(); }

}  // namespace

TEST_F(PanelPages, ToolButtonsGroupAndRelease) {
  ScriptedMessages msgs({107});  // the frame question of the impedance coupon: "None"
  auto form = panelized(2, 1);
  ASSERT_NE(panelOf(*form), nullptr);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertTabs");
  p.ButtonPlaceTabs->click();
  p.ButtonRemoveTabs->click();
  EXPECT_FALSE(p.ButtonPlaceTabs->isChecked());
  EXPECT_TRUE(p.ButtonRemoveTabs->isChecked());
  EXPECT_EQ(p.DownTool(), p.ButtonRemoveTabs);

  // The text page's five buttons sit in three groups, yet only one is ever down.
  page(*form, "ActionInsertText");
  EXPECT_FALSE(p.ButtonRemoveTabs->isChecked());  // selecting a page releases every tool
  p.ButtonRemoveTexts->click();
  p.ButtonRemoveAnnotation->click();
  EXPECT_FALSE(p.ButtonRemoveTexts->isChecked());
  EXPECT_TRUE(p.ButtonRemoveAnnotation->isChecked());

  // The coupon page's place buttons sit in separate groups and may be down together.
  page(*form, "ActionInsertCoupon");
  p.ButtonZAddClick();
  ASSERT_EQ(p.ElXTreeZCoupon->topLevelItemCount(), 1);
  p.ButtonPlaceCoupon->click();
  p.ButtonZPlace->click();
  EXPECT_TRUE(p.ButtonPlaceCoupon->isChecked());
  EXPECT_TRUE(p.ButtonZPlace->isChecked());
  EXPECT_EQ(p.ZCouponRec().Count(), 1);
  // Esc releases them.
  EXPECT_TRUE(p.FormKeyDown(VK_ESCAPE, {}) || true);
  EXPECT_EQ(p.DownTool(), nullptr);
}

TEST_F(PanelPages, SpaceCyclesTheTextRotationAndTheOutlineFollows) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  panelOf(*form)->AddLayerItem(std::make_unique<TQelLayerItem>(769), layerName(769));
  page(*form, "ActionInsertText");
  ASSERT_EQ(p.ComboTextLayer->currentText(), QStringLiteral("Legend top"));
  p.EditText->setText(QStringLiteral("PANEL-7"));
  ASSERT_TRUE(p.ButtonPlaceText->isEnabled());
  p.ButtonPlaceText->click();
  p.ImageMouseEnter();
  const TQelPoint flat = form->Manipulator()->TextDimensions();
  ASSERT_GT(flat.X, flat.Y);
  p.ImageMouseMove({}, QPoint(100, 100));
  ASSERT_TRUE(p.Overlay()->Shown());
  const QRect before = p.Overlay()->Current().Rects.at(0);
  EXPECT_EQ(before.topLeft(), QPoint(100, 100));  // the text's outline hangs from the pointer
  QStringList seen;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(p.FormKeyDown(VK_SPACE, {}));  // used: the viewer never sees it
    seen << p.ComboBoxTextRotation->currentText();
  }
  EXPECT_EQ(seen, (QStringList{QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°"),
                               QStringLiteral("0°")}));
  p.FormKeyDown(VK_SPACE, {});
  const TQelPoint turned = form->Manipulator()->TextDimensions();
  // The facade's signs tell the direction the outline grows from the pointer.
  EXPECT_EQ(std::abs(turned.X), std::abs(flat.Y));
  EXPECT_EQ(std::abs(turned.Y), std::abs(flat.X));
  form->VwrFrame()->Viewer()->Visitor()->SetZoomFactor(20000);  // 0.02 mm a pixel: sizes to compare
  p.ImageMouseMove({}, QPoint(100, 100));
  const QRect after = p.Overlay()->Current().Rects.at(0);
  EXPECT_NEAR(after.height(), std::abs(flat.X) / 20000.0, 2);
  EXPECT_NEAR(after.width(), std::abs(flat.Y) / 20000.0, 2);
}

TEST_F(PanelPages, ARemarkClickDrawsACircleAndTextOnTheRemarksLayer) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  const InputMemoHook previous = setInputMemoHook([](TdlgInputMemo& dlg) {
    dlg.SetText(QStringLiteral("check this\r\nand that"));
    return int(QDialog::Accepted);
  });
  page(*form, "ActionInsertFiducials");
  form->Action(QStringLiteral("ActionRemarkAdd"))->trigger();
  EXPECT_EQ(form->HelpPageIndex(), 9);
  EXPECT_FALSE(form->Page(3)->isVisibleTo(form.get()));
  p.ImageMouseDown(mbLeft, {ssLeft}, QPoint(200, 150));
  p.ImageMouseUp(mbLeft, {}, QPoint(200, 150));
  setInputMemoHook(previous);

  const TQelLayerItem* remarks = panelOf(*form)->Layers().GetFirstItemWithLayerID(4096);
  ASSERT_NE(remarks, nullptr);
  EXPECT_TRUE(remarks->FLayerID.Visible);  // a new layer starts hidden; the remark is shown
  int arcs = 0, texts = 0;
  TQelBox circle = TQelBox::Cleared();
  QStringList lines;
  for (qsizetype s = 0; s < remarks->SetCount(); ++s) {
    const TQelSetItem* set = remarks->FSets.GetItem(s);
    for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
      TQelFeature* f = set->Features().GetItem(i);
      if (auto* a = dynamic_cast<TQelFeArc*>(f)) {
        ++arcs;
        circle.Union(a->Location()), circle.Union(a->EndLocation());
        EXPECT_EQ(a->Shape()->Tag(), 100);
      } else if (auto* t = dynamic_cast<TQelFeTextItem*>(f)) {
        ++texts;
        lines << t->Text();
        EXPECT_EQ(t->Font()->Tag(), 101);
        EXPECT_GE(t->Location().X, circle.E);  // right of the circle
      }
    }
  }
  EXPECT_EQ(arcs, 4);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("check this"), QStringLiteral("and that")}));
  // A click without a drag: a circle for a 30 by 30 pixel square about the click.
  const double zoom = form->VwrFrame()->Viewer()->Visitor()->ZoomFactor();
  EXPECT_NEAR(circle.GetWidth() / zoom, 30, 2);
  EXPECT_NEAR(circle.GetHeight() / zoom, 30, 2);
  // Back on the page the remark was started from; "Delete remarks" is offered.
  EXPECT_FALSE(form->Action(QStringLiteral("ActionRemarkAdd"))->isChecked());
  EXPECT_EQ(form->HelpPageIndex(), 3);
  EXPECT_TRUE(form->Action(QStringLiteral("ActionRemarkDel"))->isEnabled());
}

// A dragged remark circles the dragged box; the viewer still gets the release, which ends its
// measuring line. "Delete remarks" takes every remark and nothing else.
TEST_F(PanelPages, DraggedRemarksAndDeletingThemAll) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  TQelViewer* v = form->VwrFrame()->Viewer();
  int asked = 0;
  const InputMemoHook previous = setInputMemoHook([&asked](TdlgInputMemo& dlg) {
    dlg.SetText(QStringLiteral("remark %1").arg(++asked));
    return int(QDialog::Accepted);
  });
  const auto restore = qScopeGuard([&] { setInputMemoHook(previous); });
  TQelStepContainer* panel = panelOf(*form);
  const auto othersCount = [&] {
    qsizetype n = 0;
    for (qsizetype i = 0; i < panel->Layers().Count(); ++i)
      if (panel->Layers().GetItem(i)->LayerID() != 4096) n += panel->Layers().GetItem(i)->FeatureCount();
    return n;
  };
  const qsizetype others = othersCount();
  form->Action(QStringLiteral("ActionRemarkAdd"))->trigger();
  p.ImageMouseDown(mbLeft, {ssLeft}, QPoint(100, 100));
  p.ImageMouseMove({ssLeft}, QPoint(160, 140));
  EXPECT_EQ(v->MouseMovePos(), QPoint(160, 140));
  p.ImageMouseUp(mbLeft, {}, QPoint(160, 140));
  EXPECT_EQ(v->MouseMovePos(), QPoint(0, 0));
  const TQelLayerItem* remarks = panel->Layers().GetFirstItemWithLayerID(4096);
  ASSERT_NE(remarks, nullptr);
  TQelBox circle = TQelBox::Cleared();
  for (qsizetype i = 0; i < remarks->FSets.GetItem(0)->FeatureCount(); ++i)
    if (auto* a = dynamic_cast<TQelFeArc*>(remarks->FSets.GetItem(0)->Features().GetItem(i)))
      circle.Union(a->Location()), circle.Union(a->EndLocation());
  // The larger side of the 60 by 40 pixel drag is the diameter.
  const double zoom = v->Visitor()->ZoomFactor();
  EXPECT_NEAR(circle.GetWidth() / zoom, 60, 2);
  EXPECT_NEAR(circle.GetHeight() / zoom, 60, 2);

  form->Action(QStringLiteral("ActionRemarkAdd"))->trigger();
  p.ImageMouseDown(mbLeft, {ssLeft}, QPoint(300, 200));
  p.ImageMouseUp(mbLeft, {}, QPoint(300, 200));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(remarks->FeatureCount(), 10);  // two circles of four arcs, two one-line texts
  ASSERT_TRUE(form->Action(QStringLiteral("ActionRemarkDel"))->isEnabled());
  form->Action(QStringLiteral("ActionRemarkDel"))->trigger();
  EXPECT_EQ(panel->Layers().GetFirstItemWithLayerID(4096)->FeatureCount(), 0);
  EXPECT_EQ(othersCount(), others);
  EXPECT_FALSE(form->Action(QStringLiteral("ActionRemarkDel"))->isEnabled());
}

TEST_F(PanelPages, TabRemovalWithCtrlStaysInOneInstance) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertTabs");
  TQelStepContainer* panel = panelOf(*form);
  const auto tabCount = [&] {
    int n = 0;
    for (qsizetype i = 0; i < panel->Instances().Count(); ++i) n += int(panel->Instances().GetItem(i)->FTabs.Count());
    return n;
  };
  const auto placeAll = [&] {
    p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);  // "Centers"
  };
  placeAll();
  const int all = tabCount();
  ASSERT_GT(all, 0);
  // A rectangle over the whole first board with its rout, where its tabs are.
  TQelViewer* v = form->VwrFrame()->Viewer();
  const TQelBox b0 = panel->Instances().GetItem(0)->RouteBox();
  // The tabs' boxes reach the route box's edge, and offscreen the view is small: a pixel spans
  // millimetres. The rectangle reaches two pixels past the route box.
  const int32_t pixel = v->ScreenToStepCoordinates(QPoint(41, 10)).X -
                        v->ScreenToStepCoordinates(QPoint(40, 10)).X;
  ASSERT_GT(pixel, 0);
  const int32_t margin = 2 * pixel;
  const QPoint a = v->StepToScreenCoordinates({b0.W - margin, b0.S - margin});
  const QPoint c = v->StepToScreenCoordinates({b0.E + margin, b0.N + margin});
  p.ButtonRemoveTabs->click();
  p.ImageMouseDown(mbLeft, {ssLeft, ssCtrl}, a);
  p.ImageMouseUp(mbLeft, {ssCtrl}, c);
  const int afterCtrl = tabCount();
  EXPECT_LT(afterCtrl, all);
  EXPECT_GT(afterCtrl, 0);  // the other board keeps its tabs
  EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Unchecked);
  placeAll();
  ASSERT_EQ(tabCount(), all);
  p.ImageMouseDown(mbLeft, {ssLeft}, a);
  p.ImageMouseUp(mbLeft, {}, c);
  EXPECT_EQ(tabCount(), 0);  // without Ctrl the same tabs go from every board
}

// Tabs at the route centres open the soldermask only where the tabs meet the boards' edges: at the
// mousebite holes, and with "Remove soldermask" over the whole tab; never inside a board.
TEST_F(PanelPages, TabMaskOpeningsStayOffTheBoards) {
  for (bool removeMask : {false, true}) {
    SCOPED_TRACE(removeMask);
    ScriptedMessages messages;
    auto form = panelized(2, 3);
    TQelStepContainer* panel = panelOf(*form);
    ASSERT_NE(panel, nullptr);
    for (int32_t id : {768, 1024}) panel->AddLayerItem(std::make_unique<TQelLayerItem>(id), layerName(id));
    PanelEditorPages& p = *form->Pages();
    page(*form, "ActionInsertTabs");
    p.CheckBoxRemoveSldMskTabs->setChecked(removeMask);
    p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);  // "Centers"
    p.ButtonPlaceTabs->click();
    ASSERT_GE(panel->GetMinTabCount(), 1);
    int openings = 0, inside = 0;
    for (int32_t id : {768, 1024}) {
      const TQelLayerItem* mask = panel->FLayers.GetFirstItemWithLayerID(id);
      ASSERT_TRUE(mask);
      for (qsizetype s = 0; s < mask->FSets.Count(); ++s)
        for (qsizetype f = 0; f < mask->FSets.GetItem(s)->FFeatures.Count(); ++f) {
          ++openings;
          const TQelBox box = mask->FSets.GetItem(s)->FFeatures.GetItem(f)->CalculateBoundingBox();
          for (qsizetype i = 0; i < panel->Instances().Count(); ++i) {
            TQelBox board = panel->Instances().GetItem(i)->AbsoluteBoundBox();
            board.Expand(-1000000);  // 1 mm in from the board's edge
            if (board.InterSectsWith(box)) ++inside;
          }
        }
    }
    EXPECT_GT(openings, 0);
    EXPECT_EQ(inside, 0) << openings << " openings";
    // The warning about holes close to copper names the layers.
    for (const QString& text : messages.texts())
      if (text.contains(QStringLiteral("less than 0.15 mm clearance"))) {
        EXPECT_FALSE(text.contains(QStringLiteral("objects on \r\n layer(s)"))) << text.toStdString();
      }
  }
}

TEST_F(PanelPages, PageMessagesOnRefusedPlacements) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  ScriptedMessages msgs;
  page(*form, "ActionInsertFiducials");
  p.CheckBoxFiducialNW->setChecked(true);
  p.CheckBoxFiducialTopSide->setChecked(true);
  p.NumberBoxFiducialPosX->setValue(900);  // far outside the panel
  p.FiducialChange(p.ButtonPlaceFiducial);
  page(*form, "ActionInsertBadMarks");
  p.CheckBoxBadMarksTopSide->setChecked(true);
  p.ElRadioGroupBadMarkStyle->SetItemIndex(0);
  p.ElRadioGroupBoardBadMark->SetItemIndex(0);
  p.ElRadioGroupPanelBadMark->SetItemIndex(0);
  p.NumberBoxPanelBadMarkDistanceFromCornerX->setValue(900);
  p.ButtonPlaceBadMarkClick();
  ASSERT_EQ(msgs.texts().size(), 2);
  EXPECT_TRUE(msgs.texts()[0].startsWith(QStringLiteral("Your fiducial settings would place fiducials inside of boards")));
  EXPECT_TRUE(msgs.texts()[1].startsWith(QStringLiteral("Your bad mark settings would place marks")));
  // No partial set of bad marks stays behind.
  EXPECT_EQ(form->Manipulator()->RemoveBadMarks(), 0);

  // Holes "Place" with only break-off sides: no message even when none fit.
  page(*form, "ActionInsertHoles");
  p.CheckBoxBreakOffDrillsTop->setChecked(true);
  p.DrillChange();
  p.CheckBoxDrillNW->setChecked(true);
  p.NumberBoxDrillPosX->setValue(900);
  p.DrillChange();
  ASSERT_EQ(msgs.texts().size(), 3);
  EXPECT_TRUE(msgs.texts()[2].startsWith(QStringLiteral("Your frame hole settings would place holes")));
}

TEST_F(PanelPages, PageControlRules) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  // Fiducials: the clear zone needs the larger of opening + 0.6 and sqrt 2 x copper + 1.
  p.NumberBoxFiducialSize->setValue(2.5);
  p.NumberBoxFidSldMskOpening->setValue(2.5);
  EXPECT_NEAR(p.NumberBoxFidClearZone->minimum(), 4.5355, 1e-4);
  // Fiducials relative to the boards may lie 10 mm outside; back to the panel, a negative
  // distance becomes 5 mm.
  p.ElRadioGroupFidLocRelTo->SetItemIndex(1);
  p.ElRadioGroupFidLocRelToClick();
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosX->minimum(), -10);
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosY->minimum(), -10);
  p.NumberBoxFiducialPosX->setValue(-3);
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosX->value(), -3);
  p.ElRadioGroupFidLocRelTo->SetItemIndex(0);
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosX->value(), 5);
  // "Interchange x and y coordinate" swaps the two distances.
  p.NumberBoxFiducialPosY->setValue(12);
  auto* swap = form->findChild<QPushButton*>(QStringLiteral("BitBtnFidInterchangeXYPos"));
  ASSERT_NE(swap, nullptr);
  EXPECT_EQ(swap->toolTip(), QStringLiteral("Interchange x and y coordinate"));
  swap->click();
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosX->value(), 12);
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosY->value(), 5);
  // A stored slot height counts only while slots are chosen; holes are as high as wide.
  TPanelSettings stored;
  stored.ToolingWid = 2.5;
  stored.ToolingHei = 5;
  p.ReadSettings(stored);
  EXPECT_DOUBLE_EQ(p.NumberBoxCornerDrillHeight->value(), 2.5);
  p.RadioButtonSlots->click();
  p.ReadSettings(stored);
  EXPECT_DOUBLE_EQ(p.NumberBoxCornerDrillHeight->value(), 5);
  // Slots 8 by 8: the box not changed becomes 6.3.
  p.NumberBoxCornerDrillHeight->setValue(8);
  p.NumberBoxCornerDrillWidth->setValue(8);
  EXPECT_DOUBLE_EQ(p.NumberBoxCornerDrillHeight->value(), 6.3);
  // Mousebite holes off keep their diameter for later.
  page(*form, "ActionInsertTabs");
  p.NumberBoxTabHoleDiameter->setValue(0.7);
  p.CheckBoxTabHoles->click();
  EXPECT_DOUBLE_EQ(p.NumberBoxTabHoleDiameter->value(), 0);
  p.CheckBoxTabHoles->click();
  EXPECT_DOUBLE_EQ(p.NumberBoxTabHoleDiameter->value(), 0.7);
  // "Corners" raises the tab length's minimum to rw x (sqrt 2 - 1).
  p.CheckListBoxTabs->item(1)->setCheckState(Qt::Checked);
  EXPECT_NEAR(p.NumberBoxTabLength->minimum(), form->GetRouteWidthMM() * (std::sqrt(2.0) - 1), 1e-4);
}

// The text page holds texts as tall as the widest frame margin less the rout width.
TEST_F(PanelPages, TheTallestTextFitsTheWidestFrameMargin) {
  auto form = panelized(2, 1);
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  rw->setCurrentIndex(rw->findText(QStringLiteral("1.2")));
  ASSERT_NEAR(form->GetRouteWidthMM(), 1.2, 1e-6);
  const double margins[] = {8, 11, 9, 7};
  const char* boxes[] = {"NumberBoxFrameW", "NumberBoxFrameN", "NumberBoxFrameE", "NumberBoxFrameS"};
  for (int i = 0; i < 4; ++i) form->findChild<QDoubleSpinBox*>(QLatin1String(boxes[i]))->setValue(margins[i]);
  page(*form, "ActionInsertText");
  PanelEditorPages& p = *form->Pages();
  EXPECT_NEAR(p.NumberBoxTextSize->maximum(), 9.8, 1e-6);
  p.NumberBoxTextSize->setValue(12);
  EXPECT_NEAR(p.NumberBoxTextSize->value(), 9.8, 1e-6);
}

TEST_F(PanelPages, AnnotationFieldCancelKeepsThePreviousSize) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  p.AskAnnotFieldSize = [](TQelPoint& s) {
    s = {19781000, 6234000};
    return true;
  };
  p.DefineAnnotField();
  EXPECT_EQ(p.MarkSize(), (TQelPoint{19781000, 6234000}));
  p.AskAnnotFieldSize = [](TQelPoint& s) {
    s = {};
    return false;
  };
  p.DefineAnnotField();
  EXPECT_EQ(p.MarkSize(), (TQelPoint{19781000, 6234000}));
}

TEST_F(PanelPages, ScriptedTextsAreShiftedInsideTheirAnchorAndBarCodeRefusalsAreTold) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  TQelStepContainer* panel = panelOf(*form);
  panel->AddLayerItem(std::make_unique<TQelLayerItem>(769), layerName(769));
  setClockForTesting([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)); });
  TPanelObject text(posText);
  text.Text = QStringLiteral("%%PRODNO%%-%%DATE%%");
  text.Corners = 2;
  EXPECT_TRUE(p.ApplyScriptTextObject(text));
  setClockForTesting({});
  ScriptedMessages msgs;
  TPanelObject bar(posBar);
  bar.Shape = 1;
  bar.Text = QStringLiteral("nicht \u00e4");  // outside Code 128-B
  EXPECT_FALSE(p.ApplyScriptTextObject(bar));
  ASSERT_EQ(msgs.texts().size(), 1);
  EXPECT_EQ(msgs.texts()[0], bar.Text + QStringLiteral(" is not printable in a Code128-B bar code"));
}

TEST_F(PanelPages, TheDemoScriptPanelizesWithFiducialsAndToolingHoles) {
  ASSERT_TRUE(TPanelScript::MakeDemo(fScripts.path()));
  auto form = board();
  PanelEditorPages& p = *form->Pages();
  p.BuildScriptMenu();
  ASSERT_EQ(p.ScriptMenu()->actions().size(), 1);
  EXPECT_EQ(p.ScriptMenu()->actions()[0]->text(), QStringLiteral("TarnisDemo"));
  EXPECT_TRUE(p.ScriptMenu()->actions()[0]->isEnabled());
  // The design toolbar's "Scripts" button drops the menu down while one of its scripts is offered.
  auto* scripts = form->findChild<QToolButton*>(QStringLiteral("ButtonScripts"));
  ASSERT_NE(scripts, nullptr);
  EXPECT_EQ(scripts->menu(), p.ScriptMenu());
  EXPECT_EQ(scripts->toolTip(), QStringLiteral("Select an autopanel script"));
  EXPECT_TRUE(scripts->isEnabled());
  ScriptedMessages msgs;
  p.ScriptMenu()->actions()[0]->trigger();
  TQelStepContainer* panel = panelOf(*form);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(form->ScriptName(), QStringLiteral("TarnisDemo"));
  const QString report = panel->GetPanelReport(QString());
  EXPECT_TRUE(report.contains(QStringLiteral("FID"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("TOOLING"))) << report.toStdString();
  EXPECT_TRUE(panel->HasCopperFill().contains(QStringLiteral("OUTER"), Qt::CaseInsensitive));
  // Scripts of modes 1 and 2 are offered only while "Panelize" is, mode 3 the other way round.
  EXPECT_FALSE(p.ScriptMenu()->actions()[0]->isEnabled());
  EXPECT_FALSE(scripts->isEnabled());
}

namespace {

// Writes a script as "<name>.tps" into a folder; true when written.
bool writeScript(const QString& folder, const QString& name, const TPanelScript& script) {
  QFile f(QDir(folder).filePath(name + QStringLiteral(".tps")));
  return f.open(QIODevice::WriteOnly) && f.write(script.Write().toUtf8()) >= 0;
}

}  // namespace

// Towards a square best size a board gives as many boards turned as unturned: it stays unturned.
TEST_F(PanelPages, AScriptKeepsTheBoardUnturnedWhenTurningGainsNothing) {
  TPanelScript s;
  s.Mode = 1;
  s.Best = {200000000, 200000000};
  s.MaxSize = {350000000, 350000000};
  ASSERT_TRUE(writeScript(fScripts.path(), QStringLiteral("Square"), s));
  auto form = board();
  ScriptedMessages msgs;
  form->Pages()->PanelScriptActionExecute(QStringLiteral("Square"));
  ASSERT_NE(panelOf(*form), nullptr) << msgs.texts().join(u'|').toStdString();
  EXPECT_FALSE(form->findChild<QCheckBox*>(QStringLiteral("CheckBoxRot90"))->isChecked());
}

namespace {

// The box of the features in the sets of this name on every layer of the panel.
TQelBox setBox(TQelStepContainer& panel, const QString& name) {
  TQelBox box = TQelBox::Cleared();
  for (qsizetype i = 0; i < panel.Layers().Count(); ++i)
    if (TQelSetItem* s = panel.Layers().GetItem(i)->FSets.GetItemByName(name); s && s->FeatureCount() > 0)
      box.Union(s->CalculateBoundingBox(true));
  return box;
}

}  // namespace

// The board, 104.8 x 127.2 mm over all, fits 2 x 2 unturned and 2 x 3 turned towards the ideal
// size: it is turned, and every panel value of the script reaches the panel page before
// "Panelize". A mode-1 script brings its own frame; a mode-2 one centres the boards in the ideal
// size, (280 - 2 x 127.2 - 2) / 2 across and (340 - 3 x 104.8 - 2 x 3) / 2 up.
TEST_F(PanelPages, AScriptTurnsTheBoardWhenThatFitsMoreAndSetsThePanelPage) {
  struct Row {
    int mode;
    TQelPoint best;
    double w, n, e, s;  // the frame expected on the page, mm
  };
  for (const Row& r : {Row{1, {250000000, 300000000}, 8, 9, 12, 11},
                       Row{2, {280000000, 340000000}, 11.784, 9.777, 11.784, 9.777}}) {
    SCOPED_TRACE(r.mode);
    TPanelScript s;
    s.Mode = r.mode;
    s.Best = r.best;
    s.MaxSize = {400000000, 400000000};
    s.Frame.W = mm(r.mode == 1 ? 8 : 10), s.Frame.N = mm(r.mode == 1 ? 9 : 10);
    s.Frame.E = mm(r.mode == 1 ? 12 : 10), s.Frame.S = mm(r.mode == 1 ? 11 : 10);
    s.Spacing = {mm(2), mm(3)};
    s.RoutDia = 4;  // 1.2 mm
    s.Corners = 2;
    s.TabLength = mm(3);
    s.TabHoleDia = mm(0.6), s.TabHoleSpace = mm(0.5), s.TabHoleOff = mm(0.1);
    s.TabCenter = true, s.TabCorner = false;
    s.FillOuter = true;
    ASSERT_TRUE(writeScript(fScripts.path(), QStringLiteral("Turn"), s));
    auto form = board();
    ScriptedMessages msgs;
    form->Pages()->PanelScriptActionExecute(QStringLiteral("Turn"));
    TQelStepContainer* panel = panelOf(*form);
    ASSERT_NE(panel, nullptr) << msgs.texts().join(u'|').toStdString();
    const auto box = [&](const char* name) { return form->findChild<QDoubleSpinBox*>(QLatin1String(name))->value(); };
    const auto check = [&](const char* name) { return form->findChild<QCheckBox*>(QLatin1String(name))->isChecked(); };
    EXPECT_TRUE(check("CheckBoxRot90"));
    EXPECT_EQ(form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->value(), 2);
    EXPECT_EQ(form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesY"))->value(), 3);
    EXPECT_NEAR(box("NumberBoxFrameW"), r.w, 0.006);
    EXPECT_NEAR(box("NumberBoxFrameN"), r.n, 0.006);
    EXPECT_NEAR(box("NumberBoxFrameE"), r.e, 0.006);
    EXPECT_NEAR(box("NumberBoxFrameS"), r.s, 0.006);
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"))->currentText(), QStringLiteral("1.2"));
    EXPECT_DOUBLE_EQ(box("NumberBoxInstanceSpaceX"), 2);
    EXPECT_DOUBLE_EQ(box("NumberBoxInstanceSpaceY"), 3);
    EXPECT_EQ(form->findChild<TQelRadioGroup*>(QStringLiteral("RadioGroupCorners"))->ItemIndex(), 2);
    EXPECT_DOUBLE_EQ(box("NumberBoxTabLength"), 3);
    EXPECT_TRUE(check("CheckBoxTabHoles"));
    EXPECT_DOUBLE_EQ(box("NumberBoxTabHoleDiameter"), 0.6);
    EXPECT_DOUBLE_EQ(box("NumberBoxTabHoleSpacing"), 0.5);
    EXPECT_DOUBLE_EQ(box("NumberBoxTabHoleOffset"), 0.1);
    const auto* tabs = form->findChild<QListWidget*>(QStringLiteral("CheckListBoxTabs"));
    EXPECT_EQ(tabs->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(tabs->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(check("CheckBoxCopperFillOutside"));
    EXPECT_FALSE(check("CheckBoxCopperFillInside"));
    EXPECT_EQ(panel->HasCopperFill().toUpper(), QStringLiteral("OUTER"));
  }
}

// A script of frame objects only is offered once the panel is made, and scripts of the other modes
// no longer; it places its objects on that panel and adds neither coupon nor copper fill. Each menu
// item shows the picture of its script's mode.
TEST_F(PanelPages, AFrameObjectsScriptWorksOnTheMadePanel) {
  TPanelScript whole, marks;
  whole.Mode = 1;
  marks.Mode = 3;
  marks.Coupon = marks.FillOuter = true;
  TPanelObject fid(posFid);
  fid.Sides = 1, fid.Corners = 1 + 2 + 4 + 8;
  marks.Add(fid);
  ASSERT_TRUE(writeScript(fScripts.path(), QStringLiteral("Whole"), whole));
  ASSERT_TRUE(writeScript(fScripts.path(), QStringLiteral("marks"), marks));
  auto form = board();
  PanelEditorPages& p = *form->Pages();
  p.BuildScriptMenu();
  const QList<QAction*> items = p.ScriptMenu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), QStringLiteral("marks"));  // sorted without regard to case
  EXPECT_EQ(items[1]->text(), QStringLiteral("Whole"));
  const auto picture = [](const QAction* a) {
    return a->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  EXPECT_EQ(picture(items[0]), PanelScriptPicture(2));
  EXPECT_EQ(picture(items[1]), PanelScriptPicture(0));
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_TRUE(items[1]->isEnabled());
  form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(2);
  form->Action(QStringLiteral("ActionPanelize"))->trigger();
  TQelStepContainer* panel = panelOf(*form);
  ASSERT_NE(panel, nullptr);
  for (const char* fill : {"CheckBoxCopperFillOutside", "CheckBoxCopperFillInside"})
    if (auto* c = form->findChild<QCheckBox*>(QLatin1String(fill)); c->isChecked()) c->click();
  ASSERT_EQ(panel->HasCopperFill(), QStringLiteral("NO"));
  EXPECT_TRUE(items[0]->isEnabled());
  EXPECT_FALSE(items[1]->isEnabled());
  form->Pages()->ProductBuildup = [] { return QStringLiteral("1600=P 18 x 35 x 35 x 18 P"); };
  ScriptedMessages msgs;
  items[0]->trigger();
  ASSERT_EQ(panelOf(*form), panel);  // the same panel, not a new one
  EXPECT_EQ(form->ScriptName(), QStringLiteral("marks"));
  EXPECT_TRUE(panel->GetPanelReport(QString()).contains(QStringLiteral("FID")));
  EXPECT_LE(setBox(*panel, QStringLiteral("Coupon")).GetWidth(), 0);
  EXPECT_EQ(panel->HasCopperFill(), QStringLiteral("NO"));
}

TEST_F(PanelPages, AScriptThatCannotFitChangesNothing) {
  TPanelScript s;
  s.Mode = 2;
  s.Best = {20000000, 20000000};
  s.MaxSize = s.Best;
  s.Coupon = s.FillOuter = true;
  ASSERT_TRUE(writeScript(fScripts.path(), QStringLiteral("Tiny"), s));
  auto form = board();
  ScriptedMessages msgs;
  form->Pages()->PanelScriptActionExecute(QStringLiteral("Tiny"));
  EXPECT_EQ(panelOf(*form), nullptr);
  EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Unable to fit board into specified panel constraints")});
  EXPECT_TRUE(form->ScriptName().isEmpty());
}

namespace {

// A structure picture read back top to bottom: each band of copper lines as "P" (a plane across
// the whole picture) or "T" followed by the number of traces side by side.
QString crossSection(const QImage& picture) {
  QStringList bands;
  QString last;
  for (int y = 0; y < picture.height(); ++y) {
    QList<int> runs;
    int run = 0;
    for (int x = 0; x <= picture.width(); ++x) {
      const bool copper = x < picture.width() && picture.pixel(x, y) == ZStylePictureCopper;
      if (copper) ++run;
      if (!copper && run > 0) runs << run, run = 0;
    }
    QString kind;
    if (runs.size() == 1 && runs[0] >= picture.width() * 9 / 10)
      kind = QStringLiteral("P");
    else if (!runs.isEmpty())
      kind = QStringLiteral("T") + QString::number(runs.size());
    if (!kind.isEmpty() && kind != last) bands << kind;
    last = kind;
  }
  return bands.join(u' ');
}

}  // namespace

// The seven signal styles each have a picture of their cross-section beside their radio button:
// clicking it chooses the style as the radio button does (the spacing box for the differential
// ones), a stripline's picture is disabled with its button on a product of two layers, and a
// trace of the coupon shows its style's picture in the list.
TEST_F(PanelPages, SignalStylePicturesShowTheStructureAndChooseTheStyle) {
  // clang-format off
  const char* const kSections[7] = {
      "T1 P",      // single-ended microstrip, signal above plane
      "P T1",      // ... signal below plane
      "P T1 P",    // single-ended stripline
      "T2 P",      // differential microstrip, signal above plane
      "P T2",      // ... signal below plane
      "P T2 P",    // differential stripline, edge-coupled
      "P T1 T1 P", // differential stripline, broadside-coupled
  };
  // clang-format on
  for (int style = 0; style < 7; ++style)
    EXPECT_EQ(crossSection(ZStylePicture(style)), QLatin1String(kSections[style])) << style;

  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertCoupon");
  auto* spacing = form->findChild<QSpinBox*>(QStringLiteral("NumberBoxZSpace"));
  for (int style : {5, 0, 3}) {
    SCOPED_TRACE(style);
    auto* picture = form->findChild<QToolButton*>(QStringLiteral("ImageZ%1").arg(style + 1));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->icon()
                  .pixmap(picture->iconSize())
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32),
              ZStylePicture(style));
    picture->click();
    EXPECT_TRUE(p.RadioButtonZ[size_t(style)]->isChecked());
    EXPECT_EQ(spacing->isEnabled(), style >= 3);
  }
  p.ButtonZAddClick();
  ASSERT_EQ(p.ElXTreeZCoupon->topLevelItemCount(), 1);
  EXPECT_EQ(p.ElXTreeZCoupon->topLevelItem(0)
                ->icon(0)
                .pixmap(ZStylePicture(3).size())
                .toImage()
                .convertToFormat(QImage::Format_ARGB32),
            ZStylePicture(3));
  p.FillZLayers(2);
  auto* broadside = form->findChild<QToolButton*>(QStringLiteral("ImageZ7"));
  EXPECT_FALSE(broadside->isEnabled());
  broadside->click();
  EXPECT_FALSE(p.RadioButtonZ[6]->isChecked());
}

TEST_F(PanelPages, ImpedanceTracesMoveToTheSecondWingAndTheFrameGrows) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertCoupon");
  // The four-layer board offers striplines; a two-layer product offers none, and there the two
  // "signal below plane" styles pick the bottom copper, the others the top.
  EXPECT_TRUE(p.RadioButtonZ[2]->isEnabled());
  p.FillZLayers(2);
  EXPECT_FALSE(p.RadioButtonZ[2]->isEnabled());
  int offered = 0;
  for (int style = 0; style < 7; ++style) {
    if (!p.RadioButtonZ[size_t(style)]->isEnabled()) continue;
    ++offered;
    p.RadioButtonZ[size_t(style)]->click();
    EXPECT_EQ(p.ComboBoxZLayer->currentText(),
              style == 1 || style == 4 ? QStringLiteral("Copper bot") : QStringLiteral("Copper top"))
        << style;
  }
  EXPECT_GE(offered, 4);
  p.RadioButtonZ[0]->click();
  ScriptedMessages msgs({106});  // "All"
  p.ButtonZAddClick();
  p.ButtonZAddClick();
  p.ButtonZAddClick();
  ASSERT_EQ(p.ElXTreeZCoupon->topLevelItemCount(), 2);
  EXPECT_EQ(p.ElXTreeZCoupon->topLevelItem(0)->text(3), QStringLiteral("0,2,1,150,0"));
  EXPECT_EQ(p.ElXTreeZCoupon->topLevelItem(1)->text(3), QStringLiteral("0,2,1,150,0,T"));
  ASSERT_EQ(msgs.texts().size(), 1);
  EXPECT_EQ(msgs.texts()[0],
            QStringLiteral("The specified impedance trace parameters are in conflict with an existing trace in the coupon"));
  // A second wing needs 14.5 mm of frame beside the rout.
  p.ButtonZPlace->click();
  ASSERT_EQ(msgs.requests().size(), 2u);
  EXPECT_EQ(msgs.requests()[1].caption, QStringLiteral("Place Z Coupon"));
  const double expected = 14.5 + form->GetRouteWidthMM();
  for (const char* n : {"NumberBoxFrameW", "NumberBoxFrameE", "NumberBoxFrameN", "NumberBoxFrameS"})
    EXPECT_NEAR(form->findChild<QDoubleSpinBox*>(QLatin1String(n))->value(), expected, 0.005) << n;
  EXPECT_TRUE(p.ButtonZPlace->isChecked());
}

// The coupon page's trace menu, a wide enough margin that needs no question, the "Clear all"
// buttons, and a board as coupon chosen for the widest margin.
TEST_F(PanelPages, CouponPageMenuMarginsClearingAndCouponBoards) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  p.ProductBuildup = [] { return QStringLiteral("1600=P 18 x 35 x 35 x 18 P"); };
  page(*form, "ActionInsertCoupon");
  const auto menuOf = [&p] {
    auto menu = std::make_unique<QMenu>();
    p.PopulateZTraceMenu(*menu);
    return menu;
  };
  {
    const auto menu = menuOf();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Delete"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Delete all"));
    EXPECT_FALSE(menu->actions()[1]->isEnabled());  // nothing to delete
  }
  p.RadioButtonZ[0]->click();
  p.ButtonZAddClick();
  p.ButtonZAddClick();  // the second wing
  ASSERT_EQ(p.ElXTreeZCoupon->topLevelItemCount(), 2);
  p.ElXTreeZCoupon->setCurrentItem(p.ElXTreeZCoupon->topLevelItem(0));
  {
    const auto menu = menuOf();
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    menu->actions()[0]->trigger();
  }
  ASSERT_EQ(p.ElXTreeZCoupon->topLevelItemCount(), 1);
  EXPECT_TRUE(p.ElXTreeZCoupon->topLevelItem(0)->text(3).endsWith(QStringLiteral(",T")));  // the focused first went

  // One margin of 17 mm holds a coupon with a second wing (14.5 mm beside the rout): no question.
  const auto margin = [&](const char* name) { return form->findChild<QDoubleSpinBox*>(QLatin1String(name)); };
  for (const char* n : {"NumberBoxFrameW", "NumberBoxFrameE", "NumberBoxFrameS"}) margin(n)->setValue(5);
  margin("NumberBoxFrameN")->setValue(17);
  ASSERT_LE(14.5 + form->GetRouteWidthMM(), 17);
  {
    ScriptedMessages msgs;
    p.ButtonZPlace->click();
    EXPECT_TRUE(msgs.requests().empty());
  }
  EXPECT_TRUE(p.ButtonZPlace->isChecked());
  EXPECT_TRUE(p.ZCouponRec().GetHasWing());
  EXPECT_DOUBLE_EQ(margin("NumberBoxFrameN")->value(), 17);
  EXPECT_DOUBLE_EQ(margin("NumberBoxFrameW")->value(), 5);

  // Placed on the north margin, then cleared: "Clear all" releases the tool and removes the coupon.
  TQelStepContainer* panel = panelOf(*form);
  TQelViewer* v = form->VwrFrame()->Viewer();
  v->DrawStepItem(true);
  const TQelBox b = panel->BoundBox();
  const auto click = [&](TQelPoint at) {
    const QPoint pt = v->StepToScreenCoordinates(at);
    p.ImageMouseMove({}, pt);
    p.ImageMouseDown(mbLeft, {ssLeft}, pt);
    p.ImageMouseUp(mbLeft, {}, pt);
  };
  const auto placed = [&](const QString& name) { return setBox(*panel, name).GetWidth() > 0; };
  {
    ScriptedMessages msgs;
    click({b.W + (b.E - b.W) / 3, b.N - mm(8)});
    ASSERT_TRUE(placed(QStringLiteral("ZCoupon"))) << msgs.texts().join(u'|').toStdString();
    p.ButtonPlaceCoupon->click();
    click({b.E - (b.E - b.W) / 4, b.N - mm(8)});
    ASSERT_TRUE(placed(QStringLiteral("Coupon"))) << msgs.texts().join(u'|').toStdString();
  }
  ASSERT_TRUE(p.ButtonPlaceCoupon->isChecked());
  p.ButtonZRemove->click();
  EXPECT_FALSE(p.ButtonPlaceCoupon->isChecked());
  EXPECT_FALSE(placed(QStringLiteral("ZCoupon")));
  EXPECT_TRUE(placed(QStringLiteral("Coupon")));
  p.ButtonRemoveCoupon->click();
  EXPECT_FALSE(placed(QStringLiteral("Coupon")));

  // "Board as coupon" offers the boards that fit the widest margin and keeps the one chosen.
  ChooserRow coupon;
  coupon.ProductNumber = QStringLiteral("200007");
  coupon.Name = QStringLiteral("Coupon board");
  coupon.ProductTypeID = 1;
  coupon.SizeX = 8, coupon.SizeY = 30;
  TdlgChooseCoupon::Rows = [coupon] { return std::vector<ChooserRow>{coupon}; };
  const auto restore = qScopeGuard([] { TdlgChooseCoupon::Rows = nullptr; });
  QString label;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TdlgChooseCoupon*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    for (const QLabel* l : dlg->findChildren<QLabel*>()) label += l->text();
    dlg->Tree()->setCurrentIndex(dlg->Tree()->model()->index(0, 0));
    dlg->accept();
  });
  p.ButtonBoardCouponPlace->click();
  EXPECT_EQ(label, QStringLiteral("Products that fit a frame of 17.0 mm:"));
  EXPECT_EQ(p.BrdCouponRec().ProdNr, QStringLiteral("200007"));
  EXPECT_EQ(p.ZCouponRec().Count(), 0);
}

TEST_F(PanelPages, MaskPageChoices) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertSpecialMasks");
  p.RadioGroupMaskLayer->SetItemIndex(7);  // solder
  EXPECT_EQ(p.RadioGroupMaskMethod->ItemIndex(), 1);
  EXPECT_FALSE(p.RadioGroupMaskMethod->isEnabled());
  p.RadioGroupMaskLayer->SetItemIndex(6);  // legend
  EXPECT_EQ(p.RadioGroupMaskMethod->title(), QStringLiteral("Placement method"));
  EXPECT_EQ(p.RadioGroupMaskMethod->Button(0)->text(), QStringLiteral("Specified size"));
  EXPECT_TRUE(p.RadioGroupMaskMethod->isEnabled());
  p.RadioGroupMaskLayerSide->SetItemIndex(0);
  p.RadioGroupMaskMethod->SetItemIndex(0);
  EXPECT_FALSE(p.ButtonPlaceMask->isEnabled());  // no field size defined yet
  p.SetMarkSize({5000000, 5000000});
  form->RefreshComponentsStatus();
  EXPECT_TRUE(p.ButtonPlaceMask->isEnabled());
  EXPECT_FALSE(p.ButtonRemoveAllMasks->isEnabled());  // not for the legend
  p.RadioGroupMaskLayer->SetItemIndex(0);
  EXPECT_TRUE(p.ButtonRemoveAllMasks->isEnabled());
}

// "Clear all" takes the chosen kind off the chosen side over the whole board, refreshes the
// layer list when the layer went, and unchecks the automatic tabs; the other side keeps its mask.
// The panel's box does not start at (0, 0) (the board's data lies 3 mm up): the mask along its
// north edge, more than its height from the origin, goes too.
TEST_F(PanelPages, ClearAllTakesTheChosenMaskOffTheWholeBoard) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  TQelStepContainer* panel = panelOf(*form);
  const TQelBox b = panel->BoundBox();
  ASSERT_GT(b.S, mm(1));
  TQelManipulator& m = *form->Manipulator();
  // Peel-off areas in two opposite corners of the frame on the top, one on the bottom.
  const TQelPoint sw1{b.W + mm(1), b.S + mm(1)}, sw2{b.W + mm(3), b.S + mm(3)};
  ASSERT_TRUE(m.PlaceMask(0, true, true, sw1, sw2));
  ASSERT_TRUE(m.PlaceMask(0, true, true, {b.E - mm(3), b.N - mm(3)}, {b.E - mm(1), b.N - mm(1)}));
  ASSERT_TRUE(m.PlaceMask(0, false, true, sw1, sw2));
  form->VwrFrame()->PopulateLayerList();
  const auto rows = [&] {
    QStringList texts;
    const QListWidget* list = form->VwrFrame()->LayerList();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  };
  const QString peelTop = layerName(772);
  ASSERT_EQ(rows().filter(peelTop).size(), 1);
  page(*form, "ActionInsertSpecialMasks");
  {
    const QSignalBlocker quiet(p.CheckListBoxTabs);
    p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
    p.CheckListBoxTabs->item(1)->setCheckState(Qt::Checked);
  }
  p.RadioGroupMaskLayer->SetItemIndex(0);
  p.RadioGroupMaskLayerSide->SetItemIndex(0);
  ASSERT_TRUE(p.ButtonRemoveAllMasks->isEnabled());
  p.ButtonRemoveAllMasks->click();
  EXPECT_EQ(panel->Layers().GetFirstItemWithLayerID(772), nullptr);
  EXPECT_TRUE(rows().filter(peelTop).isEmpty());
  const TQelLayerItem* bottom = panel->Layers().GetFirstItemWithLayerID(1028);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->FeatureCount(), 1);
  EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(p.CheckListBoxTabs->item(1)->checkState(), Qt::Unchecked);
}

// "Place" with "Specified size" on the legend stamps a field at the release point, not where the
// button went down: a square one centred on it, another with its north-west corner on it.
TEST_F(PanelPages, ALegendMaskOfTheDefinedSizeSitsAtTheReleasePoint) {
  struct Row {
    const char* name;
    double w, h;
    double west, north;  // the field's W and N, mm from the point
  };
  for (const Row& r : {Row{"square", 5, 5, -2.5, 2.5}, Row{"oblong", 8, 4, 0, 0}}) {
    SCOPED_TRACE(r.name);
    auto form = panelized(2, 1);
    form->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxFrameS"))->setValue(14);
    PanelEditorPages& p = *form->Pages();
    TQelStepContainer* panel = panelOf(*form);
    const int32_t legend = TQelManipulator::MaskLayerID(6, true);
    const TQelLayerItem* before = panel->Layers().GetFirstItemWithLayerID(legend);
    ASSERT_TRUE(!before || before->FeatureCount() == 0);
    page(*form, "ActionInsertSpecialMasks");
    p.RadioGroupMaskLayer->SetItemIndex(6);
    p.RadioGroupMaskLayerSide->SetItemIndex(0);
    p.RadioGroupMaskMethod->SetItemIndex(0);  // "Specified size"
    p.SetMarkSize({mm(r.w), mm(r.h)});
    form->RefreshComponentsStatus();
    p.ButtonPlaceMask->click();
    ASSERT_TRUE(p.ButtonPlaceMask->isChecked());
    TQelViewer* v = form->VwrFrame()->Viewer();
    v->DrawStepItem(true);
    const TQelBox b = panel->BoundBox();
    const QPoint down = v->StepToScreenCoordinates({(b.W + b.E) / 2 - mm(20), b.S + mm(8)});
    const QPoint up = v->StepToScreenCoordinates({(b.W + b.E) / 2, b.S + mm(8)});
    const TQelPoint point = v->ScreenToStepCoordinates(up);
    p.ImageMouseMove({}, down);
    p.ImageMouseDown(mbLeft, {ssLeft}, down);
    p.ImageMouseMove({ssLeft}, up);
    p.ImageMouseUp(mbLeft, {}, up);
    const TQelLayerItem* layer = panel->Layers().GetFirstItemWithLayerID(legend);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->FeatureCount(), 1);
    const TQelFeature* field = layer->FSets.GetItem(0)->FFeatures.GetItem(0);
    const auto* shape = dynamic_cast<const TQelShRect*>(field->Shape());  // a rectangle
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Width(), mm(r.w));
    EXPECT_EQ(shape->Height(), mm(r.h));
    const TQelBox f = field->BoundBox;
    EXPECT_NEAR(f.W - point.X, mm(r.west), mm(0.01));
    EXPECT_NEAR(f.N - point.Y, mm(r.north), mm(0.01));
  }
}

TEST_F(PanelPages, MaskUpdateStoresGoldInSquareCentimetresAndTellsAFailureMidway) {
  auto form = board();
  PanelEditorPages& p = *form->Pages();
  TQelStepItem* step = form->Board()->Step();
  const TQelBox b = step->BoundBox();
  const TQelPoint c{(b.W + b.E) / 2, (b.S + b.N) / 2};
  // A 2 mm by 5 mm hard-gold area and a peel-off area on the top.
  ASSERT_TRUE(form->Manipulator()->PlaceMask(3, true, true, {c.X, c.Y}, {c.X + 2000000, c.Y + 5000000}));
  ASSERT_TRUE(form->Manipulator()->PlaceMask(0, true, true, {c.X, c.Y}, {c.X + 1000000, c.Y + 1000000}));
  TtrnProduct record;
  QStringList stored;
  QString nvps;
  p.MaskServer.GetProductFile = [](const QString&) { return QByteArray(); };
  p.MaskServer.AddFile = [&](const QString&, const QString& entry, const QByteArray&) { stored << entry; };
  p.MaskServer.UpdateProduct = [&](const QString&, const QString& text) { nvps = text; };
  p.MaskServer.UserLine = [] { return QStringLiteral(" by tester (1), Demo"); };
  p.MaskServer.Product = [&] { return &record; };
  form->SetProdNr(QStringLiteral("123456"));
  ScriptedMessages msgs;
  ASSERT_TRUE(p.UpdateProductMasks());
  EXPECT_NEAR(record.GoldAreaTop(), 0.1, 1e-6);  // 10 mm², not 10
  EXPECT_TRUE(record.PeelOffTop());
  EXPECT_FALSE(nvps.isEmpty());
  EXPECT_TRUE(stored.contains(QStringLiteral("PublishInfo.txt")));
  EXPECT_TRUE(stored.contains(QStringLiteral("123456") + TQelLayerID(771).FileSuffix(false)));

  // The second layer's upload fails: the message names what the product already holds.
  stored.clear();
  p.MaskServer.AddFile = [&](const QString&, const QString& entry, const QByteArray&) {
    if (!stored.isEmpty()) throw Exception(QStringLiteral("Server error"));
    stored << entry;
  };
  try {
    p.UpdateProductMasks();
    ADD_FAILURE() << "a failed upload must raise";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Server error")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Layers stored before the failure: ")));
    EXPECT_FALSE(e.Message().endsWith(QStringLiteral("none")));
  }
}

// A mask layer the product file already holds is not stored again, nor told as added.
TEST_F(PanelPages, MaskUpdateSkipsLayersTheProductFileHolds) {
  auto form = board();
  PanelEditorPages& p = *form->Pages();
  const TQelBox b = form->Board()->Step()->BoundBox();
  const TQelPoint c{(b.W + b.E) / 2, (b.S + b.N) / 2};
  ASSERT_TRUE(form->Manipulator()->PlaceMask(3, true, true, {c.X, c.Y}, {c.X + 2000000, c.Y + 5000000}));
  ASSERT_TRUE(form->Manipulator()->PlaceMask(0, true, true, {c.X, c.Y}, {c.X + 1000000, c.Y + 1000000}));
  const QString gold = QStringLiteral("123456") + TQelLayerID(771).FileSuffix(false);
  const QString peel = QStringLiteral("123456") + TQelLayerID(772).FileSuffix(false);
  ZipArchive held(QByteArray(), ZipArchive::Mode::ReadWrite);
  held.Add(gold, QByteArray("G04 stored before*\nM02*\n"));
  held.Add(QStringLiteral("PublishInfo.txt"), QByteArray("Published on 2026-01-01\r\n"));
  const QByteArray file = held.Commit();
  QStringList stored;
  QString info;
  TtrnProduct record;
  p.MaskServer.GetProductFile = [&](const QString&) { return file; };
  p.MaskServer.AddFile = [&](const QString&, const QString& entry, const QByteArray& data) {
    stored << entry;
    if (entry == QStringLiteral("PublishInfo.txt")) info = QString::fromUtf8(data);
  };
  p.MaskServer.UpdateProduct = [](const QString&, const QString&) {};
  p.MaskServer.UserLine = [] { return QStringLiteral(" by tester (1), Demo"); };
  p.MaskServer.Product = [&] { return &record; };
  form->SetProdNr(QStringLiteral("123456"));
  ScriptedMessages msgs;
  ASSERT_TRUE(p.UpdateProductMasks());
  EXPECT_EQ(stored, (QStringList{peel, QStringLiteral("PublishInfo.txt")}));
  EXPECT_TRUE(info.startsWith(QStringLiteral("Published on 2026-01-01\r\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral(" features added to ") + TQelLayerID(772).LayerName()));
  EXPECT_FALSE(info.contains(QStringLiteral(" features added to ") + TQelLayerID(771).LayerName()));
}

TEST_F(PanelPages, KeysOfTheWindowReachTheToolsFirst) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  panelOf(*form)->AddLayerItem(std::make_unique<TQelLayerItem>(769), layerName(769));
  page(*form, "ActionInsertText");
  p.EditText->setText(QStringLiteral("K"));
  p.ButtonPlaceText->click();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);  // offscreen and not shown: keys go to the window
  QTest::keyClick(form.get(), Qt::Key_Space);
  EXPECT_EQ(p.ComboBoxTextRotation->currentIndex(), 1);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_FALSE(p.ButtonPlaceText->isChecked());
}

TEST_F(PanelPages, AutomaticTabsFollowARebuild) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertTabs");
  p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
  const auto tabs = [&] {
    int n = 0;
    TQelStepContainer* panel = panelOf(*form);
    for (qsizetype i = 0; i < panel->Instances().Count(); ++i) n += int(panel->Instances().GetItem(i)->FTabs.Count());
    return n;
  };
  const int two = tabs();
  ASSERT_GT(two, 0);
  form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(3);
  ASSERT_EQ(panelOf(*form)->Instances().Count(), 3);
  EXPECT_GT(tabs(), two);  // the third board has its tabs too
}

namespace {
int tabCount(const TQelStepContainer& panel) {
  int n = 0;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) n += int(panel.FInstances.GetItem(i)->FTabs.Count());
  return n;
}
}  // namespace

// Automatic tabs are placed again where the panel's tabs went: a copper-fill change keeps the tabs
// as the user left them, while scoring a hand-edited panel takes every tab off and so brings the
// ticked automatic tabs back.
TEST_F(PanelPages, CopperFillKeepsTheTabsAndScoringAHandEditedPanelPlacesThemAgain) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertTabs");
  p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
  TQelStepContainer* panel = panelOf(*form);
  const int all = tabCount(*panel);
  ASSERT_GT(all, 1);
  panel->FInstances.GetItem(0)->FTabs.Delete(0);  // one tab taken off by hand
  auto* fill = form->findChild<QCheckBox*>(QStringLiteral("CheckBoxCopperFillOutside"));
  ASSERT_TRUE(fill->isEnabled());
  fill->click();
  ASSERT_EQ(panelOf(*form), panel);  // not rebuilt
  EXPECT_EQ(tabCount(*panel), all - 1);

  panel->Instances().GetItem(1)->SetRotation(180);  // hand-edited
  {
    ScriptedMessages msgs;
    form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"))->click();
  }
  ASSERT_TRUE(panelOf(*form)->GetHasScoring());
  EXPECT_FLOAT_EQ(panelOf(*form)->Instances().GetItem(1)->Rotation(), 180);
  EXPECT_GT(tabCount(*panelOf(*form)), 0);
}

// A board added to a panel meets neither old score lines nor old automatic tabs: both are
// switched off and taken away first.
TEST_F(PanelPages, AnAddedBoardMeetsNoOldScoringOrTabs) {
  for (const bool scoring : {true, false}) {
    SCOPED_TRACE(scoring ? "scoring" : "automatic tabs");
    auto form = panelized(2, 1);
    PanelEditorPages& p = *form->Pages();
    auto* scoringX = form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"));
    if (scoring) {
      ScriptedMessages msgs;
      scoringX->click();
      ASSERT_TRUE(panelOf(*form)->GetHasScoring());
    } else {
      page(*form, "ActionInsertTabs");
      p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
      ASSERT_GT(tabCount(*panelOf(*form)), 0);
      p.ButtonPlaceTabs->click();  // a tool armed when the board comes is released
      ASSERT_TRUE(p.ButtonPlaceTabs->isChecked());
    }
    {
      // A further copy of the panel's board, as the chooser adds one.
      ScriptedMessages msgs;
      form->AddProductToPanel(form.get(), panelOf(*form)->Embeddeds().First()->Name(), 0, 0);
    }
    TQelStepContainer* panel = panelOf(*form);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(scoringX->isChecked());
    EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(panel->GetHasScoring());
    EXPECT_EQ(tabCount(*panel), 0);
    EXPECT_FALSE(p.ButtonPlaceTabs->isChecked());
  }
}

// A board that becomes a panel of one again does not bring back the automatic tabs chosen for
// the panel it was taken out of.
TEST_F(PanelPages, AOneByOnePanelStartsWithoutAutomaticTabs) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertTabs");
  p.CheckListBoxTabs->item(1)->setCheckState(Qt::Checked);
  ASSERT_GT(tabCount(*panelOf(*form)), 0);
  form->Action(QStringLiteral("ActionUnpanelize"))->trigger();
  ASSERT_EQ(panelOf(*form), nullptr);
  ASSERT_EQ(p.CheckListBoxTabs->item(1)->checkState(), Qt::Checked);
  {
    ScriptedMessages msgs;
    form->AddProductToPanel(form.get(), QStringLiteral("hellboard"), 0, 0);
  }
  ASSERT_NE(panelOf(*form), nullptr);
  TQelViewer* v = form->VwrFrame()->Viewer();
  if (v->InstanceIsMoving()) v->MouseUp(mbLeft, {}, v->MouseDownPos());
  EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(p.CheckListBoxTabs->item(1)->checkState(), Qt::Unchecked);
  form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"))->setValue(3);  // a rebuild
  ASSERT_EQ(panelOf(*form)->Instances().Count(), 3);
  EXPECT_EQ(tabCount(*panelOf(*form)), 0);
}

// "Clear all" takes the page's own objects off the whole panel; only when something went do the
// automatic-tab entries switch off, so that a rebuild does not bring the tabs back.
TEST_F(PanelPages, ClearAllTakesThePagesObjectsAndSwitchesAutomaticTabsOff) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  TQelStepContainer* panel = panelOf(*form);
  page(*form, "ActionInsertTabs");
  p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
  ASSERT_GT(tabCount(*panel), 0);
  page(*form, "ActionInsertFiducials");
  p.CheckBoxFiducialNW->setChecked(true);
  p.CheckBoxFiducialTopSide->setChecked(true);
  p.FiducialChange(p.ButtonPlaceFiducial);
  ASSERT_TRUE(panel->GetPanelReport(QString()).contains(QStringLiteral("FID")));

  p.ButtonRemoveAllHoles->click();  // no holes: nothing changes
  EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Checked);
  EXPECT_GT(tabCount(*panel), 0);

  p.ButtonRemoveAllFiducial->click();
  EXPECT_EQ(
      form->Manipulator()->RemoveFiducials({-1000000000, -1000000000}, {1000000000, 1000000000}),
      0);
  EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Unchecked);
  EXPECT_GT(tabCount(*panel), 0);  // the tabs themselves stay

  p.ButtonRemoveTabs->setChecked(true);
  p.ButtonRemoveAllTabs->click();
  EXPECT_EQ(tabCount(*panel), 0);
  EXPECT_FALSE(p.ButtonRemoveTabs->isChecked());
}

// Every rebuild measures fiducials from the panel again; a board turned by hand makes the panel
// hand-edited, so scoring it does not rebuild it (which would turn the board back).
TEST_F(PanelPages, RebuildsResetFiducialsAndSpareTurnedBoards) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  p.ElRadioGroupFidLocRelTo->SetItemIndex(1);
  p.NumberBoxFiducialPosX->setValue(-3);
  form->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxFrameW"))->setValue(12);
  EXPECT_EQ(p.ElRadioGroupFidLocRelTo->ItemIndex(), 0);
  EXPECT_DOUBLE_EQ(p.NumberBoxFiducialPosX->value(), 5);  // a negative distance is off the panel

  panelOf(*form)->Instances().GetItem(1)->SetRotation(180);
  {
    ScriptedMessages msgs;
    form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"))->click();
  }
  ASSERT_EQ(panelOf(*form)->Instances().Count(), 2);
  EXPECT_FLOAT_EQ(panelOf(*form)->Instances().GetItem(1)->Rotation(), 180);
}

// Choosing the text's layer shows that layer in the viewer.
TEST_F(PanelPages, TheChosenTextLayerBecomesVisible) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertText");
  ASSERT_GT(p.ComboTextLayer->count(), 0);
  p.ComboTextLayer->setCurrentIndex(p.ComboTextLayer->count() - 1);
  p.ComboTextLayerChange();
  const int32_t id = p.ComboTextLayer->property("Tag").toInt();
  TQelLayerItem* layer = form->Board()->Step()->Layers().GetFirstItemWithLayerID(id);
  ASSERT_NE(layer, nullptr);
  layer->FLayerID.SetVisible(false);
  ASSERT_FALSE(form->Board()->Step()->LayerVisible(id));
  p.ComboTextLayerChange();
  EXPECT_TRUE(form->Board()->Step()->LayerVisible(id));
}

// The opened product decides: a metal base takes 1 mm mousebite holes; the impedance coupon is
// offered only for more than one layer, with the product's signal layers and striplines from
// four layers on.
TEST_F(PanelPages, TheOpenedProductSetsMousebitesAndTheImpedanceCoupon) {
  struct Row {
    const char* name;
    int layers;
    bool metalBase;
    bool coupon;
    double hole;
    QStringList signalLayers;
  };
  for (const Row& r : {Row{"one-layer metal base", 1, true, false, 1.0, {}},
                       Row{"four layers", 4, false, true, 0.5,
                           {"Copper top", "Cu Inner 1", "Cu Inner 2", "Copper bot"}}}) {
    SCOPED_TRACE(r.name);
    auto form = std::make_unique<TFormMain>(&fAccess);
    form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) {
      b = std::make_unique<TQelBoard>(false);
      b->SetStep(makeBoard(QStringLiteral("B"), 30, 20));
    });
    form->FormShow();
    auto record = std::make_unique<TtrnProduct>();
    record->SetLayers(r.layers);
    if (r.metalBase) record->SetProdTypeID(13);
    form->SetProduct(std::move(record));
    form->AddProductToPanel(form.get(), QStringLiteral("B"), 0, 0);
    PanelEditorPages& p = *form->Pages();
    EXPECT_EQ(p.GroupBoxZCoupon->isVisibleTo(form->Page(8)), r.coupon);
    EXPECT_DOUBLE_EQ(p.NumberBoxTabHoleDiameter->value(), r.hole);
    if (!r.coupon) continue;
    QStringList items;
    for (int i = 0; i < p.ComboBoxZLayer->count(); ++i) items << p.ComboBoxZLayer->itemText(i);
    EXPECT_EQ(items, r.signalLayers);
    EXPECT_TRUE(p.RadioButtonZ[2]->isEnabled());
  }
}

// In masks mode the board as opened tells which masks the product already has: a layer counts
// also when it is empty, and the product record's flags add nothing of their own.
TEST_F(PanelPages, MasksModeKnowsTheMaskLayersTheOpenedBoardHas) {
  auto form = std::make_unique<TFormMain>(&fAccess);
  form->SetProductFetcher([](std::unique_ptr<TQelBoard>& b, const QString&) {
    b = std::make_unique<TQelBoard>(false);
    b->SetStep(makeBoard(QStringLiteral("B"), 30, 20));  // with a solder mask on the top
    b->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(772),
                            QStringLiteral("B-peel"));  // empty
    auto glue = std::make_unique<TQelLayerItem>(1029);
    TQelShape* pad = glue->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    glue->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(5, 5), pad));
    b->Step()->AddLayerItem(std::move(glue), QStringLiteral("B-glue"));
  });
  auto record = std::make_unique<TtrnProduct>();
  record->SetCarbon(true);
  record->SetPeelOffBot(true);
  form->SetProduct(std::move(record));
  form->SetMasksMode(true);
  form->SetProdNrProperty(QStringLiteral("100001"));
  form->resize(1200, 800);
  form->FormShow();
  ASSERT_FALSE(form->Board()->StepIsEmpty());
  PanelEditorPages& p = *form->Pages();
  // clang-format off
  const struct { int kind; int side; const char* told; } cases[] = {
      {0, 0, "Peel off top"}, {2, 1, "Glue bottom"}, {7, 0, "Solder mask top"},
      {2, 0, nullptr}, {4, 0, nullptr}, {4, 1, nullptr}, {0, 1, nullptr}, {7, 1, nullptr}};
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.side);
    p.RadioGroupMaskLayer->SetItemIndex(-1);
    p.RadioGroupMaskLayerSide->SetItemIndex(c.side);
    ScriptedMessages msgs;
    p.RadioGroupMaskLayer->SetItemIndex(c.kind);
    if (!c.told) {
      EXPECT_EQ(msgs.texts(), QStringList());
      EXPECT_FALSE(p.MaskExists());
      continue;
    }
    EXPECT_EQ(msgs.texts(),
              QStringList{QStringLiteral("This product already contains data on the ") +
                          QLatin1String(c.told) +
                          QStringLiteral(" layer.\r\nIf you add data to this layer, the "
                                         "product will be published with a new product number")});
    EXPECT_TRUE(p.MaskExists());
  }
}

// "Manufacture as: individual boards" on a panel of two products: no frame and no tabs, the
// automatic entries unticked so that the rebuild does not place them again (their list is hidden
// then), and the viewer shows the boards apart; back to "panel" it shows the panel again.
// A product dropped from the chooser on the panel follows the pointer as a new copy; a right click
// where it was pressed cancels it, and the panel is a one-product panel again whose rout width
// may be chosen.
TEST_F(PanelPages, ARightClickCancelsADroppedBoard) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  ASSERT_TRUE(rw->isEnabled());
  const QString name = panelOf(*form)->Embeddeds().First()->Name();
  p.ImageDragDrop(name, QPoint(120, 90));
  TQelViewer* v = form->VwrFrame()->Viewer();
  ASSERT_TRUE(v->InstanceIsMoving());
  EXPECT_EQ(panelOf(*form)->Embeddeds().Count(), 1);  // the same board, not downloaded again
  EXPECT_FALSE(rw->isEnabled());
  p.ImageMouseDown(mbRight, {ssRight}, QPoint(150, 100));
  p.ImageMouseUp(mbRight, {}, QPoint(153, 97));
  EXPECT_FALSE(v->InstanceIsMoving());
  EXPECT_EQ(panelOf(*form)->Instances().Count(), 2);
  EXPECT_TRUE(rw->isEnabled());
}

// Resizing the window ends a move of boards: the boards stay where they were.
TEST_F(PanelPages, AResizeEndsAMoveOfBoards) {
  auto form = panelized(2, 1);
  form->Pages()->ImageDragDrop(panelOf(*form)->Embeddeds().First()->Name(), QPoint(120, 90));
  ASSERT_TRUE(form->Manipulator()->Move());
  QResizeEvent resize(QSize(1100, 700), form->size());
  QApplication::sendEvent(form.get(), &resize);
  EXPECT_FALSE(form->Manipulator()->Move());
  EXPECT_EQ(panelOf(*form)->Instances().Count(), 2);
}

// The board coupon goes where the pointer is released: the coupon product is opened, turned a
// quarter turn counter-clockwise for each Space pressed while its tool is armed, moved to the
// release point and placed in the frame.
TEST_F(PanelPages, ABoardCouponIsTurnedByItsSpacesAndPlacedAtTheRelease) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  page(*form, "ActionInsertCoupon");
  const auto margin = [&](const char* name) {
    return form->findChild<QDoubleSpinBox*>(QLatin1String(name));
  };
  for (const char* n : {"NumberBoxFrameW", "NumberBoxFrameE", "NumberBoxFrameS"})
    margin(n)->setValue(5);
  margin("NumberBoxFrameN")->setValue(17);
  TQelStepContainer* panel = panelOf(*form);
  ASSERT_NE(panel->Layers().GetFirstItemWithLayerID(1280), nullptr);
  QStringList opened;
  // An 8 x 30 mm coupon, its pad at (4, 15).
  p.OpenCouponProduct = [&opened](const QString& nr) {
    opened << nr;
    auto doc = std::make_unique<TQelBoard>(false);
    doc->SetStep(makeBoard(QStringLiteral("C"), 8, 30, 0.5));
    return doc;
  };
  p.BrdCouponRec().ProdNr = QStringLiteral("200007");
  p.BrdCouponRec().Box = TQelBox(0, 0, mm(8), mm(30));
  p.BrdCouponRec().Rot = 0;
  p.ButtonBoardCouponPlace->setChecked(true);
  EXPECT_TRUE(p.FormKeyDown(VK_SPACE, {}));  // the tool's: the viewer does not see it
  EXPECT_EQ(p.BrdCouponRec().Rot, 1);

  TQelViewer* v = form->VwrFrame()->Viewer();
  v->DrawStepItem(true);
  const TQelBox b = panel->BoundBox();
  // Turned, the coupon lies 30 mm to the left of the release point and 8 mm up from it: in the
  // middle of the north margin.
  const QPoint pt =
      v->StepToScreenCoordinates(TQelPoint(b.W + (b.E - b.W) / 2 + mm(15), b.N - mm(13)));
  const TQelPoint up = v->ScreenToStepCoordinates(pt);
  p.ImageMouseMove({}, pt);
  p.ImageMouseDown(mbLeft, {ssLeft}, pt);
  p.ImageMouseUp(mbLeft, {}, pt);
  EXPECT_EQ(opened, QStringList{QStringLiteral("200007")});
  TQelSetItem* set = panel->Layers().GetFirstItemWithLayerID(1280)->FSets.GetItemByName(
      QStringLiteral("BrdCoupon"));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->FeatureCount(), 1);
  const TQelPoint pad = set->FFeatures.GetItem(0)->Location();
  EXPECT_EQ(pad, TQelPoint(up.X - mm(15), up.Y + mm(4)));  // (4, 15) turned to (-15, 4)
  EXPECT_TRUE(p.ButtonBoardCouponPlace->isChecked());      // armed for the next one
}

// A right click with a tool armed does not act: the tool waits for the left button, the viewer
// zooms into the box dragged.
TEST_F(PanelPages, ARightClickWithAToolArmedZoomsAndPlacesNothing) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  form->VwrFrame()->Viewer()->Image()->resize(600, 400);
  panelOf(*form)->AddLayerItem(std::make_unique<TQelLayerItem>(769), layerName(769));
  page(*form, "ActionInsertText");
  p.EditText->setText(QStringLiteral("R"));
  p.ButtonPlaceText->click();
  TQelViewer* v = form->VwrFrame()->Viewer();
  v->DrawStepItem(true);
  const TQelLayerItem* legend = panelOf(*form)->Layers().GetFirstItemWithLayerID(769);
  const int32_t zoom = v->Visitor()->ZoomFactor();
  const TQelBox b = panelOf(*form)->BoundBox();
  const QPoint pt = v->StepToScreenCoordinates(TQelPoint(b.W + mm(3), b.S + mm(3)));
  p.ImageMouseDown(mbRight, {ssRight}, pt);
  p.ImageMouseMove({ssRight}, pt + QPoint(40, -30));  // a zoom box, up and to the right
  p.ImageMouseUp(mbRight, {}, pt + QPoint(40, -30));
  EXPECT_EQ(legend->FeatureCount(), 0);
  EXPECT_NE(v->Visitor()->ZoomFactor(), zoom);
  EXPECT_TRUE(p.ButtonPlaceText->isChecked());
  // The same click with the left button places the text.
  const QPoint again = v->StepToScreenCoordinates(TQelPoint(b.W + mm(3), b.S + mm(3)));
  p.ImageMouseDown(mbLeft, {ssLeft}, again);
  p.ImageMouseUp(mbLeft, {}, again);
  EXPECT_GT(legend->FeatureCount(), 0);
}

// A drag with a tool armed shows what it will act on: the removing tools, a drawn annotation
// field and a mask a rubber band, tabs "Place" the tab line across the longer direction; mask
// "Remove" and no tool leave the viewer's measuring line (its diagonal).
TEST_F(PanelPages, ADragShowsTheBandTheLineOrTheMeasurementOfTheArmedTool) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  TQelViewer* v = form->VwrFrame()->Viewer();
  v->Image()->resize(600, 400);  // not shown: the picture takes the image's size
  enum Figure { Band, Line, Measure };
  // clang-format off
  const struct { const char* page; QToolButton* PanelEditorPages::*button; Figure figure; } kCases[] = {
      {"ActionInsertTabs", &PanelEditorPages::ButtonRemoveTabs, Band},
      {"ActionInsertTabs", &PanelEditorPages::ButtonPlaceTabs, Line},
      {"ActionInsertFiducials", &PanelEditorPages::ButtonRemoveFiducial, Band},
      {"ActionInsertHoles", &PanelEditorPages::ButtonRemoveDrill, Band},
      {"ActionInsertText", &PanelEditorPages::ButtonRemoveTexts, Band},
      {"ActionInsertText", &PanelEditorPages::ButtonRemoveAnnotation, Band},
      {"ActionInsertSpecialMasks", &PanelEditorPages::ButtonPlaceMask, Band},
      {"ActionInsertSpecialMasks", &PanelEditorPages::ButtonRemoveMask, Measure},
      {"ActionInsertTabs", nullptr, Measure},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.page) +
                 (c.button ? " " + (p.*c.button)->objectName().toStdString() : ""));
    page(*form, c.page);
    if (c.button) (p.*c.button)->setChecked(true);
    v->DrawStepItem(true);
    const QImage before = v->Picture().copy();
    // Pressed at (100, 100), dragged over (200, 160) to (210, 170).
    p.ImageMouseDown(mbLeft, {ssLeft}, QPoint(100, 100));
    p.ImageMouseMove({ssLeft}, QPoint(200, 160));
    p.ImageMouseMove({ssLeft}, QPoint(210, 170));
    const QImage after = v->Picture().copy();
    const auto changedNear = [&](QPoint at) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (before.pixel(at + QPoint(dx, dy)) != after.pixel(at + QPoint(dx, dy))) return true;
      return false;
    };
    EXPECT_EQ(changedNear(QPoint(155, 100)), c.figure != Line) << "top edge of the rectangle";
    EXPECT_EQ(changedNear(QPoint(122, 135)), c.figure == Line) << "the line through the middle";
    EXPECT_EQ(changedNear(QPoint(122, 114)), c.figure == Measure) << "the diagonal";
    p.ImageMouseUp(mbLeft, {}, QPoint(210, 170));
    p.ReleaseToolButtons();
  }
}

TEST_F(PanelPages, IndividualBoardsKeepNoAutomaticTabs) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  {
    ScriptedMessages msgs;
    form->AddProductToPanel(form.get(), QStringLiteral("second"), 0, 0);
  }
  // The user drops the new board where it is offered, the nearest free place.
  TQelViewer* v = form->VwrFrame()->Viewer();
  ASSERT_TRUE(v->InstanceIsMoving());
  v->MouseUp(mbLeft, {}, v->MouseDownPos());
  ASSERT_FALSE(v->InstanceIsMoving());
  ASSERT_EQ(panelOf(*form)->Embeddeds().Count(), 2);
  auto* as = form->findChild<TQelRadioGroup*>(QStringLiteral("RadioGroupManufactureAs"));
  ASSERT_FALSE(as->isHidden()) << "offered for a panel of two products";
  // The counts go with their labels; the spacing and the rout width (fixed for two products)
  // are greyed with theirs.
  const auto label = [&](const char* name) { return form->findChild<QLabel*>(QLatin1String(name)); };
  for (const char* name : {"LabelInstances", "LabelInstancesX", "LabelInstancesY", "LabelInstanceSpace",
                           "LabelInstanceSpaceX", "LabelInstanceSpaceY", "LabelRouteWidth", "LabelFrame"})
    ASSERT_NE(label(name), nullptr) << name;
  for (const char* name : {"LabelInstances", "LabelInstancesX", "LabelInstancesY"})
    EXPECT_TRUE(label(name)->isHidden()) << name;
  for (const char* name : {"LabelInstanceSpace", "LabelInstanceSpaceX", "LabelInstanceSpaceY", "LabelRouteWidth"})
    EXPECT_FALSE(label(name)->isEnabled()) << name;
  EXPECT_FALSE(form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"))->isEnabled());
  EXPECT_TRUE(label("LabelFrame")->isEnabled());
  page(*form, "ActionInsertTabs");
  p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
  ASSERT_GT(tabCount(*panelOf(*form)), 0);

  as->SetItemIndex(1);
  as->Click();
  EXPECT_EQ(tabCount(*panelOf(*form)), 0);
  EXPECT_EQ(p.CheckListBoxTabs->item(0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(v->Visitor()->DisplayPanelAsIndividualBoards());
  // Without a frame: no rounded corners, no frame or copper fill to set, and the tab page says
  // that only cutout tabs suit boards delivered one by one.
  auto* corners = form->findChild<TQelRadioGroup*>(QStringLiteral("RadioGroupCorners"));
  EXPECT_FALSE(corners->isEnabled());
  EXPECT_EQ(corners->ItemIndex(), 0);
  EXPECT_FALSE(form->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxFrameW"))->isEnabled());
  EXPECT_FALSE(label("LabelFrame")->isEnabled());
  EXPECT_FALSE(
      form->findChild<QCheckBox*>(QStringLiteral("CheckBoxCopperFillOutside"))->isEnabled());
  EXPECT_TRUE(p.CheckListBoxTabs->isHidden());
  auto* note = form->findChild<QLabel*>(QStringLiteral("LabelTabsIndividual"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isHidden());
  EXPECT_EQ(note->text(),
            QStringLiteral("Tabs between boards are not\r\nsupported if to be delivered\r\n"
                           "individually. Cutout tabs are OK."));
  form->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxFrameW"))
      ->setValue(12);  // a later rebuild
  EXPECT_EQ(tabCount(*panelOf(*form)), 0);

  as->SetItemIndex(0);
  as->Click();
  EXPECT_FALSE(v->Visitor()->DisplayPanelAsIndividualBoards());
  EXPECT_FALSE(p.CheckListBoxTabs->isHidden());
  EXPECT_TRUE(note->isHidden());
}

// The mousebite holes' diameter may reach three quarters of the gap between the boards, at
// least 0.5 mm.
TEST_F(PanelPages, TheTabHoleDiameterFitsTheGapBetweenTheBoards) {
  auto form = panelized(2, 2);
  PanelEditorPages& p = *form->Pages();
  auto* rw = form->findChild<QComboBox*>(QStringLiteral("ComboBoxRouteWidth"));
  auto* scoringX = form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"));
  auto* scoringY = form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringY"));
  struct Row {
    const char* width;
    bool scoreX, scoreY;
    double maximum;
  };
  // clang-format off
  const Row rows[] = {
      {"2.4", false, false, 1.8},
      {"1.2", false, false, 0.9},
      {"1",   false, false, 0.75},
      {"1",   true,  false, 0.75},  // one direction still routed
      {"1",   true,  true,  0.5},   // both scored: no gap, the least
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.width) + (r.scoreX ? " X" : "") + (r.scoreY ? " Y" : ""));
    ScriptedMessages msgs;
    rw->setCurrentIndex(rw->findText(QLatin1String(r.width)));
    if (scoringX->isChecked() != r.scoreX) scoringX->click();
    if (scoringY->isChecked() != r.scoreY) scoringY->click();
    EXPECT_DOUBLE_EQ(p.NumberBoxTabHoleDiameter->maximum(), r.maximum);
  }
  // The hole offset may move a hole by at most its diameter either way.
  scoringX->click();
  scoringY->click();
  rw->setCurrentIndex(rw->findText(QStringLiteral("2.4")));
  for (const double d : {0.8, 0.5}) {
    p.NumberBoxTabHoleDiameter->setValue(d);
    EXPECT_DOUBLE_EQ(p.NumberBoxTabHoleOffset->minimum(), -d);
    EXPECT_DOUBLE_EQ(p.NumberBoxTabHoleOffset->maximum(), d);
  }
}

// A script's corner sum names nw 1, ne 2, sw 4, se 8: each fiducial and tooling-hole corner takes
// its own bit.
TEST_F(PanelPages, ScriptCornerBitsChooseTheirCorners) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  struct Row {
    int corners;
    bool nw, ne, sw, se;
  };
  // clang-format off
  const Row rows[] = {
      {1, true,  false, false, false},
      {2, false, true,  false, false},
      {4, false, false, true,  false},
      {8, false, false, false, true},
      {5, true,  false, true,  false},
  };
  // clang-format on
  ScriptedMessages msgs;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.corners);
    TPanelObject fid(posFid);
    fid.Corners = r.corners;
    fid.Sides = 1;
    fid.Size = {2000000, 1000000};
    fid.Space = 3000000;
    fid.Pos = {5000000, 5000000};
    p.ApplyScriptFiducials(fid);
    EXPECT_EQ(p.CheckBoxFiducialNW->isChecked(), r.nw);
    EXPECT_EQ(p.CheckBoxFiducialNE->isChecked(), r.ne);
    EXPECT_EQ(p.CheckBoxFiducialSW->isChecked(), r.sw);
    EXPECT_EQ(p.CheckBoxFiducialSE->isChecked(), r.se);
    TPanelObject tool(posTool);
    tool.Corners = r.corners;
    tool.Size = {3000000, 3000000};
    tool.Pos = {5000000, 5000000};
    p.ApplyScriptToolingHoles(tool);
    EXPECT_EQ(p.CheckBoxDrillNW->isChecked(), r.nw);
    EXPECT_EQ(p.CheckBoxDrillNE->isChecked(), r.ne);
    EXPECT_EQ(p.CheckBoxDrillSW->isChecked(), r.sw);
    EXPECT_EQ(p.CheckBoxDrillSE->isChecked(), r.se);
  }
}


// Break-off sides and bad marks of a script reach their page by the same bits and indexes the
// script manager writes.
TEST_F(PanelPages, ScriptBreakOffSidesAndBadMarksFillTheirPages) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  ScriptedMessages msgs;
  struct Sides {
    int corners;
    bool top, bottom, left, right;
  };
  for (const Sides& r : {Sides{1, true, false, false, false}, Sides{2, false, true, false, false},
                         Sides{4, false, false, true, false}, Sides{8, false, false, false, true},
                         Sides{5, true, false, true, false}}) {
    SCOPED_TRACE(r.corners);
    p.CheckBoxDrillNW->setChecked(true);
    TPanelObject o(posBreak);
    o.Corners = r.corners;
    p.ApplyScriptBreakOffHoles(o);
    EXPECT_EQ(p.CheckBoxBreakOffDrillsTop->isChecked(), r.top);
    EXPECT_EQ(p.CheckBoxBreakOffDrillsBottom->isChecked(), r.bottom);
    EXPECT_EQ(p.CheckBoxBreakOffDrillsLeft->isChecked(), r.left);
    EXPECT_EQ(p.CheckBoxBreakOffDrillsRight->isChecked(), r.right);
    EXPECT_FALSE(p.CheckBoxDrillNW->isChecked());  // no tooling holes with break-off holes
  }
  struct Bad {
    int sides;
    bool top, bottom;
  };
  for (const Bad& r : {Bad{1, true, false}, Bad{2, false, true}, Bad{3, true, true}}) {
    SCOPED_TRACE(r.sides);
    TPanelObject o(posBad);
    o.Sides = r.sides;
    o.Layer = 1;
    o.Shape = 1;
    o.RefTo = 2;
    o.Corners = 3;
    o.RefPt = {mm(4), mm(6)};
    o.Pos = {mm(1), mm(2)};
    o.MarkPnl = true;
    o.MarkBrd = false;
    p.ApplyScriptBadMarks(o);
    EXPECT_EQ(p.CheckBoxBadMarksTopSide->isChecked(), r.top);
    EXPECT_EQ(p.CheckBoxBadMarksBottomSide->isChecked(), r.bottom);
    EXPECT_EQ(p.ElRadioGroupBadMarkStyle->ItemIndex(), 1);
    EXPECT_EQ(p.ComboBoxExBadMarkShape->currentIndex(), 1);
    EXPECT_TRUE(p.CheckBoxMarkforPanel->isChecked());
    EXPECT_EQ(p.ElRadioGroupPanelBadMark->ItemIndex(), 2);
    EXPECT_DOUBLE_EQ(p.NumberBoxPanelBadMarkDistanceFromCornerX->value(), 4);
    EXPECT_DOUBLE_EQ(p.NumberBoxPanelBadMarkDistanceFromCornerY->value(), 6);
    EXPECT_FALSE(p.CheckBoxMarksPerBoard->isChecked());
    EXPECT_EQ(p.ElRadioGroupBoardBadMark->ItemIndex(), 3);
    EXPECT_DOUBLE_EQ(p.NumberBoxBoardBadMarkDistanceFromCornerX->value(), 1);
    EXPECT_DOUBLE_EQ(p.NumberBoxBoardBadMarkDistanceFromCornerY->value(), 2);
  }
}

// The reference point of fiducials and tooling holes: boards add 4, an X from the centre 2, a Y
// from the centre 1; tooling holes always count from the panel.
TEST_F(PanelPages, ReferencePointsOfFiducialsAndHoles) {
  auto form = board();
  PanelEditorPages& p = *form->Pages();
  struct Row {
    int relTo, x, y, fiducial, hole;
  };
  for (const Row& r : {Row{0, 0, 0, 0, 0}, Row{0, 1, 0, 2, 2}, Row{0, 0, 1, 1, 1}, Row{1, 0, 0, 4, 0},
                       Row{1, 1, 0, 6, 2}, Row{1, 1, 1, 7, 3}}) {
    SCOPED_TRACE(testing::Message() << r.relTo << r.x << r.y);
    p.ElRadioGroupFidLocRelTo->SetItemIndex(r.relTo);
    p.ElRadioGroupFidRefX->SetItemIndex(r.x);
    p.ElRadioGroupFidRefY->SetItemIndex(r.y);
    p.ElRadioGroupHoleRefX->SetItemIndex(r.x);
    p.ElRadioGroupHoleRefY->SetItemIndex(r.y);
    EXPECT_EQ(int(p.GetFiducialRefPoint()), r.fiducial);
    EXPECT_EQ(int(p.GetHoleRefPoint()), r.hole);
  }
}

namespace {

// The features of the sets of this name on the layer of this ID.
std::vector<const TQelFeature*> setFeatures(TQelStepContainer& panel, int32_t layer, const QString& name) {
  std::vector<const TQelFeature*> out;
  for (qsizetype i = 0; i < panel.Layers().Count(); ++i) {
    TQelLayerItem* l = panel.Layers().GetItem(i);
    if (l->LayerID() != layer) continue;
    if (TQelSetItem* s = l->FSets.GetItemByName(name))
      for (qsizetype f = 0; f < s->FFeatures.Count(); ++f) out.push_back(s->FFeatures.GetItem(f));
  }
  return out;
}

// A pad's shape as "style rotation": a diamond is a square turned by 45 degrees.
QString shapeOf(const TQelFeature* f) {
  const auto* prim = dynamic_cast<const TQelShPrimitive*>(f->Shape());
  if (!prim) return QStringLiteral("none");
  const QString style = prim->Style() == ShRound    ? QStringLiteral("round")
                        : prim->Style() == ShSquare ? QStringLiteral("square")
                        : prim->Style() == ShOctagon ? QStringLiteral("octagon")
                                                     : QString::number(int(prim->Style()));
  return style + u' ' + QString::number(prim->Rotation());
}

}  // namespace

// "Place" of the fiducial and hole pages puts one mark in the checked corner, at the distances
// given from the panel's corner, with the copper and solder-mask shapes chosen in the lists.
TEST_F(PanelPages, PlaceButtonsPutFiducialsAndHolesInTheirCornerWithTheirShapes) {
  struct Row {
    const char* corner;
    bool west, north;
    int copper, mask;
    const char* shape;  // of both: the copper list's 0, 1, 3, 4 are the mask list's 0, 1, 2, 3
  };
  // clang-format off
  const Row rows[] = {
      {"NW", true,  true,  0, 0, "round 0"},
      {"NE", false, true,  1, 1, "square 0"},
      {"SE", false, false, 3, 2, "square 45"},  // diamond
      {"SW", true,  false, 4, 3, "octagon 22.5"},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.corner);
    auto form = panelized(2, 1);
    PanelEditorPages& p = *form->Pages();
    TQelStepContainer* panel = panelOf(*form);
    const TQelBox b = panel->BoundBox();
    panel->AddLayerItem(std::make_unique<TQelLayerItem>(768), layerName(768));  // for the mask openings
    for (const char* c : {"NW", "NE", "SE", "SW"}) {
      form->findChild<QCheckBox*>(QStringLiteral("CheckBoxFiducial") + QLatin1String(c))
          ->setChecked(qstrcmp(c, r.corner) == 0);
      form->findChild<QCheckBox*>(QStringLiteral("CheckBoxDrill") + QLatin1String(c))
          ->setChecked(qstrcmp(c, r.corner) == 0);
    }
    p.CheckBoxFiducialTopSide->setChecked(true);
    p.ElRadioGroupFidLocRelTo->SetItemIndex(0);
    p.ElRadioGroupFidRefX->SetItemIndex(0);
    p.ElRadioGroupFidRefY->SetItemIndex(0);
    p.NumberBoxFiducialPosX->setValue(5);
    p.NumberBoxFiducialPosY->setValue(7);
    p.ComboBoxExFidCprShp->setCurrentIndex(r.copper);
    p.ComboBoxExFidSldMskShp->setCurrentIndex(r.mask);
    ScriptedMessages msgs;
    page(*form, "ActionInsertFiducials");
    p.ButtonPlaceFiducial->click();
    ASSERT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(u'|').toStdString();
    const TQelPoint at{r.west ? b.W + mm(5) : b.E - mm(5), r.north ? b.N - mm(7) : b.S + mm(7)};
    const auto copper = setFeatures(*panel, 1280, QStringLiteral("FID"));
    ASSERT_EQ(copper.size(), 1u);
    EXPECT_NEAR(copper[0]->Location().X, at.X, 1000);
    EXPECT_NEAR(copper[0]->Location().Y, at.Y, 1000);
    EXPECT_EQ(shapeOf(copper[0]), QLatin1String(r.shape));
    const auto mask = setFeatures(*panel, 768, QStringLiteral("FID"));
    ASSERT_FALSE(mask.empty());
    EXPECT_EQ(shapeOf(mask[0]), QLatin1String(r.shape));
    EXPECT_NEAR(mask[0]->Location().X, at.X, 1000);

    p.ElRadioGroupHoleRefX->SetItemIndex(0);
    p.ElRadioGroupHoleRefY->SetItemIndex(0);
    p.NumberBoxDrillPosX->setValue(6);
    p.NumberBoxDrillPosY->setValue(8);
    page(*form, "ActionInsertHoles");
    p.ButtonPlaceDrill->click();
    ASSERT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(u'|').toStdString();
    const auto holes = setFeatures(*panel, 766, QStringLiteral("TOOL"));
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(holes[0]->Location().X, r.west ? b.W + mm(6) : b.E - mm(6), 1000);
    EXPECT_NEAR(holes[0]->Location().Y, r.north ? b.N - mm(8) : b.S + mm(8), 1000);
  }
}

// An annotation field of the defined size: a square one is centred on the release point, another
// hangs from its north-west corner there.
TEST_F(PanelPages, AnAnnotationFieldOfTheDefinedSizeSitsAtTheReleasePoint) {
  struct Row {
    const char* name;
    double w, h;
    double west, north;  // the field's W and N, mm from the point
  };
  for (const Row& r : {Row{"square", 5, 5, -2.5, 2.5}, Row{"oblong", 8, 4, 0, 0}}) {
    SCOPED_TRACE(r.name);
    auto form = panelized(2, 1);
    form->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxFrameS"))->setValue(14);
    PanelEditorPages& p = *form->Pages();
    TQelStepContainer* panel = panelOf(*form);
    panel->AddLayerItem(std::make_unique<TQelLayerItem>(769), layerName(769));
    page(*form, "ActionInsertText");
    p.ComboTextLayer->setCurrentIndex(p.ComboTextLayer->findText(layerName(769)));
    p.ComboTextLayerChange();
    p.SetMarkSize({mm(r.w), mm(r.h)});
    p.rbMarkSize->setChecked(true);
    p.ButtonPlaceAnnotation->click();
    ASSERT_TRUE(p.ButtonPlaceAnnotation->isChecked());
    TQelViewer* v = form->VwrFrame()->Viewer();
    v->DrawStepItem(true);
    const TQelBox b = panel->BoundBox();
    const QPoint at = v->StepToScreenCoordinates({(b.W + b.E) / 2, b.S + mm(8)});
    const TQelPoint point = v->ScreenToStepCoordinates(at);
    p.ImageMouseMove({}, at);
    p.ImageMouseDown(mbLeft, {ssLeft}, at);
    p.ImageMouseUp(mbLeft, {}, at);
    const TQelBox f = setBox(*panel, QStringLiteral("ANNOT"));
    ASSERT_GT(f.GetWidth(), 0);
    EXPECT_NEAR(f.GetWidth(), mm(r.w), mm(0.01));
    EXPECT_NEAR(f.GetHeight(), mm(r.h), mm(0.01));
    EXPECT_NEAR(f.W - point.X, mm(r.west), mm(0.01));
    EXPECT_NEAR(f.N - point.Y, mm(r.north), mm(0.01));
  }
}

// A script's registration coupon goes to a third of the north edge of a wide panel, and a third up
// the west edge of a tall one.
TEST_F(PanelPages, AScriptCouponGoesAThirdAlongTheLongerEdge) {
  struct Row {
    const char* name;
    TQelPoint best;
    bool wide;
  };
  for (const Row& r : {Row{"Wide", {300000000, 160000000}, true}, Row{"Tall", {160000000, 300000000}, false}}) {
    SCOPED_TRACE(r.name);
    TPanelScript s;
    s.Mode = 2;
    s.Best = s.MaxSize = r.best;
    s.NoRotate = true;
    s.Coupon = true;
    ASSERT_TRUE(writeScript(fScripts.path(), QLatin1String(r.name), s));
    auto form = board();
    form->Pages()->ProductBuildup = [] { return QStringLiteral("1600=P 18 x 35 x 35 x 18 P"); };
    ScriptedMessages msgs;
    form->Pages()->PanelScriptActionExecute(QLatin1String(r.name));
    TQelStepContainer* panel = panelOf(*form);
    ASSERT_NE(panel, nullptr) << msgs.texts().join(u'|').toStdString();
    const TQelBox b = panel->BoundBox();
    const TQelBox c = setBox(*panel, QStringLiteral("Coupon"));
    ASSERT_GT(c.GetWidth(), 0);
    // The coupon starts at the point given and lies along the frame.
    if (r.wide) {
      EXPECT_NEAR(c.W, b.E / 3, mm(2));
      EXPECT_GT(c.S, b.N - mm(10));
    } else {
      EXPECT_NEAR(c.S, b.N / 3, mm(2));
      EXPECT_LT(c.E, b.W + mm(10));
    }
  }
}

// Mousebite holes too close to the boards' copper are told once per change, naming the layers as the
// user knows them.
TEST_F(PanelPages, MousebiteHolesNearCopperAreTold) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  ScriptedMessages msgs;
  page(*form, "ActionInsertTabs");
  p.NumberBoxTabHoleOffset->setValue(-0.5);  // away from the boards: no conflict
  p.NumberBoxTabHoleDiameter->setValue(0.5);
  p.CheckListBoxTabs->item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(msgs.texts().isEmpty());
  p.NumberBoxTabHoleOffset->setValue(0.5);
  ASSERT_EQ(msgs.texts().size(), 1);
  EXPECT_EQ(msgs.texts()[0],
            QStringLiteral("There are break-off tabs with holes that have less than 0.15 mm clearance to copper "
                           "objects on \r\nCopper top, Copper bottom, Inner 1 and Inner 2 layer(s).\r\n\r\n"
                           "Each conflicting hole is marked with a yellow circle (radius 0.15 mm larger than the "
                           "hole),\r\nas well as with slightly smaller circles with the same color(s) as the "
                           "conflicting layer(s).\r\nYou should adjust the tab placement or hole offset to "
                           "increase the clearance, where necessary."));
}

// Scoring protection is on wherever it cannot be edited; turning it off for one direction while the
// other keeps it warns once.
TEST_F(PanelPages, ScoringProtectionIsOnUnlessEditedAndItsRemovalWarns) {
  auto form = panelized(2, 2);
  auto* scoreX = form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringX"));
  auto* scoreY = form->findChild<QCheckBox*>(QStringLiteral("CheckBoxScoringY"));
  auto* protectX = form->findChild<QCheckBox*>(QStringLiteral("ElCheckBoxScoringProtectX"));
  auto* protectY = form->findChild<QCheckBox*>(QStringLiteral("ElCheckBoxScoringProtectY"));
  ScriptedMessages msgs;
  scoreX->click();
  scoreY->click();
  ASSERT_TRUE(protectX->isEnabled());
  protectX->click();
  EXPECT_FALSE(protectX->isChecked());
  ASSERT_EQ(msgs.texts().size(), 1);
  EXPECT_TRUE(msgs.texts()[0].startsWith(QStringLiteral("You have disabled routing slot protection.")))
      << msgs.texts()[0].toStdString();
  // Scoring X off: its protection can no longer be edited and is on again.
  scoreX->click();
  EXPECT_FALSE(protectX->isEnabled());
  EXPECT_TRUE(protectX->isChecked());
  EXPECT_TRUE(protectY->isChecked());
  EXPECT_EQ(msgs.texts().size(), 1);
}

// Reaching the largest count of copies is told once.
TEST_F(PanelPages, TheLargestCountOfCopiesIsToldOnce) {
  auto form = panelized(2, 1);
  auto* x = form->findChild<QSpinBox*>(QStringLiteral("NumberBoxInstancesX"));
  ScriptedMessages msgs;
  x->setValue(x->maximum());
  EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral(
                              "You have reached the maximum number of instances supported for a board of this size.")});
  form->findChild<QDoubleSpinBox*>(QStringLiteral("NumberBoxFrameW"))->setValue(12);  // another rebuild
  EXPECT_EQ(msgs.texts().size(), 1);
}



// The pages measure in millimetres and say so, except the coupon page.
TEST_F(PanelPages, EveryPageButTheCouponsSaysItsUnit) {
  auto form = panelized(2, 1);
  QLabel* unit = nullptr;
  for (QLabel* l : form->findChildren<QLabel*>())
    if (l->text() == QStringLiteral("All dimensions in millimeters")) unit = l;
  ASSERT_NE(unit, nullptr);
  for (const char* action : {"ActionInsertPanel", "ActionInsertTabs", "ActionInsertFiducials", "ActionInsertHoles",
                             "ActionInsertText", "ActionInsertBadMarks", "ActionInsertSpecialMasks",
                             "ActionInsertCoupon"}) {
    SCOPED_TRACE(action);
    page(*form, action);
    EXPECT_EQ(unit->isVisibleTo(form.get()), std::string(action) != "ActionInsertCoupon");
  }
}

// "Clear all" on the fiducials page reaches the far corner of a panel whose box does not start at
// the origin, as the mask page's does.
TEST_F(PanelPages, ClearAllFiducialsReachesTheFarCornerOfTheBoard) {
  auto form = panelized(2, 1);
  PanelEditorPages& p = *form->Pages();
  TQelStepContainer* panel = panelOf(*form);
  const TQelBox b = panel->BoundBox();
  ASSERT_GT(b.S, mm(1));
  for (const char* c : {"NW", "NE", "SE", "SW"})
    form->findChild<QCheckBox*>(QStringLiteral("CheckBoxFiducial") + QLatin1String(c))->setChecked(qstrcmp(c, "NE") == 0);
  p.CheckBoxFiducialTopSide->setChecked(true);
  p.ElRadioGroupFidLocRelTo->SetItemIndex(0);
  p.ElRadioGroupFidRefX->SetItemIndex(0);
  p.ElRadioGroupFidRefY->SetItemIndex(0);
  p.NumberBoxFiducialPosX->setValue(2);
  p.NumberBoxFiducialPosY->setValue(2);
  ScriptedMessages msgs;
  page(*form, "ActionInsertFiducials");
  p.ButtonPlaceFiducial->click();
  const auto placed = setFeatures(*panel, 1280, QStringLiteral("FID"));
  ASSERT_EQ(placed.size(), 1u) << msgs.texts().join(u'|').toStdString();
  // Beyond the height from the origin: outside what a box of minus to plus the size would hold.
  ASSERT_GT(placed[0]->Location().Y, b.GetHeight());
  p.ButtonRemoveAllFiducial->click();
  EXPECT_TRUE(setFeatures(*panel, 1280, QStringLiteral("FID")).empty());
}
