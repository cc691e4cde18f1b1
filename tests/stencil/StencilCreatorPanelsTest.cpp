// The creator window's Placement, Text and Steps panels offscreen on the protel-pnp board in a
// generic frame, and the reduction and fiducial panels' side buttons.
#include "StencilCreatorFrameWindow.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "exchange/PnlRpt.h"
#include "stencil/uStencilSteps.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerTestKit.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace stenciltest;

namespace {

// The box of the layer's features of that name; cleared without any.
TQelBox namedBox(TQelLayerItem* layer, const QString& name) {
  TQelBox box = TQelBox::Cleared();
  // A null layer fails the loop condition at once, so a caller may pass the result of a failed
  // lookup and get the cleared box back.
  for (qsizetype s = 0; layer && s < layer->FSets.Count(); ++s) {
    const TQelListFeature& fs = layer->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (fs.GetItem(i)->Name() == name) box.Union(fs.GetItem(i)->BoundBox);
  }
  return box;
}

// Counts by adding the outcome of each name comparison, 1 or 0, over the sets of the layer. A null
// layer also gives 0, so an expected 0 does not prove that the layer exists; the tests check that
// separately where it matters.
int namedFeatures(TQelLayerItem* layer, const QString& name) {
  int n = 0;
  for (qsizetype s = 0; layer && s < layer->FSets.Count(); ++s) {
    const TQelListFeature& fs = layer->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) n += fs.GetItem(i)->Name() == name;
  }
  return n;
}

// Puts a round pad of the given width straight into a layer, without going through the form. The
// shape goes into the layer's own shape list and the pad refers to it by raw pointer, so the shape
// has to be added first and must stay in that layer.
void addPad(TQelLayerItem& layer, TQelPoint at, int32_t width) {
  auto shape = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  shape->CalculateBoundingBox();
  TQelShape* s = layer.FShapes.Add(std::move(shape));
  // A layer with no set yet has nowhere to put a feature, so one is made; otherwise the pad joins
  // the last set that is there.
  if (layer.SetCount() == 0) layer.AddSetItem(0);
  auto pad = std::make_unique<TQelFePadItem>(at, s);
  pad->CalculateBoundingBox();
  layer.LastSet()->AddFeature(std::move(pad));
  // The layer's box is recomputed after the pad is in, since tests read layer boxes to choose
  // zooms and clicks.
  layer.CalculateBoundingBox(true);
}

}  // namespace

// Walks one window through the arrangements in order: no frame, frame at the same location, side
// by side, then measured from the frame edge. Later checks rest on the state left by earlier
// clicks, so steps cannot be reordered freely.
TEST(CreatorPlacement, ControlStatesFollowTheDataFrameAndChoices) {
  FrameWindow w;
  w.form->InsertPanelExecute(2);
  // The control is looked up by name and asked again at each call, so the answer reflects the
  // state after the latest click.
  const auto enabled = [&](const char* name) { return w.form->control(QString::fromLatin1(name))->isEnabled(); };
  EXPECT_FALSE(enabled("rbDataPlaceFrame")) << "no frame yet";
  w.genericFrame(QStringLiteral("300"), QStringLiteral("250"));
  ASSERT_NE(w.frame(), nullptr);
  EXPECT_TRUE(enabled("rbDataPlaceFrame"));
  EXPECT_TRUE(enabled("cb2On1") && enabled("rbPosIndividualLoc")) << "both sides have data";
  EXPECT_FALSE(enabled("cbAddTopBotIndicator"));
  EXPECT_FALSE(enabled("cbFlipPlacement")) << "centre mode at the same location";
  // Joined with "or" inside EXPECT_FALSE, this demands that both controls are disabled; a failure
  // does not tell which one was enabled.
  EXPECT_FALSE(enabled("seDistance") || enabled("labDistance"));

  // click() acts as a user would and sends clicked(), which setChecked() would not, so handlers
  // tied to that signal run.
  w.widget<QCheckBox>("cb2On1")->click();
  EXPECT_TRUE(w.widget<QRadioButton>("rbPosIndividualLoc")->isChecked());
  EXPECT_FALSE(enabled("rbPosSameLoc"));
  EXPECT_TRUE(enabled("cbAddTopBotIndicator") && enabled("cbFlipPlacement") &&
              enabled("seDistance") && enabled("labDistance"));
  EXPECT_FALSE(enabled("btnMoveDataIndicatorText")) << "indicators are still off";
  EXPECT_FALSE(enabled("cbStencilTop") || enabled("cbStencilBot") || enabled("gbIdBot"));
  w.widget<QCheckBox>("cbAddTopBotIndicator")->click();
  EXPECT_TRUE(enabled("btnMoveDataIndicatorText"));
  // The set features are found by this exact name, spelled as it is in the frame data; changing
  // the spelling here alone would make the count 0.
  EXPECT_EQ(namedFeatures(w.frame(), QStringLiteral("DataIdicatorBot")), 2) << "TOP and BOTTOM side by side";
  // Moving the indicators is one click: they are rebuilt there and the mode ends.
  w.widget<QPushButton>("btnMoveDataIndicatorText")->click();
  ASSERT_EQ(w.d().FGMode, gmMoveDataIndicatorText);
  // A point 30 mm inside the frame's south-west corner. Passing it as both press and release point
  // makes a click without a drag.
  const TQelPoint moveTo(w.frameBox().W + 30 * kMm, w.frameBox().S + 30 * kMm);
  w.form->releaseLeft(moveTo, moveTo);
  EXPECT_EQ(w.d().FGMode, gmNone);
  EXPECT_FALSE(w.widget<QPushButton>("btnMoveDataIndicatorText")->isChecked());
  // Still two: the old indicators are replaced. Had they stayed beside the rebuilt ones, the count
  // would be 4.
  EXPECT_EQ(namedFeatures(w.frame(), QStringLiteral("DataIdicatorBot")), 2);

  // Labels and the swap caption by arrangement, frame-edge mode showing its own group.
  const int64_t topWidth = w.layerBox(2054).GetWidth();
  w.widget<QRadioButton>("rbDataPlaceFrame")->click();
  // isVisibleTo() tells whether the control would show if the form did. isVisible() would also
  // depend on the form itself being on screen.
  EXPECT_FALSE(w.form->control(QStringLiteral("pnlCenterOffsets"))->isVisibleTo(w.form.get()));
  EXPECT_TRUE(w.form->control(QStringLiteral("pnlFrameEdge"))->isVisibleTo(w.form.get()));
  EXPECT_FALSE(w.widget<QSpinBox>("seDistance")->isVisibleTo(w.form.get()))
      << "the spacing is the centre mode's";
  const auto label = [&](const char* name) { return w.widget<QLabel>(name)->text(); };
  EXPECT_EQ(label("labYFrameTop"), QStringLiteral("X offset\r\nleft"));
  // The vertical arrangement turns the meaning of the offsets: the pair that was measured along X,
  // left and right, is now measured along Y, top and bottom.
  w.widget<QRadioButton>("rbDualVert")->click();
  EXPECT_EQ(w.widget<QCheckBox>("cbFlipPlacement")->text(),
            QStringLiteral("Swap top/bottom data position"));
  EXPECT_EQ(label("labXFrame"), QStringLiteral("X offset"));
  EXPECT_EQ(label("labYFrameTop"), QStringLiteral("Y offset\r\ntop"));
  // Swapping the data changes which side the first distance belongs to, so its caption goes from
  // top to bottom though the control is the same.
  w.widget<QCheckBox>("cbFlipPlacement")->click();
  EXPECT_EQ(label("labYFrameTop"), QStringLiteral("Y offset\r\nbottom"));
  EXPECT_EQ(namedFeatures(w.frame(), QStringLiteral("DataIdicatorTop")), 2);
  // The frame-edge distances got their default when the mode was chosen in the horizontal
  // arrangement: the top data's width plus 50 mm, to the nearest 10 mm.
  EXPECT_EQ(w.widget<QDoubleSpinBox>("seYFrameTop")->value(), 10 * std::nearbyint(double(topWidth) / 1e7 + 5.0));
  EXPECT_EQ(w.widget<QDoubleSpinBox>("seYFrameBottom")->value(), w.widget<QDoubleSpinBox>("seYFrameTop")->value());
}

// Checks that the recorded shift and the real position of the bottom data agree, first when it is
// moved beside the top data and then when it goes back. The comparisons are exact, as the
// coordinates are integers.
TEST(CreatorPlacement, BottomDataBesideTheTopAndBackToItsLoadedPlace) {
  FrameWindow w;
  w.genericFrame(QStringLiteral("400"), QStringLiteral("300"));
  // The reference for both halves of the test: the place the bottom data was loaded at, before any
  // arrangement moves it.
  const TQelBox loaded = w.layerBox(StLayerPasteBottom);
  w.widget<QCheckBox>("cb2On1")->click();
  const TQelPoint moved = w.d().fTotMoveB;
  EXPECT_NE(moved, TQelPoint(0, 0));
  const TQelBox beside = w.layerBox(StLayerPasteBottom);
  // The recorded shift is measured from the loaded place, so the box's west and south edges must
  // differ from the loaded ones by exactly that X and Y.
  EXPECT_EQ(beside.W - loaded.W, moved.X);
  EXPECT_EQ(beside.S - loaded.S, moved.Y);
  // "Paste data" in the horizontal arrangement: the bottom data lies left of the top data.
  EXPECT_LT(beside.E, w.layerBox(StLayerPasteTop).W);

  // The same-location radio is disabled while cb2On1 is checked, and click() on a disabled button
  // does nothing. Two-on-one therefore has to be switched off first.
  w.widget<QCheckBox>("cb2On1")->click();
  w.widget<QRadioButton>("rbPosSameLoc")->click();
  EXPECT_EQ(w.d().fTotMoveB, TQelPoint(0, 0));
  // Width and height are compared along with the position, so a return that left the data
  // distorted would fail too.
  EXPECT_EQ(w.layerBox(StLayerPasteBottom), loaded);
}

// Types offsets and measures the distance between the data's centre and the frame's. The data
// stays where it is and the frame moves, so the data centre is read once and the frame box again
// after each value.
TEST(CreatorPlacement, CentreOffsetsAreWholeMillimetresTiesToEven) {
  FrameWindow w;
  w.genericFrame(QStringLiteral("300"), QStringLiteral("250"));
  const TQelPoint data = w.d().GetDataBox(false).GetCenter();
  const struct {
    double typed;
    // Whole millimetres expected. 12.6 to 13 rules out cutting off the fraction, 12.5 to 12 rules
    // out rounding halves up, and -3.5 to -4 shows that negative halves go to the even number too.
    int32_t used;
  } cases[] = {{12.6, 13}, {12.5, 12}, {-3.5, -4}, {0.0, 0}};
  for (const auto& c : cases) {
    // A spin box sends valueChanged() only when the value really changes. Neighbouring cases must
    // differ, or the second of them would test nothing.
    w.widget<QDoubleSpinBox>("seX")->setValue(c.typed);
    // The offset is the data's centre minus the frame's, so a positive X puts the frame to the
    // left of the data: 12.6 typed leaves the frame centre 13 mm west.
    EXPECT_EQ(data.X - w.frameBox().GetCenter().X, c.used * kMm) << c.typed;
  }
  // Establishes that the ordinary offsets gave no message, so the single one found below must come
  // from the large offset.
  EXPECT_TRUE(w.said().isEmpty());
  // An offset that spreads frame and data over more than the largest stencil says so.
  w.widget<QDoubleSpinBox>("seX")->setValue(1000.0);
  EXPECT_EQ(data.X - w.frameBox().GetCenter().X, 1000 * kMm) << "the frame is still placed";
  ASSERT_EQ(w.said().size(), 1);
  EXPECT_EQ(w.said().first(), QStringLiteral("The total size of the data exceeds the allowed "
                                             "limit. Please move the data inside the limit"));
}

// Turns the frame through a full circle, then rounds its corners and squares them again, and
// compares with the starting box each time. Any drift that built up over the turns would show in
// the exact comparison.
TEST(CreatorPlacement, FourQuarterTurnsAndRoundedCornersRestoreTheFrame) {
  FrameWindow w;
  w.genericFrame(QStringLiteral("300"), QStringLiteral("250"));
  const TQelBox before = w.frameBox();
  for (int i = 1; i <= 4; ++i) {
    w.widget<QPushButton>("btnRotateFrame90")->click();
    // After an odd number of quarter turns the two sizes are exchanged, after an even number they
    // are back: 250, 300, 250, 300 in the first size field. The box must follow the fields at each
    // step.
    EXPECT_EQ(w.edit("edtSizeX")->text(), i % 2 ? QStringLiteral("250") : QStringLiteral("300")) << i;
    EXPECT_EQ(w.frameBox().GetWidth(), i % 2 ? before.GetHeight() : before.GetWidth()) << i;
  }
  // The angle wraps to 0 after four turns; it does not run on to a full circle's value.
  EXPECT_EQ(w.d().fFrameRotate, 0);
  EXPECT_EQ(w.frameBox(), before) << "the frame is placed around the data again";

  // Counts the features in the frame's outer contour that satisfy the given test. Sets with other
  // names are skipped, so arcs elsewhere in the frame, for example in a text, do not disturb the
  // count.
  const auto count = [&](auto isKind) {
    int n = 0;
    for (qsizetype s = 0; s < w.frame()->FSets.Count(); ++s) {
      if (w.frame()->FSets.GetItem(s)->Name() != QLatin1String("CuttingOutside")) continue;
      const TQelListFeature& fs = w.frame()->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i) n += isKind(fs.GetItem(i));
    }
    return n;
  };
  const auto arcs = [](const TQelFeature* f) { return dynamic_cast<const TQelFeArc*>(f) != nullptr; };
  auto* round = w.widget<QCheckBox>("cbFrameRoundCorners");
  // Checked first because a click on a disabled box would silently do nothing, and the arc count
  // would then fail with a misleading reason.
  ASSERT_TRUE(round->isEnabled());
  round->click();
  // One arc for each of the four corners; more would mean that the contour was rounded twice or
  // kept its old features.
  EXPECT_EQ(count(arcs), 4);
  round->click();
  EXPECT_EQ(count(arcs), 0) << "unchecked builds the frame again";
  // Rounding and squaring the corners leaves the frame's extent and place as they were before the
  // turns.
  EXPECT_EQ(w.frameBox(), before);
}

// Answers the question about the mirrored bottom data with "keep it" and checks that the box
// springs back.
TEST(CreatorPlacement, UncheckingMirroredBottomDataAsksFirst) {
  FrameWindow w;
  // Without mirrored data there would be no question to answer, so the rest of the test depends on
  // this property of the board.
  ASSERT_NE(w.d().fMirrorBottom, mirNone) << "the product's bottom data loads mirrored";
  w.form->InsertPanelExecute(2);
  auto* mirror = w.widget<QCheckBox>("cbMirrorBottom");
  ASSERT_TRUE(mirror->isChecked());
  // The answer has to be queued before the click, because the question is asked while the click is
  // being handled.
  w.messages.add(mrFirstCommand);  // keep it mirrored
  mirror->click();
  // The click itself unchecks the box before the handler runs, so finding it checked proves that
  // the handler put it back.
  EXPECT_TRUE(mirror->isChecked());
  ASSERT_EQ(w.said().size(), 1);
  EXPECT_TRUE(w.said().first().startsWith(QLatin1String("The files for paste mask bottom is mirrored ")));
  EXPECT_EQ(w.messages.requests().back().caption, QStringLiteral("Specify mirroring of bottom data"));
}

// Goes through the text panel's modes on one window: placing and clearing free text, moving and
// deleting the frame's fixed texts, then marking paste openings as text and unmarking them. Each
// part ends its own mode before the next begins.
TEST(CreatorText, FreeTextFrameTextsAndMarkedPaste) {
  FrameWindow w;
  w.choose(2);
  w.typeSize(QStringLiteral("300"), QStringLiteral("250"));
  ASSERT_EQ(w.d().fTextList->Count(), 4);
  w.form->InsertPanelExecute(6);
  const TQelBox f = w.frameBox();
  // A point 20 mm in from the frame's west and north edges, used for both the free text and the
  // block of fixed texts.
  const TQelPoint click(f.W + 20 * kMm, f.N - 20 * kMm);

  // Free text: nothing without a text, placed at the click with one.
  w.widget<QPushButton>("btnPlaceText")->click();
  ASSERT_EQ(w.d().FGMode, gmPlaceText);
  w.form->releaseLeft(click, click);
  EXPECT_EQ(namedFeatures(w.frame(), QStringLiteral("text")), 0);
  // An empty text does not end the mode, so the user can type something and click again without
  // pressing the button anew.
  EXPECT_EQ(w.d().FGMode, gmPlaceText);
  w.edit("edtFreeText")->setText(QStringLiteral("LOT 7"));
  // The text is filled in before the frame is hidden, so the refusal that follows can only come
  // from the frame's visibility and not from the empty text.
  w.frame()->FLayerID.Visible = false;
  w.form->releaseLeft(click, click);
  EXPECT_EQ(namedFeatures(w.frame(), QStringLiteral("text")), 0)
      << "no text on a frame the user cannot see";
  // Just one message so far: the earlier click without a text was ignored silently.
  ASSERT_EQ(w.said().size(), 1);
  EXPECT_EQ(w.said().first(),
            QStringLiteral("Stencil frame is not visible. Please select a stencil frame and/or "
                           "make it visible in the layer list."));
  w.frame()->FLayerID.Visible = true;
  w.form->releaseLeft(click, click);
  EXPECT_GT(namedFeatures(w.frame(), QStringLiteral("text")), 0);
  // At the click, 3 mm high, upright: as the same text placed there by hand.
  {
    // A separate layer receives the same text through PlaceText() directly. Comparing boxes with
    // it avoids writing down the size of the drawn letters, which depends on the font.
    TQelLayerItem expected(StLayerFrame);
    expected.AddSetItem(0);
    expected.PlaceText(click, QStringLiteral("LOT 7"), 3000000, 0.0f, false, false, QStringLiteral("text"));
    const TQelBox placed = namedBox(w.frame(), QStringLiteral("text"));
    EXPECT_EQ(placed, namedBox(&expected, QStringLiteral("text")));
    // The letters' box need not begin exactly at the click, so it is enough that it reaches into
    // the 2 mm square north-east of it.
    EXPECT_TRUE(placed.Check(TQelBox(click.X, click.Y, click.X + 2 * kMm, click.Y + 2 * kMm)) != crSeparate)
        << "the text starts at the click";
    EXPECT_GT(placed.GetWidth(), placed.GetHeight()) << "not turned";
  }
  EXPECT_EQ(w.d().FGMode, gmNone);
  // A finished placement adds an entry at the end of the selection log; the last entry is
  // therefore the one this click made.
  EXPECT_EQ(w.d().fSelectList->Items(w.d().fSelectList->Count() - 1)->fSelectType, QStringLiteral("Text"));
  w.widget<QPushButton>("btnClearFreeText")->click();
  EXPECT_EQ(namedFeatures(w.frame(), QStringLiteral("text")), 0);

  // The fixed texts' block moves so its lower-left corner is the click.
  w.widget<QPushButton>("btnMoveFrameText")->click();
  ASSERT_EQ(w.d().FGMode, gmMoveFrameText);
  w.form->releaseLeft(click, click);
  // Both begin at the largest value so that the first text lowers them. Here e ends as the
  // smallest X and s as the smallest Y, which together are the lower-left corner of the block.
  int32_t e = INT32_MAX, s = INT32_MAX;
  for (qsizetype i = 0; i < w.d().fTextList->Count(); ++i) {
    e = std::min(e, w.d().fTextList->Items(i)->fPoint.X);
    s = std::min(s, w.d().fTextList->Items(i)->fPoint.Y);
  }
  // The texts' points are kept relative to the frame, so the frame's shift has to be added before
  // they can be compared with a click in board coordinates.
  EXPECT_EQ(TQelPoint(e + w.d().fFrameMove.X, s + w.d().fFrameMove.Y), click);
  EXPECT_EQ(w.d().FGMode, gmNone);

  // "Delete": only the product number stays.
  w.messages.add(mrYes);
  w.widget<QPushButton>("btnDeleteFrameText")->click();
  EXPECT_EQ(w.d().fTextList->Count(), 1);
  EXPECT_EQ(w.d().fTextList->Items(0)->fDCode, 50);

  // Paste openings marked as text and unmarked again.
  const TQelBox paste = w.layerBox(StLayerPasteTop);
  // The drag starts 1 mm outside the paste data's south-west corner and ends a quarter of the way
  // across and up. That catches the openings near this corner without depending on their exact
  // places.
  const TQelPoint from(paste.W - kMm, paste.S - kMm), to(paste.W + paste.GetWidth() / 4, paste.S + paste.GetHeight() / 4);
  w.widget<QRadioButton>("rbMarkTextTop")->click();
  w.widget<QPushButton>("btnMark")->click();
  ASSERT_EQ(w.d().FGMode, gmMarkAsText);
  w.form->releaseLeft(from, to);
  TQelLayerItem* top = StencilLayer(*w.d().StencilBoard, StLayerPasteTop);
  // Looks the set up afresh at each call and gives null without one. A stored pointer would not
  // do, since the set disappears when its last opening is unmarked.
  const auto textSet = [&]() -> TQelSetItem* {
    for (qsizetype i = 0; i < top->FSets.Count(); ++i)
      if (top->FSets.GetItem(i)->Name() == QLatin1String("TextTop")) return top->FSets.GetItem(i);
    return nullptr;
  };
  ASSERT_NE(textSet(), nullptr);
  const qsizetype marked = textSet()->FeatureCount();
  EXPECT_GT(marked, 0);
  EXPECT_TRUE(w.widget<QPushButton>("btnUnmark")->isEnabled());
  // The highlight layer holds one feature for each marked opening, so the two counts must match.
  EXPECT_EQ(StencilLayer(*w.d().StencilBoard, 4097)->FeatureCount(), marked) << "the marked openings are highlighted";
  // A box over bare stencil marks nothing and changes nothing.
  w.d().fIsProductChange = false;
  // 5 mm beyond the north-east corner of the paste layer's whole box, so no opening of the layer
  // can lie there.
  const TQelPoint bare(paste.E + 5 * kMm, paste.N + 5 * kMm);
  w.form->releaseLeft(bare, TQelPoint(bare.X + kMm, bare.Y + kMm));
  EXPECT_FALSE(w.d().fIsProductChange);
  EXPECT_EQ(textSet()->FeatureCount(), marked);
  w.widget<QPushButton>("btnMark")->click();
  w.widget<QPushButton>("btnUnmark")->click();
  ASSERT_EQ(w.d().FGMode, gmUnmarkText);
  // The same drag as for marking, so it catches exactly the openings that were marked and leaves
  // the text set empty.
  w.form->releaseLeft(from, to);
  EXPECT_EQ(textSet(), nullptr) << "the emptied text set goes";
  // With nothing left to unmark the mode ends by itself and its button is disabled, without a
  // second click from the user.
  EXPECT_EQ(w.d().FGMode, gmNone);
  EXPECT_FALSE(w.widget<QPushButton>("btnUnmark")->isEnabled());
}

// Builds step regions in two ways on one layer, tries a stencil too thin for them, then deletes
// them. The region layer, its count and the log carry over from part to part, so each part needs
// the ones before it.
TEST(CreatorSteps, RegionsCreatedByMouseAndFixedSizeAndRemoved) {
  FrameWindow w;
  w.form->InsertPanelExecute(8);
  // The stencil thickness comes first because the list of etch thicknesses is made from it: for
  // 150 it offers 140 down to 50 in steps of 10, below a prompt at index 0.
  w.form->SelectThickness(150);
  auto* list = w.widget<QComboBox>("cbThicknessEtch");
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  EXPECT_EQ(entries, (QStringList{QStringLiteral("Choose thickness of etch area."), "140", "130", "120", "110", "100", "90", "80", "70",
                                  "60", "50"}));
  auto* mark = w.widget<QPushButton>("btnEtchMark");
  // While the list stands on its prompt there is no thickness to etch to, so marking cannot start.
  EXPECT_FALSE(mark->isEnabled());

  // A 100 um region on the bottom stencil etched from the PCB side.
  w.widget<QRadioButton>("rbEtchBot")->click();
  w.widget<QRadioButton>("rbEtchPcb")->click();
  // Entries are found by the thickness stored with them, not by their position, which shifts with
  // the stencil's thickness. setCurrentIndex() does not send activated(), the signal of a user's
  // choice, so the change handler is called by hand afterwards.
  list->setCurrentIndex(list->findData(100));
  w.form->cbThicknessEtchChange();
  ASSERT_TRUE(mark->isEnabled());
  mark->click();
  ASSERT_EQ(w.d().FGMode, gmEtchThickness);
  const TQelBox paste = w.layerBox(StLayerPasteBottom);
  // Opposite corners of a 10 x 5 mm rectangle that begins 1 mm inside the south-west corner of the
  // bottom paste.
  const TQelPoint a(paste.W + kMm, paste.S + kMm), b(paste.W + 11 * kMm, paste.S + 6 * kMm);
  w.form->releaseLeft(a, b);
  // Bottom stencil, PCB side and 100 um together select this layer. It comes into being with the
  // first region drawn, and its file suffix below repeats the same choices.
  TQelLayerItem* region = StencilLayer(*w.d().StencilBoard, 1077);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->FLayerID.FileSuffix(false), QStringLiteral("-pbp100.gbr"));
  // The region has exactly the drawn corners, with nothing added for a line width.
  EXPECT_EQ(region->CalculateBoundingBox(true), TQelBox(a, b));
  EXPECT_EQ(w.d().fEtchLayers, 1);

  // A fixed 5 x 3 mm region whose south-west corner is the click.
  w.widget<QDoubleSpinBox>("seEtchFixX")->setValue(5);
  w.widget<QDoubleSpinBox>("seEtchFixY")->setValue(3);
  w.widget<QRadioButton>("rbEtchRegFixed")->click();
  ASSERT_EQ(w.d().FGMode, gmEtchThicknessFixed);
  const TQelPoint c(10 * kMm, 20 * kMm);
  w.form->releaseLeft(c, c);
  // Side and thickness are unchanged, so the new region joins the first on the same layer, and the
  // pointer taken above still serves.
  EXPECT_EQ(region->FeatureCount(), 2);
  // A click at 10, 20 mm with a size of 5 x 3 mm reaches to 15, 23 mm. Index 1 is the newer of the
  // two regions.
  EXPECT_EQ(region->LastSet()->FFeatures.GetItem(1)->BoundBox, TQelBox(10 * kMm, 20 * kMm, 15 * kMm, 23 * kMm));

  // A stencil thinner than the region is refused.
  auto* thickness = w.widget<QComboBox>("cbThickness");
  // Sent as a user's choice in the list would be. 80 is below the 100 um region that exists, so
  // the choice is refused and both the value and the list fall back to "nothing chosen".
  emit thickness->activated(thickness->findData(80));
  EXPECT_EQ(w.d().fStencilThickness, 0);
  EXPECT_EQ(thickness->currentIndex(), 0);
  EXPECT_TRUE(w.said().last().startsWith(QLatin1String("You have defined etch layers thicker then the selected stencil size.")));
  // The refusal left the thickness at 0, so a valid one is chosen again before the removal is
  // tested.
  w.form->SelectThickness(150);

  // Removing: the only step layer is chosen at once; once empty it goes and creating comes back.
  auto* remove = w.widget<QPushButton>("btnEtchDelete");
  ASSERT_TRUE(remove->isEnabled());
  remove->click();
  ASSERT_EQ(w.d().FGMode, gmEtchDelete);
  // In delete mode the same list offers the existing step layers, and an entry's data is then a
  // layer number, no longer a thickness.
  EXPECT_EQ(list->currentData().toInt(), 1077);
  EXPECT_FALSE(w.widget<QRadioButton>("rbEtchSquee")->isEnabled());
  // With no thickness chosen nothing is removed and nothing logged.
  const qsizetype logCount = w.d().fSelectList->Count();
  list->setCurrentIndex(0);
  // A box of 1000 x 1000 mm around the origin covers both regions, so only the missing choice in
  // the list can keep them from being deleted.
  w.form->releaseLeft(TQelPoint(-500 * kMm, -500 * kMm), TQelPoint(500 * kMm, 500 * kMm));
  EXPECT_EQ(w.said().last(), QStringLiteral("No layer thickness selected. Please select existing "
                                            "etch layer in \"Region thickness\"."));
  EXPECT_EQ(region->FeatureCount(), 2);
  EXPECT_EQ(w.d().fSelectList->Count(), logCount);
  // The mode survives the refusal, so the user can pick a layer and draw the box again, which is
  // what happens next.
  EXPECT_EQ(w.d().FGMode, gmEtchDelete);
  list->setCurrentIndex(list->findData(1077));
  w.form->releaseLeft(TQelPoint(-500 * kMm, -500 * kMm), TQelPoint(500 * kMm, 500 * kMm));
  // Looked up anew because the emptied layer is gone from the board; the region pointer must not
  // be used from here on.
  EXPECT_EQ(StencilLayer(*w.d().StencilBoard, 1077), nullptr);
  EXPECT_EQ(w.d().FGMode, gmNone);
  EXPECT_FALSE(remove->isChecked());
  EXPECT_TRUE(w.widget<QRadioButton>("rbEtchSquee")->isChecked());
  // The last three entries, oldest first. They follow one another directly, so neither the refused
  // thickness nor the refused deletion left an entry between them.
  const QStringList logged{w.d().fSelectList->Items(w.d().fSelectList->Count() - 3)->fSelectType,
                           w.d().fSelectList->Items(w.d().fSelectList->Count() - 2)->fSelectType,
                           w.d().fSelectList->Items(w.d().fSelectList->Count() - 1)->fSelectType};
  EXPECT_EQ(logged, (QStringList{"EtchArea", "EtchAreaFixed", "EtchDelete"}));
}

// Works out with plain box checks which openings a drag touches, then compares the form's result
// with that in both ways of oversizing: one region around them together, and one for each opening.
TEST(CreatorSteps, RegionsAroundTheOpeningsInABox) {
  FrameWindow w;
  w.form->InsertPanelExecute(8);
  w.form->SelectThickness(150);
  w.widget<QRadioButton>("rbEtchTop")->click();
  auto* list = w.widget<QComboBox>("cbThicknessEtch");
  list->setCurrentIndex(list->findData(100));
  w.form->cbThicknessEtchChange();
  w.widget<QRadioButton>("rbEtchRegOverSize")->click();
  w.widget<QDoubleSpinBox>("seEtchOversize")->setValue(0.5);
  w.widget<QPushButton>("btnEtchMark")->click();
  ASSERT_EQ(w.d().FGMode, gmEtchThicknessOver);
  // The openings the drawn box touches, by their own boxes.
  const TQelBox paste = w.layerBox(StLayerPasteTop);
  // Covers the part from a third to half of the paste data in both directions, which lies inside
  // the data and touches several openings.
  const TQelBox drawn(paste.W + paste.GetWidth() / 3, paste.S + paste.GetHeight() / 3, paste.W + paste.GetWidth() / 2,
                      paste.S + paste.GetHeight() / 2);
  // The union takes the full boxes of the openings touched, even those only partly inside, so it
  // can reach beyond the drawn box.
  TQelBox hits = TQelBox::Cleared();
  int count = 0;
  TQelLayerItem* top = StencilLayer(*w.d().StencilBoard, StLayerPasteTop);
  for (qsizetype s = 0; s < top->FSets.Count(); ++s)
    for (qsizetype i = 0; i < top->FSets.GetItem(s)->FeatureCount(); ++i)
      if (const TQelBox b = top->FSets.GetItem(s)->FFeatures.GetItem(i)->BoundBox; drawn.Check(b) != crSeparate) {
        hits.Union(b);
        ++count;
      }
  // With a single opening both ways of oversizing would give one region, and the test could not
  // tell them apart.
  ASSERT_GT(count, 1);
  w.form->releaseLeft(drawn.SW(), drawn.NE());
  TQelLayerItem* region = StencilLayer(*w.d().StencilBoard, ::StepLayerID(true, false, 100));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->FeatureCount(), 1) << "by bound box: one region";
  TQelBox grown = hits;
  // The 0.5 mm typed above, in nanometres.
  grown.Expand(500000);
  EXPECT_EQ(region->CalculateBoundingBox(true), grown);
  EXPECT_EQ(StencilLayer(*w.d().StencilBoard, 4097)->FeatureCount(), 0) << "the selection is cleared";

  // Changing the radio keeps the marking mode running, so the next drag works without another
  // press of the mark button.
  w.widget<QRadioButton>("rbEtchOverObjects")->click();
  ASSERT_EQ(w.d().FGMode, gmEtchThicknessOver);
  w.form->releaseLeft(drawn.SW(), drawn.NE());
  // The one region of the first drag stays, and the second drag over the same openings adds one
  // for each of them.
  EXPECT_EQ(region->FeatureCount(), 1 + count) << "by objects: a grown copy of each opening";
  EXPECT_EQ(w.d().fSelectList->Items(w.d().fSelectList->Count() - 1)->fSelectType, QStringLiteral("EtchAreaOver"));
}

// Describes an array by hand in the panel report, draws one region on the first board and expects
// six, one per board.
TEST(CreatorSteps, ARegionOnTheFirstBoardOfAnArrayIsRepeatedOnEveryBoard) {
  FrameWindow w;
  // A 3 x 2 array of 25 x 35 mm boards, 30 mm and 40 mm apart, inside the data, the first board outlined.
  TPnlRpt& r = w.d().fPanelReport;
  TPnlRptEmbedded board;
  board.Name = QStringLiteral("pcb");
  board.Size = TQelPoint(25 * kMm, 35 * kMm);
  r.Embeddeds = {board};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      TPnlRptInstance inst;
      inst.Name = board.Name;
      // Boards are listed row by row: 0, 30 and 60 mm in X at Y 0, then the same at Y 40 mm. Count
      // and step further down must describe the same grid.
      inst.Location = TQelPoint(i * 30 * kMm, j * 40 * kMm);
      r.Instances.push_back(inst);
    }
  r.InstCnt = TQelPoint(3, 2);
  r.Step = TQelPoint(30 * kMm, 40 * kMm);
  ASSERT_TRUE(r.IsArray());
  w.step()->AddLayerItem(std::make_unique<TQelLayerItem>(4129), QString());
  TQelLayerItem* outline = StencilLayer(*w.d().StencilBoard, 4129);
  // Hidden to begin with, so that finding it visible later shows that the form switched it on.
  outline->FLayerID.SetVisible(false);

  w.form->InsertPanelExecute(8);
  w.form->SelectThickness(150);
  w.widget<QRadioButton>("rbEtchTop")->click();
  auto* list = w.widget<QComboBox>("cbThicknessEtch");
  list->setCurrentIndex(list->findData(100));
  w.form->cbThicknessEtchChange();
  EXPECT_TRUE(outline->FLayerID.Visible) << "shown once a region can be made";
  w.widget<QPushButton>("btnEtchMark")->click();
  // A 10 x 5 mm drag that lies wholly inside the first board's 25 x 35 mm.
  w.form->releaseLeft(TQelPoint(5 * kMm, 5 * kMm), TQelPoint(15 * kMm, 10 * kMm));
  TQelLayerItem* region = StencilLayer(*w.d().StencilBoard, ::StepLayerID(true, false, 100));
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(region->FeatureCount(), 6);
  // The south-west corner is that of the drawn region. The last column is 2 x 30 mm further east,
  // 15 + 60 = 75, and the upper row 40 mm further north, 10 + 40 = 50.
  EXPECT_EQ(region->CalculateBoundingBox(true), TQelBox(5 * kMm, 5 * kMm, 75 * kMm, 50 * kMm));
}

TEST(CreatorSteps, OversizeFromTheLayerListNeedsALayer) {
  FrameWindow w;
  w.form->InsertPanelExecute(8);
  w.form->SelectThickness(150);
  w.widget<QRadioButton>("rbEtchRegOverSize")->click();
  w.widget<QRadioButton>("rbEtchLayerlist")->click();
  // The whole list of messages is compared, so this must be the one message and choosing the
  // oversize mode before it must be silent.
  EXPECT_EQ(w.said(), QStringList{QStringLiteral("Please select a layer containing the objects for etch oversize, from the dropdown list.")});
}

// Feeds link names to the caption's handler and collects the addresses it would open.
TEST(CreatorLinks, RatioCaptionsOpenTheManualsPages) {
  FrameWindow w;
  QStringList opened;
  // Replaced before the first click, so the addresses land in the list and no browser is started.
  w.form->openLink = [&opened](const QString& url) { opened << url; };
  w.form->labAspectLinkClick(QStringLiteral("RATIOS"));
  w.form->labAspectLinkClick(QStringLiteral("FINISH"));
  w.form->labAspectLinkClick(QStringLiteral("OTHER"));
  // Three clicks but two addresses: a link name the handler does not know is ignored.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened[0].endsWith(QLatin1String("/ratios")));
  EXPECT_TRUE(opened[1].endsWith(QLatin1String("/finishes")));
  // The name in the caption's link has to equal the one the handler compares with, or the caption
  // would be dead while the calls above still passed.
  EXPECT_TRUE(w.widget<QLabel>("labAspect")->text().contains(QLatin1String("href=\"RATIOS\"")));
}

// Both sides share one mode, so releasing one button must keep it alive for the other and show
// just what belongs to that side.
TEST(CreatorReduction, PotentialErrorsModeEndsOnlyWithBothButtonsUp) {
  FrameWindow w;
  // The layers used below are dereferenced without a check, so they have to exist before the pads
  // are added.
  w.d().EnsureWorkLayers();
  // One opening on the top side and two on the bottom. The unequal numbers let the highlight count
  // tell the sides apart: 1 for top, 2 for bottom, 3 for both.
  addPad(*StencilLayer(*w.d().StencilBoard, 2062), TQelPoint(kMm, kMm), kMm);
  addPad(*StencilLayer(*w.d().StencilBoard, 2063), TQelPoint(3 * kMm, kMm), kMm);
  addPad(*StencilLayer(*w.d().StencilBoard, 2063), TQelPoint(5 * kMm, kMm), kMm);
  // Switched on by hand before the panel goes up, because click() on a disabled button has no
  // effect.
  w.d().controls.errorsTopEnabled = w.d().controls.errorsBotEnabled = true;
  w.form->InsertPanelExecute(3);
  auto* top = w.widget<QPushButton>("btnErrorsTop");
  auto* bottom = w.widget<QPushButton>("btnErrorsBot");
  top->click();
  bottom->click();
  ASSERT_EQ(w.d().FGMode, gmShowReductionBugs);
  top->click();
  EXPECT_EQ(w.d().FGMode, gmShowReductionBugs) << "the bottom button is still down";
  EXPECT_EQ(StencilLayer(*w.d().StencilBoard, 4097)->FeatureCount(), 2) << "the bottom side's openings";
  bottom->click();
  EXPECT_EQ(w.d().FGMode, gmNone);
}

// Checks two effects of the side radios together: where the view goes, and whether the outline of
// the first board is shown.
TEST(CreatorFiducials, SideRadioZoomsToTheFiducialsAndPanelsShowTheFirstBoard) {
  FrameWindow w;
  CreatorDesigner& d = w.d();
  // A top fiducial inside the paste data, and the view somewhere else.
  const TQelBox paste = w.layerBox(StLayerPasteTop);
  w.step()->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerFiducialsTop), QString());
  addPad(*StencilLayer(*d.StencilBoard, StLayerFiducialsTop), paste.GetCenter(), kMm);
  // Far away from the data, so the radio has a reason to move the view.
  w.form->viewer()->Viewer()->SetZoomBox(TQelBox(-900 * kMm, -900 * kMm, -800 * kMm, -800 * kMm));
  // A panel of two boards with the first one outlined.
  d.fPanelReport.InstCnt = TQelPoint(2, 1);
  w.step()->AddLayerItem(std::make_unique<TQelLayerItem>(4129), QString());
  TQelLayerItem* instance = StencilLayer(*d.StencilBoard, 4129);
  instance->FLayerID.SetVisible(false);

  w.form->InsertPanelExecute(4);
  w.widget<QRadioButton>("rbPasteTopFid")->click();
  ASSERT_EQ(d.FGMode, gmSelectFiducials);
  const TQelBox fid = w.layerBox(StLayerFiducialsTop);
  // The fiducial sits in the centre of the paste data, so a zoom to the whole paste layer would
  // surround it as well. The width comparison is what separates the two.
  EXPECT_TRUE(d.zoomBox.Check(fid) == crSurrounds && d.zoomBox.GetWidth() < paste.GetWidth())
      << "zoomed to the fiducials, not to the whole paste layer";
  EXPECT_TRUE(instance->FLayerID.Visible);
  w.form->InsertPanelExecute(7);
  w.widget<QRadioButton>("rbDelTop")->click();
  EXPECT_TRUE(instance->FLayerID.Visible);
  w.form->InsertPanelExecute(1);
  EXPECT_FALSE(instance->FLayerID.Visible) << "no mode, no outline";
}

// "Edit selection" on the inferred fiducials: the candidate buttons wait while the row is up;
// Cancel moves nothing and keeps the candidates; Accept makes fiducials of what is still
// highlighted and forgets the side's candidates, the openings taken out of the highlight staying.
TEST(CreatorFiducials, EditSelectionAcceptsWhatStaysHighlightedAndCancelMovesNothing) {
  FrameWindow w;
  CreatorDesigner& d = w.d();
  // Whatever was inferred from the loaded board is dropped, so the counts below concern the three
  // candidates made here.
  d.fPosFidList.Clear();
  d.fPanelFidList.Clear();
  TQelLayerItem& top = *StencilLayer(*d.StencilBoard, StLayerPasteTop);
  const TQelPoint a(-40 * kMm, -40 * kMm), b(-20 * kMm, -40 * kMm), c(-40 * kMm, -60 * kMm);
  addPad(top, a, kMm);
  addPad(top, b, kMm);
  addPad(*StencilLayer(*d.StencilBoard, StLayerPasteBottom), c, kMm);
  // Finds a feature by its exact location, first match, or null when there is none or no layer.
  // The three pads stand at different points, so the location is enough to identify them.
  const auto featureAt = [](TQelLayerItem* l, TQelPoint p) -> TQelFeature* {
    for (qsizetype s = 0; l && s < l->SetCount(); ++s)
      for (qsizetype i = 0; i < l->FSets.GetItem(s)->FeatureCount(); ++i)
        if (l->FSets.GetItem(s)->FFeatures.GetItem(i)->Location() == p)
          return l->FSets.GetItem(s)->FFeatures.GetItem(i);
    return nullptr;
  };
  // A candidate refers to its opening by the feature's ID, so the pads have to be on the layer
  // before the candidates are made.
  for (const TQelPoint p : {a, b})
    d.fPosFidList.Add(std::make_unique<TStFiducialItem>(p, featureAt(&top, p)->ID(), true, 1, kMm));
  d.fPosFidList.Add(std::make_unique<TStFiducialItem>(
      c, featureAt(StencilLayer(*d.StencilBoard, StLayerPasteBottom), c)->ID(), false, 1, kMm));
  const qsizetype openings = top.FeatureCount();
  w.form->InsertPanelExecute(4);
  // The candidate lists were filled directly, past the form, so captions and button states are
  // brought up to date by hand.
  d.UpdateFiducialCaptions();
  w.form->syncControls();

  auto* possTop = w.widget<QPushButton>("btnShowAssumedFiducialsTop");
  auto* possBot = w.widget<QPushButton>("btnShowAssumedFiducialsBot");
  QWidget* row = w.form->control(QStringLiteral("pnlEditSelectionFid"));
  // Opens the row as a user would: press the top button, then take "Edit selection" from its menu.
  // A failing ASSERT inside returns from the lambda only, and the test goes on after the call.
  const auto editSelection = [&] {
    possTop->click();
    ASSERT_EQ(d.FGMode, gmShowPossFiducialsTop);
    // The two top candidates are highlighted and the bottom one is not.
    ASSERT_EQ(StencilLayer(*d.StencilBoard, 4097)->FeatureCount(), 2);
    auto* menu = w.form->findChild<QMenu*>(QStringLiteral("popPossibleFiducialsTop"));
    ASSERT_NE(menu, nullptr);
    menu->hide();
    QAction* edit = nullptr;
    for (QAction* act : menu->actions())
      if (act->text() == QStringLiteral("Edit selection")) edit = act;
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    EXPECT_TRUE(row->isVisibleTo(w.form.get()));
    for (const char* name :
         {"btnShowAssumedFiducialsTop", "btnShowAssumedFiducialsBot", "btnFidsSetPanelFidsTop", "btnFidsSetPanelFidsBot"})
      EXPECT_FALSE(w.widget<QPushButton>(name)->isEnabled()) << name;
    EXPECT_EQ(d.fSelectList->Items(d.fSelectList->Count() - 1)->fSelectType,
              QStringLiteral("Edit possible fiducials."));
  };

  editSelection();
  w.widget<QPushButton>("btnFidsCancel")->click();
  EXPECT_FALSE(row->isVisibleTo(w.form.get()));
  EXPECT_EQ(d.FGMode, gmNone);
  // The count includes the two added pads, so it would drop if Cancel had turned one of them into
  // a fiducial.
  EXPECT_EQ(top.FeatureCount(), openings);
  EXPECT_EQ(w.layerBox(StLayerFiducialsTop), TQelBox::Cleared()) << "nothing made a fiducial";
  EXPECT_EQ(d.fPosFidList.CountSide(true), 2);
  EXPECT_TRUE(possTop->isEnabled() && possBot->isEnabled());
  EXPECT_EQ(StencilLayer(*d.StencilBoard, 4097)->FeatureCount(), 0);

  // Passing the same checks a second time, the two highlighted candidates among them, shows that
  // Cancel left everything ready for another start.
  editSelection();
  // The user takes the second candidate out of the highlight.
  TQelLayerItem* highlight = StencilLayer(*d.StencilBoard, 4097);
  ASSERT_NE(featureAt(highlight, b), nullptr);
  for (qsizetype s = 0; s < highlight->SetCount(); ++s) {
    TQelListFeature& fs = highlight->FSets.GetItem(s)->FFeatures;
    // Runs backwards because deleting an item moves the later ones down; going forwards would skip
    // the one after it.
    for (qsizetype i = fs.Count() - 1; i >= 0; --i)
      if (fs.GetItem(i)->Location() == b) fs.Delete(i);
  }
  highlight->CalculateBoundingBox(true);
  ASSERT_EQ(highlight->FeatureCount(), 1);
  w.widget<QPushButton>("btnFidsAcceptSelection")->click();
  EXPECT_FALSE(row->isVisibleTo(w.form.get()));
  EXPECT_EQ(d.FGMode, gmNone);
  TQelLayerItem* fids = StencilLayer(*d.StencilBoard, StLayerFiducialsTop);
  ASSERT_NE(fids, nullptr);
  ASSERT_EQ(fids->FeatureCount(), 1);
  EXPECT_NE(featureAt(fids, a), nullptr);
  EXPECT_EQ(featureAt(&top, a), nullptr) << "the fiducial left the paste data";
  EXPECT_NE(featureAt(&top, b), nullptr) << "taken out of the highlight, it stays an opening";
  EXPECT_EQ(d.fFidTopCnt, 1);
  EXPECT_EQ(d.fPosFidList.CountSide(true), 0);
  // Accepting on the top side settles that side alone, including the candidate that was not
  // accepted; the bottom candidate remains on offer.
  EXPECT_EQ(d.fPosFidList.CountSide(false), 1) << "the other side keeps its candidates";
  EXPECT_EQ(possTop->text(), QStringLiteral("Show assumed fiducials top side (0)"));
  EXPECT_FALSE(possTop->isEnabled()) << "no candidate left on that side";
  EXPECT_TRUE(possBot->isEnabled());
  EXPECT_TRUE(d.fIsProductChange);
}

// In the modes that place something of a known size the outline of that size follows the pointer
// (only the last one shows) and goes when the pointer leaves the image.
TEST(CreatorOutline, PlacingModesDrawTheirOutlineAtThePointerAndEraseItOnLeaving) {
  FrameWindow w;
  w.choose(2);
  w.typeSize(QStringLiteral("300"), QStringLiteral("250"));
  TQelViewer* v = w.form->viewer()->Viewer();
  QWidget* img = w.form->viewer()->Img()->img;
  // The enter event is built and sent directly, so it arrives at once and does not depend on where
  // the real pointer is.
  const auto enter = [&] {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), img->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(img, &e);
  };
  const auto leave = [&] {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(img, &e);
  };
  // The size on screen of a length in nanometres.
  const auto px = [&](int32_t nm) {
    return std::abs(v->StepToScreenCoordinates(TQelPoint(nm, 0)).x() -
                    v->StepToScreenCoordinates(TQelPoint(0, 0)).x());
  };
  // The second point is to the right of the first, so an outline left behind at the first would
  // start at 200 and not at 500 and show up in the left edge below.
  const QPoint p1(200, 300), p2(500, 400);
  // Compares the picture before the pointer enters with the one after two moves, checks the
  // changed area against the expected size, and then lets the pointer leave.
  const auto drawnAt = [&](const char* what, int32_t width, int32_t height) {
    SCOPED_TRACE(what);
    // The mode may have listed new layers; let the window lay itself out before the picture is kept.
    QApplication::processEvents();
    // A copy is needed, since the viewer goes on drawing into its own picture.
    const QImage before = v->Picture().copy();
    enter();
    QTest::mouseMove(img, p1);
    QTest::mouseMove(img, p2);
    const QRect drawn = viewertest::changedPixels(before, v->Picture());
    ASSERT_FALSE(drawn.isEmpty()) << "no outline drawn";
    EXPECT_EQ(drawn.left(), p2.x()) << "the outline at the pointer, the one before erased";
    // An outline from one pixel column to another n columns further covers n + 1 pixels; the
    // tolerance of 2 absorbs rounding of the scaled corners.
    EXPECT_NEAR(drawn.width(), px(width) + 1, 2);
    EXPECT_NEAR(drawn.height(), px(height) + 1, 2);
    EXPECT_TRUE(drawn.contains(p2));
    leave();
    EXPECT_TRUE(viewertest::changedPixels(before, v->Picture()).isEmpty())
        << "the outline stays after leaving";
  };

  // A fixed 5 x 3 mm step region grows north-east from the pointer.
  w.form->InsertPanelExecute(8);
  w.form->SelectThickness(150);
  w.widget<QRadioButton>("rbEtchBot")->click();
  w.widget<QRadioButton>("rbEtchPcb")->click();
  auto* list = w.widget<QComboBox>("cbThicknessEtch");
  list->setCurrentIndex(list->findData(100));
  w.form->cbThicknessEtchChange();
  w.widget<QDoubleSpinBox>("seEtchFixX")->setValue(5);
  w.widget<QDoubleSpinBox>("seEtchFixY")->setValue(3);
  w.widget<QPushButton>("btnEtchMark")->click();
  w.widget<QRadioButton>("rbEtchRegFixed")->click();
  ASSERT_EQ(w.d().FGMode, gmEtchThicknessFixed);
  drawnAt("fixed region", 5 * kMm, 3 * kMm);
  {
    // The mode stays for the next region: the picture drawn after a click has no outline yet, and
    // the view stays where it is.
    enter();
    QTest::mouseMove(img, p1);
    QTest::mouseClick(img, Qt::LeftButton, {}, p1);
    // Lets the pending repaint after the click finish, so the copy shows the new region and a
    // later difference comes from the outline alone.
    QApplication::processEvents();
    const QImage after = v->Picture().copy();
    const TQelBox zoom = v->ZoomBox();
    QTest::mouseMove(img, p2);
    EXPECT_EQ(viewertest::changedPixels(after, v->Picture()).left(), p2.x());
    // The zoom box would shift if the viewer still took the button for pressed and treated the
    // move as a drag.
    EXPECT_EQ(v->ZoomBox(), zoom) << "a move after the click is no pan";
    leave();
  }
  // Releases the step mode's button before the text panel takes over.
  w.widget<QPushButton>("btnEtchMark")->click();

  // The free text is measured when the pointer comes in, 4 mm high.
  w.form->InsertPanelExecute(6);
  w.edit("edtFreeText")->setText(QStringLiteral("LOT 7"));
  w.widget<QPushButton>("btnPlaceText")->click();
  ASSERT_EQ(w.d().FGMode, gmPlaceText);
  // Measured at the origin, because only the width and height are used; the position comes from
  // the pointer.
  const TQelBox text = TQelFeTextItem::PreCalculateBoundingBox(
      TQelPoint(0, 0), QStringLiteral("LOT 7"), 4000000, 0.0f, false);
  drawnAt("free text", text.GetWidth(), text.GetHeight());
}

// The side radios of the delete, width/height and split boxes show exactly that side's contour,
// copper, paste and selection, and zoom to the paste only from a view elsewhere or wider than it.
TEST(CreatorEditing, SideRadiosShowTheirSideAndZoomOnlyWhenNeeded) {
  FrameWindow w;
  CreatorDesigner& d = w.d();
  TQelViewer* v = w.form->viewer()->Viewer();
  // "Select opening" without a side takes the top side's paste, as its radio does.
  w.form->InsertPanelExecute(5);
  // Makes sure that the radio is not set yet, so finding it checked afterwards is the button's
  // doing.
  ASSERT_FALSE(w.widget<QRadioButton>("rbWHTop")->isChecked());
  w.widget<QPushButton>("btnWHSelect")->click();
  EXPECT_EQ(d.FGMode, gmEditWidthHeight);
  EXPECT_TRUE(w.widget<QRadioButton>("rbWHTop")->isChecked());
  EXPECT_FALSE(StencilLayer(*d.StencilBoard, StLayerPasteBottom)->FLayerID.Visible);
  const struct {
    int panel;
    const char* radio;
    TGraphicsMode mode;
    bool top;
  } cases[] = {{7, "rbDelTop", gmDeleteObjects, true},
               {7, "rbDelBot", gmDeleteObjects, false},
               {5, "rbWHTop", gmEditWidthHeight, true},
               {5, "rbSplitFeatBot", gmSplitFeatures, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio);
    const int32_t paste = c.top ? StLayerPasteTop : StLayerPasteBottom;
    const TQelBox box = w.layerBox(paste);
    const TQelPoint mid = box.GetCenter();
    w.form->InsertPanelExecute(c.panel);
    // Three starting views for each radio: away from the paste, a 2 mm square at its centre, and
    // 500 mm wider than it on each side. The middle one alone must be left as it is.
    const struct {
      const char* view;
      TQelBox zoom;
      bool zooms;
    } views[] = {{"elsewhere", TQelBox(-900 * kMm, -900 * kMm, -800 * kMm, -800 * kMm), true},
                 {"into the paste", TQelBox(mid.X - kMm, mid.Y - kMm, mid.X + kMm, mid.Y + kMm), false},
                 {"wider than the paste", TQelBox(box.W - 500 * kMm, box.S - 500 * kMm, box.E + 500 * kMm, box.N + 500 * kMm), true}};
    for (const auto& view : views) {
      SCOPED_TRACE(view.view);
      v->SetZoomBox(view.zoom);
      // In the second and third round the radio is already checked; click() still sends clicked(),
      // so its handler runs again for the new view.
      w.widget<QRadioButton>(c.radio)->click();
      ASSERT_EQ(d.FGMode, c.mode);
      if (view.zooms) {
        EXPECT_EQ(d.zoomBox.Check(box), crSurrounds);
        // Surrounding the paste would also be true of the wide view that was there before. The
        // limit of twice the paste's width proves that the view closed in.
        EXPECT_LT(d.zoomBox.GetWidth(), box.GetWidth() * 2);
      } else {
        // A cleared box means that this click asked for no zoom, so the result of the previous
        // round must not linger here.
        EXPECT_EQ(d.zoomBox, TQelBox::Cleared()) << "the view stays";
      }
    }
    QList<int32_t> shown;
    for (qsizetype i = 0; i < w.step()->FLayers.Count(); ++i) {
      const TQelLayerID& id = w.step()->FLayers.GetItem(i)->FLayerID;
      // Looks at the layers numbered below 2048 and the selection layer; others may be visible
      // without affecting the comparison.
      if (id.Visible && (id.ID < 2048 || id.ID == 4097)) shown << id.ID;
    }
    std::sort(shown.begin(), shown.end());
    QList<int32_t> expected{StLayerContour, c.top ? 1280 : 1281, paste, 4097};
    // Layers that this board does not have cannot be shown, so they are taken out of the
    // expectation. Both lists are sorted, as the order of the layers does not matter here.
    expected.removeIf([&](int32_t id) { return !StencilLayer(*d.StencilBoard, id); });
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    if (c.mode == gmSplitFeatures) {
      EXPECT_EQ(d.FSelectMode, smSelectOne) << "a split takes one opening kind";
      EXPECT_TRUE(w.widget<QAbstractButton>("rowSplit4")->isChecked());
      EXPECT_FALSE(d.controls.largePadsTopChecked) << "the pad sizes of the same side";
    }
  }
}

// "Clear highlights" empties and hides the selection; a select button pressed while an adjustment
// row is focused ends that row's highlight.
TEST(CreatorSelection, ClearHighlightsAndASelectButtonEndHighlights) {
  FrameWindow w;
  CreatorDesigner& d = w.d();
  d.EnsureWorkLayers();
  TQelLayerItem* selection = StencilLayer(*d.StencilBoard, 4097);
  // A highlight to be cleared; without it the count of 0 below would hold even if the action did
  // nothing.
  addPad(*selection, w.layerBox(StLayerPasteTop).GetCenter(), kMm);
  selection->FLayerID.SetVisible(true);
  w.form->findChild<QAction*>(QStringLiteral("btnUnhighlight"))->trigger();
  EXPECT_EQ(selection->FeatureCount(), 0);
  EXPECT_FALSE(selection->FLayerID.Visible);

  w.form->InsertPanelExecute(7);
  w.widget<QRadioButton>("rbDelTop")->click();
  ASSERT_EQ(d.FGMode, gmDeleteObjects);
  auto* tree = w.widget<QTreeWidget>("trAdjustments");
  {
    // Keeps the tree silent while a row is added and selected, so no handler reacts to it. The
    // block ends with these braces, and the tree's signals work again for the click that follows.
    const QSignalBlocker hold(tree);
    auto* row = new QTreeWidgetItem(tree, {QStringLiteral("-10 %")});
    tree->setCurrentItem(row);
    row->setSelected(true);
  }
  // Stands in for the highlight that belongs to the selected row.
  addPad(*selection, w.layerBox(StLayerPasteTop).GetCenter(), kMm);
  auto* similar = w.widget<QAbstractButton>("rowDelete1");
  similar->click();
  EXPECT_EQ(d.FSelectMode, smSelectSimilar);
  EXPECT_EQ(selection->FeatureCount(), 0) << "the row's highlight is gone";
  // Both the current item and the selection are checked, since a tree keeps them separately and
  // clearing one does not clear the other.
  EXPECT_EQ(tree->currentItem(), nullptr);
  EXPECT_TRUE(tree->selectedItems().isEmpty());
}

// "Quick help" opens the manual's stencil page of the panel shown; with no panel, the page itself.
TEST(CreatorHelp, QuickHelpOpensThePageOfThePanelShown) {
  FrameWindow w;
  QStringList opened;
  w.form->openLink = [&opened](const QString& url) { opened << url; };
  QAction* quick = w.form->findChild<QAction*>(QStringLiteral("HelpQuick"));
  ASSERT_NE(quick, nullptr);
  w.form->InsertPanelExecute(4);
  quick->trigger();
  w.form->InsertPanelExecute(9);
  quick->trigger();
  // Set by hand to the state in which no panel is shown.
  w.d().fHelpState = 0;
  quick->trigger();
  // The addresses are compared in the order of the three triggers, so a page opened twice or out
  // of turn fails too.
  EXPECT_EQ(opened, (QStringList{QStringLiteral("https://manual.invalid/modules/stencil/fiducial"),
                                 QStringLiteral("https://manual.invalid/modules/stencil/transfer"),
                                 QStringLiteral("https://manual.invalid/modules/stencil")}));
}
