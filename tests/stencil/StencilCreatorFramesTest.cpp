// The creator window's Frame panel offscreen on the protel-pnp board: library, generic, campaign
// and registration-system frames, the size fields, a frame taken from the data and given back,
// "Define a frame" and the frame manager's hook.
#include "ScopedUserFormat.h"
#include "StencilCreatorFrameWindow.h"
#include "backend/BackendFixture.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmLumethZIV.h"
#include "board/QelFeSegment.h"
#include "platform/IniFile.h"
#include "stencil/dlgStencilOptions.h"
#include "stencil/uStencilFrameManager.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilLoad.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <utility>

using namespace stenciltest;

TEST(CreatorFrames, LibraryFrameLoadsAroundTheDataWithItsTextsThicknessAndReduction) {
  FrameWindow w;
  ScriptedMessages& messages = w.messages;
  ASSERT_TRUE(w.d().fisPT && w.d().fisPB);
  const TQelPoint data = w.d().GetDataBox(false).GetCenter();
  messages.add(mrOk);  // the reduced openings' deviation warning of the adopted -10 %
  w.choose(kLibrary);
  ASSERT_NE(w.frame(), nullptr) << w.said().join('|').toStdString();
  EXPECT_TRUE(w.d().fisFrame);
  const TQelBox f = w.frameBox();
  EXPECT_NEAR(f.GetWidth(), 400 * kMm, 20000);
  EXPECT_NEAR(f.GetHeight(), 300 * kMm, 20000);
  // Centre mode without offsets: the data's centre is the frame's, and the usable area moved along.
  EXPECT_NEAR(f.GetCenter().X, data.X, 2);
  EXPECT_NEAR(f.GetCenter().Y, data.Y, 2);
  TQelLayerItem* keepIn = StencilLayer(*w.d().StencilBoard, StLayerKeepIn);
  ASSERT_NE(keepIn, nullptr);
  EXPECT_NEAR(keepIn->CalculateBoundingBox(false).GetCenter().X, f.GetCenter().X, 2);
  // Texts at the two marks, the frame's thickness and its default reduction taken.
  ASSERT_TRUE(w.d().fTextList);
  EXPECT_EQ(w.d().fTextList->Count(), 2);
  EXPECT_EQ(w.d().fStencilThickness, 150);
  EXPECT_EQ(w.d().fGlobalAdjust, -10);
  EXPECT_EQ(w.edit("edtSizeX")->text(), QStringLiteral("400"));
  EXPECT_TRUE(w.edit("edtSizeX")->isReadOnly());
  EXPECT_FALSE(w.form->findChild<QComboBox*>(QStringLiteral("cbType"))->isEnabled());
  EXPECT_EQ(w.form->viewer()->ExtraText(0), QStringLiteral("Frame chosen: Library 400x300"));
  ASSERT_EQ(w.said().size(), 1) << w.said().join('|').toStdString();
  EXPECT_TRUE(w.said().first().startsWith(QLatin1String("It seems that some of the reduced pads vary")));

  // A read-only size field left changes nothing.
  w.typeSize(QStringLiteral("999"), QStringLiteral("999"));
  EXPECT_NEAR(w.frameBox().GetWidth(), 400 * kMm, 20000);

  // Again with a thickness and another global reduction chosen: the thickness stays, and "No"
  // keeps the reduction.
  w.form->SelectThickness(120);
  w.d().fGlobalAdjust = -5;
  messages.add(mrNo);
  w.choose(1);
  w.choose(kLibrary);
  EXPECT_EQ(w.d().fStencilThickness, 120);
  EXPECT_EQ(w.d().fGlobalAdjust, -5);
  ASSERT_FALSE(w.said().isEmpty());
  EXPECT_TRUE(w.said().last().startsWith(QLatin1String("The default global reduction is set to -10%, and the current global "
                                                               "reduction is set to -5%.")))
      << w.said().last().toStdString();
}

// A library frame's stored size reads in the size fields in the user's number format: a fixed
// decimal comma, then the system's own (ctest runs this again under a German locale).
TEST(CreatorFrames, LibraryFrameSizeInTheUsersNumberFormat) {
  inCommaAndSystemFormats([&] {
    FrameWindow w;
    w.form->fFList.Add(std::make_unique<TStencilFrame>(51, 0, 150, -1, 1, 400.5, 300.25, QStringLiteral("Library odd size"),
                                                       QString(), true, false, false));
    w.form->FillFrameTree(false);
    w.choose(51);
    ASSERT_NE(w.frame(), nullptr) << w.said().join('|').toStdString();
    EXPECT_EQ(w.edit("edtSizeX")->text(), ScopedUserFormat::inUserFormat(QStringLiteral("400.5")));
    EXPECT_EQ(w.edit("edtSizeY")->text(), ScopedUserFormat::inUserFormat(QStringLiteral("300.25")));
  });
}

// A library frame whose file does not come places nothing: the frame before it is gone as well,
// and the status says no frame is chosen rather than naming the one that failed.
TEST(CreatorFrames, FrameWhoseFileDoesNotComeIsNoChoice) {
  FrameWindow w;
  w.genericFrame(QStringLiteral("250"), QStringLiteral("200"));
  ASSERT_TRUE(w.d().fisFrame);
  EXPECT_EQ(w.form->viewer()->ExtraText(0), QStringLiteral("Frame chosen: Generic"));
  w.frameFile.clear();
  w.choose(kLibrary);
  EXPECT_FALSE(w.d().fisFrame);
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(w.form->viewer()->ExtraText(0), QStringLiteral("Frame chosen: None"));
  EXPECT_TRUE(w.said().isEmpty()) << w.said().join('|').toStdString();  // the download tells its own errors
  // Given its file, the same row is the choice it says.
  w.frameFile = libraryFrameFile();
  w.messages.add(mrOk);  // the reduced openings' deviation warning of the adopted -10 %
  w.choose(kLibrary);
  EXPECT_TRUE(w.d().fisFrame);
  EXPECT_EQ(w.form->viewer()->ExtraText(0), QStringLiteral("Frame chosen: Library 400x300"));
}

TEST(CreatorFrames, GenericFrameSizesFromTheFields) {
  const struct {
    const char* x;
    const char* y;
    int64_t width;  // 0: no frame
    const char* message;
  } cases[] = {
      {"250,5", "200", 250500000, ""},
      {"250.5", "200", 250500000, ""},
      {"abc", "200", 0, "Value for x not a valid number."},
      {"250", "2500", 0, "Value for y not a valid number."},  // beyond 2 m: no 32-bit frame
      {"", "200", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    FrameWindow w;
    w.choose(1);
    EXPECT_EQ(w.frame(), nullptr) << "empty fields make no frame";
    EXPECT_TRUE(w.form->infoText().contains(QLatin1String("Type size for generic frame")));
    EXPECT_FALSE(w.edit("edtSizeX")->isReadOnly());
    w.typeSize(QString::fromLatin1(c.x), QString::fromLatin1(c.y));
    if (c.width == 0) {
      EXPECT_EQ(w.frame(), nullptr);
      EXPECT_FALSE(w.d().fisFrame);
    } else {
      ASSERT_NE(w.frame(), nullptr);
      EXPECT_NEAR(w.frameBox().GetWidth(), c.width, 20000);
      EXPECT_NEAR(w.frameBox().GetHeight(), 200 * kMm, 20000);
      EXPECT_EQ(w.d().fTextList->Count(), 1) << "the generic frame carries the product number only";
    }
    if (c.width != 0) {  // a frame without its own thickness asks for one next
      EXPECT_TRUE(w.form->infoText().contains(QLatin1String("Choose thickness for stencil."))) << w.form->infoText().toStdString();
    }
    EXPECT_EQ(w.said().join('|'), QString::fromLatin1(c.message));
  }
}

TEST(CreatorFrames, CampaignFrameIsTheDataSizePlusTwoCentimetresAtMost200x150) {
  FrameWindow w;
  ScriptedMessages& messages = w.messages;
  w.choose(kCampaign);
  ASSERT_NE(w.frame(), nullptr) << w.said().join('|').toStdString();
  ASSERT_EQ(w.said().size(), 1);
  EXPECT_TRUE(w.said().first().startsWith(QLatin1String("This frame will automatically set the stencil size")));
  const TQelBox board = w.d().fisOutline ? w.contourBox() : w.d().GetDataBox(false);
  EXPECT_EQ(w.edit("edtSizeX")->text(), mm(board.GetWidth() + 20 * kMm));
  EXPECT_EQ(w.edit("edtSizeY")->text(), mm(board.GetHeight() + 20 * kMm));
  EXPECT_EQ(w.d().fTextList->Count(), 4) << "number, article, name and company";
  EXPECT_EQ(w.form->findChild<QComboBox*>(QStringLiteral("cbType"))->currentData().toInt(), 0);

  // A typed size beyond the frame's limit: accepted clamped, or refused.
  messages.add(mrYes);
  w.typeSize(QStringLiteral("300"), QStringLiteral("100"));
  EXPECT_EQ(w.edit("edtSizeX")->text(), mm(200 * kMm));
  EXPECT_EQ(w.edit("edtSizeY")->text(), mm(100 * kMm));
  EXPECT_NEAR(w.frameBox().GetWidth(), 200 * kMm, 20000);
  messages.add(mrNo);
  w.typeSize(QStringLiteral("300"), QStringLiteral("100"));
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(w.tree()->currentItem(), nullptr) << "an invalid campaign size leaves the list";
}

TEST(CreatorFrames, RegistrationFrameAroundTwoToolingHoles) {
  FrameWindow w;
  const auto hole = [](int32_t x, int32_t y, int32_t dia) {
    TPnlRptHole h;
    h.Location = TQelPoint(x, y);
    h.Dia = dia;
    return h;
  };
  const TQelBox board = w.d().fisOutline ? w.contourBox() : w.d().GetDataBox(false);
  // Two 3 mm holes on a vertical line left of the board.
  const int32_t x = board.W - 10 * kMm;
  w.d().fPanelReport.Holes = {hole(x, board.S + 20 * kMm, 3 * kMm), hole(x, board.S + 40 * kMm, 3 * kMm), hole(0, 0, 2 * kMm)};
  w.choose(kRegistration);
  ASSERT_NE(w.frame(), nullptr) << w.said().join('|').toStdString();
  EXPECT_EQ(w.edit("edtSizeY")->text(), mm(board.GetHeight() + 40 * kMm));
  EXPECT_NEAR(w.frameBox().GetHeight(), board.GetHeight() + 40 * kMm, 20000);
  // The frame-edge placement the registration system asks for.
  const StencilDesignerControls& c = w.d().controls;
  EXPECT_FALSE(c.placeCenter);
  EXPECT_FALSE(c.toFarthestEdge);
  EXPECT_TRUE(c.dualHorizontal);
  EXPECT_TRUE(c.swapChecked);
  EXPECT_EQ(w.d().placementEntries.frameTopMm, 48);
  // Two 5 mm registration pads 30 mm left of the holes on each side's paste.
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) {
    TQelLayerItem* paste = StencilLayer(*w.d().StencilBoard, id);
    TQelSetItem* pads = paste->LastSet();
    ASSERT_EQ(pads->FeatureCount(), 2) << id;
    EXPECT_EQ(pads->Name(), QStringLiteral("SolderPasteTop"));
    EXPECT_EQ(pads->FFeatures.GetItem(0)->BoundBox.GetWidth(), 5 * kMm);
  }
  EXPECT_TRUE(w.said().isEmpty()) << w.said().join('|').toStdString();

  // The arrangement follows the holes' side: beside each other for holes left or right of the
  // board, one above the other for holes above or below; swapped for holes left or above.
  const struct {
    TPnlRptHole h0, h1;
    bool horizontal, swap;
  } sides[] = {
      {hole(board.E + 10 * kMm, board.S + 20 * kMm, 3 * kMm),
       hole(board.E + 10 * kMm, board.S + 40 * kMm, 3 * kMm), true, false},
      {hole(board.W + 20 * kMm, board.N + 10 * kMm, 3 * kMm),
       hole(board.W + 40 * kMm, board.N + 10 * kMm, 3 * kMm), false, true},
      {hole(board.W + 20 * kMm, board.S - 10 * kMm, 3 * kMm),
       hole(board.W + 40 * kMm, board.S - 10 * kMm, 3 * kMm), false, false},
  };
  for (const auto& side : sides) {
    w.d().fPanelReport.Holes = {side.h0, side.h1};
    w.choose(1);
    w.choose(kRegistration);
    ASSERT_NE(w.frame(), nullptr);
    EXPECT_EQ(c.dualHorizontal, side.horizontal) << side.h0.Location.X << "," << side.h0.Location.Y;
    EXPECT_EQ(c.swapChecked, side.swap) << side.h0.Location.X << "," << side.h0.Location.Y;
  }

  // A third 3 mm hole: no frame.
  w.d().fPanelReport.Holes.push_back(hole(x, board.S + 60 * kMm, 3 * kMm));
  w.choose(1);
  w.choose(kRegistration);
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(w.said().last(), QStringLiteral("There should have been two 3.2 mm holes on this panel. This is not the case."));
}

// Frames whose default adjustment is 0 % and -10 %, chosen one after the other as a user tries
// them, and "New" afterwards. The openings are rebuilt from the copper pads, so at 0 % the
// protel board's paste, smaller than its copper, still differs from the paste as loaded: the
// user is told, in words that do not speak of a reduction of theirs. The -10 % frame after it
// finds every opening at the 0 % it was given, none at an adjustment of its own.
TEST(CreatorFrames, DefaultAdjustmentsAskOnlyWhatTheChoiceMakesTrue) {
  FrameWindow w;
  ScriptedMessages& messages = w.messages;
  constexpr int kNoReduction = 51;
  w.form->fFList.Add(std::make_unique<TStencilFrame>(kNoReduction, 0, 120, 0, 1, 400, 300,
                                                     QStringLiteral("No reduction 400x300"),
                                                     QString(), true, false, false));
  w.form->FillFrameTree(false);
  auto* adjustAll = w.widget<QCheckBox>("cbAdjustAll");
  auto* apply = w.widget<QPushButton>("btnApply");

  messages.add(mrFirstCommand + 1);  // "&No", stay here
  w.choose(kNoReduction);
  ASSERT_EQ(w.said().size(), 1) << w.said().join('|').toStdString();
  EXPECT_TRUE(
      w.said()[0].startsWith(QLatin1String("It seems that some of the openings vary significantly "
                                           "in size from the original paste data.")))
      << w.said()[0].toStdString();
  EXPECT_TRUE(w.said()[0].contains(QLatin1String("has been reduced from the start")));
  EXPECT_TRUE(w.said()[0].contains(
      QLatin1String("Use the buttons \"Potential errors top/bot\" on the Reduce tab")));
  EXPECT_TRUE(w.said()[0].endsWith(QLatin1String("Do you want to jump to the Reduce tab?")));
  EXPECT_TRUE(w.d().fWarnedPotentialReductionError);
  EXPECT_EQ(w.d().fGlobalAdjust, 0);
  EXPECT_TRUE(w.d().controls.errorsTopEnabled) << "the openings that differ are on the error layer";
  // "Adjust all" ticked by the frame's default: "Apply " goes with it.
  EXPECT_TRUE(adjustAll->isChecked());
  EXPECT_TRUE(apply->isEnabled());

  messages.add(mrFirstCommand + 1);  // the -10 % reduced pads differ from the paste: "&No"
  w.choose(kLibrary);
  ASSERT_EQ(w.said().size(), 2) << w.said().join('|').toStdString();
  EXPECT_TRUE(w.said()[1].startsWith(QLatin1String("It seems that some of the reduced pads vary")));
  EXPECT_EQ(w.d().fGlobalAdjust, -10);
  EXPECT_EQ(w.widget<QSpinBox>("seAdjust")->value(), -10);
  EXPECT_TRUE(adjustAll->isChecked() && apply->isEnabled());

  // Applying by hand what the field shows: the frame's value is in force, nothing else is asked.
  messages.add(mrFirstCommand + 1);
  apply->click();
  ASSERT_EQ(w.said().size(), 3) << w.said().join('|').toStdString();
  EXPECT_TRUE(w.said()[2].startsWith(QLatin1String("It seems that some of the reduced pads vary")));
  // Another mode takes the tick and "Apply " along.
  w.form->InsertPanelExecute(3);
  w.widget<QCheckBox>("cbAdjSelTop")->click();
  EXPECT_FALSE(adjustAll->isChecked());
  EXPECT_FALSE(apply->isEnabled()) << "no openings selected yet";

  // "New": no frame is chosen, and the list shows none.
  messages.add(mrFirstCommand);  // "&Clear all"
  w.form->btnClearClick();
  EXPECT_EQ(w.tree()->currentItem(), nullptr);
  EXPECT_TRUE(w.tree()->selectedItems().isEmpty());
  EXPECT_EQ(w.form->viewer()->ExtraText(0), QStringLiteral("Frame chosen: None"));
  EXPECT_FALSE(w.d().fisFrame);
}

// The protel board with copper pads that are its paste openings: at 0 % every opening keeps the
// size it was loaded with, nothing differs and nothing is asked; at -10 % each is reduced as
// expected, so nothing is asked either.
TEST(CreatorFrames, PasteThatMatchesItsCopperRaisesNoQuestion) {
  FrameWindow w([](TQelBoard& board) {
    for (const auto& [paste, copper] :
         {std::pair{StLayerPasteTop, 1280}, std::pair{StLayerPasteBottom, 1281}}) {
      TQelLayerItem* cu = board.Step()->FLayers.GetFirstItemWithLayerID(copper);
      ASSERT_NE(cu, nullptr) << copper;
      cu->Clear();
      board.Step()->FLayers.GetFirstItemWithLayerID(paste)->CopyLayerTo(*cu, true, 0, 0, 0.0f,
                                                                        false, 0, 0, 0, 0);
    }
  });
  constexpr int kNoReduction = 51;
  w.form->fFList.Add(std::make_unique<TStencilFrame>(kNoReduction, 0, 120, 0, 1, 400, 300,
                                                     QStringLiteral("No reduction 400x300"),
                                                     QString(), true, false, false));
  w.form->FillFrameTree(false);
  ASSERT_NE(StencilLayer(*w.d().StencilBoard, 291), nullptr)
      << "the copper the openings are built from";
  for (const int frame : {kNoReduction, kLibrary}) {
    SCOPED_TRACE(frame);
    w.choose(frame);
    EXPECT_EQ(w.said(), QStringList()) << w.said().join('|').toStdString();
    EXPECT_FALSE(w.d().controls.errorsTopEnabled || w.d().controls.errorsBotEnabled);
    EXPECT_FALSE(w.d().fWarnedPotentialReductionError);
  }
  EXPECT_EQ(w.d().fGlobalAdjust, -10);
}

// A company without frames of its own has none a script could name: the run takes the list's
// second entry, the annotated frame, at 400 x 325 mm whatever the script asks for.
TEST(CreatorFrames, AScriptWithoutCompanyFramesTakesTheSecondEntryAt400x325) {
  FrameWindow w;
  ASSERT_EQ(w.tree()->topLevelItem(w.tree()->topLevelItemCount() - 1)->text(0),
            QStringLiteral("Define a frame"));
  QFile script(QDir(StencilScriptsFolder()).filePath(QStringLiteral("Own frame.tss")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(
      "<TarnisStencilScript>\r\n<Settings>\r\nFrameId=1300\r\nThickness=120\r\n</Settings>\r\n"
      "</TarnisStencilScript>\r\n");
  script.close();
  ASSERT_TRUE(w.form->RunScriptFile(QStringLiteral("Own frame")));
  EXPECT_EQ(w.said(), QStringList()) << w.said().join('|').toStdString();
  EXPECT_EQ(w.tree()->currentItem(), w.tree()->topLevelItem(1));
  EXPECT_EQ(w.form->viewer()->ExtraText(0), QStringLiteral("Frame chosen: Annotated"));
  EXPECT_EQ(w.edit("edtSizeX")->text(), QStringLiteral("400"));
  EXPECT_EQ(w.edit("edtSizeY")->text(), QStringLiteral("325"));
  ASSERT_NE(w.frame(), nullptr);
  EXPECT_EQ(w.frameBox().GetWidth(), 400 * kMm);
  EXPECT_EQ(w.frameBox().GetHeight(), 325 * kMm);
  EXPECT_EQ(w.d().fStencilThickness, 120);
}

TEST(CreatorFrames, StencilSideBoxesSwitchASideOff) {
  FrameWindow w;
  auto* top = w.widget<QCheckBox>("cbStencilTop");
  ASSERT_TRUE(top->isEnabled() && top->isChecked());
  top->click();
  EXPECT_FALSE(w.d().fisPT);
  EXPECT_TRUE(top->isEnabled()) << "the box stays usable to switch the side on again";
  EXPECT_FALSE(w.form->control(QStringLiteral("rbPosIndividualLoc"))->isEnabled()) << "one side left";
  top->click();
  EXPECT_TRUE(w.d().fisPT);
}

TEST(CreatorFrames, DefineAFrameAsksForTheManagerWhichRefillsTheList) {
  FrameWindow w;
  ScriptedMessages& messages = w.messages;
  w.choose(-1);
  EXPECT_EQ(w.said(), QStringList{QStringLiteral("Please click the Frame Manager button to define your own frame.")});
  EXPECT_EQ(w.tree()->currentItem(), nullptr);

  // The manager works on the designer's list; the list shows what it left.
  QString owner;
  TfrmStencilCreator::frameManagerRunner() = [&owner](TStencilFrameList& frames, const QString& productOwner, QWidget*) {
    owner = productOwner;
    frames.Add(std::make_unique<TStencilFrame>(70, 0, 100, -1, 1, 500, 400, QStringLiteral("Made in the manager"), QString(), true,
                                               false, false));
  };
  const auto reset = qScopeGuard([] { TfrmStencilCreator::frameManagerRunner() = nullptr; });
  w.form->SetProductOwner(QStringLiteral("12=Owner"));
  messages.add(mrOk);  // the reduced openings' deviation warning of the adopted -10 %
  w.choose(kLibrary);
  ASSERT_NE(w.frame(), nullptr);
  w.form->btnFrameManagerClick();
  EXPECT_EQ(owner, QStringLiteral("12=Owner"));
  EXPECT_EQ(w.frame(), nullptr) << "the frame layer goes with the manager";
  EXPECT_NE(w.row(70), nullptr);
}

TEST(CreatorFrames, FrameTakenFromADataContourAndGivenBack) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  FrameWindow w;
  ScriptedMessages& messages = w.messages;
  // A closed 60 x 70 mm contour on a mechanical layer of its own, away from the data.
  constexpr int32_t kSource = 528;
  TQelStepItem* step = w.step();
  ASSERT_EQ(StencilLayer(*w.d().StencilBoard, kSource), nullptr);
  step->AddLayerItem(std::make_unique<TQelLayerItem>(kSource), QString());
  TQelLayerItem* source = StencilLayer(*w.d().StencilBoard, kSource);
  source->FLayerID.SetVisible(true);
  auto brush = std::make_unique<TQelShBrush>(100000, ShRound, 0.0f);
  TQelShape* b = source->FShapes.Add(std::move(brush));
  source->AddSetItem(0);
  const TQelPoint o(-200 * kMm, -200 * kMm);
  const TQelPoint corners[] = {o, {o.X + 60 * kMm, o.Y}, {o.X + 60 * kMm, o.Y + 70 * kMm}, {o.X, o.Y + 70 * kMm}};
  for (int i = 0; i < 4; ++i) {
    auto line = std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], b);
    line->CalculateBoundingBox();
    source->LastSet()->AddFeature(std::move(line));
  }
  source->CalculateBoundingBox(true);

  // A script can be made from the settings while paste data and a frame are there.
  auto* createScript =
      w.form->findChild<QAction*>(QStringLiteral("ActionCreateScriptFromSettings"));
  EXPECT_FALSE(createScript->isEnabled()) << "no frame yet";
  w.genericFrame(QStringLiteral("300"), QStringLiteral("250"));  // a frame that may be rounded, before
  EXPECT_TRUE(createScript->isEnabled());
  w.choose(-1);
  EXPECT_FALSE(createScript->isEnabled());
  const auto shown = [&](const char* name) {
    return w.form->control(QString::fromLatin1(name))->isVisibleTo(w.form.get());
  };
  ASSERT_TRUE(shown("pnlSelectFrameList") && !shown("pnlSelectFrameData"));
  w.widget<QRadioButton>("rbFrameSelectData")->click();
  EXPECT_FALSE(shown("pnlSelectFrameList"));
  EXPECT_TRUE(shown("pnlSelectFrameData"));
  w.d().fSelectedLayerID = kSource;
  w.form->btnSelectFrameFromDataClick(true);
  ASSERT_EQ(w.d().FGMode, gmSelectFrame);
  messages.add(mrYes);
  w.form->releaseLeft(TQelPoint(o.X - kMm, o.Y - kMm), TQelPoint(o.X + 61 * kMm, o.Y + 71 * kMm));
  ASSERT_NE(w.frame(), nullptr) << w.said().join('|').toStdString();
  EXPECT_EQ(w.frame()->FSets.GetItem(0)->Name(), QStringLiteral("CuttingOutside"));
  EXPECT_EQ(source->FeatureCount(), 0) << "the contour left its layer";
  EXPECT_EQ(w.edit("edtSizeX")->text(), QStringLiteral("60.00"));  // the contour line, not its brush
  EXPECT_EQ(w.d().fFrameFromLayerId, kSource);
  EXPECT_FALSE(w.tree()->isEnabled());
  EXPECT_TRUE(w.form->control(QStringLiteral("btnDeleteSelectedFrame"))->isEnabled());
  EXPECT_EQ(w.d().FGMode, gmNone);
  EXPECT_FALSE(w.form->control(QStringLiteral("cbFrameRoundCorners"))->isEnabled());
  EXPECT_TRUE(createScript->isEnabled());

  // "Copy back to original layer": the contour returns, the frame goes.
  messages.add(mrFirstCommand);
  w.form->btnDeleteSelectedFrameClick();
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(source->FeatureCount(), 4);
  EXPECT_TRUE(w.tree()->isEnabled());
  EXPECT_FALSE(w.form->control(QStringLiteral("btnDeleteSelectedFrame"))->isEnabled());
  EXPECT_FALSE(createScript->isEnabled());
  w.widget<QRadioButton>("rbFrameSelectList")->click();
  EXPECT_TRUE(shown("pnlSelectFrameList") && w.tree()->isVisibleTo(w.form.get()));
  EXPECT_FALSE(shown("pnlSelectFrameData"));
}

// A data contour that is open, too small or declined leaves the frame unset and the contour
// where it was; "Try original layer" turns to the untouched copy of the paste.
TEST(CreatorFrames, AContourOpenTooSmallOrDeclinedMakesNoFrame) {
  constexpr int32_t kSource = 528;
  const struct {
    const char* name;
    int32_t width, height;
    bool closed;
    std::vector<int> answers;
    int32_t layerAfter;
    const char* said;
  } cases[] = {
      {"open, try the original layer",
       60 * kMm,
       70 * kMm,
       false,
       {mrFirstCommand},
       289,
       "Please close the contour or contact your sales office."},
      {"open, cancelled",
       60 * kMm,
       70 * kMm,
       false,
       {mrFirstCommand + 1},
       kSource,
       "Please close the contour or contact your sales office."},
      {"too small",
       50 * kMm,
       70 * kMm,
       true,
       {},
       kSource,
       "The selected contour is too small. Must be at least 5 by 5 cm. Please close the contour or "
       "contact your sales "
       "office."},
      {"declined",
       60 * kMm,
       70 * kMm,
       true,
       {mrNo},
       kSource,
       "Accept the selected contour? (You can delete the contour at a later point to select again "
       "or choose a frame "
       "in the list.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWindow w;
    TQelStepItem* step = w.step();
    step->AddLayerItem(std::make_unique<TQelLayerItem>(kSource), QString());
    TQelLayerItem* source = StencilLayer(*w.d().StencilBoard, kSource);
    source->FLayerID.SetVisible(true);
    TQelShape* b = source->FShapes.Add(std::make_unique<TQelShBrush>(100000, ShRound, 0.0f));
    source->AddSetItem(0);
    const TQelPoint o(-200 * kMm, -200 * kMm);
    const TQelPoint corners[] = {
        o, {o.X + c.width, o.Y}, {o.X + c.width, o.Y + c.height}, {o.X, o.Y + c.height}};
    const int sides = c.closed ? 4 : 3;
    for (int i = 0; i < sides; ++i) {
      auto line = std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], b);
      line->CalculateBoundingBox();
      source->LastSet()->AddFeature(std::move(line));
    }
    source->CalculateBoundingBox(true);
    w.widget<QRadioButton>("rbFrameSelectData")->click();
    w.d().fSelectedLayerID = kSource;
    w.form->btnSelectFrameFromDataClick(true);
    ASSERT_EQ(w.d().FGMode, gmSelectFrame);
    w.edit("edtSizeX")->setText(QStringLiteral("300"));
    for (const int a : c.answers) w.messages.add(a);
    w.form->releaseLeft(TQelPoint(o.X - kMm, o.Y - kMm),
                        TQelPoint(o.X + c.width + kMm, o.Y + c.height + kMm));

    ASSERT_FALSE(w.said().isEmpty());
    EXPECT_EQ(w.said().last(), QString::fromUtf8(c.said));
    EXPECT_EQ(w.frame(), nullptr);
    EXPECT_EQ(source->FeatureCount(), sides) << "the contour stays on its layer";
    EXPECT_EQ(StencilLayer(*w.d().StencilBoard, 4097)->FeatureCount(), 0)
        << "the selection is cleared";
    EXPECT_EQ(w.d().fSelectedLayerID, c.layerAfter);
    EXPECT_EQ(w.d().fFrameFromLayerId, -1);
    EXPECT_TRUE(w.tree()->isEnabled());
    if (!c.closed) {
      const MessageRequest& asked = w.messages.requests().back();
      EXPECT_EQ(asked.caption, QStringLiteral("The selected contour is not closed."));
      ASSERT_EQ(asked.buttons.size(), 2);
      EXPECT_TRUE(asked.buttons[0].startsWith(QLatin1String("&Try original layer\r\n")));
      EXPECT_EQ(asked.buttons[1], QStringLiteral("&Cancel\r\n"));
    }
    if (c.answers == std::vector<int>{mrNo}) {
      EXPECT_EQ(w.edit("edtSizeX")->text(), QString()) << "the contour's size is not kept";
      EXPECT_EQ(w.d().fSelectList->Items(w.d().fSelectList->Count() - 1)->fSelectType,
                QStringLiteral("SelectFrame"));
    }
  }
}

// The frame list starts with the narrow widths of a logged-in start; filling it widens every
// column to what its entries and caption need in the list's own font.
TEST(CreatorFrames, FrameListColumnsAreNotCut) {
  FrameWindow w;
  QTreeWidget* tree = w.tree();
  for (int column = 0; column < 4; ++column) tree->setColumnWidth(column, 30);
  w.form->FillFrameTree(false);
  const QFontMetrics items(tree->font()), captions(tree->header()->font());
  for (int column = 0; column < 4; ++column) {
    SCOPED_TRACE(column);
    const int width = tree->columnWidth(column);
    EXPECT_GT(width, captions.horizontalAdvance(tree->headerItem()->text(column)));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      EXPECT_GT(width, items.horizontalAdvance(tree->topLevelItem(i)->text(column)))
          << tree->topLevelItem(i)->text(column).toStdString();
  }
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Generic frame"));
}

// The local server's library frame files draw the frames at the sizes the list gives.
class CreatorFrameServerTest : public BackendTest {};

TEST_F(CreatorFrameServerTest, LibraryFramesLoadAtTheirListedSizes) {
  access->Login(QStringLiteral("demo"), kDemoPassword);
  TdmLumethZIV lumeth(*access);
  lumeth.GetStencilFrames();
  TStencilFrameList frames;
  LoadStencilFrames(frames, lumeth.FDMTStencilFrames);
  int checked = 0;
  for (qsizetype i = 0; i < frames.Count(); ++i) {
    TStencilFrame& f = *frames.Items(i);
    std::unique_ptr<QBuffer> file = lumeth.GetStencilFrame(f.Id());
    if (!file || file->size() == 0) continue;
    SCOPED_TRACE(f.Name().toStdString());
    std::unique_ptr<TQelBoard> board;
    QString code;
    ASSERT_TRUE(LoadStencilLayer(board, *file, StLayerFrame, &f, code, f.Name()));
    const TQelBox box = FrameCuttingBox(*StencilLayer(*board, StLayerFrame));
    EXPECT_NEAR(box.GetWidth(), f.SizeX() * kMm, 300000);
    EXPECT_NEAR(box.GetHeight(), f.SizeY() * kMm, 300000);
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

// The internal search is the office's: its user finds a customer's product by number, with the
// product's name, article and description, and a frame can be chosen for it.
TEST_F(CreatorFrameServerTest, InternalSearchLoadsAProductByItsNumber) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  access->Login(QStringLiteral("demo"), kDemoPassword);
  std::unique_ptr<TQelBoard> board = protelBoard();
  QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  TdmBrowserZIV browser(*access);
  ASSERT_GT(browser.PublishProduct(
                QStringLiteral("ProductName=Protel\r\nProductTypeID=1\r\nProductNumber=77123\r\n"
                               "Article=PR-7\r\nDescription=Sensor board"),
                0, &zip, {}),
            0);

  std::unique_ptr<TdmAccessZIV> office = loggedIn(QStringLiteral("office"));
  ASSERT_TRUE(office->AllowOffice());
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, office.get());
  form.show();
  form.FormShow();
  EXPECT_TRUE(form.findChild<QToolBar*>(QStringLiteral("barSuper"))->isVisible());
  EXPECT_FALSE(form.control(QStringLiteral("gbSpecifyFrame"))->isEnabled()) << "no data yet";
  auto* number = form.findChild<QLineEdit*>(QStringLiteral("edtBvNr"));
  number->setText(QStringLiteral("99999999"));
  const qsizetype before = messages.texts().size();
  QTest::mouseDClick(number, Qt::LeftButton);  // a double click searches as "Find" does
  ASSERT_EQ(messages.texts().size(), before + 1);
  EXPECT_EQ(messages.texts().last(), QStringLiteral("Unable to locate product number 99999999"));
  EXPECT_FALSE(form.designer().fisPT);

  number->setText(QStringLiteral("77123"));
  form.btnBvNrClick();
  CreatorDesigner& d = form.designer();
  EXPECT_TRUE(d.fisPT && d.fisPB);
  EXPECT_TRUE(d.fisPILocal);
  EXPECT_TRUE(form.viewer()->SideBar()->MsgText().startsWith(QLatin1String("GetRoundRects: ")))
      << form.viewer()->SideBar()->MsgText().toStdString();
  EXPECT_FALSE(form.findChild<QToolBar*>(QStringLiteral("barSuper"))->isVisible());
  EXPECT_EQ(form.windowTitle(),
            QStringLiteral("Tarnis Stencil Creator - Product name: Protel. (product no.: 77123)"));
  EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("edtIdTopName"))->text(),
            QStringLiteral("Protel"));
  EXPECT_EQ(d.controls.idTopArticle, QStringLiteral("PR-7"));
  EXPECT_EQ(d.controls.idBotDescription, QStringLiteral("Sensor board"));

  // The frame list is usable: a library frame is chosen and placed.
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
  EXPECT_TRUE(form.control(QStringLiteral("gbSpecifyFrame"))->isEnabled());
  EXPECT_TRUE(tree->isEnabled() && tree->isVisible());
  QTreeWidgetItem* library = nullptr;
  for (int i = 0; i < tree->topLevelItemCount() && !library; ++i)
    if (tree->topLevelItem(i)->text(0) == QLatin1String("Standard 584 x 584"))
      library = tree->topLevelItem(i);
  ASSERT_NE(library, nullptr);
  messages.add(mrFirstCommand + 1);  // the adopted -10 %: its reduced pads' warning, stay here
  tree->setCurrentItem(library);
  form.trFramesItemFocused(library);
  EXPECT_TRUE(d.fisFrame) << messages.texts().join(u'|').toStdString();
  EXPECT_EQ(form.viewer()->ExtraText(0), QStringLiteral("Frame chosen: Standard 584 x 584"));
}

// The demo user's frame list is what the frame manager ticks, and every frame it lists is put in
// place when chosen: the company's own frames come with their files.
TEST_F(CreatorFrameServerTest, DemoUserListsWhatTheManagerTicksAndEachFramePlaces) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  access->Login(QStringLiteral("demo"), kDemoPassword);
  std::unique_ptr<TQelBoard> board = protelBoard();
  QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  TdmBrowserZIV browser(*access);
  ASSERT_GT(browser.PublishProduct(
                QStringLiteral("ProductName=Protel\r\nProductTypeID=1\r\nProductNumber=77124"), 0,
                &zip, {}),
            0);

  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, access.get());
  form.show();
  form.FormShow();
  form.findChild<QLineEdit*>(QStringLiteral("edtBvNr"))->setText(QStringLiteral("77124"));
  form.btnBvNrClick();
  ASSERT_TRUE(form.designer().fisPT) << messages.texts().join(u'|').toStdString();

  StencilFrameUser user;
  user.brvCoId = access->UserBrvCoID();
  user.trnCoId = access->UserTrnCoID();
  user.officeId = access->UserOfficeID();
  std::vector<FrameManagerRow> rows;
  ASSERT_TRUE(FrameManagerRows(form.fFList, user, rows));
  QList<int32_t> ticked, listed;
  for (const FrameManagerRow& r : rows)
    if (r.checked) ticked << r.id;
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    listed << tree->topLevelItem(i)->data(0, Qt::UserRole).toInt();
  std::sort(ticked.begin(), ticked.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, ticked);
  EXPECT_TRUE(listed.contains(2001) && listed.contains(2002)) << "the company's own frames";

  // What choosing a frame asks of this board: the campaign frame's size limit is accepted; the
  // reduction notes are left as they are.
  QStringList asked;
  const MessageHandler previous = setMessageHandler([&](const MessageRequest& request) {
    asked << request.text;
    if (!ScriptedMessages::isQuestion(request)) return int(mrOk);
    return request.text.contains(QStringLiteral("accept a size")) ? int(mrYes) : int(mrNo);
  });
  const auto restore = qScopeGuard([&] { setMessageHandler(previous); });
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree->topLevelItem(i);
    SCOPED_TRACE(item->text(0).toStdString());
    tree->setCurrentItem(item);
    form.trFramesItemFocused(item);
    EXPECT_TRUE(form.designer().fisFrame) << asked.join(u'|').toStdString();
    EXPECT_NE(StencilLayer(*form.designer().StencilBoard, StLayerFrame), nullptr);
    EXPECT_EQ(form.viewer()->ExtraText(0), QStringLiteral("Frame chosen: ") + item->text(0));
  }
}

// The pointer's position is read while working: the creator's status line shows it whole at the
// window's own size and wider, with a frame's name beside it, and leaves out the view mode first.
TEST(CreatorFrames, TheStatusLineShowsThePointersPositionWhole) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  FrameWindow w;
  w.messages.add(mrFirstCommand + 1);  // the adopted -10 %: stay on the panel
  w.choose(kLibrary);
  TfraQelImg* img = w.form->viewer()->Img();
  for (const int width : {w.form->sizeHint().width(), 1400, 1600}) {
    SCOPED_TRACE(width);
    w.form->resize(width, 800);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    img->img->onMouseEnter();
    img->SetCursorPos(TQelPoint(123456700, 14045000));
    const TStatusPanel& pos = *img->pnlPos;
    ASSERT_EQ(pos.text(), QStringLiteral("X: 123.4567   Y: 14.045"));
    EXPECT_GE(pos.contentsRect().width(), pos.fontMetrics().horizontalAdvance(pos.text()));
    EXPECT_EQ(img->pnlExtra1->text(), QStringLiteral("Frame chosen: Library 400x300"));
  }
}

// The placement preference as the options dialog stores it ("1"/"0") decides the placement a
// chosen frame starts with: frame edge only with the settings in use, the placement group on and
// "center" off or missing.
TEST(CreatorFrames, StoredFrameEdgePlacementIsTakenWhenAFrameIsChosen) {
  const struct {
    bool use, group, center, dropCenter, frameEdge;
  } cases[] = {
      {true, true, false, false, true},  {true, true, true, false, false}, {true, true, true, true, true},
      {false, true, false, false, false}, {true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.use << c.group << c.center << c.dropCenter);
    FrameWindow w;
    TdlgStencilOptions dialog({QString(), QStringLiteral("100")});
    (c.use ? dialog.rbUseSettings : dialog.rbUseDefaults)->setChecked(true);
    dialog.gbPlacement->setChecked(c.group);
    (c.center ? dialog.rbCenter : dialog.rbEdge)->setChecked(true);
    TIniFile ini(ConfigIniPath());
    WriteStencilOptions(ini, dialog.options());
    ASSERT_EQ(ini.ReadString(QStringLiteral("Stencil"), QStringLiteral("PlaceCenter"), QString()),
              c.center ? QStringLiteral("1") : QStringLiteral("0"));
    if (c.dropCenter) ini.DeleteKey(QStringLiteral("Stencil"), QStringLiteral("PlaceCenter"));

    const TQelPoint data = w.d().GetDataBox(false).GetCenter();
    w.messages.add(mrOk);  // the adopted reduction's deviation warning
    w.choose(kLibrary);
    ASSERT_NE(w.frame(), nullptr) << w.said().join('|').toStdString();
    EXPECT_EQ(w.d().controls.placeCenter, !c.frameEdge);
    // Frame-edge placement moves the data away from the frame's centre.
    const TQelPoint frame = w.frameBox().GetCenter();
    EXPECT_EQ(std::abs(frame.X - data.X) > kMm || std::abs(frame.Y - data.Y) > kMm, c.frameEdge)
        << frame.X - data.X << " " << frame.Y - data.Y;
  }
}
