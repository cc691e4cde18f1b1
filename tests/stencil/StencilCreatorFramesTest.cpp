// The creator window's Frame panel offscreen on the protel-pnp board: library, generic, campaign
// and registration-system frames, the size fields, a frame taken from the data and given back,
// "Define a frame" and the frame manager's hook.
#include "StencilCreatorTestKit.h"
#include "board/QelFeSegment.h"
#include "platform/AppPaths.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilPlacement.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QScopeGuard>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace stenciltest;

namespace {

constexpr int32_t kLibrary = 50, kRegistration = 60, kCampaign = 10782;

// A library frame file: a 400 x 300 mm outline (D90), the product-number and name marks (D50,
// D52) and the usable area as zero-width lines (D97).
QByteArray libraryFrameFile() {
  QByteArray g = "G04 library frame*\n%FSLAX46Y46*%\n%MOMM*%\n%ADD90C,0.01*%\n%ADD50C,5*%\n%ADD52C,4*%\n%ADD97C,0*%\n";
  g += "D90*\nX0Y0D02*\nX400000000Y0D01*\nX400000000Y300000000D01*\nX0Y300000000D01*\nX0Y0D01*\n";
  g += "D50*\nX20000000Y20000000D03*\nD52*\nX20000000Y40000000D03*\n";
  g += "D97*\nX10000000Y10000000D02*\nX390000000Y10000000D01*\nX390000000Y290000000D01*\nX10000000Y290000000D01*\n"
       "X10000000Y10000000D01*\n";
  return g + "M02*\n";
}

struct FrameWindow {
  QTemporaryDir root;
  ScriptedMessages messages;
  qsizetype loadMessages = 0;
  QByteArray archive;
  TtrnProduct prod{QStringLiteral("ProductName=Protel")};
  std::unique_ptr<TfrmStencilCreator> form;
  QByteArray frameFile = libraryFrameFile();

  FrameWindow() {
    setAppPathsRootForTesting(root.path());
    std::unique_ptr<TQelBoard> board = protelBoard();
    archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
    prod.SetProdNr(QStringLiteral("4711"));
    form = std::make_unique<TfrmStencilCreator>(&prod, nullptr);
    form->designer().archiveSource = [this] { return archive; };
    form->frameDownload = [this](int32_t) {
      auto b = std::make_unique<QBuffer>();
      b->setData(frameFile);
      return b;
    };
    form->resize(1400, 900);
    form->show();
    form->FormShow();
    TStencilFrameList& f = form->fFList;
    f.Add(std::make_unique<TStencilFrame>(1, 0, -1, -1, 0, 0, 0, QStringLiteral("Generic"), QString(), true, false, false));
    f.Add(std::make_unique<TStencilFrame>(2, 0, -1, -1, 0, 0, 0, QStringLiteral("Annotated"), QString(), true, false, false));
    f.Add(std::make_unique<TStencilFrame>(kLibrary, 0, 150, 10, 1, 400, 300, QStringLiteral("Library 400x300"), QString(), true, false,
                                          false));
    f.Add(std::make_unique<TStencilFrame>(kRegistration, 0, -1, -1, 7, 0, 0, QStringLiteral("Registration"), QString(), true, false,
                                          false));
    f.Add(std::make_unique<TStencilFrame>(kCampaign, 0, 120, -1, 0, 200, 150, QStringLiteral("Campaign"), QString(), true, false,
                                          false));
    form->FillFrameTree(false);
    loadMessages = messages.texts().size();  // the load's own notes are not the panel's
  }
  // The messages since the product was loaded.
  QStringList said() const { return messages.texts().mid(loadMessages); }
  CreatorDesigner& d() { return form->designer(); }
  TQelStepItem* step() { return d().StencilBoard->Step(); }
  TQelLayerItem* frame() { return StencilLayer(*d().StencilBoard, StLayerFrame); }
  QTreeWidget* tree() { return form->findChild<QTreeWidget*>(QStringLiteral("trFrames")); }
  QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  QTreeWidgetItem* row(int id) {
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
      if (tree()->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) return tree()->topLevelItem(i);
    return nullptr;
  }
  // The user focuses the frame's row.
  void choose(int id) {
    QTreeWidgetItem* item = row(id);
    ASSERT_NE(item, nullptr) << id;
    {
      const QSignalBlocker quiet(tree());
      tree()->setCurrentItem(item);
    }
    form->trFramesItemFocused(item);
  }
  void typeSize(const QString& x, const QString& y) {
    edit("edtSizeX")->setText(x);
    edit("edtSizeY")->setText(y);
    form->edtSizeExit();
  }
  TQelBox frameBox() { return frame() ? FrameCuttingBox(*frame()) : TQelBox::Cleared(); }
  TQelBox contourBox() { return StencilLayer(*d().StencilBoard, StLayerContour)->CalculateBoundingBox(true); }
};

QString mm(int64_t nm) { return QString::number(double(nm) / kMm, 'f', 2); }

}  // namespace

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
  EXPECT_EQ(w.edit("edtSizeX")->text(), QStringLiteral("200.00"));
  EXPECT_EQ(w.edit("edtSizeY")->text(), QStringLiteral("100.00"));
  EXPECT_NEAR(w.frameBox().GetWidth(), 200 * kMm, 20000);
  messages.add(mrNo);
  w.typeSize(QStringLiteral("300"), QStringLiteral("100"));
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(w.tree()->currentItem(), nullptr) << "an invalid campaign size leaves the list";
}

TEST(CreatorFrames, RegistrationFrameAroundTwoToolingHoles) {
  FrameWindow w;
  ScriptedMessages& messages = w.messages;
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

  // A third 3 mm hole: no frame.
  w.d().fPanelReport.Holes.push_back(hole(x, board.S + 60 * kMm, 3 * kMm));
  w.choose(1);
  w.choose(kRegistration);
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(w.said().last(), QStringLiteral("There should have been two 3.2 mm holes on this panel. This is not the case."));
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

  w.form->rbFrameSelectClick(1);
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

  // "Copy back to original layer": the contour returns, the frame goes.
  messages.add(mrFirstCommand);
  w.form->btnDeleteSelectedFrameClick();
  EXPECT_EQ(w.frame(), nullptr);
  EXPECT_EQ(source->FeatureCount(), 4);
  EXPECT_TRUE(w.tree()->isEnabled());
  EXPECT_FALSE(w.form->control(QStringLiteral("btnDeleteSelectedFrame"))->isEnabled());
}
